// The RTF writer: the words small documents are written with, and documents read, written and
// read again keeping their text and formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Lists.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/RtfWriter.h"
#include "files/SaveToFile.h"
#include "foundation/Fonts.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "shell/KeyCode.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/DescribeDoc.h"
#include "tests/support/SaveToMemory.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// The document (or Range of it) written as RTF into memory.
std::string WriteRtfBytes(TDoc& Doc, const TDocRange* Range = nullptr) {
    return mv::test::SaveToMemory(Doc, dfmtRtf, Range);
}

class RtfWriterTest : public test::LoadTest {
protected:
    test::TLayoutManagers Managers;
    bool OldCompact = Options.LoadSave.SuperCmpctSave;

    void SetUp() override {
        LoadTest::SetUp();
        test::SetFilesHook(&TFilesHooks::DocReader, nullptr); // the real readers
        Options.LoadSave.SuperCmpctSave = false;
    }
    void TearDown() override {
        Options.LoadSave.SuperCmpctSave = OldCompact;
        LoadTest::TearDown();
    }

    static bool LoadRtf(TDoc& Doc, const std::string& Bytes) {
        return test::LoadRtfFromMemory(Doc, Bytes);
    }
    static std::string WriteRtf(TDoc& Doc, const TDocRange* Range = nullptr) {
        return WriteRtfBytes(Doc, Range);
    }
    // RTF read, then written.
    std::string RoundWrite(const std::string& Rtf) {
        TDoc Doc(true);
        EXPECT_TRUE(LoadRtf(Doc, Rtf));
        return WriteRtf(Doc);
    }
};

bool RtfHas(const std::string& Rtf, const std::string& Part) {
    return Rtf.find(Part) != std::string::npos;
}

// Small documents and words their RTF must hold (and must not hold, after "!").
TEST_F(RtfWriterTest, WordsOfSmallDocuments) {
    struct TCase {
        const char* Rtf;
        std::vector<std::string> Expected;
    };
    const TCase Cases[] = {
        // Escaping: braces and backslashes, high bytes as escapes.
        {R"({\rtf1\ansi a\{b\}c\\d \'e9t\'e9\par})", {"a\\{b\\}c\\\\d \\'e9t\\'e9\\par"}},
        // A Unicode character record.
        {R"({\rtf1\ansi x\u9731?y\par})", {"x\\u9731?y"}},
        {R"({\rtf1\ansi \u-1000?\par})", {"\\u-1000?"}},
        // Special characters.
        {R"({\rtf1\ansi a\tab b\line c\~d\_e\emdash\endash\-f\par})",
         {"a\\tab b\\line c\\~d\\_e\\emdash\\endash\\-f\\par"}},
        {R"({\rtf1\ansi A\u8194?B\par})", {"A\\u8194  B"}},
        // A bold word amid plain text goes into a group; bold to the end needs none.
        {R"({\rtf1\ansi one {\b two} three\par})", {"one {\\b two} three"}},
        {R"({\rtf1\ansi one \b two\par})", {"one \\b two\\par", "!{\\b"}},
        // Character format words.
        {R"({\rtf1\ansi {\i\strike\ul\scaps\super x}\par})",
         {"\\i", "\\strike", "\\ul", "\\scaps", "\\super"}},
        {R"({\rtf1\ansi {\expndtw40\up6 x}\par})", {"\\expnd8\\expndtw40", "\\up6"}},
        {R"({\rtf1\ansi{\colortbl;\red255\green0\blue0;}{\cf1 red}\par})",
         {"{\\colortbl;\\red255\\green0\\blue0;}", "\\cf1 red"}},
        {R"({\rtf1\ansi plain\par})", {"{\\colortbl;}"}},
        // Highlight and underline colours join the colour table.
        {R"({\rtf1\ansi{\colortbl;\red255\green0\blue0;\red0\green255\blue0;}{\highlight2\ul\ulc1 hi}\par})",
         {"\\red255\\green0\\blue0;", "\\red0\\green255\\blue0;", "\\highlight", "\\ulc"}},
        // Paragraph format words.
        {R"({\rtf1\ansi\pard\qc\li720\sb120 centred\par})", {"\\li720", "\\qc", "\\sb120"}},
        {R"({\rtf1\ansi\pard\tqr\tldot\tx5000 a\tab b\par})", {"\\tqr\\tldot\\tx5000"}},
        {R"({\rtf1\ansi\pard\keepn a\par\pard b\par})", {"\\keepn", "\\pard"}},
        // Fields and bookmarks.
        {R"({\rtf1\ansi {\field{\*\fldinst{ PAGE }}{\fldrslt{1}}}\par})",
         {"{\\field{\\*\\fldinst{", "PAGE", "{\\fldrslt{"}},
        {R"({\rtf1\ansi a{\*\bkmkstart mark}b{\*\bkmkend mark}c\par})",
         {"{\\*\\bkmkstart mark}", "{\\*\\bkmkend mark}"}},
        // Notes: the automatic mark, its note group, the reference style.
        {R"({\rtf1\ansi text{\super\chftn{\footnote\pard\plain{\super\chftn} note}} more\par})",
         {"\\chftn", "{\\footnote", " note", "\\fet0", "\\ftnsep"}},
        {R"({\rtf1\ansi text{\super\chftn{\footnote\ftnalt\pard\plain{\super\chftn} end}}\par})",
         {"\\ftnalt", "\\fet1"}},
        // Two sections: the second's page values with section words, only where they differ.
        {R"({\rtf1\ansi\paperw12000 one\sect\sectd\pgwsxn15000\sbknone two\par})",
         {"\\paperw12000", "\\sect\\sectd\\pgwsxn15000", "\\sbknone", "!\\pghsxn"}},
        // Headers and footers.
        {R"({\rtf1\ansi{\header\pard\plain head\par}{\footer\pard\plain foot\par}body\par})",
         {"{\\header", "head", "{\\footer", "foot"}},
        // Information.
        {R"({\rtf1\ansi{\info{\title Plain}}x\par})", {"{\\title Plain}"}},
        {R"({\rtf1\ansi{\info{\upr{\title D}{\*\ud{\title \u1044?}}}}x\par})",
         {"{\\upr{\\title", "{\\*\\ud{\\title \\u1044?}}}"}},
        // The style sheet: "Default Paragraph Font" numbered by the style count.
        {R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1 heading 1;}{\s2 Body;}}x\par})",
         {"{\\*\\cs3\\additive Default Paragraph Font;}", "\\cs4\\additive\\sbasedon3",
          "Footnote Reference;}", "\\cs5\\additive\\sbasedon3", "Endnote Reference;}",
          "heading 1;}", " Body;}"}},
        // Hot keys of styles.
        {R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1{\*\keycode \shift\ctrl \fn5}Mine;}}x\par})",
         {"{\\*\\keycode \\shift\\ctrl\\fn5}"}},
        // Document settings.
        {R"({\rtf1\ansi\deftab360\viewscale150\viewzk2\hyphauto1 x\par})",
         {"\\viewscale150", "\\viewzk2", "\\deftab360", "\\hyphauto1", "\\htmautsp\\useltbaln"}},
        // Endnote settings of the first section.
        {R"({\rtf1\ansi\aenddoc\aftnstart3\aftnrestart x\par})",
         {"\\aenddoc", "\\aftnstart3", "\\aftnrestart"}},
        {R"({\rtf1\ansi x\par})", {"!\\aftnrestart", "!\\aftnstart"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Rtf);
        const std::string Out = RoundWrite(C.Rtf);
        for (const std::string& E : C.Expected) {
            if (!E.empty() && E[0] == '!')
                EXPECT_FALSE(RtfHas(Out, E.substr(1))) << E << "\n" << Out;
            else
                EXPECT_TRUE(RtfHas(Out, E)) << E << "\n" << Out;
        }
    }
}

