#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "files/DocFiles.h"
#include "files/WriteReader.h"
#include "foundation/Fonts.h"
#include "foundation/TabTables.h"
#include "layout/HeadlessRender.h"
#include "tests/files/ReaderTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using test::TReaderRun;

// The text a Write file holds, as TReaderRun::Describe shows it: CR LF ends a paragraph, tabs
// and page breaks are special characters, other control bytes vanish.
std::string WriteFileText(const std::string& Bytes) {
    uint32_t End = 0;
    std::memcpy(&End, Bytes.data() + 14, 4);
    std::string Text;
    for (size_t i = 128; i < End && i < Bytes.size(); ++i) {
        const uint8_t B = uint8_t(Bytes[i]);
        if (B == '\r') {
            Text += "|";
            ++i;
        } else if (B == 9) {
            Text += "<9>";
        } else if (B == 12) {
            Text += "<8>";
        } else if (B >= 32) {
            Text += char(B);
        }
    }
    return Text;
}

// Builds small Write files: text, character and paragraph property entries (each on its own
// page, properties after the entries), a font table and the header that points at them.
struct TWriteBuilder {
    std::string Text;
    std::vector<std::pair<uint32_t, std::string>> CharRuns; // (end, property bytes)
    std::vector<std::pair<uint32_t, std::string>> ParRuns;
    std::vector<std::string> Fonts;

    static void Put16(std::string& S, size_t At, uint16_t V) {
        S[At] = char(V & 0xFF);
        S[At + 1] = char(V >> 8);
    }
    static void Put32(std::string& S, size_t At, uint32_t V) {
        Put16(S, At, uint16_t(V));
        Put16(S, At + 2, uint16_t(V >> 16));
    }
    static std::string PropertyPage(uint32_t First,
                                    const std::vector<std::pair<uint32_t, std::string>>& Runs) {
        std::string Page(128, '\0');
        Put32(Page, 0, First);
        size_t Props = 4 + 6 * Runs.size();
        for (size_t i = 0; i < Runs.size(); ++i) {
            Put32(Page, 4 + 6 * i, Runs[i].first);
            Put16(Page, 8 + 6 * i, uint16_t(Props - 4));
            Page[Props] = char(Runs[i].second.size());
            Page.replace(Props + 1, Runs[i].second.size(), Runs[i].second);
            Props += 1 + Runs[i].second.size();
        }
        EXPECT_LE(Props, 127u) << "the test's properties overflow a page";
        Page.resize(128);
        Page[127] = char(Runs.size());
        return Page;
    }

    std::string Build() const {
        std::string File(128, '\0');
        Put16(File, 0, 0xBE31);
        Put16(File, 4, 0xAB00);
        const uint32_t End = 128 + uint32_t(Text.size());
        Put32(File, 14, End);
        File += Text;
        File.resize((File.size() + 127) / 128 * 128, '\0');
        File += PropertyPage(128, CharRuns);
        Put16(File, 18, uint16_t(File.size() / 128));
        File += PropertyPage(128, ParRuns);
        Put16(File, 28, uint16_t(File.size() / 128));
        std::string Table(2, '\0');
        Put16(Table, 0, uint16_t(Fonts.size()));
        for (const std::string& F : Fonts) {
            std::string Entry(3, '\0');
            Put16(Entry, 0, uint16_t(F.size() + 2));
            Entry[2] = 0x20;
            Table += Entry + F + '\0';
        }
        Table.append(2, '\0');
        Table.resize((Table.size() + 127) / 128 * 128, '\0');
        File += Table;
        Put16(File, 96, uint16_t(File.size() / 128));
        return File;
    }
};

std::string Chp(uint8_t B1, uint8_t Size = 24, uint8_t B3 = 0, uint8_t B4 = 0, int8_t Raise = 0) {
    return std::string{char(1), char(B1), char(Size), char(B3), char(B4), char(Raise)};
}

