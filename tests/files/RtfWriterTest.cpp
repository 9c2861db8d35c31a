// The RTF writer: the words small documents are written with, and documents read, written and
// read again keeping their text and formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/Lists.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/RtfWriter.h"
#include "files/SaveToFile.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/DescribeDoc.h"
#include "tests/support/Managers.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

class RtfWriterTest : public test::LoadTest {
protected:
    test::TLayoutManagers Managers;
    bool OldCompact = Options.LoadSave.SuperCmpctSave;

    void SetUp() override {
        LoadTest::SetUp();
        SetTestDocReader(nullptr); // the real readers
        Options.LoadSave.SuperCmpctSave = false;
    }
    void TearDown() override {
        Options.LoadSave.SuperCmpctSave = OldCompact;
        LoadTest::TearDown();
    }

    static bool LoadRtf(TDoc& Doc, const std::string& Bytes) {
        TDocOpeningOptions O;
        O.Source = 1;
        O.Format = dfmtRtf;
        O.Buffer = reinterpret_cast<const uint8_t*>(Bytes.data());
        O.Size = int32_t(Bytes.size());
        DocFiles(Doc).NoQuestions = true;
        return LoadDocument(Doc, O);
    }
    static std::string WriteRtf(TDoc& Doc, const TDocRange* Range = nullptr) {
        TMemory M;
        TDocSavingOptions O;
        O.Format = dfmtRtf;
        O.ToMemory = true;
        O.Target = &M;
        if (Range)
            O.Range = *Range;
        else
            Doc.GetMainTextRange(O.Range);
        EXPECT_EQ(DocFiles(Doc).SaveToFile(O), 0);
        return std::string(M.Data ? reinterpret_cast<const char*>(M.Data) : "", size_t(M.Size));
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

std::vector<fs::path> WriterCorpusFiles() {
    std::vector<fs::path> Files;
    for (const char* Folder : {"rtf/rtfpipe", "misc"}) {
        const fs::path Dir = test::CorpusPath(Folder);
        if (Dir.empty()) continue;
        for (const auto& E : fs::directory_iterator(Dir))
            if (E.path().extension() == ".rtf" &&
                E.path().filename().string().find("_fail_") == std::string::npos)
                Files.push_back(E.path());
    }
    std::sort(Files.begin(), Files.end());
    return Files;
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
