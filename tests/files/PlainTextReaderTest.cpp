#include <gtest/gtest.h>

#include <string>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/PlainTextReader.h"
#include "tests/files/ReaderTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using test::TReaderRun;

std::string ReadText(const std::string& Bytes) {
    TReaderRun Run(Bytes);
    EXPECT_TRUE(ReadPlainText(Run.State));
    EXPECT_TRUE(Run.CharsInStep()) << Bytes;
    EXPECT_EQ(Run.State.CurPar, Run.Doc.Paragraphs.back().get());
    return Run.Describe();
}

// Each line break ends a paragraph; the last paragraph stays open for the load to complete.
TEST(PlainTextReaderTest, LinesSpecialCharactersAndEncodings) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string Text;
    };
    const TCase Cases[] = {
        {"CR LF", "one\r\ntwo", "one|two"},
        {"blank line, CR LF", "one\r\n\r\ntwo", "one||two"},
        {"LF only", "one\ntwo", "one|two"},
        // One LF is one break, so blank lines of LF-only files stay.
        {"blank line, LF only", "one\n\ntwo\n\n\nthree", "one||two|||three"},
        {"CR only", "one\rtwo\r\rthree", "one|two||three"},
        {"LF CR", "one\n\rtwo", "one||two"},
        {"ends with CR LF", "end\r\n", "end|"},
        {"empty", "", ""},
        {"tab, form feed, 160",
         "a\tb\fc\xA0"
         "d",
         "a<9>b<8>c<12>d"},
        {"bytes 1 to 8 vanish", std::string("\x01\x02\x03\x04\x05\x06\x07\x08x", 9), "x"},
        {"zero byte vanishes", std::string("abc\0def", 7), "abcdef"},
        {"the byte table", "\x0b\x0f\x10\x1f\x96\x97", "<7><6><13><16><15><14>"},
        {"braces and backslash", "{\\rtf}", "{\\rtf}"},
        {"8-bit text", "caf\xE9 \x80", "café €"},
        {"UTF-8 with mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         "café"},
        {"UTF-8 without mark", "na\xC3\xAFve \xE2\x82\xAC\r\nx", "naïve €|x"},
        {"UTF-8 outside the code page", "\xD0\x96\xD0\xB4", "Жд"},
        {"UTF-8 beyond 16 bits",
         "a\xF0\x9F\x98\x80"
         "b",
         "a😀b"},
        {"UTF-8 dashes",
         "a\xE2\x80\x93"
         "b\xE2\x80\x94"
         "c",
         "a<15>b<14>c"},
        {"invalid UTF-8 is 8-bit text", "\xC3\xA9 \xE9 x", "Ã© é x"},
        {"a sequence cut at the end", "\xC3\xA9 \xE9", "é é"},
        {"UTF-16 LE with mark", std::string("\xFF\xFEh\0i\0\r\0\n\0\x16\x04", 12), "hi|Ж"},
        {"UTF-16 BE with mark", std::string("\xFE\xFF\0h\0i\0\n\x04\x16", 10), "hi|Ж"},
        {"UTF-16 LE without mark", std::string("h\0e\0l\0l\0o\0\t\0!\0", 14), "hello<9>!"},
        {"UTF-16 BE without mark", std::string("\0h\0e\0y", 6), "hey"},
        {"UTF-16 odd last byte", std::string("\xFF\xFEo\0k\0x", 7), "ok"},
        {"UTF-16 blank lines",
         std::string("\xFF\xFE"
                     "a\0\n\0\n\0b\0",
                     10),
         "a||b"},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(ReadText(C.Bytes), C.Text) << C.Name;
}

// A character of the code page is stored as its byte, so that the text reads like 8-bit text.
// A preview of the properties alone reads no text: the document stays one empty paragraph.
TEST(PlainTextReaderTest, PropertiesOnlyReadsNoText) {
    TReaderRun Run(std::string("one\r\ntwo"));
    DocFiles(Run.Doc).NoText = true;
    EXPECT_TRUE(ReadPlainText(Run.State));
    EXPECT_EQ(Run.Describe(), "");
    EXPECT_EQ(Run.Doc.ParCount(), 1);
}

TEST(PlainTextReaderTest, CodePageCharactersAreBytes) {
    TReaderRun Run(std::string("\xEF\xBB\xBF\xC3\xA9"));
    ASSERT_TRUE(ReadPlainText(Run.State));
    ASSERT_EQ(Run.Doc.ParCount(), 1);
    const TPar& P = Run.Doc.Par(0);
    ASSERT_EQ(P.Text.Size, 1);
    EXPECT_EQ(P.Text.Data[0], 0xE9);
    EXPECT_EQ(P.Chars.Data[0], 0xE9);
}

// Long lines and texts longer than one input block, with line breaks and multi-byte
// characters cut by the block boundaries.
TEST(PlainTextReaderTest, LongTextsAcrossInputBlocks) {
    test::TempDir Dir;
    for (const bool Utf8 : {false, true}) {
        std::string Bytes, Expected;
        Bytes += std::string(100000, 'x') + "\r\n";
        Expected += std::string(100000, 'x') + "|";
        // Every offset modulo 3 and 4 reaches the block ends.
        for (int i = 0; i < 30000; ++i) {
            // A stray byte in UTF-8 is read as a byte of the code page.
            if (Utf8 && i == 1000) {
                Bytes += "\xE9";
                Expected += "é";
            }
            Bytes += Utf8 ? "\xC3\xA9" : "\xE9";
            Expected += "é";
            if (i % 7 == 0) {
                Bytes += i % 2 ? "\r\n" : "\n";
                Expected += "|";
            }
        }
        const auto File = Dir / (Utf8 ? "utf8.txt" : "ansi.txt");
        test::WriteFileBytes(File, Bytes);
        TReaderRun FromFile(File);
        ASSERT_TRUE(ReadPlainText(FromFile.State));
        EXPECT_TRUE(FromFile.Describe() == Expected) << Utf8;
        EXPECT_TRUE(FromFile.CharsInStep());
        TReaderRun FromMemory(Bytes);
        ASSERT_TRUE(ReadPlainText(FromMemory.State));
        EXPECT_TRUE(FromMemory.Describe() == Expected) << Utf8;
    }
}

// With a template, every paragraph starts with the template's character format (the fields
// that differ from the default) and takes its first paragraph's format.
TEST(PlainTextReaderTest, TemplateFormatsEveryParagraph) {
    TDoc Template(true);
    TPar& First = Template.Par(0);
    AppendControlRecord(First.Text, cfBold, 1);
    AppendControlRecord(First.Text, cfSize, 28);
    AppendControlRecord(First.Text, rcSpecialChar, scParMark);
    First.Chars.AppendByte(scParMark);
    First.ParFormat.Alignment = 1;
    First.TextChanged();

    TReaderRun Run(std::string("a\n\nb"));
    ASSERT_TRUE(ReadPlainTextWithTemplate(Run.State, &Template));
    ASSERT_EQ(Run.Doc.ParCount(), 3);
    for (const auto& P : Run.Doc.Paragraphs) {
        EXPECT_EQ(P->ParFormat.Alignment, 1);
        TCharFormat F = DefaultCharFormat;
        ApplyCharFormatRecords(F, P->Text.Bytes(), P->Text.Size);
        EXPECT_EQ(F.Bold, 1);
        EXPECT_EQ(F.Size, 28);
    }
    EXPECT_EQ(Run.Describe(), "a||b");
}

// A finished paragraph keeps only its bytes: buffers of its exact size and none of the
// rarely used members, so that a file of many short lines costs little more than its text.
TEST(PlainTextReaderTest, FinishedParagraphsHoldOnlyTheirBytes) {
    std::string Bytes;
    for (int i = 0; i < 300; ++i)
        Bytes += std::string(size_t(i % 90), char('a' + i % 26)) + (i % 3 ? "\t\x96x\r\n" : "\n");
    TReaderRun Run(Bytes);
    ASSERT_TRUE(ReadPlainText(Run.State));
    ASSERT_EQ(Run.Doc.ParCount(), 301);
    for (int32_t p = 0; p + 1 < Run.Doc.ParCount(); ++p) {
        const TPar& P = Run.Doc.Par(p);
        EXPECT_EQ(P.Text.Capacity, P.Text.Size) << p;
        EXPECT_EQ(P.Chars.Capacity, P.Chars.Size) << p;
        EXPECT_EQ(P.ExtraIfAny(), nullptr) << p;
    }
}

} // namespace
} // namespace mv
