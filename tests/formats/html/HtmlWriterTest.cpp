// The HTML writer: documents read from RTF written as pages, with links, anchors, notes,
// pictures, symbol glyphs and the clipboard's fragment; one page checked by an independent
// HTML parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/DocObjects.h"
#include "docwindow/ClipboardHtml.h"
#include "files/DocFiles.h"
#include "files/Hooks.h"
#include "files/SaveToFile.h"
#include "files/WriterOutput.h"
#include "formats/html/HtmlGlyphs.h"
#include "formats/html/HtmlPictures.h"
#include "formats/html/HtmlWriter.h"
#include "formats/images/Png.h"
#include "foundation/Fonts.h"
#include "foundation/Hooks.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "platform/base/Streams.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Picture.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Managers.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Character-set variants of one face are one font, as the start-up root has it.
int32_t FaceIdOf(int32_t FontNumber) {
    const TRegFont* F = FontManager ? FontManager->RegFont(FontNumber) : nullptr;
    return F ? F->FontId : FontNumber;
}

class HtmlWriterTest : public test::LoadTest {
protected:
    test::TLayoutManagers Managers;
    TFilesHooks OldFiles = FilesHooks();
    TOptions OldOptions = Options;

    void SetUp() override {
        LoadTest::SetUp();
        test::SetFilesHook(&TFilesHooks::DocReader, nullptr); // the real readers
        TFilesHooks F = FilesHooks();
        F.HtmlWriter = &WriteHtml;
        // Pictures become files of a fixed content.
        F.PictureConverter = [](TDocObject&, int32_t Type, std::vector<uint8_t>& Data) {
            if (Type != 5) return false;
            Data = {0x89, 'P', 'N', 'G'};
            return true;
        };
        SetFilesHooks(F);
        TFoundationHooks H = FoundationHooks();
        H.FontFaceId = &FaceIdOf;
        SetFoundationHooks(H);
        Options.SaveAsWeb = TSaveAsWebOptions{};
        Options.Internal.WebHost = "https://www.mervolin.org/";
    }
    void TearDown() override {
        SetFilesHooks(OldFiles);
        Options = OldOptions;
        LoadTest::TearDown();
    }

    std::unique_ptr<TDoc> Load(const std::string& Body, const std::string& Fonts = "") {
        auto Doc = std::make_unique<TDoc>(true);
        const std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}"
                                "{\\f1\\fcharset2 Symbol;}" +
                                Fonts + "}" + Body + "}";
        EXPECT_TRUE(test::LoadRtfFromMemory(*Doc, Rtf));
        return Doc;
    }

    // The page of Doc's main text (or Range), written as the page "Page.htm" of the scratch
    // folder would be, into memory.
    std::string Page(TDoc& Doc, const THtmlWriteSettings* Given = nullptr,
                     const TDocRange* Range = nullptr) {
        TMemory M;
        TDocSavingOptions O;
        O.ToMemory = true;
        O.Target = &M;
        O.Flags = dsfHtml | dsfCopy;
        if (Range)
            O.Range = *Range;
        else
            Doc.GetMainTextRange(O.Range);
        TSaveState State(Doc, O);
        THtmlWriteSettings Settings = Given ? *Given : HtmlSettingsForSave(State);
        if (Settings.PageFile.empty()) Settings.PageFile = (Dir / "Page.htm").string();
        EXPECT_EQ(WriteHtmlPage(State, Settings), 0);
        return std::string(M.Data ? reinterpret_cast<const char*>(M.Data) : "", size_t(M.Size));
    }
};

