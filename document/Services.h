// What the document model needs of the layout, the document window, the application shell
// and proofing. Those subsystems are built on top of the document, so the document reaches
// them only through these interfaces: small roles, one job each (the layout's line building,
// pagination, page view, painting ...; the shell's main window, progress, open-document list
// ...), gathered in the one services object TDocumentHooks (Hooks.h) that the start-up root
// installs; the shell creates a window object per document. Every method has a harmless
// default, so a document works windowless and without layout (conversions, tests).
// Their per-document state lives in companions (document/Companion.h), not in TDoc.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/Companion.h"
#include "foundation/DocPos.h"
#include "foundation/Memory.h"
#include "platform/base/Types.h"

namespace mv::platform {
class TDeviceContext;
}

namespace mv {

class TDoc;
class TPar;
class TLine;
class TField;
class TSection;
class TPage; // a laid-out page (layout/); lines point at theirs
struct TPageNumOptions;

// ---- The layout's roles: line building, pagination, page view, painting, caret geometry ----

// The manual hyphenation run's question about line Line of paragraph Par, and the layout's
// answer: the word at the line's end, its language, whether the user must decide, and the
// offset in the word (optional hyphens not counted) where the line would break.
struct TManualHyphenation {
    bool Running = false;
    int32_t Par = -1;
    int32_t Line = -1;
    TDocRange Word{};
    int32_t WordLength = 0;
    bool DecisionNeeded = false;
    int32_t BreakOffset = 0;
    int32_t Language = 0;
};

// Breaking paragraphs into lines.
class TLineBuilding {
public:
    virtual ~TLineBuilding() = default;

    // Breaks a paragraph into lines from line FromLine on for Width layout units
    // (0x7FFFFFFF: unlimited).
    virtual void BuildLines(TPar& /*Par*/, int32_t /*FromLine*/, int32_t /*Width*/) {}
    virtual void ReformatParagraph(TDoc&, int32_t /*Par*/, int32_t /*FromLine*/) {}
    virtual void ReformatAll(TDoc&) {}
    virtual void InvalidateAllLayouts(TDoc&) {}
    // Lays line Line of paragraph Par out again for the manual hyphenation run (and the
    // document after it) and answers what the layout found at the line's end.
    virtual TManualHyphenation FindManualHyphenation(TDoc&, int32_t /*Par*/, int32_t /*Line*/) {
        return {};
    }
};

// Pagination of a document and what its pages hold.
class TPagination {
public:
    virtual ~TPagination() = default;

    virtual void Paginate(TDoc&, int32_t /*FromPage*/, int32_t /*ToPage*/,
                          int32_t /*ReferencePage*/) {}
    virtual void PaginateAll(TDoc&) {}
    virtual void ResetPages(TDoc&) {}

    // Pages. PageIndexOf: the index of a page in the document's page list (-1 for none).
    virtual int32_t PageCount(const TDoc&) { return 0; }
    virtual int32_t PageIndexOf(const TDoc&, const TPage* /*Page*/) { return -1; }
    // The page showing the first line of a paragraph, -1 when it is not placed.
    virtual int32_t PageOfPar(TDoc&, int32_t /*Par*/) { return -1; }
    // The first page that shows a header/footer area as its header or footer; -1 for none.
    virtual int32_t FirstPageShowingArea(TDoc&, TField* /*Area*/) { return -1; }
    // The header and footer areas laid out on a page.
    virtual void GetPageAreas(TDoc&, int32_t /*Page*/, TField*& Header, TField*& Footer) {
        Header = Footer = nullptr;
    }
    virtual void RemoveHeaderFooterLines(TDoc&, int32_t /*Page*/) {}
    virtual void PlaceHeaderFooter(TDoc&, int32_t /*Page*/, TField* /*Area*/) {}
    // The paragraph of the first line on a page that lies outside the header/footer story;
    // -1 when the page holds no lines (or does not exist).
    virtual int32_t FirstBodyParOfPage(TDoc&, int32_t /*Page*/) { return -1; }
    // The paragraph of the last line on a page that lies outside the header/footer story; -1
    // when the page holds no lines (or does not exist).
    virtual int32_t LastBodyParOfPage(TDoc&, int32_t /*Page*/) { return -1; }
    // A line placed on a page (TLine::Page set) is being destroyed: the page lets go of it.
    virtual void LineDestroyed(TLine&) {}
    // The page-setup section of a page; null when the page does not exist.
    virtual TSection* SectionOfPage(TDoc&, int32_t /*Page*/) { return nullptr; }
};

// The page view: zoom, pixel metrics, the pages' places and what is visible, scrolling.
class TPageViewState {
public:
    virtual ~TPageViewState() = default;

