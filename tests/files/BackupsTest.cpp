#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "files/Backups.h"
#include "files/Hooks.h"
#include "foundation/Backups.h"
#include "foundation/Options.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

constexpr int64_t MB = int64_t(1) << 20;

class TBackupHost : public TSaveHost {
public:
    int OptionsOpened = 0;
    void OpenBackupOptions() override { ++OptionsOpened; }
};

class BackupsTest : public test::LoadTest {
protected:
    TBackupHost Host;
    std::string Backup;       // the backup folder
    std::string Docs, Others; // two folders of documents
    int64_t Now = 0;

    void SetUp() override {
        LoadTest::SetUp();
        SavedLoadSave = Options.LoadSave;
        SavedFolder = Options.BackupFolder;
        Backup = (Dir / "Backup").string();
        Docs = (Dir / "docs").string();
        Others = (Dir / "others").string();
        fs::create_directories(Docs);
        fs::create_directories(Others);
        Options.BackupFolder = Backup;
        Options.LoadSave.CreateBackup = true;
        Options.LoadSave.Backup_MaxFiles = 4; // 6 backups
        Options.LoadSave.Backup_SepFolders = false;
        Options.LoadSave.Backup_MinDiff = 2; // 5 minutes
        Options.LoadSave.Backup_MaxAmount = 10;
        OldHooks = FilesHooks();
        TFilesHooks H = OldHooks;
        H.Save = &Host;
        SetFilesHooks(H);
        Now = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
        Now -= Now % 60; // stamps count minutes
    }
    void TearDown() override {
        SetFilesHooks(OldHooks);
        Options.LoadSave = SavedLoadSave;
        Options.BackupFolder = SavedFolder;
        LoadTest::TearDown();
    }

    static void SetTime(const std::string& Path, int64_t Seconds) {
        fs::last_write_time(Path, fs::file_time_type::clock::from_sys(
                                      std::chrono::sys_seconds(std::chrono::seconds(Seconds))));
    }
    // A file of Size bytes (sparse beyond the text) last written at Seconds.
    static std::string MakeFile(const std::string& Path, int64_t Seconds, int64_t Size = 0,
                                const std::string& Text = "text") {
        fs::create_directories(fs::path(Path).parent_path());
        SaveStringToFile(Path, Text);
        if (Size > 0) fs::resize_file(Path, uintmax_t(Size));
        SetTime(Path, Seconds);
        return Path;
    }
    // A backup of the document Document as if made from a file last written MinutesAgo.
    std::string AddBackup(const std::string& Document, int64_t MinutesAgo, bool Subfolder = false,
                          int64_t Size = 0) {
        const std::string Key = BackupDocumentKeyName(Document);
        const std::string Stamp = (Dir / "stamp-source").string();
        MakeFile(Stamp, Now - MinutesAgo * 60);
        const std::string Folder = Subfolder ? Backup + "/" + Key : Backup;
        return MakeFile(Folder + "/" + MakeBackupFileName(Key, Stamp), Now - MinutesAgo * 60, Size);
    }
    // The stamp in a backup's name.
    static std::string NameStamp(const std::string& File) {
        const std::string Stem = fs::path(File).stem().string();
        return Stem.substr(Stem.size() - BackupStampLength);
    }
    // The backups of a document (any folder below the backup folder).
    std::vector<std::string> BackupsOf(const std::string& Document) {
        std::vector<std::string> Files, Own;
        ListBackupFiles(Backup, Files);
        for (const std::string& F : Files)
            if (SameTextIgnoreCase(StripBackupTimeStamp(F), BackupDocumentKeyName(Document)))
                Own.push_back(F);
        return Own;
    }

private:
    TLoadSaveOptions SavedLoadSave;
    std::string SavedFolder;
    TFilesHooks OldHooks;
};

