// Wide-text controls, the 32-bit scroll bar, the toolbar combo box and its hint placement.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/ControlsW.h"
#include "foundation/ui/OtherControls.h"
#include "platform/ui/Forms.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {


class OtherControlsTest : public ::testing::Test {
protected:
    void SetUp() override { form.reset(platform::TForm::Create<platform::TForm>(nullptr)); }
    // The form goes first and takes its controls with it. The hooks are then replaced by empty
    // ones, because a test's callbacks may refer to locals that no longer exist.
    void TearDown() override {
        form.reset();
        SetFoundationUiHooks(TFoundationUiHooks());
    }
    // The form is passed as the owner and is also made the parent, so tests use the pointer while
    // the form lives and do not delete it.
    template <class T> T* Make() {
        T* c = new T(form.get());
        c->SetParent(form.get());
        return c;
    }
    std::unique_ptr<platform::TForm> form;
};

TEST_F(OtherControlsTest, WideTextRoundTripsAndSameTextNotifiesOnce) {
    auto* e = Make<TEditW>();
    int changes = 0;
    e->OnChange = [&](platform::TObject*) { ++changes; };
    // Chinese, Greek and Russian samples: no single-byte code page holds all three, so a detour
    // through narrow text would damage at least one of them.
    for (const WideString& s : {WideString(u"\u4E2D\u6587"), WideString(u"\u0395\u03BB\u03BB"),
                                WideString(u"\u0416\u0438\u0437\u043D\u044C")}) {
        e->SetTextW(s);
        EXPECT_EQ(e->GetTextW(), s);
    }
    EXPECT_EQ(changes, 3);
    // Setting the text that is already there raises no change event, so the count stays at 3.
    e->SetTextW(e->GetTextW());
    EXPECT_EQ(changes, 3);

    auto* combo = Make<TComboBoxW>();
    TWideStringList in, out;
    // The values do not matter; the two variables just provide distinct addresses, which must come
    // back attached to the same items.
    int a = 1, b = 2;
    in.AddObject(u"\u0391lpha", &a);
    in.AddObject(u"\u0392eta", &b);
    combo->SetItemsW(in);
    combo->GetItemsW(out);
    ASSERT_EQ(out.Count(), 2);
    EXPECT_EQ(out.Get(1), u"\u0392eta");
    EXPECT_EQ(out.GetObject(0), &a);
    EXPECT_EQ(out.GetObject(1), &b);

    // A doubled ampersand stands for a literal one and becomes single, while the single one before
    // "Chips" is a marker and is dropped.
    EXPECT_EQ(StripAccelMarkers(u"Fish && &Chips"), u"Fish & Chips");
}

TEST_F(OtherControlsTest, ControlTreeFontNameReachesNestedChildren) {
    auto* panel = Make<platform::TPanel>();
    auto* label = new platform::TLabel(panel);
    label->SetParent(panel);
    // With the parent font switched off, a new name cannot arrive by inheritance. It has to be set
    // on each control, including the edit two levels down.
    label->SetParentFont(false);
    label->Font().SetName("Courier New");
    auto* inner = new platform::TPanel(panel);
    inner->SetParent(panel);
    inner->SetParentFont(false);
    auto* deep = new platform::TEdit(inner);
    deep->SetParent(inner);
    deep->SetParentFont(false);
    deep->Font().SetName("Courier New");
    SetControlTreeFontName(*panel, "Verdana");
    EXPECT_EQ(panel->Font().Name(), "Verdana");
    EXPECT_EQ(label->Font().Name(), "Arial");
    EXPECT_EQ(inner->Font().Name(), "Arial");
    EXPECT_EQ(deep->Font().Name(), "Arial");
}

TEST_F(OtherControlsTest, HintOnlyWhileTheEditClipsItsText) {
    auto* e = Make<platform::TEdit>();
    e->SetBounds(0, 0, 80, 21);
    e->SetText("short");
    // An old hint is planted to show that the call clears it when the text fits, instead of
    // leaving it as it was.
    e->SetHint("stale");
    SetHintIfClipped(*e);
    EXPECT_FALSE(e->ShowHint());
    EXPECT_EQ(e->Hint(), "");
    const std::string longText = "/a/folder/whose/name/runs/well/past/eighty/pixels";
    e->SetText(longText);
    SetHintIfClipped(*e);
    EXPECT_TRUE(e->ShowHint());
    EXPECT_EQ(e->Hint(), longText);
}

