/*
 * Provides shared drawing surfaces, and turns pictures stored as text into bitmaps and cursors.
 * The surfaces are created together, reached through plain pointers that are null before creation
 * and after release, and freed together. For pictures, resource bytes are parsed into ARGB pixels,
 * which become a bitmap or are handed to the window layer as a cursor. Cursors, status-bar icons
 * and paragraph marks are loaded on first use and kept; a failed load caches nothing and is tried
 * again at the next request.
 */
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Hooks.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

#include "foundation/Resources.h"

namespace mv {

using platform::TDeviceContext;
using platform::TDib;
using platform::TGdiBitmap;

namespace {

// Every memory context starts on a 1 x 1 bitmap of its own, as a context needs a surface.
std::unique_ptr<TDeviceContext> MemoryDC(std::unique_ptr<TGdiBitmap>& Initial) {
    Initial = std::make_unique<TGdiBitmap>(1, 1);
    return std::make_unique<TDeviceContext>(*Initial);
}

// Stride counts bytes, so the row is found on the byte pointer and X is applied after the cast to
// 32-bit pixels. There is no bounds check: X and Y must lie inside the bitmap.
uint32_t& PixelRef(TGdiBitmap& Bitmap, int32_t X, int32_t Y) {
    return reinterpret_cast<uint32_t*>(Bitmap.Pixels() + size_t(Y) * size_t(Bitmap.Stride()))[X];
}

} // namespace

// ---- TServiceBitmap ----------------------------------------------------------------------------

TServiceBitmap::TServiceBitmap() : FDC(MemoryDC(InitialBitmap)) {
    FDC->SetBkMode(platform::TRANSPARENT);
}

TServiceBitmap::~TServiceBitmap() = default;

// Grows each side on its own, keeping the larger of old and new: holding 200 x 100, a request for
// 150 x 300 gives 200 x 300. Sides stop at the maximum without any signal, so a larger need must
// go through RaiseMaxSize first. Growing starts a new bitmap and does not copy the old drawing.
void TServiceBitmap::EnsureSize(int32_t AWidth, int32_t AHeight) {
    const int32_t w = std::min(std::max(AWidth, FWidth), MaxWidth);
    const int32_t h = std::min(std::max(AHeight, FHeight), MaxHeight);
    if (w == FWidth && h == FHeight) return;
    auto bitmap = std::make_unique<TGdiBitmap>(w, h);
    // The new bitmap is selected before the old one is destroyed, so the context is not left on a
    // freed surface.
    FDC->SelectBitmap(*bitmap);
    FBitmap = std::move(bitmap); // the previous bitmap goes
    FWidth = w;
    FHeight = h;
}

void TServiceBitmap::RaiseMaxSize(int32_t AWidth, int32_t AHeight) {
    MaxWidth = std::max(MaxWidth, AWidth);
    MaxHeight = std::max(MaxHeight, AHeight);
}

// ---- TCaretBitmap ------------------------------------------------------------------------------

TCaretBitmap::TCaretBitmap() : FDC(MemoryDC(InitialBitmap)) {
    FInfo.Header.biPlanes = 1;
    FInfo.Header.biBitCount = 1;
    FInfo.Header.biCompression = BI_RGB;
    FInfo.Colors[0] = {0, 0, 0, 0};
    FInfo.Colors[1] = {255, 255, 255, 0};
}

TCaretBitmap::~TCaretBitmap() = default;

void TCaretBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
    if (FBitmap && AWidth == FWidth && AHeight == FHeight) return;
    FInfo.Header.biWidth = AWidth;
    FInfo.Header.biHeight = AHeight;
    auto bitmap = std::make_unique<TGdiBitmap>(AWidth, AHeight);
    FDC->SelectBitmap(*bitmap);
    FBitmap = std::move(bitmap);
    FWidth = AWidth;
    FHeight = AHeight;
}

