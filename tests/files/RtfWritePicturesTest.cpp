// Writing pictures and OLE objects as RTF: the words of the "\pict" and "\object" groups, the
// bytes chosen for ordinary and compact files, and round trips through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/DocObjects.h"
#include "document/Lists.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/PictureConversion.h"
#include "files/RtfWriter.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/files/RtfTestSupport.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/TestSupport.h"

namespace mv {
// Named, so that its helpers keep apart from other test files of a unity batch.
namespace write_pictures_test {
namespace {

using test::TRtfLoad;

// The list holds int, so byte values above 0x7f can be written plainly without a narrowing error;
// each one is cut to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> L) {
    std::vector<uint8_t> V;
    for (int B : L)
        V.push_back(uint8_t(B));
    return V;
}

// Gives two lower-case digits for each byte, high half first and with nothing between, so 0x6c
// becomes "6c". The expected strings below compare exactly, so a writer that used capitals or
// broke lines would fail them.
std::string Hex(const std::vector<uint8_t>& V) {
    static const char* Digits = "0123456789abcdef";
    std::string S;
    for (uint8_t B : V) {
        S += Digits[B >> 4];
        S += Digits[B & 15];
    }
    return S;
}

// A zlib stream of Data in one stored block (what a compressing writer may produce for
// incompressible bytes), made here so that the test needs no compressor.
std::vector<uint8_t> ZlibStored(const std::vector<uint8_t>& Data) {
    // The first two bytes are the zlib header. The third opens the deflate data: its lowest bit
    // marks the last block, and the type bits of 0 mean "stored".
    std::vector<uint8_t> Z = {0x78, 0x01, 0x01};
    // A stored block has a 16-bit length, so Data must stay within 65535 bytes. The four bytes of
    // Wmf give 04 00.
    const uint16_t Len = uint16_t(Data.size());
    Z.push_back(uint8_t(Len & 0xFF));
    Z.push_back(uint8_t(Len >> 8));
    // The length is followed by its complement, which an unpacker checks. ~Len is computed as an
    // int, so both halves are masked: for a length of 4 they are fb and ff.
    Z.push_back(uint8_t(~Len & 0xFF));
    Z.push_back(uint8_t((~Len >> 8) & 0xFF));
    Z.insert(Z.end(), Data.begin(), Data.end());
    // The Adler-32 checksum is taken over the plain data. For Wmf (01 00 09 00) A runs 2, 2, 11,
    // 11 and B runs 2, 4, 15, 26, which together give 0x001a000b.
    uint32_t A = 1, B = 0;
    for (uint8_t C : Data) {
        A = (A + C) % 65521;
        B = (B + A) % 65521;
    }
    const uint32_t Adler = (B << 16) | A;
    // The checksum is stored high byte first, unlike the length above: 00 1a 00 0b for Wmf. The
    // whole stream is then 3 + 4 + 4 + 4 = 15 bytes.
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        Z.push_back(uint8_t(Adler >> Shift));
    return Z;
}

// The four samples differ from each other, so the hex digits in the output show which image was
// written. They are only a few leading bytes, which is enough because these tests compare bytes
// and draw nothing.
const std::vector<uint8_t> Wmf = Bytes({0x01, 0x00, 0x09, 0x00});
const std::vector<uint8_t> Emf = Bytes({0x01, 0x00, 0x00, 0x00, 0x6c});
const std::vector<uint8_t> Png = Bytes({0x89, 0x50, 0x4e, 0x47});
const std::vector<uint8_t> Jpeg = Bytes({0xff, 0xd8, 0xff, 0xe0});

// The kinds of image a document holds today.
enum class TImg { Wmf, Emf, Png, Jpeg, WmfCompressed, None };

// A document to hold objects, and writes of them into memory.
class RtfWritePicturesTest : public ::testing::Test {
protected:
    // The hook is global and outlives the test. A converter left in place would change what later
    // tests write, since several of them count on having none.
    void TearDown() override { test::SetFilesHook(&TFilesHooks::PictureConversion, nullptr); }

    // The document owns the object. The reference returned stays good when more objects are added,
    // because the vector holds pointers and moves only those when it grows.
    TDocObject& Add(std::unique_ptr<TDocObject> Object) {
        Doc.Doc->Objects.push_back(std::move(Object));
        return *Doc.Doc->Objects.back();
    }

    // Each call adds a new object, so the cases of a loop do not see the scale or image set by an
    // earlier case. The default size of 1440 is one inch.
    TDocObject& Picture(TImg Kind, int32_t Width = 1440, int32_t Height = 1440) {
        return Dress(Add(std::make_unique<TDocPicture>(Doc.Doc.get())), Kind, Width, Height);
    }

