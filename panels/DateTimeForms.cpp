/*
 * Lets the user pick, edit and set as default the date and time formats of a language, then
 * inserts the chosen one into the current document. The dialog works on its own copy of the format
 * settings, and ShowDateTimeDialog copies that back when the dialog closes with OK. Refresh is the
 * hub: it rebuilds the samples for the current language and case, brings the list's rows in step
 * with them, and sets which buttons are enabled. List row numbers therefore index the samples
 * directly, while the settings store picture indexes, so code must convert between the two. The
 * command finally reads the picture to insert from the settings written back by OK.
 */
#include "panels/DateTimeForms.h"

#include <algorithm>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/SystemRoutines.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/DialogParts.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int32_t DateTimeHelpTopic = 8000;
// The longest format the editor's input box accepts, in characters.
constexpr int32_t MaxDateFormatLength = 100;

const char* const RestoreQuestion =
    "Do you want to restore the original date/time formats for the selected language?";
const char* const BlankFormatMessage = "Please specify a non-blank format.";
// The left edge of the locale sign and of the sample text in a row of the list.
constexpr int32_t SignLeft = 13;
// One past the sign's last pixel column: 13 plus its width of 11. DateListHint uses the same
// edges, so drawing and hints must change together.
constexpr int32_t SignRight = 24;
constexpr int32_t SampleLeft = 27;

// The sign of the locale's own formats (0 and 1): a small window with a title bar and four
// panes, 11 pixels square, drawn from its top-left corner.
void DrawLocaleSign(TCanvas& C, int X, int Y, bool Selected) {
    C.Brush().Style = bsSolid;
    C.Brush().Color = Selected ? clHighlightText : clWindowText;
    C.FrameRect({X, Y, X + 11, Y + 11});
    C.FillRect({X, Y, X + 11, Y + 3});
    // Column 5 and row 6 divide what lies between the title bar and the frame into four equal
    // panes, each 4 pixels wide and 3 high.
    C.FillRect({X + 5, Y + 3, X + 6, Y + 11});
    C.FillRect({X, Y + 6, X + 11, Y + 7});
    // The brush goes back to clear because the row's text is drawn next; a solid brush would still
    // hold the text's own colour.
    C.Brush().Style = bsClear;
}

// Must match the start of the "h" entry in the legend below to the letter, since DateFormatLegend
// searches for it to find where the time elements begin.
const char* const TimeLegendStart = "h\tHours with no leading zero for single-digit hours;";

