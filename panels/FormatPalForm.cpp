/*
 * Shows the format palette as an owner-drawn list, and registers the commands that add, edit,
 * delete, move and apply its items. Item numbers start at 1 while list rows start at 0, and the
 * highlighted item is shared state outside the panel, so commands work without a panel. A change
 * to the palette sets the highlight first and then calls PaletteChanged, which refills the panel
 * and asks the main services to repaint other views. Refill compares what was last shown with the
 * present state and redraws only on a difference. Each row is drawn by laying out its text in the
 * palette's hidden document and copying the picture to the list.
 */
#include "panels/FormatPalForm.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "document/Doc.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/FormatDescr.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/ui/StrEditFrm.h"
#include "layout/HeadlessRender.h"
#include "panels/ControlBoardForm.h"
#include "panels/FontFormatForm.h"
#include "panels/FormatPalette.h"
#include "panels/HotKeysForm.h"
#include "panels/PanelCommands.h"
#include "panels/ParFormatForm.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/gdi/DeviceContext.h"
#include "shell/HotKeys.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace format_pal_form {

// Used both as the list's item height and to turn a mouse position into a row, so the two always
// agree.
constexpr int32_t RowHeight = 23;
constexpr int32_t ButtonSize = 18;
constexpr int32_t FormatBrushTool = 2;
constexpr int32_t PaletteFontHelpTopic = 9100;
constexpr int32_t PaletteParagraphHelpTopic = 10100;
// Colours hold red in the lowest byte and blue in the third, hence 0x0000FF for red.
constexpr TColor PureRed = 0x0000FF;
constexpr TColor PureBlue = 0xFF0000;

// The number of the highlighted item, counted from 1. It is stored as given and brought into range
// only by PaletteHighlighted, so read it through that function.
int32_t GHighlighted = 1;
// The panel that registered itself last, not owned here; null while none exists.
TFormatPalManager* GPanel = nullptr;
// Asks for one redraw at the next Refill, which clears it.
bool GRepaintPending = false;

// Falls back to the fixed colour while no colour manager exists.
TColor SchemeColor(int32_t Index, TColor Fallback) {
    return ColorManager ? ColorManager->GetCurrentPalette()[Index].Color : Fallback;
}

bool BrushOn() {
    return MainServices().Modes->ToolMode() == FormatBrushTool;
}

// The palette changed: the panel and everything else that shows it are drawn anew.
void PaletteChanged() {
    if (GPanel) GPanel->Refill();
    MainServices().Refresh->RepaintFormatPalette();
}

} // namespace format_pal_form

// Limits the stored number to the items there are: 9 with five items gives 5, and an empty or not
// yet created palette gives 0. It looks only for an existing palette, so asking does not create
// one.
int32_t PaletteHighlighted() {
    TFormatPalette* P = ExistingFormatPalette();
    const int32_t Count = P ? P->ItemCount() : 0;
    return Count == 0 ? 0 : std::clamp(format_pal_form::GHighlighted, 1, Count);
}

void SetPaletteHighlighted(int32_t Index) {
    format_pal_form::GHighlighted = Index;
}

// Index counts from 1; a number that is not an item gives an empty text.
std::string PaletteItemText(int32_t Index, bool ShowHotKey) {
    TFormatPalette& P = GetFormatPalette();
    if (!P.IsItem(Index)) return {};
    const TStyle& S = P.Item(Index);
    if (ShowHotKey && S.HotKeyCode != 0)
        return S.Name + " (" + GetHotKeyManager().KeyCodeToText(S.HotKeyCode) + ")";
    return S.Name;
}

