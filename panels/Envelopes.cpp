/*
 * Shows the envelope dialog and carries out what it offers: previewing, printing, and adding
 * envelopes to a document. The controls and Options.Internal.Envelopes are kept in step: handlers
 * write a change into the options at once and call RefreshControls, which fills the controls from
 * them while FFilling blocks the handlers. Preview, Print and Add to Document first store the
 * return address, then call Validate, and only then gather the addresses. Printing uses either the
 * envelope pages selected in the document or a temporary document built for the job. Afterwards a
 * single delivery address may be offered to an address book.
 */
#include "panels/Envelopes.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/EnvelopeFonts.h"
#include "document/PagePreview.h"
#include "document/Services.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "foundation/Units.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "layout/DocLayout.h"
#include "layout/Envelopes.h"
#include "layout/SystemPrinterTarget.h"
#include "panels/ClipLibPanel.h"
#include "panels/DialogBuilders.h"
#include "panels/DocPreview.h"
#include "panels/EditAddr.h"
#include "panels/EditAddrBook.h"
#include "panels/FontFormatForm.h"
#include "panels/ImagePreviewForm.h"
#include "panels/ManageAddrBooks.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/ui/Printers.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t EnvelopesHelpTopic = 37000;
constexpr int32_t EnvelopeFontHelpTopic = 9000;
constexpr uint8_t AddDeliveryAddressQuestion = 13;
const char* const CustomSizeItem = "custom";

// Lengths in the edits: hundredths of an inch (foundation/Units).

std::string MemoAddress(const platform::TMemo* Memo) {
    std::string Text = FillEmptyAddressLines(Memo->Text());
    // The trim follows the filling step, so line breaks and spaces at the end of its result don't
    // stay: "A", a line break and a space become "A". Validate depends on an empty result to
    // detect a missing address.
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' '))
        Text.pop_back();
    return Text;
}

bool SystemEnvelopePrintDialog(int32_t Pages, int32_t& Copies, bool& Collate,
                               TPrintDialogAnswer& Answer) {
    TPrintDialogState State(Options.Print, Pages, 0, 0, false);
    // The rest of the state comes from the general print options, but an envelope job starts at
    // one copy of all pages.
    State.Choices.CopiesText = "1";
    State.Choices.RangeKind = prAllPages;
    TPrintDialogHost Host;
    if (!SystemPrintDialog().Execute(State, Host, Answer)) return false;
    // Copies and Collate are written only after the dialog was accepted; on cancel the caller's
    // values stay.
    const PrintJobSettings Settings = State.JobSettings();
    Copies = Settings.Copies;
    Collate = Settings.Collate;
    return true;
}

std::vector<TEnvelopePaper> SystemPrinterPapers(const std::string& Printer) {
    std::vector<TEnvelopePaper> Papers;
    for (const platform::TPrinterPaperSize& P : platform::PrinterPaperSizes(Printer))
        Papers.push_back({P.Width, P.Height});
    return Papers;
}

} // namespace

// Printing reaches the print dialog and the paper list through these two variables, so other
// functions can be put in their place. PrintBtnClick tests both for null before calling them.
TEnvelopePrintDialog EnvelopePrintDialog = SystemEnvelopePrintDialog;
TEnvelopePaperSource EnvelopePaperSource = SystemPrinterPapers;