// A tab parts each element from its description, and a lone "\r" ends each line. The order
// matters: date elements, then time elements, then the closing notes, so that cutting off the
// front leaves a complete legend for times.
const char* const Legend = "d\tDay of month as digits with no leading zero for\r"
                           "\tsingle-digit days (e.g. \"2\", or \"27\").\r"
                           "\r"
                           "dd\tDay of month as digits with leading zero for\r"
                           "\tsingle-digit days (e.g. \"02\", or \"27\").\r"
                           "\r"
                           "ddd\tDay of week as a three-letter abbreviation (e.g.\r"
                           "\t\"Tue\", or \"Sat\").\r"
                           "\r"
                           "dddd\tDay of week as its full name (e.g. \"Tuesday\", or\r"
                           "\t\"Saturday\").\r"
                           "\r"
                           "M\tMonth as digits with no leading zero for single-\r"
                           "\tdigit months (e.g. \"2\", or \"11\").\r"
                           "\r"
                           "MM\tMonth as digits with leading zero for single-digit\r"
                           "\tmonths (e.g. \"02\", or \"11\").\r"
                           "\r"
                           "MMM\tMonth as a three-letter abbreviation (e.g. \"Feb\",\r"
                           "\tor \"Nov\").\r"
                           "\r"
                           "MMMM\tMonth as its full name (e.g. \"February\", or\r"
                           "\t\"November\").\r"
                           "\r"
                           "y\tYear as last two digits, but with no leading zero\r"
                           "\tfor years less than 10 (e.g. \"4\", or \"17\").\r"
                           "\r"
                           "yy\tYear as last two digits, but with leading zero for\r"
                           "\tyears less than 10 (e.g. \"04\", or \"17\").\r"
                           "\r"
                           "yyyy\tYear represented by full four digits (e.g. \"2008\",\r"
                           "\tor \"2017\").\r"
                           "\r"
                           "\r"
                           "h\tHours with no leading zero for single-digit hours;\r"
                           "\t12-hour clock (e.g. \"2\", or \"11\").\r"
                           "\r"
                           "hh\tHours with leading zero for single-digit hours;\r"
                           "\t12-hour clock (e.g. \"02\", or \"11\").\r"
                           "\r"
                           "H\tHours with no leading zero for single-digit hours;\r"
                           "\t24-hour clock (e.g. \"2\", or \"23\").\r"
                           "\r"
                           "HH\tHours with leading zero for single-digit hours;\r"
                           "\t24-hour clock (e.g. \"02\", or \"23\").\r"
                           "\r"
                           "m\tMinutes with no leading zero for single-digit\r"
                           "\tminutes (e.g. \"7\", or \"42\").\r"
                           "\r"
                           "mm\tMinutes with leading zero for single-digit minutes\r"
                           "\t(e.g. \"07\", or \"42\").\r"
                           "\r"
                           "s\tSeconds with no leading zero for single-digit\r"
                           "\tseconds (e.g. \"5\", or \"35\").\r"
                           "\r"
                           "ss\tSeconds with leading zero for single-digit seconds\r"
                           "\t(e.g. \"05\", or \"35\").\r"
                           "\r"
                           "t\tOne character time marker, such as A or P.\r"
                           "\r"
                           "tt\tMulticharacter time marker, such as AM or PM.\r"
                           "\r"
                           "\r"
                           "Note that the elements must be in uppercase or lowercase as shown.\r"
                           "\r"
                           "Characters that are enclosed in single quotation marks will appear in "
                           "the same location and unchanged in the final date/time string.";

// Line breaks as the memo shows them.
std::string MemoText(const std::string& S) {
    // Each "\r" becomes "\r\n" and all else is copied as it is. Text that already holds "\r\n"
    // would get a second "\n", so pass only text with bare "\r" breaks.
    std::string Out;
    for (char C : S)
        Out += C == '\r' ? std::string("\r\n") : std::string(1, C);
    return Out;
}

} // namespace

// The position is the case number given to ApplyDateCase and kept in the settings, so reordering
// the names would change the meaning of stored values.
const char* const DateCaseNames[5] = {"Original case", "Uppercase", "Lowercase", "First capital",
                                      "Title case"};

std::string DateFormatLegend(bool TimeOnly) {
    const std::string All = Legend;
    // If the time entry's text were not found, find would give npos and substr would throw, so the
    // two literals have to be changed together.
    return TimeOnly ? All.substr(All.find(TimeLegendStart)) : All;
}

// Formats the same moment with every date and time picture of the language. Each sample keeps its
// picture index, as the row number alone does not identify the picture in the settings.
std::vector<TDateTimeSample> DateTimeSamples(const TLangDateTimeFormatInfo& Info, TDateTime When,
                                             int Case) {
    std::vector<TDateTimeSample> Out;
    for (const TDateTimeFormatItem& Item : Info.GetFormatList(dtkDate | dtkTime, false)) {
        // Formatting and the case change are done on wide text under the language's own rules;
        // only the finished sample is turned back into the ANSI code page.
        const WideString Text = ApplyDateCase(
            FormatDateTimeLocale(platform::AnsiToWideAcp(Item.Picture), Info.Lang, When), Case,
            Info.Lang);
        Out.push_back({Item.Index, platform::WideToAnsiAcp(Text)});
    }
    return Out;
}

// ---- Date & Time ------------------------------------------------------------------------------