// Draws one item into a picture of its own, owned by the caller. It returns null for a bad index
// or an empty size, so callers must test the result.
std::unique_ptr<platform::TDeviceContext> RenderPaletteItem(int32_t Index, int32_t Width,
                                                            int32_t Height, bool ShowHotKey) {
    TFormatPalette& P = GetFormatPalette();
    if (!P.IsItem(Index) || Width <= 0 || Height <= 0) return nullptr;
    auto Image = std::make_unique<platform::TDeviceContext>(Width, Height);
    Image->FillRect(TRect{0, 0, Width, Height},
                    format_pal_form::SchemeColor(csPageBackground, 0xFFFFFF));
    // The hidden document's one paragraph takes the text in the item's sample format.
    TDoc& Doc = P.Doc();
    // The hidden document is scratch space: each call replaces its text, so nothing may rely on
    // what a former call left there.
    SetPlainText(Doc, PaletteItemText(Index, ShowHotKey));
    if (Doc.ParCount() > 0) {
        TDocRange All;
        Doc.GetMainTextRange(All);
        Doc.FormatFont(nullptr, &All, 0, PaletteSampleFormat(P.Item(Index).CharFormat));
    }
    THeadlessRenderParams Params;
    // The layout gets a page far wider than the row, 800 for a row of 200, and the copy below cuts
    // off what does not fit.
    Params.Width = std::max(Width * 4, 400); // one line, never wrapped
    Params.Margin = 0;
    if (std::unique_ptr<platform::TDeviceContext> Text = RenderDocument(Doc, Params)) {
        const int32_t H = Text->Height();
        // Centres the text vertically, cropping both ends if it is too tall. In a row of 23, text
        // 15 high starts at 4; text 31 high gives Top = -4, so the copy skips 4 source lines and
        // takes min(27, 23) = 23.
        const int32_t Top = (Height - H) / 2;
        const int32_t SrcTop = std::max(0, -Top);
        // The text starts 10 from the left, and Width - 12 leaves 2 free on the right, which keeps
        // it clear of the frames.
        Image->BitBlt(10, std::max(0, Top), std::max(0, std::min(Width - 12, Text->Width())),
                      std::min(H - SrcTop, Height), *Text, 0, SrcTop);
    }
    return Image;
}

// ---- The panel ---------------------------------------------------------------------------------

TFormatPalManager::TFormatPalManager(TComponent* AOwner) : platform::TPanel(AOwner) {
    using namespace format_pal_form;
    SetBevelOuter(platform::bvNone);
    Font().SetName("Arial");
    Title = new TLabel(this);
    Title->SetParent(this);
    Title->SetCaption("Formats:");
    Title->Font().SetName("Arial");
    Title->Font().SetStyle({platform::fsBold});
    List = new TListBox(this);
    List->SetParent(this);
    List->SetStyle(lbOwnerDrawFixed);
    List->SetItemHeight(RowHeight);
    List->SetColor(clWindow);
    // The rows hold empty strings; everything visible in them comes from this handler.
    List->OnDrawItem = [this](TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
        DrawItem(Index, Rect);
    };
    List->OnClick = [this](TObject*) { ItemClick(); };
    List->OnDblClick = [this](TObject*) { ItemDblClick(); };
    // The hint is worked out anew on each mouse move, since one list control serves all rows; an
    // empty description switches it off.
    List->OnMouseMove = [this](TObject*, TShiftState, int, int Y) {
        const std::string Hint = DescriptionAt(Y);
        List->SetHint(Hint);
        List->SetShowHint(!Hint.empty());
    };
    DescBox = new TCheckBox(this);
    DescBox->SetParent(this);
    DescBox->SetCaption("Popup descriptions");
    DescBox->SetChecked(Options.Internal.FmtPal_ShowDesc);
    DescBox->OnClick = [this](TObject*) {
        Options.Internal.FmtPal_ShowDesc = DescBox->Checked();
        ArrangeControls();
    };
    // Makes both move buttons; Delta is the step in the list, -1 for up and 1 for down, and is
    // captured by value for the click.
    for (int32_t Delta : {-1, 1}) {
        auto* B = new TButton(this);
        B->SetParent(this);
        B->SetCaptionW(Delta < 0 ? u"\u2191" : u"\u2193");
        B->SetHint(Delta < 0 ? "Move highlighted format up" : "Move highlighted format down");
        B->SetShowHint(true);
        B->SetTag(Delta);
        B->OnClick = [this, Delta](TObject*) { MoveHighlighted(Delta); };
        (Delta < 0 ? UpBtn : DownBtn) = B;
    }
    // Creates the palette if need be. PaletteHighlighted only looks for an existing one, so Refill
    // would otherwise depend on who had asked for it earlier.
    GetFormatPalette();
    GPanel = this;
    ArrangeControls();
    Refill();
}

void TFormatPalManager::Resize() {
    platform::TPanel::Resize();
    ArrangeControls();
}

