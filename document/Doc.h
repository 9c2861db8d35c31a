// One open document: its paragraphs (body, footnotes, endnotes, headers and footers in one
// list), sections, styles, fields, lists and embedded objects, its pages, caret and selection,
// view settings, state flags and undo history. Every command, reader, writer and painter
// works on a TDoc. The data members are public on purpose: the editing, query, layout and
// file code all work on them directly.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/DocFlags.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "foundation/Memory.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Types.h"

namespace mv {

class TSection;
class TField;
class TAutoList;
class TDocObject;
class TStyleList;
class TOperation;
class TSubOperation;
class TPostActions;

// Stories of the paragraph list, in their order.
enum TStory : uint8_t { stBody = 0, stFootnotes = 1, stEndnotes = 2, stHeadersFooters = 3 };
constexpr int StoryCount = 4;

// The largest page over all sections.
struct TMaxPageMetrics {
    int32_t WidthTwips = 0;
    int32_t HeightTwips = 0;
    int32_t WidthPx = 0;
    int32_t HeightPx = 0;
    int32_t WidthZoomed = 0;
    int32_t HeightZoomed = 0;
    int32_t TextWidthTwips = 0;
};

struct TZoomSetting {
    int32_t Zoom = 100;
    uint8_t FitMode = 0;
};

// A point of the view that a zoom change keeps under the same window point.
struct TZoomAnchor {
    TPoint WindowPoint; // relative to the view area
};

class TDoc {
public:
    explicit TDoc(bool NoWindow);
    ~TDoc();
    TDoc(const TDoc&) = delete;
    TDoc& operator=(const TDoc&) = delete;

    // ---- Identity and content ----------------------------------------------------------
    int32_t DocNumber = 0;
    std::string FileName;
    int32_t FormatCode = 0;
    uint8_t Modified = 0;
    std::vector<std::unique_ptr<TPar>> Paragraphs;
    std::array<int32_t, StoryCount> StoryCounts{};
    std::vector<std::unique_ptr<TSection>> Sections;
    std::vector<TSection*> SectionsByStart;
    std::unique_ptr<TStyleList> Styles;
    std::vector<std::unique_ptr<TField>> Fields;
    std::vector<std::unique_ptr<TDocObject>> Objects;
    std::vector<std::unique_ptr<TPageObject>> Pages;
    std::vector<std::unique_ptr<TAutoList>> Lists; // list definitions
    int32_t DefaultTab = 720;
    TCharFormat FootnoteMarkFormat{};
    TCharFormat EndnoteMarkFormat{};
    TCharFormat BaseCharFormat{}; // the format the readers and writers start from

    // ---- Caret, selection and current formats -----------------------------------------
    TDocPos Caret;
    std::unique_ptr<TCompoundFragment> Selection;
    std::unique_ptr<TCompoundFragment> SecondFragment;
    TDocPos SelAnchor;
    TParFormat CurParFormat{};
    TCharFormat CurCharFormat{};

    // ---- View ----------------------------------------------------------------------------
    std::unique_ptr<TDocWindow> Window;
    uint8_t ViewMode = 0; // 0 Print Layout, 1 Draft
    uint8_t PrintPreview = 0;
    int32_t Zoom = 100;
    uint8_t FitMode = 0; // 0 fixed, 1 page width, 2 text width, 3 whole page, 4 two pages
    int32_t LayoutZoom = 100;
    int32_t ScreenDpi = 96;
    int32_t ZoomedDpiX = 96;
    int32_t ZoomedDpiY = 96;
    TPoint ScrollPos;
    TSize ViewSize;
    TMaxPageMetrics MaxPageMetrics;
    TZoomSetting NormalZoom;
    TPoint SavedScroll;
    uint8_t SavedViewMode = 0; // the view mode before print preview
    TRect InvalidRegion;
    TField* EditedHeaderFooter = nullptr;
    int32_t EditedHeaderFooterPage = 0;

