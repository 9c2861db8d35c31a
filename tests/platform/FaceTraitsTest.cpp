// The font list's face reader: faces built here table by table are judged symbol or text,
// fixed or proportional, and given their family as the font engine judges installed faces
// (GdiTest holds the reader to the engine on every installed face); a table the reader does
// not follow gives nothing, so that the engine decides.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/FaceTraits.h"
#include "platform/gdi/GdiFont.h"
#include "platform/gdi/PdfFontProgram.h"

using namespace mv::platform;

namespace {

// Appends the low Bytes bytes of V with the high byte first, the order font files use: 0x0105 in
// two bytes gives 01 05. Bits above that width are dropped silently, and Bytes must not exceed 4,
// since the shift of a 32-bit value would then be undefined.
void Put(std::string& T, uint32_t V, size_t Bytes) {
    for (size_t i = 0; i < Bytes; ++i)
        T += char(V >> (8 * (Bytes - 1 - i)));
}
// The values all get one width, so a table that mixes 16-bit and 32-bit fields is joined from
// several calls. A 32-bit value such as 0x00010000 needs Bytes given as 4, or its upper half is
// lost.
std::string Words(std::initializer_list<uint32_t> Values, size_t Bytes = 2) {
    std::string t;
    for (uint32_t v : Values)
        Put(t, v, Bytes);
    return t;
}

// A format 4 map of one segment per character, each to its glyph.
std::string Format4(const std::vector<std::pair<char32_t, uint32_t>>& Map) {
    // One segment more than the characters, for the closing 0xFFFF segment the format requires.
    // Map must be in ascending order of character, because the segments are written as they come.
    const size_t segs = Map.size() + 1;
    // The length is 14 bytes of header, 2 of padding and four 2-byte arrays: two characters make 3
    // segments and 16 + 24 = 40 bytes. The segment count is stored doubled, and the binary-search
    // hints after it stay zero.
    std::string t = Words({4, uint32_t(16 + segs * 8), 0, uint32_t(segs * 2), 0, 0, 0});
    for (const auto& m : Map)
        Put(t, m.first, 2);
    // Ends the array of end codes with the closing segment, then adds the padding word that stands
    // between the end codes and the start codes.
    t += Words({0xFFFF, 0});
    for (const auto& m : Map)
        Put(t, m.first, 2);
    Put(t, 0xFFFF, 2);
    // The delta is added to the character modulo 65536 to give the glyph. For 'a' to glyph 68 it
    // is 68 - 97 = -29, stored as 0xFFE3, and 97 + 0xFFE3 wraps back to 68.
    for (const auto& m : Map)
        Put(t, (m.second - m.first) & 0xFFFF, 2);
    // The closing segment's delta: 0xFFFF + 1 wraps to glyph 0, the missing glyph.
    Put(t, 1, 2);
    // A zero range offset means that the glyph comes from the delta alone, so no glyph array
    // follows.
    t += std::string(segs * 2, '\0');
    return t;
}

// A format 12 map of one group per character.
std::string Format12(const std::vector<std::pair<char32_t, uint32_t>>& Map) {
    std::string t = Words({12, 0});
    // Format and the reserved word above are 16-bit, but length, language and group count are
    // 32-bit. The header is 16 bytes and each group 12, so two characters give 40.
    t += Words({uint32_t(16 + Map.size() * 12), 0, uint32_t(Map.size())}, 4);
    for (const auto& m : Map)
        t += Words({m.first, m.first, m.second}, 4);
    return t;
}

// A format 6 map of the characters from First on, to glyphs from FirstGlyph on.
std::string Format6(char32_t First, char32_t Last, uint32_t FirstGlyph) {
    // Last is included: 'a' to 'z' from glyph 68 gives 26 entries, a length of 10 + 52 = 62 bytes,
    // and 'z' at glyph 93.
    const uint32_t count = Last - First + 1;
    std::string t = Words({6, 10 + 2 * count, 0, First, count});
    for (uint32_t i = 0; i < count; ++i)
        Put(t, FirstGlyph + i, 2);
    return t;
}

// A cmap of subtables by platform and encoding, in the order given.
std::string Cmap(const std::vector<std::tuple<uint16_t, uint16_t, std::string>>& Subtables) {
    std::string t = Words({0, uint32_t(Subtables.size())});
    // Subtable offsets count from the start of the cmap: 4 bytes of header and 8 for each record
    // come first, so a lone subtable starts at 12. The bodies must be appended in the order of the
    // records for the running offset to hold.
    size_t offset = 4 + Subtables.size() * 8;
    for (const auto& [platform, encoding, sub] : Subtables) {
        t += Words({platform, encoding});
        Put(t, uint32_t(offset), 4);
        offset += sub.size();
    }
    for (const auto& s : Subtables)
        t += std::get<2>(s);
    return t;
}

// Builds the 32-byte header: format, 8 bytes of angle and underline values, the 32-bit fixed-pitch
// flag at offset 12, and 16 bytes of memory figures. Names is whatever the format puts after it.
std::string Post(uint32_t Format, bool Fixed, const std::string& Names = {}) {
    std::string t;
    Put(t, Format, 4);
    t += std::string(8, '\0');
    Put(t, Fixed ? 1 : 0, 4);
    t += std::string(16, '\0');
    return t + Names;
}

// A post table of format 2 naming each glyph: a standard name's number, or (negative) the
// place of one of its own names.
std::string Post2(const std::vector<int>& Indexes, const std::vector<std::string>& Own) {
    std::string names = Words({uint32_t(Indexes.size())});
    // Numbers from 258 on mean the table's own names, so -1 becomes 258 (the first of Own), -2
    // becomes 259 and -3 becomes 260. No check is made that Own has that name, which lets a test
    // point past the end.
    for (int i : Indexes)
        Put(names, i >= 0 ? uint32_t(i) : uint32_t(258 - 1 - i), 2);
    // Each own name is preceded by its length in one byte. The names have no index, so a reader
    // finds the third only by stepping over the first two.
    for (const auto& n : Own)
        names += char(n.size()) + n;
    return Post(0x00020000, false, names);
}

std::string Os2(uint16_t Version, uint16_t FamilyClass, uint8_t Panose0, uint8_t Panose1,
                size_t Size = 96) {
    // The version and 28 zero bytes put the family class at offset 30 and the first two Panose
    // bytes at 32 and 33.
    std::string t = Words({Version});
    t += std::string(28, '\0');
    Put(t, FamilyClass, 2);
    t += char(Panose0);
    t += char(Panose1);
    // Pads or cuts to the exact size. The default of 96 is the full length of a version 4 table; a
    // smaller Size makes one too short for its version.
    t.resize(Size, '\0');
    return t;
}

// A CFF table of Glyphs one-byte charstrings; Charset is the charset's bytes (empty: the
// standard charset), Strings the font's own strings, Cid a CID-keyed font.
std::string Cff(uint32_t Glyphs, const std::string& Charset,
                const std::vector<std::string>& Strings, bool Cid = false) {
    auto index = [](const std::vector<std::string>& Items) {
        // An empty index is its zero count alone, without an offset size or offsets.
        if (Items.empty()) return Words({0});
        std::string t = Words({uint32_t(Items.size())});
        t += char(4);
        // Offsets count from the byte before the data, so the first is 1, and there is one more
        // offset than items, the last marking the end. Items of 1 and 3 bytes give 1, 2, 5.
        uint32_t offset = 1;
        Put(t, offset, 4);
        for (const auto& i : Items)
            Put(t, offset += uint32_t(i.size()), 4);
        for (const auto& i : Items)
            t += i;
        return t;
    };
    // Prefix 29 announces a four-byte integer, so a number takes five bytes whatever its value.
    auto longInt = [](uint32_t V) { return char(29) + Words({V}, 4); };
    const std::string head = Words({0x0100, 0x0401});
    const std::string names = index({"F"});
    const std::string strings = index(Strings), globals = index({});
    // The top dictionary's size is fixed (every number in five bytes), so offsets can be
    // counted before it is written.
    const size_t dictSize = 5 + 1 + 5 + 1 + (Cid ? 15 + 2 : 0);
    // The position just after the top dictionary's index, whose own overhead is a 2-byte count, a
    // 1-byte offset size and two 4-byte offsets. Without Cid this is 4 + 12 + 11 + 12 = 39. A new
    // dictionary entry must be added to dictSize too, or the offsets below miss their tables.
    const size_t top = head.size() + names.size() + 2 + 1 + 8 + dictSize;
    const size_t charset = top + strings.size() + globals.size();
    const size_t charStrings = charset + Charset.size();
    std::string dict;
    // The operator 12 30 marks a CID-keyed font and has to come first in the dictionary. Its
    // operands are the font's own strings 391 and 392 and a supplement number, so a Cid font needs
    // at least two Strings.
    if (Cid) dict += longInt(391) + longInt(392) + longInt(0) + "\x0C\x1E";
    // Operator 15 gives the charset's place; the value 0 selects the predefined standard charset
    // instead of an offset.
    dict += longInt(Charset.empty() ? 0 : uint32_t(charset)) + char(15);
    dict += longInt(uint32_t(charStrings)) + char(17);
    // The parts must follow in the order in which the offsets were summed above. Each charstring
    // is the single byte 14, which ends the glyph at once.
    return head + names + index({dict}) + strings + globals + Charset +
           index(std::vector<std::string>(Glyphs, std::string(1, char(14))));
}

// A face of the given tables and the tables every face has.
TSfntTableViews Face(std::initializer_list<std::pair<const char*, const std::string*>> Tables,
                     uint32_t Glyphs = 100) {
    // A deque leaves its elements in place as it grows. In a vector the strings would move, and
    // views into short ones, held inside the string object, would dangle. Being static, it also
    // outlives the rows of every test.
    static std::deque<std::string> kept; // views into it stay valid
    TSfntTableViews views;
    auto keep = [&](std::string T) -> std::string_view { return kept.emplace_back(std::move(T)); };
    views[SfntTag("head")] = keep(std::string(54, '\0'));
    views[SfntTag("hhea")] = keep(std::string(36, '\0'));
    views[SfntTag("maxp")] = keep(Words({0, 0x5000, Glyphs}));
    views[SfntTag("glyf")] = keep(std::string(4, '\0'));
    // Given tables replace the defaults of the same tag, and a null pointer removes one, which is
    // how a test makes a face without hhea or glyf.
    for (const auto& [tag, table] : Tables) {
        // Tags are four bytes padded with blanks; the fifth byte keeps the terminator.
        char name[5] = "    ";
        std::copy(tag, tag + std::min<size_t>(4, strlen(tag)), name);
        if (table)
            views[SfntTag(name)] = keep(*table);
        else
            views.erase(SfntTag(name));
    }
    return views;
}

// 68 and 93 are also the places of "a" and "z" in the standard Macintosh glyph order, so a post
// table of format 1 names these glyphs correctly.
const std::vector<std::pair<char32_t, uint32_t>> Letters{{'a', 68}, {'z', 93}};

} // namespace

