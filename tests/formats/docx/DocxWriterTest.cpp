// The DOCX writer: the parts and elements small documents are written with (parsed back with
// the package XML engine), the packages checked by Python's zipfile, unzip, python-docx and the
// office suite's text export, and documents read back through the DOCX reader once there is one.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/Hooks.h"
#include "files/LoadDocument.h"
#include "files/LoadState.h"
#include "files/SaveToFile.h"
#include "files/UnpackedZip.h"
#include "formats/docx/DocxWriter.h"
#include "formats/package/XML.h"
#include "foundation/Files.h"
#include "foundation/Memory.h"
#include "foundation/Styles.h"
#include "platform/base/Encoding.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Picture.h"
#include "tests/support/DescribeDoc.h"
#include "tests/support/SaveToMemory.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipFixtures.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

bool LoadBytes(TDoc& Doc, const std::string& Bytes, int32_t Format) {
    TDocOpeningOptions O;
    O.Source = 1;
    O.Format = Format;
    O.Buffer = reinterpret_cast<const uint8_t*>(Bytes.data());
    O.Size = int32_t(Bytes.size());
    DocFiles(Doc).NoQuestions = true;
    return LoadDocument(Doc, O);
}

// The document (or Range of it) written in Format into memory.
std::string WriteBytes(TDoc& Doc, int32_t Format, const TDocRange* Range = nullptr) {
    return mv::test::SaveToMemory(Doc, Format, Range);
}

// The document (or Range of it) written as DOCX into memory.
std::string WriteDocxBytes(TDoc& Doc, const TDocRange* Range = nullptr) {
    return WriteBytes(Doc, dfmtDocx, Range);
}

// The parts of a written package, by name.
std::map<std::string, std::string> Unpack(const std::string& Bytes) {
    TUnpackedZip Zip(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()),
        "/pkg/");
    std::map<std::string, std::string> Parts;
    for (int32_t I = 0; I < Zip.Count(); ++I) {
        std::vector<uint8_t> Data;
        EXPECT_TRUE(Zip.ExtractToMemory(Zip.Name(I), Data, 1 << 26)) << Zip.Name(I);
        Parts[Zip.Name(I).substr(5)] = std::string(Data.begin(), Data.end());
    }
    return Parts;
}

// A parsed part; its elements are walked by name.
struct TParsed {
    TXMLContext Context;
    std::unique_ptr<TXML> Root;
    explicit TParsed(const std::string& Markup) : Root(ParseXML(Context, Markup)) {}
    const TXML& operator*() const { return Root ? *Root : EmptyXML(); }
};

std::string Attr(const TXML& E, const std::string& Name) {
    WideString V;
    return E.GetAttr(Name, V) ? platform::WideToUtf8(V) : std::string("<none>");
}

// Every element named Name below E, in document order.
void FindAll(const TXML& E, const std::string& Name, std::vector<const TXML*>& Out) {
    for (const auto& C : E.Children()) {
        if (C->Name == Name) Out.push_back(C.get());
        FindAll(*C, Name, Out);
    }
}
std::vector<const TXML*> FindAll(const TXML& E, const std::string& Name) {
    std::vector<const TXML*> Out;
    FindAll(E, Name, Out);
    return Out;
}

// The names of E's children, joined by blanks.
std::string ChildNames(const TXML& E) {
    std::string Out;
    for (const auto& C : E.Children())
        Out += (Out.empty() ? "" : " ") + C->Name;
    return Out;
}

// The text of a paragraph as python-docx gives it: w:t text, tabs and breaks.
std::string ParText(const TXML& P) {
    std::string Out;
    for (const auto& R : P.Children()) {
        if (R->Name != "w:r") continue;
        for (const auto& C : R->Children()) {
            if (C->Name == "w:t") Out += platform::WideToUtf8(C->Text);
            if (C->Name == "w:tab") Out += '\t';
            if (C->Name == "w:br") Out += '\n';
        }
    }
    return Out;
}

// The text of the document's body paragraphs as a reader of the written package gets it.
// Plain (when given) tells the paragraphs without fields, whose text every reader shows alike.
std::vector<std::string> ExpectedParagraphs(TDoc& Doc, std::vector<bool>* Plain = nullptr) {
    TDocRange R;
    Doc.GetMainTextRange(R);
    std::vector<std::string> Out;
    for (int32_t P = R.From.Par; P <= R.To.Par && P < Doc.ParCount(); ++P) {
        const TPar& Par = Doc.Par(P);
        const std::span<const uint8_t> Text = Par.Text.Bytes();
        WideString W;
        bool HasField = false;
        int32_t Font = DefaultCharFormat.Font;
        for (int32_t Pos = 0; Pos < int32_t(Text.size());) {
            const TTextItem Item = TextItemAt(Text, Pos);
            if (Item.Code == TTextItem::Plain) {
                W += platform::MultiByteToWide(
                    FontCodePage(Font),
                    std::string_view(reinterpret_cast<const char*>(Text.data()) + Pos,
                                     size_t(Item.Len)));
            } else if (Item.Code == cfFont) {
                Font = Item.Value;
            } else if (Item.Code == rcUnicodeChar) {
                W += char16_t(Item.Value & 0xFFFF);
            } else if (Item.Code == rcFieldStart) {
                HasField = true;
            } else if (Item.Code == rcSpecialChar) {
                switch (Item.Value) {
                case scTab:
                    W += u'\t';
                    break;
                case scLineBreak:
                case scPageBreak:
                case scColumnBreak:
                    W += u'\n';
                    break;
                case scNonBreakingSpace:
                    W += u'\u00A0';
                    break;
                case scEmDash:
                    W += u'\u2014';
                    break;
                case scEnDash:
                    W += u'\u2013';
                    break;
                case scEnSpace:
                    W += u'\u2002';
                    break;
                case scEmSpace:
                    W += u'\u2003';
                    break;
                case scQuarterEmSpace:
                    W += u'\u2005';
                    break;
                default:
                    break;
                }
            }
            Pos += std::max<int32_t>(Item.Len, 1);
        }
        // Characters XML cannot carry are left out by the writer.
        WideString Clean;
        for (const char16_t C : W)
            if (C >= 0x20 || C == u'\t' || C == u'\n') Clean += C;
        Out.push_back(platform::WideToUtf8(Clean));
        if (Plain) Plain->push_back(!HasField);
    }
    return Out;
}

class DocxWriterTest : public ::testing::Test {
protected:
    TWindowlessRoot Root;

    // RTF read, then written as DOCX: the parts.
    std::map<std::string, std::string> RoundWrite(const std::string& Rtf) {
        TDoc Doc(true);
        EXPECT_TRUE(LoadBytes(Doc, Rtf, dfmtRtf));
        return Unpack(WriteDocxBytes(Doc));
    }
};

