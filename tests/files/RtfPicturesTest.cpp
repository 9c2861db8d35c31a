// RTF pictures and OLE objects: their data is kept byte for byte with the properties read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/DocObjects.h"
#include "files/RtfReader.h"
#include "tests/files/RtfTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using test::TRtfLoad;

// Body lands after the font table, as document text, so its braces must balance: a surplus "}"
// would close the document early.
std::string PictRtf(const std::string& Body) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + Body + "}";
}

// Values keep only their low eight bits: 0xFF stays 255, 0x101 would become 1.
std::vector<uint8_t> Bytes(std::initializer_list<int> L) {
    std::vector<uint8_t> V;
    for (int B : L)
        V.push_back(uint8_t(B));
    return V;
}

TEST(RtfPictureTest, KindsAndProperties) {
    struct TCase {
        const char* Rtf;
        // In the cases both metafile types give 0 and PNG and JPEG give 1, so WinMeta is what
        // tells a Windows metafile from an enhanced one.
        int Kind;    // image kind; -1: no picture
        int WinMeta; // Windows metafile flag
        int MapMode;
        // Sizes are in twips. A goal that is given but below 1 becomes 1 (0 and -5 both do), even
        // where \picw holds a usable size. Scales default to 100 and are held within 1..1000, so 0
        // gives 1 and 2000 gives 1000. Lock stays 1 unless the aspect property, its name matched
        // in any letter case, has the value 0; "x" leaves it at 1.
        int Width, Height, ScaleX, ScaleY, Lock;
        std::vector<uint8_t> Data; // picture bytes (Packed, or the JPEG data)
    };
    // Stored metafile sizes convert at 2540 units to 1440 twips: \picw2540 gives 1440 and
    // \picw1270 gives 720. Each direction is decided alone, so a width can come from \picw while
    // the height comes from \pichgoal.
    const TCase Cases[] = {
        {"{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal0\\pichgoal0 0100ff}", 0, 1, 8, 1, 1, 100,
         100, 1, Bytes({1, 0, 0xFF})},
        {"{\\pict\\emfblip\\picwgoal720\\pichgoal360\\picscalex50\\picscaley2000 0a0B\r\n0c}", 0, 0,
         8, 720, 360, 50, 1000, 1, Bytes({0x0A, 0x0B, 0x0C})},
        {"{\\pict\\pngblip\\picwgoal-5\\pichgoal10\\picscalex0 89504e47}", 1, 0, 8, 1, 10, 1, 100,
         1, Bytes({0x89, 0x50, 0x4E, 0x47})},
        {"{\\pict{\\*\\picprop{\\sp{\\sn flockaspectratio}{\\sv 0}}{\\sp{\\sn other}{\\sv 1}}}"
         "\\pngblip 89}",
         1, 0, 8, 1, 1, 100, 100, 0, Bytes({0x89})},
        {"{\\pict{\\*\\picprop{\\sp{\\sn fLockAspectRatio}{\\sv x}}}\\pngblip 89}", 1, 0, 8, 1, 1,
         100, 100, 1, Bytes({0x89})},
        {"{\\pict\\jpegblip ffd8ffe0}", 1, 0, 8, 1, 1, 100, 100, 1,
         Bytes({0xFF, 0xD8, 0xFF, 0xE0})},
        {"{\\pict\\wmetafile8{\\*\\jpegdata ffd8}0100}", 1, 0, 8, 1, 1, 100, 100, 1,
         Bytes({0xFF, 0xD8})},
        // Without goals: a metafile's stored size in hundredths of a millimetre.
        {"{\\pict\\wmetafile8\\picw2540\\pich1270 0100}", 0, 1, 8, 1440, 720, 100, 100, 1,
         Bytes({1, 0})},
        {"{\\pict\\emfblip\\picw1270\\pichgoal300 0a}", 0, 0, 8, 720, 300, 100, 100, 1,
         Bytes({0x0A})},
        {"{\\pict\\dibitmap0 0100}", -1, 0, 0, 0, 0, 0, 0, 0, {}},
        {"{\\pict\\pngblip\\picwgoal100 }", -1, 0, 0, 0, 0, 0, 0, 0, {}},
        {"{\\*\\shppict{\\pict\\pngblip 89}}{\\nonshppict{\\pict\\wmetafile8 0100}}", 1, 0, 8, 1, 1,
         100, 100, 1, Bytes({0x89})},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Rtf);
        // The letters on both sides show that the hex digits do not leak into the text and that
        // reading goes on after the group.
        TRtfLoad L(PictRtf(std::string("a") + C.Rtf + "b"));
        ASSERT_TRUE(L.Ok);
        // An unsupported type or a picture without data leaves neither an object nor a placeholder
        // character.
        if (C.Kind < 0) {
            EXPECT_TRUE(L.Doc->Objects.empty());
            EXPECT_EQ(L.Text(), "ab");
            continue;
        }
        // A fatal check, because the lines below index the first object. It also proves that a
        // \shppict and \nonshppict pair gives one picture, not two.
        ASSERT_EQ(L.Doc->Objects.size(), 1u);
        EXPECT_EQ(L.Text(), "a<10>b") << "the closing brace ends the data";
        const TDocObject& P = *L.Doc->Objects[0];
        EXPECT_TRUE(dynamic_cast<const TDocPicture*>(&P));
        const TDocObjectImage& I = *P.Image;
        EXPECT_EQ(I.Kind, C.Kind);
        EXPECT_EQ(I.IsWinMetafile, C.WinMeta);
        EXPECT_EQ(I.MetafileMapMode, C.MapMode);
        EXPECT_EQ(P.Width, C.Width);
        EXPECT_EQ(P.Height, C.Height);
        EXPECT_EQ(P.ScaleX, C.ScaleX);
        EXPECT_EQ(P.ScaleY, C.ScaleY);
        EXPECT_EQ(P.LockAspect, C.Lock);
        // JPEG bytes may be held apart from Packed. In the \jpegdata case they are what counts,
        // not the metafile digits "0100" beside them.
        EXPECT_EQ(I.JpegData.empty() ? I.Packed : I.JpegData, C.Data);
        // The record refers to the picture.
        TControlRecord Rec;
        const TMemory& T = L.Doc->Paragraphs[0]->Text;
        bool Found = false;
        // Text mixes characters with records of varying length, so the position must advance by
        // the item's own length; a fixed step would read the inside of a record as a new item.
        for (int32_t Pos = 0; Pos < T.Size;) {
            const TTextItem It = TextItemAt(T, Pos);
            if (It.Code == rcPicture) Found = uint32_t(It.Value) == P.Handle();
            Pos += It.Len;
        }
        EXPECT_TRUE(Found);
    }
    // A bitmap without goals: its stored size in pixels, as the screen shows pixels.
    TRtfLoad L(PictRtf("{\\pict\\pngblip\\picw20\\pich10\\picscalex32 89}"));
    ASSERT_TRUE(L.Ok);
    ASSERT_EQ(L.Doc->Objects.size(), 1u);
    EXPECT_EQ(L.Doc->Objects[0]->Width, L.Doc->ScreenToTwips(20));
    EXPECT_EQ(L.Doc->Objects[0]->Height, L.Doc->ScreenToTwips(10));
    // Guards against both sides of the comparisons above having shrunk to the minimum of 1.
    EXPECT_GT(L.Doc->Objects[0]->Width, 1);
}