bool Has(const std::string& S, const std::string& Part) {
    return S.find(Part) != std::string::npos;
}
std::string ReadText(const std::string& File) {
    std::ifstream In(File, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// The page the program's own pipeline (the windowless root's readers, layout and writer)
// makes of an RTF document.
std::string PageThroughTheProgram(const std::string& Rtf) {
    TWindowlessRoot Env;
    test::TempDir Dir;
    TDoc Doc(true);
    EXPECT_TRUE(test::LoadRtfFromMemory(Doc, Rtf));
    const std::string File = (Dir / "page.htm").string();
    EXPECT_EQ(DocFiles(Doc).WriteToFile(File, 1), 0);
    return ReadText(File);
}

// Whether this machine draws text at all (it has fonts): symbol glyphs are drawn text.
bool DrawsText() {
    platform::TDeviceContext DC(1, 1);
    return DC.GetTextExtentA("S").cx > 0;
}

size_t CountOf(const std::string& S, const std::string& Part) {
    size_t N = 0;
    for (size_t P = S.find(Part); P != std::string::npos; P = S.find(Part, P + 1))
        ++N;
    return N;
}

// Pages of small documents and the text they must hold (and must not, after "!").
TEST_F(HtmlWriterTest, PagesOfSmallDocuments) {
    struct TCase {
        const char* Body;
        std::vector<std::string> Expected;
    };
    const TCase Cases[] = {
        // Head: doctype, charset, generator with the web address, a title always.
        {"\\pard Hello\\par",
         {"<!DOCTYPE html>\r\n<html>", "charset=utf-8\">",
          "<meta name=Generator content=\"Mervolin Word Processor ",
          ", https://www.mervolin.org/\">", "<title>Page</title>", "<p>Hello</p>\r\n",
          "</body>\r\n\r\n</html>", "!<!--StartFragment", "!<hr"}},
        // The common font is the body's style; the common paragraph format the p rule.
        {"\\pard\\sa240 one\\par\\pard\\sa240 two\\par\\pard\\qc\\sa240 three\\par",
         {"<body style=\"font-family:", "font-size:12pt",
          "<style>p{margin-top:0pt;margin-bottom:12pt}", "<p>one</p>",
          "<p style=\"text-align:center\">three</p>"}},
        // Runs: bold italic nest; a format back to the common one closes the run.
        {"\\pard abc{\\b\\i bi}d{\\fs40 B}\\par",
         {"<p>abc<b><i>bi</i></b>d<span style=\"font-size:20pt\">B</span></p>"}},
        // Escaping, spaces, leading spaces and special characters.
        {"\\pard   x<y & z  w\\emdash\\endash\\~\\-\\_\\par",
         {"<p>&nbsp;&nbsp;x&lt;y &amp; z&nbsp; w&mdash;&ndash;&nbsp;&shy;-</p>"}},
        // Breaks: a break before the paragraph end keeps its line.
        {"\\pard a\\line b\\line\\par", {"<p>a<br>b<br>&nbsp;</p>"}},
        // An empty paragraph keeps its height in its end format.
        {"\\pard a\\par\\pard\\par\\pard{\\b\\par}b\\par",
         {"<p>a</p>\r\n<p>&nbsp;</p>\r\n<p><b>&nbsp;</b></p>\r\n<p>b</p>"}},
        // A run in one format over two paragraphs is closed at the first one's end and opened
        // again, so that no element crosses a paragraph.
        {"\\pard x\\par\\pard x\\par\\pard {\\b a\\par b}\\par",
         {"<p><b>a</b></p>\r\n<p><b>b</b></p>"}},
        // Characters beyond 8 bits and quotation marks.
        {"\\pard \\u8220?q\\u8221? \\u1046?\\par", {"<p>&ldquo;q&rdquo; \xD0\x96</p>"}},
        // Links: "www." gets a scheme, a location follows "#", a tip is the title; the link
        // shows the run's colour and underline.
        {"\\pard {\\field{\\*\\fldinst HYPERLINK \"www.example.org\" \\\\l \"top\" \\\\o \"a<b & "
         "c\"}"
         "{\\fldrslt {\\ul\\cf0 go}}}\\par",
         {"<a href=\"http://www.example.org#top\" title=\"a&lt;b &amp; c\" "
          "style=\"color:black;text-decoration:",
          ">", "go", "</a></p>"}},
        // Unsafe schemes are text; markup in an address or bookmark name is escaped.
        {"\\pard {\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt js}}\\par",
         {"<p>js</p>", "!<a href"}},
        {"\\pard {\\*\\bkmkstart a<script>}x{\\*\\bkmkend a<script>}"
         "{\\field{\\*\\fldinst HYPERLINK \"http://e.org/\\\"><script>\"}{\\fldrslt y}}\\par",
         {"<span id=\"a&lt;script&gt;\"></span>", "href=\"http://e.org/%3E%3Cscript%3E\"",
          "!<script>"}},
        // An address is made valid: a second "#", a stray "%", "^" and "|" encoded.
        {"\\pard {\\field{\\*\\fldinst HYPERLINK \"http://e.org/50%^x|q\" \\\\l \"a#b\"}"
         "{\\fldrslt y}}\\par",
         {"href=\"http://e.org/50%25%5Ex%7Cq#a%23b\""}},
        // A valid escape at the very start stays; a "%" at the very end is encoded.
        {"\\pard {\\field{\\*\\fldinst HYPERLINK \"%7Euser/50%\"}{\\fldrslt y}}\\par",
         {"href=\"%7Euser/50%25\""}},
        // A blank before an unsafe scheme does not make it a safe one.
        {"\\pard {\\field{\\*\\fldinst HYPERLINK \" javascript:alert(1)\"}{\\fldrslt js}}\\par",
         {"<p>js</p>", "!<a href"}},
        // An address in the Windows code page (an older file's field code) is written in UTF-8.
        {"\\pard {\\field{\\*\\fldinst HYPERLINK \"caf\\'e9.htm\"}{\\fldrslt y}}\\par",
         {"href=\"caf\xC3\xA9.htm\""}},
        // Two bookmarks whose names give one id: the id is written once.
        {"\\pard {\\*\\bkmkstart a b}x{\\*\\bkmkend a b}{\\*\\bkmkstart a_b}y{\\*\\bkmkend "
         "a_b}\\par",
         {"<span id=\"a_b\"></span>x", "!<span id=\"a_b\"></span>y"}},
        // A note mark in a symbol font is its number alone, without either bracket.
        {"\\pard A{\\f1\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} N.}\\par",
         {"href=\"#_footnote1\"><span style=\"font-family:Symbol\"><sup><span "
          "style=\"font-size:9.6pt\">1</span></sup></span></a>"}},
        // A link to a bookmark of this page takes the bookmark's id.
        {"\\pard {\\*\\bkmkstart Mark two}x{\\*\\bkmkend Mark two}"
         "{\\field{\\*\\fldinst HYPERLINK \\\\l \"Mark two\"}{\\fldrslt y}}\\par",
         {"<span id=\"Mark_two\"></span>x<a href=\"#Mark_two\""}},
        // A page reference with \h links to its bookmark.
        {"\\pard {\\*\\bkmkstart Mark}x{\\*\\bkmkend Mark}"
         "{\\field{\\*\\fldinst PAGEREF Mark \\\\h}{\\fldrslt 1}}\\par",
         {"<span id=\"Mark\"></span>x<a href=\"#Mark\" "
          "style=\"color:black;text-decoration:none\">1</a>"}},
        // The text of a SYMBOL field is in the field's font.
        {"\\pard {\\field{\\*\\fldinst SYMBOL 65 \\\\f \"Courier New\"}{\\fldrslt A}}\\par",
         {"<span style=\"font-family:Courier New\">A</span>"}},
        // A TOC's links take the hyperlink options' look.
        {"\\pard {\\field{\\*\\fldinst TOC \\\\o \"1-3\" \\\\h}{\\fldrslt {\\field{\\*\\fldinst "
         "HYPERLINK \\\\l \"_Toc1\"}{\\fldrslt Entry}}\\par}}\\pard\\par",
         {"<a href=\"#_Toc1\" style=\"color:blue;text-decoration:underline\">"}},
    };
    Options.Edit.HLinkFormat.Color = 0xFF0000;
    Options.Edit.HLinkFormat.Underline = 1;
    for (const TCase& C : Cases) {
        std::string Body = C.Body;
        if (const size_t At = Body.find("@DIR@"); At != std::string::npos)
            Body.replace(At, 5, Dir.path().string());
        auto Doc = Load(Body);
        const std::string Html = Page(*Doc);
        for (const std::string& E : C.Expected) {
            if (E[0] == '!')
                EXPECT_FALSE(Has(Html, E.substr(1))) << C.Body << "\n" << Html;
            else
                EXPECT_TRUE(Has(Html, E)) << E << "\n" << C.Body << "\n" << Html;
        }
    }
}

// A face name read in its font's code page is written in UTF-8.
TEST_F(HtmlWriterTest, FontNamesInTheirCodePageBecomeUtf8) {
    auto Doc = Load("\\pard a{\\f2 b}\\par",
                    "{\\f2\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}");
    const std::string Html = Page(*Doc);
    EXPECT_TRUE(Has(Html, "font-family:'\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D'"))
        << Html;
}

TEST_F(HtmlWriterTest, TitleAuthorKeywordsAndBackground) {
    auto Doc = Load("\\pard x\\par");
    THtmlWriteSettings S;
    S.Info.Title = u"A <b> & \"c\"";
    S.Info.Author = u"Ann \"Q\" <x>";
    S.Info.Keywords = u"k1, k2";
    S.BackgroundColor = 0x000000;
    S.SmartColors = true;
    S.BackgroundPicture = Write("it's.png", "PNG");
    const std::string Html = Page(*Doc, &S);
    // The background picture is copied beside the page under the page's name.
    EXPECT_TRUE(Has(Html, ";background-image:url('Page_files/Page_background.png')\">")) << Html;
    EXPECT_TRUE(fs::exists(Dir / "Page_files" / "Page_background.png"));
    EXPECT_TRUE(Has(Html, "<title>A &lt;b&gt; &amp; &quot;c&quot;</title>")) << Html;
    EXPECT_TRUE(Has(Html, "<meta name=\"Author\" content=\"Ann &quot;Q&quot; &lt;x&gt;\">"));
    EXPECT_TRUE(Has(Html, "<meta name=\"keywords\" content=\"k1, k2\">"));
    // On a black page the body's text colour is adjusted (no longer black).
    EXPECT_TRUE(Has(Html, ";background-color:black;")) << Html;
    EXPECT_FALSE(Has(Html, ";color:black;")) << Html;
}

// A background picture in a format no browser shows (PCX, Targa) is written, through the
// program's own readers and picture converter, in the web pages' picture format: GIF by
// default, PNG or JPEG as chosen.
TEST(HtmlWriterProgramTest, BackgroundPictureIsConvertedToTheWebFormat) {
    MV_REQUIRE_CORPUS(Images, "images/other");
    const struct {
        const char* File;
        int Format;
        const char* Ext;
        const char* Signature;
    } Cases[] = {{"01r_00.pcx", hpfGif, ".gif", "GIF8"},
                 {"200x32_p_bl_raw_origin.tga", hpfPng, ".png", "\x89PNG"},
                 {"01r_00.pcx", hpfJpg, ".jpg", "\xFF\xD8\xFF"}};
    TWindowlessRoot Env;
    const TSaveAsWebOptions Kept = Options.SaveAsWeb;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        test::TempDir Dir;
        Options.SaveAsWeb.BkImg = (Images / C.File).string();
        Options.SaveAsWeb.DefImgFmt = C.Format;
        TDoc Doc(true);
        ASSERT_TRUE(test::LoadRtfFromMemory(Doc, "{\\rtf1\\ansi x\\par}"));
        const std::string File = (Dir / "page.htm").string();
        ASSERT_EQ(DocFiles(Doc).WriteToFile(File, 1), 0);
        const std::string Html = ReadText(File);
        const std::string Name = std::string("page_background") + C.Ext;
        EXPECT_TRUE(Has(Html, "background-image:url('page_files/" + Name + "')")) << Html;
        const std::string Bytes = ReadText((Dir / "page_files" / Name).string());
        EXPECT_EQ(Bytes.rfind(C.Signature, 0), 0u) << "not a " << C.Ext << " file";
    }
    Options.SaveAsWeb = Kept;
}

// The picture files of the web-page dialog, made by the program's converter: a true-colour
// picture of few colours is stored as a palette PNG (so that the optimal format may pick GIF
// for it), and a JPEG picture's JPEG file is the very JPEG it was inserted from.
TEST(HtmlWriterProgramTest, PictureFilesAreReducedOrKeptAsInserted) {
    TWindowlessRoot Env;
    platform::TBitmap Two;
    Two.SetPixelFormat(platform::TPixelFormat::pf24bit);
    Two.SetSize(8, 8);
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 8; ++X)
            Two.SetPixel(X, Y, X < 4 ? RGBColor(200, 30, 30) : RGBColor(10, 10, 250));
    auto Hex = [](const std::vector<uint8_t>& Bytes) {
        std::string S;
        for (uint8_t B : Bytes) {
            static const char Digits[] = "0123456789abcdef";
            S += Digits[B >> 4];
            S += Digits[B & 15];
        }
        return S;
    };
    // A drawing (a metafile) of two colours, and a JPEG photograph.
    const std::unique_ptr<platform::TEnhMetaFile> Drawing =
        platform::BitmapToMetafile(Two.ToDib(), clNone);
    ASSERT_TRUE(Drawing);
    const std::vector<uint8_t> Jpeg = platform::TPicture::SaveToBytes(Two, "jpg");
    ASSERT_FALSE(Jpeg.empty());
    TDoc Doc(true);
    ASSERT_TRUE(test::LoadRtfFromMemory(
        Doc, "{\\rtf1\\ansi a{\\pict\\emfblip\\picwgoal120\\pichgoal120 " + Hex(Drawing->Bits()) +
                 "}b{\\pict\\jpegblip\\picwgoal240\\pichgoal240 " + Hex(Jpeg) + "}\\par}"));
    int32_t Next = 1;
    THtmlPictures Pictures = CollectHtmlPictures(Doc, Next, "", false);
    ASSERT_EQ(Pictures.size(), 2u);
    const std::vector<uint8_t>& Png = Pictures[0]->Data(hpfPng);
    ASSERT_GE(Png.size(), 26u);
    EXPECT_EQ(Png[25], 3) << "a palette PNG";
    EXPECT_TRUE(Pictures[0]->FewColors());
    EXPECT_EQ(Pictures[1]->Data(hpfJpg), Jpeg);
}