TEST(FaceTraits, TrueTypeFaces) {
    const std::string cmap = Cmap({{3, 1, Format4(Letters)}});
    const std::string post3 = Post(0x00030000, false), fixed = Post(0x00030000, true);
    // The high byte of the family class is the class proper: 1 is a serif class, 8 sans serif, 10
    // script. os2Panose leaves the class at 0, so only its Panose bytes can tell the family.
    const std::string os2Serif = Os2(4, 0x0105, 2, 2), os2Sans = Os2(4, 0x0801, 2, 11);
    const std::string os2Script = Os2(4, 0x0A00, 3, 0), os2Panose = Os2(4, 0, 2, 2);
    // One entry for each of Face's 100 default glyphs, all with standard name 0 except glyph 68,
    // the one 'a' maps to.
    std::vector<int> standardA(100, 0), ownA(100, 0), ownAlpha(100, 0), ownSmallA(100, 0);
    standardA[68] = 68;
    ownA[68] = -1, ownAlpha[68] = -2, ownSmallA[68] = -3;
    const std::string namesA = Post2(standardA, {});
    const std::string namesOwnA = Post2(ownA, {"a"});
    const std::string namesAlpha = Post2(ownAlpha, {"a", "alpha"});
    // -3 picks "a.sc", the third own name. A suffix after a dot still counts as "a", whereas
    // "alpha" above does not.
    const std::string namesSmallA = Post2(ownSmallA, {"b", "c", "a.sc"});
    const std::string post1 = Post(0x00010000, false);
    const std::string noZ = Cmap({{3, 1, Format4({{'a', 68}})}});
    // A face of 100 glyphs has glyphs 0 to 99, so 'z' at 100 is just outside.
    const std::string past = Cmap({{3, 1, Format4({{'a', 68}, {'z', 100}})}});
    const std::string shifted = Cmap({{3, 1, Format4({{'a', 5}, {'z', 6}})}});
    // The engine prefers the last full-repertoire map, then the last Unicode one; a symbol
    // map is not Unicode.
    const std::string ucs4Last = Cmap({{3, 1, Format4({{'a', 5}})}, {3, 10, Format12(Letters)}});
    const std::string ucs4First = Cmap({{0, 4, Format12(Letters)}, {3, 1, Format4({})}});
    const std::string windowsUcs4First =
        Cmap({{3, 1, Format4({})}, {3, 10, Format12(Letters)}, {0, 3, Format4({})}});
    const std::string trimmed = Cmap({{3, 1, Format6('a', 'z', 68)}});
    // 'z' still maps to 69 + 24 = 93; only 'a' is missing, and that is enough for a symbol face.
    const std::string trimmedFromB = Cmap({{3, 1, Format6('b', 'z', 69)}});
    const std::string lastUnicode =
        Cmap({{0, 3, Format4({})}, {3, 1, Format4(Letters)}, {3, 0, Format4({})}});
    // Expected holds symbol, fixed pitch and family in that order. Two rows carry a serif OS/2
    // table yet expect another family: fixed pitch gives FF_MODERN and a symbol face
    // FF_DECORATIVE, both ahead of the class.
    struct TRow {
        const char* What;
        TSfntTableViews Tables;
        TFaceTraits Expected;
    } rows[] = {
        {"serif class",
         Face({{"cmap", &cmap}, {"post", &post3}, {"OS/2", &os2Serif}}),
         {false, false, FF_ROMAN}},
        {"sans class",
         Face({{"cmap", &cmap}, {"post", &post3}, {"OS/2", &os2Sans}}),
         {false, false, FF_SWISS}},
        {"script class",
         Face({{"cmap", &cmap}, {"post", &post3}, {"OS/2", &os2Script}}),
         {false, false, FF_SCRIPT}},
        {"serif panose",
         Face({{"cmap", &cmap}, {"post", &post3}, {"OS/2", &os2Panose}}),
         {false, false, FF_ROMAN}},
        {"no OS/2", Face({{"cmap", &cmap}, {"post", &post3}}), {false, false, FF_SWISS}},
        {"fixed pitch",
         Face({{"cmap", &cmap}, {"post", &fixed}, {"OS/2", &os2Serif}}),
         {false, true, FF_MODERN}},
        {"standard name a", Face({{"cmap", &cmap}, {"post", &namesA}}), {false, false, FF_SWISS}},
        {"own name a", Face({{"cmap", &cmap}, {"post", &namesOwnA}}), {false, false, FF_SWISS}},
        {"own name a.sc",
         Face({{"cmap", &cmap}, {"post", &namesSmallA}}),
         {false, false, FF_SWISS}},
        {"alpha at a",
         Face({{"cmap", &cmap}, {"post", &namesAlpha}, {"OS/2", &os2Serif}}),
         {true, false, FF_DECORATIVE}},
        {"standard order, a in place",
         Face({{"cmap", &cmap}, {"post", &post1}}),
         {false, false, FF_SWISS}},
        {"standard order, other glyph at a",
         Face({{"cmap", &shifted}, {"post", &post1}}),
         {true, false, FF_DECORATIVE}},
        {"no z", Face({{"cmap", &noZ}, {"post", &post3}}), {true, false, FF_DECORATIVE}},
        {"z past the glyphs",
         Face({{"cmap", &past}, {"post", &post3}}),
         {true, false, FF_DECORATIVE}},
        {"UCS-4 map after a UCS-2 one",
         Face({{"cmap", &ucs4Last}, {"post", &post3}}),
         {false, false, FF_SWISS}},
        {"UCS-4 map before a UCS-2 one",
         Face({{"cmap", &ucs4First}, {"post", &post3}}),
         {false, false, FF_SWISS}},
        {"Windows UCS-4 map before a UCS-2 one",
         Face({{"cmap", &windowsUcs4First}, {"post", &post3}}),
         {false, false, FF_SWISS}},
        {"trimmed map", Face({{"cmap", &trimmed}, {"post", &post3}}), {false, false, FF_SWISS}},
        {"trimmed map from b",
         Face({{"cmap", &trimmedFromB}, {"post", &post3}}),
         {true, false, FF_DECORATIVE}},
        {"last Unicode map",
         Face({{"cmap", &lastUnicode}, {"post", &post3}}),
         {false, false, FF_SWISS}},
    };
    for (const auto& row : rows) {
        const auto traits = FaceTraitsFromTables(row.Tables);
        // Must stop the test on failure, since the next line dereferences the result.
        ASSERT_TRUE(traits) << row.What;
        EXPECT_EQ(*traits, row.Expected) << row.What;
    }
}

