#include "formats/images/Gif.h"

#include <algorithm>
#include <cstring>

#include "formats/images/ColorQuantizer.h"
#include "formats/images/GifCoding.h"
#include "foundation/Exceptions.h"
#include "platform/gdi/Picture.h"

namespace mv {

using platform::TBitmap;
using platform::TLogPalette;
using platform::TPaletteEntry;
using platform::TPixelFormat;
using platform::TStream;

// The bytes of a GIF file with a cursor; a read past the end raises EReadError.
class TGifReader {
public:
    explicit TGifReader(std::vector<uint8_t> Bytes) : FBytes(std::move(Bytes)) {}

    bool AtEnd() const { return FPos >= FBytes.size(); }
    size_t Left() const { return FBytes.size() - FPos; }
    uint8_t Byte() {
        if (AtEnd()) throw platform::EReadError();
        return FBytes[FPos++];
    }
    uint16_t Word() {
        const uint8_t lo = Byte();
        return uint16_t(lo | (Byte() << 8));
    }
    void Read(void* Out, size_t Count) {
        if (Count > Left()) throw platform::EReadError();
        if (Count == 0) return;
        std::memcpy(Out, FBytes.data() + FPos, Count);
        FPos += Count;
    }
    const uint8_t* Here() const { return FBytes.data() + FPos; }
    void Skip(size_t Count) { FPos += std::min(Count, Left()); }

private:
    std::vector<uint8_t> FBytes;
    size_t FPos = 0;
};

namespace {

const char* const Versions[] = {"87a", "87a", "89a"};

// 2, 4, ..., 256 entries give 1..8 bits; any other size is refused.
int BitsOfTableSize(int32_t Size) {
    for (int b = 1; b <= 8; ++b)
        if (Size == (1 << b)) return b;
    throw EAbort();
}

// The smallest b with 2^b >= Size (1..8).
int BitsFor(int32_t Size) {
    int b = 1;
    while (b < 8 && (1 << b) < Size)
        ++b;
    return b;
}

void ReadTable(TGifReader& In, TGIFColorTable& Table, int Bits) {
    Table.Count = 1 << Bits;
    for (int32_t i = 0; i < Table.Count; ++i) {
        auto& e = Table.Entries[size_t(i)];
        e.Red = In.Byte();
        e.Green = In.Byte();
        e.Blue = In.Byte();
    }
}

void ReadSubBlocks(TGifReader& In, std::vector<std::string>& Blocks) {
    for (;;) {
        const uint8_t n = In.Byte();
        if (n == 0) return;
        std::string block(n, '\0');
        In.Read(block.data(), n);
        Blocks.push_back(std::move(block));
    }
}

TExtension ReadExtension(TGifReader& In) {
    TExtension ext;
    size_t fixed = 0;
    bool blocks = true;
    switch (In.Byte()) {
    case 0xF9:
        ext.Kind = TExtension::GraphicControl;
        fixed = 6; // block size, packed, delay, transparent index, terminator
        blocks = false;
        break;
    case 0xFE:
        ext.Kind = TExtension::Comment;
        break;
    case 0x01:
        ext.Kind = TExtension::PlainText;
        fixed = 13;
        break;
    case 0xFF:
        ext.Kind = TExtension::Application;
        fixed = 12;
        break;
    default:
        throw EAbort();
    }
    ext.Fixed.resize(fixed);
    In.Read(ext.Fixed.data(), fixed);
    if (blocks) ReadSubBlocks(In, ext.Blocks);
    return ext;
}

// Whether the sub-blocks after the minimum code size byte end with the empty block.
bool EndsWithEmptyBlock(const std::vector<uint8_t>& Data) {
    size_t pos = 1;
    while (pos < Data.size()) {
        if (Data[pos] == 0) return true;
        pos += 1 + size_t(Data[pos]);
    }
    return false;
}

void PutWord(std::vector<uint8_t>& Out, uint32_t V) {
    Out.push_back(uint8_t(V));
    Out.push_back(uint8_t(V >> 8));
}

void PutTable(std::vector<uint8_t>& Out, const TGIFColorTable& Table, int Bits) {
    for (int32_t i = 0; i < (1 << Bits); ++i) {
        const auto e = i < Table.Count ? Table.Entries[size_t(i)] : TGIFColorTable::TEntry{};
        Out.push_back(e.Red), Out.push_back(e.Green), Out.push_back(e.Blue);
    }
}

} // namespace

// ---- TGIFFrame ---------------------------------------------------------------------------------

TBitmap& TGIFFrame::Bitmap() const {
    if (FBitmap) return *FBitmap;
    auto bmp = std::make_unique<TBitmap>();
    if (HasData()) {
        const TGIFItem& item = *FItem;
        // The table's bit count picks the depth; a frame without any table is refused.
        if (item.Bits < 1 || item.Bits > 8) throw EAbort();
        const int bits = item.Bits == 1 ? 1 : item.Bits <= 4 ? 4 : 8;
        platform::CheckPictureSize(item.Width, item.Height, bits);
        TLogPalette pal;
        pal.palPalEntry.assign(size_t(1) << bits, TPaletteEntry{128, 128, 128, 0});
        for (int32_t i = 0; i < item.Table.Count && i < (1 << bits); ++i) {
            const auto& e = item.Table.Entries[size_t(i)];
            pal.palPalEntry[size_t(i)] = TPaletteEntry{e.Red, e.Green, e.Blue, 0};
        }
        bmp->SetPixelFormat(bits == 1   ? TPixelFormat::pf1bit
                            : bits == 4 ? TPixelFormat::pf4bit
                                        : TPixelFormat::pf8bit);
        bmp->SetSize(item.Width, item.Height);
        bmp->SetPalette(pal);
        GifDecode(item.Data, Interlaced, item.Bits, *bmp);
    }
    FBitmap = std::move(bmp);
    return *FBitmap;
}

int32_t TGIFFrame::Width() const {
    if (FBitmap) return FBitmap->Width();
    return HasData() ? FItem->Width : 0;
}

int32_t TGIFFrame::Height() const {
    if (FBitmap) return FBitmap->Height();
    return HasData() ? FItem->Height : 0;
}

void TGIFFrame::Assign(const TGIFFrame& Source) {
    if (&Source == this) return;
    FItem = Source.FItem;
    Left = Source.Left;
    Top = Source.Top;
    Interlaced = Source.Interlaced;
    // A frame of another image cannot use this image's global table.
    LocalTable = Source.FOwner == FOwner ? Source.LocalTable : true;
    FBitmap = Source.FBitmap ? std::make_unique<TBitmap>(*Source.FBitmap) : nullptr;
    if (FOwner) FOwner->RecomputeScreenSize();
}

void TGIFFrame::Assign(const platform::TGraphic& Source) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->Assign(Source);
    FBitmap = std::move(bmp);
    FItem.reset();
    Interlaced = false;
    LocalTable = false;
    if (FOwner) FOwner->RecomputeScreenSize();
}

