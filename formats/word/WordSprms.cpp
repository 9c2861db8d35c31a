/*
 * Splits Word property lists, in the Word 97 and the Word 6/95 encoding, into single codes with
 * their operands, and says what the known codes stand for. TSprmWalker::Next drives the walk: it
 * has Sprm97Size or Sprm6Size measure the record at the current position, cuts out code and
 * operand, and moves on by that size. Records carry no separator, so one wrong size would misplace
 * every later record; a size of 0 therefore means "cannot be measured" and ends the walk. The code
 * found can then be looked up in the constant tables for its group, field number and toggle mark.
 * The remaining functions turn operand values into colours, underline kinds and on/off states, and
 * keep no state of their own.
 */
#include "formats/word/WordSprms.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace mv::word {

namespace {

using G = TSprmGroup;

// Word 97 codes the program reads or writes. Field numbers index the run record
// (character), the paragraph record or the section record.
constexpr TSprmDef Sprms97[] = {
    {0x0800, G::Character, 31, false, "deleted text"},
    {0x0806, G::Character, 26, false, "data"},
    {0x080A, G::Character, 27, false, "OLE object"},
    {0x0835, G::Character, 2, true, "bold"},
    {0x0836, G::Character, 3, true, "italic"},
    {0x0837, G::Character, 4, true, "strike"},
    {0x0838, G::Character, 12, true, "outline"},
    {0x0839, G::Character, 11, true, "shadow"},
    {0x083A, G::Character, 9, true, "small caps"},
    {0x083B, G::Character, 10, true, "caps"},
    {0x083C, G::Character, -1, false, "hidden"},
    {0x0854, G::Character, 14, true, "imprint"},
    {0x0855, G::Character, 23, false, "special character"},
    {0x0856, G::Character, 25, false, "object"},
    {0x0858, G::Character, 13, true, "emboss"},
    {0x2A0C, G::Character, 16, false, "highlight"},
    {0x2A3E, G::Character, 6, false, "underline"},
    {0x2A42, G::Character, 15, false, "colour index"},
    {0x2A48, G::Character, 17, false, "super/subscript"},
    {0x2A53, G::Character, 5, false, "double strike"},
    {0x286F, G::Character, 33, false, "font hint"},
    {0x4845, G::Character, 20, false, "raise/lower"},
    {0x484B, G::Character, 21, false, "kerning"},
    {0x4852, G::Character, 18, false, "width scale"},
    {0x486D, G::Character, 22, false, "language"},
    {0x4873, G::Character, -1, false, "language (second)"},
    {0x4888, G::Character, -1, false, "picture bullet flags"},
    {0x4A30, G::Character, 8, false, "character style"},
    {0x4A43, G::Character, 1, false, "size"},
    {0x4A4F, G::Character, 0, false, "font"},
    {0x4A50, G::Character, 32, false, "East Asian font"},
    {0x4A51, G::Character, -1, false, "font (other)"},
    {0x6870, G::Character, 15, false, "colour"},
    {0x6877, G::Character, 7, false, "underline colour"},
    {0x680E, G::Character, 29, false, "object location"},
    {0x6887, G::Character, -1, false, "picture bullet"},
    {0x6A03, G::Character, 28, false, "picture location"},
    {0x6A09, G::Character, 24, false, "symbol"},
    {0x8840, G::Character, 19, false, "letter spacing"},
    {0x2403, G::Paragraph, 5, false, "alignment"},
    {0x2405, G::Paragraph, 7, false, "keep lines together"},
    {0x2406, G::Paragraph, 6, false, "keep with next"},
    {0x2407, G::Paragraph, 8, false, "page break before"},
    {0x240C, G::Paragraph, -1, false, "no line numbers"},
    {0x2416, G::Paragraph, 18, false, "in table"},
    {0x2417, G::Paragraph, 19, false, "table-row end"},
    {0x242A, G::Paragraph, 10, false, "no automatic hyphenation"},
    {0x2431, G::Paragraph, 9, false, "widow control"},
    {0x245B, G::Paragraph, 11, false, "automatic space before"},
    {0x245C, G::Paragraph, 12, false, "automatic space after"},
    {0x2461, G::Paragraph, -1, false, "alignment (logical)"},
    {0x260A, G::Paragraph, 17, false, "list level"},
    {0x2640, G::Paragraph, 14, false, "outline level"},
    {0x4600, G::Paragraph, 13, false, "style"},
    {0x460B, G::Paragraph, 16, false, "list"},
    {0x6412, G::Paragraph, 2, false, "line spacing"},
    {0x6645, G::Paragraph, -1, false, "large property list"},
    {0x6646, G::Paragraph, -1, false, "large property list"},
    {0x840E, G::Paragraph, 4, false, "right indent"},
    {0x840F, G::Paragraph, 1, false, "left indent"},
    {0x8411, G::Paragraph, 0, false, "first-line indent"},
    {0x845D, G::Paragraph, -1, false, "right indent (logical)"},
    {0x845E, G::Paragraph, -1, false, "left indent (logical)"},
    {0x8460, G::Paragraph, -1, false, "first-line indent (logical)"},
    {0xA413, G::Paragraph, 11, false, "space before"},
    {0xA414, G::Paragraph, 12, false, "space after"},
    {0xC60D, G::Paragraph, 15, false, "tabs"},
    {0xC615, G::Paragraph, 15, false, "tab changes"},
    {0x3005, G::Section, 13, false, "evenly spaced"},
    {0x3009, G::Section, 12, false, "break kind"},
    {0x300A, G::Section, 9, false, "different first page"},
    {0x300E, G::Section, 16, false, "page number format"},
    {0x3011, G::Section, 18, false, "restart numbering"},
    {0x3012, G::Section, 26, false, "endnotes here"},
    {0x3019, G::Section, 15, false, "line between"},
    {0x301D, G::Section, 0, false, "orientation"},
    {0x303B, G::Section, 19, false, "footnote position"},
    {0x303C, G::Section, 22, false, "footnote restart"},
    {0x303E, G::Section, 25, false, "endnote restart"},
    {0x500B, G::Section, 11, false, "columns"},
    {0x501C, G::Section, 17, false, "first page number"},
    {0x503F, G::Section, 21, false, "footnote start"},
    {0x5040, G::Section, 20, false, "footnote number format"},
    {0x5041, G::Section, 24, false, "endnote start"},
    {0x5042, G::Section, 23, false, "endnote number format"},
    {0x900C, G::Section, 14, false, "column spacing"},
    {0x9023, G::Section, 5, false, "top margin"},
    {0x9024, G::Section, 6, false, "bottom margin"},
    {0xB017, G::Section, 7, false, "header distance"},
    {0xB018, G::Section, 8, false, "footer distance"},
    {0xB01F, G::Section, 1, false, "page width"},
    {0xB020, G::Section, 2, false, "page height"},
    {0xB021, G::Section, 3, false, "left margin"},
    {0xB022, G::Section, 4, false, "right margin"},
    {0xF203, G::Section, -1, false, "column width"},
    {0xF204, G::Section, -1, false, "column spacing (one column)"},
    {0xCE01, G::Picture, -1, false, "picture scale"},
    {0xD606, G::Table, -1, false, "table cell shading"},
    {0xD608, G::Table, -1, false, "table definition"},
};

// Word 6/95 codes the program reads.
constexpr TSprmDef Sprms6[] = {
    {2, G::Paragraph, 13, false, "style"},
    {5, G::Paragraph, 5, false, "alignment"},
    {7, G::Paragraph, 7, false, "keep lines together"},
    {8, G::Paragraph, 6, false, "keep with next"},
    {9, G::Paragraph, 8, false, "page break before"},
    {12, G::Paragraph, 16, false, "numbering description"},
    {13, G::Paragraph, 17, false, "list level"},
    {15, G::Paragraph, 15, false, "tabs"},
    {16, G::Paragraph, 4, false, "right indent"},
    {17, G::Paragraph, 1, false, "left indent"},
    {19, G::Paragraph, 0, false, "first-line indent"},
    {20, G::Paragraph, 2, false, "line spacing"},
    {21, G::Paragraph, 11, false, "space before"},
    {22, G::Paragraph, 12, false, "space after"},
    {23, G::Paragraph, 15, false, "tab changes"},
    {25, G::Paragraph, 19, false, "table-row end"},
    {44, G::Paragraph, 10, false, "no automatic hyphenation"},
    {51, G::Paragraph, 9, false, "widow control"},
    {65, G::Character, 31, false, "deleted text"},
    {68, G::Character, 28, false, "picture location"},
    {71, G::Character, 26, false, "data"},
    {74, G::Character, 24, false, "symbol"},
    {75, G::Character, 27, false, "OLE object"},
    {80, G::Character, 8, false, "character style"},
    {85, G::Character, 2, true, "bold"},
    {86, G::Character, 3, true, "italic"},
    {87, G::Character, 4, true, "strike"},
    {88, G::Character, 12, true, "outline"},
    {89, G::Character, 11, true, "shadow"},
    {90, G::Character, 9, true, "small caps"},
    {91, G::Character, 10, true, "caps"},
    {93, G::Character, 0, false, "font"},
    {94, G::Character, 6, false, "underline"},
    {96, G::Character, 19, false, "letter spacing"},
    {97, G::Character, 22, false, "language"},
    {98, G::Character, 15, false, "colour index"},
    {99, G::Character, 1, false, "size"},
    {101, G::Character, 20, false, "raise/lower"},
    {104, G::Character, 17, false, "super/subscript"},
    {107, G::Character, 21, false, "kerning"},
    {117, G::Character, 23, false, "special character"},
    {118, G::Character, 25, false, "object"},
    {120, G::Picture, -1, false, "picture scale"},
    {136, G::Section, -1, false, "column width"},
    {137, G::Section, -1, false, "column spacing (one column)"},
    {138, G::Section, 13, false, "evenly spaced"},
    {142, G::Section, 12, false, "break kind"},
    {143, G::Section, 9, false, "different first page"},
    {144, G::Section, 11, false, "columns"},
    {145, G::Section, 14, false, "column spacing"},
    {147, G::Section, 16, false, "page number format"},
    {150, G::Section, 18, false, "restart numbering"},
    {151, G::Section, 26, false, "endnotes here"},
    {153, G::Section, 10, false, "header bits"},
    {156, G::Section, 7, false, "header distance"},
    {157, G::Section, 8, false, "footer distance"},
    {158, G::Section, 15, false, "line between"},
    {161, G::Section, 17, false, "first page number"},
    {162, G::Section, 0, false, "orientation"},
    {164, G::Section, 1, false, "page width"},
    {165, G::Section, 2, false, "page height"},
    {166, G::Section, 3, false, "left margin"},
    {167, G::Section, 4, false, "right margin"},
    {168, G::Section, 5, false, "top margin"},
    {169, G::Section, 6, false, "bottom margin"},
    {188, G::Table, -1, false, "table definition (old)"},
    {190, G::Table, -1, false, "table definition"},
};

// Operand sizes of the Word 6 format's one-byte codes: 0 to 4 bytes, V for a length byte
// that follows the code. Codes the format leaves unassigned have no operand.
constexpr uint8_t V = 255;
// Built at compile time, with every entry starting at 0, so a code that no Set call names counts
// as a lone code byte without operand. The largest fixed size below is 12, which leaves 255 free
// as the marker V.
constexpr std::array<uint8_t, 256> Sizes6 = [] {
    std::array<uint8_t, 256> S{};
    // A code above 255 in one of these lists would index past the array during constant evaluation
    // and so stop the build. A code named twice would silently take the later size.
    auto Set = [&S](std::initializer_list<int> Codes, uint8_t Size) {
        for (int C : Codes)
            S[size_t(C)] = Size;
    };
    // Paragraph codes 2 to 52.
    Set({2,  16, 17, 18, 19, 21, 22, 26, 27, 28, 30, 31, 32, 33,
         34, 35, 36, 38, 39, 40, 41, 42, 43, 45, 46, 47, 48, 49},
        2);
    Set({4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 24, 25, 29, 37, 44, 50, 51}, 1);
    Set({20}, 4);
    // Code 23 has a second form: when its length byte is 255, Sprm6Size takes the size from
    // LongTabOperand instead.
    Set({3, 12, 15, 23, 52}, V);
    // Character codes 65 to 118.
    Set({65, 66, 67, 71, 75, 85, 86, 87, 88, 89, 90, 91, 92, 94, 98, 100, 101, 102, 104, 117, 118},
        1);
    Set({69, 72, 80, 93, 96, 97, 99, 107, 109, 110}, 2);
    Set({73, 95}, 3);
    Set({70}, 4);
    // Codes 68 and 74, picture location and symbol, carry a length byte here, while 0x6A03 and
    // 0x6A09 with the same meanings in Word 97 have a fixed four-byte operand.
    Set({68, 74, 81, 82, 103, 105, 106, 108}, V);
    // Picture codes 119 to 124.
    Set({119}, 1);
    Set({121, 122, 123, 124}, 2);
    Set({120}, V);
    // Section codes 131 to 171.
    Set({131, 132, 138, 139, 142, 143, 146, 147, 150, 151, 152, 153, 158, 159, 162, 163}, 1);
    Set({140, 141, 144, 145, 148, 149, 154, 155, 156, 157,
         160, 161, 164, 165, 166, 167, 168, 169, 170, 171},
        2);
    Set({136, 137}, 3);
    Set({133}, V);
    // Table codes 182 to 200.
    Set({185, 186}, 1);
    Set({182, 183, 184, 189, 195, 197, 198}, 2);
    Set({192, 194, 196, 200}, 4);
    Set({193, 199}, 5);
    Set({187}, 12);
    // Codes 188 and 190 appear in none of these lists and stay at 0, because their length takes
    // two bytes, which V cannot express. Sprm6Size handles them before it looks at this table.
    Set({191}, V);
    return S;
}();

// The size of a tab-change operand whose length byte is 255: the count of deleted tabs
// after it, 4 bytes each (position and closing zone), then the count of added tabs, 3 bytes
// each (position and descriptor). Start is the position of the length byte; 0 when the list
// ends first.
size_t LongTabOperand(TBytes B, size_t Start) {
    uint8_t Deleted = 0, Added = 0;
    if (!GetU8(B, Start + 1, Deleted)) return 0;
    // The added count has no fixed place: it follows the deleted entries, so the deleted count
    // must be read first. With Start 2 and two deleted tabs it lies at 2 + 2 + 8 = 12.
    if (!GetU8(B, Start + 2 + 4 * size_t(Deleted), Added)) return 0;
    // The last 3 covers the length byte and the two count bytes. Two deleted tabs and one added
    // give 8 + 3 + 3 = 14. The added entries themselves are not checked against the end of the
    // list here; the callers do that with their final size test.
    return 4 * size_t(Deleted) + 3 * size_t(Added) + 3;
}

// A linear scan, which does not depend on the order of the rows. Sprms97 is not sorted by code
// (0x680E follows 0x6877), so a binary search would miss entries.
template <size_t N> std::optional<TSprmDef> Find(const TSprmDef (&Table)[N], uint16_t Code) {
    for (const TSprmDef& D : Table)
        if (D.Code == Code) return D;
    return std::nullopt;
}

} // namespace