// A style's hot key as the style editor and the hot-key manager pack it (modifiers low, key
// above) is written as its modifier words and key and reads back as the same code.
TEST_F(RtfWriterTest, StyleHotKeysComeBackAsSet) {
    struct TCase {
        KeyCode Key;
        const char* Written;
    };
    const TCase Cases[] = {
        {MakeKeyCode(kcCtrl | kcAlt, 'Q'), "{\\*\\keycode \\ctrl\\alt Q}"},
        {MakeKeyCode(kcShift | kcCtrl, 116), "{\\*\\keycode \\shift\\ctrl\\fn5}"},
        {MakeKeyCode(kcAlt, '7'), "{\\*\\keycode \\alt 7}"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Written);
        TDoc Doc(true);
        ASSERT_TRUE(LoadRtf(Doc, R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1 Mine;}}x\par})"));
        const int32_t Mine = Doc.Styles->IndexOfName("Mine");
        ASSERT_GE(Mine, 0);
        (*Doc.Styles)[Mine].HotKeyCode = C.Key;
        const std::string Out = WriteRtf(Doc);
        EXPECT_TRUE(RtfHas(Out, C.Written)) << Out;
        TDoc Back(true);
        ASSERT_TRUE(LoadRtf(Back, Out));
        const int32_t Again = Back.Styles->IndexOfName("Mine");
        ASSERT_GE(Again, 0);
        EXPECT_EQ((*Back.Styles)[Again].HotKeyCode, C.Key);
        EXPECT_EQ(Back.Styles->IndexOfHotKey(C.Key), Again);
    }
}

// A list paragraph: the list table and override, "\ls", its label group, and a list tab
// at the hanging indent in the file that the document itself does not get.
TEST_F(RtfWriterTest, ListsAndLabels) {
    const std::string Rtf =
        R"({\rtf1\ansi{\*\listtable{\list{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid7}}{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}}\pard\ls1\fi-360\li720 item\par})";
    TDoc Doc(true);
    ASSERT_TRUE(LoadRtf(Doc, Rtf));
    ASSERT_TRUE(Doc.Par(0).ParFormat.HasList());
    const int32_t TabsBefore = Doc.Par(0).ParFormat.TabTable;
    const std::string Out = WriteRtf(Doc);
    EXPECT_TRUE(RtfHas(Out, "{\\*\\listtable{\\list{\\listlevel")) << Out;
    EXPECT_TRUE(RtfHas(Out, "\\listid65536}")) << Out;
    EXPECT_TRUE(RtfHas(Out, "{\\listoverride\\listid65536\\listoverridecount0\\ls1}")) << Out;
    EXPECT_TRUE(RtfHas(Out, "\\ls1")) << Out;
    EXPECT_TRUE(RtfHas(Out, "\\jclisttab\\tx720")) << Out;
    EXPECT_EQ(Doc.Par(0).ParFormat.TabTable, TabsBefore);
    TDoc Again(true);
    ASSERT_TRUE(LoadRtf(Again, Out));
    ASSERT_TRUE(Again.Par(0).ParFormat.HasList());
    EXPECT_EQ(test::DescribeWrittenBody(Again), test::DescribeWrittenBody(Doc));
    const TListLevel& L = Again.Par(0).ParFormat.GetList()->Levels[0];
    EXPECT_EQ(L.LevelText, Doc.Par(0).ParFormat.GetList()->Levels[0].LevelText);
}

// A level text with a backslash and braces reads back unchanged.
TEST_F(RtfWriterTest, LevelTextEscapes) {
    TDoc Doc(true);
    ASSERT_TRUE(LoadRtf(
        Doc,
        R"({\rtf1\ansi{\*\listtable{\list{\listlevel\levelnfc0{\leveltext\'04\\\{\00\};}{\levelnumbers\'03;}}\listid7}}{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}}\pard\ls1 item\par})"));
    ASSERT_TRUE(Doc.Par(0).ParFormat.HasList());
    const WideString Text = Doc.Par(0).ParFormat.GetList()->Levels[0].LevelText;
    TDoc Again(true);
    ASSERT_TRUE(LoadRtf(Again, WriteRtf(Doc)));
    ASSERT_TRUE(Again.Par(0).ParFormat.HasList());
    EXPECT_EQ(Again.Par(0).ParFormat.GetList()->Levels[0].LevelText, Text);
}