void DrawEnvelopeFeed(TCanvas& C, int Left, int Top, int Width, int Height, int32_t Method,
                      bool FaceUp) {
    C.Brush().Style = bsSolid;
    C.Brush().Color = clWindow;
    C.FillRect({Left, Top, Left + Width, Top + Height});
    // The tray seen from above, the feed direction (into the printer, upwards) as an arrow
    // over it.
    const int TrayL = Left + 5, TrayR = Left + Width - 5, TrayT = Top + 9, TrayB = Top + Height - 4;
    C.Brush().Color = clBtnShadow;
    C.FrameRect({TrayL, TrayT, TrayR, TrayB});
    const int Mid = Left + Width / 2;
    C.FillRect({Mid, Top + 2, Mid + 1, Top + 7});
    // The arrow head widens downwards from the shaft's tip: 3 pixels in the first row, 5 in the
    // second.
    for (int I = 1; I <= 2; ++I)
        C.FillRect({Mid - I, Top + 2 + I, Mid + I + 1, Top + 3 + I});
    // The envelope: long side across for methods 0-2, along the feed for 3-5; at the left,
    // the middle or the right of the tray.
    const bool Turned = EnvelopeFeedLandscape(Method);
    const int InnerW = TrayR - TrayL - 2, InnerH = TrayB - TrayT - 2;
    // The sizes are shares of the tray's inside. A 44 x 44 box has 32 x 29 pixels inside, which
    // gives an envelope of 25 x 14, or 12 x 26 when turned.
    const int EnvW = Turned ? InnerW * 4 / 10 : InnerW * 8 / 10;
    const int EnvH = Turned ? InnerH * 9 / 10 : InnerH * 5 / 10;
    const int Spare = InnerW - EnvW;
    // Methods 0-2 and 3-5 run through the same three places, so method 4 gives 1, the middle. With
    // 20 pixels to spare, that envelope starts 10 pixels from the tray's inner left edge.
    const int Place = Method % 3; // 0 left, 1 middle, 2 right
    const int EL = TrayL + 1 + (Place == 0 ? 0 : Place == 1 ? Spare / 2 : Spare);
    const int ET = TrayT + 1;
    const TRect Env{EL, ET, EL + EnvW, ET + EnvH};
    C.Brush().Color = clWindow;
    C.FillRect(Env);
    C.Brush().Color = clWindowText;
    C.FrameRect(Env);
    // The stamp is a quarter of the envelope's shorter side but at least 3 pixels, so that it can
    // still be seen in a small box.
    if (FaceUp) {
        // The stamp in the corner that leads (the top right, or the top left turned).
        const int S = std::max(3, std::min(EnvW, EnvH) / 4);
        const int SX = Turned ? Env.Left + 2 : Env.Right - 2 - S;
        C.FillRect({SX, Env.Top + 2, SX + S, Env.Top + 2 + S});
    } else {
        // The flap: two lines from the corners of its side to the middle.
        C.Pen().Color = clWindowText;
        if (Turned) {
            const int MY = (Env.Top + Env.Bottom) / 2, MX = Env.Left + EnvW / 2;
            C.MoveTo(Env.Left, Env.Top);
            C.LineTo(MX, MY);
            // The rectangle's bottom and right lie just outside it, hence the 1 taken off to end
            // the flap on the frame line.
            C.LineTo(Env.Left, Env.Bottom - 1);
        } else {
            const int MX = (Env.Left + Env.Right) / 2, MY = Env.Top + EnvH / 2;
            C.MoveTo(Env.Left, Env.Top);
            C.LineTo(MX, MY);
            C.LineTo(Env.Right - 1, Env.Top);
        }
    }
}

