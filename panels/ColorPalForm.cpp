/*
 * Holds the colour pop-up, a combo box that drops it down, and the dialog that edits the palette
 * it offers. An opener sets Specials, Current, OnPick and FocusOwner and then calls Popup, which
 * builds the buttons afresh; a click closes the pop-up and reports the colour through OnPick. The
 * dialog works on its own copy of the palette and stores it only on OK, so the next Popup shows
 * the change. A single flag tells the rest of the program whether a pop-up is open.
 */
#include "panels/ColorPalForm.h"

#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"

#include "panels/DialogParts.h"
#include "panels/UiNames.h"
#include "shell/HotKeys.h"
#include "shell/ToolbarManager.h"

namespace mv {

namespace {

// Shared by all pop-ups: Popup sets it, and ClosePopup or the destruction of a visible form clears
// it.
bool PopupOpenFlag = false;

// The face of the pop-up's captions (special buttons, "More Colors...", "Customize...").
constexpr const char* PopupFontName = "Arial";

// The stripes of the striped swatch.
constexpr TColor StripeColors[4] = {platform::clRed, platform::clYellow, platform::clLime,
                                    platform::clBlue};

// Draws a colour or the four stripes, then a frame on top. The brush is left in the frame's
// colour, so callers that go on filling must set their own.
void DrawSwatch(TCanvas& C, const TRect& R, TColor Color) {
    C.Brush().Style = bsSolid;
    if (Color == StripedSwatch) {
        // The last stripe runs to the right edge and takes the remainder: a width of 14 gives
        // stripes of 3, 3, 3 and 5. The minimum of 1 keeps them visible in a very narrow swatch.
        const int W = std::max(1, R.Width() / 4);
        for (int i = 0; i < 4; ++i) {
            C.Brush().Color = StripeColors[i];
            C.FillRect(
                TRect{R.Left + W * i, R.Top, i == 3 ? R.Right : R.Left + W * (i + 1), R.Bottom});
        }
    } else {
        C.Brush().Color = Color;
        C.FillRect(R);
    }
    C.Brush().Color = clBtnShadow;
    C.FrameRect(R);
}

} // namespace

bool ColorPopupOpen() {
    return PopupOpenFlag;
}

// The scheme's text colour, which the automatic colour stands for.
static TColor SchemeTextColor() {
    // The first palette entry serves as the text colour; black stands in before a colour manager
    // exists.
    return ColorManager ? ColorManager->GetCurrentPalette()[0].Color : clBlack;
}

// ---- TColorPalButton ----------------------------------------------------------------------------

void TColorPalButton::Paint() {
    TSpeedButton::Paint();
    TCanvas& C = Canvas();
    const TRect R = ClientRect();
    // A button without a label is a plain colour and its swatch fills the face. A labelled one
    // gets a 12 x 12 swatch at the left and its caption beside it.
    if (Label.empty()) {
        DrawSwatch(C, TRect{R.Left + 3, R.Top + 3, R.Right - 3, R.Bottom - 3}, Swatch);
        return;
    }
    const TRect S{R.Left + 4, R.Top + 3, R.Left + 16, R.Top + 15};
    DrawSwatch(C, S, Swatch);
    C.Font().SetName(PopupFontName);
    const WideString Text = TStrings::ToWide(Label);
    const TSize Ext = C.TextExtent(Text);
    C.Brush().Style = bsClear;
    C.Font().SetColor(clBtnText);
    // Centres the caption in the space right of the swatch: with a width of 100, the swatch ending
    // at 16 and a text of 40, it starts at 16 + (84 - 40) / 2 = 38.
    C.TextOut(S.Right + (R.Right - S.Right - Ext.cx) / 2, (R.Height() - Ext.cy) / 2, Text);
    C.Brush().Style = bsSolid;
}

// ---- TColorPalForm ------------------------------------------------------------------------------

TColorPalForm::TColorPalForm(TComponent* AOwner) : TShadowedForm(AOwner) {
    SetFormStyle(fsStayOnTop);
    SetKeyPreview(true);
    OnDeactivate = [this](TObject*) { ClosePopup(); };
}

TColorPalForm::~TColorPalForm() {
    // A hidden form leaves the flag alone, because another pop-up may be the one that is open.
    if (Visible()) PopupOpenFlag = false;
}

// Replaces all buttons, since the palette, the special entries and the hot keys may have changed
// since the last showing.
void TColorPalForm::BuildButtons(int32_t Command) {
    for (TColorPalButton* B : Buttons)
        delete B;
    Buttons.clear();
    delete MoreBtn;
    delete CustomizeBtn;
    const std::vector<TColor> Colors = PaletteColors();
    // The layout counts must be set before the height and the button rectangles are asked for.
    // Room for one special button is kept even when there is none.
    Layout.Specials = std::max<int>(1, int(Specials.size()));
    Layout.Colors = int(Colors.size());
    SetClientSize(Layout.Width, Layout.Height());
    auto Place = [this](TSpeedButton* B, const TRect& R) {
        B->SetParent(this);
        B->SetFlat(true);
        // One group for all colour buttons lets at most one be down, and AllowAllUp permits none
        // when Current is not among them.
        B->SetGroupIndex(1);
        B->SetAllowAllUp(true);
        B->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    };
    for (size_t i = 0; i < Specials.size(); ++i) {
        auto* B = new TColorPalButton(this);
        B->Value = Specials[i].Value;
        B->Swatch = Specials[i].Swatch;
        B->Label = Specials[i].Caption;
        Place(B, Layout.SpecialRect(int(i)));
        Buttons.push_back(B);
    }
    for (size_t k = 0; k < Colors.size(); ++k) {
        auto* B = new TColorPalButton(this);
        // For a palette colour the value picked and the colour drawn are the same; a special
        // button may draw something other than it stands for.
        B->Value = B->Swatch = Colors[k];
        B->SetHint(TColorManager::GetColorName(Colors[k]));
        B->SetShowHint(true);
        Place(B, Layout.ColorRect(int(k)));
        Buttons.push_back(B);
    }
    // Has to follow the loops above: it relies on the special buttons coming first and overwrites
    // the plain colour-name hints.
    ShowColorHotKeys(Command);
    for (TColorPalButton* B : Buttons) {
        if (B->Value == Current) B->SetDown(true);
        B->OnClick = [this, B](TObject*) { Pick(B->Value); };
    }
    MoreBtn = new TSpeedButton(this);
    CustomizeBtn = new TSpeedButton(this);
    MoreBtn->SetCaption("More Colors...");
    CustomizeBtn->SetCaption("Customize...");
    for (int i = 0; i < 2; ++i) {
        TSpeedButton* B = i == 0 ? MoreBtn : CustomizeBtn;
        B->Font().SetName(PopupFontName);
        B->SetParent(this);
        B->SetFlat(true);
        const TRect R = Layout.BottomRect(i);
        B->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    }
    MoreBtn->OnClick = [this](TObject*) { MoreColors(); };
    CustomizeBtn->OnClick = [this](TObject*) { Customize(); };
}

// Adds the bound keys to the hints, for the highlight and font colour commands only and only when
// the toolbars show hot keys. A palette hint takes the form "name (key)"; among the special
// buttons only the first gets one, made of the key alone.
void TColorPalForm::ShowColorHotKeys(int32_t Command) {
    if (Command != cmToolHighlight && Command != cmToolFontColor) return;
    if (!GetToolbarManager().Settings.ShowHotKeys) return;
    const int32_t Kind = Command == cmToolHighlight ? cckHighlightColor : cckFontColor;
    const THotKeyManager& Keys = GetHotKeyManager();
    // The text of the key bound to a colour; empty without one.
    auto KeyOf = [&](TColor Color) {
        // The row tells whether a binding was found: it stays negative without one, and the key
        // code is then not used.
        int32_t Row = -1;
        const KeyCode Key = Keys.FindComplexCommandKey(Kind, {std::string(), int32_t(Color)}, Row);
        return Row < 0 ? std::string() : Keys.KeyCodeToText(Key);
    };
    const size_t FirstColor = Specials.size();
    if (!Buttons.empty() && FirstColor > 0) {
        const std::string Key = KeyOf(Buttons[0]->Value);
        if (!Key.empty()) {
            Buttons[0]->SetHint(Key);
            Buttons[0]->SetShowHint(true);
        }
    }
    for (size_t i = FirstColor; i < Buttons.size(); ++i) {
        const std::string Key = KeyOf(Buttons[i]->Value);
        if (!Key.empty())
            Buttons[i]->SetHint(TColorManager::GetColorName(Buttons[i]->Value) + " (" + Key + ")");
    }
}

void TColorPalForm::Popup(TPoint ScreenPos, int32_t Command) {
    BuildButtons(Command);
    // BuildButtons has already set the client size, so Width() and Height() are the new ones here
    // and only the position changes.
    SetBounds(ScreenPos.X, ScreenPos.Y, Width(), Height());
    PopupOpenFlag = true;
    Show();
}

// Reached from picks, Escape, deactivation and a cancelled mode, so it may run more than once for
// one showing; on a hidden form it only clears the flag.
void TColorPalForm::ClosePopup() {
    PopupOpenFlag = false;
    if (Visible()) Hide();
}

// Clicks the visible button under a screen point, if there is one. It returns right after the
// click, since that usually closes the pop-up and may open a dialog.
void TColorPalForm::ReleasedAt(TPoint ScreenPoint) {
    if (!Visible()) return;
    const TPoint P = ScreenToClient(ScreenPoint);
    std::vector<TSpeedButton*> All(Buttons.begin(), Buttons.end());
    All.push_back(MoreBtn);
    All.push_back(CustomizeBtn);
    for (TSpeedButton* B : All)
        if (B && B->Visible() && B->BoundsRect().Contains(P)) {
            B->Click();
            return;
        }
}

void TColorPalForm::KeyDown(uint16_t& Key, TShiftState Shift) {
    // The form previews keys, so Escape arrives here whichever button has the focus. Key is
    // cleared to end its handling.
    if (Key == VK_ESCAPE) {
        Key = 0;
        ClosePopup();
        return;
    }
    TShadowedForm::KeyDown(Key, Shift);
}

void TColorPalForm::CancelMode() {
    TShadowedForm::CancelMode();
    ClosePopup();
}

void TColorPalForm::Pick(TColor C) {
    // Closing comes first, so the handler runs with the pop-up gone and ColorPopupOpen() false.
    ClosePopup();
    if (OnPick) OnPick(C);
}

// The stay-on-top pop-up is closed before the dialog opens. The focus returns to its owner even
// after a cancel, and only then is the chosen colour, which the dialog leaves in the options,
// reported.
void TColorPalForm::MoreColors() {
    ClosePopup();
    const bool Chosen = ExecuteMoreColorsDialog();
    if (FocusOwner && FocusOwner->CanFocus()) FocusOwner->SetFocus();
    if (Chosen && OnPick) OnPick(TColor(Options.Colors.MoreCols));
}

// Picks no colour; the edited palette shows when the pop-up is next built.
void TColorPalForm::Customize() {
    ClosePopup();
    ShowCustomizeColorsDialog();
    if (FocusOwner && FocusOwner->CanFocus()) FocusOwner->SetFocus();
}

// ---- TColorPalComboBox --------------------------------------------------------------------------

TColorPalComboBox::TColorPalComboBox(TComponent* AOwner) : TCustomControl(AOwner) {
    SetTabStop(true);
    SetColor(clWindow);
    SetClickOnMouseUp(true);
    FPopup = new TColorPalForm(this);
    // Only a pick by the user raises OnChange, even of the colour already selected.
    // SetSelectedColor called from code stays silent.
    FPopup->OnPick = [this](TColor C) {
        SetSelectedColor(C);
        if (OnChange) OnChange(this);
    };
}

TColorPalComboBox::~TColorPalComboBox() = default;

void TColorPalComboBox::SetSelectedColor(TColor Value) {
    if (Value == FSelected) return;
    FSelected = Value;
    Invalidate();
}

void TColorPalComboBox::DropDown() {
    if (!Enabled()) return;
    // The special entry and the current colour are handed over at each opening, so changes made to
    // the combo box in between are taken up.
    FPopup->Specials = {TColorPalForm::TSpecial{SpecialValue, SpecialSwatch, SpecialCaption}};
    FPopup->Current = FSelected;
    FPopup->FocusOwner = this;
    FPopup->Popup(ClientToScreen(TPoint{0, Height()}));
}

void TColorPalComboBox::Click() {
    TCustomControl::Click();
    DropDown();
}

bool TColorPalComboBox::WantsKey(uint16_t Key) const {
    // Claims the Down key so that Alt+Down reaches KeyDown; a plain Down is passed on there to the
    // base class.
    return Key == VK_DOWN || TCustomControl::WantsKey(Key);
}

void TColorPalComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (Key == VK_F4 || Key == VK_SPACE || (Key == VK_DOWN && Shift.Contains(platform::ssAlt))) {
        Key = 0;
        DropDown();
        return;
    }
    TCustomControl::KeyDown(Key, Shift);
}

