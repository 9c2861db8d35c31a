// The Word 97 writer in the save pipeline: Save As through the dialog's Word entry, saves
// interrupted at every write, every RTF file of the corpus written and taken apart again, and
// the round trip RTF -> .doc -> document once the Word reader is installed.
#include <cstdlib>
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "files/SaveCommands.h"
#include "formats/word/WordDocStructures.h"
#include "formats/word/WordStructures.h"
#include "formats/word/WordWriter.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"
#include "platform/ole/CompoundFile.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/files/ReaderTestSupport.h"
#include "tests/files/SaveTestSupport.h"
#include "tests/support/DescribeDoc.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv::word {
namespace {

namespace fs = std::filesystem;

class WordWriterSaveTest : public mv::test::SaveCommandsFixture {
protected:
    void SetUp() override {
        SaveCommandsFixture::SetUp();
        mv::test::SetFilesHook(&TFilesHooks::Word97Writer, &WriteWordDocument);
    }
    void TearDown() override {
        mv::test::SetFilesHook(&TFilesHooks::Word97Writer, nullptr);
        SaveCommandsFixture::TearDown();
    }
};

// The main text of a written file; empty when it does not take apart.
std::u16string MainText(const std::string& Bytes) {
    auto Cf = platform::TCompoundFile::OpenBytes(
        std::span(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()));
    if (!Cf) return {};
    std::vector<uint8_t> Doc, Table;
    auto D = Cf->OpenStream(u"WordDocument");
    auto T = Cf->OpenStream(u"1Table");
    TFib Fib;
    TPieceTable Pieces;
    std::u16string Text;
    if (!D || !T || !D->ReadAll(Doc) || !T->ReadAll(Table) || !DecodeFib(Doc, Fib) ||
        !DecodeClx(FibTableBytes(Table, Fib.Table(TFibTable::Clx)), Pieces) ||
        !PieceText(Doc, Pieces, true, 0, Fib.Ccp[0], Text))
        return {};
    return Text;
}

// Save As with the dialog's Word entry writes a Word file under the chosen name, and the
// document takes the format.
TEST_F(WordWriterSaveTest, SaveAsWordThroughTheDialog) {
    TDoc Doc(true);
    Open(Doc, "a.txt", "old\r\n", dfmtText, "words for Word");
    Host.Answers = {{Path("a.doc"), dfmtWord97}};
    EXPECT_EQ(DocFiles(Doc).SaveAs(Doc.FileName, 1), 0);
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_EQ(Doc.FileName, Path("a.doc"));
    EXPECT_EQ(Doc.FormatCode, dfmtWord97);
    EXPECT_FALSE(Doc.Modified);
    EXPECT_EQ(MainText(Read(Path("a.doc"))), u"words for Word\r");
    EXPECT_EQ(Read(Path("a.txt")), "old\r\n");
}

// A save that fails at any one of its writes leaves the old file whole and the document
// modified, and no temporary file behind.
TEST_F(WordWriterSaveTest, SaveInterruptedAtEveryWrite) {
    TDoc Doc(true);
    Open(Doc, "a.doc", "old bytes", dfmtText, std::string(150000, 'x'));
    Doc.FormatCode = dfmtWord97;
    int Writes = 0;
    mv::test::SetFilesHook(&TFilesHooks::OutputWrite,
                           [&](int Fd, const void* Data, size_t N) -> long {
                               ++Writes;
                               return long(::write(Fd, Data, N));
                           });
    Doc.SetModified(true);
    ASSERT_EQ(DocFiles(Doc).Save(), 0);
    ASSERT_GE(Writes, 3);
    const std::string Whole = Read(Path("a.doc"));
    EXPECT_EQ(MainText(Whole).size(), 150001u);
    Boxes.ErrorAnswer = mbCancel;
    for (int Fail = 0; Fail < Writes; ++Fail) {
        SCOPED_TRACE(Fail);
        Doc.SetModified(true);
        int Count = 0;
        mv::test::SetFilesHook(&TFilesHooks::OutputWrite,
                               [&](int Fd, const void* Data, size_t N) -> long {
                                   if (Count++ == Fail) {
                                       errno = ENOSPC;
                                       return -1;
                                   }
                                   return long(::write(Fd, Data, N));
                               });
        EXPECT_EQ(DocFiles(Doc).Save(), 2);
        mv::test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
        EXPECT_TRUE(Doc.Modified);
        EXPECT_EQ(Read(Path("a.doc")), Whole);
        size_t Files = 0;
        for ([[maybe_unused]] const auto& E : fs::directory_iterator(Dir.path()))
            ++Files;
        EXPECT_EQ(Files, 1u); // a.doc and no temporary file
    }
    mv::test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
}

// The bytes of a document saved as Word 97.
std::vector<uint8_t> SaveWord(TDoc& Doc) {
    TMemory M;
    TDocSavingOptions O;
    O.Format = dfmtWord97;
    O.ToMemory = true;
    O.Target = &M;
    Doc.GetMainTextRange(O.Range);
    EXPECT_EQ(DocFiles(Doc).SaveToFile(O), 0);
    return std::vector<uint8_t>(M.Data, M.Data + M.Size);
}

// Opens the bytes of a Word file.
bool Reopen(TDoc& Reopened, const std::vector<uint8_t>& Saved) {
    DocFiles(Reopened).NoQuestions = true;
    TDocOpeningOptions Again;
    Again.Source = 1;
    Again.Format = dfmtWord97;
    Again.Buffer = Saved.data();
    Again.Size = int32_t(Saved.size());
    if (LoadDocument(Reopened, Again)) return true;
    ADD_FAILURE() << "the saved file does not open";
    return false;
}

// Opens the bytes of a Word file and saves the document as Word 97 again.
std::vector<uint8_t> ReopenAndSave(const std::vector<uint8_t>& First) {
    TDoc Reopened(true);
    if (!Reopen(Reopened, First)) return {};
    return SaveWord(Reopened);
}

// Fonts that are another character set of an installed face come back from a saved file as
// they went in, so that a second save writes the same bytes:
// - a font whose name only begins with an installed family's ("Times New Roman CE" in its
//   Central European set) is written back under the name it was read with, in its place in
//   the font table, and its text stays in it: letters of the Western code page as much as
//   those only the Central European one holds;
// - a run in another character set of its paragraph style's face (Latin text in a Chinese
//   "Arial" over a Western one) keeps that set;
// - letters that the font's own code page holds stay in the font: a Polish letter in a
//   Baltic font, Cyrillic and Greek letters in a Chinese or Japanese font.
TEST(WordWriterCorpusTest, AFontOfAnotherCharacterSetComesBackAsItWent) {
    std::vector<std::pair<const char*, std::string>> Cases = mv::test::FontsOfAnotherCharacterSet();
    Cases.insert(
        Cases.end(),
        {
            {"a letter a single-byte font's page holds as another byte",
             "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
             "{\\f1\\fswiss\\fcharset186 Baltic Face;}}\\pard\\plain\\f1 \\'e0\\'f9\\'e6 z\\par}"},
            {"letters a double-byte font's page holds",
             "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
             "{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f2\\fnil\\fcharset128 Gothic "
             "Face;}}\\pard\\plain\\f1 \\'d6\\'d0\\'a7\\'b0\\'a7\\'d1 \\u1046?\\'a6\\'c1 "
             "x\\par\\f2 "
             "\\u945?\\u1078? \\u26085? 7\\par}"},
        });
    for (const auto& [What, Rtf] : Cases)
        // Read back by the program that wrote it, where the name is known as the RTF reader
        // registered it, and by a program of its own, which knows the family only.
        for (const bool Fresh : {false, true}) {
            SCOPED_TRACE(std::string(What) +
                         (Fresh ? ", a program of its own" : ", the same program"));
            std::vector<uint8_t> First;
            auto Env = std::make_unique<TWindowlessRoot>();
            mv::test::SetFilesHook(&TFilesHooks::Word97Writer, &WriteWordDocument);
            {
                TDoc Source(true);
                ASSERT_TRUE(mv::test::LoadRtfFromMemory(Source, Rtf));
                First = SaveWord(Source);
            }
            if (Fresh) {
                Env.reset();
                Env = std::make_unique<TWindowlessRoot>();
                mv::test::SetFilesHook(&TFilesHooks::Word97Writer, &WriteWordDocument);
            }
            EXPECT_TRUE(ReopenAndSave(First) == First) << "the second save differs";
            mv::test::SetFilesHook(&TFilesHooks::Word97Writer, nullptr);
        }
}

// A letter its font's code page lacks (Hebrew in a Chinese font) reads back from a saved file
// in the font's variant for the letter's own page; the Cyrillic letter beside it, which the
// page holds, stays in the font.
TEST(WordWriterCorpusTest, ALetterItsFontsPageLacksReadsBackInTheFontsVariant) {
    TWindowlessRoot Env;
    mv::test::SetFilesHook(&TFilesHooks::Word97Writer, &WriteWordDocument);
    TDoc Source(true);
    ASSERT_TRUE(mv::test::LoadRtfFromMemory(
        Source, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset134 Song Face;}}"
                "\\pard\\plain\\f1 \\u1046?\\u1488?\\par}"));
    TDoc Reopened(true);
    ASSERT_TRUE(Reopen(Reopened, SaveWord(Source)));
    const auto CharsetAt = [&](int32_t Char) {
        const TRegFont* F = FontManager->RegFont(mv::test::FormatAt(Reopened.Par(0), Char).Font);
        return F ? F->Charset : -1;
    };
    EXPECT_EQ(CharsetAt(0), 134);
    EXPECT_EQ(CharsetAt(1), 177);
    mv::test::SetFilesHook(&TFilesHooks::Word97Writer, nullptr);
}

