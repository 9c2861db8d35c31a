// The plain-text and Write readers through the whole load: format detection, the reader and
// the fix-ups after reading.
#include <gtest/gtest.h>

#include "files/DocFiles.h"
#include "files/DocReaders.h"
#include "files/LoadDocument.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/files/ReaderTestSupport.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

class ReadersLoadTest : public test::LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        test::SetFilesHook(&TFilesHooks::DocReader, nullptr); // the real readers
    }
    // The load's text of a file, as TReaderRun::Describe shows it.
    std::string Load(const std::string& File, int32_t& Format) {
        TDoc Doc(true);
        TDocOpeningOptions O;
        O.FileName = File;
        O.Format = dfmtDetect;
        const bool Ok = LoadDocument(Doc, O);
        Format = O.Format;
        if (!Ok) return "(failed)";
        test::TReaderRun View{std::string()};
        std::swap(View.Doc.Paragraphs, Doc.Paragraphs);
        const std::string Text = View.Describe();
        std::swap(View.Doc.Paragraphs, Doc.Paragraphs);
        return Text;
    }
};

TEST_F(ReadersLoadTest, TextFilesInEveryEncoding) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string Text;
    };
    const TCase Cases[] = {
        {"LF only with blank lines", "one\n\ntwo\n", "one||two|"},
        // A windowless document keeps its last paragraph open.
        {"CR LF", "one\r\ntwo", "one|two"},
        {"UTF-8 with mark", "\xEF\xBB\xBF\xD0\x96\n", "Ж|"},
        {"UTF-16 LE with mark", std::string("\xFF\xFEh\0i\0\n\0", 8), "hi|"},
        {"UTF-16 BE without mark", std::string("\0h\0i\0\n", 6), "hi|"},
        // Chinese text as this program saves it: no mark, few zero bytes.
        {"UTF-16 LE without mark, Chinese", std::string("\x2D\x4E\x87\x65\0\x4E\r\0\n\0", 10),
         "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\x80|"},
        {"UTF-16 LE without mark, Chinese, the break last", std::string("\x2D\x4E\x87\x65\n\0", 6),
         "\xE4\xB8\xAD\xE6\x96\x87|"},
        {"UTF-16 BE without mark, Chinese", std::string("\x4E\x2D\x65\x87\x5B\x57\0\r\0\n", 10),
         "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97|"},
    };
    for (const TCase& C : Cases) {
        int32_t Format = -2;
        EXPECT_EQ(Load(Write("t.txt", C.Bytes), Format), C.Text) << C.Name;
        EXPECT_EQ(Format, dfmtText) << C.Name;
        EXPECT_TRUE(Presenter.Questions.empty()) << C.Name;
        Presenter.Questions.clear();
    }
}

// The corpus file leaves its page count (the word at offset 96) 0, as some writers do; it
// loads as Write as it does with the count that Write itself writes there.
TEST_F(ReadersLoadTest, WriteFileOfTheCorpus) {
    MV_REQUIRE_CORPUS(Path, "misc/office_wordprocessing_MSWrite_testWindowsWrite.wri");
    std::string Bytes = test::ReadFileBytes(Path);
    ASSERT_EQ(Bytes.size(), 1536u);
    for (const char PageCount : {char(0), char(12)}) {
        Bytes[96] = PageCount;
        int32_t Format = -2;
        const std::string Text = Load(Write("t.wri", Bytes), Format);
        EXPECT_EQ(Format, dfmtWrite);
        EXPECT_NE(Text.find("|Sluwe Sjaantje sloeg de slome slager.c.Sluwe Sjaantje sloeg de "
                            "slome slager;|Sluwe Sjaantje"),
                  std::string::npos)
            << Text;
        EXPECT_TRUE(Presenter.Questions.empty());
    }
}

// A Write file whose header leaves the page count 0 reads whole, its pages counted from the
// file's size: text, then a page of character and one of paragraph properties (none, so the
// defaults) and an empty font table.
TEST_F(ReadersLoadTest, WriteFileWithoutPageCount) {
    const std::string Text = "First line\r\nSecond line\r\n";
    std::string File(512, '\0');
    const auto Put16 = [&](size_t At, uint32_t V) {
        File[At] = char(V & 0xFF);
        File[At + 1] = char((V >> 8) & 0xFF);
    };
    Put16(0, 0xBE31);
    Put16(4, 0xAB00);
    Put16(14, uint32_t(128 + Text.size()));
    Put16(18, 2); // paragraph properties
    Put16(28, 3); // font table
    File.replace(128, Text.size(), Text);
    Put16(256, 128); // the first text position of each property page
    Put16(384, 128);
    int32_t Format = -2;
    EXPECT_EQ(Load(Write("nocount.wri", File), Format), "First line|Second line|");
    EXPECT_EQ(Format, dfmtWrite);
}

// A malformed file read from its file and the same bytes read from memory end alike: the
// same result and text. The file's load names the file in the one message "Error opening
// document"; a load from memory (a paste, an insertion) fails silently.
TEST_F(ReadersLoadTest, MalformedFileFromFileAndFromMemory) {
    std::string BadWrite(256, '\0');
    BadWrite[0] = char(0x31), BadWrite[1] = char(0xBE), BadWrite[5] = char(0xAB);
    BadWrite[14] = char(0x00), BadWrite[15] = char(0x10); // text end past the file
    BadWrite[96] = 2;
    std::string ShortWrite = BadWrite.substr(0, 128);
    ShortWrite[96] = 1;
    ShortWrite[14] = char(0x80), ShortWrite[15] = 0;
    struct TCase {
        const char* Name;
        std::string Bytes;
        int32_t Format;
        bool Ok;
    };
    const TCase Cases[] = {
        {"outside.wri", BadWrite, dfmtWrite, false},
        {"header.wri", ShortWrite, dfmtWrite, true},
        {"unclosed.rtf", "{\\rtf1 a{\\b b\\par c", dfmtRtf, true},
        {"badescape.rtf", "{\\rtf1 \\'zz\\u\\'", dfmtRtf, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Presenter.Errors.clear();
        TDoc FromFile(true);
        TDocOpeningOptions F;
        F.FileName = Write(C.Name, C.Bytes);
        F.Format = C.Format;
        EXPECT_EQ(LoadDocument(FromFile, F), C.Ok);
        const std::vector<std::string> FileErrors = Presenter.Errors;
        Presenter.Errors.clear();
        TDoc FromMemory(true);
        TDocOpeningOptions M;
        M.Source = 1;
        M.Format = C.Format;
        M.Buffer = reinterpret_cast<const uint8_t*>(C.Bytes.data());
        M.Size = int32_t(C.Bytes.size());
        EXPECT_EQ(LoadDocument(FromMemory, M), C.Ok);
        EXPECT_TRUE(Presenter.Errors.empty());
        if (C.Ok) {
            EXPECT_TRUE(FileErrors.empty());
            test::TReaderRun A{std::string()}, B{std::string()};
            std::swap(A.Doc.Paragraphs, FromFile.Paragraphs);
            std::swap(B.Doc.Paragraphs, FromMemory.Paragraphs);
            EXPECT_EQ(A.Describe(), B.Describe());
            std::swap(A.Doc.Paragraphs, FromFile.Paragraphs);
            std::swap(B.Doc.Paragraphs, FromMemory.Paragraphs);
        } else {
            ASSERT_EQ(FileErrors.size(), 1u);
            EXPECT_EQ(FileErrors[0], "Error opening document \"" + F.FileName + "\"");
        }
    }
}

} // namespace
} // namespace mv