// Count, age and folder rules in one table. The document is docs/Letter.rtf, last written
// now; "other" is a document of another name with five backups; "twin" is others/Letter.rtf.
TEST_F(BackupsTest, LimitsByCountAndAge) {
    struct TCase {
        const char* Name;
        int32_t MaxFilesIndex;
        bool SepFolders;
        std::vector<int64_t> OwnAgo; // minutes ago of the document's existing backups
        std::vector<int64_t> TwinAgo;
        bool Forced;
        size_t Own, Other, Twin; // backups afterwards
        bool NewMade;
        bool InSubfolder;
    };
    const TCase Cases[] = {
        {"newest backup younger than the interval: none made",
         4,
         false,
         {30, 2},
         {},
         false,
         2,
         5,
         0,
         false,
         false},
        {"forced ignores the interval", 4, false, {30, 2}, {}, true, 3, 5, 0, true, false},
        {"interval passed: one more", 4, false, {30, 10}, {}, false, 3, 5, 0, true, false},
        {"three kept: own group makes room, other group cut to three",
         2,
         false,
         {30, 20, 10},
         {},
         false,
         3,
         3,
         0,
         true,
         false},
        {"unlimited prunes nothing", 9, false, {30, 20, 10}, {}, false, 4, 5, 0, true, false},
        {"same name in another folder is another document",
         0,
         false,
         {30},
         {1},
         false,
         1,
         1,
         1,
         true,
         false},
        {"separate folders with one backup: the backup folder itself",
         0,
         true,
         {},
         {},
         false,
         1,
         1,
         0,
         true,
         false},
        {"separate folders: a subfolder per document", 2, true, {}, {}, false, 1, 3, 0, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(Backup);
        Options.LoadSave.Backup_MaxFiles = C.MaxFilesIndex;
        Options.LoadSave.Backup_SepFolders = C.SepFolders;
        const std::string Doc = MakeFile(Docs + "/Letter.rtf", Now, 0, "current");
        const std::string Other = Docs + "/Other.rtf";
        const std::string Twin = Others + "/Letter.rtf";
        for (int64_t Ago : {50, 40, 30, 20, 10})
            AddBackup(Other, Ago);
        for (int64_t Ago : C.OwnAgo)
            AddBackup(Doc, Ago);
        for (int64_t Ago : C.TwinAgo)
            AddBackup(Twin, Ago);
        const std::vector<std::string> Before = BackupsOf(Doc);

        TDoc D(true);
        EXPECT_TRUE(MakeBackup(D, Doc, Doc, C.Forced));

        const std::vector<std::string> After = BackupsOf(Doc);
        EXPECT_EQ(After.size(), C.Own);
        EXPECT_EQ(BackupsOf(Other).size(), C.Other);
        EXPECT_EQ(BackupsOf(Twin).size(), C.Twin);
        const std::string Made =
            (C.InSubfolder ? Backup + "/" + BackupDocumentKeyName(Doc) : Backup) + "/" +
            MakeBackupFileName(BackupDocumentKeyName(Doc), Doc);
        EXPECT_EQ(fs::exists(Made), C.NewMade);
        if (C.NewMade) {
            EXPECT_EQ(test::ReadFileBytes(Made), "current");
            // The backup keeps the source's time: the interval rule reads it.
            EXPECT_EQ(fs::last_write_time(Made), fs::last_write_time(Doc));
            // The oldest were the ones removed.
            for (const std::string& F : Before) {
                if (std::find(After.begin(), After.end(), F) != After.end()) continue;
                for (const std::string& Kept : After)
                    EXPECT_LT(NameStamp(F), NameStamp(Kept));
            }
        }
    }
}

// Names that differ only in letter case in one folder are one document: its backups share a
// group (and, with separate folders, the subfolder made first).
TEST_F(BackupsTest, LetterCaseInOneFolderSharesTheGroup) {
    Options.LoadSave.Backup_MaxFiles = 1; // 2 backups
    Options.LoadSave.Backup_SepFolders = true;
    AddBackup(Docs + "/Letter.rtf", 30, true);
    AddBackup(Docs + "/Letter.rtf", 20, true);
    const std::string Doc = MakeFile(Docs + "/LETTER.rtf", Now);
    TDoc D(true);
    EXPECT_TRUE(MakeBackup(D, Doc, Doc));
    const std::vector<std::string> All = BackupsOf(Doc);
    ASSERT_EQ(All.size(), 2u);
    for (const std::string& F : All)
        EXPECT_EQ(fs::path(F).parent_path().filename().string(),
                  BackupDocumentKeyName(Docs + "/Letter.rtf"));
    EXPECT_EQ(BackupsOf(Docs + "/letter.RTF").size(), 2u);
}

TEST_F(BackupsTest, KeyNames) {
    EXPECT_EQ(BackupDocumentKeyName("Mervolin Didido Vori.rtf"), "Mervolin Didido Vori.rtf");
    const std::string A = BackupDocumentKeyName("/home/u/docs/Letter.rtf");
    EXPECT_EQ(A.substr(0, 8), "Letter [");
    EXPECT_EQ(A.substr(A.size() - 5), "].rtf");
    EXPECT_EQ(A, BackupDocumentKeyName("/home/u/docs/./Letter.rtf"));
    EXPECT_NE(A, BackupDocumentKeyName("/home/u/other/Letter.rtf"));
    EXPECT_EQ(BackupDocumentKeyName("/home/u/docs/Notes").substr(0, 7), "Notes [");
}

// The size limit: Yes wipes the oldest backups of any document until the new one fits; No
// raises the limit step by step; Cancel opens the backup options and refuses.
TEST_F(BackupsTest, SizeLimitQuestion) {
    struct TCase {
        const char* Name;
        TMessageButton Answer;
        int64_t SourceMB;
        std::vector<int64_t> OtherMB; // backups of another document, oldest first
        bool Result;
        int32_t Limit;     // "Backup_MaxAmount" afterwards
        size_t OthersLeft; // of the other document's backups
        int OptionsOpened;
    };
    const TCase Cases[] = {
        {"No: 10 MB and 30 MB needed gives 35", mbNo, 10, {20}, true, 35, 1, 0},
        {"Yes: the oldest go until the source fits", mbYes, 4, {4, 4}, true, 10, 1, 0},
        {"Cancel: the options open and the save stops", mbCancel, 4, {4, 4}, false, 10, 2, 1},
        {"under the limit: no question", mbCancel, 2, {4}, true, 10, 1, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(Backup);
        Options.LoadSave.Backup_MaxAmount = 10;
        Host.OptionsOpened = 0;
        Presenter.Questions.clear();
        Presenter.Answer = C.Answer;
        const std::string Other = Docs + "/Big.rtf";
        int64_t Ago = 100;
        std::vector<std::string> OtherFiles;
        for (int64_t Size : C.OtherMB)
            OtherFiles.push_back(AddBackup(Other, Ago--, false, Size * MB));
        const std::string Doc = MakeFile(Docs + "/Letter.rtf", Now, C.SourceMB * MB);

        TDoc D(true);
        EXPECT_EQ(MakeBackup(D, Doc, Doc), C.Result);
        EXPECT_EQ(Options.LoadSave.Backup_MaxAmount, C.Limit);
        EXPECT_EQ(BackupsOf(Other).size(), C.OthersLeft);
        if (C.OthersLeft < OtherFiles.size()) {
            EXPECT_FALSE(fs::exists(OtherFiles.front()));
        }
        EXPECT_EQ(BackupsOf(Doc).size(), C.Result ? 1u : 0u);
        EXPECT_EQ(Host.OptionsOpened, C.OptionsOpened);
        EXPECT_EQ(Presenter.Questions.size(), C.Answer == mbCancel && C.Result ? 0u : 1u);
    }
}

TEST_F(BackupsTest, SizeLimitSteps) {
    int32_t V = 10;
    std::vector<int32_t> Steps;
    while (V < 35)
        Steps.push_back(V = NextBackupSizeLimit(V));
    EXPECT_EQ(Steps, (std::vector<int32_t>{12, 14, 17, 20, 24, 29, 35}));
    EXPECT_EQ(NextBackupSizeLimit(1), 2);
    EXPECT_EQ(NextBackupSizeLimit(2147483647), 2147483647);
}

// Backups off: nothing is copied and the caller goes on; forced: the copy is made anyway.
TEST_F(BackupsTest, OffUnlessForced) {
    Options.LoadSave.CreateBackup = false;
    const std::string Doc = MakeFile(Docs + "/Letter.rtf", Now);
    TDoc D(true);
    EXPECT_TRUE(MakeBackup(D, Doc, Doc));
    EXPECT_TRUE(BackupsOf(Doc).empty());
    EXPECT_TRUE(MakeBackup(D, Doc, Doc, true));
    EXPECT_EQ(BackupsOf(Doc).size(), 1u);
}

// A document opened through a link is backed up from the file the link names.
TEST_F(BackupsTest, DocumentBehindALink) {
    const std::string Real = MakeFile(Others + "/Real.rtf", Now, 0, "real");
    const std::string Link = Docs + "/Letter.rtf";
    fs::create_symlink(Real, Link);
    TDoc D(true);
    EXPECT_TRUE(MakeBackup(D, Link, Link));
    const std::vector<std::string> Made = BackupsOf(Link);
    ASSERT_EQ(Made.size(), 1u);
    EXPECT_EQ(test::ReadFileBytes(Made[0]), "real");
    EXPECT_TRUE(Presenter.Errors.empty());
}

// A backup is marked done only once its copy exists: a failed copy (Cancel) leaves the
// markers as they were, so the periodic backup tries again; a made copy sets them.
TEST_F(BackupsTest, MarkedDoneOnlyAfterTheCopy) {
    const std::string Doc = MakeFile(Docs + "/Letter.rtf", Now);
    const std::string Key = BackupDocumentKeyName(Doc);
    // A folder where the copy must go makes the copy fail.
    const std::string Blocker = Backup + "/" + MakeBackupFileName(Key, Doc);
    fs::create_directories(Blocker);
    SaveStringToFile(Blocker + "/keep", "x");
    TDoc D(true);
    D.UndoIndex = 3;
    D.BackupUndoIndex = 1;
    Presenter.ErrorAnswer = mbCancel;
    EXPECT_FALSE(MakeBackup(D, Doc, Doc));
    ASSERT_EQ(Presenter.Errors.size(), 1u);
    EXPECT_NE(Presenter.Errors[0].find("Error creating backup file"), std::string::npos);
    EXPECT_EQ(D.BackupUndoIndex, 1);
    EXPECT_EQ(DocFiles(D).LastBackupTime, 0);
    fs::remove_all(Blocker);
    EXPECT_TRUE(MakeBackup(D, Doc, Doc));
    EXPECT_EQ(D.BackupUndoIndex, 3);
    EXPECT_NE(DocFiles(D).LastBackupTime, 0);
    EXPECT_EQ(BackupsOf(Doc).size(), 1u);
    // No partial file is left beside it.
    for (const auto& E : fs::directory_iterator(Backup))
        EXPECT_EQ(E.path().extension(), ".rtf") << E.path();
}

// The backup folder a backup creates is the user's alone.
TEST_F(BackupsTest, NewFolderIsPrivate) {
    const std::string Doc = MakeFile(Docs + "/Letter.rtf", Now);
    TDoc D(true);
    ASSERT_TRUE(MakeBackup(D, Doc, Doc));
    struct stat St {};
    ASSERT_EQ(::stat(Backup.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u);
}

// The periodic backup files the document's current text once, and waits for a change and
// for the interval before the next one.
TEST_F(BackupsTest, PeriodicBackupOfModifiedDocument) {
    test::SetFilesHook(&TFilesHooks::DocReader, nullptr);
    const std::string Path = MakeFile(Docs + "/notes.txt", Now - 3600, 0, "old");
    TDoc D(true);
    TDocOpeningOptions O;
    O.Source = 1;
    O.Format = dfmtText;
    const std::string Text = "new text";
    O.Buffer = reinterpret_cast<const uint8_t*>(Text.data());
    O.Size = int32_t(Text.size());
    ASSERT_TRUE(LoadDocument(D, O));
    D.FileName = Path;
    D.FormatCode = dfmtText;

    D.SetModified(false);
    EXPECT_FALSE(BackupModifiedDocument(D)); // not modified
    D.SetModified(true);
    EXPECT_TRUE(BackupModifiedDocument(D));
    const std::vector<std::string> Made = BackupsOf(Path);
    ASSERT_EQ(Made.size(), 1u);
    EXPECT_EQ(test::ReadFileBytes(Made[0]), "new text");
    EXPECT_EQ(D.BackupUndoIndex, D.UndoIndex);
    EXPECT_EQ(D.FileName, Path); // the document keeps its name
    EXPECT_EQ(test::ReadFileBytes(Path), "old");
    // Changed again, but the last backup is younger than the interval.
    D.UndoIndex = 5;
    EXPECT_FALSE(BackupModifiedDocument(D));
    EXPECT_EQ(BackupsOf(Path).size(), 1u);
}

// The backup's name at the longest a file system takes (255 bytes) is made; one byte more is
// refused with a message and nothing written.
TEST_F(BackupsTest, NamesOfTheLongestLength) {
    const std::string Probe = MakeFile(Docs + "/x.rtf", Now);
    const size_t Overhead = MakeBackupFileName(BackupDocumentKeyName(Probe), Probe).size() - 1;
    for (const size_t Length : {size_t(255), size_t(256)}) {
        SCOPED_TRACE(Length);
        const std::string Doc =
            MakeFile(Docs + "/" + std::string(Length - Overhead, 'n') + ".rtf", Now, 0, "long");
        ASSERT_EQ(MakeBackupFileName(BackupDocumentKeyName(Doc), Doc).size(), Length);
        Presenter.Questions.clear();
        TDoc D(true);
        EXPECT_EQ(MakeBackup(D, Doc, Doc), Length == 255);
        const std::vector<std::string> Made = BackupsOf(Doc);
        ASSERT_EQ(Made.size(), Length == 255 ? 1u : 0u);
        if (Length == 255) {
            EXPECT_EQ(test::ReadFileBytes(Made[0]), "long");
        }
        ASSERT_EQ(Presenter.Questions.size(), Length == 255 ? 0u : 1u);
        if (Length == 256) {
            EXPECT_NE(Presenter.Questions[0].find("filename is too long"), std::string::npos);
        }
    }
    for (const auto& E : fs::directory_iterator(Backup))
        EXPECT_NE(E.path().filename().string()[0], '.') << "no temporary file left";
}

// With separate folders, a plain file that bears the name of the document's subfolder is left
// as it is and the backup goes into the backup folder itself; a ".part" file that an
// interrupted copy of an earlier version left under the backup's name goes.
TEST_F(BackupsTest, ForeignFileNamedLikeTheSubfolderAndAStalePartFile) {
    Options.LoadSave.Backup_SepFolders = true;
    const std::string Doc = MakeFile(Docs + "/Letter.rtf", Now, 0, "letter");
    const std::string Key = BackupDocumentKeyName(Doc);
    MakeFile(Backup + "/" + Key, Now, 0, "not a folder");
    const std::string Part = Backup + "/" + MakeBackupFileName(Key, Doc) + ".part";
    MakeFile(Part, Now - 3600, 0, "half");
    TDoc D(true);
    EXPECT_TRUE(MakeBackup(D, Doc, Doc));
    EXPECT_EQ(test::ReadFileBytes(Backup + "/" + Key), "not a folder");
    const std::vector<std::string> Made = BackupsOf(Doc);
    ASSERT_EQ(Made.size(), 1u);
    EXPECT_EQ(fs::path(Made[0]).parent_path().string(), Backup);
    EXPECT_EQ(test::ReadFileBytes(Made[0]), "letter");
    EXPECT_FALSE(fs::exists(Part));
    EXPECT_TRUE(Presenter.Errors.empty());
}

// The minimum interval: a newest backup one second younger than the interval stops a new one;
// one exactly the interval old does not (5 minutes here).
TEST_F(BackupsTest, IntervalBoundary) {
    for (const int64_t Age : {int64_t(299), int64_t(300)}) {
        SCOPED_TRACE(Age);
        const std::string Doc = MakeFile(Docs + "/Letter" + std::to_string(Age) + ".rtf", Now);
        SetTime(AddBackup(Doc, 10), Now - Age);
        TDoc D(true);
        EXPECT_TRUE(MakeBackup(D, Doc, Doc));
        EXPECT_EQ(BackupsOf(Doc).size(), Age == 300 ? 2u : 1u);
    }
}

} // namespace
} // namespace mv