// Returns the length of the first record in B, counting the two code bytes, or 0 when B ends
// before the record does. The size comes from the code's top three bits, so codes missing from
// Sprms97 can be measured and stepped over too.
size_t Sprm97Size(TBytes B) {
    uint16_t Code = 0;
    if (!GetU16(B, 0, Code)) return 0;
    size_t Total = 0;
    // A 16-bit code shifted by 13 gives 0 to 7, and the cases cover all eight values, so Total is
    // always set. For example 0x4A43 gives 2, hence two code bytes and a two-byte operand, while
    // 0x6870 gives 3, hence a four-byte operand.
    switch (Code >> 13) {
    case 0:
    case 1:
        Total = 3;
        break;
    case 2:
    case 4:
    case 5:
        Total = 4;
        break;
    case 3:
        Total = 6;
        break;
    case 7:
        Total = 5;
        break;
    case 6: {
        // These two table codes have a two-byte count that is one more than the number of bytes
        // after it. A count of 5 means 2 + 2 + 4 = 8 bytes, which is 3 + 5.
        if (Code == 0xD606 || Code == 0xD608) {
            uint16_t Cb = 0;
            if (!GetU16(B, 2, Cb)) return 0;
            Total = 3 + size_t(Cb);
            break;
        }
        uint8_t Len = 0;
        if (!GetU8(B, 2, Len)) return 0;
        // Only for 0xC615 does 255 mean that the length must be worked out from the tab counts.
        // For the other codes with a length byte it is an ordinary length and gives 258 bytes in
        // total.
        if (Code == 0xC615 && Len == 255) {
            const size_t Op = LongTabOperand(B, 2);
            if (Op == 0) return 0;
            // LongTabOperand already counts the length byte, so only the two code bytes are added.
            Total = Op + 2;
        } else {
            Total = 3 + size_t(Len);
        }
        break;
    }
    }
    // The size so far is only what the record claims. A record that would run past the end of B is
    // refused here, and callers may cut Total bytes from B without another check.
    return Total <= B.size() ? Total : 0;
}