// Page number styles keep their meaning: lower and upper letters, lower and upper Roman.
TEST_F(RtfWriterTest, PageNumberStylesReadBack) {
    for (const char* Word : {"pgndec", "pgnlcltr", "pgnucltr", "pgnlcrm", "pgnucrm"}) {
        SCOPED_TRACE(Word);
        TDoc Doc(true);
        ASSERT_TRUE(LoadRtf(Doc, std::string("{\\rtf1\\ansi\\") + Word + " x\\par}"));
        const int32_t Style = Doc.Sections.front()->PageNumberFormat;
        const std::string Out = WriteRtf(Doc);
        EXPECT_TRUE(RtfHas(Out, std::string("\\") + Word + "\\")) << Out;
        TDoc Again(true);
        ASSERT_TRUE(LoadRtf(Again, Out));
        EXPECT_EQ(Again.Sections.front()->PageNumberFormat, Style);
    }
}

// The document's hyphenation settings come back as they were, the values the writer leaves
// out (capitals hyphenated, zone 360) included; a file that names none gives those.
TEST_F(RtfWriterTest, HyphenationSettingsReadBack) {
    const std::array<int32_t, 3> Cases[] = {
        {TDoc::HyphCapitals, 360, 0},
        {0, 360, 0},
        {TDoc::HyphAutomatic | TDoc::HyphCapitals, 0, 3},
        {TDoc::HyphAutomatic, 720, 0},
    };
    for (const auto& Settings : Cases) {
        SCOPED_TRACE(testing::PrintToString(Settings));
        TDoc Doc(true);
        ASSERT_TRUE(LoadRtf(Doc, R"({\rtf1\ansi x\par})"));
        EXPECT_EQ(Doc.HyphenationSettings, Cases[0]);
        Doc.HyphenationSettings = Settings;
        TDoc Again(true);
        ASSERT_TRUE(LoadRtf(Again, WriteRtf(Doc)));
        EXPECT_EQ(Again.HyphenationSettings, Settings);
    }
}

// A selection that ends inside a paragraph ends with "\par" in a file, not in memory; the
// whole text is written to a file with the same bytes as into memory.
TEST_F(RtfWriterTest, MemoryAndFileOutput) {
    TDoc Doc(true);
    ASSERT_TRUE(LoadRtf(Doc, R"({\rtf1\ansi first {\b bold}\par second\par third\par})"));
    const std::string Memory = WriteRtf(Doc);
    const std::string Path = (Dir / "out.rtf").string();
    Doc.FileName = Path;
    TDocSavingOptions O;
    O.Format = dfmtRtf;
    O.Flags = dsfCopy;
    Doc.GetMainTextRange(O.Range);
    ASSERT_EQ(DocFiles(Doc).SaveToFile(O), 0);
    EXPECT_EQ(test::ReadFileBytes(Path), Memory);

    TDocRange Part{};
    Part.From.Par = 0;
    Part.To.Par = 1;
    Part.To.Char = 3;
    const std::string PartMemory = WriteRtf(Doc, &Part);
    O.Range = Part;
    ASSERT_EQ(DocFiles(Doc).SaveToFile(O), 0);
    const std::string PartFile = test::ReadFileBytes(Path);
    EXPECT_TRUE(RtfHas(PartFile, "sec\r\n\\par}")) << PartFile;
    EXPECT_FALSE(RtfHas(PartMemory, "\\par}")) << PartMemory;
    EXPECT_TRUE(RtfHas(PartMemory, "sec")) << PartMemory;
}

// Compact files (the "SuperCmpctSave" option) hold raw high bytes and "\" line ends, and read
// back the same.
TEST_F(RtfWriterTest, CompactTextReadsBack) {
    Options.LoadSave.SuperCmpctSave = true;
    TDoc Doc(true);
    ASSERT_TRUE(LoadRtf(Doc, R"({\rtf1\ansi caf\'e9 {\b x}\par second\par})"));
    Doc.FileName = (Dir / "compact.rtf").string();
    TDocSavingOptions O;
    O.Format = dfmtRtf;
    O.Flags = dsfCopy;
    Doc.GetMainTextRange(O.Range);
    ASSERT_EQ(DocFiles(Doc).SaveToFile(O), 0);
    const std::string File = test::ReadFileBytes(Doc.FileName);
    EXPECT_TRUE(RtfHas(File, "caf\xe9")) << File;
    EXPECT_TRUE(RtfHas(File, "\\\r")) << File;
    TDoc Again(true);
    ASSERT_TRUE(LoadRtf(Again, File));
    EXPECT_EQ(test::DescribeWrittenBody(Again), test::DescribeWrittenBody(Doc));
}

// Cell and row ends: "\\cell" and "\\row"; a range that ends in a cell's paragraph closes the
// row and the paragraph.
TEST_F(RtfWriterTest, CellAndRowEnds) {
    TDoc Doc(true);
    test::SetPlainBody(Doc, std::vector<std::string>{"x", "y"});
    for (auto& P : Doc.Paragraphs) {
        P->Text.SetSize(P->Text.Size - ControlRecordSize);
        P->Chars.SetSize(P->Chars.Size - 1);
    }
    test::AddRecord(Doc.Par(0), rcCellEnd, 0);
    test::AddRecord(Doc.Par(1), rcCellEnd, 0);
    test::AddRecord(Doc.Par(1), rcRowEnd, 0);
    const std::string All = WriteRtf(Doc);
    EXPECT_TRUE(RtfHas(All, "x\\cell\r\n")) << All;
    EXPECT_TRUE(RtfHas(All, "y\\cell\\row\r\n")) << All;
    TDocRange First{};
    First.To.Char = 2;
    const std::string Part = WriteRtf(Doc, &First);
    EXPECT_TRUE(RtfHas(Part, "x\\cell\\row\\pard\\par")) << Part;
}