void TColorPalComboBox::Paint() {
    TCanvas& C = Canvas();
    const TRect R = ClientRect();
    C.Brush().Style = bsSolid;
    C.Brush().Color = Enabled() ? clWindow : clBtnFace;
    C.FillRect(R);
    C.Brush().Color = clBtnShadow;
    C.FrameRect(R);
    const TRect Item{R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2};
    // The special value shows a square swatch with its caption, any other colour a swatch across
    // the whole field, and ColorNotSet leaves the field blank. In a control 22 high the item is 18
    // and the square 16, so the caption starts 24 right of the item's edge.
    if (FSelected == SpecialValue) {
        const int Side = Item.Height() - 2;
        DrawSwatch(C, TRect{Item.Left + 1, Item.Top + 1, Item.Left + 1 + Side, Item.Top + 1 + Side},
                   SpecialSwatch);
        C.Brush().Style = bsClear;
        C.Font().SetColor(Enabled() ? clWindowText : clGrayText);
        const WideString Text = TStrings::ToWide(SpecialCaption);
        C.TextOut(Item.Left + 1 + Side + 7, Item.Top + (Item.Height() - C.TextHeight(Text)) / 2,
                  Text);
        C.Brush().Style = bsSolid;
    } else if (FSelected != ColorNotSet) {
        DrawSwatch(C, TRect{Item.Left + 1, Item.Top + 1, Item.Right - 2, Item.Bottom - 1},
                   FSelected);
    }
    // The highlight frame stays while the pop-up is open, even if the focus has moved there.
    if (Focused() || FPopup->Visible()) {
        C.Brush().Color = clHighlight;
        C.FrameRect(Item);
    }
}

