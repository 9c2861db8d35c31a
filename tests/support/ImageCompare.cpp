/*
 * Reads single pixels of a device context and builds the picture checks on them. The scans get
 * each pixel from PixelColor, which flushes and checks bounds, and judge it with SameColor. InkBox
 * and CountPixels clip their area to the image, while MatchesPicture and DescribeArea keep its
 * full shape and see clNone outside. PDF pages take another path: pdftoppm writes a PPM file,
 * which ReadPpmGrey turns into grey levels.
 */
#include "tests/support/ImageCompare.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace mv::test {

// System colours are resolved first, since the channel getters need real RGB values. Pure red
// gives 0xFFFF0000.
uint32_t PixelArgb(TColor C) {
    C = ColorToRGB(C);
    return 0xFF000000u | (uint32_t(GetRValue(C)) << 16) | (uint32_t(GetGValue(C)) << 8) |
           GetBValue(C);
}

TColor PixelColor(platform::TDeviceContext& Dc, int32_t X, int32_t Y) {
    if (X < 0 || Y < 0 || X >= Dc.Width() || Y >= Dc.Height()) return clNone;
    // Drawing still pending must reach the pixel memory before it is read.
    Dc.Flush();
    // Rows are Stride apart, not Width, so padding at the end of a row does not shift the next
    // one.
    const auto* row = reinterpret_cast<const uint32_t*>(Dc.Pixels() + size_t(Y) * size_t(Dc.Stride()));
    const uint32_t p = row[X];
    return RGBColor(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
}

bool SameColor(TColor A, TColor B, int Tolerance) {
    // clNone matches only itself, so a pixel outside the image never passes for a real colour,
    // however large Tolerance is.
    if (A == clNone || B == clNone) return A == B;
    return std::abs(int(GetRValue(A)) - GetRValue(B)) <= Tolerance &&
           std::abs(int(GetGValue(A)) - GetGValue(B)) <= Tolerance &&
           std::abs(int(GetBValue(A)) - GetBValue(B)) <= Tolerance;
}

namespace {
// An empty Area stands for the whole image, so a caller that computes an area must not expect an
// empty one to select nothing.
TRect ClipToImage(platform::TDeviceContext& Dc, TRect Area) {
    const TRect all{0, 0, Dc.Width(), Dc.Height()};
    return Area.IsEmpty() ? all : IntersectRect(Area, all);
}
}  // namespace

TRect InkBox(platform::TDeviceContext& Dc, TColor Background, int Threshold, TRect Area) {
    Area = ClipToImage(Dc, Area);
    // Starts inside out, so that the first ink pixel sets all four sides.
    TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = Area.Top; y < Area.Bottom; ++y)
        for (int32_t x = Area.Left; x < Area.Right; ++x)
            if (!SameColor(PixelColor(Dc, x, y), Background, Threshold)) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                // Right and Bottom are exclusive: a single ink pixel at (3, 5) gives the box 3, 5,
                // 4, 6.
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    // Left still at its starting value means no pixel differed.
    return box.Left == INT32_MAX ? TRect{} : box;
}

int CountPixels(platform::TDeviceContext& Dc, const TRect& Area, TColor Color, int Tolerance) {
    const TRect a = ClipToImage(Dc, Area);
    int n = 0;
    for (int32_t y = a.Top; y < a.Bottom; ++y)
        for (int32_t x = a.Left; x < a.Right; ++x)
            if (SameColor(PixelColor(Dc, x, y), Color, Tolerance)) ++n;
    return n;
}

std::string DescribeArea(platform::TDeviceContext& Dc, const TRect& Area, TColor Ink,
                         TColor Background, int Tolerance) {
    std::ostringstream out;
    for (int32_t y = Area.Top; y < Area.Bottom; ++y) {
        for (int32_t x = Area.Left; x < Area.Right; ++x) {
            const TColor c = PixelColor(Dc, x, y);
            // Ink is tested first, so a pixel within Tolerance of both colours shows as '#'. A
            // pixel outside the image shows as '+' unless one of the two colours is clNone.
            out << (SameColor(c, Ink, Tolerance) ? '#' : SameColor(c, Background, Tolerance) ? '.' : '+');
        }
        out << '\n';
    }
    return out.str();
}