// A link to a file named relative to the document is written relative to the page, wherever
// the page is saved.
TEST_F(HtmlWriterTest, RelativeFileLinksFollowTheDocument) {
    auto Doc = Load("\\pard {\\field{\\*\\fldinst HYPERLINK \"notes/a b.rtf\"}{\\fldrslt y}}\\par");
    Doc->FileName = (Dir / "docs" / "letter.rtf").string();
    THtmlWriteSettings S;
    S.PageFile = (Dir / "Page.htm").string();
    const std::string Html = Page(*Doc, &S);
    EXPECT_TRUE(Has(Html, "href=\"docs/notes/a%20b.rtf\"")) << Html;
}

TEST_F(HtmlWriterTest, AutomaticSpacingIsFourteenPointsButBeforeTheFirstParagraph) {
    auto Doc = Load("\\pard a\\par\\pard b\\par\\pard c\\par\\pard d\\par");
    for (int32_t P : {0, 1}) {
        Doc->Par(P).ParFormat.SpaceBefore = AutoSpacing;
        Doc->Par(P).ParFormat.SpaceAfter = AutoSpacing;
    }
    const std::string Html = Page(*Doc);
    EXPECT_TRUE(Has(Html, "<p style=\"margin-bottom:14pt\">a</p>")) << Html;
    EXPECT_TRUE(Has(Html, "<p style=\"margin-top:14pt;margin-bottom:14pt\">b</p>")) << Html;
    EXPECT_TRUE(Has(Html, "<p>c</p>"));
}

