/*
 * Does the calculations for a character grid of CharMapColumns columns and for the symbols picked
 * from it: cells, scrolling, key targets, codes as text, Unicode subsets, favourites, clip file
 * names and the characters of a face. The functions keep no state between calls; results come back
 * as return values or through reference parameters. For a key move, CharMapKeyTarget gives a cell
 * and a scroll hint, and CharMapTopRow turns them into the new top row. Symbol codes typed or
 * stored as text are read by ParseSymbolCode, and its callers here then limit them to 32 to 65535.
 */
#include "panels/CharMapRules.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <sstream>

#include "foundation/CommandIds.h"
#include "foundation/ConstTables.h"
#include "foundation/Kerning.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"
#include "platform/ui/Keys.h"

namespace mv {

// Rounds up to whole rows and never goes below the visible ones: with 16 columns, 100 characters
// take 7 rows, while 20 characters in a map of 5 rows count as 5. Subtracting the visible rows
// therefore never gives a negative limit.
int32_t TCharMapGrid::TotalRows() const {
    return std::max(VisibleRows, (Count + CharMapColumns - 1) / CharMapColumns);
}

// An empty grid answers 0, not NoCharMapCell, so callers must check for characters themselves.
// Points outside are first moved to the nearest edge, and a point right of the last column counts
// as that column.
uint32_t CharMapCellAt(const TCharMapGrid& Grid, TPoint P, bool Nearest) {
    if (Grid.Count <= 0 || Grid.CellWidth <= 0 || Grid.CellHeight <= 0) return 0;
    const int32_t X = std::clamp<int32_t>(P.X, 0, std::max(0, Grid.Width - 2));
    const int32_t Y = std::clamp<int32_t>(P.Y, 0, std::max(0, Grid.Height - 2));
    const int32_t Column = std::min(X / Grid.CellWidth, CharMapColumns - 1);
    const int32_t Row = Y / Grid.CellHeight + Grid.TopRow;
    // Worked out in 64 bits so that a large row cannot overflow before the comparison with Count.
    const int64_t Index = int64_t(Column) + int64_t(CharMapColumns) * Row;
    if (Index < Grid.Count) return uint32_t(Index);
    if (!Nearest) return NoCharMapCell;
    int32_t Best = -1, BestDistance = INT32_MAX;
    // Searches the visible rows for the fewest steps across and down; on a tie the upper, then the
    // left cell wins. With 20 characters from row 0, a point at column 10 of row 1 would be index
    // 26; cell 10 is one step away and cell 19 seven, so 10 is the answer.
    for (int32_t R = Grid.TopRow; R < Grid.TopRow + Grid.VisibleRows; ++R)
        for (int32_t C = 0; C < CharMapColumns; ++C) {
            const int64_t I = int64_t(C) + int64_t(CharMapColumns) * R;
            if (I >= Grid.Count) break;
            const int32_t D = std::abs(C - Column) + std::abs(R - Row);
            if (D < BestDistance) {
                BestDistance = D;
                Best = int32_t(I);
            }
        }
    // No character may be in view at all when the grid is scrolled past its list.
    return Best < 0 ? NoCharMapCell : uint32_t(Best);
}

// The hint moves the view first and the selection second, so the selected row is in view even
// where the two disagree. Rows already visible cause no movement.
int32_t CharMapTopRow(const TCharMapGrid& Grid, int32_t Selected, int32_t ScrollHint) {
    const int32_t Visible = std::max(1, Grid.VisibleRows);
    int32_t Top = Grid.TopRow;
    if (ScrollHint >= 0) {
        const int32_t HintRow = ScrollHint / CharMapColumns;
        if (HintRow >= Top + Visible)
            Top = HintRow + 1 - Visible;
        else if (HintRow < Top)
            Top = HintRow;
    }
    const int32_t Row = std::max(0, Selected) / CharMapColumns;
    if (Row < Top)
        Top = Row;
    else if (Row >= Top + Visible)
        Top = Row - Visible + 1;
    return std::clamp(Top, 0, std::max(0, Grid.TotalRows() - Visible));
}

// False means that the key has no effect here and Target must not be used. Targets are worked out
// freely and clamped to the list at the end.
bool CharMapKeyTarget(const TCharMapGrid& Grid, int32_t Selected, uint16_t Key, int32_t& Target,
                      int32_t& ScrollHint) {
    using namespace platform;
    if (Grid.Count <= 0) return false;
    const int32_t Step = std::max(1, Grid.VisibleRows - 1);
    const int32_t Last = Grid.Count - 1;
    ScrollHint = -1;
    switch (Key) {
    case VK_PRIOR:
        // Goes to the first cell of a row above the view, which CharMapTopRow then makes the top
        // row. From top row 2 with 5 visible rows this gives -32, clamped to 0.
        Target = CharMapColumns * (Grid.TopRow - Step);
        break;
    case VK_NEXT: {
        // Nothing to page to when every row shows.
        if (Grid.TopRow + Grid.VisibleRows >= Grid.TotalRows()) return false;
        const int32_t Row =
            std::min(std::max(0, Grid.TotalRows() - Grid.VisibleRows), Grid.TopRow + Step);
        Target = CharMapColumns * Row;
        // The hint makes the chosen row the top one. With 10 full rows, 5 visible and top row 0,
        // the target is row 4, which already shows; the hint first takes the view to row 5, then
        // the selection pulls it back to 4.
        ScrollHint = Last;
        break;
    }
    case VK_END:
        Target = Last;
        break;
    case VK_HOME:
        Target = 0;
        break;
    case VK_LEFT:
        Target = Selected - 1;
        break;
    case VK_RIGHT:
        Target = Selected + 1;
        break;
    case VK_UP:
        if (Selected < CharMapColumns) return false;
        Target = Selected - CharMapColumns;
        break;
    case VK_DOWN:
        // Compares rows, not cells, so a shorter last row can still be reached: with 20
        // characters, Down from 10 aims at 26 and is clamped to 19.
        if (Selected / CharMapColumns >= Last / CharMapColumns) return false;
        Target = Selected + CharMapColumns;
        break;
    default:
        return false;
    }
    Target = std::clamp(Target, 0, Last);
    if (ScrollHint > Last) ScrollHint = Last;
    return true;
}

// Hexadecimal codes are in small letters without prefix or leading zeros: 8212 gives 2014.
std::string FormatSymbolCode(int32_t Code, bool Hex) {
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, Hex ? "%x" : "%d", Code);
    return Buf;
}

