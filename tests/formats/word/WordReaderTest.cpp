// The Word reader on small files made here: property codes of both generations as tables,
// and whole documents whose runs, fields, styles and sections the test lays out (a Word 97
// file of one 8-bit piece, its character runs and one paragraph entry).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Hooks.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/LoadState.h"
#include "formats/word/WordDocStructures.h"
#include "formats/word/WordReader.h"
#include "formats/word/WordReaderState.h"
#include "formats/word/WordStructures.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"
#include "platform/gdi/Graphic.h"
#include "platform/ole/CompoundFileWriter.h"
#include "tests/support/Hooks.h"
#include "tests/support/MadeWordDoc.h"

namespace mv::word {
namespace {

// ---- Property codes ------------------------------------------------------------------------

// A reader over an empty document, for applying single codes.
struct TCodeBench {
    TDoc Doc{true};
    TDocLoadState State;
    TWordReader Reader;
    TCodeBench() : Reader(InitState()) {}
    TDocLoadState& InitState() {
        State.Doc = &Doc;
        State.CurPar = &Doc.Par(0);
        State.DefaultCharFormat = DefaultCharFormat;
        State.DefaultParFormat = DefaultParFormat;
        return State;
    }
};

TSprm MakeSprm(uint16_t Code, const std::vector<uint8_t>& Operand) {
    TSprm S;
    S.Code = Code;
    S.Operand = Operand;
    return S;
}

TEST(WordReaderTest, CharacterCodesOfBothGenerations) {
    struct TCase {
        bool W97;
        uint16_t Code;
        std::vector<uint8_t> Operand;
        int Field;
        int32_t Expected;
    };
    const TCase Cases[] = {
        {false, 101, {0xFA}, cfVertOffset, -3},               // a signed byte of half-points
        {true, 0x4845, {0xFA, 0xFF}, cfVertOffset, -3},       // a signed word of half-points
        {true, 0x2A3E, {5}, cfUnderline, 1},                  // unknown kinds are single
        {true, 0x2A3E, {3}, cfUnderline, 3},                  //
        {true, 0x2A42, {0}, cfColor, int32_t(WordAutoColor)}, // ico 0 and 17: automatic
        {true, 0x2A42, {17}, cfColor, int32_t(WordAutoColor)},
        {true, 0x2A42, {6}, cfColor, 0x0000FF}, // red
        {false, 98, {2}, cfColor, 0xFF0000},    // blue
        {true, 0x0835, {129}, cfBold, 129},     // toggles are kept for the composition
        {false, 85, {1}, cfBold, 1},            //
        {true, 0x4A43, {24, 0}, cfSize, 24},    //
        {false, 99, {24, 0}, cfSize, 24},       //
        {true, 0x8840, {0xF6, 0xFF}, cfSpacing, -10},
        {true, 0x0800, {1}, rfDeleted, 1},
        {false, 65, {1}, rfDeleted, 1},
        {true, 0x6A09, {0, 0, 0x41, 0xF0}, rfSymbol, int32_t(0xF0410000u)},
        {false, 74, {0, 0, 0x41}, rfSymbol, 0x00410000},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << C.Code);
        TCodeBench B;
        B.Reader.W97 = C.W97;
        TWordRunProps R = UnsetRun();
        B.Reader.ApplyCharSprm(R, MakeSprm(C.Code, C.Operand), false);
        EXPECT_EQ(R[size_t(C.Field)], C.Expected);
    }
}

TEST(WordReaderTest, ParagraphCodesOfBothGenerations) {
    struct TCase {
        bool W97;
        uint16_t Code;
        std::vector<uint8_t> Operand;
        int Field;
        int32_t Before, Expected;
    };
    const TCase Cases[] = {
        {true, 0x245B, {0}, pfSpaceBefore, 120, 120}, // "not automatic" keeps a real value
        {true, 0x245B, {0}, pfSpaceBefore, AutoSpacing, 0},
        {true, 0x245B, {1}, pfSpaceBefore, 120, AutoSpacing},
        {true, 0x2403, {2}, pfAlignment, NotSet, 2},
        {false, 5, {1}, pfAlignment, NotSet, 1},
        {true, 0x8411, {0x10, 0xFF}, pfFirstIndent, NotSet, -240},
        {false, 19, {0x10, 0xFF}, pfFirstIndent, NotSet, -240},
        {true, 0x260A, {9}, pfListLevel, NotSet, 0}, // above 8 reads as 0
        {false, 13, {3}, pfListLevel, NotSet, 2},    // 1-9 give 0-8
        {false, 13, {12}, pfListLevel, NotSet, 0},
        {true, 0x6412, {0x68, 0x01, 1, 0}, pfLineSpacingRule, NotSet, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << C.Code);
        TCodeBench B;
        B.Reader.W97 = C.W97;
        TWordParProps P = UnsetPar();
        P[size_t(C.Field)] = C.Before;
        B.Reader.ApplyParSprm(P, MakeSprm(C.Code, C.Operand), false, -1);
        EXPECT_EQ(P[size_t(C.Field)], C.Expected);
    }
}

TEST(WordReaderTest, Word6NumberedParagraphsInARowNumberOn) {
    TCodeBench B;
    B.Reader.W97 = false;
    std::vector<uint8_t> Anld(84, 0);
    Anld[0] = 0;  // decimal
    Anld[2] = 1;  // one character after the number
    Anld[10] = 1; // starting at 1
    Anld[20] = 0; // the text after the number: a single 0, read as "."
    TWordParProps First = UnsetPar(), Second = UnsetPar(), Other = UnsetPar();
    B.Reader.ApplyParSprm(First, MakeSprm(12, Anld), false, -1);
    B.Reader.ApplyParSprm(Second, MakeSprm(12, Anld), false, -1);
    ASSERT_NE(First[pfList], NotSet);
    EXPECT_EQ(First[pfList], Second[pfList]);
    EXPECT_EQ(B.Doc.Lists.size(), 1u);
    EXPECT_EQ(B.Doc.Lists[0]->Levels[0].TextAfter, ".");
    // Another description starts a list of its own.
    Anld[10] = 5;
    B.Reader.ApplyParSprm(Other, MakeSprm(12, Anld), false, -1);
    EXPECT_NE(Other[pfList], First[pfList]);
    EXPECT_EQ(B.Doc.Lists.back()->Levels[0].Start, 5);
    EXPECT_EQ(B.Doc.Lists.back()->Levels[0].IncludePrevious, 0);
    // A level that includes the previous levels' numbers ("1.1") is marked so.
    Anld[3] = 0x04;
    TWordParProps Outline = UnsetPar();
    B.Reader.ApplyParSprm(Outline, MakeSprm(12, Anld), false, -1);
    EXPECT_EQ(B.Doc.Lists.back()->Levels[0].IncludePrevious, 1);
    EXPECT_EQ(B.Doc.Lists.back()->Levels[0].NumberAlignment, 0);
}

// A Word 6/95 numbering description comes before the paragraph's indents in its property
// list; the level it makes takes the indents of the whole list.
TEST(WordReaderTest, Word6NumberingLevelTakesTheIndentsThatFollowIt) {
    TCodeBench B;
    B.Reader.W97 = false;
    std::vector<uint8_t> List = {12, 84};
    List.resize(2 + 84, 0);
    List[2 + 10] = 1; // starting at 1
    for (const uint8_t Code : {17, 19}) {
        const int16_t V = Code == 17 ? 720 : -360;
        List.insert(List.end(), {Code, uint8_t(V), uint8_t(uint16_t(V) >> 8)});
    }
    TWordParProps P = UnsetPar();
    B.Reader.ApplyParList(P, List, false, -1);
    ASSERT_EQ(B.Doc.Lists.size(), 1u);
    EXPECT_EQ(P[pfList], int32_t(B.Doc.Lists[0]->Handle()));
    const TParFormat& Level = B.Doc.Lists[0]->Levels[0].ParFormat;
    EXPECT_EQ(Level.LeftIndent, 720);
    EXPECT_EQ(Level.FirstIndent, -360);
}

// A list override (0x460B) gives the paragraph the list that claims it and the paragraph fields
// its level sets, but not the level itself nor a place in a table; an override no list claims
// changes nothing.
TEST(WordReaderTest, ListOverrideTakesTheLevelsParagraphFields) {
    TCodeBench B;
    auto L = std::make_unique<TAutoList>();
    L->SingleLevel = 0;
    L->OverrideIds = {3};
    TParFormat& Level = L->Levels[1].ParFormat;
    ResetParFormat(Level);
    Level.LeftIndent = 1440;
    Level.InTable = 1;
    Level.ListLevel = 5;
    const int32_t Handle = int32_t(L->Handle());
    B.Doc.Lists.push_back(std::move(L));
    TWordParProps P = UnsetPar();
    P[pfListLevel] = 1;
    B.Reader.ApplyParSprm(P, MakeSprm(0x460B, {4, 0}), false, -1);
    EXPECT_EQ(P[pfList], Handle);
    EXPECT_EQ(P[pfListLevel], 1);
    EXPECT_EQ(P[pfLeftIndent], 1440);
    EXPECT_EQ(P[pfInTable], NotSet) << "a list level puts no paragraph into a table";
    TWordParProps Q = UnsetPar();
    B.Reader.ApplyParSprm(Q, MakeSprm(0x460B, {9, 0}), false, -1);
    EXPECT_EQ(Q, UnsetPar());
}

// A JPEG blip becomes a picture that keeps its JPEG bytes; one whose bytes do not decode leaves
// no picture (no object, no record in the text), and the text goes on.
TEST(WordReaderTest, JpegBlipsThatDoNotDecodeLeaveNoPicture) {
    TWindowlessRoot Env;
    platform::TBitmap Pixels;
    Pixels.SetSize(4, 3);
    std::vector<uint8_t> Jpeg;
    platform::TBitmap Decoded;
    ASSERT_TRUE(DocumentHooks().EncodeJpeg);
    ASSERT_TRUE(DocumentHooks().EncodeJpeg(Pixels, 80, Jpeg, Decoded));
    const auto Blip = [](const std::vector<uint8_t>& Image) {
        // Header (instance 0x46A: one identifier), 16-byte identifier, tag byte, the file.
        std::vector<uint8_t> B = {0xA0, 0x46, 0x1D, 0xF0};
        const uint32_t Length = uint32_t(16 + 1 + Image.size());
        for (int I = 0; I < 4; ++I)
            B.push_back(uint8_t(Length >> (8 * I)));
        B.insert(B.end(), 17, 0);
        B.insert(B.end(), Image.begin(), Image.end());
        return B;
    };
    struct TRow {
        const char* Name;
        std::vector<uint8_t> Image;
        bool Inserted;
    };
    std::vector<uint8_t> Damaged(Jpeg.begin(), Jpeg.begin() + 20);
    Damaged.insert(Damaged.end(), 200, 0x5A);
    const TRow Rows[] = {{"whole JPEG", Jpeg, true},
                         {"damaged JPEG", Damaged, false},
                         {"no JPEG at all", std::vector<uint8_t>(64, 0x33), false}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        TCodeBench B;
        const std::vector<uint8_t> Bytes = Blip(Row.Image);
        EXPECT_EQ(B.Reader.InsertBlip(Bytes, 1440, 1080, 50, 75, true), Row.Inserted);
        ASSERT_EQ(B.Doc.Objects.size(), Row.Inserted ? 1u : 0u);
        EXPECT_EQ(B.Doc.Par(0).CharCount(), Row.Inserted ? 1 : 0);
        if (!Row.Inserted) continue;
        const auto& Picture = static_cast<const TDocPicture&>(*B.Doc.Objects[0]);
        EXPECT_EQ(Picture.Image->JpegData, Row.Image);
        EXPECT_EQ(Picture.Width, 1440);
        EXPECT_EQ(Picture.ScaleX, 50);
        EXPECT_EQ(Picture.ScaleY, 75);
    }
}

// An OfficeArt record: its header, then its content.
std::vector<uint8_t> Rec(uint8_t Version, uint16_t Instance, uint16_t Type,
                         const std::vector<uint8_t>& Content) {
    std::vector<uint8_t> Out;
    EncodeArtHeader({Version, Instance, Type, uint32_t(Content.size())}, Out);
    Out.insert(Out.end(), Content.begin(), Content.end());
    return Out;
}

std::vector<uint8_t> Join(std::vector<uint8_t> A, const std::vector<uint8_t>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// A metafile picture in "Data" keeps the scales its header gives, in whole percent: down to
// 1 % and up to 1000 %.
TEST(WordReaderTest, InlineMetafilePicturesKeepTheirScales) {
    struct TRow {
        uint16_t Tenths;
        int32_t Percent;
    };
    const TRow Rows[] = {{500, 50}, {10, 1}, {15000, 1000}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Tenths);
        TCodeBench B;
        TPicf Picf;
        Picf.Size = PicfSize + 8;
        Picf.HeaderSize = PicfSize;
        Picf.MappingMode = 8;
        Picf.Width = Picf.Height = 1440;
        Picf.ScaleX = Row.Tenths;
        Picf.ScaleY = 1000;
        B.Reader.Data = EncodePicf(Picf);
        B.Reader.Data.resize(Picf.Size, 0x11);
        B.Reader.Run[rfPicture] = 0;
        B.Reader.ReadInlinePicture(0);
        ASSERT_EQ(B.Doc.Objects.size(), 1u);
        const auto& Picture = static_cast<const TDocPicture&>(*B.Doc.Objects[0]);
        EXPECT_EQ(Picture.ScaleX, Row.Percent);
        EXPECT_EQ(Picture.ScaleY, 100);
    }
}

// A drawn object: its anchor in the main text's shape table names a shape whose properties
// name its blip in the drawing group's store. The first anchor of the table is found too, and
// a blip that follows its entry's name.
TEST(WordReaderTest, DrawnObjectTakesTheBlipItsShapeNames) {
    const std::vector<uint8_t> Image = {0x89, 'P', 'N', 'G', 1, 2, 3, 4};
    std::vector<uint8_t> BlipContent(17, 0); // its id and tag
    BlipContent.insert(BlipContent.end(), Image.begin(), Image.end());
    const auto Blip = Rec(0, 0x6E0, BlipPng, BlipContent);
    // The second entry of the store has a name (its length in byte 33), between the entry
    // and its blip.
    std::vector<uint8_t> Named(36, 0);
    Named[33] = 4;
    Named.insert(Named.end(), {'a', 0, 'b', 0});
    const auto Store = Rec(0x0F, 2, ArtBlipStore,
                           Join(Rec(2, 6, ArtBse, Join(std::vector<uint8_t>(36, 0), Blip)),
                                Rec(2, 6, ArtBse, Join(Named, Blip))));
    const auto Shape = [&](uint32_t Spid, uint32_t Pib) {
        const std::vector<uint8_t> Fsp = {uint8_t(Spid), uint8_t(Spid >> 8), 0, 0, 0, 0, 0, 0};
        const std::vector<uint8_t> Opt = {0x04, 0x41, uint8_t(Pib), 0, 0, 0};
        return Rec(0x0F, 0, ArtShapeContainer,
                   Join(Rec(2, 0, ArtFsp, Fsp), Rec(3, 1, ArtOpt, Opt)));
    };
    const auto Dgg = Join(Rec(0x0F, 0, ArtDggContainer, Store),
                          Rec(0x0F, 0, ArtDgContainer, Join(Shape(1025, 1), Shape(1026, 2))));
    TPlc Spa;
    Spa.ElementSize = FspaSize;
    Spa.Positions = {0, 4, 9};
    for (uint32_t Spid : {1025u, 1026u}) {
        TFspa F;
        F.Spid = Spid;
        F.Right = Spid == 1025 ? 1440 : 720;
        F.Bottom = 720;
        const auto B = EncodeFspa(F);
        Spa.Data.insert(Spa.Data.end(), B.begin(), B.end());
    }
    const auto Plc = EncodePlc(Spa);
    for (const auto& [Cp, Width] : {std::pair<uint32_t, int32_t>{0, 1440}, {4, 720}}) {
        SCOPED_TRACE(Cp);
        TCodeBench B;
        B.Reader.W97 = true;
        B.Reader.Table = Join(Plc, Dgg);
        B.Reader.Fib.Table(TFibTable::PlcspaMom) = {0, uint32_t(Plc.size())};
        B.Reader.Fib.Table(TFibTable::DggInfo) = {uint32_t(Plc.size()), uint32_t(Dgg.size())};
        B.Reader.ReadDrawnObject(Cp);
        ASSERT_EQ(B.Doc.Objects.size(), 1u);
        const auto& Picture = static_cast<const TDocPicture&>(*B.Doc.Objects[0]);
        EXPECT_EQ(Picture.Width, Width);
        EXPECT_EQ(Picture.Image->Packed, Image);
    }
}

// An inline picture's shape: its property table holds as many properties as its count says;
// the bytes after them are complex data, not properties. The picture keeps its aspect unless
// property 127 turns that off.
TEST(WordReaderTest, InlinePictureShapeReadsOnlyItsCountedProperties) {
    std::vector<uint8_t> BlipContent(17, 0);
    BlipContent.insert(BlipContent.end(), {0x89, 'P', 'N', 'G', 1, 2, 3, 4});
    const auto Bse =
        Rec(2, 6, ArtBse, Join(std::vector<uint8_t>(36, 0), Rec(0, 0x6E0, BlipPng, BlipContent)));
    struct TRow {
        const char* Name;
        uint16_t Count;
        std::vector<uint8_t> Props;
        int32_t LockAspect;
    };
    const TRow Rows[] = {
        {"aspect turned off", 1, {127, 0, 0, 0, 0, 0}, 0},
        {"one property, then complex data like property 127",
         1,
         {0x04, 0x41, 0x01, 0, 0, 0, 127, 0, 0, 0, 0, 0},
         1},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        const auto Body =
            Join(Rec(0x0F, 0, ArtShapeContainer, Rec(3, Row.Count, ArtOpt, Row.Props)), Bse);
        TCodeBench B;
        B.Reader.W97 = true;
        TPicf Picf;
        Picf.Size = uint32_t(PicfSize + Body.size());
        Picf.Width = Picf.Height = 1440;
        Picf.ScaleX = Picf.ScaleY = 1000;
        B.Reader.Data = Join(EncodePicf(Picf), Body);
        B.Reader.Run[rfPicture] = 0;
        B.Reader.ReadInlinePicture(0);
        ASSERT_EQ(B.Doc.Objects.size(), 1u);
        EXPECT_EQ(static_cast<const TDocPicture&>(*B.Doc.Objects[0]).LockAspect, Row.LockAspect);
    }
}

// A device-independent bitmap blip loads as a bitmap: its pixels follow its 40-byte header
// directly when it has no palette and no bit masks.
TEST(WordReaderTest, DibBlipLoadsAsABitmap) {
    TWindowlessRoot Env;
    // One pixel, 24 bits, uncompressed: the header, then one row of 4 bytes.
    std::vector<uint8_t> Dib(40, 0);
    Dib[0] = 40;
    Dib[4] = Dib[8] = 1; // 1 x 1
    Dib[12] = 1;         // one plane
    Dib[14] = 24;
    Dib.insert(Dib.end(), {0x10, 0x20, 0x30, 0});
    std::vector<uint8_t> Blip;
    EncodeArtHeader({0, 0x7A8, BlipDib, uint32_t(17 + Dib.size())}, Blip);
    Blip.insert(Blip.end(), 17, 0);
    Blip.insert(Blip.end(), Dib.begin(), Dib.end());
    TCodeBench B;
    EXPECT_TRUE(B.Reader.InsertBlip(Blip, 1440, 1440, 100, 100, true));
    ASSERT_EQ(B.Doc.Objects.size(), 1u);
}

// A paragraph property list too large for its page is kept in "Data" and named by its offset.
// Such a list may name another one; four deep are still read, and a list that names itself
// (a damaged file) stops there.
TEST(WordReaderTest, LargeParagraphListsInDataAreReadFourDeep) {
    // A list at each offset: its length, then its codes.
    const auto List = [](std::vector<uint8_t> Codes) {
        std::vector<uint8_t> L = {uint8_t(Codes.size()), 0};
        L.insert(L.end(), Codes.begin(), Codes.end());
        return L;
    };
    const auto Names = [](uint32_t At) {
        return std::vector<uint8_t>{0x46, 0x66, uint8_t(At), uint8_t(At >> 8), 0, 0};
    };
    // A chain of lists 16 bytes apart, the last one centring the paragraph.
    const auto Chain = [&](int Lists) {
        std::vector<uint8_t> Data;
        for (int I = 0; I < Lists; ++I) {
            std::vector<uint8_t> L = List(I + 1 < Lists ? Names(uint32_t(16 * (I + 1)))
                                                        : std::vector<uint8_t>{0x03, 0x24, 1});
            L.resize(16, 0);
            Data.insert(Data.end(), L.begin(), L.end());
        }
        return Data;
    };
    struct TRow {
        const char* Name;
        std::vector<uint8_t> Data;
        uint32_t At;
        int32_t Alignment;
    };
    std::vector<uint8_t> Self = List(Names(0));
    std::vector<uint8_t> Short = {40, 0, 0x03, 0x24, 1};
    const TRow Rows[] = {
        {"one list", Chain(1), 0, 1},
        {"four lists deep", Chain(4), 0, 1},
        {"five lists deep: the last is not read", Chain(5), 0, NotSet},
        {"a list naming itself", Self, 0, NotSet},
        {"an offset past the data", Chain(1), 200, NotSet},
        {"a length past the data", Short, 0, NotSet},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        TCodeBench B;
        B.Reader.W97 = true;
        B.Reader.Data = Row.Data;
        TWordParProps P = UnsetPar();
        B.Reader.ApplyParSprm(P, MakeSprm(0x6646, {uint8_t(Row.At), 0, 0, 0}), false, -1);
        EXPECT_EQ(P[pfAlignment], Row.Alignment);
    }
}

// ---- Whole documents -----------------------------------------------------------------------

using TMadeDoc = TMadeWordDoc;

const std::vector<uint8_t> Special = {0x55, 0x08, 1};

class WordReaderDocTest : public ::testing::Test {
protected:
    TWindowlessRoot Env;
    std::vector<uint8_t> File;
    TDoc Doc{true};
    TDocOpeningOptions Options;
    TDocLoadState State;