TEnvelopeForm::TEnvelopeForm(TComponent* AOwner, TCommandManager& Manager)
    : TStdDlgForm(AOwner), FManager(Manager) {
    SetCaption("Envelopes");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(690, 470);
    SetHelpTopic(EnvelopesHelpTopic);
    AddresseeRadBtn1 =
        Make<TRadioButton>(this, this, 10, 8, 300, 17, "Create envelope for a &single addressee");
    AddresseeRadBtn2 = Make<TRadioButton>(this, this, 10, 28, 300, 17,
                                          "Create envelopes for &multiple addressees");
    AddresseeRadBtn3 = Make<TRadioButton>(this, this, 10, 48, 300, 17,
                                          "Print envelope(s) selected in the document");
    // The three choices share one handler, since RefreshControls reads which of them is checked
    // and shows the controls that belong to it.
    for (TRadioButton* R : {AddresseeRadBtn1, AddresseeRadBtn2, AddresseeRadBtn3})
        R->OnClick = [this](TObject*) { RefreshControls(); };
    DelivAddrMemo = Make<platform::TMemo>(this, this, 10, 90, 260, 90);
    DelivAddrMemo->SetMaxLength(MaxAddressLength);
    DelivAddrMemo->SetWordWrap(false);
    Label(this, this, 10, 72, "&Delivery address:", DelivAddrMemo);
    SelectDelivAddrSpdBtn = Make<TSpeedButton>(this, this, 275, 90, 23, 22);
    SelectDelivAddrSpdBtn->SetHint("Select delivery address");
    SelectDelivAddrSpdBtn->OnClick = [this](TObject*) { SelectAddress(true); };
    // This edit and its button take the same place as the delivery address box and its button.
    // RefreshControls must show only one of the two sets at a time.
    MailListEdt = Make<TEdit>(this, this, 10, 90, 260, 21);
    MailListEdt->SetReadOnly(true);
    Label(this, this, 10, 72, "&Delivery addresses:", MailListEdt)->SetWidth(150);
    MailListNoteLbl = Make<TLabel>(this, this, 10, 118, 260, 30,
                                   "Envelopes will be printed for all selected addresses.");
    MailListNoteLbl->SetWordWrap(true);
    ChooseMailListSpdBtn = Make<TSpeedButton>(this, this, 275, 90, 23, 22);
    ChooseMailListSpdBtn->SetHint("Select delivery addresses");
    ChooseMailListSpdBtn->OnClick = [this](TObject*) { ChooseMailList(); };
    // "Omit" stands beside the return address's label, above its box: Tab reaches it first.
    OmitChkBx = Make<TCheckBox>(this, this, 200, 190, 70, 17, "&Omit");
    OmitChkBx->OnClick = [this](TObject*) {
        // RefreshControls sets this box itself; the test keeps that from being taken for the
        // user's click and starting another refresh.
        if (FFilling) return;
        Options.Internal.Envelopes.OmitRetAddr = OmitChkBx->Checked();
        RefreshControls();
    };
    RetAddrMemo = Make<platform::TMemo>(this, this, 10, 210, 260, 90);
    RetAddrMemo->SetMaxLength(MaxAddressLength);
    RetAddrMemo->SetWordWrap(false);
    Label(this, this, 10, 192, "&Return address:", RetAddrMemo);
    SelectRetAddrSpdBtn = Make<TSpeedButton>(this, this, 275, 210, 23, 22);
    SelectRetAddrSpdBtn->SetHint("Select return address");
    SelectRetAddrSpdBtn->OnClick = [this](TObject*) { SelectAddress(false); };
    SizeCmbBx = List(this, this, 320, 24, 290);
    Label(this, this, 320, 6, "Envelope si&ze:", SizeCmbBx);
    SizeCmbBx->OnChange = [this](TObject*) { SizeCmbBxChange(); };
    // Lengths in hundredths of the options' unit, with its suffix.
    const int32_t MinSide = TwipsToUnits(1440), MaxSide = TwipsToUnits(31680);
    WidthUpDnEdt = NumEdit(this, this, 320, 70, 80, MinSide, MaxSide, 2, GetUnitSuffix());
    Label(this, this, 320, 52, "&Width:", WidthUpDnEdt);
    HeightUpDnEdt = NumEdit(this, this, 424, 70, 80, MinSide, MaxSide, 2, GetUnitSuffix());
    Label(this, this, 424, 52, "&Height:", HeightUpDnEdt);
    // One row a position: its label, the percentage, the distance it gives.
    const auto Position = [this](int Top, const char* Caption, int32_t Min, int32_t Max,
                                 TUpDownEdit*& Edit, TLabel*& Distance) {
        Edit = NumEdit(this, this, 392, Top, 60, Min, Max, 2, "%");
        Label(this, this, 320, Top + 3, Caption, Edit);
        Distance = Make<TLabel>(this, this, 474, Top + 3, 122, 15);
    };
    // Positions are percentages with two decimals held as whole numbers, so 8000 means 80.00 %.
    // The delivery address can't start higher than 40 % of the height, and the return address
    // can't start lower than 20 %.
    Position(104, "From &left:", 0, 8000, DelivAddrLeftUpDnEdt, DelivAddrLeftLbl);
    Position(130, "From &top:", 4000, 8000, DelivAddrTopUpDnEdt, DelivAddrTopLbl);
    Position(164, "From l&eft:", 0, 8000, RetAddrLeftUpDnEdt, RetAddrLeftLbl);
    Position(190, "From to&p:", 0, 2000, RetAddrTopUpDnEdt, RetAddrTopLbl);
    DelivAddrFntBtn = Make<TButton>(this, this, 600, 103, 80, 23, "&Font...");
    DelivAddrFntBtn->OnClick = [this](TObject*) { FontClick(true); };
    RetAddrFntBtn = Make<TButton>(this, this, 600, 163, 80, 23, "Fo&nt...");
    RetAddrFntBtn->OnClick = [this](TObject*) { FontClick(false); };
    PreviewLbl = Make<TLabel>(this, this, 10, 310, 50, 15, "Preview:");
    PreviewSpdBtn = Make<TSpeedButton>(this, this, 60, 306, 23, 22);
    PreviewSpdBtn->SetHint("Preview");
    PreviewSpdBtn->OnClick = [this](TObject*) { PreviewClick(); };
    PreviewPaintBx = Make<TPaintBox>(this, this, 10, 332, 200, 120);
    PreviewPaintBx->OnPaint = [this](TObject*) { PaintPreview(); };
    for (TUpDownEdit* E : {WidthUpDnEdt, HeightUpDnEdt, DelivAddrLeftUpDnEdt, DelivAddrTopUpDnEdt,
                           RetAddrLeftUpDnEdt, RetAddrTopUpDnEdt}) {
        E->NotifyChanges = true;
        // A step of 100 changes a percentage by one whole percent; width and height keep the
        // edit's own step.
        if (E != WidthUpDnEdt && E != HeightUpDnEdt) E->SetIncrement(100);
        // E is captured by value, because the loop variable is gone when the handler runs.
        E->OnValueChanged = [this, E](TObject*) { EditChange(E); };
    }
    FeedLbl = Make<TLabel>(this, this, 320, 226, 200, 15, "Feed method:");
    // The index of a box is the number of the feed method it draws and, when clicked, stores in
    // the options.
    for (int32_t M = 0; M < 6; ++M) {
        FeedBoxes[size_t(M)] = Make<TPaintBox>(this, this, 320 + M * 48, 244, 44, 44);
        FeedBoxes[size_t(M)]->OnPaint = [this, M](TObject*) { PaintFeed(M); };
        FeedBoxes[size_t(M)]->OnClick = [this, M](TObject*) { FeedClick(M); };
    }
    FacePanel = Make<TPanel>(this, this, 320, 292, 290, 24);
    FacePanel->SetBevelOuter(platform::bvNone);
    FaceUpRadBtn = Make<TRadioButton>(this, FacePanel, 0, 4, 100, 17, "Face &up");
    FaceDnRadBtn = Make<TRadioButton>(this, FacePanel, 110, 4, 100, 17, "Fa&ce down");
    FaceUpRadBtn->OnClick = FaceDnRadBtn->OnClick = [this](TObject*) {
        if (FFilling) return;
        Options.Internal.Envelopes.FeedFace = FaceUpRadBtn->Checked();
        RefreshControls();
    };
    PrintBtn = Make<TButton>(this, this, 320, 328, 90, 25, "Print");
    // The dialog closes only when the action reports success. After a failed check or a cancelled
    // print it stays open with the entries in place.
    PrintBtn->OnClick = [this](TObject*) {
        if (PrintBtnClick()) SetModalResult(platform::mrOk);
    };
    AddToDocBtn = Make<TButton>(this, this, 420, 328, 110, 25, "&Add to Document");
    AddToDocBtn->OnClick = [this](TObject*) {
        if (AddToDocBtnClick()) SetModalResult(platform::mrOk);
    };
    DlgButtons()->SetButtonIndexes(" 0");
    DlgButtons()->CreateButtons();
    // Closing this way doesn't undo the settings, since the handlers have already written them to
    // the options.
    if (TDlgButton* Close = DlgButtons()->ButtonsByKind(dbkCancel)) Close->SetCaption("Close");
    // The full size and places must be recorded before the first RefreshControls below, which may
    // already switch to the reduced layout.
    FFullWidth = ClientWidth();
    FFullHeight = ClientHeight();
    for (TControl* C : std::initializer_list<TControl*>{FeedLbl, FacePanel, PrintBtn})
        FFullPlaces.emplace_back(C, TPoint{C->Left(), C->Top()});
    for (platform::TPaintBox* B : FeedBoxes)
        FFullPlaces.emplace_back(B, TPoint{B->Left(), B->Top()});

    // Envelopes selected in the active document (or, without a selection, its last envelope
    // page) are offered for printing.
    TDoc* Doc = FManager.GetCommandDoc();
    // SelectedFirst and SelectedLast are filled here once and used later by PrintBtnClick when the
    // third choice is checked.
    const bool InDoc = Doc && SelectedEnvelopePages(*Doc, SelectedFirst, SelectedLast);
    AddresseeRadBtn3->SetEnabled(InDoc);
    (InDoc ? AddresseeRadBtn3 : AddresseeRadBtn1)->SetChecked(true);
    RetAddrMemo->SetText(Options.Internal.Envelopes.RetAddr);
    RefreshControls();
    // With the third choice checked the delivery box is hidden, so it must not be given the focus.
    if (!InDoc) SetActiveControl(DelivAddrMemo);
}

