// Runs the whole program headless with a document on the command line and quits it after the
// first idle pass. The run ends the application's main loop for good, so it runs in a child
// process of its own (re-started from this test program), which reports what it saw.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/Program.h"
#include "document/Doc.h"
#include "platform/ui/Forms.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace ProgramTest {

// Starts the program with the file, lets one idle pass run, quits, and writes what it saw
// to the error output; ends the process with the program's exit code.
[[noreturn]] void RunAndReport(const std::string& File) {
    std::string Name = "mervolin";
    char* Argv[] = {Name.data(), const_cast<char*>(File.c_str()), nullptr};
    bool Opened = false, HadMainForm = false, Idled = false;
    const int Code = RunProgram(2, Argv, [&] {
        platform::TIdleEvent Previous = platform::Application->OnIdle;
        platform::Application->OnIdle = [&, Previous](platform::TObject* Sender, bool& Done) {
            if (Previous) Previous(Sender, Done);
            if (Idled) return;
            Idled = true;
            for (const auto& Doc : GetDocDispatcher().Docs)
                if (Doc->FileName == File) Opened = true;
            HadMainForm =
                GetMainForm() != nullptr &&
                platform::Application->MainForm() == static_cast<platform::TForm*>(GetMainForm());
            platform::Application->Terminate();
        };
    });
    std::fprintf(stderr, "idled=%d opened=%d main=%d gone=%d\n", int(Idled), int(Opened),
                 int(HadMainForm), int(GetMainForm() == nullptr));
    std::fflush(stderr);
    std::exit(Code);
}

TEST(ProgramDeathTest, OpensTheCommandLineDocumentAndQuits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir Dir;
    const std::string File = (Dir / "Start.rtf").string();
    {
        std::ofstream Out(File, std::ios::binary);
        Out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 Hello\\par }";
    }
    EXPECT_EXIT(RunAndReport(File), ::testing::ExitedWithCode(0), "idled=1 opened=1 main=1 gone=1");
}

} // namespace ProgramTest
} // namespace mv
