// The main window's status bar: a row of information panels about the active document, or
// one line of text with a small progress bar that every long operation drives. It keeps the
// nesting of status texts, the panel set chosen by the option "SBarPanels", and answers the
// panels' hints, double clicks and context menus. The main window owns one and forwards its
// progress and status calls here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"

namespace mv {

class TDoc;

// Status modes.
constexpr uint8_t smPanels = 0;     // the information panels
constexpr uint8_t smProgress = 1;   // one simple text with the progress bar
constexpr uint8_t smSimpleText = 2; // one simple text without progress bar

// Panel kinds, in the order the panels appear; the filler is kind -1.
enum TStatusPanelKind : int32_t {
    spkFiller = -1,
    spkPageSection = 0,
    spkLineColumn = 1,
    spkModified = 2,
    spkInsertMode = 3,
    spkStatusIcons = 4,
    spkLanguage = 5,
    spkSpellcheck = 6,
    spkCharsNoSpaces = 7,
    spkCharsWithSpaces = 8,
    spkWords = 9,
    spkFileSize = 10,
    spkWritingTime = 11,
    spkWritingSpeed = 12,
};
constexpr int32_t StatusPanelKindCount = 13;
// StatusPanelAtPoint's answer when no panel lies under the point.
constexpr int32_t NoStatusPanel = 255;

// One row per panel kind (its name is StatusBarPanelNames' row): the width at 96 pixels per
// inch, whether the panel is owner-drawn, and its hint (empty: none, or computed).
struct TStatusPanelInfo {
    int32_t DefaultWidth;
    bool OwnerDrawn;
    const char* Hint;
};
extern const std::array<TStatusPanelInfo, StatusPanelKindCount> StatusPanelTable;

// The progress bar's range: positions 0 to ProgressMax; a progress moves it in 25 steps.
constexpr int32_t ProgressMax = 24;
constexpr int32_t ProgressSteps = 25;
// Its size in pixels at 96 pixels per inch.
constexpr int32_t ProgressBarWidth = 153;
constexpr int32_t ProgressBarHeight = 11;
// The spellcheck icon animates through this many phases while a document is being checked.
constexpr int32_t BlinkPhaseCount = 6;

// What the panels show of the active document, gathered once per refresh.
struct TStatusDocInfo {
    const void* DocKey = nullptr; // identifies the document (page counts are kept per document)
    int32_t ViewMode = 0;
    bool DraftView = false;
    bool PageView = true;
    // Caret page (from 1) and page count; sections likewise.
    int32_t Page = 1, PageCount = 1;
    bool PaginationComplete = true;
    int32_t Section = 1, SectionCount = 1;
    bool HasSelection = false;
    // Draft view: the caret line counted from the document's first line. Other views: the
    // line within its page (body lines only) and its distance from the page's top in twips.
    int32_t DocLine = 1;
    int32_t PageLine = 1;
    int32_t LineTopTwips = 0;
    int32_t Column = 1;
    bool Modified = false;
    bool DididoVori = false;
    int32_t Language = 0; // the caret's language; 0: not set
    bool Hidden = false;  // a hidden document (no spellcheck icon)
    uint8_t SpellState = 0;
    int64_t CharsNoSpaces = 0, CharsWithSpaces = 0, Words = 0;
    // The file's size when the document has an open file that is not being saved, loaded or
    // written; -1 otherwise.
    int64_t FileSize = -1;
    int64_t WritingTimeMs = 0;
    int64_t TypedChars = 0;
    // Status icons: safe copy made, restored from a safe copy, encrypted.
    std::array<bool, 3> Icons{};
    bool EditingHeaderFooter = false;
};

// Fills what the document itself knows: view, caret page, section, line and column (locating
// the caret paginates as far as it needs), modified mark, caret language, spellcheck state,
// typed characters, editing time and status icons. The caller adds the counts (the idle
// counter's totals), the file size, and the hidden and Didido Vori marks.
void FillStatusDocInfo(TDoc& Doc, TStatusDocInfo& Info);

// Shows a list of strings at a screen point and reports the index the user chose: the string
// browser of the panels, which the start-up root installs (without one nothing shows).
using TStringBrowserShow = std::function<void(const std::vector<std::string>& Strings,
                                              TPoint ScreenPos, std::function<void(int)> Chosen)>;
void SetStringBrowserShow(TStringBrowserShow Show);
const TStringBrowserShow& StringBrowserShow();
// The document's bookmark names in the order the user sees them (sorted without regard to
// case), field positions brought up to date first.
std::vector<std::string> SortedBookmarkNames(TDoc& Doc);

// The context menus the status bar asks for; the main window maps them to its menus.
enum class TStatusPopup { None, General, Language, Spellcheck, WritingData };

// What the status bar needs of the main window and the units around it. Every method has a
// harmless default.
class TStatusBarHost {
public:
    virtual ~TStatusBarHost() = default;
    // The active document's information; false when no document is active.
    virtual bool GetActiveDocInfo(TStatusDocInfo& /*Info*/) { return false; }
    // The current view's status-bar setting (and in full-screen mode the full-screen option).
    virtual bool StatusBarWanted() { return true; }
    // The main window's insert mode (false: overwrite).
    virtual bool InsertMode() { return true; }
    // The spelling action at the caret of the active document.
    virtual void ShowSpellingMenuAtCaret() {}
    // Field positions brought up to date and, when the document has bookmarks, their list
    // shown at a screen point; its choice moves the caret to the bookmark.
    virtual void ShowBookmarkBrowser(TPoint /*ScreenPos*/) {}
    // Shows a context menu at a screen point.
    virtual void ShowPopup(TStatusPopup /*Popup*/, TPoint /*ScreenPos*/) {}
};

class TMainStatusBar : public platform::TStatusBar {
public:
    explicit TMainStatusBar(platform::TComponent* AOwner);
    ~TMainStatusBar() override;

