// Entry point of the user-journey suite: the program starts as a user starts it (its own
// start-up root, options, main window and menu, in private folders), and the journeys run
// just before its main loop would; then the program shuts down as it always does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/Program.h"
#include "platform/ui/Forms.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiWindows.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    mv::test::UsePrivateFolders();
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
