// TGIFImage: a picture read from and written to GIF files (87a and 89a). An image is a list of
// frames; a frame read from a file keeps its compressed data and decodes it into a palette
// bitmap on first use, and a frame made from a bitmap is encoded only when the image is saved.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Graphic.h"

namespace mv {

class TGIFImage;
class TGifReader;

// A colour table: Count entries of red, green, blue.
struct TGIFColorTable {
    struct TEntry {
        uint8_t Red = 0, Green = 0, Blue = 0;
        friend bool operator==(const TEntry&, const TEntry&) = default;
    };
    int32_t Count = 0;
    std::array<TEntry, 256> Entries{};
};

// The global colour table of an image, shared by images assigned from each other.
struct TGIFData {
    int Bits = 0; // 1..8 when the table is not empty
    TGIFColorTable Table;
};

// The compressed pixels of a frame, shared by frames assigned from each other: the minimum
// code size byte, the data sub-blocks and the empty block, as in the file.
struct TGIFItem {
    std::vector<uint8_t> Data;
    uint16_t Width = 0, Height = 0;
    uint8_t Packed = 0; // the image descriptor's packed byte
    int Bits = 0;       // of the colour table, 1..8 (0: the frame has no table at all)
    TGIFColorTable Table;
};

// An extension block read before a frame (kept, never written back).
struct TExtension {
    enum TKind { GraphicControl, PlainText, Application, Comment };
    TKind Kind = Comment;
    std::vector<uint8_t> Fixed;      // the fixed part after the label
    std::vector<std::string> Blocks; // the data sub-blocks
};

class TGIFFrame {
public:
    explicit TGIFFrame(TGIFImage* Owner) : FOwner(Owner) {}

    // The decoded pixels, decoded from the data on first use (EAbort when the frame's colour
    // table has no valid size, EInvalidGraphic past the picture size limits).
    platform::TBitmap& Bitmap() const;
    bool HasBitmap() const { return FBitmap != nullptr; }
    bool HasData() const { return FItem && !FItem->Data.empty(); }
    // The bitmap's size, else the stored size; 0 when the frame has neither.
    int32_t Width() const;
    int32_t Height() const;

    // Shares the other frame's data and copies its position, interlace flag and bitmap.
    void Assign(const TGIFFrame& Source);
    // The picture becomes the frame's bitmap (drawn into one when it is not a bitmap).
    void Assign(const platform::TGraphic& Source);

    const TGIFItem* Item() const { return FItem.get(); }
    const std::vector<TExtension>& Extensions() const { return FExtensions; }
    int32_t Left = 0, Top = 0;
    bool Interlaced = false;
    bool LocalTable = false;

private:
    friend class TGIFImage;
    TGIFImage* FOwner;
    mutable std::unique_ptr<platform::TBitmap> FBitmap;
    std::shared_ptr<TGIFItem> FItem;
    std::vector<TExtension> FExtensions;
};

class TGIFImage : public platform::TGraphic {
public:
    TGIFImage();
    ~TGIFImage() override;
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;

    // Reads every frame and decodes the first. A wrong signature or version, an unknown
    // extension or a colour table of no valid size raise EAbort (frames read before stay);
    // a stream that ends inside a header EReadError; a frame past the picture size limits
    // EInvalidGraphic.
    void LoadFromStream(platform::TStream& Stream) override;
    // Encodes the frames made from bitmaps (without changing those bitmaps) and writes the
    // file: "87a" for one frame, "89a" for more; extensions are not written.
    void SaveToStream(platform::TStream& Stream) override;

    int32_t Width() const override;
    int32_t Height() const override;
    void SetWidth(int32_t) override {}
    void SetHeight(int32_t) override {}
    bool Empty() const override;
    void Draw(platform::TDeviceContext& DC, const TRect& Rect) const override;
    // Another GIF image: shares its data and frames; a bitmap: one frame made from it.
    void Assign(const platform::TGraphic& Source) override;
    // A GIF image copies this one; a bitmap receives the current frame's pixels.
    bool AssignTo(platform::TGraphic& Dest) const override;

    void Clear();
    // The current frame's bitmap; an image without frames first gets an empty one.
    platform::TBitmap& GetBitmap();
    // Appends a frame made from the picture and makes it current; returns its index.
    int Add(const platform::TGraphic& Graphic);
    const platform::TLogPalette& Palette() const;

    int FrameCount() const { return int(FFrames.size()); }
    TGIFFrame& Frame(int Index) { return *FFrames.at(size_t(Index)); }
    const TGIFFrame& Frame(int Index) const { return *FFrames.at(size_t(Index)); }
    int CurrentFrame() const { return FCurrent; }
    void SetCurrentFrame(int Index) { FCurrent = Index; }
    // 0 none, 1 "87a", 2 "89a".
    int Version() const { return FVersion; }
    int32_t ScreenWidth() const { return FScreenWidth; }
    int32_t ScreenHeight() const { return FScreenHeight; }
    const TGIFData& Data() const { return *FData; }
    // Grows the logical screen to cover every frame.
    void RecomputeScreenSize();

private:
    friend class TGIFFrame;
    void ReadFrame(TGifReader& In, TGIFFrame& Frame);
    void EncodeFrame(TGIFFrame& Frame);
    const TGIFFrame* Current() const;

    std::shared_ptr<TGIFData> FData;
    int FVersion = 0;
    std::vector<std::unique_ptr<TGIFFrame>> FFrames;
    int FCurrent = -1;
    int32_t FScreenWidth = 0, FScreenHeight = 0;
};

// Registers "gif" with the picture-format registry (called by the start-up root), and undoes it.
void RegisterGifFormat();
void UnregisterGifFormat();

} // namespace mv
