// Helpers for tests that draw: read pixels of an image device context, find the ink of a
// drawing, and compare an area with a small picture written as text, tolerant of the grey
// edge pixels of anti-aliased text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/gdi/DeviceContext.h"

namespace mv::test {

// The colour of a device pixel (clNone outside the image).
TColor PixelColor(platform::TDeviceContext& Dc, int32_t X, int32_t Y);

// A colour as the opaque 0xAARRGGBB pixel of a bitmap (system colours resolved).
uint32_t PixelArgb(TColor C);

// True when two colours differ by at most Tolerance in every channel.
bool SameColor(TColor A, TColor B, int Tolerance = 0);

// The smallest rectangle holding every pixel of Area (the whole image when empty) that differs
// from Background by more than Threshold in some channel; an empty rectangle when none does.
TRect InkBox(platform::TDeviceContext& Dc, TColor Background = clWhite, int Threshold = 96,
             TRect Area = {});

// Number of pixels of Area within Tolerance of Color.
int CountPixels(platform::TDeviceContext& Dc, const TRect& Area, TColor Color, int Tolerance = 0);

// Compares the area at Origin with a picture: one string per row, '#' a pixel near Ink,
// '.' a pixel near Background, '?' any pixel. Reports the first differing pixel and the
// area as drawn.
::testing::AssertionResult MatchesPicture(platform::TDeviceContext& Dc, TPoint Origin,
                                          const std::vector<std::string>& Rows,
                                          TColor Ink = clBlack, TColor Background = clWhite,
                                          int Tolerance = 96);

// The area as a picture in the same notation ('#' near Ink, '.' near Background, '+' other).
std::string DescribeArea(platform::TDeviceContext& Dc, const TRect& Area, TColor Ink = clBlack,
                         TColor Background = clWhite, int Tolerance = 96);

// Writes the image as PNG for debugging: into $MV_TEST_PNG_DIR when set, else into the
// scratch folder of the run. Returns the file written (empty on failure).
std::filesystem::path SaveDebugPng(platform::TDeviceContext& Dc, const std::string& Name);

// A grey-level picture, one byte a pixel (0 black), as an outside tool made it.
struct TGreyImage {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint8_t At(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};
// A binary PPM file (P6, levels up to 255) in grey levels; empty when the bytes are not one.
TGreyImage ReadPpmGrey(const std::string& Bytes);
// Whether pdftoppm is installed to look at PDF pages.
bool HavePdfToPpm();
// Page Page (1-based) of a PDF file at Dpi dots per inch, by pdftoppm, in grey levels; empty
// when the tool is missing or fails.
TGreyImage RasterizePdfPage(const std::filesystem::path& Pdf, int Page, int Dpi);

}  // namespace mv::test
