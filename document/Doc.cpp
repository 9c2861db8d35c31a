/*
 * Builds and tears down a document and answers questions about its text: which story, section or
 * note a paragraph belongs to, and what a new file could be called. Paragraphs of all stories sit
 * in one vector, story after story, and StoryCounts splits it, so the two must change together.
 * Section bounds and column widths are computed lazily: while their stale flags are set, the next
 * SectionOfPar call recomputes them before it answers. Fields and notes are located by their marks
 * in the paragraph text, with remembered positions serving only as hints.
 */
#include "document/Doc.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "document/DocObjects.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"

namespace mv {

namespace {
// Goes up by one with each constructed document and is not lowered when one is destroyed, so a
// number is not handed out again while the program runs.
int32_t DocCounter = 0;
} // namespace

int32_t LastDocNumber() {
    return DocCounter;
}

// ---- Construction and destruction --------------------------------------------------------

TDoc::TDoc(bool NoWindow) {
    // Set before anything else and cleared as the last step, so code called from here can tell
    // that the document is still half built.
    SetFlag(dfConstructing);
    DocNumber = ++DocCounter;

    Selection = std::make_unique<TCompoundFragment>();
    Selection->SetRange(0, 0, 0, 0);
    Styles = std::make_unique<TStyleList>(this);

    DefaultTab = 720;
    BaseCharFormat = DefaultCharFormat;
    OpenedAt = NowDateTime();

    // A document starts with one body paragraph and one section. Later code leans on this:
    // InitNewDocument takes Par(0) without a check, and StoryCounts must say 1 for the body to
    // match the vector.
    auto First = std::make_unique<TPar>(this);
    First->ParFormat = DefaultParFormat;
    Paragraphs.push_back(std::move(First));
    StoryCounts = {1, 0, 0, 0};

    auto Section = std::make_unique<TSection>(this);
    Section->SetDefaults();
    SectionsByStart.push_back(Section.get());
    Sections.push_back(std::move(Section));

    ResetCharFormat(FootnoteMarkFormat);
    FootnoteMarkFormat.Script = 1;
    ResetCharFormat(EndnoteMarkFormat);
    EndnoteMarkFormat.Script = 1;

    SetFlag(dfNoWindowUpdates);
    ScreenDpi = DesktopQueries().ScreenDpi();
    UpdatePageMetrics();
    PageViewState().ReapplyZoom(*this);

    if (NoWindow) {
        SetFlag(dfNoWindow);
    } else {
        // The window receives a document that already has its paragraph, section and metrics, but
        // not yet its post-action objects or undo indices, which are set further down.
        Companions[size_t(TCompanionSlot::Window)] = DocWindowFactory().CreateDocWindow(*this);
        ClearFlag(dfNoWindowUpdates);
        SetFlag(dfCreatedWithWindow);
        // The word the user is typing in the window is tracked: it is checked (and collected
        // for word completion) when it is finished, not marked while it grows.
        SetFlag(dfTrackWords);
    }

    PendingUpdate = std::make_unique<TPostActions>();
    StepUpdate = std::make_unique<TPostActions>();
    SparePending = std::make_unique<TPostActions>();
    SpareStep = std::make_unique<TPostActions>();
    UndoIndex = -1;
    SavedUndoIndex = -1;
    SafeCopyUndoIndex = NotSet;
    BackupUndoIndex = NotSet;
    SecondFragment = std::make_unique<TCompoundFragment>();

    // Starting out stale makes the first section query do the real work; without the first of
    // these flags UpdateSectionBounds would return at once and leave the bounds unset.
    SetFlag(dfSectionBoundsStale);
    SetFlag(dfColumnWidthsStale);
    SetFlag(dfFieldPositionsStale);
    SetFlag(dfStructureChanged);
    ClearFlag(dfConstructing);
}

void TDoc::InitNewDocument() {
    Author = platform::Utf8ToWide(Options.General.UsrName);
    LastSavedBy = Author;
    Created = NowDateTime();
    Changed = Created;

    ClearFlag(dfReady);
    ClearFlag(dfBackgroundPagination);
    for (int F :
         {dfStoreScrollOnly, dfNoFitArrange, dfNoZoomRepaint, dfNoWindowUpdates, dfNoScrollToCaret})
        SetFlag(F);

    TPar& First = Par(0);
    // Text and Chars must stay in step: the size record goes into Text alone, while the paragraph
    // mark goes into both, as a control record and as one byte. A paragraph that already has
    // characters is left as it is.
    if (First.CharCount() == 0) {
        AppendControlRecord(First.Text, cfSize, 20);
        AppendControlRecord(First.Text, rcSpecialChar, scParMark);
        First.Chars.AppendByte(scParMark);
        First.TextChanged();
    }

    Pagination().ResetPages(*this);
    if (StyleManager) Styles->Assign(StyleManager->DefaultStyles);

    {
        TFlagScope NoScroll(*this, dfNoScrollToCaret);
        SetCaret(0);
    }

    for (int F : {dfNewDocA, dfNewDocB, dfReady, dfUntouched, dfNewDocument, dfNewDocC})
        SetFlag(F);
    // These flags are cleared outright, not put back to earlier values. A document built without a
    // window therefore loses the dfNoWindowUpdates that its constructor left on.
    for (int F :
         {dfStoreScrollOnly, dfNoFitArrange, dfNoZoomRepaint, dfNoWindowUpdates, dfNoScrollToCaret})
        ClearFlag(F);
}

// The order matters: the open-document list hears of the end while the document is still whole,
// and companions go before the contents because their destructors may still look at the document.
TDoc::~TDoc() {
    OpenDocList().DocumentDestroyed(*this);
    FreeCompanions();
    FreeContents();
}

// The swap leaves the previous companion in the parameter, so the caller receives it and owns it;
// a null argument just empties the slot. A wrong type for the window slot throws before the swap,
// leaving the slot as it was.
std::unique_ptr<TDocCompanion> TDoc::SetCompanion(TCompanionSlot Slot,
                                                  std::unique_ptr<TDocCompanion> Companion) {
    if (Slot == TCompanionSlot::Window && Companion && !dynamic_cast<TDocWindow*>(Companion.get()))
        throw std::invalid_argument("the window slot takes a document window");
    std::swap(Companions[size_t(Slot)], Companion);
    return Companion;
}

void TDoc::FreeCompanions() {
    for (int i = CompanionSlotCount - 1; i >= 0; --i) {
        std::unique_ptr<TDocCompanion>& C = Companions[size_t(i)];
        if (!C) continue;
        if (TCompanionSlot(i) == TCompanionSlot::Window) {
            // The window may still get messages: it lets go of the document and is freed at
            // the next message unless the program ends or the caller asked for it now.
            std::unique_ptr<TDocWindow> Window(static_cast<TDocWindow*>(C.release()));
            // The slot was already emptied by release(), so code that runs during the detach finds
            // no window there. The static_cast above relies on the type check in SetCompanion.
            Window->DetachFromDoc();
            if (Flag(dfFreeWindowNow) || OpenDocList().IsTerminating())
                Window.reset();
            else
                DocWindowFactory().ReleaseWindowLater(std::move(Window));
        } else {
            C.reset();
        }
    }
    // Invariant: no companion comes back while the document goes: a companion's destructor
    // that reached a subsystem's accessor would leave a companion behind the freed contents.
    assert(std::none_of(Companions.begin(), Companions.end(),
                        [](const auto& C) { return C != nullptr; }));
}

void TDoc::FreeContents() {
    Paragraphs.clear();
    PostActionsStack.clear();
    SparePending.reset();
    SpareStep.reset();
    PendingUpdate.reset();
    StepUpdate.reset();
    OpenOperations.clear();
    CurrentOperation = nullptr;
    // Operations free their steps, and with them the objects that removed steps hold.
    UndoList.clear();
    RepaintLines.Clear();
    Styles.reset();

    // Each decoded picture takes itself out of the picture cache's totals as it goes.
    Objects.clear();

    Fields.clear();
    Lists.clear();
    // SectionsByStart holds plain pointers into Sections, so it is emptied before the sections it
    // points to are freed.
    SectionsByStart.clear();
    Sections.clear();
    Selection.reset();
    SecondFragment.reset();
    FlagStack.clear();
}

// The user interface is refreshed only when the value really changes, so repeated calls with the
// same value cost nothing.
void TDoc::SetModified(bool Value) {
    const uint8_t V = Value ? 1 : 0;
    if (Modified == V) return;
    Modified = V;
    MainWindowRefresh().RequestUpdateUI();
}

// An unmodified document with a file name, not flagged as new, can be saved only if it lies in the
// templates folder or on a removable drive. The first test outranks the others: a Didido Vori
// document is refused even when modified.
bool TDoc::CanSave() {
    if (OpenDocList().IsDididoVoriDoc(*this)) return false;
    if (Modified || FileName.empty() || Flag(dfNewDocument)) return true;
    return OpenDocList().IsInTemplatesFolder(FileName) ||
           DesktopQueries().IsRemovableDrive(FileName);
}

// ---- Stories -------------------------------------------------------------------------------

uint8_t TDoc::StoryOfPar(int32_t P) const {
    // Walks the stories, adding up their counts. With counts 5, 2, 1, 3, paragraph 6 is past story
    // 0 (0 to 4) and falls in story 1 (5 to 6). An empty story matches nothing, and an index
    // outside the document falls through to stHeadersFooters.
    int32_t First = 0;
    for (int s = 0; s < StoryCount; ++s) {
        if (P >= First && P < First + StoryCounts[size_t(s)]) return uint8_t(s);
        First += StoryCounts[size_t(s)];
    }
    return stHeadersFooters;
}

// Sums the counts of the stories before this one: 0 for the first story or a negative number, the
// total paragraph count for a number past the last story.
int32_t TDoc::StoryFirstPar(int32_t Story) const {
    int32_t First = 0;
    for (int s = 0; s < Story && s < StoryCount; ++s)
        First += StoryCounts[size_t(s)];
    return First;
}

int32_t TDoc::StoryLastPar(int32_t Story) const {
    // For an empty story the result is one less than its first paragraph, so a loop from first to
    // last runs zero times. With counts 5, 0, 1, 3, story 1 gives first 5 and last 4.
    return StoryFirstPar(Story) + StoryCounts[size_t(std::clamp(Story, 0, StoryCount - 1))] - 1;
}

bool TDoc::IsParDimmed(int32_t P) const {
    // The part not being edited is dimmed: body and notes while a header or footer is open,
    // headers and footers otherwise. Print preview and printing dim nothing.
    if (PageViewState().IsPrintPreview(*this) || Flag(dfPrintDrawing)) return false;
    const bool HeaderFooter = StoryOfPar(P) == stHeadersFooters;
    return EditedHeaderFooter ? !HeaderFooter : HeaderFooter;
}

// Each paragraph stores its own position, so after an insertion or removal everything from the
// first moved paragraph to the end has to be renumbered.
void TDoc::ReindexParagraphs(int32_t From) {
    for (int32_t i = std::max(0, From); i < ParCount(); ++i)
        Paragraphs[size_t(i)]->Index = i;
}

// ---- Fields and notes by scanning the text ------------------------------------------------

namespace {
// Calls Visit(Code, Handle) for every field mark of a paragraph, in text order; stops early
// when Visit returns false.
// Visits the field marks of Par's text from byte From (an item start) to byte To.
template <class F>
void ForEachFieldMark(const TPar& Par, F&& Visit, int32_t From = 0, int32_t To = INT32_MAX) {
    const TMemory& T = Par.Text;
    To = std::min(To, T.Size);
    // A zero byte begins a control record of fixed size; other bytes are plain text and are
    // skipped a run at a time. This is why From must be an item start: from inside a record, its
    // bytes would be misread as text.
    for (int32_t Pos = From; Pos < To;) {
        if (T.Data[Pos] != 0) {
            Pos += PlainRunLength(T.Data + Pos, T.Size - Pos);
            continue;
        }
        TControlRecord R;
        if (!DecodeControlRecord(T.Bytes(), Pos, R)) {
            // A zero byte that does not decode as a record is stepped over alone, so the scan
            // still moves forward and can pick up later marks.
            ++Pos;
            continue;
        }
        if ((R.Code == rcFieldStart || R.Code == rcFieldEnd) && !Visit(R.Code, R.Handle())) return;
        Pos += ControlRecordSize;
    }
}
} // namespace

// First and Last stay -1 when the result is false. The handle identifies the marks, so the answer
// comes from the text even when the field's stored range is out of date.
bool TDoc::FindFieldParSpan(const TField* Field, int32_t& First, int32_t& Last) const {
    First = Last = -1;
    if (!Field) return false;
    const TObjectHandle H = Field->Handle();
    auto MarksIn = [&](int32_t p) {
        int Count = 0;
        ForEachFieldMark(Par(p), [&](int, TObjectHandle Mark) {
            if (Mark == H) ++Count;
            return Count < 2;
        });
        return Count;
    };
    // A field has one start and one end mark: when the paragraphs its last known range names
    // hold both, they are the answer (even when the positions are stale), without a walk over
    // the whole document.
    const int32_t A = Field->Range.From.Par, B = Field->Range.To.Par;
    // Both marks must be accounted for: two in a one-paragraph range, otherwise one in each end
    // paragraph. For a range 4 to 6, a mark in 4 but none in 6 sends the search to the full walk.
    if (A >= 0 && B >= A && B < ParCount() &&
        (A == B ? MarksIn(A) == 2 : MarksIn(A) == 1 && MarksIn(B) == 1)) {
        First = A;
        Last = B;
        return true;
    }
    for (int32_t p = 0; p < ParCount(); ++p) {
        bool Found = false;
        ForEachFieldMark(Par(p), [&](int, TObjectHandle Mark) {
            // Stopping at the match is needed, since the next mark visited would overwrite Found.
            Found = Mark == H;
            return !Found;
        });
        if (Found) {
            if (First < 0) First = p;
            Last = p;
        }
    }
    return First >= 0;
}

// Goes from a note paragraph up to the start of its note text, from there to the reference field,
// and from that to the body paragraph holding the reference's start mark. The result is -1 if P is
// not in a note story or any link is missing.
int32_t TDoc::NoteRefParOf(int32_t P, bool MustBegin) {
    const uint8_t Story = StoryOfPar(P);
    if (Story != stFootnotes && Story != stEndnotes) return -1;
    const int32_t StoryStart = StoryFirstPar(Story);
    TField* NoteText = nullptr;
    for (int32_t p = P; p >= StoryStart && !NoteText; --p) {
        // The last note-text mark of the paragraph decides: a start opens the note that
        // holds P, an end closes the previous note before P.
        TField* LastStart = nullptr;
        bool Closed = false, Any = false;
        ForEachFieldMark(Par(p), [&](int Code, TObjectHandle H) {
            TField* F = FieldOfHandle(H);
            if (F && F->Kind == fkNoteText) {
                Any = true;
                if (Code == rcFieldStart) {
                    LastStart = F;
                    Closed = false;
                } else {
                    Closed = true;
                }
            }
            return true;
        });
        if (Any) {
            // Say a note starts in paragraph 12 and ends in 14. From 14 the end mark belongs to P
            // itself, so the walk goes on up to 12. From an unmarked 15, the end mark met in 14
            // shows that P is outside the note.
            if (Closed && p != P) return -1;
            if (LastStart)
                NoteText = LastStart;
            else if (!Closed)
                return -1;
        }
        // With MustBegin only P's own marks count, so a paragraph that merely continues a note
        // gives -1.
        if (MustBegin) break;
    }
    if (!NoteText || !NoteText->NoteRef) return -1;
    const TField* Ref = NoteText->NoteRef;
    // The pointer is only compared by address until it is found among the document's fields; Ref
    // is not read before that, since NoteRef alone does not prove the field still exists.
    const bool Listed =
        std::any_of(Fields.begin(), Fields.end(), [&](const auto& F) { return F.get() == Ref; });
    if (!Listed) return -1;
    const TObjectHandle H = Ref->Handle();
    auto HoldsStart = [&](int32_t p) {
        bool Found = false;
        ForEachFieldMark(Par(p), [&](int Code, TObjectHandle Mark) {
            Found = Code == rcFieldStart && Mark == H;
            return !Found;
        });
        return Found;
    };
    // The reference's last known position is checked first (painting asks for every note
    // line, and a scan of the whole body for each made printing quadratic); the scan stays
    // for positions that are out of date.
    // In a laid-out paragraph the lines around the known character are read first: a long
    // paragraph of many notes would otherwise be read whole for every note line.
    auto HoldsStartNear = [&](int32_t p, int32_t Char) {
        const TPar& Q = Par(p);
        // Without a current layout there are no line offsets to narrow the search; returning false
        // makes the caller read the whole paragraph instead.
        if (!(Q.Flags & pfLaidOut) || Q.Lines.empty()) return false;
        const int32_t L = std::clamp(Q.FindLine(Char, 0, false), 0, Q.LineCount() - 1);
        const int32_t From =
            std::clamp(Q.Lines[size_t(std::max(0, L - 1))]->TextOffset, 0, Q.Text.Size);
        const int32_t To = L + 2 < Q.LineCount() ? Q.Lines[size_t(L + 2)]->TextOffset : Q.Text.Size;
        bool Found = false;
        ForEachFieldMark(
            Q,
            [&](int Code, TObjectHandle Mark) {
                Found = Code == rcFieldStart && Mark == H;
                return !Found;
            },
            From, To);
        return Found;
    };
    const int32_t Known = Ref->Range.From.Par;
    if (Known >= 0 && Known < StoryCounts[stBody] &&
        (HoldsStartNear(Known, Ref->Range.From.Char) || HoldsStart(Known)))
        return Known;
    for (int32_t p = 0; p < StoryCounts[stBody]; ++p)
        if (HoldsStart(p)) return p;
    return -1;
}

// ---- Sections ------------------------------------------------------------------------------

void TDoc::UpdateSectionBounds() {
    if (!Flag(dfSectionBoundsStale)) return;
    // Cleared before the work starts, so a section query made from within UpdatePageMetrics below
    // returns here at once instead of recursing.
    ClearFlag(dfSectionBoundsStale);
    if (Sections.empty()) return;
    const int32_t LastBody = std::max(0, StoryCounts[stBody] - 1);
    int32_t Next = 0, Number = 0;
    if (Sections.size() >= 2) {
        // Each body paragraph ending in a section break closes a section. In a body of 10
        // paragraphs with breaks in 3 and 7, the sections are 0 to 3, 4 to 7 and, for the last
        // one, 8 to 9.
        for (int32_t p = 0; p <= LastBody && p < ParCount(); ++p) {
            const TPar& Pr = Par(p);
            if (Pr.Chars.Size == 0 || Pr.Chars.Data[Pr.Chars.Size - 1] != SectionBreakCharByte)
                continue;
            TSection* S = Pr.GetBreakSection();
            // A break whose section is missing or belongs to another document closes nothing: Next
            // stays put, and these paragraphs join the section that follows.
            if (!S || S->Doc != this) continue;
            S->FirstPar = Next;
            S->LastPar = p;
            S->Number = Number++;
            Next = p + 1;
        }
    }
    // The last element of Sections is the one without a break of its own, so new sections must be
    // inserted before it.
    TSection& Last = *Sections.back();
    // If the last body paragraph itself carries a break, Next lies one past the body; the minimum
    // keeps the final section's start inside it.
    Last.FirstPar = std::min(Next, LastBody);
    Last.LastPar = LastBody;
    Last.Number = Number;
    SectionsByStart.clear();
    for (const auto& S : Sections)
        SectionsByStart.push_back(S.get());
    std::stable_sort(
        SectionsByStart.begin(), SectionsByStart.end(),
        [](const TSection* A, const TSection* B) { return A->FirstPar < B->FirstPar; });
    UpdatePageMetrics();
}

TSection* TDoc::SectionOfPar(int32_t P) {
    UpdateSectionBounds();
    if (Sections.empty()) return nullptr;
    if (Flag(dfColumnWidthsStale)) {
        // This must come before the loop: PageSetupSectionOfPar calls back into SectionOfPar,
        // which would otherwise enter this branch again without end.
        ClearFlag(dfColumnWidthsStale);
        for (const auto& S : Sections)
            if (TSection* Run = PageSetupSectionOfPar(S->FirstPar))
                FitColumnsToTextWidth(S->Format, Run->PageSetup);
    }
    const uint8_t Story = StoryOfPar(P);
    const int32_t LastBody = std::max(0, StoryCounts[stBody] - 1);
    // Q is the body paragraph that stands in for P. A note takes the section of its reference, or
    // the last body section when draft view is on or no reference is found.
    int32_t Q = P;
    if (Story == stFootnotes) {
        if (ViewMode == vmDraft) {
            Q = LastBody;
        } else {
            const int32_t Ref = NoteRefParOf(P, false);
            Q = Ref >= 0 ? Ref : LastBody;
        }
    } else if (Story == stEndnotes) {
        if (ViewMode == vmDraft || Sections.back()->EndnoteSettings.Position == 3) {
            Q = LastBody;
        } else {
            const int32_t Ref = NoteRefParOf(P, false);
            Q = Ref >= 0 ? Ref : LastBody;
        }
    }
    // A header or footer paragraph under edit belongs to the section of the page where it was
    // opened, as its own index says nothing about that.
    if (Story == stHeadersFooters && EditedHeaderFooter) {
        int32_t First, Last;
        if (FindFieldParSpan(EditedHeaderFooter, First, Last) && P >= First && P <= Last)
            if (TSection* S = Pagination().SectionOfPage(*this, EditedHeaderFooterPage)) return S;
    }
    // Binary search over ranges sorted by start. With sections 0 to 3, 4 to 7 and 8 to 9, Q = 8
    // tries the middle one, moves right and hits the third. Header paragraphs lie past all ranges
    // and end at the fallback below.
    int32_t Lo = 0, Hi = int32_t(SectionsByStart.size()) - 1;
    while (Lo <= Hi) {
        const int32_t Mid = (Lo + Hi) / 2;
        TSection* S = SectionsByStart[size_t(Mid)];
        if (Q < S->FirstPar)
            Hi = Mid - 1;
        else if (Q > S->LastPar)
            Lo = Mid + 1;
        else
            return S;
    }
    return Sections.back().get();
}

TSection* TDoc::PageSetupSectionOfPar(int32_t P) {
    TSection* S = SectionOfPar(P);
    if (!S) return nullptr;
    // Steps back while the preceding section is of the continuous kind, so a run of such sections
    // shares the page setup of its first member. The test for Prev == S keeps the loop from
    // circling on one section.
    while (S->FirstPar > 0) {
        TSection* Prev = SectionOfPar(S->FirstPar - 1);
        if (!Prev || Prev == S || Prev->Format.Kind() != sbContinuous) break;
        S = Prev;
    }
    return S;
}

std::vector<TSection*> TDoc::GetSectionsOfRange(const TDocRange& Range) {
    std::vector<TSection*> Result;
    for (int32_t p = Range.From.Par; p <= Range.To.Par && p < ParCount(); ++p) {
        TSection* S = SectionOfPar(p);
        // Sections are listed once, in the order they are first met; the range includes its last
        // paragraph.
        if (S && std::find(Result.begin(), Result.end(), S) == Result.end()) Result.push_back(S);
    }
    return Result;
}

std::vector<TSection*> TDoc::GetSectionsOfFragment(const TCompoundFragment& Fragment) {
    std::vector<TSection*> Result;
    for (int32_t i = 0; i < Fragment.Count(); ++i)
        for (TSection* S : GetSectionsOfRange(*Fragment.Ranges(i)))
            if (std::find(Result.begin(), Result.end(), S) == Result.end()) Result.push_back(S);
    return Result;
}

void TDoc::GetSelSectionFormat(TSectionFormat& Format) {
    const bool HasSel = Selection && !Selection->IsEmpty();
    const int32_t P = HasSel ? Selection->First()->From.Par : Caret.Par;
    TSection* Base = SectionOfPar(P);
    if (!Base) return;
    // Starts from the section at the selection's start, or at the caret, then marks differing
    // column settings as NotSet: 2 columns here and 3 elsewhere leave ColumnCount as NotSet. Other
    // fields keep the base section's values.
    Format = Base->Format;
    if (!HasSel) return;
    for (int32_t i = 0; i < Selection->Count(); ++i) {
        const TDocRange& R = *Selection->Ranges(i);
        if (StoryOfPar(R.From.Par) != stBody) continue;
        for (TSection* S : GetSectionsOfRange(R)) {
            if (S == Base) continue;
            if (S->Format.ColumnCount != Base->Format.ColumnCount) Format.ColumnCount = NotSet;
            if (S->Format.EqualColumns != Base->Format.EqualColumns) Format.EqualColumns = NotSet;
            if (S->Format.LineBetween != Base->Format.LineBetween) Format.LineBetween = NotSet;
        }
    }
}

void TDoc::GetCaretPageSetup(TPageSetup& P) {
    if (TSection* S = PageSetupSectionOfPar(Caret.Par)) P = S->PageSetup;
}

void TDoc::UpdatePageMetrics() {
    for (const auto& S : Sections) {
        TPageSetup& P = S->PageSetup;
        // TextWidth is derived, so it has to be recomputed after a change of page width or
        // margins: 12000 with margins of 1500 each gives 9000.
        P.TextWidth = P.PageWidth - P.LeftMargin - P.RightMargin;
    }
    PageViewState().UpdatePixelMetrics(*this);
}

// ---- State flags and sensitive operations ------------------------------------------------

void TDoc::PushFlag(int N) {
    // An entry packs the flag number in the low byte and the old value in bit 16: flag 5 that was
    // on becomes 0x10005, and PopFlags turns it back on.
    FlagStack.push_back(uint32_t(N & 0xFF) | (uint32_t(StateFlags[size_t(N & 0xFF)] & 1) << 16));
    SetFlag(N, true);
}

void TDoc::PushFlagOff(int N) {
    FlagStack.push_back(uint32_t(N & 0xFF) | (uint32_t(StateFlags[size_t(N & 0xFF)] & 1) << 16));
    SetFlag(N, false);
}

// Restores in reverse order, so nested pushes of the same flag end at the outermost old value. A
// count larger than the stack just empties it.
void TDoc::PopFlags(int Count) {
    for (; Count > 0 && !FlagStack.empty(); --Count) {
        const uint32_t E = FlagStack.back();
        FlagStack.pop_back();
        StateFlags[E & 0xFFu] = uint8_t((E >> 16) & 1u);
    }
}

void TDoc::BeginSensitiveOp() {
    OpenDocList().BeginSensitiveOp(*this);
}

void TDoc::EndSensitiveOp() {
    OpenDocList().EndSensitiveOp(*this);
}

// ---- Names -----------------------------------------------------------------------------------

void TDoc::MakeNewDocName(std::string& Name) {
    TOpenDocList& Shell = OpenDocList();
    const std::string Folder = GetDefaultDocFolder();
    const std::string Ext = Shell.FormatExtension(FormatCode);
    int32_t& Index = Options.NewDoc.NewDoc_Index;
    // The number of tries is bounded: names with three digits run out after 999.
    for (int32_t T = 0; T < 1000; ++T) {
        char Digits[24];
        // The first 50 tries use the stored index as two digits, such as 07, and later ones use
        // the try number, 050 to 999. Index is a reference into Options, so the next call carries
        // on from there.
        if (T < 50) {
            const int32_t V = std::clamp(Index, 0, 99);
            std::snprintf(Digits, sizeof Digits, "%d%d", V / 10, V % 10);
        } else {
            std::snprintf(Digits, sizeof Digits, "%03d", T);
        }
        Index = Index == 99 ? 1 : Index + 1;
        Name = Folder + "Doc" + Digits + "." + Ext;
        if (!Shell.IsDocOpen(Name)) return;
    }
}

void TDoc::SuggestName(const std::string& Default, bool AsTitle, std::string& Name) {
    // The sentence is read as UTF-16: names and titles hold every character of the text
    // (Greek, Cyrillic, accented letters), not only what the program's 8-bit code page has.
    WideString Text;
    for (int32_t p = 0; p <= StoryLastPar(stBody) && p < ParCount(); ++p) {
        // A paragraph needs more than one character to offer a sentence; only the first sentence
        // of each is tried.
        if (Par(p).CharCount() < 2) continue;
        TDocPos Start;
        MakePos(p, 0, Start);
        TDocRange Sentence;
        GetSentenceRange(Start, Sentence);
        if (IsRangeEmpty(Sentence)) continue;
        GetRangeTextW(Sentence, false, Text);
        // Closing punctuation is dropped, so "Hello world..." gives "Hello world". A sentence made
        // only of such marks becomes empty and the search moves on to the next paragraph.
        while (!Text.empty() && (Text.back() == u'!' || Text.back() == u'.' || Text.back() == u'?'))
            Text.pop_back();
        if (!Text.empty()) break;
    }
    Name = CleanSuggestedName(Text, Default, AsTitle);
}

std::string CleanSuggestedName(const WideString& Text, const std::string& Default, bool AsTitle) {
    auto Clean = [AsTitle](WideString S) {
        // The characters a file name may not hold, and the typographic quotes.
        static const std::u16string_view Forbidden = u"\"*/:<>?[\\]{|}\u201E\u201C\u201D\u00AB\u00BB";
        // Control characters become spaces in both uses, the forbidden ones only in file names.
        // Inner spaces are not merged: "a/b" gives "a b", and only the ends are trimmed.
        for (char16_t& c : S)
            if (c < 32 || (!AsTitle && Forbidden.find(c) != std::u16string_view::npos)) c = u' ';
        const size_t a = S.find_first_not_of(u' ');
        if (a == WideString::npos) return WideString();
        const size_t z = S.find_last_not_of(u' ');
        return S.substr(a, z - a + 1);
    };
    WideString Name = Clean(Text);
    if (Name.empty()) return Default;
    if (AsTitle) return platform::WideToUtf8(Name);
    if (Name.size() > 100) {
        // 100 characters; a surrogate pair is not cut in two.
        size_t Cut = 100;
        // If unit 99 is the first half of a pair, the cut moves to 99 and drops the whole
        // character. Cleaning again removes a space that the cut may leave at the end.
        if (Name[Cut - 1] >= 0xD800 && Name[Cut - 1] <= 0xDBFF) --Cut;
        Name = Clean(Name.substr(0, Cut));
    }
    // The extension comes from Default and is added after the cut, so the 100 does not include it.
    // An empty name returned Default whole, and a title gets no extension.
    const std::string Ext = std::filesystem::path(Default).extension().string();
    return platform::WideToUtf8(Name) + Ext;
}

} // namespace mv