TEST_F(HtmlWriterTest, RangeInsideOneParagraphWritesTheWholeParagraph) {
    auto Doc = Load("\\pard first\\par\\pard second half\\par\\pard third\\par");
    const TDocRange R{{1, 2}, {1, 5}};
    const std::string Html = Page(*Doc, nullptr, &R);
    EXPECT_TRUE(Has(Html, "<p>second half</p>")) << Html;
    EXPECT_FALSE(Has(Html, "first"));
    EXPECT_FALSE(Has(Html, "third"));
}

TEST_F(HtmlWriterTest, NotesAtTheEndWithRuleAndBackLinks) {
    auto Doc = Load("\\pard Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} First "
                    "note.}, more{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Second "
                    "note.}.\\par");
    const std::string Html = Page(*Doc);
    const size_t Rule = Html.find("<hr");
    ASSERT_NE(Rule, std::string::npos) << Html;
    EXPECT_LT(Html.find("Text"), Rule);
    EXPECT_TRUE(Has(Html, "<a id=\"_footnoteref1\" href=\"#_footnote1\">")) << Html;
    EXPECT_TRUE(Has(Html, "<a id=\"_footnoteref2\" href=\"#_footnote2\">"));
    EXPECT_TRUE(Has(Html, "[1]")) << Html;
    const size_t Note1 = Html.find("<span id=\"_footnote1\"></span>");
    const size_t Note2 = Html.find("<span id=\"_footnote2\"></span>");
    ASSERT_NE(Note1, std::string::npos);
    ASSERT_NE(Note2, std::string::npos);
    EXPECT_LT(Rule, Note1);
    EXPECT_LT(Note1, Html.find("First note."));
    EXPECT_LT(Note1, Note2);
    EXPECT_TRUE(Has(Html.substr(Note1), "<a href=\"#_footnoteref1\">")) << Html;
    EXPECT_TRUE(Has(Html.substr(Note2), "<a href=\"#_footnoteref2\">"));
    EXPECT_EQ(CountOf(Html, "First note."), 1u);
}

// A NOTEREF with \\h links to the note its bookmark holds.
TEST_F(HtmlWriterTest, NoteReferenceFieldLinksToTheNote) {
    auto Doc = Load("\\pard A{\\*\\bkmkstart N1}{\\super\\chftn}{\\footnote\\pard\\plain"
                    "{\\super\\chftn} Note.}{\\*\\bkmkend N1} see {\\field{\\*\\fldinst NOTEREF N1 "
                    "\\\\h}{\\fldrslt 1}}\\par");
    const std::string Html = Page(*Doc);
    EXPECT_TRUE(
        Has(Html, " see <a href=\"#_footnote1\" style=\"color:black;text-decoration:none\">1</a>"))
        << Html;
    // A cross-reference to a note further on links to it as well.
    auto Ahead = Load("\\pard See {\\field{\\*\\fldinst NOTEREF N2 \\\\h}{\\fldrslt 2}}. A"
                      "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} One.} B"
                      "{\\*\\bkmkstart N2}{\\super\\chftn}{\\footnote\\pard\\plain"
                      "{\\super\\chftn} Two.}{\\*\\bkmkend N2}\\par");
    const std::string AheadHtml = Page(*Ahead);
    EXPECT_TRUE(Has(AheadHtml, "See <a href=\"#_footnote2\"")) << AheadHtml;
}

// Endnotes follow the footnotes, after a rule line of their own, with their own numbers.
TEST_F(HtmlWriterTest, EndnotesFollowFootnotes) {
    auto Doc =
        Load("\\pard A{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Foot.}"
             " B{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} End.}\\par");
    const std::string Html = Page(*Doc);
    EXPECT_EQ(CountOf(Html, "<hr"), 2u) << Html;
    EXPECT_TRUE(Has(Html, "href=\"#_endnote1\"")) << Html;
    EXPECT_TRUE(Has(Html, "<span id=\"_endnote1\"></span>"));
    EXPECT_LT(Html.find("Foot."), Html.find("End."));
    EXPECT_LT(Html.rfind("<hr"), Html.find("End."));
    EXPECT_GT(Html.rfind("<hr"), Html.find("Foot."));
}

