// The folder history's editor: the folders listed alphabetically, added from the folder
// browser (once, with a trailing separator) or removed, the lock; OK stores, Cancel does not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Hooks.h"
#include "foundation/Settings.h"
#include "panels/FolderHistoryForm.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using TRows = std::vector<std::string>;

class FolderHistoryFormTest : public ::testing::Test {
protected:
    TFoundationHooks OldHooks = FoundationHooks();
    void TearDown() override {
        SetFoundationHooks(OldHooks);
        platform::Application->OnModalBegin = nullptr;
    }
    // The folder browser answers with the next of Picks (none left: cancelled).
    void BrowseGives(TRows Picks) {
        test::SetFoundationHook(
            &TFoundationHooks::BrowseForFolder,
            [Picks = std::move(Picks)](const std::string& Title, std::string& Folder) mutable {
                EXPECT_EQ(Title, "Choose a folder to add to the history "
                                 "list:");
                if (Picks.empty()) return false;
                Folder = Picks.front();
                Picks.erase(Picks.begin());
                return true;
            });
    }
};

TEST_F(FolderHistoryFormTest, AddsOnceSortedAndRemovesKeepingASelection) {
    TFileList History(true);
    History.Items = {"/w/zeta/", "/w/Alpha/", "/w/mid/"};
    History.Locked = true;
    TEdtFldrHistoryLstFrm F(nullptr, History);
    EXPECT_EQ(F.Folders(), (TRows{"/w/Alpha/", "/w/mid/", "/w/zeta/"}));
    EXPECT_EQ(F.LstBx->ItemIndex(), 0);
    EXPECT_TRUE(F.LockChkBx->Checked());
    EXPECT_TRUE(F.DelBtn->Enabled());

    // A new folder gets its separator; one already listed (with or without it) is only
    // selected; a name differing in case is another folder (listed after its look-alike); a
    // cancelled browse adds nothing.
    BrowseGives({"/w/new", "/w/mid", "/w/Mid/", "/w/zz\xC3\xBC"});
    const struct {
        TRows Listed;
        std::string Selected;
    } Adds[] = {
        {{"/w/Alpha/", "/w/mid/", "/w/new/", "/w/zeta/"}, "/w/new/"},
        {{"/w/Alpha/", "/w/mid/", "/w/new/", "/w/zeta/"}, "/w/mid/"},
        {{"/w/Alpha/", "/w/mid/", "/w/Mid/", "/w/new/", "/w/zeta/"}, "/w/Mid/"},
        {{"/w/Alpha/", "/w/mid/", "/w/Mid/", "/w/new/", "/w/zeta/", "/w/zz\xC3\xBC/"},
         "/w/zz\xC3\xBC/"},
        {{"/w/Alpha/", "/w/mid/", "/w/Mid/", "/w/new/", "/w/zeta/", "/w/zz\xC3\xBC/"},
         "/w/zz\xC3\xBC/"},
    };
    for (const auto& A : Adds) {
        F.AddBtnClick();
        EXPECT_EQ(F.Folders(), A.Listed);
        ASSERT_GE(F.LstBx->ItemIndex(), 0);
        EXPECT_EQ(F.Folders()[size_t(F.LstBx->ItemIndex())], A.Selected);
    }

    // Removing the last row selects the new last; the middle one, the row that moved up.
    F.DelBtnClick();
    EXPECT_EQ(F.LstBx->ItemIndex(), 4);
    F.LstBx->SetItemIndex(1);
    F.DelBtnClick();
    EXPECT_EQ(F.Folders(), (TRows{"/w/Alpha/", "/w/Mid/", "/w/new/", "/w/zeta/"}));
    EXPECT_EQ(F.LstBx->ItemIndex(), 1);
    while (F.LstBx->Count() > 0)
        F.DelBtnClick();
    EXPECT_EQ(F.LstBx->ItemIndex(), -1);
    EXPECT_FALSE(F.DelBtn->Enabled());
    F.DelBtnClick(); // nothing left to remove
    EXPECT_TRUE(F.Folders().empty());
}

// OK stores the listed folders in their order and the lock; Cancel leaves the history alone.
TEST_F(FolderHistoryFormTest, OkStoresCancelKeeps) {
    for (const bool Ok : {true, false}) {
        SCOPED_TRACE(Ok ? "OK" : "Cancel");
        TFileList History(true);
        History.Items = {"/b/", "/a/", "/c/"};
        platform::Application->OnModalBegin = [&](platform::TComponent* C) {
            auto* F = dynamic_cast<TEdtFldrHistoryLstFrm*>(C);
            ASSERT_NE(F, nullptr);
            EXPECT_EQ(F->Caption(), "Edit Folder History List");
            F->LstBx->SetItemIndex(2);
            F->DelBtnClick();
            F->LockChkBx->SetChecked(true);
            F->SetModalResult(Ok ? platform::mrOk : platform::mrCancel);
        };
        EXPECT_EQ(ShowEditFolderHistoryDialog(History), Ok);
        EXPECT_EQ(History.Items, (Ok ? TRows{"/a/", "/b/"} : TRows{"/b/", "/a/", "/c/"}));
        EXPECT_EQ(History.Locked, Ok);
    }
}

} // namespace
} // namespace mv