TDateTimeForm::TDateTimeForm(TComponent* AOwner, uint32_t DocLang) : TStdDlgForm(AOwner) {
    namespace dp = dlgparts;
    SetCaption("Date & Time");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // The right column is wide enough for the longest language names.
    SetClientSize(500, 330);
    SetHelpTopic(DateTimeHelpTopic);
    // The working copy: edits go here, so Cancel has nothing to undo. The last-used case and the
    // update flag are copied one by one here and again in ShowDateTimeDialog; keep both places in
    // step.
    Formats.Assign(DateTimeFormats());
    Formats.LastUsedDateTimeCaseFormat = DateTimeFormats().LastUsedDateTimeCaseFormat;
    Formats.UpdDtTm = DateTimeFormats().UpdDtTm;
    // Taken once, so the samples do not drift while the dialog is open and Refresh can recognise
    // unchanged rows by their text.
    SampleTime = NowDateTime();

    FmtLstBx = dp::Make<TListBox>(this, this, 8, 24, 300, 260);
    dp::Label(this, this, 8, 6, "&Available formats:", FmtLstBx);
    DefDateFmtBtn = AddDialogButton(this, "Default &Date", 318, 24, 174, 23);
    DefTimeFmtBtn = AddDialogButton(this, "Default &Time", 318, 52, 174, 23);
    EditBtn = AddDialogButton(this, "&Edit...", 318, 80, 174, 23);
    RestoreBtn = AddDialogButton(this, "&Restore...", 318, 108, 174, 23);
    LangCmbBx = dp::List(this, this, 318, 156, 174);
    dp::Label(this, this, 318, 138, "&Language:", LangCmbBx);
    CaseLstBx = dp::Make<TListBox>(this, this, 318, 200, 174, 84);
    dp::Label(this, this, 318, 182, "&Case:", CaseLstBx);
    AutoUpdateChkBx = dp::Make<TCheckBox>(this, this, 8, 292, 300, 17, "&Update automatically");

    // The language id travels as the row's object pointer. It goes through uint32_t first so that
    // it is not sign-extended, and RowOfLang widens its argument the same way, or the search would
    // miss it.
    for (const auto& [Name, Lcid] : GetLangManager().Names)
        LangCmbBx->Items().AddObject(Name, reinterpret_cast<void*>(uintptr_t(uint32_t(Lcid))));
    auto RowOfLang = [this](uint32_t L) {
        return LangCmbBx->Items().IndexOfObject(reinterpret_cast<void*>(uintptr_t(L)));
    };
    // The document's language is preferred, then the user's default locale, then the first row; -1
    // is left only for an empty list.
    int Row = RowOfLang(DocLang);
    if (Row < 0) Row = RowOfLang(platform::UserDefaultLcid());
    LangCmbBx->SetItemIndex(Row >= 0 ? Row : (LangCmbBx->Items().Count() > 0 ? 0 : -1));
    for (const char* S : DateCaseNames)
        CaseLstBx->Items().Add(S);
    // A stored value outside the five cases is brought into range, so 7 would select row 4, "Title
    // case".
    CaseLstBx->SetItemIndex(std::clamp<int>(Formats.LastUsedDateTimeCaseFormat, 0, 4));
    AutoUpdateChkBx->SetChecked(Formats.UpdDtTm);

    DefDateFmtBtn->OnClick = [this](TObject*) { DefaultDateClick(); };
    DefTimeFmtBtn->OnClick = [this](TObject*) { DefaultTimeClick(); };
    EditBtn->OnClick = [this](TObject*) { EditClick(); };
    RestoreBtn->OnClick = [this](TObject*) { RestoreClick(); };
    // A bold "D" and "T" mark the language's default date and time formats; the samples
    // stand after them.
    FmtLstBx->SetStyle(lbOwnerDrawFixed);
    FmtLstBx->OnDrawItem = [this](TWinControl*, int Index, TRect R,
                                  platform::TOwnerDrawState State) {
        // Refresh replaces FShown before it trims the list, so for a moment a row may have no
        // sample behind it.
        if (Index < 0 || size_t(Index) >= FShown.size()) return;
        TCanvas& C = FmtLstBx->Canvas();
        const bool Selected = State & platform::odSelected;
        C.Brush().Style = bsSolid;
        C.Brush().Color = Selected ? clHighlight : clWindow;
        C.FillRect(R);
        C.Brush().Style = bsClear;
        C.Font().SetColor(Selected ? clHighlightText : clWindowText);
        const TLangDateTimeFormatInfo& Info = LangInfo();
        const int32_t Picture = FShown[size_t(Index)].Index;
        const WideString Text = TStrings::ToWide(FShown[size_t(Index)].Text);
        // The height of "Dg", a capital with a descender, centres the text alike in all rows. In a
        // row 20 pixels high with text of 14, it starts 3 pixels down.
        const int Y = R.Top + (R.Height() - C.TextHeight(u"Dg")) / 2;
        // The date default is tested first, in the same order as in DateListHint, so mark and hint
        // agree.
        const char16_t* Mark = Picture == Info.DefDateFmt   ? u"D"
                               : Picture == Info.DefTimeFmt ? u"T"
                                                            : nullptr;
        if (Mark) {
            C.Font().SetStyle({platform::fsBold});
            C.TextOut(R.Left + 2, Y, Mark);
            // Back to the plain style, or the sample after the mark would be bold too.
            C.Font().SetStyle({});
        }
        if (Picture == 0 || Picture == 1)
            DrawLocaleSign(C, R.Left + SignLeft, R.Top + (R.Height() - 11) / 2, Selected);
        C.TextOut(R.Left + SampleLeft, Y, Text);
    };
    FmtLstBx->SetShowHint(true);
    FmtLstBx->OnHintShow = [this](TObject*, platform::THintInfo& Info) {
        Info.Hint = TStrings::ToWide(HintAt(Info.CursorPos.X, Info.CursorPos.Y));
    };
    FmtLstBx->OnMouseMove = [this](TObject*, TShiftState, int X, int Y) { ListMouseMove(X, Y); };
    FmtLstBx->OnClick = [this](TObject*) { Refresh(); };
    // The sender here is the list, not a dialog button, so ButtonsClick lets it through and stores
    // the choice just as for OK.
    FmtLstBx->OnDblClick = [this](TObject* Sender) { ButtonsClick(Sender); };
    CaseLstBx->OnClick = [this](TObject*) { Refresh(); };
    // The selection is dropped first because a row number means nothing in another language's
    // list; Refresh then selects the first row.
    LangCmbBx->OnChange = [this](TObject*) {
        FmtLstBx->SetItemIndex(-1);
        Refresh();
        SetActiveControl(FmtLstBx);
    };

    // The first Refresh fills FShown, which the search for the last used picture needs, and
    // selects row 0, which stands if that picture is not found. The second one sets the buttons to
    // suit the row finally selected.
    Refresh();
    const int32_t Last = LangInfo().LastDateFmt;
    for (size_t I = 0; I < FShown.size(); ++I)
        if (FShown[I].Index == Last) FmtLstBx->SetItemIndex(int(I));
    Refresh();
    SetActiveControl(FmtLstBx);
}