    bool Read(const TMadeDoc& Made) {
        File = Made.Build();
        Options.Source = 1;
        Options.Format = dfmtWord97;
        Options.Buffer = File.data();
        Options.Size = int32_t(File.size());
        State.Doc = &Doc;
        State.Options = &Options;
        State.CurPar = &Doc.Par(0);
        State.DefaultCharFormat = DefaultCharFormat;
        State.DefaultParFormat = DefaultParFormat;
        return ReadWordDocument(State);
    }
    // How many of the document's fields Which holds for.
    size_t CountFields(const std::function<bool(const TField&)>& Which) const {
        size_t N = 0;
        for (const auto& F : Doc.Fields)
            N += F && Which(*F);
        return N;
    }
    // The plain text of a paragraph.
    std::string PlainText(int32_t Par) {
        std::string Text;
        for (const auto& C : Chars(Par, cfBold))
            Text += C.first;
        return Text;
    }
    // The plain text of a paragraph with the value of a character field at each byte.
    std::vector<std::pair<char, int32_t>> Chars(int32_t Par, int Field) {
        std::vector<std::pair<char, int32_t>> Out;
        const TPar& P = Doc.Par(Par);
        int32_t Value = DefaultCharFormat[Field];
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem It = TextItemAt(P.Text, Pos);
            if (It.IsRecord() && It.Code == Field) Value = It.Value;
            if (It.Code == TTextItem::Plain)
                for (int32_t I = 0; I < It.Len; ++I)
                    Out.emplace_back(char(P.Text.Data[Pos + I]), Value);
            Pos += It.Len;
        }
        return Out;
    }
};

