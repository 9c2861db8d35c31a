/*
 * Reads and writes JPEG pictures through libjpeg, holding them as compressed bytes, a decoded
 * bitmap, or both. LoadFromStream decodes at once and keeps the bytes, so a later save writes them
 * back unchanged; assigning a bitmap drops the bytes, and they are made again when the image is
 * saved or compressed. The calls into libjpeg sit in C-style routines that return false on a fatal
 * error, while Decode and Encode own the memory and turn failures into EInvalidGraphic.
 * DecodeHeader must run before DecodePixels on the same TDecoder, with the size check and the
 * bitmap's set-up between them.
 */
#include "formats/images/Jpeg.h"

#include "formats/images/ColorQuantizer.h"

// libjpeg's headers expect size_t and FILE to be declared before them.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "formats/images/RasterInput.h"
#include "platform/gdi/Picture.h"

namespace mv {

using platform::EInvalidGraphic;
using platform::TBitmap;
using platform::TPixelFormat;

namespace jpg {

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours jumps back
// to the setjmp of the routine that called into libjpeg; those routines hold no C++ object
// with a destructor in their frames, so the jump skips nothing but libjpeg's own C frames.
// Warnings are counted; a file that ends early is marked, and a flood of warnings (corrupt
// data repeated in every block) ends the decoding like an error.
struct TJpegError {
    // Must stay the first member: the callbacks get a pointer to Mgr and cast it to TJpegError.
    jpeg_error_mgr Mgr;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX] = "";
    bool Truncated = false;
};

constexpr long MaxWarnings = 1000;
// Progressive files may hold any number of scans, each a pass over the whole picture.
constexpr int MaxScans = 1000;

void JpegErrorExit(j_common_ptr Info) {
    auto* E = reinterpret_cast<TJpegError*>(Info->err);
    (*Info->err->format_message)(Info, E->Message);
    std::longjmp(E->Jump, 1);
}

void JpegEmitMessage(j_common_ptr Info, int Level) {
    auto* E = reinterpret_cast<TJpegError*>(Info->err);
    if (Level >= 0) return; // trace messages
    // When the data runs out libjpeg only warns, supplies an end marker itself and carries on, so
    // without this mark a cut file would decode as if whole.
    if (Info->err->msg_code == JWRN_JPEG_EOF) E->Truncated = true;
    // This function replaces libjpeg's own, which did the counting, so it must count too. The
    // 1,001st warning ends the decoding.
    if (++Info->err->num_warnings > MaxWarnings) {
        (*Info->err->format_message)(Info, E->Message);
        std::longjmp(E->Jump, 1);
    }
}

void JpegOutputMessage(j_common_ptr) {}

// libjpeg calls this repeatedly as it works. Extra scans are valid data and raise no warning, so
// MaxWarnings would not stop them.
void JpegProgress(j_common_ptr Info) {
    if (!Info->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(Info)->input_scan_number > MaxScans) {
        auto* E = reinterpret_cast<TJpegError*>(Info->err);
        std::snprintf(E->Message, sizeof E->Message, "Too many scans");
        std::longjmp(E->Jump, 1);
    }
}

void InstallErrorManager(TJpegError& E, jpeg_common_struct& Info) {
    // jpeg_std_error fills in the whole set of callbacks, so the replacements must come after it.
    Info.err = jpeg_std_error(&E.Mgr);
    E.Mgr.error_exit = JpegErrorExit;
    E.Mgr.emit_message = JpegEmitMessage;
    E.Mgr.output_message = JpegOutputMessage;
}

struct TDecoder {
    jpeg_decompress_struct Info{};
    TJpegError Err;
    jpeg_progress_mgr Progress{};
    bool Created = false;
    TDecoder() {
        // Info points to Err in the same object, so a TDecoder must not be copied. It is set
        // before the first libjpeg call so that even a failing create can report.
        InstallErrorManager(Err, *reinterpret_cast<jpeg_common_struct*>(&Info));
        Progress.progress_monitor = JpegProgress;
    }
    ~TDecoder() {
        if (Created) jpeg_destroy_decompress(&Info);
    }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;
};

struct TEncoder {
    jpeg_compress_struct Info{};
    TJpegError Err;
    unsigned char* Out = nullptr; // grown by libjpeg with malloc
    unsigned long OutSize = 0;
    bool Created = false;
    TEncoder() { InstallErrorManager(Err, *reinterpret_cast<jpeg_common_struct*>(&Info)); }
    ~TEncoder() {
        if (Created) jpeg_destroy_compress(&Info);
        std::free(Out);
    }
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;
};

// ---- The routines that call into libjpeg (see TJpegError) ----

bool DecodeHeader(TDecoder& D, const uint8_t* Data, size_t Size) {
    // setjmp gives 0 now and non-zero when longjmp comes back, so a fatal error below becomes a
    // false result with its text in Err.Message.
    if (setjmp(D.Err.Jump)) return false;
    jpeg_create_decompress(&D.Info);
    D.Created = true;
    // Set only now because jpeg_create_decompress zeroes Info apart from err and client_data.
    D.Info.progress = &D.Progress;
    // libjpeg reads straight from Data without copying it, so the bytes must stay in place until
    // DecodePixels is done.
    jpeg_mem_src(&D.Info, Data, static_cast<unsigned long>(Size));
    jpeg_read_header(&D.Info, TRUE);
    switch (D.Info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        D.Info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        // libjpeg turns YCCK into CMYK but neither into RGB; DecodePixels does that last step.
        D.Info.out_color_space = JCS_CMYK;
        break;
    default:
        D.Info.out_color_space = JCS_RGB;
    }
    return true;
}

// Decodes into Bmp (sized and formatted by the caller); Row holds one output row.
bool DecodePixels(TDecoder& D, TBitmap& Bmp, uint8_t* Row) {
    // Set again because the jump target saved by DecodeHeader ended when that function returned.
    if (setjmp(D.Err.Jump)) return false;
    jpeg_start_decompress(&D.Info);
    const int Comps = D.Info.output_components;
    // Adobe's CMYK files store the inks inverted.
    const bool Inverted = D.Info.saw_Adobe_marker;
    while (D.Info.output_scanline < D.Info.output_height) {
        JSAMPROW r = Row;
        // This path leaves Message empty, and Decode then reports "bad data".
        if (jpeg_read_scanlines(&D.Info, &r, 1) != 1) return false;
        // output_scanline has already moved past the row just read, hence the - 1.
        uint8_t* Dst = Bmp.ScanLine(int32_t(D.Info.output_scanline - 1));
        const JDIMENSION W = D.Info.output_width;
        if (Comps == 1) {
            std::memcpy(Dst, Row, W);
        } else if (Comps == 3) {
            // libjpeg delivers red first, while the bitmap's rows hold blue first.
            for (JDIMENSION x = 0; x < W; ++x)
                Dst[3 * x] = Row[3 * x + 2], Dst[3 * x + 1] = Row[3 * x + 1],
                        Dst[3 * x + 2] = Row[3 * x];
        } else {
            for (JDIMENSION x = 0; x < W; ++x) {
                const uint8_t* s = Row + 4 * x;
                // Both cases bring the samples to 255 for no ink, then scale each colour by black.
                // Inverted samples 255, 128, 0 with K 255 give red 255, green 128, blue 0; with K
                // 51 they give 51, 25, 0.
                const int K = Inverted ? s[3] : 255 - s[3];
                for (int c = 0; c < 3; ++c) {
                    const int Ink = Inverted ? s[c] : 255 - s[c];
                    Dst[3 * x + 2 - c] = uint8_t(Ink * K / 255);
                }
            }
        }
    }
    jpeg_finish_decompress(&D.Info);
    return true;
}

// Compresses a 24-bit bitmap; Row holds one input row.
bool EncodePixels(TEncoder& E, const TBitmap& Bmp, int Quality, uint8_t* Row) {
    if (setjmp(E.Err.Jump)) return false;
    jpeg_create_compress(&E.Info);
    E.Created = true;
    jpeg_mem_dest(&E.Info, &E.Out, &E.OutSize);
    E.Info.image_width = JDIMENSION(Bmp.Width());
    E.Info.image_height = JDIMENSION(Bmp.Height());
    E.Info.input_components = 3;
    E.Info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set first; the settings below must follow,
    // or this call would overwrite them.
    jpeg_set_defaults(&E.Info);
    jpeg_set_colorspace(&E.Info, JCS_YCbCr);
    // Brightness keeps full resolution and the two colour components half in each direction: 16 by
    // 16 pixels take 4 + 1 + 1 blocks of 8 by 8.
    E.Info.comp_info[0].h_samp_factor = 2;
    E.Info.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c)
        E.Info.comp_info[c].h_samp_factor = 1, E.Info.comp_info[c].v_samp_factor = 1;
    jpeg_set_quality(&E.Info, Quality, TRUE);
    jpeg_start_compress(&E.Info, TRUE);
    while (E.Info.next_scanline < E.Info.image_height) {
        const uint8_t* Src = Bmp.ScanLine(int32_t(E.Info.next_scanline));
        for (int32_t x = 0; x < Bmp.Width(); ++x)
            Row[3 * x] = Src[3 * x + 2], Row[3 * x + 1] = Src[3 * x + 1],
                    Row[3 * x + 2] = Src[3 * x];
        JSAMPROW r = Row;
        jpeg_write_scanlines(&E.Info, &r, 1);
    }
    jpeg_finish_compress(&E.Info);
    return true;
}

