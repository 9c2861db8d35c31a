/*
 * Lets the user set a document's hyphenation options, choose one break in a word by hand, and edit
 * a language's own list of hyphenated words. The command turns the document's three stored
 * settings into options, runs the options window, and then either records changed settings as an
 * operation or starts manual hyphenation. The dialogs share the language data of the hyphenation
 * manager, so words customised from one of them affect the suggestions computed next. The word
 * list edits a copy until OK, while the options dialog keeps the old lists to put back on Cancel.
 */
#include "panels/HyphenationForms.h"
#include "foundation/ui/Hooks.h"
#include "panels/UiNames.h"

#include <algorithm>
#include <any>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "foundation/CommandIds.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Languages.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/PanelCommands.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"
#include "platform/ui/Dialogs.h"
#include "proofing/Hyphenation.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int32_t HyphOptHelpTopic = 37510;
constexpr int32_t ManualHyphHelpTopic = 37520;
constexpr int32_t ManualHyphRaisePercent = 15;
// In twips, of which an inch has 1440: the zone may run from 0.1 to 22 inches.
constexpr int32_t MinHyphZone = 144, MaxHyphZone = 31680;
constexpr int32_t MaxConsecHyphens = 32767;
constexpr uint8_t ManualAndAutomaticQuestion = 28;
// IsNoLimit expects this text to have eight characters, so other wording needs the count there
// changed too.
constexpr const char* NoLimitText = "No limit";
constexpr const char* ManualAndAutomaticText =
    "Manual and Automatic hyphenation cannot be run concurrently. Automatic hyphenation will be "
    "switched off for this document if you choose to proceed with manual hyphenation.\r\rClick "
    "\"Yes\" if you still want to launch manual hyphenation.\r\rClick \"No\" to return to the "
    "hyphenation dialog.";

AnsiString LanguageName(int32_t Lang) {
    return GetLangManager().GetLanguageName(Lang);
}

// Ignores case and the blanks at either end: "  no LIMIT " matches, while a second blank between
// the words makes nine characters and does not.
bool IsNoLimit(const AnsiString& Text) {
    AnsiString T = Text;
    // For a text of blanks the search gives npos and everything is erased; the next line then gets
    // npos + 1, which is 0, and has nothing left to erase.
    T.erase(0, T.find_first_not_of(' '));
    T.erase(T.find_last_not_of(' ') + 1);
    if (T.size() != 8) return false;
    for (size_t I = 0; I < T.size(); ++I)
        if (std::tolower(uint8_t(T[I])) != std::tolower(uint8_t(NoLimitText[I]))) return false;
    return true;
}

TButton* MakeButton(TWinControl* Parent, const char* Caption, int X, int Y, int W) {
    auto* B = new TButton(Parent);
    B->SetParent(Parent);
    B->SetCaption(Caption);
    B->SetBounds(X, Y, W, 23);
    return B;
}

TCheckBox* MakeCheckBox(TWinControl* Parent, const char* Caption, int Y, bool Checked) {
    auto* C = new TCheckBox(Parent);
    C->SetParent(Parent);
    C->SetCaption(Caption);
    C->SetBounds(12, Y, 263, 17);
    C->SetChecked(Checked);
    return C;
}

TLabel* MakeLabel(TWinControl* Parent, const char* Caption, int X, int Y, int W) {
    auto* L = new TLabel(Parent);
    L->SetParent(Parent);
    L->SetCaption(Caption);
    L->SetBounds(X, Y, W, 16);
    return L;
}

} // namespace

// The settings hold flag bits first, then the zone in twips, then the limit of consecutive
// hyphens, where 0 means no limit.
THyphOptions HyphOptionsFromSettings(const std::array<int32_t, 3>& Settings) {
    THyphOptions O;
    O.Automatic = (Settings[0] & TDoc::HyphAutomatic) != 0;
    O.Capitals = (Settings[0] & TDoc::HyphCapitals) != 0;
    O.Zone = Settings[1];
    O.Limit = Settings[2];
    return O;
}

// Must keep the order of HyphOptionsFromSettings and pass the numbers on unrounded, because the
// command compares the result with the stored settings to see whether anything changed.
std::array<int32_t, 3> HyphOptionsToSettings(const THyphOptions& O) {
    return {(O.Automatic ? TDoc::HyphAutomatic : 0) | (O.Capitals ? TDoc::HyphCapitals : 0), O.Zone,
            O.Limit};
}

// ---- TConsecHyphLimitEdit ----

TConsecHyphLimitEdit::TConsecHyphLimitEdit(TComponent* AOwner) : TUpDownEdit(AOwner) {
    SetNrOfDigitsAfterSeparator(0);
    SetMin(0);
    SetMax(MaxConsecHyphens);
    SetIncrement(1);
    // Lets words stand for a number: a text that IsNoLimit accepts parses as 0, the value that
    // means no limit. For other text the function returns false and leaves Value as it was.
    OnParseValue = [](const AnsiString& Text, int32_t& Value) {
        if (!IsNoLimit(Text)) return false;
        Value = 0;
        return true;
    };
}

void TConsecHyphLimitEdit::Change() {
    TUpDownEdit::Change();
    // If SetText leads back into Change, the text is no longer "0" by then, so the replacement
    // happens once.
    if (Text() == "0") SetText(NoLimitText);
}

