/*
 * Moves a document's pictures between a decoded form in memory and packed bytes (a metafile, PNG
 * or JPEG), keeping a shared count and byte total of the decoded ones. SetPacked does both moves;
 * code that needs pixels goes through PictureAsBitmap, which unpacks first and may pack again. An
 * image enters the totals when it is decoded or added to a document already decoded, and leaves
 * them when packed or destroyed, with FCounted guarding against counting it twice. TDoc owns the
 * objects, and adding one can trigger packing or compression to stay within the limits.
 */
#include "document/PictureImages.h"

#include <zlib.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <vector>

#include "document/Doc.h"
#include "platform/base/Streams.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Picture.h"

namespace mv {

namespace {

// A metafile larger than this is not inflated (damaged bytes cannot make us allocate without
// bound).
constexpr int64_t MaxMetafileBytes = int64_t(256) << 20;

// compressBound gives the worst-case length, so the buffer suffices; compress2 then overwrites
// Size with the real length, to which the result is cut.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& Data) {
    uLongf Size = compressBound(uLong(Data.size()));
    std::vector<uint8_t> Out(Size);
    if (compress2(Out.data(), &Size, Data.data(), uLong(Data.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK)
        throw std::runtime_error("metafile does not compress");
    Out.resize(Size);
    return Out;
}

// Expected comes from stored data, so it is checked before the allocation: zero, negative or above
// 256 MiB throws. Data that inflates to more than Expected bytes makes uncompress fail; a shorter
// result is trimmed.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& Data, int32_t Expected) {
    if (Expected <= 0 || Expected > MaxMetafileBytes) throw std::runtime_error("bad metafile size");
    std::vector<uint8_t> Out(static_cast<size_t>(Expected));
    uLongf Size = uLongf(Out.size());
    if (uncompress(Out.data(), &Size, Data.data(), uLong(Data.size())) != Z_OK)
        throw std::runtime_error("metafile does not inflate");
    Out.resize(Size);
    return Out;
}

std::vector<uint8_t> SavePng(const platform::TBitmap& Bitmap) {
    if (!platform::TPicture::FindFileFormat("png")) throw std::runtime_error("no PNG format");
    return platform::TPicture::SaveToBytes(Bitmap, "png");
}

platform::TBitmap LoadRaster(const std::vector<uint8_t>& Bytes, const char* Extension) {
    if (!platform::TPicture::FindFileFormat(Extension))
        throw std::runtime_error("no picture format");
    platform::TBitmap B;
    if (std::unique_ptr<platform::TGraphic> G = platform::TPicture::LoadFromBytes(Bytes, Extension))
        B.Assign(*G);
    return B;
}

// Gives null for an empty pointer as well as for a decoded image that is not a bitmap, so callers
// need one test.
const platform::TBitmap* BitmapOf(const std::unique_ptr<TDecodedImage>& D) {
    const auto* B = dynamic_cast<const TDecodedBitmap*>(D.get());
    return B ? &B->Bitmap : nullptr;
}

} // namespace

int32_t TDecodedMetafile::Width() const {
    return Metafile ? Metafile->PixelSize().cx : 0;
}
int32_t TDecodedMetafile::Height() const {
    return Metafile ? Metafile->PixelSize().cy : 0;
}
int64_t TDecodedMetafile::ByteSize() const {
    return Metafile ? int64_t(Metafile->Bits().size()) : 0;
}

// An estimate from the pixel count, without scan-line padding; formats not named count three bytes
// a pixel. For 100 x 100 pixels: 1250 bytes at 1 bit, 5000 at 4 bits, 20000 at 16 bits, 30000 by
// default.
int64_t TDecodedBitmap::ByteSize() const {
    const int64_t N = int64_t(Bitmap.Width()) * Bitmap.Height();
    switch (Bitmap.PixelFormat()) {
    case platform::TPixelFormat::pf1bit:
        return N / 8;
    case platform::TPixelFormat::pf4bit:
        return N / 2;
    case platform::TPixelFormat::pf8bit:
        return N;
    case platform::TPixelFormat::pf15bit:
    case platform::TPixelFormat::pf16bit:
        return N * 2;
    default:
        return N * 3;
    }
}

// Created on first use and shared by the images of every document.
TPictureCache& PictureCache() {
    static TPictureCache Cache;
    return Cache;
}

// Decides whether a separate, ready-to-draw bitmap is worth keeping. A 200 x 100 bitmap shown at
// 200 x 100 with scale and zoom 100 needs none unless dimmed; at zoom 150 it does.
bool DisplayCacheWanted(TSize Display, TSize BitmapSize, int32_t ScaleX, int32_t ScaleY,
                        int32_t ZoomX, int32_t ZoomY, bool Dimmed) {
    // For a display area over the limit, or one pixel wide or high, scaling alone does not justify
    // a cache; only dimming does. The product is taken in 64 bits so that large sizes do not
    // overflow.
    if (int64_t(Display.cx) * Display.cy > MaxDisplayCachePixels || Display.cx <= 1 ||
        Display.cy <= 1)
        return Dimmed;
    return ScaleX != 100 || ScaleY != 100 || ZoomX != 100 || ZoomY != 100 ||
           BitmapSize.cx != Display.cx || BitmapSize.cy != Display.cy || Dimmed;
}

void DimBitmap(platform::TBitmap& Bitmap) {
    if (Bitmap.PixelFormat() == platform::TPixelFormat::pf24bit) {
        for (int32_t Y = 0; Y < Bitmap.Height(); ++Y) {
            uint8_t* Row = Bitmap.ScanLine(Y);
            for (int32_t X = 0; X < Bitmap.Width() * 3; ++X)
                Row[X] = DimmedByte(Row[X]);
        }
        return;
    }
    // With a palette the pixels are indexes and must stay untouched; dimming the entries dims each
    // pixel that refers to them.
    if (!Bitmap.Palette().Empty()) {
        platform::TLogPalette P = Bitmap.Palette();
        for (platform::TPaletteEntry& E : P.palPalEntry) {
            E.peRed = DimmedByte(E.peRed);
            E.peGreen = DimmedByte(E.peGreen);
            E.peBlue = DimmedByte(E.peBlue);
        }
        Bitmap.SetPalette(P);
        return;
    }
    // Other formats have neither whole-byte channels nor a palette to change, so they are
    // converted and the second call takes the 24-bit branch.
    Bitmap.SetPixelFormat(platform::TPixelFormat::pf24bit);
    DimBitmap(Bitmap);
}

// ---- TDocObjectImage --------------------------------------------------------------------------

int32_t TDocObjectImage::UpdateMemorySize() {
    const TDecodedImage* D = Kind == 0 ? Metafile.get() : Bitmap.get();
    // Clamped to fit the 32-bit field. The stored value is what RemoveFromTotals later subtracts,
    // so it has to match what was added.
    DecodedSize = D ? int32_t(std::min<int64_t>(D->ByteSize(), INT32_MAX)) : 0;
    return DecodedSize;
}

int64_t TDocObjectImage::MemorySize() const {
    int64_t Size = int64_t(sizeof(*this)) + int64_t(Packed.size()) + int64_t(PngCopy.size()) +
                   int64_t(JpegData.size()) + int64_t(CachePacked.size());
    if (!IsPacked) {
        if (Kind == 0 && Metafile) Size += Metafile->ByteSize();
        if (Kind == 1 && Bitmap) Size += int64_t(Bitmap->Width()) * Bitmap->Height();
    }
    if (Jpeg) Size += int64_t(Jpeg->Width()) * Jpeg->Height();
    if (Cache) Size += int64_t(Cache->Width()) * Cache->Height();
    return Size;
}

// Reports nothing: when packing or unpacking fails or is refused, IsPacked keeps its old value,
// and callers must look at the state afterwards.
void TDocObjectImage::SetPacked(bool Value) {
    TPictureCache& Totals = PictureCache();
    if (Value) {
        if (IsPacked) return;
        // A JPEG picture keeps its JPEG bytes as its packed form.
        if (Kind == 1 && Packed.empty() && !JpegData.empty() && !Cache) {
            // Nothing is encoded here, because unpacking falls back to JpegData when Packed is
            // empty. A picture with a display cache takes the longer path, since its cache has to
            // be saved as PNG.
            Bitmap.reset();
            Jpeg.reset();
            IsPacked = 1;
            RemoveFromTotals();
            return;
        }
        try {
            // Every form is made before anything is dropped, so a failure keeps the image as it
            // was.
            std::vector<uint8_t> NewPacked, NewCache;
            bool NewCompressed = IsCompressed;
            int32_t NewUncompressed = UncompressedSize;
            // Packed bytes survive unpacking, so a picture packed a second time reuses them
            // instead of being encoded again.
            if (Packed.empty()) {
                if (Kind == 0) {
                    const auto* M = dynamic_cast<const TDecodedMetafile*>(Metafile.get());
                    if (!M || !M->Metafile) return;
                    NewPacked = Deflate(M->Metafile->Bits());
                    NewUncompressed = int32_t(M->Metafile->Bits().size());
                    NewCompressed = true;
                } else if (const platform::TBitmap* B = BitmapOf(Bitmap)) {
                    NewPacked = SavePng(*B);
                } else {
                    return;
                }
            }
            // The stored cache is reusable only if it was made with the current dimming. If it was
            // packed dimmed and CacheDimmed is now false, it is replaced from Cache, or cleared
            // when there is no Cache.
            const bool KeepCachePacked = !CachePacked.empty() && CachePackedDimmed == CacheDimmed;
            if (const platform::TBitmap* C = BitmapOf(Cache); C && !KeepCachePacked)
                NewCache = SavePng(*C);
            if (!NewPacked.empty()) {
                Packed = std::move(NewPacked);
                IsCompressed = NewCompressed;
                UncompressedSize = NewUncompressed;
                // The new bytes come from a TEnhMetaFile, so unpacking must read them as an
                // enhanced metafile even if the picture arrived as a Windows metafile.
                if (Kind == 0) IsWinMetafile = 0;
            }
            if (Cache) {
                if (!KeepCachePacked) CachePacked = std::move(NewCache);
                CachePackedDimmed = CacheDimmed;
            } else if (!KeepCachePacked) {
                CachePacked.clear();
            }
        } catch (const std::exception&) {
            return;
        }
        Metafile.reset();
        Bitmap.reset();
        Cache.reset();
        Jpeg.reset();
        IsPacked = 1;
        RemoveFromTotals();
        return;
    }
    // Once the totals are exceeded, decoding is refused unless AllowDecoding is set; the image
    // simply stays packed.
    if (!IsPacked || (Totals.Exceeded() && !Totals.AllowDecoding)) return;
    try {
        if (Kind == 0) {
            if (Packed.empty()) return;
            const std::vector<uint8_t> Bits =
                IsCompressed ? Inflate(Packed, UncompressedSize) : Packed;
            std::unique_ptr<platform::TEnhMetaFile> M;
            if (IsWinMetafile) {
                // Windows metafile bits do not carry their own mapping mode and extents, so the
                // stored ones are passed along.
                const platform::TMetaFilePict Pict{MetafileMapMode, MetafileExtX, MetafileExtY};
                M = platform::SetWinMetaFileBits(Bits, &Pict);
            } else {
                M = platform::SetEnhMetaFileBits(Bits);
            }
            if (!M) return;
            Metafile = std::make_unique<TDecodedMetafile>(std::move(M));
        } else if (!Packed.empty()) {
            Bitmap = std::make_unique<TDecodedBitmap>(LoadRaster(Packed, "png"));
        } else if (!JpegData.empty()) {
            Bitmap = std::make_unique<TDecodedBitmap>(LoadRaster(JpegData, "jpg"));
        } else {
            return;
        }
        // Still inside the try: if the cache cannot be loaded, the decoded picture is dropped too,
        // and the image stays wholly packed.
        if (!CachePacked.empty())
            Cache = std::make_unique<TDecodedBitmap>(LoadRaster(CachePacked, "png"));
    } catch (const std::exception&) {
        Metafile.reset();
        Bitmap.reset();
        Cache.reset();
        return;
    }
    // Reached only after every part has decoded. A packed image is not in the totals, so it is
    // counted here without a check.
    IsPacked = 0;
    FCounted = true;
    ++Totals.Count;
    Totals.Bytes += UpdateMemorySize();
}

TDocObjectImage::~TDocObjectImage() {
    RemoveFromTotals();
}

// Finds the decoded picture painted least, a candidate for packing; null if there is none besides
// Except. Ties go to the later object: paint counts 3, 1, 1 give the third.
TDocObject* TDoc::LeastPaintedObject(const TDocObject* Except) {
    TDocObject* Best = nullptr;
    for (const auto& O : Objects) {
        if (O.get() == Except || !O->Image || O->Image->IsPacked) continue;
        if (!Best || O->Image->PaintCount <= Best->Image->PaintCount) Best = O.get();
    }
    return Best;
}

} // namespace mv

