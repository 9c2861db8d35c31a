#include "panels/Envelopes.h"

#include <algorithm>

#include "document/Doc.h"
#include "foundation/Units.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "layout/DocLayout.h"
#include "layout/Envelopes.h"
#include "layout/SystemPrinterTarget.h"
#include "panels/DialogBuilders.h"
#include "panels/EditAddr.h"
#include "panels/EditAddrBook.h"
#include "panels/EnvelopeRules.h"
#include "panels/ManageAddrBooks.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "shell/commands/CommandIds.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t EnvelopesHelpTopic = 37000;
constexpr uint8_t AddDeliveryAddressQuestion = 13;
const char* const CustomSizeItem = "custom";

// Lengths in the edits: hundredths of an inch (foundation/Units).

std::string MemoAddress(const platform::TMemo* Memo) {
    std::string Text = FillEmptyAddressLines(Memo->Text());
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' '))
        Text.pop_back();
    return Text;
}

bool SystemEnvelopePrintDialog(int32_t Pages, int32_t& Copies, bool& Collate,
                               TPrintDialogAnswer& Answer) {
    TPrintDialogState State(Options.Print, Pages, 0, 0, false);
    State.Choices.CopiesText = "1";
    State.Choices.RangeKind = prAllPages;
    TPrintDialogHost Host;
    if (!SystemPrintDialog().Execute(State, Host, Answer)) return false;
    const PrintJobSettings Settings = State.JobSettings();
    Copies = Settings.Copies;
    Collate = Settings.Collate;
    return true;
}

} // namespace

TEnvelopePrintDialog EnvelopePrintDialog = SystemEnvelopePrintDialog;