// The number goes in first and the words are laid over it, so a limit of 0 opens as "No limit".
void TConsecHyphLimitEdit::ShowValue(int32_t V) {
    SetValue(V);
    if (V == 0) SetText(NoLimitText);
}

// ---- THyphOptForm ----

THyphOptForm::THyphOptForm(TComponent* AOwner, const THyphOptions& Options, int32_t Lang)
    : TStdDlgForm(AOwner), FZone(Options.Zone) {
    SetCaption("Hyphenation: " + LanguageName(Lang));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetHelpTopic(HyphOptHelpTopic);
    // The OK row goes below the Manual and Customize buttons.
    SetClientSize(320, 186);
    AutoChkBx = MakeCheckBox(this, "&Automatically hyphenate document", 10, Options.Automatic);
    CapsChkBx = MakeCheckBox(this, "Hyphenate words in &CAPS", 32, Options.Capitals);
    auto* ZoneLbl = MakeLabel(this, "Hyphenation &zone:", 12, 62, 180);
    HyphZoneUpDnEdt = new TUpDownEdit(this);
    HyphZoneUpDnEdt->SetParent(this);
    HyphZoneUpDnEdt->SetBounds(196, 58, 90, 21);
    ZoneLbl->SetFocusControl(HyphZoneUpDnEdt);
    HyphZoneUpDnEdt->SetNrOfDigitsAfterSeparator(2);
    HyphZoneUpDnEdt->SetTailString(GetUnitSuffix());
    // The field works in the user's display units while options and settings hold twips, so both
    // limits are converted here and the value is converted back in Values.
    HyphZoneUpDnEdt->SetMin(TwipsToUnits(MinHyphZone));
    HyphZoneUpDnEdt->SetMax(TwipsToUnits(MaxHyphZone));
    // Remembers what the field first shows, so that Values can tell an untouched zone from an
    // edited one. A stored zone of 100 twips, for example, is shown as the minimum of 144, yet
    // comes back as 100 if the user leaves the field alone.
    FShownZone = TwipsToUnits(
        std::clamp(Options.Zone > 0 ? Options.Zone : DefaultHyphZone, MinHyphZone, MaxHyphZone));
    HyphZoneUpDnEdt->SetValue(FShownZone);
    HyphZoneUpDnEdt->UpdateText();
    auto* LimitLbl = MakeLabel(this, "&Limit consecutive hyphens to:", 12, 90, 180);
    ConsecHyphLimitUpDnEdt = new TConsecHyphLimitEdit(this);
    ConsecHyphLimitUpDnEdt->SetParent(this);
    ConsecHyphLimitUpDnEdt->SetBounds(196, 86, 90, 21);
    LimitLbl->SetFocusControl(ConsecHyphLimitUpDnEdt);
    // Unlike the zone, the limit has no remembered original: a stored limit outside the range
    // comes back from Values as the clamped number.
    ConsecHyphLimitUpDnEdt->ShowValue(std::clamp(Options.Limit, 0, MaxConsecHyphens));
    ManualBtn = MakeButton(this, "&Manual...", 12, 116, 80);
    ManualBtn->OnClick = [this](TObject*) { ManualBtnClick(); };
    CustomizeBtn = MakeButton(this, "C&ustomize...", 100, 116, 90);
    // Lang is captured by value because the click comes after the constructor has returned. An OK
    // in the customisation dialog changes the language data at once, before this dialog is
    // accepted, and so has to be undone if this one is cancelled.
    CustomizeBtn->OnClick = [Lang](TObject*) {
        ShowCustomizeHyphenationDialog(GetHyphManager().GetLangData(Lang), AnsiString());
    };
}

// Stops at the first invalid field, the zone before the limit, so the user gets one report at a
// time. Both ways of leaving with values, OK and Manual, pass through this check.
bool THyphOptForm::EditsValid() {
    for (TValidationEdit* E : {static_cast<TValidationEdit*>(HyphZoneUpDnEdt),
                               static_cast<TValidationEdit*>(ConsecHyphLimitUpDnEdt)}) {
        if (!E->IsValid()) {
            E->ReportInvalid();
            return false;
        }
    }
    return true;
}

THyphOptions THyphOptForm::Values() const {
    THyphOptions O;
    O.Automatic = AutoChkBx->Checked();
    O.Capitals = CapsChkBx->Checked();
    HyphZoneUpDnEdt->ReadValue();
    ConsecHyphLimitUpDnEdt->ReadValue();
    const int32_t Shown = HyphZoneUpDnEdt->Value();
    // The zone as it was unless the user changed the one shown (which is rounded to the unit,
    // or a default for a document without one).
    O.Zone = Shown == FShownZone ? FZone : UnitsToTwips(Shown);
    O.Limit = ConsecHyphLimitUpDnEdt->Value();
    return O;
}

void THyphOptForm::ButtonsClick(TObject* Sender) {
    // The base class goes first, so that the mrNone set below is the result that remains and keeps
    // the dialog open while a field is invalid.
    TStdDlgForm::ButtonsClick(Sender);
    auto* B = dynamic_cast<TDlgButton*>(Sender);
    if (B && B->Kind() == dbkOK && !EditsValid()) SetModalResult(platform::mrNone);
}