// ---- TGIFImage ---------------------------------------------------------------------------------

namespace {

// Whether a graphic control extension before the frame makes one of its colours transparent.
bool HasTransparentColor(const TGIFFrame& Frame) {
    for (const TExtension& Ext : Frame.Extensions())
        if (Ext.Kind == TExtension::GraphicControl && Ext.Fixed.size() >= 6)
            return (Ext.Fixed[1] & 1) != 0;
    return false;
}

} // namespace

TGIFImage::TGIFImage() : FData(std::make_shared<TGIFData>()) {
    SetTransparent(true);
}

TGIFImage::~TGIFImage() = default;

void TGIFImage::Clear() {
    FData = std::make_shared<TGIFData>();
    FFrames.clear();
    FVersion = 0;
    FCurrent = -1;
    FScreenWidth = FScreenHeight = 0;
}

void TGIFImage::LoadFromStream(TStream& Stream) {
    Clear();
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(0, Stream.Size() - Stream.Position())));
    if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    TGifReader in(std::move(bytes));

    char head[6];
    in.Read(head, 6);
    auto lower = [](char C) { return char(C >= 'A' && C <= 'Z' ? C + 32 : C); };
    if (lower(head[0]) != 'g' || lower(head[1]) != 'i' || lower(head[2]) != 'f') throw EAbort();
    std::string version{head[3], head[4], lower(head[5])};
    if (version == "87a")
        FVersion = 1;
    else if (version == "89a")
        FVersion = 2;
    else
        throw EAbort();

    FScreenWidth = in.Word();
    FScreenHeight = in.Word();
    const uint8_t packed = in.Byte();
    in.Byte(); // background index
    in.Byte(); // aspect
    if (packed & 0x80) {
        FData->Bits = (packed & 7) + 1;
        ReadTable(in, FData->Table, FData->Bits);
    }

    try {
        uint8_t sep = in.AtEnd() ? 0x3B : in.Byte();
        while (sep != 0 && sep != 0x3B && !in.AtEnd()) {
            std::vector<TExtension> pending;
            while (sep == 0x21) {
                pending.push_back(ReadExtension(in));
                sep = in.AtEnd() ? 0x3B : in.Byte();
            }
            if (sep != 0x2C) break; // extensions no image follows are dropped
            auto frame = std::make_unique<TGIFFrame>(this);
            frame->FExtensions = std::move(pending);
            ReadFrame(in, *frame);
            FFrames.push_back(std::move(frame));
            if (in.AtEnd()) break;
            sep = in.Byte();
            while (sep == 0 && !in.AtEnd())
                sep = in.Byte();
            if (sep != 0x21 && sep != 0x2C && sep != 0x3B) break;
        }
    } catch (...) {
        if (!FFrames.empty()) FCurrent = 0;
        throw;
    }

    // A loaded image is transparent when its first frame has a transparent colour (a new image
    // stays marked transparent until a file says otherwise).
    SetTransparent(!FFrames.empty() && HasTransparentColor(*FFrames[0]));
    if (!FFrames.empty()) {
        FCurrent = 0;
        try {
            FFrames[0]->Bitmap();
        } catch (...) {
            FFrames.erase(FFrames.begin());
            FCurrent = FFrames.empty() ? -1 : 0;
            throw;
        }
    }
}

