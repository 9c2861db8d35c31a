// Batch conversion over a temporary tree of corpus files: subfolders mirrored, every target
// format written and read back, the password of an encrypted batch asked once, a damaged
// file ending the batch after the files before it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "files/DocFiles.h"
#include "files/Hooks.h"
#include "files/LoadDocument.h"
#include "files/UnpackedZip.h"
#include "formats/epub/BatConv.h"
#include "foundation/Hooks.h"
#include "tests/document/Fakes.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Stands in for the batch window: it keeps the status texts in order, counts the password
// questions and answers each with the same word.
struct TRecordingHost : TBatchHost {
    std::vector<std::string> Texts;
    int Asked = 0;
    // False plays a user who cancels. Password is filled in even then, so the batch has to go by
    // the return value alone.
    bool Give = true;
    void Status(const std::string& Text) override { Texts.push_back(Text); }
    bool QueryPassword(std::string& Password) override {
        ++Asked;
        Password = "secret";
        return Give;
    }
};

// Gives each test its own source and target folders in a temporary directory and a recorder for
// messages. Tests build a job, run it against a TRecordingHost, then check the result counts, the
// files on disk and the recorded texts.
class BatConvTest : public ::testing::Test {
protected:
    TWindowlessRoot Root;
    test::TempDir Dir;
    test::TMessageRecorder Messages;
    fs::path Src, Dst;

    void SetUp() override {
        // Sends message boxes to Messages, where the tests count and read them as Texts, Errors or
        // Questions.
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        Src = Dir / "src";
        Dst = Dir / "dst";
        // Creates the parents too, so Src and Src/sub exist after this one call.
        fs::create_directories(Src / "sub" / "deep");
        fs::create_directories(Dst);
    }
    // Copies a corpus file into the tree; false when the corpus is absent.
    bool Put(const std::string& Corpus, const fs::path& To) {
        const fs::path From = test::CorpusPath(Corpus);
        if (From.empty()) return false;
        // copy_file throws when the folder of To does not exist, so a test may only copy into
        // folders that SetUp has made.
        fs::copy_file(From, To, fs::copy_options::overwrite_existing);
        return true;
    }
    // The words of a document file as the program reads it.
    static std::string TextOf(const fs::path& File) {
        TDoc Doc(true);
        // Both flags have to be set before LoadDocument, so that the load runs without questions
        // or progress display.
        DocFiles(Doc).NoQuestions = DocFiles(Doc).NoProgress = true;
        TDocOpeningOptions O;
        O.FileName = File.string();
        // A failed load gives a text of its own, so a search for the document's words fails and a
        // printed result shows why.
        if (!LoadDocument(Doc, O)) return "(not loaded)";
        TDocRange R;
        Doc.GetMainTextRange(R);
        std::string S;
        Doc.GetRangeText(R, S);
        return S;
    }
    // Builds a job for the source files of one type. Target is an index as BatchTargetIndex
    // returns it, not a format number.
    TBatchJob Job(const std::string& Type, bool Subfolders, int32_t Target) {
        TBatchJob J;
        J.SourceFolder = Src.string();
        J.TargetFolder = Dst.string();
        J.Target = Target;
        CollectBatchFiles(Src.string(), Type, Subfolders, J.Files);
        // The order in which a folder is listed is not fixed. Sorting lets tests rely on which
        // file comes first, such as Texts[0] naming a.rtf, or on which files follow a stop.
        std::sort(J.Files.begin(), J.Files.end());
        return J;
    }
};

TEST_F(BatConvTest, SubfoldersAreMirroredAndScannedOnce) {
    std::ofstream(Src / "a.rtf") << "{\\rtf1 Alpha words\\par}";
    // The capital extension checks that the type is matched without regard to case; b.RTF is one
    // of the three files expected below.
    std::ofstream(Src / "sub" / "b.RTF") << "{\\rtf1 Beta words\\par}";
    std::ofstream(Src / "sub" / "deep" / "c.rtf") << "{\\rtf1 Gamma words\\par}";
    std::ofstream(Src / "sub" / "note.txt") << "not listed";
    // The link leads from deep back up to sub. A scan that followed it would meet b.RTF and c.rtf
    // again, and the count of 3 would not hold.
    fs::create_directory_symlink(Src / "sub", Src / "sub" / "deep" / "loop");
    EXPECT_EQ(Job(".rtf", false, 0).Files.size(), 1u);
    TBatchJob J = Job(".rtf", true, BatchTargetIndex("DOCX"));
    ASSERT_EQ(J.Files.size(), 3u) << "each document once, however deep";
    TRecordingHost Host;
    const TBatchResult R = RunBatchConversion(J, Host);
    EXPECT_EQ(R.Converted, 3);
    EXPECT_FALSE(R.Stopped);
    EXPECT_TRUE(fs::exists(Dst / "a.docx"));
    EXPECT_TRUE(fs::exists(Dst / "sub" / "b.docx"));
    EXPECT_TRUE(fs::exists(Dst / "sub" / "deep" / "c.docx"));
    EXPECT_NE(TextOf(Dst / "sub" / "deep" / "c.docx").find("Gamma words"), std::string::npos);
    // One text for each of the three documents, then an empty one that clears the status line.
    ASSERT_EQ(Host.Texts.size(), 4u);
    EXPECT_EQ(Host.Texts[0], "Converting document 1 of 3 (a.rtf) ...");
    EXPECT_EQ(Host.Texts.back(), "");
}

