// Conversions between twips, screen pixels, zoomed pixels and layout units.
#include "document/Doc.h"

namespace mv {

namespace {

// P / D rounded half up for a non-negative product; the division truncates toward zero, so
// a negative product rounds toward zero (remainder compared with half the divisor).
int32_t DivHalfUp(int64_t P, int64_t D) {
    if (D == 0) return 0;
    const int64_t Q = P / D;
    const int64_t R = P % D;
    return int32_t(R >= D / 2 && R > 0 ? Q + 1 : Q);
}

// f(V) for V >= 0; f(V) = 1 - f(1 - V) below.
template <class F> int32_t Mirrored(int32_t V, F&& f) {
    return V >= 0 ? f(int64_t(V)) : 1 - f(1 - int64_t(V));
}

}  // namespace

int32_t TDoc::TwipsToZoomedY(int32_t T) const {
    return DivHalfUp(int64_t(T) * ZoomedDpiY, 1440);
}
int32_t TDoc::TwipsToZoomedX(int32_t T) const {
    return DivHalfUp(int64_t(T) * ZoomedDpiX, 1440);
}
int32_t TDoc::TwipsToScreen(int32_t T) const {
    return DivHalfUp(int64_t(T) * ScreenDpi, 1440);
}
int32_t TDoc::ScaledTwipsToZoomedY(int32_t T, int32_t P) const {
    return DivHalfUp(int64_t(T) * P * ZoomedDpiY, 144000);
}
int32_t TDoc::ScaledTwipsToZoomedX(int32_t T, int32_t P) const {
    return DivHalfUp(int64_t(T) * P * ZoomedDpiX, 144000);
}
int32_t TDoc::ScaledTwipsToScreen(int32_t T, int32_t P) const {
    return DivHalfUp(int64_t(T) * P * ScreenDpi, 144000);
}
int32_t TDoc::ScreenToTwips(int32_t Px) const {
    return MulDiv(Px, 1440, ScreenDpi);
}
int32_t TDoc::ZoomedYToTwips(int32_t Px) const {
    return MulDiv(Px, 1440, ZoomedDpiY);
}
int32_t TDoc::ZoomX(int32_t V) const {
    return LayoutZoom == 100 ? V : DivHalfUp(int64_t(V) * LayoutZoom, 100);
}
int32_t TDoc::ZoomY(int32_t V) const {
    return Zoom == 100 ? V : DivHalfUp(int64_t(V) * Zoom, 100);
}
int32_t TDoc::FontHeightScreen(int32_t H) const {
    return -DivHalfUp(int64_t(H) * ScreenDpi, 144);
}
int32_t TDoc::FontHeightZoomed(int32_t H) const {
    const int32_t R = -DivHalfUp(int64_t(H) * ZoomedDpiY, 144);
    return R >= -2 && R <= 0 ? -3 : R;
}

int32_t ScaleByZoom(int32_t V, const TDoc* Doc) {
    if (Doc && Doc->Flag(dfZoomedLayout))
        return Mirrored(V, [&](int64_t x) { return DivHalfUp(x * Doc->Zoom, 100); });
    return Mirrored(V, [](int64_t x) { return int32_t(x * 8); });
}

int32_t UnscaleByZoom(int32_t V, const TDoc* Doc) {
    if (Doc && Doc->Flag(dfZoomedLayout) && Doc->Zoom > 0)
        return Mirrored(V, [&](int64_t x) { return DivHalfUp(x * 100, Doc->Zoom); });
    return DivRound8(V);
}

int32_t ScaleByLayoutZoom(int32_t V, const TDoc* Doc) {
    if (Doc && Doc->Flag(dfZoomedLayout))
        return Mirrored(V, [&](int64_t x) { return DivHalfUp(x * Doc->LayoutZoom, 100); });
    return Mirrored(V, [](int64_t x) { return int32_t(x * 8); });
}

int32_t UnscaleByLayoutZoom(int32_t V, const TDoc* Doc) {
    if (Doc && Doc->Flag(dfZoomedLayout) && Doc->LayoutZoom > 0)
        return Mirrored(V, [&](int64_t x) { return DivHalfUp(x * 100, Doc->LayoutZoom); });
    return DivRound8(V);
}

int32_t DivRound8(int32_t V) {
    return Mirrored(V, [](int64_t x) { return DivHalfUp(x, 8); });
}

}  // namespace mv