// Picks the hint by pointer column: pixels 0 to 12 hold the default mark, 13 to 23 the locale
// sign. X = 5 on the default date row explains the "D"; X = 20 on picture 1 explains the sign.
// Over the sample text the result is empty.
std::string DateListHint(int32_t X, int32_t Index, const TLangDateTimeFormatInfo& Info) {
    if (X >= 0 && X < SignLeft) {
        if (Index == Info.DefDateFmt) return "Default date format for the selected language";
        if (Index == Info.DefTimeFmt) return "Default time format for the selected language";
    } else if (X >= SignLeft && X < SignRight) {
        if (Index == 0) return "\"Short Date\" format from the Windows Regional Settings";
        if (Index == 1) return "\"Long Date\" format from the Windows Regional Settings";
    }
    return {};
}

std::string TDateTimeForm::HintAt(int32_t X, int32_t Y) {
    const int Row = FmtLstBx->ItemAtPos(TPoint{X, Y}, true);
    if (Row < 0 || size_t(Row) >= FShown.size()) return {};
    return DateListHint(X, FShown[size_t(Row)].Index, LangInfo());
}

// The hint follows the pointer: shown again at once when its text changes.
void TDateTimeForm::ListMouseMove(int32_t X, int32_t Y) {
    // The last text is kept in FHint, so moving within a column does not show the hint anew with
    // each mouse message. Leaving for a place without a hint also counts as a change.
    std::string Hint = HintAt(X, Y);
    if (Hint == FHint) return;
    FHint = std::move(Hint);
    FmtLstBx->ShowHintAt(TPoint{X, Y});
}

