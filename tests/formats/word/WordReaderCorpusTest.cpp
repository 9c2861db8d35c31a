// The Word reader through the whole load on files other programs wrote: every Word .doc of
// the corpus loads with the body text of its .docx twin (read by an independent DOCX reader,
// python3-docx, in one run for all files), the features its manifest names are there, the
// damaged file and other programs' .doc files give the load's error and nothing of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "files/LoadDocument.h"
#include "files/LoadState.h"
#include "formats/word/WordStructures.h"
#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "platform/ole/CompoundFile.h"
#include "platform/ole/CompoundFileWriter.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Records every message box the load shows.
class TRecordingPresenter : public TMsgDlgPresenter {
public:
    // Texts of both kinds of box land here in the order shown. Tests that load several files clear
    // the list before each load, so its size then speaks for one file.
    std::vector<std::string> Messages;
    // Answers at once instead of waiting for a user, so a load that asks something cannot hang the
    // test. Cancel wins when the form has that button; otherwise the answer is OK.
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        Messages.push_back(Form.Text);
        return HasButton(Form.Buttons, mbCancel) ? Form.AnswerClick(mbCancel)
                                                 : Form.AnswerClick(mbOK);
    }
    void ShowPlainMessageBox(const std::string&, const std::string& Text) override {
        Messages.push_back(Text);
    }
};

// Runs each test with a recording presenter in the foundation hooks. The presenter is a member of
// the fixture, so it outlives TearDown and the hooks never point at a destroyed one.
class WordReaderCorpusTest : public ::testing::Test {
protected:
    TWindowlessRoot Env;
    TRecordingPresenter Presenter;
    TFoundationHooks Old;
    void SetUp() override {
        Old = FoundationHooks();
        // Starts from a copy of the current hooks, so those not set below keep working as before.
        TFoundationHooks H = Old;
        H.MsgDlgPresenter = &Presenter;
        H.OptionalAnswers = nullptr;
        SetFoundationHooks(H);
    }
    // GoogleTest calls this even after a failed ASSERT in the test body, so the old hooks come
    // back for the next test.
    void TearDown() override { SetFoundationHooks(Old); }

    // Loads a file with format detection; the format read or -1.
    int32_t Load(TDoc& Doc, const fs::path& File) {
        TDocOpeningOptions O;
        O.FileName = File.string();
        O.Format = dfmtDetect;
        // O.Format went in as dfmtDetect and is read back after the load, so the caller learns
        // what detection settled on. The left operand is evaluated first, which makes this read
        // see the updated value.
        return LoadDocument(Doc, O) ? O.Format : -1;
    }
};

// The words of UTF-16 text: runs of letters and digits (every character above ASCII counts
// as a letter), in UTF-8.
std::vector<std::string> Words(std::u16string_view Text) {
    std::vector<std::string> Out;
    std::string W;
    // Appends one character to W as UTF-8. Only ASCII capitals are lowered; other letters keep
    // their case, which does no harm to the comparison because both sides pass through here.
    // U+00E9, for instance, becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
    const auto Put = [&](char32_t C) {
        if (C < 0x80) {
            W += char(C >= 'A' && C <= 'Z' ? C + 32 : C);
        } else if (C < 0x800) {
            W += char(0xC0 | (C >> 6));
            W += char(0x80 | (C & 0x3F));
        } else if (C >= 0x10000) {
            W += char(0xF0 | (C >> 18));
            W += char(0x80 | ((C >> 12) & 0x3F));
            W += char(0x80 | ((C >> 6) & 0x3F));
            W += char(0x80 | (C & 0x3F));
        } else {
            W += char(0xE0 | (C >> 12));
            W += char(0x80 | ((C >> 6) & 0x3F));
            W += char(0x80 | (C & 0x3F));
        }
    };
    for (size_t I = 0; I < Text.size(); ++I) {
        char32_t C = Text[I];
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
            Text[I + 1] <= 0xDFFF)
            C = 0x10000 + ((C - 0xD800) << 10) + (Text[++I] - 0xDC00);
        // Besides ASCII punctuation, everything from 0x80 to 0xBF separates words, so a no-break
        // space (0xA0) does too. The same goes for 0x2000 to 0x206F, with its dashes and curly
        // quotes, and for the private range 0xF000 to 0xF0FF. Differences in these characters
        // therefore do not fail a comparison unless they split a word.
        const bool Letter = (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') ||
                            (C >= 'A' && C <= 'Z') ||
                            (C > 0xBF && C != 0x2013 && C != 0x2014 &&
                             !(C >= 0x2000 && C <= 0x206F) && !(C >= 0xF000 && C <= 0xF0FF));
        if (Letter) {
            Put(C);
        } else if (!W.empty()) {
            // Reached only with a word in hand, so a run of separators adds no empty entries.
            Out.push_back(W);
            W.clear();
        }
    }
    // Text that ends in a letter has no separator after it to flush the last word.
    if (!W.empty()) Out.push_back(W);
    return Out;
}