    // The page setups changed: recompute their pixel and zoomed sizes.
    virtual void UpdatePixelMetrics(TDoc&) {}
    // Applies the current zoom again (the sections or the page setups changed).
    virtual void ReapplyZoom(TDoc&) {}
    virtual bool IsPrintPreview(const TDoc&) { return false; }
    virtual TPoint ScrollPos(const TDoc&) { return TPoint{}; }
    virtual TSize ViewSize(const TDoc&) { return TSize{}; }
    // Clamps the horizontal scroll position again and shows it in the scroll bars (after the
    // caret was scrolled into view).
    virtual void ReclampScrollX(TDoc&) {}
    virtual void ArrangePages(TDoc&) {}
    virtual void GetPageRect(TDoc&, int32_t /*PageIndex*/, TRect& R) { R = TRect{}; }
    virtual int32_t GetFirstVisiblePage(TDoc&) { return 0; }
    virtual int32_t GetLastVisiblePage(TDoc&) { return 0; }
    virtual int32_t GetBestVisiblePage(TDoc&) { return 0; }
    virtual bool IsRangeVisible(TDoc&, const TDocRange&) { return false; }
    virtual void CalcScrollToRect(TDoc&, const TRect& /*R*/, int /*Mode*/, TPoint& /*Origin*/) {}
    virtual void ScrollViewVertically(TDoc&, int32_t /*Y*/) {}
    virtual void ScrollViewHorizontally(TDoc&, int32_t /*X*/) {}
};

// Painting the pages onto the document's window.
class TPagePainting {
public:
    virtual ~TPagePainting() = default;

    virtual void SetUpdateRegion(TDoc&, const TRect&) {}
    virtual void PaintVisiblePages(TDoc&) {}
    // Paints page Page from the lines of paragraph FromPar on (0x80000000: whole page)
    // directly on the window.
    virtual void PaintPage(TDoc&, int32_t /*Page*/, int32_t /*FromPar*/) {}
    // Repaints the lines that a range covers (selection highlight changes).
    virtual void RedrawRange(TDoc&, const TDocRange&) {}
    // Repaints the line holding Pos at once when visible; returns whether the caret was
    // hidden for it.
    virtual void PaintLineAt(TDoc&, bool& /*CaretHidden*/, const TDocPos&) {}
    // Repaints the lines holding a stretch of text at once (spell marks).
    virtual void PaintRangeAt(TDoc&, const TDocRange&) {}
    virtual void RepaintView(TDoc&) {}
};

// Where the caret stands on the laid-out lines and on the window.
class TCaretGeometry {
public:
    virtual ~TCaretGeometry() = default;

    virtual void LocatePosition(TDoc&, TDocPos& /*Pos*/, bool /*PreferLineEnd*/) {}
    virtual void UpdateCaretPos(TDoc&) {}
    virtual void UpdateCaretShape(TDoc&) {}
    virtual void ScrollCaretIntoView(TDoc&, int /*Mode*/) {}
};

// Word frequencies: the word and phrase index of paragraphs.
class TWordIndexing {
public:
    virtual ~TWordIndexing() = default;