// Switches between the full dialog and the small one used for printing selected envelopes. It
// returns at once when the layout already fits, so RefreshControls can call it each time.
void TEnvelopeForm::ArrangeLayout(bool Reduced) {
    if (Reduced == FReduced) return;
    FReduced = Reduced;
    // The feed and Print move under the choice, to the left edge; the dialog shrinks to them
    // and its own buttons.
    const int DX = Reduced ? 10 - FeedLbl->Left() : 0;
    // Both shifts are measured before the loop moves the label. From its full place at 320, 226
    // the label goes to 10, 76, so DX is -310 and DY is -150, and the Print button moves from 320,
    // 328 to 10, 178.
    const int DY = Reduced ? AddresseeRadBtn3->Top() + 28 - FeedLbl->Top() : 0;
    // Each place is worked out from the recorded full layout and not from where the control is
    // now, so repeated switching doesn't add up shifts.
    for (const auto& Place : FFullPlaces) {
        TControl* C = Place.first;
        C->SetBounds(Place.second.X + DX, Place.second.Y + DY, C->Width(), C->Height());
    }
    if (Reduced) {
        // The wider of the radio button and the row of feed boxes decides the width: 310 against
        // 294 after the move, so the client area becomes 320 wide.
        const int Right = std::max(AddresseeRadBtn2->Left() + AddresseeRadBtn2->Width(),
                                   FeedBoxes.back()->Left() + FeedBoxes.back()->Width());
        const int ButtonRow = DlgButtons()->ButtonHeight() + 2 * DlgButtons()->VerMargin();
        SetClientSize(Right + 10, PrintBtn->Top() + PrintBtn->Height() + 10 + ButtonRow);
    } else {
        SetClientSize(FFullWidth, FFullHeight);
    }
    // The standard buttons are placed after the client size is set, because their position depends
    // on it.
    DlgButtons()->PlaceButtons();
    // A change of choice shows the dialog anew in the middle of the work area.
    if (Visible()) {
        const TRect Area = platform::Screen->WorkAreaRect();
        SetBounds(Area.Left + (Area.Width() - Width()) / 2,
                  Area.Top + (Area.Height() - Height()) / 2, Width(), Height());
    }
}

