#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "foundation/Backups.h"
#include "foundation/Links.h"
#include "foundation/Options.h"
#include "panels/ClipLibrary.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Graphic.h"
#include "tests/panels/ClipFixtures.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

using test::WriteFile;
using test::WritePicture;

std::vector<std::string> FolderNames(const TClipLibFolder& F) {
    std::vector<std::string> Names;
    for (const auto& S : F.Subfolders)
        Names.push_back(S->Name);
    return Names;
}

std::vector<std::string> FileNames(const TClipLibFolder& F) {
    std::vector<std::string> Names;
    for (const auto& C : F.Files)
        Names.push_back(C.Name);
    return Names;
}

class ClipLibraryTest : public ::testing::Test {
protected:
    TWindowlessRoot Root;
    test::TempDir Dir;
    std::string Lib() const { return (Dir.path() / "Clip Library").string(); }
    void SetUp() override { InlinePreviewCache().Clear(); }
    void TearDown() override { InlinePreviewCache().Clear(); }
};

// A missing library is made with its "Images" folder; the first load reports 2. Top-level
// "Images" and "Symbols" come after the other folders, each level sorted by name.
TEST_F(ClipLibraryTest, FirstLoadCreatesFolderAndOrdersTree) {
    TClipLibrary L;
    EXPECT_EQ(L.Reload(Lib()), crFoldersChanged);
    EXPECT_TRUE(fs::is_directory(fs::path(Lib()) / "Images"));
    ASSERT_NE(L.Root(), nullptr);
    EXPECT_EQ(L.Root()->Path, Lib() + "/");
    EXPECT_EQ(L.Root()->Name, "Clip Library");

    for (const char* F : {"Symbols", "zeta", "Alpha", "Images/b", "Images/a"})
        fs::create_directories(fs::path(Lib()) / F);
    WriteFile(fs::path(Lib()) / "Alpha" / "b.rtf", "{\\rtf1 b}");
    WriteFile(fs::path(Lib()) / "Alpha" / "A.rtf", "{\\rtf1 a}");
    EXPECT_EQ(L.Reload(Lib()), crFoldersChanged);
    const TClipLibFolder& R = *L.Root();
    EXPECT_EQ(FolderNames(R), (std::vector<std::string>{"Alpha", "zeta", "Images", "Symbols"}));
    EXPECT_EQ(FolderNames(*R.Subfolders[2]), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(FileNames(*R.Subfolders[0]), (std::vector<std::string>{"A.rtf", "b.rtf"}));
    EXPECT_EQ(R.Subfolders[2]->Subfolders[0]->Parent, R.Subfolders[2].get());
    EXPECT_EQ(R.Subfolders[2]->Subfolders[0]->Path, Lib() + "/Images/a/");

    EXPECT_TRUE(IsInImagesFolder(R.Subfolders[2]->Subfolders[1].get()));
    EXPECT_TRUE(IsInSymbolsFolder(R.Subfolders[3].get()));
    EXPECT_FALSE(IsInImagesFolder(&R));
    EXPECT_FALSE(IsInImagesFolder(R.Subfolders[0].get()));
    EXPECT_EQ(FindClipFolder(L.Root(), Lib() + "/IMAGES/B"), R.Subfolders[2]->Subfolders[1].get());
    EXPECT_EQ(FindClipFolder(L.Root(), Lib() + "/nowhere"), nullptr);
}

// New, changed and removed files report 1 and keep the folder objects; a new or removed
// folder reports 2; nothing changed reports 0. A change of the date alone (same time of day)
// and a change of size alone are both seen.
TEST_F(ClipLibraryTest, ReloadReportsWhatChanged) {
    const fs::path Clip = fs::path(Lib()) / "Letters" / "greeting.rtf";
    WriteFile(Clip, "{\\rtf1 Hello}");
    TClipLibrary L;
    ASSERT_EQ(L.Reload(Lib()), crFoldersChanged);
    TClipLibFolder* Letters = FindClipFolder(L.Root(), Lib() + "/Letters");
    ASSERT_NE(Letters, nullptr);
    EXPECT_EQ(L.Reload(Lib()), crUnchanged);

    WriteFile(fs::path(Lib()) / "Letters" / "new.rtf", "{\\rtf1 New}");
    EXPECT_EQ(L.Reload(Lib()), crFilesChanged);
    EXPECT_EQ(FindClipFolder(L.Root(), Lib() + "/Letters"), Letters);
    EXPECT_EQ(FileNames(*Letters), (std::vector<std::string>{"greeting.rtf", "new.rtf"}));

    // The same time of day on the next day.
    const auto Before = fs::last_write_time(Clip);
    fs::last_write_time(Clip, Before + std::chrono::hours(24));
    EXPECT_EQ(L.Reload(Lib()), crFilesChanged);
    EXPECT_EQ(L.Reload(Lib()), crUnchanged);
    // Another size with the same time.
    const auto Stamp = fs::last_write_time(Clip);
    WriteFile(Clip, "{\\rtf1 Hello again}");
    fs::last_write_time(Clip, Stamp);
    EXPECT_EQ(L.Reload(Lib()), crFilesChanged);

    fs::remove(fs::path(Lib()) / "Letters" / "new.rtf");
    EXPECT_EQ(L.Reload(Lib()), crFilesChanged);
    EXPECT_EQ(FileNames(*Letters), (std::vector<std::string>{"greeting.rtf"}));

    fs::create_directories(fs::path(Lib()) / "Letters" / "Old");
    EXPECT_EQ(L.Reload(Lib()), crFoldersChanged);
    fs::remove(fs::path(Lib()) / "Letters" / "Old");
    EXPECT_EQ(L.Reload(Lib()), crFoldersChanged);
    EXPECT_EQ(L.Reload(Lib()), crUnchanged);
}

// Links are listed neither as files nor as folders, so a link to a folder cannot loop.
TEST_F(ClipLibraryTest, LinksAreNotFollowed) {
    WriteFile(fs::path(Lib()) / "a.rtf", "{\\rtf1 a}");
    fs::create_directory_symlink(Lib(), fs::path(Lib()) / "loop");
    fs::create_symlink(fs::path(Lib()) / "a.rtf", fs::path(Lib()) / "b.rtf");
    TClipLibrary L;
    L.Reload(Lib());
    EXPECT_EQ(FolderNames(*L.Root()), (std::vector<std::string>{"Images"}));
    EXPECT_EQ(FileNames(*L.Root()), (std::vector<std::string>{"a.rtf"}));
}

// Files of each folder from the last to the first, folders in display order; mode 2 lists
// folders, mode 3 only the folder's own files.
TEST_F(ClipLibraryTest, CollectMatches) {
    for (const char* F : {"addr.rtf", "Address.txt", "other.rtf", "Work/adm.rtf", "Admin/x.rtf"})
        WriteFile(fs::path(Lib()) / F, "x");
    TClipLibrary L;
    L.Reload(Lib());
    const std::string R = Lib() + "/";
    struct TCase {
        int32_t Mode;
        std::string Prefix;
        std::vector<std::string> Paths;
    } const Cases[] = {
        {cmFiles, "ad", {R + "Address.txt", R + "addr.rtf", R + "Work/adm.rtf"}},
        {cmFiles, "ADDRESS", {R + "Address.txt"}},
        {cmFiles, "addr.", {}}, // the extension is not part of the name
        {cmCurrentFolder, "ad", {R + "Address.txt", R + "addr.rtf"}},
        {cmFolders, "ad", {R + "Admin/"}},
        {cmFolders, "", {R + "Admin/", R + "Work/", R + "Images/"}},
    };
    for (const TCase& C : Cases) {
        std::vector<TClipMatch> List;
        CollectClipMatches(L.Root(), C.Prefix, C.Mode, List);
        std::vector<std::string> Paths;
        for (const auto& M : List)
            Paths.push_back(M.Path);
        EXPECT_EQ(Paths, C.Paths) << C.Mode << " " << C.Prefix;
    }
}

// The thumbnail limit is 30 in "Symbols", 40 elsewhere; small pictures keep their size.
TEST_F(ClipLibraryTest, ThumbnailSizes) {
    struct TCase {
        int32_t W, H;
        bool Symbols;
        int32_t TW, TH;
    } const Cases[] = {
        {100, 50, true, 30, 15}, {100, 50, false, 40, 20}, {20, 10, false, 20, 10},
        {1000, 3, false, 40, 2}, {40, 40, false, 40, 40},  {41, 41, true, 30, 30},
    };
    for (const TCase& C : Cases) {
        int32_t W = 0, H = 0;
        ClipThumbSizeFor(C.W, C.H, C.Symbols, W, H);
        EXPECT_EQ(W, C.TW) << C.W << "x" << C.H;
        EXPECT_EQ(H, C.TH) << C.W << "x" << C.H;
    }
}

// Pictures and documents get thumbnails that are cached with the picture's size; a damaged
// clip gets a white square and is not cached; touching a cached clip drops its thumbnail at
// the next reload.
TEST_F(ClipLibraryTest, PreviewCache) {
    const fs::path Pic = fs::path(Lib()) / "Symbols" / "red.bmp";
    const fs::path Bad = fs::path(Lib()) / "Images" / "bad.bmp";
    const fs::path Doc = fs::path(Lib()) / "note.rtf";
    WritePicture(Pic, 100, 50);
    WriteFile(Bad, "BM not a picture at all");
    WriteFile(Doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs200 WWWW\\par}");
    TClipLibrary L;
    L.Reload(Lib());
    TClipLibFolder* Symbols = FindClipFolder(L.Root(), Lib() + "/Symbols");
    TInlinePreviewCache& Cache = InlinePreviewCache();

    platform::TDeviceContext Image(ClipThumbSize, ClipThumbSize);
    ASSERT_TRUE(Cache.GetPreview(Pic.string(), Symbols, Image));
    // 30 x 15 centred: red inside, white outside.
    EXPECT_EQ(Image.GetPixel(20, 20), 0x000000FF);
    EXPECT_EQ(Image.GetPixel(20, 10), 0x00FFFFFF);
    EXPECT_EQ(Image.GetPixel(3, 20), 0x00FFFFFF);
    EXPECT_EQ(Cache.GetInfo(Pic.string()), "red.bmp\rSize: 100x50 pixels");

    platform::TDeviceContext Again(ClipThumbSize, ClipThumbSize);
    ASSERT_TRUE(Cache.GetPreview(Pic.string(), Symbols, Again));
    EXPECT_EQ(Again.GetPixel(20, 20), 0x000000FF);

    platform::TDeviceContext BadImage(ClipThumbSize, ClipThumbSize);
    BadImage.FillRect(TRect{0, 0, 40, 40}, 0);
    EXPECT_FALSE(Cache.GetPreview(Bad.string(), L.Root(), BadImage));
    EXPECT_EQ(BadImage.GetPixel(20, 20), 0x00FFFFFF);
    EXPECT_FALSE(Cache.Cached(Bad.string()));
    EXPECT_EQ(Cache.GetInfo(Bad.string()), "");

    platform::TDeviceContext DocImage(ClipThumbSize, ClipThumbSize);
    ASSERT_TRUE(Cache.GetPreview(Doc.string(), L.Root(), DocImage));
    bool Marked = false;
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 40; ++X)
            Marked |= DocImage.GetPixel(X, Y) != 0x00FFFFFF;
    EXPECT_TRUE(Marked);
    EXPECT_EQ(Cache.GetInfo(Doc.string()), "note.rtf\rSize: 0x0 pixels");
    EXPECT_EQ(Cache.Count(), 2u);

    std::vector<std::string> Dropped;
    Cache.OnDropped = [&](const std::string& P) { Dropped.push_back(P); };
    fs::last_write_time(Pic, fs::last_write_time(Pic) + std::chrono::hours(24));
    EXPECT_EQ(L.Reload(Lib()), crFilesChanged);
    Cache.OnDropped = nullptr;
    EXPECT_EQ(Dropped, std::vector<std::string>{Pic.string()});
    EXPECT_FALSE(Cache.Cached(Pic.string()));
    EXPECT_TRUE(Cache.Cached(Doc.string()));
}