void TFormatPalManager::ArrangeControls() {
    using namespace format_pal_form;
    const int32_t W = Width(), H = Height();
    const int32_t BoxH = std::max(DescBox->Height(), 17);
    Title->SetBounds(2, 0, std::max(0, W - 4), 16);
    // The lower limit of 17 keeps the list's height from going negative in a very low panel. With
    // H = 200 and BoxH = 17 the list ends at 179 and the check box starts at 181.
    const int32_t ListBottom = std::max(17, H - BoxH - 4);
    List->SetBounds(2, 17, std::max(0, W - 4), ListBottom - 17);
    // The check box is as wide as its caption, its box and a small gap, measured in the list's
    // font (the canvas takes it only when the list first paints).
    List->Canvas().Font().Assign(List->Font());
    const int32_t BoxW = List->Canvas().TextWidth(u"Popup descriptions") + BoxH + 5;
    DescBox->SetBounds(2, ListBottom + 2, BoxW, BoxH);
    // Centres the buttons on the check box: for a box 24 high the offset is (18 - 24) / 2 = -3, so
    // they start 3 below its top.
    const int32_t ButtonTop = DescBox->Top() - (ButtonSize - BoxH) / 2;
    UpBtn->SetBounds(W - 40, ButtonTop, ButtonSize, ButtonSize);
    DownBtn->SetBounds(W - 20, ButtonTop, ButtonSize, ButtonSize);
}

// Only the registered panel clears the pointer, so destroying an older panel does not unregister a
// newer one.
TFormatPalManager::~TFormatPalManager() {
    if (format_pal_form::GPanel == this) format_pal_form::GPanel = nullptr;
}

// Draws nothing itself; the redraw waits until Refill runs.
void MarkFormatPaletteForRepaint() {
    format_pal_form::GRepaintPending = true;
}

// Brings the list, check box and buttons in line with the palette. It also runs from the control
// board's update callback, so it must stay cheap and have no effect when nothing has changed.
void TFormatPalManager::Refill() {
    TFormatPalette& P = GetFormatPalette();
    const int32_t Count = P.ItemCount();
    // What the rows' frames depend on besides the palette: the mouse tool and the brush's
    // formats. The list is drawn again only when something it shows changed.
    TShown Now;
    Now.Tool = MainServices().Modes->ToolMode();
    Now.Filled = FontFormatClipboard.Filled;
    Now.Char = FontFormatClipboard.CharFormat;
    Now.Par = ParFormatClipboard.ParFormat;
    // The formats are compared byte by byte, so both types must remain plain data. An edit within
    // an item changes neither the count nor the brush, so these tests do not notice it; that case
    // needs the pending flag.
    bool Repaint = format_pal_form::GRepaintPending || List->Count() != Count ||
                   Now.Tool != FShown.Tool || Now.Filled != FShown.Filled ||
                   std::memcmp(&Now.Char, &FShown.Char, sizeof(TCharFormat)) != 0 ||
                   std::memcmp(&Now.Par, &FShown.Par, sizeof(TParFormat)) != 0;
    FShown = Now;
    format_pal_form::GRepaintPending = false;
    if (List->Count() != Count) {
        // Only the number of rows matters, as DrawItem takes the contents from the palette.
        List->Items().Clear();
        for (int32_t i = 0; i < Count; ++i)
            List->Items().Add("");
    }
    // An empty palette gives 0 - 1 = -1, which means no selection in the list and disables both
    // move buttons below.
    const int32_t Row = PaletteHighlighted() - 1;
    if (List->ItemIndex() != Row) {
        List->SetItemIndex(Row);
        Repaint = true;
    }
    // The option may have been changed elsewhere; writing the box only on a difference avoids
    // needless change events.
    if (DescBox->Checked() != Options.Internal.FmtPal_ShowDesc)
        DescBox->SetChecked(Options.Internal.FmtPal_ShowDesc);
    UpBtn->SetEnabled(Row > 0);
    DownBtn->SetEnabled(Row >= 0 && Row < Count - 1);
    if (Repaint) List->Invalidate();
}