// Every reader in, every writer out: the text comes back from each converted file.
TEST_F(BatConvTest, EveryTargetFormatFromCorpusFiles) {
    if (!Put("word/test01.docx", Src / "w.docx") || !Put("word/test02.doc", Src / "sub" / "d.doc"))
        GTEST_SKIP() << "../shared/corpus is absent";
    std::ofstream(Src / "sub" / "r.rtf") << "{\\rtf1 Rich text words\\par}";
    std::ofstream(Src / "t.txt") << "Plain text words\n";
    for (const TBatchTarget& T : BatchTargets) {
        // Removes the previous target's output, so that the existence checks below cannot pass on
        // old files. Nothing here makes Dst again: the batch has to create it.
        fs::remove_all(Dst);
        TBatchJob J;
        J.SourceFolder = Src.string();
        J.TargetFolder = Dst.string();
        J.Target = BatchTargetIndex(std::string(T.Name));
        // CollectBatchFiles adds to the list, so one job gathers all source types. The total of 4
        // (w.docx, d.doc, r.rtf, t.txt) also shows that no file is listed under two types.
        for (const std::string_view Type : BatchSourceTypes)
            CollectBatchFiles(Src.string(), Type, true, J.Files);
        ASSERT_EQ(J.Files.size(), 4u);
        TRecordingHost Host;
        const TBatchResult R = RunBatchConversion(J, Host);
        EXPECT_EQ(R.Converted, 4) << T.Name;
        // Four files are converted, yet a target with Format 4 asks once: the first answer serves
        // the whole batch. Other targets must not ask at all.
        EXPECT_EQ(Host.Asked, T.Format == 4 ? 1 : 0) << "the password is asked once";
        const fs::path Rich = Dst / "sub" / ("r" + std::string(T.Extension));
        ASSERT_TRUE(fs::exists(Rich)) << T.Name;
        // TextOf supplies no password, so Format 4 is not read back. Targets with a negative
        // Format are not read back either; for both, the existence of the files is the whole
        // check.
        if (T.Format >= 0 && T.Format != 4) {
            EXPECT_NE(TextOf(Rich).find("Rich text words"), std::string::npos) << T.Name;
        }
        EXPECT_TRUE(fs::exists(Dst / ("t" + std::string(T.Extension)))) << T.Name;
    }
}

TEST_F(BatConvTest, CancelledPasswordConvertsNothing) {
    for (const char* N : {"a.rtf", "b.rtf", "c.rtf"})
        std::ofstream(Src / N) << "{\\rtf1 Words\\par}";
    TRecordingHost Host;
    Host.Give = false;
    // Three files wait, but the cancelled question ends the batch at once: Asked stays 1 instead
    // of reaching 3, and no file is left in Dst.
    const TBatchResult R = RunBatchConversion(Job(".rtf", false, BatchTargetIndex("COD")), Host);
    EXPECT_TRUE(R.Stopped);
    EXPECT_EQ(R.Converted, 0);
    EXPECT_EQ(Host.Asked, 1);
    EXPECT_TRUE(fs::is_empty(Dst));
}

TEST_F(BatConvTest, DamagedFileStopsTheBatchAfterItsMessage) {
    if (!Put("word/badfile-01-bad-header.doc", Src / "b.docx"))
        GTEST_SKIP() << "../shared/corpus is absent";
    // Only the last extension is replaced: a.docx.rtf converted to RTF keeps its name and does not
    // become a.rtf.
    std::ofstream(Src / "a.docx.rtf") << "{\\rtf1 Before\\par}";
    Put("word/test01.docx", Src / "c.docx");
    TBatchJob J;
    J.SourceFolder = Src.string();
    J.TargetFolder = Dst.string();
    J.Target = BatchTargetIndex("RTF");
    // Listed by hand because Job collects a single type, and the order matters: a good file, the
    // damaged one, then a good one that must not be reached.
    J.Files = {(Src / "a.docx.rtf").string(), (Src / "b.docx").string(), (Src / "c.docx").string()};
    TRecordingHost Host;
    const TBatchResult R = RunBatchConversion(J, Host);
    EXPECT_TRUE(R.Stopped);
    EXPECT_EQ(R.Converted, 1);
    EXPECT_TRUE(fs::exists(Dst / "a.docx.rtf"));
    EXPECT_FALSE(fs::exists(Dst / "c.rtf")) << "nothing after the damaged file";
    ASSERT_EQ(Messages.Texts.size(), 1u);
    EXPECT_NE(Messages.Texts[0].find("is damaged or not of a format"), std::string::npos)
        << "the load said why";
}

