#include "files/PictureConversion.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "files/Hooks.h"
#include "files/InsertPicture.h"
#include "foundation/Memory.h"
#include "platform/base/Streams.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Picture.h"

namespace mv {

namespace {

// A metafile larger than this is not unpacked (a damaged stream cannot make the writer
// allocate without bound).
constexpr int32_t MaxUnpackedMetafile = 256 << 20;

// The picture decoded: a metafile (Kind 0) or a bitmap (PNG, JPEG or BMP bytes).
struct TDecoded {
    std::unique_ptr<platform::TEnhMetaFile> Metafile;
    std::unique_ptr<platform::TBitmap> Bitmap;
};

bool StartsWith(std::span<const uint8_t> B, std::initializer_list<uint8_t> Sig) {
    return B.size() >= Sig.size() && std::equal(Sig.begin(), Sig.end(), B.begin());
}

// A raster file read by the class registered for Extension; null when none is registered or
// the bytes do not decode.
std::unique_ptr<platform::TBitmap> DecodeRaster(std::span<const uint8_t> Bytes,
                                                std::string_view Extension) {
    std::unique_ptr<platform::TGraphic> G = platform::TPicture::LoadFromBytes(Bytes, Extension);
    if (!G) return nullptr;
    auto B = std::make_unique<platform::TBitmap>();
    B->Assign(*G);
    return B;
}

bool Decode(const TDocObjectImage& I, TDecoded& D) {
    if (!I.JpegData.empty()) {
        D.Bitmap = DecodeRaster(I.JpegData, "jpg");
        if (D.Bitmap) return true;
    }
    if (I.Kind == 0) {
        TMemory Buffer;
        const uint8_t* View = nullptr;
        int32_t Size = 0;
        if (!UnpackedMetafileBytes(I, Buffer, View, Size)) return false;
        const std::span<const uint8_t> Bits(View, size_t(Size));
        if (platform::IsEnhMetaFileBits(Bits)) {
            D.Metafile = platform::SetEnhMetaFileBits(Bits);
        } else {
            // The picture record's extents (hundredths of a millimetre) size the picture; a
            // record without them leaves the size to the metafile itself.
            platform::TMetaFilePict Pict{I.MetafileMapMode, I.MetafileExtX, I.MetafileExtY};
            D.Metafile = platform::SetWinMetaFileBits(Bits, &Pict);
        }
        return D.Metafile != nullptr;
    }
    const std::vector<uint8_t>& Bytes = !I.Packed.empty() ? I.Packed : I.PngCopy;
    if (Bytes.empty() || I.IsCompressed) return false;
    if (StartsWith(Bytes, {'B', 'M'})) {
        auto B = std::make_unique<platform::TBitmap>();
        platform::TMemoryStream Stream(Bytes);
        B->LoadFromStream(Stream);
        D.Bitmap = std::move(B);
    } else {
        D.Bitmap = DecodeRaster(Bytes, "png");
    }
    return D.Bitmap != nullptr;
}

// The object's size in unzoomed screen pixels, without its scales; 0 x 0 when it has none
// (the metafile's own size is taken then).
TSize PixelSizeOf(const TDocObject& Object) {
    if (Object.Width <= 0 || Object.Height <= 0) return {};
    if (Object.Doc)
        return {Object.Doc->TwipsToScreen(Object.Width), Object.Doc->TwipsToScreen(Object.Height)};
    return {int32_t(int64_t(Object.Width) * 96 / 1440),
            int32_t(int64_t(Object.Height) * 96 / 1440)};
}

// A metafile played on white into a 24-bit bitmap of Size (0 x 0: its own size).
std::unique_ptr<platform::TBitmap> RenderMetafile(const platform::TEnhMetaFile& M, TSize Size) {
    std::unique_ptr<platform::TGdiBitmap> G = platform::MetafileToBitmap(M, Size);
    if (!G) return nullptr;
    auto B = std::make_unique<platform::TBitmap>();
    B->SetSize(G->Width(), G->Height());
    for (int32_t Y = 0; Y < G->Height(); ++Y) {
        // Premultiplied ARGB on opaque white: the colour bytes are the colour.
        const uint8_t* Src = G->Pixels() + int64_t(Y) * G->Stride();
        uint8_t* Dst = B->ScanLine(Y);
        for (int32_t X = 0; X < G->Width(); ++X, Src += 4, Dst += 3) {
            Dst[0] = Src[0];
            Dst[1] = Src[1];
            Dst[2] = Src[2];
        }
    }
    return B;
}

// The picture as a bitmap: a metafile rendered at the object's pixel size, a bitmap as is.
const platform::TBitmap* BitmapOf(const TDocObject& Object, TDecoded& D) {
    if (!D.Bitmap && D.Metafile) D.Bitmap = RenderMetafile(*D.Metafile, PixelSizeOf(Object));
    return D.Bitmap.get();
}

// The picture as an enhanced metafile: a bitmap becomes one drawing it.
const platform::TEnhMetaFile* MetafileOf(TDecoded& D) {
    if (!D.Metafile && D.Bitmap) D.Metafile = platform::BitmapToMetafile(D.Bitmap->ToDib());
    return D.Metafile.get();
}

// A bitmap written by the class registered for Extension. The bitmap is copied first, so that
// an encoder that changes the pixel format it is given (a palette for GIF) leaves the
// picture's own bitmap as it was.
std::vector<uint8_t> EncodeRaster(const platform::TBitmap& Bitmap, std::string_view Extension) {
    return platform::TPicture::SaveToBytes(Bitmap, Extension);
}

// A true-colour picture written from a copy in the smallest palette that holds its colours (a
// picture of more than 256 colours stays true colour); a palette picture as it is.
std::vector<uint8_t> EncodeInFewestBits(const platform::TBitmap& Bitmap,
                                        std::string_view Extension) {
    const auto& Reduce = FilesHooks().ReduceColorDepth;
    if (Bitmap.BitsPerPixel() <= 8 || !Reduce) return EncodeRaster(Bitmap, Extension);
    platform::TBitmap Reduced(Bitmap);
    Reduce(Reduced);
    return EncodeRaster(Reduced, Extension);
}

std::vector<uint8_t> ConvertTo(TDocObject& Object, int32_t Type) {
    if (!Object.Image) return {};
    // A JPEG picture's JPEG file is the JPEG it was inserted from, not a second compression.
    if (Type == 3 && !Object.Image->JpegData.empty()) return Object.Image->JpegData;
    TDecoded D;
    if (!Decode(*Object.Image, D)) return {};
    static constexpr std::string_view RasterExt[] = {"bmp", "", "", "jpg", "gif", "png", "tif"};
    switch (Type) {
    case 1:
        if (const platform::TEnhMetaFile* M = MetafileOf(D)) return M->Bits();
        return {};
    case 2:
        if (const platform::TEnhMetaFile* M = MetafileOf(D))
            return platform::SaveWinMetafileFile(*M);
        return {};
    case 6:
        // TIFF files are written in true colour whatever the picture holds.
        if (const platform::TBitmap* B = BitmapOf(Object, D))
            return EncodeRaster(*B, RasterExt[Type]);
        return {};
    case 0:
    case 3:
    case 4:
    case 5:
        if (const platform::TBitmap* B = BitmapOf(Object, D))
            return EncodeInFewestBits(*B, RasterExt[Type]);
        return {};
    default:
        return {};
    }
}

} // namespace

int32_t ConvertPicture(TDocObject& Object, TPictureConversion To, TMemory& Out) {
    if (const TPictureConverter& Test = FilesHooks().PictureConversion) {
        const int32_t N = Test(Object, To, Out);
        return N > 0 && N <= Out.Size ? N : 0;
    }
    std::vector<uint8_t> Bytes;
    try {
        if (To == TPictureConversion::WinMetafileBits) {
            if (!Object.Image) return 0;
            TDecoded D;
            if (!Decode(*Object.Image, D)) return 0;
            if (const platform::TEnhMetaFile* M = MetafileOf(D))
                Bytes = platform::GetWinMetaFileBits(*M, platform::MM_ANISOTROPIC);
        } else {
            // The PNG rendering is kept with the image: later writes take it as it is.
            if (Object.Image && !Object.Image->PngCopy.empty() && Object.Image->Kind == 0) {
                Bytes = Object.Image->PngCopy;
            } else {
                Bytes = ConvertTo(Object, 5);
                PngInFewestBits(Bytes);
            }
            if (Object.Image && Object.Image->Kind == 0 && Object.Image->PngCopy.empty())
                Object.Image->PngCopy = Bytes;
        }
    } catch (const std::exception&) {
        // A picture that does not decode is written in the form it has.
        return 0;
    }
    if (Bytes.empty() || Bytes.size() > size_t(INT32_MAX)) return 0;
    Out.SetSize(int32_t(Bytes.size()));
    std::memcpy(Out.Data, Bytes.data(), Bytes.size());
    return Out.Size;
}

void MakeWrittenPngCopy(TDocObjectImage& Image) {
    if (!Image.PngCopy.empty()) return;
    Image.MakePngCopy();
    PngInFewestBits(Image.PngCopy);
}

bool ConvertPictureFile(TDocObject& Picture, int32_t Type, std::vector<uint8_t>& Data) {
    Data.clear();
    try {
        Data = ConvertTo(Picture, Type);
    } catch (const std::exception&) {
        Data.clear();
    }
    return true;
}

bool UnpackedMetafileBytes(const TDocObjectImage& Image, TMemory& Out, const uint8_t*& View,
                           int32_t& Size) {
    View = nullptr;
    Size = 0;
    if (Image.Packed.empty() || Image.Packed.size() > size_t(INT32_MAX)) return false;
    if (!Image.IsCompressed) {
        View = Image.Packed.data();
        Size = int32_t(Image.Packed.size());
        return true;
    }
    z_stream Z{};
    if (inflateInit(&Z) != Z_OK) return false;
    Z.next_in = const_cast<Bytef*>(Image.Packed.data());
    Z.avail_in = uInt(Image.Packed.size());
    // The unpacked size the image records is the first guess; a stream that holds more grows
    // the buffer.
    int32_t Want = std::clamp(Image.UncompressedSize, 256, MaxUnpackedMetafile);
    Out.SetSize(Want);
    int32_t Done = 0;
    int Rc = Z_OK;
    while (Rc == Z_OK) {
        if (Done == Out.Size) {
            if (Out.Size >= MaxUnpackedMetafile) break;
            Out.SetSize(std::min(MaxUnpackedMetafile, Out.Size * 2));
        }
        Z.next_out = Out.Data + Done;
        Z.avail_out = uInt(Out.Size - Done);
        Rc = inflate(&Z, Z_NO_FLUSH);
        Done = Out.Size - int32_t(Z.avail_out);
    }
    inflateEnd(&Z);
    if (Rc != Z_STREAM_END || Done == 0) {
        Out.SetSize(0);
        return false;
    }
    Out.SetSize(Done);
    View = Out.Data;
    Size = Done;
    return true;
}

} // namespace mv