// ---- TEditColPalFrm -----------------------------------------------------------------------------

TEditColPalFrm::TEditColPalFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Customize Colors");
    SetClientSize(330, 290);
    auto* L = new TLabel(this);
    L->SetParent(this);
    L->SetCaption("&Colors:");
    L->SetBounds(8, 8, 100, 16);
    LstBx = new TListBox(this);
    LstBx->SetParent(this);
    LstBx->SetBounds(8, 26, 200, 220);
    LstBx->SetStyle(lbOwnerDrawFixed);
    LstBx->SetItemHeight(18);
    L->SetFocusControl(LstBx);
    LstBx->OnDrawItem = [this](TWinControl*, int Index, TRect R, TOwnerDrawState) {
        // Rows are drawn from List.Colors, not from the item texts, so an index without a colour
        // is skipped.
        if (Index < 0 || Index >= int(List.Colors.size())) return;
        TCanvas& C = LstBx->Canvas();
        C.FillRect(R);
        const TColor Col = List.Colors[size_t(Index)];
        const int Side = R.Height();
        // The automatic colour is a marker and not a paintable value, so the scheme's text colour
        // is drawn for it.
        DrawSwatch(C, TRect{R.Left + 2, R.Top + 2, R.Left + Side - 2, R.Bottom - 2},
                   Col == ColorAuto ? SchemeTextColor() : Col);
        C.Brush().Style = bsClear;
        C.TextOut(R.Left + Side + 7, R.Top + 2, TStrings::ToWide(TColorManager::GetColorName(Col)));
        C.Brush().Style = bsSolid;
    };
    LstBx->OnClick = [this](TObject*) {
        List.Selected = LstBx->ItemIndex();
        Refresh();
    };
    auto MakeBtn = [this](const char* Caption, int Top) {
        return AddDialogButton(this, Caption, 216, Top, 106, 24);
    };
    NewBtn = MakeBtn("&New...", 26);
    EditBtn = MakeBtn("C&hange...", 56);
    DelBtn = MakeBtn("&Delete", 86);
    UpBtn = MakeBtn("Move &Up", 126);
    DownBtn = MakeBtn("Move Do&wn", 156);
    RestoreBtn = MakeBtn("&Restore Default", 196);
    NewBtn->OnClick = [this](TObject*) {
        // The dialog starts from the selected colour, or from black when nothing is selected. A
        // cancelled dialog adds nothing.
        TColor C = List.Selected >= 0 ? List.Colors[size_t(List.Selected)] : 0;
        if (AskColor(C)) List.Add(C);
        Refresh();
    };
    // Shared by the button and a double click in the list. Without a selection there is no colour
    // to change, so it returns at once.
    auto Change = [this](TObject*) {
        if (List.Selected < 0) return;
        TColor C = List.Colors[size_t(List.Selected)];
        if (AskColor(C)) List.Change(C);
        Refresh();
    };
    EditBtn->OnClick = Change;
    LstBx->OnDblClick = Change;
    DelBtn->OnClick = [this](TObject*) {
        List.Delete();
        Refresh();
    };
    UpBtn->OnClick = [this](TObject*) {
        List.Move(-1);
        Refresh();
    };
    DownBtn->OnClick = [this](TObject*) {
        List.Move(1);
        Refresh();
    };
    RestoreBtn->OnClick = [this](TObject*) {
        List.RestoreDefault();
        Refresh();
    };
    // Edits go to this copy. The last colour is selected at first; an empty palette gives -1,
    // which the handlers above treat as no selection.
    List.Colors = PaletteColors();
    List.Selected = int(List.Colors.size()) - 1;
    Refresh();
}

