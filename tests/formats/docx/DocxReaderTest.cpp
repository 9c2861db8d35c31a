// The DOCX reader through the whole load: the corpus's files read with the text an independent
// reader finds and the features their manifest names; small packages built here for the
// paragraph, run, field, note, header, section, list, style and picture rules; damaged,
// hostile and malformed packages refused with the error and nothing of them left behind.
#include "formats/docx/DocxReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "files/LoadState.h"
#include "foundation/Fonts.h"
#include "foundation/Hooks.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "platform/base/Encoding.h"
#include "platform/ole/CompoundFileWriter.h"
#include "tests/document/Fakes.h"
#include "tests/files/ReaderTestSupport.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipFixtures.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using test::FormatAt;

constexpr const char* WNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                            "main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/"
                            "2006/relationships\"";

// One package: its parts by name; the content types are made from the parts' kinds.
struct TPackage {
    std::map<std::string, std::string> Parts;
    std::map<std::string, std::string> Types; // part name -> media type suffix
    std::string MainType = "document.main+xml";

    TPackage& Body(const std::string& Xml) {
        Parts["word/document.xml"] =
            std::string("<w:document ") + WNs + "><w:body>" + Xml + "</w:body></w:document>";
        return *this;
    }
    TPackage& Part(const std::string& Name, const std::string& TypeSuffix, const std::string& Xml) {
        Parts[Name] = Xml;
        if (!TypeSuffix.empty()) Types[Name] = TypeSuffix;
        return *this;
    }
    TPackage& Rels(const std::string& Part, const std::string& Relationships) {
        const size_t Slash = Part.rfind('/');
        const std::string Folder = Slash == std::string::npos ? "" : Part.substr(0, Slash + 1);
        Parts[Folder + "_rels/" + Part.substr(Slash + 1) + ".rels"] =
            "<Relationships>" + Relationships + "</Relationships>";
        return *this;
    }
    std::string Zip() const {
        std::string Ct = "<Types><Override PartName=\"/word/document.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument."
                         "wordprocessingml." +
                         MainType + "\"/>";
        for (const auto& [Name, Suffix] : Types)
            Ct += "<Override PartName=\"/" + Name +
                  "\" ContentType=\"application/vnd.openxmlformats-" + Suffix + "\"/>";
        Ct += "</Types>";
        std::vector<test::TRawEntry> Entries{{"[Content_Types].xml", Ct, true}};
        for (const auto& [Name, Data] : Parts)
            Entries.push_back({Name, Data, true});
        return test::RawZip(Entries);
    }
};

// The text of a paragraph as the independent reader's side gives it: tabs and line breaks
// as themselves, dashes and special spaces as their characters, marks, breaks, pictures,
// note numbers and optional hyphens dropped.
WideString ParagraphText(TPar& P) {
    P.BuildWideText();
    WideString Out;
    for (const char16_t C : P.WideText()) {
        switch (C) {
        case scTab:
            Out += u'\t';
            break;
        case scLineBreak:
            Out += u'\n';
            break;
        case scNonBreakingSpace:
            Out += u'\u00A0';
            break;
        case scEmDash:
            Out += u'\u2014';
            break;
        case scEnDash:
            Out += u'\u2013';
            break;
        case scEnSpace:
            Out += u'\u2002';
            break;
        case scEmSpace:
            Out += u'\u2003';
            break;
        case scQuarterEmSpace:
            Out += u'\u2005';
            break;
        default:
            if (C >= 32) Out += C;
            break;
        }
    }
    return Out;
}

