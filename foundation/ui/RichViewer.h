// A small read-only control that shows a text with the rich viewer's markup ("^b" bold and
// so on), wrapped into lines, under an optional painted heading. The message boxes use it to
// explain their "Do not ask again" box. The shared settings (heading height, margin,
// background, font size) in force when SetText runs decide the layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/RichText.h"
#include "platform/ui/Controls.h"

namespace mv {

class TRichViewer : public platform::TCustomControl {
public:
    explicit TRichViewer(platform::TComponent* AOwner);

    // Lays the text out at the current width and paints it.
    void SetText(const std::string& S);
    const std::string& Text() const { return FText; }
    bool LaidOut() const { return FLaidOut; }
    int32_t LineHeight() const { return FLineHeight; }
    const std::vector<TMessageLine>& Lines() const { return FLines; }
    // The height that shows every line: lines x line height + twice the margin.
    int32_t TextHeight() const;

    // Paints the heading on Canvas within Rect (the strip below the top margin).
    std::function<void(platform::TCanvas& Canvas, const TRect& Rect)> OnPaintHeader;

    void Paint() override;

protected:
    void Resize() override;

private:
    // Sets the measuring and drawing font to "Arial" in Style at the shared size.
    void ApplyFont(platform::TCanvas& Canvas, const RichViewerStyle& Style) const;

    std::string FText;
    bool FLaidOut = false;
    int32_t FLineHeight = 0;
    int32_t FLaidOutWidth = -1;
    std::vector<TMessageLine> FLines;
    platform::TCanvas FMeasure;
};

} // namespace mv
