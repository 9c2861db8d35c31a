// Menus built from descriptions: the tree with command tags, the built-in submenus of the
// "Document Project" and "Toolbars" items, placeholders in and out of customisation mode,
// a damaged stored menu falling back to the built-in one, and the combined context menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CommandIds.h"
#include "foundation/MenuBytes.h"
#include "foundation/Resources.h"
#include "foundation/ui/MenuRes.h"
#include "foundation/ui/OtherControls.h"

namespace mv {
namespace {


// Reads one level only; submenus are checked by a call on the item that holds them.
std::vector<std::string> Captions(const platform::TMenuItem* Parent) {
    std::vector<std::string> r;
    for (int i = 0; i < Parent->Count(); ++i)
        r.push_back(Parent->Items(i)->Caption());
    return r;
}

class MenuResTest : public ::testing::Test {
protected:
    // Registered once for the whole suite. TLBAR supplies the items of the built-in Toolbars
    // submenu, and TESTMAIN is the description that most of the tests load.
    static void SetUpTestSuite() {
        auto toolbars = EncodeMenuBytes({{"&Standard", 6031, {}}, {"&Format", 6032, {}}});
        RegisterResource("TLBAR", "_MENU", toolbars);
        // Each entry is a caption, a command and its children; command 0 marks a plain submenu.
        // The captions "x" are there to be replaced: the loader writes its own for the two special
        // commands.
        auto main = EncodeMenuBytes(
            {{"&File",
              0,
              {{"&Open...", 1102, {}}, {"?", 1300, {}}, {"x", cmDocProjectCommands, {}}}},
             {"&View",
              0,
              {{"x", cmToolbarOptions, {{"static", 1, {}}, {"static", 2, {}}}},
               {"", cmMenuPlaceholder, {}}}}});
        RegisterResource("TESTMAIN", "_MENU", main);
    }
    void TearDown() override {
        // Customisation mode and hooks outlive a test, and a mode left on would change the trees
        // that the next one loads.
        SetMenuCustomizationMode(false);
        SetFoundationUiHooks(TFoundationUiHooks());
    }
};

TEST_F(MenuResTest, BuildsTheTreeWithBuiltInSubmenus) {
    std::vector<int32_t> run;
    TFoundationUiHooks host;
    host.RunCommand = [&](int32_t c) { run.push_back(c); };
    bool images = false;
    host.SetMenuImages = [&](platform::TMenu*, bool Show) { images = Show; };
    SetFoundationUiHooks(host);

    platform::TMainMenu menu(nullptr);
    LoadMenuResource(&menu, "TESTMAIN", true);
    EXPECT_TRUE(images);
    platform::TMenuItem* root = menu.Items();
    ASSERT_EQ(Captions(root), (std::vector<std::string>{"&File", "&View"}));
    platform::TMenuItem* file = root->Items(0);
    // Command 1300 keeps its "?" here; a readable text takes its place only in customisation mode.
    EXPECT_EQ(Captions(file), (std::vector<std::string>{"&Open...", "?", "Document Project"}));
    EXPECT_EQ(file->Items(0)->Tag(), 1102);
    EXPECT_EQ(Captions(file->Items(2)),
              (std::vector<std::string>{"New", "Open...", "Save", "Save As...", "Close"}));
    // The description's static items under "Toolbars" give way to the built-in ones, and
    // the placeholder is left out.
    platform::TMenuItem* view = root->Items(1);
    ASSERT_EQ(Captions(view), (std::vector<std::string>{"Toolbars"}));
    EXPECT_EQ(Captions(view->Items(0)), (std::vector<std::string>{"&Standard", "&Format"}));
    // One click handler serves the loaded items: it passes the item's tag to the host as the
    // command.
    file->Items(0)->Click();
    EXPECT_EQ(run, (std::vector<int32_t>{1102}));

    auto bytes = GetResourceData("TESTMAIN", "_MENU");
    platform::TPopupMenu again(nullptr);
    EXPECT_TRUE(LoadMenuItems(&again, bytes.data(), int32_t(bytes.size())));
    platform::TPopupMenu plain(nullptr);
    auto simple = EncodeMenuBytes({{"x", cmToolbarOptions, {}}});
    EXPECT_FALSE(LoadMenuItems(&plain, simple.data(), int32_t(simple.size())));

    // A left-out placeholder's submenu goes to the item added before it on its level; with
    // no item before it, the submenu goes with it.
    platform::TPopupMenu holder(nullptr);
    auto held = EncodeMenuBytes({{"", cmMenuPlaceholder, {{"lost", 1, {}}}},
                                 {"&Edit", 0, {}},
                                 {"", cmMenuPlaceholder, {{"&Undo", 2001, {}}}},
                                 {"&Help", 0, {}}});
    // The first placeholder has nothing before it, so "lost" disappears with it. The second
    // follows &Edit, which takes over &Undo although it was described without children.
    LoadMenuItems(&holder, held.data(), int32_t(held.size()));
    ASSERT_EQ(Captions(holder.Items()), (std::vector<std::string>{"&Edit", "&Help"}));
    EXPECT_EQ(Captions(holder.Items()->Items(0)), (std::vector<std::string>{"&Undo"}));

    // Depth first, last child first: the Toolbars item's own 6031 before anything earlier.
    EXPECT_EQ(FindMenuItemByTag(&menu, 6031), view->Items(0)->Items(0));
    // The built-in submenu is searched like the rest: 1313 is its third item, although the
    // description never mentions that command.
    EXPECT_EQ(FindMenuItemByTag(&menu, 1313), file->Items(2)->Items(2));
    EXPECT_EQ(FindMenuItemByTag(&menu, 424242), nullptr);

    platform::TMenu missing(nullptr);
    // An unknown name is no error for the caller; the menu just stays empty.
    LoadMenuResource(&missing, "NOSUCHMENU", false);
    EXPECT_EQ(missing.Items()->Count(), 0);
}

TEST_F(MenuResTest, CustomisationModeShowsPlaceholdersAndListTexts) {
    TFoundationUiHooks host;
    host.CommandText = [](int32_t c) { return c == 1300 ? AnsiString("Recent Documents") : "?"; };
    SetFoundationUiHooks(host);
    SetMenuCustomizationMode(true);
    platform::TMainMenu menu(nullptr);
    LoadMenuResource(&menu, "TESTMAIN", false);
    platform::TMenuItem* file = menu.Items()->Items(0);
    EXPECT_EQ(file->Items(1)->Caption(), "Recent Documents");
    platform::TMenuItem* view = menu.Items()->Items(1);
    // The placeholder now counts as an item. It appears as a disabled "(Empty)", so that an empty
    // place can be seen but not run.
    ASSERT_EQ(view->Count(), 2);
    EXPECT_EQ(view->Items(0)->Count(), 2); // the static items stay
    EXPECT_EQ(view->Items(1)->Caption(), "(Empty)");
    EXPECT_FALSE(view->Items(1)->Enabled());
}

TEST_F(MenuResTest, DamagedStoredMenuFallsBack) {
    const std::vector<uint8_t> damaged = {5, 'F', 'i', 'l', 'e'}; // command cut off
    platform::TMainMenu menu(nullptr);
    bool wasDamaged = false;
    // Damage is reported through the last argument, and no half-read item stays in the menu.
    LoadMenuItems(&menu, damaged.data(), int32_t(damaged.size()), &wasDamaged);
    EXPECT_TRUE(wasDamaged);
    EXPECT_EQ(menu.Items()->Count(), 0);

    // The result tells which menu was taken: false for the built-in one, true for the stored one.
    EXPECT_FALSE(LoadStoredMenu(&menu, damaged, "TESTMAIN"));
    EXPECT_EQ(Captions(menu.Items()), (std::vector<std::string>{"&File", "&View"}));

    platform::TMainMenu stored(nullptr);
    auto own = EncodeMenuBytes({{"&Mine", 0, {{"&Do", 7, {}}}}});
    EXPECT_TRUE(LoadStoredMenu(&stored, own, "TESTMAIN"));
    EXPECT_EQ(Captions(stored.Items()), (std::vector<std::string>{"&Mine"}));
}

TEST_F(MenuResTest, CombinedPopupMenuJoinsSources) {
    platform::TPopupMenu a(nullptr), b(nullptr);
    int popups = 0;
    // Counts how often the source announces its popup. That has to happen during the join, as a
    // menu may fill or update its items only then.
    a.OnPopup = [&](platform::TObject*) { ++popups; };
    LoadSubmenuItems(a.Items(), "DOCPROJECT");
    auto* sub = new platform::TMenuItem(nullptr);
    sub->SetCaption("More");
    sub->SetChecked(true);
    // A menu takes over the items added to it, so sub and inner are freed along with b.
    b.Items()->Add(sub);
    auto* inner = new platform::TMenuItem(nullptr);
    inner->SetCaption("Inner");
    inner->SetTag(99);
    int clicks = 0;
    inner->OnClick = [&](platform::TObject*) { ++clicks; };
    sub->Add(inner);

    // Null entries are allowed. The result has the five project items, a single "-" and then More
    // at index 6; the trailing nulls leave no separator at the end.
    platform::TPopupMenu* m = BuildCombinedPopupMenu({&a, nullptr, &b, nullptr, nullptr});
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(Captions(m->Items()), (std::vector<std::string>{"New", "Open...", "Save",
                                                              "Save As...", "Close", "-", "More"}));
    platform::TMenuItem* more = m->Items()->Items(6);
    EXPECT_TRUE(more->Checked());
    ASSERT_EQ(more->Count(), 1);
    EXPECT_EQ(more->Items(0)->Tag(), 99);
    // The joined item still reaches the handler set on the source item, along with its tag and,
    // one level up, its check mark.
    more->Items(0)->Click();
    EXPECT_EQ(clicks, 1);
    // The first join left b its own items, since this one finds More again. Pointers into the
    // earlier menu, such as m and more, are not to be used any longer.
    BuildCombinedPopupMenu({&b}); // the next one replaces it
    EXPECT_EQ(CombinedPopupMenu()->Items()->Count(), 1);
    // The combined menu is kept between calls and belongs to none of the sources, so it is freed
    // explicitly.
    FreeCombinedPopupMenu();
}

} // namespace
} // namespace mv
