#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "document/Lists.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/SaveToFile.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "platform/base/SafeSave.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

class SaveToFileTest : public test::LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        test::SetFilesHook(&TFilesHooks::DocReader, nullptr); // the real plain-text reader
    }
    void TearDown() override {
        test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
        LoadTest::TearDown();
    }

    // A document read from Bytes as plain text.
    static void LoadText(TDoc& Doc, const std::string& Bytes) {
        TDocOpeningOptions O;
        O.Source = 1;
        O.Format = dfmtText;
        O.Buffer = reinterpret_cast<const uint8_t*>(Bytes.data());
        O.Size = int32_t(Bytes.size());
        ASSERT_TRUE(LoadDocument(Doc, O));
    }
    static TDocSavingOptions TextOptions(TDoc& Doc, uint8_t Flags = 0) {
        TDocSavingOptions O;
        O.Format = dfmtText;
        O.Flags = Flags;
        Doc.GetMainTextRange(O.Range);
        return O;
    }
    static std::string ToMemory(TDoc& Doc, uint8_t Flags = 0) {
        TMemory M;
        TDocSavingOptions O = TextOptions(Doc, Flags);
        O.ToMemory = true;
        O.Target = &M;
        EXPECT_EQ(DocFiles(Doc).SaveToFile(O), 0);
        return std::string(M.Data ? reinterpret_cast<const char*>(M.Data) : "", size_t(M.Size));
    }
    static std::string Read(const std::string& Path) {
        TMemory M;
        M.LoadFromFile(Path);
        return std::string(M.Data ? reinterpret_cast<const char*>(M.Data) : "", size_t(M.Size));
    }
    std::vector<std::string> DirEntries() {
        std::vector<std::string> Names;
        for (const auto& E : std::filesystem::directory_iterator(Dir.path()))
            Names.push_back(E.path().filename().string());
        return Names;
    }
};

std::u16string Utf16(const std::string& Bytes) {
    std::u16string S;
    for (size_t I = 0; I + 1 < Bytes.size(); I += 2)
        S += char16_t(uint8_t(Bytes[I]) | uint8_t(Bytes[I + 1]) << 8);
    return S;
}

