// Conversions between twips and screen pixels at the screen resolution.
#include "document/Doc.h"

namespace mv {

// A zero divisor yields 0, and a negative P is truncated toward zero because its remainder is
// never positive.
int32_t DivHalfUp(int64_t P, int64_t D) {
    if (D == 0) return 0;
    const int64_t Q = P / D;
    const int64_t R = P % D;
    return int32_t(R >= D / 2 && R > 0 ? Q + 1 : Q);
}

int32_t TDoc::TwipsToScreen(int32_t T) const {
    return DivHalfUp(int64_t(T) * ScreenDpi, 1440);
}
int32_t TDoc::ScaledTwipsToScreen(int32_t T, int32_t P) const {
    return DivHalfUp(int64_t(T) * P * ScreenDpi, 144000);
}
int32_t TDoc::ScreenToTwips(int32_t Px) const {
    return MulDiv(Px, 1440, ScreenDpi);
}
// The result is negative: H = 24 at 96 dpi gives 2304 / 144 = 16, returned as -16.
int32_t TDoc::FontHeightScreen(int32_t H) const {
    return -DivHalfUp(int64_t(H) * ScreenDpi, 144);
}

}  // namespace mv
