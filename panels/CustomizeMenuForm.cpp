/*
 * Edits a working copy of the main menu, painted as a menu in a scroll box, by buttons, keys and
 * dragging. LayoutItems computes a rectangle for the bar and submenu items, and painting, hit
 * testing and scrolling read those rectangles, so a change to the items or their captions has to
 * be followed by a new layout. Edits end in Edited, which lays out, selects and repaints in that
 * order. Current is the selected submenu item or null, and Drag holds a drag from the menu or the
 * command list. OK stores a modified copy, after which the main window reloads its menu.
 */
#include "panels/CustomizeMenuForm.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <span>

#include "foundation/CommandIds.h"
#include "foundation/ConstTables.h"
#include "foundation/MsgBox.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/MenuRes.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/ControlBoardForm.h"
#include "panels/CustomizeToolbarForm.h"
#include "panels/MenuRules.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"
#include "shell/HotKeys.h"
#include "shell/MainForm.h"
#include "shell/MainMenu.h"
#include "shell/MainServices.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandTexts.h"

namespace mv {

namespace customize_menu_form {

constexpr int32_t MenusHelpTopic = 21800;
// The largest 32-bit value marks the Separator line of the command list, which has no command of
// its own.
constexpr int32_t SeparatorCommand = 2147483647;
// Commands from this number up are left out of the command list.
constexpr int32_t FirstParamCommand = 200000;
// The category row that shows the commands of rows 0 to 7 together. The number serves both as a
// row index and as the count of category bits in CmdCmbBxChange, so it must follow the order of
// CommandCategoryNames.
constexpr int32_t AllCommandsRow = 8;
// The scroll box's size as designed, and the size the dialog grows to on a large screen.
constexpr int32_t ViewWidth = 390, ViewHeight = 330;
constexpr int32_t GrownWidth = 780, GrownHeight = 520;
constexpr int32_t ScrollBarSize = 16;
// The list box gets its real line height from CommandListItemHeight. Growing by whole lines in
// Enlarge works as long as the two are equal.
constexpr int32_t CommandLineHeight = 24;
// Room for an item's image before its text.
constexpr int32_t ImageColumn = 20;
const char* const EmptyCaptionMessage = "Please specify a nonempty menu item caption.";

platform::TMenuItem* ParentOf(const platform::TMenuItem* Item) {
    return Item ? Item->Parent() : nullptr;
}

// Depth 0 is an item of the menu bar itself; the items of its submenus start at depth 1.
bool IsBarItem(const platform::TMenuItem* Item) {
    return MenuItemDepth(Item) == 0;
}

// The caption as a menu shows it: access-key marks gone, the hot-key part apart.
std::pair<std::string, std::string> ShownCaption(const platform::TMenuItem* Item) {
    // For example "&Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab the second part is
    // empty, which callers take as no hot key.
    const std::string Caption = Item->Caption();
    const size_t Tab = Caption.find('\t');
    if (Tab == std::string::npos) return {StripAccelerators(Caption), {}};
    return {StripAccelerators(Caption.substr(0, Tab)), Caption.substr(Tab + 1)};
}

// The check passed to the edit dialog turns down an empty text with a message. Caption is both the
// starting text and the result.
bool AskCaption(std::string& Caption, const std::string& Title) {
    return EditStringDialog(Caption, Title, [](const std::string& Text) {
        if (!Text.empty()) return true;
        ShowInfoMsg(EmptyCaptionMessage);
        return false;
    });
}

} // namespace customize_menu_form

namespace cmf = customize_menu_form;

// ---- The painted menu ----------------------------------------------------------------------

TMenuCustomizeView::TMenuCustomizeView(TComponent* AOwner) : platform::TCustomControl(AOwner) {
    // The view takes the focus so that the arrow keys reach it, and PaintMenu fills its whole
    // area.
    SetTabStop(true);
    SetOpaque(true);
}

// Esc is claimed just while an item is being dragged; otherwise it is left to the dialog, as Tab
// and Enter are.
bool TMenuCustomizeView::WantsKey(uint16_t Key) const {
    if (Key == platform::VK_ESCAPE) return Dialog && Dialog->Drag.Item;
    return Key != platform::VK_TAB && Key != platform::VK_RETURN;
}

void TMenuCustomizeView::Paint() {
    if (Dialog) Dialog->PaintMenu(Canvas());
}

void TMenuCustomizeView::KeyDown(uint16_t& Key, platform::TShiftState Shift) {
    // The inherited handler goes first and may use up the key by setting it to 0.
    platform::TCustomControl::KeyDown(Key, Shift);
    if (Key == 0 || !Dialog) return;
    // Asked before the key acts: Esc ends the drag it is meant for, and must not then close
    // the dialog as well.
    const bool Wanted = WantsKey(Key);
    Dialog->ViewKey(Key);
    if (Wanted) Key = 0;
}

// ---- The dialog ----------------------------------------------------------------------------

TCustomizeMenuFrm::TCustomizeMenuFrm(TComponent* AOwner, TCommandManager& Commands)
    : TStdDlgForm(AOwner), FCommands(Commands) {
    SetCaption("Menus");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(cmf::ViewWidth + 246, cmf::ViewHeight + 50);
    SetHelpTopic(cmf::MenusHelpTopic);
    ScrlBx = new platform::TPanel(this);
    ScrlBx->SetParent(this);
    ScrlBx->SetBevelOuter(platform::bvNone);
    ScrlBx->SetBounds(8, 8, cmf::ViewWidth, cmf::ViewHeight);
    MenuView = new TMenuCustomizeView(this);
    MenuView->SetParent(ScrlBx);
    MenuView->SetBounds(0, 0, cmf::ViewWidth - cmf::ScrollBarSize,
                        cmf::ViewHeight - cmf::ScrollBarSize);
    MenuView->Dialog = this;
    // The smallest size of the painted menu, here 374 x 314: the scroll box less its two bars.
    // Enlarge replaces it when the dialog grows.
    FMinViewSize = TSize{MenuView->Width(), MenuView->Height()};
    VertBar = new platform::TScrollBar(this);
    VertBar->SetParent(ScrlBx);
    VertBar->SetKind(platform::sbVertical);
    HorzBar = new platform::TScrollBar(this);
    HorzBar->SetParent(ScrlBx);
    HorzBar->SetKind(platform::sbHorizontal);
    for (platform::TScrollBar* Bar : {VertBar, HorzBar}) {
        Bar->SetSmallChange(16);
        Bar->OnChange = [this](TObject*) { Scrolled(); };
    }
    MenuView->OnMouseDown = [this](TObject*, platform::TMouseButton Button, TShiftState, int X,
                                   int Y) {
        if (Button != platform::mbLeft) return;
        if (MenuView->CanFocus()) MenuView->SetFocus();
        Duplicates.clear();
        platform::TMenuItem* Hit = ItemAt(TPoint{X, Y});
        // Brings the pressed point with 10 pixels around it into the box, so a click near an edge
        // also uncovers what lies beyond it.
        const bool Scrolled = ScrollInView(TRect{X - 10, Y - 10, X + 10, Y + 10});
        if (!Hit) return;
        SelectItem(Hit);
        // An item of a submenu can be dragged to another place, or out of the menu (not when
        // the press scrolled the view: the item is no longer under the mouse).
        if (!Scrolled && !cmf::IsBarItem(Hit) && !IsEmptyPlaceholder(Hit)) BeginItemDrag(Hit);
    };
    MenuView->OnMouseMove = [this](TObject*, TShiftState Shift, int X, int Y) {
        if (Drag.Item && Shift.Contains(platform::ssLeft)) DragOver(TPoint{X, Y});
    };
    MenuView->OnMouseUp = [this](TObject*, platform::TMouseButton Button, TShiftState, int, int) {
        if (Button == platform::mbLeft && Drag.Item) EndItemDrag();
    };
    MenuView->OnDblClick = [this](TObject*) {
        if (Current && !cmf::IsBarItem(Current) && RenBtn->Enabled()) RenClick();
    };

    RightPanel = new platform::TPanel(this);
    RightPanel->SetParent(this);
    RightPanel->SetBevelOuter(platform::bvNone);
    RightPanel->SetBounds(cmf::ViewWidth + 20, 0, 218, cmf::ViewHeight + 8);
    const int L = 0;
    auto Btn = [this](const char* Caption, int Left, int Top, int Width) {
        auto* B = new TButton(this);
        B->SetParent(RightPanel);
        B->SetBounds(Left, Top, Width, 23);
        B->SetCaption(Caption);
        return B;
    };
    AddBtn = Btn("<<", L, 8, 50);
    DelBtn = Btn(">>", L + 54, 8, 50);
    // The move buttons show the Symbol font's arrows up and down, as the Toolbars dialog's.
    UpBtn = Btn("\xAD", L + 108, 8, 50);
    DownBtn = Btn("\xAF", L + 162, 8, 56);
    for (TButton* B : {UpBtn, DownBtn})
        B->Font().SetName("Symbol");
    auto* CmdLbl = new TLabel(this);
    CmdLbl->SetParent(RightPanel);
    CmdLbl->SetBounds(L, 40, 200, 15);
    CmdLbl->SetCaption("Available &commands:");
    CmdCmbBx = new TComboBox(this);
    CmdCmbBx->SetParent(RightPanel);
    CmdCmbBx->SetBounds(L, 56, 218, 21);
    CmdCmbBx->SetStyle(csDropDownList);
    CmdCmbBx->SetDropDownCount(9);
    CmdLstBx = new TListBox(this);
    CmdLstBx->SetParent(RightPanel);
    CmdLstBx->SetBounds(L, 82, 218, cmf::CommandLineHeight * 6 + 4);
    // Lines drawn as in the toolbar dialog's lists: the command's button image (framed in red
    // for a command new in this version), then its text; a text cut short shows whole in the
    // line's hint.
    CmdLstBx->SetStyle(platform::lbOwnerDrawFixed);
    CmdLstBx->SetItemHeight(CommandListItemHeight);
    CmdLstBx->SetShowHint(true);
    CmdLstBx->OnDrawItem = [this](platform::TWinControl*, int Index, const TRect& R,
                                  platform::TOwnerDrawState S) {
        // The settings and button images come from the toolbar manager; while there is none, the
        // lines are not drawn.
        if (!ToolbarManagerExists()) return;
        TToolbarManager& M = GetToolbarManager();
        const bool Sel = (S & platform::odSelected) != 0;
        CmdLstBx->Canvas().Brush().Color = Sel ? platform::clHighlight : platform::clWindow;
        CmdLstBx->Canvas().Font().SetColor(Sel ? platform::clHighlightText
                                               : platform::clWindowText);
        DrawCommandListItem(*CmdLstBx, Index, R, M.Settings, M.GetButtonImages(),
                            FCommands.NewCommands, false);
    };
    CmdLstBx->OnHintShow = [this](TObject*, platform::THintInfo& Info) {
        Info.Hint =
            platform::TStrings::ToWide(LongItemHint(*CmdLstBx, Info.CursorPos.X, Info.CursorPos.Y));
    };
    CmdLbl->SetFocusControl(CmdCmbBx);
    RenBtn = Btn("Re&name...", L, 244, 218);
    NewSubMenuBtn = Btn("New &Submenu...", L, 272, 218);
    RestoreBtn = Btn("&Restore Default", L, 300, 218);
    ShowHotKeyChkBx = new TCheckBox(this);
    ShowHotKeyChkBx->SetParent(this);
    ShowHotKeyChkBx->SetBounds(8, cmf::ViewHeight + 16, 300, 19);
    ShowHotKeyChkBx->SetCaption("Display command &hot keys in menus");

    AddBtn->OnClick = [this](TObject*) { NewCmdClick(); };
    DelBtn->OnClick = [this](TObject*) { DelClick(); };
    UpBtn->OnClick = [this](TObject*) { MoveClick(-1); };
    DownBtn->OnClick = [this](TObject*) { MoveClick(1); };
    RenBtn->OnClick = [this](TObject*) { RenClick(); };
    NewSubMenuBtn->OnClick = [this](TObject*) { NewSubMenuClick(); };
    RestoreBtn->OnClick = [this](TObject*) { RestoreClick(); };
    CmdCmbBx->OnChange = [this](TObject*) { CmdCmbBxChange(); };
    CmdLstBx->OnDblClick = [this](TObject*) {
        if (AddBtn->Enabled()) NewCmdClick();
    };
    // A line dragged from the list onto the painted menu is added where it is let go.
    CmdLstBx->OnMouseDown = [this](TObject*, platform::TMouseButton Button, TShiftState Shift,
                                   int X, int Y) {
        // The second press of a double click starts no drag, since the double click itself adds
        // the command. A press below the last line gives a negative row, which BeginListDrag
        // rejects.
        if (Button == platform::mbLeft && !Shift.Contains(platform::ssDouble))
            BeginListDrag(CmdLstBx->ItemAtPos(TPoint{X, Y}, true));
    };
    CmdLstBx->OnMouseMove = [this](TObject*, TShiftState Shift, int X, int Y) {
        if (Drag.FromList && Shift.Contains(platform::ssLeft)) ListDragMove(TPoint{X, Y});
    };
    CmdLstBx->OnMouseUp = [this](TObject*, platform::TMouseButton Button, TShiftState, int X,
                                 int Y) {
        if (Button == platform::mbLeft && Drag.FromList) EndListDrag(TPoint{X, Y});
    };
    // FReady is set at the end of the constructor, so setting the box's first state there is not
    // taken for a click by the user.
    ShowHotKeyChkBx->OnClick = [this](TObject*) {
        if (FReady) ShowHotKeyClick();
    };

    // The sizes must be final before the working copy is built, because its layout reads
    // FMinViewSize and the size of the scroll box.
    Enlarge();
    // The popup menu is just a container here: its top-level items stand for the menu bar and it
    // is painted by the view.
    Work = new TPopupMenu(this);
    BuildWorkingCopy(false);
    for (const auto& Name : CommandCategoryNames)
        CmdCmbBx->Items().Add(std::string(Name));
    CmdCmbBx->SetItemIndex(0);
    ShowHotKeyChkBx->SetChecked(Options.Internal.ShowHotKeys);
    // Fills the command list for the first category; the selection after it needs the layout made
    // by BuildWorkingCopy.
    CmdCmbBxChange();
    SelectItem(Work->Items()->Count() > 0 ? Work->Items()->Items(0) : nullptr);
    SetActiveControl(MenuView);
    FReady = true;
}

TCustomizeMenuFrm::~TCustomizeMenuFrm() = default;

// Grows the dialog once, towards 780 x 520 but within 80% of the screen. On a 1920 x 1080 screen
// the designed 636 x 380 gains 144 in width and 140 / 24 * 24 = 120 in height, giving 780 x 500.
void TCustomizeMenuFrm::Enlarge() {
    const int W = std::min(cmf::GrownWidth, platform::Screen->Width() * 8 / 10);
    const int H = std::min(cmf::GrownHeight, platform::Screen->Height() * 8 / 10);
    // Both directions must have room; if either has none, the designed size stays.
    if (ClientWidth() >= W || ClientHeight() >= H) return;
    const int Dx = W - ClientWidth();
    // The command list grows by whole lines; everything below it moves down as far.
    const int Dy = (H - ClientHeight()) / cmf::CommandLineHeight * cmf::CommandLineHeight;
    SetClientSize(W, ClientHeight() + Dy);
    ScrlBx->SetBounds(ScrlBx->Left(), ScrlBx->Top(), ScrlBx->Width() + Dx, ScrlBx->Height() + Dy);
    RightPanel->SetBounds(RightPanel->Left() + Dx, RightPanel->Top(), RightPanel->Width(),
                          RightPanel->Height() + Dy);
    CmdLstBx->SetHeight(CmdLstBx->Height() + Dy);
    for (platform::TControl* C :
         {static_cast<platform::TControl*>(RenBtn), static_cast<platform::TControl*>(NewSubMenuBtn),
          static_cast<platform::TControl*>(RestoreBtn)})
        C->SetTop(C->Top() + Dy);
    ShowHotKeyChkBx->SetTop(ShowHotKeyChkBx->Top() + Dy);
    FMinViewSize =
        TSize{ScrlBx->Width() - cmf::ScrollBarSize, ScrlBx->Height() - cmf::ScrollBarSize};
    MenuView->SetBounds(0, 0, FMinViewSize.cx, FMinViewSize.cy);
}

// The bars along the right and bottom edges of the scroll box; their ranges cover the part
// of the painted menu that lies outside the box.
void TCustomizeMenuFrm::ArrangeScrollBox() {
    const int W = ScrlBx->Width() - cmf::ScrollBarSize, H = ScrlBx->Height() - cmf::ScrollBarSize;
    VertBar->SetBounds(W, 0, cmf::ScrollBarSize, H);
    HorzBar->SetBounds(0, H, W, cmf::ScrollBarSize);
    // The farthest offsets: a menu 700 high in a visible height of 434 can scroll by 266, and one
    // that fits gives 0, which disables its bar.
    const int MaxY = std::max(0, MenuView->Height() - H), MaxX = std::max(0, MenuView->Width() - W);
    // With a page size of 0 the position can reach the maximum itself, where the end of the menu
    // meets the edge of the box.
    VertBar->SetPageSize(0);
    HorzBar->SetPageSize(0);
    VertBar->SetParams(std::min(VertBar->Position(), MaxY), 0, MaxY, false);
    HorzBar->SetParams(std::min(HorzBar->Position(), MaxX), 0, MaxX, false);
    VertBar->SetLargeChange(std::max(1, H - 20));
    HorzBar->SetLargeChange(std::max(1, W - 20));
    VertBar->SetEnabled(MaxY > 0);
    HorzBar->SetEnabled(MaxX > 0);
    // Moves the view to the clamped positions directly, without counting on a change event from
    // the bars.
    Scrolled();
}

void TCustomizeMenuFrm::Scrolled() {
    // Scrolling shifts the whole view to negative coordinates inside the box. Mouse points in the
    // view and the rectangles of the items therefore need no scroll correction.
    MenuView->SetBounds(-HorzBar->Position(), -VertBar->Position(), MenuView->Width(),
                        MenuView->Height());
}

bool TCustomizeMenuFrm::ScrollInView(const TRect& R) {
    const int W = ScrlBx->Width() - cmf::ScrollBarSize, H = ScrlBx->Height() - cmf::ScrollBarSize;
    // Moves one bar as little as needed to show From to To. With 434 visible at position 0, a span
    // of 400 to 460 gives position 26. The test of From comes second, so a span too long for the
    // box shows its start.
    auto Fit = [](platform::TScrollBar& Bar, int From, int To, int Visible) {
        int P = Bar.Position();
        if (To > P + Visible) P = To - Visible;
        if (From < P) P = From;
        P = std::clamp(P, Bar.Min(), Bar.Max());
        if (P == Bar.Position()) return false;
        Bar.SetPosition(P);
        return true;
    };
    // Both directions are fitted before the results are combined; calling Fit inside the || would
    // skip the vertical one whenever the horizontal one moved.
    const bool X = Fit(*HorzBar, R.Left, R.Right, W);
    const bool Y = Fit(*VertBar, R.Top, R.Bottom, H);
    return X || Y;
}

// Makes a command's image on first use and keeps it for the dialog's life. A command without an
// image is stored as null too, so it is not looked up at each repaint. The lists are held by
// pointer, so a returned one stays valid when FImages grows.
const platform::TImageList* TCustomizeMenuFrm::ImageOf(int32_t Command) {
    for (const auto& [C, List] : FImages)
        if (C == Command) return List.get();
    std::unique_ptr<platform::TImageList> List;
    const platform::TBitmapPixels Glyph =
        Command > 0 ? BoardGlyph(Command) : platform::TBitmapPixels{};
    if (!Glyph.Empty()) {
        List = std::make_unique<platform::TImageList>(nullptr, Glyph.Width, Glyph.Height);
        List->Add(Glyph);
    }
    FImages.emplace_back(Command, std::move(List));
    return FImages.back().second.get();
}

// Replaces the working copy by the built-in menu or the stored one. Current, Duplicates and Rects
// refer to the old items after the clearing, so they are reset or rebuilt before control returns.
// Binding comes before the layout because it settles the hot-key text in the captions, which
// counts in the widths.
void TCustomizeMenuFrm::BuildWorkingCopy(bool BuiltIn) {
    Work->Items()->Clear();
    FCommands.SetMenuImages(Work, true);
    if (BuiltIn) {
        LoadMenuResource(Work, "MAIN", true);
    } else {
        // A stored menu that does not read gives way to the built-in one.
        const std::vector<uint8_t>& Stored = Options.Internal.MainMenu;
        LoadStoredMenu(Work, std::span<const uint8_t>(Stored.data(), Stored.size()), "MAIN");
    }
    FCommands.BindMenu(Work);
    Current = nullptr;
    Duplicates.clear();
    LayoutItems();
}

// Gives a rectangle to the items of closed submenus as well, so rectangles may overlap; ItemAt and
// PaintMenu decide which submenus are open. The bar comes first in Rects and a parent precedes its
// children, an order that ItemAt relies on.
void TCustomizeMenuFrm::LayoutItems() {
    Rects.clear();
    TCanvas& C = MenuView->Canvas();
    auto Measure = [&C](const platform::TMenuItem* Item) {
        const auto [Label, Key] = cmf::ShownCaption(Item);
        // The six spaces keep a gap between the caption and the right-aligned hot key.
        const std::string Text = Key.empty() ? Label : Label + "      " + Key;
        return TSize{C.TextWidth(platform::TStrings::ToWide(Text)),
                     C.TextHeight(platform::TStrings::ToWide("Ag"))};
    };
    // One submenu: its items below or beside the parent's rectangle, all as wide as the widest.
    std::function<void(platform::TMenuItem*, const TRect&, bool)> Place =
        [&](platform::TMenuItem* Parent, const TRect& ParentRect, bool FromBar) {
            if (Parent->Count() == 0) return;
            int Left = FromBar ? ParentRect.Left + 2 : ParentRect.Right + 4;
            int Top = FromBar ? ParentRect.Bottom + 2 : ParentRect.Top;
            int Width = 0;
            // Submenus share one vector, so this start index marks where the items of the present
            // one begin.
            const size_t First = Rects.size();
            for (int I = 0; I < Parent->Count(); ++I) {
                platform::TMenuItem* Item = Parent->Items(I);
                const TSize S = Measure(Item);
                const int Height = Item->IsLine() ? 10 : std::max(S.cy, 10);
                // A text 100 wide needs 130 with its margins and image column, or 150 with the
                // arrow of a submenu.
                Width =
                    std::max(Width, S.cx + 10 + cmf::ImageColumn + (Item->Count() > 0 ? 20 : 0));
                Rects.emplace_back(Item, TRect{Left, Top, Left, Top + Height});
                Top += Height;
            }
            // The final width is known after the last item, so the right edges are set in a second
            // pass. It has to run before the recursion, while the end of Rects is still the end of
            // this submenu.
            for (size_t I = First; I < Rects.size(); ++I)
                Rects[I].second.Right = Rects[I].second.Left + Width;
            // The end is counted from First because the recursive calls append to Rects. The entry
            // is copied for the same reason: a reference into the vector could be left dangling
            // when it grows.
            for (size_t I = First; I < First + size_t(Parent->Count()); ++I) {
                const auto [Item, R] = Rects[I];
                Place(Item, R, false);
            }
        };
    int X = 5;
    platform::TMenuItem* Bar = Work->Items();
    for (int I = 0; I < Bar->Count(); ++I) {
        platform::TMenuItem* Item = Bar->Items(I);
        const TSize S = Measure(Item);
        // Bar items stand side by side: a text 40 wide at X = 5 takes 5 to 57, and the next item
        // begins at 57.
        const TRect R{X, 5, X + S.cx + 12, 5 + S.cy};
        Rects.emplace_back(Item, R);
        X = R.Right;
    }
    for (int I = 0; I < Bar->Count(); ++I)
        Place(Bar->Items(I), ItemRect(Bar->Items(I)), true);
    // The painted menu is as large as its items (never below its first size); the scroll
    // box shows the rest.
    int Right = 0, Bottom = 0;
    // Closed submenus count too, so the size of the view does not change as submenus open and
    // close.
    for (const auto& Entry : Rects) {
        Right = std::max(Right, Entry.second.Right);
        Bottom = std::max(Bottom, Entry.second.Bottom);
    }
    MenuView->SetBounds(MenuView->Left(), MenuView->Top(), std::max(FMinViewSize.cx, Right + 7),
                        std::max(FMinViewSize.cy, Bottom + 7));
    ArrangeScrollBox();
}

// An item that is not laid out gives an empty rectangle. The result is a copy and survives a new
// layout.
TRect TCustomizeMenuFrm::ItemRect(const platform::TMenuItem* Item) const {
    for (const auto& [I, R] : Rects)
        if (I == Item) return R;
    return TRect{};
}

// The items shown: the bar, and the submenus along the path to the current item, with the
// current item's own submenu.
platform::TMenuItem* TCustomizeMenuFrm::ItemAt(TPoint P) const {
    // The current item is part of the path, which makes its own submenu count as open.
    std::vector<const platform::TMenuItem*> Open;
    for (const platform::TMenuItem* I = Current; I; I = I->Parent())
        Open.push_back(I);
    auto Shown = [&Open](const platform::TMenuItem* Item) {
        const platform::TMenuItem* Parent = Item->Parent();
        if (!Parent || !Parent->Parent()) return true; // the bar
        return std::find(Open.begin(), Open.end(), Parent) != Open.end();
    };
    // Deeper submenus lie over the shallower ones: the last match wins.
    platform::TMenuItem* Hit = nullptr;
    for (const auto& [Item, R] : Rects)
        if (R.Contains(P) && Shown(Item)) Hit = Item;
    return Hit;
}

// A bar item cannot stay selected: its first item is taken instead, or nothing if it has none.
// Selecting an item also opens the submenus on its path, as painting and hit testing derive the
// open ones from Current.
void TCustomizeMenuFrm::SelectItem(platform::TMenuItem* Item) {
    Duplicates.clear();
    while (Item && cmf::IsBarItem(Item) && Item->Count() > 0)
        Item = Item->Items(0);
    if (Item && cmf::IsBarItem(Item)) Item = nullptr; // a bar menu without items
    // Selecting the same item again neither scrolls nor repaints. Callers that have changed the
    // layout set Current to null first to force both.
    if (Item != Current) {
        Current = Item;
        if (Current) {
            const TRect R = ItemRect(Current);
            ScrollInView(TRect{R.Left - 20, R.Top - 20, R.Right + 40, R.Bottom + 20});
        }
        MenuView->Invalidate();
    }
    // During a drag the selection follows the mouse, so the buttons are left alone until the drag
    // has ended.
    if (!Drag.Item && !Drag.FromList) UpdateButtons();
}

void TCustomizeMenuFrm::UpdateButtons() {
    platform::TMenuItem* Parent = cmf::ParentOf(Current);
    // Without a current item the count is 0 and the index -1, and the tests below disable the
    // buttons.
    const int Count = Parent ? Parent->Count() : 0;
    const int Index = Parent ? Parent->IndexOf(Current) : -1;
    const bool Empty = IsEmptyPlaceholder(Current);
    AddBtn->SetEnabled(Current && Count < MaxSubmenuItems);
    // The new submenu is put beside the current item, so its own items lie one level deeper than
    // that item.
    NewSubMenuBtn->SetEnabled(Current && MenuItemDepth(Current) <= MaxSubmenuDepth &&
                              Count < MaxSubmenuItems);
    // Separators, the empty-submenu line and placeholder commands have no caption for the user to
    // change. Separators and placeholder commands can still be deleted.
    RenBtn->SetEnabled(Current && !Current->IsLine() && !Empty &&
                       !IsPlaceholderCommand(int32_t(Current->Tag())));
    DelBtn->SetEnabled(Current && !Empty);
    UpBtn->SetEnabled(Current && Index > 0);
    DownBtn->SetEnabled(Current && Index >= 0 && Index < Count - 1);
}

void TCustomizeMenuFrm::CmdCmbBxChange() {
    const int Row = CmdCmbBx->ItemIndex();
    std::vector<TCommandManager::TCategoryCommand> List;
    // One bit per category: row 3 gives 8, the row of all commands gives 255, and no selection
    // gives 0.
    const uint32_t Set =
        Row == cmf::AllCommandsRow ? (1u << cmf::AllCommandsRow) - 1 : (Row >= 0 ? 1u << Row : 0u);
    FCommands.ListCategoryCommands(List, Set);
    std::erase_if(List, [](const auto& C) {
        return C.Command == cmSwitchToolbars || C.Command >= cmf::FirstParamCommand;
    });
    // A single category keeps the order it was listed in; the combined list is sorted by its shown
    // text.
    if (Row == cmf::AllCommandsRow)
        std::stable_sort(List.begin(), List.end(),
                         [](const auto& A, const auto& B) { return A.Hint < B.Hint; });
    // ListCommands runs parallel to the lines of the list box, with the separator at index 0. The
    // two must be filled in step, since adding and dragging look up the command by row.
    ListCommands = {cmf::SeparatorCommand};
    CmdLstBx->Items().BeginUpdate();
    CmdLstBx->Items().Clear();
    CmdLstBx->Items().AddObject("Separator",
                                reinterpret_cast<void*>(intptr_t(cmf::SeparatorCommand)));
    for (const auto& C : List) {
        CmdLstBx->Items().AddObject(C.Hint, reinterpret_cast<void*>(intptr_t(C.Command)));
        ListCommands.push_back(C.Command);
    }
    CmdLstBx->Items().EndUpdate();
    CmdLstBx->SetItemIndex(0);
}

// The common end of an edit. Select must be an item that still exists, or null; Check asks for the
// search for duplicates and is passed as true where a command has entered a submenu by adding or
// dragging.
void TCustomizeMenuFrm::Edited(platform::TMenuItem* Select, bool Check) {
    Modified = true;
    // SelectItem scrolls to the item's rectangle, so the new layout has to exist first. Current is
    // cleared because it may point to a deleted item, and because an unchanged selection would not
    // scroll.
    LayoutItems();
    Current = nullptr;
    SelectItem(Select);
    MenuView->Invalidate();
    // Comes last, as SelectItem clears the duplicate marks.
    if (Check) CheckDuplicates();
}

void TCustomizeMenuFrm::NewCmdClick() {
    platform::TMenuItem* Parent = cmf::ParentOf(Current);
    const int Row = CmdLstBx->ItemIndex();
    // The limits are checked again here, whatever the state of the button.
    if (!Parent || Row < 0 || size_t(Row) >= ListCommands.size() ||
        Parent->Count() >= MaxSubmenuItems)
        return;
    // The new item goes below the current one and becomes current itself, so commands added one
    // after another keep their order.
    Edited(InsertCommand(Parent, Parent->IndexOf(Current) + 1, ListCommands[size_t(Row)]), true);
}

// Shared by the add button and the drag from the list. Returns the inserted item, owned by the
// menu; the caller still has to call Edited.
platform::TMenuItem* TCustomizeMenuFrm::InsertCommand(platform::TMenuItem* Parent, int Index,
                                                      int32_t Command) {
    auto* Item = new platform::TMenuItem(nullptr);
    if (Command == cmf::SeparatorCommand) {
        Item->SetCaption("-");
    } else {
        Item->SetTag(Command);
        Item->SetCaption(GetHotKeyManager().GetMenuCaptionText(
            Command, FCommands.GetCommandCaption(Command, true)));
    }
    // The index is clamped to the submenu, where Count itself means the end.
    Parent->Insert(std::clamp(Index, 0, Parent->Count()), Item);
    FCommands.BindMenu(Work);
    FixEmptyPlaceholder(Parent);
    MakeUniqueAccelerator(Item);
    return Item;
}

void TCustomizeMenuFrm::DelClick() {
    platform::TMenuItem* Parent = cmf::ParentOf(Current);
    if (!Parent || IsEmptyPlaceholder(Current)) return;
    const int Index = Parent->IndexOf(Current);
    Parent->Delete(Index);
    FixEmptyPlaceholder(Parent);
    platform::TMenuItem* Next = nullptr;
    // The item that moved up into the gap is selected, or the new last one: after deleting index 4
    // of five items, min(4, 3) selects index 3. The placeholder is settled before this, so an
    // emptied submenu can offer its placeholder line.
    if (Parent->Count() > 0) Next = Parent->Items(std::min(Index, Parent->Count() - 1));
    Edited(Next ? Next : Parent, false);
}

void TCustomizeMenuFrm::MoveClick(int Delta) {
    platform::TMenuItem* Parent = cmf::ParentOf(Current);
    if (!Parent) return;
    const int Index = Parent->IndexOf(Current), To = Index + Delta;
    if (To < 0 || To >= Parent->Count()) return;
    platform::TMenuItem* Item = Current;
    // The item is taken out and put back, not deleted. To is its final index in both directions:
    // moving index 2 down removes it, the old index 3 becomes 2, and the insertion at 3 lands
    // behind it.
    Parent->Remove(Item);
    Parent->Insert(To, Item);
    Edited(Item, false);
}

void TCustomizeMenuFrm::RenClick() {
    if (!Current || !RenBtn->Enabled()) return;
    const std::string Caption = Current->Caption();
    const size_t Tab = Caption.find('\t');
    // Just the text before the tab is offered for editing. The tab and the hot key are put back
    // afterwards, so renaming cannot change the key text.
    std::string Label = Caption.substr(0, Tab);
    if (!cmf::AskCaption(Label, "Rename Menu Item")) return;
    Current->SetCaption(Label + (Tab == std::string::npos ? std::string() : Caption.substr(Tab)));
    MakeUniqueAccelerator(Current);
    Edited(Current, false);
}

void TCustomizeMenuFrm::NewSubMenuClick() {
    platform::TMenuItem* Parent = cmf::ParentOf(Current);
    if (!Parent || !NewSubMenuBtn->Enabled()) return;
    std::string Caption;
    if (!cmf::AskCaption(Caption, "New Sub Menu")) return;
    auto* Item = new platform::TMenuItem(nullptr);
    Item->SetCaption(Caption);
    Parent->Insert(Parent->IndexOf(Current) + 1, Item);
    FixEmptyPlaceholder(Parent);
    // Gives the new submenu its placeholder line. Selecting that line below needs it, and it makes
    // the next added command go into the new submenu.
    FixEmptyPlaceholder(Item);
    MakeUniqueAccelerator(Item);
    Edited(Item->Items(0), false);
}

void TCustomizeMenuFrm::RestoreClick() {
    if (ShowMsgDlg("Do you want to restore the original main menus of Mervolin?", mtConfirmation,
                   mbYesNo) != mrYes)
        return;
    // The stored menu goes at once: the built-in menu is used from now on, also when the
    // dialog is then cancelled.
    Options.Internal.MainMenu.clear();
    BuildWorkingCopy(true);
    // With no later edit, OK then leaves the stored menu empty instead of saving a copy of the
    // built-in one.
    Modified = false;
    SelectItem(Work->Items()->Count() > 0 ? Work->Items()->Items(0) : nullptr);
    MenuView->Invalidate();
}

void TCustomizeMenuFrm::ShowHotKeyClick() {
    // The option changes at once, before the captions are bound again; CustomizeMenusDialog puts
    // the old value back when the dialog is cancelled.
    Options.Internal.ShowHotKeys = ShowHotKeyChkBx->Checked();
    // The working copy is bound again: the captions gain or lose their key text, and every
    // edit made so far stays.
    platform::TMenuItem* Keep = Current;
    FCommands.BindMenu(Work);
    LayoutItems();
    Current = nullptr;
    SelectItem(Keep);
    MenuView->Invalidate();
}

// Prepares a drag at the press of the button. Moved stays false until the mouse moves, so a plain
// click changes nothing on release.
void TCustomizeMenuFrm::BeginItemDrag(platform::TMenuItem* Item) {
    Drag = TMenuDrag{};
    Drag.Item = Item;
    // Esc belongs to the drag: a program-wide Esc key would take it first.
    GetHotKeyManager().UnregisterEscHotKey();
}

void TCustomizeMenuFrm::DragOver(TPoint P) {
    // Works out from the mouse position where a release would put the item. A null Drag.Parent
    // means there is no place for it here.
    Drag.Moved = true;
    platform::TMenuItem* Target = ItemAt(P);
    const platform::TMenuItem* OldParent = Drag.Parent;
    const int OldIndex = Drag.Index;
    Drag.Parent = nullptr;
    Drag.Index = -1;
    // Outside every item an item of the menu goes when it is let go.
    Drag.Remove = Target == nullptr && !Drag.FromList;
    // Selecting the item under the mouse opens its submenu, which lets the drag go on into deeper
    // levels.
    if (Target && Target != Current) SelectItem(Target);
    bool Accepted =
        Target && !cmf::IsBarItem(Target) && Target->Parent()->Count() < MaxSubmenuItems;
    for (const platform::TMenuItem* I = Target; Accepted && I; I = I->Parent())
        Accepted = I != Drag.Item; // never into itself or its own submenu
    if (Accepted) {
        platform::TMenuItem* Parent = Target->Parent();
        const TRect R = ItemRect(Target);
        // The upper half of an item means before it, the lower half after it. For an item from 40
        // to 56 the middle is 48, so Y = 47 gives its index and Y = 48 the next one.
        int Index = Parent->IndexOf(Target) + (P.Y >= (R.Top + R.Bottom) / 2 ? 1 : 0);
        const int Own = Drag.Item ? Parent->IndexOf(Drag.Item) : -1;
        // Its own place is no move.
        if (Own < 0 || (Index != Own && Index != Own + 1)) {
            Drag.Parent = Parent;
            Drag.Index = Index;
        }
    }
    if (Drag.Parent != OldParent || Drag.Index != OldIndex) MenuView->Invalidate();
    ShowDragCursor();
}

void TCustomizeMenuFrm::ShowDragCursor() {
    // The cursor is set on the control where the press was made, since that control handles the
    // moves during the drag.
    platform::TControl* Source = Drag.FromList ? static_cast<platform::TControl*>(CmdLstBx)
                                               : static_cast<platform::TControl*>(MenuView);
    if (!Drag.Item && !Drag.FromList) {
        Source->SetCursor(platform::crDefault);
    } else if (Drag.Parent) {
        Source->SetCursor(platform::crDrag);
    } else if (Drag.Remove && !Drag.Cancelled) {
        // Letting go here removes the item.
        LoadAppCursor(crDragRmv);
        Source->SetCursor(platform::TCursor(crDragRmv));
    } else {
        Source->SetCursor(platform::crNoDrop);
    }
}

void TCustomizeMenuFrm::EndItemDrag() {
    // The state is copied and cleared first: with Drag empty the cursor goes back to the default
    // one, and the selection made below updates the buttons again.
    TMenuDrag D = Drag;
    Drag = TMenuDrag{};
    ShowDragCursor();
    MenuView->Invalidate();
    if (!D.Moved) return;
    if (D.Parent) {
        platform::TMenuItem* From = D.Item->Parent();
        int Index = D.Index;
        // Removing the item shifts those behind it. Dragged from index 1 to insertion index 4 of
        // the same submenu, it has to go in at 3.
        if (From == D.Parent && From->IndexOf(D.Item) < Index) --Index;
        From->Remove(D.Item);
        D.Parent->Insert(std::min(Index, D.Parent->Count()), D.Item);
        FixEmptyPlaceholder(D.Parent);
        // The submenu the item came from may now be empty and need its placeholder line.
        FixEmptyPlaceholder(From);
        MakeUniqueAccelerator(D.Item);
        Edited(D.Item, true);
        return;
    }
    // The drag has moved the selection along with the mouse. The dragged item is selected again,
    // both to show it and because DelClick deletes the current item.
    Current = nullptr;
    SelectItem(D.Item);
    if (D.Remove && !D.Cancelled) DelClick();
}

// A row outside the list leaves Drag empty, so the later moves and the release are ignored.
void TCustomizeMenuFrm::BeginListDrag(int Row) {
    Drag = TMenuDrag{};
    if (Row < 0 || size_t(Row) >= ListCommands.size()) return;
    Drag.FromList = true;
    Drag.ListCommand = ListCommands[size_t(Row)];
}

void TCustomizeMenuFrm::ListDragMove(TPoint ListPoint) {
    // The point goes through screen coordinates into two systems: P in the painted menu, whose
    // offset includes the scrolling, and InBox in the scroll box, which tells whether the mouse is
    // over its visible part and not over the bars.
    const TPoint P = MenuView->ScreenToClient(CmdLstBx->ClientToScreen(ListPoint));
    const TPoint InBox = ScrlBx->ScreenToClient(CmdLstBx->ClientToScreen(ListPoint));
    const bool Over = InBox.X >= 0 && InBox.Y >= 0 &&
                      InBox.X < ScrlBx->Width() - cmf::ScrollBarSize &&
                      InBox.Y < ScrlBx->Height() - cmf::ScrollBarSize;
    if (Over) {
        DragOver(P);
        return;
    }
    // Outside the box the former drop place is given up, so a release there adds nothing.
    if (Drag.Parent) MenuView->Invalidate();
    Drag.Parent = nullptr;
    Drag.Index = -1;
    if (Drag.FromList) ShowDragCursor();
}

void TCustomizeMenuFrm::EndListDrag(TPoint ListPoint) {
    // The place of the release is evaluated once more, so the drop goes by the final position and
    // not by the last move.
    ListDragMove(ListPoint);
    TMenuDrag D = Drag;
    Drag = TMenuDrag{};
    // Reset directly: with Drag cleared, ShowDragCursor would set the cursor of the painted menu
    // and not that of the list.
    CmdLstBx->SetCursor(platform::crDefault);
    MenuView->Invalidate();
    if (!D.Moved || !D.Parent || D.Parent->Count() >= MaxSubmenuItems) {
        // The selection may have changed during the drag without the buttons following, so they
        // are brought up to date here. The other path does this through Edited.
        UpdateButtons();
        return;
    }
    Edited(InsertCommand(D.Parent, D.Index, D.ListCommand), true);
}

// Looks just at the submenu of the current item. The pairs found stay in Duplicates, where
// PaintMenu shows both items of a pair inverted until the next click, key or selection clears
// them.
void TCustomizeMenuFrm::CheckDuplicates() {
    Duplicates = FindDuplicateItems(cmf::ParentOf(Current));
    if (Duplicates.empty()) return;
    MenuView->Invalidate();
    std::string Lines;
    std::vector<intptr_t> Listed;
    for (const auto& [First, Second] : Duplicates) {
        // A command is named once in the message, even if several pairs begin with it.
        if (std::find(Listed.begin(), Listed.end(), First->Tag()) != Listed.end()) continue;
        Listed.push_back(First->Tag());
        Lines += "\r" + FCommands.GetCommandHint(int32_t(First->Tag()), false);
    }
    ShowInfoMsg(FormatPercentS("The current menu contains the following duplicate "
                               "command(s):\r%s\r\rYou might wish to remove duplicate entries.",
                               {Lines}));
}

void TCustomizeMenuFrm::ViewKey(uint16_t Key) {
    // A key press ends the marking of duplicates; keys without a meaning here still repaint to
    // remove it.
    Duplicates.clear();
    if (Key == platform::VK_ESCAPE && Drag.Item) {
        // The drag ends here: its item stays where it was, and later moves and the release
        // of the button do nothing.
        Drag.Cancelled = true;
        Drag.Parent = nullptr;
        EndItemDrag();
        return;
    }
    platform::TMenuItem* Parent = cmf::ParentOf(Current);
    if (!Parent) return;
    const int Count = Parent->Count(), Index = Parent->IndexOf(Current);
    platform::TMenuItem* Bar = Work->Items();
    // The first item of the bar menu Delta places from the current one's, wrapping around.
    auto OtherMenu = [&](int Delta) {
        // Climbs from the current item to its bar menu. The double modulo keeps the index in
        // range: from menu 0 of 9, a step of -1 gives (-1 + 9) % 9 = 8, the last one.
        platform::TMenuItem* Top = Current;
        while (Top->Parent() && Top->Parent() != Bar)
            Top = Top->Parent();
        const int N = Bar->Count();
        if (N == 0) return;
        SelectItem(Bar->Items(((Bar->IndexOf(Top) + Delta) % N + N) % N));
    };
    switch (Key) {
    case platform::VK_HOME:
    case platform::VK_PRIOR:
        SelectItem(Parent->Items(0));
        break;
    case platform::VK_END:
    case platform::VK_NEXT:
        SelectItem(Parent->Items(Count - 1));
        break;
    case platform::VK_UP:
        // Count - 1 is added instead of subtracting 1, so the first item wraps to the last without
        // a negative index.
        if (Count > 1) SelectItem(Parent->Items((Index + Count - 1) % Count));
        break;
    case platform::VK_DOWN:
        if (Count > 1) SelectItem(Parent->Items((Index + 1) % Count));
        break;
    case platform::VK_LEFT:
        // Left closes a nested submenu by selecting its parent item. From the first level it goes
        // to the neighbouring bar menu instead, as Right does from an item without a submenu.
        if (MenuItemDepth(Current) > 1)
            SelectItem(Parent);
        else
            OtherMenu(-1);
        break;
    case platform::VK_RIGHT:
        if (Current->Count() > 0)
            SelectItem(Current->Items(0));
        else
            OtherMenu(1);
        break;
    default:
        MenuView->Invalidate();
        break;
    }
}

void TCustomizeMenuFrm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    auto* B = dynamic_cast<TDlgButton*>(Sender);
    if (!B || B->Kind() != dbkOK) return;
    // An unchanged menu is not written, so a user without a stored menu keeps following the
    // built-in one. The saving is done in the click, and the caller reloads the main menu from the
    // option after the dialog has closed.
    if (Modified) SaveMenuItems(Work, Options.Internal.MainMenu);
}

