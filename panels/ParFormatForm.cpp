/*
 * Builds the paragraph format dialog and runs the commands that open it. Rec is the one record
 * behind all controls: DlgFormManagerSetDataToControls shows it and
 * DlgFormManagerGetDataFromControls reads the controls back into it. The first-line and
 * line-spacing lists have handlers of their own, which change Rec by the rules in ParFormatRules
 * and then show it again. FSetting and Manager->Active keep such a redisplay from being taken for
 * user input. The paragraph command compares the result with the format it started from, so an OK
 * without changes leaves the document alone.
 */
#include "panels/ParFormatForm.h"

#include <cstdlib>

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "docwindow/FindReplaceForm.h"
#include "foundation/CommandIds.h"
#include "foundation/FormatDescr.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "foundation/Units.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/DialogParts.h"
#include "panels/FontFormatRules.h"
#include "panels/PanelCommands.h"
#include "panels/ParFormatRules.h"
#include "panels/UiNames.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

// Points of a length in twips, in hundredths (the range of the spacing edits).
int32_t Pt100(int32_t Twips) {
    return TwipsToPt100(Twips);
}

} // namespace

TParFormatForm::TParFormatForm(TComponent* AOwner, const TParFormat& Format,
                               const TPageSetup& PageSetup, uint8_t Flags)
    : TRecordDlgForm(AOwner, Flags & pdAllowUndefined), Rec(Format),
      FixedOutlineLevel(Flags & pdFixedOutlineLevel) {
    SetCaption("Paragraph Format");
    SetClientSize(400, 330);
    // Margins wider than the page would give a negative width and so turn the ranges of the indent
    // edits upside down; the floor of 0 prevents that. A page of 12000 twips with margins of 1440
    // on both sides gives 9120.
    TextWidth = std::max(0, PageSetup.PageWidth - PageSetup.LeftMargin - PageSetup.RightMargin);
    PageHeight = std::max(0, PageSetup.PageHeight);

    auto Notify = [this](TObject* Sender) { Changed(Sender); };
    // The tag ties a control to its field in Rec. SetUndefined and the check box loops find the
    // field through it, so a control with a wrong tag would change another field.
    auto Tagged = [this](TControl* C, int32_t Field) { Tag(C, Field); };
    IndentsPage = AddPage("  Indents && Intervals  ", 384, 270);
    BreaksPage = AddPage("  Line && Page Breaks  ", 384, 270);

    auto MakeList = [&](TWinControl* Parent, int Left, int Top, int Width,
                        std::initializer_list<const char*> Items, int32_t Field) {
        auto* C = new TComboBox(this);
        C->SetParent(Parent);
        C->SetStyle(csDropDownList);
        C->SetBounds(Left, Top, Width, 22);
        for (const char* S : Items)
            C->Items().Add(S);
        C->OnChange = Notify;
        Tagged(C, Field);
        return C;
    };
    auto MakeEdit = [&](int Left, int Top, int32_t Min, int32_t Max, int32_t Step,
                        const std::string& Tail, int32_t Field) {
        auto* E = new TUpDownEdit(this);
        E->SetParent(IndentsPage);
        E->SetNrOfDigitsAfterSeparator(2);
        E->SetMin(Min);
        E->SetMax(Max);
        E->SetIncrement(Step);
        E->SetTailString(Tail);
        E->SetBounds(Left, Top, 90, 21);
        E->AttachUpDown();
        E->OnChange = Notify;
        Tagged(E, Field);
        return E;
    };

    AlignCmbBx = MakeList(IndentsPage, 100, 10, 110, {"Left", "Centered", "Right", "Justified"},
                          pfAlignment);
    AddDialogLabel(IndentsPage, "&Alignment:", 8, 13, AlignCmbBx);
    OutlineLvlCmbBx = MakeList(IndentsPage, 100, 38, 110, {"Body text"}, pfOutlineLevel);
    // Row 0 is "Body text" and row n is level n; the conversions between rows and OutlineLevel
    // depend on this order.
    for (int i = 1; i <= 9; ++i)
        OutlineLvlCmbBx->Items().Add("Level " + std::to_string(i));
    OutlineLvlCmbBx->SetDropDownCount(10);
    AddDialogLabel(IndentsPage, "&Outline level:", 8, 41, OutlineLvlCmbBx);

    const std::string Unit = GetUnitSuffix();
    const int32_t WidthUnits = TwipsToUnits(TextWidth);
    LIUpDnEdt = MakeEdit(100, 76, -WidthUnits, WidthUnits, 10, Unit, pfLeftIndent);
    AddDialogLabel(IndentsPage, "&Left:", 8, 79, LIUpDnEdt);
    RIUpDnEdt = MakeEdit(100, 104, -WidthUnits, WidthUnits, 10, Unit, pfRightIndent);
    AddDialogLabel(IndentsPage, "&Right:", 8, 107, RIUpDnEdt);
    FICmbBx = MakeList(IndentsPage, 210, 76, 80, {"(none)", "Indent", "Outdent"}, pfFirstIndent);
    AddDialogLabel(IndentsPage, "&First line:", 210, 60, FICmbBx);
    // Replaces the general handler set by MakeList: a new kind may also move the left indent,
    // which reading the controls one by one would not do.
    FICmbBx->OnChange = [this](TObject*) { FirstLineKindChanged(); };
    FIUpDnEdt = MakeEdit(290, 76, 0, WidthUnits, 10, Unit, pfFirstIndent);
    // Narrower than the others, so that its arrows stay on the page.
    FIUpDnEdt->SetWidth(70);
    FIUpDnEdt->OnChange = [this](TObject*) { FIChanged(); };

    const int32_t HeightPt = Pt100(PageHeight);
    // The spacing edits count in hundredths of a point, so the step of 100 is 1 pt. The minimum of
    // -100 leaves room for the value that stands for "Auto".
    SpaceBeforeUpDnEdt = MakeEdit(100, 140, -100, HeightPt, 100, " pt", pfSpaceBefore);
    AddDialogLabel(IndentsPage, "&Before:", 8, 143, SpaceBeforeUpDnEdt);
    SpaceAfterUpDnEdt = MakeEdit(100, 168, -100, HeightPt, 100, " pt", pfSpaceAfter);
    AddDialogLabel(IndentsPage, "Aft&er:", 8, 171, SpaceAfterUpDnEdt);
    for (TUpDownEdit* E : {SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt}) {
        E->OnParseValue = [](const AnsiString& Text, int32_t& Value) {
            return ParseAutoSpacing(Text, Value);
        };
    }
    LineSpacingCmbBx = MakeList(
        IndentsPage, 210, 140, 90,
        {"Single", "1.5 lines", "Double", "At least", "Exactly", "Multiple"}, pfLineSpacingRule);
    AddDialogLabel(IndentsPage, "Li&ne spacing:", 210, 124, LineSpacingCmbBx);
    LineSpacingCmbBx->OnChange = [this](TObject*) { LineSpacingKindChanged(); };
    LineSpacingValUpDnEdt = MakeEdit(300, 140, 10, 2000, 10, "", pfLineSpacing);
    LineSpacingValUpDnEdt->SetWidth(60);

    struct TCheckDef {
        TCheckBox** Box;
        const char* Caption;
        int32_t Field;
    };
    const TCheckDef Checks[] = {
        {&WidowOrphanChkBx, "&Widow/Orphan control", pfWidowControl},
        {&KeepWithNextChkBx, "Keep with ne&xt", pfKeepWithNext},
        {&KeepIntactChkBx, "&Keep lines together", pfKeepTogether},
        {&PageBreakChkBx, "&Page break before", pfPageBreakBefore},
        {&DontHyphChkBx, "Don't &hyphenate", pfNoHyphenation},
    };
    for (size_t i = 0; i < std::size(Checks); ++i) {
        auto* C = new TCheckBox(this);
        C->SetParent(BreaksPage);
        C->SetCaption(Checks[i].Caption);
        C->SetBounds(12, 14 + 24 * int(i), 250, 18);
        // The third state is needed when fields may stay not set, and also when the record arrives
        // with this field not set.
        C->SetAllowGrayed(AllowUndefined || Rec[Checks[i].Field] == NotSet);
        C->OnClick = Notify;
        Tagged(C, Checks[i].Field);
        *Checks[i].Box = C;
        FChecks.push_back(C);
    }
    for (TUpDownEdit* E : {LIUpDnEdt, RIUpDnEdt, FIUpDnEdt, SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt,
                           LineSpacingValUpDnEdt})
        Manager->AddValidationEdit(E);

    // The range and unit have to be in place before a value is set. 300 means 3.00 lines, the same
    // amount as the 720 twips that "Multiple" starts with.
    SetLinesMode(true);
    LineSpacingValUpDnEdt->SetValue(300);
    FinishRecordDialog(290);
}

