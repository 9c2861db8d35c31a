// The floating toolbars' sizes and places; the list previews' "Full preview" button and full
// preview; and the notification area: entering hides the program's windows and shows one icon,
// leaving shows them again, and without a notification area the window is only minimised.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/Options.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ToolWindows.h"
#include "shell/FloatingToolbar.h"
#include "shell/ListPreviews.h"
#include "shell/TrayArea.h"

namespace mv {
namespace {

// Both sizes follow from 23-pixel image buttons on 22-pixel rows plus 6 pixels of border. Two rows
// of six give 6 * 23 + 6 = 144 by 2 * 22 + 6 = 50.
TEST(FloatingToolbarTest, SizesOfTheKinds) {
    auto AllImages = [](int32_t) { return true; };
    auto Text = [](int32_t) { return 50; };
    // Two rows of six image buttons.
    EXPECT_EQ(MeasureFloatingToolbar(FloatingBulletsKind, AllImages, Text), (TSize{144, 50}));
    // Five image buttons and the text button "Close Side by Side" on one row.
    auto NotClose = [](int32_t C) { return C != 90400; };
    // Command 90400 has no image, so its button is sized by its text: the 50 pixels Text returns
    // plus 10 make the 60 in the sum. The bar is 181 wide, and its single row gives 22 + 6 = 28.
    EXPECT_EQ(MeasureFloatingToolbar(FloatingSideBySideKind, NotClose, Text),
              (TSize{5 * 23 + 60 + 6, 28}));
}

TEST(FloatingToolbarTest, SideBySidePlaces) {
    // The main window is 800 x 700. Centring a 200-wide bar gives 100 + (800 - 200) / 2 = 400, and
    // 6/7 of the height gives 50 + 600 = 650.
    const TRect Main{100, 50, 900, 750}, Monitor{0, 0, 1024, 768};
    const TSize Size{200, 28};
    struct TCase {
        const char* What;
        int32_t Stored;
        TPoint Expected;
    };
    // Stored places are pulled back until the whole bar fits the monitor: the far right and bottom
    // become 1024 - 200 = 824 and 768 - 28 = 740, and negative coordinates become 0.
    const TCase Cases[] = {
        {"none stored: centred at 6/7 of the main window", OptionNotSet, {400, 650}},
        {"stored inside the screen", PackFloatingPosition({300, 200}), {300, 200}},
        {"beyond the right and bottom edges", PackFloatingPosition({2000, 1500}), {824, 740}},
        {"left of and above the screen", PackFloatingPosition({-40, -5}), {0, 0}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(SideBySideBarPosition(C.Stored, Main, Monitor, Size), C.Expected) << C.What;
}

TEST(FloatingToolbarTest, BulletsPlaces) {
    const TSize Size{144, 50};
    struct TCase {
        const char* What;
        TPoint Anchor;
        int ViewLeft;
        bool KeepLeft;
        TPoint Current, Expected;
    };
    // The bar normally ends 5 pixels left of the anchor: 400 - 5 - 144 = 251. If the view starts
    // further right, the bar ends at the view's edge: 300 - 144 = 156. When the result would be
    // negative, as with 100 - 149, it goes above instead, at 100 - 5 = 95 and 300 - 50 - 10 = 240.
    // KeepLeft takes the smaller of the current and computed left and keeps the current top.
    const TCase Cases[] = {
        {"left of the anchor", {400, 300}, 100, false, {}, {251, 300}},
        {"the view's left edge is further right", {120, 300}, 300, false, {}, {156, 300}},
        {"no room on the left: above the anchor", {100, 300}, 0, false, {}, {95, 240}},
        {"KeepLeft moves only left, never right", {500, 300}, 100, true, {200, 80}, {200, 80}},
        {"KeepLeft moves further left", {300, 300}, 100, true, {200, 80}, {151, 80}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(BulletsBarPosition(C.Anchor, C.ViewLeft, Size, C.KeepLeft, C.Current), C.Expected)
            << C.What;
}

// A short tip passes unchanged; a longer one is cut to 63 characters.
TEST(FloatingToolbarTest, TrayTipIsCut) {
    EXPECT_EQ(TrayTip("Mervolin"), "Mervolin");
    EXPECT_EQ(TrayTip(std::string(80, 'x')).size(), 63u);
}

// Counts the icon calls instead of touching the real notification area, so a test can tell one
// call from two.
class TRecordingTray : public TTrayIconRole {
public:
    // Answers Available(); a test clears it before minimising to act as a system with no
    // notification area.
    bool Has = true;
    int Added = 0, Removed = 0;
    std::string Tip;
    std::function<void()> DoubleClick;
    bool Available() override { return Has; }
    void AddIcon(const std::string& T, std::function<void()> D,
                 std::function<void(TPoint)>) override {
        ++Added;
        Tip = T;
        DoubleClick = std::move(D);
    }
    void RemoveIcon() override { ++Removed; }
};

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The role is registered by address, so TearDown has to clear it before the fixture and
        // its Tray are destroyed.
        SetTrayIconRole(&Tray);
        Main = std::make_unique<platform::TForm>(nullptr);
        Main->SetVisible(true);
        OnTop = std::make_unique<platform::TForm>(nullptr);
        OnTop->SetFormStyle(platform::fsStayOnTop);
        OnTop->SetVisible(true);
        // Stay-on-top like OnTop but not made visible, to show that restoring brings back just the
        // windows that entering the tray had hidden.
        Hidden = std::make_unique<platform::TForm>(nullptr);
        Hidden->SetFormStyle(platform::fsStayOnTop);
    }
    void TearDown() override { SetTrayIconRole(nullptr); }
    TRecordingTray Tray;
    TTrayMode Mode;
    std::unique_ptr<platform::TForm> Main, OnTop, Hidden;
};

// Entering, leaving and removing the icon are run twice in a row, because a repeated call must
// change nothing. A second entry that collected the visible windows again would find none and lose
// the list to restore.
TEST_F(TrayTest, EnterAndLeaveTwice) {
    Mode.MinimizeToTray(*Main);
    Mode.MinimizeToTray(*Main);
    EXPECT_TRUE(Mode.InTray);
    EXPECT_EQ(Tray.Added, 1) << "the icon is never added twice";
    EXPECT_FALSE(Main->Visible());
    EXPECT_FALSE(OnTop->Visible()) << "stay-on-top windows go with the program";
    Mode.RestoreFromTray(*Main);
    Mode.RestoreFromTray(*Main);
    EXPECT_FALSE(Mode.InTray);
    EXPECT_TRUE(Main->Visible());
    EXPECT_TRUE(OnTop->Visible());
    EXPECT_FALSE(Hidden->Visible()) << "a window hidden before stays hidden";
    EXPECT_TRUE(Mode.TrayIconShown) << "the icon stays until the idle pass removes it";
    Mode.RemoveTrayIcon();
    Mode.RemoveTrayIcon();
    EXPECT_EQ(Tray.Removed, 1);
    EXPECT_FALSE(Mode.TrayIconShown);
}

TEST_F(TrayTest, WithoutANotificationAreaTheWindowIsOnlyMinimised) {
    Tray.Has = false;
    Mode.MinimizeToTray(*Main);
    EXPECT_FALSE(Mode.InTray);
    EXPECT_EQ(Tray.Added, 0);
    EXPECT_TRUE(Main->Visible()) << "a hidden window without an icon could not be reached";
}

TEST(ListPreviewTest, FullPreviewPlaces) {
    const TRect Work{0, 0, 1000, 700};
    // Offset (-10, -20), 100 x 50: with its frame 102 x 52.
    const TRect Full{-10, -20, 90, 30};
    // The offset is added to the mouse point: 300 - 10 = 290 and 300 - 20 = 280. Near the far
    // corner, 940 + 102 and 670 + 52 pass the work area, so the preview moves back to 898 and 648.
    // At the left edge, 2 - 10 = -8 becomes 0.
    EXPECT_EQ(PlaceFullPreview({300, 300}, Full, Work), (TRect{290, 280, 392, 332}));
    EXPECT_EQ(PlaceFullPreview({950, 690}, Full, Work), (TRect{898, 648, 1000, 700}));
    EXPECT_EQ(PlaceFullPreview({2, 300}, Full, Work), (TRect{0, 280, 102, 332}));
}

// The button follows the items under the mouse, stays while the mouse is on it, goes elsewhere;
// its click opens the one full preview, and while it is open the button does not come back.
TEST(ListPreviewTest, ButtonAndFullPreview) {
    platform::TForm Form(nullptr);
    Form.SetBounds(100, 100, 400, 300);
    // The form owns the panel, so the test does not delete it.
    auto* Gallery = new platform::TPanel(&Form);
    Gallery->SetParent(&Form);
    Gallery->SetBounds(0, 0, 200, 200);
    Form.SetVisible(true);
    int Painted = 0;
    TListPreviewEntry Entry;
    Entry.Control = Gallery;
    // Items are the 50-pixel rows of the upper half.
    Entry.HitTest = [Gallery](TPoint P, TListPreviewHit& Hit) {
        if (P.Y < 0 || P.Y >= 100) return false;
        // Rows 0 to 49 are item 0 and 50 to 99 item 1. The point arrives in the gallery's own
        // coordinates although UpdateButton is given screen points.
        Hit.ItemData = P.Y / 50;
        Hit.ButtonPos = Gallery->ClientToScreen(TPoint{170, Hit.ItemData * 50});
        Hit.FullRect = TRect{-150, 0, 50, 120};
        return true;
    };
    Entry.Paint = [&Painted](platform::TCanvas&, const TListPreviewHit&) { ++Painted; };
    TListPreviews Previews;
    Previews.Add(&Entry);
    auto At = [&](int Y) { return Gallery->ClientToScreen(TPoint{20, Y}); };

    Previews.UpdateButton(Gallery, At(60), false);
    ASSERT_NE(Previews.ButtonWindow(), nullptr);
    EXPECT_TRUE(Previews.ButtonWindow()->Visible());
    EXPECT_EQ(Previews.Hit().ItemData, 1);
    EXPECT_EQ(Previews.ButtonWindow()->Left(), Gallery->ClientToScreen(TPoint{170, 50}).X);
    EXPECT_TRUE(platform::IsNonActivatingToolWindow(*Previews.ButtonWindow()));
    // The point lies over item 0, but the control under the mouse is the button itself, so the hit
    // must not be computed again.
    Previews.UpdateButton(Previews.ButtonWindow(), At(10), false);
    EXPECT_EQ(Previews.Hit().ItemData, 1) << "on the button it stays as it is";
    EXPECT_TRUE(Previews.ButtonWindow()->Visible());
    Previews.UpdateButton(Gallery, At(150), false);
    EXPECT_FALSE(Previews.ButtonWindow()->Visible()) << "no item there";
    Previews.UpdateButton(Gallery, At(10), false);
    EXPECT_EQ(Previews.Hit().ItemData, 0);

    Previews.ShowFullPreview();
    ASSERT_NE(Previews.FullPreview(), nullptr);
    // FullRect is 200 wide, and the frame adds one pixel on both sides.
    EXPECT_EQ(Previews.FullPreview()->Width(), 202);
    EXPECT_FALSE(Previews.ButtonWindow()->Visible());
    Previews.UpdateButton(Gallery, At(60), false);
    EXPECT_FALSE(Previews.ButtonWindow()->Visible()) << "not while the full preview is open";
    platform::Application->ProcessMessages();
    // Grabbing the pixels makes the window draw itself, so Paint has run before the count is
    // checked. How often it runs is left open.
    platform::GrabPixels(Previews.FullPreview());
    EXPECT_GT(Painted, 0);
    Previews.Remove(&Entry);
}

} // namespace
} // namespace mv