void THyphOptForm::ManualBtnClick() {
    if (!EditsValid()) return;
    if (AutoChkBx->Checked()) {
        // An answer other than Yes returns to the dialog with the check box still set.
        if (ShowOptionalMsgDlg(ManualAndAutomaticText, mtConfirmation,
                               ManualAndAutomaticQuestion) != platform::mrYes)
            return;
        // Values reads the controls after the dialog has closed, so clearing the box here is what
        // hands automatic hyphenation back as switched off.
        AutoChkBx->SetChecked(false);
    }
    SetModalResult(platform::mrYes); // stands for Manual
}

int ShowHyphenationOptionsDialog(THyphOptions& Options, int32_t Lang) {
    // The user lists as they were: Cancel takes back what the customisation changed.
    TLangHyphData& Data = GetHyphManager().GetLangData(Lang);
    const auto Words = Data.UserWords;
    const auto Forms = Data.UserForms;
    // The flag may have been set before the dialog opened, so Cancel brings back its old value
    // instead of clearing it.
    const bool Changed = Data.Changed;
    std::unique_ptr<THyphOptForm> Form(new THyphOptForm(nullptr, Options, Lang));
    const TModalResult R = Form->ShowModal();
    // Closing the window by other means than OK or Manual counts as Cancel and leaves Options
    // untouched.
    if (R != platform::mrOk && R != platform::mrYes) {
        Data.UserWords = Words;
        Data.UserForms = Forms;
        Data.Changed = Changed;
        return HyphOptCancel;
    }
    // The form is hidden by now but not destroyed, so its controls can still be read.
    Options = Form->Values();
    return R == platform::mrOk ? HyphOptOk : HyphOptManual;
}

// ---- THyphenationBox ----

THyphenationBox::THyphenationBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    // SetWord measures with the same canvas that Paint draws on, so the font has to be in place
    // before the first word. A later change of font would leave the measured offsets out of step
    // with the drawn letters.
    FCanvas.Font().SetName("Arial");
    FCanvas.Font().SetSize(12);
    FCanvas.Font().SetStyle({fsBold});
}

// Measures the word, fits the control's width to it and picks a first selection. Points and limits
// count characters of Word. OnSelect is not called, so the owner has to refresh whatever depends
// on the selection itself.
void THyphenationBox::SetWord(const AnsiString& Word, const std::vector<int32_t>& Points,
                              int32_t LeftLimit, int32_t RightLimit, uint32_t CodePage) {
    FWord = Word;
    FText = platform::MultiByteToWide(CodePage, Word);
    // Offsets into Word are used for FText as well, which needs one wide character for each byte.
    // When the code page gives another length, as it can with multi-byte characters, a different
    // conversion is used.
    if (FText.size() != FWord.size()) FText = TStrings::ToWide(Word);
    FPoints = Points;
    FLeftLimit = std::max(0, LeftLimit);
    FRightLimit = std::max(0, RightLimit);
    // An entry is the left edge of the character with that index and the last one is the end of
    // the word, so five characters give six offsets. They are kept strictly rising, which makes
    // the boundaries distinct for PointAt.
    FOffsets.assign(1, 0);
    for (size_t I = 1; I <= FText.size(); ++I) {
        int W = FCanvas.TextWidth(FText.substr(0, I));
        // Without a font to measure with, characters get a fixed width.
        if (W <= FOffsets.back()) W = FOffsets.back() + 10;
        FOffsets.push_back(W);
    }
    SetBounds(Left(), Top(), FOffsets.back() + 2 * Margin, 32);
    FSelected = -1;
    // The last suggestion in the list that is allowed wins: with 2, 5 and 8 suggested and 8 not
    // allowed, 5 is selected. If none is allowed, the selection stays -1.
    for (int32_t P : FPoints)
        if (Allowed(P)) FSelected = P;
    Invalidate();
}

int THyphenationBox::BoundaryX(int32_t I) const {
    if (I < 0 || size_t(I) >= FOffsets.size()) return Margin;
    return Margin + FOffsets[size_t(I)];
}

int32_t THyphenationBox::PointAt(int X) const {
    // Limits that meet or cross in a short word leave no place for a break. Returning here also
    // spares std::clamp below a lower bound above its upper one, which is undefined.
    if (FirstAllowed() > LastAllowed()) return -1;
    // The nearest boundary (the earlier one of two as near).
    int32_t Best = 0;
    int BestDistance = INT32_MAX;
    for (int32_t I = 0; size_t(I) < FOffsets.size(); ++I) {
        const int D = std::abs(BoundaryX(I) - X);
        if (D < BestDistance) {
            Best = I;
            BestDistance = D;
        }
    }
    // A click in the shaded part moves to the nearest allowed boundary: with breaks allowed from 2
    // to 6, a click next to boundary 8 selects 6.
    return std::clamp(Best, FirstAllowed(), LastAllowed());
}

// A point that is not allowed clears the selection. OnSelect runs in that case too, and also when
// the point is unchanged, so a listener should read Selected and not assume a new break.
void THyphenationBox::SetSelected(int32_t Point) {
    FSelected = Point >= 0 && Allowed(Point) ? Point : -1;
    Invalidate();
    if (OnSelect) OnSelect(this);
}

void THyphenationBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft) SetSelected(PointAt(X));
}