    // Shared by plain pictures and OLE objects, as both keep their image in the same base class.
    static TDocObject& Dress(TDocObject& O, TImg Kind, int32_t Width, int32_t Height) {
        O.Width = Width;
        O.Height = Height;
        // An object without an image still has its size, so the writer can put out the size words
        // even though there is no data to follow them.
        if (Kind == TImg::None) return O;
        O.Image = std::make_unique<TDocObjectImage>(&O);
        TDocObjectImage& I = *O.Image;
        switch (Kind) {
        case TImg::Wmf:
            // Both metafile kinds leave the image's Kind at its default; this flag is what tells a
            // Windows metafile from an enhanced one, whose bytes also lie in Packed.
            I.IsWinMetafile = 1;
            I.Packed = Wmf;
            break;
        case TImg::WmfCompressed:
            I.IsWinMetafile = 1;
            // Packed holds the zlib stream here and not the metafile. The flag and the unpacked
            // size have to be set with it, or the 15 stream bytes would pass for the picture
            // itself.
            I.Packed = ZlibStored(Wmf);
            I.IsCompressed = 1;
            I.UncompressedSize = int32_t(Wmf.size());
            break;
        case TImg::Emf:
            I.Packed = Emf;
            break;
        case TImg::Png:
            I.Kind = 1;
            I.Packed = Png;
            break;
        case TImg::Jpeg:
            I.Kind = 1;
            // JPEG bytes go into JpegData and Packed stays empty, whereas PNG with the same Kind
            // uses Packed. The tests that compare images therefore look at both fields.
            I.JpegData = Jpeg;
            break;
        case TImg::None:
            break;
        }
        return O;
    }

    // What the writer writes for Object into memory (or, with ToFile, into the file output).
    template <typename F> std::string Write(F&& Emit, bool Compact, bool ToFile = false) {
        // Emit gets a writer over the fixture's document and decides what to write, so pictures,
        // OLE objects and a prepared buffer all use the same set-up. M is declared before the
        // state that points to it and so outlives it.
        TMemory M;
        TDocSavingOptions O;
        O.ToMemory = !ToFile;
        O.Target = &M;
        TSaveState State(*Doc.Doc, O);
        TSaveTables Tables;
        std::string FileBytes;
        if (ToFile) {
            // The output buffer is shared by all saves and must have its full size before the
            // writer fills it.
            SaveOutputBuffer().SetSize(SaveOutputBufferSize);
            // The hook takes the place of the file: it collects each block in the order written
            // and returns the full count, which reports a complete write.
            test::SetFilesHook(&TFilesHooks::OutputWrite, [&](int, const void* Data, size_t Count) {
                FileBytes.append(static_cast<const char*>(Data), Count);
                return long(Count);
            });
        }
        {
            TRtfWriter W(State, Tables);
            W.CompactPictures = Compact;
            Emit(W);
            // Bytes reach the hook when the buffer is emptied. Without this last flush, a small
            // picture or the tail of a large one would be missing from FileBytes.
            if (ToFile) State.FlushOutput();
        }
        // The hook holds a reference to the local FileBytes, so it has to be removed before this
        // function returns.
        test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
        if (ToFile) return FileBytes;
        // M.Data is null when nothing was written; a string must not be built from a null pointer,
        // so an empty literal stands in.
        return std::string(M.Data ? reinterpret_cast<const char*>(M.Data) : "", size_t(M.Size));
    }
    std::string WritePict(TDocObject& Object, bool Compact, bool ToFile = false) {
        return Write([&](TRtfWriter& W) { WritePicture(W, Object); }, Compact, ToFile);
    }