void TParFormatForm::SetLinesMode(bool Lines) {
    // Changes the unit and the range but not the number, so the caller has to show a value that
    // fits the new mode afterwards.
    LinesMode = Lines;
    if (Lines) {
        LineSpacingValUpDnEdt->SetTailString("");
        LineSpacingValUpDnEdt->SetMin(10);
        LineSpacingValUpDnEdt->SetMax(2000);
    } else {
        LineSpacingValUpDnEdt->SetTailString(" pt");
        LineSpacingValUpDnEdt->SetMin(10);
        // A page height of 0 would put the maximum below the minimum of 10, so the maximum is held
        // at 10 or more.
        LineSpacingValUpDnEdt->SetMax(std::max<int32_t>(10, Pt100(PageHeight)));
    }
}

void TParFormatForm::DlgFormManagerGetDataFromControls(TObject* Sender) {
    Manager->CollectInvalidEdits();
    // The edit's value in twips through Convert, NotSet when empty with AllowUndefined, or
    // Keep.
    auto Read = [this](TValidationEdit* E, int32_t Keep, bool& Has) -> int32_t {
        Has = false;
        // An edit that is not included keeps its stored field, so its text does not reach Rec.
        if (!Manager->IsIncluded(E)) return Keep;
        if (E->TextW().empty()) return AllowUndefined ? NotSet : Keep;
        E->ReadValue();
        Has = true;
        // The number is still in the edit's own unit. Callers convert it when Has is true;
        // otherwise the result is Keep or NotSet, which must not be converted.
        return E->Value();
    };
    bool Has = false;
    // 1. Alignment and outline level.
    if (AlignCmbBx->ItemIndex() >= 0)
        Rec.Alignment = AlignCmbBx->ItemIndex();
    else if (AllowUndefined)
        Rec.Alignment = NotSet;
    if (!FixedOutlineLevel) {
        // Body text is stored as 9 and the levels count from 0, so row 0 gives 9 and row 3 ("Level
        // 3") gives 2.
        const int Row = OutlineLvlCmbBx->ItemIndex();
        if (Row >= 0)
            Rec.OutlineLevel = Row == 0 ? 9 : Row - 1;
        else if (AllowUndefined)
            Rec.OutlineLevel = NotSet;
    }
    // 2. First line (its list and edit have their own handlers).
    if (Sender == FIUpDnEdt && AllowUndefined && FIUpDnEdt->TextW().empty())
        Rec.FirstIndent = NotSet;
    // 3. Left and right.
    const int32_t Left = Read(LIUpDnEdt, NotSet, Has);
    // The edit shows the edge of the leftmost line, so the value goes through
    // StoreShownLeftIndent, which allows for an outdent. NotSet was passed as Keep, so the empty
    // text is tested again below to tell a cleared edit from one that was not read.
    if (Has)
        StoreShownLeftIndent(Rec, UnitsToTwips(Left));
    else if (Left == NotSet && AllowUndefined && LIUpDnEdt->TextW().empty())
        Rec.LeftIndent = NotSet;
    const int32_t Right = Read(RIUpDnEdt, Rec.RightIndent, Has);
    Rec.RightIndent = Has ? UnitsToTwips(Right) : Right;
    // 4. Before and after.
    const int32_t Before = Read(SpaceBeforeUpDnEdt, Rec.SpaceBefore, Has);
    Rec.SpaceBefore = Has ? SpacingFromPt100(Before) : Before;
    const int32_t After = Read(SpaceAfterUpDnEdt, Rec.SpaceAfter, Has);
    Rec.SpaceAfter = Has ? SpacingFromPt100(After) : After;
    // 5. Line spacing.
    if (Sender != LineSpacingCmbBx) {
        // Skipped when the list is the sender, because the edit then still holds the number of the
        // previous item. "Single", "1.5 lines" and "Double" show no number, so an empty edit
        // clears LineSpacing just when the edit itself is the sender; otherwise any other change
        // would wipe these settings.
        const int32_t V = Read(LineSpacingValUpDnEdt, NotSet, Has);
        if (Has)
            ReadLineSpacing(Rec, LineSpacingCmbBx->ItemIndex(), LinesMode, V);
        else if (V == NotSet && AllowUndefined && LineSpacingValUpDnEdt->TextW().empty() &&
                 Sender == LineSpacingValUpDnEdt)
            Rec.LineSpacing = NotSet;
    }
    // 6. The check boxes.
    for (TCheckBox* C : FChecks)
        Rec[int32_t(C->Tag())] = CheckStateValue(C->State());
}

