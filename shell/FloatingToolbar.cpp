/*
 * Builds and runs two small tool windows that float over the documents: one with list commands
 * while bullets are edited, one for the side-by-side view. A table of command ids per kind drives
 * both the measuring and the making of the buttons, and clicks go to the command manager. After
 * each click the bullets window checks that its document is open and its paragraphs are still in a
 * list, and otherwise closes and ends bullet mode. One shared holder creates both windows on
 * demand, and its Update refreshes their buttons and keeps the side-by-side window's place in the
 * options.
 */
#include "shell/FloatingToolbar.h"

#include <algorithm>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"
#include "platform/ui/ToolWindows.h"
#include "shell/DocDispatcher.h"
#include "shell/ToolbarImages.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

// The measuring and the constructor share these sizes; a change reaches both.
constexpr int ButtonWidth = 23, ButtonHeight = 22, Margin = 3;

const std::vector<int32_t> BulletsEntries{9340, 9371, 9350, 9534, 9530, 8050, FloatingNewRow,
                                          9341, 9370, 9351, 9535, 9531, 9532};
const std::vector<int32_t> SideBySideEntries{90401, 90402, 90403, 90405, 90406, 90400};

bool HasToolbarImage(int32_t Command) {
    return GetToolbarManager().GetButtonImages().ImageIndexOf(Command) >= 0;
}

// The command's 16 x 16 image with its alpha (empty when it has none).
platform::TBitmapPixels ImageOf(int32_t Command) {
    TToolbarButtonImages& Images = GetToolbarManager().GetButtonImages();
    // The images are loaded before the list is asked for. The range check below covers an index
    // that the list does not reach.
    Images.LoadImages(false);
    const int32_t Index = Images.ImageIndexOf(Command);
    platform::TImageList* List = Images.Images();
    if (Index < 0 || !List || Index >= List->Count()) return {};
    return List->Image(Index);
}

} // namespace

const std::vector<int32_t>& FloatingToolbarEntries(int Kind) {
    return Kind == FloatingBulletsKind ? BulletsEntries : SideBySideEntries;
}

const char* FloatingToolbarCaption(int Kind) {
    return Kind == FloatingBulletsKind ? "Bullets & Numbers" : "View Side by Side";
}

std::string FloatingButtonCaption(int32_t Command) {
    if (Command == cmSideBySide) return "Close Side by Side";
    return GetCommandManager().GetCommandCaption(Command, false);
}

// The widest row sets the width. With an image for each command, the bullets table has two rows of
// six: 6 * 23 + 2 * 3 = 144 wide and 2 * 22 + 2 * 3 = 50 high.
TSize MeasureFloatingToolbar(int Kind, const std::function<bool(int32_t)>& HasImage,
                             const std::function<int(int32_t)>& TextWidth) {
    int Rows = 1, Row = 0, Widest = 0;
    for (int32_t Entry : FloatingToolbarEntries(Kind)) {
        if (Entry == FloatingNewRow) {
            ++Rows;
            Row = 0;
            continue;
        }
        if (Entry == 0) break;
        Row += HasImage(Entry) ? ButtonWidth : TextWidth(Entry) + 10;
        Widest = std::max(Widest, Row);
    }
    return TSize{Widest + 2 * Margin, Rows * ButtonHeight + 2 * Margin};
}

// X goes into the low 16 bits and Y into the high ones. The casts to 16 bits keep a negative X
// from running into Y: (-5, 10) is stored as 0x000AFFFB.
int32_t PackFloatingPosition(TPoint P) {
    return int32_t((uint32_t(uint16_t(P.Y)) << 16) | uint16_t(P.X));
}

TPoint SideBySideBarPosition(int32_t Stored, const TRect& Main, const TRect& Monitor, TSize Size) {
    // No place stored yet: centred, six sevenths down the main window. In a window of 1400 by 700
    // at the origin, a bar 144 wide goes to (628, 600).
    if (Stored == OptionNotSet)
        return TPoint{Main.Left + (Main.Width() - Size.cx) / 2, Main.Top + Main.Height() * 6 / 7};
    // The signed 16-bit casts bring negative places back: 0xFFFB is -5 again.
    const int X = int16_t(uint32_t(Stored) & 0xFFFF), Y = int16_t(uint32_t(Stored) >> 16);
    // Low is applied last, so a bar larger than the monitor keeps its left and top edges in view.
    // On a monitor from 0 to 1920, a bar 144 wide stored at 1900 moves to 1776.
    auto Clamp = [](int V, int Low, int High) { return std::max(Low, std::min(V, High)); };
    return TPoint{Clamp(X, Monitor.Left, Monitor.Right - Size.cx),
                  Clamp(Y, Monitor.Top, Monitor.Bottom - Size.cy)};
}