void TCustomizeMenuFrm::PaintMenu(TCanvas& C) {
    const TRect All{0, 0, MenuView->Width(), MenuView->Height()};
    C.Brush().Color = (platform::clAppWorkSpace);
    C.FillRect(All);
    // Runs from the current item up to the root. It decides both which submenus are open and which
    // items are lit.
    std::vector<const platform::TMenuItem*> Path;
    for (const platform::TMenuItem* I = Current; I; I = I->Parent())
        Path.push_back(I);
    auto OnPath = [&Path](const platform::TMenuItem* I) {
        return std::find(Path.begin(), Path.end(), I) != Path.end();
    };
    auto Marked = [this](const platform::TMenuItem* I) {
        for (const auto& [A, B] : Duplicates)
            if (A == I || B == I) return true;
        return false;
    };
    const bool DragRunning = (Drag.Item || Drag.FromList) && Drag.Moved;
    platform::TMenuItem* Bar = Work->Items();
    // The submenus shown: each on the path with children (the bar's menus first).
    std::vector<const platform::TMenuItem*> Open;
    // Walks the path from the root down, so deeper submenus are painted over shallower ones. This
    // matches ItemAt, where the last match wins.
    for (auto It = Path.rbegin(); It != Path.rend(); ++It)
        if (*It != Bar && (*It)->Count() > 0) Open.push_back(*It);
    auto DrawItem = [&](const platform::TMenuItem* Item, const TRect& R) {
        // The current item itself is not lit while a drag runs or while it is marked.
        const bool Hot =
            OnPath(Item) && (Item != Current || (!DragRunning && !Marked(Item)));
        const bool Inverted = Marked(Item);
        C.Brush().Color = (Inverted ? clWindowText : Hot ? clHighlight : platform::clMenu);
        C.FillRect(R);
        if (Item->IsLine()) {
            C.Pen().Color = (clBtnShadow);
            C.MoveTo(R.Left + 2, (R.Top + R.Bottom) / 2);
            C.LineTo(R.Right - 2, (R.Top + R.Bottom) / 2);
            return;
        }
        const auto [Label, Key] = cmf::ShownCaption(Item);
        // The text is drawn without a background over the filled rectangle; the solid brush is
        // restored below for the fills that follow.
        C.Brush().Style = platform::bsClear;
        C.Font().SetColor(Inverted           ? platform::clMenu
                          : Hot              ? clHighlightText
                          : !Item->Enabled() ? clGrayText
                                             : platform::clMenuText);
        int TextLeft = R.Left + 5;
        if (!cmf::IsBarItem(Item)) {
            // The command's toolbar image in the column before the text.
            if (const platform::TImageList* Image = ImageOf(int32_t(Item->Tag())))
                Image->Draw(C, R.Left + 2, R.Top + (R.Height() - Image->Height()) / 2, 0,
                            Item->Enabled());
            TextLeft += cmf::ImageColumn;
        }
        C.TextOutA(TextLeft, R.Top, Label);
        // The hot key ends 5 pixels from the right edge, or 19 when the item has an arrow. With
        // the edge at 200 and a key 40 wide it starts at 155 or 141.
        if (!Key.empty())
            C.TextOutA(R.Right - 5 - C.TextWidth(platform::TStrings::ToWide(Key)) -
                           (Item->Count() > 0 ? 14 : 0),
                       R.Top, Key);
        C.Brush().Style = platform::bsSolid;
        if (Item->Count() > 0 && !cmf::IsBarItem(Item)) {
            // A triangle pointing right, 4 wide and 7 high, 10 pixels from the right edge.
            C.Pen().Color = (Hot ? clHighlightText : platform::clMenuText);
            const int Mid = (R.Top + R.Bottom) / 2;
            // Each column is 2 pixels shorter than the one before, 7, 5, 3 and 1, as LineTo leaves
            // out its end point.
            for (int Col = 0; Col < 4; ++Col) {
                C.MoveTo(R.Right - 14 + Col, Mid - 3 + Col);
                C.LineTo(R.Right - 14 + Col, Mid + 4 - Col);
            }
        }
    };
    for (int I = 0; I < Bar->Count(); ++I)
        DrawItem(Bar->Items(I), ItemRect(Bar->Items(I)));
    for (const platform::TMenuItem* Menu : Open) {
        // Starts inside out, so the first rectangle replaces the limits on every side.
        TRect Frame{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int I = 0; I < Menu->Count(); ++I) {
            const TRect R = ItemRect(Menu->Items(I));
            Frame = TRect{std::min(Frame.Left, R.Left), std::min(Frame.Top, R.Top),
                          std::max(Frame.Right, R.Right), std::max(Frame.Bottom, R.Bottom)};
        }
        const TRect Outer{Frame.Left - 2, Frame.Top - 2, Frame.Right + 2, Frame.Bottom + 2};
        C.Brush().Color = (clBtnShadow);
        C.FillRect(Outer);
        C.Brush().Color = (platform::clBtnHighlight);
        // The light frame stops a pixel short at the right and bottom, where the dark fill remains
        // visible as a shadow. The items are then painted over the inside.
        C.FrameRect(TRect{Outer.Left, Outer.Top, Outer.Right - 1, Outer.Bottom - 1});
        for (int I = 0; I < Menu->Count(); ++I)
            DrawItem(Menu->Items(I), ItemRect(Menu->Items(I)));
    }
    if (!Drag.Item || !Drag.Moved) return;
    // The dragged item in a double frame, the drop place as a bar with end caps.
    TRect R = ItemRect(Drag.Item);
    C.Brush().Color = (clWindowText);
    C.FrameRect(R);
    C.FrameRect(TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1});
    if (!Drag.Parent || Drag.Parent->Count() == 0) return;
    const int N = Drag.Parent->Count();
    // An index equal to the count means behind the last item, which has no rectangle to point to,
    // so the bottom edge of the last item is used.
    const TRect At = ItemRect(Drag.Parent->Items(std::min(Drag.Index, N - 1)));
    int Y = Drag.Index >= N ? At.Bottom - 1 : At.Top;
    if (Drag.Index == 0) ++Y;
    C.FillRect(TRect{At.Left, Y - 1, At.Right, Y + 1});
    C.FillRect(TRect{At.Left, Y - 3, At.Left + 2, Y + 3});
    C.FillRect(TRect{At.Right - 2, Y - 3, At.Right, Y + 3});
}

