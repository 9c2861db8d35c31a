/*
 * Runs the note dialog on copies of the footnote and endnote settings and hands them back only
 * when it is confirmed. Display writes the copies into the controls and Changed writes a control's
 * new value into the copies, then calls Display again; FDisplaying keeps the two from calling each
 * other in a loop. Close stores the outcome, ShowFootnoteDialog copies it to the caller, and the
 * footnote command applies the settings to the document before it inserts a note. The last scope
 * choice is kept in a variable of this unit, while the note kind and the last symbol are
 * remembered in the global options.
 */
#include "panels/Footnotes.h"
#include "panels/UiNames.h"

#include <algorithm>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/FieldResults.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/SectionCommands.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/FontFormatForm.h"
#include "panels/InsertSymbolFrm.h"
#include "panels/PanelCommands.h"
#include "platform/base/Encoding.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t FootnoteHelpTopic = 37600;
// Bounds the start number twice: as the upper limit of the edit and in the clamp that Display
// applies to a stored number.
constexpr int32_t MaxNoteStart = 16383;
constexpr int32_t FontDialogHelpTopic = 14000;

// A character code as UTF-16 (a pair of surrogates above the basic plane).
WideString CodePointToWide(int32_t Code) {
    if (Code < 0x10000) return WideString(1, char16_t(Code));
    // Worked example: 0x1F600 leaves V = 0xF600, whose upper bits give 0xD800 + 0x3D = 0xD83D and
    // whose low ten bits give 0xDC00 + 0x200 = 0xDE00.
    const int32_t V = Code - 0x10000;
    return WideString{char16_t(0xD800 + (V >> 10)), char16_t(0xDC00 + (V & 0x3FF))};
}

// The last "Appl&y changes to:" choice (255: the list's default).
uint8_t LastNotesApplyTo = 255;

// A row of a location list. The code travels as the list item's object pointer, so what is stored
// in the settings does not depend on the row's position.
struct TLocation {
    const char* Name;
    int32_t Code;
};
constexpr TLocation FootnoteLocations[] = {{"Bottom of page", 1}, {"Below text", 2}};
constexpr TLocation EndnoteLocations[] = {{"End of section", 0}, {"End of document", 3}};

// "1, 2, 3, 4, 5, 6, 7..." in a number format.
// The sample stays UTF-16: the symbol marks (dagger, section sign) are not in every code page.
WideString FormatSample(int32_t Format) {
    WideString S;
    for (int32_t N = 1; N <= 7; ++N) {
        if (N > 1) S += u", ";
        S += FormatNumberByNfc(N, Format);
    }
    return S + u"...";
}

// The number kind a start edit shows for a format.
int32_t NumberKindOf(int32_t Format) {
    // Formats 0 to 4 serve directly as the edit's number kind; anything else, such as the 9 in
    // NoteNumberFormats, is shown with note symbols.
    return Format >= 0 && Format <= 4 ? Format : nkNoteSymbols;
}

// NoteKind is 0 for footnotes and 1 for endnotes, the same numbering as the Settings array; the
// search stops at the first match.
bool HasNotes(TDoc& Doc, uint8_t NoteKind) {
    for (const auto& F : Doc.Fields)
        if (F->Kind == fkNoteText && F->NoteKind == NoteKind) return true;
    return false;
}

} // namespace

