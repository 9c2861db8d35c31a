// The shared drawing surfaces of the program and its small resource images: the off-screen
// bitmaps every paint draws into before copying to a window, device-independent bitmaps with
// direct access to their bits, the caret bitmap, the program's own cursors (pictures with hot
// spots that the window layer registers under their numbers), the status-bar icons and the
// paragraph-mark glyphs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/Hooks.h"
#include "platform/base/Types.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"

namespace mv {

// ---- Bitmap information blocks ----

constexpr uint32_t BI_RGB = 0;

// The 40-byte header of device-independent bitmaps.
struct TBitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = BI_RGB;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// A header with room for a 256-entry colour table.
struct TBitmapInfo {
    TBitmapInfoHeader Header;
    std::array<platform::TRGBQuad, 256> Colors{};
};

// ---- Shared off-screen bitmap ----

// A memory device context with a bitmap that only grows, up to limits the windows raise to
// their own size; one of them serves every paint of the page view, so painting does not
// allocate once the windows have been shown at their largest.
class TServiceBitmap {
public:
    // A memory context (transparent background) holding its initial 1 x 1 bitmap.
    TServiceBitmap();
    ~TServiceBitmap();
    TServiceBitmap(const TServiceBitmap&) = delete;
    TServiceBitmap& operator=(const TServiceBitmap&) = delete;

    // New size = the larger of the request and the present size, capped by MaxWidth and
    // MaxHeight; when it differs a bitmap of that size (contents undefined) replaces the
    // selected one. The context keeps its drawing state and stays the same object.
    void EnsureSize(int32_t AWidth, int32_t AHeight);
    // Raises MaxWidth and MaxHeight to at least the given size (windows call it on resizing).
    void RaiseMaxSize(int32_t AWidth, int32_t AHeight);

    platform::TDeviceContext& DC() { return *FDC; }
    // The selected bitmap: the initial one until the first growth.
    platform::TGdiBitmap& Bitmap() { return FBitmap ? *FBitmap : *InitialBitmap; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }

    int32_t MaxWidth = 0;
    int32_t MaxHeight = 0;

private:
    std::unique_ptr<platform::TGdiBitmap> InitialBitmap;
    std::unique_ptr<platform::TGdiBitmap> FBitmap;
    std::unique_ptr<platform::TDeviceContext> FDC;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

// ---- Caret bitmap ----

// The bitmap of the block caret, shared by every document window; the active document draws
// the caret shape into it (black, with white where the caret shows).
class TCaretBitmap {
public:
    TCaretBitmap();
    ~TCaretBitmap();
    TCaretBitmap(const TCaretBitmap&) = delete;
    TCaretBitmap& operator=(const TCaretBitmap&) = delete;