TEST(FaceTraits, CffFaces) {
    // Glyph 66 is the standard charset's "a"; a charset of its own names glyphs by standard
    // strings (66: "a") or by the font's strings (391 on).
    const std::string cmap = Cmap({{3, 1, Format4({{'a', 66}, {'z', 91}})}});
    const std::string post3 = Post(0x00030000, false);
    std::string format0;
    format0 += char(0);
    // Format 0 lists one string number per glyph from glyph 1 on, glyph 0 being implied. Glyph 66
    // gets 392, the second of the font's own strings, so the order of the two strings decides
    // between ownAlpha and ownA.
    for (uint32_t g = 1; g < 100; ++g)
        Put(format0, g == 66 ? 392 : g, 2);
    std::string ranges1;
    ranges1 += char(1);
    // Each range is a first string number and a one-byte count of the glyphs after the first: 1 +
    // 64 covers glyphs 1 to 65, 391 glyph 66 alone, and 200 + 32 glyphs 67 to 99.
    ranges1 += Words({1}) + char(64) + Words({391}) + char(0) + Words({200}) + char(32);
    std::string ranges2;
    ranges2 += char(2);
    // The same ranges with two-byte counts, except that glyph 66 gets string 66, the standard "a".
    ranges2 += Words({1, 64, 66, 0, 200, 32});
    const std::string standard = Cff(100, "", {});
    const std::string ownAlpha = Cff(100, format0, {"a.sc", "alpha"});
    const std::string ownA = Cff(100, format0, {"alpha", "a.sc"});
    const std::string range391 = Cff(100, ranges1, {"a_b"});
    const std::string rangeStd = Cff(100, ranges2, {});
    // In a CID-keyed font the charset holds character identifiers, not names. Read as a name, 392
    // would be "Identity" and make this a symbol face, so the row expects the number to be left
    // unread.
    const std::string cid = Cff(100, format0, {"Adobe", "Identity", "x"}, true);
    struct TRow {
        const char* What;
        const std::string* Table;
        bool Symbol;
    } rows[] = {
        {"standard charset", &standard, false},
        {"own string alpha", &ownAlpha, true},
        {"own string a.sc", &ownA, false},
        {"format 1 range to an own string", &range391, false},
        {"format 2 range to a standard a", &rangeStd, false},
        {"CID-keyed, no names", &cid, false},
    };
    for (const auto& row : rows) {
        // glyf is removed so that the CFF table is the face's only outlines.
        const auto traits = FaceTraitsFromTables(
            Face({{"cmap", &cmap}, {"post", &post3}, {"CFF ", row.Table}, {"glyf", nullptr}}));
        ASSERT_TRUE(traits) << row.What;
        EXPECT_EQ(traits->Symbol, row.Symbol) << row.What;
    }
    const auto name = CffGlyphName(ownAlpha, 66);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->Own, "alpha");
    EXPECT_FALSE(CffGlyphName(ownAlpha, 100)) << "past the glyphs";
    // The standard charset ends at glyph 228, so glyph 250 exists among the 300 but has no name.
    EXPECT_FALSE(CffGlyphName(Cff(300, "", {}), 250)) << "past the standard charset";
    // The only own string is number 391, while glyph 66 asks for 392.
    EXPECT_FALSE(CffGlyphName(Cff(100, format0, {"x"}), 66)) << "string past the strings";
}