// What a DOCX file states is written back as it stood: a picture whose extent is no whole
// percent of its pixels keeps that extent and its aspect lock, a 24-bit PNG of two colours is
// kept (and written) in fewer bits, and a style's clearing of its base's tab stop is not
// cleared again in its paragraphs. Written again after reopening, every part is the same.
TEST_F(DocxWriterTest, AFileReadIsWrittenAsItStood) {
    platform::TBitmap Bitmap;
    Bitmap.SetPixelFormat(platform::TPixelFormat::pf24bit);
    Bitmap.SetSize(67, 67);
    for (int32_t Y = 0; Y < 67; ++Y)
        for (int32_t X = 0; X < 67; ++X)
            Bitmap.SetPixel(X, Y, X < Y ? 0x0000FF : 0xFFFFFF);
    const std::vector<uint8_t> Png = platform::TPicture::SaveToBytes(Bitmap, "png");
    ASSERT_FALSE(Png.empty());
    ASSERT_EQ(Png[24], 8) << "the fixture's PNG has 8 bits a channel";
    const std::string W = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const std::string Rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // 1001 x 997 twips for 67 x 67 pixels (1005 twips at the screen's 96 pixels an inch).
    const std::string Drawing =
        "<w:r><w:drawing><wp:inline><wp:extent cx=\"635635\" cy=\"633095\"/>"
        "<a:graphic><a:graphicData><pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"\"/>"
        "<pic:cNvPicPr><a:picLocks noChangeAspect=\"0\"/></pic:cNvPicPr></pic:nvPicPr>"
        "<pic:blipFill><a:blip r:embed=\"rIdP\"/></pic:blipFill></pic:pic></a:graphicData>"
        "</a:graphic></wp:inline></w:drawing></w:r>";
    // A PNG with a transparent colour (a "tRNS" chunk after the header): kept as it is.
    std::vector<uint8_t> Clear = Png;
    {
        const uint8_t Chunk[] = {0, 0, 0, 6, 't', 'R', 'N', 'S', 0, 0xFF, 0, 0xFF, 0, 0xFF};
        const uLong Crc = crc32(crc32(0, nullptr, 0), Chunk + 4, 10);
        std::vector<uint8_t> T(Chunk, Chunk + sizeof Chunk);
        for (int Shift : {24, 16, 8, 0})
            T.push_back(uint8_t(Crc >> Shift));
        Clear.insert(Clear.begin() + 33, T.begin(), T.end());
    }
    std::string Transparent = Drawing;
    Transparent.replace(Transparent.find("rIdP"), 4, "rIdT");
    const std::string Document =
        "<w:document " + W + " xmlns:r=\"" + Rel + "\" xmlns:wp=\"http://schemas.openxmlformats."
        "org/drawingml/2006/wordprocessingDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/"
        "drawingml/2006/main\" xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/"
        "picture\"><w:body><w:p><w:pPr><w:pStyle w:val=\"Derived\"/><w:tabs><w:tab "
        "w:val=\"clear\" w:pos=\"2000\"/><w:tab w:val=\"clear\" w:pos=\"3000\"/></w:tabs>"
        "</w:pPr><w:r><w:t>a</w:t></w:r>" +
        Drawing + Transparent + "</w:p></w:body></w:document>";
    const std::string Styles =
        "<w:styles " + W + "><w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name "
        "w:val=\"Normal\"/><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"1000\"/></w:tabs></w:pPr>"
        "</w:style><w:style w:type=\"paragraph\" w:styleId=\"Derived\"><w:name w:val=\"Derived\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:pPr><w:tabs><w:tab w:val=\"clear\" w:pos=\"1000\"/>"
        "<w:tab w:val=\"left\" w:pos=\"2000\"/><w:tab w:val=\"bar\" w:pos=\"3000\"/></w:tabs>"
        "</w:pPr></w:style></w:styles>";
    const std::string Type = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    const std::string Package = test::RawZip(
        {{"[Content_Types].xml",
          "<Types><Default Extension=\"png\" ContentType=\"image/png\"/><Override "
          "PartName=\"/word/document.xml\" ContentType=\"" + Type + "document.main+xml\"/>"
          "<Override PartName=\"/word/styles.xml\" ContentType=\"" + Type + "styles+xml\"/></Types>",
          true},
         {"_rels/.rels",
          "<Relationships><Relationship Id=\"r1\" Type=\"" + Rel + "/officeDocument\" "
          "Target=\"word/document.xml\"/></Relationships>", true},
         {"word/_rels/document.xml.rels",
          "<Relationships><Relationship Id=\"rIdP\" Type=\"" + Rel + "/image\" "
          "Target=\"media/p.png\"/><Relationship Id=\"rIdT\" Type=\"" + Rel + "/image\" "
          "Target=\"media/t.png\"/><Relationship Id=\"rIdS\" Type=\"" + Rel + "/styles\" "
          "Target=\"styles.xml\"/></Relationships>", true},
         {"word/document.xml", Document, true},
         {"word/styles.xml", Styles, true},
         {"word/media/p.png", std::string(Png.begin(), Png.end()), false},
         {"word/media/t.png", std::string(Clear.begin(), Clear.end()), false}});
    TDoc Source(true);
    ASSERT_TRUE(LoadBytes(Source, Package, dfmtDocx));
    const std::string First = WriteDocxBytes(Source);
    const auto Parts = Unpack(First);
    const std::string& Body = Parts.at("word/document.xml");
    EXPECT_NE(Body.find("<wp:extent cx=\"635635\" cy=\"633095\"/>"), std::string::npos) << Body;
    EXPECT_NE(Body.find("noChangeAspect=\"0\""), std::string::npos) << Body;
    EXPECT_NE(Body.find("<w:tabs><w:tab w:val=\"clear\" w:pos=\"2000\"/><w:tab "
                        "w:val=\"clear\" w:pos=\"3000\"/></w:tabs>"),
              std::string::npos)
        << Body;
    std::vector<std::string> Media;
    for (const auto& [Name, Bytes] : Parts)
        if (Name.rfind("word/media/", 0) == 0) Media.push_back(Bytes);
    ASSERT_EQ(Media.size(), 2u);
    EXPECT_LT(uint8_t(Media[0].at(24)), 8) << "two colours in fewer bits a pixel";
    EXPECT_EQ(Media[1], std::string(Clear.begin(), Clear.end())) << "transparency kept";

    TDoc Reopened(true);
    ASSERT_TRUE(LoadBytes(Reopened, First, dfmtDocx));
    EXPECT_EQ(Unpack(WriteDocxBytes(Reopened)), Parts);
}

TEST(DocxStyleIdsTest, IdsFromNames) {
    // Ids are given from the last name to the first, so the later of two equal ids keeps it.
    EXPECT_EQ(MakeDocxStyleIds({"Normal", "Heading 1", "Footnote Reference"}),
              (std::vector<std::string>{"Normal", "Heading1", "FootnoteReference"}));
    EXPECT_EQ(MakeDocxStyleIds({"Heading 1", "Heading-1", "***", "heading1"}),
              (std::vector<std::string>{"Style2", "Style1", "Style0", "heading1"}));
    EXPECT_EQ(MakeDocxStyleIds({"Style0", "\xe9t\xe9", "--"}),
              (std::vector<std::string>{"Style1", "t", "Style0"}));
}

