// Small drawing routines shared by the painting code: rectangle and region arithmetic, the
// mouse position, text colours kept readable on dark backgrounds, dotted and dashed marks,
// etched and bevelled lines, the wavy underline and the pictures of the underline kinds.
// Coordinates are device pixels of the context drawn on; colours are 0x00BBGGRR values.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/base/Types.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Region.h"

namespace mv {

// ---- Rectangles, regions and points ----

// Region minus the rectangle.
void ExcludeRectFromRgn(const TRect& R, platform::TRegion& Region);
// Clips R to Clip, horizontally first: False at once when that leaves nothing (R keeps the
// horizontal clip), else R is clipped vertically too and the result says whether R is not
// empty. Rectangles that only touch at an edge give False.
bool ClipRectTo(TRect& R, const TRect& Clip);
inline bool SamePoint(TPoint A, TPoint B) {
    return A.X == B.X && A.Y == B.Y;
}

// A window whose stored "normal" position is kept in other coordinates than its screen
// position reports both rectangles through TFoundationHooks::NormalPositionReference (the
// find-and-replace window); when it is not set, or reports False, both systems are the same.
// Dest = Src moved by the difference between the reference window's screen rectangle and its
// normal-position rectangle.
void NormalToScreenRect(const TRect& Src, TRect& Dest);

// The mouse position in screen coordinates (TFoundationHooks::MousePosition; (0, 0) before
// the window layer is up).
void GetMousePos(TPoint& P);
// The mouse position in the client coordinates of any control that converts screen points.
template <class TControlLike> void GetMousePosInControl(const TControlLike& Control, TPoint& P) {
    GetMousePos(P);
    P = Control.ScreenToClient(P);
}

// ---- Colours ----

// Text colour Color recomputed so that it stays readable on Background: unchanged on white,
// pushed towards the complement of the background on dark ones (black text on black becomes
// white). System colours are resolved first; the result is a plain RGB value.
TColor AdjustColorToBackground(TColor Color, TColor Background);

// ---- Dotted and dashed marks ----

// One pixel every 2 (every 3) pixels from X1 to X2 inclusive.
void DrawDottedHLine(platform::TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Y, TColor Color);
void DrawSparseDottedHLine(platform::TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Y,
                           TColor Color);
// Groups of five pixels B, A, B, A, A from X1, one group for every start not past X2.
void DrawDotPatternHLine(platform::TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Y, TColor A,
                         TColor B);
// Groups of five pixels downwards from Y1, pixels at offsets 0 and 2 of each group.
void DrawDotPairVLine(platform::TDeviceContext& DC, int32_t X, int32_t Y1, int32_t Y2,
                      TColor Color);
// Vertical counterpart of DrawDotPatternHLine.
void DrawDotPatternVLine(platform::TDeviceContext& DC, int32_t X, int32_t Y1, int32_t Y2, TColor A,
                         TColor B);
// The outline of the rectangle (Right and Bottom exclusive) as 1-pixel dashes 4 pixels long,
// period 8, walked clockwise from the top-left corner with the phase running on around the
// corners; each dash is clamped at 0 and filled with Brush.
void DrawDashedFrame(platform::TDeviceContext& DC, int32_t Left, int32_t Top, int32_t Right,
                     int32_t Bottom, TColor Brush);

// ---- Lines and frames ----

// A button-shadow line from (X1, Y) to (X2, Y) (X2 not drawn) and a button-highlight line
// below it.
void DrawEtchedHLine(platform::TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Y);
// Left and top edges in TopLeftColor, right and bottom edges in BottomRightColor; each pixel
// of the outline is drawn once (the top-right and bottom-left corners take the second colour).
void DrawBevelFrame(platform::TDeviceContext& DC, const TRect& R, TColor TopLeftColor,
                    TColor BottomRightColor);
// A zigzag between CentreY + Amplitude and CentreY - Amplitude with corners every Period / 2
// pixels on a grid fixed by PhaseOrigin (so that adjacent pieces join), clipped to X1..X2
// (X2 exclusive) and to the band around CentreY; the clipping region is restored afterwards.
void DrawWavyLine(platform::TDeviceContext& DC, int32_t X1, int32_t X2, TColor Color,
                  int32_t Thickness, int32_t Amplitude, int32_t Period, int32_t PhaseOrigin,
                  int32_t CentreY);

// ---- Underline samples ----

// The picture of an underline kind (underline codes of character formats) in R, in the
// context's brush colour; kinds 0 and 2 write "(None)" and "Words only" with the selected
// font and text colour, centred horizontally when Centre. Unknown kinds draw nothing.
void DrawUnderlineSample(platform::TDeviceContext& DC, const TRect& R, int32_t Kind, bool Centre);

} // namespace mv