    // Builds the word and phrase index of paragraph Par (TPar::WordIndex) unless it is still
    // valid.
    virtual void BuildWordIndex(TDoc&, int32_t /*Par*/) {}
};

// ---- The window of one document --------------------------------------------------------

// The window subsystem's companion of a document (slot TCompanionSlot::Window): what the
// document asks of its window.
class TDocWindow : public TDocCompanion {
public:
    virtual bool HasHandle() const { return false; }
    // Bit 0x8000: the document sets the scroll bars; bit 4: selecting with the mouse.
    virtual uint32_t WindowFlags() const { return 0; }
    // The view area (client area less rulers and scroll bars).
    virtual TRect ViewRect() const { return TRect{}; }
    // Re-arranges rulers, scroll bars and the view area (ArrangeControls + UpdateViewRect).
    virtual void ArrangeControls() {}
    virtual void RefreshLayout() {}
    virtual void HideDocCaret() {}
    virtual void ShowDocCaret() {}
    virtual void ScheduleCaretShow() {}
    virtual void RecreateCaret() {}
    // Whether the window may show its caret (shown, nothing selected, no mouse tracking).
    virtual bool CanShowCaret() const { return false; }
    virtual void HideTransientMarks() {}
    // Puts a scroll position into the scroll bars (their handlers suppressed meanwhile) and
    // updates their page sizes.
    virtual void SetScrollBars(const TPoint& /*Pos*/) {}
    // Painting straight onto the window: its canvas in window coordinates (null: nothing is
    // painted), pixels moved by (Dx, Dy) with the uncovered strip marked for the next paint,
    // and what is marked painted at once.
    virtual platform::TDeviceContext* Canvas() { return nullptr; }
    virtual void ScrollContents(int32_t /*Dx*/, int32_t /*Dy*/) {}
    // Marks a rectangle of the window for the next paint, which paints it from the pages.
    virtual void InvalidateView(const TRect& /*R*/) {}
    virtual void UpdateNow() {}
    virtual void RefreshRulers() {}
    virtual void RefreshHorizontalRuler() {}
    virtual bool HasFocus() const { return false; }
    // Painting is held back while the program arranges its windows (print preview switched on
    // or off): the view is painted as a whole once that ends.
    virtual bool PaintingHeldBack() const { return false; }
    // Moves the system caret to a point of the window.
    virtual void SetSystemCaretPos(const TPoint& /*Pt*/) {}
    // Whether the mouse-mode set holds a member (0..31); whether a ruler is being dragged.
    virtual bool InMouseMode(int /*Member*/) const { return false; }
    virtual bool RulerDragging() const { return false; }
    // The fields chosen by the window's last context-menu click (removed by "remove fields").
    virtual std::vector<TField*> ChosenFields() const { return {}; }
    // The document lets go of its window; it must not call back into the document.
    virtual void DetachFromDoc() {}
    // The hyperlinks in the selection (or the one under the mouse) at the last context-menu
    // click.
    virtual std::vector<TField*> ListedHyperlinks() const { return {}; }
    // The field the window holds as its current field (the table of contents that "remove
    // table of contents" removes); null for none.
    virtual TField* CurrentField() const { return nullptr; }
    // Whether the character the window typed last was a word character (no typing
    // separator): the word at the caret is still being typed.
    virtual bool TypedCharIsWordChar() const { return false; }
};

// ---- The shell's roles: main window, commands, progress, open documents, windows, prompts,
// desktop, clipboard ----------------------------------------------------------------------

// What the main window shows beside the documents: the interface state, the status bar, the
// panels and the tool windows.
class TMainWindowRefresh {
public:
    virtual ~TMainWindowRefresh() = default;