TEST_F(HtmlWriterTest, PicturesAndSymbolGlyphsBecomeFiles) {
    auto Doc = Load("\\pard a{\\pict\\pngblip\\picw10\\pich10\\picwgoal1440\\pichgoal720 "
                    "89504e470d0a1a0a}b{\\f1 \\'b7\\'b7}{\\f1\\b \\'b7}\\par");
    const std::string Html = Page(*Doc);
    // The picture: a new file in "Page_files", its size in pixels at 96 per inch.
    EXPECT_TRUE(Has(Html, "<img src=\"Page_files/Img00001.png\" width=96 height=48 alt=\"\">"))
        << Html;
    EXPECT_TRUE(fs::exists(Dir / "Page_files" / "Img00001.png"));
    // A second page does not overwrite the first one's picture.
    const std::string Again = Page(*Doc);
    EXPECT_TRUE(Has(Again, "Page_files/Img00002.png")) << Again;
    // The symbol character twice in one format is one glyph file; bold is another.
    std::vector<std::string> Glyphs;
    for (const auto& E : fs::directory_iterator(Dir / "Page_files"))
        if (E.path().filename().string().rfind("symbol", 0) == 0) Glyphs.push_back(E.path());
    if (!DrawsText()) GTEST_SKIP() << "no text can be drawn here";
    EXPECT_EQ(Glyphs.size(), 4u); // two pages, two glyphs each
    const size_t First = Html.find("<img src=\"Page_files/symbol");
    ASSERT_NE(First, std::string::npos);
    const std::string Src = Html.substr(First, Html.find('"', First + 10) - First);
    EXPECT_EQ(CountOf(Html, Src + "\""), 2u) << Html;
    EXPECT_EQ(CountOf(Html, "<img src=\"Page_files/symbol"), 3u);
    EXPECT_EQ(CountOf(Html, ".png\" alt=\"\xC2\xB7\">"), 3u) << Html;
}

// A glyph picture is drawn in its run's weight: in a family with a bold face, the glyph of a
// bold run carries more ink than the same character's in a normal run.
TEST_F(HtmlWriterTest, SymbolGlyphsAreDrawnInTheRunsWeight) {
    auto Doc = Load("\\pard\\fs48{\\f0 S}{\\f0\\b S}\\par");
    const auto InkOf = [&](int32_t Char) {
        TPar& P = Doc->Par(0);
        TCharFormat F = DefaultCharFormat;
        ApplyCharFormatRecords(F, P.Text.Bytes(), P.CharIndexToOffset(Char));
        std::vector<uint8_t> Png;
        if (!PaintHtmlGlyph(F, u'S', Png)) return -1;
        TPNGImage Image;
        platform::TMemoryStream Stream(Png);
        Image.LoadFromStream(Stream);
        int Ink = 0;
        for (int32_t Y = 0; Y < Image.Height(); ++Y)
            for (int32_t X = 0; X < Image.Width(); ++X)
                Ink += Image.GetPixel(X, Y) != clWhite;
        return Ink;
    };
    if (!DrawsText()) GTEST_SKIP() << "no text can be drawn here";
    const int Normal = InkOf(0), Bold = InkOf(1);
    EXPECT_GT(Normal, 0);
    EXPECT_GT(Bold, Normal);
}

// The web-page dialog's pictures: numbered names that pass over taken files, the optimal
// format, renaming apart, and the writer taking their names and formats.
TEST_F(HtmlWriterTest, PictureChoicesNameAndFormatThePictures) {
    // Each format's file: PNG of a colour type and size, GIF and JPEG of a size.
    struct TSizes {
        size_t Png, Gif, Jpg;
        uint8_t PngType;
    } Sizes{};
    TFilesHooks F = FilesHooks();
    F.PictureConverter = [&Sizes](TDocObject&, int32_t Type, std::vector<uint8_t>& Data) {
        const size_t N = Type == 5 ? Sizes.Png : Type == 4 ? Sizes.Gif : Sizes.Jpg;
        Data.assign(N, uint8_t('0' + Type));
        if (Type == 5 && N >= 26) Data[24] = 8, Data[25] = Sizes.PngType;
        return true;
    };
    SetFilesHooks(F);
    auto Doc = Load("\\pard a{\\pict\\pngblip\\picwgoal1440\\pichgoal720 89504e47}"
                    "b{\\pict\\pngblip\\picwgoal720\\pichgoal720 89504e48}\\par");
    // Img00007 is taken by a GIF file: the first picture is Img00008.
    Write("Img00007.gif", "GIF");
    int32_t Next = 7;
    THtmlPictures Pictures = CollectHtmlPictures(*Doc, Next, Dir.path().string(), true);
    ASSERT_EQ(Pictures.size(), 2u);
    EXPECT_EQ(Pictures[0]->Stem(), "Img00008");
    EXPECT_EQ(Pictures[1]->Stem(), "Img00009");
    EXPECT_EQ(Next, 10);
    // The optimal format: the smallest file, GIF only for a picture of few colours.
    const struct {
        TSizes Sizes;
        int Expected;
    } Cases[] = {
        {{100, 50, 80, 3}, hpfGif},   // palette PNG: GIF is smaller
        {{100, 50, 80, 2}, hpfJpg},   // true colour: never GIF
        {{100, 50, 40, 3}, hpfJpg},   // JPEG smaller still
        {{100, 100, 100, 3}, hpfPng}, // a tie keeps the earlier one
        {{100, 50, 0, 2}, hpfPng},    // a format that gives nothing is never chosen
    };
    for (const auto& C : Cases) {
        Sizes = C.Sizes;
        TImageInfo P(Pictures[0]->Object(), "x");
        P.Choose(hpfOptimal);
        EXPECT_EQ(P.Format(), C.Expected)
            << C.Sizes.Png << " " << C.Sizes.Gif << " " << C.Sizes.Jpg;
    }
    // Renaming one to another's name (in another case) renames the other one.
    Sizes = {100, 50, 80, 2};
    Pictures[1]->SetStem("IMG00008");
    MakeHtmlPictureNamesUnique(Pictures, *Pictures[1], Next);
    EXPECT_EQ(Pictures[1]->Stem(), "IMG00008");
    EXPECT_EQ(Pictures[0]->Stem(), "Img00010");
    // The writer takes their names and formats; a file of the name is never overwritten.
    Pictures[0]->SetStem("photo");
    Pictures[0]->Choose(hpfJpg);
    Pictures[1]->Choose(hpfGif);
    fs::create_directories(Dir / "Page_files");
    Write("Page_files/photo.jpg", "keep");
    std::string Html;
    {
        THtmlPictureScope Scope(Pictures);
        Html = Page(*Doc);
    }
    EXPECT_TRUE(Has(Html, "src=\"Page_files/IMG00008.gif\" width=48 height=48")) << Html;
    EXPECT_EQ(test::ReadFileBytes(Dir / "Page_files" / "IMG00008.gif"), std::string(50, '4'));
    EXPECT_EQ(test::ReadFileBytes(Dir / "Page_files" / "photo.jpg"), "keep");
    EXPECT_TRUE(Has(Html, "src=\"Page_files/Img00001.jpg\" width=96 height=48")) << Html;
    EXPECT_EQ(test::ReadFileBytes(Dir / "Page_files" / "Img00001.jpg"), std::string(80, '3'));
    // Without the scope the writer names the pictures itself.
    EXPECT_FALSE(Has(Page(*Doc), "IMG00008"));
}