// Builds the controls, narrows them for the settings-only form or fills the scope list, and
// attaches the change handlers last. Settings and Options are copies, so nothing reaches the
// caller's objects from here.
TFootnoteFrm::TFootnoteFrm(TComponent* AOwner, TDoc& Doc, const TNoteSettings& Footnotes,
                           const TNoteSettings& Endnotes, bool SettingsOnly,
                           const TInsertNote_Options& Opts)
    : TFormEx(AOwner), Settings{Footnotes, Endnotes}, Options(Opts), FDoc(Doc) {
    SetCaption("Footnote & Endnote");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(372, 300);
    SetHelpTopic(FootnoteHelpTopic);

    FootRadBtn = Make<TRadioButton>(this, this, 10, 12, 100, 17, "&Footnotes:");
    EndRadBtn = Make<TRadioButton>(this, this, 10, 40, 100, 17, "&Endnotes:");
    FootLocatCmbBx = List(this, this, 120, 10, 150);
    EndLocatCmbBx = List(this, this, 120, 38, 150);
    for (const TLocation& L : FootnoteLocations)
        FootLocatCmbBx->Items().AddObjectW(TStrings::ToWide(L.Name),
                                           reinterpret_cast<void*>(intptr_t(L.Code)));
    for (const TLocation& L : EndnoteLocations)
        EndLocatCmbBx->Items().AddObjectW(TStrings::ToWide(L.Name),
                                          reinterpret_cast<void*>(intptr_t(L.Code)));
    NumFmtCmbBx = List(this, this, 120, 72, 150);
    NumFmtCmbBx->Font().SetName("Arial");
    // The rows follow NoteNumberFormats one to one; Display and Changed convert between row and
    // format by index, so this list must not be sorted or filtered.
    for (int32_t F : NoteNumberFormats)
        NumFmtCmbBx->Items().AddW(FormatSample(F));
    Label(this, this, 10, 75, "Number for&mat:", NumFmtCmbBx);
    CustomMarkEdtW = Make<TEdit>(this, this, 120, 100, 90, 21);
    auto* CustomMarkLbl = Label(this, this, 10, 103, "&Custom mark:", CustomMarkEdtW);
    SymbBtn = Make<TButton>(this, this, 216, 99, 62, 23, "&Symbol...");
    StartAtUpDnEdt = NumEdit(this, this, 120, 128, 78, 1, MaxNoteStart, 0, "");
    StartAtUpDnEdt->Font().SetName("Arial");
    StartAtUpDnEdt->NotifyChanges = true;
    Label(this, this, 10, 131, "S&tart at:", StartAtUpDnEdt);
    FntBtn = Make<TButton>(this, this, 216, 127, 62, 23, "F&ont...");
    NumberingCmbBx = List(this, this, 120, 158, 150);
    Label(this, this, 10, 161, "&Numbering:", NumberingCmbBx);
    ApplyCmbBx = List(this, this, 120, 190, 150);
    auto* ApplyLbl = Label(this, this, 10, 193, "Appl&y changes to:", ApplyCmbBx);

    InsBtn = Make<TButton>(this, this, 286, 10, 78, 23, "&Insert");
    CancelBtn = Make<TButton>(this, this, 286, 38, 78, 23, "Cancel");
    ApplyBtn = Make<TButton>(this, this, 286, 66, 78, 23, "&Apply");
    ConvertBtn = Make<TButton>(this, this, 286, 94, 78, 23, "Con&vert...");
    InsBtn->SetDefault(true);
    CancelBtn->SetCancel(true);
    InsBtn->OnClick = [this](TObject*) { Close(frInsert); };
    ApplyBtn->OnClick = [this](TObject*) { Close(frApply); };
    CancelBtn->OnClick = [this](TObject*) { SetModalResult(platform::mrCancel); };
    SymbBtn->OnClick = [this](TObject*) { PickMarkSymbol(); };
    FntBtn->OnClick = [this](TObject*) { EditMarkFormat(); };
    ConvertBtn->OnClick = [this](TObject*) {
        // A conversion changes the document at once and closing this dialog does not take it back,
        // so the button stops promising a cancel.
        if (ShowConvertNotesDialog(FDoc)) CancelBtn->SetCaption("Close");
    };
    auto DoubleClickInserts = [this](TObject*) {
        // A double click must respect the button's state, because inserting is hidden in the
        // settings-only form and disabled outside the body text.
        if (InsBtn->Visible() && InsBtn->Enabled()) Close(frInsert);
    };
    FootRadBtn->OnDblClick = DoubleClickInserts;
    EndRadBtn->OnDblClick = DoubleClickInserts;

    if (SettingsOnly) {
        for (TControl* C : {static_cast<TControl*>(InsBtn), static_cast<TControl*>(ConvertBtn),
                            static_cast<TControl*>(CustomMarkEdtW), static_cast<TControl*>(SymbBtn),
                            static_cast<TControl*>(CustomMarkLbl),
                            static_cast<TControl*>(ApplyCmbBx), static_cast<TControl*>(ApplyLbl)})
            C->SetVisible(false);
        // With the insert button hidden, the apply button becomes the confirming one, so Close
        // reports frApply here.
        ApplyBtn->SetCaption("OK");
        ApplyBtn->SetDefault(true);
        CloseUpSettingsOnly();
    } else {
        // A remembered "This point forward" or "Selected text" becomes "Selected sections"
        // where offered, else "Whole document".
        FillSectionApplyTo(Doc, amNotes, ApplyCmbBx, LastNotesApplyTo, false,
                           [](const std::vector<TApplyToItem>& Items, uint8_t Choice) {
                               // Other remembered choices pass through unchanged; only the two
                               // that depend on the caret or the selection are replaced.
                               if (Choice != atThisPointForward && Choice != atSelectedText)
                                   return Choice;
                               const bool Sections =
                                   std::any_of(Items.begin(), Items.end(), [](const auto& I) {
                                       return I.Code == atSelectedSections;
                                   });
                               return uint8_t(Sections ? atSelectedSections : atWholeDocument);
                           });
        // Notes are inserted from the body text only. The settings can still be applied from
        // another story, so the apply button stays enabled.
        if (Doc.GetSelectionStory() != stBody) {
            CustomMarkEdtW->SetEnabled(false);
            InsBtn->SetEnabled(false);
        }
        ConvertBtn->SetEnabled(HasNotes(Doc, 0) || HasNotes(Doc, 1));
    }
    // The text and the checked radio button are set before any change handler is attached;
    // otherwise filling the dialog would run Changed, which clears the mark's font.
    CustomMarkEdtW->SetText(platform::WideToUtf8(Options.Mark));

    (Kind() == 0 ? FootRadBtn : EndRadBtn)->SetChecked(true);
    for (TComboBox* C : {FootLocatCmbBx, EndLocatCmbBx, NumFmtCmbBx, NumberingCmbBx})
        C->OnChange = [this](TObject* S) { Changed(S); };
    FootRadBtn->OnClick = [this](TObject* S) { Changed(S); };
    EndRadBtn->OnClick = [this](TObject* S) { Changed(S); };
    StartAtUpDnEdt->OnValueChanged = [this](TObject* S) { Changed(S); };
    CustomMarkEdtW->OnChange = [this](TObject* S) { Changed(S); };
    Display();
    SetActiveControl(Kind() == 0 ? FootRadBtn : EndRadBtn);
}

