/*
 * Shows a picture in a modal window of one of two kinds, chosen by the Sizeable flag. The sizeable
 * kind stretches the picture into the paint box and gives the zoom in its caption; the borderless
 * kind fills the work area and moves a picture at its own size with two scroll bars. Resize lays
 * out the box, and the bars where there are any. ShownRect then works out the picture's place from
 * the box and the bars, and both painting and the zoom figure rest on it.
 */
#include "panels/ImagePreviewForm.h"

#include <algorithm>
#include <memory>

#include "panels/DocPreviewForm.h"
#include "panels/UiNames.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"
#include "platform/ui/SystemMetrics.h"

namespace mv {

namespace {
namespace image_preview_form {

// The space the sizeable window leaves free around itself on the screen.
constexpr int32_t ScreenMargin = 50;
// The panel's border around the picture in the sizeable window.
constexpr int32_t PictureBorder = 3;
// In pixels, like the bar positions, which ShownRect subtracts directly.
constexpr int32_t ScrollStep = 16;

} // namespace image_preview_form
} // namespace

using namespace image_preview_form;

// A 2000 x 1000 picture with 1000 x 800 available has the ratios 2.0 and 1.25; the larger one
// wins, giving 1000 x 500 with Scaled set. Sizes below 1 count as 1, so neither division meets a
// zero.
TImagePreviewSize ImagePreviewClientSize(int32_t PictureWidth, int32_t PictureHeight,
                                         int32_t AvailableWidth, int32_t AvailableHeight) {
    TImagePreviewSize S;
    const int32_t PW = std::max(1, PictureWidth), PH = std::max(1, PictureHeight);
    const int32_t AW = std::max(1, AvailableWidth), AH = std::max(1, AvailableHeight);
    const double Ratio = std::max(double(PW) / AW, double(PH) / AH);
    S.Scaled = Ratio > 1.0;
    S.Width = S.Scaled ? std::max(1, int32_t(PW / Ratio)) : PW;
    S.Height = S.Scaled ? std::max(1, int32_t(PH / Ratio)) : PH;
    // The minimum comes after the scaling and leaves the height alone, so a narrow picture gets
    // empty space at its sides instead of being enlarged.
    S.Width = std::max(S.Width, ImagePreviewMinClientWidth);
    return S;
}

TImagePreviewForm::TImagePreviewForm(TComponent* AOwner, platform::TDeviceContext& Image,
                                     const std::string& FileName, bool Sizeable)
    : TFormEx(AOwner), FImage(Image), FFileName(FileName), FSizeable(Sizeable) {
    SetKeyPreview(true);
    Box = new TPaintBox(this);
    Box->SetParent(this);
    Box->OnPaint = [this](TObject*) { PaintImage(); };
    Box->OnClick = [this](TObject*) { SetModalResult(platform::mrCancel); };
    // Setting Key to 0 marks the key as used, so it goes no further.
    OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
        if (PreviewKey(Key)) Key = 0;
    };
    const TRect Work = platform::Screen ? platform::Screen->WorkAreaRect() : TRect{0, 0, 800, 600};
    if (Sizeable) {
        SetPosition(poScreenCenter);
        const TImagePreviewSize S = ImagePreviewClientSize(
            Image.Width(), Image.Height(), Work.Width() - 2 * PictureBorder - ScreenMargin,
            Work.Height() - 2 * PictureBorder - ScreenMargin);
        SetClientSize(S.Width + 2 * PictureBorder, S.Height + 2 * PictureBorder);
        if (S.Scaled) SetWindowState(platform::wsMaximized);
    } else {
        SetBorderStyle(platform::bsNone);
        SetWindowState(platform::wsMaximized);
        SetCaption("Preview");
        VertBar = new platform::TScrollBar(this);
        VertBar->SetParent(this);
        VertBar->SetKind(platform::sbVertical);
        VertBar->SetSmallChange(2 * ScrollStep);
        HorzBar = new platform::TScrollBar(this);
        HorzBar->SetParent(this);
        HorzBar->SetKind(platform::sbHorizontal);
        HorzBar->SetSmallChange(ScrollStep);
        // The bars just ask for a repaint; ShownRect reads their positions when the box paints.
        for (platform::TScrollBar* Bar : {VertBar, HorzBar})
            Bar->OnChange = [this](TObject*) { Box->Invalidate(); };
        SetBounds(Work.Left, Work.Top, Work.Width(), Work.Height());
    }
    // Lays out once more now that the box and the bars exist.
    Resize();
}

// Truncated to whole percent, and 100 for a picture without width. It can exceed 100, since
// enlarging the window stretches the picture.
int32_t TImagePreviewForm::Zoom() const {
    return FImage.Width() > 0 ? ShownRect().Width() * 100 / FImage.Width() : 100;
}