// A picture bullet of several list paragraphs is one picture of the dialog and one file.
TEST_F(HtmlWriterTest, PictureBulletOfSeveralParagraphsIsOneFile) {
    auto Doc = Load("{\\*\\listtable{\\*\\listpicture{\\*\\shppict{\\pict\\pngblip\\picwgoal200"
                    "\\pichgoal200 89504e4701}}}"
                    "{\\list\\listsimple{\\listlevel\\levelnfc23\\levelpicture0{\\leveltext "
                    "\\'01\\u-3913 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid7}}"
                    "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
                    "\\pard\\ls1 one\\par\\pard\\ls1 two{\\pict\\pngblip\\picwgoal200\\pichgoal200 "
                    "89504e4702}\\par");
    int32_t Next = 1;
    THtmlPictures Pictures = CollectHtmlPictures(*Doc, Next, Dir.path().string(), false);
    ASSERT_EQ(Pictures.size(), 2u) << "the bullet once, then the picture of the text";
    EXPECT_EQ(Pictures[0]->Object().Height, 200);
    for (const bool WithDialog : {false, true}) {
        std::unique_ptr<THtmlPictureScope> Scope;
        if (WithDialog) Scope = std::make_unique<THtmlPictureScope>(Pictures);
        fs::remove_all(Dir / "Page_files");
        const std::string Html = Page(*Doc);
        EXPECT_EQ(CountOf(Html, "<img src=\"Page_files/Img00001.png\""), 2u) << Html;
        EXPECT_EQ(CountOf(Html, "<img src=\"Page_files/Img00002.png\""), 1u) << Html;
        EXPECT_FALSE(fs::exists(Dir / "Page_files" / "Img00003.png"));
    }
}

// A picture file that cannot be written fails the page with a message.
TEST_F(HtmlWriterTest, UnwritablePictureFailsThePage) {
    auto Doc = Load("\\pard a{\\pict\\pngblip\\picwgoal1440\\pichgoal720 89504e47}\\par");
    TMemory M;
    TDocSavingOptions O;
    O.ToMemory = true;
    O.Target = &M;
    O.Flags = dsfHtml | dsfCopy;
    Doc->GetMainTextRange(O.Range);
    TSaveState State(*Doc, O);
    THtmlWriteSettings S = HtmlSettingsForSave(State);
    S.PageFile = (Dir / "missing" / "deeper" / "Page.htm").string();
    EXPECT_EQ(WriteHtmlPage(State, S), 2);
    ASSERT_EQ(Presenter.Errors.size(), 1u);
    EXPECT_TRUE(Has(Presenter.Errors[0], "Cannot create file")) << Presenter.Errors[0];
}

TEST_F(HtmlWriterTest, ClipboardModeMarksTheFragmentAndUsesFullPaths) {
    auto Doc = Load("\\pard x{\\pict\\pngblip\\picwgoal1440\\pichgoal1440 89504e47}\\par");
    const std::string Folder = (Dir / "clip").string() + "/";
    fs::create_directories(Folder);
    TDocRange R;
    Doc->GetMainTextRange(R);
    ASSERT_TRUE(HtmlClipboardWriter().SaveDocAsWebPage(*Doc, R, Folder));
    const std::string Html = ReadText(Folder + HtmlClipFileName);
    const size_t Start = Html.find(HtmlStartFragment);
    const size_t End = Html.find(HtmlEndFragment);
    ASSERT_NE(Start, std::string::npos) << Html;
    ASSERT_NE(End, std::string::npos);
    EXPECT_LT(Html.find("<body"), Start);
    EXPECT_LT(Html.find("<p>x"), End);
    EXPECT_LT(End, Html.find("</body>"));
    // The picture's name carries the moment (digits before the number): a later copy's
    // pictures do not take the names of an earlier one's.
    const std::string Src = "src=\"file://" + Folder + "clip_files/Img";
    const size_t At = Html.find(Src);
    ASSERT_NE(At, std::string::npos) << Html;
    const size_t Digits = At + Src.size();
    const size_t Number = Html.find("00001.png\"", Digits);
    ASSERT_NE(Number, std::string::npos) << Html;
    EXPECT_GT(Number, Digits) << Html;
    EXPECT_TRUE(std::all_of(Html.begin() + long(Digits), Html.begin() + long(Number), [](char C) {
        return C >= '0' && C <= '9';
    })) << Html;
}

// The save pipeline writes HTML pages through the installed writer.
TEST_F(HtmlWriterTest, SavePipelineWritesThePage) {
    auto Doc = Load("\\pard Saved page\\par");
    const std::string File = (Dir / "Saved page.htm").string();
    ASSERT_EQ(DocFiles(*Doc).WriteToFile(File, 1), 0);
    const std::string Html = ReadText(File);
    EXPECT_TRUE(Has(Html, "<title>Saved page</title>")) << Html;
    EXPECT_TRUE(Has(Html, "<p>Saved page</p>"));
}

