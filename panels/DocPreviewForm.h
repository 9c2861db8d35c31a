// A document shown on its own: a borderless maximised window with the document's first page
// at 100 % on the page background, scrolled with its two scroll bars, the keys (Page Up and
// Page Down, Home and End, the arrows); Escape or a click closes it.
#pragma once

#include <memory>

#include "foundation/ui/FormBase.h"

namespace mv {

namespace platform {
class TDeviceContext;
class TPaintBox;
class TPanel;
class TScrollBar;
} // namespace platform

class TDoc;

class TDocPreviewForm : public platform::TForm {
public:
    // Paints Doc at once and frees it; the window keeps only the picture.
    TDocPreviewForm(platform::TComponent* AOwner, std::unique_ptr<TDoc> Doc);
    ~TDocPreviewForm() override;

    platform::TPaintBox* View = nullptr;
    platform::TScrollBar *VertBar = nullptr, *HorzBar = nullptr;
    platform::TPanel* Corner = nullptr;

    // A key of the window: true when it was one of the window's own.
    bool PreviewKey(uint16_t Key);
    bool HasPicture() const { return FPicture != nullptr; }

protected:
    void Resize() override;

private:
    std::unique_ptr<platform::TDeviceContext> FPicture;
    void PlaceBars();
    void PaintView();
};

// Shows Doc modally in a TDocPreviewForm (and frees it).
void ShowDocPreview(std::unique_ptr<TDoc> Doc);

} // namespace mv