void TParFormatForm::DlgFormManagerSetDataToControls() {
    // Setting the controls can fire their change handlers; the two flags make the list and
    // first-line handlers return at once. Manager->Active goes back to its earlier value at the
    // end, so a manager that was inactive stays inactive.
    FSetting = true;
    const bool WasActive = Manager->Active;
    Manager->Active = false;
    auto Show = [this](TValidationEdit* E, int32_t V) { ShowEditValue(*Manager, E, V); };
    AlignCmbBx->SetItemIndex(Rec.Alignment == NotSet ? -1 : Rec.Alignment);
    OutlineLvlCmbBx->SetEnabled(!FixedOutlineLevel);
    // The reverse of the mapping used when reading: 9 or more selects row 0, and a stored 2
    // selects row 3.
    OutlineLvlCmbBx->SetItemIndex(Rec.OutlineLevel == NotSet ? -1
                                  : Rec.OutlineLevel >= 9    ? 0
                                                             : Rec.OutlineLevel + 1);
    const int32_t Left = ShownLeftIndent(Rec);
    Show(LIUpDnEdt, Left == NotSet ? NotSet : TwipsToUnits(Left));
    FICmbBx->SetItemIndex(FirstLineKindOf(Rec));
    // The list already tells an indent from an outdent, so the edit shows the size without its
    // sign. A first-line indent of 0 is passed as NotSet, since "(none)" says it.
    Show(FIUpDnEdt, Rec.FirstIndent == NotSet || Rec.FirstIndent == 0
                        ? NotSet
                        : TwipsToUnits(std::abs(Rec.FirstIndent)));
    Show(RIUpDnEdt, Rec.RightIndent == NotSet ? NotSet : TwipsToUnits(Rec.RightIndent));
    for (auto [E, V] : {std::pair{SpaceBeforeUpDnEdt, Rec.SpaceBefore},
                        std::pair{SpaceAfterUpDnEdt, Rec.SpaceAfter}}) {
        // The branch for "Auto" writes to the edit directly, so the exclusion has to be tested
        // here; otherwise text being typed would be overwritten.
        if (!Manager->IsIncluded(E)) continue;
        if (V != NotSet && IsAutoSpacing(V)) {
            E->SetEmpty(false);
            E->SetValue(-100);
            // The text is set after the value so that the word stands in place of -1.00 pt.
            E->SetText("Auto");
        } else {
            Show(E, V == NotSet ? NotSet : Pt100(V));
        }
    }
    // The row the list shows now is read before it is changed. Without it, typing 1.50 under
    // "Multiple" would make the list jump to "1.5 lines" and take the number away.
    const TLineSpacingView View =
        ShowLineSpacing(Rec, LineSpacingCmbBx->ItemIndex() == lsiMultiple);
    LineSpacingCmbBx->SetItemIndex(View.Item);
    // The mode is switched before the value is shown because the range belongs to the mode: 30 pt
    // is 3000 hundredths, above the limit of 2000 for lines.
    if (View.LinesMode != LinesMode) SetLinesMode(View.LinesMode);
    Show(LineSpacingValUpDnEdt, View.HasValue ? View.Value : NotSet);
    for (TCheckBox* C : FChecks) {
        const int32_t State = FieldCheckState(Rec[int32_t(C->Tag())]);
        // A field can become not set after the form was built, through Paste or SetUndefined, so
        // the third state is allowed again here.
        if (State == CheckGrayed) C->SetAllowGrayed(true);
        C->SetState(TCheckBoxState(State));
    }
    PasteFrmtBtn->SetEnabled(ParFormatClipboard.Filled);
    Manager->Active = WasActive;
    FSetting = false;
}

