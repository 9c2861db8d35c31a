/*
 * Lets the user edit one style on a working copy and passes the result to the document's style
 * sheet when the dialog is accepted. The command functions open an edit of the sheet, build a
 * working style from it, run the form, then mark, assign and apply. In the form, handlers change
 * the working style and refill the controls from it, so the boxes and the description follow the
 * style rather than the reverse. The hot key is held apart from the style until validation on
 * closing accepts it. The list format goes through a shared function that also serves callers
 * without the form.
 */
#include "panels/EditStyleForm.h"

#include "panels/DocMapItems.h"
#include "panels/HotKeysForm.h"
#include "panels/PageNumFrm.h"
#include "panels/StylePanel.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Lists.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/EditTabsForm.h"
#include "panels/FontFormatForm.h"
#include "panels/ListForm.h"
#include "panels/PanelCommands.h"
#include "panels/ParFormatForm.h"
#include "panels/StyleSheetEdit.h"
#include "panels/UiNames.h"
#include "shell/HotKeys.h"
#include "shell/KeyCode.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {
namespace edit_style_form {

constexpr int32_t EditStyleHelpTopic = 13000;
constexpr int32_t StyleFontHelpTopic = 14000;
constexpr int32_t StyleParagraphHelpTopic = 15000;

// Stores a style index in a combo row's object slot, and RowValue reads it back. The cast through
// intptr_t keeps the sign, so -1 for "(None)" comes back as -1. Nothing is allocated, so these
// pointers must never be dereferenced or freed.
void* ValueOf(int32_t V) {
    return reinterpret_cast<void*>(intptr_t(V));
}
int32_t RowValue(TComboBox* Box, int Row) {
    return int32_t(reinterpret_cast<intptr_t>(Box->Items().Objects(Row)));
}
// Finds the row by its stored style index, not by its position, because both boxes are sorted. A
// value that has no row clears the selection.
void SelectValue(TComboBox* Box, int32_t Value) {
    for (int Row = 0; Row < Box->Items().Count(); ++Row)
        if (RowValue(Box, Row) == Value) {
            Box->SetItemIndex(Row);
            return;
        }
    Box->SetItemIndex(-1);
}

} // namespace edit_style_form
} // namespace

using namespace edit_style_form;

