/*
 * Extends standard controls and builds a context menu out of several others. The combo box routes
 * its list events through CNCommand, where one flag remembers a cancelled list until the next
 * selection change or drop-down. The preview window hangs on the combo's drop-down and close-up
 * events and, while shown, borrows the application's idle event to follow the highlighted item.
 * The combined menu is one shared object: building replaces it, and appending copies items into
 * whichever one exists. The remaining routines work on their own.
 */
#include "foundation/ui/OtherControls.h"

#include <algorithm>

#include "foundation/MsgBox.h"
#include "foundation/ui/MenuRes.h"
#include "platform/ui/Forms.h"

namespace mv {

namespace {
std::unique_ptr<platform::TPopupMenu>& CombinedRef() {
    static std::unique_ptr<platform::TPopupMenu> menu;
    return menu;
}
} // namespace

// ---- TSavePictureDialog ----

bool TSavePictureDialog::Execute() {
    if (!TSaveDialog::Execute()) return false;
    if (const auto& add = FoundationUiHooks().AddFoldersToHistory) {
        std::vector<std::string> folders;
        // A dialog that filled in no list of files still has its single name, which is used
        // instead.
        const std::vector<std::string> chosen =
            Files.empty() ? std::vector<std::string>{FileName} : Files;
        for (const std::string& f : chosen) {
            const size_t slash = f.rfind('/');
            // The slash stays with the folder: "/a/b/c.png" gives "/a/b/". A name without a slash
            // gives an empty string, and files from one folder give repeated entries.
            folders.push_back(slash == std::string::npos ? std::string() : f.substr(0, slash + 1));
        }
        add(folders);
    }
    return true;
}

// ---- TScrollBar95 ----

TScrollBar95::TScrollBar95(TComponent* AOwner) : TScrollBar(AOwner) {
    SetPageSize(18);
}

int32_t ScrollBar95Position(platform::TScrollCode Code, int32_t Position, int32_t TrackPosition, int32_t Min,
                            int32_t Max, int32_t SmallChange, int32_t LargeChange) {
    // The sum is made in 64 bits, so a step near the end of the 32-bit range cannot overflow
    // before it is clamped. From 95, a page of 10 with Max 100 gives 105 and then 100.
    int64_t p = Position;
    switch (Code) {
    case platform::scLineUp:
        p -= SmallChange;
        break;
    case platform::scLineDown:
        p += SmallChange;
        break;
    case platform::scPageUp:
        p -= LargeChange;
        break;
    case platform::scPageDown:
        p += LargeChange;
        break;
    case platform::scPosition:
    case platform::scTrack:
        p = TrackPosition;
        break;
    case platform::scTop:
        p = Min;
        break;
    case platform::scBottom:
        p = Max;
        break;
    default:
        break;
    }
    // The upper bound is raised to Min if Max lies below it, because clamp requires ordered
    // bounds; the result is then Min.
    return int32_t(std::clamp<int64_t>(p, Min, std::max(Min, Max)));
}

void TScrollBar95::DoScroll(platform::TScrollCode Code, int TrackPosition) {
    // The drag event comes before the position changes and gets the track position as it arrived,
    // not clamped.
    if (Code == platform::scTrack && OnTrackBarDragEvent) OnTrackBarDragEvent(this, TrackPosition);
    SetPosition(ScrollBar95Position(Code, Position(), TrackPosition, Min(), Max(), SmallChange(),
                                    LargeChange()));
}

void TScrollBar95::CaptureReleased() {
    TScrollBar::CaptureReleased();
    // OnCancelMode therefore also fires when the mouse capture is released, not only on a
    // cancelled drag.
    CancelMode();
}

void TScrollBar95::CancelMode() {
    if (OnCancelMode) OnCancelMode(this);
}

// ---- TAdvComboBox ----

TAdvComboBox::TAdvComboBox(TComponent* AOwner) : TComboBoxW(AOwner) {}

bool TAdvComboBox::CNCommand(int32_t Code) {
    switch (Code) {
    case CBN_SELCHANGE:
        // A pending cancel swallows one selection change and is then used up. Otherwise a change
        // passes only while the list is closed.
        if (SelEndCancelled) {
            SelEndCancelled = false;
            return false;
        }
        return !DroppedDown();
    case CBN_DROPDOWN:
        SelEndCancelled = false;
        return true;
    case CBN_SELENDCANCEL: {
        SelEndCancelled = true;
        bool onMain = false;
        const auto& isToolbar = FoundationUiHooks().IsToolbarCombo;
        if (isToolbar && isToolbar(this, onMain)) {
            // For a toolbar combo that is not on the main part, the overflow windows are told to
            // stay open before Escape is sent.
            if (!onMain && FoundationUiHooks().KeepOverflowWindowsOpen)
                FoundationUiHooks().KeepOverflowWindowsOpen();
            SendKey(this, platform::VK_ESCAPE);
        }
        return false;
    }
    default:
        return true;
    }
}

void TAdvComboBox::Change() {
    if (CNCommand(CBN_SELCHANGE)) TComboBoxW::Change();
}

void TAdvComboBox::DropDown() {
    PlayEvent(seToolbarListDrop);
    // Clears a leftover cancel before the base class handles the drop-down, so the next choice is
    // not swallowed.
    CNCommand(CBN_DROPDOWN);
    TComboBoxW::DropDown();
}

void TAdvComboBox::CloseUp() {
    // This code falls to the default case and leaves the flag alone, so a cancel is still pending
    // after the list closes.
    CNCommand(CBN_CLOSEUP);
    TComboBoxW::CloseUp();
}

void TAdvComboBox::KeyDown(uint16_t& Key, platform::TShiftState Shift) {
    if ((Key == platform::VK_UP || Key == platform::VK_DOWN) && !DroppedDown()) {
        SetDroppedDown(true);
        // A zero key marks the press as used. With the list open, the arrows go on to the base
        // class.
        Key = 0;
        return;
    }
    TComboBoxW::KeyDown(Key, Shift);
}

bool TAdvComboBox::WantsKey(uint16_t Key) const {
    return Key == platform::VK_UP || Key == platform::VK_DOWN || TComboBoxW::WantsKey(Key);
}

void TAdvComboBox::SetTextW(const WideString& Text) {
    if (SelEndCancelled && Style() == platform::csDropDown) return;
    TComboBoxW::SetTextW(Text);
}

// ---- TComboBoxHint ----

int32_t ComboHintLeft(int32_t ComboScreenX, int32_t ComboWidth, int32_t DroppedWidth,
                      int32_t HintWidth, int32_t ScreenOriginX, int32_t ScreenWidth) {
    int32_t left = ComboScreenX + DroppedWidth;
    // A hint 200 wide, for a combo 100 wide at 800 with a list 150 wide on a screen of 1000, would
    // end at 1150; the combo's middle is at 850, so the hint moves to 600. A combo in the left
    // half keeps its hint on the right even past the edge.
    if (left + HintWidth > ScreenOriginX + ScreenWidth &&
        ComboScreenX + ComboWidth / 2 > ScreenWidth / 2)
        left = ComboScreenX - HintWidth;
    return left;
}

TComboBoxHint::TComboBoxHint(TAdvComboBox* ComboBox, int32_t Width, int32_t Height,
                             platform::TNotifyEvent AOnPaintHint)
    : THintWindow(ComboBox), OnPaintHint(std::move(AOnPaintHint)), FComboBox(ComboBox),
      FHintWidth(Width), FHintHeight(Height) {
    // These assignments replace handlers the combo had before, and setting either event later
    // disconnects the hint from it.
    ComboBox->OnDropDown = [this](TObject*) { ShowHint(); };
    ComboBox->OnCloseUp = [this](TObject*) { HideHint(); };
}

bool TComboBoxHint::Suppressed() const {
    bool onMain = false;
    const TFoundationUiHooks& host = FoundationUiHooks();
    // Only a toolbar combo can be suppressed; if either hook is unset, the hint shows.
    return host.IsToolbarCombo && host.IsToolbarCombo(FComboBox, onMain) &&
           host.ComboBoxHintsEnabled && !host.ComboBoxHintsEnabled();
}

void TComboBoxHint::ShowHint() {
    // A second call while shown must do nothing: it would save the hint's own idle handler as the
    // earlier one, and IdleCheck would then call itself without end.
    if (Suppressed() || FShown) return;
    const TFoundationUiHooks& host = FoundationUiHooks();
    SetColor(host.HintColor ? host.HintColor() : platform::clInfoBk);
    TPoint origin = FComboBox->ClientOrigin();
    TPoint screen0 = host.ScreenOrigin ? host.ScreenOrigin() : TPoint{0, 0};
    int32_t left = ComboHintLeft(origin.X, FComboBox->Width(), FComboBox->DroppedWidth(),
                                 FHintWidth, screen0.X, platform::Screen->Width());
    int32_t top = origin.Y + FComboBox->Height();
    SetBounds(left, top, FHintWidth, FHintHeight);
    SetVisible(true);
    SavedOnIdle = platform::Application->OnIdle;
    platform::Application->OnIdle = [this](TObject* Sender, bool& Done) { IdleCheck(Sender, Done); };
    FShown = true;
}

void TComboBoxHint::HideHint() {
    if (Suppressed() || !FShown) return;
    // Puts back the handler found by ShowHint, so one installed by other code in the meantime is
    // lost.
    platform::Application->OnIdle = SavedOnIdle;
    SavedOnIdle = nullptr;
    FShown = false;
    SetVisible(false);
}

void TComboBoxHint::IdleCheck(TObject* Sender, bool& Done) {
    int32_t index = FComboBox->HighlightedIndex();
    if (index != LastSelIndex) {
        LastSelIndex = index;
        Repaint();
    }
    // The earlier idle handler still runs on each pass, so its work goes on while the hint is
    // open.
    if (SavedOnIdle) SavedOnIdle(Sender, Done);
}

void TComboBoxHint::Paint() {
    if (OnPaintHint)
        OnPaintHint(this);
    else
        THintWindow::Paint();
}

// ---- combined popup menus ----

void CopyMenuItem(platform::TMenuItem* Dest, const platform::TMenuItem* Source) {
    if (!Dest || !Source) return;
    auto* item = new platform::TMenuItem(nullptr);
    item->SetCaptionW(Source->CaptionW());
    item->SetChecked(Source->Checked());
    item->SetEnabled(Source->Enabled());
    item->SetDefault(Source->Default());
    item->SetVisible(Source->Visible());
    item->SetImageIndex(Source->ImageIndex());
    item->OnClick = Source->OnClick;
    item->SetTag(Source->Tag());
    Dest->Add(item);
    // CopySubItems calls back into this function for each child, so the whole depth of the submenu
    // is copied. A property not set above does not reach the copy.
    CopySubItems(item, Source);
}

void CopySubItems(platform::TMenuItem* Dest, const platform::TMenuItem* Source) {
    for (int i = 0; i < Source->Count(); ++i)
        CopyMenuItem(Dest, Source->Items(i));
}

platform::TPopupMenu* CombinedPopupMenu() {
    return CombinedRef().get();
}

void FreeCombinedPopupMenu() {
    CombinedRef().reset();
}

void AppendPopupMenuItems(platform::TPopupMenu* Source) {
    platform::TPopupMenu* combined = CombinedPopupMenu();
    if (!Source || !combined) return;
    // The handler runs before the copying, so changes it makes to the items show up in the
    // combined menu.
    if (Source->OnPopup) Source->OnPopup(Source);
    CopySubItems(combined->Items(), Source->Items());
}

platform::TPopupMenu* BuildCombinedPopupMenu(const std::vector<platform::TPopupMenu*>& Sources) {
    // The previous menu is destroyed here, so pointers to it or to its items must not be kept
    // across a build.
    CombinedRef() = std::make_unique<platform::TPopupMenu>(nullptr);
    platform::TPopupMenu* combined = CombinedRef().get();
    if (const auto& images = FoundationUiHooks().SetMenuImages) images(combined, true);
    // For the sources A, null, B, null the last null is dropped, which leaves A's items, a
    // separator and B's items. Each null left, even a leading one, adds its own separator.
    size_t n = Sources.size();
    while (n > 0 && !Sources[n - 1])
        --n;
    for (size_t i = 0; i < n; ++i) {
        if (Sources[i]) {
            AppendPopupMenuItems(Sources[i]);
        } else {
            auto* line = new platform::TMenuItem(nullptr);
            line->SetCaption("-");
            combined->Items()->Add(line);
        }
    }
    return combined;
}

void ShowCombinedPopupMenu(int32_t X, int32_t Y, const std::vector<platform::TPopupMenu*>& Sources) {
    BuildCombinedPopupMenu(Sources)->Popup(X, Y);
}

void SetHintIfClipped(platform::TEdit& Edit) {
    const AnsiString text = Edit.Text();
    platform::TCanvas measure;
    measure.Font().Assign(Edit.Font());
    // Text exactly as wide as the client area does not count as clipped. The hint is not kept up
    // to date by itself: call again after the text, font or width changes.
    const bool clipped =
        !text.empty() && measure.TextWidth(platform::TStrings::ToWide(text)) > Edit.ClientWidth();
    Edit.SetHint(clipped ? text : AnsiString());
    Edit.SetShowHint(clipped);
}

void SetControlTreeFontName(platform::TWinControl& Control, const std::string& Name) {
    Control.Font().SetName(Name);
    // A custom control's canvas has a font of its own, so the name is set there too.
    if (auto* custom = dynamic_cast<platform::TCustomControl*>(&Control))
        custom->Canvas().Font().SetName(Name);
    for (int i = 0; i < Control.ControlCount(); ++i) {
        platform::TControl* child = Control.Controls(i);
        auto* painted = dynamic_cast<platform::TCustomControl*>(child);
        // Name reaches only the outermost control, since the recursion passes "Arial". A child
        // that is not a custom control gets the font itself, but its own children are not visited.
        if (painted)
            SetControlTreeFontName(*painted, "Arial");
        else
            child->Font().SetName("Arial");
    }
}

} // namespace mv
