// TJPEGImage: a JPEG picture over libjpeg. It keeps the compressed bytes it was read from
// (saving writes them back unchanged) and the decoded bitmap, and makes either from the other
// when asked. Every picture it compresses is baseline JPEG in YCbCr with the two chroma
// components sampled at half the resolution both ways.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/Graphic.h"
#include "platform/gdi/Metafile.h"

namespace mv {

class TJPEGImage : public platform::TGraphic {
public:
    static constexpr int DefaultQuality = 70;

    TJPEGImage();
    ~TJPEGImage() override;
    TJPEGImage(const TJPEGImage& Source);
    TJPEGImage& operator=(const TJPEGImage& Source);

    // Reads the stream from its position to its end and decodes it: a 24-bit bitmap, or an
    // 8-bit grey one for a one-component picture. Data libjpeg refuses, a file that ends
    // before its last scan and a picture past the size limits raise EInvalidGraphic (the
    // picture is then empty); libjpeg's errors never end the process.
    void LoadFromStream(platform::TStream& Stream) override;
    // The compressed bytes; a picture that has only its bitmap is compressed first.
    void SaveToStream(platform::TStream& Stream) override;

    int32_t Width() const override { return FWidth; }
    int32_t Height() const override { return FHeight; }
    // A JPEG picture cannot be resized: raises EInvalidGraphic.
    void SetWidth(int32_t Value) override;
    void SetHeight(int32_t Value) override;
    void Draw(platform::TDeviceContext& DC, const TRect& Rect) const override;
    // From another JPEG picture: a copy. From a bitmap (any pixel format, the source is not
    // changed): its pixels, compressed when the bytes are needed.
    void Assign(const platform::TGraphic& Source) override;
    // Into a bitmap (or a class derived from it): the decoded pixels.
    bool AssignTo(platform::TGraphic& Dest) const override;

    // 1 to 100; applies to the next compression.
    int CompressionQuality() const { return FQuality; }
    void SetCompressionQuality(int Value);

    // Compresses the bitmap into new bytes at the current quality.
    void Compress();
    // Decodes the bytes when the bitmap was released (EInvalidGraphic when they do not decode).
    void DIBNeeded() const;
    // Compresses the bitmap when there are no bytes yet.
    void JPEGNeeded();
    bool HasBitmap() const { return FBitmap != nullptr; }
    // The decoded picture (decoded on demand; an empty bitmap for an empty picture).
    const platform::TBitmap& Bitmap() const;
    // The compressed bytes; empty until the picture was read or compressed.
    const std::vector<uint8_t>& Data() const { return FData; }
    bool Grayscale() const { return FGrayscale; }

private:
    void Clear();

    std::vector<uint8_t> FData;
    mutable std::unique_ptr<platform::TBitmap> FBitmap;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    bool FGrayscale = false;
    int FQuality = DefaultQuality;
};

// Registers "jpg" and "jpeg" with the picture-format registry (called by the start-up root),
// and undoes it.
// Renders the metafile as MetafileToBitmap does (formats/ColorQuantizer.h) and gives the
// pixels to Jpeg; false (Jpeg unchanged) when the size is over the picture limits.
bool MetafileToJpeg(const platform::TEnhMetaFile& Metafile, TJPEGImage& Jpeg, TSize Size = {});

void RegisterJpegFormat();
void UnregisterJpegFormat();

} // namespace mv