TEnvelopeForm::TEnvelopeForm(TComponent* AOwner, TCommandManager& Manager)
    : TStdDlgForm(AOwner), FManager(Manager) {
    SetCaption("Envelopes");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(620, 470);
    SetHelpTopic(EnvelopesHelpTopic);
    AddresseeRadBtn1 =
        Make<TRadioButton>(this, this, 10, 8, 300, 17, "Create envelope for a &single addressee");
    AddresseeRadBtn2 = Make<TRadioButton>(this, this, 10, 28, 300, 17,
                                          "Create envelopes for &multiple addressees");
    AddresseeRadBtn3 = Make<TRadioButton>(this, this, 10, 48, 300, 17,
                                          "Print envelope(s) selected in the document");
    for (TRadioButton* R : {AddresseeRadBtn1, AddresseeRadBtn2, AddresseeRadBtn3})
        R->OnClick = [this](TObject*) { RefreshControls(); };
    DelivAddrMemo = Make<platform::TMemo>(this, this, 10, 90, 260, 90);
    DelivAddrMemo->SetMaxLength(MaxAddressLength);
    DelivAddrMemo->SetWordWrap(false);
    Label(this, this, 10, 72, "&Delivery address:", DelivAddrMemo);
    SelectDelivAddrSpdBtn = Make<TSpeedButton>(this, this, 275, 90, 23, 22);
    SelectDelivAddrSpdBtn->SetHint("Select delivery address");
    SelectDelivAddrSpdBtn->OnClick = [this](TObject*) { SelectAddress(true); };
    MailListEdt = Make<TEdit>(this, this, 10, 90, 260, 21);
    MailListEdt->SetReadOnly(true);
    ChooseMailListSpdBtn = Make<TSpeedButton>(this, this, 275, 90, 23, 22);
    ChooseMailListSpdBtn->SetHint("Select delivery addresses");
    ChooseMailListSpdBtn->OnClick = [this](TObject*) { ChooseMailList(); };
    RetAddrMemo = Make<platform::TMemo>(this, this, 10, 210, 260, 90);
    RetAddrMemo->SetMaxLength(MaxAddressLength);
    RetAddrMemo->SetWordWrap(false);
    Label(this, this, 10, 192, "&Return address:", RetAddrMemo);
    SelectRetAddrSpdBtn = Make<TSpeedButton>(this, this, 275, 210, 23, 22);
    SelectRetAddrSpdBtn->SetHint("Select return address");
    SelectRetAddrSpdBtn->OnClick = [this](TObject*) { SelectAddress(false); };
    OmitChkBx = Make<TCheckBox>(this, this, 200, 190, 70, 17, "&Omit");
    OmitChkBx->OnClick = [this](TObject*) {
        if (FFilling) return;
        Options.Internal.Envelopes.OmitRetAddr = OmitChkBx->Checked();
        RefreshControls();
    };
    SizeCmbBx = List(this, this, 320, 24, 290);
    Label(this, this, 320, 6, "Envelope si&ze:", SizeCmbBx);
    SizeCmbBx->OnChange = [this](TObject*) { SizeCmbBxChange(); };
    WidthUpDnEdt =
        NumEdit(this, this, 320, 70, 90, TwipsToInch100(1440), TwipsToInch100(31680), 2, "\"");
    Label(this, this, 320, 52, "&Width:", WidthUpDnEdt);
    HeightUpDnEdt =
        NumEdit(this, this, 420, 70, 90, TwipsToInch100(1440), TwipsToInch100(31680), 2, "\"");
    Label(this, this, 420, 52, "&Height:", HeightUpDnEdt);
    DelivAddrLeftUpDnEdt = NumEdit(this, this, 320, 120, 70, 0, 8000, 2, "%");
    Label(this, this, 320, 102, "From &left:", DelivAddrLeftUpDnEdt);
    DelivAddrTopUpDnEdt = NumEdit(this, this, 400, 120, 70, 4000, 8000, 2, "%");
    Label(this, this, 400, 102, "From &top:", DelivAddrTopUpDnEdt);
    RetAddrLeftUpDnEdt = NumEdit(this, this, 320, 170, 70, 0, 8000, 2, "%");
    Label(this, this, 320, 152, "From l&eft:", RetAddrLeftUpDnEdt);
    RetAddrTopUpDnEdt = NumEdit(this, this, 400, 170, 70, 0, 2000, 2, "%");
    Label(this, this, 400, 152, "From to&p:", RetAddrTopUpDnEdt);
    for (TUpDownEdit* E : {WidthUpDnEdt, HeightUpDnEdt, DelivAddrLeftUpDnEdt, DelivAddrTopUpDnEdt,
                           RetAddrLeftUpDnEdt, RetAddrTopUpDnEdt}) {
        E->NotifyChanges = true;
        if (E != WidthUpDnEdt && E != HeightUpDnEdt) E->SetIncrement(100);
        E->OnValueChanged = [this, E](TObject*) { EditChange(E); };
    }
    Make<TLabel>(this, this, 320, 210, 200, 15, "Feed method:");
    for (int32_t M = 0; M < 6; ++M) {
        FeedBoxes[size_t(M)] = Make<TPaintBox>(this, this, 320 + M * 48, 228, 44, 44);
        FeedBoxes[size_t(M)]->OnPaint = [this, M](TObject*) { PaintFeed(M); };
        FeedBoxes[size_t(M)]->OnClick = [this, M](TObject*) { FeedClick(M); };
    }
    auto* Face = Make<TPanel>(this, this, 320, 276, 290, 24);
    Face->SetBevelOuter(platform::bvNone);
    FaceUpRadBtn = Make<TRadioButton>(this, Face, 0, 4, 100, 17, "Face &up");
    FaceDnRadBtn = Make<TRadioButton>(this, Face, 110, 4, 100, 17, "Fa&ce down");
    FaceUpRadBtn->OnClick = FaceDnRadBtn->OnClick = [this](TObject*) {
        if (FFilling) return;
        Options.Internal.Envelopes.FeedFace = FaceUpRadBtn->Checked();
        RefreshControls();
    };
    PrintBtn = Make<TButton>(this, this, 320, 320, 90, 25, "Print");
    PrintBtn->OnClick = [this](TObject*) {
        if (PrintBtnClick()) SetModalResult(platform::mrOk);
    };
    AddToDocBtn = Make<TButton>(this, this, 420, 320, 110, 25, "&Add to Document");
    AddToDocBtn->OnClick = [this](TObject*) {
        if (AddToDocBtnClick()) SetModalResult(platform::mrOk);
    };
    DlgButtons()->SetButtonIndexes(" 0");
    DlgButtons()->CreateButtons();
    if (TDlgButton* Close = DlgButtons()->ButtonsByKind(dbkCancel)) Close->SetCaption("Close");

    // Envelope pages of the active document are offered for printing.
    TDoc* Doc = FManager.GetCommandDoc();
    const bool InDoc = Doc && CountEnvelopePages(*Doc) > 0;
    AddresseeRadBtn3->SetEnabled(InDoc);
    (InDoc ? AddresseeRadBtn3 : AddresseeRadBtn1)->SetChecked(true);
    RetAddrMemo->SetText(Options.Internal.Envelopes.RetAddr);
    RefreshControls();
}