    // Read from an RTF text without content, so that the objects under test have a complete
    // document to belong to. The document proper is Doc.Doc.
    TRtfLoad Doc{"{\\rtf1\\ansi }"};
};

// Converters that stand for the picture code: every conversion gives Bits.
void ConvertTo(std::vector<uint8_t> Bits) {
    // Bits is captured by copy because the hook is called long after ConvertTo has returned. The
    // kind of conversion asked for is ignored, so the word before the data in the result is the
    // writer's own choice.
    test::SetFilesHook(&TFilesHooks::PictureConversion,
                       [Bits](TDocObject&, TPictureConversion, TMemory& Out) {
                           Out.SetData(Bits.data(), int32_t(Bits.size()));
                           return int32_t(Bits.size());
                       });
}

// Checks the exact words and their order. \picw and \pich are the size in hundredths of a
// millimetre, 2540 to 1440 units and rounded: 720 gives 1270, 360 gives 635, and 1 gives 1.76,
// written as 2. A scale of 100 is left out, separately for each direction.
TEST_F(RtfWritePicturesTest, PictureWords) {
    struct TCase {
        const char* Name;
        TImg Kind;
        int32_t Width, Height, ScaleX, ScaleY;
        uint8_t Lock;
        bool Compact;
        std::string Expected;
    };
    // Expected only when the aspect ratio is unlocked, and before the word for the picture type; a
    // locked picture gets no property group.
    const std::string Lock0 = "{\\*\\picprop{\\sp{\\sn fLockAspectRatio}{\\sv 0}}}";
    const TCase Cases[] = {
        {"one inch square", TImg::Wmf, 1440, 1440, 100, 100, 1, false,
         "{\\pict\\wmetafile8\\picw2540\\pich2540\\picwgoal1440\\pichgoal1440 " + Hex(Wmf) + "}"},
        {"scaled", TImg::Wmf, 720, 360, 50, 200, 1, false,
         "{\\pict\\wmetafile8\\picw1270\\pich635\\picwgoal720\\pichgoal360\\picscalex50"
         "\\picscaley200 " +
             Hex(Wmf) + "}"},
        {"only one scale differs", TImg::Png, 1, 1, 100, 300, 1, true,
         "{\\pict\\pngblip\\picw2\\pich2\\picwgoal1\\pichgoal1\\picscaley300 " + Hex(Png) + "}"},
        {"aspect unlocked", TImg::Png, 1440, 1440, 100, 100, 0, true,
         "{\\pict" + Lock0 + "\\pngblip\\picw2540\\pich2540\\picwgoal1440\\pichgoal1440 " +
             Hex(Png) + "}"},
        {"jpeg, compact", TImg::Jpeg, 1440, 1440, 100, 100, 1, true,
         "{\\pict\\jpegblip\\picw2540\\pich2540\\picwgoal1440\\pichgoal1440 " + Hex(Jpeg) + "}"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDocObject& P = Picture(C.Kind, C.Width, C.Height);
        P.ScaleX = C.ScaleX;
        P.ScaleY = C.ScaleY;
        P.LockAspect = C.Lock;
        EXPECT_EQ(WritePict(P, C.Compact), C.Expected);
    }
}

// Which bytes a picture is written with. The picture code cannot convert pictures yet, so a
// picture is written in the form it holds; with a converter the converted bytes are written.
TEST_F(RtfWritePicturesTest, PictureDataByImageAndMode) {
    // These bytes occur in none of the samples, so a converted picture cannot be taken for one
    // kept as it was.
    const std::vector<uint8_t> Made = Bytes({0xaa, 0xbb});
    struct TCase {
        const char* Name;
        TImg Kind;
        bool Compact, Convert, ToFile;
        std::string Data; // from the blip word to the end of the group, sizes left out
    };
    const TCase Cases[] = {
        // Ordinary RTF: a Windows metafile.
        {"own wmf", TImg::Wmf, false, false, false, "\\wmetafile8 " + Hex(Wmf)},
        {"own wmf, not converted again", TImg::Wmf, false, true, false, "\\wmetafile8 " + Hex(Wmf)},
        {"compressed wmf unpacked", TImg::WmfCompressed, false, false, false,
         "\\wmetafile8 " + Hex(Wmf)},
        {"emf converted", TImg::Emf, false, true, false, "\\wmetafile8 " + Hex(Made)},
        {"emf kept without conversion", TImg::Emf, false, false, false, "\\emfblip " + Hex(Emf)},
        {"png converted", TImg::Png, false, true, false, "\\wmetafile8 " + Hex(Made)},
        {"png kept without conversion", TImg::Png, false, false, false, "\\pngblip " + Hex(Png)},
        {"jpeg into memory keeps its jpegdata", TImg::Jpeg, false, true, false,
         "\\wmetafile8 {\\*\\jpegdata " + Hex(Jpeg) + "}" + Hex(Made)},
        {"jpeg into a file has no jpegdata", TImg::Jpeg, false, true, true,
         "\\wmetafile8 " + Hex(Made)},
        {"jpeg kept without conversion, once", TImg::Jpeg, false, false, false,
         "\\jpegblip " + Hex(Jpeg)},
        // Compact pictures: PNG or JPEG.
        {"compact jpeg", TImg::Jpeg, true, true, false, "\\jpegblip " + Hex(Jpeg)},
        {"compact png", TImg::Png, true, true, false, "\\pngblip " + Hex(Png)},
        {"compact wmf rendered", TImg::Wmf, true, true, false, "\\pngblip " + Hex(Made)},
        {"compact wmf kept without rendering", TImg::Wmf, true, false, false,
         "\\wmetafile8 " + Hex(Wmf)},
        {"compact compressed wmf kept", TImg::WmfCompressed, true, false, false,
         "\\wmetafile8 " + Hex(Wmf)},
        {"compact emf kept", TImg::Emf, true, false, false, "\\emfblip " + Hex(Emf)},
        // Nothing to write at all: an empty group the reader drops.
        {"no image", TImg::None, false, false, false, "\\wmetafile8 "},
        {"no image, compact", TImg::None, true, false, false, "\\pngblip "},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Set or cleared afresh for each case, since the hook of the case before would otherwise
        // still be in force.
        if (C.Convert)
            ConvertTo(Made);
        else
            test::SetFilesHook(&TFilesHooks::PictureConversion, nullptr);
        TDocObject& P = Picture(C.Kind, 20, 40);
        // From 20 by 40: 20 * 2540 / 1440 is 35.3 and 40 * 2540 / 1440 is 70.6, written as 35 and
        // 71.
        const std::string Sizes = "\\picw35\\pich71\\picwgoal20\\pichgoal40";
        std::string Expected = C.Data;
        // The first blank ends the picture type word, so the sizes go in just before it:
        // "\wmetafile8 0100" becomes "\wmetafile8\picw35...\pichgoal40 0100". This holds for the
        // case with a jpegdata group too, as its own blank comes later.
        const size_t Blank = Expected.find(' ');
        Expected.insert(Blank, Sizes);
        EXPECT_EQ(WritePict(P, C.Compact, C.ToFile), "{\\pict" + Expected + "}");
    }
}

// A picture whose conversion yields no data keeps its own bytes: written again and read back,
// it is the picture it was (without that, an ordinary RTF save wrote PNG, JPEG and enhanced
// metafile pictures as empty Windows metafiles, which the reader drops).
TEST_F(RtfWritePicturesTest, UnconvertedPicturesSurviveOrdinarySave) {
    // No converter is set here, so in both modes the writer has to fall back on the bytes the
    // picture holds.
    for (TImg Kind : {TImg::Png, TImg::Jpeg, TImg::Emf, TImg::Wmf, TImg::WmfCompressed}) {
        for (bool Compact : {false, true}) {
            // Gives each pair its own number: Png is 2 in the enum, so its compact round shows as
            // 5.
            SCOPED_TRACE(int(Kind) * 2 + Compact);
            TDocObject& P = Picture(Kind, 300, 200);
            TRtfLoad Back("{\\rtf1\\ansi a" + WritePict(P, Compact) + "b}");
            ASSERT_TRUE(Back.Ok);
            // The 10 is the character that stands for a picture in the text. A dropped picture
            // would leave "ab", and stopping here keeps the next line from reading an object that
            // does not exist.
            ASSERT_EQ(Back.Text(), "a<10>b");
            const TDocObjectImage& I = *Back.Doc->Objects[0]->Image;
            EXPECT_EQ(I.Kind, P.Image->Kind);
            EXPECT_EQ(I.IsWinMetafile, P.Image->IsWinMetafile);
            // A JPEG must come back in JpegData. The others come back in Packed, where the
            // compressed metafile is now plain, because it is unpacked before it is written.
            if (Kind == TImg::Jpeg)
                EXPECT_EQ(I.JpegData, Jpeg);
            else
                EXPECT_EQ(I.Packed, Kind == TImg::WmfCompressed ? Wmf : P.Image->Packed);
        }
    }
}

TEST_F(RtfWritePicturesTest, MetafileMappingModeKept) {
    TDocObject& P = Picture(TImg::Wmf);
    P.Image->MetafileMapMode = 7;
    const std::string Out = WritePict(P, false);
    // The mapping mode is the number attached to \wmetafile. Searching with the following \picw
    // makes sure that the number is 7 and not merely starts with it.
    EXPECT_NE(Out.find("\\wmetafile7\\picw"), std::string::npos) << Out;
}

TEST_F(RtfWritePicturesTest, DamagedCompressedMetafileWritesNoGarbage) {
    TDocObject& P = Picture(TImg::WmfCompressed);
    // Of the 15 bytes, 9 are left: header, length and two of the four data bytes. The checksum and
    // the rest of the data are gone.
    P.Image->Packed.resize(P.Image->Packed.size() - 6); // the stream cut short
    // The group keeps its words and sizes but has no data: neither the raw stream nor the two
    // bytes that could still be unpacked may appear.
    EXPECT_EQ(WritePict(P, false), "{\\pict\\wmetafile8\\picw2540\\pich2540\\picwgoal1440"
                                   "\\pichgoal1440 }");
}

// Picture data larger than the output buffer goes through it in pieces; the file gets the
// bytes a write into memory gives.
TEST_F(RtfWritePicturesTest, LargePictureToFileMatchesMemory) {
    TDocObject& P = Picture(TImg::Png);
    P.Image->Packed.resize(150000);
    // Adding I / 251 breaks the 256-byte cycle that I * 31 alone would have: byte 0 is 0 but byte
    // 256 is 1. A piece lost, repeated or swapped at a buffer boundary therefore changes the
    // result.
    for (size_t I = 0; I < P.Image->Packed.size(); ++I)
        P.Image->Packed[I] = uint8_t(I * 31 + I / 251);
    const std::string Memory = WritePict(P, true);
    // Two hex digits a byte make 300000 characters, and the words come on top. This guards against
    // both writes agreeing on a shortened picture.
    EXPECT_GT(Memory.size(), 2u * 150000);
    EXPECT_EQ(WritePict(P, true, true), Memory);
    // The words before the data filling the buffer exactly.
    const int32_t Fill = SaveOutputBufferSize - int32_t(Memory.find(' ') + 1);
    const std::string File = Write(
        [&](TRtfWriter& W) {
            // Makes the buffer look partly used by earlier output. It relies on Write having sized
            // the buffer already, which it does for file output only.
            W.State.BufferFill = Fill;
            std::fill_n(SaveOutputBuffer().Data, Fill, uint8_t('x'));
            WritePicture(W, P);
        },
        true, true);
    // The filling must come out first and complete, followed by the same bytes as in memory, with
    // nothing lost or doubled at the boundary.
    EXPECT_EQ(File, std::string(size_t(Fill), 'x') + Memory);
}

TEST_F(RtfWritePicturesTest, ObjectGroups) {
    struct TCase {
        uint8_t Kind;
        const char* Class;
        const char* Name;
        std::string Expected;
    };
    // The three closing braces end the picture, the result and the object. The size is that of the
    // 1440 by 720 image set below, so \pich is 1270.
    const std::string Result =
        "{\\result{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 " + Hex(Wmf) +
        "}}}";
    // Kinds 1 to 5 each have their own word; 0 and 9 stand for values outside that range and are
    // written as embedded. An empty class or object name leaves out its whole group, and braces in
    // a name are escaped.
    const TCase Cases[] = {
        {1, "Paint.Picture", "Pic {1}",
         "{\\object\\objemb{\\*\\objclass Paint.Picture}{\\*\\objname Pic \\{1\\}}"
         "{\\*\\objdata 0102}" +
             Result},
        {2, "", "", "{\\object\\objlink{\\*\\objdata 0102}" + Result},
        {3, "", "", "{\\object\\objautlink{\\*\\objdata 0102}" + Result},
        {4, "", "N", "{\\object\\objhtml{\\*\\objname N}{\\*\\objdata 0102}" + Result},
        {5, "C", "", "{\\object\\objocx{\\*\\objclass C}{\\*\\objdata 0102}" + Result},
        {0, "", "", "{\\object\\objemb{\\*\\objdata 0102}" + Result},
        {9, "", "", "{\\object\\objemb{\\*\\objdata 0102}" + Result},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Kind));
        auto Ole = std::make_unique<TDocOLEObject>(Doc.Doc.get());
        Ole->ObjectKind = C.Kind;
        Ole->ClassName = C.Class;
        Ole->ObjectName = C.Name;
        Ole->NativeData = Bytes({1, 2});
        TDocObject& O = Dress(Add(std::move(Ole)), TImg::Wmf, 1440, 720);
        EXPECT_EQ(Write([&](TRtfWriter& W) { WriteOleObject(W, O); }, false), C.Expected);
    }
}

// Pictures and objects read from RTF, written and read again keep their bytes, size, scale and
// aspect lock, and an object its kind, names and data.
void ExpectSameObject(const TDocObject& A, const TDocObject& B) {
    EXPECT_EQ(A.Width, B.Width);
    EXPECT_EQ(A.Height, B.Height);
    EXPECT_EQ(A.ScaleX, B.ScaleX);
    EXPECT_EQ(A.ScaleY, B.ScaleY);
    EXPECT_EQ(A.LockAspect, B.LockAspect);
    // A failed ASSERT leaves this function only, and the caller goes on with its next object. It
    // is needed here because the lines below read both images.
    ASSERT_TRUE(A.Image && B.Image);
    EXPECT_EQ(A.Image->Kind, B.Image->Kind);
    EXPECT_EQ(A.Image->IsWinMetafile, B.Image->IsWinMetafile);
    EXPECT_EQ(A.Image->MetafileMapMode, B.Image->MetafileMapMode);
    EXPECT_EQ(A.Image->Packed, B.Image->Packed);
    EXPECT_EQ(A.Image->JpegData, B.Image->JpegData);
    const auto* OA = dynamic_cast<const TDocOLEObject*>(&A);
    const auto* OB = dynamic_cast<const TDocOLEObject*>(&B);
    // Both must be OLE objects or neither, so an object that came back as a plain picture is
    // caught before its fields are compared.
    ASSERT_EQ(OA != nullptr, OB != nullptr);
    if (!OA) return;
    EXPECT_EQ(OA->ObjectKind, OB->ObjectKind);
    EXPECT_EQ(OA->ClassName, OB->ClassName);
    EXPECT_EQ(OA->ObjectName, OB->ObjectName);
    EXPECT_EQ(OA->NativeData, OB->NativeData);
}

// Every object of Rtf written (into memory, ordinary and compact) and read back; Objects gets
// their number.
void RoundTripObjects(const std::string& Rtf, size_t& Objects) {
    TRtfLoad First(Rtf);
    ASSERT_TRUE(First.Ok);
    Objects = First.Doc->Objects.size();
    for (bool Compact : {false, true}) {
        SCOPED_TRACE(Compact ? "compact" : "ordinary");
        TMemory M;
        TDocSavingOptions O;
        O.ToMemory = true;
        O.Target = &M;
        TSaveState State(*First.Doc, O);
        TSaveTables Tables;
        {
            TRtfWriter W(State, Tables);
            W.CompactPictures = Compact;
            // The objects are written straight after one another in a minimal document, without
            // the text around them, so body and list output play no part.
            W.WriteRaw("{\\rtf1\\ansi ");
            for (const auto& Obj : First.Doc->Objects) {
                // Asked first because an OLE object has an image as well; written as a picture it
                // would lose its class, name and data.
                if (dynamic_cast<const TDocOLEObject*>(Obj.get()))
                    WriteOleObject(W, *Obj);
                else
                    WritePicture(W, *Obj);
            }
            W.WriteRaw('}');
        }
        TRtfLoad Second(std::string(reinterpret_cast<const char*>(M.Data), size_t(M.Size)));
        ASSERT_TRUE(Second.Ok);
        // Objects are compared by index below, so the numbers must agree before the loop reads the
        // second list.
        ASSERT_EQ(Second.Doc->Objects.size(), First.Doc->Objects.size());
        for (size_t I = 0; I < First.Doc->Objects.size(); ++I) {
            SCOPED_TRACE(I);
            ExpectSameObject(*First.Doc->Objects[I], *Second.Doc->Objects[I]);
        }
    }
}

TEST(RtfWritePicturesRoundTripTest, SmallFixtures) {
    size_t Objects = 0;
    RoundTripObjects(
        "{\\rtf1\\ansi a{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal700\\pichgoal300 0100ff}"
        "{\\pict\\wmetafile1\\picwgoal70\\pichgoal30\\picscalex40\\picscaley250 0102}"
        "{\\pict{\\*\\picprop{\\sp{\\sn fLockAspectRatio}{\\sv 0}}}\\emfblip\\picwgoal5"
        "\\pichgoal6 0a0b0c}"
        "{\\pict\\pngblip\\picwgoal1440\\pichgoal1440 89504e470d0a}"
        "{\\pict\\jpegblip\\picwgoal20\\pichgoal20 ffd8ffe000}"
        "{\\pict\\wmetafile8\\picwgoal20\\pichgoal20{\\*\\jpegdata ffd8ff}0100}"
        "{\\object\\objemb\\objw2000\\objh1000{\\*\\objclass Paint.Picture}"
        "{\\*\\objname Pic \\{1\\}}{\\*\\objdata 0102\r\n0304}"
        "{\\result{\\pict\\wmetafile8\\picwgoal1999\\pichgoal999\\picscalex90 0a0b}}}"
        "{\\object\\objlink{\\*\\objdata }{\\result{\\pict\\pngblip 89}}}b}",
        Objects);
    // Six pictures and two OLE objects. The picture inside an object's result is that object's
    // image and is not counted on its own.
    EXPECT_EQ(Objects, 8u);
}

// The corpus's RTF files with pictures or objects.
const char* const CorpusPictureFiles[] = {"PictureObjectEmbed.rtf",
                                          "PictureObjectEmbed2.rtf",
                                          "Issue33.rtf",
                                          "Issue37.rtf",
                                          "Issue39.rtf",
                                          "Issue46.rtf",
                                          "phprtflite/images.rtf",
                                          "phprtflite/image_from_strings.rtf",
                                          "rtf2xml/old3_from_web.rtf"};

TEST(RtfWritePicturesRoundTripTest, CorpusFiles) {
    const std::filesystem::path Dir = test::CorpusPath("rtf/rtfpipe");
    if (Dir.empty()) GTEST_SKIP() << "corpus folder rtf/rtfpipe not found";
    int Done = 0;
    size_t Total = 0;
    for (const char* File : CorpusPictureFiles) {
        const std::filesystem::path P = Dir / File;
        // Files that are absent are passed over, and the test is skipped only when none of the
        // list is found.
        if (!std::filesystem::exists(P)) continue;
        SCOPED_TRACE(File);
        size_t Objects = 0;
        RoundTripObjects(test::ReadFileBytes(P), Objects);
        Total += Objects;
        ++Done;
    }
    if (Done == 0) GTEST_SKIP() << "no corpus RTF file with pictures found";
    // The limit applies to the sum over the files found, not to each one. It keeps the test from
    // passing when the reader finds hardly any objects to compare.
    EXPECT_GE(Total, 20u) << "pictures and objects read from the files";
}

// Whole documents: pictures in the text, an object and a list's picture bullet go through the
// writer's body and list table, into memory, to an ordinary file and to a compact file.
class RtfWritePicturesDocTest : public test::LoadTest {
protected:
    test::TLayoutManagers Managers;
    // Read when the fixture is constructed, which is before SetUp changes the option; TearDown
    // puts this value back.
    bool OldCompact = Options.LoadSave.SuperCmpctSave;