// Paragraphs that stood in a table cell keep no cells or rows here, so they are written as
// plain paragraphs: "\\intbl" without the "\\cell" and "\\row" that close it leaves other
// readers inside an unfinished table.
TEST_F(RtfWriterTest, TableParagraphsWithoutCellsAreNotMarkedInTable) {
    TDoc Doc(true);
    test::SetPlainBody(Doc, std::vector<std::string>{"cell text", "after"});
    Doc.Par(0).ParFormat.InTable = 1;
    const std::string All = WriteRtf(Doc);
    EXPECT_FALSE(RtfHas(All, "\\intbl")) << All;
    TDoc Again(true);
    ASSERT_TRUE(LoadRtf(Again, All));
    Doc.Par(0).ParFormat.InTable = 0; // all else comes back
    EXPECT_EQ(test::DescribeWrittenBody(Again), test::DescribeWrittenBody(Doc));
}

// A header that is empty in the first section is not written; the same empty header of a
// later section is, so that it ends the header it would otherwise inherit.
TEST_F(RtfWriterTest, EmptyHeaders) {
    TDoc Doc(true);
    ASSERT_TRUE(LoadRtf(
        Doc,
        R"({\rtf1\ansi{\header\pard\plain \par}one\sect\sectd{\header\pard\plain \par}two\par})"));
    const std::string Out = WriteRtf(Doc);
    const size_t Break = Out.find("\\sect\\sectd");
    ASSERT_NE(Break, std::string::npos) << Out;
    EXPECT_EQ(Out.find("{\\header"), Out.find("{\\header", Break)) << Out;
    EXPECT_NE(Out.find("{\\header", Break), std::string::npos) << Out;
}

// Information texts read back: braces and backslashes in the Unicode form keep their escapes,
// so that a title with them and a letter beyond the code page does not end its group early.
TEST_F(RtfWriterTest, InformationReadsBack) {
    TDoc Doc(true);
    ASSERT_TRUE(LoadRtf(Doc, R"({\rtf1\ansi x\par})"));
    Doc.Title = u"a{b}\\c \u0414";
    Doc.Subject = u"plain";
    Doc.Author = u"Writer";
    const std::string Out = WriteRtf(Doc);
    EXPECT_TRUE(RtfHas(Out, "{\\subject plain}")) << Out;
    TDoc Again(true);
    ASSERT_TRUE(LoadRtf(Again, Out));
    EXPECT_EQ(Again.Title, Doc.Title);
    EXPECT_EQ(Again.Subject, Doc.Subject);
    EXPECT_EQ(Again.Author, Doc.Author);
    EXPECT_EQ(Again.Par(0).CharCount(), Doc.Par(0).CharCount());
}

// The words of the information group that depend on the kind of write: the caret position
// (with the option "SaveCaretPos" for a real save, always for a safe copy and for the Didido
// Vori saved into its own file), the origin of a safe copy and the Didido Vori's mark.
TEST_F(RtfWriterTest, CaretPositionAndSafeCopyWords) {
    struct TCase {
        const char* Name;
        bool CaretOption, Copy, SafeCopy, Vori, VoriOwnFile;
        std::vector<std::string> Expected; // "!" first: must not be there
    };
    const TCase Cases[] = {
        {"option off", false, false, false, false, false, {"!\\dskparnr", "!autosaved"}},
        {"option on", true, false, false, false, false, {"\\dskparnr1\\dskcharnr2}"}},
        {"option on, a copy", true, true, false, false, false, {"!\\dskparnr"}},
        {"a safe copy",
         false,
         true,
         true,
         false,
         false,
         {"{\\*\\autosavedorigname D:/letters/Caf\\'e9.odt}{\\*\\autosavedorigfmt ODT}",
          "\\dskparnr1\\dskcharnr2}", "!\\dididovori"}},
        {"a safe copy of the Didido Vori",
         false,
         true,
         true,
         true,
         false,
         {"autosavedorigfmt ODT}", "\\dididovori\\dskparnr1\\dskcharnr2}"}},
        {"the Didido Vori into its own file",
         false,
         true,
         false,
         true,
         true,
         {"!autosaved", "\\dididovori\\dskparnr1\\dskcharnr2}"}},
        {"the Didido Vori elsewhere",
         true,
         true,
         false,
         true,
         false,
         {"!\\dididovori", "!\\dskparnr"}},
    };
    const bool Old = Options.LoadSave.SaveCaretPos;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDoc Doc(true);
        ASSERT_TRUE(LoadRtf(Doc, R"({\rtf1\ansi one\par two\par})"));
        Doc.Caret.Par = 1;
        Doc.Caret.Char = 2;
        Doc.FormatCode = dfmtOdt;
        Options.LoadSave.SaveCaretPos = C.CaretOption;
        Services.Shell.VoriDoc = C.Vori ? &Doc : nullptr;
        TDocFiles& F = DocFiles(Doc);
        F.MakingSafeCopy = C.SafeCopy;
        F.SavingDididoVori = C.VoriOwnFile;
        TMemory M;
        TDocSavingOptions O;
        O.Format = dfmtRtf;
        O.ToMemory = true;
        O.Target = &M;
        O.Flags = C.Copy ? dsfCopy : 0;
        O.DocumentName = "D:/letters/Caf\xe9.odt";
        Doc.GetMainTextRange(O.Range);
        EXPECT_EQ(F.SaveToFile(O), 0);
        F.MakingSafeCopy = F.SavingDididoVori = false;
        Services.Shell.VoriDoc = nullptr;
        const std::string Out(M.Data ? reinterpret_cast<const char*>(M.Data) : "", size_t(M.Size));
        for (const std::string& E : C.Expected) {
            if (E[0] == '!')
                EXPECT_FALSE(RtfHas(Out, E.substr(1))) << E << "\n" << Out;
            else
                EXPECT_TRUE(RtfHas(Out, E)) << E << "\n" << Out;
        }
    }
    Options.LoadSave.SaveCaretPos = Old;
}

