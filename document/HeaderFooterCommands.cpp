// Header and footer editing in place on a page of the Print Layout view, the Insert Page
// Numbers command and the page numbering of sections (opcode 46 with its follow-up, which
// brings the page fields of the sections up to date).
#include "document/HeaderFooterCommands.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/FieldResults.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/SectionSteps.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Services.h"
#include "document/TextSteps.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"

namespace mv {

const char* const NonEmptyHeaderFooterWarning =
    "This document contains one or more nonempty headers or footers. Page numbers cannot be "
    "inserted automatically in the existing headers/footers because this might affect the "
    "current contents of these headers or footers badly.\r\rTo insert a page number, please\r\r"
    " a) activate the \"View | Header and Footer\" mode,\r"
    " b) place the caret within the target header or footer,\r"
    " c) use the \"Insert Page Number\" button from the \"Header/Footer\" toolbar.";

namespace {

// Areas 0, 1 and 4 are headers, 2, 3 and 5 footers.
constexpr std::array<int, 3> HfHeaderSlots = {0, 1, 4};
constexpr std::array<int, 3> HfFooterSlots = {2, 3, 5};

bool HfIsHeaderSlot(int Slot) {
    return Slot == 0 || Slot == 1 || Slot == 4;
}

// The whole paragraphs of an area; false when its marks are not in the text.
bool HfAreaRange(TDoc& Doc, const TField* Area, TDocRange& R) {
    int32_t First, Last;
    if (!Area || !Doc.FindFieldParSpan(Area, First, Last)) return false;
    MakeRange(First, 0, Last, Doc.Par(Last).CharCount(), R);
    return true;
}

// The slot an area has in the section that owns it; -1 when no section owns it.
int HfSlotOfArea(const TDoc& Doc, const TField* Area) {
    for (const auto& S : Doc.Sections)
        for (int k = 0; k < 6; ++k)
            if (Area && S->HeaderFooterAreas[size_t(k)] == Area) return k;
    return -1;
}

TSection* HfFirstSection(TDoc& Doc) {
    if (!Doc.SectionsByStart.empty()) return Doc.SectionsByStart.front();
    return Doc.Sections.empty() ? nullptr : Doc.Sections.front().get();
}

// An operation a command opens itself, bracketed by a sensitive operation. Finish closes it
// the way header/footer commands do: an empty one is freed; otherwise caret and selection as
// they were when it opened go to the pending update, the document is updated (no scrolling to
// the caret) and the operation is recorded.
class THfOwnOperation {
public:
    THfOwnOperation(TDoc& Doc, uint8_t Kind)
        : Doc(Doc), SavedCaret(Doc.Caret), Sensitive(Doc),
          Op(std::make_unique<TOperation>(&Doc, Kind)), Open(Doc, Op.get()) {
        SavedSelection.Assign(*Doc.Selection);
    }

    TOperation* Get() { return Op.get(); }