void TEnvelopeForm::RefreshControls() {
    TBusyScope Busy(FFilling);
    const TEnvelopeOptions& Env = Options.Internal.Envelopes;
    const bool Single = AddresseeRadBtn1->Checked(), Multi = AddresseeRadBtn2->Checked();
    const bool InDoc = AddresseeRadBtn3->Checked();
    DelivAddrMemo->SetVisible(Single);
    SelectDelivAddrSpdBtn->SetVisible(Single);
    MailListEdt->SetVisible(Multi);
    ChooseMailListSpdBtn->SetVisible(Multi);
    MailListEdt->SetText(FillPattern("%s address(es) selected", {std::to_string(Chosen.size())}));
    for (TControl* C : std::initializer_list<TControl*>{
             RetAddrMemo, SelectRetAddrSpdBtn, OmitChkBx, SizeCmbBx, WidthUpDnEdt, HeightUpDnEdt,
             DelivAddrLeftUpDnEdt, DelivAddrTopUpDnEdt, RetAddrLeftUpDnEdt, RetAddrTopUpDnEdt,
             AddToDocBtn})
        C->SetVisible(!InDoc);
    OmitChkBx->SetChecked(Env.OmitRetAddr);
    RetAddrMemo->SetReadOnly(Env.OmitRetAddr);
    RetAddrMemo->SetColor(Env.OmitRetAddr ? clBtnFace : clWindow);
    // The size box: the matching entry or "custom".
    SizeCmbBx->Items().Clear();
    for (const std::string& Name : EnvelopeSizeNames())
        SizeCmbBx->Items().Add(Name);
    const int32_t Row = EnvelopeSizeRow(Env.Width, Env.Height);
    if (Row < 0) SizeCmbBx->Items().Add(CustomSizeItem);
    SizeCmbBx->SetItemIndex(Row < 0 ? SizeCmbBx->Items().Count() - 1 : Row);
    const std::pair<TUpDownEdit*, int32_t> Values[] = {
        {WidthUpDnEdt, TwipsToInch100(Env.Width)}, {HeightUpDnEdt, TwipsToInch100(Env.Height)},
        {DelivAddrLeftUpDnEdt, Env.DA_Left},       {DelivAddrTopUpDnEdt, Env.DA_Top},
        {RetAddrLeftUpDnEdt, Env.RA_Left},         {RetAddrTopUpDnEdt, Env.RA_Top}};
    for (const auto& [Edit, Value] : Values)
        if (!FFilled || Edit->IsValid()) Edit->SetValue(Value);
    FFilled = true;
    FaceUpRadBtn->SetChecked(Env.FeedFace);
    FaceDnRadBtn->SetChecked(!Env.FeedFace);
    for (platform::TPaintBox* B : FeedBoxes)
        B->Invalidate();
}

void TEnvelopeForm::SizeCmbBxChange() {
    if (FFilling) return;
    const int Row = SizeCmbBx->ItemIndex();
    if (Row < 0 || size_t(Row) >= EnvelopeSizeNames().size()) return;
    TEnvelopeOptions& Env = Options.Internal.Envelopes;
    EnvelopeSizeOfRow(Row, Env.Width, Env.Height);
    RefreshControls();
}

void TEnvelopeForm::EditChange(TUpDownEdit* Edit) {
    if (FFilling || !Edit->IsValid()) return;
    TEnvelopeOptions& Env = Options.Internal.Envelopes;
    const int32_t V = Edit->Value();
    if (Edit == WidthUpDnEdt)
        Env.Width = Inch100ToTwips(V);
    else if (Edit == HeightUpDnEdt)
        Env.Height = Inch100ToTwips(V);
    else if (Edit == DelivAddrLeftUpDnEdt)
        Env.DA_Left = V;
    else if (Edit == DelivAddrTopUpDnEdt)
        Env.DA_Top = V;
    else if (Edit == RetAddrLeftUpDnEdt)
        Env.RA_Left = V;
    else if (Edit == RetAddrTopUpDnEdt)
        Env.RA_Top = V;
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
    C.Brush().Color = clWindow;
    C.FillRect({0, 0, W, H});
    // The tray as a frame, the envelope as a filled block where the feed method puts it.
    C.Brush().Color = clBtnShadow;
    C.FrameRect({8, 4, W - 8, H - 4});
    const bool Turned = EnvelopeFeedLandscape(Method);
    const int EnvW = Turned ? 16 : 24, EnvH = Turned ? 24 : 14;
    const TPoint At =
        EnvelopeFeedOffset(Method, Options.Internal.Envelopes.FeedFace, W - 16, H - 8, EnvW, EnvH);
    C.Brush().Color = Options.Internal.Envelopes.FeedFace ? clBtnShadow : clWindowText;
    C.FillRect({8 + At.X, 4 + At.Y, 8 + At.X + EnvW, 4 + At.Y + EnvH});
    if (Method == Options.Internal.Envelopes.FeedMethod) {
        C.Brush().Color = clHighlight;
        C.FrameRect({1, 1, W - 1, H - 1});
        C.FrameRect({2, 2, W - 2, H - 2});
    }
}

