// The picture window: the size it opens with, the zoom in its caption, the borderless form's
// scroll bars and keys.
#include <gtest/gtest.h>

#include "panels/ImagePreviewForm.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"

namespace mv {
namespace {

TEST(ImagePreviewForm, OpeningSizeFitsThePictureToTheScreen) {
    const struct {
        int32_t PW, PH, AW, AH;
        TImagePreviewSize Expected;
    } Cases[] = {
        {200, 100, 1000, 700, {200, 100, false}},   // as it is
        {50, 40, 1000, 700, {120, 40, false}},      // never narrower than 120
        {1000, 700, 1000, 700, {1000, 700, false}}, // exactly fits
        {2000, 700, 1000, 700, {1000, 350, true}},  // the width decides
        {700, 2800, 1000, 700, {175, 700, true}},   // the height decides
        {30, 3000, 1000, 700, {120, 700, true}},
        {0, 0, 1000, 700, {120, 1, false}}, // no pixels: the smallest window
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.PW) + " x " + std::to_string(C.PH));
        const TImagePreviewSize S = ImagePreviewClientSize(C.PW, C.PH, C.AW, C.AH);
        EXPECT_EQ(S.Width, C.Expected.Width);
        EXPECT_EQ(S.Height, C.Expected.Height);
        EXPECT_EQ(S.Scaled, C.Expected.Scaled);
    }
}

// A picture smaller than the screen opens at its size, "zoom: 100%"; the caption follows the
// window's size; a click closes it.
TEST(ImagePreviewForm, SizeableWindowShowsItsZoom) {
    platform::TDeviceContext Image(80, 60);
    TImagePreviewForm F(nullptr, Image, "/tmp/p.png", true);
    EXPECT_NE(F.WindowState(), platform::wsMaximized);
    EXPECT_EQ(F.Caption(), "Preview (zoom: 100%)");
    EXPECT_EQ(F.Zoom(), 100);
    F.SetClientSize(6 + 160, 6 + 200);
    EXPECT_EQ(F.Caption(), "Preview (zoom: 200%)") << "proportions kept: the width decides";
    EXPECT_FALSE(F.PreviewKey(platform::VK_END));
    F.Box->OnClick(F.Box);
    EXPECT_EQ(F.ModalResult(), platform::mrCancel);
}

// The borderless window scrolls only a picture larger than itself; the keys move the bars.
TEST(ImagePreviewForm, BorderlessWindowScrollsLargerPictures) {
    for (const bool Large : {false, true}) {
        SCOPED_TRACE(Large ? "larger than the window" : "smaller");
        platform::TDeviceContext Image(Large ? 5000 : 50, Large ? 4000 : 40);
        TImagePreviewForm F(nullptr, Image, "Preview", false);
        F.SetBounds(0, 0, 800, 600);
        EXPECT_EQ(F.VertBar->Visible(), Large);
        EXPECT_EQ(F.HorzBar->Visible(), Large);
        if (Large) {
            EXPECT_TRUE(F.PreviewKey(platform::VK_END));
            EXPECT_EQ(F.VertBar->Position(), F.VertBar->Max());
            EXPECT_GT(F.VertBar->Max(), 3000);
            EXPECT_TRUE(F.PreviewKey(platform::VK_PRIOR));
            EXPECT_EQ(F.VertBar->Position(), 0);
            EXPECT_TRUE(F.PreviewKey(platform::VK_DOWN));
            EXPECT_EQ(F.VertBar->Position(), 2 * F.HorzBar->SmallChange()) << "double step";
            EXPECT_TRUE(F.PreviewKey(platform::VK_RIGHT));
            EXPECT_EQ(F.HorzBar->Position(), F.HorzBar->SmallChange());
        }
        EXPECT_TRUE(F.PreviewKey(platform::VK_ESCAPE));
        EXPECT_EQ(F.ModalResult(), platform::mrCancel);
    }
}

} // namespace
} // namespace mv