// A safe copy is written compact like an encrypted file (raw 8-bit text), even with the
// option "SuperCmpctSave" off.
TEST_F(RtfWriterTest, SafeCopiesAreCompact) {
    TDoc Doc(true);
    ASSERT_TRUE(LoadRtf(Doc, R"({\rtf1\ansi caf\'e9\par})"));
    Doc.FileName = (Dir / "safe.aad").string();
    TDocSavingOptions O;
    O.Format = dfmtRtf;
    O.Flags = dsfCopy;
    Doc.GetMainTextRange(O.Range);
    for (const bool SafeCopy : {false, true}) {
        SCOPED_TRACE(SafeCopy);
        DocFiles(Doc).MakingSafeCopy = SafeCopy;
        ASSERT_EQ(DocFiles(Doc).SaveToFile(O), 0);
        DocFiles(Doc).MakingSafeCopy = false;
        const std::string File = test::ReadFileBytes(Doc.FileName);
        EXPECT_EQ(RtfHas(File, "caf\xe9"), SafeCopy) << File;
        EXPECT_EQ(RtfHas(File, "caf\\'e9"), !SafeCopy) << File;
    }
}

// Words that must stand in a given part of the written file: after the first occurrence of
// After (the whole file when empty) and before the next occurrence of Before there.
struct TWordsIn {
    const char* After;
    const char* Before;
    std::vector<std::string> Expected; // "!" first: must not be there
};

void ExpectWordsIn(const std::string& Out, const TWordsIn& Part) {
    size_t From = 0;
    if (*Part.After) {
        From = Out.find(Part.After);
        ASSERT_NE(From, std::string::npos) << Part.After << "\n" << Out;
    }
    size_t To = *Part.Before ? Out.find(Part.Before, From + 1) : std::string::npos;
    if (To == std::string::npos) To = Out.size();
    const std::string Span = Out.substr(From, To - From);
    for (const std::string& E : Part.Expected) {
        if (E[0] == '!')
            EXPECT_FALSE(RtfHas(Span, E.substr(1))) << E << "\n" << Span;
        else
            EXPECT_TRUE(RtfHas(Span, E)) << E << "\n" << Span;
    }
}

// Heading levels stand in the style's and the paragraph's own words, where other programs
// look, besides the style's own settings; a date field in another language than its text
// names the language in its instruction. (Unequal columns and their widths: the saved
// documents' test below.)
TEST_F(RtfWriterTest, WordsOtherProgramsRead) {
    struct TCase {
        const char* Rtf;
        std::vector<TWordsIn> Parts;
    };
    const TCase Cases[] = {
        {R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1\outlinelevel0 heading 1;}{\s2\outlinelevel1 heading 2;}}\pard\s1 Title\par\pard\s2 Part\par\pard body\par})",
         {{"{\\s1", "{\\*\\stloverrides", {"\\outlinelevel0"}},
          {"{\\s2", "{\\*\\stloverrides", {"\\outlinelevel1"}},
          {"\\s1\\", "Title", {"\\outlinelevel0"}},
          {"\\s2\\", "Part", {"\\outlinelevel1"}},
          {"Part", "body", {"!\\outlinelevel1"}}}},
        {R"({\rtf1\ansi\deflang1033 {\field{\*\fldinst{ DATE }}{\fldrslt{\lang1031 5.1.2024}}}\par})",
         {{"{\\*\\fldinst", "DATE", {"\\lang1031"}}}},
        {R"({\rtf1\ansi\deflang1033 {\field{\*\fldinst{ DATE }}{\fldrslt{5.1.2024}}}\par})",
         {{"{\\*\\fldinst", "DATE", {"!\\lang"}}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Rtf);
        const std::string Out = RoundWrite(C.Rtf);
        for (const TWordsIn& Part : C.Parts)
            ExpectWordsIn(Out, Part);
    }
}

// A range that ends inside the last paragraph of its section writes none of the section's
// properties (page, headers, the full-save mark); one that reaches the section's end does.
TEST_F(RtfWriterTest, SectionPropertiesOnlyForWholeSections) {
    TDoc Doc(true);
    ASSERT_TRUE(LoadRtf(
        Doc, R"({\rtf1\ansi\paperw12000{\header\pard\plain head\par}one two\par three four\par})"));
    struct TCase {
        int32_t ToChar; // in the last paragraph; -1: its end
        bool Whole;
    };
    for (const TCase C : {TCase{3, false}, TCase{10, false}, TCase{-1, true}}) {
        SCOPED_TRACE(C.ToChar);
        TDocRange R{};
        R.To.Par = 1;
        R.To.Char = C.ToChar < 0 ? Doc.Par(1).CharCount() : C.ToChar;
        const std::string Out = WriteRtf(Doc, &R);
        for (const char* Word : {"\\paperw12000", "\\sectfullsaved", "{\\header"})
            EXPECT_EQ(RtfHas(Out, Word), C.Whole) << Word << "\n" << Out;
        EXPECT_TRUE(RtfHas(Out, "one two")) << Out;
    }
}

// Two font records in a row: the text after them has the second font, inside a group that
// ends the run and without one.
TEST_F(RtfWriterTest, LastOfSeveralFontRecordsHolds) {
    TDoc Fonts(true);
    ASSERT_TRUE(LoadRtf(
        Fonts,
        R"({\rtf1\ansi{\fonttbl{\f0 Times;}{\f2 Arial;}{\f3 Courier New;}}\f0 a\f2 b\f3 c\par})"));
    std::vector<int32_t> Numbers; // the fonts of a, b and c
    TCharFormat F = DefaultCharFormat;
    const std::span<const uint8_t> Text = Fonts.Par(0).Text.Bytes();
    for (int32_t Pos = 0; Pos < int32_t(Text.size());) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (Item.IsRecord() && IsCharFormatCode(Item.Code)) F[Item.Code] = Item.Value;
        if (Item.Code == TTextItem::Plain)
            for (int32_t K = 0; K < Item.Len; ++K)
                Numbers.push_back(F.Font);
        Pos += Item.Len;
    }
    ASSERT_EQ(Numbers.size(), 3u);
    ASSERT_NE(Numbers[1], Numbers[2]);
    for (const bool Back : {false, true}) {
        SCOPED_TRACE(Back ? "back to the first font" : "to the end");
        TDoc Doc(true);
        ASSERT_TRUE(LoadRtf(Doc, R"({\rtf1\ansi x\par})"));
        TPar& P = Doc.Par(0);
        P.Text.Clear();
        P.Chars.Clear();
        test::AddRecord(P, cfFont, Numbers[0]);
        test::AddPlain(P, "x");
        test::AddRecord(P, cfFont, Numbers[1]);
        test::AddRecord(P, cfFont, Numbers[2]);
        test::AddPlain(P, "y");
        if (Back) {
            test::AddRecord(P, cfFont, Numbers[0]);
            test::AddPlain(P, "z");
        }
        test::AddParMark(P);
        P.TextChanged();
        TDoc Again(true);
        ASSERT_TRUE(LoadRtf(Again, WriteRtf(Doc)));
        EXPECT_EQ(test::DescribeWrittenBody(Again), test::DescribeWrittenBody(Doc));
    }
}