// Brings the whole dialog in line with the checked choice and the envelope options. Handlers call
// it after each change, so it must cope with edits the user is still typing in.
void TEnvelopeForm::RefreshControls() {
    // FFilling stays set for the whole method, so the handlers of the controls filled below return
    // without writing to the options.
    TBusyScope Busy(FFilling);
    const TEnvelopeOptions& Env = Options.Internal.Envelopes;
    const bool Single = AddresseeRadBtn1->Checked(), Multi = AddresseeRadBtn2->Checked();
    const bool InDoc = AddresseeRadBtn3->Checked();
    DelivAddrMemo->SetVisible(Single);
    SelectDelivAddrSpdBtn->SetVisible(Single);
    MailListEdt->SetVisible(Multi);
    MailListNoteLbl->SetVisible(Multi);
    ChooseMailListSpdBtn->SetVisible(Multi);
    MailListEdt->SetText(FillPattern("%s address(es) selected", {std::to_string(Chosen.size())}));
    for (TControl* C : std::initializer_list<TControl*>{
             RetAddrMemo, SelectRetAddrSpdBtn, OmitChkBx, SizeCmbBx, WidthUpDnEdt, HeightUpDnEdt,
             DelivAddrLeftUpDnEdt, DelivAddrTopUpDnEdt, RetAddrLeftUpDnEdt, RetAddrTopUpDnEdt,
             DelivAddrFntBtn, RetAddrFntBtn, PreviewLbl, PreviewSpdBtn, PreviewPaintBx,
             AddToDocBtn})
        C->SetVisible(!InDoc);
    // A label shows with the control it names.
    for (int I = 0; I < ComponentCount(); ++I)
        if (auto* L = dynamic_cast<TLabel*>(Components(I)); L && L->FocusControl())
            L->SetVisible(L->FocusControl()->Visible());
    // The layout follows the change of visibility and moves only the controls that both layouts
    // share.
    ArrangeLayout(InDoc);
    OmitChkBx->SetChecked(Env.OmitRetAddr);
    // When the return address is omitted its box keeps the text, greyed and read-only, so it is
    // there again once the box is unchecked.
    RetAddrMemo->SetReadOnly(Env.OmitRetAddr);
    RetAddrMemo->SetColor(Env.OmitRetAddr ? clBtnFace : clWindow);
    // The size box: the matching entry or "custom".
    SizeCmbBx->Items().Clear();
    for (const std::string& Name : EnvelopeSizeNames())
        SizeCmbBx->Items().Add(Name);
    const int32_t Row = EnvelopeSizeRow(Env.Width, Env.Height);
    // "custom" is added only when no listed size matches, and then always as the last row.
    // SizeCmbBxChange recognises it by that position.
    if (Row < 0) SizeCmbBx->Items().Add(CustomSizeItem);
    SizeCmbBx->SetItemIndex(Row < 0 ? SizeCmbBx->Items().Count() - 1 : Row);
    const std::pair<TUpDownEdit*, int32_t> Values[] = {
        {WidthUpDnEdt, TwipsToUnits(Env.Width)},  {HeightUpDnEdt, TwipsToUnits(Env.Height)},
        {DelivAddrLeftUpDnEdt, Env.DA_Left},       {DelivAddrTopUpDnEdt, Env.DA_Top},
        {RetAddrLeftUpDnEdt, Env.RA_Left},         {RetAddrTopUpDnEdt, Env.RA_Top}};
    // An edit holding an invalid entry is left alone, or a refresh caused by another control would
    // wipe out what the user is typing. On the first pass FFilled is still false, so every edit
    // gets its value.
    for (const auto& [Edit, Value] : Values)
        if (!FFilled || Edit->IsValid()) Edit->SetValue(Value);
    FFilled = true;
    // The distances the percentages give on this envelope.
    const auto Distance = [](TLabel* Label, const char* Pattern, int32_t Side, int32_t Percent) {
        // Percentages count in hundredths, hence the division by 10000: 40 % of 13680 twips is
        // 13680 * 4000 / 10000 = 5472 twips, or 3.8 inches.
        Label->SetCaption(FillPattern(Pattern, {FormatTwips(MulDiv(Side, Percent, 10000))}));
    };
    Distance(DelivAddrLeftLbl, "of width (%s)", Env.Width, Env.DA_Left);
    Distance(DelivAddrTopLbl, "of height (%s)", Env.Height, Env.DA_Top);
    Distance(RetAddrLeftLbl, "of width (%s)", Env.Width, Env.RA_Left);
    Distance(RetAddrTopLbl, "of height (%s)", Env.Height, Env.RA_Top);
    for (TLabel* L : {DelivAddrLeftLbl, DelivAddrTopLbl, RetAddrLeftLbl, RetAddrTopLbl})
        L->SetVisible(!InDoc);
    FaceUpRadBtn->SetChecked(Env.FeedFace);
    FaceDnRadBtn->SetChecked(!Env.FeedFace);
    for (platform::TPaintBox* B : FeedBoxes)
        B->Invalidate();
    PreviewPaintBx->Invalidate();
}

void TEnvelopeForm::PaintPreview() {
    platform::TDeviceContext* DC = PreviewPaintBx->Canvas().Handle();
    // Without a device there is nothing to paint on.
    if (!DC) return;
    // An empty page of the envelope's size, its address places and stamp marked.
    const TEnvelopeOptions& Env = Options.Internal.Envelopes;
    TPageSetup Page{};
    Page.PageWidth = Env.Width;
    Page.PageHeight = Env.Height;
    // The text width is the full page width, so the sample page has no side margins.
    Page.TextWidth = Env.Width;
    DrawPagePreview(*DC, PreviewPaintBx->ClientRect(), clBtnFace, Page, nullptr, nullptr, 0,
                    ppfFrame | ppfEnvelope);
}

