#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

} // namespace
} // namespace mv
