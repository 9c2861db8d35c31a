// Entry point of the user-journey suite: the program starts as a user starts it (its own
// start-up root, options, main window and menu, in private folders), and the journeys run
// just before its main loop would; then the program shuts down as it always does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/Program.h"
#include "platform/ui/Forms.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiWindows.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    mv::test::UsePrivateFolders();
    // The offscreen screen at a desktop's size, so that the whole main window is on it.
    if (const char* Platform = std::getenv("QT_QPA_PLATFORM");
        Platform && std::string(Platform) == "offscreen") {
        const std::filesystem::path Config = mv::test::ScratchRoot() / "screen.json";
        std::ofstream(Config) << R"({"screens": [{"name": "journeys", "x": 0, "y": 0, )"
                              << R"("width": 1600, "height": 1200, "logicalDpi": 96, )"
                              << R"("logicalBaseDpi": 96, "dpr": 1}]})";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + Config.string()).c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int Result = 1;
    char Name[] = "mervolin";
    char* Args[] = {Name, nullptr};
    mv::RunProgram(1, Args, [&] {
        mv::test::StopTextCursorBlinking();
        Result = RUN_ALL_TESTS();
        mv::platform::Application->Terminate();
    });
    std::error_code Ec;
    std::filesystem::remove_all(mv::test::ScratchRoot(), Ec);
    return Result;
}
