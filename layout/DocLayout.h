// The layout's companion of a document: its pages and the page view (zoom, scrolling, print
// preview). The document owns it in its layout slot; DocLayout(Doc) reaches it and creates it
// on first use, so every document has one without the document knowing its type.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/Companion.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;
class TSection;

// A laid-out page of a document; pagination fills it in.
class TPage {
public:
    virtual ~TPage() = default;
};

// The largest page over all sections.
struct TMaxPageMetrics {
    int32_t WidthTwips = 0;
    int32_t HeightTwips = 0;
    int32_t WidthPx = 0;
    int32_t HeightPx = 0;
    int32_t WidthZoomed = 0;
    int32_t HeightZoomed = 0;
    int32_t TextWidthTwips = 0;
};

struct TZoomSetting {
    int32_t Zoom = 100;
    uint8_t FitMode = 0;
};

// A point of the view that a zoom change keeps under the same window point.
struct TZoomAnchor {
    TPoint WindowPoint; // relative to the view area
};

class TDocLayout : public TDocCompanion {
public:
    explicit TDocLayout(TDoc& Doc) : Doc(Doc) {}

    TDoc& Doc;

    // ---- Pages ---------------------------------------------------------------------------
    std::vector<std::unique_ptr<TPage>> Pages;
    int32_t PageCount() const { return int32_t(Pages.size()); }
    int32_t PageIndexOf(const TPage* Page) const;
    // The page-setup section of a page (the last page when Page lies beyond); null without
    // sections.
    TSection* SectionOfPage(int32_t Page);

    // ---- Page view -------------------------------------------------------------------------
    uint8_t PrintPreview = 0;
    int32_t Zoom = 100;
    uint8_t FitMode = 0; // 0 fixed, 1 page width, 2 text width, 3 whole page, 4 two pages
    int32_t LayoutZoom = 100;
    int32_t ZoomedDpiX = 96;
    int32_t ZoomedDpiY = 96;
    TPoint ScrollPos;
    TSize ViewSize;
    TMaxPageMetrics MaxPageMetrics;
    TZoomSetting NormalZoom;
    TPoint SavedScroll;
    uint8_t SavedViewMode = 0; // the view mode before print preview
    TRect InvalidRegion;

    void SetViewMode(uint8_t Mode);
    void SetPrintPreview(bool On);
    void SetZoom(int32_t Percent);
    void SetZoomAnchored(int32_t Percent, const TZoomAnchor* Anchor);
    void SaveNormalZoom();
    void RestoreNormalZoom();
    int32_t CalcFitZoom();
    void SetScrollPos(TPoint Pt);
    void ClampScrollPos(TPoint& Pt);
    void GetMaxPageMetrics(TMaxPageMetrics& M);
    // The pixel and zoomed sizes of every page setup and the largest page.
    void UpdatePixelMetrics();

    // ---- Zoomed units ------------------------------------------------------------------------
    int32_t TwipsToZoomedY(int32_t T) const;
    int32_t TwipsToZoomedX(int32_t T) const;
    int32_t ScaledTwipsToZoomedY(int32_t T, int32_t P) const;
    int32_t ScaledTwipsToZoomedX(int32_t T, int32_t P) const;
    int32_t ZoomedYToTwips(int32_t Px) const;
    int32_t ZoomX(int32_t V) const;
    int32_t ZoomY(int32_t V) const;
    int32_t FontHeightZoomed(int32_t H) const;
};

// The layout companion of a document, created on first use. Creating it does not change
// the document's content, so the const form may create it too.
TDocLayout& DocLayout(TDoc& Doc);
const TDocLayout& DocLayout(const TDoc& Doc);

// Layout-unit conversions: eighths of a pixel, or pixels at 100 % to be zoomed while state
// flag dfZoomedLayout is set. Doc may be null. Negative values are mirrored:
// f(V) = 1 - f(1 - V).
int32_t ScaleByZoom(int32_t V, const TDoc* Doc);
int32_t UnscaleByZoom(int32_t V, const TDoc* Doc);
int32_t ScaleByLayoutZoom(int32_t V, const TDoc* Doc);
int32_t UnscaleByLayoutZoom(int32_t V, const TDoc* Doc);
int32_t DivRound8(int32_t V);

} // namespace mv