TEditStyleForm::TEditStyleForm(TComponent* AOwner, const TStyleList& AList, const TStyle& AStyle,
                               int32_t AIndex, uint8_t Flags)
    : TStdDlgForm(AOwner), List(AList), Style(nullptr, AStyle), Index(AIndex) {
    SetCaption(Flags & esNewStyle ? "New Style" : "Edit Style");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(324, 373);
    SetHelpTopic(EditStyleHelpTopic);
    // The working copy is built without an owner and is then attached to the list being edited.
    // The cast is needed because List is const here.
    Style.Owner = const_cast<TStyleList*>(&List);
    // Collected once, while the form is built; BasedOnChanged looks choices up here to refuse a
    // circular chain of base styles.
    List.GetDerivedStyles(Index, Derived, true);
    // Edited separately from Style.HotKeyCode, which Validate updates once the key is accepted.
    HotKey = Style.HotKeyCode;

    StyleNameEdt = dlgparts::Make<TEdit>(this, this, 8, 24, 308, 21);
    dlgparts::Label(this, this, 8, 8, "&Name:", StyleNameEdt);
    StyleNameEdt->SetEnabled(Style.BuiltInId == -1 || (Flags & esRename));
    StyleNameEdt->OnChange = [this](TObject*) { NameChanged(); };
    BasedOnCmbBx = dlgparts::List(this, this, 8, 68, 308);
    BasedOnCmbBx->SetSorted(true);
    dlgparts::Label(this, this, 8, 52, "&Based on style:", BasedOnCmbBx);
    BasedOnCmbBx->Items().AddObject("(None)", ValueOf(-1));
    // The style itself is left out, since it cannot be its own base.
    for (int32_t i = 0; i < List.Count(); ++i)
        if (i != Index) BasedOnCmbBx->Items().AddObject(List[i].DisplayName, ValueOf(i));
    // The style at index 0 keeps its base: the box is shown but cannot be changed.
    BasedOnCmbBx->SetEnabled(Index != 0);
    BasedOnCmbBx->OnChange = [this](TObject*) { BasedOnChanged(); };
    NextStyleCmbBx = dlgparts::List(this, this, 8, 112, 308);
    NextStyleCmbBx->SetSorted(true);
    dlgparts::Label(this, this, 8, 96, "Ne&xt paragraph style:", NextStyleCmbBx);
    // Here the style itself is offered, as a paragraph may be followed by one of the same style.
    // Its row takes the name from the working copy, which may differ from the one in List.
    for (int32_t i = 0; i < List.Count(); ++i)
        NextStyleCmbBx->Items().AddObject(i == Index ? Style.DisplayName : List[i].DisplayName,
                                          ValueOf(i));
    NextStyleCmbBx->OnChange = [this](TObject*) { NextChanged(); };
    HotKeyEdt = dlgparts::Make<TEdit>(this, this, 8, 156, 160, 21);
    dlgparts::Label(this, this, 8, 140, "&Hot key:", HotKeyEdt);
    HotKeyEdt->SetReadOnly(true);
    HotKeyEdt->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
        // Backspace and Delete clear the key; a modifier alone sets nothing.
        if (Key == 8 || Key == 46) {
            SetHotKey(0);
        } else if (Key != 16 && Key != 17 && Key != 18) {
            uint8_t Bits = 0;
            if (Shift.Contains(platform::ssShift)) Bits |= kcShift;
            if (Shift.Contains(platform::ssAlt)) Bits |= kcAlt;
            if (Shift.Contains(platform::ssCtrl)) Bits |= kcCtrl;
            // A key that begins a two-key chord cannot be a style's key: the box stays empty.
            const KeyCode Pressed = MakeKeyCode(Bits, uint8_t(Key));
            SetHotKey(GetHotKeyManager().IsChordPrefix(Pressed) ? 0 : Pressed);
        }
        // Zeroing the key marks it as handled, so the edit does not act on it as well.
        Key = 0;
    };
    auto* FormatBox = dlgparts::Make<TGroupBox>(this, this, 8, 188, 308, 56, "Format");
    FontBtn = AddDialogButton(FormatBox, "&Font...", 8, 20, 68, 25);
    ParagraphBtn = AddDialogButton(FormatBox, "&Paragraph...", 82, 20, 68, 25);
    TabsBtn = AddDialogButton(FormatBox, "&Tabs...", 156, 20, 68, 25);
    ListBtn = AddDialogButton(FormatBox, "&List...", 230, 20, 68, 25);
    ListBtn->OnClick = [this](TObject*) { ListClick(); };
    TabsBtn->OnClick = [this](TObject*) { TabsClick(); };
    FontBtn->OnClick = [this](TObject*) { FontClick(); };
    ParagraphBtn->OnClick = [this](TObject*) { ParagraphClick(); };
    auto* DescBox = dlgparts::Make<TGroupBox>(this, this, 8, 252, 308, 80, "Description");
    DescStrLbl = dlgparts::Make<TLabel>(this, DescBox, 8, 18, 292, 56);
    DescStrLbl->SetWordWrap(true);
    // Must come after all controls exist, because it writes to them.
    FillControls();
    SetActiveControl(StyleNameEdt->Enabled() ? static_cast<TWinControl*>(StyleNameEdt)
                                             : BasedOnCmbBx);
}

// Shows the working style in the controls. The busy scope holds FFilling true meanwhile, so change
// handlers set off by these writes return at once instead of writing back into Style.
void TEditStyleForm::FillControls() {
    dlgparts::TBusyScope Quiet(FFilling);
    StyleNameEdt->SetText(Style.DisplayName);
    SelectValue(BasedOnCmbBx, Style.BasedOn);
    SelectValue(NextStyleCmbBx, Style.NextStyle);
    HotKeyEdt->SetText(HotKey ? HotKeyText(HotKey) : std::string());
    DescStrLbl->SetCaption(Style.GetDescription(true));
}

