/*
 * Checks how a document project is turned to and from text, and how saving, opening, moving and
 * closing one acts on the open documents. The plain tests pass strings straight to the parser, the
 * composer and the moved-root search, so they need no disk. The fixture tests go through the
 * shared document dispatcher with real files in the environment's folder: a project is composed
 * from the documents open at that moment, and is read back by the same OpenFile that opens a
 * document. Order and active entry are therefore compared both in the file's bytes and in the
 * dispatcher's list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "document/Doc.h"
#include "platform/base/SafeSave.h"
#include "shell/DocDispatcher.h"
#include "shell/DocProject.h"
#include "shell/DocProjectFile.h"
#include "shell/MainServices.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv {
namespace DocProjectTest {

namespace fs = std::filesystem;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the caller can open it at once. Binary mode keeps CR, LF and single code-page bytes
// exactly as given, and earlier contents are replaced.
void WriteBytes(const fs::path& P, const std::string& Bytes) {
    std::ofstream(P, std::ios::binary) << Bytes;
}

// Active is an index into the kept paths, counted from 0. In the first case the star stands before
// the second path, which gives 1; -1 means that no kept path carries a star, as with the lone "*".
TEST(DocProjectFileTest, EntriesSplitResolveAndMarkTheActiveOne) {
    struct TCase {
        const char* Bytes;
        std::vector<std::string> Paths;
        int Active;
    } Cases[] = {
        {"/a/x.rtf\r\n*/b/y.rtf\r\n/c/z.rtf", {"/a/x.rtf", "/b/y.rtf", "/c/z.rtf"}, 1},
        // CR, LF and CR LF end lines; empty lines are skipped.
        {"/a\r/b\n\n/c\r\n\r\n", {"/a", "/b", "/c"}, -1},
        // A name that is no full path is taken from the project's folder.
        {"*x.rtf\n/abs/y.rtf\nsub/z.rtf", {"/p/x.rtf", "/abs/y.rtf", "/p/sub/z.rtf"}, 0},
        // A byte-order mark and a lone "*" are no entries.
        {"\xEF\xBB\xBF/a\n*\n", {"/a"}, -1},
        // An earlier version's code-page text becomes UTF-8.
        {"/d/\xE9t\xE9.rtf", {"/d/\xC3\xA9t\xC3\xA9.rtf"}, -1},
        {"", {}, -1},
    };
    for (const TCase& C : Cases) {
        TDocProjectEntries E;
        ASSERT_TRUE(ParseDocProjectText(C.Bytes, "/p/", 50, E)) << C.Bytes;
        EXPECT_EQ(E.Paths, C.Paths) << C.Bytes;
        EXPECT_EQ(E.Active, C.Active) << C.Bytes;
    }
    // Only the first MaxEntries lines are read (empty ones count).
    TDocProjectEntries E;
    // The three lines read are "/a", the empty one and "/b", so "/c", the fourth, is left out
    // although only two paths were kept.
    ASSERT_TRUE(ParseDocProjectText("/a\n\n/b\n/c", "/p/", 3, E));
    EXPECT_EQ(E.Paths, (std::vector<std::string>{"/a", "/b"}));
    // Any control byte but CR and LF makes the file no project.
    for (const std::string& Bad : {std::string("/a\t.rtf"), std::string("/a\n\x01"),
                                   std::string("/a\0b", 4), std::string("\x1F")}) {
        EXPECT_TRUE(HasForbiddenProjectByte(Bad)) << Bad;
        EXPECT_FALSE(ParseDocProjectText(Bad, "/p/", 50, E));
        // On the first pass E still holds "/a" and "/b" from the parse above, so this also shows
        // that a refused text empties the result.
        EXPECT_TRUE(E.Paths.empty());
    }
    // CR LF stands between entries only, with none after the last, and the star goes directly
    // before the path at the active index.
    EXPECT_EQ(ComposeDocProjectText({"/a", "/b", "/c"}, 1), "/a\r\n*/b\r\n/c");
    EXPECT_EQ(ComposeDocProjectText({}, -1), "");
}

