// Streamed playback through the program's mixer: without a sound server nothing starts; with
// a private sound server (started here with a null sink and a runtime folder of its own) a
// played event reaches the sink, which a recorder of the server's own tools captures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/sound/AudioDevice.h"
#include "platform/system/Process.h"
#include "shell/SoundManager.h"
#include "shell/SoundMixer.h"
#include "tests/support/TestSupport.h"

using namespace mv;

namespace {

using namespace std::chrono_literals;

// A 16-bit mono tone of Seconds at 22050 Hz.
std::vector<uint8_t> ToneWave(double Seconds, double Freq = 440) {
    const uint32_t Rate = 22050, Frames = uint32_t(Rate * Seconds);
    std::vector<uint8_t> B;
    auto Put = [&](uint32_t V, int Bytes) {
        for (int I = 0; I < Bytes; ++I)
            B.push_back(uint8_t(V >> (8 * I)));
    };
    B.insert(B.end(), {'R', 'I', 'F', 'F'});
    Put(36 + Frames * 2, 4);
    B.insert(B.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(16, 4);
    Put(1, 2);
    Put(1, 2);
    Put(Rate, 4);
    Put(Rate * 2, 4);
    Put(2, 2);
    Put(16, 2);
    B.insert(B.end(), {'d', 'a', 't', 'a'});
    Put(Frames * 2, 4);
    for (uint32_t I = 0; I < Frames; ++I)
        Put(uint16_t(int16_t(20000 * std::sin(2 * M_PI * Freq * I / Rate))), 2);
    return B;
}

// A child process started from an argument vector, its output to a file; ended (SIGTERM)
// and reaped when the object goes.
class TChild {
public:
    TChild(std::vector<std::string> Argv, const std::vector<std::string>& Env,
           const std::string& Output) {
        FPid = fork();
        if (FPid == 0) {
            for (const std::string& E : Env)
                putenv(const_cast<char*>(E.c_str()));
            const int Fd = open(Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (Fd >= 0) {
                dup2(Fd, 1);
                dup2(Fd, 2);
            }
            std::vector<char*> Args;
            for (std::string& A : Argv)
                Args.push_back(A.data());
            Args.push_back(nullptr);
            execv(Args[0], Args.data());
            _exit(127);
        }
    }
    ~TChild() { End(); }
    void End() {
        if (FPid <= 0) return;
        kill(FPid, SIGTERM);
        int Status = 0;
        waitpid(FPid, &Status, 0);
        FPid = -1;
    }
    bool Started() const { return FPid > 0; }

private:
    pid_t FPid = -1;
};

template <class TCond> bool WaitFor(TCond Cond, std::chrono::milliseconds Limit) {
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (!Cond()) {
        if (std::chrono::steady_clock::now() > End) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

} // namespace

TEST(SoundPlaybackTest, WithoutASoundServerNothingStartsAndTheManagerStaysSilent) {
    int Opened = 0;
    TSoundMixer Mixer([&] {
        ++Opened;
        return std::unique_ptr<platform::TAudioDevice>();
    });
    TSoundManager M;
    M.SetOutput(&Mixer);
    const auto Wave = ToneWave(0.1);
    EXPECT_FALSE(M.PlaySoundData({}, Wave, 200));
    EXPECT_FALSE(M.PlaySoundData({}, Wave, 220));
    EXPECT_FALSE(Mixer.OutputAvailable());
    EXPECT_EQ(Opened, 1); // a failed device is not asked for again
}

TEST(SoundPlaybackTest, AnEventPlaysIntoAPrivateSoundServer) {
    const std::string Server = platform::FindProgramInPath("pulseaudio");
    const std::string Recorder = platform::FindProgramInPath("parec");
    if (Server.empty() || Recorder.empty())
        GTEST_SKIP() << "pulseaudio (with parec) is not installed: scripts/setup.sh installs it";
    test::TempDir Dir;
    const std::string Run = (Dir / "run").string(), Home = (Dir / "home").string();
    std::filesystem::create_directories(Run);
    std::filesystem::create_directories(Home);
    std::filesystem::permissions(Run, std::filesystem::perms::owner_all);
    const std::string Socket = Run + "/native";
    const std::vector<std::string> Env = {"HOME=" + Home, "XDG_RUNTIME_DIR=" + Run,
                                          "XDG_CONFIG_HOME=" + Home + "/.config"};
    TChild Daemon({Server, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
                   "-L", "module-null-sink sink_name=mvnull", "-L",
                   "module-native-protocol-unix auth-anonymous=1 socket=" + Socket},
                  Env, (Dir / "server.log").string());
    ASSERT_TRUE(Daemon.Started());
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Socket); }, 10s))
        << "the sound server did not start (see its log)";
    const std::string Address = "unix:" + Socket;
    setenv("PULSE_SERVER", Address.c_str(), 1);
    struct TUnset {
        ~TUnset() { unsetenv("PULSE_SERVER"); }
    } Unset;

    const std::string Captured = (Dir / "captured.raw").string();
    {
        TChild Rec({Recorder, "--server=" + Address, "-d", "mvnull.monitor", "--raw",
                    "--format=s16le", "--rate=44100", "--channels=2"},
                   Env, Captured);
        std::this_thread::sleep_for(500ms);
        TSoundMixer Mixer;
        TSoundManager M;
        M.SetOutput(&Mixer);
        const auto Wave = ToneWave(0.5);
        ASSERT_TRUE(M.PlaySoundData({}, Wave, 200));
        EXPECT_TRUE(Mixer.OutputAvailable());
        EXPECT_EQ(M.PlayingCount(), 1u);
        // The sound leaves the mix once played, soon after its half second.
        EXPECT_TRUE(WaitFor([&] { return M.PlayingCount() == 0; }, 3s));
        // Played to its end before the call returns (the exit sound's way).
        M.AsyncPlay = false;
        const auto Start = std::chrono::steady_clock::now();
        EXPECT_TRUE(M.PlaySoundData({}, ToneWave(0.3, 880), 220));
        EXPECT_GE(std::chrono::steady_clock::now() - Start, 250ms);
        std::this_thread::sleep_for(300ms);
    }
    // The sink heard the tone: samples near its level, not silence.
    std::ifstream In(Captured, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), {});
    int Peak = 0;
    for (size_t I = 0; I + 1 < Bytes.size(); I += 2)
        Peak =
            std::max(Peak, std::abs(int(int16_t(uint8_t(Bytes[I]) | uint8_t(Bytes[I + 1]) << 8))));
    EXPECT_GT(Peak, 10000) << Bytes.size() << " bytes captured";
}
