// The PDF document a print device context writes: pages written one at a time (each page's
// content stream compressed and freed when the page ends), the fonts of the faces the text
// used and the pictures it showed, each written once. Drawing calls come in device units
// (points, top-down); the page flips them once. Private to the drawing layer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/PdfFonts.h"

struct FT_FaceRec_;

namespace mv::platform {

// Appends numbers as the document writes them: at most three decimals, no trailing zeros.
void AppendPdfNumber(std::string& Out, double Value);

// The operators of a path (or a clip) in device units, formatted as they go.
class TPdfPath {
public:
    void MoveTo(double X, double Y);
    void LineTo(double X, double Y);
    void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3);
    void Close();
    void Rect(double X, double Y, double W, double H);
    // Appends the clip operator for the path so far ("W n" or "W* n").
    void ClipWith(bool EvenOdd);
    bool Empty() const { return FOps.empty(); }
    const std::string& Ops() const { return FOps; }
    void Clear() { FOps.clear(); }

private:
    void Point(double X, double Y);
    std::string FOps;
};

// The hash a picture is found again by: of its pixels (0xAARRGGBB, Stride bytes a row) and
// size. A match is only a candidate: the stored picture's bytes confirm it.
uint64_t PdfPictureHash(const uint8_t* Pixels, int32_t Stride, int32_t Width, int32_t Height);
using TPdfPictureHash = uint64_t (*)(const uint8_t* Pixels, int32_t Stride, int32_t Width,
                                     int32_t Height);

// A glyph shown at a device point, with the character it stands for (0: none known).
struct TPdfGlyph {
    uint32_t Id = 0;
    double X = 0, Y = 0;
    char32_t Char = 0;
};

// A line's stroking attributes; Matrix maps the path's units to device units.
struct TPdfStroke {
    double Matrix[6] = {1, 0, 0, 1, 0, 0};
    double Width = 1;
    int Cap = 0;  // 0 butt, 1 round, 2 square
    int Join = 0; // 0 miter, 1 round, 2 bevel
};

class TPdfDocument final : public TPdfObjectWriter {
public:
    // Hash finds the pictures shown again (a test gives one under which pictures collide). The
    // pixels of the pictures shown last are kept, up to KeptPictureBytes, to confirm a match
    // at once; an older picture is compared with its bytes read back from the file.
    explicit TPdfDocument(TPdfPictureHash Hash = PdfPictureHash,
                          size_t KeptPictureBytes = kKeptPictureBytes);
    ~TPdfDocument() override;
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    // Creates the file and writes its header; false when it cannot be created.
    bool Open(const std::filesystem::path& FileName, double WidthPt, double HeightPt);
    // The size of the page being started and those after it.
    void SetPageSize(double WidthPt, double HeightPt);
    double PageWidth() const { return FWidth; }
    double PageHeight() const { return FHeight; }
    // Ends the page being drawn and starts the next.
    void NewPage();
    // Writes the last page, the fonts, the page tree, the cross-reference table and the
    // trailer and closes the file; false when any write failed.
    bool Finish();

    // ---- Drawing (device units) ----
    // The clip of what follows: clip operators (empty: none). A change restores the state
    // saved at the previous clip and saves it again.
    void SetClip(std::string_view ClipOps);
    void Fill(const TPdfPath& Path, uint32_t Rgb, bool EvenOdd);
    // Path in the units Stroke.Matrix maps to device units.
    void Stroke(const TPdfPath& Path, uint32_t Rgb, const TPdfStroke& Stroke);
    // The font resource of a face (its number), or -1 when its glyphs cannot be embedded.
    int32_t FontOf(FT_FaceRec_* Face);
    // A glyph's width in thousandths of the em, as the embedded font states it.
    int32_t GlyphWidth(int32_t Font, uint32_t Glyph);
    // Glyphs of one font along one baseline; Matrix maps a glyph's em square (y up) to
    // device units, without the translation.
    void ShowGlyphs(int32_t Font, const double Matrix[4], std::span<const TPdfGlyph> Glyphs,
                    uint32_t Rgb);
    // An image of Width x Height pixels (0xAARRGGBB, premultiplied, Stride bytes a row) in
    // the device rectangle; the same picture is written to the file once.
    void DrawImage(const uint8_t* Pixels, int32_t Stride, int32_t Width, int32_t Height, double X,
                   double Y, double W, double H);

    // ---- TPdfObjectWriter ----
    int32_t NewObject() override;
    void WriteObject(int32_t Number, std::string_view Body) override;
    void WriteStream(int32_t Number, std::string_view DictEntries, std::string_view Data,
                     bool Compress = true) override;