void TEnvelopeForm::SelectAddress(bool Delivery) {
    if (!CheckAddressBooksAvailable()) return;
    TEnvAddressList List;
    if (!ChooseAddresses({}, List, false) || List.empty()) return;
    (Delivery ? DelivAddrMemo : RetAddrMemo)->SetText(List[0].Address);
}

void TEnvelopeForm::ChooseMailList() {
    if (!CheckAddressBooksAvailable()) return;
    TEnvAddressList List;
    if (!ChooseAddresses({}, List, true)) return;
    Chosen = std::move(List);
    RefreshControls();
}

std::vector<std::string> TEnvelopeForm::DeliveryAddresses() const {
    std::vector<std::string> Out;
    if (AddresseeRadBtn1->Checked()) Out.push_back(MemoAddress(DelivAddrMemo));
    if (AddresseeRadBtn2->Checked())
        for (const TEnvAddress& E : Chosen)
            Out.push_back(E.Address);
    return Out;
}

std::string TEnvelopeForm::ReturnAddress() const {
    return Options.Internal.Envelopes.OmitRetAddr ? std::string() : MemoAddress(RetAddrMemo);
}

bool TEnvelopeForm::Validate() {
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
    std::unique_ptr<TDoc> Temp;
    TDoc* Doc = Active;
    int32_t First = 0, Count = 0;
    if (AddresseeRadBtn3->Checked() && Active) {
        Count = CountEnvelopePages(*Active);
        First = DocLayout(*Active).PageCount() - Count;
    } else {
        Temp = BuildEnvelopeDocument(DeliveryAddresses(), ReturnAddress());
        Doc = Temp.get();
        Count = Doc ? DocLayout(*Doc).PageCount() : 0;
    }
    if (!Doc || Count <= 0) return false;
    int32_t Copies = 1;
    bool Collate = true;
    TPrintDialogAnswer Answer;
    if (!EnvelopePrintDialog || !EnvelopePrintDialog(Count, Copies, Collate, Answer)) return false;
    std::unique_ptr<TPrinterTarget> Target;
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
    const TPrintOutcome Out = PrintEnvelopePages(*Doc, First, Count, Copies, Collate, *Target);
    if (Out.Result == prtFailed) {
        ShowErrorMsg(Out.Message.empty() ? "Cannot initialize printer" : Out.Message);
        return false;
    }
    if (AddresseeRadBtn1->Checked() && Out.Result == prtPrinted)
        OfferToAddDeliveryAddress(MemoAddress(DelivAddrMemo));
    return Out.Result == prtPrinted;
}

bool TEnvelopeForm::AddToDocBtnClick() {
    Options.Internal.Envelopes.RetAddr = MemoAddress(RetAddrMemo);
    if (!Validate()) return false;
    TDoc* Doc = FManager.GetCommandDoc();
    if (!Doc) {
        FManager.Execute(cmNewDocument);
        Doc = FManager.GetCommandDoc();
    }
    if (!Doc) return false;
    if (Doc->EditedHeaderFooter) Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    AddEnvelopesToDocument(*Doc, DeliveryAddresses(), ReturnAddress());
    if (AddresseeRadBtn1->Checked()) OfferToAddDeliveryAddress(MemoAddress(DelivAddrMemo));
    return true;
}

void OfferToAddDeliveryAddress(const std::string& Address) {
    if (Address.empty() || AddressInAnyBook(Address)) return;
    std::string Shown = Address;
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
    std::string Title, Edited = Address, Book = Options.Internal.Envelopes.LastAddrBook;
    if (!EditAddress(Title, Edited, Book, true) || Book.empty()) return;
    TEnvAddressList List;
    if (!LoadAddressBook(Book, List)) {
        ShowWarningMsg(DamagedAddressBookMessage(Book));
        return;
    }
    List.push_back({Title, Edited});
    SortAddresses(List);
    if (!SaveAddressBook(Book, List))
        ShowWarningMsg("The Address Book \"" + AddressBookDisplayName(Book) +
                       "\" could not be saved.");
}

void ShowEnvelopesDialog(TCommandManager& Manager) {
    auto* Form = platform::TForm::Create<TEnvelopeForm>(nullptr, Manager);
    Form->ShowModal();
    Options.Internal.Envelopes.RetAddr = MemoAddress(Form->RetAddrMemo);
    delete Form;
}

void AddEnvelopeCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmEnvelopes, {[](TCommandManager&) { return true; },
                              [](TCommandManager& Manager, const void*) {
                                  ShowEnvelopesDialog(Manager);
                                  return true;
                              }});
}

} // namespace mv
