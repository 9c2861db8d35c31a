// The Word reader's pictures: inline pictures (a picture record in "Data", holding a
// metafile or an OfficeArt shape with its blip) and drawn objects (an anchor in the story's
// FSPA table whose shape the drawing group names, with its blip in the blip store). Every
// record is walked within the bytes of its container; a picture that cannot be found or
// read is left out and the text goes on.
#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Par.h"
#include "files/InsertPicture.h"
#include "files/LoadState.h"
#include "formats/word/WordReaderState.h"

namespace mv::word {

namespace {

// Turns picture records into TDocPicture objects of the document, each marked in the text by a
// picture record and one picture character. An inline picture is cut from Data at the run's
// picture location; its body is a bare metafile, stored directly, or OfficeArt records whose blip
// goes to InsertBlip. A drawn object starts from its story position instead and goes through the
// anchor's shape id and a blip number to the same InsertBlip. A picture joins the document only
// once its bytes are taken over, so an early return leaves no record or character in the text.
constexpr uint32_t BseSize = 36, MetafileHeaderSize = 34, UidSize = 16;
// Walks of nested OfficeArt containers go no deeper than this.
constexpr int MaxArtDepth = 16;
// Sixteen tries lower the shape id by at most 15 * 1,024 = 15,360.
constexpr int MaxShapeTries = 16;

// Tenths of a percent become whole percent, cut off rather than rounded and held within 1 to 1000:
// 755 gives 75, 0 gives 1 and 20000 gives 1000.
int32_t ClampScale(int32_t Tenths) {
    return std::clamp(Tenths / 10, 1, 1000);
}

// The blip record that follows a BSE at Pos (its name after the 36 bytes); empty when none.
TBytes BlipAfterBse(TBytes B, size_t Pos, const TArtHeader& Bse) {
    const size_t Content = Pos + ArtHeaderSize;
    // Byte 33 is read next, so a BSE shorter than its fixed part has to be turned away first.
    if (Bse.Length < BseSize) return {};
    const uint8_t NameBytes = B[Content + 33];
    // The name lies between the fixed part and the blip: with 10 bytes of name the blip starts 46
    // bytes into the content.
    const size_t Blip = Content + BseSize + NameBytes;
    TArtHeader H;
    if (!DecodeArtHeader(B, Blip, H)) return {};
    // The span keeps the blip's own header, because InsertBlip decodes it again at offset 0.
    return B.subspan(Blip, ArtHeaderSize + H.Length);
}

// Whether a drawing group or drawing container starts at Pos.
bool IsTopContainer(TBytes Dgg, size_t Pos) {
    TArtHeader H;
    return DecodeArtHeader(Dgg, Pos, H) && H.Version == 0x0F &&
           (H.Type == ArtDggContainer || H.Type == ArtDgContainer);
}

} // namespace

// Width and Height are raised to at least 1 when stored, but the scales are taken as given, so the
// caller clamps them. False means that neither a picture record nor a character was written.
bool TWordReader::InsertBlip(TBytes Blip, int32_t Width, int32_t Height, int32_t ScaleX,
                             int32_t ScaleY, bool KeepAspect) {
    TArtHeader H;
    if (!DecodeArtHeader(Blip, 0, H)) return false;
    const TBytes Content = Blip.subspan(ArtHeaderSize, H.Length);
    auto Picture = std::make_unique<TDocPicture>(&Doc);
    Picture->Image = std::make_unique<TDocObjectImage>(Picture.get());
    TDocObjectImage& Image = *Picture->Image;
    Image.IsPacked = 1;
    // A blip carries one 16-byte identifier when its instance has the value passed in and two
    // otherwise, so the data starts 16 or 32 bytes in.
    const auto Uids = [&](uint16_t OneUidInstance) -> size_t {
        return (H.Instance == OneUidInstance ? 1 : 2) * UidSize;
    };
    switch (H.Type) {
    case BlipEmf:
    case BlipWmf: {
        const size_t Skip = Uids(H.Type == BlipEmf ? 0x3D4 : 0x216);
        if (Content.size() < Skip + MetafileHeaderSize) return false;
        const TBytes Header = Content.subspan(Skip, MetafileHeaderSize);
        Image.Kind = 0;
        Image.MetafileMapMode = 8;
        // The extents are the size the caller wants, not the one in the blip's metafile header.
        Image.MetafileExtX = Width;
        Image.MetafileExtY = Height;
        Image.IsWinMetafile = H.Type == BlipWmf ? 1 : 0;
        // Header byte 32 is 0 for compressed bytes, so the flag is turned round here.
        Image.IsCompressed = Header[32] == 0 ? 1 : 0;
        Image.UncompressedSize = int32_t(U32At(Header, 0));
        const TBytes Bytes = Content.subspan(Skip + MetafileHeaderSize);
        Image.Packed.assign(Bytes.begin(), Bytes.end());
        // The size from the header counts for compressed bytes only; others give their own length.
        if (!Image.IsCompressed) Image.UncompressedSize = int32_t(Image.Packed.size());
        break;
    }
    case BlipJpeg:
    case BlipPng: {
        // One more byte stands between the identifiers and the image. JPEG has two instances with
        // a single identifier, 0x46A and 0x6E2, which skip 17 bytes; its other instances skip 33.
        const size_t Skip =
            Uids(H.Type == BlipJpeg ? (H.Instance == 0x6E2 ? 0x6E2 : 0x46A) : 0x6E0) + 1;
        if (Content.size() <= Skip) return false;
        const TBytes Bytes = Content.subspan(Skip);
        Image.Kind = 1;
        if (H.Type == BlipJpeg) {
            // The JPEG itself is kept (the picture code makes its PNG form when it draws), but
            // only one that decodes: a damaged one leaves no picture that could not be shown.
            if (!LoadPictureBytesAs(Doc, *Picture, pkJpeg,
                                    std::vector<uint8_t>(Bytes.begin(), Bytes.end())))
                return false;
        } else {
            // PNG bytes are stored as they come, without the test decoding a JPEG goes through.
            Image.Packed.assign(Bytes.begin(), Bytes.end());
            Image.UncompressedSize = int32_t(Image.Packed.size());
        }
        Picture->LockAspect = KeepAspect ? 1 : 0;
        break;
    }
    case BlipDib: {
        // A device-independent bitmap: given its file header, it loads as a bitmap picture.
        const size_t Skip = Uids(0x7A8) + 1;
        // The header fields read below reach byte 36 of the bitmap, within the 40 asked for here.
        if (Content.size() <= Skip + 40) return false;
        const TBytes Dib = Content.subspan(Skip);
        const uint32_t HeaderSize = U32At(Dib, 0), ClrUsed = U32At(Dib, 32);
        const uint16_t BitCount = U16At(Dib, 14);
        const uint32_t Compression = U32At(Dib, 16);
        // The colour count is the header's own, else two to the power of the bit depth up to 8
        // bits, else none. At 4 bytes a colour, a 4-bit bitmap without a count has 16 * 4 = 64
        // bytes of palette.
        uint64_t Palette = ClrUsed ? ClrUsed : (BitCount <= 8 ? (1u << BitCount) : 0);
        Palette *= 4;
        if (HeaderSize == 40 && (Compression == 3 || Compression == 6)) Palette += 12;
        // The offset of the pixels in the finished file, 14 being the BMP file header: 14 + 40 +
        // 1024 = 1078 for an 8-bit bitmap without a colour count. The sum is in 64 bits so that a
        // huge count cannot wrap round and pass the check below.
        const uint64_t Bits = 14 + uint64_t(HeaderSize) + Palette;
        if (HeaderSize < 12 || Bits > 14 + Dib.size()) return false;
        // The file header is the signature, the file size, four reserved bytes and the pixel
        // offset; the bitmap follows unchanged.
        std::vector<uint8_t> Bmp = {'B', 'M'};
        PutU32(Bmp, uint32_t(14 + Dib.size()));
        PutU32(Bmp, 0);
        PutU32(Bmp, uint32_t(Bits));
        Bmp.insert(Bmp.end(), Dib.begin(), Dib.end());
        if (!LoadPictureBytesAs(Doc, *Picture, pkBmp, Bmp)) return false;
        Picture->LockAspect = KeepAspect ? 1 : 0;
        break;
    }
    default:
        return false;
    }
    Picture->Width = std::max(1, Width);
    Picture->Height = std::max(1, Height);
    Picture->ScaleX = ScaleX;
    Picture->ScaleY = ScaleY;
    // Taken before the move, since the handle is still needed when the document owns the picture.
    TDocPicture* Added = Picture.get();
    Doc.Objects.push_back(std::move(Picture));
    PutRecord(rcPicture, int32_t(Added->Handle()));
    State.CurPar->Chars.AppendByte(PictureCharByte);
    return true;
}

// The location is the run field that code 0x6A03 sets; its start value of -1 means that the run
// names no picture.
void TWordReader::ReadInlinePicture(uint32_t /*Cp*/) {
    const int32_t Location = Run[rfPicture];
    if (Location < 0) return;
    TPicf Picf;
    if (!DecodePicf(Data, size_t(uint32_t(Location)), Picf)) return;
    int32_t ScaleX = Picf.ScaleX, ScaleY = Picf.ScaleY;
    // A scale set on the reader goes before the one in the record; 0 stands for none set.
    if (PictureScaleX) ScaleX = PictureScaleX;
    if (PictureScaleY) ScaleY = PictureScaleY;
    const int32_t Width = std::max<int32_t>(1, Picf.Width);
    const int32_t Height = std::max<int32_t>(1, Picf.Height);
    // Size counts from the start of the record, so the body is what remains after the header. A
    // header longer than the record, or a record running past Data, gives no picture.
    const size_t Start = size_t(uint32_t(Location)) + Picf.HeaderSize;
    const size_t End = size_t(uint32_t(Location)) + Picf.Size;
    if (Start > End || End > Data.size()) return;
    const TBytes Body = TBytes(Data).subspan(Start, End - Start);
    if (Picf.MappingMode == 98 || Picf.MappingMode == 99) return;
    if (Picf.HasMetafile()) {
        auto Picture = std::make_unique<TDocPicture>(&Doc);
        Picture->Image = std::make_unique<TDocObjectImage>(Picture.get());
        TDocObjectImage& Image = *Picture->Image;
        Image.Kind = 0;
        Image.MetafileMapMode = Picf.MappingMode;
        Image.MetafileExtX = Picf.ExtentX;
        Image.MetafileExtY = Picf.ExtentY;
        Image.IsWinMetafile = 1;
        Image.IsCompressed = 0;
        Image.IsPacked = 1;
        // The body is the metafile itself, without blip header or compression, and its mapping
        // mode and extents come from the record.
        Image.Packed.assign(Body.begin(), Body.end());
        Image.UncompressedSize = int32_t(Image.Packed.size());
        Picture->Width = Width;
        Picture->Height = Height;
        Picture->ScaleX = ClampScale(ScaleX);
        Picture->ScaleY = ClampScale(ScaleY);
        TDocPicture* Added = Picture.get();
        Doc.Objects.push_back(std::move(Picture));
        PutRecord(rcPicture, int32_t(Added->Handle()));
        State.CurPar->Chars.AppendByte(PictureCharByte);
        return;
    }
    if (!W97) return;
    // OfficeArt records: the shape's properties, then the BSE with the blip.
    bool KeepAspect = true;
    size_t Pos = 0;
    // At most 64 records are looked at. Shape containers are passed over once their aspect
    // property is noted, and the first record of another type ends the walk, BSE or not.
    for (int Guard = 0; Guard < 64; ++Guard) {
        TArtHeader H;
        if (!DecodeArtHeader(Body, Pos, H)) return;
        if (H.Type == ArtShapeContainer) {
            size_t In = Pos + ArtHeaderSize;
            const size_t InEnd = In + H.Length;
            TArtHeader C;
            while (In < InEnd && DecodeArtHeader(Body, In, C)) {
                if (C.Type == ArtOpt) {
                    const size_t N = C.Instance;
                    const size_t P0 = In + ArtHeaderSize;
                    // A property is a 2-byte number and a 4-byte value. The count in the instance
                    // is held against the record's length, so 18 bytes yield at most 3 properties
                    // whatever the count says.
                    for (size_t K = 0; K < N && P0 + 6 * K + 6 <= In + ArtHeaderSize + C.Length;
                         ++K) {
                        const uint16_t Id = U16At(Body, P0 + 6 * K) & 0x3FFF;
                        const uint32_t V = U32At(Body, P0 + 6 * K + 2);
                        // The aspect lock stays on unless property 127 is there with bit 0x80
                        // clear.
                        if (Id == 127 && !(V & 0x80)) KeepAspect = false;
                    }
                    break;
                }
                In += ArtHeaderSize + C.Length;
            }
            Pos += ArtHeaderSize + H.Length;
            continue;
        }
        if (H.Type == ArtBse) {
            const TBytes Blip = BlipAfterBse(Body, Pos, H);
            if (!Blip.empty())
                InsertBlip(Blip, Width, Height, ClampScale(ScaleX), ClampScale(ScaleY), KeepAspect);
        }
        return;
    }
}

void TWordReader::ReadDrawnObject(uint32_t StoryCp) {
    TPlc Spa;
    // Anchors of the header story have a table of their own; the other stories look in the main
    // text's.
    const TFibTable T = CurStory == 2 ? TFibTable::PlcspaHdr : TFibTable::PlcspaMom;
    if (!DecodePlc(FibTableBytes(Table, Fib.Table(T)), FspaSize, Spa)) return;
    TFspa Fspa;
    bool Found = false;
    for (size_t I = 0; I < Spa.Count(); ++I)
        if (Spa.Positions[I] == StoryCp && DecodeFspa(Spa.Element(I), Fspa)) {
            Found = true;
            break;
        }
    if (!Found || Fspa.Spid == 0) return;
    const int32_t Width = std::max(1, Fspa.Right - Fspa.Left);
    const int32_t Height = std::max(1, Fspa.Bottom - Fspa.Top);
    const TBytes Dgg = FibTableBytes(Table, Fib.Table(TFibTable::DggInfo));
    if (Dgg.empty()) return;

    // The blip store and the shape's blip number.
    std::vector<size_t> Bses; // offsets of the BSE records
    // Called with 0 it collects the BSE offsets; called with a shape id it returns an index into
    // them, or -1. The collecting call has to come first, as blip numbers are checked against
    // Bses.
    const auto FindBlip = [&](uint32_t Spid) -> int64_t {
        int64_t Selected = -1;
        // Stays set from the wanted shape's FSP record until the next FSP, and so picks out the
        // property records that belong to that shape.
        bool Wanted = false;
        const auto Walk = [&](auto&& Self, size_t From, size_t To, int Depth) -> void {
            size_t Pos = From;
            TArtHeader H;
            while (Pos < To && Selected < 0) {
                // Each drawing of the group (main text, headers) follows its one-byte label.
                if (Depth == 0 && !IsTopContainer(Dgg, Pos) && IsTopContainer(Dgg, Pos + 1))
                    ++Pos;
                if (!DecodeArtHeader(Dgg, Pos, H)) break;
                const size_t In = Pos + ArtHeaderSize, Next = In + H.Length;
                // A container at the depth limit is stepped over like an unknown record, so deep
                // nesting cannot exhaust the stack.
                if (Depth < MaxArtDepth &&
                    (H.Type == ArtDggContainer || H.Type == ArtDgContainer ||
                     H.Type == ArtGroupContainer || H.Type == ArtShapeContainer ||
                     H.Type == ArtBlipStore)) {
                    Self(Self, In, Next, Depth + 1);
                } else if (H.Type == ArtBse) {
                    if (Spid == 0) Bses.push_back(Pos);
                } else if (H.Type == ArtFsp) {
                    Wanted = U32At(Dgg, In) == Spid;
                } else if (H.Type == ArtOpt && Wanted) {
                    for (size_t K = 0; K < H.Instance && In + 6 * K + 6 <= Next; ++K) {
                        const uint16_t Id = U16At(Dgg, In + 6 * K);
                        const uint32_t V = U32At(Dgg, In + 6 * K + 2);
                        // Flag 0x4000 marks the value as a blip number. These count from 1, so 3
                        // selects index 2, and 0 selects nothing.
                        if ((Id & 0x4000) && V >= 1 && V <= Bses.size()) {
                            Selected = int64_t(V) - 1;
                            break;
                        }
                    }
                }
                Pos = Next;
            }
        };
        Walk(Walk, 0, Dgg.size(), 0);
        return Selected;
    };
    FindBlip(0); // collects the store
    if (Bses.empty()) return;
    int64_t Selected = -1;
    // Shapes of later drawings are numbered on by 1,024 a drawing; a few drawings back are
    // tried (each try walks the whole drawing group).
    uint32_t Spid = Fspa.Spid;
    for (int Try = 0; Try < MaxShapeTries && Selected < 0; ++Try, Spid -= 1024) {
        Selected = FindBlip(Spid);
        // Below 2,049 another step would fall under 1,025, so the tries end: id 5000 is followed
        // by 3976, 2952 and 1928.
        if (Spid < 1025 + 1024) break;
    }
    if (Selected < 0) return;
    const size_t Pos = Bses[size_t(Selected)];
    TArtHeader H;
    if (!DecodeArtHeader(Dgg, Pos, H) || H.Length < BseSize) return;
    const size_t In = Pos + ArtHeaderSize;
    TBytes Blip = BlipAfterBse(Dgg, Pos, H);
    const uint32_t Delay = U32At(Dgg, In + 28), Size = U32At(Dgg, In + 20);
    // A blip held in the main stream goes before one that follows the BSE, provided all its bytes
    // are there. An offset of 0xFFFFFFFF is negative as a signed number and keeps the one after
    // the BSE.
    if (int32_t(Delay) > 0 && HasBytes(WordDoc, Delay, Size) && Size >= ArtHeaderSize)
        Blip = TBytes(WordDoc).subspan(Delay, Size);
    if (!Blip.empty()) InsertBlip(Blip, Width, Height, 100, 100, true);
}

} // namespace mv::word