void TFootnoteFrm::CloseUpSettingsOnly() {
    // OK and Cancel take the places of "&Insert" and "Cancel"; the rows under the custom
    // mark move up into its row, and the window loses that row and the scope row.
    constexpr int MarkRow = 28, ScopeRow = 32;
    ApplyBtn->SetTop(InsBtn->Top());
    // Only visible controls to the left of the button column and below the custom mark row move.
    // The start edit, for example, goes from 128 to 100, while the buttons on the right keep their
    // places.
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* C = Controls(I);
        if (C->Visible() && C->Left() < InsBtn->Left() && C->Top() > CustomMarkEdtW->Top())
            C->SetTop(C->Top() - MarkRow);
    }
    // The initial client height of 300 becomes 300 - 28 - 32 = 240.
    SetClientHeight(ClientHeight() - MarkRow - ScopeRow);
}

// Brings all controls in line with the settings of the current kind. It can be called at any time,
// since it reads only Settings and Options and holds FDisplaying, so that its own writes are not
// taken for user input.
void TFootnoteFrm::Display() {
    TBusyScope Writing(FDisplaying);
    const int K = Kind();
    const TNoteSettings& S = Settings[size_t(K)];
    // Finds a row by the code in its object pointer; a code that is not in the list leaves the
    // selection as it was.
    auto SelectCode = [](TComboBox* List, int32_t Code) {
        for (int I = 0; I < List->Items().Count(); ++I)
            if (int32_t(reinterpret_cast<intptr_t>(List->Items().Objects(I))) == Code)
                List->SetItemIndex(I);
    };
    FootLocatCmbBx->SetEnabled(K == 0);
    EndLocatCmbBx->SetEnabled(K == 1);
    SelectCode(FootLocatCmbBx, Settings[0].Position);
    SelectCode(EndLocatCmbBx, Settings[1].Position);
    // A format that is not offered shows the first row, but the stored format stays until the user
    // picks another.
    const auto Fmt = std::find(NoteNumberFormats.begin(), NoteNumberFormats.end(), S.NumberFormat);
    NumFmtCmbBx->SetItemIndex(
        Fmt == NoteNumberFormats.end() ? 0 : int(Fmt - NoteNumberFormats.begin()));
    const int32_t NumberKind = NumberKindOf(S.NumberFormat);
    // The text was written in the former number kind, so it is emptied before the switch and
    // cannot be read under the new one.
    if (StartAtUpDnEdt->NumberKind() != NumberKind) {
        StartAtUpDnEdt->SetText("");
        StartAtUpDnEdt->SetNumberKind(NumberKind);
    }
    // Display also runs after each accepted edit, so the number is rewritten only when it differs
    // or is not valid. The clamp affects what is shown: a stored 0 appears as 1 without changing
    // the setting.
    if (!StartAtUpDnEdt->IsValid() || StartAtUpDnEdt->Value() != S.StartNumber)
        StartAtUpDnEdt->SetValue(std::clamp(S.StartNumber, 1, MaxNoteStart));
    // The list is rebuilt because restarting on each page exists for footnotes only. The row
    // number is the Restart value itself; for endnotes a value of 2 is limited to the last row, 1.
    NumberingCmbBx->Items().Clear();
    NumberingCmbBx->Items().Add("Continuous");
    NumberingCmbBx->Items().Add("Restart each section");
    if (K == 0) NumberingCmbBx->Items().Add("Restart each page");
    NumberingCmbBx->SetItemIndex(std::min<int>(S.Restart, NumberingCmbBx->Items().Count() - 1));
}

