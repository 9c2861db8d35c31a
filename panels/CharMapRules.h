// The rules of the character map and the symbol window that need no window: which cell lies
// under a point, where the grid scrolls to for a selection, the keys' targets, the code box's
// text in decimal or hexadecimal, the Unicode subsets of a character list, the favourite
// symbols kept in the settings, the file names of exported symbols and the characters a face
// covers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

// The cell index CharMapCellAt gives for a point beyond the last character.
constexpr uint32_t NoCharMapCell = 0x80000000u;
// The subset entry that stands for the characters outside every Unicode block.
constexpr int32_t SpecialsSubset = static_cast<int32_t>(0x80000000u);
constexpr int32_t CharMapColumns = 16;

// The geometry of a map: characters, visible and total rows, the top row, the cell size and
// the control's size in pixels.
struct TCharMapGrid {
    int32_t Count = 0;
    int32_t VisibleRows = 5;
    int32_t TopRow = 0;
    int32_t CellWidth = 30;
    int32_t CellHeight = 32;
    int32_t Width = 0;
    int32_t Height = 0;
    // max(visible rows, rows the characters fill).
    int32_t TotalRows() const;
};

// The cell under the client point P (clamped into the control). A point past the last
// character gives NoCharMapCell, or with Nearest the visible cell nearest to it (smallest
// column plus row distance, the first found scanning rows from the top and columns from the
// left). 0 for an empty map.
uint32_t CharMapCellAt(const TCharMapGrid& Grid, TPoint P, bool Nearest);

// The top row after selecting cell Selected: ScrollHint (a cell index, -1 for none) first
// brings its row into view, then the selected row is brought into view, and the top is kept
// within the rows.
int32_t CharMapTopRow(const TCharMapGrid& Grid, int32_t Selected, int32_t ScrollHint);

// The cell a navigation key selects from Selected (Left, Right, Up, Down, Home, End, PageUp,
// PageDown), with the scroll hint it carries (-1 none); false when the key does nothing.
bool CharMapKeyTarget(const TCharMapGrid& Grid, int32_t Selected, uint16_t Key, int32_t& Target,
                      int32_t& ScrollHint);

// The code box's text: lowercase hexadecimal or decimal.
std::string FormatSymbolCode(int32_t Code, bool Hex);
// A favourite's hint: "<face> (<code>)".
std::string SymbolHint(const std::string& Face, int32_t Code, bool Hex);
// The code of the box's text; false when it is empty or not a number in that base.
bool ParseSymbolCode(const std::string& Text, bool Hex, int32_t& Code);
// The text after switching bases: the code rewritten in the new base when it parses in the
// old one and lies in 32..65535; else the text unchanged.
std::string SwitchSymbolCodeBase(const std::string& Text, bool OldHex, bool NewHex);

// One Unicode subset of a character list: the block's name and index (SpecialsSubset for
// the characters outside every block).
struct TCharSubset {
    std::string Name;
    int32_t Block = 0;
};
// The subsets in the order their characters come, each listed when it differs from the one
// before; "Specials" at the end when some character lies outside every block.
std::vector<TCharSubset> CharSubsets(const std::vector<char16_t>& Chars);
// The block index of a character (SpecialsSubset outside every block).
int32_t SubsetOfChar(char16_t Ch);
// The first and last index of the characters of a subset; false when none is in it.
bool SubsetRange(const std::vector<char16_t>& Chars, int32_t Block, int32_t& First, int32_t& Last);

// A favourite symbol: its face and code.
struct TFavoriteSymbol {
    std::string Face;
    int32_t Code = 0;
    bool operator==(const TFavoriteSymbol&) const = default;
};
// The favourites of the settings' text (one "face<tab>decimal code" a line): lines of
// exactly two parts with a face and a code in 32..65535, in order.
std::vector<TFavoriteSymbol> ParseFavoriteSymbols(const std::string& Text);
std::string FavoriteSymbolsText(const std::vector<TFavoriteSymbol>& Favorites);
// Adds the symbol unless the first favourite with its code already has its face; Index is
// the entry's place either way. True when it was added.
bool AddFavoriteSymbol(std::vector<TFavoriteSymbol>& Favorites, const TFavoriteSymbol& Symbol,
                       int32_t& Index);
// Removes the entry at Index; the index to select afterwards (the entry now at that place,
// the previous one when the last was removed, -1 when the list became empty).
int32_t DeleteFavoriteSymbol(std::vector<TFavoriteSymbol>& Favorites, int32_t Index);

// Characters a file name cannot hold ("/" among them, and control characters) become "_".
std::string CleanFileNamePart(const std::string& Name);
// "<face> (#<code, five digits at least>).rtf", the face cleaned.
std::string SymbolClipFileName(const std::string& Face, int32_t Code);
// A special character's row name as a file name: "/" becomes "_", then ".rtf".
std::string SpecialCharClipFileName(const std::string& Name);

// The characters the installed face covers from 32 up (without 128-160 and 173), from its
// Unicode character map; without one the codes 32-255 and HasMap false.
void GetFaceCharacters(const std::string& Face, std::vector<char16_t>& Chars, bool& HasMap);

// A row of the "Special Characters" page.
struct TSpecialCharRow {
    char16_t Char;
    const char* Name;
    int32_t Command;
};
extern const TSpecialCharRow SpecialCharRows[22];

} // namespace mv