// The result is not always a byte count: 255 marks a code whose length byte follows it, and 188
// and 190 give 0 although they have operands. Sprm6Size gives the full length for all of them.
uint8_t Sprm6OperandSize(uint8_t Code) {
    return Sizes6[Code];
}

// The Word 6 counterpart of Sprm97Size, with the same meaning of 0. The one-byte code has no size
// bits, so the size has to come from Sizes6. A code without operand gives 1, so any measured
// record moves the walk forward.
size_t Sprm6Size(TBytes B) {
    if (B.empty()) return 0;
    const uint8_t Code = B[0];
    size_t Total = 0;
    // This test must come before the table lookup, since Sizes6 holds 0 for both codes and they
    // would be taken for single bytes. The count is again one more than the bytes after it: 5
    // gives 1 + 2 + 4 = 7.
    if (Code == 188 || Code == 190) {
        uint16_t Cb = 0;
        if (!GetU16(B, 1, Cb)) return 0;
        Total = 2 + size_t(Cb);
    } else if (Sizes6[Code] == V) {
        uint8_t Len = 0;
        if (!GetU8(B, 1, Len)) return 0;
        if (Code == 23 && Len == 255) {
            const size_t Op = LongTabOperand(B, 1);
            if (Op == 0) return 0;
            Total = Op + 1;
        } else {
            Total = 2 + size_t(Len);
        }
    } else {
        Total = 1 + size_t(Sizes6[Code]);
    }
    return Total <= B.size() ? Total : 0;
}

