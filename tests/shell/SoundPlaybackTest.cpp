// Playback: without a sound server sounds go one at a time straight to the audio device; a
// long sound plays whole from its file; the single-sound way cuts off or keeps a sound; with
// a private sound server (started here with a null sink and a runtime folder of its own) a
// played event reaches the sink, which a recorder of the server's own tools captures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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
#include "shell/SystemSound.h"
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

// An audio output that takes frames as fast as they come (or at PaceMs a period), counting
// them and keeping the loudest sample.
class TCountingDevice : public platform::TAudioDevice {
public:
    struct TTally {
        std::atomic<uint64_t> Frames{0};
        std::atomic<int> Peak{0};
        std::atomic<bool> Drained{false};
    };
    TCountingDevice(std::shared_ptr<TTally> T, int PaceMs) : T(std::move(T)), PaceMs(PaceMs) {}
    bool Write(const int16_t* Frames, size_t Count) override {
        int Peak = T->Peak;
        for (size_t I = 0; I < Count * 2; ++I)
            Peak = std::max(Peak, std::abs(int(Frames[I])));
        T->Peak = Peak;
        T->Frames += Count;
        if (PaceMs) std::this_thread::sleep_for(std::chrono::milliseconds(PaceMs));
        return true;
    }
    void Drain() override { T->Drained = true; }

private:
    std::shared_ptr<TTally> T;
    int PaceMs;
};

// A wave file of Seconds of a constant 8-bit level at 8000 Hz.
std::string LongWaveFile(const std::filesystem::path& Dir, uint32_t Seconds) {
    const uint32_t Rate = 8000, Size = Rate * Seconds;
    std::vector<uint8_t> B = {'R', 'I', 'F', 'F'};
    auto Put = [&](uint32_t V, int Bytes) {
        for (int I = 0; I < Bytes; ++I)
            B.push_back(uint8_t(V >> (8 * I)));
    };
    Put(36 + Size, 4);
    B.insert(B.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    for (uint32_t V : {16u, 1u, 1u, Rate, Rate, 1u, 8u})
        Put(V, V == 16u || V == Rate ? 4 : 2);
    B.insert(B.end(), {'d', 'a', 't', 'a'});
    Put(Size, 4);
    B.resize(B.size() + Size, 200);
    const std::string Path = (Dir / "long.wav").string();
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
    return Path;
}

} // namespace

TEST(SoundPlaybackTest, WithoutASoundServerSoundsGoOneAtATimeStraightToTheAudioDevice) {
    int Opened = 0;
    TSoundMixer Mixer([&] {
        ++Opened;
        return std::unique_ptr<platform::TAudioDevice>();
    });
    // The system's audio device, here the audio library's file output (no sound card needed).
    test::TempDir Dir;
    const std::string Heard = (Dir / "heard.raw").string();
    TSystemSoundPlayer System([&] {
        return platform::OpenSystemAudioDevice("file:FILE=" + Heard + ",FORMAT=raw",
                                               TSystemSoundPlayer::Rate, 100);
    });
    TSoundManager M;
    M.SetOutput(&Mixer);
    M.SetSystemOutput(&System);
    const auto Wave = ToneWave(0.2);
    M.AsyncPlay = false; // played to its end before the call returns
    EXPECT_TRUE(M.PlaySoundData({}, Wave, 220));
    M.AsyncPlay = true;
    EXPECT_EQ(Opened, 0); // the exit sound's way never asks the mixer
    std::ifstream In(Heard, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), {});
    if (Bytes.empty()) GTEST_SKIP() << "the audio library's file output is not available";
    int Peak = 0;
    for (size_t I = 0; I + 1 < Bytes.size(); I += 2)
        Peak =
            std::max(Peak, std::abs(int(int16_t(uint8_t(Bytes[I]) | uint8_t(Bytes[I + 1]) << 8))));
    EXPECT_GT(Peak, 10000);
    EXPECT_GE(Bytes.size(), size_t(0.19 * 44100) * 4);
    // The mixer without a sound server is asked once; every later sound takes the single way.
    EXPECT_TRUE(M.PlaySoundData({}, Wave, 200));
    EXPECT_TRUE(M.PlaySoundData({}, Wave, 230));
    EXPECT_EQ(Opened, 1);
    EXPECT_FALSE(M.StreamedWayOn());
    EXPECT_TRUE(WaitFor([&] { return !System.Playing(); }, 3s));
}

