/*
 * Checks the help folder in the source tree as plain text, then drives a help manager over a
 * three-topic table against that same folder. The fixture swaps its manager in for the global one,
 * so GetHelpManager reaches it, and puts the former one back afterwards. Topics go from number to
 * page name to the viewer inside the window, and the window's place travels through
 * Options.Internal between one opening and the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/SoundIds.h"
#include "platform/ui/HtmlViewer.h"
#include "platform/ui/StdCtrls.h"
#include "shell/HelpManager.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

const fs::path SourceHelp = fs::path(MV_SOURCE_DIR) / "help";

std::string ReadAll(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// A page name with an optional anchor exists in the folder (with that anchor).
::testing::AssertionResult PageExists(const std::string& Target) {
    const size_t Hash = Target.find('#');
    // "page_settings.htm#margins" splits at 17 into the file and the anchor "margins". Without
    // '#', Hash is npos and substr keeps the whole name. A bare "#margins" leaves the folder
    // itself, which is no regular file, so it fails.
    const fs::path File = SourceHelp / Target.substr(0, Hash);
    if (!fs::is_regular_file(File)) return ::testing::AssertionFailure() << "no page " << Target;
    if (Hash != std::string::npos &&
        ReadAll(File).find("name=\"" + Target.substr(Hash + 1) + "\"") == std::string::npos)
        return ::testing::AssertionFailure() << "no anchor " << Target;
    return ::testing::AssertionSuccess();
}

// The pages that come with the program answer every topic of the built-in index, and every
// link between them leads somewhere.
TEST(HelpPages, EveryIndexTopicAndLinkHasItsPage) {
    std::vector<TIdTableEntry> Index;
    LoadIdTableStrings(GetResourceData(rnHelpIndex, rtHelpIndex), Index);
    ASSERT_EQ(Index.size(), 113u);
    for (const TIdTableEntry& E : Index)
        EXPECT_TRUE(PageExists(E.Text)) << E.Id;
    int Pages = 0;
    // Group 1 is the target between the quotes. The match is case-sensitive and needs double
    // quotes, so a link written another way goes unchecked.
    const std::regex Href("href=\"([^\"]+)\"");
    for (const auto& Entry : fs::directory_iterator(SourceHelp)) {
        ++Pages;
        const std::string Text = ReadAll(Entry.path());
        EXPECT_NE(Text.find("<title>"), std::string::npos) << Entry.path();
        for (std::sregex_iterator It(Text.begin(), Text.end(), Href), End; It != End; ++It) {
            const std::string Target = (*It)[1];
            // Just this prefix is skipped; any other scheme would be looked up as a page and fail.
            if (Target.rfind("https://", 0) == 0) continue;
            EXPECT_TRUE(PageExists(Target)) << Entry.path().filename() << " -> " << Target;
        }
    }
    // Keeps the loop from passing on an almost empty folder.
    EXPECT_GT(Pages, 70);
}

class HelpManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Table = BuildIdTable({{100060, "using_help.htm"},
                              {4001, "page_settings.htm#margins"},
                              {4100, "printing.htm"}});
        Old = ReplaceHelpManager(std::make_unique<THelpManager>(Table, SourceHelp));
        SavedInternal = Options.Internal;
    }
    void TearDown() override {
        // The returned test manager is destroyed at the end of this statement, while Table still
        // exists. Options.Internal comes back after that, which also undoes a window place stored
        // on the way.
        ReplaceHelpManager(std::move(Old));
        Options.Internal = SavedInternal;
    }
    std::vector<uint8_t> Table;
    std::unique_ptr<THelpManager> Old;
    TInternalOptions SavedInternal;
    test::TMessageRecorder Messages;
};

TEST_F(HelpManagerTest, TopicsOpenTheirPagesAndLinksAreFollowed) {
    // Every showing of help sounds the help event: a topic, the contents, the index.
    std::vector<int32_t> Sounds;
    const TFoundationHooks KeptHooks = FoundationHooks();
    TFoundationHooks H = KeptHooks;
    H.PlayEvent = [&](int32_t Event) { Sounds.push_back(Event); };
    SetFoundationHooks(H);
    // Restores the hooks even when an ASSERT leaves the test early. It is declared after Sounds
    // and KeptHooks and so destroyed before them, and the lambda never outlives the vector it
    // refers to.
    struct TPutBack {
        const TFoundationHooks& Hooks;
        ~TPutBack() { SetFoundationHooks(Hooks); }
    } PutBack{KeptHooks};
    THelpManager& M = GetHelpManager();
    EXPECT_FALSE(M.ShowTopic(12345)); // not in the index: nothing happens
    EXPECT_EQ(M.Window(), nullptr);

    ASSERT_TRUE(M.ShowTopic(4001));
    THelpWindow* W = M.Window();
    ASSERT_NE(W, nullptr);
    EXPECT_TRUE(W->Visible());
    EXPECT_EQ(W->Viewer->CurrentPage(), "page_settings.htm#margins");
    EXPECT_EQ(W->Viewer->Title(), "Page settings");
    EXPECT_FALSE(W->BackBtn->Enabled());

    const auto Links = W->Viewer->Links();
    ASSERT_NE(std::find(Links.begin(), Links.end(), "printing.htm"), Links.end());
    W->Viewer->FollowLink("printing.htm");
    EXPECT_EQ(W->Viewer->CurrentPage(), "printing.htm");
    EXPECT_TRUE(W->BackBtn->Enabled());
    W->BackBtn->Click();
    EXPECT_EQ(W->Viewer->CurrentPage(), "page_settings.htm#margins");
    EXPECT_TRUE(W->ForwardBtn->Enabled());

    // A page outside the folder is never loaded.
    EXPECT_FALSE(W->Viewer->OpenPage("../README.md"));
    EXPECT_FALSE(W->Viewer->OpenPage("/etc/passwd"));
    EXPECT_EQ(W->Viewer->CurrentPage(), "page_settings.htm#margins");

    ASSERT_TRUE(M.ShowContents());
    EXPECT_EQ(W->Viewer->CurrentPage(), HelpContentsPage);
    ASSERT_TRUE(M.ShowIndex());
    EXPECT_EQ(W->Viewer->CurrentPage(), HelpIndexPage);
    EXPECT_TRUE(Messages.Texts.empty());
    // One sound each for topic 4001, the contents and the index. The unknown topic, the followed
    // link, Back and the refused pages add none.
    EXPECT_EQ(Sounds, std::vector<int32_t>(3, seHelpShown));
}

TEST_F(HelpManagerTest, AWindowOpenedAnewTakesTheStoredPlace) {
    auto& O = Options.Internal;
    // The place is stored as two corners: 440 - 40 gives the width 400, 350 - 50 the height 300.
    O.hlpwnd_x1 = 40, O.hlpwnd_y1 = 50, O.hlpwnd_x2 = 440, O.hlpwnd_y2 = 350;
    O.hlpwnd_ShowCmd = 1;
    THelpManager& M = GetHelpManager();
    ASSERT_TRUE(M.ShowTopic(4100));
    THelpWindow* W = M.Window();
    EXPECT_EQ(W->Width(), 400);
    EXPECT_EQ(W->Height(), 300);
    // The user's move is kept while the window is open and stored for the next opening.
    W->SetBounds(60, 70, 500, 360);
    // The window is still open, so the stored 400 must not be applied over the user's 500.
    ASSERT_TRUE(M.ShowTopic(100060));
    EXPECT_EQ(W->Width(), 500);
    M.CloseWindow();
    EXPECT_EQ(O.hlpwnd_x2 - O.hlpwnd_x1, 500);
    EXPECT_EQ(O.hlpwnd_y2 - O.hlpwnd_y1, 360);
    ASSERT_TRUE(M.ShowTopic(4100));
    EXPECT_EQ(M.Window()->Width(), 500);
}

} // namespace
} // namespace mv
