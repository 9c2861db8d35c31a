// The rich viewer control: it wraps anew when resized, paints its markup's colours on the
// background, and an empty text paints the background only.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ui/RichViewer.h"
#include "platform/ui/Forms.h"

namespace mv {
namespace {

using platform::TBitmapPixels;
using platform::TForm;

// Splits each pixel into red, green and blue, ignoring the top byte, and stops at the first one
// that Test accepts. An empty picture gives false.
bool HasPixel(const TBitmapPixels& p, const std::function<bool(int, int, int)>& Test) {
    for (uint32_t px : p.Pixels)
        if (Test(int((px >> 16) & 0xFF), int((px >> 8) & 0xFF), int(px & 0xFF))) return true;
    return false;
}

class RichViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These settings are global, so they are fixed before the viewer exists, and the numbers
        // in the tests rest on them.
        RichViewerHeaderHeight = 0;
        RichViewerMargin = 4;
        RichViewerColor = RGBColor(255, 255, 225);
        RichViewerFontSize = 8;
        form = std::make_unique<TForm>(nullptr);
        form->SetClientSize(400, 200);
        // The form owns the viewer, so the plain pointer is valid as long as form is.
        viewer = new TRichViewer(form.get());
        viewer->SetParent(form.get());
        viewer->SetBounds(0, 0, 300, 150);
        form->Show();
    }
    std::unique_ptr<TForm> form;
    TRichViewer* viewer = nullptr;
};

TEST_F(RichViewerTest, ResizingWrapsAnew) {
    viewer->SetText("one two three four five six seven eight nine ten eleven twelve");
    const size_t wide = viewer->Lines().size();
    EXPECT_GE(wide, 1u);
    EXPECT_GT(viewer->LineHeight(), 8);
    viewer->SetWidth(60);
    EXPECT_GT(viewer->Lines().size(), wide + 2);
    // The 8 is the margin of 4 above and below the text; the header height of 0 adds nothing.
    EXPECT_EQ(viewer->TextHeight(), int(viewer->Lines().size()) * viewer->LineHeight() + 8);
}

TEST_F(RichViewerTest, PaintsColouredMarkupOnItsBackground) {
    viewer->SetText("^b^RCaution!^d ^BBlue words^A plain");
    TBitmapPixels p = platform::GrabPixels(viewer);
    ASSERT_FALSE(p.Empty());
    // Ranges are used instead of exact colours, because smoothed letter edges can mix text and
    // background.
    EXPECT_TRUE(HasPixel(p, [](int r, int g, int b) { return r > 200 && g < 90 && b < 90; }));
    EXPECT_TRUE(HasPixel(p, [](int r, int g, int b) { return b > 200 && r < 90 && g < 90; }));
    // The second pixel of the bottom row lies below the single line of text, so it must show the
    // plain background: 255, 255, 225 is 0xFFFFE1.
    EXPECT_EQ(p.Pixels[size_t(p.Width) * (p.Height - 1) + 1] & 0xFFFFFF, 0xFFFFE1u);

    viewer->SetText("");
    EXPECT_TRUE(viewer->Lines().empty());
    p = platform::GrabPixels(viewer);
    // The test is turned round: it looks for a pixel that differs from the background and must
    // find none.
    EXPECT_FALSE(HasPixel(p, [](int r, int g, int b) { return r != 255 || g != 255 || b != 225; }));
}

} // namespace
} // namespace mv