// Decodes UTF-8 to UTF-16 and hands it to Words, so the twin's text is split and lowered by
// exactly the same rules as the loaded document's.
std::vector<std::string> Utf8Words(const std::string& S) {
    std::u16string U;
    for (size_t I = 0; I < S.size();) {
        const uint8_t B = uint8_t(S[I]);
        char32_t C = B;
        size_t N = 1;
        if (B >= 0xF0 && I + 3 < S.size()) {
            C = ((B & 7) << 18) | ((S[I + 1] & 0x3F) << 12) | ((S[I + 2] & 0x3F) << 6) |
                (S[I + 3] & 0x3F);
            N = 4;
        } else if (B >= 0xE0 && I + 2 < S.size()) {
            C = ((B & 15) << 12) | ((S[I + 1] & 0x3F) << 6) | (S[I + 2] & 0x3F);
            N = 3;
        } else if (B >= 0xC0 && I + 1 < S.size()) {
            C = ((B & 31) << 6) | (S[I + 1] & 0x3F);
            N = 2;
        }
        if (C > 0xFFFF) {
            // The reverse of the joining in Words: 0x1F600 less 0x10000 is 0xF600, whose upper
            // part 0x3D gives D83D and whose low ten bits 0x200 give DE00.
            U.push_back(char16_t(0xD800 + ((C - 0x10000) >> 10)));
            U.push_back(char16_t(0xDC00 + ((C - 0x10000) & 0x3FF)));
        } else {
            U.push_back(char16_t(C));
        }
        I += N;
    }
    return Words(U);
}

// The text of one story of a loaded document.
std::u16string StoryText(TDoc& Doc, int Story) {
    // The paragraphs of all stories stand in one list, story after story, so a story begins at the
    // sum of the counts before it. With counts of 10 and 3, story 1 starts at paragraph 10 and
    // story 2 at 13.
    int32_t First = 0;
    for (int S = 0; S < Story; ++S)
        First += Doc.StoryCounts[size_t(S)];
    std::u16string T;
    // The second bound keeps the loop inside the paragraph list even if the story counts add up to
    // more than it holds.
    for (int32_t I = First; I < First + Doc.StoryCounts[size_t(Story)] && I < Doc.ParCount(); ++I) {
        TPar& P = Doc.Par(I);
        // The wide text is built from the paragraph first; WideText below reads the result.
        P.BuildWideText();
        T += std::u16string(P.WideText().begin(), P.WideText().end());
        // Without this the last word of a paragraph and the first of the next would run together.
        // The Python script joins paragraphs with a space for the same reason.
        T += u' ';
    }
    return T;
}