TEST(RtfPictureTest, PictureDataKeptByteForByte) {
    // Every byte value, in lines of 64 digits as writers break them.
    std::string Hex;
    std::vector<uint8_t> Expected;
    for (int I = 0; I < 3000; ++I) {
        // Since 7 is odd, each full run of 256 steps meets every byte value once. The added I /
        // 256 shifts the next run by one (I = 0 gives 0, I = 256 gives 1), so a lost or repeated
        // block of 256 bytes would show.
        const uint8_t B = uint8_t(I * 7 + I / 256);
        Expected.push_back(B);
        static const char* Digits = "0123456789abcdef";
        // High digit first: I = 10 gives 70, written "46".
        Hex += Digits[B >> 4];
        Hex += Digits[B & 15];
        if (I % 32 == 31) Hex += "\r\n";
    }
    TRtfLoad L(
        PictRtf("{\\pict\\emfblip\\picw10\\pich20\\picwgoal300\\pichgoal400\r\n" + Hex + "}"));
    ASSERT_TRUE(L.Ok);
    ASSERT_EQ(L.Doc->Objects.size(), 1u);
    const TDocObjectImage& I = *L.Doc->Objects[0]->Image;
    EXPECT_EQ(I.Packed, Expected);
    // The stored size is kept unconverted as the metafile's extents, although goals are given too.
    EXPECT_EQ(I.MetafileExtX, 10);
    EXPECT_EQ(I.MetafileExtY, 20);
}

