// The File Associations dialog from its command over a fake desktop: with nothing associated
// the list and "Dissociate..." are off; "RTF" typed becomes "rtf" in the list and leaves the
// offered extensions; an empty box is refused; dissociating gives the extension back.
#include <gtest/gtest.h>

#include "panels/DocFmtAssocFrm.h"
#include "platform/ui/StdCtrls.h"
#include "shell/FileAssoc.h"
#include "shell/commands/CommandIds.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/shell/FakeDesktop.h"

namespace mv {
namespace {

class AssociateFormTest : public test::TDialogTest {
protected:
    test::TUserFolders Folders;
};

TEST_F(AssociateFormTest, AssociateAndDissociate) {
    Env.Messages.Answer = mbYes;
    EXPECT_TRUE(Run(cmFileAssociations, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TAssociateForm&>(F);
        EXPECT_EQ(D.LstBx->Count(), 0);
        EXPECT_FALSE(D.LstBx->Enabled());
        EXPECT_FALSE(D.UnAssocBtn->Enabled());
        EXPECT_EQ(D.CmbBx->Items().Count(), 9);
        D.AssocBtnClick(); // nothing typed
        D.CmbBx->SetText("RTF");
        D.AssocBtnClick();
        ASSERT_EQ(D.LstBx->Count(), 1);
        EXPECT_EQ(D.LstBx->Items().Strings(0), "rtf");
        EXPECT_TRUE(D.UnAssocBtn->Enabled());
        EXPECT_EQ(D.CmbBx->Items().Count(), 8);
        EXPECT_EQ(D.CmbBx->Text(), "");
        EXPECT_EQ(Folders.Desktop.DefaultApp("text/rtf"), DesktopEntryId);
        D.UnAssocBtnClick();
        EXPECT_EQ(D.LstBx->Count(), 0);
        EXPECT_EQ(Folders.Desktop.DefaultApp("text/rtf"), "");
    }));
    ASSERT_EQ(Env.Messages.Infos.size(), 3u);
    EXPECT_EQ(Env.Messages.Infos[0], "Please specify file extension.");
    EXPECT_EQ(Env.Messages.Infos[1], "File association complete. Mervolin is now the default "
                                     "application for files with \".rtf\" extension.");
    EXPECT_EQ(Env.Messages.Questions.size(), 2u);
}

} // namespace
} // namespace mv