    // The compression level of the streams (zlib's 1..9). Measured on 1,222 pages of text:
    // level 1 writes 5.8 MB, level 3 5.2 MB for about the same time, level 6 4.6 MB for a
    // quarter more time. Printing long documents is timed by users; 3 keeps it near the
    // fastest at a tenth less file.
    static constexpr int kDeflateLevel = 3;
    // Pixels of recent pictures kept: a picture shown on every page (a logo, a page-size
    // background) is confirmed by one comparison in memory, not by reading it back.
    static constexpr size_t kKeptPictureBytes = size_t(32) << 20;

private:
    struct TFont {
        FT_FaceRec_* Face = nullptr;
        int32_t Object = 0;
        bool Embeddable = false;
        std::vector<int32_t> Widths; // by glyph id, -1 until asked
        std::vector<uint8_t> Seen;   // glyph ids recorded in Use
        TPdfFontUse Use;
    };
    // Where a stream's compressed data lies in the file.
    struct TStoredStream {
        int64_t At = 0;
        size_t Size = 0;
    };
    // A picture written: its object and its colour and alpha streams (no alpha: opaque).
    struct TImage {
        int32_t Object = 0;
        TStoredStream Rgb, Alpha;
    };
    // A picture as the file holds it: colours, and alpha when some pixel is not opaque.
    struct TImagePlanes {
        std::string Rgb, Alpha;
        bool Opaque = true;
    };
    struct TImageKey {
        uint64_t Hash;
        int32_t Width, Height;
        bool operator==(const TImageKey&) const = default;
    };
    struct TImageKeyHash {
        size_t operator()(const TImageKey& K) const {
            return size_t(K.Hash ^ (uint64_t(K.Width) << 32) ^ uint64_t(K.Height));
        }
    };

    void Write(std::string_view Data);
    void BeginObject(int32_t Number);
    // Compresses Data into FDeflated; false on a compressor failure.
    bool Deflate(std::string_view Prefix, std::string_view Data);
    void SetFill(uint32_t Rgb);
    void EndPage();
    // Ends the open text object, if any.
    void EndText();
    int32_t ImageObject(const uint8_t* Pixels, int32_t Stride, int32_t Width, int32_t Height);
    static TImagePlanes SplitPlanes(const uint8_t* Pixels, int32_t Stride, int32_t Width,
                                    int32_t Height);
    bool StoredImageEquals(const TImage& Image, const TImagePlanes& Planes);
    // The kept pixels of image Index (rows packed), made the most recent; null when not kept.
    const std::string* KeptPixels(int32_t Index);
    // Keeps the pixels of image Index, dropping the least recent beyond the limit.
    void KeepPixels(int32_t Index, const uint8_t* Pixels, int32_t Stride, int32_t Width,
                    int32_t Height);
    // True when the stream stored at Stream inflates to Data, read back from the file.
    bool StoredStreamEquals(const TStoredStream& Stream, std::string_view Data);

    TPdfPictureHash FHash;
    std::FILE* FFile = nullptr;
    std::unique_ptr<char[]> FBuffer;
    bool FFailed = false;
    int64_t FOffset = 0;
    std::vector<int64_t> FOffsets{0}; // by object number; 0: not written
    TStoredStream FLastStream;        // the data of the stream written last
    int32_t FPagesObject = 0, FCatalogObject = 0;
    double FWidth = 612, FHeight = 792;
    std::vector<int32_t> FPages;

    // The page being drawn.
    std::string FContent;
    std::string FClip;
    bool FClipOpen = false;
    uint32_t FFill = 0xFFFFFFFFu; // none set
    bool FInText = false;         // a text object is open
    int32_t FTextFont = -1;       // its font
    std::vector<int32_t> FPageFonts, FPageImages;

    std::vector<TFont> FFonts;
    std::unordered_map<FT_FaceRec_*, int32_t> FFontOfFace;
    // Pictures by hash (two may share one) -> image index; their bytes are kept only in the
    // file, and read back to confirm a match.
    std::unordered_multimap<TImageKey, int32_t, TImageKeyHash> FImages;
    std::vector<TImage> FImageList; // by image index
    struct TKeptPixels {
        int32_t Index;
        std::string Pixels;
    };
    std::list<TKeptPixels> FKept; // the most recent first
    std::unordered_map<int32_t, std::list<TKeptPixels>::iterator> FKeptOf;
    size_t FKeptBytes = 0, FKeptLimit = 0;

    struct TDeflater;
    std::unique_ptr<TDeflater> FDeflater;
    std::string FDeflated;
};

} // namespace mv::platform