TEST_F(WordReaderDocTest, FieldsDeeperThanTheLevelsKeptReadAsTheirResult) {
    TMadeDoc D;
    const int Depth = int(MaxFieldLevels) + 3;
    for (int I = 0; I < Depth; ++I) {
        D.Runs.push_back({"\x13", Special});
        D.Runs.push_back({"QUOTE x" + std::to_string(I) + " ", {}});
        D.Runs.push_back({"\x14", Special});
    }
    D.Runs.push_back({"core", {}});
    for (int I = 0; I < Depth; ++I)
        D.Runs.push_back({"\x15", Special});
    D.Runs.push_back({"\r", {}});
    ASSERT_TRUE(Read(D));
    std::string Text;
    for (const auto& C : Chars(0, cfBold))
        Text += C.first;
    EXPECT_EQ(Text, "core");
    size_t Kept = 0;
    for (const auto& F : Doc.Fields)
        Kept += F && F->Kind == fkField;
    EXPECT_EQ(Kept, MaxFieldLevels);
    EXPECT_TRUE(State.OpenFields.empty());
}

TEST_F(WordReaderDocTest, EmptyResultGetsASpaceAndNestedFieldsCloseInOrder) {
    TMadeDoc D;
    D.Runs = {{"a", {}},         {"\x13", Special},   {"QUOTE outer", {}}, {"\x14", Special},
              {"\x13", Special}, {"QUOTE inner", {}}, {"\x14", Special},   {"\x15", Special},
              {"b", {}},         {"\x15", Special},   {"\r", {}}};
    ASSERT_TRUE(Read(D));
    const TPar& P = Doc.Par(0);
    std::vector<std::string> Marks;
    std::string Text;
    for (int32_t Pos = 0; Pos < P.Text.Size;) {
        const TTextItem It = TextItemAt(P.Text, Pos);
        if (It.Code == rcFieldStart || It.Code == rcFieldEnd) {
            const TField* F = FieldOfHandle(TObjectHandle(uint32_t(It.Value)));
            ASSERT_NE(F, nullptr);
            Marks.push_back((It.Code == rcFieldStart ? "+" : "-") + F->Code.substr(6));
        }
        if (It.Code == TTextItem::Plain)
            Text.append(reinterpret_cast<const char*>(P.Text.Data + Pos), size_t(It.Len));
        Pos += It.Len;
    }
    EXPECT_EQ(Marks, (std::vector<std::string>{"+outer", "+inner", "-inner", "-outer"}));
    EXPECT_EQ(Text, "a b"); // the inner field's empty result became a space
}