uint32_t TDateTimeForm::Lang() const {
    // With no language selected the user's default locale stands in, so callers get a usable id
    // even from an empty list.
    const int Row = LangCmbBx->ItemIndex();
    return Row < 0 ? platform::UserDefaultLcid()
                   : uint32_t(reinterpret_cast<uintptr_t>(LangCmbBx->Items().Objects(Row)));
}

TLangDateTimeFormatInfo& TDateTimeForm::LangInfo() {
    // Refers into the working copy, so whatever is written through it is lost unless the dialog
    // ends with OK.
    return Formats.GetLangInfo(Lang());
}

// Gives the picture index, not the row number, and -1 when no row is selected. Callers compare it
// with the stored defaults and use it to reach the overrides.
int32_t TDateTimeForm::SelectedIndex() const {
    const int Row = FmtLstBx->ItemIndex();
    return Row < 0 || size_t(Row) >= FShown.size() ? -1 : FShown[size_t(Row)].Index;
}

bool TDateTimeForm::TimeSelected() const {
    const int Row = FmtLstBx->ItemIndex();
    // Relies on the time pictures being the last FTimeCount rows. With 20 rows of which 6 are
    // times, rows 14 to 19 count as times.
    return Row >= 0 && Row >= int(FShown.size()) - FTimeCount;
}

void TDateTimeForm::Refresh() {
    TLangDateTimeFormatInfo& Info = LangInfo();
    // FShown and FTimeCount must be renewed before the buttons are set below, since SelectedIndex
    // and TimeSelected read them. No selected case counts as 0, the original case.
    FShown = DateTimeSamples(Info, SampleTime, std::max(0, CaseLstBx->ItemIndex()));
    FTimeCount = int32_t(Info.GetFormatList(dtkTime, false).size());
    // The list is updated in place: unchanged rows stay, so the selection stays.
    TStrings& Items = FmtLstBx->Items();
    for (size_t I = 0; I < FShown.size(); ++I) {
        void* Object = reinterpret_cast<void*>(intptr_t(FShown[I].Index));
        if (int(I) < Items.Count()) {
            if (Items.Strings(int(I)) != FShown[I].Text) Items.SetStrings(int(I), FShown[I].Text);
            if (Items.Objects(int(I)) != Object) Items.SetObjects(int(I), Object);
        } else {
            Items.AddObject(FShown[I].Text, Object);
        }
    }
    // Surplus rows go from the end, which leaves the positions of the rows already matched
    // untouched.
    while (Items.Count() > int(FShown.size()))
        Items.Delete(Items.Count() - 1);
    if (FmtLstBx->ItemIndex() < 0 && Items.Count() > 0) FmtLstBx->SetItemIndex(0);

    const bool Any = FmtLstBx->ItemIndex() >= 0;
    // With a row selected exactly one of the two default buttons is enabled, depending on whether
    // the row is a date or a time.
    DefDateFmtBtn->SetEnabled(Any && !TimeSelected());
    DefTimeFmtBtn->SetEnabled(Any && TimeSelected());
    // Pictures 0 and 1 are the locale's own formats and cannot be edited; the test also covers -1,
    // no selection.
    EditBtn->SetEnabled(SelectedIndex() > 1);
    // An empty entry means no override, so the size of the vector alone does not tell whether
    // there is anything to restore.
    RestoreBtn->SetEnabled(std::any_of(Info.Overrides.begin(), Info.Overrides.end(),
                                       [](const std::string& S) { return !S.empty(); }));
}

