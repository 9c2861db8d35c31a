// The backup dialogs on a scratch backup folder that also holds a foreign file and a link:
// lowering the count asks and wipes only excess backups, a drive root is refused, the
// delete dialog lists documents, and the folder-change question.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/ui/BackupFrm.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/MessageDlgForm.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using platform::Application;

// Gives each test a fresh backup folder and answers the modal windows that the code under test
// opens. Message boxes get the button in Answer, and their texts gather in boxes; other modal
// forms go to Modal if a test has set it.
class BackupDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &MessageDlgWindowPresenter());
        folder = (dir.path() / "backups").string();
        fs::create_directories(folder);
        // Five backups of one document, a day apart. With the memo, the foreign file and the link,
        // the folder starts with 8 entries.
        for (int day = 1; day <= 5; ++day)
            test::WriteFileBytes(
                fs::path(folder) / ("Report 09-03-0" + std::to_string(day) + " 1200.rtf"), "v");
        test::WriteFileBytes(fs::path(folder) / "Memo 10-01-01 0800.txt", "m");
        test::WriteFileBytes(fs::path(folder) / "notes.txt", "mine");
        test::WriteFileBytes(dir.path() / "target.rtf", "precious");
        // The link is named like the oldest backup of Report, so a wipe that went by name and date
        // alone would take it first. The content of target.rtf shows whether the link was
        // followed.
        fs::create_symlink(dir.path() / "target.rtf",
                           fs::path(folder) / "Report 09-01-01 0000.rtf");
        // Message boxes are answered with Answer and counted.
        Application->OnModalBegin = [this](platform::TComponent* m) {
            if (auto* box = dynamic_cast<TMessageDlgWindow*>(m)) {
                boxes.push_back(box->Logic().Text);
                // Answer must name a button that the box really has, so tests expecting a plain
                // notice switch it to mbOK.
                box->ButtonOf(Answer)->Click();
            } else if (Modal) {
                Modal(m);
            }
        };
    }
    void TearDown() override {
        // The handler captures this fixture, while Application outlives it, so it has to go before
        // the fixture does.
        Application->OnModalBegin = nullptr;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
        // Tests install browser lambdas that hold references to their own locals, and those are
        // gone by now.
        test::SetFoundationHook(&TFoundationHooks::BrowseForFolder, nullptr);
    }
    std::unique_ptr<TBackupFilesForm> OpenForm(int32_t maxFilesIndex, bool sep) {
        // The form gets the address of folder, not a copy: a newly chosen folder is written back
        // there, and the tests read it from the field. The field must therefore outlive the form.
        std::unique_ptr<TBackupFilesForm> f(
            platform::TForm::Create<TBackupFilesForm>(nullptr, &folder));
        TLoadSaveOptions o;
        // This is the index of an entry in the combo box, not a number of files: index 2 stands
        // for 3 backups a document, index 5 for 10.
        o.Backup_MaxFiles = maxFilesIndex;
        o.Backup_SepFolders = sep;
        f->Open(o);
        return f;
    }
    int CountFiles() {
        int n = 0;
        // Counts directory entries without following them, so the link adds one like a plain file.
        for (auto& e : fs::directory_iterator(folder)) {
            (void)e;
            ++n;
        }
        return n;
    }

    test::TempDir dir;
    std::string folder;
    TMessageButton Answer = mbYes;
    std::function<void(platform::TComponent*)> Modal;
    std::vector<std::string> boxes;
};

