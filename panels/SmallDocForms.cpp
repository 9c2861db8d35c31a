/*
 * Builds three small modal dialogs and the commands that open them: editing a document's five
 * properties, picking the clipboard format to paste, and picking one of the open documents. Each
 * has a Show or Choose function that creates the form, runs it modally, reads the choice from the
 * controls and only then deletes the form. The paste dialog also runs a timer that rebuilds its
 * list when the clipboard changes, and it remembers the last chosen format in Options.
 */
#include "panels/SmallDocForms.h"

#include <algorithm>

#include "document/Doc.h"
#include "docwindow/Clipboard.h"
#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/PageNumFrm.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/ui/Clipboard.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int32_t DocPropsHelpTopic = 300;
constexpr int32_t PasteSpecialHelpTopic = 3400;
constexpr int32_t ActivateWindowHelpTopic = 35000;
constexpr uint32_t ClipboardWatchMs = 250;

// The edit is made before its label because the label is given it as its target control.
platform::TEdit* PropEdit(TForm* Form, const char* Caption, int Top) {
    auto* E = dlgparts::Make<platform::TEdit>(Form, Form, 100, Top, 330, 21);
    E->SetMaxLength(MaxDocPropLength);
    dlgparts::Label(Form, Form, 8, Top + 3, Caption, E);
    return E;
}

} // namespace

// ---- Document properties -------------------------------------------------------------------

TDocPropertiesForm::TDocPropertiesForm(TComponent* AOwner, const TDocProps& Props)
    : TStdDlgForm(AOwner) {
    SetCaption("Document Properties");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(440, 280);
    SetHelpTopic(DocPropsHelpTopic);
    TitleEdt = PropEdit(this, "&Title:", 8);
    SubjEdt = PropEdit(this, "&Subject:", 36);
    AuthorEdt = PropEdit(this, "&Author:", 64);
    KeywordsEdt = PropEdit(this, "&Keywords:", 92);
    CommentMemo = dlgparts::Make<platform::TMemo>(this, this, 100, 120, 330, 110);
    CommentMemo->SetMaxLength(MaxDocPropLength);
    CommentMemo->SetScrollBars(platform::ssVertical);
    dlgparts::Label(this, this, 8, 123, "&Comments:", CommentMemo);
    TitleEdt->SetTextW(Props.Title);
    SubjEdt->SetTextW(Props.Subject);
    AuthorEdt->SetTextW(Props.Author);
    KeywordsEdt->SetTextW(Props.Keywords);
    CommentMemo->SetTextW(Props.Comments);
    SetActiveControl(TitleEdt);
}

// The values follow the member order of TDocProps. All five have the same type, so a swapped pair
// would still compile and store, say, the subject as the author.
TDocProps TDocPropertiesForm::Result() const {
    return {TitleEdt->TextW(), SubjEdt->TextW(), AuthorEdt->TextW(), KeywordsEdt->TextW(),
            CommentMemo->TextW()};
}

bool ShowDocPropertiesDialog(TDocProps& Props) {
    auto* Form = TForm::Create<TDocPropertiesForm>(nullptr, Props);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    // Result reads the edit controls, so it must run before the form is deleted. On Cancel, Props
    // keeps what the caller passed in.
    if (Ok) Props = Form->Result();
    delete Form;
    return Ok;
}

bool ShowDocPropertiesDialog(TDoc& Doc) {
    // The dialog works on a copy. The document's fields are written only after OK, and then all
    // five together, edited or not.
    TDocProps Props{Doc.Title, Doc.Subject, Doc.Author, Doc.Keywords, Doc.Comments};
    if (!ShowDocPropertiesDialog(Props)) return false;
    Doc.Title = Props.Title;
    Doc.Subject = Props.Subject;
    Doc.Author = Props.Author;
    Doc.Keywords = Props.Keywords;
    Doc.Comments = Props.Comments;
    return true;
}

bool TPanelUserPrompts::ShowDocumentProperties(TDoc& Doc) {
    return ShowDocPropertiesDialog(Doc);
}

// ---- Paste Special ---------------------------------------------------------------------------

