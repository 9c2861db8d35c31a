/*
 * Runs two modal dialogs, one for a single string and one for a sorted list, and hands the result
 * back to the caller on OK alone. In the list dialog, typing, selecting, adding and deleting lead
 * to UpdateButtons, which derives the button states from the current text and the list box. Two
 * flags steer it: Ready blocks it during setup and re-entry, and FromList stops it from scrolling
 * the list when the text came from the list itself. Both dialogs refuse to close by resetting the
 * modal result after the inherited button handler has run.
 */
#include "foundation/ui/StrEditFrm.h"

#include <algorithm>

#include "foundation/CodePages.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/ui/DlgButtons.h"

namespace mv {

using namespace mv::platform;

int32_t StrEditMaxLength = 0;
std::string StrLstEditInitialText;

namespace {

// Serves both as the index into OptionalMsgTexts and as the message id given to
// ShowOptionalMsgDlg, so the two must stay in step.
constexpr uint8_t omUnaddedListItem = 42;

// The cast gives null for a null sender or another kind of control, and the answer is then false.
bool IsOkButton(TObject* Sender) {
    auto* b = dynamic_cast<TDlgButton*>(Sender);
    return b && b->Kind() == dbkOK;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (prefix.size() > s.size()) return false;
    return CompareTextW(TStrings::ToWide(s.substr(0, prefix.size())), TStrings::ToWide(prefix)) ==
           0;
}

// Replaces the first "%s" alone; a pattern without one comes back unchanged. The value is not
// searched again, so a "%s" inside the user's text stays as typed.
std::string FillPlaceholder(const std::string& pattern, const std::string& value) {
    std::string out = pattern;
    const size_t p = out.find("%s");
    if (p != std::string::npos) out.replace(p, 2, value);
    return out;
}

} // namespace

// ---- one line ----

TStrEditForm::TStrEditForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(320, 76);
    StrEdt = new TEdit(this);
    StrEdt->SetParent(this);
    StrEdt->SetBounds(8, 10, 304, 21);
    SetActiveControl(StrEdt);
}

void TStrEditForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    // The inherited handler has already run, so the mrNone set below has the last word and the
    // dialog stays open. Other buttons skip the validator, which lets the user cancel with an
    // invalid text.
    if (IsOkButton(Sender) && Validator && !Validator(StrEdt->Text())) {
        SetModalResult(platform::mrNone);
        StrEdt->SetFocus();
    }
}

bool EditStringDialog(std::string& S, const std::string& Caption,
                      const TStringValidator& Validator) {
    auto* form = TForm::Create<TStrEditForm>(nullptr);
    form->SetCaption(Caption);
    form->StrEdt->SetText(S);
    // The global limit is read here but not reset; it stays in force for later calls until the
    // caller clears it.
    form->StrEdt->SetMaxLength(StrEditMaxLength);
    form->Validator = Validator;
    const bool ok = form->ShowModal() == platform::mrOk;
    if (ok) S = form->StrEdt->Text();
    delete form;
    return ok;
}

// ---- list ----

std::vector<std::string> CleanLoadedLines(std::vector<std::string> Lines,
                                          const TStringValidator& Validator) {
    // Sorting ignores case, which brings equal lines together for the duplicate test below; the
    // stable sort keeps case variants in their file order.
    std::stable_sort(Lines.begin(), Lines.end(), [](const std::string& a, const std::string& b) {
        return CompareTextW(TStrings::ToWide(a), TStrings::ToWide(b)) < 0;
    });
    // Walking backwards keeps the indexes of the lines still to be checked valid after an erase.
    // For "b", "", "a", "b" the sorted order is "", "a", "b", "b"; index 3 goes as a duplicate and
    // index 0 as empty, leaving "a", "b".
    for (size_t i = Lines.size(); i-- > 0;) {
        const bool drop = Lines[i].empty() || (Validator && !Validator(Lines[i])) ||
                          (i > 0 && Lines[i] == Lines[i - 1]);
        if (drop) Lines.erase(Lines.begin() + std::ptrdiff_t(i));
    }
    return Lines;
}