// A plain document: the parts, content types and relationships, and nothing for lists or
// notes it does not have.
TEST_F(DocxWriterTest, PackageOfAPlainDocument) {
    const auto Parts = RoundWrite(
        R"({\rtf1\ansi{\info{\author Ann}{\operator Ann}{\title T&<x>}{\creatim\yr2020\mo1\dy2\hr3\min4}}one\par two\par})");
    std::vector<std::string> Names;
    for (const auto& [Name, Data] : Parts)
        Names.push_back(Name);
    EXPECT_EQ(Names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                               "docProps/app.xml", "docProps/core.xml",
                                               "word/_rels/document.xml.rels", "word/document.xml",
                                               "word/settings.xml", "word/styles.xml"}));
    for (const auto& [Name, Data] : Parts)
        EXPECT_EQ(Data.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<", 0),
                  0u)
            << Name;

    TParsed Types(Parts.at("[Content_Types].xml"));
    EXPECT_EQ(ChildNames(*Types), "Default Default Override Override Override Override Override");
    std::vector<std::string> Overrides;
    for (const TXML* O : FindAll(*Types, "Override"))
        Overrides.push_back(Attr(*O, "PartName"));
    EXPECT_EQ(Overrides, (std::vector<std::string>{"/word/document.xml", "/word/settings.xml",
                                                   "/docProps/core.xml", "/docProps/app.xml",
                                                   "/word/styles.xml"}));

    TParsed Rels(Parts.at("_rels/.rels"));
    ASSERT_EQ((*Rels).Count(), 3);
    EXPECT_EQ(Attr((*Rels).Child(0), "Id"), "rId1");
    EXPECT_EQ(Attr((*Rels).Child(0), "Target"), "word/document.xml");
    TParsed MainRels(Parts.at("word/_rels/document.xml.rels"));
    ASSERT_EQ((*MainRels).Count(), 2);
    EXPECT_EQ(Attr((*MainRels).Child(0), "Id"), "rId0");
    EXPECT_EQ(Attr((*MainRels).Child(0), "Target"), "settings.xml");
    EXPECT_EQ(Attr((*MainRels).Child(1), "Target"), "styles.xml");

    // The same author and last author: no lastModifiedBy.
    TParsed Core(Parts.at("docProps/core.xml"));
    EXPECT_EQ(ChildNames(*Core), "dc:creator dcterms:created dc:title");
    EXPECT_EQ(platform::WideToUtf8((*Core).FindChild("dc:title").Text), "T&<x>");
    TParsed App(Parts.at("docProps/app.xml"));
    EXPECT_EQ(platform::WideToUtf8((*App).FindChild("Application").Text),
              "Mervolin Word Processor");
    EXPECT_TRUE((*App).FindChild("zvk:appVersion").IsComment);

    TParsed Settings(Parts.at("word/settings.xml"));
    EXPECT_TRUE((*Settings).FindChild("w:footnotePr").Name.empty());
    TParsed Doc(Parts.at("word/document.xml"));
    const TXML& Body = (*Doc).FindChild("w:body");
    EXPECT_EQ(ChildNames(Body), "w:p w:p w:sectPr");
    EXPECT_EQ(ParText(Body.Child(0)), "one");
    EXPECT_EQ(ParText(Body.Child(1)), "two");
}

// Runs: format changes without text leave no empty run; a bookmark splits the run; special
// characters; text in a Greek font comes out as Greek characters.
TEST_F(DocxWriterTest, RunsAndSpecialCharacters) {
    const auto Parts = RoundWrite(
        R"({\rtf1\ansi{\fonttbl{\f0 Times New Roman;}{\f1\fcharset161 Arial Greek;}})"
        R"({\stylesheet{\f0\fs24 Normal;}}a\b\i0\b0 b{\*\bkmkstart mk}c{\*\bkmkend mk}\b d\b0\par )"
        R"(x\tab y\line z\~w\emdash\endash\_\-{\f1 \'e1\'e2}\u8364?\par})");
    TParsed Doc(Parts.at("word/document.xml"));
    const TXML& Body = (*Doc).FindChild("w:body");
    const TXML& First = Body.Child(0);
    EXPECT_EQ(ChildNames(First), "w:r w:bookmarkStart w:r w:bookmarkEnd w:r");
    EXPECT_EQ(ParText(First.Child(0)), "");
    EXPECT_EQ(ParText(First), "abcd");
    EXPECT_EQ(platform::WideToUtf8(First.Child(0).FindChild("w:t").Text), "ab");
    const TXML& Start = First.Child(1);
    EXPECT_EQ(Attr(Start, "w:name"), "mk");
    EXPECT_EQ(Attr(Start, "w:id"), Attr(First.Child(3), "w:id"));
    EXPECT_FALSE(First.Child(4).FindChild("w:rPr").FindChild("w:b").Name.empty());
    for (const auto& C : First.Children())
        if (C->Name == "w:r") {
            EXPECT_GT(C->Count(), 0);
        }

    const TXML& Second = Body.Child(1);
    EXPECT_EQ(ParText(Second), "x\ty\nz\u00A0w\u2014\u2013\u03B1\u03B2\u20AC");
    EXPECT_EQ(FindAll(Second, "w:noBreakHyphen").size(), 1u);
    EXPECT_EQ(FindAll(Second, "w:softHyphen").size(), 1u);
    EXPECT_EQ(Attr(*FindAll(Second, "w:br")[0], "w:type"), "textWrapping");
}

