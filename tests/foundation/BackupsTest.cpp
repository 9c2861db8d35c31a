// Backup names with their time stamps, and the clean-up of a backup folder in which links
// and files the program did not make must survive.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Backups.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

void SetModified(const fs::path& p, int y, int mo, int d, int h, int mi) {
    TDateTime t = 0;
    ASSERT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, 0, 0, t));
    const int64_t secs = LocalDateTimeToUnix(t);
    struct timeval tv[2] = {{time_t(secs), 0}, {time_t(secs), 0}};
    ASSERT_EQ(::utimes(p.c_str(), tv), 0);
}

std::vector<std::string> Names(const fs::path& root) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it)
        out.push_back(it->path().lexically_relative(root).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Backups, NamesCarryTheStampBeforeTheExtension) {
    test::TempDir dir;
    const fs::path doc = dir / "Report.rtf";
    test::WriteFileBytes(doc, "x");
    SetModified(doc, 2009, 3, 5, 7, 4);
    EXPECT_EQ(BackupTimeStamp(doc.string()), " 09-03-05 0704");
    const std::string backup = MakeBackupFileName((dir / "bak/Report.rtf").string(), doc.string());
    EXPECT_EQ(backup, (dir / "bak/Report 09-03-05 0704.rtf").string());
    EXPECT_TRUE(HasBackupTimeStamp(backup));
    EXPECT_EQ(StripBackupTimeStamp(backup), "Report.rtf");
    // A missing file is stamped with the current time.
    EXPECT_EQ(BackupTimeStamp((dir / "none").string()), BackupTimeStampOf(NowDateTime()));

    struct Case {
        const char* Name;
        const char* Stripped;
        bool Valid;
    };
    const Case cases[] = {
        {"/a/b.c/Notes 24-12-31 2359.txt", "Notes.txt", true},
        {"Notes 24-12-31 2359", "Notes", true},
        {"abcdefghijklmnopq.doc", "abc.doc", false}, // no stamp: 14 characters go anyway
        {"short.txt", ".txt", false},
        {"x 09-13-05 0704.rtf", "x.rtf", false}, // month 13
        {"x 09-03-05 2404.rtf", "x.rtf", false}, // hour 24
        {"x 09-03-05_0704.rtf", "x.rtf", false},
        {"x 0a-03-05 0704.rtf", "x.rtf", false},
        {" 09-03-05 0704.rtf", ".rtf", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripBackupTimeStamp(c.Name), c.Stripped) << c.Name;
        EXPECT_EQ(HasBackupTimeStamp(c.Name), c.Valid) << c.Name;
    }
}

TEST(Backups, ExcessSelectionGroupsByDocumentOldestFirst) {
    // Interleaved extensions and folders must not split a document or mix the ages.
    const std::vector<std::string> files = {
        "/b/Report 09-03-05 0704.rtf", "/b/Report 09-03-05 0704.txt",
        "/b/Report 09-03-06 0704.rtf", "/b/Report/Report 09-03-01 0704.RTF",
        "/b/Report 09-03-07 0704.rtf", "/b/Other 10-01-01 0000.rtf",
    };
    std::vector<TBackupDocument> docs;
    GroupBackupFiles(files, docs);
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].Name, "Report.rtf");
    EXPECT_EQ(docs[0].Files.front(), "/b/Report/Report 09-03-01 0704.RTF");
    std::vector<std::string> excess;
    SelectExcessBackups(files, 2, excess);
    EXPECT_EQ(excess, (std::vector<std::string>{"/b/Report/Report 09-03-01 0704.RTF",
                                                "/b/Report 09-03-05 0704.rtf"}));
    SelectExcessBackups(files, 0, excess); // no limit
    EXPECT_TRUE(excess.empty());
}

// A backup folder with five backups of one document, one of another in a sub-folder, and
// things the program did not make: a foreign file, a badly stamped name, a link named like
// the oldest backup, and a link to a folder of backups elsewhere.
class BackupFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() / "backups";
        outside = dir.path() / "outside";
        fs::create_directories(root / "Letter");
        fs::create_directories(outside);
        for (int day = 1; day <= 5; ++day)
            test::WriteFileBytes(root / ("Report 09-03-0" + std::to_string(day + 1) + " 1200.rtf"),
                                 "v" + std::to_string(day));
        test::WriteFileBytes(root / "Letter/Letter 10-01-01 0800.doc", "L");
        test::WriteFileBytes(root / "notes.txt", "mine");
        test::WriteFileBytes(root / "x 09-13-05 0704.rtf", "odd");
        test::WriteFileBytes(outside / "Report 01-01-01 0000.rtf", "precious");
        fs::create_symlink(outside / "Report 01-01-01 0000.rtf", root / "Report 09-03-01 0000.rtf");
        fs::create_symlink(outside, root / "linked");
    }
    test::TempDir dir;
    fs::path root, outside;
};

