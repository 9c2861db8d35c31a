// The favourites dialogs: the folder rows of Add to Favorites; Organize Favorites refusing a
// folder inside the favourites, then moving them whole, and removing only the links whose
// documents are gone.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/CommandIds.h"
#include "foundation/Links.h"
#include "foundation/Options.h"
#include "foundation/ui/BackupFrm.h"
#include "panels/FavoritesForms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/ClipFixtures.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Checks the rows of the folder list, then runs the organising dialog on real link files. SetUp
// builds a favourites folder with a working link in a subfolder and a dead one at the top, and
// both dialog tests start from it. The folder option and the foundation hooks are global, so the
// fixture keeps them at construction and puts them back afterwards.
TEST(FavoriteFolderRows, IndentedByDepth) {
    // Each level adds five spaces and only the last part of the path is shown, so "Work/2026"
    // becomes ten spaces and "2026". The empty entry stands for the favourites folder itself.
    EXPECT_EQ(FavoriteFolderRows("/home/u/Favorites/", {"", "Work", "Work/2026", "Home"}),
              (std::vector<std::string>{"Favorites", "     Work", "          2026", "     Home"}));
}

class FavoritesFormsTest : public test::TDialogTest {
protected:
    TFoundationHooks OldHooks = FoundationHooks();
    std::string KeptFolder = Options.Internal.FavFolder;
    fs::path Fav;
    void SetUp() override {
        TDialogTest::SetUp();
        Fav = Env.Dir / "Favorites";
        Options.Internal.FavFolder = Fav.string();
        test::WriteFile(Env.Dir / "docs" / "kept.rtf", "{\\rtf1 kept}");
        fs::create_directories(Fav / "Work");
        CreateShortcut((Fav / "Work" / "kept.desktop").string(),
                       (Env.Dir / "docs" / "kept.rtf").string(), "", "");
        // The target gone.rtf is never written, which makes this link the dead one.
        CreateShortcut((Fav / "gone.desktop").string(), (Env.Dir / "docs" / "gone.rtf").string(),
                       "", "");
    }
    void TearDown() override {
        SetFoundationHooks(OldHooks);
        Options.Internal.FavFolder = KeptFolder;
        TDialogTest::TearDown();
    }
};

TEST_F(FavoritesFormsTest, MoveRefusesNestedTargetThenMovesWhole) {
    const fs::path Other = Env.Dir / "New Favorites";
    // The first folder lies inside the favourites and must be refused; the second is accepted. The
    // hook hands them out in turn and then answers as cancelled, so repeated asking comes to an
    // end.
    std::vector<std::string> Offered = {(Fav / "Work").string(), Other.string()};
    test::SetFoundationHook(&TFoundationHooks::BrowseForFolder,
                            [&](const std::string&, std::string& Folder) {
                                if (Offered.empty()) return false;
                                Folder = Offered.front();
                                Offered.erase(Offered.begin());
                                return true;
                            });
    EXPECT_TRUE(Run(
        cmOrganizeFavorites,
        [&](platform::TForm& F) {
            if (auto* Ask = dynamic_cast<TChangeSysFolderFrm*>(&F)) {
                // This dialog asks what to do with the existing favourites.
                Ask->RadBtn3->SetChecked(true); // move
                F.SetModalResult(platform::mrOk);
                return;
            }
            auto& D = dynamic_cast<TOrgFavForm&>(F);
            EXPECT_EQ(D.FldrEdt->Text(), Fav.string());
            // One click uses up both folders: after the refusal the user is asked again within the
            // same call.
            D.ChooseFldrBtnClick();
            EXPECT_EQ(D.FldrEdt->Text(), Other.string());
            // The move is already done by now, so cancelling the dialog does not undo it.
            F.SetModalResult(platform::mrCancel);
        },
        2));
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_NE(Env.Messages.Infos[0].find("inside"), std::string::npos);
    EXPECT_EQ(Options.Internal.FavFolder, Other.string());
    EXPECT_TRUE(fs::exists(Other / "Work" / "kept.desktop"));
    EXPECT_TRUE(fs::exists(Other / "gone.desktop"));
    // The old folder itself stays behind, but empty.
    EXPECT_TRUE(fs::is_empty(Fav));
}

TEST_F(FavoritesFormsTest, RemoveObsoleteWipesDeadLinksOnly) {
    EXPECT_TRUE(Run(cmOrganizeFavorites, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TOrgFavForm&>(F);
        D.RmvBtnClick();
        // With the dead links gone the button has nothing left to do and is disabled.
        EXPECT_FALSE(D.RmvBtn->Enabled());
        F.SetModalResult(platform::mrCancel);
    }));
    EXPECT_FALSE(fs::exists(Fav / "gone.desktop"));
    // The link in the subfolder stays because its document still exists.
    EXPECT_TRUE(fs::exists(Fav / "Work" / "kept.desktop"));
}

} // namespace
} // namespace mv