// The body, footnote and endnote texts of each .docx as python3-docx reads them: the text
// elements of every paragraph of the body (with its tables) and of the note parts, in order,
// without text boxes (the stand-in of an alternative content is read, not its choice).
using TTwinTexts = std::array<std::string, 3>; // body, footnotes, endnotes
// Reads all files in a single Python process and keys the result by the path string passed on the
// command line, so callers must look up with the same string. An empty map means there was nothing
// to compare with: no interpreter, no files, or a script that did not finish well.
std::map<std::string, TTwinTexts> TwinTexts(const std::vector<fs::path>& Docx) {
    const char* Python = "/usr/bin/python3";
    std::map<std::string, TTwinTexts> Out;
    if (!fs::exists(Python) || Docx.empty()) return Out;
    const fs::path Script = test::ScratchRoot() / "twin_texts.py";
    // The script writes one record per file: \x01 path \x02 body \x03 footnotes \x04 endnotes. XML
    // 1.0 does not allow these control characters in text, so a document's words cannot be
    // mistaken for a mark. Text elements of one paragraph are joined without a space, since a word
    // may be split over several runs.
    test::WriteFileBytes(
        Script,
        "import sys\n"
        "try:\n"
        "    import docx\n"
        "    from lxml import etree\n"
        "except ImportError:\n"
        "    sys.exit(3)\n"
        "W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'\n"
        "def skip(e):\n"
        "    return any(a.tag in (W + 'txbxContent',) or a.tag.endswith('}Choice')\n"
        "               for a in e.iterancestors())\n"
        "def text(root):\n"
        "    return ' '.join(''.join(t.text or '' for t in p.iter(W + 't') if not skip(t))\n"
        "                    for p in root.iter(W + 'p') if not skip(p))\n"
        "def notes(d, kind):\n"
        "    for r in d.part.rels.values():\n"
        "        if r.reltype.endswith('/' + kind) and not r.is_external:\n"
        "            return text(etree.fromstring(r.target_part.blob))\n"
        "    return ''\n"
        "for f in sys.argv[1:]:\n"
        "    d = docx.Document(f)\n"
        "    sys.stdout.write('\\x01' + f + '\\x02' + text(d.element.body) + '\\x03' +\n"
        "                     notes(d, 'footnotes') + '\\x04' + notes(d, 'endnotes'))\n");
    std::string Cmd = std::string(Python) + " '" + Script.string() + "'";
    for (const fs::path& P : Docx)
        Cmd += " '" + P.string() + "'";
    FILE* Pipe = popen(Cmd.c_str(), "r");
    if (!Pipe) return Out;
    std::string All;
    char Buf[65536];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, Pipe)) > 0)
        All.append(Buf, N);
    // The output is used only after a clean exit, so a half-written answer is dropped. Status 3 is
    // the script's own sign that docx or lxml cannot be imported, which leaves the comparison out
    // quietly; any other ending is a test failure.
    if (const int Rc = pclose(Pipe); Rc != 0) {
        if (!WIFEXITED(Rc) || WEXITSTATUS(Rc) != 3) ADD_FAILURE() << "the DOCX reader failed";
        return {};
    }
    // Takes the output record by record. For \x01 a \x02 B \x03 F \x04 E, without the spaces, Sep
    // is 2 and Texts starts at B; Foot is 1 and End is 3 within Texts, which yields B, F and E
    // under the key a. The last record finds no further \x01, and Pos becomes npos and ends the
    // loop.
    for (size_t Pos = All.find('\x01'); Pos != std::string::npos;) {
        const size_t Sep = All.find('\x02', Pos);
        if (Sep == std::string::npos) break;
        const size_t Next = All.find('\x01', Sep);
        const std::string Texts =
            All.substr(Sep + 1, Next == std::string::npos ? std::string::npos : Next - Sep - 1);
        const size_t Foot = Texts.find('\x03'), End = Texts.find('\x04');
        // A record without its inner marks in order stops the parsing and the ones before it stay.
        // The caller notices the gap by counting the files it compared.
        if (Foot == std::string::npos || End == std::string::npos || End < Foot) break;
        Out[All.substr(Pos + 1, Sep - Pos - 1)] = {
            Texts.substr(0, Foot), Texts.substr(Foot + 1, End - Foot - 1), Texts.substr(End + 1)};
        Pos = Next;
    }
    return Out;
}

// Whether a .doc of the corpus holds a Word document (a "WordDocument" stream).
bool IsWordStorage(const fs::path& P) {
    // Looks only for the stream and does not check the FIB in it.
    auto Cf = platform::TCompoundFile::OpenFile(P.string());
    return Cf && Cf->OpenStream(u"WordDocument") != nullptr;
}

// Gives an empty list when the corpus folder is absent. The names are sorted because a directory
// iterator promises no order, and failures should come in the same order on every run.
std::vector<fs::path> DocFiles(const char* Folder) {
    std::vector<fs::path> Out;
    const fs::path Dir = test::CorpusPath(Folder);
    if (Dir.empty()) return Out;
    for (const auto& E : fs::directory_iterator(Dir)) {
        std::string Ext = E.path().extension().string();
        std::transform(Ext.begin(), Ext.end(), Ext.begin(), ::tolower);
        if (Ext == ".doc") Out.push_back(E.path());
    }
    std::sort(Out.begin(), Out.end());
    return Out;
}