// Plain text written to a file and read back keeps its paragraphs and characters: the file
// has no line break after the last paragraph and no byte-order mark; memory output is the
// file's bytes plus the last paragraph end; a second round gives the same bytes.
TEST_F(SaveToFileTest, PlainTextRoundTrip) {
    struct TCase {
        const char* Name;
        std::string Input;
        uint8_t Flags;
        std::string File; // the file's bytes (8-bit forms)
        bool Lossless = true;
    };
    const TCase Cases[] = {
        {"two paragraphs", "A\r\nB", 0, "A\r\nB"},
        {"blank lines and a tab", "one\n\ntwo\tx\r\n\r\nthree", 0,
         "one\r\n\r\ntwo\tx\r\n\r\nthree"},
        {"8-bit code page", "caf\xE9 \x80", 0, "caf\xE9 \x80"},
        {"UTF-8 outside the code page as 8-bit", "\xD0\x96x", 0, "?x", false},
        {"UTF-16", "na\xC3\xAFve\r\n\xD0\x96\xD0\xB4", dsfUtf16,
         "na\xC3\xAFve\r\n\xD0\x96\xD0\xB4"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = (Dir / "out.txt").string();
        TDoc Doc(true);
        LoadText(Doc, C.Input);
        Doc.FileName = Path;
        Doc.SetModified(true);
        ASSERT_EQ(DocFiles(Doc).SaveToFile(TextOptions(Doc, C.Flags)), 0);
        EXPECT_FALSE(Doc.Modified);
        const std::string File = Read(Path);
        const std::string Memory = ToMemory(Doc, C.Flags);
        if (C.Flags & dsfUtf16) {
            EXPECT_EQ(Utf16(File), u"na\u00efve\r\n\u0416\u0434"); // no byte-order mark
            EXPECT_EQ(Memory.substr(0, File.size()), File);
        } else {
            EXPECT_EQ(File, C.File);
            EXPECT_EQ(Memory.substr(0, File.size()), File);
        }
        // Read back: the same paragraphs, and the same bytes when written again.
        TDoc Again(true);
        LoadText(Again, File);
        EXPECT_EQ(Again.ParCount(), Doc.ParCount());
        for (int32_t P = 0; C.Lossless && P < Doc.ParCount() && P < Again.ParCount(); ++P)
            EXPECT_EQ(test::PlainText(Again, P), test::PlainText(Doc, P)) << P;
        Again.FileName = (Dir / "again.txt").string();
        ASSERT_EQ(DocFiles(Again).SaveToFile(TextOptions(Again, C.Flags)), 0);
        EXPECT_EQ(Read(Again.FileName), File);
    }
}

// A text file another program wrote, read and written again, keeps every line word for word
// (the line ends become CR LF, and the last line has none).
TEST_F(SaveToFileTest, CorpusTextFileRoundTrip) {
    MV_REQUIRE_CORPUS(Source, "images/tiff/README.txt");
    const std::string Original = test::ReadFileBytes(Source);
    auto Lines = [](const std::string& Bytes) {
        std::vector<std::string> Result(1);
        for (size_t I = 0; I < Bytes.size(); ++I) {
            if (Bytes[I] == '\r' && I + 1 < Bytes.size() && Bytes[I + 1] == '\n') continue;
            if (Bytes[I] == '\n')
                Result.emplace_back();
            else
                Result.back() += Bytes[I];
        }
        return Result;
    };
    TDoc Doc(true);
    LoadText(Doc, Original);
    Doc.FileName = (Dir / "readme.txt").string();
    ASSERT_EQ(DocFiles(Doc).SaveToFile(TextOptions(Doc)), 0);
    std::vector<std::string> Expected = Lines(Original);
    // The written file does not end with a line break, where this one does.
    ASSERT_GT(Expected.size(), 10u);
    ASSERT_EQ(Expected.back(), "");
    Expected.pop_back();
    EXPECT_EQ(Lines(Read(Doc.FileName)), Expected);
}

// The characters of the paragraph buffer that are no text, in normal and single-line form.
TEST_F(SaveToFileTest, SpecialCharactersInMemory) {
    TDoc Doc(true);
    LoadText(Doc, "a\tb\fc\xA0"
                  "d\x96\x97\x1f");
    EXPECT_EQ(ToMemory(Doc), "a\tb\fc d\x96\x97");
    EXPECT_EQ(ToMemory(Doc, dsfSingleLine), "a b c d---");
}

// A save whose writes fail, from any write on, leaves the old file whole, no temporary file
// behind, and the document modified; a retry after a failure, and writes that come short,
// still write every byte.
TEST_F(SaveToFileTest, FailedSaveKeepsTheOldFile) {
    std::string Text;
    for (int I = 0; Text.size() < 200000; ++I)
        Text += "line " + std::to_string(I) + "\r\n";
    Text += "end";
    const std::string Path = Write("doc.txt", "the old contents");
    ::chmod(Path.c_str(), 0640);
    TDoc Doc(true);
    LoadText(Doc, Text);
    Doc.FileName = Path;

    for (int FailFrom = 1; FailFrom <= 4; ++FailFrom) {
        SCOPED_TRACE(FailFrom);
        int Calls = 0;
        test::SetFilesHook(&TFilesHooks::OutputWrite,
                           [&](int Fd, const void* Data, size_t Count) -> long {
                               if (++Calls >= FailFrom) {
                                   errno = ENOSPC;
                                   return -1;
                               }
                               return long(::write(Fd, Data, Count));
                           });
        Presenter.Errors.clear();
        Presenter.ErrorAnswer = mbCancel;
        Doc.SetModified(true);
        EXPECT_EQ(DocFiles(Doc).SaveToFile(TextOptions(Doc)), 2);
        EXPECT_TRUE(Doc.Modified);
        EXPECT_EQ(Read(Path), "the old contents");
        EXPECT_EQ(DirEntries(), std::vector<std::string>{"doc.txt"});
        ASSERT_EQ(Presenter.Errors.size(), 1u);
        EXPECT_EQ(Presenter.Errors[0], "Error writing file \"" + Path + "\"\r\rThe disk is full.");
    }

    // One failure answered with Retry, then writes of at most 1000 bytes.
    int Calls = 0;
    test::SetFilesHook(&TFilesHooks::OutputWrite,
                       [&](int Fd, const void* Data, size_t Count) -> long {
                           if (++Calls == 2) return 0; // nothing taken: a full disk
                           return long(::write(Fd, Data, std::min<size_t>(Count, 1000)));
                       });
    Presenter.Errors.clear();
    Presenter.ErrorAnswer = mbRetry;
    Doc.SetModified(true);
    EXPECT_EQ(DocFiles(Doc).SaveToFile(TextOptions(Doc)), 0);
    EXPECT_FALSE(Doc.Modified);
    EXPECT_EQ(Presenter.Errors.size(), 1u);
    EXPECT_EQ(Read(Path), Text);
    struct stat St;
    ASSERT_EQ(::stat(Path.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0640u);
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"doc.txt"});
}