// A picture bullet stands in the label text as the level text's first character, or as the
// usual bullet (byte 183) when the level text starts with a number or has no 8-bit first
// character.
TEST_F(RtfWriterTest, PictureBulletLabels) {
    const std::pair<std::u16string, std::string> Cases[] = {
        {u"\u00a7", "\\'a7"},    {u"\x01.", "\\'b7"},  {u"\x00.", "\\'b7"},
        {u"\x03)\x01", "\\'b7"}, {u"\u2022", "\\'b7"}, {u"", "\\'b7"},
    };
    for (const auto& [LevelText, Label] : Cases) {
        SCOPED_TRACE(Label);
        TDoc Doc(true);
        ASSERT_TRUE(LoadRtf(
            Doc,
            R"({\rtf1\ansi{\*\listtable{\list{\listlevel\levelnfc0{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid7}}{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}}\pard\ls1\fi-360\li720 item\par})"));
        ASSERT_TRUE(Doc.Par(0).ParFormat.HasList());
        auto Picture = std::make_unique<TDocPicture>(&Doc);
        TAutoList& List = *Doc.Lists.front();
        List.Levels[0].PictureBullet = Picture.get();
        List.Levels[0].LevelText = LevelText;
        Doc.Objects.push_back(std::move(Picture));
        Doc.UpdateListNumbers();
        ASSERT_TRUE(Doc.Par(0).LabelPar());
        const std::string Out = WriteRtf(Doc);
        ExpectWordsIn(Out, {"{\\listtext", "}", {Label}});
    }
}

// The font table numbers its fonts 0, 1, ... in its order, whatever the program's own font
// numbers are, so that a file read by another run (whose font list holds other fonts) and
// saved again keeps its numbers; the text refers to them and reads back with its fonts. A font
// that no character has (its record followed straight by another) is left out.
TEST_F(RtfWriterTest, FontNumbersAreTablePositions) {
    const std::string Rtf =
        R"({\rtf1\ansi{\fonttbl{\f0 Times;}{\f5 Unused Face Qx;}{\f9 Used Face Qx;}{\f12 Other Face Qx;}}{\f5 }\f9 a {\f0 b} {\f12 c}\par})";
    TDoc Doc(true);
    ASSERT_TRUE(LoadRtf(Doc, Rtf));
    const std::string Out = WriteRtf(Doc);
    const size_t Table = Out.find("{\\fonttbl");
    ASSERT_NE(Table, std::string::npos) << Out;
    const size_t First = Table + 9; // past "{\\fonttbl"
    const std::string Fonts = Out.substr(First, Out.find("}}", First) - First);
    int32_t Count = 0;
    for (size_t At = Fonts.find("{\\f"); At != std::string::npos;
         At = Fonts.find("{\\f", At + 1), ++Count) {
        const std::string Entry = "{\\f" + std::to_string(Count) + "\\fcharset";
        EXPECT_EQ(Fonts.compare(At, Entry.size(), Entry), 0) << Entry << "\n" << Fonts;
    }
    EXPECT_GE(Count, 3) << Fonts;
    EXPECT_FALSE(RtfHas(Fonts, "Unused Face Qx")) << Fonts;
    TDoc Again(true);
    ASSERT_TRUE(LoadRtf(Again, Out));
    EXPECT_EQ(test::DescribeWrittenBody(Again), test::DescribeWrittenBody(Doc));
}

// A face name holding ";" (a list of faces, as some programs write them) comes back whole.
TEST_F(RtfWriterTest, FaceNamesWithSemicolonsReadBack) {
    TDoc Doc(true);
    ASSERT_TRUE(
        LoadRtf(Doc, R"({\rtf1\ansi{\fonttbl{\f0 Times;}{\f3 Face Qx\'3bOther Qy;}}\f3 a\par})"));
    const std::string Out = WriteRtf(Doc);
    EXPECT_TRUE(RtfHas(Out, "Face Qx\\'3bOther Qy;}")) << Out;
    TDoc Again(true);
    ASSERT_TRUE(LoadRtf(Again, Out));
    EXPECT_EQ(test::DescribeWrittenBody(Again), test::DescribeWrittenBody(Doc));
}

// The fonts of a document's text in order (one entry for each change between characters),
// each as its saved name and character set.
std::vector<std::string> TextFonts(TDoc& Doc) {
    std::vector<std::string> Out;
    for (int32_t P = 0; P < Doc.ParCount(); ++P) {
        const TPar& Par = Doc.Par(P);
        int32_t Font = NotSet;
        for (int32_t Pos = 0; Pos < Par.Text.Size;) {
            const TTextItem It = TextItemAt(Par.Text, Pos);
            Pos += It.Len;
            if (It.Code == cfFont) Font = It.Value;
            if (It.Code != TTextItem::Plain && It.Code != rcUnicodeChar) continue;
            const TRegFont* F = FontManager->RegFont(Font);
            const std::string Name =
                F ? FontManager->SavedFontName(Font) + " " + std::to_string(F->Charset) : "none";
            if (Out.empty() || Out.back() != Name) Out.push_back(Name);
        }
    }
    return Out;
}