void TEditStyleForm::SetHotKey(uint32_t Key) {
    HotKey = Key;
    dlgparts::TBusyScope Quiet(FFilling);
    HotKeyEdt->SetText(HotKey ? HotKeyText(HotKey) : std::string());
}

// Copies the typed text to both name fields on each change, without checking it; Validate does
// that on closing. It updates the description directly rather than through FillControls, which
// would rewrite the edit being typed in.
void TEditStyleForm::NameChanged() {
    if (FFilling) return;
    Style.DisplayName = StyleNameEdt->Text();
    Style.Name = Style.DisplayName;
    // The style's own row among the next styles must follow the new name. It is found by its
    // stored index.
    for (int Row = 0; Row < NextStyleCmbBx->Items().Count(); ++Row)
        if (RowValue(NextStyleCmbBx, Row) == Index) {
            const int Selected = NextStyleCmbBx->ItemIndex();
            NextStyleCmbBx->Items().SetStrings(Row, Style.DisplayName);
            NextStyleCmbBx->SetItemIndex(Selected);
        }
    DescStrLbl->SetCaption(Style.GetDescription(true));
}

void TEditStyleForm::BasedOnChanged() {
    if (FFilling) return;
    const int Row = BasedOnCmbBx->ItemIndex();
    if (Row < 0) return;
    const int32_t Chosen = RowValue(BasedOnCmbBx, Row);
    // Suppose style 5 is based on style 2. While style 2 is edited, Derived holds 5, so choosing 5
    // is refused: each would otherwise be the base of the other.
    if (std::find(Derived.begin(), Derived.end(), Chosen) != Derived.end()) {
        ShowInfoMsg(FillIn("Style \"%s\" is derived from style \"%s\" and cannot be specified as "
                           "base style for style \"%s\".",
                           {List[Chosen].DisplayName, Style.DisplayName, Style.DisplayName}));
    } else {
        Style.BasedOn = Chosen;
    }
    // Runs in both cases. After a refusal Style.BasedOn is unchanged, so this puts the box back to
    // the former base.
    FillControls();
}

void TEditStyleForm::NextChanged() {
    if (FFilling) return;
    const int Row = NextStyleCmbBx->ItemIndex();
    if (Row >= 0) Style.NextStyle = RowValue(NextStyleCmbBx, Row);
    FillControls();
}

void TEditStyleForm::FontClick() {
    // The dialog works on a copy, so cancelling leaves the style's format as it was.
    TCharFormat Format = Style.CharFormat;
    if (!ShowFontFormatDialog(Format, fdAllowUndefined | fdNoHighlight, StyleFontHelpTopic)) return;
    // An accepted font change leaves the style's language undefined, even if it had one before.
    Format.Language = NotSet;
    Style.CharFormat = Format;
    FillControls();
}

void TEditStyleForm::ParagraphClick() {
    TParFormat Format = Style.ParFormat;
    TPageSetup PageSetup;
    // The page setup at the caret is passed to the dialog. With no document, the default one is
    // used.
    if (TDoc* Doc = List.Doc) Doc->GetCaretPageSetup(PageSetup);
    const uint8_t Flags = pdAllowUndefined | (Style.IsHeading() ? pdFixedOutlineLevel : 0);
    if (!ShowParFormatDialog(Format, PageSetup, Flags, StyleParagraphHelpTopic)) return;
    // The style's own index stays whatever the dialog did with the field.
    Format.Style = Style.ParFormat.Style;
    Style.ParFormat = Format;
    FillControls();
}

