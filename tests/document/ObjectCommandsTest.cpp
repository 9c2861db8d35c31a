// Object commands: formatting objects through the operation door (undoable, nothing recorded
// when nothing changes) and fitting a new picture to the page or column.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Hooks.h"
#include "document/PerformOp.h"
#include "document/PictureImages.h"
#include "document/Sections.h"
#include "platform/base/Streams.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Picture.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

class ObjectCommandsTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TDoc Doc{false};
    TDocObject* Pictures[2] = {};

    // One paragraph "a<picture>b<picture>" with two pictures of 2880 x 1440 twips.
    void SetUp() override {
        test::SetPlainBody(Doc, std::vector<std::string>{""});
        TPar& P = Doc.Par(0);
        P.Text.Clear();
        P.Chars.Clear();
        for (int I = 0; I < 2; ++I) {
            auto Pic = std::make_unique<TDocPicture>(&Doc);
            Pic->Width = 2880;
            Pic->Height = 1440;
            Pictures[I] = Pic.get();
            test::AddPlain(P, I == 0 ? "a" : "b");
            test::AddRecord(P, rcPicture, int32_t(Pic->Handle()));
            Doc.Objects.push_back(std::move(Pic));
        }
        test::AddParMark(P);
        Doc.ReindexParagraphs(0);
    }
    TPerformResult Format(const std::vector<TObjectFormat>& F) {
        return Doc.PerformOperation(opFormatPictures,
                                    TOpArgs{std::any(TFormatObjectsRequest{F}), std::monostate{}});
    }
};

TEST_F(ObjectCommandsTest, FormatSelectedObjectsUndoably) {
    Doc.Selection->SetRange(0, 0, 0, 4);
    const TObjectFormat Old = ObjectFormatOf(*Pictures[0]);
    const TObjectFormat New{1000, 500, 50, 60, 0};

    // Unchanged formats record nothing.
    EXPECT_EQ(Format({Old, Old}).Status, TPerformStatus::NothingChanged);
    EXPECT_FALSE(Doc.CanUndo());

    // Only the object whose format differs gets a step; undo and redo swap it back and forth.
    ASSERT_TRUE(Format({New, Old}).Recorded());
    EXPECT_EQ(ObjectFormatOf(*Pictures[0]), New);
    EXPECT_EQ(ObjectFormatOf(*Pictures[1]), Old);
    Doc.Undo();
    EXPECT_EQ(ObjectFormatOf(*Pictures[0]), Old);
    Doc.Redo();
    EXPECT_EQ(ObjectFormatOf(*Pictures[0]), New);

    // A list given by the caller is taken instead of the selection; fewer formats than objects
    // leave the rest alone.
    Pictures[1]->Par = 0;
    ASSERT_TRUE(
        Doc.PerformOperation(opFormatPictures, TOpArgs{std::any(TFormatObjectsRequest{{New}}),
                                                       std::any(TFormatObjectsList{{Pictures[1]}})})
            .Recorded());
    EXPECT_EQ(ObjectFormatOf(*Pictures[1]), New);

    // A record of the wrong type is refused.
    EXPECT_EQ(Doc.PerformOperation(opFormatPictures, TOpArgs{std::any(1)}).Status,
              TPerformStatus::NotAvailable);
}

TEST_F(ObjectCommandsTest, FitPictureToPage) {
    TSection& S = *Doc.Sections[0];
    SetDefaultPageParams(S.PageSetup); // text width 8640, page height 15840, margins 1440
    struct TCase {
        const char* Name;
        int32_t Width, Height;
        int32_t Columns;      // 0: one column
        int32_t Wide, Narrow; // custom column widths
        int32_t Scale;
    };
    const TCase Cases[] = {
        {"smaller than the text width", 4000, 2000, 0, 0, 0, 100},
        {"twice the text width", 17280, 2000, 0, 0, 0, 50},
        {"taller than the text height", 2000, 25920, 0, 0, 0, 50},
        {"fitted to the wider of two columns", 12000, 2000, 2, 6000, 2000, 50},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        S.Format.ColumnCount = C.Columns ? C.Columns : 1;
        if (C.Columns) {
            S.Format.EqualColumns = 0;
            S.Format.Columns[0] = TColumnEntry{0, C.Narrow, 640, 0, 0};
            S.Format.Columns[1] = TColumnEntry{0, C.Wide, 0, 0, 0};
        }
        TDocPicture P(&Doc);
        P.Width = C.Width;
        P.Height = C.Height;
        Doc.FitPictureToPage(P);
        EXPECT_EQ(P.ScaleX, C.Scale);
        EXPECT_EQ(P.ScaleY, C.Scale);
    }
}

// A quantizer standing for the picture formats' one: every pixel becomes black or white.
bool TwoColours(const platform::TBitmap& Source, int, platform::TBitmap& Out,
                const std::function<void(int32_t)>& Progress) {
    Out.SetSize(Source.Width(), Source.Height());
    for (int32_t Y = 0; Y < Source.Height(); ++Y) {
        for (int32_t X = 0; X < Source.Width(); ++X)
            Out.SetPixel(X, Y, (Source.GetPixel(X, Y) & 0xFF) > 128 ? 0xFFFFFF : 0);
        Progress(Y + 1);
    }
    return true;
}