struct TMain : TDocWindowArea {};

class DocProjectTest : public ::testing::Test {
protected:
    TDocDispatcher& D() { return GetDocDispatcher(); }
    // Main has to be declared before Env: members are built in this order and destroyed in
    // reverse, so Main is alive for as long as Env refers to it.
    TMain Main;
    test::TShellTestEnv Env{Main};
};

TEST_F(DocProjectTest, AProjectRoundTripsItsDocumentsOrderAndActiveOneAsUtf8) {
    const std::string A = Env.WriteRtf("a.rtf"), B = Env.WriteRtf("b\xC3\xA9.rtf", 2),
                      C = Env.WriteRtf("sub/c.rtf", 3);
    for (const std::string& F : {A, B, C})
        ASSERT_TRUE(D().OpenFile(F));
    // With the middle document active, the star belongs neither to the first nor to the last
    // entry, so a fixed choice of either would fail the comparison.
    D().ActivateDocument(*D().Docs[1]);
    const fs::path P = Env.Dir / "set.mvdp";
    TDocProject Project;
    ASSERT_TRUE(Project.SaveToFile(P.string()));
    EXPECT_EQ(test::ReadFileBytes(P), A + "\r\n*" + B + "\r\n" + C);

    // Unchanged, the file is not written again (its time stamp stays).
    const auto Stamp = fs::last_write_time(P) - std::chrono::hours(1);
    // Setting the stamp back an hour makes a second write visible even where file times are
    // coarse: any rewrite would bring it to the present.
    fs::last_write_time(P, Stamp);
    ASSERT_TRUE(Project.SaveToFile(P.string()));
    EXPECT_EQ(fs::last_write_time(P), Stamp);

    // All documents are closed first, so the three found after the next step can only have come
    // from the project file.
    ASSERT_TRUE(D().CloseAllDocuments());
    ASSERT_TRUE(D().OpenFile(P.string()));
    ASSERT_NE(CurrentDocProject(), nullptr);
    EXPECT_EQ(CurrentDocProject()->FileName, P.string());
    ASSERT_EQ(D().Docs.size(), 3u);
    EXPECT_EQ(D().Docs[0]->FileName, A);
    EXPECT_EQ(D().Docs[1]->FileName, B);
    EXPECT_EQ(D().Docs[2]->FileName, C);
    EXPECT_EQ(D().ActiveDoc(), D().Docs[1].get());
    EXPECT_EQ(CurrentDocProjectText(D()), test::ReadFileBytes(P));
    // The open project does not open again.
    EXPECT_FALSE(D().OpenFile(P.string()));
    EXPECT_EQ(D().Docs.size(), 3u);

    // Closing the project writes it back and closes its documents; with none open it is an
    // empty file.
    D().CloseDocument(*D().Docs[2], false);
    ASSERT_TRUE(CloseCurrentDocProject());
    EXPECT_EQ(CurrentDocProject(), nullptr);
    EXPECT_TRUE(D().Docs.empty());
    // The third document was closed before the project, so the file written back lists the two
    // that were left, with the star still on the active B.
    EXPECT_EQ(test::ReadFileBytes(P), A + "\r\n*" + B);
    TDocProject Empty;
    ASSERT_TRUE(Empty.SaveToFile(P.string()));
    EXPECT_EQ(test::ReadFileBytes(P), "");
}