TPoint BulletsBarPosition(TPoint Anchor, int ViewLeft, TSize Size, bool KeepLeft, TPoint Current) {
    // The bar ends 5 left of the anchor, or at the view's left edge if the anchor lies further
    // left. Anchor 300, view 100 and width 144 give 295 - 144 = 151.
    int Left = std::max(ViewLeft, Anchor.X - 5) - Size.cx;
    // A bar that is already up may move left but not right, and keeps its height on the screen.
    if (KeepLeft) Left = std::min(Left, Current.X);
    int Top = KeepLeft ? Current.Y : Anchor.Y;
    if (Left < 0) {
        // No room on the left: the bar starts near the anchor and, when first placed, goes above
        // it. Anchor (100, 200) and size 144 by 50 give 95 - 144 = -49, so the place becomes (95,
        // 140).
        Left = Anchor.X - 5;
        if (!KeepLeft) Top = Anchor.Y - Size.cy - 10;
    }
    return TPoint{Left, Top};
}

// ---- The toolbar window -----------------------------------------------------------------------

TFloatingToolbar::TFloatingToolbar(platform::TComponent* AOwner, int AKind)
    : platform::TForm(AOwner), FKind(AKind) {
    SetBorderStyle(platform::bsToolWindow);
    SetFormStyle(platform::fsStayOnTop);
    SetCaption(FloatingToolbarCaption(FKind));
    platform::TCanvas& C = Canvas();
    // The canvas is captured by reference, which is enough because the function is used only
    // within this constructor.
    auto TextWidth = [&C](int32_t Command) {
        return C.TextWidth(platform::TStrings::ToWide(FloatingButtonCaption(Command)));
    };
    const TSize Size = MeasureFloatingToolbar(FKind, HasToolbarImage, TextWidth);
    SetClientSize(Size.cx, Size.cy);
    TCommandManager& Commands = GetCommandManager();
    int X = Margin, Y = Margin;
    for (int32_t Entry : FloatingToolbarEntries(FKind)) {
        if (Entry == FloatingNewRow) {
            X = Margin;
            Y += ButtonHeight;
            continue;
        }
        auto* B = new platform::TSpeedButton(this);
        // The form is both owner and parent of the button; FButtons holds plain pointers, which
        // the destructor does not delete.
        B->SetParent(this);
        B->SetFlat(true);
        // The tag carries the command id, by which UpdateButtons and Button find their way from a
        // button to its command.
        B->SetTag(Entry);
        const platform::TBitmapPixels Image = ImageOf(Entry);
        // The same widths as in MeasureFloatingToolbar, so that the buttons fill the size set
        // above; change both together.
        const int W = Image.Empty() ? TextWidth(Entry) + 10 : ButtonWidth;
        B->SetBounds(X, Y, W, ButtonHeight);
        X += W;
        if (Image.Empty())
            B->SetCaption(FloatingButtonCaption(Entry));
        else
            B->SetGlyph(Image);
        B->SetHint(Commands.GetCommandHint(Entry, true));
        B->SetShowHint(true);
        B->OnClick = [this, Entry](platform::TObject*) { ButtonClick(Entry); };
        FButtons.push_back(B);
    }
    // The side-by-side toolbar ends with its view, not by its own close button.
    platform::MakeNonActivatingToolWindow(*this, FKind != FloatingSideBySideKind);
    // The toolbar never has the focus, so a wheel turned over it is meant for the document.
    OnMouseWheel = [](platform::TObject*, platform::TShiftState Shift, int WheelDelta, TPoint,
                      bool& Handled) { Handled = WheelToActiveDocument(Shift, WheelDelta); };
}

// The result tells the wheel handler whether the document took the turn; without an active
// document or its form it is false. Of the modifier keys only Shift and Ctrl are passed on.
bool TFloatingToolbar::WheelToActiveDocument(platform::TShiftState Shift, int WheelDelta) {
    TDoc* Doc = GetActiveDoc();
    TDocForm* Form = Doc ? DocFormOf(*Doc) : nullptr;
    if (!Form) return false;
    uint32_t Keys = 0;
    if (Shift.Contains(platform::ssShift)) Keys |= MK_SHIFT;
    if (Shift.Contains(platform::ssCtrl)) Keys |= MK_CONTROL;
    // The point given is the middle of the document's own view, so that neither another
    // document window nor a side panel lying under the toolbar takes the wheel.
    const TRect View = Form->ViewRect();
    const TPoint Middle{(View.Left + View.Right) / 2, (View.Top + View.Bottom) / 2};
    return Form->WMMouseWheel(Keys, WheelDelta, Form->ClientToScreen(Middle));
}

TFloatingToolbar::~TFloatingToolbar() = default;