void TParFormatForm::FirstLineKindChanged() {
    if (FSetting || !Manager->Active) return;
    // Rec is changed first and then shown. With an empty edit and a left indent of 0, choosing
    // "Outdent" stores -720 and a left indent of 720, and the "Left" edit still shows 0.
    ChangeFirstLineKind(Rec, FICmbBx->ItemIndex(), Manager->HasValue(FIUpDnEdt));
    // The edit may have been excluded earlier; it is included again so that the redisplay can
    // write the new size into it.
    Manager->IncludeControl(FIUpDnEdt);
    Manager->ExcludedControls.push_back(FICmbBx);
    DlgFormManagerSetDataToControls();
    Manager->IncludeControl(FICmbBx);
}

void TParFormatForm::FIChanged() {
    if (FSetting || !Manager->Active) return;
    // Holds off the manager while Rec and the list are brought in line with the typed text. It has
    // to be active again before the method ends, or later changes would be ignored.
    Manager->Active = false;
    if (FIUpDnEdt->TextW().empty()) {
        if (AllowUndefined) {
            Rec.FirstIndent = NotSet;
        } else {
            // Without undefined fields, an empty edit means no first-line indent. Going through
            // ChangeFirstLineSize also takes back the shift an outdent gave the left indent.
            ChangeFirstLineSize(Rec, flkNone, 0);
            FSetting = true;
            FICmbBx->SetItemIndex(flkNone);
            FSetting = false;
        }
    } else if (FIUpDnEdt->IsValid()) {
        // Text that is not valid yet, such as a number half typed, leaves Rec as it was.
        FIUpDnEdt->ReadValue();
        const int32_t Kind =
            ChangeFirstLineSize(Rec, FICmbBx->ItemIndex(), UnitsToTwips(FIUpDnEdt->Value()));
        FSetting = true;
        // A size typed under "(none)" turns the list to "Indent", and a size of 0 turns it back to
        // "(none)". FSetting stops FirstLineKindChanged from answering this.
        FICmbBx->SetItemIndex(Kind);
        FSetting = false;
    }
    Manager->Active = true;
    // The other edits follow (the left edge of an outdent moves).
    Manager->ExcludedControls.clear();
    // The edit in use is left out of the redisplay so that its text is not reformatted during
    // typing; it is included again afterwards.
    Manager->ExcludedControls.push_back(FIUpDnEdt);
    DlgFormManagerSetDataToControls();
    Manager->IncludeControl(FIUpDnEdt);
}

