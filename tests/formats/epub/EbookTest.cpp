// The EPUB export: the text rules (sort names, dates, chapter names, the metadata record),
// books written from small RTF documents and taken apart again (package, table of contents,
// chapters, style sheet, division into files), and every book of the corpus RTFs checked by
// an independent EPUB checker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "files/UnpackedZip.h"
#include "formats/epub/Ebook.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Metafile.h"
#include "tests/files/LoadTestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

WideString W(const std::string& S) {
    return platform::Utf8ToWide(S);
}
bool Has(const std::string& S, const std::string& Part) {
    return S.find(Part) != std::string::npos;
}

TEST(EpubText, FileAsTable) {
    const std::pair<const char*, const char*> Cases[] = {
        {"Jean de la Fontaine", "la Fontaine, Jean de"},
        {"Martin Luther King Jr", "King, Martin Luther Jr"},
        {"Plato", "Plato"},
        {"", ""},
        {"  ,  ", ""},
        {"Mary Shelley", "Shelley, Mary"},
        {"Shelley, Mary", "Mary, Shelley"},
        {"John Smith III", "Smith, John III"},
        {"Charles le Brun", "le Brun, Charles"},
        {"Smith Jr.", "Smith, Jr."},
    };
    for (const auto& [Author, Sorted] : Cases)
        EXPECT_EQ(platform::WideToUtf8(EpubFileAs(W(Author))), Sorted) << Author;
}

TEST(EpubText, PublicationDates) {
    for (const char* Good : {"2009", "2009-07", "2009-07-31", "2009-02-31", "0001-01-01"})
        EXPECT_TRUE(IsValidPublicationDate(W(Good))) << Good;
    for (const char* Bad :
         {"2009-13", "09-07-31", "2009-7-31", "0000", "2009-00", "2009-07-32", "20x9", "", "2009/07"})
        EXPECT_FALSE(IsValidPublicationDate(W(Bad))) << Bad;
}

TEST(EpubText, ChapterNamesAndLanguages) {
    EXPECT_EQ(EpubChapterFileName(1), "001.html");
    EXPECT_EQ(EpubChapterFileName(42), "042.html");
    EXPECT_EQ(EpubChapterFileName(1234), "1234.html");
    EXPECT_EQ(EpubLanguageCode(0x0407), "de");
    EXPECT_EQ(EpubLanguageCode(0x041A), "hr"); // shared with "sh": the first wins
    EXPECT_EQ(EpubLanguageCode(0x0804), "zh");
    EXPECT_EQ(EpubLanguageCode(0x0401), "ar");
    EXPECT_EQ(EpubLanguageCode(0x047E), "en"); // not in the table
}

TEST(EpubMeta, RoundTripAndDamagedRecords) {
    TSaveDocAsEbook_Options M;
    M[efTitle] = u"Le Petit Prince";
    M[efAuthor] = u"Antoine de Saint-Exup\u00e9ry";
    M[efPrice] = u"EUR 2.99";
    const std::vector<uint8_t> Bytes = EncodeEbookMeta(M);
    // Empty fields have no record: three of 7 bytes plus their texts.
    EXPECT_EQ(Bytes.size(), 3 * 7 + 2 * (M[efTitle].size() + M[efAuthor].size() +
                                         M[efPrice].size()));
    TSaveDocAsEbook_Options Back;
    EXPECT_TRUE(DecodeEbookMeta(Bytes.data(), Bytes.size(), Back));
    EXPECT_EQ(Back, M);

    // An unknown tag is skipped by its length.
    std::vector<uint8_t> Unknown = {'X', 'Y', 'Z', 2, 0, 0, 0, 'a', 0};
    Unknown.insert(Unknown.end(), Bytes.begin(), Bytes.end());
    Back = {};
    EXPECT_TRUE(DecodeEbookMeta(Unknown.data(), Unknown.size(), Back));
    EXPECT_EQ(Back, M);

    // A length past the end, an odd length, a cut header: refused, nothing read past the end.
    const std::vector<std::vector<uint8_t>> Bad = {
        {'T', 'T', 'L', 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0},
        {'T', 'T', 'L', 3, 0, 0, 0, 'a', 0, 'b'},
        {'T', 'T', 'L', 2, 0},
    };
    for (const auto& B : Bad) {
        TSaveDocAsEbook_Options X;
        EXPECT_FALSE(DecodeEbookMeta(B.data(), B.size(), X));
        EXPECT_TRUE(X[efTitle].empty());
    }
}