// Composes the row off screen and copies it in one step, so the partly drawn frames never show on
// the list.
void TFormatPalManager::DrawItem(int Index, const TRect& Rect) {
    using namespace format_pal_form;
    TCanvas& C = List->Canvas();
    const int32_t Item = Index + 1;
    TFormatPalette& P = GetFormatPalette();
    if (!P.IsItem(Item) || !C.Handle()) return;
    const int32_t W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
    std::unique_ptr<platform::TDeviceContext> Image = RenderPaletteItem(Item, W, H, true);
    if (!Image) return;
    const bool Brush = BrushOn();
    // With the brush on, red marks each item whose format matches the current one, which can be
    // several or none. With it off, blue marks the selected row alone.
    const bool Red = Brush && P.MatchesCurrentFormat(Item);
    const bool Blue = !Brush && List->ItemIndex() == Index;
    const auto Frame = [&](int32_t Inset, TColor Color) {
        Image->FrameRect(TRect{Inset, Inset, W - Inset, H - Inset}, Color);
    };
    // Later frames cover earlier ones at the same inset, so the order counts: blue replaces this
    // grey ring, and where Blue is false the outermost ring ends in the page colour.
    Frame(1, SchemeColor(csRulerBackground, 0xC0C0C0));
    if (Red)
        for (int32_t Inset : {0, 1, 2})
            Frame(Inset, PureRed);
    if (Blue)
        Frame(1, PureBlue);
    else
        Frame(0, SchemeColor(csPageBackground, 0xFFFFFF));
    C.Handle()->BitBlt(Rect.Left, Rect.Top, W, H, *Image, 0, 0);
}

std::string TFormatPalManager::DescriptionAt(int32_t Y) const {
    if (!Options.Internal.FmtPal_ShowDesc) return {};
    // The first visible row is added to the row under the mouse: Y = 50 with TopIndex 3 gives 2 +
    // 3 = 5, which is item 6.
    const int32_t Row = Y / format_pal_form::RowHeight + List->TopIndex();
    TFormatPalette& P = GetFormatPalette();
    // The sign test is needed because integer division rounds toward zero: a Y of -5 would
    // otherwise count as the first visible row.
    if (Y < 0 || !P.IsItem(Row + 1)) return {};
    const TStyle& S = P.Item(Row + 1);
    std::string Text = S.GetDescription(false);
    // The cast matters for bytes above 127, since toupper is undefined for negative values other
    // than EOF.
    if (!Text.empty()) Text[0] = char(std::toupper(static_cast<unsigned char>(Text[0])));
    if (S.HotKeyCode != 0) Text += " (" + GetHotKeyManager().KeyCodeToText(S.HotKeyCode) + ")";
    return Text;
}

// With the brush on, a click also loads the item into the brush. This comes before Refill, which
// compares the brush's formats to decide whether the red frames need redrawing.
void TFormatPalManager::ItemClick() {
    SetPaletteHighlighted(List->ItemIndex() + 1);
    if (List->ItemIndex() >= 0 && format_pal_form::BrushOn()) {
        LoadBrushWithPaletteItem(PaletteHighlighted());
        MainServices().Refresh->FormatBrushFormatChanged();
        MainServices().Refresh->RepaintToolStates();
    }
    Refill();
    MainServices().Refresh->RequestUpdateUI();
}

void TFormatPalManager::ItemDblClick() {
    // With the brush on, the apply command would end the tool, so a double click is ignored there.
    if (List->ItemIndex() >= 0 && !format_pal_form::BrushOn())
        GetCommandManager().Execute(cmPaletteApply);
}

// MoveItem returns the item's new number; getting the old one back means that nothing moved and
// nothing needs redrawing. Otherwise the highlight follows the item.
void TFormatPalManager::MoveHighlighted(int32_t Delta) {
    TFormatPalette& P = GetFormatPalette();
    const int32_t From = PaletteHighlighted();
    const int32_t To = P.MoveItem(From, Delta);
    if (To == From) return;
    SetPaletteHighlighted(To);
    format_pal_form::PaletteChanged();
}

TFormatPalManager* FormatPalPanel() {
    return format_pal_form::GPanel;
}

void AddPickedFormatToPalette(const TCharFormat& Format) {
    TCharFormat F = Format;
    // The language belongs to the text, not to its look.
    F.Language = NotSet;
    // AddFormat returns the number to highlight, so the picked format is the selected one when the
    // panel is refilled.
    SetPaletteHighlighted(GetFormatPalette().AddFormat(&F));
    format_pal_form::PaletteChanged();
}