void TGIFImage::ReadFrame(TGifReader& In, TGIFFrame& Frame) {
    auto item = std::make_shared<TGIFItem>();
    Frame.Left = In.Word();
    Frame.Top = In.Word();
    item->Width = In.Word();
    item->Height = In.Word();
    item->Packed = In.Byte();
    Frame.Interlaced = (item->Packed & 0x40) != 0;
    if (item->Packed & 0x80) {
        item->Bits = (item->Packed & 7) + 1;
        ReadTable(In, item->Table, item->Bits);
        Frame.LocalTable = true;
    } else if (FData->Table.Count > 0) {
        // The frame draws with the global table; its copy takes the transparent colour below.
        item->Bits = FData->Bits;
        item->Table = FData->Table;
    }

    // The minimum code size and the sub-blocks as they stand, up to the empty block; a block
    // that runs past the end of the file ends the data.
    item->Data.push_back(In.Byte());
    while (!In.AtEnd()) {
        const uint8_t n = In.Byte();
        if (n > In.Left()) break;
        item->Data.push_back(n);
        if (n == 0) break;
        item->Data.insert(item->Data.end(), In.Here(), In.Here() + n);
        In.Skip(n);
    }
    if (item->Width == 0) item->Width = uint16_t(FScreenWidth);
    if (item->Height == 0) item->Height = uint16_t(FScreenHeight);

    // Transparent pixels show white: the first control block that names an entry of the
    // table decides.
    for (const TExtension& ext : Frame.FExtensions) {
        if (ext.Kind != TExtension::GraphicControl || ext.Fixed.size() < 6) continue;
        if (!(ext.Fixed[1] & 1)) continue;
        const uint8_t index = ext.Fixed[4];
        if (index >= item->Table.Count) continue;
        item->Table.Entries[index] = {255, 255, 255};
        break;
    }
    Frame.FItem = std::move(item);
}