// Shortens the text from its end until some item begins with it. With "Apple" and "Banana", the
// text "Bandit" is tried as "Bandit", "Bandi", "Band" and then "Ban", which gives 1. An empty text
// gives -1 at once.
int LongestPrefixItem(const std::vector<std::string>& Items, const std::string& Text) {
    for (std::string s = Text; !s.empty(); s.pop_back())
        for (size_t i = 0; i < Items.size(); ++i)
            if (StartsWithNoCase(Items[i], s)) return int(i);
    return -1;
}

TStrLstEditForm::TStrLstEditForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(360, 320);
    MainLbl = new TLabel(this);
    MainLbl->SetParent(this);
    MainLbl->SetBounds(8, 8, 240, 16);
    StrEdt = new TEdit(this);
    StrEdt->SetParent(this);
    StrEdt->SetBounds(8, 26, 240, 21);
    PredefCmbBx = new TAdvComboBox(this);
    PredefCmbBx->SetParent(this);
    PredefCmbBx->SetStyle(csDropDownList);
    // Same place as StrEdt: Setup shows one of the two and hides the other.
    PredefCmbBx->SetBounds(8, 26, 240, 21);
    StrLstBx = new TListBox(this);
    StrLstBx->SetParent(this);
    // Since the box sorts itself, a new item may land anywhere; AddClick relies on the index that
    // Add returns.
    StrLstBx->SetSorted(true);
    StrLstBx->SetBounds(8, 52, 240, 222);
    for (TWinControl* c :
         {static_cast<TWinControl*>(StrEdt), static_cast<TWinControl*>(PredefCmbBx),
          static_cast<TWinControl*>(StrLstBx)})
        c->Font().SetName("Arial");

    auto button = [this](const char* caption, int top, std::function<void()> action) {
        auto* b = new TButton(this);
        b->SetParent(this);
        b->SetCaption(caption);
        b->SetBounds(256, top, 96, 23);
        b->OnClick = [action](TObject*) { action(); };
        return b;
    };
    AddBtn = button("&Add", 26, [this] { AddClick(); });
    DelBtn = button("&Delete", 54, [this] { DeleteClick(); });
    DelAllBtn = button("D&elete All", 82, [this] { DeleteAllClick(); });
    LoadBtn = button("Load From File...", 194, [this] { LoadClick(); });
    SaveBtn = button("Save To File...", 222, [this] { SaveClick(); });

    OpenDlg = new TOpenDialog(this);
    OpenDlg->Title = "Load From File";
    OpenDlg->DefaultExt = "txt";
    OpenDlg->Filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
    OpenDlg->Options |= ofPathMustExist | ofFileMustExist;
    SaveDlg = new TSaveDialog(this);
    SaveDlg->Title = "Save To File";
    SaveDlg->DefaultExt = "txt";
    SaveDlg->Filter = "Text files (*.txt)|*.txt";
    SaveDlg->Options |= ofPathMustExist | ofNoReadOnlyReturn;

    StrEdt->OnChange = [this](TObject*) { UpdateButtons(); };
    PredefCmbBx->OnChange = [this](TObject*) { UpdateButtons(); };
    StrLstBx->OnClick = [this](TObject*) { ListClick(); };
    // The edit steers the list: the navigation keys move the list's selection.
    StrEdt->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
        const int n = StrLstBx->Count();
        // With an empty list the key is left untouched for the edit.
        if (n == 0) return;
        int i = StrLstBx->ItemIndex();
        switch (Key) {
        case VK_UP:
            i = std::max(0, i - 1);
            break;
        case VK_DOWN:
            i = std::min(n - 1, i + 1);
            break;
        case VK_PRIOR:
            i = std::max(0, i - 10);
            break;
        case VK_NEXT:
            // With nothing selected (-1), Page Down goes to index 9, the tenth item, or to the
            // last one in a shorter list. From index 3 it goes to 13, again limited to n - 1.
            i = std::min(n - 1, i < 0 ? 9 : i + 10);
            break;
        default:
            return;
        }
        // Zero marks the key as handled, so the edit does not also move its caret.
        Key = 0;
        StrLstBx->SetItemIndex(i);
        ListClick();
    };
}

