// Runs the whole program headless with a document on the command line and quits it after the
// first idle pass. The run ends the application's main loop for good, so it runs in a child
// process of its own (re-started from this test program), which reports what it saw.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "files/RtfReader.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "panels/CustomizeToolbarForm.h"
#include "platform/system/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "shell/FileAssoc.h"
#include "shell/MainForm.h"
#include "shell/MainServices.h"
#include "shell/ToolbarCombos.h"
#include "shell/ToolbarManager.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace ProgramTest {

// A one-paragraph RTF file "Hello" in Dir.
std::string WriteHello(const test::TempDir& Dir, const std::string& Name) {
    const std::string File = (Dir / Name).string();
    std::ofstream Out(File, std::ios::binary);
    Out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 Hello\\par }";
    return File;
}

// A command line for the program: its name, then Args.
class TCommandLine {
public:
    explicit TCommandLine(const std::vector<std::string>& Args) : Owned{"mervolin"} {
        Owned.insert(Owned.end(), Args.begin(), Args.end());
        for (std::string& A : Owned)
            Pointers.push_back(A.data());
        Pointers.push_back(nullptr);
    }
    int Argc() const { return int(Owned.size()); }
    char** Argv() { return Pointers.data(); }

private:
    std::vector<std::string> Owned;
    std::vector<char*> Pointers;
};

// Starts the program with the arguments, lets one idle pass run, quits, and writes what it
// saw to the error output; ends the process with the program's exit code.
[[noreturn]] void RunAndReport(const std::vector<std::string>& Args, const std::string& File) {
    TCommandLine Line(Args);
    bool Opened = false, HadMainForm = false, Idled = false, Shown = false, Pending = true,
         Visible = false;
    const int Code = RunProgram(Line.Argc(), Line.Argv(), [&] {
        platform::TIdleEvent Previous = platform::Application->OnIdle;
        platform::Application->OnIdle = [&, Previous](platform::TObject* Sender, bool& Done) {
            if (Previous) Previous(Sender, Done);
            if (Idled) return;
            Idled = true;
            for (const auto& Doc : GetDocDispatcher().Docs)
                if (!File.empty() && Doc->FileName == File) Opened = true;
            TMainForm* Main = GetMainForm();
            HadMainForm = Main != nullptr &&
                          platform::Application->MainForm() == static_cast<platform::TForm*>(Main);
            Visible = Main && Main->Visible();
            Shown = Visible && Main->WindowState() != platform::wsMinimized;
            Pending = Main && Main->StartupPending();
            platform::Application->Terminate();
        };
    });
    std::fprintf(stderr, "idled=%d opened=%d main=%d visible=%d shown=%d pending=%d gone=%d\n",
                 int(Idled), int(Opened), int(HadMainForm), int(Visible), int(Shown), int(Pending),
                 int(GetMainForm() == nullptr));
    std::fflush(stderr);
    std::exit(Code);
}

// What one start shows: a document named opens in a shown window whose after-start step ran
// before the first idle pass; a start for the notification area waits minimised; a one-shot
// mode ends before any window.
TEST(ProgramDeathTest, StartsAsTheCommandLineSays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir Dir;
    const std::string File = WriteHello(Dir, "Start.rtf");
    struct TCase {
        std::vector<std::string> Args;
        std::string Report;
    };
    const TCase Cases[] = {
        {{File}, "idled=1 opened=1 main=1 visible=1 shown=1 pending=0 gone=1"},
        {{"-n"}, "idled=1 opened=0 main=1 visible=1 shown=1 pending=0 gone=1"},
        // Nothing to print: an ordinary start.
        {{"-pt"}, "idled=1 opened=0 main=1 visible=1 shown=1 pending=0 gone=1"},
        // No notification area here: the window waits minimised.
        {{"-st"}, "idled=1 opened=0 main=1 visible=1 shown=0 pending=0 gone=1"},
        {{"-assoc", File}, "idled=0 opened=0 main=0 visible=0 shown=0 pending=1 gone=1"},
    };
    for (const TCase& C : Cases)
        EXPECT_EXIT(RunAndReport(C.Args, File), ::testing::ExitedWithCode(0), C.Report)
            << C.Args.front();
}