    virtual void RequestUpdateUI() {}
    virtual void UpdateUI() {}
    virtual void SaveStatusBarState() {}
    virtual void RestoreStatusBarState() {}
    virtual void RequestCursorRefresh() {}
    virtual void MarkIdleWorkDue() {}
    virtual void RefreshListsPanel() {}
    // The sections changed: the sections panel shows them again.
    virtual void RefreshSectionsPanel() {}
    // Busy with view changes (print preview switching).
    virtual void SetViewBusy(bool) {}
    // Closes any open toolbar overflow window (after every performed operation).
    virtual void CloseToolbarOverflows() {}
    // Header/footer editing begins: the Go To and the Overused Words windows close.
    virtual void CloseGoToWindow() {}
    virtual void CloseOverusedWordsWindow() {}
    // Header/footer editing began or ended: the main window's header/footer state is marked
    // for its next idle pass, which scrolls an edited area into view.
    virtual void MarkHeaderFooterToolbar() {}
};

// The command manager's commands.
class TCommandSink {
public:
    virtual ~TCommandSink() = default;

    // Runs a command of the command manager by its identifier (7200 ends header and footer
    // editing).
    virtual void ExecuteCommand(int32_t /*Command*/) {}
};

// The progress of long work, and the user's request to cancel it.
class TProgressReport {
public:
    virtual ~TProgressReport() = default;

    virtual bool ProgressRunning() { return false; }
    virtual void BeginProgress(int32_t /*Total*/, const std::string& /*Message*/) {}
    virtual void SetProgress(int32_t /*Done*/) {}
    virtual void EndProgress(bool /*Complete*/) {}
    // The progress shown now is put aside for a nested one (a download during a load) and
    // brought back after it; pairs, never nested themselves.
    virtual void SaveProgress() {}
    virtual void RestoreProgress() {}
    // Shows one line of text in the status bar at once (switching it to its single-text mode
    // when it is not in it), for work that reports how far it got without a bar: pagination's
    // "Creating pages: N". The caller's status-bar state scope puts the bar back.
    virtual void ShowStatusText(const std::string& /*Text*/) {}
    // Word frequencies: lets pending messages run (through the overused-words window) and
    // tells whether the user asked to cancel the running work with Esc.
    virtual bool PollCancelRequest() { return false; }
};

// The open-document list.
class TOpenDocList {
public:
    virtual ~TOpenDocList() = default;

    // The document to activate at the next idle pass (null: none).
    virtual void SetDocToActivate(TDoc*) {}
    // Sensitive operations: the open-document list remembers the document and counts.
    virtual void BeginSensitiveOp(TDoc&) {}
    virtual void EndSensitiveOp(TDoc&) {}
    virtual bool IsOpenDocument(const TDoc&) { return false; }
    virtual bool IsDocOpen(const std::string& /*FileName*/) { return false; }
    virtual bool IsInTemplatesFolder(const std::string& /*FileName*/) { return false; }
    virtual bool IsDididoVoriDoc(const TDoc&) { return false; }
    virtual bool IsTerminating() { return false; }
    // A document is being destroyed: forget it as the active document.
    virtual void DocumentDestroyed(TDoc&) {}
    // Side-by-side scrolling: called after a document scrolled.
    virtual void DocumentScrolled(TDoc&) {}
    // The extension of a document format (new document names).
    virtual std::string FormatExtension(int32_t /*FormatCode*/) { return "rtf"; }
    // The open document with this file name (expanded to a full path first); null for none.
    virtual TDoc* FindOpenDoc(const std::string& /*FileName*/) { return nullptr; }
    // Every open document, for work that spans them (the decoded pictures' limits).
    virtual std::vector<TDoc*> OpenDocuments() { return {}; }
    // Brings a document's window to the front.
    virtual void ActivateDoc(TDoc&) {}
    // The open-document list's editing-time record of a file name (made when missing) takes
    // the editing time in whole seconds, the revision count and the day number of the store
    // (DateToDayNumber).
    virtual void StoreEditingTime(const std::string& /*FileName*/, int32_t /*Seconds*/,
                                  int32_t /*Revisions*/, int32_t /*DayNumber*/) {}
};

// Document windows: created for every document made with one; released at the next message
// (the default frees at once).
class TDocWindowFactory {
public:
    virtual ~TDocWindowFactory() = default;