// Fills the controls with Ready off, so change events arriving meanwhile do not compute button
// states from half-filled lists. The predefined items are copied into the combo box; the stored
// pointer is afterwards just tested for null to tell the two modes apart.
void TStrLstEditForm::Setup(const TStrings& List, const TStrings* Predef) {
    Ready = false;
    PredefItems = Predef;
    if (Predef) {
        PredefCmbBx->Items().Assign(*Predef);
        PredefCmbBx->Show();
        StrEdt->Hide();
        MainLbl->SetFocusControl(PredefCmbBx);
    } else {
        PredefCmbBx->Hide();
        StrEdt->Show();
        MainLbl->SetFocusControl(StrEdt);
    }
    StrLstBx->Items().Assign(List);
    Ready = true;
    UpdateButtons();
    if (StrLstBx->Count() > 0) {
        // Starts with no selection, so ListClick empties the edit when there is no predefined
        // list.
        StrLstBx->SetItemIndex(-1);
        ListClick();
    }
}

std::string TStrLstEditForm::CurrentText() const {
    if (PredefItems) {
        const int i = PredefCmbBx->ItemIndex();
        return i >= 0 ? PredefCmbBx->Items().Strings(i) : std::string();
    }
    return StrEdt->Text();
}

// Ready doubles as a guard against re-entry: it is off while this runs, so a nested call returns
// at once. It must be set again at the end, or the buttons would stop following the text.
void TStrLstEditForm::UpdateButtons() {
    if (!Ready) return;
    Ready = false;
    const std::string text = CurrentText();
    TStrings& items = StrLstBx->Items();
    // Typed text scrolls the list to the closest item without selecting it. Text taken from the
    // list skips this, since the scroll would move the list under the user's click.
    if (!FromList) {
        std::vector<std::string> all;
        for (int i = 0; i < items.Count(); ++i)
            all.push_back(items.Strings(i));
        const int top = LongestPrefixItem(all, text);
        if (top >= 0) StrLstBx->SetTopIndex(top);
    }
    const bool listed = !text.empty() && items.IndexOf(text) >= 0;
    if (PredefItems) {
        AddBtn->SetEnabled(PredefCmbBx->ItemIndex() >= 0 && !listed);
        // With predefined items the list's selection decides what Delete removes; with the edit it
        // is the typed text, which must match an item. DeleteClick makes the same distinction.
        DelBtn->SetEnabled(StrLstBx->ItemIndex() >= 0);
    } else {
        AddBtn->SetEnabled(!text.empty() && !listed && (!ItemValidator || ItemValidator(text)));
        DelBtn->SetEnabled(listed);
    }
    DelAllBtn->SetEnabled(items.Count() > 0);
    Ready = true;
}

void TStrLstEditForm::ListClick() {
    if (PredefItems) {
        UpdateButtons();
        return;
    }
    // Setting the edit's text can raise OnChange and so UpdateButtons; the flag covers that call
    // as well as the explicit one below.
    FromList = true;
    const int i = StrLstBx->ItemIndex();
    StrEdt->SetText(i >= 0 ? StrLstBx->Items().Strings(i) : std::string());
    UpdateButtons();
    FromList = false;
    // Setup calls this before the dialog is shown, when the edit may not be able to take the
    // focus.
    if (StrEdt->CanFocus()) StrEdt->SetFocus();
    StrEdt->SelectAll();
}

void TStrLstEditForm::AddClick() {
    const std::string text = CurrentText();
    if (text.empty()) return;
    const int i = StrLstBx->Items().Add(text);
    StrLstBx->SetItemIndex(i);
    ListClick();
}

void TStrLstEditForm::DeleteClick() {
    TStrings& items = StrLstBx->Items();
    const int i = PredefItems ? StrLstBx->ItemIndex() : items.IndexOf(StrEdt->Text());
    if (i < 0 || i >= items.Count()) return;
    items.Delete(i);
    // Selects the item that moved into the gap, or the new last one. Deleting index 2 of three
    // items selects 1; deleting the sole item gives min(0, -1) = -1, no selection, and ListClick
    // then clears the edit.
    StrLstBx->SetItemIndex(std::min(i, items.Count() - 1));
    ListClick();
}

