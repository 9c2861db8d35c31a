// Real starts of programs: arguments reach the program as given, never through a shell.
#include "platform/system/Process.h"
#include "platform/system/Signals.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <csignal>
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

// A detached start awaits a bounded while: a program that fails at once reports its code, one
// that stays is left running and counts as started well.
TEST(ProcessTest, DetachedStartReportsAQuickFailure) {
    TProcessRequest Failing;
    Failing.Argv = {"sh", "-c", "exit 3"};
    Failing.WaitAtMostMs = 2000;
    EXPECT_EQ(StartProcess(Failing).ExitCode, 3);
    TProcessRequest Staying;
    Staying.Argv = {"sleep", "5"};
    Staying.WaitAtMostMs = 100;
    const auto Start = std::chrono::steady_clock::now();
    const TProcessResult R = StartProcess(Staying);
    EXPECT_TRUE(R.Started());
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(3));
    TProcessRequest Missing;
    Missing.Argv = {"mervolin-no-such-program-xyz"};
    Missing.WaitAtMostMs = 100;
    EXPECT_EQ(StartProcess(Missing).Error, ENOENT);
}

// SIGTERM (log-out, shutdown) does not end the program: the handler makes the watch's handle
// readable, and the program ends the session from its event loop. The handler in place
// before comes back afterwards.
TEST(ProcessTest, TerminationSignalBecomesAReadableHandle) {
    static volatile sig_atomic_t Before = 0;
    auto* const Old = std::signal(SIGTERM, [](int) { Before = 1; });
    {
        TTerminationSignal Watch;
        ASSERT_GE(Watch.ReadHandle(), 0);
        EXPECT_FALSE(Watch.Take());
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        pollfd P{Watch.ReadHandle(), POLLIN, 0};
        EXPECT_EQ(::poll(&P, 1, 1000), 1);
        EXPECT_TRUE(Watch.Take());
        EXPECT_FALSE(Watch.Take());
        EXPECT_EQ(Before, 0);
    }
    std::raise(SIGTERM);
    EXPECT_EQ(Before, 1);
    std::signal(SIGTERM, Old);
}

} // namespace
} // namespace mv::platform