void TDateTimeForm::DefaultDateClick() {
    if (SelectedIndex() < 0 || TimeSelected()) return;
    LangInfo().DefDateFmt = SelectedIndex();
    LangInfo().Modified = true;
    // Only the "D" mark moves and no sample changes, so a repaint is enough and Refresh is not
    // needed.
    FmtLstBx->Invalidate();
}

void TDateTimeForm::DefaultTimeClick() {
    // The mirror of DefaultDateClick: only a time row may become the default time.
    if (SelectedIndex() < 0 || !TimeSelected()) return;
    LangInfo().DefTimeFmt = SelectedIndex();
    LangInfo().Modified = true;
    FmtLstBx->Invalidate();
}

void TDateTimeForm::EditClick() {
    const int32_t Index = SelectedIndex();
    if (Index <= 1) return;
    TLangDateTimeFormatInfo& Info = LangInfo();
    std::string Format = Info.Picture(Index);
    if (!ShowEditDateFormatDialog(Format, TimeSelected(), Info.Lang)) return;
    // Confirming an unchanged format returns here, without marking the language as modified.
    if (Format == Info.Picture(Index)) return;
    // The overrides may be shorter than the picture list. Editing picture 5 with 3 entries grows
    // them to 6, the new ones empty and so without effect.
    if (size_t(Index) >= Info.Overrides.size()) Info.Overrides.resize(size_t(Index) + 1);
    // A text equal to the built-in picture is no override.
    Info.Overrides[size_t(Index)].clear();
    // With the entry just cleared, Picture gives the built-in text. Typing that text back in thus
    // leaves the entry empty and removes an earlier override.
    if (Info.Picture(Index) != Format) Info.Overrides[size_t(Index)] = Format;
    Info.Modified = true;
    Refresh();
}

void TDateTimeForm::RestoreClick() {
    if (ShowMsgDlg(RestoreQuestion, mtConfirmation, mbYesNo) != platform::mrYes) return;
    TLangDateTimeFormatInfo& Info = LangInfo();
    // The entries are emptied but kept, which is enough for Refresh to disable the button again.
    // The default date and time choices stay as they are.
    for (std::string& S : Info.Overrides)
        S.clear();
    Info.Modified = true;
    Refresh();
}

void TDateTimeForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    // Dialog buttons other than OK end here. A sender that is no dialog button, such as the list
    // on a double click, goes on and is stored like OK.
    if (dynamic_cast<TDlgButton*>(Sender) && !dlgparts::IsOkButton(Sender)) return;
    if (SelectedIndex() >= 0) {
        // Recorded for the selected language in the working copy; after OK the command reads this
        // very value to know what to insert.
        LangInfo().LastDateFmt = SelectedIndex();
        LangInfo().Modified = true;
    }
    Formats.LastUsedDateTimeCaseFormat = uint8_t(std::max(0, CaseLstBx->ItemIndex()));
    Formats.UpdDtTm = AutoUpdateChkBx->Checked();
}