void TEnvelopeForm::SizeCmbBxChange() {
    if (FFilling) return;
    const int Row = SizeCmbBx->ItemIndex();
    // The "custom" row comes right after the named sizes, so its index equals their count;
    // choosing it leaves the size as it is.
    if (Row < 0 || size_t(Row) >= EnvelopeSizeNames().size()) return;
    TEnvelopeOptions& Env = Options.Internal.Envelopes;
    // Width and height are changed together in the options, and the refresh then shows them in the
    // two edits.
    EnvelopeSizeOfRow(Row, Env.Width, Env.Height);
    RefreshControls();
}

// Takes one edit's value into the options as soon as it is valid; an unfinished entry is skipped
// and left for Validate to report. Sizes are stored in twips, positions stay in hundredths of a
// percent.
void TEnvelopeForm::EditChange(TUpDownEdit* Edit) {
    if (FFilling || !Edit->IsValid()) return;
    TEnvelopeOptions& Env = Options.Internal.Envelopes;
    const int32_t V = Edit->Value();
    if (Edit == WidthUpDnEdt)
        Env.Width = UnitsToTwips(V);
    else if (Edit == HeightUpDnEdt)
        Env.Height = UnitsToTwips(V);
    else if (Edit == DelivAddrLeftUpDnEdt)
        Env.DA_Left = V;
    else if (Edit == DelivAddrTopUpDnEdt)
        Env.DA_Top = V;
    else if (Edit == RetAddrLeftUpDnEdt)
        Env.RA_Left = V;
    else if (Edit == RetAddrTopUpDnEdt)
        Env.RA_Top = V;
    // The refresh also updates what depends on the value: the distances beside the percentages,
    // the matching size row and the preview.
    RefreshControls();
}

void TEnvelopeForm::FeedClick(int32_t Method) {
    Options.Internal.Envelopes.FeedMethod = Method;
    RefreshControls();
}

void TEnvelopeForm::PaintFeed(int32_t Method) {
    platform::TPaintBox* Box = FeedBoxes[size_t(Method)];
    TCanvas& C = Box->Canvas();
    const int W = Box->Width(), H = Box->Height();
    DrawEnvelopeFeed(C, 0, 0, W, H, Method, Options.Internal.Envelopes.FeedFace);
    // The chosen method: two highlight frames, one and two pixels in.
    if (Method == Options.Internal.Envelopes.FeedMethod) {
        C.Brush().Style = bsSolid;
        C.Brush().Color = clHighlight;
        C.FrameRect({1, 1, W - 1, H - 1});
        C.FrameRect({2, 2, W - 2, H - 2});
    }
}

// The address fonts are kept as a small document with one style for each address. This loads it,
// lets the user change one style and stores the whole document again, so the other style is
// carried along. On cancel or any failure it returns false and the setting stays as it was.
bool TEnvelopeForm::FontClick(bool Delivery) {
    std::unique_ptr<TDoc> Fonts = LoadEnvelopeFontDocument();
    if (!Fonts || !Fonts->Styles) return false;
    const int32_t Index =
        Fonts->Styles->IndexOfBuiltIn(Delivery ? EnvelopeAddressStyle : EnvelopeReturnStyle);
    if (Index < 0) return false;
    TStyle& Style = (*Fonts->Styles)[Index];
    TCharFormat Format;
    // The dialog needs every attribute, including those the style inherits, so the effective
    // format is taken and not only the style's own part.
    Style.GetEffectiveFormats(&Format, nullptr, 0);
    if (!ShowFontFormatDialog(Format, 0, EnvelopeFontHelpTopic)) return false;
    Style.CharFormat = Format;
    // The font document as RTF, on one line.
    TDocRange Whole;
    const int32_t Last = Fonts->StoryLastPar(stBody);
    // The range runs from the start of the first paragraph to the end of the last one in the main
    // text.
    MakeRange(0, 0, Last, Fonts->Par(Last).CharCount(), Whole);
    TMemory Out;
    if (!DocFileServices().SaveRange(*Fonts, Whole, 0, Out)) return false;
    // The length is passed explicitly, so the text need not end in a zero byte.
    std::string Rtf(reinterpret_cast<const char*>(Out.Data), size_t(Out.Size));
    std::erase_if(Rtf, [](char Ch) { return Ch == '\r' || Ch == '\n'; });
    Options.Internal.Envelopes.AddrFont = std::move(Rtf);
    return true;
}