// Takes the one control that changed into the settings, then refreshes the rest. The row checks
// skip an empty selection, whose index is -1.
void TFootnoteFrm::Changed(TObject* Sender) {
    if (FDisplaying) return;
    // S is the kind in force before a radio button switches it. That is harmless, since a radio
    // click writes nothing through S and Display then loads the other kind.
    TNoteSettings& S = Settings[size_t(Kind())];
    if (Sender == FootLocatCmbBx && FootLocatCmbBx->ItemIndex() >= 0)
        Settings[0].Position = int32_t(reinterpret_cast<intptr_t>(
            FootLocatCmbBx->Items().Objects(FootLocatCmbBx->ItemIndex())));
    if (Sender == EndLocatCmbBx && EndLocatCmbBx->ItemIndex() >= 0)
        Settings[1].Position = int32_t(
            reinterpret_cast<intptr_t>(EndLocatCmbBx->Items().Objects(EndLocatCmbBx->ItemIndex())));
    if (Sender == NumFmtCmbBx && NumFmtCmbBx->ItemIndex() >= 0)
        S.NumberFormat = NoteNumberFormats[size_t(NumFmtCmbBx->ItemIndex())];
    if (Sender == StartAtUpDnEdt && StartAtUpDnEdt->IsValid())
        S.StartNumber = StartAtUpDnEdt->Value();
    if (Sender == NumberingCmbBx && NumberingCmbBx->ItemIndex() >= 0)
        S.Restart = uint8_t(NumberingCmbBx->ItemIndex());
    if (Sender == FootRadBtn || Sender == EndRadBtn) Options.Story = EndRadBtn->Checked() ? 2 : 1;
    // Typed text is an ordinary mark, so the symbol font is dropped both from the edit and from
    // the options.
    if (Sender == CustomMarkEdtW) {
        CustomMarkEdtW->Font().SetName(DialogFontName);
        Options.MarkFont.clear();
    }
    Display();
}

void TFootnoteFrm::PickMarkSymbol() {
    // The qualified name is needed: inside this class plain Options is the dialog's own member,
    // not the global options.
    TInternalOptions& Remembered = mv::Options.Internal;
    if (Remembered.Ftn_CustomMarkLang == 0)
        Remembered.Ftn_CustomMarkLang = int32_t(platform::UserDefaultLcid());
    std::string Face = Remembered.Ftn_CustomMarkFont;
    const int32_t Code = PickSymbol(Face, Remembered.Ftn_CustMarkSymb, nullptr, 1);
    // Without a chosen character the remembered symbol, its font and the current mark all stay as
    // they were.
    if (Code <= 0) return;
    Remembered.Ftn_CustMarkSymb = Code;
    Remembered.Ftn_CustomMarkFont = Face;
    {
        // The mark is set here, not typed: the edit's change must not turn it back to text.
        TBusyScope Writing(FDisplaying);
        CustomMarkEdtW->Font().SetName(Face);
        CustomMarkEdtW->SetText(platform::WideToUtf8(CodePointToWide(Code)));
    }
    // Set directly, because the handler that would have run for the edit clears this field instead
    // of filling it.
    Options.MarkFont = Face;
    Options.MarkLocale = uint32_t(Remembered.Ftn_CustomMarkLang);
}