TEST_F(WordReaderDocTest, ToggleOperandsResolveAgainstTheParagraphStyle) {
    TMadeDoc D;
    TStsh Sh;
    TStd Normal;
    Normal.Sti = 0;
    Normal.Kind = 1;
    Normal.StoredName = u"Normal";
    Normal.ChpCodes = {0x35, 0x08, 1, 0x54, 0x08, 1}; // bold and engraved
    Sh.Styles.push_back(Normal);
    D.Styles = Sh;
    // The opposite of the style: neither bold nor engraved; the style's value: both; none: the
    // style's format.
    D.Runs = {{"x", {0x35, 0x08, 129, 0x54, 0x08, 129}},
              {"y", {0x35, 0x08, 128, 0x54, 0x08, 128}},
              {"z", {}},
              {"\r", {}}};
    ASSERT_TRUE(Read(D));
    for (const int Field : {int(cfBold), int(cfEngrave)}) {
        SCOPED_TRACE(Field);
        const auto C = Chars(0, Field);
        ASSERT_EQ(C.size(), 3u);
        EXPECT_EQ(C[0].second, 0);
        EXPECT_EQ(C[1].second, 1);
        EXPECT_EQ(C[2].second, 1);
    }
}

TEST_F(WordReaderDocTest, SectionBreaksTakeTheNextSectionsKind) {
    TMadeDoc D;
    D.Runs = {{"one\f", {}}, {"two\f", {}}, {"three\r", {}}};
    // Section 2 starts on an odd page; section 3 in a new column, which leaves section 2 its
    // own kind (a new section's default), not section 1's.
    D.Sections = {{4, {0x09, 0x30, 2, 0x1D, 0x30, 2}}, {8, {0x09, 0x30, 4}}, {14, {0x09, 0x30, 1}}};
    ASSERT_TRUE(Read(D));
    ASSERT_EQ(Doc.Sections.size(), 3u);
    EXPECT_EQ(Doc.Sections[0]->Format.Kind(), sbOddPage);
    EXPECT_TRUE(Doc.Sections[0]->PageSetup.Landscape());
    EXPECT_EQ(Doc.Sections[1]->Format.Kind(), sbNextPage); // new column: unchanged
    EXPECT_FALSE(Doc.Sections[1]->PageSetup.Landscape());
    EXPECT_EQ(Doc.StoryCounts[stBody], 3);
    ASSERT_EQ(Doc.ParCount(), 3);
    EXPECT_EQ(Doc.Par(0).Chars.Data[Doc.Par(0).CharCount() - 1], 3);
}

