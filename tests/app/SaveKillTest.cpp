// Kills inside the overwrite window, as users meet them: the converter writes a document in
// each format over a file that has a second name (so it is overwritten in place) and is killed
// (SIGKILL) with half of the new bytes written. The file is then torn, but the whole old and
// new versions are kept, and either can be put back: the file reads as the document again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/SafeSave.h"
#include "tests/app/ConverterRun.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using test::RunConverter;

const std::string DataDir = std::string(MV_SOURCE_DIR) + "/tests/data/files/";

// The document's text as the converter reads it (with the password of encrypted files).
std::string TextOf(const std::string& File, const std::vector<std::string>& Extra) {
    std::vector<std::string> Args{File, "--text"};
    Args.insert(Args.end(), Extra.begin(), Extra.end());
    std::string Out;
    return RunConverter(Args, Out) == 0 ? Out : "(unreadable) " + Out;
}

TEST(SaveKill, AKillWhileOverwritingLeavesEveryFormatRecoverable) {
    // The old text differs from the new from its first bytes on (fonts, code page), so that a
    // half-written file is neither.
    const std::string Source = DataDir + "two-pages.rtf", OldSource = DataDir + "rtf-shift-jis.rtf";
    const std::string Password = "--password=kill-test-9";
    struct TFormat {
        const char* Name;
        int Code;
        bool Encrypted;
    } const Formats[] = {{"rtf", 0, false},  {"doc", 1, false}, {"docx", 2, false},
                         {"cod", 4, true},   {"txt", 6, false}};
    test::TempDir Dir;
    const std::string Journal = platform::SaveJournalFolder();
    ASSERT_FALSE(Journal.empty());
    for (const TFormat& F : Formats) {
        for (const bool UseNew : {true, false}) {
            SCOPED_TRACE(std::string(F.Name) + (UseNew ? " finished" : " put back"));
            const std::string Target = (Dir / (std::string("doc.") + F.Name)).string();
            const std::string Second = Target + ".second-name";
            fs::remove(Target);
            fs::remove(Second);
            std::vector<std::string> Extra;
            if (F.Encrypted) Extra.push_back(Password);
            const std::string Format = "--write-format=" + std::to_string(F.Code);
            // The old file, written whole, with a second name.
            std::string Out;
            std::vector<std::string> Args{OldSource, "--write=" + Target, Format};
            Args.insert(Args.end(), Extra.begin(), Extra.end());
            ASSERT_EQ(RunConverter(Args, Out), 0) << Out;
            ASSERT_EQ(::link(Target.c_str(), Second.c_str()), 0);
            const std::string OldBytes = test::ReadFileBytes(Target);
            const std::string OldText = TextOf(Target, Extra);
            // The new one, killed halfway through the overwrite.
            Args = {Source, "--write=" + Target, Format, "--pause-in-overwrite"};
            Args.insert(Args.end(), Extra.begin(), Extra.end());
            bool Killed = false;
            RunConverter(Args, Out, "overwriting", &Killed);
            ASSERT_TRUE(Killed) << Out;
            EXPECT_NE(test::ReadFileBytes(Target), OldBytes);
            platform::TInterruptedSave Save;
            ASSERT_TRUE(platform::FindInterruptedSave(Second, Save));
            EXPECT_EQ(test::ReadFileBytes(Save.OldCopy), OldBytes);
            ASSERT_FALSE(Save.NewCopy.empty());
            ASSERT_EQ(platform::ResolveInterruptedSave(Save, UseNew), 0);
            const std::string Text = TextOf(Second, Extra);
            if (UseNew) {
                // As the same document written whole in that format reads.
                const std::string Clean = (Dir / (std::string("clean.") + F.Name)).string();
                Args = {Source, "--write=" + Clean, Format};
                Args.insert(Args.end(), Extra.begin(), Extra.end());
                ASSERT_EQ(RunConverter(Args, Out), 0) << Out;
                EXPECT_EQ(Text, TextOf(Clean, Extra));
                EXPECT_NE(Text, OldText);
            } else {
                EXPECT_EQ(test::ReadFileBytes(Target), OldBytes);
                EXPECT_EQ(Text, OldText);
            }
            EXPECT_FALSE(platform::FindInterruptedSave(Target, Save));
            EXPECT_TRUE(fs::is_empty(Journal));
        }
    }
}

} // namespace
} // namespace mv