void TStrLstEditForm::DeleteAllClick() {
    if (ShowMsgDlg("Are you sure that you want to delete all items in this list?", mtConfirmation,
                   mbYesNo) != mv::mrYes)
        return;
    StrLstBx->Clear();
    ListClick();
}

bool TStrLstEditForm::LoadFromFile(const std::string& FileName) {
    TStringList lines;
    // The file is read into a separate list first, so a failed read leaves the current items as
    // they were.
    if (!lines.LoadFromFile(FileName)) return false;
    std::vector<std::string> v;
    for (int i = 0; i < lines.Count(); ++i)
        v.push_back(lines.Strings(i));
    TStrings& items = StrLstBx->Items();
    items.BeginUpdate();
    items.Clear();
    for (const std::string& s : CleanLoadedLines(std::move(v), ItemValidator))
        items.Add(s);
    items.EndUpdate();
    UpdateButtons();
    return true;
}

void TStrLstEditForm::LoadClick() {
    OpenDlg->InitialDir = GetDefaultDocFolder();
    OpenDlg->FileName.clear();
    if (OpenDlg->Execute()) LoadFromFile(OpenDlg->FileName);
}

void TStrLstEditForm::SaveClick() {
    SaveDlg->InitialDir = GetDefaultDocFolder();
    std::string name = Caption();
    // Colons are dropped, so a caption such as "Words: A/B" proposes "Words A_B.txt".
    name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
    // The name comes from the caption: keep it a plain name inside the chosen folder.
    std::replace(name.begin(), name.end(), '/', '_');
    SaveDlg->FileName = name + ".txt";
    if (SaveDlg->Execute()) StrLstBx->Items().SaveToFile(SaveDlg->FileName);
}

void TStrLstEditForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (!IsOkButton(Sender)) return;
    // An enabled Add button means that the current text could be added but is not in the list yet.
    // Answering No returns to the dialog; another answer goes on without adding the text.
    if (AddBtn->Enabled()) {
        const std::string question =
            FillPlaceholder(OptionalMsgTexts[omUnaddedListItem], CurrentText());
        if (ShowOptionalMsgDlg(question, mtConfirmation, omUnaddedListItem) == mv::mrNo) {
            SetModalResult(platform::mrNone);
            return;
        }
    }
    // Runs after the question about the unadded text and can still keep the dialog open.
    if (CloseValidator && !CloseValidator()) SetModalResult(platform::mrNone);
}

bool EditStringListDialog(TStrings& List, const TStrings* PredefItems, const std::string& Caption,
                          const std::string& LabelText, uint32_t Language, int32_t HelpContext,
                          bool ShowLoadSave, const TStringValidator& ItemValidator,
                          const std::function<bool()>& CloseValidator,
                          const std::function<void(TStrLstEditForm&)>& OnCreate) {
    auto* form = TForm::Create<TStrLstEditForm>(nullptr);
    // The validators must be in place before Setup, because Setup calls UpdateButtons, which
    // consults ItemValidator.
    form->ItemValidator = ItemValidator;
    form->CloseValidator = CloseValidator;
    form->Setup(List, PredefItems);
    // Must follow Setup, whose ListClick would empty the edit again. The global is cleared next,
    // so the text serves one dialog.
    form->StrEdt->SetText(StrLstEditInitialText);
    StrLstEditInitialText.clear();
    // The hook sees the filled lists, but the caption, label, help topic, font character sets and
    // Load/Save visibility are set afterwards and replace its changes to them.
    if (OnCreate) OnCreate(*form);
    form->SetCaption(Caption);
    form->MainLbl->SetCaption(LabelText);
    form->SetHelpTopic(HelpContext);
    for (TWinControl* c :
         {static_cast<TWinControl*>(form->StrEdt), static_cast<TWinControl*>(form->PredefCmbBx),
          static_cast<TWinControl*>(form->StrLstBx)})
        SetFontCharsetForLang(c->Font(), Language);
    form->LoadBtn->SetVisible(ShowLoadSave);
    form->SaveBtn->SetVisible(ShowLoadSave);
    const bool ok = form->ShowModal() == platform::mrOk;
    if (ok) List.Assign(form->StrLstBx->Items());
    delete form;
    return ok;
}

} // namespace mv