// Face names stored in their font's code page (Cyrillic, Western accented) come out as the
// same letters in UTF-8.
TEST_F(DocxWriterTest, FontNamesInTheirCodePageBecomeUtf8) {
    struct TCase {
        const char* Entry;
        const char* Name;
    } Cases[] = {
        {"\\fcharset204 \\'d8\\'f0\\'e8\\'f4\\'f2", "\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82"},
        {"\\fcharset0 Caf\\'e9 Sans", "Caf\xC3\xA9 Sans"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Parts =
            RoundWrite(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1") +
                       C.Entry + ";}}a{\\f1 b}\\par}");
        const std::string& Xml = Parts.at("word/document.xml");
        EXPECT_EQ(platform::WideToUtf8(platform::Utf8ToWide(Xml)), Xml);
        TParsed Doc(Xml);
        std::vector<std::string> Names;
        for (const TXML* F : FindAll(*Doc, "w:rFonts"))
            Names.push_back(Attr(*F, "w:ascii") + "|" + Attr(*F, "w:hAnsi"));
        EXPECT_EQ(std::count(Names.begin(), Names.end(), std::string(C.Name) + "|" + C.Name), 1)
            << ::testing::PrintToString(Names);
    }
}

// A document written, read back and written again: font names in any script stay whole
// (a Chinese name read through the Western code page became "??"), runs whose formats differ
// only in a font's character set stay one run, and a language the file cannot name is left
// out, so the second package's body is the first one's.
TEST_F(DocxWriterTest, ReadBackAndWrittenAgainTheBodyStays) {
    const std::string Rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
        "{\\f2\\fcharset0 Arial;}{\\f3\\fcharset238 Arial;}}"
        "{\\f1\\'cb\\'ce\\'cc\\'e5 - ab}{\\f2 Sunkve}{\\f3\\'9e}{\\f2 imio}"
        "{\\lang255 x}{\\lang1025 y}\\par}";
    const std::string First = [&] {
        TDoc Doc(true);
        EXPECT_TRUE(LoadBytes(Doc, Rtf, dfmtRtf));
        return WriteDocxBytes(Doc);
    }();
    TDoc Again(true);
    ASSERT_TRUE(LoadBytes(Again, First, dfmtDocx));
    const std::string Body = Unpack(First).at("word/document.xml");
    EXPECT_EQ(Unpack(WriteDocxBytes(Again)).at("word/document.xml"), Body);
    EXPECT_NE(Body.find("w:ascii=\"\xE5\xAE\x8B\xE4\xBD\x93\""), std::string::npos) << Body;
    EXPECT_NE(Body.find("Sunkve\xC5\xBEimio"), std::string::npos) << Body;
    EXPECT_EQ(Body.find("w:val=\"255\""), std::string::npos) << Body;
    EXPECT_NE(Body.find("w:val=\"ar-SA\""), std::string::npos) << "the first language id" << Body;
}

// Fields: begin, the code with a blank on each side, separate, the result and end, also when
// the field ends in a later paragraph.
TEST_F(DocxWriterTest, Fields) {
    const auto Parts = RoundWrite(R"({\rtf1\ansi A{\field{\*\fldinst{ PAGE }}{\fldrslt{7}}}B\par)"
                                  R"({\field{\*\fldinst{ TOC \\o }}{\fldrslt{one\par two}}}\par})");
    TParsed Doc(Parts.at("word/document.xml"));
    const TXML& Body = (*Doc).FindChild("w:body");
    const auto Chars = FindAll(Body.Child(0), "w:fldChar");
    ASSERT_EQ(Chars.size(), 3u);
    EXPECT_EQ(Attr(*Chars[0], "w:fldCharType"), "begin");
    EXPECT_EQ(Attr(*Chars[1], "w:fldCharType"), "separate");
    EXPECT_EQ(Attr(*Chars[2], "w:fldCharType"), "end");
    EXPECT_EQ(platform::WideToUtf8(FindAll(Body.Child(0), "w:instrText")[0]->Text), " PAGE ");
    EXPECT_EQ(ParText(Body.Child(0)), "A7B");
    // The field over two paragraphs.
    EXPECT_EQ(FindAll(Body.Child(1), "w:fldChar").size(), 2u);
    const auto Later = FindAll(Body.Child(2), "w:fldChar");
    ASSERT_EQ(Later.size(), 1u);
    EXPECT_EQ(Attr(*Later[0], "w:fldCharType"), "end");
}

// Notes: the notes part with its separators and the note, the reference, the settings, the
// temporary reference style (gone from the document afterwards).
TEST_F(DocxWriterTest, Footnotes) {
    TDoc D(true);
    ASSERT_TRUE(LoadBytes(
        D, R"({\rtf1\ansi text{\super\chftn{\footnote\pard\plain{\super\chftn} note}} more\par})",
        dfmtRtf));
    const int32_t Styles = D.Styles->Count();
    const auto Parts = Unpack(WriteDocxBytes(D));
    EXPECT_EQ(D.Styles->Count(), Styles);
    ASSERT_TRUE(Parts.count("word/footnotes.xml"));
    EXPECT_FALSE(Parts.count("word/endnotes.xml"));
    TParsed Notes(Parts.at("word/footnotes.xml"));
    ASSERT_EQ((*Notes).Count(), 3);
    EXPECT_EQ(Attr((*Notes).Child(0), "w:type"), "separator");
    EXPECT_EQ(Attr((*Notes).Child(0), "w:id"), "0");
    EXPECT_EQ(Attr((*Notes).Child(1), "w:type"), "continuationSeparator");
    EXPECT_EQ(Attr((*Notes).Child(2), "w:id"), "2");
    EXPECT_EQ(FindAll((*Notes).Child(2), "w:footnoteRef").size(), 1u);
    EXPECT_EQ(ParText((*Notes).Child(2).Child(0)), " note");

    TParsed Doc(Parts.at("word/document.xml"));
    const auto Refs = FindAll(*Doc, "w:footnoteReference");
    ASSERT_EQ(Refs.size(), 1u);
    EXPECT_EQ(Attr(*Refs[0], "w:id"), "2");
    EXPECT_EQ(Attr(*Refs[0], "w:customMarkFollows"), "<none>");
    EXPECT_EQ(ParText((*Doc).FindChild("w:body").Child(0)), "text more");

    TParsed Settings(Parts.at("word/settings.xml"));
    EXPECT_EQ(FindAll((*Settings).FindChild("w:footnotePr"), "w:footnote").size(), 2u);
    TParsed StylesPart(Parts.at("word/styles.xml"));
    const TXML& Ref = (*StylesPart).FindChildByAttr("w:style", "w:styleId", u"FootnoteReference");
    EXPECT_EQ(Attr(Ref, "w:type"), "character");
    TParsed Rels(Parts.at("word/_rels/document.xml.rels"));
    EXPECT_FALSE((*Rels).FindChildByAttr("Relationship", "Target", u"footnotes.xml").Name.empty());
}

// The words of every story of a document (body, notes, headers), sorted.
std::vector<std::string> WordsOfEveryStory(TDoc& Doc) {
    std::vector<std::string> Words;
    for (int32_t I = 0; I < Doc.ParCount(); ++I) {
        TPar& P = Doc.Par(I);
        P.BuildWideText();
        std::string Word;
        for (const char16_t C : P.WideText()) {
            if (C > u' ') {
                Word += platform::WideToUtf8(std::u16string_view(&C, 1));
                continue;
            }
            if (!Word.empty()) Words.push_back(Word);
            Word.clear();
        }
        if (!Word.empty()) Words.push_back(Word);
    }
    std::sort(Words.begin(), Words.end());
    return Words;
}

// Note references side by side (a footnote's and an endnote's, automatic or custom marks, in
// either order) keep every note's text through every writer, also when the document comes
// from a DOCX or Word file, whose readers end one reference where the next starts.
TEST_F(DocxWriterTest, NotesSideBySideSurviveEveryWriter) {
    const char* Sources[] = {
        R"({\rtf1\ansi a{\super\chftn}{\footnote\pard{\super\chftn} fone}{\super\chftn})"
        R"({\footnote\ftnalt\pard{\super\chftn} eone} b\par})",
        R"({\rtf1\ansi a{\super\chftn}{\footnote\ftnalt\pard{\super\chftn} etwo}{\super\chftn})"
        R"({\footnote\pard{\super\chftn} ftwo} b\par})",
        R"({\rtf1\ansi a{\super *}{\footnote\pard{\super *} fthree}{\super\chftn})"
        R"({\footnote\ftnalt\pard{\super\chftn} ethree} b\par})",
        R"({\rtf1\ansi a{\super\chftn}{\footnote\pard{\super\chftn} ffour}{\super\u8224?})"
        R"({\footnote\ftnalt\pard{\super\u8224?} efour} b\par})",
    };
    const int32_t Formats[] = {dfmtRtf, dfmtWord97, dfmtDocx};
    for (const char* Rtf : Sources) {
        TDoc Source(true);
        ASSERT_TRUE(LoadBytes(Source, Rtf, dfmtRtf));
        const std::vector<std::string> Expected = WordsOfEveryStory(Source);
        for (const int32_t First : Formats) {
            for (const int32_t Second : Formats) {
                SCOPED_TRACE(std::string(Rtf) + " as " + std::to_string(First) + " then " +
                             std::to_string(Second));
                TDoc Read(true);
                ASSERT_TRUE(LoadBytes(Read, WriteBytes(Source, First), First));
                TDoc Again(true);
                ASSERT_TRUE(LoadBytes(Again, WriteBytes(Read, Second), Second));
                EXPECT_EQ(WordsOfEveryStory(Again), Expected);
            }
        }
    }
}

// Lists: the numbering part and the paragraphs' numbering; styles with their based-on and
// next styles.
TEST_F(DocxWriterTest, ListsAndStyles) {
    const auto Parts =
        RoundWrite(R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1\b\sbasedon0\snext0 Heading 1;}})"
                   R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\levelstartat3)"
                   R"({\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid7}})"
                   R"({\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}})"
                   R"({\pard\s1 Title\par}\pard\ls1\ilvl0 one\par\pard\ls1 two\par})");
    ASSERT_TRUE(Parts.count("word/numbering.xml"));
    TParsed N(Parts.at("word/numbering.xml"));
    const TXML& Abstract = (*N).FindChild("w:abstractNum");
    EXPECT_EQ(Attr(Abstract, "w:abstractNumId"), "1");
    const TXML& Lvl = Abstract.FindChild("w:lvl");
    EXPECT_EQ(Attr(Lvl.FindChild("w:start"), "w:val"), "3");
    EXPECT_EQ(Attr(Lvl.FindChild("w:lvlText"), "w:val"), "%1.");
    EXPECT_EQ(Attr((*N).FindChild("w:num"), "w:numId"), "1");
    EXPECT_EQ(Attr((*N).FindChild("w:num").FindChild("w:abstractNumId"), "w:val"), "1");

    TParsed Doc(Parts.at("word/document.xml"));
    const TXML& Body = (*Doc).FindChild("w:body");
    EXPECT_EQ(Attr(Body.Child(0).FindChild("w:pPr").FindChild("w:pStyle"), "w:val"), "Heading1");
    EXPECT_EQ(
        Attr(Body.Child(1).FindChild("w:pPr").FindChild("w:numPr").FindChild("w:numId"), "w:val"),
        "1");

    TParsed Styles(Parts.at("word/styles.xml"));
    EXPECT_FALSE((*Styles).FindChild("w:docDefaults").FindChild("w:rPrDefault").Name.empty());
    const TXML& Normal = (*Styles).FindChildByAttr("w:style", "w:styleId", u"Normal");
    EXPECT_EQ(Attr(Normal, "w:default"), "1");
    const TXML& H1 = (*Styles).FindChildByAttr("w:style", "w:styleId", u"Heading1");
    EXPECT_EQ(Attr(H1.FindChild("w:basedOn"), "w:val"), "Normal");
    EXPECT_EQ(Attr(H1.FindChild("w:next"), "w:val"), "Normal");
    EXPECT_FALSE(H1.FindChild("w:rPr").FindChild("w:b").Name.empty());
}