    // ---- Undo history and after-edit update ------------------------------------------
    std::vector<std::unique_ptr<TOperation>> UndoList;
    int32_t UndoIndex = -1;
    int32_t SavedUndoIndex = -1;
    int32_t SafeCopyUndoIndex = NotSet;
    int32_t BackupUndoIndex = NotSet;
    std::vector<TOperation*> OpenOperations; // not owned; null entries apply unrecorded
    TOperation* CurrentOperation = nullptr;
    std::unique_ptr<TPostActions> PendingUpdate;
    std::unique_ptr<TPostActions> StepUpdate;
    std::vector<std::pair<std::unique_ptr<TPostActions>, std::unique_ptr<TPostActions>>>
        PostActionsStack;
    std::unique_ptr<TPostActions> SparePending, SpareStep;
    TMemory RepaintLines; // pairs of 32-bit (paragraph, line)
    uint8_t KindOverride = 255;

    // ---- Background spellcheck -----------------------------------------------------------
    uint8_t SpellState = 1; // 0 disabled, 1 waiting, 2..4 done, 5 checking
    int32_t SpellNextPar = 0;
    int32_t SpellCounter = 0;
    uint8_t SpellFoundUnknown = 0;
    uint8_t SpellFoundErrors = 0;
    uint8_t TrackedWordActive = 0;
    TDocSpan TrackedWord;
    int32_t TrackedWordExtra = 0;
    uint32_t TrackedSince = 0;

    // ---- State flags ---------------------------------------------------------------------
    std::array<uint8_t, DocFlagCount> StateFlags{};
    std::vector<uint32_t> FlagStack; // number + (old value << 16)

    // ---- Files and properties ----------------------------------------------------------
    std::string TempCopyFile;
    int TempCopyHandle = -1;
    WideString Author;
    WideString LastSavedBy;
    TDateTime Created = 0;
    TDateTime Changed = 0;
    TDateTime OpenedAt = 0;

    // ---- Construction ------------------------------------------------------------------
    void InitNewDocument();
    void SetModified(bool Value);
    bool CanSave();

    // ---- Paragraphs and stories --------------------------------------------------------
    int32_t ParCount() const { return int32_t(Paragraphs.size()); }
    TPar& Par(int32_t Index) { return *Paragraphs[size_t(Index)]; }
    const TPar& Par(int32_t Index) const { return *Paragraphs[size_t(Index)]; }
    uint8_t StoryOfPar(int32_t Par) const;
    int32_t StoryFirstPar(int32_t Story) const;
    int32_t StoryLastPar(int32_t Story) const;
    bool IsParDimmed(int32_t Par) const;
    // Renumbers TPar::Index from paragraph From on (after paragraphs were added or removed).
    void ReindexParagraphs(int32_t From = 0);

    // ---- Sections ------------------------------------------------------------------------
    void UpdateSectionBounds();
    TSection* SectionOfPar(int32_t Par);
    TSection* PageSetupSectionOfPar(int32_t Par);
    TSection* SectionOfPage(int32_t Page);
    std::vector<TSection*> GetSectionsOfRange(const TDocRange& Range);
    std::vector<TSection*> GetSectionsOfFragment(const TCompoundFragment& Fragment);
    void GetSelSectionFormat(TSectionFormat& Format);
    void GetCaretPageSetup(TPageSetup& P);
    void GetMaxPageMetrics(TMaxPageMetrics& M);
    void UpdatePixelMetrics();
    // The paragraph of the reference mark of the note text that holds paragraph Par of a
    // notes story; -1 when there is none. With MustBegin only a paragraph that begins the
    // note text counts.
    int32_t NoteRefParOf(int32_t Par, bool MustBegin);
    // The first and last paragraph that hold a mark of the field; false when none does.
    bool FindFieldParSpan(const TField* Field, int32_t& First, int32_t& Last) const;

    // ---- State flags and sensitive operations -----------------------------------------
    bool Flag(int N) const { return StateFlags[size_t(N & 0xFF)] != 0; }
    void SetFlag(int N, bool Value = true) { StateFlags[size_t(N & 0xFF)] = Value ? 1 : 0; }
    void ClearFlag(int N) { SetFlag(N, false); }
    void PushFlag(int N);
    void PushFlagOff(int N);
    void PopFlag() { PopFlags(1); }
    void PopFlags(int Count);
    void BeginSensitiveOp();
    void EndSensitiveOp();

    // ---- View ----------------------------------------------------------------------------
    void SetViewMode(uint8_t Mode);
    void SetPrintPreview(bool On);
    void SetZoom(int32_t Percent);
    void SetZoomAnchored(int32_t Percent, const TZoomAnchor* Anchor);
    void SaveNormalZoom();
    void RestoreNormalZoom();
    int32_t CalcFitZoom();
    void SetScrollPos(TPoint Pt);
    void ClampScrollPos(TPoint& Pt);
    int32_t PageCount() const { return int32_t(Pages.size()); }