// Every file has to load without a message; the texts are compared only for files that have a twin
// and only when Python delivered them.
TEST_F(WordReaderCorpusTest, EveryWordFileLoadsWithTheTextOfItsTwin) {
    std::vector<fs::path> Files = DocFiles("word");
    if (Files.empty()) GTEST_SKIP() << "the shared corpus is absent";
    // Each .doc with its twin: the .docx of the same name, and the pairs of the misc folder.
    std::map<fs::path, fs::path> TwinOf;
    for (const fs::path& F : Files) {
        fs::path T = F;
        T.replace_extension(".docx");
        // A .doc without a twin stays in Files and still has to load.
        if (fs::exists(T)) TwinOf[F] = T;
    }
    const fs::path Misc = test::CorpusPath("misc");
    const std::string Lorem = "variations_variations_application_";
    const fs::path MiscDoc = Misc / (Lorem + "msword_lorem-ipsum.doc");
    const fs::path MiscDocx =
        Misc /
        (Lorem + "vnd.openxmlformats-officedocument.wordprocessingml.document_lorem-ipsum.docx");
    // The pair joins only when both halves exist. The two names differ in more than the extension,
    // so the rule used for the word folder cannot match them.
    if (!Misc.empty() && fs::exists(MiscDoc) && fs::exists(MiscDocx)) {
        Files.push_back(MiscDoc);
        TwinOf[MiscDoc] = MiscDocx;
    }
    std::vector<fs::path> Twins;
    for (const auto& [Doc, Twin] : TwinOf)
        Twins.push_back(Twin);
    const auto Texts = TwinTexts(Twins);
    if (Texts.empty()) std::printf("python3-docx is absent: the texts are not compared\n");
    size_t Compared = 0;
    for (const fs::path& File : Files) {
        // The rfind with position 0 is a prefix test; the damaged files have their own test below.
        if (File.filename().string().rfind("badfile", 0) == 0) continue;
        SCOPED_TRACE(File.filename().string());
        TDoc Doc(true);
        Presenter.Messages.clear();
        ASSERT_EQ(Load(Doc, File), dfmtWord97);
        // GoogleTest evaluates the streamed part only when the check fails, and then the list has
        // a first message to show.
        EXPECT_TRUE(Presenter.Messages.empty()) << Presenter.Messages.front();
        const auto Twin = TwinOf.find(File);
        if (Twin == TwinOf.end()) continue;
        const auto It = Texts.find(Twin->second.string());
        if (It == Texts.end()) continue;
        ++Compared;
        // The body, the footnotes and the endnotes each hold the words of the twin's.
        const int Stories[3] = {stBody, stFootnotes, stEndnotes};
        // Comparing whole word lists checks order and count as well as presence, so a paragraph
        // that is lost, doubled or moved fails.
        for (int K = 0; K < 3; ++K)
            EXPECT_EQ(Words(StoryText(Doc, Stories[K])), Utf8Words(It->second[size_t(K)]))
                << "story " << Stories[K];
    }
    // Guards against a silent pass: had the path keys not matched or had the output broken off,
    // files would have been skipped above without any failure.
    if (!Texts.empty()) EXPECT_EQ(Compared, TwinOf.size());
}

// Covers the damaged corpus file and every .doc of the misc folder. Those with a WordDocument
// stream must load, the rest must be refused with a single message.
TEST_F(WordReaderCorpusTest, DamagedAndForeignFilesGiveTheErrorAndNothingElse) {
    MV_REQUIRE_CORPUS(Bad, "word/badfile-01-bad-header.doc");
    std::vector<fs::path> Files = {Bad};
    for (const fs::path& F : DocFiles("misc"))
        Files.push_back(F);
    int32_t Foreign = 0;
    for (const fs::path& File : Files) {
        SCOPED_TRACE(File.filename().string());
        TDoc Doc(true);
        Presenter.Messages.clear();
        const int32_t Format = Load(Doc, File);
        // The damaged file is set apart by its path, whatever streams it has, and always goes on
        // to the checks for refusal.
        if (File != Bad && IsWordStorage(File)) {
            // Word files of the misc folder load.
            EXPECT_EQ(Format, dfmtWord97);
            EXPECT_TRUE(Presenter.Messages.empty());
            continue;
        }
        ++Foreign;
        EXPECT_EQ(Format, -1);
        ASSERT_EQ(Presenter.Messages.size(), 1u);
        EXPECT_NE(Presenter.Messages[0].find("damaged or not of a format"), std::string::npos)
            << Presenter.Messages[0];
        // After a refusal the document is down to one paragraph without characters, so no part of
        // the file has stayed behind.
        EXPECT_EQ(Doc.ParCount(), 1);
        EXPECT_EQ(Doc.Par(0).CharCount(), 0);
    }
    // The damaged file alone accounts for one, so the misc folder must have supplied at least one
    // more for this test to mean anything.
    EXPECT_GT(Foreign, 1);
}