void TFloatingToolbar::UpdateButtons() {
    TCommandManager& Commands = GetCommandManager();
    for (auto It = FButtons.rbegin(); It != FButtons.rend(); ++It) {
        platform::TSpeedButton* B = *It;
        const int32_t Command = int32_t(B->Tag());
        const bool Enabled = Commands.IsCommandEnabled(Command);
        // The enabled and pressed states are set only when they differ from what the button shows,
        // as this runs on each update.
        if (B->Enabled() != Enabled) B->SetEnabled(Enabled);
        if (!B->Glyph().Empty()) {
            // A command state of 0 counts as pressed. Buttons with a caption in place of an image
            // do not show this state.
            const bool Down = Commands.GetCommandState(Command) == 0;
            if (B->Down() != Down) {
                // The command id serves as a group number that no other button of the bar shares,
                // so one pressed button does not release another. The group is set before the
                // pressed state that depends on it.
                B->SetGroupIndex(Down ? int(Command) : 0);
                B->SetAllowAllUp(true);
                B->SetDown(Down);
            }
        }
    }
}

void TFloatingToolbar::ButtonClick(int32_t Command) {
    GetCommandManager().Execute(Command);
}

platform::TSpeedButton* TFloatingToolbar::Button(int32_t Command) const {
    for (platform::TSpeedButton* B : FButtons)
        if (B->Tag() == Command) return B;
    return nullptr;
}

// ---- The bullets toolbar ----------------------------------------------------------------------

TBulletModeForm::TBulletModeForm(platform::TComponent* AOwner)
    : TFloatingToolbar(AOwner, FloatingBulletsKind) {
    // Closing from its caption button ends bullet mode too.
    OnClose = [this](platform::TObject*, platform::TCloseAction&) {
        // The flag keeps a close that CloseBar itself sets off from starting it again.
        if (!FClosing) CloseBar();
    };
}

TBulletModeForm::~TBulletModeForm() = default;

void TBulletModeForm::ShowBeside(TDoc& ADoc) {
    // Only a plain pointer is kept, so ButtonClick and CloseBar ask the dispatcher whether the
    // document is still open.
    Doc = &ADoc;
    // Placed before it is shown, so that the bar does not appear at its old place first.
    PlaceNearCaret(false);
    if (!Visible()) SetVisible(true);
    if (!FKeys)
        FKeys = std::make_unique<platform::TKeyWatch>([this](uint16_t Key, platform::TShiftState) {
            // Ctrl alone leaves the bar open; another key pressed while it is visible closes it
            // and ends bullet mode.
            if (Key == platform::VK_CONTROL || !Visible()) return false;
            CloseBar();
            return true;
        });
}

void TBulletModeForm::PlaceNearCaret(bool KeepLeft) {
    TDocForm* Form = Doc ? DocFormOf(*Doc) : nullptr;
    platform::TCustomControl* View = Form ? Form->View() : nullptr;
    if (!View) return;
    // The anchor is the left edge of the caret item's list label, so that the toolbar leaves
    // the label the user clicked (and the labels below it) free.
    TDocLayout& Layout = DocLayout(*Doc);
    TPoint Caret = Layout.SystemCaretPos();
    // A caret outside the paragraphs has no label, so the caret itself is then the anchor.
    if (Doc->Caret.Par >= 0 && Doc->Caret.Par < Doc->ParCount())
        Caret.X -= Layout.ListLabelWidth(Doc->Par(Doc->Caret.Par));
    const TPoint Anchor = View->ClientToScreen(Caret);
    // BulletsBarPosition compares screen coordinates, so the view's left edge is converted like
    // the anchor.
    const int ViewLeft = View->ClientToScreen(TPoint{0, 0}).X;
    const TPoint P = BulletsBarPosition(Anchor, ViewLeft, TSize{Width(), Height()}, KeepLeft,
                                        TPoint{Left(), Top()});
    SetBounds(P.X, P.Y, Width(), Height());
}

void TBulletModeForm::ButtonClick(int32_t Command) {
    HandlingClick = true;
    TFloatingToolbar::ButtonClick(Command);
    HandlingClick = false;
    // The command may have closed the document or the bar's reason to be there, so this is checked
    // before the document is used further.
    if (!Doc || !GetDocDispatcher().IsOpenDocument(*Doc)) {
        CloseBar();
        return;
    }
    // A new list level can move the label; the bar then gives way to the left only, so the buttons
    // do not jump about under the pointer.
    if (Command == cmPromoteListItem || Command == cmDemoteListItem) PlaceNearCaret(true);
    // The bullet-mode paragraphs must all still belong to a list.
    TDocForm* Form = DocFormOf(*Doc);
    if (!Form) return;
    // One paragraph that is gone or out of its list is enough to close the bar.
    for (int32_t Par : DocLayout(*Doc).BulletPars)
        if (Par < 0 || Par >= Doc->ParCount() || !Doc->Par(Par).ParFormat.HasList()) {
            CloseBar();
            return;
        }
    UpdateButtons();
}

