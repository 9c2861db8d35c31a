// A picture shown on its own, modally: in a sizeable window whose caption gives the zoom
// ("Preview (zoom: 50%)"), opened at the picture's size or, for a picture larger than the
// screen, scaled down and maximised; or in a borderless full-screen window that scrolls a
// larger picture with the keys. Escape or a click on the picture closes it.
#pragma once

#include <string>

#include "foundation/ui/FormBase.h"

namespace mv {

namespace platform {
class TDeviceContext;
class TPaintBox;
class TScrollBar;
} // namespace platform

// The client size a sizeable picture window opens with: the picture scaled down by the larger
// of its two ratios to the space available (never enlarged), at least MinClientWidth wide;
// Scaled tells whether it had to be scaled down (the window then opens maximised).
struct TImagePreviewSize {
    int32_t Width = 0, Height = 0;
    bool Scaled = false;
};
constexpr int32_t ImagePreviewMinClientWidth = 120;
TImagePreviewSize ImagePreviewClientSize(int32_t PictureWidth, int32_t PictureHeight,
                                         int32_t AvailableWidth, int32_t AvailableHeight);

class TImagePreviewForm : public TFormEx {
public:
    // Image stays the caller's while the window lives.
    TImagePreviewForm(platform::TComponent* AOwner, platform::TDeviceContext& Image,
                      const std::string& FileName, bool Sizeable);

    platform::TPaintBox* Box = nullptr;
    // The borderless window's scroll bars (shown only for a picture larger than the window).
    platform::TScrollBar *VertBar = nullptr, *HorzBar = nullptr;

    bool Sizeable() const { return FSizeable; }
    const std::string& FileName() const { return FFileName; }
    // The shown width in percent of the picture's width.
    int32_t Zoom() const;
    // A key of the window: true when it was one of its own.
    bool PreviewKey(uint16_t Key);

protected:
    void Resize() override;

private:
    // Where the picture shows in the box (sizeable: fitted into it, proportions kept).
    TRect ShownRect() const;
    void PlaceBars();
    void PaintImage();
    platform::TDeviceContext& FImage;
    std::string FFileName;
    bool FSizeable;
};

// Shows Image modally in a TImagePreviewForm.
void ShowImagePreview(platform::TDeviceContext& Image, const std::string& FileName, bool Sizeable);

} // namespace mv