    // BeforeClose runs while the operation is still open, when it is not empty. True when the
    // operation was recorded.
    template <class F> bool Finish(F&& BeforeClose) {
        Sensitive.End();
        if (Op->IsEmpty()) {
            Open.Close();
            Op.reset();
            Doc.PendingUpdate->Clear();
            Doc.StepUpdate->Clear();
            return false;
        }
        BeforeClose();
        Open.Close();
        Doc.StepUpdate->Caret = SavedCaret;
        Doc.StepUpdate->Selection->Assign(SavedSelection);
        Doc.MergePendingUpdate();
        Op->Finish();
        {
            TFlagScope NoScroll(Doc, dfNoScrollToCaret);
            Doc.UpdateAfterEdit();
        }
        if (Doc.Flag(dfNoWindow)) {
            Op.reset();
            return false;
        }
        Doc.RecordOperation(std::move(Op));
        return true;
    }
    bool Finish() {
        return Finish([] {});
    }

private:
    TDoc& Doc;
    TDocPos SavedCaret;
    TCompoundFragment SavedSelection;
    TSensitiveOpScope Sensitive;
    std::unique_ptr<TOperation> Op;
    TOperationScope Open;
};

// Print Layout as the view command sets it: the mode becomes the default of new documents,
// the window lays itself out again (the vertical ruler, the zoom), every line is laid out anew
// and the interface shows the mode at once.
void HfSwitchToPrintLayout(TDoc& Doc) {
    Doc.ViewMode = vmPrintLayout;
    Options.NewDoc.ViewMode = vmPrintLayout;
    {
        TFlagScope Flags(Doc, {dfStoreScrollOnly, dfNoFitArrange, dfNoZoomRepaint});
        if (TDocWindow* W = Doc.Window()) W->RefreshLayout();
    }
    LineBuilding().ReformatAll(Doc);
    MainWindowRefresh().UpdateUI();
}

// The start of the first line that page PageIndex shows; false when it shows none.
bool HfFirstLineOfPage(TDoc& Doc, int32_t PageIndex, int32_t& ParIndex, int32_t& Char) {
    TPagination& Layout = Pagination();
    ParIndex = Layout.FirstBodyParOfPage(Doc, PageIndex);
    if (ParIndex < 0 || ParIndex >= Doc.ParCount()) return false;
    Char = 0;
    for (const auto& L : Doc.Par(ParIndex).Lines)
        if (L->Page && Layout.PageIndexOf(Doc, L->Page) == PageIndex) {
            Char = L->FirstChar;
            break;
        }
    return true;
}

// The paragraph-stream text of a new empty area: its start mark, a paragraph mark and its
// end mark, as one paragraph.
void HfEmptyAreaText(TField* Area, TMemory& Text) {
    AppendControlRecord(Text, rcFieldStart, int32_t(Area->Handle()));
    AppendControlRecord(Text, rcSpecialChar, scParMark);
    AppendControlRecord(Text, rcFieldEnd, int32_t(Area->Handle()));
    Text.AppendByte(StreamParEnd);
    AppendStreamParFormat(Text, DefaultParFormat);
}

// A new empty area for Slot at the start of the header/footer story, in its built-in
// header or footer style (inside an open operation).
TField* HfInsertEmptyArea(TDoc& Doc, int Slot) {
    THeldObjects Objects;
    auto NewArea = std::make_unique<TField>();
    NewArea->Kind = fkHeaderFooter;
    TField* Area = NewArea.get();
    Objects.Fields.push_back(std::move(NewArea));
    TMemory Text;
    HfEmptyAreaText(Area, Text);
    TDocPos At;
    MakePos(Doc.StoryFirstPar(stHeadersFooters), 0, At);
    Doc.UpdateInsertFormat(At, true);
    {
        TFlagScope Lift(Doc, dfLiftStoryMarks);
        Doc.InsertText(Text, At, 1, stHeadersFooters, efOwnFormats, &Objects);
    }
    TDocRange R;
    const int32_t Style =
        Doc.Styles ? Doc.Styles->IndexOfBuiltIn(HfIsHeaderSlot(Slot) ? bsHeader : bsFooter) : -1;
    if (Style >= 0 && HfAreaRange(Doc, Area, R))
        Doc.ApplyStyle(nullptr, &R, Style, true, nullptr, nullptr);
    return Area;
}

// Every empty slot of Areas gets a new empty area.
void HfInsertMissingAreas(TDoc& Doc, std::array<TField*, 6>& Areas) {
    for (int k = 5; k >= 0; --k)
        if (!Areas[size_t(k)]) Areas[size_t(k)] = HfInsertEmptyArea(Doc, k);
}

// Recomputes the fields of the edited area for its page, outside the undo history.
void HfUpdateAreaFields(TDoc& Doc, const TDocRange& R) {
    TOperationScope Unrecorded(Doc, nullptr);
    TPostActionsScope Nested(Doc);
    Doc.UpdateFields(R, UpdatableFieldTypes());
}

// A paragraph that holds only its mark, or exactly one PAGE field up to its mark.
bool HfParIsEmptyOrPageNumber(TDoc& Doc, int32_t ParIndex) {
    const int32_t Count = Doc.Par(ParIndex).CharCount();
    if (Count <= 1) return true;
    Doc.UpdateFieldPositions();
    for (const auto& F : Doc.Fields) {
        if (F->Kind != fkField || F->FieldType != ftPage) continue;
        const TDocRange& R = F->Range;
        if (R.From.Par == ParIndex && R.From.Char == 0 && R.To.Par == ParIndex &&
            R.To.Char == Count - 1)
            return true;
    }
    return false;
}

} // namespace

// ---- Entering and leaving header/footer editing ---------------------------------------------

void TDoc::ToggleHeaderFooter(TField* Field, int32_t PageIndex, const TDocPos* ReturnPos) {

    if (EditedHeaderFooter) {
        {
            TFlagScope NoRepaint(*this, dfNoSelectionRepaint);
            ClearSelection(0);
        }
        Pagination().RemoveHeaderFooterLines(*this, EditedHeaderFooterPage);
        EditedHeaderFooter = nullptr;
        ProofingServices().RestartBackgroundSpellcheck(*this);
        if (ReturnPos && ReturnPos->Par != NotSet) HeaderFooterReturnCaret = *ReturnPos;
        const TDocPos Back = HeaderFooterReturnCaret;
        if (ParCount() > 0) SetCaretAt(Back.Par, Back.Char, Back.Line, 0);
        PagePainting().RepaintView(*this);
        MainWindowRefresh().RequestUpdateUI();
        MainWindowRefresh().MarkHeaderFooterToolbar();
        return;
    }

    // 1. The caret to come back to; on the page to edit meanwhile.
    HeaderFooterReturnCaret = Caret;
    if (Field && Caret.Page != PageIndex) {
        int32_t P, C;
        if (HfFirstLineOfPage(*this, PageIndex, P, C)) {
            TFlagScope NoScroll(*this, dfNoScrollToCaret);
            SetCaretAt(P, C, 0x7FFFFFFF, 0);
        }
    }
    // 2. Print Layout view.
    if (PageViewState().IsPrintPreview(*this)) CommandSink().ExecuteCommand(cmPrintPreview);
    if (ViewMode != vmPrintLayout) {
        HfSwitchToPrintLayout(*this);
        Pagination().PaginateAll(*this);
    }

    // 3.-5. The styles and the missing areas of the first section, as one operation. Empty
    // areas change nothing the user wrote: a document unchanged before stays unchanged.
    const bool WasUnchanged = !Modified && UndoIndex == SavedUndoIndex;
    if (TSection* First = HfFirstSection(*this)) {
        THfOwnOperation Own(*this, HeaderFooterAreasKind);
        EnsureHeaderFooterStyles();
        std::array<TField*, 6> Areas = First->HeaderFooterAreas;
        HfInsertMissingAreas(*this, Areas);
        const bool Recorded = Own.Finish([&] {
            if (Areas != First->HeaderFooterAreas) ChangeSectHeaders(First, Areas);
        });
        if (Recorded && WasUnchanged) {
            SavedUndoIndex = UndoIndex;
            SetModified(false);
        }
    }

    // 6.
    EditHeaderFooter(Field, PageIndex);
}

TField* CreateSectionArea(TDoc& Doc, TSection* Section, int Slot) {
    if (!Section || Slot < 0 || Slot > 5 || Section->HeaderFooterAreas[size_t(Slot)])
        return nullptr;
    TSection* First = HfFirstSection(Doc);
    if (!First) return nullptr;
    THfOwnOperation Own(Doc, okFormatSections);
    Doc.EnsureHeaderFooterStyles();
    std::array<TField*, 6> Areas = Section->HeaderFooterAreas;
    TField* Made = Areas[size_t(Slot)] = HfInsertEmptyArea(Doc, Slot);
    // The first section holds all six areas whenever any section has one of its own.
    std::array<TField*, 6> FirstAreas = First == Section ? Areas : First->HeaderFooterAreas;
    HfInsertMissingAreas(Doc, FirstAreas);
    Own.Finish([&] {
        if (First != Section) Doc.ChangeSectHeaders(Section, Areas);
        Doc.ChangeSectHeaders(First, FirstAreas);
    });
    return Made;
}

bool DeleteSectionArea(TDoc& Doc, TSection* Section, int Slot) {
    if (!Section || Slot < 0 || Slot > 5) return false;
    TField* Area = Section->HeaderFooterAreas[size_t(Slot)];
    if (!Area) return false;
    THfOwnOperation Own(Doc, okFormatSections);
    std::array<TField*, 6> Areas = Section->HeaderFooterAreas;
    Areas[size_t(Slot)] = nullptr;
    Doc.ChangeSectHeaders(Section, Areas);
    DeleteFieldParagraphs(Doc, Area);
    Own.Finish();
    return true;
}

void TDoc::EditHeaderFooter(TField* Field, int32_t PageIndex) {
    TMainWindowRefresh& Shell = MainWindowRefresh();

    Shell.CloseGoToWindow();
    Shell.CloseOverusedWordsWindow();
    {
        TFlagScope NoRepaint(*this, dfNoSelectionRepaint);
        ClearSelection(0);
    }
    if (EditedHeaderFooter) Pagination().RemoveHeaderFooterLines(*this, EditedHeaderFooterPage);

    if (!Field) {
        PageIndex = Caret.Page;
        TField* Header = nullptr;
        TField* Footer = nullptr;
        Pagination().GetPageAreas(*this, PageIndex, Header, Footer);
        Field = Header ? Header : Footer;
    }
    if (!Field) {
        // The page shows no area at all: nothing can be edited.
        EditedHeaderFooter = nullptr;
        Shell.RequestUpdateUI();
        Shell.MarkHeaderFooterToolbar();
        return;
    }
    PageIndex = std::max(0, PageIndex);
    // The page is built before its fields are computed for it.
    if (PageIndex >= Pagination().PageCount(*this))
        Pagination().Paginate(*this, std::max(0, Pagination().PageCount(*this) - 1), PageIndex, 0);

    EditedHeaderFooter = Field;
    EditedHeaderFooterPage = PageIndex;
    TDocRange R;
    if (HfAreaRange(*this, Field, R)) {
        const TDocPos Kept = Caret;
        SetFlag(dfHeaderFooterPage);
        {
            TFieldsPageScope ForPage(*this, PageIndex + 1,
                                     Pagination().SectionOfPage(*this, PageIndex));
            HfUpdateAreaFields(*this, R);
        }
        Caret = Kept;
        ClearFlag(dfHeaderFooterPage);
    }
    ProofingServices().RestartBackgroundSpellcheck(*this);

    Pagination().PlaceHeaderFooter(*this, EditedHeaderFooterPage, Field);
    if (HfAreaRange(*this, Field, R)) SetCaretAt(R.From.Par, 0, 0, 0);
    PagePainting().RepaintView(*this);
    Shell.RequestUpdateUI();
    Shell.MarkHeaderFooterToolbar();
}

void TDoc::RefreshEditedHeaderFooter() {
    TPagination& Layout = Pagination();
    if (EditedHeaderFooter) {
        TField* Header = nullptr;
        TField* Footer = nullptr;
        const int32_t Page = EditedHeaderFooterPage;
        if (Page >= 0 && Page < Layout.PageCount(*this))
            Layout.GetPageAreas(*this, Page, Header, Footer);
        TDocRange Before;
        if ((Header != EditedHeaderFooter && Footer != EditedHeaderFooter) ||
            !HfAreaRange(*this, EditedHeaderFooter, Before)) {
            EditedHeaderFooter = nullptr;
        } else {
            const TDocPos Kept = Caret;
            SetFlag(dfHeaderFooterPage);
            {
                TFlagScope NoRestart(*this, dfNoSpellRestart);
                {
                    TFieldsPageScope ForPage(*this, Page + 1, Layout.SectionOfPage(*this, Page));
                    HfUpdateAreaFields(*this, Before);
                }
                TDocRange After;
                HfAreaRange(*this, EditedHeaderFooter, After);
                if (ComparePos(Before.From, After.From) == 0 &&
                    ComparePos(Before.To, After.To) == 0) {
                    Caret = Kept;
                } else if (Kept.Par < After.From.Par || Kept.Par > After.To.Par) {
                    MakePos(After.From.Par, 0, Caret);
                }
                ClearSelection(0);
            }
            ClearFlag(dfHeaderFooterPage);
            Layout.PlaceHeaderFooter(*this, Page, EditedHeaderFooter);
        }
    }
    MainWindowRefresh().RequestUpdateUI();
}

// ---- Insert Page Numbers -----------------------------------------------------------------------

void TDoc::InsertPageNumbers() {
    TPageNumOptions Settings = Options.PageNum;
    if (!UserPrompts().ShowPageNumbersDialog(Settings)) return;
    Options.PageNum = Settings;
    const bool Bottom = Settings.PageNumPos == 1;
    const int32_t Align = Settings.PageNumAlign;
    const std::array<int, 3>& Slots = Bottom ? HfFooterSlots : HfHeaderSlots;

    // 2. Headers or footers with other text than a page number are not touched.
    for (auto S = Sections.rbegin(); S != Sections.rend(); ++S)
        for (int k : Slots) {
            int32_t First, Last;
            if (!FindFieldParSpan((*S)->HeaderFooterAreas[size_t(k)], First, Last)) continue;
            for (int32_t p = First; p <= Last; ++p)
                if (!HfParIsEmptyOrPageNumber(*this, p)) {
                    ShowInfoMsg(NonEmptyHeaderFooterWarning);
                    return;
                }
        }

    // 3. Header/footer editing creates the missing areas.
    const uint32_t Serial = GetLastOperationSerial();
    if (!EditedHeaderFooter) CommandSink().ExecuteCommand(cmHeaderFooter);
    TSection* First = HfFirstSection(*this);
    if (!First) return;

    // Whatever ran since the command began joins the command's first operation, so that one
    // undo takes back the whole command.
    auto LinkToPrevious = [&](TOperation* Op) {
        if (GetLastOperationSerial() == Serial) return;
        if (TOperation* Prev = LastOperation()) Prev->Kind = PageNumbersKind;
        Op->UndoWithPrevious = 1;
    };

    // 4. Facing pages for inside and outside numbers, a different first page without a number
    // on it.
    {
        THfOwnOperation Own(*this, PageNumbersKind);
        LinkToPrevious(Own.Get());
        TPageSetup P = First->PageSetup;
        if (Align == 3 || Align == 4) P.DifferentOddEven = 1;
        if (!Settings.FirstPage) P.DifferentFirstPage = 1;
        TDocRange R;
        MakeRange(First->FirstPar, 0, First->LastPar, Par(First->LastPar).CharCount(), R);
        ChangePageSettings(P, R);
        Own.Finish();
    }

    // 5. The edited area switches to the chosen position.
    if (EditedHeaderFooter) {
        const int Slot = HfSlotOfArea(*this, EditedHeaderFooter);
        if (Slot >= 0 && HfIsHeaderSlot(Slot) == Bottom)
            CommandSink().ExecuteCommand(cmSwitchBetweenHeaderAndFooter);
    }

    // 6. The numbers.
    THfOwnOperation Own(*this, PageNumbersKind);
    LinkToPrevious(Own.Get());
    for (auto S = Sections.rbegin(); S != Sections.rend(); ++S)
        for (int k : Slots) {
            int32_t AreaFirst, AreaLast;
            if (!FindFieldParSpan((*S)->HeaderFooterAreas[size_t(k)], AreaFirst, AreaLast))
                continue;
            for (int32_t p = AreaLast; p >= AreaFirst; --p) {
                const int32_t Count = Par(p).CharCount();
                if (Count <= 1) continue;
                TDocPos From, To;
                MakePos(p, 0, From);
                MakePos(p, Count - 1, To);
                DeleteText(nullptr, From, To, 0);
            }
        }
    struct TNumberPlace {
        int Slot;
        int32_t Alignment;
    };
    std::vector<TNumberPlace> Places;
    const int Odd = Bottom ? 3 : 1, Even = Bottom ? 2 : 0, FirstPage = Bottom ? 5 : 4;
    if (Align == 3) {
        Places = {{Odd, 0}, {Even, 2}};
    } else if (Align == 4) {
        Places = {{Odd, 2}, {Even, 0}};
    } else {
        Places = {{Odd, Align}, {Even, Align}};
        if (Settings.FirstPage) Places.push_back({FirstPage, Align});
    }
    // Every section's areas of those places get a number: a section with areas of its own
    // would otherwise lose the numbers just deleted from them.
    std::vector<TSection*> Owners;
    for (const auto& S : Sections)
        Owners.push_back(S.get());
    std::vector<TField*> Numbered;
    for (auto S = Owners.rbegin(); S != Owners.rend(); ++S)
        for (const TNumberPlace& N : Places) {
            TField* Area = (*S)->HeaderFooterAreas[size_t(N.Slot)];
            if (!Area || std::find(Numbered.begin(), Numbered.end(), Area) != Numbered.end())
                continue;
            Numbered.push_back(Area);
            TDocRange R;
            if (!HfAreaRange(*this, Area, R)) continue;
            SetCaretAt(R.From.Par, 0, 0, 0);
            UpdateInsertFormat(Caret, true);
            UpdateCurrentFormat();
            TField* PageField = nullptr;
            InsertFieldOfType(ftPage, "", PageField);
            TParFormat F;
            ResetParFormat(F);
            F.Alignment = N.Alignment;
            if (HfAreaRange(*this, Area, R)) FormatParagraphs(nullptr, &R, F);
        }
    Own.Finish();
}

// ---- Opcode 46: page numbering of sections ------------------------------------------------------

namespace {

// The sections whose page numbering opcode 46 changes, and whose page fields its follow-up
// brings up to date: the section of the page being edited, else those of the first selected
// range, else the caret's.
bool HfPageNumberSections(TDoc& Doc, TDocRange& Range) {
    const TSection* First = nullptr;
    const TSection* Last = nullptr;
    if (Doc.EditedHeaderFooter) {
        First = Last = Pagination().SectionOfPage(Doc, Doc.EditedHeaderFooterPage);
    } else if (Doc.HasSelection()) {
        const TDocRange& R = *Doc.Selection->First();
        First = Doc.SectionOfPar(R.From.Par);
        Last = Doc.SectionOfPar(R.To.Par);
    } else {
        First = Last = Doc.SectionOfPar(Doc.Caret.Par);
    }
    if (!First || !Last) return false;
    const int32_t LastPar = std::min(Last->LastPar, Doc.ParCount() - 1);
    if (First->FirstPar < 0 || LastPar < First->FirstPar) return false;
    MakeRange(First->FirstPar, 0, LastPar, std::max(0, Doc.Par(LastPar).CharCount() - 1), Range);
    return true;
}

bool HfOpPageNumbers(TDoc& Doc, TOpCall& C) {
    const auto* Settings = std::any_cast<TPageNumberSettings>(&C.Args.Get<std::any>(0));
    if (!Settings) return false;
    Doc.FormatPageNumbers(*Settings);
    return true;
}

} // namespace

void TDoc::FormatPageNumbers(const TPageNumberSettings& Settings) {
    TDocRange Range;
    if (!HfPageNumberSections(*this, Range)) return;
    auto Step =
        std::make_unique<TFormatPageNumberOperation>(this, Range, Settings.Format, Settings.Start);
    Step->Redo();
    AddSubOperation(std::move(Step));
    StepUpdate->Caret = Caret;
    StepUpdate->Selection->Clear();
    MergePendingUpdate();
}

void RegisterHeaderFooterMethods(TOpMethodTable& Table) {
    Table[opPageNumbers] = &HfOpPageNumbers;
}

void PageNumbersFollowUp(TDoc& Doc, TOpCall& /*Call*/) {
    TDocRange Range;
    if (!HfPageNumberSections(Doc, Range)) return;
    TFieldTypeSet Types;
    Types.set(ftPage);
    Types.set(ftPageRef);
    PerformLinked(Doc, opUpdateFields, PageNumbersKind, TOpArgs{std::monostate{}, Range, Types});
}

} // namespace mv