// Whitespace runs (as Python's str.split sees them) become one space; none at the ends.
std::string Collapse(const WideString& W) {
    const auto Space = [](char16_t C) {
        return (C >= 9 && C <= 13) || (C >= 28 && C <= 32) || C == 0x85 || C == 0xA0 ||
               C == 0x1680 || (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 ||
               C == 0x202F || C == 0x205F || C == 0x3000;
    };
    WideString Out;
    bool Pending = false;
    for (const char16_t C : W) {
        if (Space(C)) {
            Pending = !Out.empty();
            continue;
        }
        if (Pending) Out += u' ';
        Pending = false;
        Out += C;
    }
    return platform::WideToUtf8(Out);
}

class DocxReaderTest : public ::testing::Test {
protected:
    TWindowlessRoot Root;
    test::TMessageRecorder Messages;
    test::TempDir Dir;
    TFoundationHooks OldHooks;

    void SetUp() override {
        OldHooks = FoundationHooks();
        TFoundationHooks H = OldHooks;
        H.MsgDlgPresenter = &Messages;
        SetFoundationHooks(H);
    }
    void TearDown() override { SetFoundationHooks(OldHooks); }

    // Loads a file as the open command does (format detected); null when the load failed.
    std::unique_ptr<TDoc> Load(const fs::path& File) {
        auto Doc = std::make_unique<TDoc>(true);
        DocFiles(*Doc).NoQuestions = true;
        TDocOpeningOptions O;
        O.FileName = File.string();
        if (!LoadDocument(*Doc, O)) return nullptr;
        EXPECT_EQ(O.Format, dfmtDocx) << File;
        return Doc;
    }
    std::unique_ptr<TDoc> LoadPackage(const TPackage& P, const std::string& Name = "t.docx") {
        const fs::path File = Dir / Name;
        test::WriteFileBytes(File, P.Zip());
        return Load(File);
    }
    static std::vector<std::string> BodyTexts(TDoc& Doc) {
        std::vector<std::string> Out;
        for (int32_t I = 0; I < Doc.StoryCounts[stBody] && I < Doc.ParCount(); ++I)
            Out.push_back(Collapse(ParagraphText(Doc.Par(I))));
        return Out;
    }
    static std::string Story(TDoc& Doc, int Story) {
        int32_t First = 0;
        for (int S = 0; S < Story; ++S)
            First += Doc.StoryCounts[size_t(S)];
        std::string Out;
        for (int32_t I = First; I < First + Doc.StoryCounts[size_t(Story)]; ++I)
            Out += (Out.empty() ? "" : "|") + Collapse(ParagraphText(Doc.Par(I)));
        return Out;
    }
    static int CountFields(const TDoc& Doc, uint8_t Kind, int Type = -1) {
        return int(std::count_if(Doc.Fields.begin(), Doc.Fields.end(), [&](const auto& F) {
            return F && F->Kind == Kind && (Type < 0 || F->FieldType == Type);
        }));
    }
};

// ---- The corpus ------------------------------------------------------------------------------

std::vector<fs::path> CorpusDocx() {
    std::vector<fs::path> Out;
    for (const char* Sub : {"word", "misc"}) {
        const fs::path Dir = test::CorpusPath(Sub);
        if (Dir.empty()) continue;
        for (const auto& E : fs::directory_iterator(Dir))
            if (E.path().extension() == ".docx") Out.push_back(E.path());
    }
    std::sort(Out.begin(), Out.end());
    return Out;
}

// The body paragraphs of each file as an independent reader finds them (python3-docx parses
// the package; the script walks the body as the reader does: tables cell by cell, alternative
// content by its first choice, runs by their text, tabs, line breaks and symbols, and a page
// number element by the "1" its field shows), whitespace collapsed. Empty when python3-docx is
// absent.
std::map<std::string, std::vector<std::string>> IndependentTexts(const std::vector<fs::path>& Files,
                                                                 const fs::path& Scratch) {
    if (std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") != 0) return {};
    const fs::path Script = Scratch / "docx-text.py";
    std::ofstream(Script) << R"(import sys, docx
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
MC = '{http://schemas.openxmlformats.org/markup-compatibility/2006}'
def run_text(r, out):
    for c in r:
        if c.tag == W + 't': out.append(c.text or '')
        elif c.tag in (W + 'tab', W + 'ptab'): out.append('\t')
        elif c.tag == W + 'br' and c.get(W + 'type') in (None, 'textWrapping'): out.append('\n')
        elif c.tag == W + 'pgNum': out.append('1')
        elif c.tag == W + 'sym':
            try: out.append(chr(int(c.get(W + 'char'), 16)))
            except (TypeError, ValueError): pass
def walk(e, pars, cur):
    for c in e:
        if not isinstance(c.tag, str): continue
        if c.tag == W + 'p':
            out = []
            walk(c, pars, out)
            pars.append(' '.join(''.join(out).split()))
        elif c.tag == W + 'r':
            if cur is not None: run_text(c, cur)
        elif c.tag in (W + 'pPr', W + 'rPr', W + 'sectPr'): pass
        elif c.tag == MC + 'AlternateContent':
            if len(c): walk(c[0], pars, cur)
        else: walk(c, pars, cur)
out = sys.stdout.buffer
for f in sys.argv[1:]:
    pars = []
    walk(docx.Document(f).element.body, pars, None)
    out.write(('@@FILE ' + f + '\n').encode('utf-8'))
    for p in pars: out.write((p + '\n').encode('utf-8'))
)";
    std::string Cmd = "/usr/bin/python3 '" + Script.string() + "'";
    for (const fs::path& F : Files)
        Cmd += " '" + F.string() + "'";
    const std::string Output = mv::test::RunCommand(Cmd);
    std::map<std::string, std::vector<std::string>> Result;
    std::vector<std::string>* Cur = nullptr;
    size_t From = 0;
    while (From < Output.size()) {
        size_t End = Output.find('\n', From);
        if (End == std::string::npos) End = Output.size();
        const std::string Line = Output.substr(From, End - From);
        if (Line.rfind("@@FILE ", 0) == 0)
            Cur = &Result[Line.substr(7)];
        else if (Cur)
            Cur->push_back(Line);
        From = End + 1;
    }
    return Result;
}

// Every .docx of the corpus loads, and its body has the paragraphs and words the independent
// reader finds, in order.
TEST_F(DocxReaderTest, CorpusTextMatchesIndependentReader) {
    const std::vector<fs::path> Files = CorpusDocx();
    if (Files.empty()) GTEST_SKIP() << "../shared/corpus is absent";
    const auto Expected = IndependentTexts(Files, Dir.path());
    for (const fs::path& F : Files) {
        std::unique_ptr<TDoc> Doc = Load(F);
        ASSERT_NE(Doc, nullptr) << F;
        EXPECT_TRUE(Messages.Errors.empty()) << F;
        const auto It = Expected.find(F.string());
        if (It == Expected.end()) continue; // no python3-docx: loading alone is checked
        const std::vector<std::string> Got = BodyTexts(*Doc);
        ASSERT_EQ(Got.size(), It->second.size()) << F;
        for (size_t I = 0; I < Got.size(); ++I)
            ASSERT_EQ(Got[I], It->second[I]) << F << " paragraph " << I;
    }
    if (Expected.empty()) GTEST_SKIP() << "python3-docx is absent: the text was not compared";
}

// The features the corpus manifest names are read: tables' cells, headers and footers, notes,
// bookmarks, fields, hyperlinks, sections, pictures, Asian text.
TEST_F(DocxReaderTest, CorpusFeatures) {
    if (CorpusDocx().empty()) GTEST_SKIP() << "../shared/corpus is absent";
    struct TCase {
        const char* File;
        const char* Feature;
        std::function<bool(TDoc&)> Check;
    };
    const auto HasArea = [](TDoc& D) {
        for (const auto& S : D.Sections)
            for (TField* F : S->HeaderFooterAreas)
                if (F) return D.StoryCounts[stHeadersFooters] > 0;
        return false;
    };
    const auto HasWideChar = [](TDoc& D, char16_t Lo, char16_t Hi) {
        for (int32_t I = 0; I < D.ParCount(); ++I) {
            D.Par(I).BuildWideText();
            for (const char16_t C : D.Par(I).WideText())
                if (C >= Lo && C <= Hi) return true;
        }
        return false;
    };
    const auto Pictures = [](TDoc& D) {
        return std::count_if(D.Objects.begin(), D.Objects.end(), [](const auto& O) {
            return dynamic_cast<const TDocPicture*>(O.get()) != nullptr;
        });
    };
    const TCase Cases[] = {
        {"word/test03.docx", "a table's cells as paragraphs and hyperlinks",
         [&](TDoc& D) {
             return D.StoryCounts[stBody] > 5 && CountFields(D, fkField, ftHyperlink) == 5;
         }},
        {"word/test04.docx", "headers and footers", HasArea},
        {"word/test06.docx", "fields, headers and footers",
         [&](TDoc& D) { return CountFields(D, fkField) > 0 && HasArea(D); }},
        {"word/test07.docx", "a footnote, bookmarks, fields, footers",
         [&](TDoc& D) {
             return D.StoryCounts[stFootnotes] > 0 && CountFields(D, fkNoteText) == 1 &&
                    CountFields(D, fkBookmark) > 0 && CountFields(D, fkField) > 0 && HasArea(D);
         }},
        {"word/test08.docx", "bookmarks", [&](TDoc& D) { return CountFields(D, fkBookmark) >= 2; }},
        {"word/test11.docx", "Asian text", [&](TDoc& D) { return HasWideChar(D, 0x3000, 0xFFEF); }},
        {"word/test13.docx", "a footnote and an endnote",
         [&](TDoc& D) {
             return D.StoryCounts[stFootnotes] > 0 && D.StoryCounts[stEndnotes] > 0 &&
                    CountFields(D, fkNoteRef) == 2;
         }},
        {"word/test15.docx", "three sections with headers",
         [&](TDoc& D) { return D.Sections.size() == 3 && HasArea(D); }},
        {"word/test16.docx", "a header (its text boxes are no pictures)",
         [&](TDoc& D) { return HasArea(D) && Pictures(D) == 0; }},
        {"word/test17.docx", "a picture in a table", [&](TDoc& D) { return Pictures(D) == 1; }},
        {"word/bigfile-01.docx", "hyperlinks and fields",
         [&](TDoc& D) { return CountFields(D, fkField, ftHyperlink) >= 6; }},
        {"misc/fully-featured-pdf_PDF-Sample-Document-Fully-Featured-Layout.docx",
         "sections, footnotes, a picture",
         [&](TDoc& D) {
             return D.Sections.size() == 3 && CountFields(D, fkNoteRef) == 2 && Pictures(D) >= 1;
         }},
    };
    for (const TCase& C : Cases) {
        const fs::path F = test::CorpusPath(C.File);
        if (F.empty()) continue;
        std::unique_ptr<TDoc> Doc = Load(F);
        ASSERT_NE(Doc, nullptr) << C.File;
        EXPECT_TRUE(C.Check(*Doc)) << C.File << ": " << C.Feature;
    }
}

// ---- Packages built here ---------------------------------------------------------------------

constexpr const char* Styles =
    "<w:styles><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
    "</w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"1000\"/></w:tabs></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:name w:val=\"heading 1\"/>"
    "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Nowhere\"/>"
    "<w:pPr><w:jc w:val=\"center\"/></w:pPr>"
    "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"H2\"><w:name w:val=\"Sub\"/>"
    "<w:basedOn w:val=\"H1\"/><w:rPr><w:i/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Loop\"><w:name w:val=\"Loop\"/>"
    "<w:basedOn w:val=\"Loop2\"/><w:next w:val=\"H2\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Loop2\"><w:name w:val=\"Loop2\"/>"
    "<w:basedOn w:val=\"Loop\"/></w:style>"
    "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Emph\"><w:name w:val=\"Emph\"/>"
    "<w:rPr><w:i/><w:color w:val=\"FF0000\"/></w:rPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/>"
    "<w:rPr><w:u w:val=\"single\"/><w:color w:val=\"0000FF\"/></w:rPr></w:style>"
    "</w:styles>";

std::string WRun(const std::string& Text, const std::string& Props = {}) {
    return "<w:r>" + (Props.empty() ? "" : "<w:rPr>" + Props + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + Text + "</w:t></w:r>";
}
std::string WPar(const std::string& Content, const std::string& Props = {}) {
    return "<w:p>" + (Props.empty() ? "" : "<w:pPr>" + Props + "</w:pPr>") + Content + "</w:p>";
}
std::string Fld(const std::string& Instr, const std::string& Result) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>" + Instr +
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + Result +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

TPackage WithStyles(const std::string& Body) {
    TPackage P;
    P.Body(Body).Part("word/styles.xml", "officedocument.wordprocessingml.styles+xml", Styles);
    return P;
}

// A font named in any script is kept whole; an empty font name names no font (the run keeps
// the font it had).
TEST_F(DocxReaderTest, FontNamesOfAnyScript) {
    auto Doc = LoadPackage(WithStyles(WPar(
        WRun("a", "<w:rFonts w:ascii=\"\xE5\xAE\x8B\xE4\xBD\x93\"/>") +
        WRun("b", "<w:rFonts w:ascii=\"\"/>"))));
    ASSERT_NE(Doc, nullptr);
    EXPECT_EQ(FontNameUtf8(FormatAt(*Doc, 0, 0).Font), "\xE5\xAE\x8B\xE4\xBD\x93");
    EXPECT_FALSE(FontNameUtf8(FormatAt(*Doc, 0, 1).Font).empty());
}

// Text that its run font's own code page holds stays in that font: ASCII, Cyrillic and Greek
// in a Chinese font (the letters as Unicode records), a Polish letter in a Baltic font (as the
// Baltic page's byte). A letter the page lacks (Hebrew in the Chinese font) goes into the
// font's variant for its own page.
TEST_F(DocxReaderTest, TextTheFontsOwnPageHoldsStaysInTheFont) {
    const auto Font = [](const std::string& Name) {
        return "<w:rFonts w:ascii=\"" + Name + "\"/>";
    };
    const std::string Song = "\xE5\xAE\x8B\xE4\xBD\x93", Baltic = "\xC4\x96ta";
    auto Doc = LoadPackage(
        WithStyles(WPar(WRun("ab \xD0\x96\xCE\xB1", Font(Song)) + WRun("\xD7\x90", Font(Song)) +
                        WRun("\xC4\x85", Font(Baltic)))));
    ASSERT_NE(Doc, nullptr);
    const auto CharsetAt = [&](int32_t Char) {
        const TRegFont* F = FontManager->RegFont(FormatAt(*Doc, 0, Char).Font);
        return F ? F->Charset : -1;
    };
    const int32_t Charsets[] = {134, 134, 134, 134, 134, 177, 186};
    for (int32_t Char = 0; Char < 7; ++Char)
        EXPECT_EQ(CharsetAt(Char), Charsets[Char]) << "character " << Char;
    TPar& P = Doc->Par(0);
    std::u16string Records;
    std::string Bytes;
    for (int32_t Pos = 0; Pos < P.Text.Size;) {
        const TTextItem It = TextItemAt(P.Text, Pos);
        if (It.Code == rcUnicodeChar) Records += char16_t(It.Value);
        if (It.Code == TTextItem::Plain)
            Bytes.append(P.Text.Data + Pos, P.Text.Data + Pos + It.Len);
        Pos += It.Len;
    }
    EXPECT_EQ(Records, u"\u0416\u03B1");
    EXPECT_EQ(Bytes, "ab \xE0\xE0") << "Hebrew alef in 1255, Polish a-ogonek in 1257";
}

// Styles with their inheritance: a paragraph takes its style's resolved formats, a run its
// character style's; a table style is skipped, a missing base gives none, a loop is cut.
TEST_F(DocxReaderTest, StylesAndRunFormats) {
    auto Doc = LoadPackage(
        WithStyles(WPar(WRun("Big") + WRun("em", "<w:rStyle w:val=\"Emph\"/>") +
                            WRun("b0", "<w:b w:val=\"false\"/>"),
                        "<w:pStyle w:val=\"H2\"/>") +
                   WPar(WRun("plain"),
                        "<w:pStyle w:val=\"Loop\"/><w:tabs><w:tab w:val=\"clear\" w:pos=\"1000\"/>"
                        "<w:tab w:val=\"right\" w:pos=\"2000\"/></w:tabs>") +
                   WPar(WRun("none"), "<w:pStyle w:val=\"Missing\"/>")));
    ASSERT_NE(Doc, nullptr);
    const TStyleList& S = *Doc->Styles;
    ASSERT_EQ(S.Count(), 5); // the table style is not a paragraph style
    EXPECT_EQ(S[1].BasedOn, 0);
    EXPECT_EQ(S[2].BasedOn, 1);
    EXPECT_TRUE(S[3].BasedOn == 0 || S[4].BasedOn == 0) << "the loop is cut";
    EXPECT_EQ(S[1].BuiltInId, 1) << "\"heading 1\" is the built-in heading";
    // Next styles: an id no style has gives the first, none given the style itself.
    EXPECT_EQ(S[1].NextStyle, 0);
    EXPECT_EQ(S[2].NextStyle, 2);
    EXPECT_EQ(S[3].NextStyle, 2);

    EXPECT_EQ(BodyTexts(*Doc), (std::vector<std::string>{"Bigemb0", "plain", "none"}));
    const TPar& First = Doc->Par(0);
    EXPECT_EQ(First.ParFormat.Style, 2);
    EXPECT_EQ(First.ParFormat.Alignment, 1) << "from H1 through H2";
    const TCharFormat Big = FormatAt(*Doc, 0, 0);
    EXPECT_EQ(Big.Bold, 1);
    EXPECT_EQ(Big.Italic, 1);
    EXPECT_EQ(Big.Size, 32);
    const TCharFormat Em = FormatAt(*Doc, 0, 3);
    EXPECT_EQ(Em.Italic, 1);
    EXPECT_EQ(Em.Color, 0x0000FF) << "the character style's red";
    EXPECT_EQ(FormatAt(*Doc, 0, 5).Bold, 0) << "b with \"false\"";
    EXPECT_EQ(FormatAt(*Doc, 0, 5).Color, FormatAt(*Doc, 0, 0).Color);
    // The clear stop takes the style's stop away; the own stop stays.
    const TTabTable* Tabs = TabManager->GetTable(Doc->Par(1).ParFormat.TabTable);
    ASSERT_NE(Tabs, nullptr);
    ASSERT_EQ(Tabs->Count(), 1);
    EXPECT_EQ(TabPosition(Tabs->Tabs[0]), 2000);
    EXPECT_EQ(Doc->Par(2).ParFormat.Style, 0) << "a missing style is the first";
    EXPECT_EQ(FormatAt(*Doc, 2, 0).Size, 22) << "the document default";
}

// Text: dashes and special spaces become special characters, Greek text bytes of its code
// page in the Greek variant of the font, CJK and other characters of no code page Unicode
// records; breaks, tabs, hyphens and symbols.
TEST_F(DocxReaderTest, TextAndSpecialCharacters) {
    auto Doc = LoadPackage(WithStyles(
        WPar(WRun("a\xE2\x80\x94"
                  "b\xE2\x80\x93"
                  "c\xC2\xA0"
                  "d") +
             WRun("\xCE\xB1\xCE\xB2") + WRun("\xE4\xB8\xAD") +
             "<w:r><w:tab/><w:br/><w:noBreakHyphen/><w:softHyphen/>"
             "<w:sym w:font=\"Wingdings\" w:char=\"F0E0\"/><w:br w:type=\"page\"/></w:r>")));
    ASSERT_NE(Doc, nullptr);
    TPar& P = Doc->Par(0);
    std::vector<int32_t> Specials;
    int32_t Unicode = 0, GreekBytes = 0;
    for (int32_t Pos = 0; Pos < P.Text.Size;) {
        const TTextItem It = TextItemAt(P.Text, Pos);
        if (It.Code == rcSpecialChar) Specials.push_back(It.Value);
        if (It.Code == rcUnicodeChar) ++Unicode;
        if (It.Code == TTextItem::Plain)
            for (int32_t I = 0; I < It.Len; ++I)
                GreekBytes += P.Text.Data[Pos + I] == 0xE1 || P.Text.Data[Pos + I] == 0xE2;
        Pos += It.Len;
    }
    EXPECT_EQ(Specials, (std::vector<int32_t>{scEmDash, scEnDash, scNonBreakingSpace, scTab,
                                              scLineBreak, scNonBreakingHyphen, scOptionalHyphen,
                                              scPageBreak, scParMark}));
    EXPECT_EQ(Unicode, 2) << "the CJK character and the symbol";
    EXPECT_EQ(GreekBytes, 2) << "alpha and beta as bytes of code page 1253";
    P.BuildWideText();
    EXPECT_NE(P.WideText().find(u"\u03B1\u03B2"), std::u16string::npos);
    EXPECT_NE(P.WideText().find(u"\u4E2D"), std::u16string::npos);
}

// Fields: a complex field with an empty result gets a space, a simple field and a hyperlink
// their results; a field in another's instruction is not made; a bookmark that ends at the
// start of an empty paragraph ends at the end of the one before; page numbers.
TEST_F(DocxReaderTest, FieldsBookmarksAndHyperlinks) {
    TPackage P = WithStyles(
        WPar("<w:bookmarkStart w:id=\"1\" w:name=\"mark\"/>" + WRun("one") + Fld(" DATE ", "") +
             "<w:fldSimple w:instr=\" PAGE \">" + WRun("7") + "</w:fldSimple>" +
             "<w:hyperlink r:id=\"rIdL\" w:tooltip=\"tip\">" +
             WRun("link", "<w:rStyle w:val=\"Hyperlink\"/>") + "</w:hyperlink>" +
             Fld(" TOC \\o ", WRun("entry", "<w:rStyle w:val=\"Hyperlink\"/>"))) +
        WPar("<w:bookmarkEnd w:id=\"1\"/>") +
        WPar(WRun("after") +
             "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> NUMPAGES "
             "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
        WPar(Fld(" NUMWORDS " + std::string("</w:instrText></w:r>") + Fld(" PAGE ", WRun("9")) +
                     "<w:r><w:instrText> ",
                 WRun("r"))));
    P.Rels("word/document.xml",
           "<Relationship Id=\"rIdL\" Target=\"http://example.com/a\" TargetMode=\"External\"/>");
    auto Doc = LoadPackage(P);
    ASSERT_NE(Doc, nullptr);
    EXPECT_EQ(BodyTexts(*Doc)[0], "one 7linkentry");
    EXPECT_EQ(CountFields(*Doc, fkField, ftHyperlink), 1);
    const auto Link = std::find_if(Doc->Fields.begin(), Doc->Fields.end(),
                                   [](const auto& F) { return F && F->FieldType == ftHyperlink; });
    ASSERT_NE(Link, Doc->Fields.end());
    EXPECT_NE((*Link)->Code.find("http://example.com/a"), std::string::npos) << (*Link)->Code;
    EXPECT_NE((*Link)->Code.find("tip"), std::string::npos) << (*Link)->Code;
    EXPECT_EQ(CountFields(*Doc, fkField, ftToc), 1);
    // Inside the TOC field the Hyperlink style gives neither underline nor colour.
    const TCharFormat Linked = FormatAt(*Doc, 0, 5);
    const TCharFormat InToc = FormatAt(*Doc, 0, 9);
    EXPECT_EQ(Linked.Underline, 1);
    EXPECT_EQ(InToc.Underline, 0);
    EXPECT_NE(InToc.Color, Linked.Color);
    // The bookmark ends with the first paragraph.
    ASSERT_EQ(CountFields(*Doc, fkBookmark), 1);
    const TPar& First = Doc->Par(0);
    const TTextItem Last = TextItemAt(First.Text, First.Text.Size - ControlRecordSize);
    EXPECT_EQ(Last.Code, rcFieldEnd);
    EXPECT_EQ(FieldOfHandle(TObjectHandle(uint32_t(Last.Value)))->Kind, fkBookmark);
    // A field without a separator is made at its end, with an empty result (a space).
    EXPECT_EQ(CountFields(*Doc, fkField, ftNumPages), 1);
    EXPECT_EQ(BodyTexts(*Doc)[2], "after");
    // A field inside another's instruction is not made (its result is plain text); the outer
    // field is.
    EXPECT_EQ(BodyTexts(*Doc).back(), "9r");
    EXPECT_EQ(CountFields(*Doc, fkField, ftPage), 1) << "the simple field alone";
    EXPECT_EQ(CountFields(*Doc, fkField), 6) << [&] {
        std::string S;
        for (const auto& F : Doc->Fields)
            if (F && F->Kind == fkField) S += F->Code + "; ";
        return S;
    }();
}

// Notes: an automatic footnote number, a custom mark, the note texts collected after the
// body; a page break in a note is dropped; a note reference without text gets a space.
TEST_F(DocxReaderTest, FootnotesAndEndnotes) {
    TPackage P = WithStyles(WPar(WRun("a") + "<w:r><w:footnoteReference w:id=\"2\"/></w:r>" +
                                 "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"3\"/>"
                                 "<w:t>*</w:t></w:r><w:r><w:endnoteReference w:id=\"9\"/></w:r>"));
    P.Part("word/footnotes.xml", "officedocument.wordprocessingml.footnotes+xml",
           "<w:footnotes><w:footnote w:id=\"2\">" +
               WPar("<w:r><w:footnoteRef/></w:r>" + WRun(" first") +
                    "<w:r><w:br w:type=\"page\"/></w:r>") +
               "</w:footnote><w:footnote w:id=\"3\">" + WPar(WRun("second")) + WPar(WRun("more")) +
               "</w:footnote></w:footnotes>");
    auto Doc = LoadPackage(P);
    ASSERT_NE(Doc, nullptr);
    EXPECT_EQ(CountFields(*Doc, fkNoteRef), 3);
    EXPECT_EQ(CountFields(*Doc, fkNoteText), 3);
    int Auto = 0;
    for (const auto& F : Doc->Fields)
        if (F && F->Kind == fkNoteRef) Auto += F->AutoNumbered;
    EXPECT_EQ(Auto, 2);
    EXPECT_EQ(BodyTexts(*Doc)[0], "a*");
    EXPECT_EQ(Story(*Doc, stFootnotes), "first|second|more");
    EXPECT_EQ(Story(*Doc, stEndnotes), "") << "a note without text holds a space";
    EXPECT_EQ(Doc->StoryCounts[stEndnotes], 1);
    for (int32_t I = 0; I < Doc->ParCount(); ++I)
        EXPECT_EQ(Doc->Par(I).Chars.Size > 0 ? 1 : 0, 1) << I;
    const std::string All = [&] {
        std::string S;
        for (int32_t I = Doc->StoryCounts[stBody]; I < Doc->ParCount(); ++I)
            S.append(reinterpret_cast<const char*>(Doc->Par(I).Chars.Data),
                     size_t(Doc->Par(I).Chars.Size));
        return S;
    }();
    EXPECT_EQ(All.find(char(scPageBreak)), std::string::npos) << "the page break in the note";
}

// Sections: a paragraph's sectPr ends the section with a break and starts the next; its type
// sets the break kind of the section before; headers and footers are read once per
// reference into their slots.
TEST_F(DocxReaderTest, SectionsHeadersAndFooters) {
    TPackage P = WithStyles(
        WPar(WRun("one"),
             "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/>"
             "<w:footerReference w:type=\"first\" r:id=\"rF\"/><w:titlePg/>"
             "<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/></w:sectPr>") +
        WPar(WRun("two")) +
        "<w:sectPr><w:type w:val=\"continuous\"/><w:headerReference w:type=\"even\" r:id=\"rE\"/>"
        "</w:sectPr>");
    P.Rels("word/document.xml", "<Relationship Id=\"rH\" Target=\"header1.xml\"/>"
                                "<Relationship Id=\"rF\" Target=\"/word/footer1.xml\"/>"
                                "<Relationship Id=\"rE\" Target=\"header2.xml\"/>");
    P.Part("word/header1.xml", "",
           std::string("<w:hdr ") + WNs + ">" + WPar(WRun("Head")) + "</w:hdr>");
    P.Part("word/footer1.xml", "", "<w:ftr>" + WPar(WRun("Foot")) + WPar(WRun("Two")) + "</w:ftr>");
    P.Part("word/header2.xml", "", "<w:hdr></w:hdr>");
    auto Doc = LoadPackage(P);
    ASSERT_NE(Doc, nullptr);
    ASSERT_EQ(Doc->Sections.size(), 2u);
    const TSection& First = *Doc->Sections[0];
    EXPECT_EQ(First.Format.Kind(), 0) << "continuous, from the next section's type";
    EXPECT_NE(First.HeaderFooterAreas[1], nullptr);
    EXPECT_NE(First.HeaderFooterAreas[5], nullptr);
    EXPECT_EQ(First.HeaderFooterAreas[0], nullptr);
    EXPECT_EQ(Doc->Sections[1]->HeaderFooterAreas[0], nullptr) << "an empty part";
    EXPECT_EQ(Story(*Doc, stHeadersFooters), "Head|Foot|Two");
    EXPECT_EQ(CountFields(*Doc, fkHeaderFooter), 2);
    const TPar& End = Doc->Par(0);
    EXPECT_EQ(End.Chars.Data[End.Chars.Size - 1], SectionBreakCharByte);
    EXPECT_EQ(BodyTexts(*Doc), (std::vector<std::string>{"one", "two"}));
}

// Bookmarks read before a note and a header leave every field's place to be found after the
// read: the header area and the note text cover their own paragraphs (a save writes what they
// cover), and a second bookmark whose name differs only in case is not made.
TEST_F(DocxReaderTest, FieldPlacesAfterBookmarksAreFound) {
    TPackage P =
        WithStyles(WPar(WRun("Title")) +
                   WPar("<w:bookmarkStart w:id=\"1\" w:name=\"Mark\"/>" + WRun("body") +
                        "<w:bookmarkEnd w:id=\"1\"/><w:bookmarkStart w:id=\"2\" w:name=\"MARK\"/>" +
                        "<w:r><w:footnoteReference w:id=\"2\"/></w:r><w:bookmarkEnd w:id=\"2\"/>") +
                   "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/></w:sectPr>");
    P.Rels("word/document.xml", "<Relationship Id=\"rH\" Target=\"header1.xml\"/>");
    P.Part("word/header1.xml", "",
           std::string("<w:hdr ") + WNs + ">" + WPar(WRun("Head")) + "</w:hdr>");
    P.Part("word/footnotes.xml", "officedocument.wordprocessingml.footnotes+xml",
           "<w:footnotes><w:footnote w:id=\"2\">" + WPar(WRun("Note")) +
               "</w:footnote></w:footnotes>");
    auto Doc = LoadPackage(P);
    ASSERT_NE(Doc, nullptr);
    EXPECT_EQ(CountFields(*Doc, fkBookmark), 1);
    auto TextOf = [&](const TField* F) {
        const TDocRange R = Doc->GetFieldRange(F);
        const TPar& Par = Doc->Par(R.From.Par);
        const char* C = reinterpret_cast<const char*>(Par.Chars.Data);
        return std::string(C + R.From.Char,
                           C + (R.To.Par == R.From.Par ? R.To.Char : Par.Chars.Size));
    };
    int Checked = 0;
    for (const auto& F : Doc->Fields) {
        if (!F) continue;
        if (F->Kind == fkHeaderFooter) {
            EXPECT_EQ(Doc->StoryOfPar(Doc->GetFieldRange(F.get()).From.Par), stHeadersFooters);
            EXPECT_EQ(TextOf(F.get()).substr(0, 4), "Head");
            ++Checked;
        } else if (F->Kind == fkNoteText) {
            EXPECT_EQ(Doc->StoryOfPar(Doc->GetFieldRange(F.get()).From.Par), stFootnotes);
            EXPECT_NE(TextOf(F.get()).find("Note"), std::string::npos) << TextOf(F.get());
            ++Checked;
        } else if (F->Kind == fkBookmark) {
            EXPECT_EQ(TextOf(F.get()), "body");
            ++Checked;
        }
    }
    EXPECT_EQ(Checked, 3);
}

// Lists: a num copies its abstract list and overrides one level; paragraphs name the list
// and level; the level's paragraph format is merged in.
TEST_F(DocxReaderTest, ListsAndLevels) {
    TPackage P = WithStyles(
        WPar(WRun("item"), "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"5\"/></w:numPr>") +
        WPar(WRun("none"), "<w:numPr><w:numId w:val=\"77\"/></w:numPr>") +
        WPar(WRun("off"), "<w:numPr><w:numId w:val=\"0\"/></w:numPr>"));
    std::string Levels;
    for (int L = 0; L < 9; ++L)
        Levels += "<w:lvl w:ilvl=\"" + std::to_string(L) + "\"><w:start w:val=\"" +
                  std::to_string(L + 1) +
                  "\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"%" +
                  std::to_string(L + 1) + ".\"/><w:pPr><w:ind w:left=\"" +
                  std::to_string(720 * (L + 1)) + "\" w:hanging=\"360\"/></w:pPr></w:lvl>";
    P.Part("word/numbering.xml", "officedocument.wordprocessingml.numbering+xml",
           "<w:numbering><w:abstractNum w:abstractNumId=\"3\">" + Levels +
               "</w:abstractNum><w:num w:numId=\"5\"><w:abstractNumId w:val=\"3\"/>"
               "<w:lvlOverride w:ilvl=\"2\"><w:lvl w:ilvl=\"2\"><w:start w:val=\"40\"/></w:lvl>"
               "</w:lvlOverride></w:num><w:num w:numId=\"0\"><w:abstractNumId w:val=\"3\"/>"
               "</w:num></w:numbering>");
    auto Doc = LoadPackage(P);
    ASSERT_NE(Doc, nullptr);
    ASSERT_EQ(Doc->Lists.size(), 2u);
    const TAutoList& L = *Doc->Lists[0];
    EXPECT_EQ(L.ListId, 5);
    EXPECT_EQ(L.Levels[0].Start, 1);
    EXPECT_EQ(L.Levels[2].Start, 40);
    EXPECT_EQ(L.Levels[3].Start, 4);
    const TParFormat& Item = Doc->Par(0).ParFormat;
    EXPECT_EQ(Item.List, int32_t(L.Handle()));
    EXPECT_EQ(Item.ListLevel, 1);
    EXPECT_EQ(Item.LeftIndent, 1440);
    EXPECT_EQ(Item.FirstIndent, -360);
    EXPECT_FALSE(Doc->Par(1).ParFormat.HasList());
    // numId 0 means no numbering, also in a file that gives a num that number.
    EXPECT_FALSE(Doc->Par(2).ParFormat.HasList());
}

// List labels as numbering gives them: a num's start override starts its list anew, numId 0
// takes the style's list off the paragraph, a paragraph's own level under its style's list.
TEST_F(DocxReaderTest, ListLabelsWithOverrides) {
    std::string Levels;
    const char* Texts[] = {"%1.", "%1.%2.", "%1.%2.%3."};
    for (int L = 0; L < 3; ++L)
        Levels += "<w:lvl w:ilvl=\"" + std::to_string(L) +
                  "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"" +
                  Texts[L] + "\"/><w:suff w:val=\"space\"/></w:lvl>";
    const auto Num = [](int Id, int Level) {
        return "<w:numPr><w:ilvl w:val=\"" + std::to_string(Level) + "\"/><w:numId w:val=\"" +
               std::to_string(Id) + "\"/></w:numPr>";
    };
    std::string Body;
    for (const char* T : {"a1", "a2", "a3"})
        Body += WPar(WRun(T), Num(1, 0));
    Body += WPar(WRun("plain"));
    for (const char* T : {"b1", "b2"})
        Body += WPar(WRun(T), Num(2, 0));
    Body += WPar(WRun("b2.1"), Num(2, 1));
    Body += WPar(WRun("b2.1.1"), Num(2, 2));
    // The style's list at the style's level; a level of the paragraph's own; no list.
    Body += WPar(WRun("styled"), "<w:pStyle w:val=\"Listed\"/>");
    Body += WPar(WRun("styled deeper"), "<w:pStyle w:val=\"Listed\"/><w:numPr><w:ilvl w:val=\"2\"/></w:numPr>");
    Body += WPar(WRun("no list"), "<w:pStyle w:val=\"Listed\"/>" + Num(0, 0));
    Body += WPar(WRun("c4"), Num(3, 0));
    TPackage P;
    P.Body(Body).Part(
        "word/styles.xml", "officedocument.wordprocessingml.styles+xml",
        std::string("<w:styles ") + WNs +
            "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
            "w:val=\"Normal\"/></w:style><w:style w:type=\"paragraph\" w:styleId=\"Listed\">"
            "<w:name w:val=\"Listed\"/><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"2\"/>"
            "</w:numPr></w:pPr></w:style></w:styles>");
    P.Part("word/numbering.xml", "officedocument.wordprocessingml.numbering+xml",
           std::string("<w:numbering ") + WNs + "><w:abstractNum w:abstractNumId=\"0\">" + Levels +
               "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
               "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
               "<w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"
               "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
               "<w:startOverride w:val=\"4\"/></w:lvlOverride></w:num></w:numbering>");
    auto Doc = LoadPackage(P);
    ASSERT_NE(Doc, nullptr);
    Doc->UpdateListNumbers();
    std::vector<std::string> Labels;
    for (int32_t I = 0; I < Doc->StoryCounts[stBody]; ++I) {
        WideString Label;
        Doc->Par(I).GetListLabelText(Label);
        Labels.push_back(platform::WideToUtf8(Label) + Collapse(ParagraphText(Doc->Par(I))));
    }
    EXPECT_EQ(Labels, (std::vector<std::string>{
                          "1. a1", "2. a2", "3. a3", "plain", "1. b1", "2. b2", "2.1. b2.1",
                          "2.1.1. b2.1.1", "2.2. styled", "2.2.1. styled deeper", "no list", "4. c4"}));
}

// Settings: the default tab stop is clamped; properties and the caret position are read.
TEST_F(DocxReaderTest, SettingsAndProperties) {
    for (const auto& [Value, Expected] : std::vector<std::pair<std::string, int32_t>>{
             {"5", 15}, {"40000", 31680}, {"x", 720}, {"708", 708}}) {
        TPackage P = WithStyles(WPar(WRun("a")) + WPar(WRun("bcd")));
        P.Part("word/settings.xml", "officedocument.wordprocessingml.settings+xml",
               "<w:settings><w:defaultTabStop w:val=\"" + Value + "\"/></w:settings>");
        P.Part("docProps/core.xml", "package.core-properties+xml",
               "<cp:coreProperties><dc:title>T\xC3\xA9tle</dc:title><dc:creator>Ann</dc:creator>"
               "</cp:coreProperties>");
        P.Part("docProps/app.xml", "officedocument.extended-properties+xml",
               "<Properties><!-- zvk:caretPosPar=1 --><!-- zvk:caretPosChar=2 --></Properties>");
        auto Doc = LoadPackage(P);
        ASSERT_NE(Doc, nullptr);
        EXPECT_EQ(Doc->DefaultTab, Expected) << Value;
        // Settings without hyphenation elements: capitals hyphenated, a zone of 360.
        EXPECT_EQ(Doc->HyphenationSettings, (std::array<int32_t, 3>{TDoc::HyphCapitals, 360, 0}));
        EXPECT_EQ(Doc->Title, u"T\u00E9tle");
        EXPECT_EQ(Doc->Author, u"Ann");
    }
}

// A template's main part reads like a document's; a main part without a body is an empty
// document.
TEST_F(DocxReaderTest, TemplateAndEmptyBody) {
    TPackage T = WithStyles(WPar(WRun("template text")));
    T.MainType = "template.main+xml";
    auto Doc = LoadPackage(T, "t.dotx");
    ASSERT_NE(Doc, nullptr);
    EXPECT_EQ(BodyTexts(*Doc), std::vector<std::string>{"template text"});
    TPackage Empty;
    Empty.Parts["word/document.xml"] = "<w:document><w:background/></w:document>";
    Doc = LoadPackage(Empty, "e.docx");
    ASSERT_NE(Doc, nullptr);
    EXPECT_EQ(Doc->ParCount(), 1);
    EXPECT_TRUE(Messages.Errors.empty());
}

// Pictures: DrawingML and VML, scaled to their extents; a target that climbs out of the
// package or is absent is no picture.
constexpr uint8_t WhitePixelPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
    0xDA, 0x63, 0xF8, 0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0x33, 0x12, 0x95,
    0x14, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

std::string Drawing(const std::string& Id, int64_t Cx, int64_t Cy) {
    return "<w:r><w:drawing><wp:anchor><wp:extent cx=\"" + std::to_string(Cx) + "\" cy=\"" +
           std::to_string(Cy) +
           "\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" + Id +
           "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></"
           "w:r>";
}

TEST_F(DocxReaderTest, Pictures) {
    TPackage P = WithStyles(WPar(Drawing("rP", -1, -1) + "<w:r><mc:AlternateContent><mc:Choice>" +
                                 Drawing("rP", 1, 1) + "</mc:Choice></mc:AlternateContent></w:r>") +
                            WPar("<w:r><w:pict><v:shape "
                                 "style=\"width:1.5pt;height:0.02083in\"><v:imagedata r:id=\"rP\"/>"
                                 "<o:lock aspectratio=\"f\"/></v:shape></w:pict></w:r>") +
                            WPar(Drawing("rOut", 1, 1) + Drawing("rNone", 1, 1) + WRun("end")) +
                            WPar(Drawing("rP", -1, -1)));
    P.Parts["word/media/p.png"] = std::string(std::begin(WhitePixelPng), std::end(WhitePixelPng));
    P.Parts["outside.png"] = P.Parts["word/media/p.png"];
    P.Rels("word/document.xml", "<Relationship Id=\"rP\" Target=\"media/p.png\"/>"
                                "<Relationship Id=\"rOut\" Target=\"../../outside.png\"/>"
                                "<Relationship Id=\"rNone\" Target=\"media/none.png\"/>");
    auto Doc = LoadPackage(P);
    ASSERT_NE(Doc, nullptr);
    std::vector<const TDocPicture*> Pics;
    for (int32_t I = 0; I < Doc->StoryCounts[stBody]; ++I) {
        const TPar& Par = Doc->Par(I);
        for (int32_t Pos = 0; Pos < Par.Text.Size;) {
            const TTextItem It = TextItemAt(Par.Text, Pos);
            if (It.Code == rcPicture)
                Pics.push_back(dynamic_cast<const TDocPicture*>(
                    ObjectOfHandle(TObjectHandle(uint32_t(It.Value)))));
            Pos += It.Len;
        }
    }
    ASSERT_EQ(Pics.size(), 3u) << "two drawings (not the alternative) and one VML picture";
    ASSERT_NE(Pics[0], nullptr);
    ASSERT_NE(Pics[1], nullptr);
    EXPECT_EQ(Pics[0]->ScaleX, 100);
    ASSERT_GT(Pics[1]->Width, 0);
    EXPECT_EQ(Pics[1]->ScaleX,
              std::clamp<int32_t>(int32_t(std::lround(30.0 * 100 / Pics[1]->Width)), 1, 1000));
    EXPECT_EQ(Pics[1]->ScaleY,
              std::clamp<int32_t>(int32_t(std::lround(1.5 * 20 * 100 / Pics[1]->Height)), 1, 1000));
    EXPECT_EQ(Pics[1]->LockAspect, 0);
    EXPECT_EQ(BodyTexts(*Doc)[size_t(Doc->StoryCounts[stBody]) - 2], "end");
    // The picture used a third time is a picture of its own, as read (not as the second was
    // scaled), of the same image.
    ASSERT_NE(Pics[2], nullptr);
    EXPECT_NE(Pics[2], Pics[0]);
    EXPECT_EQ(Pics[2]->ScaleX, 100);
    EXPECT_EQ(Pics[2]->ScaleY, 100);
    EXPECT_EQ(Pics[2]->Width, Pics[0]->Width);
    EXPECT_EQ(Pics[2]->Height, Pics[0]->Height);
}

// Alternative content outside runs holds the same content twice: it is read once, by its
// first choice.
TEST_F(DocxReaderTest, AlternativeContentIsReadOnce) {
    auto Doc =
        LoadPackage(WithStyles("<mc:AlternateContent><mc:Choice Requires=\"w14\">" +
                               WPar(WRun("new")) + "</mc:Choice><mc:Fallback>" + WPar(WRun("old")) +
                               "</mc:Fallback></mc:AlternateContent>" + WPar(WRun("next"))));
    ASSERT_NE(Doc, nullptr);
    EXPECT_EQ(BodyTexts(*Doc), (std::vector<std::string>{"new", "next"}));
}

// A long document's main part is no bomb: 54,000 paragraphs of varied words make a document
// part of about 35 MB, as a word processor writes a long document; it opens whole. (A cap on the part's size once refused it; the archive's ratio and total limits are
// what stop a part made to blow up.)
TEST_F(DocxReaderTest, ALongDocumentPartOpens) {
    constexpr int32_t Paragraphs = 54000;
    static const char* const Words[] = {"alpha", "river", "stone", "lantern", "copper", "meadow",
                                        "quiet", "harbour", "violet", "ember", "north", "tablet"};
    std::string Body;
    Body.reserve(size_t(Paragraphs) * 700);
    uint32_t X = 12345;
    for (int32_t I = 0; I < Paragraphs; ++I) {
        std::string Text = "P" + std::to_string(I);
        for (int K = 0; K < 60; ++K) {
            X = X * 1103515245u + 12345u;
            Text += ' ';
            Text += Words[(X >> 16) % 12];
            Text += std::to_string((X >> 8) % 97);
        }
        Body += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"24\"/>"
                "</w:rPr><w:t xml:space=\"preserve\">" + Text + "</w:t></w:r></w:p>";
    }
    TPackage P;
    P.Body(Body);
    ASSERT_GT(P.Parts["word/document.xml"].size(), size_t(33) << 20);
    // The long part is stored (packing it would take the test seconds); the reader's limits
    // see the same size either way.
    std::vector<test::TRawEntry> Entries{
        {"[Content_Types].xml",
         "<Types><Override PartName=\"/word/document.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>",
         true},
        {"word/document.xml", P.Parts["word/document.xml"], false}};
    test::WriteFileBytes(Dir / "long.docx", test::RawZip(Entries));
    auto Doc = Load(Dir / "long.docx");
    ASSERT_NE(Doc, nullptr);
    EXPECT_TRUE(Messages.Errors.empty());
    EXPECT_EQ(Doc->StoryCounts[stBody], Paragraphs);
    const std::vector<std::string> Texts = BodyTexts(*Doc);
    ASSERT_EQ(Texts.size(), size_t(Paragraphs));
    EXPECT_EQ(Texts.back().substr(0, 7), "P53999 ");
}

// ---- Refused packages ------------------------------------------------------------------------

// A package without content types or without a main part is no DOCX document: false, no
// message (the load then reports the format as not readable).
TEST_F(DocxReaderTest, NoDocumentWithoutMessage) {
    for (const std::string& Zip :
         {test::RawZip({{"word/document.xml", "<w:document/>"}}),
          test::RawZip({{"[Content_Types].xml", "<Types><Default Extension=\"xml\"/></Types>"}})}) {
        test::TReaderRun Reading(Zip);
        EXPECT_FALSE(ReadDocx(Reading.State));
        EXPECT_TRUE(Messages.Errors.empty());
        EXPECT_EQ(Reading.Doc.ParCount(), 1);
    }
}

// Valid packages other programs write: the main part typed only by a Default (found through
// the package's relationships; a one-letter extension is an extension too), the
// WordprocessingML namespace under another prefix or as the default namespace (read by
// namespace).
TEST_F(DocxReaderTest, MainPartByDefaultTypeAndNamesByNamespace) {
    const std::string MainType = "application/vnd.openxmlformats-officedocument."
                                 "wordprocessingml.document.main+xml";
    const auto RootRels = [](const std::string& Main) {
        return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats."
               "org/officeDocument/2006/relationships/officeDocument\" Target=\"" +
               Main + "\"/></Relationships>";
    };
    const std::string Ns = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    struct TCase {
        const char* Name;
        std::string Types;
        std::string Main;
        std::string Part = "word/document.xml";
    };
    const std::string Body = std::string("<w:document ") + WNs + "><w:body>" +
                             WPar(WRun("one"), "<w:jc w:val=\"center\"/>") +
                             WPar(WRun("two", "<w:b/>")) + "</w:body></w:document>";
    const TCase Cases[] = {
        {"Default type",
         "<Types><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-"
         "package.relationships+xml\"/><Default Extension=\"XML\" ContentType=\"" +
             MainType + "\"/></Types>",
         Body},
        {"one-letter extension",
         "<Types><Default Extension=\"d\" ContentType=\"" + MainType + "\"/></Types>", Body,
         "word/main.d"},
        {"other prefix",
         "<Types><Override PartName=\"/word/document.xml\" ContentType=\"" + MainType +
             "\"/></Types>",
         "<ns0:document xmlns:ns0=\"" + Ns + "\"><ns0:body><ns0:p><ns0:pPr><ns0:jc ns0:val=\"center\"/>"
         "</ns0:pPr><ns0:r><ns0:t>one</ns0:t></ns0:r></ns0:p><ns0:p><ns0:r><ns0:rPr><ns0:b/>"
         "</ns0:rPr><ns0:t>two</ns0:t></ns0:r></ns0:p></ns0:body></ns0:document>"},
        {"default namespace",
         "<Types><Override PartName=\"/word/document.xml\" ContentType=\"" + MainType +
             "\"/></Types>",
         "<document xmlns=\"" + Ns + "\" xmlns:x=\"" + Ns + "\"><body><p><pPr><jc x:val=\"center\"/>"
         "</pPr><r><t>one</t></r></p><p><r><rPr><b/></rPr><t>two</t></r></p></body></document>"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Messages.Clear();
        test::WriteFileBytes(Dir / "ns.docx",
                             test::RawZip({{"[Content_Types].xml", C.Types, true},
                                           {"_rels/.rels", RootRels(C.Part), true},
                                           {C.Part, C.Main, true}}));
        auto Doc = Load(Dir / "ns.docx");
        ASSERT_NE(Doc, nullptr);
        EXPECT_EQ(BodyTexts(*Doc), (std::vector<std::string>{"one", "two"}));
        EXPECT_EQ(Doc->Par(0).ParFormat.Alignment, 1);
        EXPECT_EQ(FormatAt(*Doc, 1, 0).Bold, 1);
        EXPECT_TRUE(Messages.Errors.empty());
    }
}

// A DOCX file encrypted with a password (a compound file holding the encrypted package) is
// refused as encrypted, not as damaged, and nothing is loaded.
TEST_F(DocxReaderTest, EncryptedPackageIsCalledEncrypted) {
    platform::TCompoundFileWriter W;
    const uint8_t Info[] = {4, 0, 4, 0, 0x40, 0, 0, 0};
    W.CreateStream(u"EncryptionInfo")->Write(Info, sizeof Info);
    const std::vector<uint8_t> Package(4096, 0x5A);
    W.CreateStream(u"EncryptedPackage")->Write(Package);
    const std::vector<uint8_t> Bytes = W.CommitToBytes();
    ASSERT_FALSE(Bytes.empty());
    const fs::path File = Dir / "locked.docx";
    test::WriteFileBytes(File, std::string(Bytes.begin(), Bytes.end()));
    for (const int32_t Format : {int32_t(dfmtDetect), int32_t(dfmtDocx)}) {
        Messages.Clear();
        TDoc Doc(true);
        DocFiles(Doc).NoQuestions = true;
        TDocOpeningOptions O;
        O.FileName = File.string();
        O.Format = Format;
        EXPECT_FALSE(LoadDocument(Doc, O));
        EXPECT_TRUE(Messages.Errors.empty()) << Messages.Errors[0];
        ASSERT_EQ(Messages.Infos.size(), 1u) << Format;
        EXPECT_EQ(Messages.Infos[0], "Document \"" + File.string() +
                                         "\" cannot be opened because Mervolin does not "
                                         "support MS Word encrypted documents");
        EXPECT_TRUE(Messages.Questions.empty());
        EXPECT_EQ(Doc.ParCount(), 1);
        EXPECT_EQ(Doc.Par(0).Chars.Size, 0);
    }
}

// Damaged and hostile packages end with the error message and leave nothing of themselves:
// markup that is no XML, elements nested past the limit, an entry whose data is damaged, an
// entry of a kilobyte that claims to inflate to gigabytes.
TEST_F(DocxReaderTest, BrokenPackagesGiveTheError) {
    const std::string Good =
        WithStyles(WPar(WRun("text")) + "<w:bookmarkStart w:id=\"1\" w:name=\"b\"/>").Zip();
    std::string Deep;
    for (int I = 0; I < 2000; ++I)
        Deep += "<w:sdt>";
    const auto MainAs = [](const std::string& Xml, bool Deflate, int64_t Size, int64_t Crc) {
        TPackage P;
        std::vector<test::TRawEntry> Entries{
            {"[Content_Types].xml",
             "<Types><Override PartName=\"/word/document.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
             "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>",
             true},
            {"word/document.xml",
             std::string("<w:document ") + WNs + "><w:body>" + WPar(WRun("x")) +
                 "</w:body></w:document>",
             true},
            {"word/styles.xml", Xml, Deflate, 0, Size, Crc}};
        return test::RawZip(Entries);
    };
    struct TCase {
        const char* Name;
        std::string Zip;
    };
    const TCase Cases[] = {
        {"no markup", MainAs("just text, no element", true, -1, -1)},
        {"deep nesting", MainAs("<w:styles>" + Deep, true, -1, -1)},
        {"bad CRC", MainAs("<w:styles/>", true, -1, 0x12345678)},
        {"bomb", MainAs(std::string(1024, ' '), true, int64_t(3) << 30, -1)},
        // A header part that is no XML, met after the styles, lists and body text were read.
        {"late",
         [] {
             TPackage P =
                 WithStyles(WPar(WRun("text")) +
                            WPar(WRun("more"), "<w:numPr><w:numId w:val=\"1\"/></w:numPr>") +
                            "<w:sectPr><w:headerReference r:id=\"rH\"/></w:sectPr>");
             P.Part("word/numbering.xml", "officedocument.wordprocessingml.numbering+xml",
                    "<w:numbering><w:abstractNum w:abstractNumId=\"0\"/><w:num w:numId=\"1\">"
                    "<w:abstractNumId w:val=\"0\"/></w:num></w:numbering>");
             P.Rels("word/document.xml", "<Relationship Id=\"rH\" Target=\"header1.xml\"/>");
             P.Part("word/header1.xml", "", "no markup at all");
             return P.Zip();
         }()},
    };
    for (const TCase& C : Cases) {
        Messages.Clear();
        const fs::path File = Dir / "broken.docx";
        test::WriteFileBytes(File, C.Zip);
        TDoc Doc(true);
        DocFiles(Doc).NoQuestions = true;
        std::vector<std::string> StylesBefore;
        for (int32_t I = 0; I < Doc.Styles->Count(); ++I)
            StylesBefore.push_back((*Doc.Styles)[I].Name);
        TDocOpeningOptions O;
        O.FileName = File.string();
        O.Format = dfmtDocx;
        EXPECT_FALSE(LoadDocument(Doc, O)) << C.Name;
        std::vector<std::string> StylesAfter;
        for (int32_t I = 0; I < Doc.Styles->Count(); ++I)
            StylesAfter.push_back((*Doc.Styles)[I].Name);
        EXPECT_EQ(StylesAfter, StylesBefore) << C.Name;
        EXPECT_TRUE(Doc.Lists.empty()) << C.Name;
        EXPECT_EQ(Doc.Sections.size(), 1u) << C.Name;
        ASSERT_EQ(Messages.Errors.size(), 1u) << C.Name;
        EXPECT_EQ(Messages.Errors[0], "Error opening document \"" + File.string() + "\"") << C.Name;
        EXPECT_EQ(Doc.ParCount(), 1) << C.Name;
        EXPECT_EQ(Doc.Par(0).Chars.Size, 0) << C.Name;
        EXPECT_TRUE(Doc.Fields.empty()) << C.Name;
    }
    // The same package with a sound part reads.
    Messages.Clear();
    test::WriteFileBytes(Dir / "good.docx", Good);
    EXPECT_NE(Load(Dir / "good.docx"), nullptr);
    EXPECT_TRUE(Messages.Errors.empty());
}

// Names that climb out of the package ("..", absolute) read as absent: the document loads,
// and nothing is written outside the load's folder.
TEST_F(DocxReaderTest, ClimbingNamesAreAbsent) {
    TPackage P = WithStyles(
        WPar(WRun("body"), "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rUp\"/>"
                           "<w:footerReference w:type=\"default\" r:id=\"rAbs\"/></w:sectPr>") +
        WPar(WRun("tail")));
    P.Rels("word/document.xml", "<Relationship Id=\"rUp\" Target=\"../../../docxr-escape.xml\"/>"
                                "<Relationship Id=\"rAbs\" Target=\"//etc/docxr-escape.xml\"/>");
    P.Parts["../docxr-escape.xml"] = "<w:hdr>" + WPar(WRun("escaped")) + "</w:hdr>";
    P.Types["../../word/styles.xml"] = "officedocument.wordprocessingml.numbering+xml";
    const fs::path Sub = Dir / "in" / "deeper";
    fs::create_directories(Sub);
    auto Doc = LoadPackage(P, "in/deeper/climb.docx");
    ASSERT_NE(Doc, nullptr);
    EXPECT_EQ(BodyTexts(*Doc), (std::vector<std::string>{"body", "tail"}));
    EXPECT_EQ(Doc->StoryCounts[stHeadersFooters], 0);
    EXPECT_TRUE(Doc->Lists.empty());
    for (const fs::path& Where : {fs::temp_directory_path(), Dir.path(), Dir.path() / "in"})
        EXPECT_FALSE(fs::exists(Where / "docxr-escape.xml")) << Where;
}

} // namespace
} // namespace mv