// Paragraph properties: alignment, indents (right, left, first), line spacing, running-head
// code and tab stops (position, decimal).
std::string Pap(uint8_t Align, int16_t Right, int16_t Left, int16_t First, int16_t Spacing,
                uint8_t Rhc = 0, std::vector<std::pair<uint16_t, bool>> Tabs = {}) {
    std::string P(Tabs.empty() ? 17 : 22 + 4 * Tabs.size(), '\0');
    P[1] = char(Align);
    TWriteBuilder::Put16(P, 4, uint16_t(Right));
    TWriteBuilder::Put16(P, 6, uint16_t(Left));
    TWriteBuilder::Put16(P, 8, uint16_t(First));
    TWriteBuilder::Put16(P, 10, uint16_t(Spacing));
    P[16] = char(Rhc);
    for (size_t i = 0; i < Tabs.size(); ++i) {
        TWriteBuilder::Put16(P, 22 + 4 * i, Tabs[i].first);
        P[22 + 4 * i + 2] = Tabs[i].second ? 1 : 0;
    }
    return P;
}

using test::FormatAt;

// Every Write file of the corpus keeps all of its text.
TEST(WriteReaderTest, CorpusFilesKeepAllText) {
    MV_REQUIRE_CORPUS(Misc, "misc");
    TWindowlessRoot Env;
    int Files = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(Misc)) {
        if (Entry.path().extension() != ".wri") continue;
        ++Files;
        TReaderRun Run(Entry.path());
        ASSERT_TRUE(ReadWrite(Run.State)) << Entry.path();
        EXPECT_EQ(Run.Describe(), WriteFileText(test::ReadFileBytes(Entry.path()))) << Entry.path();
        EXPECT_TRUE(Run.CharsInStep()) << Entry.path();
    }
    if (Files == 0) GTEST_SKIP() << "no Write file in the corpus";
}

// The corpus file's second paragraph is centred and bold, and its tab stops are read.
TEST(WriteReaderTest, CorpusFileProperties) {
    MV_REQUIRE_CORPUS(Path, "misc/office_wordprocessing_MSWrite_testWindowsWrite.wri");
    TWindowlessRoot Env;
    TReaderRun Run(Path);
    ASSERT_TRUE(ReadWrite(Run.State));
    ASSERT_GE(Run.Doc.ParCount(), 3);
    const TPar& Second = Run.Doc.Par(1);
    EXPECT_EQ(Second.ParFormat.Alignment, 1);
    EXPECT_EQ(FormatAt(Second, 0).Bold, 1);
    const TTabTable* Tabs = TabManager->GetTable(Second.ParFormat.TabTable);
    ASSERT_NE(Tabs, nullptr);
    EXPECT_EQ(Tabs->Count(), 14);
    EXPECT_EQ(TabPosition(Tabs->Tabs[0]), 282);
}

// Two words each followed by CR LF: two paragraphs and an empty last one; character
// properties give all 23 fields at each change; paragraph properties, tab stops and fonts.
TEST(WriteReaderTest, TextPropertiesTabsAndFonts) {
    TWindowlessRoot Env;
    TWriteBuilder W;
    W.Text = "one\r\ntwo\tx\x0c\r\n";
    W.CharRuns = {{128 + 2, Chp(0)},
                  {128 + 5, Chp(1 | 2 | (1 << 2), 36, 1, 0, 3)},
                  {128 + 13, Chp(0, 24, 0, 0, -2)}};
    W.ParRuns = {{128 + 5, Pap(2, 100, 720, -360, 480)},
                 {128 + 13, Pap(3, 0, 0, 0, 0, 0, {{720, false}, {1440, true}})}};
    W.Fonts = {"Times New Roman", "Courier New"};
    TReaderRun Run(W.Build());
    ASSERT_TRUE(ReadWrite(Run.State));
    EXPECT_EQ(Run.Describe(), "one|two<9>x<8>|");
    EXPECT_TRUE(Run.CharsInStep());
    ASSERT_EQ(Run.Doc.ParCount(), 3);

    const TPar& First = Run.Doc.Par(0);
    EXPECT_EQ(First.ParFormat.Alignment, 2);
    EXPECT_EQ(First.ParFormat.RightIndent, 100);
    EXPECT_EQ(First.ParFormat.LeftIndent, 720);
    EXPECT_EQ(First.ParFormat.FirstIndent, -360);
    EXPECT_EQ(First.ParFormat.LineSpacing, 480);
    EXPECT_EQ(FormatAt(First, 0).Bold, 0);
    const TCharFormat Changed = FormatAt(First, 2);
    EXPECT_EQ(Changed.Bold, 1);
    EXPECT_EQ(Changed.Italic, 1);
    EXPECT_EQ(Changed.Size, 36);
    EXPECT_EQ(Changed.Underline, 1);
    EXPECT_EQ(Changed.Script, 1);
    EXPECT_EQ(Changed.Font, FontManager->IndexOfFont("Courier New"));
    // The change of properties in the middle writes every field.
    int32_t Records = 0;
    for (int32_t Pos = 0; Pos < First.Text.Size;) {
        const TTextItem Item = TextItemAt(First.Text, Pos);
        Records += Item.Code >= 0 && Item.Code < CharFormatFieldCount;
        Pos += Item.Len;
    }
    EXPECT_EQ(Records, CharFormatFieldCount);

    const TPar& Second = Run.Doc.Par(1);
    EXPECT_EQ(Second.ParFormat.Alignment, 3);
    EXPECT_EQ(FormatAt(Second, 0).Script, 2);
    const TTabTable* Tabs = TabManager->GetTable(Second.ParFormat.TabTable);
    ASSERT_NE(Tabs, nullptr);
    ASSERT_EQ(Tabs->Count(), 2);
    EXPECT_EQ(TabPosition(Tabs->Tabs[0]), 720);
    EXPECT_EQ(TabKind(Tabs->Tabs[0]), tkLeft);
    EXPECT_EQ(TabPosition(Tabs->Tabs[1]), 1440);
    EXPECT_EQ(TabKind(Tabs->Tabs[1]), tkDecimal);
}