// Section codes in a piece's own property list apply after the section's descriptor: to the
// section whose break the piece holds, and to the last section from the last piece.
TEST_F(WordReaderDocTest, SectionCodesOfAPieceApplyAfterTheDescriptor) {
    TMadeDoc D;
    D.Runs = {{"one\f", {}}, {"two\r", {}}};
    D.Cuts = {4};
    D.Sections = {{4, {0x1F, 0xB0, 0xD0, 0x2F}}, {8, {0x1F, 0xB0, 0xD0, 0x2F}}}; // 12240 wide
    D.PieceProps = {{0x1D, 0x30, 2, 0x1F, 0xB0, 0xE0, 0x3D}, {0x0B, 0x50, 1, 0}};
    ASSERT_TRUE(Read(D));
    ASSERT_EQ(Doc.Sections.size(), 2u);
    EXPECT_TRUE(Doc.Sections[0]->PageSetup.Landscape());
    EXPECT_EQ(Doc.Sections[0]->PageSetup.PageWidth, 15840);
    EXPECT_EQ(Doc.Sections[0]->Format.ColumnCount, 1);
    EXPECT_FALSE(Doc.Sections[1]->PageSetup.Landscape());
    EXPECT_EQ(Doc.Sections[1]->PageSetup.PageWidth, 12240);
    EXPECT_EQ(Doc.Sections[1]->Format.ColumnCount, 2);
}

// Overrides of one definition that give no start number share one document list (even one
// that only gives a level's formatting); one that restarts numbering, and one that restarts
// and replaces a level (the level's own start wins), get lists of their own; an override of
// no definition is skipped; a paragraph's override number finds the list that claims it.
TEST_F(WordReaderDocTest, ListOverridesShareOrCopyTheirDefinition) {
    TMadeDoc D;
    D.Runs = {{"a\r", {}}};
    D.ParCodes = {0x0B, 0x46, 2, 0}; // override 1 (numbers from 1)
    TLstf Def;
    Def.Lsid = 7;
    Def.Flags = 1; // one level
    TLvl Level;
    Level.Flags = 1; // centred
    Level.Text = u"\x0000.";
    Def.Levels = {Level};
    D.ListDefs = {Def};
    TLvl Replaced;
    Replaced.Start = 3;
    Replaced.Nfc = 4;
    Replaced.Flags = 2;
    Replaced.Text = u"z";
    TLfo Shared, Restart, Orphan, Replacing;
    Shared.Lsid = Restart.Lsid = Replacing.Lsid = 7;
    Orphan.Lsid = 99;
    Restart.Levels = {TLfoLvl{5, 0x10, std::nullopt}};
    Replacing.Levels = {TLfoLvl{9, 0x30 | 12, Replaced}}; // level 12 is taken as 8
    TLfo Formatting = Replacing;
    Formatting.Levels[0].Flags = 0x20;
    D.ListOverrides = {Shared, Shared, Restart, Orphan, Replacing, Formatting};
    ASSERT_TRUE(Read(D));
    ASSERT_EQ(Doc.Lists.size(), 3u);
    EXPECT_EQ(Doc.Lists[0]->OverrideIds, (std::vector<int32_t>{0, 1, 5}));
    EXPECT_EQ(Doc.Lists[0]->Levels[0].NumberAlignment, 1);
    EXPECT_EQ(Doc.Lists[0]->Levels[0].Start, 1);
    EXPECT_EQ(Doc.Lists[1]->OverrideIds, (std::vector<int32_t>{2}));
    EXPECT_EQ(Doc.Lists[1]->Levels[0].Start, 5);
    EXPECT_EQ(Doc.Lists[2]->OverrideIds, (std::vector<int32_t>{4}));
    const TListLevel& Eighth = Doc.Lists[2]->Levels[8];
    EXPECT_EQ(Eighth.Start, 3);
    EXPECT_EQ(Eighth.NumberFormat, 4);
    EXPECT_EQ(Eighth.NumberAlignment, 2);
    EXPECT_EQ(Eighth.LevelText, u"z");
    EXPECT_EQ(Doc.Par(0).ParFormat.GetList(), Doc.Lists[0].get());
}