// A document never saved as a book starts from its own properties and today's date; the book
// settings come from the options.
TEST(EpubMeta, DefaultsOfADocumentAndTheSettings) {
    TWindowlessRoot Root;
    TDoc Doc(true);
    Doc.Title = u"Night Flight";
    const TSaveDocAsEbook_Options M = EbookMetaOfDocument(Doc, "/docs/vol.rtf");
    EXPECT_EQ(M[efTitle], u"Night Flight");
    ASSERT_EQ(M[efDate].size(), 10u) << "the date alone: YYYY-MM-DD";
    EXPECT_EQ(M[efDate][4], u'-');
    EXPECT_EQ(M[efDate][7], u'-');
    Doc.Title.clear();
    EXPECT_EQ(EbookMetaOfDocument(Doc, "/docs/vol.rtf")[efTitle], u"vol");
    // Without an author property: the user name of the personal settings.
    const std::string SavedUser = Options.General.UsrName;
    Options.General.UsrName = "Ann Reader";
    Doc.Author.clear();
    EXPECT_EQ(EbookMetaOfDocument(Doc, "/docs/vol.rtf")[efAuthor], u"Ann Reader");
    Options.General.UsrName = SavedUser;

    const auto Saved = Options.LoadSave;
    Options.LoadSave.EbookMargins = 99;
    Options.LoadSave.EbookFntEmbed = true;
    Options.LoadSave.EbookFntEmbedEx = "Arial;Symbol";
    const TEbookSettings S = EbookSettingsFromOptions();
    EXPECT_EQ(S.Margins, 40);
    EXPECT_TRUE(S.EmbedFonts);
    EXPECT_EQ(S.EmbedExceptions, "Arial;Symbol");
    Options.LoadSave = Saved;
}

TEST(EpubMeta, RememberedPerDocument) {
    const auto Saved = Options.EbookMeta;
    Options.EbookMeta.clear();
    TSaveDocAsEbook_Options A, Found;
    A[efTitle] = u"A";
    A[efPublisher] = u"P";
    StoreEbookMeta("/docs/a.rtf", A);
    A[efRights] = u"R";
    StoreEbookMeta("/docs/a.rtf", A); // replaces the entry
    EXPECT_EQ(Options.EbookMeta.size(), 1u);
    // What the dialog held for another document is not kept in a field this one left empty.
    Found[efAuthor] = u"another document's author";
    EXPECT_TRUE(FindEbookMeta("/docs/a.rtf", Found));
    EXPECT_EQ(Found, A);
    EXPECT_FALSE(FindEbookMeta("/docs/b.rtf", Found));
    Options.EbookMeta = Saved;
}

// ---- Books ---------------------------------------------------------------------------------

class EpubExportTest : public ::testing::Test {
protected:
    TWindowlessRoot Root;
    test::TempDir Dir;

    // MoreFonts: font table entries after f0 (Times New Roman) and f1 (Symbol).
    std::unique_ptr<TDoc> Load(const std::string& Body, const std::string& MoreFonts = "") {
        auto Doc = std::make_unique<TDoc>(true);
        const std::string Rtf =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fcharset2 "
            "Symbol;}" +
            MoreFonts + "}{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}}" + Body +
            "}";
        EXPECT_TRUE(test::LoadRtfFromMemory(*Doc, Rtf));
        return Doc;
    }

    // The book's entries by name.
    struct TBook {
        std::vector<std::string> Names;
        std::map<std::string, std::string> Files;
        std::string operator[](const std::string& Name) const {
            const auto It = Files.find(Name);
            return It == Files.end() ? std::string() : It->second;
        }
    };
    TBook Export(TDoc& Doc, const TSaveDocAsEbook_Options& Meta,
                 const TEbookSettings& Settings = {}, TEbookExportInfo* Info = nullptr,
                 const std::string& Name = "book.epub") {
        const std::string File = (Dir / Name).string();
        ExportEbook(Doc, File, Meta, Settings, Info);
        const std::string Bytes = test::ReadFileBytes(File);
        TUnpackedZip Zip(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.data()),
                                                  Bytes.size()),
                         "/x/");
        TBook Book;
        for (int32_t I = 0; I < Zip.Count(); ++I) {
            std::vector<uint8_t> Data;
            EXPECT_TRUE(Zip.ExtractToMemory(Zip.Name(I), Data, 64u << 20));
            const std::string N = Zip.Name(I).substr(3);
            Book.Names.push_back(N);
            Book.Files[N] = std::string(Data.begin(), Data.end());
        }
        // The mimetype entry comes first, stored, as readers look for it.
        EXPECT_EQ(Bytes.substr(30, 8), "mimetype");
        EXPECT_EQ(Bytes.substr(38, 20), "application/epub+zip");
        return Book;
    }
    static TSaveDocAsEbook_Options Meta(const std::string& Title, const std::string& Author) {
        TSaveDocAsEbook_Options M;
        M[efTitle] = W(Title);
        M[efAuthor] = W(Author);
        M[efIdentifier] = u"urn:isbn:9780000000000";
        return M;
    }
};