void TGIFImage::EncodeFrame(TGIFFrame& Frame) {
    const TBitmap& bitmap = Frame.Bitmap();
    // Palette bitmaps are written as they are, anything else reduced to 256 colours; the
    // frame's own bitmap keeps its format.
    std::unique_ptr<TBitmap> reduced;
    const TBitmap* saved = &bitmap;
    if (bitmap.BitsPerPixel() > 8) {
        reduced = ReduceTo256Colors(bitmap);
        saved = reduced.get();
    }
    std::vector<uint32_t> colors;
    CollectBitmapColors(bitmap, colors);
    int32_t size = 2;
    while (size < 256 && size < int32_t(colors.size()))
        size *= 2;
    // Pixels of a palette bitmap may use entries past that many: the table then grows to hold
    // the largest index used.
    int32_t maxIndex = 0;
    const int sbits = saved->BitsPerPixel();
    for (int32_t y = 0; y < saved->Height(); ++y) {
        const uint8_t* line = saved->ScanLine(y);
        for (int32_t x = 0; x < saved->Width(); ++x) {
            const int32_t v = sbits == 8   ? line[x]
                              : sbits == 4 ? (line[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F
                                           : (line[x >> 3] >> (7 - (x & 7))) & 1;
            maxIndex = std::max(maxIndex, v);
        }
    }
    while (size < 256 && size <= maxIndex)
        size *= 2;

    auto item = std::make_shared<TGIFItem>();
    item->Bits = BitsOfTableSize(size);
    item->Table.Count = size;
    const auto& pal = saved->Palette().palPalEntry;
    for (int32_t i = 0; i < size && size_t(i) < pal.size(); ++i)
        item->Table.Entries[size_t(i)] = {pal[size_t(i)].peRed, pal[size_t(i)].peGreen,
                                          pal[size_t(i)].peBlue};
    GifEncode(item->Data, *saved);
    item->Width = uint16_t(bitmap.Width());
    item->Height = uint16_t(bitmap.Height());
    if (FData->Table.Count == 0) {
        // A new table replaces the shared one rather than changing it under other images.
        auto data = std::make_shared<TGIFData>();
        data->Bits = item->Bits;
        data->Table = item->Table;
        FData = std::move(data);
        Frame.LocalTable = false;
    } else {
        Frame.LocalTable = true;
    }
    Frame.Interlaced = false;
    Frame.FItem = std::move(item);
}

void TGIFImage::SaveToStream(TStream& Stream) {
    for (auto& frame : FFrames)
        if (!frame->HasData()) EncodeFrame(*frame);
    RecomputeScreenSize();

    std::vector<uint8_t> out;
    const char* version = Versions[std::clamp(FVersion, 0, 2)];
    out.insert(out.end(), {'G', 'I', 'F'});
    out.insert(out.end(), version, version + 3);
    PutWord(out, uint32_t(FScreenWidth));
    PutWord(out, uint32_t(FScreenHeight));
    const int gbits = FData->Table.Count > 0 ? BitsFor(FData->Table.Count) : 0;
    out.push_back(gbits ? uint8_t(0x80 + (gbits - 1) * 16 + (gbits - 1)) : 0);
    out.push_back(0); // background index
    out.push_back(0); // aspect
    if (gbits) PutTable(out, FData->Table, gbits);

    for (const auto& frame : FFrames) {
        const TGIFItem& item = *frame->FItem;
        out.push_back(0x2C);
        PutWord(out, uint32_t(frame->Left));
        PutWord(out, uint32_t(frame->Top));
        PutWord(out, item.Width);
        PutWord(out, item.Height);
        // A frame drawn with the global table whose copy took a transparent white keeps that
        // white as a table of its own, as the extension that asked for it is not written.
        const bool differs =
            item.Table.Count != FData->Table.Count ||
            !std::equal(item.Table.Entries.begin(), item.Table.Entries.begin() + item.Table.Count,
                        FData->Table.Entries.begin());
        const bool local = item.Table.Count > 0 && (frame->LocalTable || differs);
        const int bits = local ? BitsFor(item.Table.Count) : 0;
        out.push_back(uint8_t((local ? 0x80 + (bits - 1) : 0) | (frame->Interlaced ? 0x40 : 0)));
        if (local) PutTable(out, item.Table, bits);
        out.insert(out.end(), item.Data.begin(), item.Data.end());
        // Data read from a file that ended early gets its empty block, so that the frames
        // after it are read as frames.
        if (!EndsWithEmptyBlock(item.Data)) out.push_back(0);
    }
    out.push_back(0x3B);
    Stream.WriteBuffer(out);
}

const TGIFFrame* TGIFImage::Current() const {
    if (FCurrent < 0 || FCurrent >= int(FFrames.size())) return nullptr;
    return FFrames[size_t(FCurrent)].get();
}

int32_t TGIFImage::Width() const {
    const TGIFFrame* f = Current();
    return f ? f->Width() : 0;
}

int32_t TGIFImage::Height() const {
    const TGIFFrame* f = Current();
    return f ? f->Height() : 0;
}

bool TGIFImage::Empty() const {
    const TGIFFrame* f = Current();
    return !f || (!f->HasBitmap() && !f->HasData());
}

void TGIFImage::Draw(platform::TDeviceContext& DC, const TRect& Rect) const {
    if (const TGIFFrame* f = Current()) f->Bitmap().Draw(DC, Rect);
}

void TGIFImage::Assign(const platform::TGraphic& Source) {
    if (&Source == this) return;
    if (const auto* gif = dynamic_cast<const TGIFImage*>(&Source)) {
        Clear();
        FData = gif->FData;
        FVersion = gif->FVersion;
        for (const auto& f : gif->FFrames) {
            auto frame = std::make_unique<TGIFFrame>(this);
            frame->Assign(*f);
            // A copy of a frame that used the shared global table keeps using it.
            frame->LocalTable = f->LocalTable;
            frame->FExtensions = f->FExtensions;
            FFrames.push_back(std::move(frame));
        }
        FCurrent = gif->FCurrent;
        FScreenWidth = gif->FScreenWidth;
        FScreenHeight = gif->FScreenHeight;
        return;
    }
    if (dynamic_cast<const TBitmap*>(&Source)) {
        Clear();
        Add(Source);
        return;
    }
    TGraphic::Assign(Source);
}

bool TGIFImage::AssignTo(platform::TGraphic& Dest) const {
    if (auto* gif = dynamic_cast<TGIFImage*>(&Dest)) {
        gif->Assign(*this);
        return true;
    }
    if (auto* bmp = dynamic_cast<TBitmap*>(&Dest)) {
        if (const TGIFFrame* f = Current()) {
            bmp->Assign(f->Bitmap());
        } else {
            bmp->SetPalette(TLogPalette());
            bmp->SetSize(0, 0);
        }
        return true;
    }
    return false;
}

TBitmap& TGIFImage::GetBitmap() {
    if (FFrames.empty()) Add(TBitmap());
    const int index = FCurrent >= 0 && FCurrent < int(FFrames.size()) ? FCurrent : 0;
    return FFrames[size_t(index)]->Bitmap();
}

int TGIFImage::Add(const platform::TGraphic& Graphic) {
    FFrames.push_back(std::make_unique<TGIFFrame>(this));
    FCurrent = int(FFrames.size()) - 1;
    FFrames.back()->Assign(Graphic);
    if (FVersion == 0) FVersion = 1;
    if (FFrames.size() > 1) FVersion = 2;
    return FCurrent;
}

const TLogPalette& TGIFImage::Palette() const {
    static const TLogPalette None;
    const TGIFFrame* f = Current();
    return f ? f->Bitmap().Palette() : None;
}

void TGIFImage::RecomputeScreenSize() {
    int32_t w = 0, h = 0;
    for (const auto& f : FFrames) {
        // A frame without pixels covers nothing; a reader would take its size of 0 as the
        // screen's, so it must not make the screen grow.
        if (f->Width() <= 0 || f->Height() <= 0) continue;
        w = std::max(w, f->Left + f->Width());
        h = std::max(h, f->Top + f->Height());
    }
    FScreenWidth = std::min(w, 65535);
    FScreenHeight = std::min(h, 65535);
}

namespace {
std::unique_ptr<platform::TGraphic> MakeGifImage() {
    return std::make_unique<TGIFImage>();
}
} // namespace

void RegisterGifFormat() {
    platform::TPicture::RegisterFileFormat("gif", "CompuServe GIF", &MakeGifImage);
}

void UnregisterGifFormat() {
    platform::TPicture::UnregisterFileFormat(&MakeGifImage);
}

} // namespace mv
