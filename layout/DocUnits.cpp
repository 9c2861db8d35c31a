// Conversions between twips, zoomed pixels and layout units.
#include "document/Doc.h"
#include "layout/DocLayout.h"

namespace mv {

namespace {

// f(V) for V >= 0; f(V) = 1 - f(1 - V) below.
template <class F> int32_t Mirrored(int32_t V, F&& f) {
    // V is widened to 64 bits before the subtraction, so 1 - V stays defined even for the lowest
    // int32_t. The mirror point is one half, not zero: with a factor of 8, 1 gives 8 while -1
    // gives 1 - f(2) = -15.
    return V >= 0 ? f(int64_t(V)) : 1 - f(1 - int64_t(V));
}

} // namespace

int32_t TDocLayout::TwipsToZoomedY(int32_t T) const {
    // 1440 twips make an inch, so 720 twips at 96 zoomed dots per inch give 48 pixels. The product
    // is formed in 64 bits because it can outgrow 32.
    return DivHalfUp(int64_t(T) * ZoomedDpiY, 1440);
}
int32_t TDocLayout::TwipsToZoomedX(int32_t T) const {
    return DivHalfUp(int64_t(T) * ZoomedDpiX, 1440);
}
int32_t TDocLayout::ScaledTwipsToZoomedY(int32_t T, int32_t P) const {
    // P is a percentage, folded into the divisor as 1440 * 100 so that rounding happens once: 1440
    // twips at 50 percent and 96 dots give 48.
    return DivHalfUp(int64_t(T) * P * ZoomedDpiY, 144000);
}
int32_t TDocLayout::ScaledTwipsToZoomedX(int32_t T, int32_t P) const {
    return DivHalfUp(int64_t(T) * P * ZoomedDpiX, 144000);
}
int32_t TDocLayout::ZoomedYToTwips(int32_t Px) const {
    return MulDiv(Px, 1440, ZoomedDpiY);
}
int32_t TDocLayout::ZoomX(int32_t V) const {
    // Horizontal scaling reads LayoutZoom and vertical scaling reads Zoom; SetZoomAnchored keeps
    // the two equal.
    return LayoutZoom == 100 ? V : DivHalfUp(int64_t(V) * LayoutZoom, 100);
}
int32_t TDocLayout::ZoomY(int32_t V) const {
    return Zoom == 100 ? V : DivHalfUp(int64_t(V) * Zoom, 100);
}
int32_t TDocLayout::FontHeightZoomed(int32_t H) const {
    // H counts 144ths of an inch, and the result is negative: 24 at 96 dots gives -16.
    const int32_t R = -DivHalfUp(int64_t(H) * ZoomedDpiY, 144);
    // Heights of 0 to 2 pixels become 3, so a tiny font never ends up with height zero.
    return R >= -2 && R <= 0 ? -3 : R;
}

namespace {

// Layout units at a zoom: V scaled by the companion's zoom field when the document lays out
// zoomed, else by the fixed factor 8; negative values mirror the positive ones.
int32_t ScaleByZoomField(int32_t V, const TDoc* Doc, int32_t TDocLayout::*Field) {
    if (Doc && Doc->Flag(dfZoomedLayout)) {
        const int32_t Zoom = DocLayout(*Doc).*Field;
        return Mirrored(V, [&](int64_t x) { return DivHalfUp(x * Zoom, 100); });
    }
    return Mirrored(V, [](int64_t x) { return int32_t(x * 8); });
}

int32_t UnscaleByZoomField(int32_t V, const TDoc* Doc, int32_t TDocLayout::*Field) {
    // The zoom is a divisor here, so a field that is zero or negative falls through to the fixed
    // factor 8, as a null Doc does.
    if (Doc && Doc->Flag(dfZoomedLayout) && DocLayout(*Doc).*Field > 0) {
        const int32_t Zoom = DocLayout(*Doc).*Field;
        return Mirrored(V, [&](int64_t x) { return DivHalfUp(x * 100, Zoom); });
    }
    return DivRound8(V);
}

} // namespace

int32_t ScaleByZoom(int32_t V, const TDoc* Doc) {
    return ScaleByZoomField(V, Doc, &TDocLayout::Zoom);
}

int32_t UnscaleByZoom(int32_t V, const TDoc* Doc) {
    return UnscaleByZoomField(V, Doc, &TDocLayout::Zoom);
}

int32_t ScaleByLayoutZoom(int32_t V, const TDoc* Doc) {
    return ScaleByZoomField(V, Doc, &TDocLayout::LayoutZoom);
}

int32_t UnscaleByLayoutZoom(int32_t V, const TDoc* Doc) {
    return UnscaleByZoomField(V, Doc, &TDocLayout::LayoutZoom);
}

int32_t DivRound8(int32_t V) {
    return Mirrored(V, [](int64_t x) { return DivHalfUp(x, 8); });
}

} // namespace mv
