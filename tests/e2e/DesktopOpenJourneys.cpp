// When the desktop opens nothing for an address or a folder, the user is told what failed and
// what to do: Help > Mervolin on The Web, File > Recent Documents > View Backups.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/CommandIds.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

// A desktop opener that finds no application, first on the search path for the journey.
class DesktopOpensNothing : public TJourney {
protected:
    void SetUp() override {
        TJourney::SetUp();
        const fs::path Bin = PathOf("bin");
        fs::create_directories(Bin);
        std::ofstream(Bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
        fs::permissions(Bin / "xdg-open", fs::perms::owner_all);
        KeptPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (Bin.string() + ":" + KeptPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", KeptPath.c_str(), 1);
        TJourney::TearDown();
    }
    std::string KeptPath;
};

TEST_F(DesktopOpensNothing, WebSiteAndBackupsSayWhatFailed) {
    Step("Help > Mervolin on The Web, the error box closed with Enter", [&] {
        AnswerDialogs({AnswerMessage(platform::VK_RETURN)});
        Menu(cmWebSite);
    });
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_NE(Dialogs.back().find("visit this URL manually"), std::string::npos) << Dialogs.back();
    Step("File > Recent Documents > View Backups, the error box closed with Enter", [&] {
        AnswerDialogs({AnswerMessage(platform::VK_RETURN)});
        Menu(cmViewBackups);
    });
    ASSERT_EQ(Dialogs.size(), 2u);
    EXPECT_NE(Dialogs.back().find("Open it in a file manager"), std::string::npos)
        << Dialogs.back();
}

} // namespace
} // namespace mv::journey