// A font whose name no registered font has takes its alternate name; a known name keeps its
// own.
TEST_F(WordReaderDocTest, AnUnknownFontNameGivesWayToItsAlternate) {
    TMadeDoc D;
    TFfn Unknown, Known;
    Unknown.Name = u"Nosuchface Qwx";
    Unknown.AltName = u"Arial";
    Known.Name = u"Times New Roman";
    Known.AltName = u"Arial";
    D.Fonts = {Unknown, Known};
    D.Runs = {{"a", {0x4F, 0x4A, 0, 0}}, {"b\r", {0x4F, 0x4A, 1, 0}}};
    ASSERT_TRUE(Read(D));
    const auto C = Chars(0, cfFont);
    ASSERT_EQ(C.size(), 2u);
    ASSERT_TRUE(FontManager);
    EXPECT_EQ(FontManager->RegFont(C[0].second)->Name, "Arial");
    EXPECT_EQ(FontManager->RegFont(C[1].second)->Name, "Times New Roman");
}

// Progress moves on after every picture and drawn object, as after every paragraph (a picture
// that cannot be read moves it too).
TEST_F(WordReaderDocTest, ProgressMovesOnAfterEachPicture) {
    struct TProgress : TProgressReport {
        std::vector<int32_t> Steps;
        void SetProgress(int32_t Done) override { Steps.push_back(Done); }
    } Progress;
    TProgressReport* const Saved = DocumentHooks().ProgressReport;
    mv::test::SetDocumentHook(&TDocumentHooks::ProgressReport, &Progress);
    TMadeDoc D;
    D.Runs = {{"ab", {}}, {"\x01\x08", Special}, {"cd\r", {}}};
    File = D.Build();
    State.FileSize = int64_t(File.size());
    const bool Read = this->Read(D);
    mv::test::SetDocumentHook(&TDocumentHooks::ProgressReport, Saved);
    ASSERT_TRUE(Read);
    const int64_t Size = State.FileSize;
    EXPECT_EQ(Progress.Steps, (std::vector<int32_t>{int32_t(Size * 3 / 7), int32_t(Size * 4 / 7),
                                                    int32_t(Size * 6 / 7)}));
}

TEST_F(WordReaderDocTest, ABreakThatEndsTheTextEndsItAndTheTextKeepsItsSection) {
    TMadeDoc D;
    D.Runs = {{"one\f", {}}};
    // The last descriptor (landscape) belongs to the empty section after the break.
    D.Sections = {{4, {}}, {5, {0x1D, 0x30, 2}}};
    ASSERT_TRUE(Read(D));
    ASSERT_EQ(Doc.Sections.size(), 1u);
    EXPECT_FALSE(Doc.Sections[0]->PageSetup.Landscape());
    ASSERT_EQ(Doc.ParCount(), 1);
    const TPar& P = Doc.Par(0);
    EXPECT_EQ(P.Chars.Data[P.CharCount() - 1], 2);
    EXPECT_EQ(Doc.StoryCounts[stBody], 1);
}

TEST_F(WordReaderDocTest, DeletedTextIsNotReadButItsSectionBreakIs) {
    TMadeDoc D;
    D.Runs = {{"kept ", {}}, {"gone\f", {0x00, 0x08, 1}}, {"after\r", {}}};
    D.Sections = {{10, {}}, {16, {}}};
    ASSERT_TRUE(Read(D));
    ASSERT_EQ(Doc.Sections.size(), 2u);
    std::string Text;
    for (const auto& C : Chars(0, cfBold))
        Text += C.first;
    EXPECT_EQ(Text, "kept ");
}

TEST_F(WordReaderDocTest, AFieldBeginNotMarkedSpecialHidesTextUpToTheNextSeparatorOrEnd) {
    TMadeDoc D;
    D.Runs = {{"a\x13hidden\x14"
               "b\x13more\rtext\x15"
               "c\r",
               {}}};
    ASSERT_TRUE(Read(D));
    ASSERT_EQ(Doc.StoryCounts[stBody], 1);
    EXPECT_EQ(PlainText(0), "abc");
    EXPECT_EQ(CountFields([](const TField& F) { return F.Kind == fkField; }), 0u);
}

// A field without a result takes its type from the table's begin entry at its first
// character: SYMBOL gives the symbol. In a damaged table whose entry there is an end entry,
// the flags byte (0x39, which a begin entry would read as SYMBOL) is no type: the PAGE field
// reads as nothing, not as a symbol field.
TEST_F(WordReaderDocTest, AFieldTakesItsTypeOnlyFromABeginEntry) {
    TMadeDoc D;
    // cps: a 0, begin 1, " SYMBOL 65 " 2-12, end 13, b 14, begin 15, " PAGE " 16-21, end 22.
    D.Runs = {{"a", {}},         {"\x13", Special}, {" SYMBOL 65 ", {}},
              {"\x15", Special}, {"b", {}},         {"\x13", Special},
              {" PAGE ", {}},    {"\x15", Special}, {"c\r", {}}};
    const TFld End{21, 0x80, 0x95};
    D.FieldMarks = {{1, TFld{19, ftSymbol, 19}}, {13, End}, {15, TFld{21, 0x39, 21}}, {22, End}};
    ASSERT_TRUE(Read(D));
    EXPECT_EQ(PlainText(0), "aAbc");
    EXPECT_EQ(CountFields([](const TField& F) { return F.FieldType == ftSymbol; }), 1u);
}

// A damaged file: a footnote story and no body text, its first note empty. The empty note
// ends where the second begins, in the first paragraph, and both notes are read.
TEST_F(WordReaderDocTest, AnEmptyFirstNoteWithNoBodyTextEndsInTheFirstParagraph) {
    TMadeDoc D;
    D.Runs = {{"x\r\r", {}}};
    D.NoteCps = 3;
    D.NoteTextCps = {0, 0, 2, 5};
    ASSERT_TRUE(Read(D));
    std::vector<const TField*> Notes;
    for (const auto& F : Doc.Fields)
        if (F && F->Kind == fkNoteText) Notes.push_back(F.get());
    ASSERT_EQ(Notes.size(), 2u);
    // The first paragraph: the first note's start and end, then the second note.
    std::vector<std::string> Marks;
    const TPar& P = Doc.Par(0);
    for (int32_t Pos = 0; Pos < P.Text.Size;) {
        const TTextItem It = TextItemAt(P.Text, Pos);
        if (It.Code == rcFieldStart || It.Code == rcFieldEnd)
            Marks.push_back((It.Code == rcFieldStart ? "+" : "-") +
                            std::to_string(uint32_t(It.Value) == Notes[0]->Handle() ? 0 : 1));
        if (It.Code == TTextItem::Plain) Marks.push_back("x");
        Pos += It.Len;
    }
    EXPECT_EQ(Marks, (std::vector<std::string>{"+0", "-0", "+1", "x", "-1"}));
}