TEST_F(EpubExportTest, SmallBookGolden) {
    auto Doc = Load("{\\pard\\s1 Chapter & One\\par}"
                    "{\\pard\\s2 Part A\\par}"
                    "{\\pard Body text with a link "
                    "{\\field{\\*\\fldinst HYPERLINK \"www.example.org/<script>\"}{\\fldrslt here}}"
                    " and a note{\\super\\chftn{\\footnote\\pard{\\super\\chftn} The note.}}.\\par}"
                    "{\\pard\\s1 Chapter Two\\par}{\\pard {\\b\\i bold italic} end\\par}");
    TSaveDocAsEbook_Options M = Meta("My <Book>", "Jean de la Fontaine");
    M[efDate] = u"2009-07";
    M[efCoverage] = u"Europe";
    M[efRights] = u"All rights reserved";
    const TBook Book = Export(*Doc, M);
    ASSERT_FALSE(Book.Names.empty());
    EXPECT_EQ(Book["META-INF/container.xml"],
              "<?xml version=\"1.0\"?><container version=\"1.0\" "
              "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
              "full-path=\"Ops/content.opf\" media-type=\"application/oebps-package+xml\"/>"
              "</rootfiles></container>");
    const std::string Opf = Book["Ops/content.opf"];
    EXPECT_TRUE(Has(Opf, "<dc:title>My &lt;Book&gt;</dc:title>\r\n"
                         "<dc:creator opf:file-as=\"la Fontaine, Jean de\" opf:role=\"aut\">Jean "
                         "de la Fontaine</dc:creator>\r\n<dc:date>2009-07</dc:date>\r\n"
                         "<dc:identifier id=\"BookId\">urn:isbn:9780000000000</dc:identifier>\r\n"
                         "<dc:language>en</dc:language>\r\n<dc:coverage>Europe</dc:coverage>\r\n"
                         "<dc:rights>All rights reserved</dc:rights>\r\n"))
        << Opf;
    // 40 bytes of text with headings and no page breaks: one chapter file and the notes.
    EXPECT_TRUE(Has(Opf, "<item id=\"id001\" href=\"001.html\""));
    EXPECT_FALSE(Has(Opf, "002.html"));
    EXPECT_TRUE(Has(Opf, "<item id=\"idnotes\" href=\"notes.html\""));
    EXPECT_TRUE(Has(Opf, "<spine toc=\"ncx\">\r\n<itemref idref=\"id001\"/>\r\n"
                         "<itemref idref=\"idnotes\"/>\r\n</spine>"));

    // The headings nest in the table of contents and point into the one file.
    const std::string Ncx = Book["Ops/toc.ncx"];
    EXPECT_TRUE(Has(Ncx, "<meta name=\"dtb:uid\" content=\"urn:isbn:9780000000000\"/>"));
    EXPECT_TRUE(Has(Ncx, "<meta name=\"dtb:depth\" content=\"2\"/>"));
    EXPECT_TRUE(Has(Ncx, "<navPoint id=\"navpoint-1\" playOrder=\"1\">\r\n"
                         "    <navLabel><text>Chapter &amp; One</text></navLabel>\r\n"
                         "    <content src=\"001.html\"/>\r\n"
                         "    <navPoint id=\"navpoint-2\" playOrder=\"2\">\r\n"
                         "      <navLabel><text>Part A</text></navLabel>\r\n"
                         "      <content src=\"001.html#ncx1\"/>\r\n"
                         "    </navPoint>\r\n  </navPoint>\r\n"))
        << Ncx;
    EXPECT_TRUE(Has(Ncx, "<text>Chapter Two</text></navLabel>\r\n    <content src=\"001.html#ncx3\"/>"));

    const std::string C = Book["Ops/001.html"];
    EXPECT_TRUE(Has(C, "<title>Chapter &amp; One</title>"));
    EXPECT_TRUE(Has(C, "<a id=\"ncx1\"></a>"));
    EXPECT_TRUE(Has(C, "<a id=\"ncx3\"></a>"));
    // The link gets "http://" and its markup is escaped; the note reference links to the notes.
    EXPECT_TRUE(Has(C, "<a href=\"http://www.example.org/&lt;script&gt;\">")) << C;
    EXPECT_FALSE(Has(C, "<script>"));
    EXPECT_TRUE(Has(C, "href=\"notes.html#a")) << C;
    EXPECT_TRUE(Has(C, "{1}</span></a>") || Has(C, "{1}</a>")) << C;
    EXPECT_TRUE(Has(C, "<b><i>bold italic</i></b>")) << C;
    const std::string Notes = Book["Ops/notes.html"];
    EXPECT_TRUE(Has(Notes, "href=\"001.html#a")) << Notes;
    EXPECT_TRUE(Has(Notes, "The note.")) << Notes;
    // Most text is 12-point Times New Roman: the p rule says so, most spans need no class.
    const std::string Css = Book["Ops/style.css"];
    EXPECT_TRUE(Has(Css, "body{margin-left:2%;margin-right:2%;margin-top:2%;margin-bottom:2%}"));
    EXPECT_TRUE(Has(Css, "font-family:\"Times New Roman\"")) << Css;
    EXPECT_TRUE(Has(Css, "font-size:109%")) << Css;
}