TEST_F(OtherControlsTest, ScrollBarFollowsTheThumbBeyond16Bits) {
    auto* sb = Make<TScrollBar95>();
    EXPECT_EQ(sb->PageSize(), 18);
    // The range goes past 65535 on purpose: cut to 16 bits, the position 70000 used below would
    // come back as 4464.
    sb->SetParams(0, 0, 100000);
    sb->SetPageSize(1);
    int32_t dragged = -1;
    int scrolls = 0;
    sb->OnTrackBarDragEvent = [&](platform::TObject*, int32_t Pos) { dragged = Pos; };
    sb->OnScroll = [&](platform::TObject*, platform::TScrollCode, int&) { ++scrolls; };
    sb->DoScroll(platform::scTrack, 70000);
    EXPECT_EQ(dragged, 70000);
    EXPECT_EQ(sb->Position(), 70000);
    sb->DoScroll(platform::scTop, 0);
    EXPECT_EQ(sb->Position(), 0);
    sb->DoScroll(platform::scLineUp, 0); // clamped at the minimum
    EXPECT_EQ(sb->Position(), 0);
    // None of the three DoScroll calls reaches OnScroll. The drag was reported through
    // OnTrackBarDragEvent instead.
    EXPECT_EQ(scrolls, 0);
    // A page of 50 from 99990 would give 100040 and is cut to the maximum of 100000.
    EXPECT_EQ(ScrollBar95Position(platform::scPageDown, 99990, 0, 0, 100000, 1, 50), 100000);
    // The end of scrolling keeps the current position 77 and ignores the 5 passed as the thumb
    // position.
    EXPECT_EQ(ScrollBar95Position(platform::scEndScroll, 77, 5, 0, 100, 1, 10), 77);
}

TEST_F(OtherControlsTest, AdvComboBoxIgnoresBrowsingAndCancelledSelections) {
    auto* c = Make<TAdvComboBox>();
    c->SetStyle(platform::csDropDownList);
    for (const char* s : {"one", "two", "three"})
        c->Items().Add(s);
    int changes = 0;
    c->OnChange = [&](platform::TObject*) { ++changes; };
    c->Change();
    EXPECT_EQ(changes, 1);
    // Cancelling sets a flag that swallows the next Change and is cleared by it. Exactly one
    // change is lost, and the one after that counts again.
    c->SelEndCancel();
    c->Change(); // the change the system sends after a cancel
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(c->SelEndCancelled);
    c->Change();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(c->CNCommand(CBN_SELENDCANCEL));
    EXPECT_TRUE(c->CNCommand(CBN_DROPDOWN)); // opening the list clears the cancel
    EXPECT_FALSE(c->SelEndCancelled);

    c->SetItemIndex(1);
    uint16_t key = platform::VK_DOWN;
    c->KeyDown(key, {});
    // The key is set to 0 to mark it as used up. Down on the closed list thus opens it without
    // moving the selection, which stays at 1.
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(c->DroppedDown());
    EXPECT_EQ(c->ItemIndex(), 1);
    c->Change(); // while the list is open: no change event
    EXPECT_EQ(changes, 2);
    c->SetDroppedDown(false);
}

// The first hint would end at 900 + 120 + 200 = 1220, beyond 1024, so it moves to 900 - 200 = 700.
// The second starts at 10 + 120 = 130, which uses the list's width of 120 and not the combo's 100.
// The third starts at 300 + 120 = 420, although it then ends at 1120.
TEST_F(OtherControlsTest, ComboHintStandsBesideTheList) {
    // Near the right edge: left of the combo; near the left edge: right of the open list.
    EXPECT_EQ(ComboHintLeft(900, 100, 120, 200, 0, 1024), 700);
    EXPECT_EQ(ComboHintLeft(10, 100, 120, 200, 0, 1024), 130);
    // Too wide for the screen but in the left half: stays right of the list.
    EXPECT_EQ(ComboHintLeft(300, 100, 120, 700, 0, 1024), 420);
}

TEST_F(OtherControlsTest, SavedPictureFoldersGoToTheHistory) {
    std::vector<std::vector<std::string>> history;
    TFoundationUiHooks host;
    host.AddFoldersToHistory = [&](const std::vector<std::string>& f) { history.push_back(f); };
    SetFoundationUiHooks(host);
    TSavePictureDialog dlg(nullptr);
    dlg.DefaultExt = "png";
    // Closes the dialog as cancelled, which must leave the history untouched.
    platform::Application->OnModalBegin = [&](platform::TComponent*) { dlg.CloseDialog(false); };
    EXPECT_FALSE(dlg.Execute());
    EXPECT_TRUE(history.empty());
    mv::test::TempDir dir;
    const std::string file = (dir / "a.png").string();
    platform::Application->OnModalBegin = [&](platform::TComponent*) { dlg.CloseDialog(true, file); };
    EXPECT_TRUE(dlg.Execute());
    // Cleared by hand because the lambda refers to the local dlg and the fixture's TearDown does
    // not reset this hook.
    platform::Application->OnModalBegin = nullptr;
    // One call with a single folder is expected: the folder of the chosen file, ending in a slash.
    // The file itself is not created, so its path is enough.
    EXPECT_EQ(history, (std::vector<std::vector<std::string>>{{dir.path().string() + "/"}}));
}

} // namespace
} // namespace mv