// C is written only when a colour was chosen. With no colour dialog installed the call counts as
// cancelled.
bool TEditColPalFrm::AskColor(TColor& C) {
    const auto& Dialog = FoundationHooks().RunColorDialog;
    if (!Dialog) return false;
    int32_t Value = C;
    if (!Dialog(Value)) return false;
    C = TColor(Value);
    return true;
}

// Brings the list box and the buttons in line with List and is called after each action. Clearing
// the items loses the highlighted row, so it is set again from List.Selected.
void TEditColPalFrm::Refresh() {
    TStrings& Items = LstBx->Items();
    Items.Clear();
    for (TColor C : List.Colors)
        Items.Add(TColorManager::GetColorName(C));
    LstBx->SetItemIndex(List.Selected);
    const bool Rows = !List.Colors.empty();
    EditBtn->SetEnabled(Rows);
    DelBtn->SetEnabled(Rows);
    UpBtn->SetEnabled(List.CanUp());
    DownBtn->SetEnabled(List.CanDown());
}

void TEditColPalFrm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    auto* B = dynamic_cast<TDlgButton*>(Sender);
    // Only OK stores the edited copy as the palette; any other button leaves the palette as it
    // was.
    if (B && B->Kind() == dbkOK) SetPaletteColors(List.Colors);
}

bool ShowCustomizeColorsDialog() {
    return ShowModalDialog<TEditColPalFrm>();
}

} // namespace mv