// "assoc" and "iscs" in one start: both modes run (the spellchecker is registered after the
// associations), and no window is made.
TEST(ProgramDeathTest, OneShotModesGivenTogetherAllRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir Dir;
    const std::string File = WriteHello(Dir, "Start.rtf");
    const std::string Checker = (Dir / "checker.so").string();
    EXPECT_EXIT(
        {
            TCommandLine Line({"-assoc", File, "-iscs", Checker});
            const int Code = RunProgram(Line.Argc(), Line.Argv(), [] {});
            platform::TRegistry Reg;
            Reg.OpenKey(std::string(ProgramSettingsKey) + "\\Spellcheck", false);
            const std::string Systems = Reg.ReadString("Systems").value_or("");
            std::fprintf(stderr, "spell=%d gone=%d\n",
                         int(Systems.find("checker.so") != std::string::npos),
                         int(GetMainForm() == nullptr));
            std::fflush(stderr);
            std::exit(Code);
        },
        ::testing::ExitedWithCode(0), "spell=1 gone=1");
}

// A log-out (SIGTERM), the terminal closing (SIGHUP) or Ctrl+C in it (SIGINT) while a modified
// document is open: the program asks nothing, ends its run normally, and leaves a safe copy of
// the document in the user's state folder (which outlives a reboot, unlike the runtime folder)
// that the next start offers.
[[noreturn]] void RunAndSignal(int Signal, const std::string& File, const std::string& Root) {
    setenv("XDG_RUNTIME_DIR", (Root + "/runtime").c_str(), 1);
    setenv("XDG_STATE_HOME", (Root + "/state").c_str(), 1);
    TCommandLine Line({File});
    bool Raised = false;
    const int Code = RunProgram(Line.Argc(), Line.Argv(), [&] {
        platform::Application->OnIdle = [&](platform::TObject*, bool&) {
            if (Raised || GetDocDispatcher().Docs.empty()) return;
            Raised = true;
            GetDocDispatcher().Docs.front()->SetModified(true);
            std::raise(Signal);
        };
    });
    int Copies = 0, WithText = 0, Private = 0;
    const std::filesystem::path State = Root + "/state/mervolin";
    std::error_code Ec;
    for (const auto& E : std::filesystem::directory_iterator(State, Ec)) {
        if (E.path().extension() != ".aad") continue;
        ++Copies;
        std::ifstream In(E.path(), std::ios::binary);
        const std::string Bytes((std::istreambuf_iterator<char>(In)), {});
        if (Bytes.find("Hello") != std::string::npos) ++WithText;
    }
    const auto Perms = std::filesystem::status(State, Ec).permissions();
    Private = !Ec && (Perms & std::filesystem::perms::all) == std::filesystem::perms::owner_all;
    std::fprintf(stderr, "raised=%d copies=%d text=%d private=%d gone=%d\n", int(Raised), Copies,
                 WithText, Private, int(GetMainForm() == nullptr));
    std::fflush(stderr);
    std::exit(Code);
}

TEST(ProgramDeathTest, EndingSignalsLeaveSafeCopiesAndEndCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int Signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(Signal);
        test::TempDir Dir;
        const std::string File = WriteHello(Dir, "Letter.rtf");
        std::filesystem::create_directory(Dir / "runtime");
        EXPECT_EXIT(RunAndSignal(Signal, File, Dir.path().string()), ::testing::ExitedWithCode(0),
                    "raised=1 copies=1 text=1 private=1 gone=1");
    }
}

// SIGTERM while the Save As dialog is open: the dialog closes as cancelled, nothing is written
// under the name it would have saved, the document's safe copy is kept and the program ends
// (before, the dialog stayed open in a program that had closed its documents).
[[noreturn]] void SignalInSaveAs(const std::string& File, const std::string& Root) {
    setenv("XDG_RUNTIME_DIR", (Root + "/runtime").c_str(), 1);
    setenv("XDG_STATE_HOME", (Root + "/state").c_str(), 1);
    ::alarm(60); // a dialog left open would wait for ever
    TCommandLine Line({File});
    bool Started = false, Raised = false;
    const int Code = RunProgram(Line.Argc(), Line.Argv(), [&] {
        platform::Application->OnModalBegin = [&](platform::TComponent* Modal) {
            if (Raised || !dynamic_cast<platform::TSaveDialog*>(Modal)) return;
            Raised = true;
            std::raise(SIGTERM);
        };
        platform::Application->OnIdle = [&](platform::TObject*, bool&) {
            if (Started || GetDocDispatcher().Docs.empty()) return;
            Started = true;
            GetDocDispatcher().Docs.front()->SetModified(true);
            MainServices().Commands->ExecuteCommand(cmSaveDocumentAs);
        };
    });
    int Copies = 0;
    std::error_code Ec;
    for (const auto& E : std::filesystem::directory_iterator(Root + "/state/mervolin", Ec))
        Copies += E.path().extension() == ".aad";
    std::fprintf(stderr, "raised=%d copies=%d gone=%d\n", int(Raised), Copies,
                 int(GetMainForm() == nullptr));
    std::fflush(stderr);
    std::exit(Code);
}