TEST(SoundPlaybackTest, ALongSoundPlaysToItsEndFromItsFile) {
    // 130 seconds at 8 kHz: every frame reaches the output at 44.1 kHz, none is cut.
    test::TempDir Dir;
    const std::string File = LongWaveFile(Dir.path(), 130);
    auto Tally = std::make_shared<TCountingDevice::TTally>();
    TSoundMixer Mixer([&] { return std::make_unique<TCountingDevice>(Tally, 0); });
    TSoundManager M;
    M.SetOutput(&Mixer);
    ASSERT_TRUE(M.PlaySoundData(File, {}, 200));
    EXPECT_TRUE(WaitFor([&] { return M.PlayingCount() == 0; }, 30s));
    // The last block may still be on its way to the device when the sound leaves the list.
    EXPECT_TRUE(WaitFor([&] { return Tally->Frames.load() >= uint64_t(130) * 44100 - 6; }, 5s));
    EXPECT_GE(Tally->Frames.load(), uint64_t(130) * 44100 - 6);
    EXPECT_NEAR(Tally->Peak.load(), 72 * 32767 / 128, 2);
    // The same file through the single-sound way.
    auto One = std::make_shared<TCountingDevice::TTally>();
    TSystemSoundPlayer System([&] { return std::make_unique<TCountingDevice>(One, 0); });
    EXPECT_TRUE(System.PlaySound(File, {}, spSync | spFileName | spNoDefault));
    EXPECT_GE(One->Frames.load(), uint64_t(130) * 44100 - 6);
    EXPECT_TRUE(One->Drained);
}

TEST(SoundPlaybackTest, TheSingleSoundWayCutsOffOrKeepsTheSoundPlaying) {
    auto First = std::make_shared<TCountingDevice::TTally>();
    auto Next = std::make_shared<TCountingDevice::TTally>();
    int Opens = 0;
    // Paced like a device: a period every 5 ms, so a 2 s sound plays for about half a second.
    TSystemSoundPlayer System(
        [&] { return std::make_unique<TCountingDevice>(Opens++ == 0 ? First : Next, 5); });
    const auto Long = ToneWave(2), Short = ToneWave(0.05);
    ASSERT_TRUE(System.PlaySound({}, Long, spAsync | spMemory | spNoDefault));
    EXPECT_TRUE(System.Playing());
    // Asked not to cut it off: refused while it plays.
    EXPECT_FALSE(System.PlaySound({}, Short, spAsync | spMemory | spNoStop | spNoWait));
    EXPECT_EQ(Opens, 1);
    // A new sound cuts the first off.
    ASSERT_TRUE(System.PlaySound({}, Short, spSync | spMemory | spNoDefault));
    EXPECT_LT(First->Frames.load(), uint64_t(2 * 44100));
    EXPECT_FALSE(First->Drained);
    EXPECT_TRUE(Next->Drained);
    EXPECT_FALSE(System.Playing());
    // A file that is missing or no wave is silence.
    EXPECT_FALSE(System.PlaySound("/nonexistent/x.wav", {}, spAsync | spFileName | spNoDefault));
    const std::vector<uint8_t> NotAWave = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    EXPECT_FALSE(System.PlaySound({}, NotAWave, spAsync | spMemory | spNoDefault));
    EXPECT_EQ(Opens, 2);
    // A request without a sound stops the one playing.
    ASSERT_TRUE(System.PlaySound({}, Long, spAsync | spMemory));
    EXPECT_TRUE(System.PlaySound({}, {}, spSync));
    EXPECT_FALSE(System.Playing());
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