const std::vector<TPasteSpecialFormat>& PasteSpecialFormats() {
    // Built once, on the first call, and never changed afterwards, so the pointers to its entries
    // that TPasteSpecialForm keeps in FShown stay valid.
    static const std::vector<TPasteSpecialFormat> Formats = {
        {"Plain Text", cf::Text, 1},
        {"Plain UNICODE Text", cf::UnicodeText, 13},
        {"Rich Text Format", cf::Rtf, 0xC000},
        {"Metafile", "", 14},
        {"Bitmap", cf::Png, 2},
        {"Files", cf::UriList, 15},
    };
    return Formats;
}

TPasteSpecialForm::TPasteSpecialForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetCaption("Paste Special");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(300, 200);
    SetHelpTopic(PasteSpecialHelpTopic);
    FmtLstBx = dlgparts::Make<TListBox>(this, this, 8, 26, 284, 130);
    dlgparts::Label(this, this, 8, 8, "Paste contents of clipboard &as:", FmtLstBx);
    FmtLstBx->OnDblClick = [this](TObject* Sender) { ButtonsClick(Sender); };
    // The list follows the clipboard while the dialog is open, whoever changes it.
    WatchTimer = new platform::TTimer(this);
    WatchTimer->SetInterval(ClipboardWatchMs);
    WatchTimer->OnTimer = [this](TObject*) { CheckClipboard(); };
    WatchTimer->SetEnabled(true);
    BuildList();
}

// FShown grows in step with the list box, so row n of the box is FShown[n] and Chosen can map a
// row back to its format.
void TPasteSpecialForm::BuildList() {
    // Taken before the formats are read: if the clipboard changes during the build, the count no
    // longer matches and the next timer tick builds again. Read afterwards, such a change would be
    // missed.
    FChangeCount = platform::ClipboardChangeCount();
    FShown.clear();
    FmtLstBx->Items().Clear();
    TClipboardManager& Clip = ClipboardManager();
    // The formats are queried even when Open fails; Opened only ensures that Close is paired with
    // a successful Open.
    const bool Opened = Clip.Open(10000);
    int Row = 0;
    for (const TPasteSpecialFormat& F : PasteSpecialFormats()) {
        if (!*F.Mime || !Clip.HasFormat(F.Mime)) continue;
        // FShown.size() is the row this format is about to get, since skipped formats take none.
        // With Plain Text, Rich Text Format and Bitmap listed and 0xC000 remembered, Row becomes
        // 1. If the remembered format is absent, Row stays 0.
        if (F.Number == Options.Internal.PasteSpec_Fmt) Row = int(FShown.size());
        FShown.push_back(&F);
        FmtLstBx->Items().Add(F.Name);
    }
    FmtLstBx->SetItemIndex(FShown.empty() ? -1 : Row);
    // OK needs both a listed format and a clipboard manager that can paste; ButtonsClick relies on
    // this state for double-clicks.
    DlgButtons()->ButtonsByKind(dbkOK)->SetEnabled(!FShown.empty() && Clip.CanPaste());
    if (Opened) Clip.Close();
}

void TPasteSpecialForm::CheckClipboard() {
    if (platform::ClipboardChangeCount() != FChangeCount) BuildList();
}

const TPasteSpecialFormat* TPasteSpecialForm::Chosen() const {
    const int Row = FmtLstBx->ItemIndex();
    return Row < 0 || size_t(Row) >= FShown.size() ? nullptr : FShown[size_t(Row)];
}

// A button's click goes straight to the base class, so Cancel works with an empty list. The list's
// double-click arrives with the list box as sender and must not get round a disabled OK button.
void TPasteSpecialForm::ButtonsClick(TObject* Sender) {
    const bool FromButton = dynamic_cast<TDlgButton*>(Sender) != nullptr;
    if (!FromButton && (!Chosen() || !DlgButtons()->ButtonsByKind(dbkOK)->Enabled())) return;
    TStdDlgForm::ButtonsClick(Sender);
}