// A document reached through a link is written to the link's target and the link stays; a
// link whose target is missing makes the target; a file with a second name keeps it (both
// names see the new text).
TEST_F(SaveToFileTest, LinksAndOtherNamesOfTheFileStay) {
    namespace fs = std::filesystem;
    const std::string Real = Write("real.txt", "old");
    fs::create_symlink("real.txt", Dir / "link.txt");
    fs::create_symlink("made.txt", Dir / "dangling.txt");
    const std::string Twin = Write("twin.txt", "old");
    ASSERT_EQ(::link(Twin.c_str(), (Dir / "second-name.txt").c_str()), 0);
    struct TCase {
        std::string Name, Written;
    };
    for (const TCase& C : {TCase{"link.txt", "real.txt"}, TCase{"dangling.txt", "made.txt"},
                           TCase{"twin.txt", "second-name.txt"}}) {
        SCOPED_TRACE(C.Name);
        TDoc Doc(true);
        LoadText(Doc, "new " + C.Name);
        Doc.FileName = (Dir / C.Name).string();
        ASSERT_EQ(DocFiles(Doc).SaveToFile(TextOptions(Doc)), 0);
        EXPECT_EQ(Read((Dir / C.Written).string()), "new " + C.Name);
    }
    EXPECT_TRUE(fs::is_symlink(Dir / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(Dir / "dangling.txt"));
    EXPECT_TRUE(fs::equivalent(Dir / "twin.txt", Dir / "second-name.txt"));
    EXPECT_EQ(DirEntries().size(), 6u); // no temporary file left
}

// "Error writing file" says why the file could not be written.
TEST_F(SaveToFileTest, WriteErrorsSayWhy) {
    namespace fs = std::filesystem;
    fs::create_directory(Dir / "folder.txt");
    const std::string Path = Write("doc.txt", "old");
    struct TCase {
        std::string File;
        int Fault; // an error the system gives when the temporary file is made (0: none)
        std::string Reason;
    };
    const TCase Cases[] = {
        {(Dir / "folder.txt").string(), 0, "The name belongs to a folder."},
        {Path, EROFS, "The file or the disk is read-only."},
        {Path, EACCES, "You have no permission to write there."},
        {Path, ENOSPC, "The disk is full."},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Reason);
        TDoc Doc(true);
        LoadText(Doc, "new");
        Doc.FileName = C.File;
        Doc.SetModified(true);
        Presenter.Errors.clear();
        platform::SetSafeSaveTestFault(platform::TSafeSaveStep::Create, C.Fault);
        EXPECT_EQ(DocFiles(Doc).SaveToFile(TextOptions(Doc)), 2);
        platform::ClearSafeSaveTestFaults();
        EXPECT_TRUE(Doc.Modified);
        EXPECT_EQ(Presenter.Errors,
                  std::vector<std::string>{"Error writing file \"" + C.File + "\"\r\r" + C.Reason});
        EXPECT_EQ(Read(Path), "old");
    }
}