// ---- C++ side ----

struct TDecoded {
    std::unique_ptr<TBitmap> Bitmap;
    bool Grayscale = false;
};

[[noreturn]] void Refuse(const char* Message) {
    // The text is copied into the exception, so Message may lie in a TDecoder or TEncoder that the
    // throw destroys.
    throw EInvalidGraphic(std::string("JPEG picture: ") + Message);
}

TDecoded Decode(const std::vector<uint8_t>& Data) {
    if (Data.empty()) Refuse("no data");
    TDecoder D;
    if (!DecodeHeader(D, Data.data(), Data.size())) Refuse(D.Err.Message);
    const int64_t W = D.Info.image_width, H = D.Info.image_height;
    const bool Grey = D.Info.out_color_space == JCS_GRAYSCALE;
    platform::CheckPictureSize(W, H, Grey ? 8 : 24);
    // Progressive and multi-scan pictures keep all their coefficients while decoding (two
    // bytes a sample): libjpeg refuses to take more than twice the pixel-buffer limit for them.
    D.Info.mem->max_memory_to_use = long(2 * platform::MaxPictureBytes());

    TDecoded Out;
    Out.Grayscale = Grey;
    Out.Bitmap = std::make_unique<TBitmap>();
    TBitmap& Bmp = *Out.Bitmap;
    if (Grey) {
        Bmp.SetPixelFormat(TPixelFormat::pf8bit);
        platform::TLogPalette P;
        for (int i = 0; i < 256; ++i)
            P.palPalEntry.push_back(platform::TPaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0});
        Bmp.SetPalette(P);
    } else {
        Bmp.SetPixelFormat(TPixelFormat::pf24bit);
    }
    Bmp.SetSize(int32_t(W), int32_t(H));
    // Four bytes a pixel cover the widest output, CMYK. Row and the bitmap live here, outside the
    // routine that may be jumped out of, so they are freed normally.
    std::vector<uint8_t> Row(size_t(W) * 4);
    if (!DecodePixels(D, Bmp, Row.data())) Refuse(D.Err.Message[0] ? D.Err.Message : "bad data");
    if (D.Err.Truncated) Refuse("the file ends early");
    return Out;
}