// An empty result means only that the code is not in the table, not that the record is malformed:
// 0x2602 has no row, yet Sprm97Size measures it.
std::optional<TSprmDef> FindSprm97(uint16_t Code) {
    return Find(Sprms97, Code);
}
std::optional<TSprmDef> FindSprm6(uint8_t Code) {
    return Find(Sprms6, Code);
}

bool IsToggleSprm(uint16_t Code, bool Word97) {
    // Word 6 codes are checked against 256 before they are narrowed. Otherwise 0x0155 would be cut
    // to 85 and pass for bold.
    const auto D =
        Word97 ? FindSprm97(Code) : (Code < 256 ? FindSprm6(uint8_t(Code)) : std::nullopt);
    return D && D->Toggle;
}

uint16_t Sprm97FromIsprm(uint8_t Isprm) {
    // The single-code PRMs of a piece name codes with a one-byte operand by their Word 6
    // number; these are the ones of them the published table maps.
    static constexpr std::pair<uint8_t, uint16_t> Map[] = {
        {4, 0x2602},  {5, 0x2403},   {6, 0x2404},   {7, 0x2405},  {8, 0x2406},  {9, 0x2407},
        {10, 0x2408}, {11, 0x2409},  {14, 0x240C},  {24, 0x2416}, {25, 0x2417}, {29, 0x261B},
        {37, 0x2423}, {44, 0x242A},  {50, 0x2430},  {51, 0x2431}, {65, 0x0800}, {66, 0x0801},
        {67, 0x0802}, {71, 0x0806},  {75, 0x080A},  {85, 0x0835}, {86, 0x0836}, {87, 0x0837},
        {88, 0x0838}, {89, 0x0839},  {90, 0x083A},  {91, 0x083B}, {92, 0x083C}, {94, 0x2A3E},
        {98, 0x2A42}, {104, 0x2A48}, {117, 0x0855}, {118, 0x0856}};
    for (const auto& [I, Code] : Map)
        if (I == Isprm) return Code;
    // No row maps to 0, so 0 clearly means that there is no counterpart.
    return 0;
}

