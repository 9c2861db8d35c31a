// A document shown on its own: a borderless maximised window with the document's first page
// at 100 % on the page background (or, for a document the caller keeps, all its pages one
// under the other), scrolled with its two scroll bars, the keys (Page Up and Page Down, Home
// and End, the arrows); Escape or a click closes it.
#pragma once

#include <memory>
#include <vector>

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
    // Shows every page of Doc (which the caller keeps while the window lives) in Print Layout
    // at 100 %; the pages are painted as they scroll into view.
    TDocPreviewForm(platform::TComponent* AOwner, TDoc& Doc);
    ~TDocPreviewForm() override;

    platform::TPaintBox* View = nullptr;
    platform::TScrollBar *VertBar = nullptr, *HorzBar = nullptr;
    platform::TPanel* Corner = nullptr;

    // A key of the window: true when it was one of the window's own.
    bool PreviewKey(uint16_t Key);
    bool HasPicture() const { return FPicture != nullptr || FDoc != nullptr; }
    // The shown document's pages: their tops in the window's picture (pixels at 100 %).
    const std::vector<int32_t>& PageTops() const { return FPageTops; }

protected:
    void Resize() override;

private:
    std::unique_ptr<platform::TDeviceContext> FPicture;
    TDoc* FDoc = nullptr;
    std::vector<int32_t> FPageTops;
    int32_t FExtentWidth = 0, FExtentHeight = 0;
    void MakeControls();
    void PaintPages(platform::TDeviceContext& DC);
    void PlaceBars();
    void PaintView();
};

// The preview windows' scroll bars: an arrow key moves them by their small change (true when
// Key was one); a bar's range covers the part of Extent pixels a view of View pixels cannot
// show, its large change one Step less than the view.
bool ScrollByArrowKey(platform::TScrollBar& Vert, platform::TScrollBar& Horz, uint16_t Key);
void SetPreviewBarRange(platform::TScrollBar& Bar, int32_t Extent, int32_t View, int32_t Step);

// Shows Doc modally in a TDocPreviewForm (and frees it).
void ShowDocPreview(std::unique_ptr<TDoc> Doc);
// Shows every page of Doc modally (the caller keeps it).
void ShowDocPreview(TDoc& Doc);

} // namespace mv
