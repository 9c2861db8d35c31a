#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <set>

#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"
#include "platform/base/SafeSave.h"
#include "tests/support/KillInOverwrite.h"
#include "tests/support/TestSupport.h"

namespace mv::platform {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Entries(const fs::path& Dir) {
    std::set<std::string> Names;
    for (const auto& E : fs::directory_iterator(Dir))
        Names.insert(E.path().filename().string());
    return Names;
}

TFileInfo Info(const fs::path& P) {
    TFileInfo I;
    EXPECT_TRUE(GetFileInfo(P.string(), I));
    return I;
}

struct FaultGuard {
    ~FaultGuard() { ClearSafeSaveTestFaults(); }
};

TEST(SafeSave, NewAndReplacedFilesKeepModeOwnerAndLeaveNothingBehind) {
    test::TempDir Dir;
    const fs::path File = Dir / "new.txt";
    const mode_t Mask = ::umask(022);
    EXPECT_EQ(SaveFileSafely(File.string(), "first", 0666), 0);
    EXPECT_EQ(Info(File).Mode, 0644u);
    // Reading the mask puts it back: the next new file gets the same mode.
    const fs::path Next = Dir / "next.txt";
    EXPECT_EQ(SaveFileSafely(Next.string(), "next", 0666), 0);
    EXPECT_EQ(Info(Next).Mode, 0644u);
    EXPECT_EQ(::umask(Mask), mode_t(022));
    fs::remove(Next);
    EXPECT_EQ(test::ReadFileBytes(File), "first");

    ASSERT_EQ(::chmod(File.c_str(), 0640), 0);
    const bool Root = ::geteuid() == 0;
    if (Root) {
        ASSERT_EQ(::chown(File.c_str(), 1234, 2345), 0);
    }
    EXPECT_EQ(SaveFileSafely(File.string(), "second, longer", 0600), 0);
    const TFileInfo After = Info(File);
    EXPECT_EQ(test::ReadFileBytes(File), "second, longer");
    EXPECT_EQ(After.Mode, 0640u);
    if (Root) {
        EXPECT_EQ(After.Owner, 1234u);
        EXPECT_EQ(After.Group, 2345u);
    }
    EXPECT_EQ(Entries(Dir.path()), std::set<std::string>{"new.txt"});
}

// Files whose other names or attributes a rename would lose are overwritten in place: the
// inode stays, every name sees the new bytes, a shorter text leaves no old bytes behind.
TEST(SafeSave, HardLinksAndAttributesAreKeptByAnInPlaceSave) {
    test::TempDir Dir;
    const fs::path File = Dir / "doc.rtf", Other = Dir / "other-name.rtf";
    test::WriteFileBytes(File, "the old and longer text");
    ASSERT_EQ(::link(File.c_str(), Other.c_str()), 0);
    const uint64_t Inode = Info(File).Inode;
    TSafeFile Save;
    ASSERT_EQ(Save.Open(File.string()), 0);
    EXPECT_TRUE(Save.InPlace());
    ASSERT_EQ(Save.Write("new text", 8), 0);
    ASSERT_EQ(Save.Commit(), 0);
    EXPECT_EQ(Info(File).Inode, Inode);
    EXPECT_EQ(test::ReadFileBytes(Other), "new text");
    EXPECT_EQ(Entries(Dir.path()), (std::set<std::string>{"doc.rtf", "other-name.rtf"}));

    const fs::path Tagged = Dir / "tagged.rtf";
    test::WriteFileBytes(Tagged, "old");
    if (::setxattr(Tagged.c_str(), "user.origin", "x", 1, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    ASSERT_EQ(SaveFileSafely(Tagged.string(), "new"), 0);
    char Value[4] = {};
    EXPECT_EQ(::getxattr(Tagged.c_str(), "user.origin", Value, sizeof Value), 1);
    EXPECT_EQ(test::ReadFileBytes(Tagged), "new");
}

// The security labels the system gives every file do not make a save overwrite in place: the
// file is replaced by a new one, which gets its own labels.
TEST(SafeSave, SecurityLabelsAloneDoNotKeepTheFileInPlace) {
    test::TempDir Dir;
    const fs::path File = Dir / "labelled.rtf";
    test::WriteFileBytes(File, "old");
    if (::setxattr(File.c_str(), "security.selinux", "x", 1, 0) != 0 ||
        ::setxattr(File.c_str(), "security.ima", "y", 1, 0) != 0)
        GTEST_SKIP() << "security labels can only be set by the administrator";
    const uint64_t Inode = Info(File).Inode;
    TSafeFile Save;
    ASSERT_EQ(Save.Open(File.string()), 0);
    EXPECT_FALSE(Save.InPlace());
    ASSERT_EQ(Save.Write("new", 3), 0);
    ASSERT_EQ(Save.Commit(), 0);
    EXPECT_NE(Info(File).Inode, Inode);
    EXPECT_EQ(test::ReadFileBytes(File), "new");
}

// An interrupted call earlier in the program leaves EINTR in errno; a save's writes that then
// succeed are not taken for interrupted ones (by rename and in place alike).
TEST(SafeSave, AnEarlierInterruptedCallDoesNotRepeatTheWrites) {
    test::TempDir Dir;
    const fs::path File = Dir / "doc.txt", Twin = Dir / "twin.txt";
    errno = EINTR;
    ASSERT_EQ(SaveFileSafely(File.string(), "by rename"), 0);
    EXPECT_EQ(test::ReadFileBytes(File), "by rename");
    ASSERT_EQ(::link(File.c_str(), Twin.c_str()), 0);
    errno = EINTR;
    ASSERT_EQ(SaveFileSafely(File.string(), "in place"), 0);
    EXPECT_EQ(test::ReadFileBytes(Twin), "in place");
}

TEST(SafeSave, LinksAreSavedThroughAndADanglingLinkCreatesItsTarget) {
    test::TempDir Dir;
    fs::create_directory(Dir / "real");
    test::WriteFileBytes(Dir / "real" / "a.txt", "old");
    // A relative chain: top -> mid -> real/a.txt.
    fs::create_symlink("real/a.txt", Dir / "mid");
    fs::create_symlink("mid", Dir / "top");
    EXPECT_EQ(SaveTargetOf((Dir / "top").string()), (Dir / "real/a.txt").string());
    ASSERT_EQ(SaveFileSafely((Dir / "top").string(), "new"), 0);
    EXPECT_TRUE(fs::is_symlink(Dir / "top"));
    EXPECT_TRUE(fs::is_symlink(Dir / "mid"));
    EXPECT_EQ(test::ReadFileBytes(Dir / "real" / "a.txt"), "new");

    fs::create_symlink("real/missing.txt", Dir / "dangling");
    ASSERT_EQ(SaveFileSafely((Dir / "dangling").string(), "made"), 0);
    EXPECT_TRUE(fs::is_symlink(Dir / "dangling"));
    EXPECT_EQ(test::ReadFileBytes(Dir / "real" / "missing.txt"), "made");

    // A loop of links ends without hanging and without writing anything.
    fs::create_symlink("loop2", Dir / "loop1");
    fs::create_symlink("loop1", Dir / "loop2");
    EXPECT_NE(SaveFileSafely((Dir / "loop1").string(), "x"), 0);
    EXPECT_TRUE(fs::is_symlink(Dir / "loop1"));
}

// A failure at any step leaves the old file whole and no temporary file behind; the error
// number says why.
TEST(SafeSave, AFailureAtAnyStepKeepsTheOldFile) {
    struct Case {
        TSafeSaveStep Step;
        int Error;
        bool HardLinked; // in place
    };
    const Case Cases[] = {
        {TSafeSaveStep::Create, EROFS, false},       {TSafeSaveStep::Create, EACCES, false},
        {TSafeSaveStep::Write, ENOSPC, false},       {TSafeSaveStep::Sync, EIO, false},
        {TSafeSaveStep::Replace, EXDEV, false},      {TSafeSaveStep::Write, ENOSPC, true},
        {TSafeSaveStep::InPlaceWrite, ENOSPC, true}, {TSafeSaveStep::Sync, EDQUOT, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(int(C.Step));
        test::TempDir Dir;
        const fs::path File = Dir / "keep.txt";
        test::WriteFileBytes(File, "the old text");
        std::set<std::string> Before{"keep.txt"};
        if (C.HardLinked) {
            ASSERT_EQ(::link(File.c_str(), (Dir / "twin").c_str()), 0);
            Before.insert("twin");
        }
        FaultGuard Guard;
        SetSafeSaveTestFault(C.Step, C.Error);
        EXPECT_EQ(SaveFileSafely(File.string(), std::string(100000, 'n')), C.Error);
        EXPECT_EQ(test::ReadFileBytes(File), "the old text");
        EXPECT_EQ(Entries(Dir.path()), Before);
    }
}

// A file we may write in a folder we may not is overwritten in place; the temporary files go to
// the temporary folder and none stays there.
TEST(SafeSave, AWritableFileInALockedFolderIsSavedInPlace) {
    test::TempDir Dir;
    const fs::path File = Dir / "keep.txt";
    test::WriteFileBytes(File, "the old text");
    const fs::path Temp = SystemTempFolder();
    const std::set<std::string> TempBefore = Entries(Temp);
    {
        FaultGuard Guard;
        SetSafeSaveTestFault(TSafeSaveStep::TempBeside, EACCES);
        EXPECT_EQ(SaveFileSafely(File.string(), "the new text, longer"), 0);
    }
    EXPECT_EQ(test::ReadFileBytes(File), "the new text, longer");
    EXPECT_EQ(Entries(Dir.path()), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(Entries(Temp), TempBefore);
    // A failure while overwriting still keeps the old text.
    {
        FaultGuard Guard;
        SetSafeSaveTestFault(TSafeSaveStep::TempBeside, EACCES);
        SetSafeSaveTestFault(TSafeSaveStep::InPlaceWrite, ENOSPC);
        EXPECT_EQ(SaveFileSafely(File.string(), "lost"), ENOSPC);
    }
    EXPECT_EQ(test::ReadFileBytes(File), "the new text, longer");
    // Any other failure to make the temporary file beside it is reported, the file untouched.
    {
        FaultGuard Guard;
        SetSafeSaveTestFault(TSafeSaveStep::TempBeside, ENOSPC);
        EXPECT_EQ(SaveFileSafely(File.string(), "lost"), ENOSPC);
    }
    EXPECT_EQ(test::ReadFileBytes(File), "the new text, longer");
    // A new file cannot be made there.
    {
        FaultGuard Guard;
        SetSafeSaveTestFault(TSafeSaveStep::TempBeside, EACCES);
        EXPECT_EQ(SaveFileSafely((Dir / "new.txt").string(), "x"), EACCES);
    }
    // The real case, where permissions bind (not for the superuser).
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(Dir.path().c_str(), 0555), 0);
        EXPECT_EQ(SaveFileSafely(File.string(), "third"), 0);
        ::chmod(Dir.path().c_str(), 0755);
        EXPECT_EQ(test::ReadFileBytes(File), "third");
    }
}

// A save killed halfway leaves its hidden temporary file: the next save of the same file
// removes it when no save holds it, however new; another file's, or a running save's, stays.
TEST(SafeSave, StaleTemporaryFilesOfTheSameFileGo) {
    test::TempDir Dir;
    const auto Old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    const std::string Names[] = {".doc.txt.a1b2c3", ".doc.txt.d4e5f6", ".other.txt.g7h8i9",
                                 ".doc.txt.j1k2l3"};
    for (const std::string& N : Names)
        test::WriteFileBytes(Dir / N, "half");
    fs::last_write_time(Dir / Names[0], Old);
    fs::last_write_time(Dir / Names[2], Old);
    fs::last_write_time(Dir / Names[3], Old);
    const int Busy = ::open((Dir / Names[3]).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(Busy, LOCK_EX), 0);
    ASSERT_EQ(SaveFileSafely((Dir / "doc.txt").string(), "whole"), 0);
    ::close(Busy);
    EXPECT_EQ(Entries(Dir.path()), (std::set<std::string>{"doc.txt", Names[2], Names[3]}));
}

// ---- Kills inside the overwrite window -----------------------------------------------------

// A file that is overwritten in place (it has a second name) and a kill halfway through: the
// file is torn, but the whole old text and the whole new text are kept in the user's state
// folder; the next open finds them and puts either back; a start keeps them and removes only
// what is certainly partial; the next save of the file finishes the interrupted one first.
TEST(SafeSave, AKillWhileOverwritingLeavesTheFileRecoverable) {
    test::TempDir Dir;
    const fs::path File = Dir / "doc.rtf", Other = Dir / "second-name.rtf";
    const std::string OldText = "{\\rtf1 the old text, which is the longer of the two\\par}";
    const std::string NewText = "{\\rtf1 the new text\\par}";
    const auto Reset = [&] {
        fs::remove(File);
        fs::remove(Other);
        test::WriteFileBytes(File, OldText);
        ASSERT_EQ(::link(File.c_str(), Other.c_str()), 0);
    };
    const std::string Journal = SaveJournalFolder();
    ASSERT_FALSE(Journal.empty());
    EXPECT_EQ(Info(Journal).Mode & 0777, 0700u);
    for (const bool UseNew : {false, true}) {
        SCOPED_TRACE(UseNew);
        Reset();
        ASSERT_TRUE(test::SaveAndKillInOverwrite(File.string(), NewText));
        const std::string Torn = test::ReadFileBytes(File);
        EXPECT_NE(Torn, OldText);
        EXPECT_NE(Torn, NewText);
        // Nothing of the save is left beside the user's file.
        EXPECT_EQ(Entries(Dir.path()), (std::set<std::string>{"doc.rtf", "second-name.rtf"}));
        // A start keeps what may be the only whole copy.
        EXPECT_EQ(CleanInterruptedSaves(), 1);
        TInterruptedSave Found;
        ASSERT_TRUE(FindInterruptedSave(Other.string(), Found));
        EXPECT_EQ(Found.Target, fs::canonical(File).string());
        EXPECT_EQ(test::ReadFileBytes(Found.OldCopy), OldText);
        EXPECT_EQ(test::ReadFileBytes(Found.NewCopy), NewText);
        ASSERT_EQ(ResolveInterruptedSave(Found, UseNew), 0);
        EXPECT_EQ(test::ReadFileBytes(Other), UseNew ? NewText : OldText);
        EXPECT_FALSE(FindInterruptedSave(File.string(), Found));
        EXPECT_TRUE(Entries(Journal).empty());
    }
    // A document larger than the copy buffer, killed halfway: its copies are found whole.
    {
        std::string BigOld, BigNew;
        for (int I = 0; I < 20000; ++I) {
            BigOld += "old line " + std::to_string(I) + "\n";
            BigNew += "new " + std::to_string(I * 7) + "\n";
        }
        fs::remove(File);
        fs::remove(Other);
        test::WriteFileBytes(File, BigOld);
        ASSERT_EQ(::link(File.c_str(), Other.c_str()), 0);
        ASSERT_TRUE(test::SaveAndKillInOverwrite(File.string(), BigNew));
        TInterruptedSave Found;
        ASSERT_TRUE(FindInterruptedSave(File.string(), Found));
        EXPECT_FALSE(Found.NewCopy.empty());
        ASSERT_EQ(ResolveInterruptedSave(Found, true), 0);
        EXPECT_EQ(test::ReadFileBytes(Other), BigNew);
        // Whole now: the next start finds nothing to keep.
        EXPECT_EQ(CleanInterruptedSaves(), 0);
        EXPECT_TRUE(Entries(Journal).empty());
    }
    // Killed again; the next save of the file finishes the interrupted one, then writes.
    Reset();
    ASSERT_TRUE(test::SaveAndKillInOverwrite(File.string(), NewText));
    EXPECT_EQ(SaveFileSafely(File.string(), "third"), 0);
    EXPECT_EQ(test::ReadFileBytes(Other), "third");
    EXPECT_TRUE(Entries(Journal).empty());
    // A finished overwrite whose record a kill left, and a save by rename killed before its
    // rename: a start forgets the first and removes the second's hidden file.
    {
        TSafeFile Save;
        ASSERT_EQ(Save.Open((Dir / "plain.txt").string()), 0);
        ASSERT_EQ(Save.Write("partial", 7), 0);
        const std::string Temp = Save.TempName();
        EXPECT_EQ(CleanInterruptedSaves(), 0); // a running save keeps its file
        EXPECT_TRUE(fs::exists(Temp));
    }
    EXPECT_TRUE(Entries(Journal).empty());
}

// A file nobody may write (mode 0444) gets the read-only answer for every user, the
// administrator too, whom the system's own permission check lets write anything; the file
// stays as it was.
TEST(SafeSave, AFileWithoutWritePermissionIsReadOnlyForEveryone) {
    test::TempDir Dir;
    const fs::path File = Dir / "locked.rtf";
    test::WriteFileBytes(File, "kept");
    ASSERT_EQ(::chmod(File.c_str(), 0444), 0);
    EXPECT_EQ(SaveFileSafely(File.string(), "lost"), EROFS);
    EXPECT_EQ(test::ReadFileBytes(File), "kept");
    EXPECT_EQ(Info(File).Mode & 0777, 0444u);
    ::chmod(File.c_str(), 0644);
}

TEST(SafeSave, FoldersAndOverlongNames) {
    test::TempDir Dir;
    fs::create_directory(Dir / "folder");
    EXPECT_EQ(SaveFileSafely((Dir / "folder").string(), "x"), EISDIR);
    EXPECT_TRUE(fs::is_directory(Dir / "folder"));
    // A name of 255 bytes: the temporary name beside it is shortened, not refused.
    const std::string Long(255, 'n');
    EXPECT_EQ(SaveFileSafely((Dir / Long).string(), "long"), 0);
    EXPECT_EQ(test::ReadFileBytes(Dir / Long), "long");
    EXPECT_EQ(SaveFileSafely((Dir / (Long + "n")).string(), "x"), ENAMETOOLONG);
    // A multi-byte character is never cut in two.
    EXPECT_EQ(SafeSaveTempPrefix(std::string(246, 'a') + "\xC3\xA4" + "b"),
              "." + std::string(246, 'a') + ".");
}

TEST(SafeSave, ReasonsOfWriteFailures) {
    const std::pair<int, std::string> Cases[] = {
        {0, ""},
        {ENOSPC, "The disk is full."},
        {EDQUOT, "The disk is full."},
        {EROFS, "The file or the disk is read-only."},
        {EACCES, "You have no permission to write there."},
        {EISDIR, "The name belongs to a folder."},
    };
    for (const auto& [Error, Text] : Cases)
        EXPECT_EQ(WriteFailureReason(Error), Text) << Error;
}

} // namespace
} // namespace mv::platform