std::vector<uint8_t> Encode(const TBitmap& Source, int Quality) {
    if (Source.Empty()) return {};
    TBitmap Bmp(Source);
    Bmp.SetPixelFormat(TPixelFormat::pf24bit);
    TEncoder E;
    std::vector<uint8_t> Row(size_t(Bmp.Width()) * 3);
    if (!EncodePixels(E, Bmp, Quality, Row.data())) Refuse(E.Err.Message);
    return std::vector<uint8_t>(E.Out, E.Out + E.OutSize);
}

} // namespace jpg

using namespace jpg;

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

TJPEGImage::TJPEGImage(const TJPEGImage& Source)
    : TGraphic(Source), FData(Source.FData),
      FBitmap(Source.FBitmap ? std::make_unique<TBitmap>(*Source.FBitmap) : nullptr),
      FWidth(Source.FWidth), FHeight(Source.FHeight), FGrayscale(Source.FGrayscale),
      FQuality(Source.FQuality) {}

TJPEGImage& TJPEGImage::operator=(const TJPEGImage& Source) {
    if (this != &Source) {
        // The copying, which may run out of memory, is done before this image's own members are
        // touched.
        TJPEGImage Copy(Source);
        TGraphic::operator=(Source);
        FData = std::move(Copy.FData);
        FBitmap = std::move(Copy.FBitmap);
        FWidth = Copy.FWidth;
        FHeight = Copy.FHeight;
        FGrayscale = Copy.FGrayscale;
        FQuality = Copy.FQuality;
    }
    return *this;
}

// FQuality is kept, so a quality set before a load or an assignment still serves a later Compress.
void TJPEGImage::Clear() {
    FData.clear();
    FBitmap.reset();
    FWidth = FHeight = 0;
    FGrayscale = false;
}

