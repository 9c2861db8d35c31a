// Embedded objects: pictures and OLE objects that paragraph text refers to by picture (28)
// and OLE object (29) records. The document owns them in its object list. Records hold the
// object's handle, issued for the base class: resolve it with TDocObject (ObjectOfHandle).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Handles.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;
class TDocObject;

// A decoded picture form (metafile, bitmap, JPEG, display cache). The picture code provides
// the concrete kinds; the image owns them through this base.
class TDecodedImage {
public:
    virtual ~TDecodedImage() = default;
    virtual int32_t Width() const { return 0; }
    virtual int32_t Height() const { return 0; }
    // Bytes the decoded form takes (metafile bits, pixel memory).
    virtual int64_t ByteSize() const { return 0; }
};

// The image that shows an object: decoded (ready to draw) or packed (compressed bytes only).
class TDocObjectImage {
public:
    explicit TDocObjectImage(TDocObject* Owner);
    // A decoded image leaves the picture cache's totals.
    ~TDocObjectImage();
    TDocObjectImage(const TDocObjectImage&) = delete;
    TDocObjectImage& operator=(const TDocObjectImage&) = delete;

    int32_t ColorCount = 0; // 0 = not counted yet
    uint8_t Kind = 0;       // 0 metafile, 1 bitmap
    TDocObject* Owner = nullptr;
    std::vector<uint8_t> Packed; // compressed metafile bits or PNG bytes
    uint8_t IsPacked = 1;
    int32_t DecodedSize = 0;
    int32_t PaintCount = 0;
    std::unique_ptr<TDecodedImage> Metafile;
    std::vector<uint8_t> PngCopy;
    // Windows metafile picture record: mapping mode (8 = anisotropic) and extents.
    int32_t MetafileMapMode = 8;
    int32_t MetafileExtX = 0, MetafileExtY = 0;
    uint8_t IsWinMetafile = 0;
    uint8_t IsCompressed = 0;
    int32_t UncompressedSize = 0;
    std::unique_ptr<TDecodedImage> Bitmap;
    std::unique_ptr<TDecodedImage> Jpeg;
    std::vector<uint8_t> JpegData; // a JPEG picture's own bytes, as the file held them
    std::unique_ptr<TDecodedImage> Cache;
    std::vector<uint8_t> CachePacked;
    uint8_t CachePackedDimmed = 0;
    uint8_t CacheDimmed = 0;

    // Packs (True: keeps only compressed bytes, the metafile zlib-compressed, a bitmap and
    // the display cache as PNG) or decodes the image (False: only when the picture cache
    // allows it), keeping the picture cache's totals. A failure leaves the state as it was.
    void SetPacked(bool Value);
    // The estimate of the decoded form in bytes, kept in DecodedSize.
    int32_t UpdateMemorySize();
    // Bytes the image holds (memory statistics).
    int64_t MemorySize() const;
    // Counts an image made decoded (not through SetPacked) into the picture cache's totals.
    void AddToTotals();
    // Takes a counted decoded image out of the picture cache's totals again.
    void RemoveFromTotals();
    // Distinct colours of the picture (computed once; more than 256 stop the count after the
    // row they were found in; a transparent bitmap adds white). 0 when it does not decode.
    int32_t GetColorCount();
    // Renders a metafile picture at the object's pixel size on white into PngCopy as PNG
    // (nothing when the copy exists or the picture does not decode).
    void MakePngCopy();

private:
    bool FCounted = false; // decoded through SetPacked, so in the picture cache's totals
};

class TDocObject {
public:
    explicit TDocObject(TDoc* Doc);
    virtual ~TDocObject();
    TDocObject(const TDocObject&) = delete;
    TDocObject& operator=(const TDocObject&) = delete;

    // Bytes the object holds (memory statistics).
    virtual int64_t MemorySize() const;
    // Draws the object (called by the line painter; see TObjectPaintInfo).
    void Paint(const struct TObjectPaintInfo& Info);
    // Width and Height in unzoomed screen pixels, without the scales (at least 1 x 1).
    void GetPixelSize(TSize& Size) const;

    TDoc* Doc = nullptr;
    // The object format record: size in twips at 100 %, scale in percent, aspect lock.
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ScaleX = 100;
    int32_t ScaleY = 100;
    uint8_t LockAspect = 1;
    std::unique_ptr<TDocObjectImage> Image;
    int32_t Par = 0; // filled when the selection's objects are collected

    // The value of the record that refers to this object.
    TObjectHandle Handle() const { return FHandle.Get(); }

private:
    TScopedHandle FHandle;
};

class TDocPicture : public TDocObject {
public:
    using TDocObject::TDocObject;
};

class TDocOLEObject : public TDocObject {
public:
    using TDocObject::TDocObject;
    int64_t MemorySize() const override;

    uint8_t ObjectKind = 1;
    std::vector<uint8_t> NativeData;
    std::string ClassName;  // the server's class name, as the file gives it
    std::string ObjectName; // the object's name, as the file gives it
};

// The object format record: size in twips at 100 %, scale in percent and the aspect lock, the
// fields the object commands compare and exchange.
struct TObjectFormat {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ScaleX = 100;
    int32_t ScaleY = 100;
    uint8_t LockAspect = 1;
    friend bool operator==(const TObjectFormat&, const TObjectFormat&) = default;
};
TObjectFormat ObjectFormatOf(const TDocObject& Object);

// The records of opcode 23 (format pictures): the new formats, one per object, and the objects
// (left out: the selected ones).
struct TFormatObjectsRequest {
    std::vector<TObjectFormat> Formats;
};
struct TFormatObjectsList {
    std::vector<TDocObject*> Objects; // each with its Par filled
};

// The object a picture or OLE object record refers to (null when the handle is stale).
TDocObject* ObjectOfHandle(TObjectHandle Handle);

} // namespace mv