TRect TImagePreviewForm::ShownRect() const {
    const int32_t W = Box->Width(), H = Box->Height();
    const int32_t PW = FImage.Width(), PH = FImage.Height();
    if (!FSizeable) {
        // At its size: centred when it is smaller than the window, else scrolled.
        const int32_t X = PW < W ? (W - PW) / 2 : -HorzBar->Position();
        const int32_t Y = PH < H ? (H - PH) / 2 : -VertBar->Position();
        return TRect{X, Y, X + PW, Y + PH};
    }
    if (PW <= 0 || PH <= 0 || W <= 0 || H <= 0) return TRect{0, 0, 0, 0};
    // Stretched to the window, its proportions kept.
    const double Factor = std::min(double(W) / PW, double(H) / PH);
    // Rounded to the nearest pixel, at least 1: 300 x 200 in a 150 x 150 box has the factor 0.5
    // and shows as 150 x 100 with 25 pixels free above and below.
    const int32_t SW = std::max(1, int32_t(PW * Factor + 0.5)),
                  SH = std::max(1, int32_t(PH * Factor + 0.5));
    const int32_t X = (W - SW) / 2, Y = (H - SH) / 2;
    return TRect{X, Y, X + SW, Y + SH};
}

void TImagePreviewForm::Resize() {
    TFormEx::Resize();
    if (!Box) return;
    if (FSizeable) {
        // The box must have its new bounds before the caption is made, because Zoom measures the
        // picture fitted into the box.
        Box->SetBounds(PictureBorder, PictureBorder, std::max(1, ClientWidth() - 2 * PictureBorder),
                       std::max(1, ClientHeight() - 2 * PictureBorder));
        SetCaption("Preview (zoom: " + std::to_string(Zoom()) + "%)");
    } else {
        PlaceBars();
    }
    Box->Invalidate();
}

// The bars show only for a picture wider or taller than the window.
void TImagePreviewForm::PlaceBars() {
    const int32_t B = platform::ScrollBarWidth();
    const int32_t PW = FImage.Width(), PH = FImage.Height();
    bool NeedH = PW > ClientWidth(), NeedV = PH > ClientHeight();
    // A bar takes room from the other direction and can make the second bar necessary. With 17
    // pixel bars, a 790 x 700 picture in an 800 x 600 window needs the vertical bar, which leaves
    // 783 pixels of width, so the horizontal one is needed too.
    NeedH = NeedH || (NeedV && PW > ClientWidth() - B);
    NeedV = NeedV || (NeedH && PH > ClientHeight() - B);
    const int32_t W = std::max(1, ClientWidth() - (NeedV ? B : 0));
    const int32_t H = std::max(1, ClientHeight() - (NeedH ? B : 0));
    Box->SetBounds(0, 0, W, H);
    VertBar->SetVisible(NeedV);
    HorzBar->SetVisible(NeedH);
    VertBar->SetBounds(W, 0, B, H);
    HorzBar->SetBounds(0, H, W, B);
    SetPreviewBarRange(*VertBar, PH, H, ScrollStep);
    SetPreviewBarRange(*HorzBar, PW, W, ScrollStep);
}

bool TImagePreviewForm::PreviewKey(uint16_t Key) {
    if (Key == VK_ESCAPE) {
        SetModalResult(platform::mrCancel);
        return true;
    }
    // The sizeable window has no scroll bars (both pointers are null), so this return must come
    // before the keys that use them.
    if (FSizeable) return false;
    switch (Key) {
    case platform::VK_PRIOR:
    case platform::VK_HOME:
        VertBar->SetPosition(0);
        return true;
    case platform::VK_NEXT:
    case platform::VK_END:
        VertBar->SetPosition(VertBar->Max());
        return true;
    default:
        return ScrollByArrowKey(*VertBar, *HorzBar, Key);
    }
}

void TImagePreviewForm::PaintImage() {
    platform::TDeviceContext* DC = Box->Canvas().Handle();
    if (!DC) return;
    // The whole box is filled first because the picture may not cover it; an empty picture leaves
    // just this background.
    DC->FillRect(TRect{0, 0, Box->Width(), Box->Height()}, FSizeable ? clBtnFace : clWindow);
    const TRect R = ShownRect();
    if (R.Width() <= 0 || R.Height() <= 0) return;
    // At its own size the picture is copied without stretching, which is the case throughout in
    // the borderless window.
    if (R.Width() == FImage.Width() && R.Height() == FImage.Height())
        DC->BitBlt(R.Left, R.Top, R.Width(), R.Height(), FImage, 0, 0);
    else
        DC->StretchBlt(R, FImage, TRect{0, 0, FImage.Width(), FImage.Height()});
}

void ShowImagePreview(platform::TDeviceContext& Image, const std::string& FileName, bool Sizeable) {
    // The form keeps a reference to Image, which therefore has to outlive ShowModal; the form
    // itself goes when this function returns.
    std::unique_ptr<TImagePreviewForm> Form(
        new TImagePreviewForm(nullptr, Image, FileName, Sizeable));
    Form->ShowModal();
}

} // namespace mv