// Fonts that are another character set of an installed face keep their name and set through
// an RTF save, in the program that wrote the file and in a program of its own, and a second
// save writes the same bytes: a font whose name only begins with an installed family's, and a
// run in another character set of its paragraph style's face.
TEST(RtfWriterFontsTest, AFontOfAnotherCharacterSetComesBackAsItWent) {
    for (const auto& [What, Rtf] : test::FontsOfAnotherCharacterSet())
        for (const bool Fresh : {false, true}) {
            SCOPED_TRACE(std::string(What) +
                         (Fresh ? ", a program of its own" : ", the same program"));
            auto Env = std::make_unique<TWindowlessRoot>();
            std::string First;
            std::vector<std::string> Fonts;
            {
                TDoc Source(true);
                ASSERT_TRUE(test::LoadRtfFromMemory(Source, Rtf));
                Fonts = TextFonts(Source);
                First = WriteRtfBytes(Source);
            }
            if (Fresh) {
                Env.reset();
                Env = std::make_unique<TWindowlessRoot>();
            }
            TDoc Reopened(true);
            ASSERT_TRUE(test::LoadRtfFromMemory(Reopened, First));
            EXPECT_EQ(TextFonts(Reopened), Fonts);
            EXPECT_EQ(WriteRtfBytes(Reopened), First) << "the second save differs";
        }
}

std::vector<fs::path> WriterCorpusFiles() {
    return test::CorpusRtfFiles({"rtf/rtfpipe", "misc"});
}

// Every RTF file of the corpus read, written and read again keeps its text and its paragraph
// and character formats in every story (body, notes, headers and footers), paragraph by
// paragraph. (Pictures and objects are written by their own code and left out here.)
TEST_F(RtfWriterTest, CorpusRoundTrip) {
    const std::vector<fs::path> Files = WriterCorpusFiles();
    if (Files.empty()) GTEST_SKIP() << "the shared corpus is absent";
    int32_t Checked = 0;
    for (const fs::path& File : Files) {
        SCOPED_TRACE(File.filename().string());
        const std::string Bytes = test::ReadFileBytes(File);
        TDoc First(true);
        if (!LoadRtf(First, Bytes)) continue;
        const std::string Written = WriteRtf(First);
        TDoc Second(true);
        ASSERT_TRUE(LoadRtf(Second, Written));
        const std::vector<std::string> A = test::DescribeWrittenBody(First);
        const std::vector<std::string> B = test::DescribeWrittenBody(Second);
        ASSERT_EQ(A.size(), B.size());
        for (size_t P = 0; P < A.size(); ++P)
            EXPECT_EQ(A[P], B[P]) << "paragraph " << P;

        ++Checked;
    }
    EXPECT_GT(Checked, 40);
}

} // namespace
} // namespace mv

namespace mv {
namespace {

// What a saved file must give back besides the paragraphs: the story sizes and every section's
// break, columns, page, numbering and note settings.
std::vector<std::string> DescribeSections(const TDoc& Doc) {
    std::vector<std::string> Out;
    std::string Stories = "stories";
    for (const int32_t N : Doc.StoryCounts)
        Stories += " " + std::to_string(N);
    Out.push_back(Stories);
    for (const auto& S : Doc.Sections) {
        const TSectionFormat& F = S->Format;
        const TPageSetup& P = S->PageSetup;
        const TNoteSettings& Fn = S->FootnoteSettings;
        const TNoteSettings& En = S->EndnoteSettings;
        std::string D = "section";
        for (const int32_t V : {F.Kind(),
                                F.ColumnCount,
                                F.EqualColumns,
                                F.ColumnSpacing,
                                F.LineBetween,
                                P.PageWidth,
                                P.PageHeight,
                                int32_t(P.Landscape()),
                                P.LeftMargin,
                                P.RightMargin,
                                P.TopMargin,
                                P.BottomMargin,
                                P.HeaderDistance,
                                P.FooterDistance,
                                int32_t(P.MirrorMargins),
                                int32_t(P.DifferentOddEven),
                                int32_t(P.DifferentFirstPage),
                                int32_t(P.SuppressEndnotes),
                                S->PageNumberFormat & 0xFF,
                                S->PageNumberStart,
                                Fn.Position,
                                Fn.NumberFormat,
                                Fn.StartNumber,
                                int32_t(Fn.Restart),
                                En.NumberFormat,
                                En.StartNumber,
                                int32_t(En.Restart)})
            D += " " + std::to_string(V);
        // Unequal columns: each width, and the spacing after every column but the last.
        if (!F.EqualColumns && F.ColumnCount > 1)
            for (int32_t C = 0; C < std::min<int32_t>(F.ColumnCount, MaxSectionColumns); ++C)
                D +=
                    " w" + std::to_string(F.Columns[size_t(C)].Width) +
                    (C + 1 < F.ColumnCount ? "+" + std::to_string(F.Columns[size_t(C)].SpacingAfter)
                                           : "");
        Out.push_back(D);
    }
    return Out;
}

// Documents of several sections (every break kind, words after a break starting with a letter,
// a digit or "-"), notes, lists, fields, headers, tables and font changes: what the corpus
// holds too little of.
const char* const GeneratedDocuments[] = {
    R"({\rtf1\ansi{\fonttbl{\f0 Times;}}One\sect Two words\sect Three\par})",
    R"({\rtf1\ansi One\sect\sectd\sbknone 2nd section\sect\sectd\sbkodd -3 below\sect\sectd\sbkeven even pages\par})",
    R"({\rtf1\ansi{\fonttbl{\f0 Times;}{\f1 Arial;}{\f2 Courier New;}{\f3 Symbol;}}{\colortbl;\red255\green0\blue0;}a \f1 b\f2 c\f3 d\f0  e {\b\cf1 bold} 5 {\i 6} \'e9t\'e9 \'96\'97\'a0 \emdash\endash\~x\par})",
    R"({\rtf1\ansi text{\super\chftn{\footnote\pard\plain{\super\chftn} note one}} after\sect\sectd more{\super\chftn{\footnote\ftnalt\pard\plain{\super\chftn} 7 end}}9 tail\par})",
    R"({\rtf1\ansi{\*\listtable{\list{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}{\listlevel\levelnfc4\levelstartat1{\leveltext\'02\'01);}{\levelnumbers\'01;}\fi-360\li1440}\listid7}{\list\listsimple{\listlevel\levelnfc23{\leveltext\'01\'b7;}{\levelnumbers;}\fi-360\li720}\listid8}}{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}{\listoverride\listid8\listoverridecount0\ls2}}\pard\ls1\fi-360\li720 first\par\pard\ls1\ilvl1\fi-360\li1440 second\par\pard\ls2\fi-360\li720 bullet\par\pard 1 after\par})",
    R"({\rtf1\ansi\deflang1033 Page {\field{\*\fldinst{ PAGE }}{\fldrslt{1}}}3 of {\field{\*\fldinst{ NUMPAGES }}{\fldrslt 9}}, {\field{\*\fldinst{ DATE \\@ "d MMMM yyyy" }}{\fldrslt{\lang1031 5. Januar 2024}}} done\par})",
    R"({\rtf1\ansi{\header\pard\plain head one\par}{\footer\pard\plain foot one\par}body one\sect\sectd\cols2\colno1\colw3000\colsr500\colno2\colw5500{\header\pard\plain 2 head\par}body two\par})",
    R"({\rtf1\ansi\trowd\cellx2000\cellx4000\pard\intbl a1\cell b1\cell\row\trowd\cellx2000\cellx4000\pard\intbl 2a\cell 2b\cell\row\pard next\par})",
    R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1\outlinelevel0 heading 1;}}\pard\s1\outlinelevel0 Title\par\pard\qc\li720 centred 4\par\pard\tqr\tx5000 a\tab 8\par})",
};

