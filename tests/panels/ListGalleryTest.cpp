// The List Gallery: the built-in lists, picture lists from the clip library's folders, the
// round trip through the setting, the fall-back to the built-in gallery and its editing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "panels/ClipLibrary.h"
#include "panels/ListGallery.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

// A 24-bit BMP of W x H white pixels.
void WriteBmp(const std::filesystem::path& P, int32_t W, int32_t H) {
    const int32_t Row = (W * 3 + 3) & ~3;
    const uint32_t Size = 54 + uint32_t(Row * H);
    std::vector<uint8_t> B(Size, 0xFF);
    auto Put32 = [&](size_t At, uint32_t V) { std::memcpy(&B[At], &V, 4); };
    auto Put16 = [&](size_t At, uint16_t V) { std::memcpy(&B[At], &V, 2); };
    B[0] = 'B';
    B[1] = 'M';
    Put32(2, Size);
    Put32(6, 0);
    Put32(10, 54);
    Put32(14, 40);
    Put32(18, uint32_t(W));
    Put32(22, uint32_t(H));
    Put16(26, 1);
    Put16(28, 24);
    Put32(30, 0);
    Put32(34, uint32_t(Row * H));
    Put32(38, 0);
    Put32(42, 0);
    Put32(46, 0);
    Put32(50, 0);
    std::ofstream(P, std::ios::binary).write(reinterpret_cast<const char*>(B.data()), B.size());
}

class ListGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Saved = Options;
        Options.ListGallery.clear();
        Options.ClipLib.Folder.clear();
        Options.Internal.DefBulList = Options.Internal.DefNumList = Options.Internal.DefOutlList =
            0;
        Options.Internal.LstGal_Modified = false;
        ListGallery().Free();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
    }
    void TearDown() override {
        ListGallery().Free();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
        Options = Saved;
    }
    TWindowlessRoot Root;
    test::TMessageRecorder Messages;
    TOptions Saved;
    test::TempDir Dir;
};

TEST_F(ListGalleryTest, BuiltInGalleryHoldsNineteenListsOfThreeKinds) {
    TListGallery& G = ListGallery();
    G.Load(false);
    ASSERT_TRUE(G.Loaded());
    const std::vector<TAutoList*> All = G.All();
    ASSERT_EQ(All.size(), 19u);
    for (size_t i = 0; i < All.size(); ++i)
        EXPECT_EQ(All[i]->ListId, int32_t(65536 + i));
    EXPECT_EQ(G.Kind(0).size(), 7u);
    EXPECT_EQ(G.Kind(1).size(), 7u);
    EXPECT_EQ(G.Kind(2).size(), 5u);
    for (int i = 0; i < 14; ++i) {
        const TListLevel& L = All[size_t(i)]->Levels[0];
        EXPECT_TRUE(All[size_t(i)]->SingleLevel);
        EXPECT_EQ(L.ParFormat.FirstIndent, -360);
        EXPECT_EQ(L.ParFormat.LeftIndent, 720);
        ASSERT_FALSE(L.LevelText.empty());
        // The bullets are characters of ordinary fonts, not private-use symbol codes.
        if (i < 7) EXPECT_FALSE(L.LevelText[0] >= 0xE000 && L.LevelText[0] <= 0xF8FF) << i;
    }
    EXPECT_EQ(All[7]->Levels[0].LevelText, WideString(u"\x00.", 2));
    EXPECT_EQ(All[9]->Levels[0].NumberFormat, nfUpperRoman);
    EXPECT_EQ(All[9]->Levels[0].NumberAlignment, 2);
    // The outline "1) a) i) (1) ...": left indents 360 to 3240.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(All[14]->Levels[size_t(k)].ParFormat.LeftIndent, 360 * (k + 1));
    EXPECT_EQ(All[14]->Levels[3].LevelText, WideString(u"(\x03)", 3));
    EXPECT_TRUE(All[16]->IsAllBullets());
    EXPECT_FALSE(Options.Internal.LstGal_Modified);
}