TEST_F(WordReaderDocTest, ACharacterOfNoCodePageInAFieldCodeJoinsTheCodeAsEightBitText) {
    TMadeDoc D;
    D.Wide = true;
    D.Runs = {{"\x13", Special}, {"QUOTE a\u4E2Db", {}}, {"\x14", Special},
              {"r", {}},         {"\x15", Special},      {"\r", {}}};
    ASSERT_TRUE(Read(D));
    const TField* Quote = nullptr;
    for (const auto& F : Doc.Fields)
        if (F && F->Kind == fkField) Quote = F.get();
    ASSERT_NE(Quote, nullptr);
    EXPECT_EQ(Quote->Code, "QUOTE a?b");
    EXPECT_EQ(PlainText(0), "r");
}

TEST_F(WordReaderDocTest, AStyleCodeInAParagraphEntryBringsThatStylesWholeFormat) {
    TMadeDoc D;
    TStsh Sh;
    TStd Normal;
    Normal.Sti = 0;
    Normal.StoredName = u"Normal";
    TStd Centred;
    Centred.StoredName = u"Centred";
    Centred.BasedOn = 0;
    Centred.ParIstd = 1;
    Centred.ParCodes = {0x03, 0x24, 1, 0x0F, 0x84, 0xD0, 0x02}; // centred, left indent 720
    Sh.Styles = {Normal, Centred};
    D.Styles = Sh;
    // The entry's leading style number is Normal; its codes name the centred style and then
    // set a right indent of their own.
    D.ParCodes = {0x00, 0x46, 1, 0, 0x0E, 0x84, 0xA0, 0x05};
    D.Runs = {{"text\r", {}}};
    ASSERT_TRUE(Read(D));
    const TParFormat& F = Doc.Par(0).ParFormat;
    ASSERT_TRUE(Doc.Styles && Doc.Styles->IsValidIndex(F.Style));
    EXPECT_EQ((*Doc.Styles)[F.Style].Name, "Centred");
    EXPECT_EQ(F.Alignment, 1);
    EXPECT_EQ(F.LeftIndent, 720);
    EXPECT_EQ(F.RightIndent, 1440);
}

TEST_F(WordReaderDocTest, AStyleCodeNamingTheEntrysOwnStyleKeepsTheCodesBeforeIt) {
    TMadeDoc D;
    TStsh Sh;
    TStd Normal;
    Normal.Sti = 0;
    Normal.StoredName = u"Normal";
    Sh.Styles = {Normal};
    D.Styles = Sh;
    D.ParCodes = {0x0E, 0x84, 0xA0, 0x05, 0x00, 0x46, 0, 0}; // right indent, then Normal
    D.Runs = {{"text\r", {}}};
    ASSERT_TRUE(Read(D));
    EXPECT_EQ(Doc.Par(0).ParFormat.RightIndent, 1440);
}

TEST_F(WordReaderDocTest, ALoadForPropertiesOnlyTakesTheSummaryStringsButNoText) {
    TMadeDoc D;
    D.Runs = {{"first\r", {}}, {"second\r", {}}};
    TSttb Summary;
    // The table goes on past the six properties (Word writes 18 strings): a string after
    // them belongs to no property.
    Summary.Strings = {u"", u"", u"The title", u"", u"", u"", u"The author", u"", u"Later"};
    D.Summary = Summary;
    DocFiles(Doc).NoText = true;
    ASSERT_TRUE(Read(D));
    EXPECT_EQ(Doc.Title, u"The title");
    EXPECT_EQ(Doc.Author, u"The author");
    ASSERT_EQ(Doc.ParCount(), 1);
    EXPECT_EQ(Doc.Par(0).CharCount(), 0);
    EXPECT_EQ(Doc.StoryCounts[stBody], 1);
}

TEST_F(WordReaderDocTest, AParagraphInTheNextPieceKeepsItsFormat) {
    TMadeDoc D;
    const std::vector<uint8_t> Bold = {0x35, 0x08, 1};
    D.Runs = {{"one\r", Bold}, {"two\r", Bold}};
    D.Cuts = {4};
    ASSERT_TRUE(Read(D));
    ASSERT_EQ(Doc.ParCount(), 2);
    for (int32_t P = 0; P < 2; ++P)
        for (const auto& C : Chars(P, cfBold))
            EXPECT_EQ(C.second, 1) << "paragraph " << P;
}