    // The host (null: the defaults). Not owned.
    void SetHost(TStatusBarHost* Host) { FHost = Host; }
    TStatusBarHost& Host();

    // ---- Status text and modes
    void SetStatusMode(uint8_t Mode);
    uint8_t StatusMode() const { return FStatusMode; }
    std::string GetStatusText() const;
    void SetStatusText(const std::string& Text);
    // A nesting pair around code that changes the status text for a while: the outermost
    // save remembers the mode (and the text), the last restore puts them back.
    void SaveStatusBarState();
    void RestoreStatusBarState();
    int32_t StatusNesting() const { return FStatusNesting; }
    // The nesting starts again from 0 (an operation that failed never put its text back).
    void ResetStatusNesting() { FStatusNesting = 0; }

    // ---- Progress (nothing while the status bar is hidden)
    void BeginProgress(int32_t Total, const std::string& Message);
    void SetProgress(int32_t Done);
    void EndProgress(bool Complete);
    void SaveProgressState();
    void RestoreProgressState();
    bool ProgressShown() const { return FProgressShown; }
    // The idle handler clears it whenever the main window is enabled.
    void ClearProgressShown() { FProgressShown = false; }
    int32_t ProgressPosition() const { return FProgressPosition; }
    int32_t ProgressStep() const { return FProgressStep; }
    bool ProgressBarVisible() const { return FProgressVisible; }
    // The progress bar's rectangle in the status bar's client area.
    TRect ProgressBarRect() const;

    // ---- Panels
    void UpdateStatusPanels();
    int32_t FindStatusPanel(int32_t Kind) const;
    void SetStatusPanelText(int32_t Kind, const std::string& Text);
    // The kind of the panel under a client point (NoStatusPanel when none) and its index.
    int32_t StatusPanelAtPoint(TPoint P, int32_t& Index) const;
    TRect GetStatusPanelRect(int32_t Index) const { return PanelRect(Index); }
    int32_t PanelKind(int32_t Index) const;
    std::string PanelText(int32_t Kind) const;
    int32_t PanelMinWidth(int32_t Kind) const { return FPanelMinWidth.at(size_t(Kind)); }
    uint16_t PanelLayout() const { return FPanelLayout; }

    // ---- Handlers
    void StatusBarDblClick(TPoint P);
    // The hint of the panel under a client point (empty: none).
    std::string StatusBarHintAt(TPoint P);
    // The status bar's hint handler: the panel's hint, asked again every HintReshowMs while
    // the pointer rests (the spellcheck state's text changes while the check runs).
    void ShowStatusBarHint(platform::THintInfo& Info);
    static constexpr int HintReshowMs = 1000;
    // Which context menu a click at a client point opens (the bookmark list of the caret
    // panels opens here, and no menu).
    TStatusPopup GetStatusBarPopupMenu(TPoint P);
    // Owner-drawn panels: the status icons and the spellcheck state.
    void StatusBarDrawPanel(platform::TStatusPanel* Panel, const TRect& Rect);

    // ---- The spellcheck icon's animation (the main window's 300 ms timer calls it)
    void SpellcheckIconStep();
    int32_t BlinkPhase() const { return FBlinkPhase; }
    // The spellcheck icon index the panel shows now; -1: none.
    int32_t SpellcheckIconIndex() const;

    void Paint() override;
    void DblClick() override;
    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                   int Y) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;

private:
    void PlaceProgressBar();
    void RebuildPanels(uint16_t Layout);
    void SetDocPanelTexts(const TStatusDocInfo& Info);
    std::string SpellPanelText() const;
    int32_t TextWidthOf(const std::string& Text);

    TStatusBarHost* FHost = nullptr;
    uint8_t FStatusMode = smPanels;
    int32_t FStatusNesting = 0;
    uint8_t FSavedStatusMode = smPanels;
    std::string FSavedStatusText;

    // Progress
    int32_t FProgressTotal = 0;
    int32_t FProgressStep = 0;
    int32_t FProgressPosition = 0;
    int32_t FProgressLeft = 0;
    int32_t FProgressTop = 0;
    bool FProgressVisible = false;
    bool FProgressShown = false;
    struct TSavedProgress {
        bool Held = false;
        int32_t Position = 0, Total = 0, Step = 0, Left = 0;
        std::string Text;
    } FSavedProgress;

    // Panels
    std::vector<int32_t> FPanelKinds;
    std::array<int32_t, StatusPanelKindCount> FPanelMinWidth{};
    uint16_t FPanelLayout = 0;
    int32_t FPanelViewMode = -2; // -1: no document
    // The largest page count shown while a document's pagination was incomplete.
    const void* FPageCountDoc = nullptr;
    int32_t FPageCountShown = 0;

    // What the owner-drawn panels draw, remembered at the last refresh.
    bool FHasDoc = false;
    std::array<bool, 3> FIcons{};
    uint16_t FSpellFlags2 = 0;
    bool FSpellHidden = false;
    uint8_t FSpellState = 0;
    int32_t FBlinkPhase = 0;

    TPoint FMousePos{};
};

// Saves the main window's status-bar state for the scope and restores it at the end.
class TStatusBarStateScope {
public:
    TStatusBarStateScope();
    ~TStatusBarStateScope();
    TStatusBarStateScope(const TStatusBarStateScope&) = delete;
    TStatusBarStateScope& operator=(const TStatusBarStateScope&) = delete;
};

} // namespace mv
