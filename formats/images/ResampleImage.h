// Smooth scaling of 24-bit bitmaps with a separable filter (Mitchell, or the triangle filter
// while FastResampling is on): one pass across the rows, one down the columns.
#pragma once

#include <atomic>

#include "platform/gdi/Graphic.h"

namespace mv {

// Off at start; a window that shows many scaled frames turns it on while it is open.
extern std::atomic<bool> FastResampling;

using TResampleFilter = float (*)(float);
float MitchellFilter(float X); // B = C = 1/3, radius 2
float TriangleFilter(float X); // radius 1
constexpr float MitchellRadius = 2.0f;
constexpr float TriangleRadius = 1.0f;

// Fills Dest with Source scaled to Dest's size, with the filter FastResampling selects. Both
// must be 24-bit and at least 1 x 1; neither size nor pixel format changes.
void ResampleBitmap(const platform::TBitmap& Source, platform::TBitmap& Dest);
// The two fixed entries, and the worker they share.
void MitchellResample(const platform::TBitmap& Source, platform::TBitmap& Dest);
void TriangleResample(const platform::TBitmap& Source, platform::TBitmap& Dest);
void Stretch(const platform::TBitmap& Source, platform::TBitmap& Dest, TResampleFilter Filter,
             float Radius);

} // namespace mv
