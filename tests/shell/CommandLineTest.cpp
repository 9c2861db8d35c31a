#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/Files.h"
#include "platform/system/InstanceChannel.h"
#include "shell/CommandLine.h"
#include "shell/Instance.h"

namespace mv {
namespace {

using TArgs = std::vector<std::string>;

std::string Abs(const std::string& Name) {
    return (std::filesystem::current_path() / Name).lexically_normal().string();
}

TEST(CommandLine, FilesSwitchesAndStartKind) {
    struct TCase {
        TArgs Params;
        TArgs Files;
        TStartKind Kind;
        TArgs Relaunch;
    };
    const TCase Cases[] = {
        // Long name in capitals after "/" and short name after "-" are one switch.
        {{"a.rtf", "/PRINT"}, {Abs("a.rtf")}, skPrint, {"/PRINT"}},
        {{"-p", "a.rtf"}, {Abs("a.rtf")}, skPrint, {"-p"}},
        {{"a.rtf", "b.rtf"}, {Abs("a.rtf"), Abs("b.rtf")}, skOpen, {}},
        // "--p" names no switch after one "-" is removed, and is no file either.
        {{"--p", "a.rtf"}, {Abs("a.rtf")}, skOpen, {"--p"}},
        // Print-to: only the second parameter is read, as the file.
        {{"/pt", "a.rtf", "Printer 1", "x", "y.rtf"}, {Abs("a.rtf")}, skPrint, {}},
        // Only switches: start kind 0.
        {{"-st", "-n"}, {}, skNone, {"-st", "-n"}},
        // A value switch last: recorded without a value.
        {{"a.rtf", "-sn"}, {Abs("a.rtf")}, skOpen, {"-sn"}},
        // A value switch swallows the next parameter, even a switch; values are their own
        // arguments, never quoted.
        {{"-sfn", "-st", "a b.rtf"}, {Abs("a b.rtf")}, skOpen, {"-sfn", "-st"}},
        {{"-sn", "my session", "/FS"}, {}, skNone, {"-sn", "my session", "/FS"}},
        {{"/tmp/x/../y.rtf"}, {"/tmp/y.rtf"}, skOpen, {}},
    };
    for (const TCase& C : Cases) {
        std::string Label = ::testing::PrintToString(C.Params);
        ParseCommandLine(C.Params);
        EXPECT_EQ(CommandLineFiles(), C.Files) << Label;
        EXPECT_EQ(StartKind(), C.Kind) << Label;
        EXPECT_EQ(RelaunchParameters(), C.Relaunch) << Label;
    }
    // The tray switch swallowed as the settings file's name is still found by the queries.
    ParseCommandLine({"-sfn", "-st"});
    EXPECT_TRUE(HasCommandLineSwitch(swSystemTray));
    ParseCommandLine({"-sn", "Work"});
    EXPECT_EQ(SessionName(), "Work");
    ParseCommandLine({});
}

TEST(CommandLine, RelativePathsOpenFromTheCurrentFolder) {
    // Also a file that does not exist yet: the name may go to an instance elsewhere.
    ParseCommandLine({"sub/new.rtf"});
    ASSERT_EQ(CommandLineFiles().size(), 1u);
    EXPECT_EQ(CommandLineFiles()[0], Abs("sub/new.rtf"));
    EXPECT_TRUE(std::filesystem::path(CommandLineFiles()[0]).is_absolute());
    ParseCommandLine({});
}

// A receiver whose state the test sets, recording what the requests made it do.
struct TFakeReceiver : TInstanceReceiver {
    int32_t Docs = 0;
    bool Enabled = true, Tray = false, Mini = false, Printing = false, Mouse = false;
    std::string Session;
    std::vector<std::string> Log;

