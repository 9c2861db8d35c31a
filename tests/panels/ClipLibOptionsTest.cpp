// The clip library options dialog from its command: a nested folder is refused with a message
// and the browser opens again; the folder picked then becomes the library's; the check box
// switches the clip-name popup at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/BackupFrm.h"
#include "panels/ClipLibOptions.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

class ClipLibOptionsTest : public test::TDialogTest {
protected:
    TFoundationHooks OldHooks = FoundationHooks();
    void TearDown() override {
        SetFoundationHooks(OldHooks);
        TDialogTest::TearDown();
    }
};

TEST_F(ClipLibOptionsTest, NestedFolderRefusedThenMoved) {
    const fs::path Lib = Env.Dir / "Clips", Other = Env.Dir / "Other Clips";
    fs::create_directories(Lib / "Images");
    std::ofstream(Lib / "a.rtf") << "{\\rtf1 a}";
    Options.ClipLib.Folder = Lib.string();
    Options.ClipLib.ReplaceAsYouType = false;
    std::vector<std::string> Offered = {(Lib / "Images" / "Inner").string(), Other.string()};
    std::vector<std::string> Titles;
    test::SetFoundationHook(&TFoundationHooks::BrowseForFolder,
                            [&](const std::string& Title, std::string& Folder) {
                                Titles.push_back(Title);
                                if (Offered.empty()) return false;
                                Folder = Offered.front();
                                Offered.erase(Offered.begin());
                                return true;
                            });
    Env.Messages.Answer = mbYes;
    EXPECT_TRUE(Run(
        cmClipLibraryOptions,
        [&](platform::TForm& F) {
            if (auto* Ask = dynamic_cast<TChangeSysFolderFrm*>(&F)) {
                Ask->RadBtn3->SetChecked(true); // move
                F.SetModalResult(platform::mrOk);
                return;
            }
            auto& D = dynamic_cast<TOrganizeClipLibForm&>(F);
            EXPECT_EQ(D.LocatEdt->Text(), Lib.string());
            D.ChooseFldrBtnClick();
            EXPECT_EQ(D.LocatEdt->Text(), Options.ClipLib.Folder);
            D.RplcChkBx->SetChecked(true);
            D.RplcChkBxClick();
            TDlgButton* Close = D.DlgButtons()->ButtonsByKind(dbkCancel);
            ASSERT_NE(Close, nullptr);
            EXPECT_EQ(Close->Caption(), "Close");
            EXPECT_EQ(D.DlgButtons()->ButtonsByKind(dbkOK), nullptr);
            F.SetModalResult(platform::mrCancel);
        },
        // The dialog and the copy-or-move question.
        2));
    EXPECT_EQ(Titles.size(), 2u) << "the browser opens again after the refusal";
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_NE(Env.Messages.Infos[0].find("inside"), std::string::npos);
    EXPECT_EQ(Options.ClipLib.Folder, Other.string());
    EXPECT_TRUE(Options.ClipLib.ReplaceAsYouType);
    // Moved: the clip at the new place, the old folder left empty.
    EXPECT_TRUE(fs::exists(Other / "a.rtf"));
    EXPECT_TRUE(fs::is_directory(Lib));
    EXPECT_TRUE(fs::is_empty(Lib));
}

} // namespace
} // namespace mv
