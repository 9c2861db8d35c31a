// The Backup Files dialog as a user works it: lowering the number of backups kept asks first
// (Cancel keeps everything, Yes trims each document to the newest), Delete Backup Files wipes
// the backups of the document checked in its list, and Browse moves the folder: a drive root
// is refused and the browser shows again, then the question what becomes of the files moves
// them, and the dialog's Cancel has become Close.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/BackupFrm.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

class BackupFiles : public TJourney {
protected:
    // The names of the files in a folder and its sub-folders.
    static std::set<std::string> FilesIn(const fs::path& Folder) {
        std::set<std::string> Names;
        std::error_code Ec;
        for (auto It = fs::recursive_directory_iterator(Folder, Ec);
             !Ec && It != fs::recursive_directory_iterator(); It.increment(Ec))
            if (It->is_regular_file()) Names.insert(It->path().filename().string());
        return Names;
    }
    static TBackupFilesForm* Dialog(platform::TComponent* D) {
        auto* F = dynamic_cast<TBackupFilesForm*>(D);
        EXPECT_NE(F, nullptr) << "the Backup Files dialog was expected";
        return F;
    }
};

TEST_F(BackupFiles, CountDeletionAndANewFolder) {
    const std::string OldFolder = Options.BackupFolder;
    const TLoadSaveOptions OldSettings = Options.LoadSave;
    ASSERT_FALSE(OldFolder.empty());
    fs::create_directories(OldFolder);
    for (const char* Name : {"Report 09-03-01 1200.rtf", "Report 09-03-02 1200.rtf",
                             "Report 09-03-03 1200.rtf", "Memo 10-01-01 0800.txt"})
        std::ofstream(fs::path(OldFolder) / Name) << "{\\rtf1 kept}";
    const fs::path NewFolder = PathOf("new backups");
    fs::create_directories(NewFolder);
    Options.LoadSave.Backup_MaxFiles = 5; // 10 backups a document
    Options.LoadSave.Backup_SepFolders = false;

    std::string CloseCaption;
    Step("File > Backup Files: the count, Delete Backup Files, Browse to a new folder, Close",
         [&] {
             AnswerDialogs({
                 [&](platform::TComponent* D) {
                     TBackupFilesForm* F = Dialog(D);
                     if (!F) return;
                     EXPECT_TRUE(F->DelBtn->Enabled()) << "the folder holds backups";
                     // Home chooses "1": the question first answered with Cancel, then Yes.
                     F->BackupFileNumLimitCmbBx->SetFocus();
                     test::SendKey(F->BackupFileNumLimitCmbBx, platform::VK_HOME);
                     EXPECT_EQ(F->BackupFileNumLimitCmbBx->ItemIndex(), 5)
                         << "the refused count is undone";
                     test::SendKey(F->BackupFileNumLimitCmbBx, platform::VK_HOME);
                     EXPECT_EQ(F->BackupFileNumLimitCmbBx->ItemIndex(), 0);
                     PressControl(F->DelBtn);
                     PressControl(F->ChooseFldrBtn);
                     EXPECT_EQ(F->LocatEdt->Text(), NewFolder.string());
                     auto* Cancel = F->DlgButtons()->ButtonsByKind(dbkCancel);
                     CloseCaption = Cancel->Caption();
                     PressControl(Cancel);
                 },
                 AnswerMessage(platform::VK_ESCAPE), // "... remove excess backup files": Cancel
                 AnswerMessage('Y'),                 // ... and Yes
                 [&](platform::TComponent* D) {
                     auto* F = dynamic_cast<TDelBackupFilesForm*>(D);
                     ASSERT_NE(F, nullptr) << "Delete Backup Files was expected";
                     ASSERT_EQ(F->ChkLstBx->Count(), 2);
                     EXPECT_EQ(F->ChkLstBx->Items().Strings(0), "Memo.txt");
                     EXPECT_EQ(F->ChkLstBx->Items().Strings(1), "Report.rtf");
                     PressControl(F->DeleteBtn); // nothing checked: the information box
                     F->ChkLstBx->SetFocus();
                     F->ChkLstBx->SetItemIndex(0);
                     test::SendKey(F->ChkLstBx, platform::VK_SPACE);
                     EXPECT_TRUE(F->ChkLstBx->Checked(0)) << "Space checks the highlighted item";
                     PressControl(F->DeleteBtn);
                 },
                 AnswerMessage(platform::VK_RETURN), // "Please specify documents ..."
                 AnswerFileDialog("/"),              // a drive root ...
                 AnswerMessage(platform::VK_RETURN), // ... is refused: the browser again
                 AnswerFileDialog(NewFolder.string()),
                 [&](platform::TComponent* D) {
                     auto* F = dynamic_cast<TChangeSysFolderFrm*>(D);
                     ASSERT_NE(F, nullptr) << "the question about the folder's files was expected";
                     EXPECT_FALSE(F->OverwriteChkBx->Enabled());
                     PressControl(F->RadBtn3);
                     EXPECT_TRUE(F->RadBtn3->Checked());
                     EXPECT_TRUE(F->OverwriteChkBx->Enabled()) << "moving may overwrite";
                     PressDialogButton(D, dbkOK);
                 },
             });
             Menu(cmBackupOptions);
         });
    EXPECT_EQ(CloseCaption, "Close");
    EXPECT_EQ(Options.BackupFolder, NewFolder.string());
    EXPECT_EQ(Options.LoadSave.Backup_MaxFiles, 0) << "Close keeps the count chosen";
    EXPECT_EQ(FilesIn(NewFolder), std::set<std::string>{"Report 09-03-03 1200.rtf"})
        << "the newest Report backup moved; Memo's was deleted";
    EXPECT_TRUE(FilesIn(OldFolder).empty());
    EXPECT_TRUE(std::any_of(Dialogs.begin(), Dialogs.end(), [](const std::string& S) {
        return S.find("Backups cannot be saved to a drive root.") != std::string::npos;
    }));
    Options.BackupFolder = OldFolder;
    Options.LoadSave = OldSettings;
}

} // namespace
} // namespace mv::journey