std::string SymbolHint(const std::string& Face, int32_t Code, bool Hex) {
    return Face + " (" + FormatSymbolCode(Code, Hex) + ")";
}

// Takes spaces off both ends and then needs one to eight digits of the given base with nothing
// left over; signs and a 0x prefix fail. Code is written only on success.
bool ParseSymbolCode(const std::string& Text, bool Hex, int32_t& Code) {
    size_t From = 0, To = Text.size();
    while (From < To && Text[From] == ' ')
        ++From;
    while (To > From && Text[To - 1] == ' ')
        --To;
    if (From == To || To - From > 8) return false;
    uint32_t V = 0;
    const char* Last = Text.data() + To;
    const auto [End, Error] = std::from_chars(Text.data() + From, Last, V, Hex ? 16 : 10);
    // Eight hexadecimal digits can exceed the signed range, as ffffffff does.
    if (Error != std::errc() || End != Last || V > uint32_t(INT32_MAX)) return false;
    Code = int32_t(V);
    return true;
}

// Text that is no code from 32 to 65535 comes back unchanged, so unfinished input is not lost.
// Hexadecimal 41 becomes 65.
std::string SwitchSymbolCodeBase(const std::string& Text, bool OldHex, bool NewHex) {
    int32_t Code = 0;
    if (!ParseSymbolCode(Text, OldHex, Code) || Code < 32 || Code > 65535) return Text;
    return FormatSymbolCode(Code, NewHex);
}

int32_t SubsetOfChar(char16_t Ch) {
    return FindUnicodeBlock(Ch);
}