// LangId is both input and result: the language to open on, and after OK the one selected in the
// dialog. On Cancel neither it nor the shared settings change.
bool ShowDateTimeDialog(uint32_t& LangId) {
    auto* Form = TForm::Create<TDateTimeForm>(nullptr, LangId);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    if (Ok) {
        TDateTimeFormatInfo& Target = DateTimeFormats();
        Target.Assign(Form->Formats);
        Target.LastUsedDateTimeCaseFormat = Form->Formats.LastUsedDateTimeCaseFormat;
        Target.UpdDtTm = Form->Formats.UpdDtTm;
        // Read before the form is deleted, as Lang asks the language list for its selection.
        LangId = Form->Lang();
    }
    delete Form;
    return Ok;
}

// ---- Format editor ----------------------------------------------------------------------------

TEditDateFmtForm::TEditDateFmtForm(TComponent* AOwner, const std::string& Format, bool TimeOnly,
                                   uint32_t Lang)
    : TStdDlgForm(AOwner), FLang(Lang), FNow(NowDateTime()) {
    namespace dp = dlgparts;
    SetCaption("Edit Date/Time Format");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(420, 360);
    FormatEdt = dp::Make<TEdit>(this, this, 8, 24, 404, 21);
    FormatEdt->SetMaxLength(MaxDateFormatLength);
    dp::Label(this, this, 8, 6, "&Format:", FormatEdt);
    PreviewEdt = dp::Make<TEdit>(this, this, 8, 70, 404, 21);
    PreviewEdt->SetReadOnly(true);
    dp::Label(this, this, 8, 52, "Preview:", PreviewEdt);
    LegendMemo = dp::Make<platform::TMemo>(this, this, 8, 100, 404, 210);
    LegendMemo->SetReadOnly(true);
    LegendMemo->SetText(MemoText(DateFormatLegend(TimeOnly)));
    FormatEdt->OnChange = [this](TObject*) { Preview(); };
    FormatEdt->SetText(Format);
    // Fills the preview for the opening text whether or not setting it already raised OnChange.
    Preview();
    SetActiveControl(FormatEdt);
}

void TEditDateFmtForm::Preview() {
    const std::string F = FormatEdt->Text();
    // An empty format gives an empty preview and is not passed to the formatter. FNow stays fixed,
    // so while typing only the format changes the result.
    PreviewEdt->SetText(F.empty() ? std::string() : FormatDateTimePicture(F, FNow, FLang));
}

void TEditDateFmtForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    // Only OK with an empty box is held back; Cancel must still work then.
    if (!dlgparts::IsOkButton(Sender) || !FormatEdt->Text().empty()) return;
    SetActiveControl(FormatEdt);
    ShowInfoMsg(BlankFormatMessage);
    // Takes back the result that would close the dialog, so it has to come after the base class
    // has handled the button. The user returns to the format box, which already has the focus.
    SetModalResult(platform::mrNone);
}

// Format is overwritten only on OK, so on Cancel the caller still holds its own text.
bool ShowEditDateFormatDialog(std::string& Format, bool TimeOnly, uint32_t LangId) {
    auto* Form = TForm::Create<TEditDateFmtForm>(nullptr, Format, TimeOnly, LangId);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    if (Ok) Format = Form->FormatEdt->Text();
    delete Form;
    return Ok;
}

void AddDateTimeCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmDateAndTime, {nullptr, [](TCommandManager& Manager, const void*) {
                                    TDoc* Doc = Manager.GetCommandDoc();
                                    // False is returned only when there is no document to insert
                                    // into; a cancelled dialog still counts as handled and returns
                                    // true.
                                    if (!Doc) return false;
                                    uint32_t Lang = uint32_t(Doc->GetCurrentLanguage());
                                    if (!ShowDateTimeDialog(Lang)) return true;
                                    // Lang may have been changed by the dialog, so the picture is
                                    // looked up under the language chosen there, not the
                                    // document's.
                                    const int32_t Index =
                                        DateTimeFormats().GetLangInfo(Lang).LastDateFmt;
                                    // The sound is played only when the insertion reports success.
                                    if (InsertDateTimeFormat(*Doc, Lang, Index))
                                        PlayEvent(seDateTime);
                                    return true;
                                }});
}

} // namespace mv