bool ShowPasteSpecialDialog(std::string& Mime) {
    auto* Form = TForm::Create<TPasteSpecialForm>(nullptr);
    // OK counts only with a format chosen, so the lines below can use Chosen without a null check.
    const bool Ok = Form->ShowModal() == platform::mrOk && Form->Chosen();
    if (Ok) {
        Mime = Form->Chosen()->Mime;
        Options.Internal.PasteSpec_Fmt = Form->Chosen()->Number;
    }
    delete Form;
    return Ok;
}

// ---- Open-document chooser ------------------------------------------------------------------

TWindowListForm::TWindowListForm(TComponent* AOwner, const std::string& Caption, TDoc* Exclude,
                                 int32_t HelpTopic)
    : TStdDlgForm(AOwner) {
    SetCaption(Caption);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(400, 240);
    if (HelpTopic) SetHelpTopic(HelpTopic);
    WndLstBx = dlgparts::Make<TListBox>(this, this, 8, 8, 384, 190);
    WndLstBx->OnDblClick = [this](TObject* Sender) { ButtonsClick(Sender); };
    TDocDispatcher& D = GetDocDispatcher();
    const TTextWidthFunc Width = [this](std::string_view S) {
        return int32_t(WndLstBx->Canvas().TextWidth(TStrings::ToWide(std::string(S))));
    };
    // Each row carries its document as the item's object, a borrowed pointer, so Chosen needs no
    // index arithmetic when Exclude has been left out.
    for (const auto& Doc : D.Docs) {
        if (Doc.get() == Exclude) continue;
        std::string Shown;
        MinimizePathText(TMainForm::DocCaptionText(*Doc), Width, WndLstBx->ClientWidth() - 8, Shown,
                         true);
        WndLstBx->Items().AddObject(Shown, Doc.get());
    }
    const int32_t At = D.ActiveDoc() ? D.IndexOfDoc(*D.ActiveDoc()) : 0;
    const int Count = WndLstBx->Items().Count();
    // The active document's index is limited to the rows there are: with three documents open, the
    // last one active and one excluded, index 2 becomes row 1. An empty list gets -1, which Chosen
    // turns into null.
    WndLstBx->SetItemIndex(Count == 0 ? -1 : std::min(std::max(0, At), Count - 1));
    SetActiveControl(WndLstBx);
}

TDoc* TWindowListForm::Chosen() const {
    const int Row = WndLstBx->ItemIndex();
    return Row < 0 ? nullptr : static_cast<TDoc*>(WndLstBx->Items().Objects(Row));
}

TDoc* ChooseOpenDocument(const std::string& Caption, TDoc* Exclude, int32_t HelpTopic) {
    auto* Form = TForm::Create<TWindowListForm>(nullptr, Caption, Exclude, HelpTopic);
    // Chosen reads the list box, so it has to come before the delete; the document itself belongs
    // to the dispatcher's list.
    TDoc* Doc = Form->ShowModal() == platform::mrOk ? Form->Chosen() : nullptr;
    delete Form;
    return Doc;
}

void AddSmallDocCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmDocumentProperties, {nullptr, [](TCommandManager& Manager, const void*) {
                                           TDoc* Doc = Manager.GetCommandDoc();
                                           if (!Doc) return false;
                                           Doc->EditDocumentProperties();
                                           return true;
                                       }});
    // Paste Special is tied to ordinary Paste: there must be a command document and cmPaste must
    // be enabled. Its second function returns true even when the dialog is cancelled.
    Windows.Add(cmPasteSpecial, {[](TCommandManager& Manager) {
                                     return Manager.GetCommandDoc() &&
                                            Manager.IsCommandEnabled(cmPaste);
                                 },
                                 [](TCommandManager& Manager, const void*) {
                                     TDoc* Doc = Manager.GetCommandDoc();
                                     if (!Doc) return false;
                                     std::string Mime;
                                     if (ShowPasteSpecialDialog(Mime))
                                         ClipboardManager().Paste(*Doc, false, Mime);
                                     return true;
                                 }});
    Windows.Add(cmActivateDocument, {nullptr, [](TCommandManager&, const void*) {
                                         TDoc* Doc = ChooseOpenDocument("Activate Window", nullptr,
                                                                        ActivateWindowHelpTopic);
                                         if (Doc) GetDocDispatcher().ActivateDocument(*Doc);
                                         return true;
                                     }});
}

} // namespace mv
