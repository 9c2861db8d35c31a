// Real starts of programs: arguments reach the program as given, never through a shell.
#include "platform/system/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/TestSupport.h"

namespace mv::platform {
namespace {

namespace fs = std::filesystem;

TEST(ProcessTest, ArgumentsAreNotInterpretedByAShell) {
    test::TempDir dir;
    const std::string name = "a b; touch injected $(touch sub) `touch back` *";
    TProcessRequest req{{"touch", name}, dir.path().string(), true};
    TProcessResult r = StartProcess(req);
    ASSERT_TRUE(r.Started()) << r.Error;
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_TRUE(fs::exists(dir / name)) << "one file named exactly as the argument";
    for (const char* other : {"injected", "sub", "back"})
        EXPECT_FALSE(fs::exists(dir / other)) << other;

    // Exit codes come back when waiting; failures to start are reported, not run.
    EXPECT_EQ(StartProcess(TProcessRequest{{"false"}, {}, true}).ExitCode, 1);
    EXPECT_EQ(StartProcess(TProcessRequest{{"true"}, (dir / "missing").string(), true}).Error,
              ENOENT);
    EXPECT_EQ(StartProcess(TProcessRequest{{(dir / name).string()}, {}, true}).Error, EACCES);
}

TEST(ProcessTest, DetachedStartRunsInTheBackground) {
    test::TempDir dir;
    TProcessResult r = StartProcess(TProcessRequest{{"touch", "done"}, dir.path().string()});
    ASSERT_TRUE(r.Started()) << r.Error;
    EXPECT_EQ(r.ExitCode, -1);
    for (int i = 0; i < 200 && !fs::exists(dir / "done"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(dir / "done"));
}

} // namespace
} // namespace mv::platform
