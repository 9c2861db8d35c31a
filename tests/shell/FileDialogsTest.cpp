#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/ui/Forms.h"
#include "shell/FileDialogs.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

TEST(FileDialogs, HistoryRowsAndTheirChoices) {
    TFileList None(true);
    EXPECT_EQ(FolderHistoryItems(nullptr), std::vector<std::string>{HistoryEditText});
    EXPECT_EQ(FolderHistoryItems(&None), std::vector<std::string>{HistoryEditText});

    test::TempDir Dir;
    fs::create_directories(Dir / "kept");
    TFileList History(true);
    History.Items = {(Dir / "kept/").string(), (Dir / "gone/").string()};
    const std::vector<std::string> Rows = FolderHistoryItems(&History);
    ASSERT_EQ(Rows.size(), 6u);
    EXPECT_EQ(Rows[2].find_first_not_of('-'), std::string::npos);
    EXPECT_EQ(Rows[3], HistoryRemoveObsoleteText);
    EXPECT_EQ(Rows[4], HistoryRemoveAllText);

    TExOpenDialog D(nullptr, false);
    D.FolderHistory = &History;
    // "Edit History List..." hands the dialog's own history to the editor.
    const TFileDialogHooks Old = FileDialogHooks();
    TFileDialogHooks Hooks;
    TFileList* Edited = nullptr;
    Hooks.EditFolderHistory = [&](TFileList& H) {
        Edited = &H;
        return false;
    };
    SetFileDialogHooks(Hooks);
    D.HistoryClick(5);
    SetFileDialogHooks(Old);
    EXPECT_EQ(Edited, &History);
    EXPECT_EQ(D.HistoryItems.size(), 6u);
    D.HistoryClick(2); // the separator changes nothing
    EXPECT_EQ(History.Items.size(), 2u);
    D.HistoryClick(3);
    EXPECT_EQ(History.Items, std::vector<std::string>{(Dir / "kept/").string()});
    D.HistoryClick(3);
    EXPECT_TRUE(History.Items.empty()) << "Remove All";
}

// Choosing files adds their folders to the dialog's history; the read-only box answers back.
TEST(FileDialogs, ChosenFoldersJoinTheHistory) {
    test::TempDir Dir;
    fs::create_directories(Dir / "sub");
    test::WriteFileBytes(Dir / "sub" / "a.rtf", "{\\rtf1 a}");
    TFileList History(true);
    TExOpenDialog D(nullptr, false);
    D.FolderHistory = &History;
    D.InitialDir = Dir.path().string();
    D.Options |= platform::ofFileMustExist;
    platform::Application->OnModalBegin = [&](platform::TComponent*) {
        EXPECT_TRUE(D.Running());
        D.CloseDialog(true, (Dir / "sub" / "a.rtf").string());
    };
    const bool Chosen = D.Execute();
    platform::Application->OnModalBegin = nullptr;
    ASSERT_TRUE(Chosen);
    ASSERT_EQ(History.Items.size(), 1u);
    EXPECT_EQ(fs::path(History.Items[0]), Dir / "sub/");
    EXPECT_FALSE(D.ReadOnlyOption);
    EXPECT_TRUE(D.InitialDir.empty());
}

// A dialog without a folder of its own starts in its file name's folder, else in the current
// folder, whatever folder an earlier dialog ended in.
TEST(FileDialogs, StartsInTheFileNamesFolderElseTheCurrentOne) {
    test::TempDir Dir;
    fs::create_directories(Dir / "sub");
    test::WriteFileBytes(Dir / "sub" / "a.rtf", "{\\rtf1 a}");
    std::string Current;
    GetCurrentFolder(Current);
    const struct {
        std::string InitialDir, FileName;
        fs::path Starts;
    } Cases[] = {
        {Dir.path().string(), "", Dir.path()},
        {"", (Dir / "sub" / "b.rtf").string(), Dir / "sub"},
        {"", "", fs::path(Current)},
        {"", "b.rtf", fs::path(Current)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.InitialDir + " | " + C.FileName);
        TExOpenDialog D(nullptr, false);
        D.InitialDir = C.InitialDir;
        D.FileName = C.FileName;
        std::string Shown;
        platform::Application->OnModalBegin = [&](platform::TComponent*) {
            Shown = D.CurrentFolder();
            // Ending in another folder: the next dialog must not start there.
            D.CloseDialog(true, (Dir / "sub" / "a.rtf").string());
        };
        D.Execute();
        platform::Application->OnModalBegin = nullptr;
        EXPECT_EQ(fs::weakly_canonical(Shown), fs::weakly_canonical(C.Starts));
    }
}

// The open and save dialogs open at the size last given to them on this screen size, kept
// within the screen, and store the size they had when they closed.
TEST(FileDialogs, OpenAtTheRememberedSizeWithinTheScreen) {
    const int32_t Saved = Options.Internal.OpenDlgSize;
    const TRect Work = platform::Screen->WorkAreaRect();
    const struct {
        int W, H;
        int ExpectW, ExpectH;
    } Cases[] = {
        {600, 450, 600, 450},
        {60000, 60000, Work.Width(), Work.Height()},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.W);
        Options.Internal.OpenDlgSize = int32_t((uint32_t(C.W) << 16) | uint32_t(C.H));
        TExOpenDialog D(nullptr, false);
        platform::Application->OnModalBegin = [&](platform::TComponent*) { D.CloseDialog(false); };
        D.Execute();
        platform::Application->OnModalBegin = nullptr;
        EXPECT_EQ(D.Width, C.ExpectW);
        EXPECT_EQ(D.Height, C.ExpectH);
        EXPECT_EQ(Options.Internal.OpenDlgSize,
                  int32_t((uint32_t(C.ExpectW) << 16) | uint32_t(C.ExpectH)));
    }
    Options.Internal.OpenDlgSize = Saved;
}

} // namespace
} // namespace mv