// Draws from the bottom up: background, shading, letters, suggestions, selection and frame. A
// layer moved earlier would be painted over by the fills that follow it.
void THyphenationBox::Paint() {
    TCanvas& C = FCanvas;
    const int H = Height();
    C.Brush().Color = clWhite;
    C.FillRect(TRect{0, 0, Width(), H});
    // Shaded where no break is allowed.
    C.Brush().Color = clSilver;
    // With 2 as the first allowed boundary the shading ends at boundary 1, and the added pixel
    // covers that boundary's own column. On the right it starts one boundary past the last allowed
    // one.
    if (FirstAllowed() > 0) C.FillRect(TRect{0, 0, BoundaryX(FirstAllowed() - 1) + 1, H});
    if (LastAllowed() < int32_t(FWord.size()))
        C.FillRect(TRect{BoundaryX(LastAllowed() + 1), 0, Width(), H});
    // The clear brush lets the shading show behind the letters. It has to be solid again before
    // the bars of the selection are filled.
    C.Brush().Style = bsClear;
    for (size_t I = 0; I < FText.size(); ++I)
        C.TextOut(BoundaryX(int32_t(I)), 6, FText.substr(I, 1));
    C.Brush().Style = bsSolid;
    const bool SelectedIsSuggestion =
        std::find(FPoints.begin(), FPoints.end(), FSelected) != FPoints.end();
    C.Pen().Color = clRed;
    for (int32_t P : FPoints) {
        C.MoveTo(BoundaryX(P), 3);
        C.LineTo(BoundaryX(P), H - 3);
    }
    if (FSelected >= 0) {
        const int X = BoundaryX(FSelected);
        // A selected suggestion stays red and a place of the user's own is blue. The line runs the
        // full height, where suggestions stop 3 pixels short, and ends in bars 7 pixels wide
        // centred on it.
        C.Pen().Color = SelectedIsSuggestion ? clRed : clBlue;
        C.MoveTo(X, 0);
        C.LineTo(X, H);
        C.Brush().Color = clBlue;
        C.FillRect(TRect{X - 3, 0, X + 4, 2});
        C.FillRect(TRect{X - 3, H - 2, X + 4, H});
    }
    // A sunken frame.
    C.Pen().Color = RGBColor(128, 128, 128);
    C.MoveTo(0, H - 1);
    C.LineTo(0, 0);
    C.LineTo(Width() - 1, 0);
    C.Pen().Color = clWhite;
    C.LineTo(Width() - 1, H - 1);
    C.LineTo(0, H - 1);
}

// ---- TManualHyphForm ----

TManualHyphForm::TManualHyphForm(TComponent* AOwner, const AnsiString& Word, int32_t Lang,
                                 const std::vector<int32_t>& Points, int32_t LeftLimit,
                                 int32_t RightLimit)
    : TFormEx(AOwner) {
    SetCaption("Manual Hyphenation: " + LanguageName(Lang));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetHelpTopic(ManualHyphHelpTopic);
    Lbl1 = MakeLabel(this, "Click where you want to insert a hyphen:", 10, 10, 260);
    Box = new THyphenationBox(this);
    Box->SetParent(this);
    // The width of 100 is provisional, since SetWord sizes the box to the text; the form's width
    // and the box's final place are worked out after that.
    Box->SetBounds(10, 32, 100, 32);
    Box->SetWord(Word, Points, LeftLimit, RightLimit,
                 GetHyphManager().GetLangData(Lang).CodePage());
    // UpdateButtons uses buttons that are created further down, so the selection must not be
    // changed through SetSelected before the constructor reaches its end.
    Box->OnSelect = [this](TObject*) { UpdateButtons(); };
    // Leaves 10 pixels on either side of a long word, and centres a short one: a box 200 wide in a
    // form of 380 starts at 90.
    const int FormWidth = std::max(380, Box->Width() + 20);
    Box->SetBounds((FormWidth - Box->Width()) / 2, 32, Box->Width(), Box->Height());
    int Y = 32 + Box->Height() + 8;
    Lbl2 = MakeLabel(this, "The red lines show hyphenation suggested by Mervolin.", 10, Y, 360);
    Lbl2->SetVisible(!Points.empty());
    // Without suggestions the hidden note gives up its row and the buttons move up by 22 pixels.
    if (!Points.empty()) Y += 22;
    // The buttons from the right.
    int X = FormWidth - 10;
    // Works leftwards from X, so the calls below run from the rightmost button to the leftmost. In
    // a form 380 wide, Cancel takes 295 to 370, and Customize, after a gap of 6, takes 199 to 289.
    auto Place = [&](const char* Caption, int W, TModalResult Result) {
        X -= W;
        TButton* B = MakeButton(this, Caption, X, Y, W);
        B->SetModalResult(Result);
        X -= 6;
        return B;
    };
    CancelBtn = Place("Cancel", 75, platform::mrCancel);
    CustomizeBtn = Place("C&ustomize...", 90, platform::mrNone);
    // Word and Lang are references or parameters of the constructor, so the handler needs copies.
    // The button's result of mrNone keeps the form open while the handler runs.
    CustomizeBtn->OnClick = [this, Word, Lang](TObject*) { Customize(Word, Lang); };
    CancelBtn->SetCancel(true);
    NoBtn = Place("Do&n't Hyphenate", 110, platform::mrNo);
    YesBtn = Place("&Hyphenate", 85, platform::mrYes);
    SetClientSize(FormWidth, Y + 23 + 10);
    UpdateButtons();
}