uint32_t WordColorFromIco(uint32_t Ico) {
    // Blue is in the high byte and red in the low one, so index 2, 0xFF0000, is blue and index 6,
    // 0x0000FF, is red.
    static constexpr uint32_t Colors[17] = {WordAutoColor, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00,
                                            0xFF00FF,      0x0000FF, 0x00FFFF, 0xFFFFFF, 0x800000,
                                            0x808000,      0x008000, 0x800080, 0x000080, 0x008080,
                                            0x808080,      0xC0C0C0};
    // Index 16 is the last entry; anything larger falls back to the automatic colour, the same as
    // index 0.
    return Ico <= 16 ? Colors[Ico] : WordAutoColor;
}

uint32_t WordHighlightColor(uint8_t Operand) {
    // Only the low five bits are the index, so 0x27 becomes 7. The mask still lets 17 to 31
    // through, and those end as the automatic colour.
    return WordColorFromIco(Operand & 0x1F);
}

uint8_t WordUnderlineKind(uint8_t Kind) {
    // Kinds outside this list, such as 5 or 8, become 1, so the text stays underlined. 0 has to be
    // in the list, or text with kind 0 would come back as kind 1.
    static constexpr uint8_t Kept[] = {0,  1,  2,  3,  4,  6,  7,  9,  10,
                                       11, 20, 23, 25, 26, 27, 39, 43, 55};
    return std::find(std::begin(Kept), std::end(Kept), Kind) != std::end(Kept) ? Kind : 1;
}