void TParFormatForm::LineSpacingKindChanged() {
    if (FSetting || !Manager->Active) return;
    // The preset replaces the former spacing, so a number typed for another item is not carried
    // over. "Exactly" stores -240 twips and the edit then shows 12.00 pt.
    ChooseLineSpacing(Rec, LineSpacingCmbBx->ItemIndex());
    Manager->IncludeControl(LineSpacingValUpDnEdt);
    Manager->ExcludedControls.push_back(LineSpacingCmbBx);
    DlgFormManagerSetDataToControls();
    Manager->IncludeControl(LineSpacingCmbBx);
}

void TParFormatForm::CopyClick() {
    // Copying stops while an edit is invalid, since Rec would not match what the dialog shows.
    if (!Manager->ValidateEdits()) return;
    SetParFormatClipboard(Rec, std::string());
    // The redisplay enables the Paste button, which depends on the clipboard being filled.
    DlgFormManagerSetDataToControls();
    MainServices().Refresh->RequestUpdateUI();
}

void TParFormatForm::PasteClick() {
    if (!ParFormatClipboard.Filled) return;
    // The style, outline level, list membership and table state belong to the paragraph being
    // edited, so they are saved and put back; all other fields come from the clipboard.
    const TParFormat Own = Rec;
    Rec = ParFormatClipboard.ParFormat;
    for (int32_t Field : {pfStyle, pfOutlineLevel, pfList, pfListLevel, pfInTable})
        Rec[Field] = Own[Field];
    // With no control excluded, the redisplay reaches the edits that were left out before.
    Manager->ExcludedControls.clear();
    DlgFormManagerSetDataToControls();
}