// ---- Commands
// ------------------------------------------------------------------------------------

namespace format_pal_form {

// The rules ask without making the palette: until it is first shown it is the built-in one.
bool HasItems(TCommandManager&) {
    const TFormatPalette* P = ExistingFormatPalette();
    return !P || P->ItemCount() > 0;
}

// Edits one property of the highlighted item. Each dialog works on a copy that is written back
// only on OK, so a cancelled dialog leaves the item, and the palette's Custom mark, as they were.
bool EditItem(int32_t Command) {
    TFormatPalette& P = GetFormatPalette();
    const int32_t Index = PaletteHighlighted();
    if (!P.IsItem(Index)) return false;
    TStyle& S = P.Item(Index);
    bool Ok = false;
    switch (Command) {
    case cmPaletteEditFont: {
        TCharFormat F = S.CharFormat;
        Ok = ShowFontFormatDialog(F, fdAllowUndefined, PaletteFontHelpTopic);
        if (Ok) S.CharFormat = F;
        break;
    }
    case cmPaletteEditParagraph: {
        TParFormat F = S.ParFormat;
        TPageSetup PageSetup;
        // The paragraph dialog needs a page setup, and a palette item has no page of its own, so
        // the hidden document supplies one.
        P.Doc().GetCaretPageSetup(PageSetup);
        Ok = ShowParFormatDialog(F, PageSetup, pdAllowUndefined, PaletteParagraphHelpTopic);
        if (Ok) {
            // The item's own style reference is put back, so that the dialog's result replaces the
            // other paragraph properties only.
            F.Style = S.ParFormat.Style;
            S.ParFormat = F;
        }
        break;
    }
    case cmPaletteEditName: {
        std::string Name = S.Name;
        StrEditMaxLength = 0;
        Ok = EditStringDialog(Name, "Format Name", [&P, Index](const std::string& Text) {
            // CheckName returns the reason for refusing a name, or an empty text when it is
            // acceptable; the reason is shown and the name is rejected.
            const std::string Refusal = P.CheckName(Index, Text);
            if (Refusal.empty()) return true;
            ShowInfoMsg(Refusal);
            return false;
        });
        if (Ok) {
            S.Name = Name;
            S.DisplayName = Name;
        }
        break;
    }
    case cmPaletteEditHotKey: {
        KeyCode Key = S.HotKeyCode;
        Ok = ShowHotKeyForm(Key, "Format Palette item (" + S.Name + ")", true);
        if (Ok) S.HotKeyCode = Key;
        break;
    }
    default:
        break;
    }
    if (Ok) {
        // Marks the palette as differing from the built-in one, which is what enables the restore
        // command.
        P.Custom = true;
        PaletteChanged();
    }
    return true;
}

// The edit menu under the board's "Edit properties" button (or at the panel); the chosen
// command, 0 when none. The command runs after the menu has closed.
int32_t ChooseItemEdit() {
    TPopupMenu Menu(nullptr);
    int32_t Chosen = 0;
    const std::pair<int32_t, const char*> Items[] = {{cmPaletteEditFont, "&Font..."},
                                                     {cmPaletteEditParagraph, "&Paragraph..."},
                                                     {cmPaletteEditName, "&Name..."},
                                                     {cmPaletteEditHotKey, "&Hot Key..."}};
    for (const auto& Entry : Items) {
        const int32_t Command = Entry.first;
        auto* Item = new TMenuItem(&Menu);
        Item->SetCaption(Entry.second);
        Item->SetTag(Command);
        // The click only notes the command. Chosen is a local variable captured by reference, so
        // the menu must not outlive this function.
        Item->OnClick = [&Chosen, Command](TObject*) { Chosen = Command; };
        Menu.Items()->Add(Item);
    }
    TPoint At{0, 0};
    if (TControlBoardHost* Board = ControlBoardHost())
        if (platform::TControl* Button = Board->ToolButton(cmPaletteEditFormat))
            At = Button->ClientToScreen(TPoint{0, Button->Height()});
    Menu.Popup(At.X, At.Y);
    return Chosen;
}

} // namespace format_pal_form