// What a loaded document holds, for the manifest's checks.
struct TFeatures {
    int32_t Fields[6] = {};     // by field kind
    std::vector<int32_t> Types; // types of ordinary fields
    std::vector<std::string> Bookmarks;
    int32_t Areas = 0;                   // header/footer areas of all sections
    bool Table = false, Unicode = false, // characters beyond Latin-1
        Bold = false, Italic = false;
};

// Collects everything in one pass so that each manifest case can be a short check. Fields and
// header areas come from the whole document; table, Unicode, bold and italic come from the body
// story only.
TFeatures FeaturesOf(TDoc& Doc) {
    TFeatures F;
    for (const auto& Field : Doc.Fields) {
        // The field list can have empty slots.
        if (!Field) continue;
        // Kinds from 6 up have no counter and must not index past the array.
        if (Field->Kind < 6) ++F.Fields[Field->Kind];
        if (Field->Kind == fkField) F.Types.push_back(Field->FieldType);
        if (Field->Kind == fkBookmark) F.Bookmarks.push_back(Field->Code);
    }
    for (const auto& S : Doc.Sections)
        for (TField* A : S->HeaderFooterAreas)
            F.Areas += A != nullptr;
    // The body is the first story, so its paragraphs start at index 0.
    for (int32_t I = 0; I < Doc.StoryCounts[stBody]; ++I) {
        TPar& P = Doc.Par(I);
        F.Table |= P.ParFormat.InTable == 1;
        P.BuildWideText();
        for (char16_t C : P.WideText())
            F.Unicode |= C > 0xFF;
        // Text and formatting records share one buffer of items with different lengths, so the
        // walk has to advance by each item's own length; a fixed step would land inside a record.
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem It = TextItemAt(P.Text, Pos);
            if (It.IsRecord()) {
                // Only a record with the value 1 counts. The && binds tighter than |=, so code and
                // value are tested together before the flag is set.
                F.Bold |= It.Code == cfBold && It.Value == 1;
                F.Italic |= It.Code == cfItalic && It.Value == 1;
            }
            Pos += It.Len;
        }
    }
    return F;
}