TEST_F(DocProjectTest, ATabOrAnUnreadableFileLeavesTheOpenDocumentsAlone) {
    const std::string A = Env.WriteRtf("a.rtf"), B = Env.WriteRtf("b.rtf");
    ASSERT_TRUE(D().OpenFile(A));
    const fs::path Tab = Env.Dir / "tab.mvdp";
    // Both paths name existing files, so the tab alone can be the reason for the refusal.
    WriteBytes(Tab, B + "\t\r\n" + A);
    EXPECT_FALSE(D().OpenFile(Tab.string()));
    EXPECT_TRUE(Env.Messages.Texts.empty()); // ignored without a word
    EXPECT_EQ(CurrentDocProject(), nullptr);
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_EQ(D().Docs[0]->FileName, A);

    EXPECT_FALSE(D().OpenFile((Env.Dir / "missing.mvdp").string()));
    // A file that cannot be opened is reported once, unlike the forbidden byte above, which is
    // passed over silently.
    ASSERT_EQ(Env.Messages.Errors.size(), 1u);
    EXPECT_NE(Env.Messages.Errors[0].find("Cannot open file"), std::string::npos);
    EXPECT_EQ(D().Docs.size(), 1u);
}

TEST_F(DocProjectTest, AProjectThatCannotBeMadeMayBeIgnoredOneThatCannotBeWrittenMayNot) {
    ASSERT_TRUE(D().OpenFile(Env.WriteRtf("a.rtf")));
    const fs::path P = Env.Dir / "set.mvdp";
    // The contents "old" serve as a marker: each case must leave them in place, whatever
    // SaveToFile returns.
    WriteBytes(P, "old");
    fs::permissions(P, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct TCase {
        const char* What;
        bool ReadOnly;
        TMessageButton Answer;
        bool Result;
    } Cases[] = {
        {"a read-only file, Ignore", true, mbIgnore, true},
        {"a read-only file, Cancel", true, mbCancel, false},
        {"a failed write offers no Ignore", false, mbIgnore, false},
    };
    for (const TCase& C : Cases) {
        fs::permissions(P, fs::perms::owner_write,
                        C.ReadOnly ? fs::perm_options::remove : fs::perm_options::add);
        // Here the file is writable, so the failure has to be brought about in the write step
        // itself, as a full disk would.
        if (!C.ReadOnly) platform::SetSafeSaveTestFault(platform::TSafeSaveStep::Write, ENOSPC);
        Env.Messages.Clear();
        Env.Messages.ErrorAnswer = C.Answer;
        TDocProject Project;
        // A true result means that the caller may go on, not that the file was written: after
        // Ignore it still holds "old". In the last case Ignore is the prepared answer too, yet the
        // result stays false.
        EXPECT_EQ(Project.SaveToFile(P.string()), C.Result) << C.What;
        // The fault is cleared before the ASSERT below, which could leave the test early and carry
        // the fault into later ones.
        platform::ClearSafeSaveTestFaults();
        ASSERT_EQ(Env.Messages.Errors.size(), 1u) << C.What;
        EXPECT_NE(Env.Messages.Errors[0].find("Error writing file"), std::string::npos);
        EXPECT_EQ(test::ReadFileBytes(P), "old") << C.What;
    }
}

TEST_F(DocProjectTest, AnOldCodePageProjectOpensAndAMissingEntryLeavesTheOthers) {
    const std::string A = Env.WriteRtf("\xC3\xA9t\xC3\xA9.rtf"), B = Env.WriteRtf("b.rtf");
    const fs::path P = Env.Dir / "old.mvdp";
    // Written by an earlier version: the code page, a bare name, the missing entry first.
    WriteBytes(P, (Env.Dir / "gone.rtf").string() + "\r\n*\xE9t\xE9.rtf\r\n" + B);
    ASSERT_TRUE(D().OpenFile(P.string()));
    ASSERT_EQ(D().Docs.size(), 2u);
    EXPECT_EQ(D().Docs[0]->FileName, A);
    // The star is on the second line of the file, but the first entry did not open, so the active
    // document is at index 0. The active entry must follow its path, not its line number.
    EXPECT_EQ(D().ActiveDoc(), D().Docs[0].get());
    EXPECT_FALSE(Env.Messages.Texts.empty()); // the loader reported the missing one
}

TEST(DocProjectFileTest, AProjectMovedWithItsDocumentsIsFoundWhereItStandsNow) {
    const std::set<std::string> Disk = {
        "/media/u/STICK1/work/a.rtf", "/media/u/STICK1/work/sub/b.rtf",
        "/home/u/archive/proj/docs/c.rtf", "/home/u/here.rtf", "/home/u/archive/x.rtf"};
    // The search asks this function instead of the file system, so the cases can use mount points
    // that need not exist on the machine.
    auto Exists = [&](const std::string& P) { return Disk.count(P) > 0; };
    struct TCase {
        const char* What;
        std::vector<std::string> Paths;
        std::string ProjectFolder;
        bool Found;
        std::vector<std::string> Now;
    } Cases[] = {
        {"a disk mounted under another name, the project beside the documents",
         {"/media/u/STICK/work/a.rtf", "/media/u/STICK/work/sub/b.rtf"},
         "/media/u/STICK1/work/",
         true,
         {"/media/u/STICK1/work/a.rtf", "/media/u/STICK1/work/sub/b.rtf"}},
        {"a folder moved, the project in a sibling of the documents' folder",
         {"/home/u/proj/docs/c.rtf"},
         "/home/u/archive/proj/projects/",
         true,
         {"/home/u/archive/proj/docs/c.rtf"}},
        {"every entry is there", {"/home/u/here.rtf"}, "/elsewhere/", false, {}},
        {"one entry moved, one gone: nothing is replaced",
         {"/media/u/STICK/work/a.rtf", "/media/u/STICK/work/gone.rtf"},
         "/media/u/STICK1/work/",
         false,
         {}},
        {"a missing entry and one in place: the one in place must be found too",
         {"/home/u/here.rtf", "/old/x.rtf"},
         "/home/u/archive/",
         false,
         {}},
    };
    for (const TCase& C : Cases) {
        TMovedProjectRoot Moved;
        // Moved is used only after a true result; the cases that expect false stop here and need
        // no new paths.
        ASSERT_EQ(FindMovedProjectRoot(C.Paths, C.ProjectFolder, Exists, Moved), C.Found) << C.What;
        if (!C.Found) continue;
        std::vector<std::string> Now;
        for (const std::string& P : C.Paths)
            Now.push_back(ReplaceDrive(P, Moved));
        EXPECT_EQ(Now, C.Now) << C.What;
    }
    // "/a/b" is a prefix of "/a/bc/d" as text but not as a folder, so a plain comparison of
    // leading characters would wrongly give "/xc/d".
    EXPECT_EQ(ReplaceDrive("/a/bc/d", {"/a/b", "/x"}), "/a/bc/d"); // not under the old root
}

TEST_F(DocProjectTest, AProjectCopiedWithItsDocumentsOpensTheCopies) {
    // Written on the disk that was mounted as "old"; the disk is now mounted as "new".
    const std::string A = Env.WriteRtf("new/a.rtf"), B = Env.WriteRtf("new/sub/b.rtf", 2);
    // This folder is never created, so the entries cannot be opened under the paths written in the
    // project.
    const std::string Old = (Env.Dir / "old").string();
    const fs::path P = Env.Dir / "new" / "set.mvdp";
    WriteBytes(P, Old + "/a.rtf\r\n*" + Old + "/sub/b.rtf");
    ASSERT_TRUE(D().OpenFile(P.string()));
    ASSERT_EQ(D().Docs.size(), 2u);
    EXPECT_EQ(D().Docs[0]->FileName, A);
    EXPECT_EQ(D().Docs[1]->FileName, B);
    EXPECT_EQ(D().ActiveDoc(), D().Docs[1].get());
    EXPECT_TRUE(Env.Messages.Texts.empty());
}

} // namespace DocProjectTest
} // namespace mv