// Face names stored in their font's code page (Cyrillic, Western accented) reach the style
// sheet as the same letters in UTF-8.
TEST_F(EpubExportTest, FontNamesInTheirCodePageBecomeUtf8) {
    auto Doc = Load("{\\pard plain text {\\f2 one} and {\\f3 two}\\par}",
                    "{\\f2\\fcharset204 \\'d8\\'f0\\'e8\\'f4\\'f2;}"
                    "{\\f3\\fcharset0 Caf\\'e9 Sans;}");
    const std::string Css = Export(*Doc, Meta("T", "A"))["Ops/style.css"];
    EXPECT_EQ(platform::WideToUtf8(W(Css)), Css);
    for (const char* Family : {"font-family:\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82",
                               "font-family:\"Caf\xC3\xA9 Sans\""})
        EXPECT_TRUE(Has(Css, Family)) << Family << "\n" << Css;
}

TEST_F(EpubExportTest, CoverPictureIsFullPage) {
    // A first paragraph holding one portrait picture of 600 x 900 pixels.
    std::string Pict = "{\\pict\\pngblip\\picw1\\pich1\\picwgoal9000\\pichgoal13500 "
                       "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000"
                       "000c4944415408d763f8ffff3f0005fe02fea7d6a1c40000000049454e44ae426082}";
    auto Doc = Load("{\\pard " + Pict + "\\par}{\\pard\\s1 One\\par}{\\pard text\\par}");
    const TBook Book = Export(*Doc, Meta("T", "A"));
    const std::string Opf = Book["Ops/content.opf"];
    EXPECT_TRUE(Has(Opf, "<meta name=\"cover\" content=\"img1\"/>")) << Opf;
    EXPECT_TRUE(Has(Opf, "<itemref idref=\"id001\" linear=\"no\"/>")) << Opf;
    EXPECT_TRUE(Has(Opf, "<reference type=\"cover\" title=\"Cover image\" href=\"001.html\"/>"));
    EXPECT_TRUE(Has(Opf, "href=\"images/img1.jpg\" media-type=\"image/jpeg\""));
    EXPECT_TRUE(Has(Book["Ops/001.html"], "<body class=\"nomargin\">"));
    EXPECT_TRUE(Has(Book["Ops/001.html"], "style=\"height:100%;max-width:100%;\""));
    EXPECT_TRUE(Has(Book["Ops/style.css"], ".nomargin{margin:0}"));
    // The cover's paragraph is centred, with no spacing around the picture.
    EXPECT_TRUE(Has(Book["Ops/style.css"], "{text-align:center}")) << Book["Ops/style.css"];
    EXPECT_FALSE(Book["Ops/images/img1.jpg"].empty());
}

// A page break inside a heading begins a file whose title is the heading's later text alone.
TEST_F(EpubExportTest, HeadingCutByAPageBreakTitlesEachPart) {
    auto Doc = Load("{\\pard\\s1 Head\\page More\\par}{\\pard text\\par}");
    const TBook Book = Export(*Doc, Meta("T", "A"));
    const std::string Ncx = Book["Ops/toc.ncx"];
    EXPECT_TRUE(Has(Ncx, "<text>Head</text>")) << Ncx;
    EXPECT_TRUE(Has(Ncx, "<text>More</text>")) << Ncx;
    EXPECT_FALSE(Has(Ncx, "Head More")) << Ncx;
}

// The looser size rule for a cover counts paragraphs, not the parts that page breaks inside
// paragraphs cut them into: a portrait picture of 250 x 350 pixels in paragraph 10 is a cover.
TEST_F(EpubExportTest, CoverSizeRuleCountsParagraphs) {
    std::string Body;
    for (int I = 0; I < 5; ++I)
        Body += "{\\pard a\\page b\\par}";
    for (int I = 0; I < 5; ++I)
        Body += "{\\pard text\\par}";
    Body += "{\\pard {\\pict\\pngblip\\picw1\\pich1\\picwgoal3750\\pichgoal5250 "
            "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000"
            "000c4944415408d763f8ffff3f0005fe02fea7d6a1c40000000049454e44ae426082}\\par}"
            "{\\pard after\\par}";
    auto Doc = Load(Body);
    const TBook Book = Export(*Doc, Meta("T", "A"));
    EXPECT_TRUE(Has(Book["Ops/content.opf"], "<meta name=\"cover\"")) << Book["Ops/content.opf"];
}

