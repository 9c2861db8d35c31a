// The "Symbols & Characters" window: every character of a chosen face in a character map
// with its Unicode subsets, a one-row map of favourite symbols, the selected code in decimal
// or hexadecimal, and the "Special Characters" page of typographic characters that have
// commands of their own. It is made on first use and kept: it floats above the main window
// and inserts into the active document without closing (each insertion one undoable step),
// exports a symbol as a clip file of the clip library's "Symbols" folder or to the
// clipboard, and serves other dialogs modally as a symbol picker (PickSymbol).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "panels/CharMap.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TDoc;
class TDocWindowPanels;
class TPanelCommandWindows;
class TSymbolLargePreviewForm;

class TInsertSymbolForm : public TFormEx, public TCharMapOwner {
public:
    explicit TInsertSymbolForm(platform::TComponent* AOwner);
    ~TInsertSymbolForm() override;

    platform::TPageControl* Pages = nullptr;
    platform::TTabSheet* CharPage = nullptr;
    platform::TTabSheet* SpecialPage = nullptr;
    platform::TLabel* FontLbl = nullptr;
    platform::TComboBox* FontCmbBx = nullptr;
    platform::TLabel* SubsetLbl = nullptr;
    platform::TComboBox* SubsetCmbBx = nullptr;
    TCharMap* CharMap = nullptr;
    platform::TLabel* FavLbl = nullptr;
    TCharMap* FavMap = nullptr;
    platform::TButton* AddFavBtn = nullptr;
    platform::TButton* DelFavBtn = nullptr;
    platform::TLabel* CodeLbl = nullptr;
    platform::TEdit* CodeEdt = nullptr;
    platform::TRadioButton* DecRadBtn = nullptr;
    platform::TRadioButton* HexRadBtn = nullptr;
    platform::TEdit* HotKeyEdt = nullptr;
    platform::TButton* HotKeyBtn = nullptr; // "Cha&nge...": the current symbol's hot key
    platform::TListBox* SpecialLst = nullptr;
    platform::TButton* InsertBtn = nullptr;
    platform::TButton* CloseBtn = nullptr;
    platform::TButton* AddToClipLibBtn = nullptr;
    platform::TButton* ClipboardBtn = nullptr;
    TSymbolLargePreviewForm* Magnifier = nullptr;

    // Sets the main map's face, selects the character and shows the first page.
    void SelectSymbol(const std::string& Face, int32_t Char);
    // The face list anew from the installed families; the main map's face chosen again.
    void RefreshFonts();
    // The face chosen in the list becomes the main map's.
    void FontChanged(const std::string& Face);
    void SubsetChanged();
    void CodeChanged();
    void BaseChanged(bool Hex);
    // Insert (or OK while picking): the current symbol into the active document.
    void InsertClick();
    void AddFavoriteClick();
    void DeleteFavoriteClick();
    // Writes the symbol into a new document: the clip library's "Symbols" folder or the
    // clipboard.
    void ExportClick(bool ToClipLibrary);
    // "Cha&nge...": the current symbol's key in the Hot Key dialog; a key replaces the
    // symbol's row, no key removes it.
    void HotKeyClick();
    // A moved window takes no magnifier along: the focused maps are selected again without it.
    void Moved() override;

    // The current symbol: false when the code box names none of the maps' characters.
    bool CurrentSymbol(int32_t& Code, std::string& Face) const;
    TCharMap* LastUsedMap() const { return FLastUsed; }
    const std::vector<TFavoriteSymbol>& Favorites() const { return FFavorites; }
    int32_t PickerMode() const { return FPickerMode; }

    // TCharMapOwner
    void CharMapSelected(TCharMap& Map) override;
    void CharMapSubsetsChanged(TCharMap& Map) override;
    void CharMapUsed(TCharMap& Map) override;
    bool CharMapHoldsCurrent(const TCharMap& Map) const override;
    void CharMapMagnify(TCharMap& Map, bool Show, TPoint ScreenPos) override;

private:
    friend int32_t PickSymbol(std::string& Face, int32_t Char,
                              const std::vector<char16_t>* CharList, int32_t Mode);
    void UpdateControls();
    void LoadFavorites();
    void StoreFavorites();
    // The code is the selection of a map; else the messages of an invalid or missing code.
    // Returns the map whose selection it is.
    TCharMap* CheckCode(int32_t& Code);
    void SetPickerMode(int32_t Mode, bool WithList);

    TCharMap* FLastUsed = nullptr;
    std::vector<TFavoriteSymbol> FFavorites;
    std::vector<int32_t> FSubsetBlocks;
    int32_t FPickerMode = 0;
    // How far the picker moved the code controls and buttons up, and the map (pixels).
    int32_t FPickerShift = 0, FPickerMapShift = 0;
    bool FUpdating = false;
    // The code box selects: the box keeps the text as typed.
    bool FFromCodeBox = false;
    // The main map's face and character go to the options (saved while the window exists).
    void KeepChoice();
};

// The window, made on first use (null before).
TInsertSymbolForm* InsertSymbolWindow();
// Makes the window when needed and shows it, or brings it to the front.
TInsertSymbolForm& ShowInsertSymbolWindow();
// Frees the window (at the end of the program, and between tests).
void FreeInsertSymbolWindow();

// Shows the window modally as a picker: Mode 1 a picker, 2 a picker with a fixed face;
// CharList (may be null) is shown in place of the face's characters. Returns the chosen
// character and its face, 0 on Cancel.
int32_t PickSymbol(std::string& Face, int32_t Char, const std::vector<char16_t>* CharList,
                   int32_t Mode);

// Inserts a character of Face at the document's caret as one undoable step.
bool InsertSymbolInto(TDoc& Doc, int32_t Code, const std::string& Face);

// The document windows' panels role: a symbol field's click opens the window at its symbol.
TDocWindowPanels& InsertSymbolPanels();

// The Insert Symbol command (3580).
void AddInsertSymbolCommands(TPanelCommandWindows& Table);

} // namespace mv