// Pieces that hold the same bytes (a damaged file) give those bytes once: a small file does
// not multiply its text, and each stretch of the stream stays where its first piece puts it.
TEST_F(WordReaderDocTest, OverlappingPiecesReadTheirBytesOnce) {
    struct TRow {
        const char* Name;
        std::string Text;
        std::vector<std::pair<uint32_t, uint32_t>> Spans;
        std::vector<std::string> Pars;
    };
    const TRow Rows[] = {
        {"three pieces of the same text",
         "Hello world\r",
         {{0, 12}, {0, 12}, {0, 12}},
         {"Hello world"}},
        {"pieces that share a stretch", "abcdefgh\r", {{0, 6}, {3, 6}}, {"abcdefgh"}},
        {"a piece inside an earlier one", "one\rtwo\r", {{0, 8}, {4, 3}}, {"one", "two"}},
        {"pieces apart, out of order", "one\rtwo\r", {{4, 4}, {0, 4}}, {"two", "one"}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        TMadeDoc Made;
        Made.Runs = {{Row.Text, {}}};
        Made.Spans = Row.Spans;
        const std::vector<uint8_t> Bytes = Made.Build();
        TDoc Read{true};
        TDocOpeningOptions O;
        O.Source = 1;
        O.Format = dfmtWord97;
        O.Buffer = Bytes.data();
        O.Size = int32_t(Bytes.size());
        TDocLoadState S;
        S.Doc = &Read;
        S.Options = &O;
        S.CurPar = &Read.Par(0);
        S.DefaultCharFormat = DefaultCharFormat;
        S.DefaultParFormat = DefaultParFormat;
        ASSERT_TRUE(ReadWordDocument(S));
        std::vector<std::string> Pars;
        for (int32_t P = 0; P < Read.ParCount(); ++P) {
            const TPar& Par = Read.Par(P);
            std::string Text;
            for (int32_t Pos = 0; Pos < Par.Text.Size;) {
                const TTextItem It = TextItemAt(Par.Text, Pos);
                if (It.Code == TTextItem::Plain)
                    Text.append(reinterpret_cast<const char*>(&Par.Text.Data[Pos]), size_t(It.Len));
                Pos += It.Len;
            }
            Pars.push_back(Text);
        }
        EXPECT_EQ(Pars, Row.Pars);
    }
}

TEST_F(WordReaderDocTest, CharacterStylesOnlyLeaveTheNormalStyle) {
    TMadeDoc D;
    TStsh Sh;
    TStd Emphasis;
    Emphasis.Kind = 2;
    Emphasis.StoredName = u"Emphasis,Em";
    Emphasis.ChpCodes = {0x36, 0x08, 1};
    Sh.Styles.push_back(Emphasis);
    D.Styles = Sh;
    D.Runs = {{"x", {0x30, 0x4A, 0, 0}}, {"\r", {}}};
    ASSERT_TRUE(Read(D));
    ASSERT_EQ(Doc.Styles->Count(), 1);
    EXPECT_EQ((*Doc.Styles)[0].BuiltInId, bsNormal);
    ASSERT_TRUE(State.Styles);
    ASSERT_EQ(State.Styles->Count(), 1);
    EXPECT_EQ((*State.Styles)[0].Name, "Emphasis");
    // The run in the character style takes its italics and its number.
    EXPECT_EQ(Chars(0, cfItalic).at(0).second, 1);
    EXPECT_EQ(Chars(0, cfCharStyle).at(0).second, 0);
}

TEST_F(WordReaderDocTest, SymbolCharactersBecomeSymbolFields) {
    TMadeDoc D;
    // A symbol of the first font, character 0xF041, on the special character 40.
    D.Runs = {{"(", {0x55, 0x08, 1, 0x09, 0x6A, 0, 0, 0x41, 0xF0}}, {"\r", {}}};
    ASSERT_TRUE(Read(D));
    const TField* Symbol = nullptr;
    for (const auto& F : Doc.Fields)
        if (F && F->FieldType == ftSymbol) Symbol = F.get();
    ASSERT_NE(Symbol, nullptr);
    EXPECT_EQ(Symbol->Code.rfind("SYMBOL 61505 \\f \"", 0), 0u) << Symbol->Code;
    EXPECT_NE(Symbol->Code.find("\\u"), std::string::npos);
    // Its start, the character as a Unicode record, and its end.
    const TPar& P = Doc.Par(0);
    std::vector<int> Codes;
    for (int32_t Pos = 0; Pos < P.Text.Size;) {
        const TTextItem It = TextItemAt(P.Text, Pos);
        if (It.IsRecord() &&
            (It.Code == rcFieldStart || It.Code == rcFieldEnd || It.Code == rcUnicodeChar))
            Codes.push_back(It.Code);
        Pos += It.Len;
    }
    EXPECT_EQ(Codes, (std::vector<int>{rcFieldStart, rcUnicodeChar, rcFieldEnd}));
}

// A Word 95 file of one simple 8-bit stretch that names no font for its runs: its bytes are
// in the character set of the file's font 0 (here 204, Cyrillic), so they read as Russian,
// not as Western letters of the program's default font.
TEST_F(WordReaderDocTest, Word95RunsWithoutFontTakeTheCharacterSetOfFontZero) {
    const std::string Text = "\xCF\xF0\xE8\xE2\xE5\xF2\r"; // "Привет" in code page 1251
    const uint32_t Fc = 0x200;
    std::vector<uint8_t> Doc6(Fc, 0);
    Doc6.insert(Doc6.end(), Text.begin(), Text.end());
    // The font table: its size, then one entry (6-byte header, the name and its zero).
    const std::string Name = "Times New Roman Cyr";
    std::vector<uint8_t> Ffn = {uint8_t(6 + Name.size()), 0x16, 0x90, 0x01, 204, 0};
    Ffn.insert(Ffn.end(), Name.begin(), Name.end());
    Ffn.push_back(0);
    std::vector<uint8_t> Fonts = {uint8_t(2 + Ffn.size()), 0};
    Fonts.insert(Fonts.end(), Ffn.begin(), Ffn.end());
    const uint32_t FontsAt = uint32_t(Doc6.size());
    Doc6.insert(Doc6.end(), Fonts.begin(), Fonts.end());
    const auto Put16 = [&](size_t At, uint32_t V) {
        Doc6[At] = uint8_t(V);
        Doc6[At + 1] = uint8_t(V >> 8);
    };
    const auto Put32 = [&](size_t At, uint32_t V) {
        Put16(At, V & 0xFFFF);
        Put16(At + 2, V >> 16);
    };
    Put16(0x00, FibIdentWord6);
    Put16(0x02, 104); // Word 95
    Put16(0x06, 0x0419);
    Put32(0x18, Fc);                         // fcMin
    Put32(0x1C, Fc + uint32_t(Text.size())); // fcMac
    Put32(0x34, uint32_t(Text.size()));      // ccpText
    Put32(FibTableOffset(TFibTable::Sttbfffn, false), FontsAt);
    Put32(FibTableOffset(TFibTable::Sttbfffn, false) + 4, uint32_t(Fonts.size()));
    platform::TCompoundFileWriter Out;
    Out.CreateStream(u"WordDocument")->Write(Doc6);
    File = Out.CommitToBytes();
    Options.Source = 1;
    Options.Format = dfmtWord97;
    Options.Buffer = File.data();
    Options.Size = int32_t(File.size());
    State.Doc = &Doc;
    State.Options = &Options;
    State.CurPar = &Doc.Par(0);
    State.DefaultCharFormat = DefaultCharFormat;
    State.DefaultParFormat = DefaultParFormat;
    ASSERT_TRUE(ReadWordDocument(State));
    const auto Runs = Chars(0, cfFont);
    ASSERT_EQ(Runs.size(), 6u);
    const TRegFont* F = FontManager->RegFont(Runs[0].second);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->Charset, 204);
    Doc.Par(0).BuildWideText();
    EXPECT_EQ(Doc.Par(0).WideText().substr(0, 6), u"\u041F\u0440\u0438\u0432\u0435\u0442");
}

// A Word 97 file whose font 0 is a Cyrillic one: its runs that name no font keep the
// program's default font (Word 97 text says its own code page), and a run naming a font past
// the font table takes the default font too.
TEST_F(WordReaderDocTest, Word97RunsWithoutAKnownFontTakeTheDefaultFont) {
    TMadeDoc D;
    TFfn Cyrillic;
    Cyrillic.Name = u"Times New Roman Cyr";
    Cyrillic.Charset = 204;
    D.Fonts = {Cyrillic};
    D.Runs = {{"a", {}}, {"b", {0x4F, 0x4A, 1, 0}}, {"\r", {}}};
    ASSERT_TRUE(Read(D));
    const auto C = Chars(0, cfFont);
    ASSERT_EQ(C.size(), 2u);
    EXPECT_EQ(C[0].second, DefaultCharFormat.Font) << "a run naming no font";
    EXPECT_EQ(C[1].second, DefaultCharFormat.Font) << "a run naming font 1 of one";
}

} // namespace
} // namespace mv::word