::testing::AssertionResult MatchesPicture(platform::TDeviceContext& Dc, TPoint Origin,
                                          const std::vector<std::string>& Rows, TColor Ink,
                                          TColor Background, int Tolerance) {
    // Rows may differ in length; the longest sets the width of the area shown on failure, and
    // pixels past the end of a shorter row are not checked.
    size_t width = 0;
    for (const auto& r : Rows) width = std::max(width, r.size());
    for (size_t y = 0; y < Rows.size(); ++y)
        for (size_t x = 0; x < Rows[y].size(); ++x) {
            const char want = Rows[y][x];
            if (want == '?') continue;
            const TColor c = PixelColor(Dc, Origin.X + int32_t(x), Origin.Y + int32_t(y));
            // Any character other than '#' and '?' is compared with Background, not just '.'.
            const bool ok = want == '#' ? SameColor(c, Ink, Tolerance)
                                        : SameColor(c, Background, Tolerance);
            if (!ok) {
                const TRect area{Origin.X, Origin.Y, Origin.X + int32_t(width),
                                 Origin.Y + int32_t(Rows.size())};
                return ::testing::AssertionFailure()
                       << "pixel (" << Origin.X + int32_t(x) << ", " << Origin.Y + int32_t(y)
                       << ") should be '" << want << "'; drawn:\n"
                       << DescribeArea(Dc, area, Ink, Background, Tolerance);
            }
        }
    return ::testing::AssertionSuccess();
}

std::filesystem::path SaveDebugPng(platform::TDeviceContext& Dc, const std::string& Name) {
    const char* dir = std::getenv("MV_TEST_PNG_DIR");
    // A variable that is set but empty counts as unset.
    std::filesystem::path folder = dir && *dir ? std::filesystem::path(dir) : ScratchRoot();
    std::error_code ec;
    // The error code keeps this from throwing; the result of SaveToPng alone decides what is
    // returned.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / (Name + ".png");
    return Dc.SaveToPng(file) ? file : std::filesystem::path();
}

TGreyImage ReadPpmGrey(const std::string& Bytes) {
    std::istringstream In(Bytes);
    std::string Magic;
    int W = 0, H = 0, Max = 0;
    In >> Magic >> W >> H >> Max;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would
    // swallow pixel bytes that happen to look like whitespace.
    In.get();
    // A number that cannot be read leaves a 0 here and is refused too. The size limits are checked
    // before the pixel buffer is allocated.
    if (Magic != "P6" || W <= 0 || H <= 0 || W > 20000 || H > 20000 || Max != 255) return {};
    TGreyImage G{W, H, std::vector<uint8_t>(size_t(W) * size_t(H))};
    for (uint8_t& P : G.Pixels) {
        unsigned char Rgb[3] = {};
        In.read(reinterpret_cast<char*>(Rgb), 3);
        // The plain mean of the channels, summed as int so that it cannot overflow: 255, 0, 0
        // gives 85.
        P = uint8_t((Rgb[0] + Rgb[1] + Rgb[2]) / 3);
    }
    // Data that ends early puts the stream in a failed state, so a cut-off file gives an empty
    // picture, not a partly black one.
    return In ? G : TGreyImage{};
}

bool HavePdfToPpm() {
    return std::system("command -v pdftoppm >/dev/null 2>&1") == 0;
}

TGreyImage RasterizePdfPage(const std::filesystem::path& Pdf, int Page, int Dpi) {
    const std::filesystem::path Out = Pdf.string() + "-page";
    // With -singlefile the tool adds only ".ppm" to Out, without a page number, so the name read
    // below is known in advance. The file stays beside the PDF, and the next call for the same PDF
    // writes to the same name.
    const std::string Command = "pdftoppm -r " + std::to_string(Dpi) + " -f " +
                                std::to_string(Page) + " -l " + std::to_string(Page) +
                                " -singlefile '" + Pdf.string() + "' '" + Out.string() +
                                "' 2>/dev/null";
    if (std::system(Command.c_str()) != 0) return {};
    return ReadPpmGrey(ReadFileBytes(Out.string() + ".ppm"));
}

}  // namespace mv::test