TDib TCaretBitmap::MonochromeBits() {
    if (!FBitmap || FWidth <= 0 || FHeight <= 0) return TDib();
    // Drawing still pending in the context must reach the bitmap before its pixels are read.
    FDC->Flush();
    TDib dib(FWidth, FHeight, 1);
    for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t x = 0; x < FWidth; ++x) {
            const TColor c = FBitmap->GetPixel(x, y);
            // The weights add up to 100, so light runs from 0 to 25500 and the limit of 12800 is
            // about the middle. Pure red gives 255 * 30 = 7650 and turns black; pure green gives
            // 255 * 59 = 15045 and turns white.
            const int light = GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11;
            dib.SetPixel(x, y, light >= 128 * 100 ? clWhite : clBlack);
        }
    return dib;
}

// ---- Shared instances --------------------------------------------------------------------------

TServiceBitmap* ServiceBitmap = nullptr;
TServiceBitmap* ServiceBitmap2 = nullptr;
// Borrowed from the first service bitmap, not owned: what is drawn through it lands in
// ServiceBitmap.
TDeviceContext* DrawingDC = nullptr;
TCaretBitmap* CaretBitmap = nullptr;

namespace {
std::unique_ptr<TServiceBitmap> MainServiceBitmap, SecondServiceBitmap;
std::unique_ptr<TCaretBitmap> TheCaretBitmap;
} // namespace

void CreateOffscreenBitmaps() {
    MainServiceBitmap = std::make_unique<TServiceBitmap>();
    SecondServiceBitmap = std::make_unique<TServiceBitmap>();
    TheCaretBitmap = std::make_unique<TCaretBitmap>();
    ServiceBitmap = MainServiceBitmap.get();
    ServiceBitmap2 = SecondServiceBitmap.get();
    DrawingDC = &ServiceBitmap->DC();
    CaretBitmap = TheCaretBitmap.get();
}

void FreeOffscreenBitmaps() {
    // The shared pointers are cleared first, so that none of them is left pointing to a destroyed
    // object.
    DrawingDC = nullptr;
    ServiceBitmap = ServiceBitmap2 = nullptr;
    CaretBitmap = nullptr;
    MainServiceBitmap.reset();
    SecondServiceBitmap.reset();
    TheCaretBitmap.reset();
}

// ---- Text pictures -----------------------------------------------------------------------------

namespace {

constexpr int32_t MaxPictureSide = 1024;
constexpr uint32_t Transparent = 0x00000000u;

struct TPaletteEntry {
    char Ch;
    uint32_t Argb;
};
// Colours are 0xAARRGGBB. A picture's own color lines can replace these entries for that picture.
constexpr TPaletteEntry BuiltInPalette[] = {
    {'.', Transparent}, {'#', 0xFF000000u}, {'o', 0xFFFFFFFFu}, {'r', 0xFFFF0000u},
    {'g', 0xFF008000u}, {'b', 0xFF0000FFu}, {'y', 0xFFFFFF00u}, {'n', 0xFF000080u},
    {'G', 0xFF808080u}, {'s', 0xFFC0C0C0u}, {'m', 0xFFFF00FFu},
};

bool ParseInt(std::string_view Text, int32_t& Value) {
    const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return r.ec == std::errc() && r.ptr == Text.data() + Text.size();
}

std::vector<std::string_view> Words(std::string_view Line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < Line.size()) {
        while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < Line.size() && Line[i] != ' ' && Line[i] != '\t')
            ++i;
        if (i > start) words.push_back(Line.substr(start, i - start));
    }
    return words;
}

