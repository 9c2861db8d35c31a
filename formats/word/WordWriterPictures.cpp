// The Word 97 writer's pictures: every picture and OLE object as a picture record in "Data"
// (its image as a JPEG or PNG blip), and the bullet pictures of the lists in use as objects
// inside the "_PictureBullets" bookmark at the end of the text.
#include <algorithm>

#include "document/DocObjects.h"
#include "document/Lists.h"
#include "files/PictureConversion.h"
#include "formats/word/WordWriterState.h"

namespace mv::word {

namespace {

// Turns a document object into image bytes, wraps them in a picture record, appends that to the
// "Data" stream and leaves a special character in the text whose property holds the record's
// offset. Ordinary objects and list bullets share that path through WriteObjectOf. Bullets need
// two steps in order: one pass over Lists numbers the pictures, and a later one writes them out
// between a bookmark's start and end. The stream, the failure flag and the bookmark arrays belong
// to the TWordWriter.
bool IsPng(const std::vector<uint8_t>& B) {
    static constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return B.size() > 8 && std::equal(Signature, Signature + 8, B.begin());
}

void OptProperty(std::vector<uint8_t>& Out, uint16_t Id, uint32_t Value) {
    PutU16(Out, Id);
    PutU32(Out, Value);
}

} // namespace

// Tries the cheapest source first: stored JPEG data, then the packed form of a Kind 1 image, then
// a PNG rendering made on demand. Packing and rendering work on the object's own image, so Object
// can't be const. On false, Bytes is empty.
bool PictureImageBytes(TDocObject& Object, std::vector<uint8_t>& Bytes, bool& Jpeg) {
    Bytes.clear();
    Jpeg = false;
    TDocObjectImage* Image = Object.Image.get();
    if (!Image) return false;
    if (!Image->JpegData.empty()) {
        Bytes = Image->JpegData;
        Jpeg = true;
        return true;
    }
    if (Image->Kind == 1) {
        if (!Image->IsPacked) Image->SetPacked(true);
        if (IsPng(Image->Packed)) {
            Bytes = Image->Packed;
            return true;
        }
    }
    // A metafile (or a bitmap without its PNG form) goes as its PNG rendering.
    MakeWrittenPngCopy(*Image);
    if (!IsPng(Image->PngCopy)) return false;
    Bytes = Image->PngCopy;
    return true;
}

std::vector<uint8_t> PictureRecord(const TDocObject& Object, const std::vector<uint8_t>& Image,
                                   bool Jpeg) {
    std::vector<uint8_t> Shape;
    EncodeArtHeader({2, 75, ArtFsp, 8}, Shape);
    PutU32(Shape, 0);
    PutU32(Shape, 0x0A00);
    std::vector<uint8_t> Props;
    if (!Object.LockAspect) OptProperty(Props, 127, 0x00800000);
    OptProperty(Props, 0x4104, 1);
    OptProperty(Props, 511, 0x00080000);
    // The header's instance field carries the property count at 6 bytes apiece: 12 bytes give 2
    // with the aspect locked, 18 give 3 without.
    EncodeArtHeader({3, uint16_t(Props.size() / 6), ArtOpt, uint32_t(Props.size())}, Shape);
    Shape.insert(Shape.end(), Props.begin(), Props.end());
    EncodeArtHeader({0, 0, ArtClientAnchor, 4}, Shape);
    PutU32(Shape, 0);

    std::vector<uint8_t> Out;
    TPicf Picf;
    Picf.Width = uint16_t(std::clamp(Object.Width, 0, 0xFFFF));
    Picf.Height = uint16_t(std::clamp(Object.Height, 0, 0xFFFF));
    // Multiplied as int and clamped before narrowing, so a scale of 7000 becomes 65535 instead of
    // wrapping round.
    Picf.ScaleX = uint16_t(std::clamp(Object.ScaleX * 10, 0, 0xFFFF));
    Picf.ScaleY = uint16_t(std::clamp(Object.ScaleY * 10, 0, 0xFFFF));
    // The 25 extra bytes are the blip's 8-byte header and the 17 bytes before its image. A
    // 100-byte image gives 125 here, 117 in the blip's own header and 161 in the ArtBse header,
    // which adds its 36 fixed bytes.
    const uint32_t BlipSize = uint32_t(Image.size()) + 25;
    Picf.Size = uint32_t(PicfSize + ArtHeaderSize + Shape.size() + ArtHeaderSize + 36 + BlipSize);
    Out = EncodePicf(Picf);
    EncodeArtHeader({15, 0, ArtShapeContainer, uint32_t(Shape.size())}, Out);
    Out.insert(Out.end(), Shape.begin(), Shape.end());
    const uint8_t BlipType = Jpeg ? 5 : 6;
    EncodeArtHeader({2, BlipType, ArtBse, 36 + BlipSize}, Out);
    PutU8(Out, BlipType);
    PutU8(Out, BlipType);
    Out.insert(Out.end(), 16, 0); // identifier
    PutU16(Out, 0);               // tag
    PutU32(Out, BlipSize);
    Out.insert(Out.end(), 12, 0); // reference count, delay offset, usage, name, spare bytes
    EncodeArtHeader(
        {0, uint16_t(Jpeg ? 0x46A : 0x6E0), Jpeg ? BlipJpeg : BlipPng, uint32_t(Image.size() + 17)},
        Out);
    Out.insert(Out.end(), 17, 0); // identifier and tag byte
    Out.insert(Out.end(), Image.begin(), Image.end());
    return Out;
}

void TWordWriter::WriteObject(const TControlRecord& Record) {
    if (TDocObject* Object = ObjectOfHandle(Record.Handle())) WriteObjectOf(*Object);
}

void TWordWriter::WriteObjectOf(TDocObject& Object) {
    std::vector<uint8_t> Image;
    bool Jpeg = false;
    if (!PictureImageBytes(Object, Image, Jpeg)) return; // nothing to show: nothing written
    if (!DataStream) DataStream = Cf.CreateStream(u"Data");
    if (!DataStream) {
        Failed = true;
        return;
    }
    // Taken before the append, because the run's property must point at the record's first byte.
    const uint32_t At = uint32_t(DataStream->Size());
    const std::vector<uint8_t> Bytes = PictureRecord(Object, Image, Jpeg);
    DataStream->Seek(At);
    Write(Bytes.data(), Bytes.size(), DataStream);
    std::vector<uint8_t> Extra;
    Code32(Extra, 0x6A03, At);
    SpecialRun(1, Extra);
    Fib.Flags |= 0x0008;
}

// BulletNumbers stays parallel to Lists, with a row even for a list without pictures. If the first
// list has a picture on level 0 and the second on levels 0 and 2, their rows start 0, -1, -1 and
// 1, -1, 2.
void TWordWriter::CollectPictureBullets() {
    BulletNumbers.clear();
    Bullets.clear();
    for (const TAutoList* List : Lists) {
        std::array<int32_t, ListLevelCount> Numbers;
        Numbers.fill(-1);
        const int Levels = List->SingleLevel ? 1 : ListLevelCount;
        for (int L = 0; L < Levels; ++L)
            if (TDocObject* Picture = List->Levels[size_t(L)].PictureBullet) {
                Numbers[size_t(L)] = int32_t(Bullets.size());
                Bullets.push_back(Picture);
            }
        BulletNumbers.push_back(Numbers);
    }
}

void TWordWriter::WritePictureBullets() {
    if (Bullets.empty() || BulletsWritten) return;
    BulletsWritten = true;
    CloseRun();
    BookmarkStarts.push_back(Cp());
    Bookmarks.push_back(nullptr);
    BookmarkNames.push_back("_PictureBullets");
    // The end isn't known yet; this is the index that the push after the loop will fill.
    BookmarkEndIndex.push_back(uint16_t(BookmarkEnds.size()));
    for (TDocObject* Picture : Bullets)
        WriteObjectOf(*Picture);
    BookmarkEnds.push_back(Cp());
}

} // namespace mv::word
