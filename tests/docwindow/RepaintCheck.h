// The repaint check of the window tests: what a window shows after a step (a view switch, a
// scroll, leaving a mode) equals what it shows after its document window is painted afresh
// from nothing, so that no step leaves pieces of an earlier picture behind.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "docwindow/DocForm.h"
#include "foundation/OffscreenBitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "tests/support/ImageCompare.h"

namespace mv::test {

inline void FillWhole(platform::TDeviceContext& DC, TColor Color) {
    const int Saved = DC.SaveDC();
    DC.SelectClipRgn(nullptr);
    DC.FillRect(TRect{0, 0, DC.Width(), DC.Height()}, Color);
    DC.RestoreDC(Saved);
    DC.Flush();
}

// Writes grabbed pixels as PNG for a failing step (see SaveDebugPng).
inline void SaveDebugPng(const platform::TBitmapPixels& P, const std::string& Name) {
    platform::TDeviceContext DC(P.Width, P.Height);
    DC.Flush();
    for (int32_t Y = 0; Y < P.Height; ++Y)
        std::memcpy(DC.Pixels() + size_t(Y) * DC.Stride(), P.Pixels.data() + size_t(Y) * P.Width,
                    size_t(P.Width) * 4);
    DC.MarkDirty();
    SaveDebugPng(DC, Name);
}

// Grabs Shown (the window the user looks at: the document window's client area, or a window
// holding it), paints F's view afresh on a surface and a shared line bitmap filled with
// colours no page has, grabs Shown again and compares. A failing step keeps both pictures.
inline ::testing::AssertionResult ShowsAFullRepaint(TDocForm& F, platform::TControl* Shown,
                                                    bool ClientOnly, const std::string& Step) {
    platform::Application->ProcessMessages();
    const platform::TBitmapPixels Before = platform::GrabPixels(Shown, ClientOnly);
    FillWhole(*F.View()->PaintSurface(), RGBColor(255, 0, 255));
    if (ServiceBitmap) FillWhole(ServiceBitmap->DC(), RGBColor(0, 255, 255));
    F.InvalidateView(F.ClientRect());
    platform::Application->ProcessMessages();
    const platform::TBitmapPixels Full = platform::GrabPixels(Shown, ClientOnly);
    if (Before.Width == Full.Width && Before.Height == Full.Height && Before.Pixels == Full.Pixels)
        return ::testing::AssertionSuccess();
    SaveDebugPng(Before, "repaint-" + Step + "-shown");
    SaveDebugPng(Full, "repaint-" + Step + "-full");
    return ::testing::AssertionFailure()
           << Step << ": the window differs from a full repaint (pictures: repaint-" << Step
           << "-shown.png and -full.png)";
}

} // namespace mv::test