// A preview of the properties alone reads no text of a Write file.
TEST(WriteReaderTest, PropertiesOnlyReadsNoText) {
    TWindowlessRoot Env;
    TWriteBuilder W;
    W.Text = "one\r\ntwo\r\n";
    TReaderRun Run(W.Build());
    DocFiles(Run.Doc).NoText = true;
    ASSERT_TRUE(ReadWrite(Run.State));
    EXPECT_EQ(Run.Describe(), "");
    EXPECT_EQ(Run.Doc.ParCount(), 1);
}

// A header paragraph is dropped; a bitmap picture disappears; a metafile picture is placed at
// the start of the following paragraph.
TEST(WriteReaderTest, RunningHeadsAndPictures) {
    std::string Metafile(40, '\0');
    TWriteBuilder::Put16(Metafile, 0, 8);    // mapping mode
    TWriteBuilder::Put16(Metafile, 2, 2000); // extents
    TWriteBuilder::Put16(Metafile, 4, 1000);
    TWriteBuilder::Put16(Metafile, 10, 1440); // twips
    TWriteBuilder::Put16(Metafile, 12, 720);
    TWriteBuilder::Put32(Metafile, 32, 6);   // data size
    TWriteBuilder::Put16(Metafile, 36, 500); // scales, tenths of a percent
    TWriteBuilder::Put16(Metafile, 38, 1000);
    Metafile += "METAFI\r\n";
    std::string Bitmap(40, '\0');
    TWriteBuilder::Put16(Bitmap, 0, 0xE3);
    Bitmap += "\r\n";

    TWriteBuilder W;
    const std::string Header = "Header\r\n";
    W.Text = Header + "body\r\n" + Bitmap + Metafile + "after\r\n";
    uint32_t At = 128;
    W.ParRuns.push_back({At += uint32_t(Header.size()), Pap(0, 0, 0, 0, 240, 0x02)});
    W.ParRuns.push_back({At += 6, Pap(0, 0, 0, 0, 240)});
    W.ParRuns.push_back({At += uint32_t(Bitmap.size()), Pap(0, 0, 0, 0, 240, 0x10)});
    W.ParRuns.push_back({At += uint32_t(Metafile.size()), Pap(0, 0, 0, 0, 240, 0x10)});
    W.ParRuns.push_back({At += 7, Pap(1, 0, 0, 0, 240)});
    TReaderRun Run(W.Build());
    ASSERT_TRUE(ReadWrite(Run.State));
    EXPECT_EQ(Run.Describe(), "body|<pic>after|");
    ASSERT_EQ(Run.Doc.Objects.size(), 1u);
    const TDocObject& Picture = *Run.Doc.Objects[0];
    EXPECT_EQ(Picture.Width, 1440);
    EXPECT_EQ(Picture.Height, 720);
    EXPECT_EQ(Picture.ScaleX, 50);
    EXPECT_EQ(Picture.ScaleY, 100);
    EXPECT_EQ(Picture.Image->MetafileMapMode, 8);
    EXPECT_EQ(Picture.Image->MetafileExtX, 2000);
    EXPECT_EQ(std::string(Picture.Image->Packed.begin(), Picture.Image->Packed.end()), "METAFI");
    EXPECT_EQ(Run.Doc.Par(1).ParFormat.Alignment, 1);
}

