// The format palette: named character and paragraph formats that the user applies with one
// click or a hot key. The palette is the style sheet of a hidden document (every style after
// "Normal" is one item), stored as RTF in the "FormatPalette" setting; the built-in palette is
// the resource FMTPALETTE. No window is needed here: the panel, the Format Brush menu and the
// hot-key manager reach the palette through these routines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Formats.h"

namespace mv {

class TCommandManager;
class TDoc;
class TSettingsStorage;
class TStyle;

class TFormatPalette {
public:
    // An empty palette document (nothing loaded yet).
    TFormatPalette();
    ~TFormatPalette();
    TFormatPalette(const TFormatPalette&) = delete;
    TFormatPalette& operator=(const TFormatPalette&) = delete;

    // The palette differs from the built-in one and is stored at shutdown.
    bool Custom = true;

    TDoc& Doc() { return *FDoc; }
    // Items are 1 .. ItemCount() ("Normal", index 0, is never shown).
    int32_t ItemCount() const;
    TStyle& Item(int32_t Index);
    bool IsItem(int32_t Index) const { return Index >= 1 && Index <= ItemCount(); }

    // Loads RTF text into a new palette document; false (an empty new document stays) when
    // it does not read.
    bool LoadFromText(const std::string& Text);
    // The built-in palette; Custom becomes false.
    void LoadBuiltIn();
    // The stored palette, or the built-in one with DontLoad, an empty value or a value that
    // does not read (the last one is told in a message).
    void LoadSettings(TSettingsStorage& Storage, bool DontLoad);
    // Writes "FormatPalette" under the root key: the palette as RTF when Custom, else empty;
    // nothing while a stored palette that did not read is kept.
    void SaveSettings(TSettingsStorage& Storage);
    // The palette document as RTF.
    std::string SaveToText();

    // The copied character format (valid) equals item Index's in all fields and the copied
    // paragraph format equals the item's, style and list taken as not set.
    bool MatchesCurrentFormat(int32_t Index) const;
    // The name of the first item that MatchesCurrentFormat accepts, else empty.
    std::string GetCurrentFormatName() const;
    // The item whose hot key is Key, -1 when none.
    int32_t ItemOfKey(uint32_t Key) const;

    // Appends an item with the given character format (all fields not set when null), named
    // "Format N" with the first free N; its index. Custom becomes true.
    int32_t AddFormat(const TCharFormat* Format);
    // Deletes an item; Custom becomes true.
    bool DeleteItem(int32_t Index);
    // Swaps item Index with its neighbour in direction Delta (-1 or 1); the new index, or
    // Index when it is at that end.
    int32_t MoveItem(int32_t Index, int32_t Delta);
    // The name check of the rename dialog: the message, empty when Name may be used.
    std::string CheckName(int32_t Index, const std::string& Name) const;

private:
    std::unique_ptr<TDoc> FDoc;
    // The stored palette did not read: the built-in one is shown, and the stored value is kept
    // until the user changes the palette or restores the built-in one.
    bool FKeepStored = false;
    void NewDoc();
};

// "Format N" with the first N from 1 on that no style of the palette carries.
std::string NewFormatName(const TFormatPalette& Palette);

// The character format an item is drawn in: the default format in the default font at
// 11 points, overridden by every field the item sets; a symbol font gives way to the default
// font and the size is kept within 4 .. 14 points.
TCharFormat PaletteSampleFormat(const TCharFormat& Item);

// The one palette of the program: created on first use (from the settings given to
// InitFormatPaletteSettings, else the built-in one), freed at shutdown.
TFormatPalette& GetFormatPalette();
TFormatPalette* ExistingFormatPalette();
void FreeFormatPalette();
// Where the palette is first read from, and whether the settings are not to be read.
void InitFormatPaletteSettings(TSettingsStorage* Storage, bool DontLoad);
// Writes the palette's setting when the palette exists (options saving).
void SaveFormatPaletteSettings(TSettingsStorage& Storage);

// Applies item Index to the active document: with a selection (and the Format Brush off) as
// pasted character and paragraph formats undone together; otherwise the Format Brush is
// switched on and loaded with the item's formats.
void ApplyFormatPaletteItem(int32_t Index);
void ApplyFormatPaletteItem(int32_t Index, TCommandManager& Manager);
// Loads the Format Brush with item Index's formats.
void LoadBrushWithPaletteItem(int32_t Index);

} // namespace mv