class RtfSaveTest : public RtfWriterTest {
protected:
    // Saves Doc to Path as a save to a file does, compact ("SuperCmpctSave") or not, and gives
    // the file's bytes.
    std::string SaveRtfFile(TDoc& Doc, const fs::path& Path, bool Compact) {
        Options.LoadSave.SuperCmpctSave = Compact;
        Doc.FileName = Path.string();
        TDocSavingOptions O;
        O.Format = dfmtRtf;
        O.Flags = dsfCopy;
        Doc.GetMainTextRange(O.Range);
        EXPECT_EQ(DocFiles(Doc).SaveToFile(O), 0);
        Options.LoadSave.SuperCmpctSave = false;
        return test::ReadFileBytes(Path);
    }

    // Source read, saved, read again: every paragraph of every story with its formats and every
    // section come back, and saving what was read back gives the same bytes.
    void CheckSavedWhole(const std::string& Source, bool Compact) {
        SCOPED_TRACE(Compact ? "compact" : "plain");
        TDoc First(true);
        if (!LoadRtf(First, Source)) return;
        const std::string Saved = SaveRtfFile(First, Dir / "first.rtf", Compact);
        TDoc Second(true);
        ASSERT_TRUE(LoadRtf(Second, Saved));
        const std::vector<std::string> A = test::DescribeWrittenBody(First);
        const std::vector<std::string> B = test::DescribeWrittenBody(Second);
        ASSERT_EQ(A.size(), B.size()) << Saved;
        for (size_t P = 0; P < A.size(); ++P)
            EXPECT_EQ(A[P], B[P]) << "paragraph " << P;
        EXPECT_EQ(DescribeSections(First), DescribeSections(Second));
        ExpectSameBytes(Saved, SaveRtfFile(Second, Dir / "second.rtf", Compact));
    }

    static void ExpectSameBytes(const std::string& Saved, const std::string& Again) {
        if (Again == Saved) return;
        const size_t At =
            size_t(std::mismatch(Saved.begin(), Saved.end(), Again.begin(), Again.end()).first -
                   Saved.begin());
        const size_t From = At > 60 ? At - 60 : 0;
        ADD_FAILURE() << "the next save differs at byte " << At << ":\n"
                      << Saved.substr(From, 120) << "\n---\n"
                      << Again.substr(From, 120);
    }
};

TEST_F(RtfSaveTest, GeneratedDocumentsComeBackWhole) {
    for (const char* Source : GeneratedDocuments) {
        SCOPED_TRACE(Source);
        for (const bool Compact : {false, true})
            CheckSavedWhole(Source, Compact);
    }
}

TEST_F(RtfSaveTest, CorpusFilesComeBackWhole) {
    const std::vector<fs::path> Files = WriterCorpusFiles();
    if (Files.empty()) GTEST_SKIP() << "the shared corpus is absent";
    for (const fs::path& File : Files) {
        SCOPED_TRACE(File.filename().string());
        const std::string Bytes = test::ReadFileBytes(File);
        for (const bool Compact : {false, true})
            CheckSavedWhole(Bytes, Compact);
    }
}

// In a compact file the first word of every later section stays a word of its own, also when
// it starts with a digit, and a continuous break stays continuous.
TEST_F(RtfSaveTest, CompactSectionsKeepTheirFirstWords) {
    const auto Words = [](const TDoc& Doc) {
        std::string Out;
        for (const auto& P : Doc.Paragraphs)
            for (int32_t K = 0; K < P->Chars.Size; ++K)
                Out += P->Chars.Data[K] >= 32 ? char(P->Chars.Data[K]) : '|';
        return Out;
    };
    TDoc Doc(true);
    ASSERT_TRUE(
        LoadRtf(Doc, R"({\rtf1\ansi One\sect\sectd\sbknone Two words\sect\sectd 3 x\par})"));
    TDoc Again(true);
    ASSERT_TRUE(LoadRtf(Again, SaveRtfFile(Doc, Dir / "c.rtf", true)));
    EXPECT_EQ(Words(Again), Words(Doc));
    EXPECT_EQ(Words(Again).substr(0, 14), "One|Two words|");
    ASSERT_EQ(Again.Sections.size(), 3u);
    int32_t Continuous = 0;
    for (size_t S = 0; S < 3; ++S) {
        EXPECT_EQ(Again.Sections[S]->Format.Kind(), Doc.Sections[S]->Format.Kind());
        Continuous += Again.Sections[S]->Format.Kind() == sbContinuous;
    }
    EXPECT_EQ(Continuous, 1);
}

} // namespace
} // namespace mv