TEST_F(BackupDialogs, LoweringTheCountAsksThenWipesExcessBackupsOnly) {
    auto f = OpenForm(5, false); // 10 backups a document
    EXPECT_TRUE(f->DelBtn->Enabled());
    EXPECT_NE(f->SizeLbl->Caption().find("Disk space currently used by the backups: "),
              std::string::npos);

    // First the question is refused. Setting the index only selects the entry; Change() then
    // starts the handling that compares it with the stored setting and asks.
    Answer = mbCancel;
    f->BackupFileNumLimitCmbBx->SetItemIndex(2);
    f->BackupFileNumLimitCmbBx->Change();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "Mervolin is about to remove excess backup files.\rWould you like to proceed?");
    EXPECT_EQ(f->Settings.Backup_MaxFiles, 5);
    EXPECT_EQ(f->BackupFileNumLimitCmbBx->ItemIndex(), 5); // the refused change is undone
    // Nothing was wiped: 5 reports, the memo, the foreign file and the link make 8.
    EXPECT_EQ(CountFiles(), 8);

    Answer = mbYes;
    f->BackupFileNumLimitCmbBx->SetItemIndex(2); // 3 a document
    f->BackupFileNumLimitCmbBx->Change();
    EXPECT_EQ(f->Settings.Backup_MaxFiles, 2);
    // With 3 allowed, the 5 reports exceed the limit by 2, and the oldest go: days 1 and 2 are
    // wiped, days 3 to 5 stay.
    EXPECT_FALSE(fs::exists(fs::path(folder) / "Report 09-03-01 1200.rtf"));
    EXPECT_FALSE(fs::exists(fs::path(folder) / "Report 09-03-02 1200.rtf"));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "Report 09-03-03 1200.rtf"));
    // The link carries an older date than both wiped files and still stays, with its target
    // untouched.
    EXPECT_TRUE(fs::is_symlink(fs::path(folder) / "Report 09-01-01 0000.rtf"));
    EXPECT_EQ(test::ReadFileBytes(dir.path() / "target.rtf"), "precious");
    // 8 entries less the 2 wiped reports. The memo is a document of its own with a single backup,
    // so it is within the limit.
    EXPECT_EQ(CountFiles(), 6);

    // Raising it again asks nothing.
    f->BackupFileNumLimitCmbBx->SetItemIndex(9);
    f->BackupFileNumLimitCmbBx->Change();
    EXPECT_EQ(f->Settings.Backup_MaxFiles, 9);
    // Both boxes come from the two attempts to lower the count.
    EXPECT_EQ(boxes.size(), 2u);
}

// The stored amount shows when the dialog opens, and the untouched dialog closes with OK.
TEST_F(BackupDialogs, OpeningShowsTheStoredAmountAndOkAcceptsIt) {
    std::unique_ptr<TBackupFilesForm> f(
        platform::TForm::Create<TBackupFilesForm>(nullptr, &folder));
    TLoadSaveOptions o;
    o.Backup_MaxAmount = 50;
    f->Open(o);
    EXPECT_EQ(f->MaxAmountUpDnEdt->Text(), "50 MB");
    EXPECT_EQ(f->MaxAmountUpDnEdt->Value(), 50);
    EXPECT_EQ(f->TrackBar->Position(), 50);
    // No box is expected here. Should one appear, OK dismisses it and its text shows up in boxes,
    // so the test fails instead of waiting.
    Answer = mbOK;
    f->DlgButtons()->ButtonsByKind(dbkOK)->Click();
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(f->ModalResult(), platform::mrOk);
    EXPECT_EQ(f->Settings.Backup_MaxAmount, 50);
}