void TBulletModeForm::CloseBar() {
    // Ending bullet mode or hiding the window can lead back here; the flag makes the inner call do
    // nothing.
    if (FClosing) return;
    FClosing = true;
    FKeys.reset();
    // Bullet mode is ended only in a document that is still open and still in that mode; the caret
    // is then set again where it was.
    if (Doc && GetDocDispatcher().IsOpenDocument(*Doc))
        if (TDocForm* Form = DocFormOf(*Doc); Form && Form->BulletMode()) {
            Form->EndBulletMode();
            Doc->ClearSelection(0);
            Doc->SetCaret(Doc->Caret, 0);
        }
    // The window is hidden, not destroyed, so ShowBeside can use it again; the key watch is made
    // anew then.
    SetVisible(false);
    FClosing = false;
}

// ---- The main window's floating toolbars -------------------------------------------------------

TFloatingToolbars::TFloatingToolbars() = default;

TFloatingToolbars::~TFloatingToolbars() {
    Clear();
}

void TFloatingToolbars::Clear() {
    // Turning the view off through Update stores the bar's place before the bar is destroyed.
    Update(false, false);
    FBullets.reset();
}

void TFloatingToolbars::Update(bool SideBySideOn, bool InTray) {
    // The bar is made only on the change from off to on, so later updates leave it where the user
    // dragged it.
    if (SideBySideOn && !FSideBySide) {
        FSideBySide = std::make_unique<TFloatingToolbar>(nullptr, FloatingSideBySideKind);
        const TSize Size{FSideBySide->Width(), FSideBySide->Height()};
        platform::TForm* Main = platform::Application ? platform::Application->MainForm() : nullptr;
        const TRect MainRect = Main ? TRect{Main->Left(), Main->Top(), Main->Left() + Main->Width(),
                                            Main->Top() + Main->Height()}
                                    : TRect{0, 0, 800, 600};
        const TRect Monitor = platform::Screen ? platform::Screen->WorkAreaRect() : MainRect;
        const TPoint P =
            SideBySideBarPosition(Options.Internal.FloatTlbrPos1, MainRect, Monitor, Size);
        FSideBySide->SetBounds(P.X, P.Y, Size.cx, Size.cy);
        // In the tray the bar is made and placed but stays hidden until ShowSideBySideBar.
        if (!InTray) FSideBySide->SetVisible(true);
    } else if (!SideBySideOn && FSideBySide) {
        // The place is read before the window goes, and is written only at this point, not on each
        // move.
        Options.Internal.FloatTlbrPos1 =
            PackFloatingPosition(TPoint{FSideBySide->Left(), FSideBySide->Top()});
        FSideBySide.reset();
    }
    if (FSideBySide) FSideBySide->UpdateButtons();
    if (FBullets && FBullets->Visible()) FBullets->UpdateButtons();
}

// True only when a visible bar was hidden, so the caller can tell whether there is one to show
// again.
bool TFloatingToolbars::HideSideBySideBar() {
    if (!FSideBySide || !FSideBySide->Visible()) return false;
    FSideBySide->SetVisible(false);
    return true;
}

void TFloatingToolbars::ShowSideBySideBar() {
    if (FSideBySide) FSideBySide->SetVisible(true);
}

bool TFloatingToolbars::BulletsToolbarVisible() {
    return FBullets && FBullets->Visible();
}

void TFloatingToolbars::ShowBulletsToolbar(TDoc& Doc, bool) {
    // One window serves all documents; showing it for another document moves it there.
    if (!FBullets) FBullets = std::make_unique<TBulletModeForm>(nullptr);
    FBullets->ShowBeside(Doc);
}

void TFloatingToolbars::UpdateBulletsToolbar(TDoc&) {
    if (FBullets) FBullets->UpdateButtons();
}

void TFloatingToolbars::CloseBulletsToolbar(TDoc&) {
    if (FBullets) FBullets->CloseBar();
}

namespace {
std::unique_ptr<TFloatingToolbars> TheFloatingToolbars;
}

TFloatingToolbars& GetFloatingToolbars() {
    // After DoneFloatingToolbars a further call would make a new, empty holder.
    if (!TheFloatingToolbars) TheFloatingToolbars = std::make_unique<TFloatingToolbars>();
    return *TheFloatingToolbars;
}

void DoneFloatingToolbars() {
    // This runs Clear, which may write to the options, so they must still exist at this point.
    TheFloatingToolbars.reset();
}

} // namespace mv