    // When the size differs, a new bitmap of that size (contents undefined) replaces the old.
    void SetSize(int32_t AWidth, int32_t AHeight);
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // The monochrome description: 1 plane, 1 bit a pixel, colour 0 black, colour 1 white.
    const TBitmapInfo& Info() const { return FInfo; }
    platform::TDeviceContext& DC() { return *FDC; }
    // The bitmap of the current size; null before the first SetSize.
    platform::TGdiBitmap* Bitmap() { return FBitmap.get(); }
    // The caret as 1-bit bits with the colour table of Info: 1 where the bitmap is light.
    platform::TDib MonochromeBits();

private:
    TBitmapInfo FInfo;
    std::unique_ptr<platform::TGdiBitmap> InitialBitmap;
    std::unique_ptr<platform::TGdiBitmap> FBitmap;
    std::unique_ptr<platform::TDeviceContext> FDC;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

// ---- The shared instances ----

// The main off-screen bitmap, the second one (vertical rulers), the context the layout and
// painting code draws into (the main bitmap's, or the second's while a ruler paints) and the
// caret bitmap. Null until CreateOffscreenBitmaps and after FreeOffscreenBitmaps.
extern TServiceBitmap* ServiceBitmap;
extern TServiceBitmap* ServiceBitmap2;
extern platform::TDeviceContext* DrawingDC;
extern TCaretBitmap* CaretBitmap;
void CreateOffscreenBitmaps();
void FreeOffscreenBitmaps();

// ---- Pictures kept as text in the resources ----

// A small picture in ARGB32 (0xAARRGGBB, straight alpha), row after row, with a hot spot.
struct TPicturePixels {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t HotX = 0;
    int32_t HotY = 0;
    std::vector<uint32_t> Pixels;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint32_t At(int32_t X, int32_t Y) const {
        return Pixels[size_t(Y) * size_t(Width) + size_t(X)];
    }
};

// Reads a picture written as text: optional lines "hotspot X Y" and "color C RRGGBB" (C one
// character), then a line "pixels" and one line per row, one character per pixel, every row
// as long as the first. Built-in characters: '.' transparent, '#' black, 'o' white, 'r' red,
// 'g' green, 'b' blue, 'y' yellow, 'n' navy, 'G' grey, 's' silver, 'm' magenta. Lines
// starting with '#' before "pixels" are comments. False (and an empty picture) for anything
// malformed: unknown characters, ragged rows, sizes beyond 1024, hot spots outside.
bool ParseTextPicture(std::span<const uint8_t> Data, TPicturePixels& Picture);
// The picture of a resource of type "CURSOR" or "BITMAP" (empty when missing or malformed).
TPicturePixels LoadResourcePicture(std::string_view Name, std::string_view ResType);
// A bitmap with the picture's pixels (transparent pixels become white); null for an empty
// picture.
std::unique_ptr<platform::TGdiBitmap> BitmapFromPicture(const TPicturePixels& Picture);

// ---- Cursors ----

// The program's cursor numbers. The window layer maps each to a pointer shape registered
// from the picture LoadAppCursor gives; negative numbers are the standard shapes of the
// window layer. WhlScl<row><column>: row 0 up, 1 still, 2 down; column 0 left, 1 still,
// 2 right; WhlScl11Stat is the auto-scroll anchor, drawn as a 32 x 32 icon.
enum TAppCursor : int32_t {
    crNormCar = 1,
    crItCar,
    crSelLine,
    crDragText,
    crDupText,
    crSelObj,
    crFBrNormCar,
    crFBrItCar,
    crFBrNormArr,
    crFBrSelLine,
    crHand,
    crFist,
    crMagnGlass,
    crFinger,
    crHltNormCar,
    crHltItCar,
    crHltNormArr,
    crHltSelLine,
    crFntClrNormCar,
    crFntClrItCar,
    crFntClrNormArr,
    crFntClrSelLine,
    crClkTypeL,
    crClkTypeFL,
    crClkTypeC,
    crClkTypeR,
    crFmtPick,
    crWhlScl00,
    crWhlScl01,
    crWhlScl02,
    crWhlScl10,
    crWhlScl11,
    crWhlScl12,
    crWhlScl20,
    crWhlScl21,
    crWhlScl22,
    crWhlScl11Stat,
    crDragRmv,
    crShiftHor,
    crSelBul,
    crFootnote
};
constexpr int32_t AppCursorCount = 41;
// "NormCar" ... "Footnote", index 0 for cursor 1; the resource name is the upper-case form.
extern const std::array<std::string_view, AppCursorCount> AppCursorNames;

// The window layer registers each loaded cursor picture under its number and makes a cursor
// number the current pointer shape through TFoundationHooks (RegisterAppCursor,
// SetCurrentCursor).

// Loads program cursor Number (1-41) from the resources once and registers it; later calls
// return the same picture. Null for other numbers and for a missing resource.
const TPicturePixels* LoadAppCursor(int32_t Number);
// Forgets the loaded cursors (at shutdown, and for tests).
void UnloadAppCursors();

// Loads a positive cursor number when needed, makes it the control's cursor and the current
// pointer shape. Works with any control that has SetCursor(int).
template <class TControlLike> void SetControlCursor(TControlLike& Control, int32_t Cursor) {
    if (Cursor > 0) LoadAppCursor(Cursor);
    Control.SetCursor(Cursor);
    if (const auto& set = FoundationHooks().SetCurrentCursor) set(Cursor);
}

// ---- Status-bar icons and paragraph marks ----

// The status-bar pictures, each loaded on first use: icons 0-2 ("STATB0".."STATB2": safe copy
// made, restored from a safe copy, encrypted; 15 x 15) and the strip of spellcheck states
// ("SPLCHKSTAT": 11 icons 21 pixels wide). Their bottom-left pixel is the transparent colour.
class TStatusBarIcons {
public:
    // Null for an index outside 0-2 or a missing resource.
    const platform::TGdiBitmap* GetIcon(int32_t Index);
    const platform::TGdiBitmap* GetSpellcheckStrip();

private:
    std::array<std::unique_ptr<platform::TGdiBitmap>, 3> FIcons;
    std::unique_ptr<platform::TGdiBitmap> FStrip;
};

// The global status-bar icons, created on first use; FreeStatusBarIcons frees them.
TStatusBarIcons* GetStatusBarIcons();
void FreeStatusBarIcons();

// The context holding the paragraph-mark glyphs ("PARFMTATRS": 12 x 30, three 12 x 10 glyphs
// for keep with next, keep lines together and page break before), inverted once after loading
// so that copying them with an inverting raster operation marks only the glyph pixels. Loaded
// on first use; null when the resource is missing.
platform::TDeviceContext* GetParFormatAttrsDC();
void FreeParFormatAttrsDC();

} // namespace mv
