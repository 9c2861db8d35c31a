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

} // namespace
} // namespace mv