void TJPEGImage::LoadFromStream(platform::TStream& Stream) {
    Clear();
    std::vector<uint8_t> Bytes = ReadRestOfStream(Stream);
    // The image is already cleared, so it stays empty when Decode throws; the members are set only
    // after success.
    TDecoded D = Decode(Bytes);
    FData = std::move(Bytes);
    FWidth = D.Bitmap->Width();
    FHeight = D.Bitmap->Height();
    FGrayscale = D.Grayscale;
    FBitmap = std::move(D.Bitmap);
}

void TJPEGImage::SaveToStream(platform::TStream& Stream) {
    // Bytes already present are written as they are, so a changed quality reaches them only
    // through Compress.
    JPEGNeeded();
    if (!FData.empty()) Stream.WriteBuffer(FData.data(), int64_t(FData.size()));
}

void TJPEGImage::SetWidth(int32_t) {
    throw EInvalidGraphic("Cannot change the size of a JPEG image");
}

void TJPEGImage::SetHeight(int32_t) {
    throw EInvalidGraphic("Cannot change the size of a JPEG image");
}

void TJPEGImage::Draw(platform::TDeviceContext& DC, const TRect& Rect) const {
    if (Empty()) return;
    Bitmap().Draw(DC, Rect);
}

void TJPEGImage::Assign(const platform::TGraphic& Source) {
    if (&Source == this) return;
    if (const auto* J = dynamic_cast<const TJPEGImage*>(&Source)) {
        *this = *J;
        return;
    }
    if (const auto* B = dynamic_cast<const TBitmap*>(&Source)) {
        // Copied before Clear because Source may be this image's own bitmap, as returned by
        // Bitmap(), which Clear destroys.
        auto Copy = std::make_unique<TBitmap>(*B);
        Clear();
        FWidth = Copy->Width();
        FHeight = Copy->Height();
        FBitmap = std::move(Copy);
        return;
    }
    TGraphic::Assign(Source);
}

bool TJPEGImage::AssignTo(platform::TGraphic& Dest) const {
    auto* B = dynamic_cast<TBitmap*>(&Dest);
    if (!B) return false;
    if (Empty()) {
        B->Assign(TBitmap());
        return true;
    }
    // Assigning through the bitmap base keeps the destination's class (a PNG image stays one).
    static_cast<TBitmap&>(*B) = Bitmap();
    return true;
}

void TJPEGImage::SetCompressionQuality(int Value) {
    FQuality = std::clamp(Value, 1, 100);
}

void TJPEGImage::Compress() {
    if (!FBitmap && !FData.empty()) DIBNeeded();
    if (!FBitmap) return;
    // Encodes from the decoded pixels and replaces bytes already present, so on a loaded picture
    // this is a second lossy step.
    FData = Encode(*FBitmap, FQuality);
}

void TJPEGImage::DIBNeeded() const {
    if (FBitmap || FData.empty()) return;
    FBitmap = Decode(FData).Bitmap;
}

void TJPEGImage::JPEGNeeded() {
    if (FData.empty() && FBitmap) Compress();
}

const TBitmap& TJPEGImage::Bitmap() const {
    // Gives callers a valid reference when the image has neither bytes nor a bitmap.
    static const TBitmap EmptyBitmap;
    DIBNeeded();
    return FBitmap ? *FBitmap : EmptyBitmap;
}

namespace {
std::unique_ptr<platform::TGraphic> MakeJpegImage() {
    return std::make_unique<TJPEGImage>();
}
} // namespace

bool MetafileToJpeg(const platform::TEnhMetaFile& Metafile, TJPEGImage& Jpeg, TSize Size) {
    TBitmap Drawn;
    if (!MetafileToBitmap(Metafile, Drawn, Size)) return false;
    // Jpeg is changed only when the drawing succeeded. Compression waits until the image is saved
    // or Compress is called.
    Jpeg.Assign(Drawn);
    return true;
}

void RegisterJpegFormat() {
    // Both extensions share one factory function, which is what UnregisterJpegFormat passes to
    // remove the format.
    platform::TPicture::RegisterFileFormat("jpeg", "JPEG Image File", &MakeJpegImage);
    platform::TPicture::RegisterFileFormat("jpg", "JPEG Image File", &MakeJpegImage);
}

void UnregisterJpegFormat() {
    platform::TPicture::UnregisterFileFormat(&MakeJpegImage);
}

} // namespace mv