bool TEnvelopeForm::PreviewClick() {
    // The return address is stored before the check, so it is remembered even if something else
    // turns out to be missing.
    Options.Internal.Envelopes.RetAddr = MemoAddress(RetAddrMemo);
    if (!Validate()) return false;
    const std::vector<std::string> Addresses = DeliveryAddresses();
    // The list is also empty when the third choice is checked, for which Validate asks for
    // nothing.
    if (Addresses.empty()) return false;
    // One envelope is enough for a preview, so only the first address is built even when many are
    // chosen.
    std::unique_ptr<TDoc> Envelope = BuildEnvelopeDocument({Addresses[0]}, ReturnAddress());
    if (!Envelope) return false;
    TDocPreviewer Previewer;
    // The previewer takes over the document; Envelope must not be used after this line.
    Previewer.Adopt(std::move(Envelope));
    std::unique_ptr<platform::TDeviceContext> Image = Previewer.Render();
    if (!Image) return false;
    ShowImagePreview(*Image, "Preview", false);
    return true;
}

void TEnvelopeForm::SelectAddress(bool Delivery) {
    if (!CheckAddressBooksAvailable()) return;
    TEnvAddressList List;
    // Cancelling or picking nothing keeps the text of the box. Of the picked entry only the
    // address is used, not its title.
    if (!ChooseAddresses({}, List, false) || List.empty()) return;
    (Delivery ? DelivAddrMemo : RetAddrMemo)->SetText(List[0].Address);
}

void TEnvelopeForm::ChooseMailList() {
    if (!CheckAddressBooksAvailable()) return;
    TEnvAddressList List;
    // A cancelled choice keeps the earlier list, while an accepted one replaces it completely and
    // isn't added to it.
    if (!ChooseAddresses({}, List, true)) return;
    Chosen = std::move(List);
    RefreshControls();
}

// Returns the addresses for the checked choice: one from the box, all the chosen ones, or none for
// envelopes already in the document.
std::vector<std::string> TEnvelopeForm::DeliveryAddresses() const {
    std::vector<std::string> Out;
    if (AddresseeRadBtn1->Checked()) Out.push_back(MemoAddress(DelivAddrMemo));
    if (AddresseeRadBtn2->Checked())
        for (const TEnvAddress& E : Chosen)
            Out.push_back(E.Address);
    return Out;
}

std::string TEnvelopeForm::ReturnAddress() const {
    // An empty string tells the document builders to leave the return address out, so "Omit" works
    // even while the box still holds text.
    return Options.Internal.Envelopes.OmitRetAddr ? std::string() : MemoAddress(RetAddrMemo);
}

// Stops at the first problem, puts the focus on the control concerned where it can, and tells the
// user. Callers must not go on when it returns false.
bool TEnvelopeForm::Validate() {
    // Selected envelopes already have their addresses and size, and the controls checked below are
    // hidden then.
    if (AddresseeRadBtn3->Checked()) return true;
    if (AddresseeRadBtn1->Checked() && MemoAddress(DelivAddrMemo).empty()) {
        DelivAddrMemo->SetFocus();
        ShowInfoMsg("Please specify delivery address.");
        return false;
    }
    if (AddresseeRadBtn2->Checked() && Chosen.empty()) {
        MailListEdt->SetFocus();
        ShowInfoMsg("No addresses are currently selected. Please select addresses and try again.");
        return false;
    }
    if (!Options.Internal.Envelopes.OmitRetAddr && MemoAddress(RetAddrMemo).empty()) {
        RetAddrMemo->SetFocus();
        ShowInfoMsg("Please specify return address, or check the \"Omit\" box.");
        return false;
    }
    for (TUpDownEdit* E : {WidthUpDnEdt, HeightUpDnEdt, DelivAddrLeftUpDnEdt, DelivAddrTopUpDnEdt,
                           RetAddrLeftUpDnEdt, RetAddrTopUpDnEdt})
        if (!E->IsValid()) {
            E->ReportInvalid();
            return false;
        }
    return true;
}

