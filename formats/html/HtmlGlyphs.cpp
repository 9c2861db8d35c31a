// Symbol-font characters drawn into PNG files for HTML pages.
#include "formats/html/HtmlGlyphs.h"

#include <cerrno>
#include <stdexcept>

#include "formats/images/ColorQuantizer.h"
#include "formats/images/Png.h"
#include "foundation/Files.h"
#include "foundation/Fonts.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Clock.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Streams.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"

namespace mv {

// Works in two passes: a 1 by 1 context measures the character, then a second context of exactly
// that size receives the drawing. Png is assigned only at the end, so the early failures leave it
// untouched.
bool PaintHtmlGlyph(const TCharFormat& Format, char16_t Code, std::vector<uint8_t>& Png) {
    if (!FontManager) return false;
    TCharFormat F = Format;
    platform::TLogFont Request = FontManager->BuildLogFont(F);
    // The size in pixels at 96 per inch, at least 1 point.
    const int32_t Points = std::max(1, F.Size / 2);
    // Size counts half points, so 24 means 12 points and 16 pixels. The negative sign asks GDI for
    // the character height instead of the cell height.
    Request.Height = -MulDiv(Points, 96, 72);
    Request.Weight = F.Bold == 1 ? platform::FW_BOLD : platform::FW_NORMAL;
    Request.Italic = F.Italic == 1 ? 1 : 0;
    platform::TGdiFont Font(Request);
    // Only the low byte is drawn, so code 0xF0B7 is output as byte 0xB7.
    const std::string Byte(1, char(Code & 0xFF));
    platform::TDeviceContext Measure(1, 1);
    Measure.SelectFont(&Font);
    const auto Extent = Measure.GetTextExtentA(Byte);
    Measure.SelectFont(nullptr);
    // Rejects empty and oversized extents before a bitmap of that size is made.
    if (Extent.cx <= 0 || Extent.cy <= 0 || Extent.cx > 4096 || Extent.cy > 4096) return false;
    platform::TDeviceContext DC(Extent.cx, Extent.cy);
    DC.SelectFont(&Font);
    DC.SetBkMode(platform::TRANSPARENT);
    DC.SetTextColor(F.Color == AutoColor || F.Color == NotSet ? 0 : F.Color);
    DC.TextOutA(0, 0, Byte);
    // The pixels are read straight from the context's memory below, so pending drawing has to be
    // finished first.
    DC.Flush();
    TPNGImage Image;
    Image.SetPixelFormat(platform::TPixelFormat::pf24bit);
    Image.SetSize(Extent.cx, Extent.cy);
    for (int32_t Y = 0; Y < Extent.cy; ++Y) {
        const uint32_t* Row = reinterpret_cast<const uint32_t*>(DC.Pixels() + Y * DC.Stride());
        for (int32_t X = 0; X < Extent.cx; ++X) {
            const uint32_t P = Row[X];
            // Swaps red and blue: the bitmap keeps red in the high byte and TColor in the low one,
            // so 0xFF8000 becomes 0x0080FF.
            Image.SetPixel(X, Y, TColor(((P >> 16) & 0xFF) | (P & 0xFF00) | ((P & 0xFF) << 16)));
        }
    }
    ReduceBitmapColorDepth(Image);
    platform::TMemoryStream Stream;
    Image.SaveToStream(Stream);
    Png = Stream.Bytes();
    return !Png.empty();
}

// A character that cannot be drawn is not remembered, so the painter is asked again at its next
// use.
bool THtmlGlyphs::HtmlSymbolGlyph(const TCharFormat& Format, char16_t Code, std::string& Name) {
    for (const TSymbolGlyph& E : Entries)
        if (E.Code == Code && E.Font == Format.Font && E.Size == Format.Size &&
            E.Bold == Format.Bold && E.Italic == Format.Italic && E.Color == Format.Color) {
            Name = E.Name;
            return true;
        }
    std::vector<uint8_t> Png;
    if (!Painter || !Painter(Format, Code, Png) || Png.empty()) return false;
    if (!Folder.empty()) platform::MakeFolder(Folder);
    const int64_t Base = int64_t(platform::GetTickCount64());
    for (int Tries = 0;; ++Tries) {
        // Counter keeps rising over the object's life, so a later glyph does not start again from
        // a number this object has tried at the same tick.
        Name = "symbol" + std::to_string(Base + Counter++) + ".png";
        // Creating the file claims the name in one step. A name that exists moves on to the next
        // number, while other errors, or more than a thousand collisions, end in the exception.
        const int Error = platform::CreateNewFile(Folder + Name, 0644);
        if (Error == 0) break;
        if (Error != EEXIST || Tries > 1000) throw std::runtime_error("Cannot create file");
    }
    if (!SaveStringToFile(Folder + Name,
                          std::string_view(reinterpret_cast<const char*>(Png.data()), Png.size())))
        throw std::runtime_error("Cannot create file");
    // Recorded only after the file has been written, so a failed write leaves no entry that a
    // later call would reuse.
    Entries.push_back(
        {Format.Font, Format.Size, Format.Bold, Format.Italic, Format.Color, Code, Name});
    return true;
}

} // namespace mv