// An inline picture gives width and height only where its shown size (at 96 dots per inch)
// is not the picture's own pixel size.
TEST_F(EpubExportTest, PictureSizeIsWrittenWhereItDiffers) {
    const std::string Png = "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000"
                            "000c4944415408d763f8ffff3f0005fe02fea7d6a1c40000000049454e44ae426082";
    auto Pict = [&](int Twips) {
        return "{\\pict\\pngblip\\picw1\\pich1\\picwgoal" + std::to_string(Twips) +
               "\\pichgoal" + std::to_string(Twips) + " " + Png + "}";
    };
    auto Doc = Load("{\\pard text\\par}{\\pard A " + Pict(15) + " B " + Pict(300) + "\\par}");
    const TBook Book = Export(*Doc, Meta("T", "A"));
    std::string Html;
    for (const auto& [Name, Bytes] : Book.Files)
        if (Name.size() > 5 && Name.compare(Name.size() - 5, 5, ".html") == 0) Html += Bytes;
    EXPECT_TRUE(Has(Html, "<img src=\"images/img1.png\" alt=")) << Html;
    EXPECT_TRUE(Has(Html, "<img src=\"images/img2.png\" width=\"20\" height=\"20\" alt="))
        << Html;
}

// A drawing is stored as a PNG in the smallest palette its colours allow, but never with a
// 4-bit palette, which readers of books may not show: four colours get an 8-bit palette.
TEST_F(EpubExportTest, DrawingsAreStoredInAnEightBitPalette) {
    platform::TBitmap Four;
    Four.SetPixelFormat(platform::TPixelFormat::pf24bit);
    Four.SetSize(8, 8);
    const TColor Colors[4] = {RGBColor(200, 0, 0), RGBColor(0, 150, 0), RGBColor(0, 0, 250),
                              RGBColor(250, 250, 0)};
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 8; ++X)
            Four.SetPixel(X, Y, Colors[(Y / 4) * 2 + X / 4]);
    const std::unique_ptr<platform::TEnhMetaFile> Drawing =
        platform::BitmapToMetafile(Four.ToDib(), clNone);
    ASSERT_TRUE(Drawing);
    std::string Hex;
    for (const uint8_t B : Drawing->Bits()) {
        static const char Digits[] = "0123456789abcdef";
        Hex += Digits[B >> 4];
        Hex += Digits[B & 15];
    }
    auto Doc = Load("{\\pard text\\par}{\\pard A {\\pict\\emfblip\\picwgoal120\\pichgoal120 " +
                    Hex + "}\\par}");
    const TBook Book = Export(*Doc, Meta("T", "A"));
    const std::string Png = Book["Ops/images/img1.png"];
    ASSERT_GE(Png.size(), 26u);
    // IHDR: bit depth at byte 24, colour type at byte 25 (3: palette).
    EXPECT_EQ(uint8_t(Png[25]), 3);
    EXPECT_EQ(uint8_t(Png[24]), 8);
}

// Symbol glyphs are stored as PNG pictures; none of them with a 4-bit palette, which readers of
// books may not show (a glyph of 3 to 16 colours gets an 8-bit palette).
TEST_F(EpubExportTest, SymbolGlyphsHaveNoFourBitPalettes) {
    std::string Body = "{\\pard ";
    for (const int Size : {8, 10, 12, 16, 20, 28, 40})
        for (const char* Code : {"\\'b7", "\\'a8", "\\'d8", "\\'2d"})
            Body += "{\\f1\\fs" + std::to_string(Size) + " " + Code + "}";
    auto Doc = Load(Body + "\\par}");
    const TBook Book = Export(*Doc, Meta("T", "A"));
    int Pictures = 0;
    for (const auto& [Name, Bytes] : Book.Files) {
        if (Name.find("images/") == std::string::npos || Bytes.size() < 26) continue;
        ++Pictures;
        // IHDR: bit depth at byte 24, colour type at byte 25 (3: palette).
        EXPECT_FALSE(uint8_t(Bytes[25]) == 3 && uint8_t(Bytes[24]) == 4) << Name;
    }
    EXPECT_GT(Pictures, 10);
}