void TParFormatForm::DefaultClick() {
    if (!Manager->ValidateEdits()) return;
    TParFormat Format = Rec;
    // The style is cleared so that this paragraph's style is not given to the whole main text of
    // the template.
    Format.Style = NotSet;
    GetDocDispatcher().ChangeDefaultTemplate(
        "Do you want the current paragraph settings to become the default paragraph settings?",
        [Format](TDoc& Template) {
            TDocRange All;
            Template.GetMainTextRange(All);
            Template.FormatParagraphs(nullptr, &All, Format);
        });
}

void TParFormatForm::SetUndefined(TComponent* Control) {
    if (!Control) return;
    const int32_t Field = int32_t(Control->Tag());
    // The tag indexes the record, so a value outside the fields is turned away before use.
    if (Field < 0 || Field >= ParFormatFieldCount) return;
    // The shift of an outdent is taken back while its size is still known. With a left indent of
    // 1080 and a first line of -360 the left indent becomes 720, so the "Left" edit keeps showing
    // the same edge.
    if (Field == pfFirstIndent && FICmbBx->ItemIndex() == flkOutdent && Rec.LeftIndent != NotSet &&
        Rec.FirstIndent != NotSet)
        Rec.LeftIndent += Rec.FirstIndent;
    // The number has no meaning without its rule, so both become not set together.
    if (Field == pfLineSpacingRule) Rec.LineSpacing = NotSet;
    Rec[Field] = NotSet;
    Manager->ExcludedControls.clear();
    DlgFormManagerSetDataToControls();
}

void TParFormatForm::ButtonsClick(TObject* Sender) {
    // The inherited handler runs first; setting mrNone after it keeps the dialog open when an edit
    // fails validation.
    TStdDlgForm::ButtonsClick(Sender);
    if (ClickNeedsValidation(Sender) && !Manager->ValidateEdits()) SetModalResult(platform::mrNone);
}