TEST(ProgramDeathTest, ASignalEndsAnOpenDialogAndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir Dir;
    const std::string File = WriteHello(Dir, "Letter.rtf");
    std::filesystem::create_directory(Dir / "runtime");
    EXPECT_EXIT(SignalInSaveAs(File, Dir.path().string()), ::testing::ExitedWithCode(0),
                "raised=1 copies=1 gone=1");
}

// A start with the settings in Config, "LastRunVer" stored as Stored beforehand (0: none): it
// reports the commands the New Commands dialog listed (closing it) and the version stored at
// the end of the run.
[[noreturn]] void StartAfterVersion(const std::string& Config, uint32_t Stored) {
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    const std::string Key = std::string(ProgramSettingsKey) + "\\Internal";
    if (Stored != 0) {
        platform::TRegistry Reg;
        Reg.OpenKey(Key, true);
        Reg.WriteDWord("LastRunVer", Stored);
    }
    std::string Listed = "none";
    char Name[] = "mervolin";
    char* Argv[] = {Name, nullptr};
    const int Code = RunProgram(1, Argv, [&] {
        platform::Application->OnModalBegin = [&](platform::TComponent* Dialog) {
            auto* Form = dynamic_cast<TNewCmdFrm*>(Dialog);
            if (!Form) return;
            Listed.clear();
            for (int i = 0; i < Form->CommandsLst->Count(); ++i)
                Listed += std::to_string(intptr_t(Form->CommandsLst->Items().Objects(i))) + ",";
            Form->SetModalResult(platform::mrCancel);
        };
        platform::Application->OnIdle = [](platform::TObject*, bool&) {
            platform::Application->Terminate();
        };
    });
    platform::TRegistry Reg;
    Reg.OpenKey(Key, false);
    std::fprintf(stderr, "listed=%s stored=%u\n", Listed.c_str(),
                 Reg.ReadDWord("LastRunVer").value_or(0));
    std::fflush(stderr);
    std::exit(Code);
}

// The New Commands dialog comes once after an upgrade, listing the commands added since the
// version that ran last; the run stores its own version, so the next start shows nothing. A
// first start (nothing stored) is no upgrade.
TEST(ProgramDeathTest, AnnouncesNewCommandsOnceAfterAnUpgrade) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir Upgraded, Fresh;
    const std::string Current =
        "stored=" + std::to_string(VersionStringToNumber(ProgramVersionText));
    EXPECT_EXIT(StartAfterVersion(Upgraded.path().string(), 10602000), ::testing::ExitedWithCode(0),
                "listed=233,8101,8100,231,1002, " + Current);
    EXPECT_EXIT(StartAfterVersion(Upgraded.path().string(), 0), ::testing::ExitedWithCode(0),
                "listed=none " + Current);
    EXPECT_EXIT(StartAfterVersion(Fresh.path().string(), 0), ::testing::ExitedWithCode(0),
                "listed=none " + Current);
}

// The state the main loop's first paint shows: the start has shown the window and opened the
// document on the command line before the loop handles any event. It reports the texts of the
// style, font and size boxes and whether the document's view shows its white page.
[[noreturn]] void FirstFrame(const std::string& File) {
    TCommandLine Line({File});
    std::string Boxes;
    int32_t Page = 0;
    const int Code = RunProgram(Line.Argc(), Line.Argv(), [&] {
        for (int32_t Box : {StyleBoxCommand, FontBoxCommand, SizeBoxCommand})
            if (TToolbarComboBox* C = GetToolbarManager().Combos().Find(Box))
                Boxes += "[" + C->Text() + "]";
        TDoc* Doc = GetActiveDoc();
        if (TDocForm* Form = Doc ? DocFormOf(*Doc) : nullptr) {
            const platform::TBitmapPixels P = platform::GrabPixels(Form->View(), true);
            for (uint32_t Pixel : P.Pixels)
                Page += (Pixel & 0xFFFFFF) == 0xFFFFFF;
            // The page fills most of the view at the start.
            Page = P.Pixels.empty() ? 0 : Page * 100 / int32_t(P.Pixels.size());
        }
        platform::Application->OnIdle = [](platform::TObject*, bool&) {
            platform::Application->Terminate();
        };
    });
    std::fprintf(stderr, "boxes=%s page=%d\n", Boxes.c_str(), int(Page > 30));
    std::fflush(stderr);
    std::exit(Code);
}

