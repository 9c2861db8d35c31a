// The decoded forms of an object's image (an enhanced metafile, a bitmap) and the picture cache
// that bounds how many images of all open documents stay decoded: count, bytes, and whether a
// caller that must draw or measure may decode past the limits. Also the display-cache rules:
// when a picture is drawn through a resampled copy, and how a dimmed copy fades to white.
#pragma once

#include <cstdint>
#include <memory>

#include "document/DocObjects.h"
#include "platform/base/Types.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Metafile.h"

namespace mv {

class TDecodedMetafile : public TDecodedImage {
public:
    explicit TDecodedMetafile(std::unique_ptr<platform::TEnhMetaFile> M) : Metafile(std::move(M)) {}
    int32_t Width() const override;
    int32_t Height() const override;
    int64_t ByteSize() const override;
    std::unique_ptr<platform::TEnhMetaFile> Metafile;
};

class TDecodedBitmap : public TDecodedImage {
public:
    explicit TDecodedBitmap(platform::TBitmap B) : Bitmap(std::move(B)) {}
    int32_t Width() const override { return Bitmap.Width(); }
    int32_t Height() const override { return Bitmap.Height(); }
    // Width x height scaled by the pixel format: / 8 for 1 bit, / 2 for 4, x 1 for 8, x 2 for
    // 15 and 16 bits, x 3 for the others.
    int64_t ByteSize() const override;
    platform::TBitmap Bitmap;
};

// The totals of decoded images over every open document.
struct TPictureCache {
    int32_t Count = 0; // decoded images
    int64_t Bytes = 0; // their DecodedSize added up
    int32_t MaxCount = 16;
    int64_t MaxBytes = int64_t(1) << 32;
    // Packed, uncompressed metafiles of a document are compressed past this many bytes.
    int64_t CompressThreshold = int64_t(1) << 32;
    bool AllowDecoding = false; // set around a draw, measure or colour count
    TDocObject* LastDrawn = nullptr;

    bool Exceeded() const { return Count > MaxCount || Bytes > MaxBytes; }
};
TPictureCache& PictureCache();
// More pictures are decoded than the count limit allows, or their bytes pass the byte limit.
inline bool PictureCacheExceeded() {
    return PictureCache().Exceeded();
}

// Sets PictureCache().AllowDecoding for a scope.
class TAllowPictureDecoding {
public:
    TAllowPictureDecoding() : FOld(PictureCache().AllowDecoding) {
        PictureCache().AllowDecoding = true;
    }
    ~TAllowPictureDecoding() { PictureCache().AllowDecoding = FOld; }
    TAllowPictureDecoding(const TAllowPictureDecoding&) = delete;
    TAllowPictureDecoding& operator=(const TAllowPictureDecoding&) = delete;

private:
    bool FOld;
};

// The picture as a bitmap: a metafile rendered at the object's pixel size on white, a bitmap
// copied. Decodes for the moment (packing again past the limits). False when it does not
// decode.
bool PictureAsBitmap(TDocObjectImage& Image, platform::TBitmap& Out);
// The picture as PNG bytes (through the picture registry); throws when PNG is not registered.
std::vector<uint8_t> EncodePicturePng(const platform::TBitmap& Bitmap);

// A display larger than this many pixels is drawn without a cache unless dimmed.
constexpr int64_t MaxDisplayCachePixels = 3145728;

// Whether a picture is drawn through its display cache: Display is its size on the screen,
// BitmapSize the bitmap's own size (0 x 0 for a metafile), scales and zoom in percent.
bool DisplayCacheWanted(TSize Display, TSize BitmapSize, int32_t ScaleX, int32_t ScaleY,
                        int32_t ZoomX, int32_t ZoomY, bool Dimmed);
// A colour byte faded 70 % towards white.
constexpr uint8_t DimmedByte(uint8_t B) {
    return uint8_t(B + (255 - B) * 7 / 10);
}
// Fades every colour byte of a 24-bit bitmap (other formats: their palette).
void DimBitmap(platform::TBitmap& Bitmap);

namespace platform {
class TDeviceContext;
}

// What the line painter hands an object to draw.
struct TObjectPaintInfo {
    platform::TDeviceContext* DC = nullptr;
    TRect Rect;          // the target rectangle
    uint32_t Flags = 0;  // opfSelected, opfPrinting
    int32_t Par = -1;    // the paragraph holding the object (for dimming)
    int32_t ZoomX = 100; // the view's zoom in percent
    int32_t ZoomY = 100;
    bool Placeholders = false;    // picture placeholders are shown (outside print preview)
    bool Preview = false;         // a preview rendering (drawn as on the screen)
    TColor FrameColor = 0x808080; // the colour scheme's frame colour for placeholders
};
constexpr uint32_t opfSelected = 1; // draw the resize handles
constexpr uint32_t opfPrinting = 2; // printing or an off-screen page rendering

// Whether a drawn object's image may stay decoded: it is packed already, the picture cache is
// within its limits, or the least drawn decoded image of the open documents was packed in its
// place (when drawn fewer times than Object, or Object was the object drawn last).
bool KeepUnpacked(TDocObject& Object);

// Inverts the eight 6 x 6 resize handles of R and its one-pixel edges.
void DrawResizeHandles(platform::TDeviceContext& DC, const TRect& R);

// Makes or reuses the display cache for Object drawn at Display pixels; true when the cache
// is to be drawn.
bool PrepareDisplayCache(TDocObject& Object, TSize Display, int32_t ZoomX, int32_t ZoomY,
                         bool Dimmed);

} // namespace mv