void TEditStyleForm::TabsClick() {
    TTabsRecord Record;
    if (TDoc* Doc = List.Doc) Record.DefaultTab = Doc->DefaultTab;
    const int32_t Table = Style.ParFormat.TabTable;
    // The style marks "no tab table" with NotSet, the tabs dialog with -1. The value is translated
    // here and back after OK, where any negative table becomes NotSet.
    Record.TabTable = Table == NotSet ? -1 : Table;
    // The default tab width belongs to the document, not to the style.
    if (!ShowTabsDialog(Record, NotSet, true)) return;
    Style.ParFormat.TabTable = Record.TabTable < 0 ? NotSet : Record.TabTable;
    FillControls();
}

void TEditStyleForm::ListClick() {
    // Without a document the button does nothing, since the lists belong to one. The change goes
    // into the form's working style.
    if (List.Doc && EditStyleList(*List.Doc, Style, Index)) FillControls();
}

// Checks the name first, then the hot key. Each refusal moves the focus to the field at fault and
// returns false. Style.HotKeyCode is written just before a successful return.
bool TEditStyleForm::Validate() {
    const std::string NameFault = CheckStyleName(List, Index, Style);
    if (!NameFault.empty()) {
        ShowInfoMsg(NameFault);
        StyleNameEdt->SetFocus();
        return false;
    }
    // An empty key clears the style's hot key and needs no search for an owner.
    if (HotKey == 0) {
        Style.HotKeyCode = 0;
        return true;
    }
    const TKeyOwner Owner = FindHotKeyOwner(List, Index, HotKey);
    const std::string KeyText = HotKeyText(HotKey);
    switch (Owner.Kind) {
    case TKeyOwner::OtherStyle:
        ShowInfoMsg(FillIn("The \"%s\" hot key is already assigned to style \"%s\" in the style "
                           "list being edited.",
                           {KeyText, Owner.Text}));
        HotKeyEdt->SetFocus();
        return false;
    case TKeyOwner::Reserved:
        ShowInfoMsg(
            FillIn("The \"%s\" hot key is reserved. Please choose another hot key.", {KeyText}));
        HotKeyEdt->SetFocus();
        return false;
    case TKeyOwner::None:
        break;
    // Any other owner can give up the key, but only after the user agrees. Answering No leaves
    // both the owner and the style's stored key untouched.
    default:
        if (ShowMsgDlg(FillIn("The \"%s\" hot key is already assigned to the \"%s\" command.\r"
                              "Would you like to reassign this hot key to style \"%s\"?",
                              {KeyText, Owner.Text, Style.DisplayName}),
                       mtConfirmation, mbYesNo) != mrYes) {
            HotKeyEdt->SetFocus();
            return false;
        }
        // The former owner must lose the key before the style takes it, or two owners would share
        // it.
        TakeHotKeyFrom(Owner, HotKey);
        // A command's menu item and toolbar hint no longer name the key.
        if (Owner.Kind == TKeyOwner::Command) ShowNewHotKeys();
        break;
    }
    Style.HotKeyCode = HotKey;
    return true;
}

void TEditStyleForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    // The base handler runs first, so resetting the result after it cancels the closing and keeps
    // the dialog open when validation fails.
    if (ClickNeedsValidation(Sender) && !Validate()) SetModalResult(platform::mrNone);
}

bool EditStyleList(TDoc& Doc, TStyle& Style, int32_t Index) {
    TParFormat& P = Style.ParFormat;
    TAutoList* Own = P.HasList() ? P.GetList() : nullptr;
    int32_t Level = P.ListLevel;
    // Chooses a starting level when the style has none. A heading uses its built-in number less
    // one, so BuiltInId 3 opens at level 2, counted from zero. Other styles use their outline
    // level, or 0 if that is undefined too.
    if (Level == NotSet)
        Level = Style.IsHeading() ? Style.BuiltInId - 1
                                  : (P.OutlineLevel == NotSet ? 0 : P.OutlineLevel);
    TGenerateListPreviewOptions O;
    O.Style = &Style;
    O.StyleIndex = Index;
    TListDialogResult R;
    if (!ShowListDialog(Own ? TListChoice::List : TListChoice::None, Own, Level, Doc, "List", 0, O,
                        ldfGallery | ldfNoListItem, R))
        return false;
    // An associated list takes precedence; a newly defined one is considered only when there is
    // none. If neither is given and the style had no list before, its list fields stay unchanged.
    TAutoList* Chosen = R.Associated;
    if (!Chosen && R.List) {
        // A new definition joins the document's lists; the style sheet's change refers to it.
        Chosen = R.List.get();
        // The pointer is taken before the move, because R.List gives up ownership here. The list
        // object itself stays where it is, so Chosen remains usable below.
        Doc.Lists.push_back(std::move(R.List));
    }
    if (Chosen) {
        P.SetListHandle(Chosen->Handle());
        P.ListLevel = R.Level;
    } else if (Own) {
        // No list: explicitly none, so that a base style's list does not show through.
        P.List = 0;
        P.ListLevel = NotSet;
    }
    return true;
}