// Sections: the first section's properties end its last paragraph, the last section's end
// the body; headers and footers become parts, an empty area is left out in the first
// section only.
TEST_F(DocxWriterTest, SectionsHeadersAndFooters) {
    const auto Parts = RoundWrite(
        R"({\rtf1\ansi\paperw12000{\header\pard\plain head\par}{\footer\pard\plain foot\par})"
        R"(one\sect\sectd\sbknone\pgwsxn15000{\header\pard\plain\par} two\par})");
    TParsed Doc(Parts.at("word/document.xml"));
    const TXML& Body = (*Doc).FindChild("w:body");
    ASSERT_EQ(ChildNames(Body), "w:p w:p w:sectPr");
    const TXML& First = Body.Child(0).FindChild("w:pPr").FindChild("w:sectPr");
    ASSERT_FALSE(First.Name.empty());
    EXPECT_EQ(Attr(First.FindChild("w:pgSz"), "w:w"), "12000");
    EXPECT_EQ(FindAll(First, "w:headerReference").size(), 1u);
    EXPECT_EQ(FindAll(First, "w:footerReference").size(), 1u);
    const TXML& Last = Body.Child(2);
    EXPECT_EQ(Attr(Last.FindChild("w:pgSz"), "w:w"), "15000");
    EXPECT_EQ(Attr(Last.FindChild("w:type"), "w:val"), "continuous");
    const auto LastHeaders = FindAll(Last, "w:headerReference");
    ASSERT_EQ(LastHeaders.size(), 1u);
    EXPECT_EQ(Attr(*LastHeaders[0], "w:type"), "default");

    TParsed Rels(Parts.at("word/_rels/document.xml.rels"));
    const TXML& HeadRel = (*Rels).FindChildByAttr(
        "Relationship", "Id",
        platform::Utf8ToWide(Attr(*FindAll(First, "w:headerReference")[0], "r:id")));
    EXPECT_EQ(Attr(HeadRel, "Target"), "header1.xml");
    TParsed Head(Parts.at("word/header1.xml"));
    EXPECT_EQ((*Head).Name, "w:hdr");
    EXPECT_EQ(ParText((*Head).Child(0)), "head");
    TParsed Empty(Parts.at("word/header2.xml"));
    EXPECT_EQ(ChildNames(*Empty), "w:p");
    EXPECT_EQ(ParText((*Empty).Child(0)), "");
    TParsed Foot(Parts.at("word/footer1.xml"));
    EXPECT_EQ(ParText((*Foot).Child(0)), "foot");
}

std::string HexOf(const std::vector<uint8_t>& Bytes) {
    static const char Digits[] = "0123456789abcdef";
    std::string Out;
    for (const uint8_t B : Bytes) {
        Out += Digits[B >> 4];
        Out += Digits[B & 15];
    }
    return Out;
}

// Pictures: a JPEG keeps its bytes, a metafile becomes a PNG; each has its relationship, its
// content type and a drawing of the shown size.
TEST_F(DocxWriterTest, Pictures) {
    platform::TMetafileRecorder Recorder(48, 32);
    Recorder.FillRect(TRect{0, 0, 48, 32}, 0x0000FF);
    const std::vector<uint8_t> Emf = Recorder.Close()->Bits();
    const auto Parts =
        RoundWrite(R"({\rtf1\ansi a{\pict\jpegblip\picwgoal1440\pichgoal720 ffd8ffe0}b)"
                   R"({\pict\emfblip\picwgoal720\pichgoal480\picscalex50 )" +
                   HexOf(Emf) + R"(}\par})");
    ASSERT_TRUE(Parts.count("word/media/image1.jpeg"));
    EXPECT_EQ(Parts.at("word/media/image1.jpeg"), "\xff\xd8\xff\xe0");
    ASSERT_TRUE(Parts.count("word/media/image2.png"));
    EXPECT_EQ(Parts.at("word/media/image2.png").substr(0, 4), "\x89PNG");

    TParsed Types(Parts.at("[Content_Types].xml"));
    EXPECT_EQ(Attr((*Types).FindChildByAttr("Default", "Extension", u"jpeg"), "ContentType"),
              "image/jpeg");
    EXPECT_EQ(Attr((*Types).FindChildByAttr("Default", "Extension", u"png"), "ContentType"),
              "image/png");
    TParsed Doc(Parts.at("word/document.xml"));
    const auto Blips = FindAll(*Doc, "a:blip");
    ASSERT_EQ(Blips.size(), 2u);
    TParsed Rels(Parts.at("word/_rels/document.xml.rels"));
    const TXML& Rel = (*Rels).FindChildByAttr("Relationship", "Id",
                                              platform::Utf8ToWide(Attr(*Blips[0], "r:embed")));
    EXPECT_EQ(Attr(Rel, "Target"), "media/image1.jpeg");
    const auto Extents = FindAll(*Doc, "wp:extent");
    ASSERT_EQ(Extents.size(), 2u);
    EXPECT_EQ(Attr(*Extents[0], "cx"), "914400");
    EXPECT_EQ(Attr(*Extents[0], "cy"), "457200");
    EXPECT_EQ(Attr(*Extents[1], "cx"), "228600"); // 720 twips at 50 %
    EXPECT_EQ(Attr(*FindAll(*Doc, "a:picLocks")[0], "noChangeAspect"), "1");
    // Both non-visual properties of every drawing carry the id and name the format requires
    // of them (empty names): a checking reader refuses a drawing without them.
    for (const char* Name : {"wp:docPr", "pic:cNvPr"}) {
        const auto Props = FindAll(*Doc, Name);
        ASSERT_EQ(Props.size(), 2u) << Name;
        for (const TXML* P : Props) {
            EXPECT_NE(Attr(*P, "id"), "<none>") << Name;
            EXPECT_EQ(Attr(*P, "name"), "") << Name;
        }
    }
    EXPECT_EQ(ParText((*Doc).FindChild("w:body").Child(0)), "ab");
}

