// The program's one Find / Replace window: a floating tool window that works on the active
// document. It holds the search and replacement texts with their histories, the options and
// the search and replacement formats, shows the search scope, and runs the search engine's
// commands from its buttons. The shell creates it at start-up and frees it at shutdown; the
// Find, Replace and repeat commands reach it through ShowFindReplace and RepeatFindReplace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "docwindow/SearchEngine.h"
#include "foundation/ui/FormBase.h"
#include "platform/base/Types.h"

namespace mv {

namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TLabel;
class TPageControl;
class TPanel;
class TPopupMenu;
class TRadioButton;
class TSpeedButton;
class TTabSheet;
} // namespace platform

class TComboBoxW;
class TDoc;
struct TFindReplaceOptions;

// The command identifiers of the format buttons: font format, language, paragraph format
// and style, on the Find side and on the Replace side.
constexpr int32_t FindFormatCommands[4] = {12001, 12441, 9001, 9301};
constexpr int32_t ReplaceFormatCommands[4] = {12002, 12442, 9002, 9302};

class TFindReplaceForm : public TFloatingNonModalForm {
public:
    explicit TFindReplaceForm(platform::TComponent* AOwner);
    ~TFindReplaceForm() override;

    // ---- Controls ----
    platform::TPageControl* PageControl = nullptr;
    platform::TTabSheet* FindSheet = nullptr;
    platform::TTabSheet* ReplaceSheet = nullptr;
    // The panel that moves between the two pages.
    platform::TPanel* Panel = nullptr;
    platform::TLabel* TextToFindLbl = nullptr;
    TComboBoxW* TextToFindCmbBx = nullptr;
    platform::TSpeedButton* AddSymbToFindSpdBtn = nullptr;
    platform::TCheckBox* FindFmtChkBx = nullptr;
    platform::TPanel* FindFmtPanel = nullptr;
    platform::TLabel* TextToRplcByLbl = nullptr;
    TComboBoxW* TextToRplcByCmbBx = nullptr;
    platform::TSpeedButton* AddSymbToRplcSpdBtn = nullptr;
    platform::TCheckBox* RplcFmtChkBx = nullptr;
    platform::TPanel* RplcFmtPanel = nullptr;
    platform::TButton* FindNextBtn = nullptr;
    platform::TButton* FindAllBtn = nullptr;
    platform::TButton* RplcBtn = nullptr;
    platform::TButton* RplcAllBtn = nullptr;
    platform::TSpeedButton* MoreLessSpdBtn = nullptr;
    platform::TButton* CloseBtn = nullptr;
    platform::TPanel* OptPanel = nullptr;
    platform::TCheckBox* WholeWordsChkBx = nullptr;
    platform::TCheckBox* CaseSensChkBx = nullptr;
    platform::TComboBox* DirectionCmbBx = nullptr;
    platform::TLabel* SearchScopeLbl = nullptr;
    platform::TLabel* SearchScopeLbl2 = nullptr;
    platform::TRadioButton* SelRadBtn = nullptr;
    platform::TRadioButton* WholeDocRadBtn = nullptr;
    // The four buttons of each format toolbar (made on first use; null before).
    platform::TSpeedButton* FormatButtons[2][4] = {};
    // The symbol menu, rebuilt for the box whose button was pressed.
    platform::TPopupMenu* SymbolMenu = nullptr;

    // ---- State ----
    int PageIndex = 0; // 0 Find, 1 Replace
    bool MoreMode = false;
    uint8_t OptionFlags = 0; // TSearchOption bits
    TSearchFormat SearchFormat;
    TSearchFormat ReplaceFormat;
    int LastAction = 4; // 0 Find Next, 1 Replace, 3 Replace All, 4 none yet
    bool FindDone = false;
    bool ReplaceDone = false;
    bool Arranging = false;

    // Opens the window on a page (0 Find, 1 Replace).
    void ShowFindReplace(int Page);
    // The repeat commands: 0 Find Next, 1 Replace, 2 the last action, 3 Replace All.
    void RepeatFindReplace(int Kind);
    void AddToHistory(TComboBoxW* Box, const WideString& Text);
    bool ValidateSearchInput();
    void ArrangeControls(bool Resize);
    void UpdateScopeDisplay();
    void UpdateFormatHints(int Which);
    // Builds the symbol menu for a box's button (the search box's or the replacement box's).
    void BuildSymbolMenu(platform::TSpeedButton* Button);
    // Puts "^" and a symbol's letter into a box at its caret.
    void InsertSymbol(TComboBoxW* Box, char16_t Letter);

    // ---- Event handlers ----
    void FormActivate();
    void FormDeactivate();
    void PageControlChange();
    void AddSymbToFindSpdBtnClick(platform::TObject* Sender);
    void OptionControlChange(platform::TObject* Sender);
    void FindNextBtnClick();
    void FindAllBtnClick();
    void RplcBtnClick();
    void RplcAllBtnClick();
    void MoreLessSpdBtnClick();
    void CloseBtnClick();

    // ---- Settings ("Internal\FindReplace" of the options record) ----
    void LoadSettings(const TFindReplaceOptions& Settings);
    void StoreSettings(TFindReplaceOptions& Settings) const;
    // Cuts both histories to Keep items (none for 0); the boxes keep the text they show.
    void TrimHistories(int Keep);

    // The active document changed or closed: the scope display follows the new one.
    void ActiveDocChanged();
    // The format a format command fills (the shell's executors of those commands open their
    // dialogs on it); null for any other command.
    TSearchFormat* FormatOfCommand(int32_t Command);

private:
    // An engine over the active document with the window's settings; null without one.
    std::unique_ptr<TSearchEngine> MakeEngine();
    TDocSearchState& StateOf(TDoc& Doc);
    void MakeFormatToolbar(int Which);
    void FormatButtonClick(int Which, int Index);
    void BoxChange(TComboBoxW* Box);
    // The scope choice the engine takes: -1 not shown, 0 whole document, 1 selection.
    int ScopeChoice() const;
    void SetPanelParent();

    // Used when the active document has no window of its own.
    TDocSearchState FSpareState;
    bool FFixingTabs = false;
};

// A selection that is at most a fragment of one word (no scope is offered for it).
bool IsWordFragmentSelection(TDoc& Doc);

// ---- The program's instance ----
// Null until created.
TFindReplaceForm* FindReplaceForm();
// Creates the window (on its first use) with the settings of the options record; returns the
// existing one when there is one.
TFindReplaceForm& CreateFindReplaceForm();
// Frees the window (at shutdown, after the options were stored).
void FreeFindReplaceForm();
// Copies the window's settings into the options record before it is written (nothing when
// the window was never created).
void StoreFindReplaceSettings(TFindReplaceOptions& Settings);
// After the options changed: the find and replace histories keep at most Keep items (nothing
// when the window was never created).
void TrimFindReplaceHistories(int Keep);
// The Find and Replace commands (created on demand).
void ShowFindReplace(int Page);
void RepeatFindReplace(int Kind);

} // namespace mv
