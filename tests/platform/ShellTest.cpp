// Desktop services with a recording launcher (nothing is ever started): the opener's
// argument vector, parameter splitting, the trash, and desktop-entry quoting.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/system/Process.h"
#include "platform/system/Shell.h"
#include "tests/support/TestSupport.h"

namespace mv::platform {
namespace {

namespace fs = std::filesystem;

TEST(ShellTest, OpenGoesThroughTheLauncherAsOneArgument) {
    TRecordingLauncher launcher;
    // The guard is declared after the launcher it points to, so it is destroyed first and the
    // pointer stays valid for the guard's whole life.
    TScopedProcessLauncher scoped(&launcher);
    EXPECT_EQ(ShellOpen("http://x.org/a b;$(reboot)"), TShellOpenResult::Ok);
    EXPECT_EQ(ShellOpen("-n.txt"), TShellOpenResult::Ok);
    // The opener found no application for the target.
    launcher.Result.ExitCode = 3;
    EXPECT_EQ(ShellOpen("x"), TShellOpenResult::Failed);
    // From here on the exit code stays -1 and only the error number changes, so the two results
    // below differ by that number alone: ENOENT gives NotFound, EACCES gives Failed.
    launcher.Result.ExitCode = -1;
    launcher.Result.Error = ENOENT;
    EXPECT_EQ(ShellOpen("x"), TShellOpenResult::NotFound);
    launcher.Result.Error = EACCES;
    EXPECT_EQ(ShellOpen("x"), TShellOpenResult::Failed);
    // Opens that report failure are recorded as well, so all five calls count and the indexes
    // below follow the order of the calls.
    ASSERT_EQ(launcher.Requests.size(), 5u);
    EXPECT_EQ(launcher.Requests[0].Argv,
              (std::vector<std::string>{"xdg-open", "http://x.org/a b;$(reboot)"}));
    EXPECT_EQ(launcher.Requests[1].Argv[1], "./-n.txt") << "never read as an option";
    // The request does not ask for a full wait but sets a time limit, which is how an exit code
    // such as the 3 above can still reach the caller.
    EXPECT_FALSE(launcher.Requests[0].Wait);
    EXPECT_GT(launcher.Requests[0].WaitAtMostMs, 0) << "the opener's answer is awaited";
}

TEST(ShellTest, MissingProgramIsReportedWithoutStartingAnything) {
    TProcessResult r = StartProcess(TProcessRequest{{"mervolin-no-such-program-xyz"}, {}, true});
    EXPECT_EQ(r.Error, ENOENT);
    // A request with an empty argument vector has no program to look up and gets EINVAL rather
    // than ENOENT.
    EXPECT_EQ(StartProcess(TProcessRequest{}).Error, EINVAL);
}

TEST(ShellTest, SplitParameters) {
    // A run of spaces separates only once, and an escaped quote is an ordinary character. A quoted
    // empty string yields one empty parameter, while empty text yields none. Shell syntax passes
    // through as plain text.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a  b", {"a", "b"}},
        {"\"with space\" x", {"with space", "x"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"\"\"", {""}},
        {"$(x);y", {"$(x);y"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SplitParameters(text), expected) << text;
}

TEST(ShellTest, ExecLineQuotingRoundTrips) {
    // Each argument holds something that quoting could lose: a space, a dollar sign, a backslash,
    // a percent sign, quotes, a backtick, or nothing at all.
    const std::vector<std::string> argv = {
        "/opt/my app/run", "a b", "$HOME", "back\\slash", "100%", "say \"hi\"", "`cmd`", ""};
    EXPECT_EQ(SplitExecLine(QuoteExecLine(argv)), argv);
    // A field code such as %f is dropped without leaving an empty argument, and %% becomes a
    // single percent sign.
    EXPECT_EQ(SplitExecLine("prog %f --x %%"), (std::vector<std::string>{"prog", "--x", "%"}));
    // An unclosed quote rejects the whole line, so no partial command comes back.
    EXPECT_TRUE(SplitExecLine("prog \"unclosed").empty());

    test::TempDir dir;
    const std::string file = (dir / "s.desktop").string();
    // The program is passed apart from its arguments, yet splitting the stored Exec value must
    // give back the full vector, program first.
    ASSERT_TRUE(
        WriteDesktopShortcut(file, "My app", argv[0], {argv.begin() + 1, argv.end()}, "/w d"));
    TDesktopEntry e;
    ASSERT_TRUE(ReadDesktopEntry(file, e));
    EXPECT_EQ(e["Type"], "Application");
    EXPECT_EQ(e["Path"], "/w d");
    EXPECT_EQ(SplitExecLine(e["Exec"]), argv);
}

// A shortcut larger than the limit is refused rather than read into memory whole (a 300 MB
// file of one line took 1.8 GB); one of exactly the limit is read.
TEST(ShellTest, DesktopEntriesLargerThanAShortcutAreRefused) {
    test::TempDir dir;
    const std::string file = (dir / "big.desktop").string();
    const std::string head = "[Desktop Entry]\nType=Application\nName=";
    for (size_t size : {MaxDesktopEntrySize, MaxDesktopEntrySize + 1}) {
        // The filler is shortened by the length of the head, so the whole file has exactly the
        // size under test.
        test::WriteFileBytes(file, head + std::string(size - head.size(), 'x'));
        TDesktopEntry e;
        EXPECT_EQ(ReadDesktopEntry(file, e), size == MaxDesktopEntrySize) << size;
        // After a refusal the entry holds no Type, although that line stands well within the
        // limit.
        EXPECT_EQ(e.count("Type"), size == MaxDesktopEntrySize ? 1u : 0u) << size;
    }
}

TEST(ShellTest, FileUrls) {
    EXPECT_EQ(FileUrlToPath("file:///tmp/a%20b.txt"), "/tmp/a b.txt");
    EXPECT_EQ(FileUrlToPath("FILE://localhost/x"), "/x");
    // An empty host and localhost are accepted; another host names no local path and gives an
    // empty string.
    EXPECT_EQ(FileUrlToPath("file://server/x"), "");
    // An encoded zero byte is refused, since C file calls would end the path there.
    EXPECT_EQ(FileUrlToPath("file:///a%00b"), "");
    EXPECT_EQ(FileUrlToPath("http://x/"), "");
    // Left unescaped, # and ? would start a fragment or a query, and % an escape.
    EXPECT_EQ(FileUrlToPath(PathToFileUrl("/r d/%#?.txt")), "/r d/%#?.txt");
}

TEST(ShellTest, TrashKeepsRestoreInformation) {
    test::TempDir dir;
    // XDG_DATA_HOME must be set, because a path cannot be built from a null pointer.
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    // The same name is trashed twice: the first file keeps its name, the second gets the suffix
    // .2, and neither overwrites the other.
    for (int i = 0; i < 2; ++i) {
        test::WriteFileBytes(dir / "old doc.rtf", "v" + std::to_string(i));
        ASSERT_TRUE(MoveToTrash((dir / "old doc.rtf").string()));
        EXPECT_FALSE(fs::exists(dir / "old doc.rtf"));
    }
    EXPECT_EQ(test::ReadFileBytes(trash / "files" / "old doc.rtf"), "v0");
    EXPECT_EQ(test::ReadFileBytes(trash / "files" / "old doc.rtf.2"), "v1");
    const std::string info = test::ReadFileBytes(trash / "info" / "old doc.rtf.trashinfo");
    // The folder is compared unescaped, so this relies on a temporary path without characters that
    // need percent escapes; the file name's space is checked as %20 below.
    EXPECT_NE(info.find("[Trash Info]\nPath=" + dir.path().string()), std::string::npos);
    EXPECT_NE(info.find("old%20doc.rtf\nDeletionDate="), std::string::npos);
    EXPECT_FALSE(MoveToTrash((dir / "gone").string()));
}

// The recently-used list: made when missing, a name's entry counted once per use with the
// attribute quoting of XML, and a list that is not one left as it is.
TEST(ShellTest, RecentlyUsedListKeepsOneEntryPerFileAndLeavesADamagedListAlone) {
    const std::string list = RecentlyUsedFile();
    // Without an existing list, the first call has to create one.
    fs::remove(list);
    ASSERT_TRUE(AddToRecentlyUsed("/docs/a&b \"1\".rtf", "text/rtf", "Mervolin", "mervolin %u"));
    ASSERT_TRUE(AddToRecentlyUsed("/docs/a&b \"1\".rtf", "text/rtf", "Mervolin", "mervolin %u"));
    ASSERT_TRUE(AddToRecentlyUsed("/docs/c.rtf", "text/rtf", "Mervolin", "mervolin %u"));
    const std::string text = test::ReadFileBytes(list);
    const std::string href = "<bookmark href=\"file:///docs/a%26b%20%221%22.rtf\"";
    ASSERT_NE(text.find(href), std::string::npos) << text;
    // The first and last match coincide, so two uses of one file share a single entry, and the
    // count of 2 checked below records them.
    EXPECT_EQ(text.find(href), text.rfind(href)) << text;
    EXPECT_NE(text.find("count=\"2\""), std::string::npos) << text;
    EXPECT_NE(text.find("exec=\"&apos;mervolin %u&apos;\""), std::string::npos) << text;
    EXPECT_NE(text.find("file:///docs/c.rtf"), std::string::npos) << text;
    // The closing tag and its newline are 8 bytes, so nothing may follow the root element.
    EXPECT_EQ(text.substr(text.size() - 8), "</xbel>\n");
    EXPECT_FALSE(AddToRecentlyUsed("docs/relative.rtf", "text/rtf", "Mervolin", "mervolin %u"));

    // The three samples are a list without its closing tag, text that is no XML, and the good list
    // cut 20 bytes after the first file's href.
    for (const std::string& damaged : {std::string("<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n"),
                                      std::string("not a list at all"),
                                      text.substr(0, text.find(href) + href.size() + 20)}) {
        test::WriteFileBytes(list, damaged);
        EXPECT_FALSE(AddToRecentlyUsed("/docs/a&b \"1\".rtf", "text/rtf", "Mervolin", "m %u"));
        EXPECT_EQ(test::ReadFileBytes(list), damaged) << "a damaged list was changed";
    }
    fs::remove(list);
}

} // namespace
} // namespace mv::platform