bool TEnvelopeForm::PrintBtnClick() {
    Options.Internal.Envelopes.RetAddr = MemoAddress(RetAddrMemo);
    if (!Validate()) return false;
    TDoc* Active = FManager.GetCommandDoc();
    // Temp owns the document built for this job and must live until printing ends; Doc merely
    // points to it or to the active document.
    std::unique_ptr<TDoc> Temp;
    TDoc* Doc = Active;
    int32_t First = 0, Count = 0;
    if (AddresseeRadBtn3->Checked() && Active) {
        First = SelectedFirst;
        // Both ends are included, so pages 2 to 4 make 3.
        Count = SelectedLast - SelectedFirst + 1;
    } else {
        Temp = BuildEnvelopeDocument(DeliveryAddresses(), ReturnAddress());
        Doc = Temp.get();
        // The temporary document was paginated when it was built, so its page count can be read at
        // once. No addresses means no document and a count of 0.
        Count = Doc ? DocLayout(*Doc).PageCount() : 0;
    }
    if (!Doc || Count <= 0) return false;
    int32_t Copies = 1;
    bool Collate = true;
    TPrintDialogAnswer Answer;
    // Nothing has been sent to a printer yet, so a cancelled dialog simply returns to the form.
    if (!EnvelopePrintDialog || !EnvelopePrintDialog(Count, Copies, Collate, Answer)) return false;
    std::unique_ptr<TPrinterTarget> Target;
    // A file name in the answer means PDF output; only otherwise is a printer opened and tested.
    if (!Answer.OutputFile.empty()) {
        Target = std::make_unique<TPdfPrinterTarget>(Answer.OutputFile);
    } else {
        auto System = std::make_unique<TSystemPrinterTarget>(Answer.PrinterName);
        if (!System->IsValid()) {
            ShowErrorMsg("Cannot initialize printer");
            return false;
        }
        Target = std::move(System);
    }
    // A PDF file has no paper to choose from. The empty list makes each sheet take the envelope's
    // own size.
    const std::vector<TEnvelopePaper> Papers = Answer.OutputFile.empty() && EnvelopePaperSource
                                                   ? EnvelopePaperSource(Target->PrinterName())
                                                   : std::vector<TEnvelopePaper>{};
    const TPrintOutcome Out =
        PrintEnvelopePages(*Doc, First, Count, Copies, Collate, *Target, Papers);
    if (Out.Result == prtFailed) {
        ShowErrorMsg(Out.Message.empty() ? "Cannot initialize printer" : Out.Message);
        return false;
    }
    // The address is offered only after the job was printed, and only for the single addressee,
    // since the others came from an address book.
    if (AddresseeRadBtn1->Checked() && Out.Result == prtPrinted)
        OfferToAddDeliveryAddress(MemoAddress(DelivAddrMemo));
    // Any result but prtPrinted returns false, which keeps the dialog open.
    return Out.Result == prtPrinted;
}

bool TEnvelopeForm::AddToDocBtnClick() {
    Options.Internal.Envelopes.RetAddr = MemoAddress(RetAddrMemo);
    if (!Validate()) return false;
    TDoc* Doc = FManager.GetCommandDoc();
    // If no document is open, a new one is created through the command and looked up again; should
    // that yield none, nothing is added.
    if (!Doc) {
        FManager.Execute(cmNewDocument);
        Doc = FManager.GetCommandDoc();
    }
    if (!Doc) return false;
    // Envelopes go into the main text, so editing of a header or footer is ended first.
    if (Doc->EditedHeaderFooter) Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    AddEnvelopesToDocument(*Doc, DeliveryAddresses(), ReturnAddress());
    if (AddresseeRadBtn1->Checked()) OfferToAddDeliveryAddress(MemoAddress(DelivAddrMemo));
    return true;
}

void OfferToAddDeliveryAddress(const std::string& Address) {
    // An empty address or one that some book already holds needs no question.
    if (Address.empty() || AddressInAnyBook(Address)) return;
    std::string Shown = Address;
    // The message separates its lines with a single "\r", so each pair is shortened to match. Each
    // replacement removes one "\n", so the loop comes to an end.
    for (size_t P; (P = Shown.find("\r\n")) != std::string::npos;)
        Shown.replace(P, 2, "\r");
    if (ShowOptionalMsgDlg(
            FillPattern("You have just created an envelope with the following delivery "
                        "address:\r\r%s\r\rThis address is absent from your Mervolin Address "
                        "Book(s).\rWould you like to add it to one of your Address Books?",
                        {Shown}),
            mtConfirmation, AddDeliveryAddressQuestion) != mrYes)
        return;
    if (!CheckAddressBooksAvailable()) return;
    // The editor starts with the address book used last and may return another one in Book. An
    // empty Book means there is nowhere to save.
    std::string Title, Edited = Address, Book = Options.Internal.Envelopes.LastAddrBook;
    if (!EditAddress(Title, Edited, Book, true) || Book.empty()) return;
    TEnvAddressList List;
    // A book that can't be read is not saved again, as that would replace its contents with the
    // new entry alone.
    if (!LoadAddressBook(Book, List)) {
        ShowWarningMsg(DamagedAddressBookMessage(Book));
        return;
    }
    List.push_back({Title, Edited});
    // The new entry is added at the end, so the list is sorted again before it is saved.
    SortAddresses(List);
    if (!SaveAddressBook(Book, List))
        ShowWarningMsg("The Address Book \"" + AddressBookDisplayName(Book) +
                       "\" could not be saved.");
}

void ShowEnvelopesDialog(TCommandManager& Manager) {
    auto* Form = platform::TForm::Create<TEnvelopeForm>(nullptr, Manager);
    Form->ShowModal();
    // The return address has no change handler of its own, so it is read once more when the dialog
    // closes, whichever way that happens. This must come before the form is deleted, because the
    // box goes with it.
    Options.Internal.Envelopes.RetAddr = MemoAddress(Form->RetAddrMemo);
    delete Form;
}

void AddEnvelopeCommands(TPanelCommandWindows& Windows) {
    // The first function always answers true, as the dialog can be used without an open document;
    // the second returns true however the dialog was closed.
    Windows.Add(cmEnvelopes, {[](TCommandManager&) { return true; },
                              [](TCommandManager& Manager, const void*) {
                                  ShowEnvelopesDialog(Manager);
                                  return true;
                              }});
}

} // namespace mv
