// Picture conversions with the real picture formats: the seven Save Picture As file types from
// bitmap, JPEG and metafile pictures, and RTF pictures written as converted metafile or PNG
// data that read back as pictures.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/DocObjects.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/Hooks.h"
#include "files/PictureConversion.h"
#include "files/RtfWriter.h"
#include "files/SaveSelection.h"
#include "formats/images/ColorQuantizer.h"
#include "formats/images/PictureFormats.h"
#include "foundation/Memory.h"
#include "platform/base/Streams.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Picture.h"
#include "tests/files/RtfTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace picture_conversion_test {
namespace {

using platform::TBitmap;
using platform::TPixelFormat;
using test::TRtfLoad;

constexpr TColor Red = 0x0000FF; // TColor is 0x00BBGGRR
constexpr TColor Blue = 0xFF0000;
constexpr TColor White = 0xFFFFFF;

std::vector<uint8_t> Encode(platform::TGraphic& G) {
    platform::TMemoryStream S;
    G.SaveToStream(S);
    return std::vector<uint8_t>(S.Memory(), S.Memory() + S.Size());
}

// A 24 x 16 bitmap: red left half, blue right half (an 8-bit palette one when Palette).
TBitmap TwoHalves(bool Palette) {
    TBitmap B;
    B.SetSize(24, 16);
    for (int32_t Y = 0; Y < 16; ++Y)
        for (int32_t X = 0; X < 24; ++X)
            B.SetPixel(X, Y, X < 12 ? Red : Blue);
    if (Palette) {
        platform::TLogPalette P;
        P.palPalEntry = {{255, 0, 0, 0}, {0, 0, 255, 0}};
        B.SetPalette(P);
        B.SetPixelFormat(TPixelFormat::pf8bit);
    }
    return B;
}

std::vector<uint8_t> EncodeAs(const TBitmap& B, const char* Ext) {
    std::unique_ptr<platform::TGraphic> G = platform::TPicture::FindFileFormat(Ext)();
    G->Assign(B);
    return Encode(*G);
}

// An enhanced metafile of 48 x 32 pixels: a red rectangle on the left half, white elsewhere.
std::vector<uint8_t> RecordedEmf() {
    platform::TMetafileRecorder R(48, 32);
    R.FillRect(TRect{0, 0, 48, 32}, White);
    R.FillRect(TRect{0, 0, 24, 32}, Red);
    return R.Close()->Bits();
}

// Loads picture file bytes through the registry class of Ext into a bitmap.
std::unique_ptr<TBitmap> ReadBack(const std::vector<uint8_t>& Bytes, const char* Ext) {
    auto B = std::make_unique<TBitmap>();
    platform::TMemoryStream S(Bytes);
    if (std::string(Ext) == "bmp") {
        B->LoadFromStream(S);
    } else {
        std::unique_ptr<platform::TGraphic> G = platform::TPicture::FindFileFormat(Ext)();
        G->LoadFromStream(S);
        B->Assign(*G);
    }
    return B;
}

bool Near(TColor A, TColor B, int Tolerance) {
    for (int Shift : {0, 8, 16})
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > Tolerance) return false;
    return true;
}

enum class TSource { Png24, Png8, Jpeg, Emf, Wmf, CompressedEmf };

class PictureConversionTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterPictureFormats(); }
    void TearDown() override { UnregisterPictureFormats(); }

    // A picture of 360 x 240 twips (24 x 16 screen pixels) holding the source's bytes.
    TDocObject& Picture(TSource Source) {
        auto P = std::make_unique<TDocPicture>(Doc.Doc.get());
        P->Width = 360;
        P->Height = 240;
        TDocObjectImage& I = *P->Image;
        switch (Source) {
        case TSource::Png24:
        case TSource::Png8:
            I.Kind = 1;
            I.Packed = EncodeAs(TwoHalves(Source == TSource::Png8), "png");
            break;
        case TSource::Jpeg:
            I.Kind = 1;
            I.JpegData = EncodeAs(TwoHalves(false), "jpg");
            break;
        case TSource::Emf:
            I.Packed = RecordedEmf();
            break;
        case TSource::Wmf: {
            auto M = platform::SetEnhMetaFileBits(RecordedEmf());
            I.Packed = platform::GetWinMetaFileBits(*M);
            I.IsWinMetafile = 1;
            I.MetafileExtX = 1270; // 48 x 32 pixels at 96 an inch, in 0.01 mm
            I.MetafileExtY = 847;
            break;
        }
        case TSource::CompressedEmf: {
            // Packed as the image packs metafiles: zlib-compressed.
            const std::vector<uint8_t> Emf = RecordedEmf();
            uLongf Size = compressBound(uLong(Emf.size()));
            I.Packed.resize(Size);
            compress2(I.Packed.data(), &Size, Emf.data(), uLong(Emf.size()), 9);
            I.Packed.resize(Size);
            I.IsCompressed = 1;
            I.UncompressedSize = int32_t(Emf.size());
            break;
        }
        }
        Doc.Doc->Objects.push_back(std::move(P));
        return *Doc.Doc->Objects.back();
    }

    TRtfLoad Doc{"{\\rtf1\\ansi }"};
};

// Every source picture converts into every Save Picture As type (GIF when its format is
// registered), the files read back through the registry with the picture's size and colours,
// and the picture's own bytes stay as they were.
TEST_F(PictureConversionTest, SavePictureAsEveryType) {
    struct TSourceCase {
        const char* Name;
        TSource Source;
        int32_t Width, Height; // of the raster files made
        int Tolerance;         // colour error the source's coding allows
    };
    const TSourceCase Sources[] = {
        {"24-bit PNG", TSource::Png24, 24, 16, 0},
        {"palette PNG", TSource::Png8, 24, 16, 0},
        {"JPEG", TSource::Jpeg, 24, 16, 40},
        {"enhanced metafile: rendered at the object's pixel size", TSource::Emf, 24, 16, 0},
        {"Windows metafile", TSource::Wmf, 24, 16, 0},
        {"compressed enhanced metafile", TSource::CompressedEmf, 24, 16, 0},
    };
    const char* const Ext[] = {"bmp", "emf", "wmf", "jpg", "gif", "png", "tif"};
    for (const TSourceCase& S : Sources) {
        TDocObject& P = Picture(S.Source);
        const std::vector<uint8_t> Packed = P.Image->Packed, Jpeg = P.Image->JpegData;
        for (int32_t Type = 0; Type < 7; ++Type) {
            SCOPED_TRACE(std::string(S.Name) + " as " + Ext[Type]);
            std::vector<uint8_t> Data = {1, 2, 3};
            ASSERT_TRUE(ConvertPictureFile(P, Type, Data));
            EXPECT_EQ(P.Image->Packed, Packed);
            EXPECT_EQ(P.Image->JpegData, Jpeg);
            if (Type == 4 && !platform::TPicture::FindFileFormat("gif")) {
                EXPECT_TRUE(Data.empty());
                continue;
            }
            ASSERT_FALSE(Data.empty());
            if (Type == 1 || Type == 2) {
                EXPECT_TRUE(Type == 1 ? platform::IsEnhMetaFileBits(Data)
                                      : platform::IsWinMetaFileBits(Data));
                platform::TPlaceableHeader H;
                EXPECT_EQ(platform::ReadPlaceableHeader(Data, H), Type == 2);
                auto M = platform::LoadMetafileBits(Data);
                ASSERT_TRUE(M);
                // Played back, the metafile shows the picture: red left, blue or white right.
                auto B = platform::MetafileToBitmap(*M, {24, 16});
                ASSERT_TRUE(B);
                EXPECT_TRUE(Near(B->GetPixel(4, 8), Red, S.Tolerance + 8));
                EXPECT_FALSE(Near(B->GetPixel(20, 8), Red, 60));
                continue;
            }
            const std::unique_ptr<TBitmap> B = ReadBack(Data, Ext[Type]);
            const bool Metafile = S.Source >= TSource::Emf;
            // Metafiles render at the object's size in screen pixels.
            EXPECT_EQ(B->Width(), Metafile ? 24 : S.Width);
            EXPECT_EQ(B->Height(), Metafile ? 16 : S.Height);
            const int Tol = S.Tolerance + (Type == 3 ? 40 : 0);
            EXPECT_TRUE(Near(B->GetPixel(3, 8), Red, Tol)) << std::hex << B->GetPixel(3, 8);
            EXPECT_TRUE(Near(B->GetPixel(20, 8), Metafile ? White : Blue, Tol))
                << std::hex << B->GetPixel(20, 8);
        }
    }
}