// Characters that the code-page table places in a page by a look-alike (the ring above in
// 1252, the crossed D) come back from a saved file as themselves, not as "?".
TEST(WordWriterCorpusTest, LookAlikeCharactersComeBackAsThemselves) {
    TWindowlessRoot Env;
    mv::test::SetFilesHook(&TFilesHooks::Word97Writer, &WriteWordDocument);
    TDoc Source(true);
    ASSERT_TRUE(mv::test::LoadRtfFromMemory(
        Source, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 a\\u730?b\\u272?c\\par}"));
    TDoc Reopened(true);
    ASSERT_TRUE(Reopen(Reopened, SaveWord(Source)));
    Reopened.Par(0).BuildWideText();
    EXPECT_EQ(Reopened.Par(0).WideText().substr(0, 5), u"a\u02DAb\u0110c");
    mv::test::SetFilesHook(&TFilesHooks::Word97Writer, nullptr);
}

// Save, reopen, save gives the same bytes: a file we wrote, read back and written again is
// the file we wrote, for every file of the corpus we read (Word, DOCX and RTF files).
TEST(WordWriterCorpusTest, SavingAReopenedFileGivesItsBytesBack) {
    MV_REQUIRE_CORPUS(Word, "word");
    MV_REQUIRE_CORPUS(Rtf, "rtf/rtfpipe");
    int Files = 0, Same = 0;
    for (const fs::path& Dir : {Word, Rtf})
        for (const auto& E : fs::directory_iterator(Dir)) {
            const std::string Name = E.path().filename().string();
            const std::string Ext = E.path().extension().string();
            if ((Ext != ".doc" && Ext != ".docx" && Ext != ".rtf") ||
                Name.find("_fail_") != std::string::npos || Name.rfind("bad", 0) == 0)
                continue;
            SCOPED_TRACE(Name);
            // Each file in a program of its own: the fonts registered by the files before
            // (a "TIMES" for a later "Times") are not this file's.
            TWindowlessRoot Env;
            mv::test::SetFilesHook(&TFilesHooks::Word97Writer, &WriteWordDocument);
            TDoc Source(true);
            DocFiles(Source).NoQuestions = true;
            TDocOpeningOptions Open;
            Open.FileName = E.path().string();
            Open.Format = dfmtDetect;
            if (!LoadDocument(Source, Open)) continue;
            ++Files;
            const std::vector<uint8_t> First = SaveWord(Source);
            const std::vector<uint8_t> Second = ReopenAndSave(First);
            const bool Equal = Second == First;
            Same += Equal;
            EXPECT_TRUE(Equal) << "the second save differs";
            mv::test::SetFilesHook(&TFilesHooks::Word97Writer, nullptr);
        }
    std::printf("%d of %d files saved twice to the same bytes\n", Same, Files);
    EXPECT_GE(Files, 80);
}

// Every RTF file of the corpus is written and comes apart again: pages that cover the text
// without gaps, paragraph runs that end at paragraph marks, field characters where the field
// table says, and the document as it was.
TEST(WordWriterCorpusTest, CorpusRtfFilesWriteWhole) {
    MV_REQUIRE_CORPUS(Rtf, "rtf");
    TWindowlessRoot Env;
    mv::test::SetFilesHook(&TFilesHooks::Word97Writer, &WriteWordDocument);
    int Files = 0;
    for (const auto& E : fs::recursive_directory_iterator(Rtf)) {
        if (E.path().extension() != ".rtf" ||
            E.path().filename().string().find("_fail_") != std::string::npos)
            continue;
        SCOPED_TRACE(E.path().filename().string());
        const std::string Bytes = mv::test::ReadFileBytes(E.path());
        TDoc Doc(true);
        if (!mv::test::LoadRtfFromMemory(Doc, Bytes)) continue;
        ++Files;
        const std::vector<std::string> Before = mv::test::DescribeWrittenBody(Doc);
        const int32_t Styles = Doc.Styles ? Doc.Styles->Count() : 0;
        const std::vector<uint8_t> Saved = SaveWord(Doc);
        ASSERT_FALSE(Saved.empty());
        EXPECT_EQ(mv::test::DescribeWrittenBody(Doc), Before);
        EXPECT_EQ(Doc.Styles ? Doc.Styles->Count() : 0, Styles);

        auto Cf = platform::TCompoundFile::OpenBytes(std::span(Saved.data(), Saved.size()));
        ASSERT_NE(Cf, nullptr);
        std::vector<uint8_t> D, T;
        ASSERT_TRUE(Cf->OpenStream(u"WordDocument")->ReadAll(D));
        ASSERT_TRUE(Cf->OpenStream(u"1Table")->ReadAll(T));
        TFib Fib;
        TPieceTable Pieces;
        std::u16string Text;
        ASSERT_TRUE(DecodeFib(D, Fib));
        ASSERT_TRUE(DecodeClx(FibTableBytes(T, Fib.Table(TFibTable::Clx)), Pieces));
        ASSERT_TRUE(PieceText(D, Pieces, true, 0, Pieces.Cps.back(), Text));
        EXPECT_EQ(Text.size(), Fib.TotalCps() + (Fib.Ccp[1] + Fib.Ccp[2] + Fib.Ccp[4] ? 1 : 0));
        const uint32_t CharSize = Pieces.Pieces[0].Compressed() ? 1 : 2;
        for (const TFkpKind Kind : {TFkpKind::Chpx, TFkpKind::Papx}) {
            TPlc Bte;
            ASSERT_TRUE(DecodePlc(
                FibTableBytes(T, Fib.Table(Kind == TFkpKind::Chpx ? TFibTable::PlcfbteChpx
                                                                  : TFibTable::PlcfbtePapx)),
                4, Bte));
            uint32_t Next = 1536;
            for (size_t I = 0; I < Bte.Count(); ++I) {
                TFkp Fkp;
                const size_t Page = size_t(U32At(Bte.Element(I), 0)) * FkpPageSize;
                ASSERT_TRUE(HasBytes(D, Page, FkpPageSize));
                ASSERT_TRUE(DecodeFkp(TBytes(D).subspan(Page, FkpPageSize), Kind, true, Fkp));
                for (size_t R = 0; R < Fkp.Entries.size(); ++R) {
                    EXPECT_EQ(Fkp.Fcs[R], Next);
                    Next = Fkp.Fcs[R + 1];
                    if (Kind == TFkpKind::Papx) {
                        const char16_t Last = Text[(Next - 1536) / CharSize - 1];
                        EXPECT_TRUE(Last == 13 || Last == 12 || Last == 7 || Last == 21)
                            << int(Last);
                    }
                }
            }
            EXPECT_EQ(Next, Fib.FcMac);
        }
        TPlc Fields;
        ASSERT_TRUE(DecodePlc(FibTableBytes(T, Fib.Table(TFibTable::PlcffldMom)), 2, Fields));
        for (size_t I = 0; I < Fields.Count(); ++I) {
            TFld F;
            ASSERT_TRUE(DecodeFld(Fields.Element(I), F));
            ASSERT_LT(Fields.Positions[I], Text.size());
            EXPECT_EQ(Text[Fields.Positions[I]], F.Ch);
        }
    }
    mv::test::SetFilesHook(&TFilesHooks::Word97Writer, nullptr);
    EXPECT_GT(Files, 50);
}

// RTF -> .doc -> document keeps every word and format, the styles, notes, fields, bookmarks,
// sections, headers and footers. Runs once the start-up root installs the Word reader.
TEST(WordWriterRoundTripTest, RtfThroughWordKeepsEverything) {
    TWindowlessRoot Env;
    if (!FilesHooks().Word97Reader) GTEST_SKIP() << "no Word reader installed yet";
    ASSERT_NE(FilesHooks().Word97Writer, nullptr);
    const char* const Rtf =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}{\f1 Courier New;}})"
        R"({\colortbl;\red255\green0\blue0;})"
        R"({\stylesheet{\s0 Normal;}{\s1\b\fs32 heading 1;}{\s20\i\sbasedon0 Quote;})"
        R"({\s21\tx720 Tabbed;}{\s22\tx1440\sbasedon21 Tabbed on;}})"
        R"({\*\listtable{\list\listtemplateid1\listsimple{\listlevel\levelnfc0\leveljc0)"
        R"(\levelfollow0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720})"
        R"(\listid7}}{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}})"
        R"({\info{\title Trip}{\author Someone}})"
        R"({\header\pard\plain head text\par}{\footer\pard\plain foot text\par})"
        R"(\sectd\sftnnruc\saftnnalc\pard\s1 Heading\par)"
        R"(\pard\s20 A {\b bold} {\i italic} {\ul under} {\cf1 red} {\f1 mono} {\fs28 big})"
        R"( {\super sup} {\strike gone}\par)"
        R"(\pard\qc\li720\ri360\sb120\sa240 centred {\*\bkmkstart here}mark{\*\bkmkend here})"
        R"( {\field{\*\fldinst{ PAGE }}{\fldrslt{1}}}\par)"
        R"(\pard\ls1\fi-360\li720 first\par\pard\ls1\fi-360\li720 second\par)"
        R"(\pard note{\super\chftn{\footnote\pard\plain{\super\chftn} the foot}} and)"
        R"({\super\chftn{\footnote\ftnalt\pard\plain{\super\chftn} the end}}\par)"
        R"(\pard\tx2000\tqr\tx5000 a\tab b\tab c\'80\emdash\par)"
        R"(\sect\sectd\sbkodd\lndscpsxn\sftnnalc\saftnnauc\sftnrstpg\saftnrestart)"
        R"( second section\par})";
    mv::test::TempDir Dir;
    TDoc A(true);
    ASSERT_TRUE(mv::test::LoadRtfFromMemory(A, Rtf));
    A.FileName = (Dir.path() / "trip.doc").string();
    TDocSavingOptions O;
    O.Format = dfmtWord97;
    O.Flags = dsfCopy;
    A.GetMainTextRange(O.Range);
    ASSERT_EQ(DocFiles(A).SaveToFile(O), 0);

    TDoc B(true);
    TDocOpeningOptions Open;
    Open.FileName = A.FileName;
    Open.Format = dfmtWord97;
    DocFiles(B).NoQuestions = true;
    ASSERT_TRUE(LoadDocument(B, Open));
    // Fonts compared by face: a dash read from UTF-16 text takes its font's variant for the
    // default character set, which draws the same.
    const auto ByFace = [](std::vector<std::string> Pars) {
        for (std::string& P : Pars) {
            std::string Out, Last;
            size_t From = 0;
            for (size_t At = P.find('['); At != std::string::npos; At = P.find('[', From)) {
                Out += P.substr(From, At - From);
                const size_t Comma = P.find(',', At), Close = P.find(']', At);
                const std::string Format =
                    FontManager->GetRegFontName(std::stoi(P.substr(At + 1, Comma - At - 1))) +
                    P.substr(Comma, Close - Comma);
                if (Format != Last) Out += "[" + Format + "]";
                Last = Format;
                From = Close + 1;
            }
            P = Out + P.substr(From);
        }
        return Pars;
    };
    EXPECT_EQ(ByFace(mv::test::DescribeWrittenBody(B)), ByFace(mv::test::DescribeWrittenBody(A)));
    ASSERT_EQ(B.Styles->Count(), A.Styles->Count());
    for (int32_t I = 0; I < A.Styles->Count(); ++I) {
        EXPECT_EQ((*B.Styles)[I].Name, (*A.Styles)[I].Name);
        EXPECT_EQ((*B.Styles)[I].GetDescription(true), (*A.Styles)[I].GetDescription(true));
    }
    ASSERT_EQ(B.Sections.size(), A.Sections.size());
    for (size_t I = 0; I < A.Sections.size(); ++I) {
        EXPECT_EQ(B.Sections[I]->Format.Kind(), A.Sections[I]->Format.Kind()) << I;
        EXPECT_EQ(B.Sections[I]->PageSetup.Landscape(), A.Sections[I]->PageSetup.Landscape());
        // Note numbers (upper Roman and lower letters, then lower and upper letters).
        EXPECT_EQ(B.Sections[I]->FootnoteSettings.NumberFormat,
                  A.Sections[I]->FootnoteSettings.NumberFormat)
            << I;
        EXPECT_EQ(B.Sections[I]->EndnoteSettings.NumberFormat,
                  A.Sections[I]->EndnoteSettings.NumberFormat)
            << I;
        // Where note numbers restart (the second section: each page, each section).
        EXPECT_EQ(B.Sections[I]->FootnoteSettings.Restart, A.Sections[I]->FootnoteSettings.Restart)
            << I;
        EXPECT_EQ(B.Sections[I]->EndnoteSettings.Restart, A.Sections[I]->EndnoteSettings.Restart)
            << I;
    }
    ASSERT_EQ(A.Sections.size(), 2u);
    EXPECT_EQ(A.Sections[0]->FootnoteSettings.NumberFormat, 1);
    EXPECT_EQ(A.Sections[0]->EndnoteSettings.NumberFormat, 4);
    EXPECT_EQ(A.Sections[1]->FootnoteSettings.NumberFormat, 4);
    EXPECT_EQ(A.Sections[1]->EndnoteSettings.NumberFormat, 3);
    EXPECT_NE(A.Sections[1]->FootnoteSettings.Restart, A.Sections[0]->FootnoteSettings.Restart);
    EXPECT_NE(A.Sections[1]->EndnoteSettings.Restart, A.Sections[0]->EndnoteSettings.Restart);
    const auto Kinds = [](TDoc& D) {
        std::vector<std::string> Out;
        for (const auto& F : D.Fields)
            if (F) Out.push_back(std::to_string(F->Kind) + ":" + F->Code);
        std::sort(Out.begin(), Out.end());
        return Out;
    };
    EXPECT_EQ(Kinds(B), Kinds(A));
    EXPECT_EQ(B.Title, A.Title);
    EXPECT_EQ(B.Author, A.Author);
}

} // namespace
} // namespace mv::word