// Reads header lines (comments, hotspot, colors) until a line "pixels", then one row per line with
// one character per pixel. P must arrive empty, since Height 0 marks the first row. On failure P
// may be left half filled; ParseTextPicture then clears it.
bool ParsePicture(std::string_view Text, TPicturePixels& P) {
    // 64 bits wide, so that -1 for an undefined character differs from every 32-bit colour,
    // including transparent 0 and white 0xFFFFFFFF.
    std::array<int64_t, 256> palette;
    palette.fill(-1);
    for (const auto& e : BuiltInPalette)
        palette[uint8_t(e.Ch)] = e.Argb;
    bool inPixels = false, hasHot = false;
    size_t pos = 0;
    while (pos <= Text.size()) {
        size_t end = Text.find('\n', pos);
        if (end == std::string_view::npos) end = Text.size();
        std::string_view line = Text.substr(pos, end - pos);
        pos = end + 1;
        // Also removes the carriage return of CRLF line ends. Trailing blanks go too, so a blank
        // cannot serve as the last pixel of a row.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (!inPixels) {
            // Comments exist only before the pixels; inside the rows # is a pixel, black unless
            // recoloured.
            if (line.empty() || line.front() == '#') continue;
            const auto w = Words(line);
            if (w.size() == 1 && w[0] == "pixels") {
                inPixels = true;
            } else if (w.size() == 3 && w[0] == "hotspot") {
                if (!ParseInt(w[1], P.HotX) || !ParseInt(w[2], P.HotY)) return false;
                hasHot = true;
            } else if (w.size() == 3 && w[0] == "color" && w[1].size() == 1 && w[2].size() == 6) {
                uint32_t rgb = 0;
                const auto r = std::from_chars(w[2].data(), w[2].data() + 6, rgb, 16);
                if (r.ec != std::errc() || r.ptr != w[2].data() + 6) return false;
                // The alpha is always full: "color r 00FF00" turns r into 0xFF00FF00.
                palette[uint8_t(w[1][0])] = 0xFF000000u | rgb;
            } else {
                return false;
            }
            continue;
        }
        if (line.empty()) continue;
        if (P.Height == 0) {
            if (line.size() > size_t(MaxPictureSide)) return false;
            P.Width = int32_t(line.size());
        } else if (line.size() != size_t(P.Width)) {
            return false;
        }
        if (++P.Height > MaxPictureSide) return false;
        for (char c : line) {
            const int64_t argb = palette[uint8_t(c)];
            if (argb < 0) return false;
            P.Pixels.push_back(uint32_t(argb));
        }
        if (pos > Text.size()) break;
    }
    if (!inPixels || P.Height == 0) return false;
    // Checked at the end because the hotspot is read before the size is known. In a picture 16
    // wide, HotX may be 0 to 15.
    if (hasHot && (P.HotX < 0 || P.HotY < 0 || P.HotX >= P.Width || P.HotY >= P.Height))
        return false;
    return true;
}

} // namespace

bool ParseTextPicture(std::span<const uint8_t> Data, TPicturePixels& Picture) {
    Picture = TPicturePixels();
    const std::string_view text(reinterpret_cast<const char*>(Data.data()), Data.size());
    if (ParsePicture(text, Picture)) return true;
    Picture = TPicturePixels();
    return false;
}

TPicturePixels LoadResourcePicture(std::string_view Name, std::string_view ResType) {
    TPicturePixels p;
    // The result can be ignored: a failed parse leaves p empty, and callers test for that with
    // Empty().
    ParseTextPicture(GetResourceData(Name, ResType), p);
    return p;
}

std::unique_ptr<TGdiBitmap> BitmapFromPicture(const TPicturePixels& Picture) {
    if (Picture.Empty()) return nullptr;
    auto bitmap = std::make_unique<TGdiBitmap>(Picture.Width, Picture.Height);
    for (int32_t y = 0; y < Picture.Height; ++y)
        for (int32_t x = 0; x < Picture.Width; ++x) {
            const uint32_t p = Picture.At(x, y);
            // The bitmap gets no transparent pixels: alpha 0 becomes opaque white, and other
            // colours are made fully opaque.
            PixelRef(*bitmap, x, y) = (p >> 24) ? (0xFF000000u | p) : 0xFFFFFFFFu;
        }
    return bitmap;
}

// ---- Cursors -----------------------------------------------------------------------------------

const std::array<std::string_view, AppCursorCount> AppCursorNames = {
    "NormCar",       "ItCar",       "SelLine",       "DragText",      "DupText",    "SelObj",
    "FBrNormCar",    "FBrItCar",    "FBrNormArr",    "FBrSelLine",    "Hand",       "Fist",
    "MagnGlass",     "Finger",      "HltNormCar",    "HltItCar",      "HltNormArr", "HltSelLine",
    "FntClrNormCar", "FntClrItCar", "FntClrNormArr", "FntClrSelLine", "ClkTypeL",   "ClkTypeFL",
    "ClkTypeC",      "ClkTypeR",    "FmtPick",       "WhlScl00",      "WhlScl01",   "WhlScl02",
    "WhlScl10",      "WhlScl11",    "WhlScl12",      "WhlScl20",      "WhlScl21",   "WhlScl22",
    "WhlScl11Stat",  "DragRmv",     "ShiftHor",      "SelBul",        "Footnote",
};