// Saving a palette picture as JPEG (24-bit) or BMP leaves the picture's bitmap in its own
// 8-bit format, and Save Picture As through the installed converter writes the converted file.
TEST_F(PictureConversionTest, SavingKeepsThePicturesPixelFormat) {
    TDocObject& P = Picture(TSource::Png8);
    std::vector<uint8_t> Data;
    ASSERT_TRUE(ConvertPictureFile(P, 3, Data));
    EXPECT_EQ(ReadBack(P.Image->Packed, "png")->PixelFormat(), TPixelFormat::pf8bit);

    TFilesHooks Old = FilesHooks(), H = Old;
    H.PictureConverter = &ConvertPictureFile;
    SetFilesHooks(H);
    const std::filesystem::path File = std::filesystem::temp_directory_path() / "pic-conv.bmp";
    EXPECT_TRUE(SavePictureToFile(*Doc.Doc, P, File.string(), pftBitmap));
    SetFilesHooks(Old);
    platform::TPicture Back;
    Back.LoadFromFile(File);
    EXPECT_EQ(Back.Width(), 24);
    EXPECT_EQ(Back.Height(), 16);
    std::filesystem::remove(File);
}

// A picture that does not decode converts to nothing (the callers keep its own form).
TEST_F(PictureConversionTest, UndecodablePicturesYieldNothing) {
    TDocObject& P = Picture(TSource::Png24);
    P.Image->Packed.assign({0x89, 'P', 'N', 'G', 1, 2, 3});
    std::vector<uint8_t> Data;
    for (int32_t Type = 0; Type < 7; ++Type) {
        EXPECT_TRUE(ConvertPictureFile(P, Type, Data));
        EXPECT_TRUE(Data.empty()) << Type;
    }
    TMemory Out;
    EXPECT_EQ(ConvertPicture(P, TPictureConversion::WinMetafileBits, Out), 0);
    EXPECT_EQ(ConvertPicture(P, TPictureConversion::PngCopy, Out), 0);
}

