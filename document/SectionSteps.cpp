/*
 * Carries out undoable changes to section settings. Most steps hold the values to put in and swap
 * them with the sections' present ones, so one call of Undo applies the change and the next takes
 * it back. The range-based steps look their sections up again through SectionsOfRange on each run
 * and pair them with their records by position, so the range must still map to the same sections
 * in the same order. Steps also tell the document from which paragraph on it has changed, or reset
 * its pages.
 */
#include "document/SectionSteps.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/Selection.h"
#include "document/Services.h"
#include "foundation/TabTables.h"

namespace mv {

// Compared field by field because the one-byte Restart leaves padding at the end of the struct,
// whose bytes a memory comparison would also see.
bool NoteSettingsEqual(const TNoteSettings& A, const TNoteSettings& B) {
    return A.Position == B.Position && A.NumberFormat == B.NumberFormat &&
           A.StartNumber == B.StartNumber && A.Restart == B.Restart;
}

void TSectionSettings::TakeFrom(const TSection& S) {
    Format = S.Format;
    PageSetup = S.PageSetup;
    Areas = S.HeaderFooterAreas;
    PageNumberFormat = S.PageNumberFormat;
    PageNumberStart = S.PageNumberStart;
    Footnotes = S.FootnoteSettings;
    Endnotes = S.EndnoteSettings;
}

// Writes everything TakeFrom read and leaves the section's number, paragraph bounds and handle
// alone, so settings can pass between sections without moving them.
void TSectionSettings::PutInto(TSection& S) const {
    S.Format = Format;
    S.PageSetup = PageSetup;
    S.HeaderFooterAreas = Areas;
    S.PageNumberFormat = PageNumberFormat;
    S.PageNumberStart = PageNumberStart;
    S.FootnoteSettings = Footnotes;
    S.EndnoteSettings = Endnotes;
}

// Each next section is the one holding the paragraph after the last section's end. With sections
// over paragraphs 0 to 4, 5 to 9 and 10 to 12, a range from paragraph 3 to 7 gives the first two.
// A start outside the document is clamped, and an empty document gives an empty list.
std::vector<TSection*> SectionsOfRange(TDoc& Doc, const TDocRange& Range) {
    std::vector<TSection*> Result;
    if (Doc.ParCount() == 0) return Result;
    const int32_t LastBody = Doc.StoryCounts[stBody] - 1;
    TSection* S = Doc.SectionOfPar(std::clamp(Range.From.Par, 0, Doc.ParCount() - 1));
    while (S) {
        Result.push_back(S);
        // A range in another story ends in the section its start maps to.
        if (S->LastPar >= Range.To.Par || S->LastPar >= LastBody) break;
        TSection* Next = Doc.SectionOfPar(S->LastPar + 1);
        // Meeting a section already in the list ends the walk; with paragraph bounds that are out
        // of date it could otherwise go round for ever.
        if (Next == S || std::find(Result.begin(), Result.end(), Next) != Result.end()) break;
        S = Next;
    }
    return Result;
}

// Returns a reference so that the caller can swap the value in place. Any item above 4 lands on
// the footer distance, so callers must keep to 0 to 5, as the page-setup step does with its test
// against ppOrientation.
int32_t& PageParamsValue(TPageSetup& P, uint8_t Item) {
    switch (Item) {
    case ppLeftMargin:
        return P.LeftMargin;
    case ppRightMargin:
        return P.RightMargin;
    case ppTopMargin:
        return P.TopMargin;
    case ppBottomMargin:
        return P.BottomMargin;
    case ppHeaderDistance:
        return P.HeaderDistance;
    default:
        return P.FooterDistance;
    }
}

namespace {

void NotifySectionsPanel() {
    MainWindowRefresh().RefreshSectionsPanel();
}

// The first paragraph of the first section a step works on (0 when there is none).
int32_t FirstParOfSections(const std::vector<TSection*>& Sections) {
    return Sections.empty() ? 0 : std::max(0, Sections.front()->FirstPar);
}

bool FieldIsSet(int32_t V) {
    return V != NotSet;
}

} // namespace

// ---- Page setup --------------------------------------------------------------------------------

void TChangePageParamsOperation::Undo() {
    const std::vector<TSection*> Sections = SectionsOfRange(*Doc, Range);
    const size_t n = std::min(Sections.size(), Records.size());
    if (n == 0) return;
    // Mirror margins and different odd and even pages hold for the whole document: the
    // values the first record held before this call.
    const uint8_t Mirror = Records[0].MirrorMargins;
    const uint8_t OddEven = Records[0].DifferentOddEven;
    TFlagScope Held(*Doc);
    Held.Off(dfReady);
    Held.On(dfNoZoomRepaint);
    Held.On(dfNoWindowUpdates);
    for (size_t i = n; i-- > 0;) {
        TPageSetup& Own = Sections[i]->PageSetup;
        switch (Item) {
        case ppWhole:
            std::swap(Own, Records[i]);
            break;
        case ppOrientation:
            // Undo puts back the exact page setup of before, even an inconsistent one.
            if (Doc->Flag(dfUndoRunning)) {
                Own = Records[i];
            } else {
                // The old setup is saved before anything is turned, since the undo branch copies
                // it back. A portrait page of 12240 by 15840 becomes 15840 by 12240 with the
                // orientation byte set to 1; a portrait page already wider than tall keeps its
                // sizes and only the byte changes.
                Records[i] = Own;
                if ((!Own.Landscape() && Own.PageWidth < Own.PageHeight) ||
                    (Own.Landscape() && Own.PageHeight < Own.PageWidth))
                    std::swap(Own.PageWidth, Own.PageHeight);
                Own.Orientation =
                    int32_t((uint32_t(Own.Orientation) & ~0xFFu) | (Own.Landscape() ? 0u : 1u));
            }
            break;
        default:
            if (Item < ppOrientation)
                std::swap(PageParamsValue(Own, Item), PageParamsValue(Records[i], Item));
            break;
        }
    }
    Doc->UpdatePageMetrics();
    Pagination().ResetPages(*Doc);
    if (TabManager) TabManager->ResetEffective();
    PageViewState().ReapplyZoom(*Doc);
    Held.Close();
    Doc->SetFlag(dfSectionBoundsStale);
    Doc->SetFlag(dfColumnWidthsStale);
    if (Item == ppWhole)
        for (auto& S : Doc->Sections) {
            S->PageSetup.MirrorMargins = Mirror;
            S->PageSetup.DifferentOddEven = OddEven;
        }
    Doc->StepUpdate->FullUpdate = 1;
    Doc->StepUpdate->Selection->Assign(*Doc->Selection);
    Doc->StepUpdate->Caret = Doc->Caret;
    Doc->MergePendingUpdate();
}

// ---- Section format ----------------------------------------------------------------------------

TFormatSectOperation::TFormatSectOperation(TDoc* Doc, const TDocRange& Range,
                                           const TSectionFormat& Request)
    : TSubOperation(Doc), Range(Range) {
    for (TSection* S : SectionsOfRange(*Doc, Range)) {
        // Widths are worked out from the page setup of the run the section belongs to, which may
        // be another section's; its own serves when no run is found.
        const TSection* Run = Doc->PageSetupSectionOfPar(S->FirstPar);
        const TPageSetup& Page = Run ? Run->PageSetup : S->PageSetup;
        // A set column count makes the request the base, its column entries included. Without one
        // the section's own format is the base, and only equal columns, the line between and the
        // break kind can still replace parts of it.
        const bool NewCount = FieldIsSet(Request.ColumnCount);
        TSectionFormat R = NewCount ? Request : S->Format;
        if (NewCount && !FieldIsSet(Request.ColumnSpacing))
            R.ColumnSpacing = S->Format.ColumnSpacing;
        const bool OwnEqual = S->Format.EqualColumns != 0;
        if (!FieldIsSet(Request.EqualColumns)) {
            R.EqualColumns = S->Format.EqualColumns;
        } else if (Request.EqualColumns == -1) {
            // Equal columns stay equal where they are; anything else gets the widths that
            // equal columns would have, written out.
            if (S->Format.ColumnCount > 1 && OwnEqual) {
                R.EqualColumns = 1;
            } else {
                R.EqualColumns = 0;
                // With a text width of 9360, two columns and a spacing of 720, each column is
                // stored as 4320 wide with 720 after it. A single column gets no entry written.
                FillColumnWidths(R, Page);
            }
        } else {
            R.EqualColumns = Request.EqualColumns;
            // Turning equal widths off without a new count writes out the widths the columns have
            // now, so the layout stays as it was; with a new count the widths in the request are
            // used.
            if (!NewCount && Request.EqualColumns == 0 && OwnEqual) FillColumnWidths(R, Page);
        }
        R.LineBetween =
            FieldIsSet(Request.LineBetween) ? Request.LineBetween : S->Format.LineBetween;
        if (!FieldIsSet(Request.BreakKind) || (uint32_t(Request.BreakKind) & 0xFFu) == 0xFFu)
            R.BreakKind = S->Format.BreakKind;
        else
            R.BreakKind = Request.BreakKind;
        Records.push_back(R);
    }
}

void TFormatSectOperation::Undo() {
    const std::vector<TSection*> Sections = SectionsOfRange(*Doc, Range);
    Doc->MarkChangedFrom(FirstParOfSections(Sections));
    const size_t n = std::min(Sections.size(), Records.size());
    for (size_t i = 0; i < n; ++i)
        std::swap(Sections[i]->Format, Records[i]);
    NotifySectionsPanel();
}

// ---- Whole settings of two sections ------------------------------------------------------------

void TExchangeSectFormattingOperation::Undo() {
    Doc->MarkChangedFrom(0);
    TSectionSettings X, Y;
    // Both settings are read before either section is written; copying straight from one to the
    // other would lose the first one's values. As the exchange is symmetric, a second call
    // restores both.
    X.TakeFrom(*A);
    Y.TakeFrom(*B);
    Y.PutInto(*A);
    X.PutInto(*B);
}

// Saves the target anew on each run, so Undo brings back what stood there just before. The bounds
// are updated first because the two FirstPar values decide where the change begins.
void TAssignSectOperation::Redo() {
    Doc->UpdateSectionBounds();
    Doc->MarkChangedFrom(std::max(0, std::min(Target->FirstPar, Source->FirstPar)));
    Saved.TakeFrom(*Target);
    TSectionSettings From;
    From.TakeFrom(*Source);
    From.PutInto(*Target);
}

// Needs a Redo before it: until then Saved holds the defaults of TSectionSettings, not the
// target's values.
void TAssignSectOperation::Undo() {
    Doc->UpdateSectionBounds();
    Doc->MarkChangedFrom(std::max(0, std::min(Target->FirstPar, Source->FirstPar)));
    Saved.PutInto(*Target);
}

// ---- Notes -------------------------------------------------------------------------------------

TFormatNotesOperation::TFormatNotesOperation(TDoc* Doc, const TDocRange& Range,
                                             const TNoteSettings& NewFootnotes,
                                             const TNoteSettings& NewEndnotes,
                                             const TCharFormat& FootnoteMark,
                                             const TCharFormat& EndnoteMark)
    : TSubOperation(Doc), FootnoteMark(FootnoteMark), EndnoteMark(EndnoteMark), Range(Range) {
    // The sections of the range all start with the same requested settings; after the first
    // exchange the entries hold the sections' former ones, which may differ from each other.
    const size_t n = SectionsOfRange(*Doc, Range).size();
    Footnotes.assign(n, NewFootnotes);
    Endnotes.assign(n, NewEndnotes);
}

void TFormatNotesOperation::Undo() {
    Changed = 0;
    const std::vector<TSection*> Sections = SectionsOfRange(*Doc, Range);
    const size_t n = std::min({Sections.size(), Footnotes.size(), Endnotes.size()});
    int32_t EndnotePosition = 0;
    for (size_t i = 0; i < n; ++i) {
        TSection& S = *Sections[i];
        // A section that already matches its record can be passed over, since swapping equal
        // values would change nothing, and it does not count towards Changed.
        if (NoteSettingsEqual(S.FootnoteSettings, Footnotes[i]) &&
            NoteSettingsEqual(S.EndnoteSettings, Endnotes[i]))
            continue;
        std::swap(S.FootnoteSettings, Footnotes[i]);
        std::swap(S.EndnoteSettings, Endnotes[i]);
        EndnotePosition = S.EndnoteSettings.Position;
        Changed = 1;
    }
    if (Changed) {
        Doc->MarkChangedFrom(0);
        // The endnote position holds for the whole document.
        for (auto& S : Doc->Sections)
            S->EndnoteSettings.Position = EndnotePosition;
    }
    if (!CharFormatsEqual(Doc->FootnoteMarkFormat, FootnoteMark)) {
        std::swap(Doc->FootnoteMarkFormat, FootnoteMark);
        Changed = 1;
    }
    if (!CharFormatsEqual(Doc->EndnoteMarkFormat, EndnoteMark)) {
        std::swap(Doc->EndnoteMarkFormat, EndnoteMark);
        Changed = 1;
    }
    NotifySectionsPanel();
}

void TConvertNotesOperation::Undo() {
    for (size_t i = NoteTexts.size(); i-- > 0;) {
        TField* Text = NoteTexts[i];
        if (!Text) continue;
        Text->NoteKind ^= 1;
        if (!Text->NoteRef) continue;
        const TObjectHandle H = Text->NoteRef->Handle();
        // The reference mark is looked for in the body paragraphs by its field start; the
        // paragraph holding it is laid out again because the reference now belongs to the other
        // kind of note.
        for (int32_t p = 0; p < Doc->StoryCounts[stBody] && p < Doc->ParCount(); ++p) {
            bool Found = false;
            textwalk::ForEachFieldMark(Doc->Par(p), [&](int Code, TField* F, int32_t) {
                Found = Code == rcFieldStart && F && F->Handle() == H;
                return !Found;
            });
            if (Found) {
                Doc->Par(p).Relayout(false, 0);
                break;
            }
        }
    }
}

// ---- Header/footer areas, page numbers, breaks -------------------------------------------------

void TChangeSectHeadersOperation::Undo() {
    std::swap(Section->HeaderFooterAreas, Areas);
    // Bounds are refreshed before FirstPar is read, so the change is marked from the section's
    // present start.
    Doc->UpdateSectionBounds();
    Doc->MarkChangedFrom(std::max(0, Section->FirstPar));
    NotifySectionsPanel();
}

TFormatPageNumberOperation::TFormatPageNumberOperation(TDoc* Doc, const TDocRange& Range,
                                                       int32_t Format, int32_t Start)
    : TSubOperation(Doc), Range(Range) {
    Pairs.assign(SectionsOfRange(*Doc, Range).size(), {Format, Start});
}

void TFormatPageNumberOperation::Undo() {
    const std::vector<TSection*> Sections = SectionsOfRange(*Doc, Range);
    Doc->MarkChangedFrom(FirstParOfSections(Sections));
    const size_t n = std::min(Sections.size(), Pairs.size());
    for (size_t i = 0; i < n; ++i) {
        std::swap(Sections[i]->PageNumberFormat, Pairs[i].first);
        std::swap(Sections[i]->PageNumberStart, Pairs[i].second);
    }
    NotifySectionsPanel();
}

void TChangeSectBreakOperation::Undo() {
    if (Par < 0 || Par >= Doc->ParCount()) return;
    TSection* S = Doc->Par(Par).GetBreakSection();
    if (!S) return;
    const uint8_t Old = uint8_t(S->Format.Kind());
    // Only the first byte is replaced: 0x0102 with Kind 3 becomes 0x0103. Kind then takes the old
    // value, which makes the next call the reverse one.
    S->Format.BreakKind = int32_t((uint32_t(S->Format.BreakKind) & ~0xFFu) | Kind);
    const uint8_t New = Kind;
    Kind = Old;
    Doc->SetFlag(dfSectionBoundsStale);
    // A continuous break on either side changes the page-setup run from the section's start.
    if (Old != 0 && New != 0) {
        Doc->MarkChangedFrom(Par);
    } else {
        // For a section over paragraphs 10 to 20, going from next page to continuous marks from
        // 10, while next page to odd page marks from 20.
        const TSection* Holder = Doc->SectionOfPar(Par);
        Doc->MarkChangedFrom(Holder ? std::max(0, Holder->FirstPar) : Par);
    }
    NotifySectionsPanel();
}

} // namespace mv