namespace {
// Registered is kept apart from Picture because a picture may load before the window layer has set
// its hook.
struct TLoadedCursor {
    std::unique_ptr<TPicturePixels> Picture;
    bool Registered = false;
};
std::array<TLoadedCursor, AppCursorCount> LoadedCursors;
} // namespace

// Numbers start at 1, so number 1 is AppCursorNames[0]. The returned picture stays owned by the
// cache and is valid until UnloadAppCursors.
const TPicturePixels* LoadAppCursor(int32_t Number) {
    if (Number < 1 || Number > AppCursorCount) return nullptr;
    TLoadedCursor& entry = LoadedCursors[size_t(Number - 1)];
    if (!entry.Picture) {
        std::string name(AppCursorNames[size_t(Number - 1)]);
        for (char& c : name)
            c = char(std::toupper(uint8_t(c)));
        TPicturePixels p = LoadResourcePicture(name, "CURSOR");
        if (p.Empty()) return nullptr;
        entry.Picture = std::make_unique<TPicturePixels>(std::move(p));
    }
    // Registered on the first call that finds the window layer ready.
    if (const auto& reg = FoundationHooks().RegisterAppCursor; !entry.Registered && reg) {
        reg(Number, *entry.Picture);
        entry.Registered = true;
    }
    return entry.Picture.get();
}

// Resetting Registered along with the picture makes the next load register the cursor again.
void UnloadAppCursors() {
    for (auto& e : LoadedCursors)
        e = TLoadedCursor();
}

// ---- Status-bar icons and paragraph marks ------------------------------------------------------

const TGdiBitmap* TStatusBarIcons::GetIcon(int32_t Index) {
    if (Index < 0 || Index >= int32_t(FIcons.size())) return nullptr;
    auto& icon = FIcons[size_t(Index)];
    if (!icon)
        icon = BitmapFromPicture(LoadResourcePicture("STATB" + std::to_string(Index), "BITMAP"));
    return icon.get();
}

const TGdiBitmap* TStatusBarIcons::GetSpellcheckStrip() {
    if (!FStrip) FStrip = BitmapFromPicture(LoadResourcePicture("SPLCHKSTAT", "BITMAP"));
    return FStrip.get();
}

namespace {
std::unique_ptr<TStatusBarIcons> StatusBarIcons;

// Members are destroyed in reverse order, so the context goes before the bitmap it draws on. Keep
// Bitmap declared first.
struct TParFormatMarks {
    std::unique_ptr<TGdiBitmap> Bitmap;
    std::unique_ptr<TDeviceContext> DC;
};
std::unique_ptr<TParFormatMarks> ParFormatMarks;
} // namespace

TStatusBarIcons* GetStatusBarIcons() {
    if (!StatusBarIcons) StatusBarIcons = std::make_unique<TStatusBarIcons>();
    return StatusBarIcons.get();
}

void FreeStatusBarIcons() {
    StatusBarIcons.reset();
}

TDeviceContext* GetParFormatAttrsDC() {
    if (!ParFormatMarks) {
        auto bitmap = BitmapFromPicture(LoadResourcePicture("PARFMTATRS", "BITMAP"));
        if (!bitmap) return nullptr;
        auto marks = std::make_unique<TParFormatMarks>();
        marks->Bitmap = std::move(bitmap);
        marks->DC = std::make_unique<TDeviceContext>(*marks->Bitmap);
        // Done once, while building: inverting the same area again would bring back the original
        // colours, so cached marks must not pass here twice.
        marks->DC->InvertRect(TRect{0, 0, 12, 30});
        ParFormatMarks = std::move(marks);
    }
    return ParFormatMarks->DC.get();
}

void FreeParFormatAttrsDC() {
    ParFormatMarks.reset();
}

} // namespace mv