// A tab is filled over the width the laid-out line gives it, with its leader when it has one
// (the program's own layout, started by the windowless root).
TEST(HtmlWriterLayoutTest, TabsTakeTheirWidthFromTheLaidOutLine) {
    const std::string Html =
        PageThroughTheProgram("{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}}"
                              "\\pard\\tx720\\tqr\\tldot\\tx7200 a\\tab B\\tab C\\par}");
    const size_t A = Html.find("<p>a"), B = Html.find("B", A), C = Html.find("C</p>", B);
    ASSERT_NE(C, std::string::npos) << Html;
    const std::string Short = Html.substr(A + 4, B - A - 4);
    const std::string Long = Html.substr(B + 1, C - B - 1);
    // Half an inch less the "a": a few spaces; the dotted leader over four inches: many dots.
    EXPECT_EQ(Short.find_first_not_of("&nbsp;"), std::string::npos) << Html;
    EXPECT_GE(CountOf(Short, "&nbsp;"), 3u) << Html;
    EXPECT_LE(CountOf(Short, "&nbsp;"), 15u) << Html;
    EXPECT_EQ(Long.find_first_not_of('.'), std::string::npos) << Html;
    EXPECT_GE(Long.size(), 60u) << Html;
}

// A list paragraph's number is written as text in front of it.
TEST(HtmlWriterLayoutTest, ListLabelsAreText) {
    const std::string Html = PageThroughTheProgram(
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
        "\\pard\\ls1\\fi-360\\li720 Item\\par\\pard\\ls1\\fi-360\\li720 Next\\par}");
    EXPECT_TRUE(Has(Html, "<p>1.")) << Html;
    EXPECT_TRUE(Has(Html, "<p>2.")) << Html;
    EXPECT_LT(Html.find("<p>1."), Html.find("Item</p>")) << Html;
}

// An independent parser reads the page: every element closed in order, and the text of every
// paragraph as written.
TEST_F(HtmlWriterTest, ParserReadsAWellFormedTree) {
    const std::string Python = "/usr/bin/python3";
    if (!fs::exists(Python)) GTEST_SKIP() << "no python3";
    auto Doc = Load(
        "{\\info{\\title Tree}}\\pard\\sa120 Plain {\\b bold {\\i both}} text\\par"
        "\\pard\\qc {\\field{\\*\\fldinst HYPERLINK \"http://e.org/a b\"}{\\fldrslt {\\ul link "
        "{\\b bold}}}} after\\par"
        "\\pard {\\super sup} and {\\sub sub}, {\\strike s} {\\scaps caps}\\line next\\par"
        "\\pard\\par"
        "\\pard {\\*\\bkmkstart B1}note{\\*\\bkmkend B1}{\\super\\chftn}{\\footnote\\pard\\plain"
        "{\\super\\chftn} The note {\\i itself}.\\par\\pard Second line.}\\par");
    const std::string Html = Page(*Doc);
    const fs::path File = Dir / "tree.htm";
    std::ofstream(File, std::ios::binary) << Html;
    const fs::path Script = Dir / "tree.py";
    std::ofstream(Script) << R"(import sys, html.parser
VOID = {'br', 'img', 'meta', 'hr', 'link'}
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.errors, self.pars, self.cur = [], [], [], None
    def handle_starttag(self, tag, attrs):
        if tag == 'p':
            if self.stack: self.errors.append('p inside ' + '/'.join(self.stack))
            self.cur = ''
        if tag == 'a' and 'a' in self.stack: self.errors.append('a inside a')
        if tag not in VOID: self.stack.append(tag)
    def handle_endtag(self, tag):
        if tag in VOID: return
        if not self.stack or self.stack[-1] != tag:
            self.errors.append('end %s, open %s' % (tag, '/'.join(self.stack)))
            return
        self.stack.pop()
        if tag == 'p':
            self.pars.append(self.cur)
            self.cur = None
    def handle_data(self, data):
        if self.cur is not None: self.cur += data
p = P()
p.feed(open(sys.argv[1], encoding='utf-8').read())
p.close()
if p.stack: p.errors.append('left open: ' + '/'.join(p.stack))
for e in p.errors: print('ERROR', e)
for t in p.pars: print('P', t.replace('\xa0', ' ').strip())
)";
    const std::string Out =
        test::RunCommand(Python + " " + Script.string() + " " + File.string() + " 2>&1");
    // The body: html/body are the parser's stack while paragraphs open.
    std::string Errors;
    for (size_t P = Out.find("ERROR"); P != std::string::npos; P = Out.find("ERROR", P + 1))
        Errors += Out.substr(P, Out.find('\n', P) - P) + "\n";
    // "p inside html/body" is where every paragraph stands; nothing deeper.
    std::string Deeper;
    for (size_t P = Errors.find("ERROR"); P != std::string::npos; P = Errors.find("ERROR", P + 1)) {
        const std::string Line = Errors.substr(P, Errors.find('\n', P) - P);
        if (Line != "ERROR p inside html/body") Deeper += Line + "\n";
    }
    EXPECT_EQ(Deeper, "") << Html;
    EXPECT_TRUE(Has(Html, "href=\"http://e.org/a%20b\"")) << Html;
    const std::vector<std::string> Expected = {"P Plain bold both text",
                                               "P link bold after",
                                               "P sup and sub, s capsnext",
                                               "P ",
                                               "P note[1]",
                                               "P ",
                                               "P [1] The note itself.",
                                               "P Second line."};
    std::vector<std::string> Pars;
    for (size_t Begin = 0; Begin < Out.size();) {
        size_t Stop = Out.find('\n', Begin);
        if (Stop == std::string::npos) Stop = Out.size();
        const std::string Line = Out.substr(Begin, Stop - Begin);
        if (Line.rfind("P ", 0) == 0) Pars.push_back(Line);
        Begin = Stop + 1;
    }
    EXPECT_EQ(Pars, Expected) << Out << "\n" << Html;
}

