/*
 * Turns picture files or bytes into picture objects of a document and, on request, types them at
 * the caret or into the selected ranges as one operation. An unknown kind is settled from the
 * content, then from the file name, and the other kinds are tried when that one fails. Metafiles
 * and transparent GIFs end up as metafile bits, JPEGs as their own bytes and other rasters as PNG,
 * with the size in twips. The object joins the document first; the text then refers to it through
 * a control record with its handle.
 */
#include "files/InsertPicture.h"

#include <algorithm>
#include <array>
#include <memory>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "files/Hooks.h"
#include "files/InsertFile.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Streams.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Picture.h"

namespace mv {

namespace {

constexpr uint8_t PicKindInsertPicture = 17;
constexpr uint8_t PicKindInsertClip = 58;
// Picture files larger than this are not read.
constexpr int64_t MaxPictureFileBytes = int64_t(256) << 20;

// The registry extension of each picture kind.
constexpr std::array<const char*, 10> PictureKindExtensions = {"bmp", "emf", "wmf", "jpg", "gif",
                                                               "png", "tif", "pcd", "pcx", "tga"};

// The bytes as a picture of the class registered for the extension; null when they are none.
std::unique_ptr<platform::TGraphic> PicDecodeByExtension(std::span<const uint8_t> Bytes,
                                                         const char* Extension) {
    std::unique_ptr<platform::TGraphic> G = platform::TPicture::LoadFromBytes(Bytes, Extension);
    // A picture without width or height counts as not decoded, so PicLoadBytes goes on to the next
    // kind.
    if (!G || G->Width() <= 0 || G->Height() <= 0) return nullptr;
    return G;
}

bool PicReadFile(const std::string& FileName, std::vector<uint8_t>& Bytes) {
    try {
        const int64_t Size = GetFileSizeByName(FileName);
        // The size is checked before reading, so an oversized file never reaches memory. The limit
        // itself, 268,435,456 bytes, still passes; an empty file does not.
        if (Size <= 0 || Size > MaxPictureFileBytes) return false;
        platform::TMemoryStream Stream;
        Stream.LoadFromFile(FileName);
        Bytes = std::move(Stream.Bytes());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The bitmap stored with the smallest palette that holds its colours, through the files
// hooks' reduction; true when that changed its depth (unset: the bitmap stays as it is).
bool PicReduceColorDepth(platform::TBitmap& Bitmap) {
    const auto& Reduce = FilesHooks().ReduceColorDepth;
    if (!Reduce) return false;
    const platform::TPixelFormat Before = Bitmap.PixelFormat();
    Reduce(Bitmap);
    // The hook returns nothing, so the change is read off the pixel format.
    return Bitmap.PixelFormat() != Before;
}

// True when PNG bytes carry transparency (an alpha channel or a transparency chunk), which a
// re-encoded copy of the decoded picture would lose.
bool PicPngHasTransparency(const std::vector<uint8_t>& Bytes) {
    // Byte 25 is the PNG colour type: 8 bytes of signature, 8 of chunk length and name, 8 of width
    // and height and 1 of bit depth come before it. Its bit 4 marks alpha (types 4 and 6). Data
    // too short to tell counts as transparent and is therefore left alone.
    if (Bytes.size() < 26 || (Bytes[25] & 4)) return true;
    static constexpr char Chunk[] = "tRNS";
    // The search covers all the bytes, not just chunk headers. A chance match in the compressed
    // data only means that the picture keeps its original bytes. Chunk + 4 leaves out the closing
    // zero.
    return std::search(Bytes.begin(), Bytes.end(), Chunk, Chunk + 4) != Bytes.end();
}

// The picture's bytes in PNG form; empty when there is no PNG class or it wrote nothing.
std::vector<uint8_t> PicEncodePng(const platform::TGraphic& Picture) {
    const platform::TGraphicFactory Png = platform::TPicture::FindFileFormat("png");
    if (!Png) return {};
    std::unique_ptr<platform::TGraphic> P = Png();
    P->Assign(Picture);
    // The reduction changes the PNG object in place, so it has to come before the save.
    if (auto* B = dynamic_cast<platform::TBitmap*>(P.get())) PicReduceColorDepth(*B);
    platform::TMemoryStream Out;
    P->SaveToStream(Out);
    return std::move(Out.Bytes());
}

// PNG bytes stored again when fewer bits a pixel hold their colours (Decoded: the bytes
// decoded); left as they are with transparency, which the stored-again copy would lose.
void PicPngInFewestBits(std::vector<uint8_t>& Bytes, const platform::TGraphic& Decoded) {
    const auto* B = dynamic_cast<const platform::TBitmap*>(&Decoded);
    if (!B || !FilesHooks().ReduceColorDepth || PicPngHasTransparency(Bytes)) return;
    // The decoded picture is const and its caller still reads its size, so a copy is reduced.
    platform::TBitmap Reduced(*B);
    // At an unchanged depth the original bytes stay, which spares a needless re-encoding.
    if (!PicReduceColorDepth(Reduced)) return;
    std::vector<uint8_t> Png = PicEncodePng(Reduced);
    if (!Png.empty()) Bytes = std::move(Png);
}

// A transparent GIF is kept as a metafile holding its bitmap (transparent pixels show white).
bool PicGifAsMetafile(TDoc& Doc, TDocPicture& Picture, const platform::TGraphic& Gif) {
    platform::TBitmap B;
    B.Assign(Gif);
    if (B.Empty()) return false;
    TColor Key = clNone;
    if (B.Transparent()) {
        Key = B.TransparentColor();
        // Without an explicit colour the bottom left pixel gives the transparent one: (0, 31) in a
        // picture 32 pixels high. The check for an empty bitmap above ensures that this pixel
        // exists.
        if (Key == clDefault) Key = B.GetPixel(0, B.Height() - 1);
    }
    std::unique_ptr<platform::TEnhMetaFile> Meta = platform::BitmapToMetafile(B.ToDib(), Key);
    if (!Meta) return false;
    const auto Px = Meta->PixelSize();
    TDocObjectImage& Image = *Picture.Image;
    Image.Kind = 0;
    Image.IsWinMetafile = 0;
    Image.Packed = Meta->Bits();
    Picture.Width = std::max(1, Doc.ScreenToTwips(Px.cx));
    Picture.Height = std::max(1, Doc.ScreenToTwips(Px.cy));
    return !Image.Packed.empty();
}

bool PicLoadBytes(TDoc& Doc, TDocPicture& Picture, uint8_t Kind,
                  const std::vector<uint8_t>& Bytes) {
    // The expected kind goes first, then the rest in the order of the extension table, so a PNG
    // passed in as pkJpeg can still load.
    if (LoadPictureBytesAs(Doc, Picture, Kind, Bytes)) return true;
    for (uint8_t K = 0; K < PictureKindExtensions.size(); ++K)
        if (K != Kind && LoadPictureBytesAs(Doc, Picture, K, Bytes)) return true;
    return false;
}

// A copy of a picture for another range: the same size, scales and packed image, and still a
// picture.
TDocPicture* PicDuplicate(TDoc& Doc, TDocPicture& Picture) {
    return static_cast<TDocPicture*>(
        Doc.DuplicateObject(Picture, std::make_unique<TDocPicture>(&Doc)));
}

} // namespace

uint8_t PictureKindFromContent(std::span<const uint8_t> B) {
    // Ten bytes cover the highest index read below, B[9].
    if (B.size() < 10) return pkDetect;
    static constexpr uint8_t PngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (std::equal(PngSignature, PngSignature + 8, B.begin())) return pkPng;
    if (B[0] == 'G' && B[1] == 'I' && B[2] == 'F') return pkGif;
    // Only JPEGs with a JFIF header are recognised here. One that begins with an Exif block gives
    // pkDetect, and the callers then go by the file name.
    if (B[6] == 'J' && B[7] == 'F' && B[8] == 'I' && B[9] == 'F') return pkJpeg;
    return pkDetect;
}

void PngInFewestBits(std::vector<uint8_t>& Bytes) {
    try {
        // Bytes is replaced only in the last step, by a move, so an exception on the way leaves it
        // as it was.
        if (const std::unique_ptr<platform::TGraphic> G = PicDecodeByExtension(Bytes, "png"))
            PicPngInFewestBits(Bytes, *G);
    } catch (const std::exception&) {
    }
}

bool LoadPictureBytesAs(TDoc& Doc, TDocPicture& Picture, uint8_t Kind,
                        const std::vector<uint8_t>& Bytes) {
    // The kind is the index into PictureKindExtensions, so anything from 10 up has no class to
    // decode it.
    if (Kind >= PictureKindExtensions.size()) return false;
    // The image object is reused when several kinds are tried on one picture, which is why failed
    // attempts below empty its buffers.
    if (!Picture.Image) Picture.Image = std::make_unique<TDocObjectImage>(&Picture);
    TDocObjectImage& Image = *Picture.Image;
    try {
        if (Kind == pkEmf || Kind == pkWmf) {
            // One loader serves both metafile kinds, so it is this test that holds the bytes to
            // the kind asked for.
            if (Kind == pkEmf ? !platform::IsEnhMetaFileBits(Bytes)
                              : !platform::IsWinMetaFileBits(Bytes))
                return false;
            std::unique_ptr<platform::TEnhMetaFile> Meta = platform::LoadMetafileBits(Bytes);
            if (!Meta) return false;
            const auto Px = Meta->PixelSize();
            // Kind 0 marks a metafile and 1 a raster picture. A Windows metafile is held as an
            // enhanced one after loading, hence IsWinMetafile is 0 for both.
            Image.Kind = 0;
            Image.IsWinMetafile = 0;
            Image.Packed = Meta->Bits();
            Picture.Width = std::max(1, Doc.ScreenToTwips(Px.cx));
            Picture.Height = std::max(1, Doc.ScreenToTwips(Px.cy));
        } else {
            std::unique_ptr<platform::TGraphic> G =
                PicDecodeByExtension(Bytes, PictureKindExtensions[Kind]);
            if (!G) return false;
            // PicGifAsMetafile has already set the kind, the bits and the size, so this branch
            // fills in the packing fields itself and returns before the raster code could
            // overwrite them.
            if (Kind == pkGif && G->Transparent()) {
                if (!PicGifAsMetafile(Doc, Picture, *G)) {
                    Image.Packed.clear();
                    return false;
                }
                Image.IsPacked = 1;
                Image.IsCompressed = 0;
                Image.UncompressedSize = int32_t(Image.Packed.size());
                return true;
            }
            Image.Kind = 1;
            if (Kind == pkPng) {
                Image.Packed = Bytes;
                // The decoded picture is passed along so that the bytes need not be decoded twice.
                PicPngInFewestBits(Image.Packed, *G);
            } else if (Kind == pkJpeg) {
                // The JPEG itself is kept, as the readers keep it.
                Image.JpegData = Bytes;
            } else {
                // Every other raster picture is kept in PNG form, with the smallest palette
                // that holds its colours.
                Image.Packed = PicEncodePng(*G);
                if (Image.Packed.empty()) return false;
            }
            // At least 1 twip is kept, so that no picture ends up with a zero dimension.
            Picture.Width = std::max(1, Doc.ScreenToTwips(G->Width()));
            Picture.Height = std::max(1, Doc.ScreenToTwips(G->Height()));
        }
    } catch (const std::exception&) {
        Image.Packed.clear();
        Image.JpegData.clear();
        return false;
    }
    // The bytes are held uncompressed, so the uncompressed size is simply the size of Packed.
    Image.IsPacked = 1;
    Image.IsCompressed = 0;
    Image.UncompressedSize = int32_t(Image.Packed.size());
    return true;
}

// Tries exactly the given kind, with no detection and no fallback to other kinds, unlike
// LoadPictureFile.
bool LoadPictureAs(TDoc& Doc, TDocPicture& Picture, uint8_t Kind, const std::string& FileName) {
    std::vector<uint8_t> Bytes;
    return PicReadFile(FileName, Bytes) && LoadPictureBytesAs(Doc, Picture, Kind, Bytes);
}

bool LoadPictureFile(TDoc& Doc, TDocPicture& Picture, uint8_t Kind, const std::string& FileName) {
    std::vector<uint8_t> Bytes;
    if (!PicReadFile(FileName, Bytes)) return false;
    if (Kind >= pkDetect) {
        // Content outranks the name: a PNG file named photo.jpg is taken as pkPng. If neither
        // tells the kind, PicLoadBytes still tries them all.
        Kind = PictureKindFromContent(Bytes);
        if (Kind >= pkDetect) Kind = LinkHost().PictureFormatFromFileName(FileName);
    }
    return PicLoadBytes(Doc, Picture, Kind, Bytes);
}

TDocPicture* AddPictureFromBytes(TDoc& Doc, const std::vector<uint8_t>& Bytes,
                                 const std::string& Name) {
    uint8_t Kind = PictureKindFromContent(Bytes);
    if (Kind >= pkDetect) Kind = LinkHost().PictureFormatFromFileName(Name);
    auto Picture = std::make_unique<TDocPicture>(&Doc);
    try {
        // The picture joins the document only after it has loaded, so a null result leaves no
        // object behind.
        if (!PicLoadBytes(Doc, *Picture, Kind, Bytes)) return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    // The plain pointer is taken before the move; from then on the document owns the picture.
    TDocPicture* Result = Picture.get();
    Doc.AddObject(std::move(Picture));
    return Result;
}

TDocPicture* DuplicatePicture(TDoc& Doc, TDocPicture& Picture) {
    return PicDuplicate(Doc, Picture);
}

TDocPicture* InsertPictureFile(TDoc& Doc, std::string& FileName, uint8_t Kind, uint8_t Flags) {
    const bool Silent = (Flags & ipfSilent) != 0;
    // The path is corrected in the caller's own string, and the corrected form is what the
    // messages and the recent list get.
    FixPortablePath(FileName);
    platform::TFileInfo Info;
    if (!platform::GetFileInfo(FileName, Info, false)) {
        if (!Silent) ShowErrorMsg(FillPattern("Cannot open file \"%s\"", {FileName}));
        return nullptr;
    }
    auto Picture = std::make_unique<TDocPicture>(&Doc);
    bool Loaded = false;
    try {
        Loaded = LoadPictureFile(Doc, *Picture, Kind, FileName);
        // Only a picture that goes into the text is fitted to the page; otherwise it keeps the
        // size it loaded with.
        if (Loaded && (Flags & ipfInsert)) Doc.FitPictureToPage(*Picture);
    } catch (const std::exception&) {
        Loaded = false;
    }
    if (!Loaded) {
        if (!Silent)
            ShowErrorMsg(FillPattern("Error opening picture \"%s\". This error might be caused "
                                     "by lack of system resources or by invalid picture type.",
                                     {FileName}));
        return nullptr;
    }
    TDocPicture* Result = Picture.get();
    Doc.AddObject(std::move(Picture));
    // Without ipfInsert the picture is only added as an object: no text changes, no operation is
    // recorded, and placing it is left to the caller.
    if (!(Flags & ipfInsert)) return Result;

    // The insertion: one picture per range, last range first, each range its own copy.
    const bool Clip = LoadHost().ClipInsertion();
    const uint8_t OpKind = Clip ? PicKindInsertClip : PicKindInsertPicture;
    // A copy is needed because each pass moves the selection; it also becomes the selection that
    // the operation stores as the one before the edit.
    const TCompoundFragment Saved(*Doc.Selection);
    const int32_t RangeCount = Saved.Count();
    // Without ReplaceSel several ranges still get a single picture, in one pass.
    const bool Multi = RangeCount >= 2 && Options.Edit.ReplaceSel;
    TProgressReport& Shell = ProgressReport();
    if (Multi)
        Shell.BeginProgress(RangeCount,
                            FillPattern("Performing %s ...", {std::string(OperationName(OpKind))}));
    {
        TSensitiveOpScope Sensitive(Doc);
        auto Op = std::make_unique<TOperation>(&Doc, OpKind);
        {
            TOperationScope Open(Doc, Op.get());
            TDocPicture* Current = Result;
            bool First = true;
            for (int32_t i = Multi ? RangeCount - 1 : 0; i >= 0; --i) {
                // The first pass uses the loaded object and later ones copy the previous picture:
                // three ranges make two copies.
                if (!First) Current = PicDuplicate(Doc, *Current);
                First = false;
                TMemory Text;
                AppendControlRecord(Text, rcPicture, int32_t(Current->Handle()));
                if (Multi) ClearRangeForInsertion(Doc, *Saved.Ranges(i));
                TFlagScope Paste(Doc, dfPasteRunning);
                Doc.UpdateInsertFormat(Doc.Caret, false);
                if (Multi)
                    Doc.Selection->SetRange(Doc.Caret.Par, Doc.Caret.Char, Doc.Caret.Par,
                                            Doc.Caret.Char);
                // The stream sets no character format of its own, so it starts in the typing
                // format, which UpdateInsertFormat has just refreshed. InsertFileInto passes the
                // defaults instead.
                AppendFormatAfterInsertion(Doc, Text, Doc.TypingFormat);
                // The text is one picture record plus format records, without paragraph marks,
                // hence the count of 0.
                Doc.TypeText(Text, 0, 0);
            }
            // With several ranges this is the picture in the first range, as that one is filled
            // last.
            Result = Current;
        }
        if (Multi) Shell.EndProgress(true);
        if (!Op->IsEmpty()) {
            Op->Finish();
            Doc.UpdateAfterEdit();
            // Without a window the picture stays in the text, but the operation is dropped instead
            // of recorded.
            if (!Doc.Flag(dfNoWindow)) {
                Op->SelBefore.Assign(Saved);
                Doc.RecordOperation(std::move(Op));
                Doc.SetFlag(dfCommandRecorded);
            }
        }
    }
    // The list also takes the file when no operation was recorded; failed loads and calls without
    // ipfInsert have returned before this.
    Options.FileLists[flInsertPictureFiles].Add(FileName);
    return Result;
}

} // namespace mv