// Compares each character's block only with the one before, so a list in code order names each
// block once. Specials are held back and added once, at the end.
std::vector<TCharSubset> CharSubsets(const std::vector<char16_t>& Chars) {
    std::vector<TCharSubset> Subsets;
    bool Specials = false;
    int32_t LastBlock = -1;
    for (const char16_t C : Chars) {
        const int32_t B = SubsetOfChar(C);
        if (B == SpecialsSubset) {
            Specials = true;
            continue;
        }
        if (B == LastBlock) continue;
        LastBlock = B;
        Subsets.push_back({std::string(UnicodeBlocks[size_t(B)].Name), B});
    }
    if (Specials) Subsets.push_back({"Specials", SpecialsSubset});
    return Subsets;
}

// Gives the first and last index whose character is in the block. In an unsorted list, cells
// between them may belong to other blocks. Without a match both are -1.
bool SubsetRange(const std::vector<char16_t>& Chars, int32_t Block, int32_t& First, int32_t& Last) {
    First = Last = -1;
    for (size_t I = 0; I < Chars.size(); ++I) {
        if (SubsetOfChar(Chars[I]) != Block) continue;
        if (First < 0) First = int32_t(I);
        Last = int32_t(I);
    }
    return First >= 0;
}

// Reads one favourite per line: face, one tab, decimal code. Lines that do not fit, such as those
// with no face, a second tab or a code outside 32 to 65535, are skipped without stopping the rest.
std::vector<TFavoriteSymbol> ParseFavoriteSymbols(const std::string& Text) {
    std::vector<TFavoriteSymbol> List;
    std::istringstream In(Text);
    std::string Line;
    while (std::getline(In, Line)) {
        // Text with Windows line ends leaves a carriage return here, which would make the code
        // unreadable.
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        const size_t Tab = Line.find('\t');
        if (Tab == std::string::npos || Tab == 0 || Line.find('\t', Tab + 1) != std::string::npos)
            continue;
        int32_t Code = 0;
        if (!ParseSymbolCode(Line.substr(Tab + 1), false, Code) || Code < 32 || Code > 65535)
            continue;
        List.push_back({Line.substr(0, Tab), Code});
    }
    return List;
}

// Writes the form ParseFavoriteSymbols reads, always with decimal codes and with no line end after
// the last entry. A face must hold no tab or line break to be read back.
std::string FavoriteSymbolsText(const std::vector<TFavoriteSymbol>& Favorites) {
    std::string Text;
    for (const TFavoriteSymbol& F : Favorites) {
        if (!Text.empty()) Text += '\n';
        Text += F.Face + '\t' + std::to_string(F.Code);
    }
    return Text;
}

// Index receives the place of the symbol in both cases: the existing entry when the result is
// false, the new last one when it is true.
bool AddFavoriteSymbol(std::vector<TFavoriteSymbol>& Favorites, const TFavoriteSymbol& Symbol,
                       int32_t& Index) {
    // Only the first favourite with the code is compared.
    for (size_t I = 0; I < Favorites.size(); ++I) {
        if (Favorites[I].Code != Symbol.Code) continue;
        if (Favorites[I].Face == Symbol.Face) {
            Index = int32_t(I);
            return false;
        }
        break;
    }
    Favorites.push_back(Symbol);
    Index = int32_t(Favorites.size()) - 1;
    return true;
}

// Returns the entry to select next: the one that moved into the gap, or the new last one. Deleting
// index 2 of three gives 1, and emptying the list gives -1. An index out of range deletes nothing.
int32_t DeleteFavoriteSymbol(std::vector<TFavoriteSymbol>& Favorites, int32_t Index) {
    if (Index < 0 || size_t(Index) >= Favorites.size()) return Favorites.empty() ? -1 : 0;
    Favorites.erase(Favorites.begin() + Index);
    if (Favorites.empty()) return -1;
    return std::min(Index, int32_t(Favorites.size()) - 1);
}

// Replaces byte for byte, so the length stays the same. The cast keeps bytes above 127, which are
// negative where char is signed, from counting as control characters.
std::string CleanFileNamePart(const std::string& Name) {
    std::string R = Name;
    for (char& C : R)
        if (C == '/' || C == '\\' || C == ':' || C == '*' || C == '?' || C == '"' || C == '<' ||
            C == '>' || C == '|' || (unsigned char)C < 32)
            C = '_';
    // A name of dots only would name a folder.
    if (!R.empty() && R.find_first_not_of('.') == std::string::npos) R.assign(R.size(), '_');
    return R;
}