bool CustomizeMenusDialog(TCommandManager& Commands) {
    // Kept for a cancelled dialog, since the check box writes the option at once.
    const bool ShowHotKeys = Options.Internal.ShowHotKeys;
    bool Ok = false;
    {
        // Placeholders stay themselves in the working copy while the dialog runs.
        struct TCustomizing {
            TCustomizing() { SetMenuCustomizationMode(true); }
            ~TCustomizing() { SetMenuCustomizationMode(false); }
        } Customizing;
        // Declared after the mode guard, so the form is destroyed while customization mode is
        // still on. The mode is off again before the main menu is reloaded below.
        std::unique_ptr<TCustomizeMenuFrm> Form(
            TForm::Create<TCustomizeMenuFrm>(nullptr, Commands));
        Ok = Form->ShowModal() == platform::mrOk;
    }
    if (!Ok) {
        Options.Internal.ShowHotKeys = ShowHotKeys;
        return false;
    }
    if (TMainForm* Main = GetMainForm()) {
        ReloadMainMenu(*Main);
        RebindMenus(*Main);
    }
    // The reloaded menu has its lists of favorites, recent documents and windows filled anew, so
    // these are marked as out of date before the interface update is requested.
    Commands.SetStateFlag(TCommandStateFlags::FavoritesStale | TCommandStateFlags::RecentDocsStale |
                              TCommandStateFlags::WindowListStale,
                          true);
    MainServices().Refresh->RequestUpdateUI();
    return true;
}

void AddCustomizeMenuCommands(TPanelCommandWindows& Table) {
    Table.Add(cmCustomizeMenus, {[](TCommandManager&) { return true; },
                                 [](TCommandManager& Manager, const void*) {
                                     // The result of the dialog is not passed on: the command
                                     // counts as carried out even when the user cancels.
                                     CustomizeMenusDialog(Manager);
                                     return true;
                                 }});
}

} // namespace mv