TEST(FaceTraits, TablesLeftToTheEngine) {
    const std::string cmap = Cmap({{3, 1, Format4(Letters)}});
    const std::string post3 = Post(0x00030000, false);
    // The same letters that make a text face under encoding 1, here under the symbol encoding 0.
    const std::string symbolOnly = Cmap({{3, 0, Format4(Letters)}});
    std::string format2 = Words({2, 262, 0});
    // Filled up to the length it states, so that the format, not a wrong length, is the reason to
    // refuse it.
    format2.resize(262, '\0');
    const std::string highByte = Cmap({{3, 1, format2}});
    // The cmap is 12 + 40 = 52 bytes; cutting 6 removes the range offsets of all three segments
    // while the stated length remains 40.
    const std::string truncated = cmap.substr(0, cmap.size() - 6);
    std::string pastEnd = cmap;
    // Byte 8 is the high byte of the offset, after 4 bytes of header and 4 of platform and
    // encoding, so 12 becomes 0x7F00000C.
    pastEnd[8] = char(0x7F); // the subtable's offset
    const std::string post25 = Post(0x00025000, false);
    // The cut leaves the fixed-pitch flag at offset 12 whole, so a reader checking only the fields
    // it uses would wrongly accept the table.
    const std::string shortPost = Post(0x00030000, false).substr(0, 20);
    std::vector<int> indexes(100, 0);
    // Asks for the third own name, number 260, where only one follows.
    indexes[68] = -3;
    const std::string namePast = Post2(indexes, {"b"});
    const std::string post2Short = Post2(std::vector<int>(50, 0), {});
    // 20 bytes hold the header and the name index, 16 together, and end inside the top
    // dictionary's index.
    const std::string damagedCff = Cff(100, "", {}).substr(0, 20);
    // 78 bytes is the length of version 0. Version 1 needs 86, though the family class and Panose
    // bytes are all present.
    const std::string shortOs2 = Os2(1, 0x0105, 2, 2, 78);
    struct TRow {
        const char* What;
        TSfntTableViews Tables;
    } rows[] = {
        {"symbol map alone", Face({{"cmap", &symbolOnly}, {"post", &post3}})},
        {"map form not read", Face({{"cmap", &highByte}, {"post", &post3}})},
        {"map cut short", Face({{"cmap", &truncated}, {"post", &post3}})},
        {"map past the table", Face({{"cmap", &pastEnd}, {"post", &post3}})},
        {"names of format 2.5", Face({{"cmap", &cmap}, {"post", &post25}})},
        {"own name past the names", Face({{"cmap", &cmap}, {"post", &namePast}})},
        {"names of fewer glyphs than the face", Face({{"cmap", &cmap}, {"post", &post2Short}})},
        {"damaged CFF", Face({{"cmap", &cmap}, {"post", &post3}, {"CFF ", &damagedCff}})},
        {"OS/2 shorter than its version",
         Face({{"cmap", &cmap}, {"post", &post3}, {"OS/2", &shortOs2}})},
        {"no post", Face({{"cmap", &cmap}})},
        {"post cut short", Face({{"cmap", &cmap}, {"post", &shortPost}})},
        {"no hhea", Face({{"cmap", &cmap}, {"post", &post3}, {"hhea", nullptr}})},
        {"no outlines", Face({{"cmap", &cmap}, {"post", &post3}, {"glyf", nullptr}})},
    };
    for (const auto& row : rows)
        EXPECT_FALSE(FaceTraitsFromTables(row.Tables)) << row.What;
}