TEST_F(ListGalleryTest, PictureListsWidenTheHangingIndent) {
    struct {
        int32_t First, Left, Width, WantFirst, WantLeft;
    } Cases[] = {
        {-360, 720, 1440, -1530, 1890}, // 13 steps: the first value not below 1512
        {-360, 720, 300, -360, 720},    // wide enough already
        {-360, 720, 343, -450, 810},    // 105 % of 343 is 360.15: one step
        {NotSet, 720, 1440, NotSet, 720},
    };
    for (const auto& C : Cases) {
        int32_t First = C.First, Left = C.Left;
        WidenHangingIndent(First, Left, C.Width);
        EXPECT_EQ(First, C.WantFirst) << C.Width;
        EXPECT_EQ(Left, C.WantLeft) << C.Width;
    }
    // Pictures of the clip library's bullet folders become bulleted lists of the gallery.
    Options.ClipLib.Folder = Dir.path().string();
    std::filesystem::create_directories(Dir / "Images/Bullets");
    std::filesystem::create_directories(Dir / "Images/Checkmarks");
    WriteBmp(Dir / "Images/Bullets/a.bmp", 96, 48);
    std::ofstream(Dir / "Images/Bullets/b.bmp") << "not a picture";
    WriteBmp(Dir / "Images/Checkmarks/c.bmp", 16, 16);
    TListGallery& G = ListGallery();
    G.Load(false);
    ASSERT_EQ(G.All().size(), 21u);
    ASSERT_EQ(G.Kind(0).size(), 9u);
    int Pictures = 0;
    for (TAutoList* L : G.Kind(0)) {
        const TListLevel& Level = L->Levels[0];
        if (!Level.PictureBullet) continue;
        ++Pictures;
        EXPECT_GE(-Level.ParFormat.FirstIndent * 100, Level.PictureBullet->Width * 105);
        EXPECT_EQ(Level.ParFormat.LeftIndent + Level.ParFormat.FirstIndent, 360);
    }
    EXPECT_EQ(Pictures, 2);
    const TListLevel& Wide = G.All()[6]->Levels[0];
    ASSERT_NE(Wide.PictureBullet, nullptr);
    EXPECT_EQ(Wide.PictureBullet->Width, 1440);
    EXPECT_EQ(Wide.ParFormat.FirstIndent, -1530);
    // The picture lists survive the setting's round trip with their pictures.
    std::string Text;
    ASSERT_TRUE(G.SaveToRtf(Text));
    G.Free();
    Options.ListGallery = Text;
    Options.ClipLib.Folder.clear();
    G.Load(false);
    ASSERT_EQ(G.All().size(), 21u);
    ASSERT_NE(G.All()[6]->Levels[0].PictureBullet, nullptr);
    EXPECT_EQ(G.All()[6]->Levels[0].PictureBullet->Width, 1440);
    EXPECT_EQ(G.All()[6]->Levels[0].ParFormat.FirstIndent, -1530);
}

// The picture lists follow the clip library as it is on disk: its order (without regard to
// case), and every file that reads as a picture, whatever its name.
TEST_F(ListGalleryTest, PictureListsFollowTheClipLibrary) {
    Options.ClipLib.Folder = Dir.path().string();
    std::filesystem::create_directories(Dir / "Images/Bullets");
    WriteBmp(Dir / "Images/Bullets/B.bmp", 16, 16);
    WriteBmp(Dir / "Images/Bullets/a.bmp", 96, 16);
    WriteBmp(Dir / "Images/Bullets/c.pic", 32, 16);
    TListGallery& G = ListGallery();
    G.Load(false);
    std::vector<int32_t> Widths;
    for (TAutoList* L : G.Kind(0))
        if (const TDocObject* P = L->Levels[0].PictureBullet) Widths.push_back(P->Width);
    EXPECT_EQ(Widths, (std::vector<int32_t>{1440, 240, 480}));
    // The library was read from the folder on the way.
    ASSERT_NE(ClipLibrary().Root(), nullptr);
    EXPECT_NE(FindClipFolder(ClipLibrary().Root(), (Dir / "Images/Bullets/").string()), nullptr);
}