// Pads the code to five digits, enough for 65535, so the names of one face sort by code: Symbol
// and 183 give "Symbol (#00183).rtf".
std::string SymbolClipFileName(const std::string& Face, int32_t Code) {
    char Num[16];
    std::snprintf(Num, sizeof Num, "%05d", Code);
    return CleanFileNamePart(Face) + " (#" + Num + ").rtf";
}

// Replaces the slash of names such as "1/4 Em Space", which would otherwise split the path.
std::string SpecialCharClipFileName(const std::string& Name) {
    std::string R = Name;
    std::replace(R.begin(), R.end(), '/', '_');
    return R + ".rtf";
}

// Uses the characters from GetFontCharacters when it finds a Unicode map or the font is a symbol
// font, and otherwise asks the font itself for its codes.
void GetFaceCharacters(const std::string& Face, std::vector<char16_t>& Chars, bool& HasMap) {
    platform::TLogFont Request;
    Request.Height = -16;
    Request.FaceName = Face;
    const platform::TGdiFont Font(Request);
    // Declared after the font so that it is destroyed first, while the font selected into it still
    // exists.
    platform::TDeviceContext Dc(1, 1);
    Dc.SelectFont(&Font);
    GetFontCharacters(&Dc, Chars, HasMap);
    if (HasMap || Font.IsSymbol()) return;
    // A face whose Unicode map is not in a Windows record (or not in the 16-bit format) still
    // shows what it covers.
    const std::vector<char16_t> Codes = Font.UnicodeCharCodes();
    std::vector<char16_t> Covered;
    // Leaves out codes with nothing to see in a cell: control characters, the no-break space (160)
    // and the soft hyphen (173).
    for (const char16_t C : Codes)
        if (C >= 32 && !(C >= 128 && C <= 160) && C != 173) Covered.push_back(C);
    // Without usable codes the earlier result stands, and HasMap stays false.
    if (Covered.empty()) return;
    Chars = std::move(Covered);
    HasMap = true;
}

// The character does not identify a row: the hyphens share one, as do the four spaces, and U+201C
// is both a left double and a right German quote. The command tells them apart.
const TSpecialCharRow SpecialCharRows[22] = {
    {u'\u2014', "Long Dash", cmInsertLongDash},
    {u'\u2013', "Short Dash", cmInsertShortDash},
    {u'-', "Nonbreaking Hyphen", cmInsertNonbreakingHyphen},
    {u'-', "Optional Hyphen", cmInsertOptionalHyphen},
    {u' ', "Nonbreaking Space", cmInsertNonbreakingSpace},
    {u' ', "Em Space", cmInsertEmSpace},
    {u' ', "En Space", cmInsertEnSpace},
    {u' ', "1/4 Em Space", cmInsertQuarterEmSpace},
    {u'\u00A9', "Copyright", cmInsertCopyright},
    {u'\u00AE', "Registered", cmInsertRegistered},
    {u'\u2122', "Trademark", cmInsertTrademark},
    {u'\u00A7', "Section", cmInsertSectionSign},
    {u'\u00B6', "Paragraph", cmInsertParagraphSign},
    {u'\u2026', "Dots", cmInsertEllipsis},
    {u'\u2018', "Left Quote", cmInsertLeftQuote},
    {u'\u2019', "Right Quote", cmInsertRightQuote},
    {u'\u201C', "Left Double Quote", cmInsertLeftDoubleQuote},
    {u'\u201D', "Right Double Quote", cmInsertRightDoubleQuote},
    {u'\u00AB', "Left French Quote", cmInsertLeftFrenchQuote},
    {u'\u00BB', "Right French Quote", cmInsertRightFrenchQuote},
    {u'\u201E', "Left German Quote", cmInsertLeftGermanQuote},
    {u'\u201C', "Right German Quote", cmInsertRightGermanQuote},
};

} // namespace mv