// Offers the word for the user's own list and, if that dialog is accepted, hyphenates it afresh so
// that the box shows what the changed list suggests. Cancel leaves the box and its selection
// alone.
void TManualHyphForm::Customize(const AnsiString& Word, int32_t Lang) {
    TLangHyphData& Data = GetHyphManager().GetLangData(Lang);
    // The word in lower case, hyphenated at the current suggestions.
    const AnsiString Lower = Data.LowerCase(Word);
    AnsiString Initial;
    for (size_t I = 0; I < Lower.size(); ++I) {
        // A point is the offset of the character after the hyphen: "nation" with point 2 becomes
        // "na-tion". Offset 0 is skipped so that the text cannot begin with a hyphen.
        if (std::find(Box->Points().begin(), Box->Points().end(), int32_t(I)) !=
                Box->Points().end() &&
            I > 0)
            Initial += '-';
        Initial += Lower[I];
    }
    if (!ShowCustomizeHyphenationDialog(Data, Initial)) return;
    std::vector<int32_t> Points;
    Data.Hyphenate(Word, Points);
    // SetWord takes limits where the box gives back boundaries, so they are converted: in a word
    // of 8 characters, boundaries 2 and 6 become a left limit of 1 and a right limit of 2.
    Box->SetWord(Word, Points, Box->FirstAllowed() - 1, int32_t(Word.size()) - Box->LastAllowed(),
                 Data.CodePage());
    Lbl2->SetVisible(!Points.empty());
    UpdateButtons();
}

// Makes Enter follow the selection: it hyphenates when a break is chosen and otherwise declines.
// Needed after SetWord as well as after a click, because SetWord changes the selection silently.
void TManualHyphForm::UpdateButtons() {
    const bool Has = Box->Selected() >= 0;
    YesBtn->SetEnabled(Has);
    YesBtn->SetDefault(Has);
    NoBtn->SetDefault(!Has);
}

namespace {

// Where the manual hyphenation dialog was when last closed: its left and bottom edges.
struct TManualHyphPlace {
    bool Known = false;
    int32_t Left = 0, Bottom = 0;
};
// The static lives as long as the program, so the place carries over from one word to the next
// although each word gets a new form.
TManualHyphPlace& ManualHyphPlace() {
    static TManualHyphPlace Place;
    return Place;
}

// The first time at the bottom of the main window above the status bar, raised by 15 % of
// the main window's client height so that the line being hyphenated stays in view; then
// where it was last closed.
void PlaceManualHyphForm(TManualHyphForm& Form) {
    const TManualHyphPlace& Last = ManualHyphPlace();
    if (Last.Known) {
        // Replaces the centring asked for in the constructor, which would otherwise override the
        // bounds set here.
        Form.SetPosition(platform::poDesigned);
        // The form's height depends on whether the note about suggestions has a row, so the bottom
        // edge is what stays put: with the bottom at 700, a form 160 high opens at 540.
        Form.SetBounds(Last.Left, Last.Bottom - Form.Height(), Form.Width(), Form.Height());
        return;
    }
    const auto& Place = FoundationUiHooks().PlaceFormAtBottom;
    // Without the hook the form keeps its centred position.
    if (!Place) return;
    Form.SetPosition(platform::poDesigned);
    Place(&Form, true);
    const platform::TForm* Main = platform::Application->MainForm();
    // Multiplied before dividing to keep the integer result exact enough: a client height of 800
    // gives 120, where 15 / 100 first would give 0.
    const int32_t Raise = Main ? Main->ClientHeight() * ManualHyphRaisePercent / 100 : 0;
    Form.SetBounds(Form.Left(), Form.Top() - Raise, Form.Width(), Form.Height());
}

} // namespace

// Returns true when the user decided, with the break in Chosen or -1 for leaving the word whole.
// On Cancel it returns false and does not touch Chosen.
bool ShowManualHyphenationDialog(const AnsiString& Word, int32_t Lang,
                                 const std::vector<int32_t>& Points, int32_t LeftLimit,
                                 int32_t RightLimit, int32_t& Chosen) {
    std::unique_ptr<TManualHyphForm> Form(
        new TManualHyphForm(nullptr, Word, Lang, Points, LeftLimit, RightLimit));
    PlaceManualHyphForm(*Form);
    const TModalResult R = Form->ShowModal();
    // Stored after any answer, Cancel included, and while the form still exists to be asked.
    ManualHyphPlace() = {true, Form->Left(), Form->Top() + Form->Height()};
    if (R == platform::mrYes && Form->Box->Selected() >= 0) {
        Chosen = Form->Box->Selected();
        return true;
    }
    if (R == platform::mrNo) {
        Chosen = -1;
        return true;
    }
    return false;
}

// On entry BreakOffset is the number of characters that fit on the line. Returns 0 for Cancel, 1
// for no hyphen and 2 for a break, and only the last of these writes the chosen place to
// BreakOffset.
int RunManualHyphenationDialog(const WideString& Word, int32_t Language, int32_t& BreakOffset) {
    TLangHyphData& Data = GetHyphManager().GetLangData(Language);
    const AnsiString W = platform::WideToMultiByte(Data.CodePage(), Word);
    std::vector<int32_t> Points;
    Data.Hyphenate(W, Points);
    // At least two characters before the break, and no more than fit on the line.
    const int32_t Len = int32_t(Word.size());
    // With 6 of 10 characters fitting, the right limit is 4 and the last possible break is at 6;
    // with all 10 fitting it is 2, which keeps two characters after the break. The clamp copes
    // with an offset below 0 or past the word.
    const int32_t RightLimit = std::max<int32_t>(2, Len - std::clamp(BreakOffset, 0, Len));
    int32_t Chosen = -1;
    if (!ShowManualHyphenationDialog(W, Language, Points, 1, RightLimit, Chosen)) return 0;
    if (Chosen < 0) return 1;
    BreakOffset = Chosen;
    return 2;
}