void TPanelUserPrompts::EditStyleListFormat(TDoc& Doc, int32_t Style) {
    // The qualifier is required: inside this member the plain name would find the member itself,
    // not the free function.
    mv::EditStyleListFormat(Doc, Style);
}

void EditStyleListFormat(TDoc& Doc, int32_t Index) {
    if (!Doc.Styles || Index < 0 || Index >= Doc.Styles->Count()) return;
    TStyleSheetEdit Edit(Doc);
    TStyle Working(&Edit.Styles(), Edit.Styles()[Index]);
    // Cancelling returns before Apply, so the edited sheet is dropped and the document keeps its
    // styles.
    if (!EditStyleList(Doc, Working, Index)) return;
    Edit.MarkChanged(Index);
    Edit.Styles()[Index].Assign(Working);
    Edit.Apply();
}

// Style receives the result before the form is deleted, since the result lives in the form. On
// cancel Style is left as it was.
bool ShowEditStyleDialog(const TStyleList& List, TStyle& Style, int32_t Index, uint8_t Flags) {
    auto* F = TForm::Create<TEditStyleForm>(nullptr, List, Style, Index, Flags);
    const bool Ok = F->ShowModal() == platform::mrOk;
    if (Ok) Style.Assign(F->Style);
    delete F;
    return Ok;
}

namespace {
namespace edit_style_form {

// The style "Modify style" edits: the one highlighted on the styles tab (by default the
// current paragraphs' style), else Normal.
int32_t StyleToModify(TDoc& Doc) {
    // A negative result means no style is highlighted, and index 0 is used instead.
    const int32_t S = HighlightedStyle(Doc);
    return S >= 0 ? S : 0;
}

// Returns false only when there is no document or style sheet to work on. Cancelling, or having
// nothing to modify, still returns true.
bool RunStyleCommand(TCommandManager& M, bool New) {
    TDoc* Doc = M.GetCommandDoc();
    if (!Doc || !Doc->Styles) return false;
    // StyleToModify falls back to index 0, which does not exist in an empty sheet.
    if (!New && Doc->Styles->Count() == 0) return true;
    TStyleSheetEdit Edit(*Doc);
    // A new style is added to the sheet being edited, not to the document, so cancelling the
    // dialog discards it too.
    const int32_t Index = New ? Edit.AddNewStyle() : StyleToModify(*Doc);
    TStyle Working(&Edit.Styles(), Edit.Styles()[Index]);
    if (!ShowEditStyleDialog(Edit.Styles(), Working, Index, New ? esNewStyle : 0)) return true;
    Edit.MarkChanged(Index);
    Edit.Styles()[Index].Assign(Working);
    Edit.Apply();
    // Set after Apply, when the index of a new style also exists in the document's own sheet.
    DocPanels(*Doc).StylePanelItem = Index;
    return true;
}

} // namespace edit_style_form
} // namespace

void AddEditStyleCommands(TPanelCommandWindows& Table) {
    Table.Add(cmNewStyle,
              {nullptr, [](TCommandManager& M, const void*) { return RunStyleCommand(M, true); }});
    Table.Add(cmModifyStyle,
              {nullptr, [](TCommandManager& M, const void*) { return RunStyleCommand(M, false); }});
}

} // namespace mv