TEST(RtfObjectTest, ObjectKeepsDataAndResultPicture) {
    // The goals differ from \objw and \objh by one twip, so the size checks show which pair was
    // used. The second object has a text result only, which must not reach the body.
    TRtfLoad L(PictRtf("x{\\object\\objemb\\objw2000\\objh1000{\\*\\objclass Paint.Picture}"
                       "{\\*\\objname Pic 1}{\\*\\objdata 0102\r\n0304}"
                       "{\\result{\\pict\\wmetafile8\\picwgoal1999\\pichgoal999 0a0b}}}y"
                       "{\\object\\objlink{\\*\\objdata 01}{\\result text only}}z"));
    ASSERT_TRUE(L.Ok);
    EXPECT_EQ(L.Text(), "x<11>yz") << "an object without a result picture disappears";
    // The result picture becomes the image of the object and is not listed as an object itself.
    ASSERT_EQ(L.Doc->Objects.size(), 1u);
    const auto* O = dynamic_cast<const TDocOLEObject*>(L.Doc->Objects[0].get());
    ASSERT_TRUE(O);
    EXPECT_EQ(O->ObjectKind, 1);
    EXPECT_EQ(O->ClassName, "Paint.Picture");
    EXPECT_EQ(O->ObjectName, "Pic 1");
    EXPECT_EQ(O->NativeData, Bytes({1, 2, 3, 4}));
    EXPECT_EQ(O->Image->Packed, Bytes({0x0A, 0x0B}));
    EXPECT_EQ(O->Image->IsWinMetafile, 1);
    EXPECT_EQ(O->Width, 1999) << "the result picture's goal size";
    EXPECT_EQ(O->Height, 999);
    // A result picture without goals leaves the object its own size.
    TRtfLoad M(PictRtf("{\\object\\objemb\\objw2000\\objh1000{\\*\\objdata 01}"
                       "{\\result{\\pict\\wmetafile8\\picw5080\\pich2540 0a0b}}}"));
    ASSERT_TRUE(M.Ok);
    ASSERT_EQ(M.Doc->Objects.size(), 1u);
    // Read as a plain picture, the stored size would give 5080 * 1440 / 2540 = 2880 twips; 2000
    // shows that \objw wins over it.
    EXPECT_EQ(M.Doc->Objects[0]->Width, 2000);
    EXPECT_EQ(M.Doc->Objects[0]->Height, 1000);
}

TEST(RtfPictureCorpusTest, PicturesAndObjectsOfCorpusFiles) {
    const std::filesystem::path Dir = test::CorpusPath("rtf/rtfpipe");
    if (Dir.empty()) GTEST_SKIP() << "corpus folder rtf/rtfpipe not found";
    struct TCase {
        const char* File;
        // Lower bounds, not exact counts.
        int MinPictures, MinObjects;
    };
    const TCase Cases[] = {
        {"PictureObjectEmbed.rtf", 0, 1},
        {"PictureObjectEmbed2.rtf", 0, 1},
        {"Issue33.rtf", 1, 0},
        {"phprtflite/images.rtf", 1, 0},
    };
    for (const TCase& C : Cases) {
        const std::filesystem::path P = Dir / C.File;
        // A partial corpus is accepted: files that are absent are passed over.
        if (!std::filesystem::exists(P)) continue;
        SCOPED_TRACE(C.File);
        TRtfLoad L(test::ReadFileBytes(P));
        ASSERT_TRUE(L.Ok);
        int Pictures = 0, Objects = 0;
        for (const auto& O : L.Doc->Objects) {
            // Pictures and OLE objects share one list, so the dynamic type sorts them; whatever is
            // not an OLE object counts as a picture.
            if (dynamic_cast<const TDocOLEObject*>(O.get())) {
                ++Objects;
                EXPECT_FALSE(static_cast<const TDocOLEObject*>(O.get())->NativeData.empty());
            } else {
                ++Pictures;
            }
            // Holds for both kinds: an OLE object also needs image bytes to be shown, besides its
            // native data.
            EXPECT_TRUE(!O->Image->Packed.empty() || !O->Image->JpegData.empty());
        }
        EXPECT_GE(Pictures, C.MinPictures);
        EXPECT_GE(Objects, C.MinObjects);
    }
}

} // namespace
} // namespace mv