bool ResolveToggle(uint8_t Operand, bool StyleValue, bool CurrentValue) {
    // The special operands must be tested before the low bit is used: 128 would otherwise read as
    // off and 129 as on.
    if (Operand == 128) return StyleValue;
    if (Operand == 129) return !CurrentValue;
    return Operand & 1;
}

// Delivers the next record, or returns false and leaves Sprm untouched. FPos moves only by sizes
// that fit the rest of the list, or straight to its end, so the subtraction below does not wrap
// around.
bool TSprmWalker::Next(TSprm& Sprm) {
    const size_t CodeSize = FWord97 ? 2 : 1;
    // A single byte left over in a Word 97 list ends the walk here without setting FTruncated; the
    // flag is for a record whose code could be read but whose size could not be established.
    if (FList.size() - FPos < CodeSize) return false;
    const TBytes Rest = FList.subspan(FPos);
    const size_t Total = FWord97 ? Sprm97Size(Rest) : Sprm6Size(Rest);
    if (Total == 0) {
        FTruncated = true;
        // Without a size there is no way to find the next code, so the rest is given up. Moving to
        // the end makes later calls return false as well.
        FPos = FList.size();
        return false;
    }
    // Both code bytes are known to be there, since Sprm97Size returns 0 when it cannot read them.
    Sprm.Code = FWord97 ? U16At(Rest, 0) : Rest[0];
    Sprm.Whole = Rest.first(Total);
    // Where the operand starts: after the code, and after the length of a variable code.
    size_t OpAt = CodeSize;
    // These cases must match the length fields that the size functions read. 0xC60D with length 5
    // is 8 bytes in all, and its operand is the 5 bytes from offset 3. In the long tab form the
    // operand starts at the deleted count.
    if (FWord97 && (Sprm.Code >> 13) == 6)
        OpAt = (Sprm.Code == 0xD606 || Sprm.Code == 0xD608) ? 4 : 3;
    else if (!FWord97 && (Sprm.Code == 188 || Sprm.Code == 190))
        OpAt = 3;
    else if (!FWord97 && Sizes6[Sprm.Code] == V)
        OpAt = 2;
    // A two-byte count of 0 makes the record one byte shorter than its own header: 0xD608 then has
    // Total 3 but OpAt 4. The minimum turns that into an empty operand instead of a start past the
    // end.
    Sprm.Operand = Sprm.Whole.subspan(std::min(OpAt, Total));
    FPos += Total;
    return true;
}

} // namespace mv::word