// The division into files: how many chapter files a body gives.
TEST_F(EpubExportTest, ChapterDivisionTable) {
    struct TCase {
        const char* What;
        std::string Body;
        int Files;
    };
    const std::string Para = "{\\pard Some body text.\\par}";
    const TCase Cases[] = {
        {"headings without page breaks join",
         "{\\pard\\s1 A\\par}" + Para + "{\\pard\\s1 B\\par}" + Para, 1},
        {"a page break before begins a file",
         "{\\pard\\s1 A\\par}" + Para + "{\\pard\\pagebb\\s1 B\\par}" + Para, 2},
        {"a page break inside a paragraph begins a file", "{\\pard one\\page two\\par}", 2},
        {"two page breaks", "{\\pard one\\page two\\par}{\\pard three\\page four\\par}", 3},
        {"a page break ending a paragraph begins a file",
         "{\\pard one\\page\\par}{\\pard two\\par}", 2},
        {"a next-page section break", "{\\pard one\\par}\\sect\\sectd\\sbkpage{\\pard two\\par}",
         2},
        {"a continuous section break", "{\\pard one\\par}\\sect\\sectd\\sbknone{\\pard two\\par}",
         1},
    };
    for (const TCase& C : Cases) {
        auto Doc = Load(C.Body);
        const int32_t Pars = Doc->ParCount();
        const TBook Book = Export(*Doc, Meta("T", "A"));
        int Files = 0;
        for (const std::string& N : Book.Names)
            if (N.size() == 12 && N.rfind("Ops/", 0) == 0 && N.substr(7) == ".html") ++Files;
        EXPECT_EQ(Files, C.Files) << C.What;
        // The document is left as it was.
        EXPECT_EQ(Doc->ParCount(), Pars) << C.What;
    }
}

TEST_F(EpubExportTest, LongBodyIsCutBelowTheLimitAndRunsEnd) {
    // About 1 MB of body text in paragraphs of 10 KB: files of at most 300000 bytes.
    std::string Body;
    const std::string Words(10000, 'x');
    for (int I = 0; I < 100; ++I)
        Body += "{\\pard " + Words + "\\par}";
    auto Doc = Load(Body);
    TEbookExportInfo Info;
    const TBook Book = Export(*Doc, Meta("Long", "A"), {}, &Info);
    EXPECT_GE(Info.Runs, 1);
    EXPECT_LE(Info.LargestChapter, 300000);
    int Files = 0;
    for (const auto& [Name, Data] : Book.Files)
        if (Name.size() == 12 && Name.substr(7) == ".html") {
            ++Files;
            EXPECT_LE(Data.size(), 300000u) << Name;
        }
    EXPECT_GE(Files, 4);

    // One paragraph larger than the limit cannot be cut: the export still ends.
    auto Huge = Load("{\\pard " + std::string(400000, 'y') + "\\par}{\\pard z\\par}");
    TEbookSettings S;
    S.MaxRuns = 4;
    TEbookExportInfo HugeInfo;
    Export(*Huge, Meta("Huge", "A"), S, &HugeInfo, "huge.epub");
    EXPECT_LE(HugeInfo.Runs, 4);
    EXPECT_GT(HugeInfo.LargestChapter, 300000);

    // The second run's limit is the first one scaled to 299000 by the largest file, rounded to
    // the nearest byte (the huge chapter has the same size in both runs).
    S.MaxRuns = 2;
    Export(*Huge, Meta("Huge", "A"), S, &HugeInfo, "huge2.epub");
    ASSERT_EQ(HugeInfo.Runs, 2);
    const int64_t Largest = HugeInfo.LargestChapter;
    EXPECT_EQ(HugeInfo.SizeLimit, (int64_t(295000) * 299000 + Largest / 2) / Largest);
}

TEST_F(EpubExportTest, SpacesSmallCapsAndEmptyParagraphs) {
    auto Doc = Load("{\\pard   a\\tab\\par}{\\pard\\par}{\\pard {\\scaps Small Caps} x\\par}"
                    "{\\pard\\qc centred\\par}");
    const TBook Book = Export(*Doc, Meta("T", "A"));
    const std::string C = Book["Ops/001.html"];
    // Leading spaces and the tab's seven spaces: all but the last space are non-breaking.
    EXPECT_TRUE(Has(C, "<p>&#160;&#160;a&#160;&#160;&#160;&#160;&#160;&#160; </p>")) << C;
    EXPECT_TRUE(Has(C, "<p>&#160;</p>")) << C;
    EXPECT_TRUE(Has(C, "<p>S<span class=\"t")) << C; // lower case in a smaller class
    EXPECT_TRUE(Has(C, "MALL")) << C;
    EXPECT_TRUE(Has(C, "<p class=\"p")) << C;
    EXPECT_TRUE(Has(Book["Ops/style.css"], "text-align:center")) << Book["Ops/style.css"];
}