bool ShowParFormatDialog(TParFormat& Format, const TPageSetup& PageSetup, uint8_t Flags,
                         int32_t HelpTopic) {
    auto* F = TForm::Create<TParFormatForm>(nullptr, Format, PageSetup, Flags);
    F->SetHelpTopic(HelpTopic);
    const bool Ok = F->ShowModal() == platform::mrOk;
    // Rec lives in the form, so it is copied before the form is deleted. After a cancel Format
    // keeps its old contents.
    if (Ok) Format = F->Rec;
    delete F;
    return Ok;
}

namespace {

// A selected paragraph has a heading style.
bool SelectionHasHeading(TDoc& Doc) {
    if (!Doc.Styles) return false;
    auto Fragment = Doc.GetSelectionFragment();
    for (int32_t i = 0; Fragment && i < Fragment->Count(); ++i) {
        const TDocRange& R = *Fragment->Ranges(i);
        // The range is cut to the paragraphs that exist, so a start below 0 or an end past the
        // last paragraph does no harm.
        for (int32_t p = std::max(R.From.Par, 0); p <= R.To.Par && p < Doc.ParCount(); ++p) {
            const int32_t S = Doc.Par(p).ParFormat.Style;
            if (Doc.Styles->IsValidIndex(S) && (*Doc.Styles)[S].IsHeading()) return true;
        }
    }
    return false;
}

bool RunParagraphCommand(TCommandManager& M) {
    // While the format brush is on, the dialog edits the paragraph-format clipboard and leaves the
    // document unchanged. Otherwise it starts from the current paragraph format and changes the
    // selection. Cancel still returns true, as the command was carried out; false means there is
    // no document.
    TDoc* Doc = M.GetCommandDoc();
    if (!Doc) return false;
    const bool Brush = FormatBrushOn();
    TParFormat Base;
    if (Brush) {
        if (ParFormatClipboard.Filled)
            Base = ParFormatClipboard.ParFormat;
        else
            ResetParFormat(Base);
    } else {
        Base = Doc->CurParFormat;
    }
    TPageSetup PageSetup;
    Doc->GetCaretPageSetup(PageSetup);
    uint8_t Flags = 0;
    if (Brush)
        Flags = pdAllowUndefined | pdFixedOutlineLevel;
    else if (SelectionHasHeading(*Doc))
        Flags = pdFixedOutlineLevel;
    TParFormat Change = Base;
    if (!ShowParFormatDialog(Change, PageSetup, Flags, Brush ? 10100 : 10000)) return true;
    // Puts the starting style back, so that the comparison below finds no change of style.
    Change.Style = Base.Style;
    if (Brush) {
        SetParFormatClipboard(Change, std::string());
        MainServices().Refresh->RequestUpdateUI();
        return true;
    }
    ParFormatDiff(Change, Base);
    if (IsParFormatEmpty(Change)) return true;
    // The current character format stays while the paragraphs change under it.
    Doc->SetFlag(dfTypingFormatHeld);
    // The operation receives a bare pointer, so Fragment has to live until the call returns. A
    // return added between SetFlag and ClearFlag would leave the flag set.
    auto Fragment = Doc->GetSelectionFragment();
    Doc->PerformOperation(opFormatParagraph, TOpArgs{Fragment.get(), std::monostate{}, Change});
    Doc->ClearFlag(dfTypingFormatHeld);
    return true;
}

} // namespace

void AddParFormatCommands(TPanelCommandWindows& Table) {
    AddFormatDialogCommands(Table, cmParagraphFormat, RunParagraphCommand, cmFindParagraphFormat,
                            cmReplaceParagraphFormat, [](TDoc& Doc, TSearchFormat& Format) {
                                TPageSetup PageSetup;
                                Doc.GetCaretPageSetup(PageSetup);
                                // The dialog works on a copy, and the search format takes it over
                                // on OK. Fields may stay not set here.
                                TParFormat Edited = Format.Par;
                                if (ShowParFormatDialog(Edited, PageSetup, pdAllowUndefined, 10000))
                                    Format.Par = Edited;
                            });
}

} // namespace mv