// A saved selection: from the middle of one paragraph to the middle of the next, without the
// footnote of a later paragraph: no notes part, settings or reference style for it, and no
// section properties for a section it does not reach the end of.
TEST_F(DocxWriterTest, SavedSelection) {
    TDoc D(true);
    ASSERT_TRUE(LoadBytes(D,
                          R"({\rtf1\ansi first words\par second words\par)"
                          R"(third{\super\chftn{\footnote\pard\plain{\super\chftn} n}}\par})",
                          dfmtRtf));
    TDocRange R;
    R.From = TDocPos{0, 6};
    R.To = TDocPos{1, 6};
    const auto Parts = Unpack(WriteDocxBytes(D, &R));
    EXPECT_FALSE(Parts.count("word/footnotes.xml"));
    TParsed Settings(Parts.at("word/settings.xml"));
    EXPECT_TRUE((*Settings).FindChild("w:footnotePr").Name.empty());
    TParsed Styles(Parts.at("word/styles.xml"));
    EXPECT_TRUE(
        (*Styles).FindChildByAttr("w:style", "w:styleId", u"FootnoteReference").Name.empty());
    TParsed Doc(Parts.at("word/document.xml"));
    const TXML& Body = (*Doc).FindChild("w:body");
    ASSERT_EQ(ChildNames(Body), "w:p w:p");
    EXPECT_EQ(ParText(Body.Child(0)), "words");
    EXPECT_EQ(ParText(Body.Child(1)), "second");
}

// A document without styles is written with a Normal style, which it does not keep.
TEST_F(DocxWriterTest, DocumentWithoutStyles) {
    TDoc D(true);
    ASSERT_TRUE(LoadBytes(D, R"({\rtf1\ansi a\par})", dfmtRtf));
    D.Styles->Styles.clear();
    const auto Parts = Unpack(WriteDocxBytes(D));
    EXPECT_EQ(D.Styles->Count(), 0);
    TParsed Styles(Parts.at("word/styles.xml"));
    const auto All = FindAll(*Styles, "w:style");
    ASSERT_EQ(All.size(), 1u);
    EXPECT_EQ(Attr(*All[0], "w:styleId"), "Normal");
    TParsed Doc(Parts.at("word/document.xml"));
    EXPECT_EQ(ParText((*Doc).FindChild("w:body").Child(0)), "a");
}

// A document saved twice writes the same parts.
TEST_F(DocxWriterTest, SavedTwiceGivesTheSameParts) {
    TDoc D(true);
    ASSERT_TRUE(LoadBytes(D,
                          R"({\rtf1\ansi{\header\pard\plain h\par}a{\*\bkmkstart b}x{\*\bkmkend b})"
                          R"({\super\chftn{\footnote\pard\plain{\super\chftn} n}}\par})",
                          dfmtRtf));
    auto A = Unpack(WriteDocxBytes(D));
    auto B = Unpack(WriteDocxBytes(D));
    // The modification time is the save's.
    A.erase("docProps/core.xml");
    B.erase("docProps/core.xml");
    EXPECT_EQ(A, B);
}

// Save, open the file saved, save again: the same parts (the modification time aside). Lists
// keep their numbers and bookmarks their ids from one save to the next.
TEST_F(DocxWriterTest, SavedOpenedAndSavedAgainGivesTheSameParts) {
    TDoc D(true);
    ASSERT_TRUE(LoadBytes(
        D,
        R"({\rtf1\ansi{\*\listtable{\list\listid10{\listlevel\levelnfc0{\leveltext\'02\'00.;})"
        R"({\levelnumbers\'01;}\fi-360\li720}}{\list\listid20{\listlevel\levelnfc23)"
        R"({\leveltext\'01\u8226?;}{\levelnumbers;}\fi-360\li1080}}})"
        R"({\*\listoverridetable{\listoverride\listid10\ls1}{\listoverride\listid20\ls2}})"
        R"(\pard\ls1 one{\*\bkmkstart first}x{\*\bkmkend first}\par\pard\ls2 dot\par)"
        R"(\pard\ls1 two{\*\bkmkstart second}y{\*\bkmkend second}\par)"
        R"(\pard a{\field{\*\fldinst{ PAGE }}{\fldrslt{1}}}{\*\bkmkstart third}z)"
        R"({\*\bkmkend third}\par})",
        dfmtRtf));
    auto First = Unpack(WriteDocxBytes(D));
    TDoc Reopened(true);
    ASSERT_TRUE(LoadBytes(Reopened, WriteDocxBytes(D), dfmtDocx));
    auto Second = Unpack(WriteDocxBytes(Reopened));
    First.erase("docProps/core.xml");
    Second.erase("docProps/core.xml");
    ASSERT_EQ(First.size(), Second.size());
    for (const auto& [Name, Part] : First)
        EXPECT_EQ(Second[Name], Part) << Name;
}

// A failed save reports failure, keeps the old file and leaves no temporary folder; the temporary
// reference styles are gone too.
TEST_F(DocxWriterTest, FailedSaveKeepsTheOldFile) {
    TDoc D(true);
    ASSERT_TRUE(
        LoadBytes(D, R"({\rtf1\ansi a{\super\chftn{\footnote\pard\plain n}}\par})", dfmtRtf));
    const int32_t Styles = D.Styles->Count();
    std::string Temp;
    GetTempFolder(Temp);
    const auto Entries = [&] {
        size_t N = 0;
        for (const auto& E : fs::directory_iterator(Temp)) {
            (void)E;
            ++N;
        }
        return N;
    };
    const size_t Before = Entries();
    // Writes to the file fail: the save fails, the old file stays.
    const fs::path Target = fs::path(test::ScratchRoot()) / "fail.docx";
    test::WriteFileBytes(Target, "old");
    D.FileName = Target.string();
    TFilesHooks H = FilesHooks();
    H.OutputWrite = [](int, const void*, size_t) -> long {
        errno = ENOSPC;
        return -1;
    };
    {
        TFilesHooksScope Scope(H);
        TDocSavingOptions O;
        O.Format = dfmtDocx;
        O.Flags = dsfCopy;
        D.GetMainTextRange(O.Range);
        DocFiles(D).MakingSafeCopy = true; // quiet: no message box
        EXPECT_NE(DocFiles(D).SaveToFile(O), 0);
        DocFiles(D).MakingSafeCopy = false;
    }
    EXPECT_EQ(test::ReadFileBytes(Target), "old");
    EXPECT_EQ(D.Styles->Count(), Styles);
    EXPECT_EQ(Entries(), Before);
}

