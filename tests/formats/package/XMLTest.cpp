/*
 * Checks both directions of the XML code: markup parsed into a TXML tree, and a tree written back
 * as markup. The parser tests feed strings to ParseXML through a TXMLContext, whose flags choose
 * how spaces and text are kept, and compare the resulting nodes. The writer tests build trees by
 * hand and compare exact bytes, and one test saves a file and loads it again. A lookup that misses
 * gives the shared EmptyXML node, so some checks compare addresses.
 */
#include "formats/package/XML.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace mv {
namespace {

std::string Utf8(std::u16string_view S) {
    std::string Out;
    for (char16_t C : S)
        Out += C < 128 ? char(C) : '?';
    return Out;
}

std::unique_ptr<TXML> Parse(TXMLContext& Ctx, std::string_view Bytes) {
    return ParseXML(Ctx, Bytes);
}

// What one element's markup parses to: its text, and its children's names joined by ",".
struct TParseCase {
    const char* Name;
    std::string Markup;
    std::u16string Text;
    std::string Children;
    bool XMLContentNodes = false;
};

std::string ChildNames(const TXML& Node) {
    std::string S;
    for (const auto& C : Node.Children())
        S += (S.empty() ? "" : ",") + C->Name;
    return S;
}

TEST(XMLParserTest, TextChildrenAndReferences) {
    using namespace std::string_literals;
    // Text is the root's own text, so the inherited-preserve row expects none: its spaces belong
    // to the child. A broken UTF-8 lead byte costs one U+FFFD and leaves the following '<' to open
    // a tag, while ED A0 BD costs three, one per byte. A wrong end tag still closes the open
    // element: after </c> has closed b, the x belongs to a. The s suffix on the last row keeps the
    // bytes after the NUL in the string.
    const TParseCase Cases[] = {
        {"trimmed", "<a>  x  </a>", u"x", ""},
        {"preserved", "<a xml:space=\"preserve\">  x  </a>", u"  x  ", ""},
        {"preserve inherited", "<r xml:space=\"preserve\"><a>  x  </a></r>", u"", "a"},
        {"default ends preserve", "<a xml:space=\"default\">  x  </a>", u"x", ""},
        {"runs join", "<a>x<b/>y</a>", u"xy", "b"},
        {"content nodes", "<a>x<b/>y</a>", u"", "content:zvk,b,content:zvk", true},
        {"decimal and hex; upper-case X is no reference", "<a>&#65;&#x41;&#X41;</a>", u"AA", ""},
        {"predefined", "<a>&lt;&gt;&amp;&apos;&quot;</a>", u"<>&'\"", ""},
        {"unknown entity adds nothing", "<a>x&nbsp;y</a>", u"xy", ""},
        {"tab reference and raw tab dropped", "<a>x&#9;\ty</a>", u"xy", ""},
        {"non-BMP reference", "<a>&#x1F600;</a>", u"\U0001F600", ""},
        {"surrogate reference dropped", "<a>x&#xD800;y</a>", u"xy", ""},
        {"four-byte UTF-8", "<a>\xF0\x9F\x98\x80</a>", u"\U0001F600", ""},
        {"two and three bytes", "<a>\xC3\xA9\xE2\x82\xAC</a>", u"\u00E9\u20AC", ""},
        {"bad byte keeps the next tag", "<a>x\xC3<b/>y</a>", u"x\uFFFDy", "b"},
        {"lone continuation", "<a>\x80x</a>", u"\uFFFDx", ""},
        {"CESU-8 surrogate refused", "<a>\xED\xA0\xBD</a>", u"\uFFFD\uFFFD\uFFFD", ""},
        {"bare ampersand stays", "<a>fish & chips; more</a>", u"fish & chips; more", ""},
        {"CDATA adds nothing", "<a>x<![CDATA[hidden]]>y</a>", u"xy", ""},
        {"zvk comment", "<a><!-- zvk:caretPosPar=12 --></a>", u"", "zvk:caretPosPar"},
        {"comment without space", "<a><!--zvk:caretPosPar=12 --></a>", u"", ""},
        {"plain comment", "<a>x<!-- note -->y</a>", u"xy", ""},
        {"declaration and BOM", "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE a><a>x</a>", u"x",
         ""},
        {"unterminated", "<a>x<b>y", u"x", "b"},
        {"mismatched end tag", "<a><b></c>x</a>", u"x", "b"},
        {"NUL ends the data", "<a>x\0y</a>"s, u"x", ""},
    };
    for (const auto& C : Cases) {
        TXMLContext Ctx;
        Ctx.XMLContentNodes = C.XMLContentNodes;
        auto Root = Parse(Ctx, C.Markup);
        ASSERT_TRUE(Root) << C.Name;
        EXPECT_EQ(Root->Text, C.Text) << C.Name << ": " << Utf8(Root->Text);
        EXPECT_EQ(ChildNames(*Root), C.Children) << C.Name;
    }
}

TEST(XMLParserTest, NestedTextContentNodesAndComments) {
    TXMLContext Ctx;
    auto Root = Parse(Ctx, "<r xml:space=\"preserve\"><a>  x  </a></r>");
    EXPECT_EQ(Root->FindChild("a").Text, u"  x  ");

    Ctx.XMLContentNodes = true;
    Root = Parse(Ctx, "<a>x<b/>y</a>");
    ASSERT_EQ(Root->Count(), 3);
    EXPECT_EQ(Root->Child(0).Text, u"x");
    EXPECT_EQ(Root->Child(2).Text, u"y");

    Ctx.XMLContentNodes = false;
    Root = Parse(Ctx, "<a><!-- zvk:caretPosPar=12 --></a>");
    // The name ends at '=' and the space before the comment's end is trimmed, which leaves 12.
    EXPECT_EQ(Root->FindChild("zvk:caretPosPar").Text, u"12");
    // A ">" inside a comment does not end it.
    Root = Parse(Ctx, "<a><!-- 1 > 0 --><!-- zvk:caretPosPar=7 --></a>");
    EXPECT_EQ(Root->Text, u"");
    EXPECT_EQ(Root->FindChild("zvk:caretPosPar").Text, u"7");

    // OpenDocument: the element name decides whether edge spaces stay.
    Ctx.XMLOpenDocumentSpaces = true;
    Root = Parse(Ctx, "<r><text:p> a </text:p><text:bookmark-start> b </text:bookmark-start>"
                      "<text:x> c </text:x><text:span xml:space=\"default\"> d </text:span></r>");
    // The first two names keep their spaces without an attribute, text:x is trimmed, and text:span
    // keeps them even against xml:space="default".
    EXPECT_EQ(Root->Child(0).Text, u" a ");
    EXPECT_EQ(Root->Child(1).Text, u" b ");
    EXPECT_EQ(Root->Child(2).Text, u"c");
    EXPECT_EQ(Root->Child(3).Text, u" d ");
}

TEST(XMLParserTest, Attributes) {
    TXMLContext Ctx;
    auto Root = Parse(Ctx, "<w:p w:a=\"1\" w:b='2' w:c = \"x&amp;&#x1F600;\" =\"e\" w:d/>");
    ASSERT_TRUE(Root);
    // GetAttr leaves its output alone when it finds nothing, so the starting text must survive the
    // three misses.
    WideString V = u"untouched";
    EXPECT_FALSE(Root->GetAttr("w:b", V)) << "single quotes give no attribute";
    EXPECT_FALSE(Root->GetAttr("w:d", V));
    EXPECT_FALSE(Root->GetAttr("", V));
    EXPECT_EQ(V, u"untouched");
    EXPECT_TRUE(Root->GetAttr("w:c", V));
    EXPECT_EQ(V, u"x&\U0001F600");
    std::string A;
    EXPECT_TRUE(Root->GetWAttr("a", A));
    EXPECT_EQ(A, "1");
    // GetWAttr, which puts w: before the name, differs: a miss empties the output, so no stale
    // value is left.
    A = "stale";
    EXPECT_FALSE(Root->GetWAttr("zz", A));
    EXPECT_EQ(A, "");

    // A bad byte inside a value does not swallow the closing quote.
    Root = Parse(Ctx, "<a v=\"x\xE2\" w=\"y\"/>");
    // 0xE2 announces two more bytes, but the quote is not one of them; it still ends v, so w is
    // read as its own attribute.
    EXPECT_TRUE(Root->GetAttr("v", V));
    EXPECT_EQ(V, u"x\uFFFD");
    EXPECT_TRUE(Root->GetAttr("w", V));
    EXPECT_EQ(V, u"y");

    // Attributes on lines of their own after tabs, as some programs write a root element; the
    // first character past 16 bits is a pair of surrogates.
    Root = Parse(Ctx, "<w:p\n\tw:a=\"1\"\r\n\tw:e=\"&#x10000;\"/>");
    EXPECT_EQ(Root->Name, "w:p");
    EXPECT_TRUE(Root->GetWAttr("a", A));
    EXPECT_EQ(A, "1");
    EXPECT_TRUE(Root->GetAttr("w:e", V));
    EXPECT_EQ(V, u"\U00010000");

    Root = Parse(Ctx, "<r><x id=\"1\"/><x id=\"2\">two</x></r>");
    EXPECT_EQ(Root->FindChildByAttr("x", "id", u"2").Text, u"two");
    EXPECT_EQ(&Root->FindChildByAttr("x", "id", u"3"), &EmptyXML());
}

TEST(XMLParserTest, EmptyXMLChainsAndStaysEmpty) {
    TXML& E = EmptyXML();
    EXPECT_EQ(&E.FindChild("w:body").FindChild("w:p"), &E);
    EXPECT_EQ(E.Rels, &E);
    std::string V = "x";
    EXPECT_FALSE(E.GetWAttr("val", V));
    EXPECT_EQ(V, "");
    TXMLContext Ctx;
    EXPECT_EQ(&E.AddChild("x"), &E);
    E.AddWideAttr("a", u"b");
    EXPECT_EQ(E.Count(), 0);
    EXPECT_EQ(E.FirstAttr, -1);

    // Without an element there is no root and the result is null; the zvk comment, which makes a
    // node inside an element, does not count as one.
    EXPECT_FALSE(ParseXML(Ctx, ""));
    EXPECT_FALSE(ParseXML(Ctx, "no markup <!-- zvk:a=1 --> <?pi?>"));
}

// Nesting past the limit gives no tree at all, and deep files cost no recursion.
TEST(XMLParserTest, DepthIsCapped) {
    // The tags are never closed, which the parser accepts, so only the depth can make it fail.
    for (const int Depth : {100, 511, 512, 200000}) {
        std::string S;
        for (int I = 0; I < Depth; ++I)
            S += "<a>";
        TXMLContext Ctx;
        auto Root = ParseXML(Ctx, S);
        // The expectation comes from Ctx.MaxDepth and so follows a changed limit. LimitBroken has
        // to be set exactly when the tree is refused.
        EXPECT_EQ(bool(Root), Depth <= Ctx.MaxDepth) << Depth;
        EXPECT_EQ(Ctx.LimitBroken, Depth > Ctx.MaxDepth) << Depth;
    }
}

TEST(XMLWriterTest, WritesMarkup) {
    TXMLContext Ctx;
    TXML Root(&Ctx, "w:document");
    Root.AddAttr("xmlns:w", "urn:x");
    TXML& P = Root.AddWChild("p");
    P.AddWChild("pPr");
    P.AddWAttr("rsid", "00A1");
    TXML& T = P.AddWChild("t");
    // The last three characters before the final space are not allowed in XML and are dropped;
    // quotes need no escape in text and stay.
    T.Text = u" a<b>&\"'\u00E9\U0001F600\x01\x0B\uFFFE ";
    TXML& Q = Root.AddChild("q");
    // In a value a raw tab or line feed would be read back as a space by XML's rules, so both go
    // out as references; the control character 2 is dropped.
    Q.AddWideAttr("v", u"<\"'&\t\n\x02");
    TXML& C = Root.AddChild("zvk:note");
    C.IsComment = true;
    // XML forbids "--" inside a comment, so the first hyphen of the pair becomes &#45; and the
    // lone one stays.
    C.Text = u"a--b-\u00E9&";

    std::string Out;
    Root.WriteTo(Out);
    EXPECT_EQ(Out, "<w:document xmlns:w=\"urn:x\"><w:p w:rsid=\"00A1\"><w:pPr/>"
                   "<w:t> a&lt;b&gt;&amp;\"'\xC3\xA9\xF0\x9F\x98\x80 </w:t></w:p>"
                   "<q v=\"&lt;&quot;&apos;&amp;&#9;&#10;\"/>"
                   "<!-- zvk:note=a&#45;-b-\xC3\xA9&amp; --></w:document>");

    Ctx.XMLWriteSpacePreserve = true;
    Ctx.XMLWriteLineBreaks = true;
    Out.clear();
    P.WriteTo(Out);
    // A break comes before each start tag, and before an end tag only when the element holds
    // children: a break inside w:t would become part of its text. P is still valid although Root
    // has gained more children since.
    EXPECT_EQ(Out, "\r\n<w:p w:rsid=\"00A1\">\r\n<w:pPr/>\r\n<w:t xml:space=\"preserve\"> "
                   "a&lt;b&gt;&amp;\"'\xC3\xA9\xF0\x9F\x98\x80 </w:t>\r\n</w:p>");
}

// Attributes added to a node after another node got some stay one unbroken run.
TEST(XMLWriterTest, AttributeRunsStayWhole) {
    TXMLContext Ctx;
    TXML Root(&Ctx, "r");
    TXML& A = Root.AddChild("a");
    A.AddAttr("x", "1");
    TXML& B = Root.AddChild("b");
    B.AddAttr("y", "2");
    A.AddAttr("z", "3");
    std::string Out;
    Root.WriteTo(Out);
    EXPECT_EQ(Out, "<r><a x=\"1\" z=\"3\"/><b y=\"2\"/></r>");
}

// What the writer writes, the parser reads back unchanged, characters above U+FFFF and
// comment values with "--" included.
TEST(XMLWriterTest, RoundTripsThroughAFile) {
    test::TempDir Dir;
    TXMLContext Ctx;
    // Marks the edge spaces of the texts in the file itself, so the reader keeps them without a
    // flag of its own.
    Ctx.XMLWriteSpacePreserve = true;
    TXML Root(&Ctx, "w:document");
    // Nothing here creates word/sub, so SaveToFile has to make the missing folders.
    Root.FileName = (Dir / "word/sub/document.xml").string();
    const std::u16string Texts[] = {u" lead", u"trail ", u"\U0001F600 \u00E9\u4E2D &<>\"'",
                                    u"plain"};
    for (const auto& Text : Texts) {
        TXML& T = Root.AddWChild("t");
        T.Text = Text;
        T.AddWideAttr("w:val", Text);
    }
    TXML& Note = Root.AddChild("zvk:value");
    Note.IsComment = true;
    Note.Text = u"--a--\u00E9-";
    ASSERT_TRUE(Root.SaveToFile("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"));

    TXMLContext ReadCtx;
    TXMLTrees Trees;
    TXML& Read = LoadXMLFile(ReadCtx, Root.FileName, Trees);
    // The loaded tree goes into Trees and the returned reference points into it, so Trees must
    // live as long as Read is used.
    ASSERT_EQ(Trees.size(), 1u);
    EXPECT_EQ(Read.FileName, Root.FileName);
    ASSERT_EQ(Read.Count(), 5);
    for (int I = 0; I < 4; ++I) {
        EXPECT_EQ(Read.Child(I).Text, Texts[I]) << I;
        WideString V;
        EXPECT_TRUE(Read.Child(I).GetAttr("w:val", V));
        EXPECT_EQ(V, Texts[I]) << I;
    }
    EXPECT_EQ(Read.Child(4).Name, "zvk:value");
    EXPECT_EQ(Read.Child(4).Text, u"--a--\u00E9-");

    // A missing file and a file without markup both give the empty node and add nothing to Trees.
    EXPECT_EQ(&LoadXMLFile(ReadCtx, (Dir / "missing.xml").string(), Trees), &EmptyXML());
    test::WriteFileBytes(Dir / "none.xml", "just text");
    EXPECT_EQ(&LoadXMLFile(ReadCtx, (Dir / "none.xml").string(), Trees), &EmptyXML());
    EXPECT_EQ(Trees.size(), 1u);
}

} // namespace
} // namespace mv