// ---- The command ----

void RunHyphenationCommand(TDoc& Doc, const THyphOptionsWindow& Window) {
    const std::array<int32_t, 3> Before = Doc.HyphenationSettings;
    THyphOptions Options = HyphOptionsFromSettings(Before);
    const int R = Window(Options, Doc.GetCurrentLanguage());
    if (R == HyphOptCancel) return;
    const std::array<int32_t, 3> After = HyphOptionsToSettings(Options);
    if (R == HyphOptManual) {
        // The options go straight to HyphenateRange, and the operation below is not performed for
        // them here.
        Doc.HyphenateRange(After);
        return;
    }
    // An OK without changes performs no operation, which is why the dialog takes care to return an
    // untouched zone unrounded.
    if (After != Before) Doc.PerformOperation(opHyphenationOptions, TOpArgs{std::any(After)});
}

void AddHyphenationCommands(TPanelCommandWindows& Table) {
    Table.Add(cmHyphenation, {nullptr, [](TCommandManager& M, const void*) {
                                  TDoc* Doc = M.GetCommandDoc();
                                  if (!Doc) return false;
                                  RunHyphenationCommand(*Doc, ShowHyphenationOptionsDialog);
                                  return true;
                              }});
}

} // namespace mv

namespace mv {

namespace {

// The order of the user list, on which the binary search in Add depends. The casts matter because
// std::tolower is undefined for negative values, which a plain char above 127 can have.
bool LessNoCase(const AnsiString& A, const AnsiString& B) {
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        return std::tolower(uint8_t(X)) < std::tolower(uint8_t(Y));
    });
}

// Built on the ordering so that equality and sorting cannot disagree.
bool EqualNoCase(const AnsiString& A, const AnsiString& B) {
    return !LessNoCase(A, B) && !LessNoCase(B, A);
}

} // namespace

// Brings typed or loaded text to the one shape in which forms are compared: " com--bi - na-"
// becomes "com-bi-na". A text of nothing but blanks and hyphens becomes empty, which CanAdd
// refuses.
AnsiString THyphUserList::Normalise(const AnsiString& Text) {
    AnsiString R;
    for (char C : Text)
        if (C != ' ' && C != '\t') R += C;
    // One hyphen goes per round, so a run of three takes two rounds.
    for (size_t P; (P = R.find("--")) != AnsiString::npos;)
        R.erase(P, 1);
    while (!R.empty() && R.front() == '-')
        R.erase(0, 1);
    while (!R.empty() && R.back() == '-')
        R.pop_back();
    return R;
}

AnsiString THyphUserList::KeyOf(const AnsiString& Form) {
    AnsiString K;
    for (char C : Form)
        if (C != '-') K += C;
    return K;
}

// Gives the first match in list order, or -1. An empty key would match the first entry, so the
// caller checks for that beforehand.
int32_t THyphUserList::FindPrefix(const AnsiString& Key) const {
    for (size_t I = 0; I < Keys.size(); ++I)
        if (Keys[I].size() >= Key.size() && EqualNoCase(Keys[I].substr(0, Key.size()), Key))
            return int32_t(I);
    return -1;
}

// Compares whole forms, hyphens and case included: with "rec-ord" in the list, "re-cord" can still
// be added.
bool THyphUserList::CanAdd(const AnsiString& Form) const {
    return !Form.empty() && std::find(Forms.begin(), Forms.end(), Form) == Forms.end();
}

// True when the selected entry has the same letters and differs at most in hyphens and case, so
// that adding the form changes that entry in place.
bool THyphUserList::Replaces(int32_t Selected, const AnsiString& Form) const {
    return Selected >= 0 && size_t(Selected) < Keys.size() &&
           EqualNoCase(Keys[size_t(Selected)], KeyOf(Form));
}

// Keys and Forms run in parallel, so both change at the same index, which is returned for
// selection. With the keys "apple" and "pear", "or-ange" goes in at index 1.
int32_t THyphUserList::Add(const AnsiString& Form, int32_t Selected) {
    if (Replaces(Selected, Form)) {
        Forms[size_t(Selected)] = Form;
        Keys[size_t(Selected)] = KeyOf(Form);
        return Selected;
    }
    const AnsiString Key = KeyOf(Form);
    const auto It = std::lower_bound(Keys.begin(), Keys.end(), Key, LessNoCase);
    // Taken before the insertion, which makes the iterator invalid.
    const auto Index = It - Keys.begin();
    Keys.insert(It, Key);
    Forms.insert(Forms.begin() + Index, Form);
    return int32_t(Index);
}

// Returns the entry to select next: the one that moved up into the gap, or the new last one if the
// end was deleted. Of three entries, deleting index 1 gives 1 and deleting index 2 also gives 1.
int32_t THyphUserList::Delete(int32_t Selected) {
    if (Selected < 0 || size_t(Selected) >= Keys.size()) return -1;
    Keys.erase(Keys.begin() + Selected);
    Forms.erase(Forms.begin() + Selected);
    if (Keys.empty()) return -1;
    return std::min(Selected, int32_t(Keys.size()) - 1);
}

