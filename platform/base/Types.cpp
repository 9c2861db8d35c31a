/*
 * Resolves colour values to plain RGB from a constant table, without state or a call to the
 * desktop, so the same value gives the same result everywhere.
 */
#include "platform/base/Types.h"

namespace mv {

namespace {
// A light desktop theme; index by system colour number.
constexpr TColor kSysColors[31] = {
    RGBColor(200, 200, 200), RGBColor(0, 78, 152),    RGBColor(153, 180, 209),
    RGBColor(191, 205, 219), RGBColor(240, 240, 240), RGBColor(255, 255, 255),
    RGBColor(100, 100, 100), RGBColor(0, 0, 0),       RGBColor(0, 0, 0),
    RGBColor(0, 0, 0),       RGBColor(180, 180, 180), RGBColor(244, 247, 252),
    RGBColor(171, 171, 171), RGBColor(51, 153, 255),  RGBColor(255, 255, 255),
    RGBColor(240, 240, 240), RGBColor(160, 160, 160), RGBColor(109, 109, 109),
    RGBColor(0, 0, 0),       RGBColor(67, 78, 84),    RGBColor(255, 255, 255),
    RGBColor(105, 105, 105), RGBColor(227, 227, 227), RGBColor(0, 0, 0),
    RGBColor(255, 255, 225), RGBColor(0, 0, 0),       RGBColor(0, 102, 204),
    RGBColor(185, 209, 234), RGBColor(215, 228, 242), RGBColor(51, 153, 255),
    RGBColor(240, 240, 240),
};
}  // namespace

TColor ColorToRGB(TColor c) {
    // The high byte must be exactly 0x80, and only the low byte picks the entry: 0x80000005 gives
    // entry 5, white. Indexes above 30, such as 0x8000001F, give black instead of reading past the
    // table.
    if ((uint32_t(c) & 0xFF000000u) == 0x80000000u) {
        uint32_t idx = uint32_t(c) & 0xFFu;
        return idx < 31 ? kSysColors[idx] : clBlack;
    }
    if (c == clNone) return clWhite;
    if (c == clDefault) return clBlack;
    return c & 0x00FFFFFF;
}

}  // namespace mv