TEST_F(WordReaderCorpusTest, ManifestFeaturesArePresent) {
    const auto HasType = [](const TFeatures& F, int32_t T) {
        return std::find(F.Types.begin(), F.Types.end(), T) != F.Types.end();
    };
    struct TCase {
        const char* File;
        std::function<void(TDoc&, const TFeatures&)> Check;
    };
    // Pictures whose image is a bitmap (JPEG pictures are kept as PNG images).
    const auto Bitmaps = [](TDoc& D) {
        int32_t N = 0;
        // The cast gives null for objects that are not pictures, and a picture may have no image,
        // hence both tests before Kind is read.
        for (const auto& O : D.Objects)
            if (auto* P = dynamic_cast<TDocPicture*>(O.get()); P && P->Image && P->Image->Kind == 1)
                ++N;
        return N;
    };
    const std::vector<TCase> Cases = {
        {"bigfile-01.doc",
         [&](TDoc&, const TFeatures& F) { EXPECT_TRUE(HasType(F, ftHyperlink)); }},
        {"test01.doc", [](TDoc&, const TFeatures& F) { EXPECT_TRUE(F.Unicode); }},
        {"test02.doc",
         [](TDoc&, const TFeatures& F) {
             EXPECT_TRUE(F.Bold);
             EXPECT_TRUE(F.Italic);
         }},
        {"test03.doc", [](TDoc&, const TFeatures& F) { EXPECT_TRUE(F.Table); }},
        {"test04.doc",
         [](TDoc& D, const TFeatures& F) {
             EXPECT_TRUE(F.Unicode);
             EXPECT_GT(F.Areas, 0);
             EXPECT_GT(D.StoryCounts[stHeadersFooters], 0);
         }},
        {"test06.doc",
         [](TDoc&, const TFeatures& F) {
             EXPECT_TRUE(F.Table);
             EXPECT_GT(F.Fields[fkField], 0);
             EXPECT_GT(F.Areas, 0);
         }},
        {"test07.doc",
         [](TDoc& D, const TFeatures& F) {
             EXPECT_TRUE(F.Table);
             EXPECT_GT(F.Areas, 0);
             EXPECT_GT(F.Fields[fkNoteRef], 0);
             // Each reference mark in the text needs its note and the other way round, so the two
             // counts must agree.
             EXPECT_EQ(F.Fields[fkNoteRef], F.Fields[fkNoteText]);
             EXPECT_GT(D.StoryCounts[stFootnotes], 0);
         }},
        {"test08.doc", [](TDoc&, const TFeatures& F) { EXPECT_FALSE(F.Bookmarks.empty()); }},
        {"test11.doc", [](TDoc&, const TFeatures& F) { EXPECT_TRUE(F.Unicode); }},
        {"test12.doc", [](TDoc&, const TFeatures& F) { EXPECT_TRUE(F.Table); }},
        // Each holds a floating JPEG picture (a drawn object of the main text's drawing,
        // after its one-byte label in the drawing group) beside an inline chart.
        {"test17.doc", [&](TDoc& D, const TFeatures&) { EXPECT_EQ(Bitmaps(D), 1); }},
        {"test18.doc", [&](TDoc& D, const TFeatures&) { EXPECT_EQ(Bitmaps(D), 1); }},
        {"test19.doc", [&](TDoc& D, const TFeatures&) { EXPECT_EQ(Bitmaps(D), 1); }},
        {"test13.doc",
         [](TDoc& D, const TFeatures& F) {
             EXPECT_GT(D.StoryCounts[stFootnotes], 0);
             EXPECT_GT(D.StoryCounts[stEndnotes], 0);
             EXPECT_EQ(F.Fields[fkNoteRef], F.Fields[fkNoteText]);
             // One reference for the footnotes and one for the endnotes is the least that both
             // stories being filled can mean.
             EXPECT_GE(F.Fields[fkNoteRef], 2);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.File);
        const fs::path Path = test::CorpusPath(std::string("word/") + C.File);
        // A skip returns from the test body, so the first absent file ends the whole test, not
        // just this case.
        if (Path.empty()) GTEST_SKIP() << "the shared corpus is absent";
        TDoc Doc(true);
        ASSERT_EQ(Load(Doc, Path), dfmtWord97);
        const TFeatures F = FeaturesOf(Doc);
        C.Check(Doc, F);
        // Every field's marks stand in the text: each start has its end after it.
        for (const auto& Field : Doc.Fields)
            if (Field) EXPECT_GE(Field->Handle(), 1u);
        // The stories must divide the paragraph list without gap or remainder. StoryText depends
        // on this when it finds a story by adding up counts.
        int32_t Total = 0;
        for (int S = 0; S < StoryCount; ++S)
            Total += Doc.StoryCounts[size_t(S)];
        EXPECT_EQ(Total, Doc.ParCount());
    }
}

// A corpus file rewritten with its root streams changed by Edit (name, bytes); saved into
// the scratch folder under Name.
fs::path Rewritten(const fs::path& Source, const std::string& Name,
                   const std::function<void(std::u16string_view, std::vector<uint8_t>&)>& Edit) {
    auto In = platform::TCompoundFile::OpenFile(Source.string());
    if (!In) return {};
    platform::TCompoundFileWriter Out;
    // Only streams directly under the root are carried over; storages and what they contain are
    // left out of the copy.
    for (uint32_t E : In->Children(platform::TCompoundFile::RootEntry)) {
        const platform::TStorageEntry& Entry = In->Entries()[E];
        if (Entry.Type != platform::TStorageEntryType::Stream) continue;
        std::vector<uint8_t> Bytes;
        auto S = In->OpenStream(E);
        if (!S || !S->ReadAll(Bytes)) return {};
        // Edit is called for every stream and picks its target by name. It may change the length
        // too, because the new stream is written from the edited bytes.
        Edit(Entry.Name, Bytes);
        platform::TStorageWriteStream* W = Out.CreateStream(Entry.Name);
        if (!W || !W->Write(Bytes)) return {};
    }
    const fs::path Path = test::ScratchRoot() / Name;
    const std::vector<uint8_t> File = Out.CommitToBytes();
    test::WriteFileBytes(Path, std::string(File.begin(), File.end()));
    return Path;
}

TEST_F(WordReaderCorpusTest, CraftedDamageIsRejectedWithNothingLoaded) {
    MV_REQUIRE_CORPUS(Source, "word/test05.doc");
    // The FIB of the untouched source tells the edits where the tables lie. Its offsets count
    // within the streams, so they still hold after Rewritten has laid the file out anew.
    word::TFib Fib;
    {
        auto Cf = platform::TCompoundFile::OpenFile(Source.string());
        std::vector<uint8_t> Doc;
        ASSERT_TRUE(Cf && Cf->OpenStream(u"WordDocument")->ReadAll(Doc));
        ASSERT_TRUE(word::DecodeFib(Doc, Fib));
        ASSERT_TRUE(Fib.Word97());
    }
    const std::u16string TableName = Fib.TableStreamName();
    const word::TFibPair Clx = Fib.Table(word::TFibTable::Clx);
    const word::TFibPair ChpBte = Fib.Table(word::TFibTable::PlcfbteChpx);
    struct TCase {
        const char* Name;
        std::function<void(std::u16string_view, std::vector<uint8_t>&)> Edit;
        bool Loads; // the damage is survivable: the text loads
    };
    const std::vector<TCase> Cases = {
        {"truncated-fib.doc",
         [](std::u16string_view N, std::vector<uint8_t>& B) {
             if (N == u"WordDocument") B.resize(700);
         },
         false},
        {"text-cut.doc",
         [&](std::u16string_view N, std::vector<uint8_t>& B) {
             if (N == u"WordDocument") B.resize(Fib.FcMin + 2);
         },
         false},
        {"piece-past-end.doc",
         [&](std::u16string_view N, std::vector<uint8_t>& B) {
             // The first piece descriptor's fc (after the cps of the piece table).
             if (N != TableName) return;
             // The edit takes the piece table to open the Clx: one marker byte, a four-byte
             // length, then n + 1 positions of 4 bytes and n descriptors of 8. The length is thus
             // 12n + 4. A length of 28 means 2 pieces, with the first descriptor at Clx.Fc + 5 +
             // 12.
             const uint32_t Lcb = word::U32At(B, Clx.Fc + 1);
             const uint32_t Pieces = (Lcb - 4) / 12;
             const size_t Pcd = Clx.Fc + 5 + 4 * (Pieces + 1);
             // Nearly 1 GiB, far beyond the end of the stream; the field sits two bytes into the
             // descriptor.
             word::SetU32(B.data() + Pcd + 2, 0x3FFFFF00u);
         },
         false},
        {"piece-count-huge.doc",
         [&](std::u16string_view N, std::vector<uint8_t>& B) {
             // Read as 12n + 4, this length announces 178956969 pieces, so the reader has to hold
             // it against the bytes present before believing the count.
             if (N == TableName) word::SetU32(B.data() + Clx.Fc + 1, 0x7FFFFFF0u);
         },
         false},
        {"fkp-pages-all-alike.doc",
         [&](std::u16string_view N, std::vector<uint8_t>& B) {
             // Every character page is the FIB's page: runs the pages do not cover.
             if (N != TableName || ChpBte.Lcb < 8) return;
             // Here n + 1 positions of 4 bytes are followed by n page numbers of 4, which makes 8n
             // + 4 bytes. A length of 20 gives 2 pages, whose numbers stand at ChpBte.Fc + 12 and
             // + 16. Page 0 is the start of the WordDocument stream.
             const uint32_t Pages = (ChpBte.Lcb - 4) / 8;
             for (uint32_t I = 0; I < Pages; ++I)
                 word::SetU32(B.data() + ChpBte.Fc + 4 * (Pages + 1) + 4 * I, 0);
         },
         true},
        {"fkp-fcs-backwards.doc",
         [&](std::u16string_view N, std::vector<uint8_t>& B) {
             if (N != TableName || ChpBte.Lcb < 8) return;
             // Makes the first position larger than those after it, so the table no longer
             // ascends.
             word::SetU32(B.data() + ChpBte.Fc, 0xFFFFFFF0u);
         },
         true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fs::path File = Rewritten(Source, C.Name, C.Edit);
        ASSERT_FALSE(File.empty());
        TDoc Doc(true);
        Presenter.Messages.clear();
        const int32_t Format = Load(Doc, File);
        if (C.Loads) {
            EXPECT_EQ(Format, dfmtWord97);
            // Damage to the character pages may cost formatting but not text, so the first
            // paragraph must still have its characters.
            EXPECT_GT(Doc.Par(0).CharCount(), 10);
            continue;
        }
        EXPECT_EQ(Format, -1);
        ASSERT_EQ(Presenter.Messages.size(), 1u);
        EXPECT_EQ(Doc.ParCount(), 1);
        EXPECT_EQ(Doc.Par(0).CharCount(), 0);
        EXPECT_TRUE(Doc.Fields.empty());
    }
}

// A file whose allocation table sends the text's chain into the table's own sector (a
// fuzzer's kind of damage: the table's bytes would open as words of "ÿÿÿÿ") is refused as
// damaged, with nothing loaded.
TEST_F(WordReaderCorpusTest, TextChainIntoTheAllocationTableIsRefusedAsDamaged) {
    MV_REQUIRE_CORPUS(Source, "word/test05.doc");
    std::string Raw = test::ReadFileBytes(Source);
    // Reads a little-endian number from the raw file. The cast to uint8_t comes first because char
    // may be signed, and a byte of 0x80 or more would otherwise fill the upper bits with ones.
    const auto U32 = [&](size_t At) {
        return uint32_t(uint8_t(Raw[At])) | uint32_t(uint8_t(Raw[At + 1])) << 8 |
               uint32_t(uint8_t(Raw[At + 2])) << 16 | uint32_t(uint8_t(Raw[At + 3])) << 24;
    };
    ASSERT_EQ(U32(0x1E) & 0xFFFF, 9u); // 512-byte sectors
    // The header's first entry in its list of allocation table sectors. The header takes up the
    // first 512 bytes of the file, so sector n starts at (n + 1) * 512.
    const uint32_t FatSector = U32(0x4C);
    auto Cf = platform::TCompoundFile::OpenFile(Source.string());
    ASSERT_NE(Cf, nullptr);
    const int32_t Entry = Cf->FindChild(platform::TCompoundFile::RootEntry, u"WordDocument");
    ASSERT_GE(Entry, 0);
    const platform::TStorageEntry& E = Cf->Entries()[size_t(Entry)];
    // Sectors the stream takes, rounded up: 1025 bytes need 3. At least two are required below, or
    // there would be no link between sectors to bend.
    const uint64_t Needed = (E.Size + 511) / 512;
    ASSERT_GE(Needed, 2u);
    // The link of the chain's second-last sector, in the first table sector.
    uint32_t S = E.StartSector;
    // Follows the chain Needed - 2 times. With 5 sectors that is three steps, from the first to
    // the fourth. Writing the test as I + 2 < Needed avoids an unsigned subtraction.
    for (uint64_t I = 0; I + 2 < Needed; ++I)
        S = U32((size_t(FatSector) + 1) * 512 + 4 * S);
    // A 512-byte table sector holds 128 links of 4 bytes, so the link to be changed must be among
    // these to lie in the sector located above.
    ASSERT_LT(S, 128u);
    const size_t Link = (size_t(FatSector) + 1) * 512 + 4 * S;
    // Stores the table's own sector number as the next link, low byte first. The length of the
    // stream is unchanged, but its last sector would now be read from the allocation table.
    for (int I = 0; I < 4; ++I)
        Raw[Link + size_t(I)] = char(uint8_t(FatSector >> (8 * I)));
    const fs::path File = test::ScratchRoot() / "chain-into-table.doc";
    test::WriteFileBytes(File, Raw);
    TDoc Doc(true);
    EXPECT_EQ(Load(Doc, File), -1);
    ASSERT_EQ(Presenter.Messages.size(), 1u);
    EXPECT_NE(Presenter.Messages[0].find("damaged"), std::string::npos) << Presenter.Messages[0];
    EXPECT_EQ(Doc.ParCount(), 1);
    EXPECT_EQ(Doc.Par(0).CharCount(), 0);
}

TEST_F(WordReaderCorpusTest, EncryptedFileGetsItsMessageAndLoadsNothing) {
    MV_REQUIRE_CORPUS(Source, "word/test08.doc");
    const fs::path File =
        Rewritten(Source, "encrypted.doc", [](std::u16string_view N, std::vector<uint8_t>& B) {
            // The flags are a little-endian word at offset 10, so bit 8 is the lowest bit of byte
            // 11. The text itself is not encrypted, which shows that the flag alone brings about
            // the refusal.
            if (N == u"WordDocument") B[11] |= 0x01; // FIB flags bit 8
        });
    TDoc Doc(true);
    EXPECT_EQ(Load(Doc, File), -1);
    ASSERT_EQ(Presenter.Messages.size(), 1u);
    // Compared in full, path included, to tell this refusal from the general message about damaged
    // files.
    EXPECT_EQ(Presenter.Messages[0],
              "Document \"" + File.string() +
                  "\" cannot be opened because Mervolin does not support MS Word encrypted "
                  "documents");
    EXPECT_EQ(Doc.ParCount(), 1);
    EXPECT_EQ(Doc.Par(0).CharCount(), 0);
    EXPECT_TRUE(Doc.Fields.empty());
}

} // namespace
} // namespace mv
