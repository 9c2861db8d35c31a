#include <gtest/gtest.h>

#include "shell/ToolbarDropDowns.h"

namespace mv {
namespace {

TEST(ToolbarDropDowns, MenuColumnsFitTheLargerRoomAndSpreadEvenly) {
    struct TCase {
        int Count, Below, Above, ItemHeight;
        std::vector<int> Breaks;
    };
    const TCase Cases[] = {
        // A palette of 40 items 23 pixels high below a button 500 pixels above the bottom:
        // 21 fit a column, so two columns of 20.
        {40, 500, 100, 23, {20}},
        {10, 1000, 0, 23, {}},
        // The room above the button counts when it is the larger one.
        {25, 100, 306, 50, {5, 10, 15, 20}},
        // Seven items, three fit: three columns of three, three and one.
        {7, 75, 0, 23, {3, 6}},
        // A screen lower than one item still shows one item a column.
        {3, 10, 0, 50, {1, 2}},
        {0, 500, 0, 23, {}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(ArrangeMenuColumns(C.Count, C.Below, C.Above, C.ItemHeight), C.Breaks)
            << C.Count << " items, rooms " << C.Below << "/" << C.Above;
}

TEST(ToolbarDropDowns, LayoutPutsColumnsSideBySideAsWideAsTheirWidestItem) {
    std::vector<TDropDownItem> Items(5);
    const int Widths[] = {10, 30, 20, 15, 5};
    for (size_t i = 0; i < Items.size(); ++i) {
        Items[i].Width = Widths[i];
        Items[i].Height = 10;
    }
    Items[3].BarBreak = true;
    const TDropDownLayout L = LayoutDropDownItems(Items);
    ASSERT_EQ(L.Items.size(), 5u);
    EXPECT_EQ(L.Items[0], (TRect{0, 0, 30, 10}));
    EXPECT_EQ(L.Items[2], (TRect{0, 20, 30, 30}));
    EXPECT_EQ(L.Items[3], (TRect{30, 0, 45, 10}));
    EXPECT_EQ(L.Items[4], (TRect{30, 10, 45, 20}));
    EXPECT_EQ(L.Width, 45);
    EXPECT_EQ(L.Height, 30);
    // A break on the first item opens no empty column.
    Items[0].BarBreak = true;
    EXPECT_EQ(LayoutDropDownItems(Items).Items[0], (TRect{0, 0, 30, 10}));
}

TEST(ToolbarDropDowns, ItemsShowCaptionsWithoutAccessKeyMarks) {
    const struct {
        const char* Caption;
        const char* Text;
        const char* Keys;
    } Cases[] = {
        {"&Open Document...\tCtrl+O", "Open Document...", "Ctrl+O"},
        {"/home/ann/Tom && Jerry.rtf", "/home/ann/Tom & Jerry.rtf", ""},
        {"Remove Obsolete", "Remove Obsolete", ""},
        {"", "", ""},
    };
    for (const auto& C : Cases) {
        const TDropDownItemTexts T = DropDownItemTexts(C.Caption);
        EXPECT_EQ(T.Text, C.Text) << C.Caption;
        EXPECT_EQ(T.Keys, C.Keys) << C.Caption;
    }
}

TEST(ToolbarDropDowns, KeyboardLayoutConversionsInGroups) {
    EXPECT_TRUE(KeyboardLayoutItems({"English"}, 0).empty()) << "one layout: nothing";
    const std::vector<TDropDownItem> Three = KeyboardLayoutItems({"A", "B", "C"}, 1);
    std::vector<std::string> Captions;
    for (const TDropDownItem& I : Three)
        Captions.push_back(I.Caption);
    EXPECT_EQ(Captions, (std::vector<std::string>{"A >>> B", "A >>> C", "-", "B >>> A", "B >>> C",
                                                  "-", "C >>> A", "C >>> B"}));
    EXPECT_EQ(Three[4].Tag, 2 + 256 * 1);
    // From the current layout B to the one before it, A.
    for (const TDropDownItem& I : Three)
        EXPECT_EQ(I.Default, I.Caption == "B >>> A") << I.Caption;
    // The first layout's default goes to the last one; two layouts need no separator.
    const std::vector<TDropDownItem> Two = KeyboardLayoutItems({"A", "B"}, 0);
    ASSERT_EQ(Two.size(), 2u);
    EXPECT_TRUE(Two[0].Default);

    // Seven layouts: groups of six and a separator; a group starts a column once more than 25
    // items lie from the last start up to it.
    const std::vector<TDropDownItem> Seven =
        KeyboardLayoutItems({"1", "2", "3", "4", "5", "6", "7"}, 0);
    std::vector<size_t> Breaks;
    for (size_t i = 0; i < Seven.size(); ++i)
        if (Seven[i].BarBreak) Breaks.push_back(i);
    // Group starts at 7, 14, 21, 28, 35, 42; the first above 25 items counted is 28 (29 items),
    // then 28 + 26 would be past the end.
    EXPECT_EQ(Breaks, (std::vector<size_t>{28}));
    EXPECT_EQ(Seven[28].Caption, "5 >>> 1");
}

} // namespace
} // namespace mv