std::string ProposedHyphPatternsFileName(const std::string& Folder) {
    for (int N = 1;; ++N) {
        const std::filesystem::path P =
            std::filesystem::path(Folder) / ("Hyphenation Patterns " + std::to_string(N) + ".txt");
        std::error_code Ec;
        // This overload reports errors through Ec and then returns false, so a folder that cannot
        // be examined ends the search with the current name instead of throwing.
        if (!std::filesystem::exists(P, Ec)) return P.string();
    }
}

} // namespace mv

namespace mv {

TCustomizeHyphForm::TCustomizeHyphForm(TComponent* AOwner, const TLangHyphData& Data,
                                       const AnsiString& Initial)
    : TStdDlgForm(AOwner) {
    SetCaption("Customize Hyphenation: " + GetLangManager().GetLanguageName(Data.Lang));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetHelpTopic(37500);
    SetClientSize(348, 317);
    auto* Text = new TLabel(this);
    Text->SetParent(this);
    Text->SetWordWrap(true);
    Text->SetCaption("Use this dialog to create custom lists of hyphenation patterns for specific "
                     "words. The custom patterns found in the current list will substitute for "
                     "the default patterns normally used or suggested by Automatic Hyphenation.");
    Text->SetBounds(8, 8, 332, 48);
    auto* Example = new TLabel(this);
    Example->SetParent(this);
    Example->SetCaption("Examples: com-bi-na-tion, draught.");
    Example->SetBounds(8, 58, 332, 16);
    auto* PatternLbl = new TLabel(this);
    PatternLbl->SetParent(this);
    PatternLbl->SetCaption("Hyphenation &pattern:");
    PatternLbl->SetBounds(8, 80, 240, 16);
    PatternEdt = new TEdit(this);
    PatternEdt->SetParent(this);
    PatternEdt->SetBounds(8, 98, 240, 21);
    PatternLstBx = new TListBox(this);
    PatternLstBx->SetParent(this);
    PatternLstBx->SetBounds(8, 124, 240, 150);
    AddBtn = new TButton(this);
    AddBtn->SetParent(this);
    AddBtn->SetCaption("&Add");
    AddBtn->SetBounds(258, 97, 82, 23);
    AddBtn->SetDefault(true);
    DelBtn = new TButton(this);
    DelBtn->SetParent(this);
    DelBtn->SetCaption("&Delete");
    DelBtn->SetBounds(258, 126, 82, 23);
    auto* LoadBtn = MakeButton(this, "&Load from File...", 258, 190, 82);
    LoadBtn->OnClick = [this](TObject*) {
        TOpenDialog D(this);
        D.Title = "Load Hyphenation Patterns";
        D.Filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
        D.DefaultExt = "txt";
        D.Options |= ofFileMustExist;
        D.InitialDir = ResolveProgramFolderPath("");
        if (D.Execute()) LoadPatterns(D.FileName);
    };
    auto* SaveBtn = MakeButton(this, "&Save to File...", 258, 219, 82);
    SaveBtn->OnClick = [this](TObject*) {
        TSaveDialog D(this);
        D.Title = "Save Hyphenation Patterns";
        D.Filter = "Text Files (*.txt)|*.txt";
        D.DefaultExt = "txt";
        D.InitialDir = ResolveProgramFolderPath("");
        D.FileName = ProposedHyphPatternsFileName(D.InitialDir);
        if (D.Execute()) SavePatterns(D.FileName);
    };
    // The dialog edits these copies; the language data changes after OK, in
    // ShowCustomizeHyphenationDialog.
    for (const TLangHyphData::TUserWord& W : Data.UserWords)
        List.Keys.push_back(W.Word);
    List.Forms = Data.UserForms;
    // Cuts or pads the forms to the number of keys, since an index into one list is used for the
    // other.
    List.Forms.resize(List.Keys.size());
    FillList(-1);
    PatternEdt->OnChange = [this](TObject*) { UpdateControls(); };
    PatternLstBx->OnClick = [this](TObject*) { PatternLstBxClick(); };
    AddBtn->OnClick = [this](TObject*) { AddBtnClick(); };
    DelBtn->OnClick = [this](TObject*) { DelBtnClick(); };
    PatternEdt->SetText(Initial);
    UpdateControls();
    SetActiveControl(PatternEdt);
}

// Items follow the order of List.Forms, so an item index serves as an index into the list. A
// Select of -1 leaves nothing selected.
void TCustomizeHyphForm::FillList(int32_t Select) {
    PatternLstBx->Clear();
    for (const AnsiString& F : List.Forms)
        PatternLstBx->Items().Add(F);
    PatternLstBx->SetItemIndex(Select);
}

void TCustomizeHyphForm::UpdateControls() {
    if (FUpdating) return;
    const AnsiString Form = THyphUserList::Normalise(PatternEdt->Text());
    const AnsiString Key = THyphUserList::KeyOf(Form);
    if (!Key.empty()) {
        // Typing "com-b" searches for "comb" and so selects "com-bi-na-tion". Without a match the
        // earlier selection stays, so it takes Replaces below to tell whether the button would
        // replace it.
        const int32_t I = List.FindPrefix(Key);
        if (I >= 0) PatternLstBx->SetItemIndex(I);
    }
    // Read after the search, which may have moved the selection.
    const int32_t Sel = PatternLstBx->ItemIndex();
    AddBtn->SetEnabled(List.CanAdd(Form));
    AddBtn->SetCaption(List.Replaces(Sel, Form) ? "&Replace" : "&Add");
    DelBtn->SetEnabled(Sel >= 0);
}

void TCustomizeHyphForm::AddBtnClick() {
    const AnsiString Form = THyphUserList::Normalise(PatternEdt->Text());
    if (!List.CanAdd(Form)) return;
    // Selects the entry just added; UpdateControls then disables the button, because the form is
    // now in the list.
    FillList(List.Add(Form, PatternLstBx->ItemIndex()));
    UpdateControls();
}

void TCustomizeHyphForm::DelBtnClick() {
    const int32_t Next = List.Delete(PatternLstBx->ItemIndex());
    FillList(Next);
    // Holds back the update that the change of text would start, so the controls are set once,
    // after text and selection agree.
    FUpdating = true;
    PatternEdt->SetText(Next >= 0 ? List.Forms[size_t(Next)] : AnsiString());
    FUpdating = false;
    UpdateControls();
}

void TCustomizeHyphForm::PatternLstBxClick() {
    const int32_t I = PatternLstBx->ItemIndex();
    if (I < 0) return;
    PatternEdt->SetText(List.Forms[size_t(I)]);
}

// Reads and checks the whole file before the current list is replaced, so a failure leaves that
// list as it was. Accepting a file replaces the list and does not merge with it.
bool TCustomizeHyphForm::LoadPatterns(const std::string& FileName) {
    constexpr int32_t MaxPatternFile = 4 << 20; // far more than any list of words
    constexpr size_t MaxPatternLine = 255;
    TMemory File;
    try {
        File.LoadFromFile(FileName);
    } catch (const std::exception&) {
        ShowErrorMsg("Cannot read the file \"" + FileName + "\".");
        return false;
    }
    if (File.Size > MaxPatternFile) {
        ShowErrorMsg("The file \"" + FileName + "\" is too large for a list of patterns.");
        return false;
    }
    std::vector<AnsiString> Lines;
    AnsiString Line;
    bool Valid = true;
    // Both line-end characters end a line, so "\r\n" yields an extra empty one, which is dropped.
    // The length is checked after blanks and surplus hyphens are gone.
    auto EndLine = [&] {
        const AnsiString Form = THyphUserList::Normalise(Line);
        if (Form.size() > MaxPatternLine) Valid = false;
        if (!Form.empty()) Lines.push_back(Form);
        Line.clear();
    };
    // A control character other than a tab marks the file as invalid, but the scan runs on and the
    // error is shown once at the end. Bytes of 128 and above pass, as words may contain accented
    // letters.
    for (const uint8_t B : File.Bytes()) {
        if (B == '\n' || B == '\r')
            EndLine();
        else if (B < 0x20 && B != '\t')
            Valid = false;
        else
            Line += char(B);
    }
    // Takes in a last line that has no line end.
    EndLine();
    if (!Valid) {
        ShowErrorMsg("The file \"" + FileName + "\" is not a list of hyphenation patterns.");
        return false;
    }
    THyphUserList L;
    // Add puts the forms in order, so the file need not be sorted, and repeated forms are skipped.
    for (const AnsiString& F : Lines)
        if (L.CanAdd(F)) L.Add(F, -1);
    List = std::move(L);
    FillList(-1);
    PatternEdt->SetText(AnsiString());
    UpdateControls();
    return true;
}

bool TCustomizeHyphForm::SavePatterns(const std::string& FileName) {
    TMemory File;
    // Writes a form per line in list order, which LoadPatterns can read back. Inserting at
    // File.Size appends.
    for (const AnsiString& F : List.Forms) {
        File.Insert(F.data(), File.Size, int32_t(F.size()));
        File.Insert("\r\n", File.Size, 2);
    }
    try {
        File.SaveToFile(FileName);
    } catch (const std::exception&) {
        ShowErrorMsg("Cannot write the file \"" + FileName + "\".");
        return false;
    }
    return true;
}

void TCustomizeHyphForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    auto* B = dynamic_cast<TDlgButton*>(Sender);
    // An enabled Add button means that the field holds a form not yet in the list, which OK would
    // lose. Other buttons close without the question.
    if (!B || B->Kind() != dbkOK || !AddBtn->Enabled()) return;
    const AnsiString Form = THyphUserList::Normalise(PatternEdt->Text());
    if (ShowMsgDlg("Are you sure that you want to close this dialog without adding the \"" + Form +
                       "\" pattern?",
                   mtConfirmation, mbYesNo) != platform::mrYes)
        SetModalResult(platform::mrNone);
}

// Returns true after OK alone; otherwise Data is untouched, and callers can skip their refresh.
bool ShowCustomizeHyphenationDialog(TLangHyphData& Data, const AnsiString& Initial) {
    std::unique_ptr<TCustomizeHyphForm> Form(new TCustomizeHyphForm(nullptr, Data, Initial));
    if (Form->ShowModal() != platform::mrOk) return false;
    Data.SetUserLines(Form->List.Forms);
    Data.Changed = true;
    return true;
}

} // namespace mv