TEST_F(ListGalleryTest, SavedGalleryReadsBackListForList) {
    TListGallery& G = ListGallery();
    G.Load(false);
    // An edit: the default numbered list moved right stays the default.
    Options.Internal.DefNumList = 0;
    TAutoList* Default = G.DefaultList(1);
    ASSERT_TRUE(G.Move(Default, +1));
    EXPECT_EQ(G.DefaultList(1), Default);
    EXPECT_EQ(Options.Internal.DefNumList, 1);
    EXPECT_TRUE(Options.Internal.LstGal_Modified);

    std::string Text;
    ASSERT_TRUE(G.SaveToRtf(Text));
    EXPECT_EQ(Text.find("\\\r"), std::string::npos);
    EXPECT_EQ(Text.find("\\\n"), std::string::npos);
    std::vector<std::unique_ptr<TAutoList>> Before;
    for (TAutoList* L : G.All()) {
        Before.push_back(std::make_unique<TAutoList>());
        Before.back()->Assign(*L);
    }
    G.Free();
    Options.ListGallery = Text;
    G.Load(false);
    const std::vector<TAutoList*> After = G.All();
    ASSERT_EQ(After.size(), Before.size());
    for (size_t i = 0; i < After.size(); ++i) {
        EXPECT_TRUE(AutoListsEqual(*Before[i], *After[i], false)) << i;
        for (size_t k = 0; k < (After[i]->SingleLevel ? 1u : 9u); ++k) {
            EXPECT_EQ(Before[i]->Levels[k].ParFormat.FirstIndent,
                      After[i]->Levels[k].ParFormat.FirstIndent);
            EXPECT_EQ(Before[i]->Levels[k].ParFormat.LeftIndent,
                      After[i]->Levels[k].ParFormat.LeftIndent);
            EXPECT_EQ(Before[i]->Levels[k].CharFormat.Font, After[i]->Levels[k].CharFormat.Font);
        }
    }
    EXPECT_TRUE(Messages.Texts.empty());
}

TEST_F(ListGalleryTest, UnreadableOrIncompleteStoredGalleryFallsBackWithAMessage) {
    struct {
        const char* Stored;
    } Cases[] = {
        {"this is no gallery"},
        // A readable document with one bulleted list only: numbered and outline lists lack.
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listsimple{\\listlevel"
         "\\levelnfc23{\\leveltext \\'01-;}{\\levelnumbers ;}\\fi-360\\li720}\\listid7}}"
         "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
         "\\pard\\ls1 x\\par}"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Stored);
        Messages.Clear();
        ListGallery().Free();
        Options.ListGallery = C.Stored;
        Options.Internal.DefBulList = 3;
        ListGallery().Load(false);
        EXPECT_EQ(ListGallery().All().size(), 19u);
        EXPECT_EQ(Options.Internal.DefBulList, 0);
        ASSERT_EQ(Messages.Texts.size(), 1u);
        EXPECT_EQ(Messages.Texts[0], ListGalleryUnreadableMsg);
    }
    // Out-of-range defaults become 0 at load.
    ListGallery().Free();
    Options.ListGallery.clear();
    Options.Internal.DefNumList = 50;
    Options.Internal.DefOutlList = 2;
    ListGallery().Load(false);
    EXPECT_EQ(Options.Internal.DefNumList, 0);
    EXPECT_EQ(Options.Internal.DefOutlList, 2);
}

TEST_F(ListGalleryTest, InsertDeleteAndRestoreKeepTheDefaults) {
    TListGallery& G = ListGallery();
    G.Load(false);
    Options.Internal.DefBulList = 2;
    TAutoList* Default = G.DefaultList(0);
    // A new bulleted list goes to the end of the bulleted lists.
    auto New = std::make_unique<TAutoList>();
    New->Assign(*G.Kind(0)[0]);
    New->Levels[0].LevelText = u"*";
    TAutoList* Added = New.get();
    G.Insert(std::move(New));
    ASSERT_EQ(G.Kind(0).size(), 8u);
    EXPECT_EQ(G.Kind(0).back(), Added);
    EXPECT_EQ(G.All()[7], Added);
    // Deleting a list before the default keeps the default pointing at the same list.
    G.Delete(G.Kind(0)[0]);
    EXPECT_EQ(G.DefaultList(0), Default);
    EXPECT_EQ(Options.Internal.DefBulList, 1);
    // The default itself is not deleted.
    G.Delete(Default);
    EXPECT_EQ(G.Kind(0).size(), 7u);
    // The first of a kind does not move left.
    EXPECT_FALSE(G.Move(G.Kind(1)[0], -1));
    G.Restore();
    EXPECT_EQ(G.All().size(), 19u);
    EXPECT_EQ(Options.Internal.DefBulList, 0);
    EXPECT_FALSE(Options.Internal.LstGal_Modified);
}

} // namespace
} // namespace mv