    void SetUp() override {
        // The base runs first, so nothing it sets up can undo the hook and option changes that
        // follow.
        LoadTest::SetUp();
        test::SetFilesHook(&TFilesHooks::DocReader, nullptr); // the real readers
        Options.LoadSave.SuperCmpctSave = false;
    }
    void TearDown() override {
        Options.LoadSave.SuperCmpctSave = OldCompact;
        test::SetFilesHook(&TFilesHooks::PictureConversion, nullptr);
        LoadTest::TearDown();
    }

    static bool LoadRtf(TDoc& Doc, const std::string& Bytes) {
        return test::LoadRtfFromMemory(Doc, Bytes);
    }
    // Doc written as RTF into memory, or to a file when Path is given.
    static std::string Save(TDoc& Doc, const std::string& Path = {}) {
        TMemory M;
        TDocSavingOptions O;
        O.Format = dfmtRtf;
        O.Flags = dsfCopy;
        // An empty path selects memory. Target is set either way, but for a file the result is
        // read back from disk and M is not used.
        O.ToMemory = Path.empty();
        O.Target = &M;
        Doc.GetMainTextRange(O.Range);
        // The options carry no path, so the name has to be placed in the document before saving. A
        // save into memory clears it again.
        Doc.FileName = Path;
        // Zero means success. EXPECT is used because ASSERT cannot leave a function that returns a
        // string; after a failure the caller compares whatever was written.
        EXPECT_EQ(DocFiles(Doc).SaveToFile(O), 0);
        if (!Path.empty()) return test::ReadFileBytes(Path);
        return std::string(M.Data ? reinterpret_cast<const char*>(M.Data) : "", size_t(M.Size));
    }
};

// What a round trip keeps of an object, as text; the bytes by a hash.
std::string DescribeObject(const TDocObject& O) {
    std::string D = std::to_string(O.Width) + "x" + std::to_string(O.Height) + " " +
                    std::to_string(O.ScaleX) + "%" + std::to_string(O.ScaleY) + "% lock" +
                    std::to_string(O.LockAspect);
    // Gives size and hash, such as "4:" and a number. The hash values are good only for comparison
    // within one run and must not be stored as expected results.
    auto Bytes = [](const std::vector<uint8_t>& V) {
        return std::to_string(V.size()) + ":" +
               std::to_string(std::hash<std::string_view>()(
                   std::string_view(reinterpret_cast<const char*>(V.data()), V.size())));
    };
    if (const TDocObjectImage* I = O.Image.get())
        D += " kind" + std::to_string(I->Kind) + " wmf" + std::to_string(I->IsWinMetafile) + " mm" +
             std::to_string(I->MetafileMapMode) + " packed " + Bytes(I->Packed) + " jpeg " +
             Bytes(I->JpegData);
    if (const auto* Ole = dynamic_cast<const TDocOLEObject*>(&O))
        D += " ole" + std::to_string(Ole->ObjectKind) + " " + Ole->ClassName + "/" +
             Ole->ObjectName + " " + Bytes(Ole->NativeData);
    return D;
}

std::vector<std::string> DescribeObjects(const TDoc& Doc) {
    std::vector<std::string> V;
    for (const auto& O : Doc.Objects)
        V.push_back(DescribeObject(*O));
    // Sorting makes the comparison independent of the order in which the objects were read. Equal
    // entries are kept, so a missing duplicate still shows.
    std::sort(V.begin(), V.end());
    return V;
}

TEST_F(RtfWritePicturesDocTest, PicturesObjectsAndBulletsReadBack) {
    const std::string Rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
        "{\\*\\listtable{\\*\\listpicture{\\*\\shppict{\\pict\\pngblip\\picwgoal200"
        "\\pichgoal200 89504e4701}}}"
        "{\\list\\listsimple{\\listlevel\\levelnfc23\\levelpicture0{\\leveltext \\'01\\u-3913 ?;}"
        "{\\levelnumbers;}\\fi-360\\li720}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
        "\\pard\\ls1 bullet\\par\\pard "
        "a{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal700\\pichgoal300 0100ff}"
        "b{\\pict{\\*\\picprop{\\sp{\\sn fLockAspectRatio}{\\sv 0}}}\\emfblip\\picwgoal5"
        "\\pichgoal6\\picscalex40 0a0b0c}"
        "c{\\pict\\pngblip\\picwgoal1440\\pichgoal1440\\picscaley250 89504e470d0a}"
        "d{\\pict\\jpegblip\\picwgoal20\\pichgoal20 ffd8ffe000}"
        "e{\\object\\objemb{\\*\\objclass Paint.Picture}{\\*\\objname Pic 1}"
        "{\\*\\objdata 01020304}{\\result{\\pict\\wmetafile8\\picwgoal1999\\pichgoal999 0a0b}}}"
        "f\\par}";
    TDoc Doc(true);
    ASSERT_TRUE(LoadRtf(Doc, Rtf));
    // Five objects stand in the text between the letters a to f, and the list's picture bullet is
    // the sixth, held in the same object list.
    ASSERT_EQ(Doc.Objects.size(), 6u);
    ASSERT_FALSE(Doc.Lists.empty());
    ASSERT_TRUE(Doc.Lists[0]->Levels[0].PictureBullet);
    const std::vector<std::string> Expected = DescribeObjects(Doc);

    const std::string Memory = Save(Doc);
    const std::string File = Save(Doc, (Dir / "pictures.rtf").string());
    // The two can be equal only because no converter is set: with one, a JPEG saved into memory
    // gets a jpegdata group that a file does not.
    EXPECT_EQ(File, Memory);
    // Turned on after both ordinary saves, which must not see it; TearDown restores the old value.
    Options.LoadSave.SuperCmpctSave = true;
    const std::string Compact = Save(Doc, (Dir / "compact.rtf").string());
    EXPECT_NE(Compact.find("\\listpicture{\\*\\shppict{\\pict\\pngblip"), std::string::npos);
    for (const std::string* Written : {&Memory, &File, &Compact}) {
        SCOPED_TRACE(*Written);
        TDoc Again(true);
        ASSERT_TRUE(LoadRtf(Again, *Written));
        // All three outputs are held to the same description, so compact saving too may not alter
        // bytes, sizes, scales or aspect locks when nothing is converted.
        EXPECT_EQ(DescribeObjects(Again), Expected);
        ASSERT_FALSE(Again.Lists.empty());
        const TDocObject* Bullet = Again.Lists[0]->Levels[0].PictureBullet;
        ASSERT_TRUE(Bullet);
        // The sorted lists would agree even if the level pointed to the wrong picture, so the
        // bullet is also compared through its list level.
        EXPECT_EQ(DescribeObject(*Bullet), DescribeObject(*Doc.Lists[0]->Levels[0].PictureBullet));
        // Catches a picture or object group that adds a paragraph or swallows a paragraph end.
        EXPECT_EQ(Again.Paragraphs.size(), Doc.Paragraphs.size());
    }
}

// The corpus files with pictures and objects, written as whole documents and read again.
TEST_F(RtfWritePicturesDocTest, CorpusDocumentsKeepTheirPictures) {
    // This local Dir hides the fixture's member of the same name, which is the folder for written
    // files; nothing is written to disk here.
    const std::filesystem::path Dir = test::CorpusPath("rtf/rtfpipe");
    if (Dir.empty()) GTEST_SKIP() << "corpus folder rtf/rtfpipe not found";
    int Checked = 0;
    for (const char* File : CorpusPictureFiles) {
        const std::filesystem::path P = Dir / File;
        if (!std::filesystem::exists(P)) continue;
        SCOPED_TRACE(File);
        TDoc First(true);
        ASSERT_TRUE(LoadRtf(First, test::ReadFileBytes(P)));
        TDoc Second(true);
        // Saves into memory in ordinary mode, as SetUp has switched compact pictures off.
        ASSERT_TRUE(LoadRtf(Second, Save(First)));
        // Unlike the round trip above, the pictures here pass through the document body and any
        // list tables, so one lost there is noticed as well.
        EXPECT_EQ(DescribeObjects(Second), DescribeObjects(First));
        ++Checked;
    }
    if (Checked == 0) GTEST_SKIP() << "no corpus RTF file with pictures found";
}

} // namespace
} // namespace write_pictures_test
} // namespace mv