void TFootnoteFrm::EditMarkFormat() {
    // The font dialog's preview shows the note number as this dialog shows it.
    FontPreviewText = platform::Utf8ToWide(StartAtUpDnEdt->Text());
    // Only the reference mark format of the current kind is edited, in the dialog's copy; it
    // reaches the document when the command applies the result.
    TCharFormat& Format = Kind() == 0 ? Options.FootnoteRefFormat : Options.EndnoteRefFormat;
    ShowFontFormatDialog(Format, fdAllowUndefined, FontDialogHelpTopic);
    FontPreviewText.clear();
}

// An invalid start number keeps the dialog open with nothing stored. The other values are taken
// before the modal result is set, as ShowFootnoteDialog reads them right after the dialog ends.
void TFootnoteFrm::Close(TFootnoteResult R) {
    if (!StartAtUpDnEdt->IsValid()) {
        StartAtUpDnEdt->ReportInvalid();
        return;
    }
    Options.Mark = platform::Utf8ToWide(CustomMarkEdtW->Text());
    ApplyTo = ApplyToCode(ApplyCmbBx);
    LastNotesApplyTo = ApplyTo;
    Result = R;
    SetModalResult(platform::mrOk);
}

// On cancel the caller's settings, options and scope stay untouched. The form is deleted only
// after its members have been copied out.
TFootnoteResult ShowFootnoteDialog(TDoc& Doc, TNoteSettings& Footnotes, TNoteSettings& Endnotes,
                                   bool SettingsOnly, TInsertNote_Options& Options,
                                   uint8_t& ApplyTo) {
    auto* Form =
        TForm::Create<TFootnoteFrm>(nullptr, Doc, Footnotes, Endnotes, SettingsOnly, Options);
    Form->ShowModal();
    const TFootnoteResult R = Form->ModalResult() == platform::mrOk ? Form->Result : frCancelled;
    if (R != frCancelled) {
        Footnotes = Form->Settings[0];
        Endnotes = Form->Settings[1];
        Options = Form->Options;
        if (!SettingsOnly) ApplyTo = Form->ApplyTo;
    }
    delete Form;
    return R;
}

void AddFootnotesCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmFootnote,
                {&DocNotEditingHeaderFooter, [](TCommandManager& Manager, const void*) {
                     TDoc* Doc = Manager.GetCommandDoc();
                     if (!Doc) return false;
                     const TSection* S = Doc->SectionOfPar(Doc->Caret.Par);
                     TNoteSettings Foot, End;
                     // The defaults stand in when the caret's paragraph has no section; otherwise
                     // both are overwritten.
                     SetDefaultNoteSettings(Foot, End);
                     if (S) {
                         Foot = S->FootnoteSettings;
                         End = S->EndnoteSettings;
                     }
                     TInsertNote_Options Note;
                     // Any remembered value other than 2 opens the dialog on footnotes.
                     Note.Story = Options.Internal.NoteKind == 2 ? 2 : 1;
                     Note.FootnoteRefFormat = Doc->FootnoteMarkFormat;
                     Note.EndnoteRefFormat = Doc->EndnoteMarkFormat;
                     uint8_t ApplyTo = atWholeDocument;
                     const TFootnoteResult R =
                         ShowFootnoteDialog(*Doc, Foot, End, false, Note, ApplyTo);
                     if (R == frCancelled) return true;
                     Options.Internal.NoteKind = Note.Story;
                     TSectionSettingsRequest Request;
                     Request.Footnotes = Foot;
                     Request.Endnotes = End;
                     Request.NoteFormats = {Note.FootnoteRefFormat, Note.EndnoteRefFormat};
                     // The settings are applied for both insert and apply, and before the note is
                     // inserted, which makes them the earlier of the two operations.
                     const bool Changed =
                         ApplySectionSettings(*Doc, ApplyTo, nullptr, Request, ssNoteSettings);
                     if (R != frInsert) return true;
                     // Taken between the two operations: if the serial differs after the
                     // insertion, a note operation was recorded and may be joined to the settings
                     // change. Without that test, a refused insertion would link the settings
                     // operation to whatever came before it.
                     const uint32_t Serial = Doc->GetLastOperationSerial();
                     Doc->PerformOperation(opInsertNote, TOpArgs{std::any(Note)});
                     // The settings and the note come back with one undo.
                     if (Changed && Doc->GetLastOperationSerial() != Serial)
                         if (mv::TOperation* Op = Doc->LastOperation()) Op->UndoWithPrevious = 1;
                     return true;
                 }});
}

} // namespace mv
