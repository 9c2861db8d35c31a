// The File Associations dialog from its command over a fake desktop: with nothing associated
// the list and "Dissociate..." are off; "RTF" typed becomes "rtf" in the list and leaves the
// offered extensions; an empty box is refused; dissociating gives the extension back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "panels/DocFmtAssocFrm.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "shell/FileAssoc.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/shell/FakeDesktop.h"

namespace mv {
namespace {

class AssociateFormTest : public test::TDialogTest {
protected:
    test::TUserFolders Folders;
};

TEST_F(AssociateFormTest, AssociateAndDissociate) {
    // Each question the dialog asks is answered Yes, so both associating and dissociating go
    // through.
    Env.Messages.Answer = mbYes;
    EXPECT_TRUE(Run(cmFileAssociations, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TAssociateForm&>(F);
        EXPECT_EQ(D.LstBx->Count(), 0);
        EXPECT_FALSE(D.LstBx->Enabled());
        EXPECT_FALSE(D.UnAssocBtn->Enabled());
        EXPECT_EQ(D.CmbBx->Items().Count(), 9);
        // The box is empty, so this click adds nothing and leaves the first of the messages
        // counted at the end.
        D.AssocBtnClick(); // nothing typed
        D.CmbBx->SetText("RTF");
        D.AssocBtnClick();
        ASSERT_EQ(D.LstBx->Count(), 1);
        EXPECT_EQ(D.LstBx->Items().Strings(0), "rtf");
        EXPECT_TRUE(D.UnAssocBtn->Enabled());
        // The extension moves from one control to the other: 9 were offered, 1 is now in the list,
        // 8 remain.
        EXPECT_EQ(D.CmbBx->Items().Count(), 8);
        EXPECT_EQ(D.CmbBx->Text(), "");
        EXPECT_EQ(Folders.Desktop.DefaultApp("text/rtf"), DesktopEntryId);
        D.UnAssocBtnClick();
        EXPECT_EQ(D.LstBx->Count(), 0);
        EXPECT_EQ(Folders.Desktop.DefaultApp("text/rtf"), "");
    }));
    // Three messages in all: the refusal, the completed association and one more whose text is not
    // compared. The ASSERT guards the indexing below.
    ASSERT_EQ(Env.Messages.Infos.size(), 3u);
    EXPECT_EQ(Env.Messages.Infos[0], "Please specify file extension.");
    EXPECT_EQ(Env.Messages.Infos[1], "File association complete. Mervolin is now the default "
                                     "application for files with \".rtf\" extension.");
    EXPECT_EQ(Env.Messages.Questions.size(), 2u);
}

TEST_F(AssociateFormTest, DocumentFormatsAndTemplates) {
    GetDocDispatcher().TemplatesFolder = (Env.Dir / "Templates").string() + "/";
    std::filesystem::create_directories(Env.Dir / "Templates");
    // Normal.rtf is the one template that exists on disk; Gone.rtf is named in the options below
    // but never created, so choosing its format must fail to open it.
    std::ofstream(Env.Dir / "Templates" / "Normal.rtf") << "{\\rtf1 }";
    Options.General.DefDocTemplates = {"",           "Normal.rtf", "Gone.rtf",
                                       "Normal.rtf", "Normal.rtf", "Plain.rtf"};
    EXPECT_TRUE(Run(cmDocumentFormatsAndTemplates, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TDocFmtAssocForm&>(F);
        EXPECT_EQ(D.TemplateEdt->Text(), "Normal.rtf");
        ASSERT_EQ(D.DocFmtCmbBx->Items().Count(), 5);
        for (int I = 0; I < 5; ++I) {
            const std::string Name = D.DocFmtCmbBx->Items().Strings(I);
            EXPECT_EQ(Name.find("OpenDocument"), std::string::npos);
            EXPECT_EQ(Name.find("Write"), std::string::npos);
        }
        // The same row is chosen twice to show that the missing template is reported each time,
        // which gives the two errors expected after the dialog closes.
        for (int Round = 0; Round < 2; ++Round) {
            D.DocFmtLstBx->SetItemIndex(1);
            D.FormatChosen();
        }
        // The missing name stays in the box after the error. OK then stores it, as the
        // Template_DOC check below shows.
        EXPECT_EQ(D.TemplateEdt->Text(), "Gone.rtf");
        test::Pick(D.DocFmtCmbBx, 2);
        D.DefaultFormatChosen();
        test::PressOk(D);
    }));
    ASSERT_EQ(Env.Messages.Errors.size(), 2u);
    EXPECT_EQ(Env.Messages.Errors[0],
              "Cannot open file \"" + (Env.Dir / "Templates" / "Gone.rtf").string() + "\"");
    EXPECT_EQ(Options.General.DefDocTemplates.Template_DOC, "Gone.rtf");
    EXPECT_EQ(Options.General.DefDocTemplates.DefDocFmt, "DOCX");
    // The new-document menus show the chosen formats at once.
    EXPECT_EQ(Main.ImmediateRefreshes, 1);
}

// From a removable drive the associations are not changed: the command names itself by its
// hint and shows no dialog.
TEST_F(AssociateFormTest, RefusedWhenRunFromARemovableDrive) {
    // Copies of the services and the program location are kept, because both are global and are
    // replaced for this test.
    const TDriveServices SavedDrives = DriveServices();
    const std::string SavedFile = ProgramFileName, SavedDrive = ProgramDrive;
    DriveServices().IsRemovableDrivePath = [](const std::string&) { return true; };
    SetProgramLocation("/media/u/STICK/Mervolin/mervolin", "/media/u/STICK");
    // The callback is empty because the command is refused before a dialog could call it.
    EXPECT_TRUE(Run(cmFileAssociations, [](platform::TForm&) {}, 0));
    // Put back before the first ASSERT, which would return early on failure and leave later tests
    // running as if from a removable drive.
    DriveServices() = SavedDrives;
    SetProgramLocation(SavedFile, SavedDrive);
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_EQ(Env.Messages.Infos[0], "The \"File associations\" operation is not possible when "
                                     "Mervolin is used on a removable drive.");
    EXPECT_EQ(Folders.Desktop.DefaultApp("text/rtf"), "");
}

} // namespace
} // namespace mv
