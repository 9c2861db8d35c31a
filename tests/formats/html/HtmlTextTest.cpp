// The vocabulary of HTML pages: colours, escaping, paragraph and character CSS and tags.
#include <gtest/gtest.h>

#include <string>

#include "formats/html/HtmlText.h"
#include "platform/base/Encoding.h"

namespace mv {
namespace {

// Checks the functions that turn colours, UTF-16 text and paragraph or character formats into
// pieces of HTML, by comparing their whole output with literal strings, so spelling, rounding and
// the order of declarations are all fixed here. The colour and escaping tests feed values straight
// in. The format tests start from a record whose fields are all NotSet, let a case set a few of
// them, and expect output for those alone. The tests share no state and can run in any order.
TEST(HtmlTextTest, ColorsByNameOrNumber) {
    const struct {
        // The lowest byte is red and the third is blue, the reverse of HTML's order: 0x123456 has
        // red 0x56, green 0x34 and blue 0x12, hence "#563412". A name needs an exact match, so
        // 0xFEFFFF, one step from white, is written in digits.
        TColor Color;
        const char* Text;
    } Cases[] = {
        {0x008000, "green"},   {0x000000, "black"},   {0xFFFFFF, "white"},
        {0x0000FF, "red"},     {0xFF0000, "blue"},    {0x808000, "teal"},
        {0x123456, "#563412"}, {0x00000F, "#0f0000"}, {0xFEFFFF, "#fffffe"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(HtmlColor(C.Color), C.Text) << std::hex << C.Color;
    // Red 86, green 52, blue 18.
    EXPECT_EQ(HtmlColor(86 | (52 << 8) | (18 << 16)), "#563412");
}

TEST(HtmlTextTest, TextColorsOfAutomaticAndSmartColors) {
    THtmlPageColors Plain;
    EXPECT_EQ(HtmlTextColor(AutoColor, Plain), 0);
    EXPECT_EQ(HtmlTextColor(0x0000FF, Plain), 0x0000FF);
    // Black text on a black page is made readable; without smart colours it stays.
    THtmlPageColors Dark{0x000000, true};
    // Only the difference from black is required, so the shade chosen for dark pages may change
    // without breaking this test.
    EXPECT_NE(HtmlTextColor(AutoColor, Dark), 0);
    EXPECT_EQ(HtmlTextColor(AutoColor, THtmlPageColors{0x000000, false}), 0);
}

std::string Text(std::u16string_view S) {
    std::string Out;
    WriteHtmlText(Out, S);
    return Out;
}
std::string Attr(std::u16string_view S) {
    std::string Out;
    WriteHtmlAttrText(Out, S);
    return Out;
}

TEST(HtmlTextTest, EscapingOfTextAndAttributes) {
    const struct {
        // Owns its characters because the lone-surrogate case is concatenated at run time; a view
        // would be left pointing into a destroyed temporary.
        std::u16string In;
        // In text, a space followed by another space becomes &nbsp; and the last of a run stays
        // plain, so two spaces give "&nbsp; " and a single one is unchanged. The attribute form
        // leaves spaces alone and writes curly quotes as UTF-8 instead of named entities.
        const char* Text;
        const char* Attr;
    } Cases[] = {
        {u"a  b", "a&nbsp; b", "a  b"},
        {u"   ", "&nbsp;&nbsp; ", "   "},
        {u"a<b>&\"c", "a&lt;b&gt;&amp;&quot;c", "a&lt;b&gt;&amp;&quot;c"},
        {u"\u201Cq\u201D \u2018s\u2019 \u201E", "&ldquo;q&rdquo; &lsquo;s&rsquo; &bdquo;",
         "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x98s\xE2\x80\x99 \xE2\x80\x9E"},
        {u"\u00A0\u00E9", "&nbsp;\xC3\xA9", "\xC2\xA0\xC3\xA9"},
        {u"\u0085", "&hellip;", "\xC2\x85"},
        // Quotes of the Western code page's bytes read as characters of the same number.
        {u"\u0093q\u0094", "&ldquo;q&rdquo;", "\xC2\x93q\xC2\x94"},
        // A surrogate pair is one code point of four bytes; a lone half is U+FFFD.
        {u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx", "\xEF\xBF\xBDx"},
        {u"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
         "&lt;script&gt;alert(1)&lt;/script&gt;"},
        // Forbidden controls and non-characters are left out; an attribute keeps its tab and
        // line break as references, and an apostrophe as it is.
        {u"a\u0001b\tc'\n\uFFFE", "ab\tc'\n", "ab&#9;c'&#10;"},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(Text(C.In), C.Text) << platform::WideToUtf8(C.In);
        EXPECT_EQ(Attr(C.In), C.Attr) << platform::WideToUtf8(C.In);
    }
}

// Clears the fields by index up to ParFormatFieldCount. A field left holding a real value could
// add its own declaration to the expected strings.
TParFormat UnsetPar() {
    TParFormat F;
    for (int I = 0; I < ParFormatFieldCount; ++I)
        F[I] = NotSet;
    return F;
}
TCharFormat UnsetChar() {
    TCharFormat F;
    for (int I = 0; I < CharFormatFieldCount; ++I)
        F[I] = NotSet;
    return F;
}

TEST(HtmlTextTest, ParagraphDeclarations) {
    struct TCase {
        // A plain function pointer, so the lambdas below cannot capture anything and each case
        // depends only on the record it is given.
        void (*Set)(TParFormat&);
        const char* Rule;
    };
    const TCase Cases[] = {
        {[](TParFormat& F) { (void)F; }, ""},
        {[](TParFormat& F) {
             // With rule 1 the spacing is a multiple in units of 240: 360 / 240 = 1.5, and 240
             // gives 1.
             F.LineSpacing = 360;
             F.LineSpacingRule = 1;
         },
         "line-height:1.5"},
        {[](TParFormat& F) {
             F.LineSpacing = 240;
             F.LineSpacingRule = 1;
         },
         "line-height:1"},
        {[](TParFormat& F) {
             // With rule 0 the sign decides: -300 twips is written as a height, 300 / 20 = 15pt,
             // while +300 in the next case gives only "line-height:1".
             F.LineSpacing = -300;
             F.LineSpacingRule = 0;
         },
         "line-height:15pt"},
        {[](TParFormat& F) {
             F.LineSpacing = 300;
             F.LineSpacingRule = 0;
         },
         "line-height:1"},
        {[](TParFormat& F) {
             // Indents are twips, 1440 to the inch, rounded to two decimals: -360 gives -0.25in
             // and 100 / 1440 = 0.069 gives 0.07in.
             F.FirstIndent = -360;
             F.LeftIndent = 1440;
             F.RightIndent = 100;
         },
         "text-indent:-0.25in;margin-left:1in;margin-right:0.07in"},
        {[](TParFormat& F) { F.Alignment = 1; }, "text-align:center"},
        {[](TParFormat& F) { F.Alignment = 3; }, "text-align:justify"},
        {[](TParFormat& F) { F.PageBreakBefore = 1; }, "page-break-before: always"},
        {[](TParFormat& F) { F.PageBreakBefore = 0; }, "page-break-before: auto"},
        {[](TParFormat& F) {
             // Spacing is in twips, 20 to the point, rounded to one decimal: 125 / 20 = 6.25
             // becomes 6.3pt.
             F.SpaceBefore = 240;
             F.SpaceAfter = 125;
         },
         "margin-top:12pt;margin-bottom:6.3pt"},
        {[](TParFormat& F) { F.SpaceBefore = AutoSpacing; }, "margin-top:0pt"},
    };
    for (const TCase& C : Cases) {
        TParFormat F = UnsetPar();
        C.Set(F);
        EXPECT_EQ(HtmlParStyle(F, false), C.Rule);
        // With true the declarations come wrapped in a style attribute. When there are none, the
        // whole attribute is left out instead of being written empty.
        const std::string Attr = HtmlParStyle(F, true);
        if (*C.Rule)
            EXPECT_EQ(Attr, "style=\"" + std::string(C.Rule) + "\"");
        else
            EXPECT_EQ(Attr, "");
    }
}

TEST(HtmlTextTest, CharacterTagsNestAndCssOnlyForm) {
    const THtmlPageColors Page;
    struct TCase {
        void (*Set)(TCharFormat&);
        const char* Open;
        const char* Close;
        // The declarations alone, which HtmlCharStyle returns in Open when its second argument is
        // true.
        const char* Css;
    };
    const TCase Cases[] = {
        {[](TCharFormat& F) {
             F.Bold = 1;
             F.Italic = 1;
         },
         "<b><i>", "</i></b>", "font-weight:bold;font-style:italic"},
        {[](TCharFormat& F) {
             // Size counts half-points, so 28 is 14pt. The span opens before the b tag and
             // therefore closes after it.
             F.Size = 28;
             F.Bold = 1;
         },
         "<span style=\"font-size:14pt\"><b>", "</b></span>", "font-size:14pt;font-weight:bold"},
        {[](TCharFormat& F) {
             // Zero differs from NotSet: it writes "normal" explicitly, which can switch off an
             // inherited format, whereas an unset field writes nothing.
             F.Bold = 0;
             F.Italic = 0;
         },
         "<span style=\"font-weight:normal;font-style:normal\">", "</span>",
         "font-weight:normal;font-style:normal"},
        {[](TCharFormat& F) {
             // Underline kind 3 and a double strike come out as the plain u and s tags, and the
             // CSS-only form carries neither.
             F.Underline = 3;
             F.DoubleStrike = 1;
         },
         "<s><u>", "</u></s>", ""},
        {[](TCharFormat& F) { F.Script = 1; }, "<sup><span style=\"font-size:9.6pt\">",
         "</span></sup>", "vertical-align:super"},
        {[](TCharFormat& F) {
             // The inner span shrinks the script to 80% of the run's size: 20 half-points are
             // 10pt, giving 8pt. In the case above no size is set and 9.6pt is 80% of 12pt. The
             // CSS-only form has no such reduction.
             F.Script = 2;
             F.Size = 20;
         },
         "<span style=\"font-size:10pt\"><sub><span style=\"font-size:8pt\">",
         "</span></sub></span>", "font-size:10pt;vertical-align:sub"},
        // Raised and lowered positions in whole points: pixels at 96 per inch.
        {[](TCharFormat& F) { F.VertOffset = 3; }, "<sup>", "</sup>", "vertical-align:4px"},
        {[](TCharFormat& F) { F.VertOffset = -6; }, "<sub>", "</sub>", "vertical-align:-8px"},
        {[](TCharFormat& F) { F.VertOffset = 0; }, "<span style=\"vertical-align:baseline\">",
         "</span>", "vertical-align:baseline"},
        {[](TCharFormat& F) { F.Color = 0x008000; }, "<span style=\"color:green\">", "</span>",
         "color:green"},
        {[](TCharFormat& F) { F.Highlight = AutoColor; }, "<span style=\"background:white\">",
         "</span>", "background:white"},
        {[](TCharFormat& F) {
             F.SmallCaps = 1;
             F.AllCaps = 0;
             // Letter spacing is in twips: 40 / 20 = 2pt.
             F.Spacing = 40;
         },
         "<span style=\"font-variant:small-caps;text-transform:none;letter-spacing:2pt\">",
         "</span>", "font-variant:small-caps;text-transform:none;letter-spacing:2pt"},
        // A shadow is bold; emboss takes the colour back to automatic (black).
        {[](TCharFormat& F) { F.Shadow = 1; }, "<b>", "</b>", "font-weight:bold"},
        {[](TCharFormat& F) {
             F.Emboss = 1;
             F.Color = 0x0000FF;
         },
         "<span style=\"color:black\">", "</span>", "color:black"},
    };
    for (const TCase& C : Cases) {
        TCharFormat F = UnsetChar();
        C.Set(F);
        const THtmlCharTags Tags = HtmlCharStyle(F, false, Page);
        EXPECT_EQ(Tags.Open, C.Open);
        EXPECT_EQ(Tags.Close, C.Close);
        EXPECT_EQ(HtmlCharStyle(F, true, Page).Open, C.Css);
    }
    // An automatic highlight on a coloured page takes the page's colour.
    TCharFormat F = UnsetChar();
    // The same highlight gave white on the default page in the table, so the difference comes from
    // the page colours alone.
    F.Highlight = AutoColor;
    EXPECT_EQ(HtmlCharStyle(F, true, THtmlPageColors{0xC0C0C0, false}).Open, "background:silver");
}

} // namespace
} // namespace mv