TEST_F(BackupDialogs, SeparateFoldersAndDriveRoots) {
    // With an empty backup folder the separate-folder box asks nothing.
    std::string empty = (dir.path() / "empty").string();
    fs::create_directories(empty);
    std::string saved = folder;
    // The form works on whatever folder holds, so the swap has to come before OpenForm(). The
    // inner scope ends the form before the field gets its old value back.
    folder = empty;
    {
        auto f = OpenForm(3, false);
        EXPECT_FALSE(f->DelBtn->Enabled());
        f->SepFldrChkBx->SetChecked(true);
        EXPECT_TRUE(f->Settings.Backup_SepFolders);
        EXPECT_TRUE(boxes.empty());
    }
    folder = saved;

    // A drive root is refused and the browser shows again; the user then cancels.
    int browsed = 0;
    // The first call picks the root, and the second returns false, as when the user cancels. A
    // browser that kept returning the root would be shown again and again.
    test::SetFoundationHook(&TFoundationHooks::BrowseForFolder,
                            [&](const std::string&, std::string& chosen) {
                                if (++browsed == 1) {
                                    chosen = "/";
                                    return true;
                                }
                                return false;
                            });
    auto f = OpenForm(3, true);
    Answer = mbOK;
    f->ChooseFolder();
    EXPECT_EQ(browsed, 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Backups cannot be saved to a drive root. Please select another folder.");
    // The refused root must not have been written through the pointer that the form holds.
    EXPECT_EQ(folder, saved);
}

TEST_F(BackupDialogs, DeleteDialogListsDocumentsAndWipesTheChosen) {
    // This form is built on the stack, so the test runs AfterConstruction() itself before it reads
    // the list.
    TDelBackupFilesForm form(nullptr, folder);
    form.AfterConstruction();
    // The five reports collapse into one entry, with date and time taken out of the name. The
    // foreign file has no such stamp and gives no entry.
    ASSERT_EQ(form.ChkLstBx->Count(), 2);
    EXPECT_EQ(form.ChkLstBx->Items().Strings(0), "Memo.txt");
    EXPECT_EQ(form.ChkLstBx->Items().Strings(1), "Report.rtf");

    Answer = mbOK;
    // With nothing checked, the click only shows a box, and the result stays mrNone, which keeps
    // the dialog open.
    form.DeleteClick(); // nothing checked
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(form.ModalResult(), platform::mrNone);

    std::vector<std::string> progress;
    TFoundationUiHooks host;
    host.BeginProgress = [&](int32_t n, const std::string& t) {
        progress.push_back(t + " " + std::to_string(n));
    };
    host.StepProgress = [&] { progress.push_back("step"); };
    host.EndProgress = [&] { progress.push_back("end"); };
    SetFoundationUiHooks(host);
    form.ChkLstBx->SetChecked(1, true);
    form.DeleteClick();
    // The hooks refer to the local progress vector and TearDown() does not reset them, so they are
    // replaced here.
    SetFoundationUiHooks(TFoundationUiHooks());
    // Progress counts documents, not files: one checked document gives a total of 1 and a single
    // step, though five backups are wiped.
    EXPECT_EQ(progress, (std::vector<std::string>{"Deleting Backup Files... 1", "step", "end"}));
    EXPECT_EQ(form.ModalResult(), platform::mrOk);
    // 8 entries less the 5 reports.
    EXPECT_EQ(CountFiles(), 3); // Memo, notes and the link stay
    EXPECT_TRUE(fs::exists(fs::path(folder) / "Memo 10-01-01 0800.txt"));
}

TEST_F(BackupDialogs, FolderEditHintFollowsTheFolderShown) {
    // A short folder fits the edit: no hint. After choosing a folder too long for the edit,
    // the hint shows that new folder whole (not the one shown at opening).
    const std::string longFolder =
        (dir.path() / std::string(120, 'n') / "and a few more words to pass any edit width")
            .string();
    fs::create_directories(longFolder);
    test::SetFoundationHook(&TFoundationHooks::BrowseForFolder,
                            [&](const std::string&, std::string& chosen) {
                                chosen = longFolder;
                                return true;
                            });
    // Choosing a folder brings up the folder-change question as a modal form. It has to be
    // answered with OK for the new folder to be taken over.
    Modal = [](platform::TComponent* m) {
        if (auto* f = dynamic_cast<TChangeSysFolderFrm*>(m)) {
            f->RadBtn1->SetChecked(true);
            f->DlgButtons()->ButtonsByKind(dbkOK)->Click();
        }
    };
    const std::string shortFolder = (dir.path() / "b").string();
    fs::create_directories(shortFolder);
    folder = shortFolder;
    auto f = OpenForm(3, true);
    EXPECT_FALSE(f->LocatEdt->ShowHint());
    EXPECT_EQ(f->LocatEdt->Hint(), "");
    f->ChooseFolder();
    ASSERT_EQ(folder, longFolder);
    EXPECT_EQ(f->LocatEdt->Text(), longFolder);
    EXPECT_TRUE(f->LocatEdt->ShowHint());
    EXPECT_EQ(f->LocatEdt->Hint(), longFolder);
}

TEST_F(BackupDialogs, FolderChangeQuestion) {
    // Radio counts the buttons from 1, while the action handed back counts from 0: button 3 gives
    // action 2. Ok tells which button closes the dialog.
    struct Case {
        int Radio;
        bool Overwrite;
        bool Ok;
    };
    const Case cases[] = {{1, false, true}, {2, true, true}, {3, true, true}, {3, false, false}};
    for (const Case& c : cases) {
        Modal = [&](platform::TComponent* m) {
            auto* f = dynamic_cast<TChangeSysFolderFrm*>(m);
            // A failed ASSERT leaves only this lambda, not the whole test, and is allowed here
            // because the lambda returns nothing.
            ASSERT_NE(f, nullptr);
            EXPECT_FALSE(f->OverwriteChkBx->Enabled());
            platform::TRadioButton* r[] = {f->RadBtn1, f->RadBtn2, f->RadBtn3};
            r[c.Radio - 1]->SetChecked(true);
            // The overwrite box starts disabled and opens up only for the second and third choice,
            // so it is set below only when it is enabled.
            EXPECT_EQ(f->OverwriteChkBx->Enabled(), c.Radio != 1);
            if (f->OverwriteChkBx->Enabled()) f->OverwriteChkBx->SetChecked(c.Overwrite);
            f->DlgButtons()->ButtonsByKind(c.Ok ? dbkOK : dbkCancel)->Click();
        };
        int32_t action = -1;
        bool overwrite = false;
        EXPECT_EQ(AskSystemFolderChange(action, overwrite), c.Ok);
        // After Cancel only the false result counts; the two output values are not looked at.
        if (c.Ok) {
            EXPECT_EQ(action, c.Radio - 1);
            EXPECT_EQ(overwrite, c.Overwrite);
        }
    }
}

} // namespace
} // namespace mv