// The style sheet says what differs from the common paragraph and text: one paragraph's line
// spacing, a larger run's size relative to the text (a smaller one for a raised run); what a
// book cannot show (an outline) makes no class; links stand where their text is; the notes
// file holds the notes alone.
TEST_F(EpubExportTest, StyleSheetHoldsOnlyWhatDiffers) {
    auto Doc = Load("{\\header\\pard Running head\\par}"
                    "{\\pard\\sl360\\slmult1 spaced\\par}{\\pard plain text here\\par}"
                    "{\\pard plain more text\\par}"
                    "{\\pard a {\\fs32 big} b {\\super\\fs32 up} c {\\outl out} d\\par}"
                    "{\\pard see {\\b {\\field{\\*\\fldinst HYPERLINK \"http://a.org/\"}"
                    "{\\fldrslt the link}}} now{\\super\\chftn{\\footnote\\pard{\\super\\chftn} The "
                    "note.}}\\par}"
                    "{\\pard go {\\field{\\*\\fldinst HYPERLINK \\\\l \"m\"}{\\fldrslt there}}\\par}"
                    "{\\pard ab{\\*\\bkmkstart m}cd{\\*\\bkmkend m}\\par}");
    const TBook Book = Export(*Doc, Meta("T", "A"));
    const std::string Css = Book["Ops/style.css"], C = Book["Ops/001.html"];
    EXPECT_TRUE(Has(Css, ".p0{line-height:150%}")) << Css;
    EXPECT_EQ(Css.find("line-height"), Css.rfind("line-height")) << Css;
    EXPECT_TRUE(Has(Css, "{font-size:1.33em}")) << Css;
    EXPECT_TRUE(Has(Css, "{font-size:.87em;vertical-align:super}")) << Css;
    EXPECT_TRUE(Has(C, "<p class=\"p0\">spaced</p>\r\n<p>plain text here</p>")) << C;
    EXPECT_TRUE(Has(C, " c out d</p>")) << C;
    EXPECT_TRUE(Has(C, "<p>see <a href=\"http://a.org/\"><b>the link</b></a> now<a id=")) << C;
    // The target of a link inside a paragraph's text stands between its letters.
    EXPECT_TRUE(Has(C, "<p>ab<a id=\"")) << C;
    EXPECT_TRUE(Has(C, "\"></a>cd</p>")) << C;
    const std::string Notes = Book["Ops/notes.html"];
    EXPECT_TRUE(Has(Notes, "The note.")) << Notes;
    EXPECT_FALSE(Has(Notes, "Running head")) << Notes;
}

// A heading after a stretch of untitled body text (here a file of its own, begun by a page
// break) still nests under the heading before it; note numbers count from 1 in document order
// in the first section's number format, whatever the document's start number; the text of a
// SYMBOL field takes its class in the field's font.
TEST_F(EpubExportTest, NavPointsNoteNumbersAndSymbolFonts) {
    auto Doc = Load("\\ftnnruc\\ftnstart5{\\pard\\s1 Top\\par}{\\pard intro\\par}"
                    "{\\pard\\pagebb more text{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} "
                    "First.}\\par}{\\pard\\s2 Inner\\par}"
                    "{\\pard again{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Second.} "
                    "{\\field{\\*\\fldinst SYMBOL 65 \\\\f \"Arial\"}{\\fldrslt A}}\\par}");
    const TBook Book = Export(*Doc, Meta("T", "A"));
    const std::string Ncx = Book["Ops/toc.ncx"];
    EXPECT_TRUE(Has(Ncx, "<navLabel><text>Top</text></navLabel>\r\n"
                         "    <content src=\"001.html\"/>\r\n"
                         "    <navPoint id=\"navpoint-2\" playOrder=\"2\">\r\n"
                         "      <navLabel><text>Inner</text></navLabel>\r\n"))
        << Ncx;
    EXPECT_TRUE(Has(Ncx, "<meta name=\"dtb:depth\" content=\"2\"/>")) << Ncx;

    std::string Body;
    for (const char* F : {"Ops/001.html", "Ops/002.html"})
        Body += Book[F];
    const size_t One = Body.find("{I}"), Two = Body.find("{II}");
    EXPECT_NE(One, std::string::npos) << Body;
    EXPECT_NE(Two, std::string::npos) << Body;
    EXPECT_LT(One, Two);
    const std::string Notes = Book["Ops/notes.html"];
    EXPECT_TRUE(Has(Notes, "{I}") && Has(Notes, "{II}")) << Notes;
    // The reference mark keeps its raised format.
    // The class of the span right around a text.
    const auto ClassOf = [&](size_t At) {
        const size_t Span = Body.rfind("<span class=\"", At);
        if (Span == std::string::npos || Body.find('>', Span) + 1 != At) return std::string();
        return Body.substr(Span + 13, Body.find('"', Span + 13) - Span - 13);
    };
    const std::string Raised = ClassOf(One);
    ASSERT_FALSE(Raised.empty()) << Body;
    const std::string Css = Book["Ops/style.css"];
    const size_t Rule = Css.find("." + Raised + "{");
    ASSERT_NE(Rule, std::string::npos) << Raised << "\n" << Css;
    EXPECT_NE(Css.substr(Rule, Css.find('}', Rule) - Rule).find("vertical-align:super"),
              std::string::npos)
        << Css;

    const size_t Symbol = Body.find("\">A</span>");
    ASSERT_NE(Symbol, std::string::npos) << Body;
    const size_t Class = Body.rfind("class=\"", Symbol);
    ASSERT_NE(Class, std::string::npos);
    const std::string Name = Body.substr(Class + 7, Symbol - Class - 7);
    EXPECT_TRUE(Has(Book["Ops/style.css"], "." + Name + "{font-family:Arial"))
        << Name << "\n"
        << Book["Ops/style.css"];
}