namespace mv {

// Does nothing for an uncounted image, so repeated calls are harmless. It subtracts the stored
// DecodedSize because SetPacked has already dropped the decoded picture by now and its size can no
// longer be measured.
void TDocObjectImage::RemoveFromTotals() {
    if (!FCounted) return;
    TPictureCache& Totals = PictureCache();
    Totals.Count = std::max(0, Totals.Count - 1);
    Totals.Bytes = std::max<int64_t>(0, Totals.Bytes - DecodedSize);
    FCounted = false;
}

// For images that were decoded without SetPacked, such as one handed to AddObject already decoded.
void TDocObjectImage::AddToTotals() {
    if (IsPacked || FCounted) return;
    TPictureCache& Totals = PictureCache();
    FCounted = true;
    ++Totals.Count;
    Totals.Bytes += UpdateMemorySize();
}

void TDocObject::GetPixelSize(TSize& Size) const {
    // Without a document, 15 twips make a pixel (1440 per inch at 96 dpi): 1500 twips give 100
    // pixels. A width of 10 gives 0, which is raised to 1 so that rendering has an area to draw
    // on.
    const int32_t W = Doc ? Doc->TwipsToScreen(Width) : Width / 15;
    const int32_t H = Doc ? Doc->TwipsToScreen(Height) : Height / 15;
    Size = {std::max(1, W), std::max(1, H)};
}

namespace {

TSize PixelSizeOf(const TDocObject& O) {
    TSize Size;
    O.GetPixelSize(Size);
    return Size;
}

// The picture as a 24-bit bitmap: a metafile rendered at the object's pixel size on white.
} // namespace

std::vector<uint8_t> EncodePicturePng(const platform::TBitmap& Bitmap) {
    return SavePng(Bitmap);
}

// Returns false if the picture could not be decoded or, for a metafile, has no Owner to supply the
// pixel size; exceptions from rendering pass to the caller.
bool PictureAsBitmap(TDocObjectImage& I, platform::TBitmap& Out) {
    const bool WasPacked = I.IsPacked;
    {
        TAllowPictureDecoding Allow;
        I.SetPacked(false);
    }
    bool Ok = false;
    if (const auto* M = dynamic_cast<const TDecodedMetafile*>(I.Metafile.get());
        M && I.Kind == 0 && I.Owner) {
        if (std::unique_ptr<platform::TGdiBitmap> G =
                platform::MetafileToBitmap(*M->Metafile, PixelSizeOf(*I.Owner))) {
            Out.SetSize(G->Width(), G->Height());
            for (int32_t Y = 0; Y < G->Height(); ++Y) {
                // Source rows are found by Stride, with the offset in 64 bits. Source pixels take
                // four bytes and destination pixels three, so the fourth byte is dropped.
                const uint8_t* Src = G->Pixels() + int64_t(Y) * G->Stride();
                uint8_t* Dst = Out.ScanLine(Y);
                for (int32_t X = 0; X < G->Width(); ++X, Src += 4, Dst += 3) {
                    Dst[0] = Src[0];
                    Dst[1] = Src[1];
                    Dst[2] = Src[2];
                }
            }
            Ok = true;
        }
    } else if (const platform::TBitmap* B = BitmapOf(I.Bitmap); B && I.Kind == 1) {
        Out = *B;
        Ok = true;
    }
    // Only an image this call unpacked is packed again, and only while the totals are exceeded;
    // otherwise it stays decoded for the next use.
    if (WasPacked && PictureCacheExceeded()) I.SetPacked(true);
    return Ok;
}

// The count is kept in ColorCount. A failure returns 0 without storing it, so the next call tries
// again.
int32_t TDocObjectImage::GetColorCount() {
    if (ColorCount > 0) return ColorCount;
    platform::TBitmap B;
    try {
        if (!PictureAsBitmap(*this, B)) return 0;
    } catch (const std::exception&) {
        return 0;
    }
    const bool Transparent = B.Transparent();
    if (B.PixelFormat() != platform::TPixelFormat::pf24bit)
        B.SetPixelFormat(platform::TPixelFormat::pf24bit);
    std::vector<uint32_t> Seen;
    Seen.reserve(512);
    // One flag for each possible 24-bit colour, so a repeated colour is recognised without
    // searching Seen.
    std::vector<bool> Mark(size_t(1) << 24, false);
    // Stops after the row that takes the count past 256, so a larger result means "more than 256"
    // and is not exact.
    for (int32_t Y = 0; Y < B.Height() && Seen.size() <= 256; ++Y) {
        const uint8_t* Row = B.ScanLine(Y);
        for (int32_t X = 0; X < B.Width(); ++X) {
            // The first byte is the lowest: bytes 10, 20, 30 (hex) give 302010.
            const uint32_t C =
                Row[3 * X] | (Row[3 * X + 1] << 8) | (uint32_t(Row[3 * X + 2]) << 16);
            if (!Mark[C]) {
                Mark[C] = true;
                Seen.push_back(C);
            }
        }
    }
    // Transparency counts as white, adding one colour unless white already occurs.
    if (Transparent && !Mark[0xFFFFFF]) Seen.push_back(0xFFFFFF);
    ColorCount = int32_t(Seen.size());
    return ColorCount;
}

// Made once, for metafiles only; after a failure the copy stays empty and a later call can try
// again.
void TDocObjectImage::MakePngCopy() {
    if (!PngCopy.empty() || Kind != 0) return;
    try {
        platform::TBitmap B;
        if (PictureAsBitmap(*this, B)) PngCopy = SavePng(B);
    } catch (const std::exception&) {
        PngCopy.clear();
    }
}

void TDoc::AddObject(std::unique_ptr<TDocObject> Object) {
    if (!Object) return;
    Object->Doc = this;
    TDocObject* O = Object.get();
    Objects.push_back(std::move(Object));
    if (!O->Image) return;
    TDocObjectImage& I = *O->Image;
    if (!I.IsPacked) {
        // Counted before the limit is tested, so that the test includes the new picture.
        I.AddToTotals();
        if (PictureCacheExceeded()) I.SetPacked(true);
    } else if (I.Kind == 0 && !I.IsCompressed && !I.Packed.empty()) {
        // The sum includes the new object, which is already in Objects, but only that object is
        // compressed. With a threshold of 1000, 700 bytes present and 400 added make 1100, so the
        // 400 are deflated and the 700 stay as they are.
        int64_t Uncompressed = 0;
        for (const auto& Other : Objects)
            if (const TDocObjectImage* X = Other->Image.get();
                X && X->IsPacked && X->Kind == 0 && !X->IsCompressed)
                Uncompressed += int64_t(X->Packed.size());
        if (Uncompressed > PictureCache().CompressThreshold) {
            try {
                std::vector<uint8_t> Z = Deflate(I.Packed);
                // The length must be taken before Packed is replaced, as Inflate needs it to size
                // its buffer.
                I.UncompressedSize = int32_t(I.Packed.size());
                I.Packed = std::move(Z);
                I.IsCompressed = 1;
            } catch (const std::exception&) {
            }
        }
    }
}

void TDoc::DeleteObject(TDocObject* Object) {
    auto It = std::find_if(Objects.begin(), Objects.end(),
                           [&](const auto& O) { return O.get() == Object; });
    if (It == Objects.end()) return;
    // Cleared before the erase, which destroys the object and would leave this pointer dangling.
    // The image's destructor then takes it out of the totals.
    if (PictureCache().LastDrawn == Object) PictureCache().LastDrawn = nullptr;
    Objects.erase(It);
}

// Copy may be prepared by the caller; its size, scale and picture data are overwritten. The
// document takes ownership, and the returned pointer is for use only.
TDocObject* TDoc::DuplicateObject(TDocObject& Object, std::unique_ptr<TDocObject> Copy) {
    if (!Copy) Copy = std::make_unique<TDocObject>(this);
    Copy->Width = Object.Width;
    Copy->Height = Object.Height;
    Copy->ScaleX = Object.ScaleX;
    Copy->ScaleY = Object.ScaleY;
    Copy->LockAspect = Object.LockAspect;
    if (TDocObjectImage* I = Object.Image.get()) {
        // Only packed data is copied, so the source is packed first and is left that way. The
        // duplicate starts packed, outside the totals, and is decoded when needed.
        I->SetPacked(true);
        if (!Copy->Image) Copy->Image = std::make_unique<TDocObjectImage>(Copy.get());
        TDocObjectImage& C = *Copy->Image;
        C.Packed = I->Packed;
        C.IsPacked = 1;
        C.DecodedSize = I->DecodedSize;
        C.MetafileMapMode = I->MetafileMapMode;
        C.MetafileExtX = I->MetafileExtX;
        C.MetafileExtY = I->MetafileExtY;
        C.IsWinMetafile = I->IsWinMetafile;
        C.IsCompressed = I->IsCompressed;
        C.UncompressedSize = I->UncompressedSize;
        C.Kind = I->Kind;
        C.JpegData = I->JpegData;
    }
    TDocObject* Result = Copy.get();
    AddObject(std::move(Copy));
    return Result;
}

} // namespace mv