// A file's own icon is looked up once; another file of the extension shares it, except
// ".ico" files, which each show their own.
TEST_F(ClipLibraryTest, IconCacheSharesByExtension) {
    TClipIconCache Icons;
    int Lookups = 0;
    Icons.Lookup = [&](const std::string&) {
        ++Lookups;
        return std::make_unique<platform::TGdiBitmap>(16, 16);
    };
    const platform::TGdiBitmap* A = Icons.GetIcon("/c/a.txt");
    EXPECT_EQ(Icons.GetIcon("/c/b.TXT"), A);
    EXPECT_EQ(Icons.GetIcon("/C/A.txt"), A);
    const platform::TGdiBitmap* I1 = Icons.GetIcon("/c/one.ico");
    const platform::TGdiBitmap* I2 = Icons.GetIcon("/c/two.ico");
    EXPECT_NE(I1, I2);
    EXPECT_EQ(Lookups, 3);
}

std::string ReadAll(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

// Puts the folder setting back and the real copier in place after each test.
class ClipFolderMoveTest : public ClipLibraryTest {
protected:
    std::string Saved = Options.ClipLib.Folder;
    void SetUp() override {
        ClipLibraryTest::SetUp();
        Options.ClipLib.Folder = Lib();
        WriteFile(fs::path(Lib()) / "Images" / "pic.bmp", std::string(70000, 'p'));
        WriteFile(fs::path(Lib()) / "note.rtf", "{\\rtf1 note}");
    }
    void TearDown() override {
        Options.ClipLib.Folder = Saved;
        ClipFolderCopier = CopyFolder;
        ClipLibraryTest::TearDown();
    }
};

// A move copies every clip, then leaves an empty folder at the old place; a copy keeps both.
TEST_F(ClipFolderMoveTest, MoveAndCopy) {
    const fs::path New = Dir.path() / "Elsewhere" / "Clips";
    EXPECT_EQ(ChangeClipLibraryFolder(New.string(), fcaMove, false), "");
    EXPECT_EQ(Options.ClipLib.Folder, New.string());
    EXPECT_EQ(ReadAll(New / "Images" / "pic.bmp"), std::string(70000, 'p'));
    EXPECT_EQ(ReadAll(New / "note.rtf"), "{\\rtf1 note}");
    EXPECT_TRUE(fs::is_directory(Lib()));
    EXPECT_TRUE(fs::is_empty(Lib()));

    const fs::path Third = Dir.path() / "Third";
    EXPECT_EQ(ChangeClipLibraryFolder(Third.string() + "/", fcaCopy, false), "");
    EXPECT_EQ(Options.ClipLib.Folder, Third.string());
    EXPECT_EQ(ReadAll(New / "note.rtf"), ReadAll(Third / "note.rtf"));

    // The folder already set changes nothing; "ignore" only changes the setting.
    EXPECT_EQ(ChangeClipLibraryFolder(Third.string(), fcaMove, false), "");
    EXPECT_TRUE(fs::exists(Third / "note.rtf"));
    EXPECT_EQ(ChangeClipLibraryFolder(Lib(), fcaIgnore, false), "");
    EXPECT_EQ(Options.ClipLib.Folder, Lib());
    EXPECT_TRUE(fs::exists(Third / "note.rtf"));
}

// A copy that does not arrive whole (here a file cut short) leaves the old tree and the
// setting as they were.
TEST_F(ClipFolderMoveTest, FailedCopyKeepsOldTree) {
    ClipFolderCopier = [](const std::string& Src, const std::string& Dst, bool Overwrite) {
        CopyFolder(Src, Dst, Overwrite);
        fs::resize_file(fs::path(Dst) / "Images" / "pic.bmp", 100);
    };
    const fs::path New = Dir.path() / "New";
    EXPECT_NE(ChangeClipLibraryFolder(New.string(), fcaMove, false), "");
    EXPECT_EQ(Options.ClipLib.Folder, Lib());
    EXPECT_EQ(ReadAll(fs::path(Lib()) / "Images" / "pic.bmp"), std::string(70000, 'p'));
    EXPECT_EQ(ReadAll(fs::path(Lib()) / "note.rtf"), "{\\rtf1 note}");
}

// Nested folders, in either direction, and the root are refused before anything is copied.
TEST_F(ClipFolderMoveTest, NestedTargetsRefused) {
    int Copies = 0;
    static int* Counter = nullptr;
    Counter = &Copies;
    ClipFolderCopier = [](const std::string&, const std::string&, bool) { ++*Counter; };
    for (const std::string& Target : {Lib() + "/Images/Inner", Lib() + "/../Clip Library/x",
                                      Dir.path().string(), std::string("/")}) {
        EXPECT_NE(ChangeClipLibraryFolder(Target, fcaMove, false), "") << Target;
        EXPECT_EQ(Options.ClipLib.Folder, Lib());
    }
    EXPECT_EQ(Copies, 0);
    EXPECT_TRUE(fs::exists(fs::path(Lib()) / "note.rtf"));
    // A sibling whose name starts with the library's is not inside it.
    EXPECT_EQ(ChangeClipLibraryFolder(Lib() + " 2", fcaIgnore, false), "");
}

} // namespace
} // namespace mv