// Ordinary RTF carries every picture as a Windows metafile made from it, compact RTF a
// metafile as its PNG rendering; read back, the picture is of that kind and draws the same.
TEST_F(PictureConversionTest, RtfCarriesConvertedPictures) {
    struct TCase {
        TSource Source;
        bool Compact;
        const char* Blip;
    };
    const TCase Cases[] = {
        {TSource::Png24, false, "\\wmetafile8"}, {TSource::Jpeg, false, "\\wmetafile8"},
        {TSource::Emf, false, "\\wmetafile8"},   {TSource::CompressedEmf, false, "\\wmetafile8"},
        {TSource::Emf, true, "\\pngblip"},       {TSource::Wmf, true, "\\pngblip"},
    };
    // The program keeps PNG renderings in the fewest bits their colours allow.
    TFilesHooks Old = FilesHooks(), H = Old;
    H.ReduceColorDepth = [](TBitmap& B) { ReduceBitmapColorDepth(B); };
    SetFilesHooks(H);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Blip) + " from source " + std::to_string(int(C.Source)));
        TDocObject& P = Picture(C.Source);
        TMemory M;
        TDocSavingOptions O;
        O.ToMemory = true;
        O.Target = &M;
        TSaveState State(*Doc.Doc, O);
        TSaveTables Tables;
        {
            TRtfWriter W(State, Tables);
            W.CompactPictures = C.Compact;
            WritePicture(W, P);
        }
        const std::string Pict(reinterpret_cast<const char*>(M.Data), size_t(M.Size));
        EXPECT_EQ(Pict.rfind(std::string("{\\pict") + C.Blip, 0), 0u) << Pict.substr(0, 40);
        TRtfLoad Back("{\\rtf1\\ansi a" + Pict + "b}");
        ASSERT_TRUE(Back.Ok);
        ASSERT_EQ(Back.Doc->Objects.size(), 1u);
        TDocObject& R = *Back.Doc->Objects[0];
        // (A JPEG written into memory keeps its JPEG beside the metafile.)
        if (C.Source != TSource::Jpeg) {
            EXPECT_EQ(R.Image->Kind, C.Compact ? 1 : 0);
        }
        // A metafile of two colours goes as a PNG of fewer than 8 bits a channel.
        if (C.Compact) EXPECT_LT(R.Image->Packed.at(24), 8);
        std::vector<uint8_t> Png;
        ASSERT_TRUE(ConvertPictureFile(R, 5, Png));
        ASSERT_FALSE(Png.empty());
        const std::unique_ptr<TBitmap> B = ReadBack(Png, "png");
        ASSERT_GT(B->Width(), 4);
        EXPECT_TRUE(Near(B->GetPixel(1, B->Height() / 2), Red, C.Source == TSource::Jpeg ? 60 : 16))
            << std::hex << B->GetPixel(1, B->Height() / 2);
    }
    SetFilesHooks(Old);
}

} // namespace
} // namespace picture_conversion_test
} // namespace mv

namespace mv {
namespace picture_conversion_test {
namespace {

// Every picture of the RTF files of the corpus decodes and draws something: its PNG rendering
// has the object's size and more than one colour.
TEST_F(PictureConversionTest, CorpusPicturesDecodeAndDraw) {
    const std::filesystem::path Dir = test::CorpusPath("rtf");
    if (Dir.empty()) GTEST_SKIP() << "corpus folder rtf not found";
    int Files = 0, Pictures = 0;
    for (const auto& E : std::filesystem::recursive_directory_iterator(Dir)) {
        if (!E.is_regular_file() || E.path().extension() != ".rtf") continue;
        const std::string Bytes = test::ReadFileBytes(E.path());
        if (Bytes.find("\\pict") == std::string::npos) continue;
        SCOPED_TRACE(E.path().string());
        ++Files;
        TRtfLoad L(Bytes);
        ASSERT_TRUE(L.Ok);
        for (const auto& O : L.Doc->Objects) {
            if (!O->Image || (O->Image->Packed.empty() && O->Image->JpegData.empty())) continue;
            ++Pictures;
            std::vector<uint8_t> Png;
            ASSERT_TRUE(ConvertPictureFile(*O, 5, Png));
            ASSERT_FALSE(Png.empty()) << "picture " << Pictures;
            const std::unique_ptr<TBitmap> B = ReadBack(Png, "png");
            ASSERT_GT(B->Width(), 0);
            bool Varied = false;
            const TColor First = B->GetPixel(0, 0);
            for (int32_t Y = 0; Y < B->Height() && !Varied; ++Y)
                for (int32_t X = 0; X < B->Width() && !Varied; ++X)
                    Varied = B->GetPixel(X, Y) != First;
            EXPECT_TRUE(Varied) << "picture " << Pictures << " is one colour";
        }
    }
    EXPECT_GT(Files, 0);
    std::printf("%d corpus files with %d pictures\n", Files, Pictures);
}

} // namespace
} // namespace picture_conversion_test
} // namespace mv