    bool PrintingStart() override { return Printing; }
    bool MainWindowEnabled() override { return Enabled; }
    int32_t OpenDocCount() override { return Docs; }
    bool ActiveDocInMouseOperation() override { return Mouse; }
    bool InTray() override { return Tray; }
    bool Minimized() override { return Mini; }
    const std::string& OwnSessionName() override { return Session; }
    std::string Endpoint;
    std::string OwnEndpoint() override { return Endpoint; }
    void RestoreFromTray() override { Log.push_back("restore-tray"); }
    void BringToFront() override { Log.push_back("front"); }
    void ExecuteCommand(int32_t Command) override {
        Log.push_back("cmd " + std::to_string(Command));
    }
    int32_t OpenFile(const std::string& Path) override {
        Log.push_back("open " + Path);
        if (Path.find("missing") != std::string::npos) return 0;
        ++Docs;
        return 1;
    }
    void MinimizeApplication() override { Log.push_back("minimize"); }
    void MinimizeToTray() override { Log.push_back("to-tray"); }
    void Quit() override { Log.push_back("quit"); }
};

TEST(Instance, ReceiverAnswers) {
    TFakeReceiver R;
    EXPECT_EQ(R.Answer(icCanAcceptDocs, ""), 1);
    R.Docs = 50;
    EXPECT_EQ(R.Answer(icCanAcceptDocs, ""), 0) << "the open-document limit";
    R.Docs = 1;
    R.Mouse = true;
    EXPECT_EQ(R.Answer(icCanAcceptDocs, ""), 0) << "the active document is in a mouse operation";
    R.Mouse = false;
    R.Enabled = false;
    EXPECT_EQ(R.Answer(icCanAcceptDocs, ""), 0) << "a modal dialog is open";
    R.Enabled = true;

    R.Tray = true;
    EXPECT_EQ(R.Answer(icReportState, ""), 2);
    R.Tray = false;
    R.Mini = true;
    EXPECT_EQ(R.Answer(icReportState, ""), 1);
    R.Mini = false;

    EXPECT_EQ(R.Answer(icSameSession, "Sess: "), 1) << "no session on both sides";
    R.Session = "Work";
    EXPECT_EQ(R.Answer(icSameSession, "Sess: Work"), 1);
    EXPECT_EQ(R.Answer(icSameSession, "Sess: work"), 0) << "letter case counts";

    R.Log.clear();
    EXPECT_EQ(R.Answer(icPrintFile, "/d/a.rtf"), 1);
    EXPECT_EQ(R.Log, (TArgs{"open /d/a.rtf", "front", "cmd 280", "cmd 140"}));
    R.Log.clear();
    EXPECT_EQ(R.Answer(icPrintFile, "/d/missing.rtf"), 0);
    EXPECT_EQ(R.Log, (TArgs{"open /d/missing.rtf", "front"}));

    R.Docs = 0;
    R.Log.clear();
    R.Answer(icNewDocument, "");
    EXPECT_EQ(R.Log, (TArgs{"cmd 100"}));
    EXPECT_EQ(R.Answer(99, ""), 0);

    // An instance started to print takes nothing: by default the receiver reads that from
    // its own command line.
    struct TPlainReceiver : TInstanceReceiver {
    } Plain;
    ParseCommandLine({"-p", "/tmp/a.rtf"});
    EXPECT_EQ(Plain.Answer(icCanAcceptDocs, ""), 0);
    ParseCommandLine({"/tmp/a.rtf"});
    EXPECT_EQ(Plain.Answer(icCanAcceptDocs, ""), 1);
    ParseCommandLine({});
    R.Printing = true;
    R.Log.clear();
    EXPECT_EQ(R.Answer(icOpenFile, "/d/a.rtf"), 0);
    EXPECT_TRUE(R.Log.empty());
}

// A running instance on a thread of the test: its server answers through the fake receiver
// until the test ends it.
class TRunningInstance {
public:
    explicit TRunningInstance(TFakeReceiver& Receiver) : FReceiver(Receiver) {
        EXPECT_TRUE(FServer.Listen());
        Receiver.Endpoint = FServer.Endpoint();
        FThread = std::thread([this] {
            while (!FStop)
                FServer.ServePending([this](uint32_t Code, const std::string& Text) {
                    return FReceiver.Answer(Code, Text);
                }),
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
    ~TRunningInstance() {
        FStop = true;
        FThread.join();
    }
    platform::TInstanceServer& Server() { return FServer; }

private:
    TFakeReceiver& FReceiver;
    platform::TInstanceServer FServer;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

TEST(Instance, HandOverSendsFilesToTheRunningInstance) {
    TFakeReceiver Running;
    {
        TRunningInstance Instance(Running);
        ParseCommandLine({"/tmp/a.rtf", "/tmp/b.rtf"});
        EXPECT_TRUE(HandOverToRunningInstance());
    }
    EXPECT_EQ(Running.Log, (TArgs{"restore-tray", "front", "open /tmp/a.rtf", "front",
                                  "open /tmp/b.rtf", "front"}));

    // A project file among them: this start opens them itself.
    Running.Log.clear();
    {
        TRunningInstance Instance(Running);
        ParseCommandLine({"/tmp/a.rtf", "/tmp/p.MVDP"});
        EXPECT_FALSE(HandOverToRunningInstance());
        // An instance that cannot take documents (a modal dialog) is passed over.
        Running.Enabled = false;
        ParseCommandLine({"/tmp/a.rtf"});
        EXPECT_FALSE(HandOverToRunningInstance());
        Running.Enabled = true;
        // Another session keeps its own instances.
        Running.Session = "Other";
        ParseCommandLine({"/tmp/a.rtf", "-sn", "Mine"});
        EXPECT_FALSE(HandOverToRunningInstance());
        // Without files, only an instance in the notification area is woken.
        ParseCommandLine({});
        EXPECT_FALSE(HandOverToRunningInstance());
    }
    EXPECT_TRUE(Running.Log.empty()) << ::testing::PrintToString(Running.Log);

    Running.Session.clear();
    Running.Tray = true;
    Running.Docs = 0;
    {
        TRunningInstance Instance(Running);
        ParseCommandLine({});
        EXPECT_TRUE(HandOverToRunningInstance());
    }
    EXPECT_EQ(Running.Log, (TArgs{"restore-tray", "front", "cmd 100"}));

    // Printing in an instance that waited in the notification area sends it back there.
    Running.Log.clear();
    {
        TRunningInstance Instance(Running);
        ParseCommandLine({"-p", "/tmp/a.rtf"});
        EXPECT_TRUE(HandOverToRunningInstance());
    }
    EXPECT_EQ(Running.Log.back(), "to-tray");
    ParseCommandLine({});
}

TEST(InstanceChannel, PrivateFolderAndEndpoints) {
    std::string Folder = platform::InstanceFolder();
    ASSERT_FALSE(Folder.empty());
    EXPECT_EQ(std::filesystem::status(Folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    {
        platform::TInstanceServer A, B;
        ASSERT_TRUE(A.Listen());
        ASSERT_TRUE(B.Listen());
        EXPECT_NE(A.Endpoint(), B.Endpoint());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        A.MarkActive();
        auto List = platform::ListInstanceEndpoints();
        ASSERT_EQ(List.size(), 2u);
        EXPECT_EQ(List[0], A.Endpoint()) << "the most recently active first";
        // Nobody serves the request: no answer in time counts as none.
        int32_t Answer = 7;
        EXPECT_FALSE(platform::SendInstanceRequest(B.Endpoint(), icReportState, "", Answer, 50));
        EXPECT_EQ(Answer, 0);
    }
    EXPECT_TRUE(platform::ListInstanceEndpoints().empty()) << "servers remove their sockets";
    // A socket left by an instance that ended is removed when the instances are listed.
    std::string Stale = Folder + "999999999.sock";
    {
        platform::TInstanceServer C;
        ASSERT_TRUE(C.Listen());
        std::filesystem::rename(C.Endpoint(), Stale);
        EXPECT_TRUE(platform::ListInstanceEndpoints().empty());
        EXPECT_FALSE(std::filesystem::exists(Stale));
    }
    // A folder others may enter is refused.
    std::filesystem::permissions(Folder, std::filesystem::perms::group_read,
                                 std::filesystem::perm_options::add);
    EXPECT_TRUE(platform::InstanceFolder().empty());
    std::filesystem::permissions(Folder, std::filesystem::perms::group_read,
                                 std::filesystem::perm_options::remove);
    EXPECT_FALSE(platform::InstanceFolder().empty());
}

} // namespace
} // namespace mv