// Save As with the DOCX filter chosen in the save dialog writes a DOCX package and the
// document takes the format.
TEST_F(DocxWriterTest, SaveAsThroughTheDialog) {
    struct THost : TSaveHost {
        std::string Target;
        bool SaveDialog(TSaveDialog& D) override {
            D.FileName = Target;
            D.Format = dfmtDocx;
            return true;
        }
    } Host;
    test::TempDir Dir;
    Host.Target = (Dir / "saved.docx").string();
    TFilesHooks H = FilesHooks();
    H.Save = &Host;
    TFilesHooksScope Scope(H);
    TDoc D(true);
    ASSERT_TRUE(LoadBytes(D, R"({\rtf1\ansi Saved {\b text}\par})", dfmtRtf));
    D.FileName = (Dir / "first.rtf").string();
    D.FormatCode = dfmtRtf;
    ASSERT_EQ(DocFiles(D).SaveAs(D.FileName, 1), 0);
    EXPECT_EQ(D.FormatCode, dfmtDocx);
    EXPECT_EQ(D.FileName, Host.Target);
    const auto Parts = Unpack(test::ReadFileBytes(Host.Target));
    ASSERT_TRUE(Parts.count("word/document.xml"));
    TParsed Doc(Parts.at("word/document.xml"));
    EXPECT_EQ(ParText((*Doc).FindChild("w:body").Child(0)), "Saved text");
}

// ---- Other programs read the written packages ------------------------------------------------

using test::RunCommand;

// The Python interpreter that has python-docx (Debian's package lives beside the system's
// interpreter); empty when none has it.
std::string PythonWithDocx() {
    for (const char* Python : {"/usr/bin/python3", "python3"})
        if (std::system(
                (std::string(Python) + " -c 'import docx, zipfile' >/dev/null 2>&1").c_str()) == 0)
            return Python;
    return {};
}

// Every RTF file of the corpus, written as DOCX: the archive passes Python's zipfile and
// unzip -t, python-docx reads every body paragraph with our text, and the office suite's
// text export holds the text of every paragraph.
TEST_F(DocxWriterTest, OtherProgramsReadCorpusDocuments) {
    MV_REQUIRE_CORPUS(Folder, "rtf/rtfpipe");
    test::TempDir Dir;
    const std::vector<fs::path> Files = test::CorpusRtfFiles({"rtf/rtfpipe"});
    std::map<std::string, std::vector<std::string>> Expected;
    std::map<std::string, std::vector<bool>> Plain;
    for (const fs::path& File : Files) {
        TDoc D(true);
        if (!LoadBytes(D, test::ReadFileBytes(File), dfmtRtf)) continue;
        const std::string Name = File.stem().string();
        const std::string Bytes = WriteDocxBytes(D);
        test::WriteFileBytes(Dir / (Name + ".docx"), Bytes);
        Expected[Name] = ExpectedParagraphs(D, &Plain[Name]);
        std::string Joined;
        for (const std::string& P : Expected[Name])
            Joined += P + "\x1e";
        test::WriteFileBytes(Dir / (Name + ".expected"), Joined);
    }
    ASSERT_GT(Expected.size(), 30u);

    if (std::system("command -v unzip >/dev/null 2>&1") != 0) {
        std::printf("unzip is not installed: the unzip -t check is skipped\n");
    } else {
        for (const auto& [Name, Paragraphs] : Expected) {
            const std::string Out =
                RunCommand("unzip -t '" + (Dir / (Name + ".docx")).string() + "' 2>&1");
            EXPECT_NE(Out.find("No errors detected"), std::string::npos) << Name << Out;
        }
    }

    const std::string Python = PythonWithDocx();
    if (Python.empty()) {
        std::printf("python3-docx is not installed: the python-docx check is skipped\n");
    } else {
        const std::string Script = R"(
import glob, os, sys, zipfile, docx
for path in sorted(glob.glob(os.path.join(sys.argv[1], '*.docx'))):
    name = os.path.basename(path)[:-5]
    z = zipfile.ZipFile(path)
    if z.testzip() is not None:
        print('BADZIP', name); continue
    want = open(path[:-5] + '.expected', encoding='utf-8').read().split('\x1e')[:-1]
    got = [p.text for p in docx.Document(path).paragraphs]
    if got != want:
        i = next((k for k in range(min(len(got), len(want))) if got[k] != want[k]), min(len(got), len(want)))
        print('DIFF', name, len(got), len(want), i, repr(got[i] if i < len(got) else None), repr(want[i] if i < len(want) else None))
    else:
        print('OK', name)
)";
        test::WriteFileBytes(Dir / "check.py", Script);
        const std::string Out = RunCommand(Python + " '" + (Dir / "check.py").string() + "' '" +
                                           Dir.path().string() + "' 2>&1");
        size_t Ok = 0;
        for (size_t P = Out.find("OK "); P != std::string::npos; P = Out.find("OK ", P + 1))
            ++Ok;
        EXPECT_EQ(Ok, Expected.size()) << Out;
    }

    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        std::printf("soffice is not installed: the office suite check is skipped\n");
        return;
    }
    const fs::path Txt = Dir / "txt";
    fs::create_directories(Txt);
    std::string Command =
        "cd '" + Dir.path().string() + "' && soffice -env:UserInstallation=file://" +
        (Dir / "profile").string() +
        " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir '" + Txt.string() + "'";
    for (const auto& [Name, Paragraphs] : Expected)
        Command += " '" + Name + ".docx'";
    RunCommand(Command + " >/dev/null 2>&1");
    for (const auto& [Name, Paragraphs] : Expected) {
        std::string Text = test::ReadFileBytes(Txt / (Name + ".txt"));
        if (Text.rfind("\xEF\xBB\xBF", 0) == 0) Text.erase(0, 3);
        // The suite shows a non-breaking hyphen as U+2011, which other readers leave out.
        for (size_t At; (At = Text.find("\xE2\x80\x91")) != std::string::npos;)
            Text.erase(At, 3);
        EXPECT_FALSE(Text.empty() && !Paragraphs.empty()) << Name << ": no text export";
        // The paragraphs' text in order. The suite computes fields anew and lays tabs and
        // breaks out its own way, so only paragraphs of plain words are looked for.
        size_t From = 0;
        for (size_t K = 0; K < Paragraphs.size(); ++K) {
            const std::string& P = Paragraphs[K];
            if (P.empty() || !Plain[Name][K] || P.find_first_of("\t\n") != std::string::npos)
                continue;
            const size_t At = Text.find(P, From);
            if (At == std::string::npos) {
                ADD_FAILURE() << Name << ": paragraph not found in the text export: " << P;
                break;
            }
            From = At + P.size();
        }
    }
}

// ---- Round trips through the DOCX reader -----------------------------------------------------