TEST_F(BackupFolder, OnlyRealBackupsAreListedAndWiped) {
    std::vector<std::string> files;
    ListBackupFiles(root.string(), files);
    EXPECT_EQ(files.size(), 6u);

    EXPECT_EQ(DeleteExcessBackups(root.string(), 3), 2);
    EXPECT_FALSE(fs::exists(root / "Report 09-03-02 1200.rtf"));
    EXPECT_FALSE(fs::exists(root / "Report 09-03-03 1200.rtf"));
    EXPECT_EQ(test::ReadFileBytes(root / "Report 09-03-06 1200.rtf"), "v5");
    EXPECT_TRUE(fs::is_symlink(root / "Report 09-03-01 0000.rtf"));
    EXPECT_EQ(test::ReadFileBytes(outside / "Report 01-01-01 0000.rtf"), "precious");

    EXPECT_EQ(DeleteDocumentBackups(root.string(), {"LETTER.DOC"}), 1);
    EXPECT_FALSE(fs::exists(root / "Letter")); // emptied sub-folder removed

    EXPECT_EQ(DeleteAllBackups(root.string()), 3);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"Report 09-03-01 0000.rtf", "linked",
                                                     "notes.txt", "x 09-13-05 0704.rtf"}));
    EXPECT_EQ(Names(outside), (std::vector<std::string>{"Report 01-01-01 0000.rtf"}));
}

TEST_F(BackupFolder, MoveWipesOnlyVerifiedCopiesOfBackups) {
    const fs::path dest = dir.path() / "new";
    fs::create_directories(dest);
    // A different file already in the way of one backup, kept since there is no overwrite.
    test::WriteFileBytes(dest / "Report 09-03-06 1200.rtf", "theirs");
    EXPECT_FALSE(TransferFolderFiles(root.string(), dest.string(), fcaMove, false));
    EXPECT_EQ(test::ReadFileBytes(root / "Report 09-03-06 1200.rtf"), "v5");
    EXPECT_EQ(test::ReadFileBytes(dest / "Report 09-03-06 1200.rtf"), "theirs");
    EXPECT_FALSE(fs::exists(root / "Report 09-03-02 1200.rtf"));
    EXPECT_EQ(test::ReadFileBytes(dest / "Report 09-03-02 1200.rtf"), "v1");
    EXPECT_EQ(test::ReadFileBytes(dest / "Letter/Letter 10-01-01 0800.doc"), "L");
    EXPECT_FALSE(fs::exists(root / "Letter"));
    EXPECT_EQ(test::ReadFileBytes(root / "notes.txt"), "mine"); // copied, not moved
    EXPECT_EQ(test::ReadFileBytes(dest / "notes.txt"), "mine");
    EXPECT_EQ(test::ReadFileBytes(outside / "Report 01-01-01 0000.rtf"), "precious");

    // With overwrite the last one goes too.
    EXPECT_TRUE(TransferFolderFiles(root.string(), dest.string(), fcaMove, true));
    EXPECT_EQ(test::ReadFileBytes(dest / "Report 09-03-06 1200.rtf"), "v5");
    EXPECT_FALSE(fs::exists(root / "Report 09-03-06 1200.rtf"));
}

TEST_F(BackupFolder, MoveOntoItselfOrIntoItselfLosesNothing) {
    // The new folder is the old one under another name.
    fs::create_symlink(root, dir.path() / "alias");
    EXPECT_TRUE(TransferFolderFiles(root.string(), (dir.path() / "alias").string(), fcaMove, true));
    EXPECT_EQ(test::ReadFileBytes(root / "Report 09-03-02 1200.rtf"), "v1");

    // The new folder inside the old one: the copies are not wiped as old files.
    const fs::path inner = root / "inner";
    EXPECT_TRUE(TransferFolderFiles(root.string(), inner.string(), fcaMove, false));
    EXPECT_EQ(test::ReadFileBytes(inner / "Report 09-03-02 1200.rtf"), "v1");
    EXPECT_EQ(test::ReadFileBytes(inner / "Letter/Letter 10-01-01 0800.doc"), "L");
    EXPECT_FALSE(fs::exists(root / "Report 09-03-02 1200.rtf"));
}

} // namespace
} // namespace mv