// Every page we make passes the independent HTML checker with no error: a generated document
// with every feature the writer handles, in both modes and on a page background, and the pages
// of the corpus RTFs. The checker runs once over all files (its start costs seconds).
TEST_F(HtmlWriterTest, PagesPassTheChecker) {
    const std::string Jar =
        MV_SOURCE_DIR "/tools/htmlcheck/node_modules/vnu-jar/build/dist/vnu.jar";
    if (!fs::exists(Jar) || test::RunCommand("command -v java").empty())
        GTEST_SKIP() << "java or the HTML checker is absent (scripts/setup.sh installs them)";
    std::vector<std::string> Pages;
    // Writes Doc as a page of its own folder, and as a clipboard page.
    auto WriteBoth = [&](TDoc& Doc, const std::string& Name) {
        const fs::path Folder = Dir / Name;
        fs::create_directories(Folder / "clip");
        const std::string File = (Folder / (Name + ".htm")).string();
        Presenter.Errors.clear();
        if (DocFiles(Doc).WriteToFile(File, 1) == 0)
            Pages.push_back(File);
        else
            ADD_FAILURE() << Name << " was not written";
        TDocRange R;
        Doc.GetMainTextRange(R);
        const std::string Clip = (Folder / "clip").string() + "/";
        if (HtmlClipboardWriter().SaveDocAsWebPage(Doc, R, Clip))
            Pages.push_back(Clip + HtmlClipFileName);
        else
            ADD_FAILURE() << Name << ": no clipboard page";
    };
    // The generated document: runs in every format, paragraph formats, links of every kind
    // (inside a table of contents, around a bookmark, nested, unsafe), bookmarks with spaces and
    // markup in their names, notes of both kinds, pictures, symbol characters, a SYMBOL field,
    // tabs, breaks, empty paragraphs, a list and a table.
    const std::string Generated =
        "{\\info{\\title Every <feature> & \"more\"}{\\author A \"B\" <c>}{\\keywords k<1>}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red86\\green52\\blue18;}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
        "\\pard\\sa120 {\\b bold} {\\i italic} {\\strike s}{\\striked1 d} {\\ul u}{\\uldb w} "
        "{\\super sup}{\\sub sub} {\\up6 up}{\\dn4 down} {\\scaps sc} {\\caps caps} {\\expnd20 x}"
        "{\\cf1 red}{\\cf2\\highlight1 hi} {\\shad sh} {\\embo em} {\\fs48 big}{\\fs14 small}"
        "\\par\\pard\\qc\\fi360\\li720\\ri360\\sb120\\sa240\\sl360\\slmult1 centred\\par"
        "\\pard\\qj\\sl-300\\slmult0\\pagebb justified\\par\\pard\\qr\\sl300\\slmult0 right\\par"
        "\\pard {\\*\\bkmkstart Mark one}x{\\*\\bkmkend Mark one}"
        "{\\*\\bkmkstart a<script>x}y{\\*\\bkmkend a<script>x}"
        "{\\field{\\*\\fldinst PAGEREF \"Mark one\" \\\\h}{\\fldrslt 1}} "
        "{\\field{\\*\\fldinst HYPERLINK \"www.example.org\" \\\\l \"top\" \\\\o \"a<b\"}"
        "{\\fldrslt {\\ul go {\\*\\bkmkstart In}in{\\*\\bkmkend In} "
        "{\\field{\\*\\fldinst HYPERLINK \"http://inner.org/\"}{\\fldrslt inner}}}}} "
        "{\\field{\\*\\fldinst HYPERLINK \"http://e.org/\\\"><script>x y\"}{\\fldrslt z}} "
        "{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt js}} "
        "{\\field{\\*\\fldinst HYPERLINK \"@DIR@/other file.rtf\"}{\\fldrslt file}}\\par"
        "\\pard Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Foot "
        "{\\field{\\*\\fldinst HYPERLINK \"http://n.org/\"}{\\fldrslt in note}}.}"
        " end{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} End.}"
        " {\\*\\bkmkstart N1}{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Two.}"
        "{\\*\\bkmkend N1} see {\\field{\\*\\fldinst NOTEREF N1 \\\\h}{\\fldrslt 3}}\\par"
        "\\pard a{\\pict\\pngblip\\picw10\\pich10\\picwgoal1440\\pichgoal720 89504e470d0a1a0a}"
        "{\\f1 \\'b7\\'41}{\\f1\\b \\'b7} "
        "{\\field{\\*\\fldinst SYMBOL 65 \\\\f \"Courier New\"}{\\fldrslt A}}\\par"
        "\\pard\\tx720\\tqr\\tldot\\tx7200 a\\tab B\\tab C\\line b\\line\\line\\page\\par"
        "\\pard\\par\\pard{\\b\\par}\\pard   x<y & z  w\\emdash\\endash\\~\\-\\_\\u8220?q\\par"
        "\\pard\\ls1\\fi-360\\li720 Item\\par\\pard\\ls1\\fi-360\\li720 Next\\par"
        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell two\\cell\\row"
        "\\pard {\\field{\\*\\fldinst TOC \\\\o \"1-3\" \\\\h}{\\fldrslt {\\field{\\*\\fldinst "
        "HYPERLINK \\\\l \"Mark one\"}{\\fldrslt Entry}}\\par}}\\pard last\\par";
    {
        std::string Body = Generated;
        Body.replace(Body.find("@DIR@"), 5, Dir.path().string());
        auto Doc = Load(Body);
        WriteBoth(*Doc, "generated");
        // On a background colour and picture, with smart colours.
        Options.SaveAsWeb.BkClr = 0x000000;
        Options.SaveAsWeb.BkImg = Write("back ground.png", "PNG");
        Options.Colors.SmrtClrs = true;
        WriteBoth(*Doc, "background");
        Options.SaveAsWeb = TSaveAsWebOptions{};
    }
    const std::vector<fs::path> Rtfs = test::CorpusRtfFiles({"rtf/rtfpipe", "misc"});
    if (Rtfs.empty())
        std::cout << "[   NOTE   ] ../shared/corpus is absent: generated pages only\n";
    for (const fs::path& P : Rtfs) {
        TDoc Doc(true);
        if (!test::LoadRtfFromMemory(Doc, test::ReadFileBytes(P))) continue;
        WriteBoth(Doc, P.stem().string());
    }
    std::string Command = "java -jar '" + Jar + "' --errors-only --format gnu";
    for (const std::string& Page : Pages)
        Command += " '" + Page + "'";
    const std::string Out = test::RunCommand(Command + " 2>&1");
    EXPECT_EQ(Out, "") << Pages.size() << " pages";
}

} // namespace
} // namespace mv
