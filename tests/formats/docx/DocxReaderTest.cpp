// The DOCX reader through the whole load: the corpus's files read with the text an independent
// reader finds and the features their manifest names; small packages built here for the
// paragraph, run, field, note, header, section, list, style and picture rules; damaged,
// hostile and malformed packages refused with the error and nothing of them left behind.
#include "formats/docx/DocxReader.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include "foundation/Hooks.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "platform/base/Encoding.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipFixtures.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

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

std::string Ns(const std::string& Element) {
    return Element;
}

// The text of a paragraph as the independent reader's side gives it: tabs and line breaks
// as themselves, dashes and special spaces as their characters, marks, breaks, pictures,
// note numbers and optional hyphens dropped.
WideString ParagraphText(TPar& P) {
    P.BuildWideText();
    WideString Out;
    for (const char16_t C : P.WideText) {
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
    std::string Output;
    if (FILE* P = ::popen(Cmd.c_str(), "r")) {
        char Buf[4096];
        size_t N;
        while ((N = std::fread(Buf, 1, sizeof(Buf), P)) > 0)
            Output.append(Buf, N);
        ::pclose(P);
    }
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
            for (const char16_t C : D.Par(I).WideText)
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

} // namespace
} // namespace mv
