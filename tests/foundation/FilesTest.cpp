// The private temporary folder and its names, the clean-up at exit, sizes and paths as
// text, command-line switches, the file search and starting the queued program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>

#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/SysFuncs.h"
#include "platform/base/FileHandles.h"
#include "platform/base/FileSystem.h"
#include "platform/system/Process.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// Points the system temporary folder at a fresh folder for one test.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        // The value is copied at once, because the pointer from getenv may become invalid when the
        // environment is changed.
        saved = old ? old : "";
        setenv("TMPDIR", sys.path().c_str(), 1);
        // Without a session runtime folder, so that the folder is the one under TMPDIR.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime = runtime ? runtime : "";
        unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        setenv("TMPDIR", saved.c_str(), 1);
        // An empty text stands for a variable that was not set, so in that case it stays unset.
        if (!savedRuntime.empty()) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    }
    // The place expected below TMPDIR carries the effective user id, which keeps users apart.
    // There is no slash at the end, whereas GetTempFolder returns one, so comparisons add it.
    std::string Shared() const {
        return (sys / ("mervolin-" + std::to_string(geteuid()))).string();
    }
    test::TempDir sys;
    std::string saved, savedRuntime;
};

TEST_F(TempFolderTest, PrivateFolderAndUnpredictableExclusiveNames) {
    std::string folder;
    GetTempFolder(folder);
    EXPECT_EQ(folder, Shared() + "/");
    struct stat st;
    // lstat does not follow links, so a link to a folder would fail the directory check below.
    ASSERT_EQ(lstat(Shared().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A set keeps equal names once, so any repetition among the 20 would show in its size.
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        std::string name;
        GetUniqueTempFileName(".rtf", name);
        ASSERT_FALSE(name.empty());
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(name.rfind(folder + "~Vuz", 0), 0u);
        EXPECT_EQ(name.substr(name.size() - 4), ".rtf");
        EXPECT_EQ(name.size(), folder.size() + 4 + 16 + 4) << "16 random hexadecimal digits";
        ASSERT_EQ(lstat(name.c_str(), &st), 0) << "the name is reserved by creating the file";
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
    std::string visible;
    GetUniqueVisibleTempFileName(".txt", visible);
    // The visible variant lacks the leading tilde.
    EXPECT_EQ(visible.rfind(folder + "Vuz", 0), 0u);
    EXPECT_EQ(GetTempFileNameOfKind(3).substr(GetTempFileNameOfKind(3).size() - 4), ".bmp");

    std::string sub;
    CreateTempSubfolder(sub);
    ASSERT_EQ(lstat(sub.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFolderTest, ForeignOrLinkedFolderIsNotUsed) {
    test::TempDir elsewhere;
    // The expected place is taken by a link to another folder, so GetTempFolder has to answer with
    // a different one.
    fs::create_directory_symlink(elsewhere.path(), Shared());
    std::string folder;
    GetTempFolder(folder);
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder, Shared() + "/");
    // The returned text ends in a slash, so parent_path yields the folder itself and not the one
    // above it.
    EXPECT_FALSE(fs::is_symlink(fs::path(folder).parent_path()));
    std::string name;
    GetUniqueTempFileName(".tmp", name);
    EXPECT_TRUE(fs::is_empty(elsewhere.path())) << "nothing is created through the link";
    // Removing a link leaves its target alone and frees the place for the real folder made next.
    fs::remove(Shared());

    // A folder of ours that others could enter is closed first.
    fs::create_directory(Shared());
    // The mode of a new folder depends on the umask, so it is opened to everyone explicitly.
    chmod(Shared().c_str(), 0777);
    // The same process asked before and got a substitute; now that the usual place can be used, it
    // must be returned again.
    GetTempFolder(folder);
    EXPECT_EQ(folder, Shared() + "/");
    struct stat st;
    ASSERT_EQ(stat(Shared().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFolderTest, DeleteTempFilesWipesOnlyOurEntriesAndFollowsNoLinks) {
    std::string folder;
    GetTempFolder(folder);
    std::string file, sub;
    GetUniqueTempFileName(".rtf", file);
    CreateTempSubfolder(sub);
    // A file inside shows that the subfolder is removed together with its contents.
    WriteFileBytes(fs::path(sub) / "inner.txt", "x");
    test::TempDir outside;
    WriteFileBytes(outside / "keep.txt", "keep");
    // The link bears the prefix of our names, so it has to go, while the file it points to must
    // stay.
    fs::create_symlink(outside / "keep.txt", folder + "~VuzLink");
    WriteFileBytes(folder + "other.txt", "other");
    // This name has no such prefix either; it is deleted only because it is registered as the
    // downloaded setup file below.
    WriteFileBytes(folder + "setup.bin", "setup");

    bool otherRuns = true;
    // The hook captures the variable by reference, so changing it later changes the answer without
    // setting a new hook.
    test::SetFoundationHook(&TFoundationHooks::OtherInstanceRunning, [&] { return otherRuns; });
    SetDownloadedSetupFileName("setup.bin");
    DeleteTemporaryFiles();
    EXPECT_TRUE(fs::exists(file)) << "another instance may still use them";

    otherRuns = false;
    DeleteTemporaryFiles();
    // The hook refers to a local variable and must be gone before the test returns; the setup name
    // is reset for the same reason of not reaching later tests.
    test::SetFoundationHook(&TFoundationHooks::OtherInstanceRunning, nullptr);
    SetDownloadedSetupFileName("");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(sub));
    // symlink_status looks at the link itself, so a link left behind would be noticed whatever its
    // target is.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "~VuzLink")));
    EXPECT_FALSE(fs::exists(folder + "setup.bin"));
    EXPECT_TRUE(fs::exists(folder + "other.txt"));
    EXPECT_EQ(ReadFileBytes(outside / "keep.txt"), "keep");

    // Asking about a name must leave no file behind. A name already present is accepted, but one
    // that leads out of the folder is not.
    EXPECT_TRUE(IsValidNewFileName("probe.tmp"));
    EXPECT_FALSE(fs::exists(folder + "probe.tmp"));
    EXPECT_TRUE(IsValidNewFileName("other.txt"));
    EXPECT_FALSE(IsValidNewFileName("../escape.tmp"));
}

// Two instances of different sessions cannot see each other, so they must not share the
// folder: with a session runtime folder the temporary folder lies there, as the instance
// channel does.
TEST_F(TempFolderTest, FolderOfTheSessionWhenItHasOne) {
    test::TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    std::string folder;
    GetTempFolder(folder);
    // TearDown restores this variable only if it was set before the test, so a value left here
    // could reach later tests.
    unsetenv("XDG_RUNTIME_DIR");
    // Below the session folder the name carries no user id.
    EXPECT_EQ(folder, (runtime / "mervolin-temp").string() + "/");
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The clean-up at exit leaves what may be another run's work: a locked file (an instance
// holds its safe copies locked), a safe copy this instance did not make, and one it kept for
// the next start; its own safe copies and other temporary files go.
TEST_F(TempFolderTest, DeleteTempFilesLeavesLockedFilesAndOthersSafeCopies) {
    std::string folder;
    GetTempFolder(folder);
    // Two files of the same kind are made on purpose: kept is handed to KeepTempFile and must
    // survive, own is not and must go.
    const std::string own = GetTempFileNameOfKind(1), kept = GetTempFileNameOfKind(1),
                      other = GetTempFileNameOfKind(0);
    KeepTempFile(kept);
    // Both names match our pattern but were written directly, so this instance does not know them
    // as its own; one is spared as an unknown safe copy, the other for its lock.
    const std::string foreign = folder + "~Vuz123456.aad", locked = folder + "~Vuz777.tmp";
    WriteFileBytes(foreign, "another run's work");
    WriteFileBytes(locked, "in use");
    platform::TOpenFileResult result;
    // The handle has to stay open across the clean-up, because closing it would give up the lock.
    const int holder = platform::OpenSharedFile(locked, true, result);
    ASSERT_GE(holder, 0);
    DeleteTemporaryFiles();
    EXPECT_FALSE(fs::exists(own));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(ReadFileBytes(foreign), "another run's work");
    EXPECT_EQ(ReadFileBytes(locked), "in use");
    platform::CloseFileHandle(holder);
}

// Hidden files that a killed save left: removed at start when unlocked and older than a
// minute; a save running now (locked) or one just begun stays. Working folders likewise.
TEST_F(TempFolderTest, StaleSaveFilesAreRemovedAtStart) {
    std::string folder;
    GetTempFolder(folder);
    // Two minutes lies clearly beyond the limit of one minute.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    // The first three are hidden save files with a leading dot. The last has none, so it must stay
    // although it is old and unlocked.
    const std::string stale = folder + ".~Vuz1.aad.a1B2c3", fresh = folder + ".~Vuz2.aad.d4E5f6",
                      busy = folder + ".~Vuz3.aad.g7H8i9", copy = folder + "~Vuz4.aad";
    for (const std::string& f : {stale, fresh, busy, copy})
        WriteFileBytes(f, "x");
    // The fresh file is left out and keeps the time of its creation a moment ago.
    for (const std::string& f : {stale, busy, copy})
        fs::last_write_time(f, old);
    platform::TOpenFileResult result;
    // This file is as old as the stale one, so only the lock can keep it.
    const int holder = platform::OpenSharedFile(busy, true, result);
    ASSERT_GE(holder, 0);
    // A killed run's working folder (a DOCX save's unpacked parts) goes; one this run holds
    // stays until it wipes it.
    const std::string left = folder + "~Vuz0123456789abcdef";
    fs::create_directories(left + "/word");
    WriteFileBytes(left + "/word/document.xml", "<w:document/>");
    std::string mine;
    CreateTempSubfolder(mine);
    ASSERT_FALSE(mine.empty());
    // Counted are the stale save file and the abandoned working folder; the folder counts once,
    // whatever it contains.
    EXPECT_EQ(RemoveStaleTempFiles(), 2);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(mine));
    WipeFolder(mine);
    EXPECT_FALSE(fs::exists(mine));
    platform::CloseFileHandle(holder);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(busy));
    EXPECT_TRUE(fs::exists(copy));
}

TEST(FilesTest, FormatByteSize) {
    // Sizes are divided by 1024 and rounded, with a space between thousands: 65535 / 1024 is just
    // under 64 and gives "64 KB", and 3000000 / 1024 = 2929.7 gives "2 930 KB". The pair 65534 and
    // 65535 marks the step from bytes to KB.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {65534, "65 534 bytes"},
        {65535, "64 KB"},
        {2097152, "2 MB"},
        {3000000, "2 930 KB"},
        {16777215, "16.00 MB"},
        {5368709120LL, "5 120.00 MB"},
    };
    for (const auto& [size, text] : cases) {
        std::string s;
        FormatByteSize(size, s);
        EXPECT_EQ(s, text) << size;
    }
}

TEST(FilesTest, FileSizesAreSixtyFourBit) {
    test::TempDir dir;
    const std::string name = (dir / "big.bin").string();
    int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // 5 << 30 is 5368709120, more than 32 bits can hold.
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0); // sparse: takes no room
    close(fd);
    EXPECT_EQ(GetFileSizeByName(name), 5LL << 30);
    // A missing file gives -1, which keeps it apart from an empty one of size 0.
    EXPECT_EQ(GetFileSizeByName((dir / "none").string()), -1);
}

TEST(FilesTest, MinimizePathText) {
    // Each character is one unit wide, so the limits below are plain character counts.
    auto width = [](std::string_view s) { return int32_t(s.size()); };
    std::string t;
    MinimizePathText("/home/u/short.rtf", width, 100, t, true);
    EXPECT_EQ(t, "/home/u/short.rtf");
    MinimizePathText("/home/u/short.rtf", width, 100, t, false);
    EXPECT_EQ(t, "short.rtf");
    // Whole folders in the middle give way to "...". The result has 24 characters; keeping
    // "letters/" as well would make 32, over the limit of 30.
    MinimizePathText("/home/user/projects/letters/2024/offer.rtf", width, 30, t, true);
    EXPECT_EQ(t, "/home/.../2024/offer.rtf");
    // Here the file name alone exceeds the limit, so it loses its beginning and keeps its end with
    // the extension. The check grants three characters beyond the width.
    MinimizePathText("/home/user/a_very_long_document_name.rtf", width, 20, t, true);
    EXPECT_LE(t.size(), 20u + 3);
    EXPECT_EQ(t.rfind("/.../...", 0), 0u);
    EXPECT_EQ(t.substr(t.size() - 8), "name.rtf");
    // A width of 0 sets no limit (the document windows' titles).
    MinimizePathText("/home/user/a_very_long_document_name.rtf", width, 0, t, false);
    EXPECT_EQ(t, "a_very_long_document_name.rtf");
    MinimizePathText("/home/user/a_very_long_document_name.rtf", width, 0, t, true);
    EXPECT_EQ(t, "/home/user/a_very_long_document_name.rtf");
}

TEST(FilesTest, MenuCaptions) {
    std::string r;
    // A caption of a lone dash commonly means a separator line, and the added space keeps it a
    // normal item.
    EscapeMenuCaption("-", r);
    EXPECT_EQ(r, "- ");
    EscapeMenuCaption("R&D", r);
    EXPECT_EQ(r, "R&&D");
    // A single ampersand only marks the access key and disappears, a doubled one stands for
    // itself, and the shortcut behind the tab moves into brackets.
    MenuCaptionToText("&Save && close\tCtrl+S", r);
    EXPECT_EQ(r, "Save & close (Ctrl+S)");
}

TEST(FilesTest, CommandLineSwitches) {
    // Long and short names give the same index, with either a slash or a dash in front.
    EXPECT_EQ(CommandLineSwitchIndex("/PRINTTO"), CommandLineSwitchIndex("-pt"));
    EXPECT_EQ(CommandLineSwitchIndex("-pt"), swPrintTo);
    EXPECT_EQ(CommandLineSwitchIndex("-ui"), swUninstall);
    // 255 is the answer for an unknown switch.
    EXPECT_EQ(CommandLineSwitchIndex("-bogus"), 255);

    test::TempDir dir;
    const std::string ini = (dir / "x.ini").string();
    // Positions count from 1 with the document first, so "-st" is number 4. The path after "/SFN"
    // contains a detour through "..", which must be resolved in the value returned.
    SetCommandLineParams({"doc.rtf", "/SFN", ini + "/../x.ini", "-st", "-sn"});
    EXPECT_TRUE(HasCommandLineSwitch(swSystemTray));
    EXPECT_FALSE(HasCommandLineSwitch(swPrint));
    // The search goes by the text as given: the long name is not found, giving 0, although
    // HasCommandLineSwitch recognizes the short form.
    EXPECT_EQ(FindCommandLineSwitch("SystemTray"), 0);
    EXPECT_EQ(FindCommandLineSwitch("st"), 4);
    std::string v;
    GetCommandLineSwitchValue(swSettingsFileName, "def", v);
    // Cutting the 5 characters of "x.ini" leaves the folder with its slash, so the expected value
    // is the plain path without the detour.
    EXPECT_EQ(v, (dir / "x.ini").string().substr(0, ini.size() - 5) + "x.ini");
    GetCommandLineSwitchValue(swSessionName, "def", v);
    EXPECT_EQ(v, "def") << "a switch given last has no value";
    // The parameters are shared by the whole process and are cleared for the tests that follow.
    SetCommandLineParams({});
}

TEST(FilesTest, SearchMatchesExtensionsExactlyAndReportsLinks) {
    test::TempDir dir;
    WriteFileBytes(dir / "a.doc", "1");
    WriteFileBytes(dir / "b.docx", "22");
    WriteFileBytes(dir / ".hidden.doc", "3");
    fs::create_directory(dir / "sub.doc");
    fs::create_directory_symlink(dir / "sub.doc", dir / "link.doc");
    // Collects name and attributes of every match; a search succeeds with 0, and SearchClose is
    // called even when nothing was found.
    auto find = [&](const std::string& mask, int32_t attr) {
        std::map<std::string, int32_t> found;
        TSearchRec rec;
        if (SearchFirst((dir / mask).string(), attr, rec) == 0) {
            do
                found[rec.Name] = rec.Attr;
            while (SearchNext(rec) == 0);
        }
        SearchClose(rec);
        return found;
    };
    // With no attributes asked for, the hidden file and the folder are left out, and "b.docx" does
    // not match the shorter extension. That leaves "a.doc" and the link.
    auto docs = find("*.doc", 0);
    EXPECT_EQ(docs.size(), 2u);
    EXPECT_TRUE(docs.count("a.doc"));
    EXPECT_EQ(docs["link.doc"], faSymLink) << "a link is never a folder";
    EXPECT_EQ(find("*.*", 0).size(), 3u);
    auto all = find("*.*", faAnyFile);
    // The hidden file and the folder join the three from before; entries for "." and ".." would
    // raise the count.
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(all["sub.doc"] & faDirectory, faDirectory);
    EXPECT_EQ(all[".hidden.doc"] & faHidden, faHidden);
    EXPECT_EQ(find("*.DOC", 0).size(), 2u) << "without regard to case";
}

TEST(FilesTest, ActivityTimeWorksAcrossTheTickWrap) {
    // The counter passes zero between the two times. Unsigned subtraction still gives the true
    // distance: 0x100 - 0xFFFFFF00 wraps to 0x200, so a limit of 0x200 is reached and 0x201 is
    // not.
    LastActivityTickAt(0xFFFFFF00u);
    EXPECT_TRUE(TimeSinceActivityAtLeastAt(0x200, 0x100u));
    EXPECT_FALSE(TimeSinceActivityAtLeastAt(0x201, 0x100u));
}

TEST(FilesTest, QueuedProgramGetsItsArgumentsUnchanged) {
    // Requests are recorded instead of started, so nothing really runs, not even the elevated
    // relaunch below.
    platform::TRecordingLauncher launcher;
    platform::TScopedProcessLauncher scoped(&launcher);
    // With nothing queued the call fails and must record no request, which the count of 1 further
    // down confirms.
    EXPECT_FALSE(RunQueuedProgram());
    // A shell would split or expand these arguments, so finding them unchanged shows that the
    // program is started from an argument list.
    SetQueuedProgram("/opt/setup dir/setup", {"--lang", "a b; rm -rf ~", "$(x)"});
    EXPECT_TRUE(RunQueuedProgram());
    ClearQueuedProgram();
    ASSERT_EQ(launcher.Requests.size(), 1u);
    EXPECT_EQ(launcher.Requests[0].Argv, (std::vector<std::string>{"/opt/setup dir/setup", "--lang",
                                                                   "a b; rm -rf ~", "$(x)"}));

    SetRelaunchParameters({"-ui", "x"});
    EXPECT_TRUE(RelaunchElevated());
    ASSERT_EQ(launcher.Requests.size(), 2u);
    // The relaunch goes through pkexec, which comes first, with our own parameters at the end.
    EXPECT_EQ(launcher.Requests[1].Argv[0], "pkexec");
    EXPECT_EQ(launcher.Requests[1].Argv.back(), "x");
}

TEST(FilesTest, DatesAndDriveTypes) {
    // Times count in days, so 1.5 is one day of 86400 seconds plus half a day of 43200.
    EXPECT_EQ(DateTimeToSeconds(1.5), 86400 + 43200);
    test::TempDir dir;
    WriteFileBytes(dir / "f", "x");
    const TDateTime t = GetFileModifiedTime((dir / "f").string());
    // The tolerance is five seconds, expressed as a fraction of a day.
    EXPECT_NEAR(t, NowDateTime(), 5.0 / 86400);
    // File times come in steps of two seconds, so the seconds are even.
    EXPECT_EQ(DecodeDateTimeParts(t).Second % 2, 0);
    EXPECT_EQ(DriveTypeOfMount("nfs4", "/net", false), DRIVE_REMOTE);
    EXPECT_EQ(DriveTypeOfMount("vfat", "/media/me/STICK", false), DRIVE_REMOVABLE);
    // The last argument alone makes the difference here: the same file system and path without it
    // count as fixed two lines below.
    EXPECT_EQ(DriveTypeOfMount("ext4", "/", true), DRIVE_REMOVABLE);
    EXPECT_EQ(DriveTypeOfMount("iso9660", "/mnt/cd", false), DRIVE_CDROM);
    EXPECT_EQ(DriveTypeOfMount("ext4", "/", false), DRIVE_FIXED);
    EXPECT_NE(GetDriveTypeOf("/"), DRIVE_NO_ROOT_DIR);
    // A chroot's mount table may list no "/": an existing path on no listed mount is fixed.
    const std::string chroot = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                               "23 1 0:5 / /tmp/other rw - tmpfs tmpfs rw\n";
    struct Case {
        std::string Path;
        TDriveType Type;
    };
    const Case cases[] = {{"/", DRIVE_FIXED},
                          {dir.path().string(), DRIVE_FIXED},
                          {(dir / "missing" / "deeper").string(), DRIVE_NO_ROOT_DIR},
                          {"/proc/self", DRIVE_FIXED},
                          {"/tmp/other/x", DRIVE_RAMDISK}};
    for (const Case& c : cases) {
        // Reading uses the stream up, so each case gets a new one.
        std::istringstream table(chroot);
        EXPECT_EQ(DriveTypeInMountTable(table, c.Path), c.Type) << c.Path;
    }
}

} // namespace
} // namespace mv