void TFormatPalManager::RestoreDefaults() {
    using namespace format_pal_form;
    if (ShowMsgDlg("Are you sure that you want to restore the default Format Palette?",
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    GetFormatPalette().LoadBuiltIn();
    // The former highlight may point past the end of the reloaded list or at an unrelated item, so
    // it returns to the first.
    SetPaletteHighlighted(1);
    PaletteChanged();
}

void TFormatPalManager::ApplyHighlighted(TCommandManager& M) {
    using namespace format_pal_form;
    // With the Format Brush on, the command ends the tool instead.
    if (BrushOn())
        M.Execute(cmToolNone);
    else
        ApplyFormatPaletteItem(PaletteHighlighted(), M);
    // Needed in both cases: ending the tool or applying an item changes which rows carry a frame.
    PaletteChanged();
}

// Enters each palette command with its enabling rule and its action, and registers the panel with
// the control board. Adding, deleting, restoring and the edit menu are barred while the brush is
// on; the single edit commands and apply need only items.
void AddFormatPalCommands(TPanelCommandWindows& Table) {
    using namespace format_pal_form;
    const auto BrushOff = [](TCommandManager&) { return !BrushOn(); };
    const auto BrushOffWithItems = [](TCommandManager& M) { return !BrushOn() && HasItems(M); };
    Table.Add(cmPaletteAddFormat, {BrushOff, [](TCommandManager&, const void*) {
                                       SetPaletteHighlighted(GetFormatPalette().AddFormat(nullptr));
                                       PaletteChanged();
                                       return true;
                                   }});
    // The button's menu offers the edits of the highlighted item.
    Table.Add(cmPaletteEditFormat, {BrushOffWithItems, [](TCommandManager& M, const void*) {
                                        const int32_t Chosen = ChooseItemEdit();
                                        // The choice goes back through the command manager, so it
                                        // runs as the command registered below instead of calling
                                        // EditItem directly.
                                        if (Chosen != 0) M.Execute(Chosen);
                                        return true;
                                    }});
    for (int32_t Command :
         {cmPaletteEditFont, cmPaletteEditParagraph, cmPaletteEditName, cmPaletteEditHotKey})
        Table.Add(Command, {HasItems, [Command](TCommandManager&, const void*) {
                                return EditItem(Command);
                            }});
    Table.Add(cmPaletteDeleteFormat,
              {BrushOffWithItems, [](TCommandManager&, const void*) {
                   TFormatPalette& P = GetFormatPalette();
                   const int32_t Index = PaletteHighlighted();
                   // The rule accepts a palette that does not exist yet, so the item is checked
                   // again before the question is asked.
                   if (!P.IsItem(Index)) return true;
                   if (ShowMsgDlg("Are you sure that you want to delete the highlighted format?",
                                  mtConfirmation, mbYesNo) != mrYes)
                       return true;
                   P.DeleteItem(Index);
                   // The highlight stays on the same number, which is now the next item, or moves
                   // to the new last one: deleting item 5 of five gives min(5, 4) = 4. Deleting
                   // the only item gives 0.
                   SetPaletteHighlighted(std::min(Index, P.ItemCount()));
                   PaletteChanged();
                   return true;
               }});
    Table.Add(cmPaletteRestoreDefaults,
              {[](TCommandManager&) {
                   // Looks only for an existing palette, as one that was never created has nothing
                   // to restore.
                   const TFormatPalette* P = ExistingFormatPalette();
                   return !BrushOn() && P && P->Custom;
               },
               [](TCommandManager&, const void*) {
                   TFormatPalManager::RestoreDefaults();
                   return true;
               }});
    Table.Add(cmPaletteApply, {HasItems, [](TCommandManager& M, const void*) {
                                   TFormatPalManager::ApplyHighlighted(M);
                                   return true;
                               }});
    // The first function makes the panel as a child owned by its sheet, which therefore destroys
    // it; the second refreshes it, and the cast skips a control of another type.
    RegisterControlBoardPanel(cbtFormatPalette,
                              {[](TWinControl* Sheet) -> TWinControl* {
                                   auto* Panel = new TFormatPalManager(Sheet);
                                   Panel->SetParent(Sheet);
                                   Panel->SetAlign(platform::alClient);
                                   return Panel;
                               },
                               [](TWinControl* Panel, TDoc&) {
                                   if (auto* P = dynamic_cast<TFormatPalManager*>(Panel))
                                       P->Refill();
                               }});
}

} // namespace mv
