// Object images: packing and decoding under the picture cache's limits, the memory estimate,
// the least drawn image, and the display-cache and dimming rules.
#include <gtest/gtest.h>

#include <memory>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Hooks.h"
#include "document/PictureImages.h"
#include "document/Services.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"
#include "platform/gdi/Metafile.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

std::vector<uint8_t> RecordedEmf() {
    platform::TMetafileRecorder R(40, 30);
    R.FillRect(TRect{0, 0, 40, 30}, 0x0000FF);
    R.FillRect(TRect{0, 0, 20, 15}, 0x00FF00);
    return R.Close()->Bits();
}

class PictureImagesTest : public ::testing::Test {
protected:
    void SetUp() override { Saved = PictureCache(); }
    void TearDown() override { PictureCache() = Saved; }

    test::TFakeServices Services;
    TDoc Doc{true};
    TPictureCache Saved;
};

TEST(DisplayCacheTest, WhenTheCacheIsUsed) {
    struct TCase {
        const char* Name;
        TSize Display, Bitmap;
        int32_t Scale, Zoom;
        bool Dimmed, Wanted;
    };
    const TCase Cases[] = {
        {"bitmap of the display size at 100 %", {96, 64}, {96, 64}, 100, 100, false, false},
        {"zoomed to 150 %", {144, 96}, {96, 64}, 100, 150, false, true},
        {"scaled", {48, 32}, {96, 64}, 50, 100, false, true},
        {"metafile (no bitmap size)", {96, 64}, {0, 0}, 100, 100, false, true},
        {"dimmed at its own size", {96, 64}, {96, 64}, 100, 100, true, true},
        {"larger than 3,145,728 pixels", {2048, 2048}, {1024, 1024}, 200, 100, false, false},
        {"larger, dimmed", {2048, 2048}, {1024, 1024}, 200, 100, true, true},
        {"one pixel wide", {1, 64}, {96, 64}, 1, 100, false, false},
        {"one pixel wide, dimmed", {1, 64}, {96, 64}, 1, 100, true, true},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(
            DisplayCacheWanted(C.Display, C.Bitmap, C.Scale, C.Scale, C.Zoom, C.Zoom, C.Dimmed),
            C.Wanted)
            << C.Name;
}

TEST(DisplayCacheTest, DimmingFadesSeventyPercentToWhite) {
    EXPECT_EQ(DimmedByte(0), 178);
    EXPECT_EQ(DimmedByte(100), 208);
    EXPECT_EQ(DimmedByte(255), 255);
    platform::TBitmap B;
    B.SetSize(2, 1);
    B.SetPixel(0, 0, 0x000000);
    B.SetPixel(1, 0, 0x0000FF);
    DimBitmap(B);
    EXPECT_EQ(B.GetPixel(0, 0), TColor(0xB2B2B2));
    EXPECT_EQ(B.GetPixel(1, 0), TColor(0xB2B2FF));
    // A picture of another format without a palette is faded as a 24-bit picture.
    platform::TBitmap Wide;
    Wide.SetPixelFormat(platform::TPixelFormat::pf32bit);
    Wide.SetSize(1, 1);
    Wide.SetPixel(0, 0, RGBColor(0, 100, 255));
    DimBitmap(Wide);
    EXPECT_EQ(Wide.PixelFormat(), platform::TPixelFormat::pf24bit);
    EXPECT_EQ(Wide.GetPixel(0, 0), RGBColor(178, 208, 255));
}

// A metafile decoded from its bytes and packed again: the packed bytes made from a handle are
// compressed, decode to the same metafile, and the totals follow every step.
TEST_F(PictureImagesTest, MetafilePackedAndDecodedWithinTheTotals) {
    const std::vector<uint8_t> Emf = RecordedEmf();
    TDocPicture P(&Doc);
    TDocObjectImage& I = *P.Image;
    I.Kind = 0;
    I.Packed = Emf;
    PictureCache() = TPictureCache{};

    I.SetPacked(false);
    ASSERT_EQ(I.IsPacked, 0);
    ASSERT_TRUE(I.Metafile);
    EXPECT_EQ(I.DecodedSize, int32_t(Emf.size()));
    EXPECT_EQ(PictureCache().Count, 1);
    EXPECT_EQ(PictureCache().Bytes, int64_t(Emf.size()));
    EXPECT_EQ(I.Metafile->Width(), 40);

    // Packed bytes that exist are kept as they are.
    I.SetPacked(true);
    EXPECT_EQ(I.IsPacked, 1);
    EXPECT_FALSE(I.Metafile);
    EXPECT_EQ(I.Packed, Emf);
    EXPECT_EQ(PictureCache().Count, 0);
    EXPECT_EQ(PictureCache().Bytes, 0);

    // A metafile that only exists decoded is compressed when packed.
    I.SetPacked(false);
    I.Packed.clear();
    I.SetPacked(true);
    EXPECT_EQ(I.IsCompressed, 1);
    EXPECT_EQ(I.UncompressedSize, int32_t(Emf.size()));
    EXPECT_LT(I.Packed.size(), Emf.size());
    I.SetPacked(false);
    ASSERT_TRUE(I.Metafile);
    EXPECT_EQ(static_cast<TDecodedMetafile&>(*I.Metafile).Metafile->Bits(), Emf);

    // Freeing a decoded image takes it out of the totals.
    P.Image.reset();
    EXPECT_EQ(PictureCache().Count, 0);
    EXPECT_EQ(PictureCache().Bytes, 0);
}

// Past the limits an image is decoded only while a caller allows it; damaged bytes leave it
// packed and the totals alone.
TEST_F(PictureImagesTest, LimitsAndDamagedBytes) {
    TDocPicture P(&Doc);
    TDocObjectImage& I = *P.Image;
    I.Packed = RecordedEmf();
    PictureCache() = TPictureCache{};
    PictureCache().Count = 17;
    I.SetPacked(false);
    EXPECT_EQ(I.IsPacked, 1);
    {
        TAllowPictureDecoding Allow;
        I.SetPacked(false);
    }
    EXPECT_EQ(I.IsPacked, 0);
    EXPECT_FALSE(PictureCache().AllowDecoding);
    I.SetPacked(true);

    PictureCache() = TPictureCache{};
    for (bool Compressed : {false, true}) {
        TDocPicture Bad(&Doc);
        Bad.Image->Packed = {1, 2, 3, 4, 5, 6, 7, 8};
        Bad.Image->IsCompressed = Compressed;
        Bad.Image->UncompressedSize = Compressed ? 1 << 30 : 8;
        Bad.Image->SetPacked(false);
        EXPECT_EQ(Bad.Image->IsPacked, 1);
        EXPECT_FALSE(Bad.Image->Metafile);
        EXPECT_EQ(PictureCache().Count, 0);
    }
}

TEST_F(PictureImagesTest, LeastPaintedDecodedObject) {
    PictureCache() = TPictureCache{};
    const std::vector<uint8_t> Emf = RecordedEmf();
    const int32_t Paints[] = {3, 1, 5, 1};
    for (int32_t N : Paints) {
        Doc.Objects.push_back(std::make_unique<TDocPicture>(&Doc));
        TDocObjectImage& I = *Doc.Objects.back()->Image;
        I.Packed = Emf;
        I.PaintCount = N;
        I.SetPacked(false);
    }
    // Two least drawn: the later one; the one excepted and packed ones are passed over.
    EXPECT_EQ(Doc.LeastPaintedObject(nullptr), Doc.Objects[3].get());
    EXPECT_EQ(Doc.LeastPaintedObject(Doc.Objects[3].get()), Doc.Objects[1].get());
    Doc.Objects[1]->Image->SetPacked(true);
    EXPECT_EQ(Doc.LeastPaintedObject(Doc.Objects[3].get()), Doc.Objects[0].get());
    EXPECT_EQ(PictureCache().Count, 3);
    Doc.Objects.clear();
    EXPECT_EQ(PictureCache().Count, 0);
}

// Past the budget, drawing a picture packs the least drawn decoded picture of the open
// documents; of equal counts, the one of the document that comes first in the list.
TEST_F(PictureImagesTest, TheFirstDocumentsLeastDrawnPictureGivesWay) {
    PictureCache() = TPictureCache{};
    PictureCache().MaxCount = 1;
    const std::vector<uint8_t> Emf = RecordedEmf();
    TDoc Second(true);
    struct TList : TOpenDocList {
        std::vector<TDoc*> Docs;
        std::vector<TDoc*> OpenDocuments() override { return Docs; }
    } List;
    List.Docs = {&Doc, &Second};
    TDocumentHooks Old = DocumentHooks();
    TDocumentHooks H = Old;
    H.OpenDocList = &List;
    SetDocumentHooks(H);
    auto Add = [&](TDoc& D, int32_t Paints) {
        D.Objects.push_back(std::make_unique<TDocPicture>(&D));
        TDocObjectImage& I = *D.Objects.back()->Image;
        I.Packed = Emf;
        I.PaintCount = Paints;
        {
            TAllowPictureDecoding Allow;
            I.SetPacked(false);
        }
        return D.Objects.back().get();
    };
    TDocObject* First = Add(Doc, 2);
    TDocObject* Later = Add(Second, 2);
    TDocObject* Drawn = Add(Second, 5);
    ASSERT_TRUE(PictureCacheExceeded());
    EXPECT_TRUE(KeepUnpacked(*Drawn));
    EXPECT_EQ(First->Image->IsPacked, 1) << "the first document's candidate";
    EXPECT_EQ(Later->Image->IsPacked, 0);
    SetDocumentHooks(Old);
    Second.Objects.clear();
    Doc.Objects.clear();
}

// The object list keeps the totals: a decoded image added is counted (and packed at once past
// the limits), a duplicate holds the packed bytes, deleting frees.
TEST_F(PictureImagesTest, AddDuplicateDeleteObjects) {
    PictureCache() = TPictureCache{};
    PictureCache().MaxCount = 1;
    const std::vector<uint8_t> Emf = RecordedEmf();
    TDocObject* Made[2] = {};
    for (TDocObject*& M : Made) {
        auto P = std::make_unique<TDocPicture>(nullptr);
        P->Width = 600;
        P->Height = 450;
        P->Image->Metafile = std::make_unique<TDecodedMetafile>(platform::SetEnhMetaFileBits(Emf));
        P->Image->IsPacked = 0;
        M = P.get();
        Doc.AddObject(std::move(P));
        EXPECT_EQ(M->Doc, &Doc);
    }
    EXPECT_EQ(Made[0]->Image->IsPacked, 0);
    EXPECT_EQ(Made[1]->Image->IsPacked, 1); // the second passed the limit of one
    EXPECT_EQ(Made[1]->Image->IsCompressed, 1);
    EXPECT_EQ(PictureCache().Count, 1);

    TDocObject* Copy = Doc.DuplicateObject(*Made[0]);
    EXPECT_EQ(Made[0]->Image->IsPacked, 1);
    EXPECT_EQ(Copy->Width, 600);
    EXPECT_EQ(Copy->Image->Packed, Made[0]->Image->Packed);
    EXPECT_EQ(Copy->Image->UncompressedSize, int32_t(Emf.size()));
    EXPECT_EQ(PictureCache().Count, 0);

    // Colours are counted on the picture drawn at its pixel size (40 x 30): red and green.
    EXPECT_EQ(Copy->Image->GetColorCount(), 2);
    // Decoded for the count, it stays so while the cache of one is not exceeded.
    EXPECT_EQ(Copy->Image->IsPacked, 0);
    EXPECT_EQ(PictureCache().Count, 1);

    Doc.DeleteObject(Copy);
    EXPECT_EQ(Doc.Objects.size(), 2u);
    EXPECT_EQ(PictureCache().Count, 0);
}

// A resampler standing for the picture formats' filter: nearest pixel.
void NearestResample(const platform::TBitmap& Source, platform::TBitmap& Dest) {
    for (int32_t Y = 0; Y < Dest.Height(); ++Y)
        for (int32_t X = 0; X < Dest.Width(); ++X)
            Dest.SetPixel(X, Y,
                          Source.GetPixel(X * Source.Width() / Dest.Width(),
                                          Y * Source.Height() / Dest.Height()));
}

class ObjectPaintTest : public PictureImagesTest {
protected:
    void SetUp() override {
        PictureImagesTest::SetUp();
        OldHooks = DocumentHooks();
        TDocumentHooks H = OldHooks;
        H.ResamplePicture = &NearestResample;
        SetDocumentHooks(H);
        PictureCache() = TPictureCache{};
    }
    void TearDown() override {
        SetDocumentHooks(OldHooks);
        PictureImagesTest::TearDown();
    }
    // A decoded 8 x 4 bitmap picture: red left half, blue right half.
    TDocPicture& BitmapPicture() {
        Pic = std::make_unique<TDocPicture>(&Doc);
        platform::TBitmap B;
        B.SetSize(8, 4);
        for (int32_t Y = 0; Y < 4; ++Y)
            for (int32_t X = 0; X < 8; ++X)
                B.SetPixel(X, Y, X < 4 ? 0x0000FF : 0xFF0000);
        Pic->Image->Kind = 1;
        Pic->Image->Bitmap = std::make_unique<TDecodedBitmap>(std::move(B));
        Pic->Image->IsPacked = 0;
        return *Pic;
    }
    TDocumentHooks OldHooks;
    std::unique_ptr<TDocPicture> Pic;
    platform::TGdiBitmap Surface{40, 20};
    platform::TDeviceContext DC{Surface};
};

TEST_F(ObjectPaintTest, DirectDrawingAndTheDisplayCache) {
    TDocPicture& P = BitmapPicture();
    TObjectPaintInfo Info;
    Info.DC = &DC;
    Info.Rect = TRect{0, 0, 8, 4};
    // At its own size and 100 %: drawn directly, no cache.
    P.Paint(Info);
    EXPECT_FALSE(P.Image->Cache);
    EXPECT_EQ(Surface.GetPixel(1, 1), TColor(0x0000FF));
    EXPECT_EQ(Surface.GetPixel(6, 1), TColor(0xFF0000));
    EXPECT_EQ(P.Image->PaintCount, 1);
    EXPECT_EQ(PictureCache().LastDrawn, &P);

    // At 150 % zoom the resampled cache is drawn, and reused while the size stays.
    Info.ZoomX = Info.ZoomY = 150;
    Info.Rect = TRect{10, 0, 22, 6};
    P.Paint(Info);
    ASSERT_TRUE(P.Image->Cache);
    const TDecodedImage* Cache = P.Image->Cache.get();
    EXPECT_EQ(Cache->Width(), 12);
    EXPECT_EQ(Surface.GetPixel(11, 2), TColor(0x0000FF));
    EXPECT_EQ(Surface.GetPixel(20, 2), TColor(0xFF0000));
    P.Paint(Info);
    EXPECT_EQ(P.Image->Cache.get(), Cache);

    // Dimmed, the cache is made again, faded towards white.
    ASSERT_TRUE(PrepareDisplayCache(P, {12, 6}, 150, 150, true));
    EXPECT_EQ(P.Image->CacheDimmed, 1);
    const auto& Dimmed = static_cast<const TDecodedBitmap&>(*P.Image->Cache).Bitmap;
    EXPECT_EQ(Dimmed.GetPixel(0, 0), TColor(0xB2B2FF));
}

TEST_F(ObjectPaintTest, PlaceholdersAndHandles) {
    TDocPicture P(&Doc);
    P.Image->Packed = RecordedEmf();
    TObjectPaintInfo Info;
    Info.DC = &DC;
    Info.Rect = TRect{2, 2, 38, 18};
    Info.Placeholders = true;
    Info.FrameColor = 0x00FF00;
    // A packed picture shows a frame and is not decoded.
    P.Paint(Info);
    EXPECT_EQ(P.Image->IsPacked, 1);
    // (Away from the caption, which may be wider than the frame.)
    EXPECT_EQ(Surface.GetPixel(2, 3), TColor(0x00FF00));
    EXPECT_EQ(Surface.GetPixel(37, 3), TColor(0x00FF00));
    EXPECT_EQ(Surface.GetPixel(20, 2), TColor(0x00FF00));

    // Selected: the handles are inverted (white becomes black), the frame is not drawn.
    platform::TGdiBitmap Other(40, 20);
    platform::TDeviceContext DC2(Other);
    Info.DC = &DC2;
    Info.Flags = opfSelected;
    P.Paint(Info);
    // (The caption, in its own 8-point font, is wider than this small frame and may reach
    // the upper handles: the corner is checked at the bottom, below the caption.)
    EXPECT_EQ(Other.GetPixel(4, 16), TColor(0x000000)); // corner handle
    EXPECT_EQ(Other.GetPixel(20, 4), TColor(0x000000)); // top middle handle
    EXPECT_EQ(Other.GetPixel(20, 2), TColor(0x000000)); // edge line
    EXPECT_EQ(Other.GetPixel(12, 4), TColor(0xFFFFFF)); // between handles
    EXPECT_EQ(Other.GetPixel(2, 2), TColor(0x000000));  // corner: inverted once

    // Without placeholders the picture is decoded and drawn.
    Info.Placeholders = false;
    Info.Flags = 0;
    Info.DC = &DC;
    P.Paint(Info);
    EXPECT_EQ(P.Image->PaintCount, 1);
}

// Past the decoded-picture limit, drawing a picture packs the least drawn decoded picture of
// all open documents in its place, when that one was drawn fewer times; else the drawn picture
// itself is packed again.
TEST_F(ObjectPaintTest, PastTheLimitTheLeastDrawnPictureOfAnyOpenDocumentIsPacked) {
    TDoc Other{true};
    Services.Shell.Documents = {&Doc, &Other};
    auto Own = std::make_unique<TDocPicture>(&Doc);
    auto Elsewhere = std::make_unique<TDocPicture>(&Other);
    TDocPicture& Drawn = *Own;
    TDocPicture& Least = *Elsewhere;
    for (TDocPicture* P : {&Drawn, &Least}) {
        P->Width = P->Height = 300;
        P->Image->Packed = RecordedEmf();
        P->Image->UncompressedSize = int32_t(P->Image->Packed.size());
    }
    Doc.AddObject(std::move(Own));
    Other.AddObject(std::move(Elsewhere));
    PictureCache().MaxCount = 1;
    PictureCache().AllowDecoding = true;
    TObjectPaintInfo Info;
    Info.DC = &DC;
    Info.Rect = TRect{0, 0, 8, 4};
    struct TCase {
        const char* Name;
        int32_t LeastPaintCount;
        bool DrawnStays;
    } Cases[] = {
        {"the other document's picture was drawn less", 0, true},
        {"the other document's picture was drawn more", 5, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        PictureCache().LastDrawn = nullptr;
        Drawn.Image->SetPacked(false);
        Least.Image->SetPacked(false);
        ASSERT_TRUE(PictureCacheExceeded());
        ASSERT_EQ(Least.Image->IsPacked, 0);
        Drawn.Image->PaintCount = 0;
        Least.Image->PaintCount = C.LeastPaintCount;
        Drawn.Paint(Info);
        EXPECT_EQ(Drawn.Image->IsPacked, C.DrawnStays ? 0 : 1);
        EXPECT_EQ(Least.Image->IsPacked, C.DrawnStays ? 1 : 0);
    }
    Services.Shell.Documents.clear();
}

// The placeholder's caption is written in its own small font, zoomed with the view, whatever
// font the text before the object left selected; that font is selected again afterwards.
TEST_F(ObjectPaintTest, PlaceholderCaptionHasItsOwnZoomedFont) {
    platform::TLogFont Large;
    Large.Height = -60;
    const platform::TGdiFont LargeFont(Large);
    struct TCase {
        int32_t Zoom;
        int32_t MinRows, MaxRows; // rows that the caption's ink covers
    } Cases[] = {{100, 4, 14}, {200, 10, 26}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Zoom);
        platform::TGdiBitmap Page(200, 100);
        platform::TDeviceContext PageDC(Page);
        PageDC.SelectFont(&LargeFont);
        const TSize Before = PageDC.GetTextExtent(u"X");
        TDocPicture P(&Doc);
        P.Image->Packed = RecordedEmf();
        TObjectPaintInfo Info;
        Info.DC = &PageDC;
        Info.Rect = TRect{0, 0, 200, 100};
        Info.Placeholders = true;
        Info.ZoomX = Info.ZoomY = C.Zoom;
        P.Paint(Info);
        int32_t Top = -1, Bottom = -1;
        for (int32_t Y = 1; Y < 99; ++Y)
            for (int32_t X = 1; X < 199; ++X)
                if (Page.GetPixel(X, Y) != TColor(0xFFFFFF) &&
                    Page.GetPixel(X, Y) != Info.FrameColor) {
                    if (Top < 0) Top = Y;
                    Bottom = Y;
                }
        ASSERT_GE(Top, 0) << "no caption drawn";
        EXPECT_GE(Bottom - Top + 1, C.MinRows);
        EXPECT_LE(Bottom - Top + 1, C.MaxRows);
        EXPECT_EQ(PageDC.GetTextExtent(u"X").cy, Before.cy);
    }
}

} // namespace
} // namespace mv