TEST(ProgramDeathTest, FirstFrameShowsTheDocumentAndTheBoxes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir Dir;
    const std::string File = WriteHello(Dir, "First.rtf");
    EXPECT_EXIT(FirstFrame(File), ::testing::ExitedWithCode(0),
                "boxes=\\[Normal\\]\\[Times New Roman\\]\\[12\\] page=1");
}

// A run with the settings in Config: with Close, the main window is closed at the first idle
// pass as the user closes it (a run without leaves at once); it reports the documents open at
// that pass and the first colour of the scheme drawing uses.
[[noreturn]] void RunAndClose(const std::string& Config, const std::vector<std::string>& Args,
                              bool Close) {
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    TCommandLine Line(Args);
    std::string Open;
    TColor First = 0;
    const int Code = RunProgram(Line.Argc(), Line.Argv(), [&] {
        // The start's tip of the day is closed as the user closes it.
        platform::Application->OnModalBegin = [](platform::TComponent* Dialog) {
            if (auto* Form = dynamic_cast<platform::TForm*>(Dialog))
                Form->SetModalResult(platform::mrCancel);
        };
        platform::Application->OnIdle = [&, Close](platform::TObject*, bool&) {
            if (!Open.empty() || First != 0) return;
            for (const auto& Doc : GetDocDispatcher().Docs)
                Open += std::filesystem::path(Doc->FileName).filename().string() + ";";
            if (Open.empty()) Open = "none";
            First = ColorManager ? ColorManager->GetSchemePalette()[0].Color : 0;
            if (Close)
                GetMainForm()->Close();
            else
                platform::Application->Terminate();
        };
    });
    std::fprintf(stderr, "open=%s first=%06X\n", Open.c_str(), unsigned(First));
    std::fflush(stderr);
    std::exit(Code);
}

// The documents open when the program was closed open again at the next start (the option
// "ReloadDocs" is on in new settings); the stored colour scheme draws from the start on.
TEST(ProgramDeathTest, TheNextStartReopensTheDocumentsAndItsColours) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each run re-runs this test from its start in a new process: the folder the first made
    // is handed on to the later ones.
    std::unique_ptr<test::TempDir> Own;
    std::filesystem::path Root;
    if (const char* Kept = std::getenv("MV_RELOAD_TEST_DIR")) {
        Root = Kept;
    } else {
        Own = std::make_unique<test::TempDir>();
        Root = Own->path();
        setenv("MV_RELOAD_TEST_DIR", Root.c_str(), 1);
    }
    const std::string Config = (Root / "config").string();
    std::filesystem::create_directories(Config);
    const std::string File = (Root / "Kept.rtf").string();
    std::ofstream(File, std::ios::binary)
        << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 Hello\\par }";
    EXPECT_EXIT(RunAndClose(Config, {File}, true), ::testing::ExitedWithCode(0), "open=Kept.rtf;");
    EXPECT_EXIT(RunAndClose(Config, {}, false), ::testing::ExitedWithCode(0), "open=Kept.rtf;");
    // A colour scheme stored by an earlier run.
    EXPECT_EXIT(
        {
            setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
            {
                platform::TRegistry Reg;
                Reg.OpenKey(std::string(ProgramSettingsKey) + "\\ColorScheme", true);
                TColorScheme Scheme;
                Scheme.Colors[0] = 0x123456;
                Reg.WriteString("Colors", Scheme.SaveToText());
            }
            RunAndClose(Config, {}, false);
        },
        ::testing::ExitedWithCode(0), "first=123456");
    if (Own) unsetenv("MV_RELOAD_TEST_DIR");
}

} // namespace ProgramTest
} // namespace mv