    // ---- Units ---------------------------------------------------------------------------
    int32_t TwipsToZoomedY(int32_t T) const;
    int32_t TwipsToZoomedX(int32_t T) const;
    int32_t TwipsToScreen(int32_t T) const;
    int32_t ScaledTwipsToZoomedY(int32_t T, int32_t P) const;
    int32_t ScaledTwipsToZoomedX(int32_t T, int32_t P) const;
    int32_t ScaledTwipsToScreen(int32_t T, int32_t P) const;
    int32_t ScreenToTwips(int32_t Px) const;
    int32_t ZoomedYToTwips(int32_t Px) const;
    int32_t ZoomX(int32_t V) const;
    int32_t ZoomY(int32_t V) const;
    int32_t FontHeightScreen(int32_t H) const;
    int32_t FontHeightZoomed(int32_t H) const;

    // ---- Names ---------------------------------------------------------------------------
    void MakeNewDocName(std::string& Name);

    // ---- Undo history (operation list) ------------------------------------------------
    void BeginOperation(TOperation* Op);
    void AddSubOperation(std::unique_ptr<TSubOperation> Step);
    void EndOperation();
    void RecordOperation(std::unique_ptr<TOperation> Op);
    void Undo(bool WithUpdate = true);
    void Redo();
    void UndoAll();
    void RedoAll();
    bool CanUndo() const { return UndoIndex >= 0; }
    bool CanRedo() const { return UndoIndex < int32_t(UndoList.size()) - 1; }
    uint32_t GetLastOperationSerial() const;
    uint32_t GetRedoOperationSerial() const;
    void ClearUndoHistory();
    void ClearRedo();
    // The operation last recorded (null when the list is empty): the code that ran it sets
    // its grouping flags.
    TOperation* LastOperation() const;

    // ---- After-edit update ---------------------------------------------------------------
    void MarkChangedFrom(int32_t Par);
    void MergePendingUpdate();
    void PushPostActions();
    void PopPostActions();
    void NoteLineRepaint(int32_t Par, int32_t Line);
    void DropRepaintLinesFrom(int32_t Par);
    void UpdateAfterEdit();
    bool IsMouseTracking() const;
    bool IsMouseTrackingCancelable() const;

    // ---- Background spellcheck hooks ---------------------------------------------------
    void RestartBackgroundSpellcheck();
    void RefreshSpellingMarks();
    void TrackWordAtCaret(bool Redraw);
    void CheckTrackedWord(bool Redraw);

    // ---- Field results (defined with the field code) -------------------------------------
    // Recomputes the fields of the given types that lie in Range.
    void UpdateFields(const TDocRange& Range, const TFieldTypeSet& Types);

    // =====================================================================================
    // Selection, words, text and format queries
    // (declarations of the query code; defined in its own source files)
    // =====================================================================================

    // Places the caret (with its layout position) after a change; Flags as the caret code
    // defines them.
    void SetCaret(int32_t Flags);
    // Recomputes the current paragraph and character formats at the caret or selection.
    void UpdateCurrentFormat();

    // =====================================================================================
    // End of the query section
    // =====================================================================================

private:
    void FreeContents();
};

// Layout-unit conversions: eighths of a pixel, or pixels at 100 % to be zoomed while flag
// 136 is set. Doc may be null. Negative values are mirrored: f(V) = 1 - f(1 - V).
int32_t ScaleByZoom(int32_t V, const TDoc* Doc);
int32_t UnscaleByZoom(int32_t V, const TDoc* Doc);
int32_t ScaleByLayoutZoom(int32_t V, const TDoc* Doc);
int32_t UnscaleByLayoutZoom(int32_t V, const TDoc* Doc);
int32_t DivRound8(int32_t V);

// The cleaning of SuggestName: control characters (and, for a file name, the characters a
// file name may not hold and typographic quotes) become spaces, ends trimmed; an empty text
// gives Default; a file name is cut to 100 characters and takes Default's extension.
std::string CleanSuggestedName(const std::string& Text, const std::string& Default,
                               bool AsTitle);

// The program-wide document counter (the number of the last document created).
int32_t LastDocNumber();

}  // namespace mv