TEST_F(EpubExportTest, FontsEmbeddedFromTheInstalledFiles) {
    auto Doc = Load("{\\pard plain {\\b bold}\\par}");
    // A stand-in font list that names a real file for the regular style only.
    const std::string FontFile = (Dir / "times.ttf").string();
    std::ofstream(FontFile) << "font bytes";
    TEbookSettings S;
    S.EmbedFonts = true;
    S.FontFiles = [&] {
        return std::vector<TEbookSettings::TFontFile>{{"times new roman", 0, FontFile}};
    };
    const TBook Book = Export(*Doc, Meta("T", "A"), S);
    EXPECT_EQ(Book["Ops/fonts/times.ttf"], "font bytes");
    EXPECT_TRUE(Has(Book["Ops/style.css"],
                    "@font-face{font-family:\"Times New Roman\";font-style:normal;font-weight:"
                    "normal;src:url(fonts/times.ttf)}"))
        << Book["Ops/style.css"];
    EXPECT_TRUE(Has(Book["Ops/content.opf"], "<item id=\"idfont1\" href=\"fonts/times.ttf\""));
    // A family among the exceptions is never embedded.
    S.EmbedExceptions = "Arial||TIMES NEW ROMAN";
    const TBook Without = Export(*Doc, Meta("T", "A"), S, nullptr, "b2.epub");
    EXPECT_TRUE(Without["Ops/fonts/times.ttf"].empty());
}

// Every book written from the corpus RTFs and from a generated document passes the
// independent checker with no error (one run over all files: its start costs seconds).
TEST_F(EpubExportTest, CorpusBooksPassTheChecker) {
    const std::string Jar = "/usr/share/java/epubcheck.jar";
    if (!fs::exists(Jar) || test::RunCommand("command -v java").empty())
        GTEST_SKIP() << "epubcheck is absent (scripts/setup.sh installs it)";
    std::vector<fs::path> Rtfs = test::CorpusRtfFiles({"rtf/rtfpipe"});
    if (Rtfs.empty()) GTEST_SKIP() << "../shared/corpus is absent";
    std::vector<std::string> Books;
    for (const fs::path& P : Rtfs) {
        TDoc Doc(true);
        if (!test::LoadRtfFromMemory(Doc, test::ReadFileBytes(P))) continue;
        const std::string File = (Dir / (P.stem().string() + ".epub")).string();
        ExportEbook(Doc, File, Meta(P.stem().string(), "Corpus Writer"), {});
        Books.push_back(File);
    }
    // A generated document: headings, notes, links, symbols, page breaks inside paragraphs.
    std::string Body;
    for (int I = 0; I < 30; ++I)
        Body += "{\\pard\\s1 Heading " + std::to_string(I) +
                "\\par}{\\pard\\s2 Sub\\par}"
                "{\\pard text{\\super\\chftn{\\footnote\\pard{\\super\\chftn} note}} "
                "{\\field{\\*\\fldinst HYPERLINK \"http://x.org/?a=1&b=2\"}{\\fldrslt link}} "
                "{\\f1 \\'b7} more\\page after\\par}";
    auto Doc = Load(Body);
    Books.push_back((Dir / "generated.epub").string());
    ExportEbook(*Doc, Books.back(), Meta("Generated", "A B"), {});
    ASSERT_GT(Books.size(), 10u);
    // One virtual machine checks them all; it prints only errors and the failed books.
    std::string Command = "java -cp " + Jar + " " MV_SOURCE_DIR "/tests/formats/epub/EpubCheckAll.java";
    for (const std::string& B : Books)
        Command += " '" + B + "'";
    const std::string Out = test::RunCommand(Command + " 2>&1");
    if (Out.find("Could not find or load main class") != std::string::npos ||
        Out.find("source launcher") != std::string::npos)
        GTEST_SKIP() << "this Java runtime cannot run the checker's launcher: " << Out;
    EXPECT_EQ(Out.find("FAILED"), std::string::npos) << Out;
    EXPECT_EQ(Out.find("ERROR"), std::string::npos) << Out;
}

} // namespace
} // namespace mv