// Pictures of more colours than the level's are reduced as one undoable operation; those of
// fewer are left alone; without a quantizer nothing happens.
TEST_F(ObjectCommandsTest, ReduceColors) {
    const TPictureCache SavedCache = PictureCache();
    PictureCache() = TPictureCache{};
    const TDocumentHooks Old = DocumentHooks();
    TDocumentHooks H = Old;
    H.ReducePictureColors = nullptr;
    SetDocumentHooks(H);
    for (int I = 0; I < 2; ++I) {
        platform::TBitmap B;
        B.SetSize(I == 0 ? 20 : 2, 1); // 20 greys, or 2
        for (int32_t X = 0; X < B.Width(); ++X)
            B.SetPixel(X, 0, TColor(0x010101 * (X * 12)));
        TDocObjectImage& Img = *Pictures[I]->Image;
        Img.Kind = 1;
        Img.Bitmap = std::make_unique<TDecodedBitmap>(B);
        Img.IsPacked = 0;
    }
    Doc.Selection->SetRange(0, 0, 0, 4);
    EXPECT_EQ(Doc.PerformOperation(opReducePictureColors, TOpArgs{uint8_t(3)}).Status,
              TPerformStatus::NotAvailable);

    H.ReducePictureColors = &TwoColours;
    SetDocumentHooks(H);
    TDocObjectImage* Before[2] = {Pictures[0]->Image.get(), Pictures[1]->Image.get()};
    ASSERT_TRUE(Doc.PerformOperation(opReducePictureColors, TOpArgs{uint8_t(3)}).Recorded());
    EXPECT_NE(Pictures[0]->Image.get(), Before[0]);
    EXPECT_EQ(Pictures[0]->Image->ColorCount, 16);
    EXPECT_EQ(Pictures[1]->Image.get(), Before[1]); // 2 colours: left alone
    const auto& Reduced = static_cast<const TDecodedBitmap&>(*Pictures[0]->Image->Bitmap).Bitmap;
    EXPECT_EQ(Reduced.GetPixel(19, 0), TColor(0xFFFFFF));
    Doc.Undo();
    EXPECT_EQ(Pictures[0]->Image.get(), Before[0]);

    SetDocumentHooks(Old);
    for (TDocObject* P : Pictures)
        P->Image = std::make_unique<TDocObjectImage>(P);
    Doc.UndoList.clear();
    Doc.UndoIndex = -1;
    PictureCache() = SavedCache;
}

// A "png" format whose files are always 100 bytes, so that the size test below is exact.
class THundredBytePng : public platform::TBitmap {
public:
    void SaveToStream(platform::TStream& Stream) override {
        const std::vector<uint8_t> Bytes(100, 0);
        Stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    }
};

size_t JpegSize = 0;
int JpegQuality = 0;
// A JPEG coder standing for the picture formats' one: JpegSize bytes, and pixels that show
// the compression (all grey).
bool FakeJpeg(const platform::TBitmap& Source, int Quality, std::vector<uint8_t>& Jpeg,
              platform::TBitmap& Decoded) {
    JpegQuality = Quality;
    Jpeg.assign(JpegSize, 0xFF);
    Decoded.SetSize(Source.Width(), Source.Height());
    for (int32_t X = 0; X < Source.Width(); ++X)
        Decoded.SetPixel(X, 0, TColor(0x808080));
    return true;
}

// A JPEG picture reduced stays JPEG, at the quality of its level, only when the JPEG is
// strictly smaller than the PNG; its pixels are then the JPEG's.
TEST_F(ObjectCommandsTest, ReducedJpegPicturesStayJpegWhenSmaller) {
    const TPictureCache SavedCache = PictureCache();
    PictureCache() = TPictureCache{};
    const TDocumentHooks Old = DocumentHooks();
    TDocumentHooks H = Old;
    H.ReducePictureColors = &TwoColours;
    H.EncodeJpeg = &FakeJpeg;
    SetDocumentHooks(H);
    const platform::TGraphicFactory Png = [] {
        return std::unique_ptr<platform::TGraphic>(new THundredBytePng);
    };
    platform::TPicture::RegisterFileFormat("png", "test", Png);
    struct TCase {
        uint8_t Level;
        size_t Jpeg;
        int Quality;
        bool StaysJpeg;
    };
    for (const TCase C : {TCase{1, 99, 40, true}, TCase{1, 100, 40, false}, TCase{4, 10, 50, true},
                          TCase{6, 10, 60, true}}) {
        SCOPED_TRACE(int(C.Level) * 1000 + int(C.Jpeg));
        platform::TBitmap B;
        B.SetSize(200, 1);
        for (int32_t X = 0; X < B.Width(); ++X)
            B.SetPixel(X, 0, TColor(0x010101 * X));
        TDocObjectImage& Img = *Pictures[0]->Image;
        Img.Kind = 1;
        Img.Bitmap = std::make_unique<TDecodedBitmap>(B);
        Img.JpegData = {0xFF, 0xD8, 0xFF, 0xD9};
        Img.IsPacked = 0;
        Img.ColorCount = 0;
        JpegSize = C.Jpeg;
        Doc.Selection->SetRange(0, 0, 0, 2);
        ASSERT_TRUE(
            Doc.PerformOperation(opReducePictureColors, TOpArgs{uint8_t(C.Level)}).Recorded());
        EXPECT_EQ(JpegQuality, C.Quality);
        const TDocObjectImage& Now = *Pictures[0]->Image;
        EXPECT_EQ(Now.JpegData.size(), C.StaysJpeg ? C.Jpeg : 0u);
        const auto& Shown = static_cast<const TDecodedBitmap&>(*Now.Bitmap).Bitmap;
        EXPECT_EQ(Shown.GetPixel(0, 0), C.StaysJpeg ? TColor(0x808080) : TColor(0));
        Pictures[0]->Image = std::make_unique<TDocObjectImage>(Pictures[0]);
        Doc.UndoList.clear();
        Doc.UndoIndex = -1;
    }
    platform::TPicture::UnregisterFileFormat(Png);
    SetDocumentHooks(Old);
    PictureCache() = SavedCache;
}

} // namespace
} // namespace mv