    virtual std::unique_ptr<TDocWindow> CreateDocWindow(TDoc&) { return nullptr; }
    virtual void ReleaseWindowLater(std::unique_ptr<TDocWindow> Window) { Window.reset(); }
};

// Dialogs that ask the user for the document commands.
class TUserPrompts {
public:
    virtual ~TUserPrompts() = default;

    // Shows the document properties dialog on the document's properties; true on OK (the
    // dialog has stored what the user changed).
    virtual bool ShowDocumentProperties(TDoc&) { return false; }
    // The Insert Page Numbers dialog on the three page-number settings; false when cancelled.
    virtual bool ShowPageNumbersDialog(TPageNumOptions& /*Settings*/) { return false; }
    // The list format dialog for style Style (its list and level).
    virtual void EditStyleListFormat(TDoc&, int32_t /*Style*/) {}
};

// What the desktop and the main window's typing state tell.
class TDesktopQueries {
public:
    virtual ~TDesktopQueries() = default;

    virtual bool IsRemovableDrive(const std::string& /*FileName*/) { return false; }
    virtual int32_t ScreenDpi() { return 96; }
    // Typing state of the main window: overtype mode, the keyboard layout's language, the
    // clipboard's locale and the user's default locale (0: none).
    virtual bool OvertypeMode() { return false; }
    virtual uint32_t KeyboardLanguage() { return 0; }
    virtual uint32_t ClipboardLocale() { return 0; }
    virtual uint32_t UserDefaultLocale() { return 0; }
};

// Putting text on the clipboard and pasting the Didido Vori bank.
class TClipboardExchange {
public:
    virtual ~TClipboardExchange() = default;

    // Puts a calculation result on the clipboard as 8-bit text (CF_TEXT) together with the
    // empty one-byte "Non-whole Words" block, so that pasting it adjusts no spaces.
    virtual void PutCalculationResult(const std::string& /*Text*/) {}
    // Opcode 14: pastes the standing Didido Vori's content into the document at its
    // selection, inside the open operation; nothing when the bank is empty (default: no bank).
    virtual void PasteDididoVori(TDoc&) {}
};

// ---- Proofing: the spellcheck manager ----------------------------------------------------

class TProofingServices {
public:
    virtual ~TProofingServices() = default;

    // The current run stamp of the spellcheck manager (paragraph spell states belong to one).
    virtual uint32_t RunStamp() { return 0; }
    // The unit to spellcheck at a position; Span.Count 0 for none.
    virtual void FindWordAt(TDoc&, const TDocPos& Pos, TDocSpan& Span, int32_t& Extra) {
        Span.Pos = Pos;
        Span.Count = 0;
        Extra = 0;
    }
    virtual void RunSpellcheck(TDoc&, int /*Mode*/, const TDocRange&) {}

    // ---- The background spellcheck's state of a document (the proofing library keeps it) ----
    // Starts the background check of an open document again (after edits, undo, header editing).
    virtual void RestartBackgroundSpellcheck(TDoc&) {}
    // The background check's state: 0 disabled, 1 waiting (never started), 2..4 done, 5 checking.
    virtual uint8_t BackgroundSpellState(const TDoc&) { return 1; }
    // The word being typed (its marks wait until the caret leaves it); false when none.
    virtual bool TrackedWord(const TDoc&, TDocSpan& /*Word*/) { return false; }
    // Tracks the word at the caret; Redraw takes marks drawn above the caret's line away.
    virtual void TrackWordAtCaret(TDoc&, bool /*Redraw*/) {}
    // Checks the tracked word now that the caret left it.
    virtual void CheckTrackedWord(TDoc&, bool /*Redraw*/) {}
    // The word in the capitalisation of the dictionary of Language; false when no
    // spellchecker serves the language.
    virtual bool GetProperCase(uint32_t /*Language*/, const WideString& /*Word*/,
                               WideString& /*Result*/) {
        return false;
    }
    // Runs the autocorrect rules of Mask (bit r: rule r) over the words of Span without
    // asking, each change joined to the operation before it (a French date's ordinal "1er").
    virtual void AutocorrectWords(TDoc&, const TDocSpan& /*Span*/, uint16_t /*Mask*/) {}