// Output through the 64 KB buffer and output into memory give the same bytes: hexadecimal
// digits split over flushes, a piece larger than the buffer, single bytes and words.
TEST_F(SaveToFileTest, BufferedAndMemoryOutputAgree) {
    std::string Data(100003, '\0');
    for (size_t I = 0; I < Data.size(); ++I)
        Data[I] = char(I * 31 + I / 256);
    auto Run = [&](TSaveState& S) {
        S.OutputByte('{');
        S.OutputHex(Data.data(), int32_t(Data.size()));
        S.OutputWord(0x4142);
        S.OutputBytes(Data.data(), int32_t(Data.size())); // larger than the buffer
        S.OutputHex(Data.data(), 3);
    };
    TDoc Doc(true);
    TMemory Mem;
    TDocSavingOptions MemOptions;
    MemOptions.ToMemory = true;
    MemOptions.Target = &Mem;
    TSaveState InMemory(Doc, MemOptions);
    Run(InMemory);

    const std::string Path = (Dir / "out.bin").string();
    const int Fd = ::open(Path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(Fd, 0);
    SaveOutputBuffer().SetSize(SaveOutputBufferSize);
    TSaveState ToFile(Doc, TDocSavingOptions{});
    ToFile.FileHandle = Fd;
    Run(ToFile);
    ToFile.FlushOutput();
    ::close(Fd);
    EXPECT_EQ(ToFile.BytesWritten, int64_t(Mem.Size));
    const std::string Want = std::string(reinterpret_cast<const char*>(Mem.Data), size_t(Mem.Size));
    EXPECT_EQ(Read(Path), Want);
    EXPECT_EQ(Want.substr(0, 7), "{001f3e");
    EXPECT_EQ(Want.substr(1 + 2 * Data.size(), 2), "BA");
}

// What a real save changes and a copy leaves alone; a link is saved through, not replaced.
TEST_F(SaveToFileTest, SaveBookkeepingAndLinks) {
    const std::string Real = Write("real.txt", "old");
    const std::string Link = (Dir / "link.txt").string();
    std::filesystem::create_symlink(Real, Link);
    const std::string OldName = Options.General.UsrName;
    Options.General.UsrName = "Ann";
    TDoc Doc(true);
    LoadText(Doc, "new");
    Doc.FileName = Link;
    Doc.SetFlag(dfNewDocument);
    Doc.FormatCode = dfmtRtf;

    Doc.SetModified(true);
    EXPECT_EQ(DocFiles(Doc).SaveToFile(TextOptions(Doc, dsfCopy)), 0);
    EXPECT_TRUE(Doc.Modified);
    EXPECT_TRUE(Doc.Flag(dfNewDocument));
    EXPECT_EQ(Doc.FormatCode, dfmtRtf);

    EXPECT_EQ(DocFiles(Doc).SaveToFile(TextOptions(Doc)), 0);
    EXPECT_FALSE(Doc.Modified);
    EXPECT_FALSE(Doc.Flag(dfNewDocument));
    EXPECT_EQ(Doc.FormatCode, dfmtText);
    EXPECT_EQ(Doc.SavedUndoIndex, Doc.UndoIndex);
    EXPECT_EQ(Doc.LastSavedBy, u"Ann");
    EXPECT_TRUE(std::filesystem::is_symlink(Link));
    EXPECT_EQ(Read(Real), "new");
    Options.General.UsrName = OldName;
}

// A list paragraph written to a file begins with its label (a bullet as "*") and a blank;
// written into memory it has none.
TEST_F(SaveToFileTest, ListLabelsInFiles) {
    TAutoList List;
    List.SingleLevel = 1;
    TDoc Doc(true);
    LoadText(Doc, "Item\r\nnext");
    TPar& P = Doc.Par(0);
    auto Label = std::make_unique<TPar>(&Doc);
    test::AddRecord(*Label, rcUnicodeChar, '1');
    test::AddRecord(*Label, rcUnicodeChar, '.');
    test::AddRecord(*Label, rcSpecialChar, scTab);
    P.Extra().LabelPar = std::move(Label);
    P.ParFormat.SetListHandle(List.Handle());
    Doc.FileName = (Dir / "list.txt").string();

    EXPECT_EQ(DocFiles(Doc).SaveToFile(TextOptions(Doc)), 0);
    EXPECT_EQ(Read(Doc.FileName), "1.  Item\r\nnext");
    EXPECT_EQ(ToMemory(Doc).substr(0, 4), "Item");
    List.Levels[0].NumberFormat = nfBullet;
    EXPECT_EQ(DocFiles(Doc).SaveToFile(TextOptions(Doc)), 0);
    EXPECT_EQ(Read(Doc.FileName), "* Item\r\nnext");
    EXPECT_EQ(DocFiles(Doc).SaveToFile(TextOptions(Doc, dsfUtf16)), 0);
    EXPECT_EQ(Read(Doc.FileName).substr(0, 6), std::string("*\0 \0I\0", 6));
    P.ParFormat.SetListHandle(NoHandle);
}

// A format without a writer in this version is refused with a message and nothing written.
TEST_F(SaveToFileTest, FormatWithoutWriter) {
    const std::string Path = Write("doc.rtf", "old");
    TDoc Doc(true);
    LoadText(Doc, "text");
    Doc.FileName = Path;
    Doc.SetModified(true);
    TDocSavingOptions O = TextOptions(Doc);
    O.Format = dfmtWord97;
    EXPECT_EQ(DocFiles(Doc).SaveToFile(O), 2);
    EXPECT_TRUE(Doc.Modified);
    EXPECT_EQ(Read(Path), "old");
    ASSERT_EQ(Presenter.Errors.size(), 1u);
    EXPECT_EQ(Presenter.Errors[0], std::string("Documents in format \"") +
                                       DocFormatName(dfmtWord97) +
                                       "\" cannot be written by this version.");
}

} // namespace
} // namespace mv