TEST_F(BatConvTest, SameFolderWritesEachDocumentBackOverItself) {
    std::ofstream(Src / "a.rtf") << "{\\rtf1 Same place\\par}";
    TBatchJob J = Job(".rtf", false, 0);
    // Source and target paths now coincide, so the document has to be read before its file is
    // replaced; the words must still be there afterwards.
    J.TargetFolder = J.SourceFolder;
    TRecordingHost Host;
    EXPECT_EQ(RunBatchConversion(J, Host).Converted, 1);
    EXPECT_NE(TextOf(Src / "a.rtf").find("Same place"), std::string::npos);
}

// Two documents that would give one target (a.rtf and a.txt to DOCX) both arrive, the later
// one as "a (2).docx"; a target that cannot be written is asked about, and Cancel goes on
// with the next file; the summary names every file.
TEST_F(BatConvTest, CollidingTargetsAndFailedWritesKeepEveryDocument) {
    std::ofstream(Src / "a.rtf") << "{\\rtf1 Rich words\\par}";
    std::ofstream(Src / "a.txt") << "Plain words\n";
    std::ofstream(Src / "b.rtf") << "{\\rtf1 Blocked words\\par}";
    std::ofstream(Src / "c.rtf") << "{\\rtf1 Last words\\par}";
    fs::create_directories(Dst / "b.docx"); // a folder where the file should go
    TBatchJob J = Job(".rtf", false, BatchTargetIndex("DOCX"));
    CollectBatchFiles(Src.string(), ".txt", false, J.Files);
    // The .txt file was added at the end. Sorting again gives a.rtf, a.txt, b.rtf, c.rtf, which
    // decides that a.rtf gets a.docx and a.txt the numbered name.
    std::sort(J.Files.begin(), J.Files.end());
    TRecordingHost Host;
    const TBatchResult R = RunBatchConversion(J, Host);
    // A target that cannot be created skips only its own file, so 3 of 4 are converted and c.rtf
    // is still reached. A write that fails midway stops the batch instead, as
    // AFailedWriteStopsTheBatch shows.
    EXPECT_FALSE(R.Stopped);
    EXPECT_EQ(R.Converted, 3);
    EXPECT_NE(TextOf(Dst / "a.docx").find("Rich words"), std::string::npos);
    EXPECT_NE(TextOf(Dst / "a (2).docx").find("Plain words"), std::string::npos);
    EXPECT_NE(TextOf(Dst / "c.docx").find("Last words"), std::string::npos);
    ASSERT_EQ(Messages.Errors.size(), 1u) << Messages.Errors[0];
    EXPECT_EQ(Messages.Errors[0], "Cannot create file \"" + (Dst / "b.docx").string() + "\"");
    // The summary lists the files in the order of J.Files, with paths relative to the two folders,
    // while the error message above gives the full path.
    EXPECT_EQ(BatchSummary(J, R), "3 of 4 documents converted.\r"
                                  "\ra.rtf -> a.docx"
                                  "\ra.txt -> a (2).docx"
                                  "\rb.rtf: b.docx could not be written"
                                  "\rc.rtf -> c.docx");
}

// A write that fails (a full disk) ends the batch at that file: the files after it are not
// converted, and the summary says so.
TEST_F(BatConvTest, AFailedWriteStopsTheBatch) {
    for (const char* Name : {"a", "b", "c"})
        std::ofstream(Src / (std::string(Name) + ".rtf")) << "{\\rtf1 Words\\par}";
    // Fails every output write the way the system call does, with -1 and the reason in errno.
    test::SetFilesHook(&TFilesHooks::OutputWrite, [](int, const void*, size_t) -> long {
        errno = ENOSPC;
        return -1;
    });
    const TBatchJob J = Job(".rtf", false, BatchTargetIndex("TXT"));
    TRecordingHost Host;
    const TBatchResult R = RunBatchConversion(J, Host);
    // The hook is shared by the whole program, so it is taken out before the checks; otherwise
    // later tests could not write files.
    test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
    EXPECT_TRUE(R.Stopped);
    EXPECT_EQ(R.Converted, 0);
    EXPECT_EQ(Messages.Errors.size(), 1u) << "one write was tried";
    EXPECT_EQ(BatchSummary(J, R), "0 of 3 documents converted.\r"
                                  "\ra.rtf: a.txt could not be written"
                                  "\rb.rtf: not converted"
                                  "\rc.rtf: not converted");
}