// RTF read, written as DOCX and read back, and that written and read again: every paragraph
// keeps its text and every character and paragraph format, the document its hyphenation
// settings. Runs once the DOCX reader is installed.
TEST_F(DocxWriterTest, RoundTripThroughTheReader) {
    if (!FilesHooks().DocxReader) GTEST_SKIP() << "no DOCX reader is installed yet";
    const char* Sources[] = {
        R"({\rtf1\ansi{\fonttbl{\f0 Times New Roman;}{\f1 Arial;}}{\colortbl;\red255\green0\blue0;})"
        R"(\pard\qc\li720\sb120 plain {\b bold} {\i\ul italic} {\f1\fs32\cf1 big red}\par)"
        R"(\pard\tqr\tldot\tx5000 a\tab b\par)"
        R"(\pard\keepn\fi-360\li720 {\strike s}{\scaps c}{\super 2}{\expndtw40 w}\par})",
        R"({\rtf1\ansi a{\*\bkmkstart mk}b{\*\bkmkend mk}c{\field{\*\fldinst{ PAGE }}{\fldrslt{1}}})"
        R"(d{\super\chftn{\footnote\pard\plain{\super\chftn} note}}\par})",
        // A document in another language than the program's: the text keeps it.
        R"({\rtf1\ansi\lang2060 en fran\'e7ais {\lang1043 nederlands} encore\par})",
        // A style's tab stops: a paragraph with the same stops, one without stops, one with
        // stops of its own.
        R"({\rtf1\ansi{\stylesheet{\s0\fs24 Normal;}{\s1\snext1\tqc\tx4680\tqr\tx9360 Tabbed;}})"
        R"(\pard\s1\tqc\tx4680\tqr\tx9360 a\tab b\par\pard\s1 c\par\pard\s1\tx2000 d\par})",
        // A bookmark before a header and a note: their stories are written from their own
        // places the second time too.
        R"({\rtf1\ansi\hyphauto1\hyphcaps0\hyphhotz720{\header\pard\plain head\par})"
        R"(\pard a{\*\bkmkstart mk}b{\*\bkmkend mk}c{\super\chftn{\footnote\pard\plain)"
        R"({\super\chftn} note}}\par})",
    };
    for (const char* Rtf : Sources) {
        TDoc A(true);
        ASSERT_TRUE(LoadBytes(A, Rtf, dfmtRtf));
        const std::string Bytes = WriteDocxBytes(A);
        TDoc B(true);
        ASSERT_TRUE(LoadBytes(B, Bytes, dfmtDocx)) << Rtf;
        EXPECT_EQ(test::DescribeWrittenBody(B), test::DescribeWrittenBody(A)) << Rtf;
        EXPECT_EQ(B.HyphenationSettings, A.HyphenationSettings) << Rtf;
        // Every style keeps its next style (its own when the file names none).
        for (int32_t I = 0; I < A.Styles->Count(); ++I) {
            const TStyle& S = (*A.Styles)[I];
            const int32_t J = B.Styles->IndexOfName(S.Name);
            ASSERT_GE(J, 0) << S.Name;
            EXPECT_EQ((*B.Styles)[(*B.Styles)[J].NextStyle].Name, (*A.Styles)[S.NextStyle].Name)
                << S.Name;
        }
        TDoc C(true);
        ASSERT_TRUE(LoadBytes(C, WriteDocxBytes(B), dfmtDocx)) << Rtf;
        EXPECT_EQ(test::DescribeWrittenBody(C), test::DescribeWrittenBody(A)) << Rtf;
    }
}


// Save, reopen, save gives the same package: every part of a DOCX we wrote, read back and
// written again is the part we wrote, for every file of the corpus we read (Word, DOCX and RTF
// files), the zip entries' times aside.
TEST(DocxWriterCorpusTest, SavingAReopenedFileGivesItsPartsBack) {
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
            // Each file in a program of its own: fonts registered by the files before are not
            // this file's.
            TWindowlessRoot Env;
            TDoc Source(true);
            DocFiles(Source).NoQuestions = true;
            TDocOpeningOptions Open;
            Open.FileName = E.path().string();
            Open.Format = dfmtDetect;
            if (!LoadDocument(Source, Open)) continue;
            const std::string First = WriteDocxBytes(Source);
            TDoc Reopened(true);
            ASSERT_TRUE(LoadBytes(Reopened, First, dfmtDocx));
            ++Files;
            const auto A = Unpack(First), B = Unpack(WriteDocxBytes(Reopened));
            bool Equal = A.size() == B.size();
            for (const auto& [Part, Bytes] : A) {
                const auto It = B.find(Part);
                if (It == B.end()) {
                    ADD_FAILURE() << "the second save has no " << Part;
                    Equal = false;
                    continue;
                }
                if (It->second == Bytes) continue;
                Equal = false;
                size_t At = 0;
                while (At < Bytes.size() && At < It->second.size() && Bytes[At] == It->second[At])
                    ++At;
                const size_t From = At > 80 ? At - 80 : 0;
                ADD_FAILURE() << Part << " differs at " << At << ":\n first: "
                              << Bytes.substr(From, 200) << "\nsecond: "
                              << It->second.substr(From, 200);
            }
            Same += Equal;
        }
    std::printf("%d of %d files saved twice as DOCX to the same parts\n", Same, Files);
    EXPECT_GE(Files, 80);
    EXPECT_EQ(Same, Files);
}

// The note references of a document's paragraphs.
int NoteReferences(TDoc& Doc) {
    int Count = 0;
    for (int32_t P = 0; P < Doc.ParCount(); ++P) {
        const TPar& Par = Doc.Par(P);
        for (int32_t Pos = 0; Pos < Par.Text.Size;) {
            const TTextItem It = TextItemAt(Par.Text, Pos);
            Count += It.Code == rcSpecialChar && It.Value == scNoteRefMark;
            Pos += It.Len;
        }
    }
    return Count;
}

// Every file of the corpus we read, written as RTF, Word 97 and DOCX and read back, keeps
// every word of every story and every note.
TEST(DocxWriterCorpusTest, EveryFileKeepsItsWordsAndNotesThroughEveryWriter) {
    const fs::path Root = test::CorpusPath("");
    if (Root.empty()) GTEST_SKIP() << "the shared corpus is absent";
    std::vector<fs::path> Files;
    for (const char* Folder : {"word", "rtf", "misc"})
        for (const auto& E : fs::recursive_directory_iterator(Root / Folder)) {
            const std::string Name = E.path().filename().string();
            if (E.is_regular_file() && Name.find("_fail_") == std::string::npos &&
                Name.rfind("bad", 0) != 0)
                Files.push_back(E.path());
        }
    std::sort(Files.begin(), Files.end());
    const std::pair<int32_t, const char*> Formats[] = {
        {dfmtRtf, "RTF"}, {dfmtWord97, "Word 97"}, {dfmtDocx, "DOCX"}};
    int Read = 0, Notes = 0;
    int Kept[3] = {};
    for (const fs::path& File : Files) {
        SCOPED_TRACE(File.filename().string());
        // Each file in a program of its own, as it is opened.
        TWindowlessRoot Env;
        TDoc Source(true);
        DocFiles(Source).NoQuestions = true;
        TDocOpeningOptions Open;
        Open.FileName = File.string();
        Open.Format = dfmtDetect;
        if (!LoadDocument(Source, Open)) continue;
        ++Read;
        const std::vector<std::string> Words = WordsOfEveryStory(Source);
        const int References = NoteReferences(Source);
        Notes += References;
        for (size_t K = 0; K < std::size(Formats); ++K) {
            SCOPED_TRACE(Formats[K].second);
            TDoc Back(true);
            ASSERT_TRUE(LoadBytes(Back, WriteBytes(Source, Formats[K].first), Formats[K].first));
            const bool Same =
                WordsOfEveryStory(Back) == Words && NoteReferences(Back) == References;
            EXPECT_TRUE(Same) << "a word or a note is lost";
            Kept[K] += Same;
        }
    }
    std::printf("%d corpus files (%d note references) keep every word and note: %d as RTF, %d as "
                "Word 97, %d as DOCX\n",
                Read, Notes, Kept[0], Kept[1], Kept[2]);
    EXPECT_GE(Read, 200);
}

} // namespace
} // namespace mv