TEST(FaceTraits, FilesAndCollections) {
    // A collection of two faces sharing one table; the second face's table directory lists
    // its own post table.
    const std::string cmap = Cmap({{3, 1, Format4(Letters)}});
    // tables and tags run in parallel. Entries 0 to 4 serve both faces; 5 and 6 are the post
    // tables of face 0 and face 1.
    const std::string tables[] = {std::string(54, '\0'),
                                  std::string(36, '\0'),
                                  Words({0, 0x5000, 100}),
                                  std::string(4, '\0'),
                                  cmap,
                                  Post(0x00030000, false),
                                  Post(0x00030000, true)};
    const char* tags[] = {"head", "hhea", "maxp", "glyf", "cmap", "post", "post"};
    const size_t dir = 12 + 6 * 16;
    // The collection header takes 12 bytes and two 4-byte offsets, and each directory 12 + 6 * 16
    // = 108, so the tables start at 20 + 216 = 236.
    size_t at = 20 + 2 * dir;
    std::string data;
    std::vector<size_t> offsets;
    for (const auto& t : tables) {
        offsets.push_back(at);
        at += t.size();
    }
    // The header gives version 1.0, two faces, and their directories at 20 and 128.
    std::string file = "ttcf" + Words({1, 0}) + Words({2, 20, 20 + uint32_t(dir)}, 4);
    for (int face = 0; face < 2; ++face) {
        file += Words({0x00010000}, 4) + Words({6, 0, 0, 0});
        for (int t = 0; t < 6; ++t) {
            // Only the sixth record differs between the faces: 5 for the first, 6 for the second.
            const int which = t == 5 ? 5 + face : t;
            char name[5];
            std::copy(tags[which], tags[which] + 5, name);
            // A record is tag, checksum, offset and length. Offsets count from the start of the
            // whole file, not from the face's directory, which is what lets two faces share a
            // table. The checksums are left at zero.
            file += Words(
                {SfntTag(name), 0, uint32_t(offsets[which]), uint32_t(tables[which].size())}, 4);
        }
    }
    for (const auto& t : tables)
        file += t;
    for (int face = 0; face < 2; ++face) {
        const auto views = SfntTableViews(file, face);
        ASSERT_TRUE(views) << face;
        const auto traits = FaceTraitsFromTables(*views);
        ASSERT_TRUE(traits) << face;
        // Only face 1 points at the fixed-pitch post table, so this fails if the index is ignored
        // or both faces read one directory.
        EXPECT_EQ(traits->FixedPitch, face == 1);
    }
    EXPECT_FALSE(SfntTableViews(file, 2)) << "past the collection";
    std::string oneFace = file;
    // The count is the 32-bit number at bytes 8 to 11, so this changes 2 to 1.
    oneFace[11] = 1; // the count of faces: the second face's entry stays but is not counted
    EXPECT_TRUE(SfntTableViews(oneFace, 0));
    EXPECT_FALSE(SfntTableViews(oneFace, 1)) << "past the count of faces";
    // The last table in the file is face 1's post, so one byte less leaves that face's record
    // reaching past the end.
    EXPECT_FALSE(SfntTableViews(file.substr(0, file.size() - 1), 1)) << "a table past the end";
    EXPECT_FALSE(SfntTableViews("OTTO", 0)) << "a header cut short";
    EXPECT_FALSE(ReadFaceTraits("/nonexistent/face.ttf", 0));
}