// A file from outside the source folder lands in the target folder itself, and the summary
// names it in full.
TEST_F(BatConvTest, FileOutsideTheSourceFolderIsNamedInFull) {
    const fs::path Outside = Dir / "elsewhere.rtf";
    std::ofstream(Outside) << "{\\rtf1 Far words\\par}";
    TBatchJob J = Job(".rtf", false, BatchTargetIndex("DOCX"));
    // Src is empty, so Job found nothing and this file is the whole list. It lies beside Src and
    // thus has no relative path to mirror.
    J.Files.push_back(Outside.string());
    TRecordingHost Host;
    const TBatchResult R = RunBatchConversion(J, Host);
    EXPECT_EQ(R.Converted, 1);
    EXPECT_NE(TextOf(Dst / "elsewhere.docx").find("Far words"), std::string::npos);
    EXPECT_EQ(BatchSummary(J, R),
              "1 of 1 documents converted.\r\r" + Outside.string() + " -> elsewhere.docx");
}

// A target that is the file of an open document is not overwritten: Save As's warning, and
// the batch stops there.
TEST_F(BatConvTest, OpenDocumentTargetStopsTheBatch) {
    std::ofstream(Src / "a.rtf") << "{\\rtf1 First\\par}";
    std::ofstream(Src / "b.rtf") << "{\\rtf1 Second\\par}";
    std::ofstream(Src / "c.rtf") << "{\\rtf1 Third\\par}";
    std::ofstream(Dst / "b.rtf") << "{\\rtf1 Open and edited\\par}";
    // Reports one document as open, and only for a path that equals Name exactly; Name must
    // therefore be spelled as the batch builds its target path.
    struct TOneOpenDoc : test::TFakeShell {
        std::string Name;
        TDoc Open{true};
        TDoc* FindOpenDoc(const std::string& File) override {
            return File == Name ? &Open : nullptr;
        }
    } Shell;
    Shell.WithWindows = false;
    Shell.Name = (Dst / "b.rtf").string();
    // A copy of the shared hooks. It is put back right after the run, because the changed set
    // points to Shell, which ends with this test.
    const TDocumentHooks Old = DocumentHooks();
    TDocumentHooks Hooks = Old;
    Hooks.OpenDocList = &Shell;
    SetDocumentHooks(Hooks);
    TBatchJob J = Job(".rtf", false, BatchTargetIndex("RTF"));
    TRecordingHost Host;
    const TBatchResult R = RunBatchConversion(J, Host);
    SetDocumentHooks(Old);
    EXPECT_TRUE(R.Stopped);
    EXPECT_EQ(R.Converted, 1);
    // The file in Dst held other words than the source b.rtf, so finding them proves that it was
    // not replaced.
    EXPECT_NE(TextOf(Dst / "b.rtf").find("Open and edited"), std::string::npos);
    EXPECT_FALSE(fs::exists(Dst / "c.rtf"));
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_NE(Messages.Questions[0].find("You cannot overwrite open documents"), std::string::npos);
    EXPECT_EQ(BatchSummary(J, R), "1 of 3 documents converted.\r"
                                  "\ra.rtf -> a.rtf"
                                  "\rb.rtf: b.rtf is an open document"
                                  "\rc.rtf: not converted");
}

TEST_F(BatConvTest, EpubTargetTakesTheFileNameAsTitle) {
    // The RTF carries no title of its own, so the book's title has to come from the file name
    // without its extension.
    std::ofstream(Src / "my story.rtf") << "{\\rtf1 Once upon a time\\par}";
    TRecordingHost Host;
    EXPECT_EQ(RunBatchConversion(Job(".rtf", false, BatchTargetIndex("EPUB")), Host).Converted, 1);
    const std::string Book = test::ReadFileBytes(Dst / "my story.epub");
    TUnpackedZip Zip(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Book.data()), Book.size()), "/x/");
    std::vector<uint8_t> Opf;
    ASSERT_TRUE(Zip.ExtractToMemory("/x/Ops/content.opf", Opf, 1 << 20));
    EXPECT_NE(std::string(Opf.begin(), Opf.end()).find("<dc:title>my story</dc:title>"),
              std::string::npos);
    // An unknown name gives index 0, not an error, so a misspelt target name would quietly select
    // the first target.
    EXPECT_EQ(BatchTargetIndex("nonsense"), 0);
}

} // namespace
} // namespace mv