    // ---- The manual hyphenation run (TDoc::HyphenateRange) ----
    // Shows the manual hyphenation dialog for Word (without optional hyphens) of Language,
    // proposing a break after BreakOffset letters. Returns 0 to cancel the run, 1 to leave the
    // word as it is, 2 to hyphenate after BreakOffset letters (the user may have moved it).
    virtual int ManualHyphenationDialog(TDoc&, const WideString& /*Word*/, int32_t /*Language*/,
                                        int32_t& /*BreakOffset*/) {
        return 0;
    }
    // Case and keyboard-layout conversion (ConvertText.cpp).
    // The layout-pair dialog: shows the pair (indices into LayoutManager->Layouts) for the user
    // to confirm or change; true with the chosen pair on OK, false (pair unchanged) on cancel.
    virtual bool ShowKeyLayoutConversionDialog(int32_t& /*FromLayout*/, int32_t& /*ToLayout*/) {
        return false;
    }
};

// ---- Document files: loading and writing documents for the document commands --------------

// Inserting files, envelopes, the calculator and the commands that fetch styles from templates
// load and write documents; the file subsystem does that, so the document reaches it here.
class TDocFileServices {
public:
    virtual ~TDocFileServices() = default;

    // Fills an empty windowless document from a file (Buffer null) or from a memory buffer, in
    // Format (7 and above: detected). Out: Format the format read, ParCount the body
    // paragraphs made. False when it could not be loaded (the loader has said why).
    virtual bool LoadDocument(TDoc& /*Doc*/, const std::string& /*FileName*/,
                              const TMemory* /*Buffer*/, int32_t& /*Format*/,
                              int32_t& /*ParCount*/) {
        return false;
    }
    // Writes a range of a document into Out in Format (0 RTF, 6 plain text). False on failure.
    virtual bool SaveRange(TDoc& /*Doc*/, const TDocRange& /*Range*/, int32_t /*Format*/,
                           TMemory& /*Out*/) {
        return false;
    }
    // The document of a template file: the open document of that name, else the file loaded
    // into a new windowless document that Owned receives. Null when there is none.
    virtual TDoc* OpenTemplateDoc(const std::string& /*FileName*/,
                                  std::unique_ptr<TDoc>& /*Owned*/) {
        return nullptr;
    }
    // The default template file of the document's format; empty for none.
    virtual std::string DefaultTemplateFile(TDoc& /*Doc*/) { return {}; }
    // The document is itself a template (a file of the templates folder).
    virtual bool IsTemplate(TDoc& /*Doc*/) { return false; }
};

// ---- Installation ------------------------------------------------------------------------

// The installed roles and services (DocumentHooks()); an unset entry falls back to a built-in
// instance that does nothing.
TLineBuilding& LineBuilding();
TPagination& Pagination();
TPageViewState& PageViewState();
TPagePainting& PagePainting();
TCaretGeometry& CaretGeometry();
TWordIndexing& WordIndexing();
TMainWindowRefresh& MainWindowRefresh();
TCommandSink& CommandSink();
TProgressReport& ProgressReport();
TOpenDocList& OpenDocList();
TDocWindowFactory& DocWindowFactory();
TUserPrompts& UserPrompts();
TDesktopQueries& DesktopQueries();
TClipboardExchange& ClipboardExchange();
TProofingServices& ProofingServices();
TDocFileServices& DocFileServices();

} // namespace mv