// Every offset, count and size the file gives is checked: a damaged file loads what it can
// (all of its text that lies in the file) and never reads outside it.
TEST(WriteReaderTest, DamagedFilesStayInBounds) {
    TWriteBuilder W;
    W.Text = "first\r\nsecond\r\n";
    W.CharRuns = {{128 + 3, Chp(1)}, {128 + 15, Chp(0)}};
    W.ParRuns = {{128 + 7, Pap(1, 0, 0, 0, 240)}, {128 + 15, Pap(0, 0, 0, 0, 240)}};
    W.Fonts = {"Arial"};
    const std::string Good = W.Build();
    const size_t CharPage = 256, ParPage = 384, FontPage = 512;
    auto Put16 = [](std::string S, size_t At, uint16_t V) {
        TWriteBuilder::Put16(S, At, V);
        return S;
    };
    auto Put32 = [](std::string S, size_t At, uint32_t V) {
        TWriteBuilder::Put32(S, At, V);
        return S;
    };
    auto PutByte = [](std::string S, size_t At, uint8_t V) {
        S[At] = char(V);
        return S;
    };
    struct TCase {
        const char* Name;
        std::string Bytes;
        bool Reads; // false: the reader fails; true: it reads the good file's text
    };
    const TCase Cases[] = {
        {"text end beyond the file", Put32(Good, 14, 0x7FFFFFF0), false},
        {"text end before the text", Put32(Good, 14, 12), false},
        {"header only", Good.substr(0, 128), false},
        {"cut in the text", Good.substr(0, 135), false},
        {"property pages beyond the file", Put16(Good, 18, 0xFFFF), true},
        {"font table beyond the file", Put16(Good, 28, 0xFFF0), true},
        {"page count beyond the file", Put16(Good, 96, 0xFFFF), true},
        {"entry count 255", PutByte(Good, CharPage + 127, 255), true},
        {"property offset outside the page", Put16(Good, CharPage + 8, 0x7FFF), true},
        {"property count past the page end", PutByte(Good, CharPage + 4 + 12, 200), true},
        {"entries going backwards", Put32(Good, CharPage + 10, 129), true},
        {"entry end beyond the text", Put32(Good, ParPage + 4, 0xFFFFFFFF), true},
        {"first position of a page wrong", Put32(Good, ParPage, 7), true},
        {"font entry longer than the file", Put16(Good, FontPage + 2, 0xFFF0), true},
        {"font table continued past the last page", Put16(Good, FontPage + 2, 0xFFFF), true},
        {"font count huge", Put16(Good, FontPage, 0xFFFF), true},
    };
    for (const TCase& C : Cases) {
        TReaderRun Run(C.Bytes);
        EXPECT_EQ(ReadWrite(Run.State), C.Reads) << C.Name;
        if (C.Reads) {
            EXPECT_EQ(Run.Describe(), WriteFileText(Good)) << C.Name;
        }
        EXPECT_TRUE(Run.CharsInStep()) << C.Name;
    }
    // A file shorter than its header page is no Write file.
    TReaderRun Short(Good.substr(0, 100));
    EXPECT_FALSE(ReadWrite(Short.State));

    // A picture whose data size runs past its paragraph is not read.
    std::string Picture(40, '\0');
    TWriteBuilder::Put16(Picture, 0, 8);
    TWriteBuilder::Put32(Picture, 32, 0xFFFFFF00u);
    Picture += "\r\n";
    TWriteBuilder P;
    P.Text = Picture + "x";
    P.ParRuns = {{128 + uint32_t(Picture.size()), Pap(0, 0, 0, 0, 240, 0x10)}};
    TReaderRun Run(P.Build());
    ASSERT_TRUE(ReadWrite(Run.State));
    EXPECT_EQ(Run.Describe(), "x");
    EXPECT_TRUE(Run.Doc.Objects.empty());
}

} // namespace
} // namespace mv
