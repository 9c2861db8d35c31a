// Colour names, escaping and the CSS of character and paragraph formats for HTML pages.
#include "formats/html/HtmlText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/Doc.h"
#include "document/Par.h"
#include "formats/package/XML.h"
#include "foundation/CodePages.h"
#include "foundation/DrawUtils.h"
#include "foundation/Fonts.h"
#include "foundation/SystemRoutines.h"
#include "foundation/Tips.h"
#include "foundation/Units.h"
#include "platform/base/Encoding.h"

namespace mv {

// Turns colours, characters and paragraph and character formats into HTML and CSS text, either
// appended to the caller's string or returned as a new one. The two tables serve the colour and
// entity lookups. The style functions collect declarations field by field, each ending in ";",
// drop the last semicolon and escape the result when it goes into an attribute. The search for
// common formats counts the formats in a range of paragraphs, reduces the winners to their
// differences from the defaults and passes them through those same style functions.
const std::array<THTML_Color, 16> HtmlColorNames = {{
    {0x000000, "black"},
    {0x808080, "gray"},
    {0x000080, "maroon"},
    {0x800080, "purple"},
    {0x008000, "green"},
    {0x008080, "olive"},
    {0x800000, "navy"},
    {0x808000, "teal"},
    {0xC0C0C0, "silver"},
    {0xFFFFFF, "white"},
    {0x0000FF, "red"},
    {0xFF00FF, "fuchsia"},
    {0x00FF00, "lime"},
    {0x00FFFF, "yellow"},
    {0xFF0000, "blue"},
    {0xFFFF00, "aqua"},
}};

// The curly and low quotes stand twice, at their Windows-1252 positions (132, 145 to 148) and at
// their Unicode code points from 8216 on. ReservedEntity stops at the first greater code, so a new
// row must go in its sorted place.
const std::array<THTML_ReservedChar, 16> HtmlReservedChars = {{
    {34, "&quot;"},
    {38, "&amp;"},
    {60, "&lt;"},
    {62, "&gt;"},
    {132, "&bdquo;"},
    {133, "&hellip;"},
    {145, "&lsquo;"},
    {146, "&rsquo;"},
    {147, "&ldquo;"},
    {148, "&rdquo;"},
    {160, "&nbsp;"},
    {8216, "&lsquo;"},
    {8217, "&rsquo;"},
    {8220, "&ldquo;"},
    {8221, "&rdquo;"},
    {8222, "&bdquo;"},
}};

std::string HtmlColor(TColor Color) {
    const uint32_t C = uint32_t(Color) & 0xFFFFFFu;
    for (const THTML_Color& Row : HtmlColorNames)
        if (uint32_t(Row.Color) == C) return std::string(Row.Name);
    char Buf[8];
    // Red is the lowest byte of the number but comes first in the text: 0x0080FF has red FF, green
    // 80 and blue 00 and gives "#ff8000".
    std::snprintf(Buf, sizeof Buf, "#%02x%02x%02x", unsigned(C & 0xFF), unsigned((C >> 8) & 0xFF),
                  unsigned((C >> 16) & 0xFF));
    return Buf;
}

TColor HtmlTextColor(TColor Color, const THtmlPageColors& Page) {
    // This must come before the adjustment, so that automatic text is treated as black there and
    // can still be changed for a dark page.
    if (Color == AutoColor || Color == NotSet) Color = 0;
    if (Page.SmartColors && Page.Background != NotSet)
        Color = AdjustColorToBackground(Color, Page.Background);
    return Color & 0xFFFFFF;
}

namespace {

const THTML_ReservedChar* ReservedEntity(char16_t C) {
    for (const THTML_ReservedChar& R : HtmlReservedChars) {
        if (R.Code == C) return &R;
        // The codes ascend, so once a row's code is greater no later row can match.
        if (R.Code > C) break;
    }
    return nullptr;
}

// An attribute value's character: the XML writer's escaping, but an apostrophe stays as it
// is (the page's attribute values are in double quotes).
void AppendAttrChar(std::string& Out, char32_t C) {
    if (C == '\'')
        Out += '\'';
    else
        AppendEscapedChar(Out, C, true);
}

} // namespace

void WriteHtmlText(std::string& Out, std::u16string_view Text) {
    size_t I = 0;
    while (I < Text.size()) {
        // A space followed by another is a non-breaking one, so that every space shows.
        if (Text[I] == u' ' && I + 1 < Text.size() && Text[I + 1] == u' ') {
            // Only the next character is tested, so the last space of a run stays ordinary and the
            // line can still break there: three spaces give two entities and a plain space. Spaces
            // in separate calls are not seen as neighbours.
            Out += "&nbsp;";
            ++I;
            continue;
        }
        const size_t At = I;
        const char32_t C = NextUtf16CodePoint(Text, I);
        // Only a character of one UTF-16 unit may be looked up. The cast would cut a surrogate
        // pair's code point to 16 bits, and U+100A0 would then be taken for 160, the non-breaking
        // space.
        if (I == At + 1)
            if (const THTML_ReservedChar* R = ReservedEntity(char16_t(C))) {
                Out += R->Entity;
                continue;
            }
        AppendEscapedChar(Out, C, false);
    }
}

void WriteHtmlAttrText(std::string& Out, std::u16string_view Text) {
    size_t I = 0;
    while (I < Text.size())
        AppendAttrChar(Out, NextUtf16CodePoint(Text, I));
}

void WriteHtmlAttrText(std::string& Out, std::string_view Utf8) {
    for (const char C : Utf8) {
        // Bytes from 0x80 up are parts of multi-byte UTF-8 sequences and are copied as they stand;
        // the characters that need escaping are all ASCII.
        if (uint8_t(C) < 0x80)
            AppendAttrChar(Out, char32_t(C));
        else
            Out += C;
    }
}

std::string HtmlNumber(double Value) {
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%.6g", Value);
    // Locale-proof: a comma from the C locale of another country becomes the point.
    for (char& C : Buf)
        if (C == ',') C = '.';
    return Buf;
}

namespace {

std::string Inches(int32_t Twips) {
    // With 1440 twips to the inch, the value is rounded to hundredths: 500 twips are 34.72
    // hundredths, which round to 35 and give "0.35".
    return HtmlNumber(std::lround(double(Twips) * 100.0 / 1440.0) / 100.0);
}

std::string Points(int32_t Twips) {
    return HtmlNumber(TwipsToPt100(Twips) / 100.0);
}

constexpr std::string_view AlignNames[4] = {"left", "center", "right", "justify"};

// Declarations end with ";"; the forms drop the last one.
std::string DropLast(std::string S) {
    if (!S.empty()) S.pop_back();
    return S;
}

std::string FontFamilyText(int32_t FontNumber) {
    const std::string Name = FontNameUtf8(FontNumber);
    if (Name.empty()) return {};
    // A name of letters, spaces and hyphens can stand bare in CSS; a digit, comma or non-ASCII
    // byte makes it a quoted string. The cast keeps bytes above 0x7F from reaching isalpha as
    // negative values.
    const bool Plain = std::all_of(Name.begin(), Name.end(), [](char C) {
        return std::isalpha(uint8_t(C)) || C == ' ' || C == '-';
    });
    if (Plain) return Name;
    std::string Quoted = "'";
    for (const char C : Name) {
        // A quote or backslash in the name gets a backslash, or it would end or alter the CSS
        // string.
        if (C == '\'' || C == '\\') Quoted += '\\';
        Quoted += C;
    }
    return Quoted + "'";
}

} // namespace

std::string HtmlParStyle(const TParFormat& F, bool AttributeForm) {
    std::string D;
    if (F.FirstIndent != NotSet) D += "text-indent:" + Inches(F.FirstIndent) + "in;";
    if (F.LeftIndent != NotSet) D += "margin-left:" + Inches(F.LeftIndent) + "in;";
    // With a non-zero rule the spacing is a multiple in 240ths, so 360 gives 1.5. With rule 0 a
    // negative value is a fixed height whose sign is dropped, and zero or a positive value gives
    // 1.
    if (F.LineSpacing != NotSet && F.LineSpacingRule != NotSet) {
        if (F.LineSpacingRule != 0)
            D += "line-height:" + HtmlNumber(F.LineSpacing / 240.0) + ";";
        else if (F.LineSpacing < 0)
            D += "line-height:" + Points(-F.LineSpacing) + "pt;";
        else
            D += "line-height:1;";
    }
    if (F.RightIndent != NotSet) D += "margin-right:" + Inches(F.RightIndent) + "in;";
    // The range check guards the index into AlignNames as well as leaving out an unset alignment.
    if (F.Alignment >= 0 && F.Alignment < 4)
        D += "text-align:" + std::string(AlignNames[F.Alignment]) + ";";
    if (F.PageBreakBefore != NotSet)
        D += F.PageBreakBefore ? "page-break-before: always;" : "page-break-before: auto;";
    // Automatic spacing counts as zero here. WriteHtmlParagraph replaces it with the effective
    // space before calling, so a paragraph that needs another value must have it resolved first.
    if (F.SpaceBefore != NotSet)
        D += "margin-top:" + Points(F.SpaceBefore == AutoSpacing ? 0 : F.SpaceBefore) + "pt;";
    if (F.SpaceAfter != NotSet)
        D += "margin-bottom:" + Points(F.SpaceAfter == AutoSpacing ? 0 : F.SpaceAfter) + "pt;";
    if (D.empty()) return {};
    if (!AttributeForm) return DropLast(D);
    std::string Out = "style=\"";
    WriteHtmlAttrText(Out, std::string_view(DropLast(D)));
    return Out + "\"";
}

// Works on a copy of the format. In tag form, bold, italic, script and offset that are on become
// tags, while their "off" values stay in the CSS, since no tag can undo what the body's style
// sets. Underline and strike are written only as tags, so the CSS-only form leaves them out.
THtmlCharTags HtmlCharStyle(const TCharFormat& Format, bool CssOnly, const THtmlPageColors& Page,
                            int32_t CommonSize) {
    TCharFormat F = Format;
    // Shadow has no declaration of its own and is shown as bold. Shadow explicitly off with bold
    // unset writes normal weight, which cancels bold inherited from a shadowed body format.
    if (F.Shadow == 1) F.Bold = 1;
    if (F.Shadow == 0 && F.Bold == NotSet) F.Bold = 0;
    if (F.Emboss == 1 || F.Engrave == 1) F.Color = AutoColor;

    std::string D;
    if (F.Font != NotSet) {
        const std::string Family = FontFamilyText(F.Font);
        if (!Family.empty()) D += "font-family:" + Family + ";";
    }
    // Sizes are in half-points: 21 gives "10.5pt".
    if (F.Size != NotSet && F.Size > 0) D += "font-size:" + HtmlNumber(F.Size / 2.0) + "pt;";
    if (F.Bold == 0)
        D += "font-weight:normal;";
    else if (F.Bold != NotSet && CssOnly)
        D += "font-weight:bold;";
    if (F.Italic == 0)
        D += "font-style:normal;";
    else if (F.Italic != NotSet && CssOnly)
        D += "font-style:italic;";
    if (F.SmallCaps != NotSet)
        D += F.SmallCaps ? "font-variant:small-caps;" : "font-variant:normal;";
    if (F.AllCaps != NotSet) D += F.AllCaps ? "text-transform:uppercase;" : "text-transform:none;";
    if (F.Color != NotSet) D += "color:" + HtmlColor(HtmlTextColor(F.Color, Page)) + ";";
    // An automatic highlight takes the page's background, or white without one; HtmlTextColor
    // would turn it into black.
    if (F.Highlight != NotSet) {
        std::string Bk;
        if (F.Highlight != AutoColor)
            Bk = HtmlColor(HtmlTextColor(F.Highlight, Page));
        else
            Bk = Page.Background != NotSet ? HtmlColor(Page.Background) : "white";
        D += "background:" + Bk + ";";
    }
    if (F.Script != NotSet && (CssOnly || F.Script == 0)) {
        static constexpr std::string_view Align[3] = {"baseline;", "super;", "sub;"};
        if (F.Script >= 0 && F.Script < 3) D += "vertical-align:" + std::string(Align[F.Script]);
    }
    if (F.Spacing != NotSet) D += "letter-spacing:" + Points(F.Spacing) + "pt;";
    // This follows the script's declaration, and in CSS the later vertical-align wins when both
    // are written. An offset of 6 points becomes 8px.
    if (F.VertOffset == 0)
        D += "vertical-align:baseline;";
    else if (F.VertOffset != NotSet && CssOnly)
        // Whole points to pixels at 96 per inch.
        D += "vertical-align:" + std::to_string(MulDiv(F.VertOffset, 96, 72)) + "px;";

    THtmlCharTags Tags;
    if (CssOnly) {
        Tags.Open = DropLast(D);
        return Tags;
    }
    if (!D.empty()) {
        Tags.Open = "<span style=\"";
        WriteHtmlAttrText(Tags.Open, std::string_view(DropLast(D)));
        Tags.Open += "\">";
        Tags.Close = "</span>";
    }
    // Opening tags are appended and closing tags put in front, so the elements close in reverse
    // order: span, b and i end as "</i></b></span>".
    auto Nest = [&](std::string_view Open, std::string_view Close) {
        Tags.Open += Open;
        Tags.Close.insert(0, Close);
    };
    auto On = [](int32_t V) { return V != NotSet && V != 0; };
    if (On(F.Bold)) Nest("<b>", "</b>");
    if (On(F.Italic)) Nest("<i>", "</i>");
    if (On(F.Strike) || On(F.DoubleStrike)) Nest("<s>", "</s>");
    if (On(F.Underline)) Nest("<u>", "</u>");
    if (F.Script == 1 || F.Script == 2) {
        // A run's format holds only differences, so a size equal to the body's is unset and
        // CommonSize stands in. A size of 24 half-points gives 12 * 0.8 = 9.6pt.
        const int32_t Size = F.Size != NotSet && F.Size > 0 ? F.Size : CommonSize;
        const std::string Small =
            "<span style=\"font-size:" + HtmlNumber(Size / 2.0 * 0.8) + "pt\">";
        if (F.Script == 1)
            Nest("<sup>" + Small, "</span></sup>");
        else
            Nest("<sub>" + Small, "</span></sub>");
    }
    if (On(F.VertOffset)) {
        if (F.VertOffset > 0)
            Nest("<sup>", "</sup>");
        else
            Nest("<sub>", "</sub>");
    }
    return Tags;
}

// Each paragraph counts once for its paragraph format, while a character format is weighted by the
// number of characters it covers, so one long run can outweigh many short ones. An empty range
// leaves the defaults as the winners.
THtmlCommonFormats FindCommonHtmlFormats(TDoc& Doc, int32_t FromPar, int32_t ToPar,
                                         const THtmlPageColors& Page) {
    THtmlCommonFormats Common;
    TFrequencyMemList Pars(int32_t(sizeof(TParFormat)));
    TFrequencyMemList Chars(int32_t(sizeof(TCharFormat)));
    FromPar = std::max(FromPar, 0);
    ToPar = std::min(ToPar, Doc.ParCount() - 1);
    for (int32_t I = FromPar; I <= ToPar; ++I) {
        const TPar& P = Doc.Par(I);
        Pars.Add(&P.ParFormat, 1);
        // Every paragraph starts again from the default format, as it does in WriteHtmlParagraph;
        // nothing carries over from the paragraph before.
        TCharFormat F = DefaultCharFormat;
        int32_t Count = 0;
        const std::span<const uint8_t> Text = P.Text.Bytes();
        int32_t Pos = 0;
        while (Pos < int32_t(Text.size())) {
            const TTextItem Item = TextItemAt(Text, Pos);
            if (Item.Code == TTextItem::Plain) {
                Count += Item.Len;
            } else if (IsCharCode(Item.Code)) {
                ++Count;
            } else if (IsCharFormatCode(Item.Code) && F[Item.Code] != Item.Value &&
                       !(Item.Code == cfFont && SameFontFace(F.Font, Item.Value))) {
                // The characters counted so far belong to the format before this record, so they
                // must be added before F changes. A record that repeats the value in force, or
                // names a font of the same face, does not split the run.
                if (Count > 0) Chars.Add(&F, Count);
                Count = 0;
                F[Item.Code] = Item.Value;
            }
            // Advancing by at least one byte keeps the loop from standing still on an item of zero
            // length.
            Pos += std::max<int32_t>(Item.Len, 1);
        }
        if (Count > 0) Chars.Add(&F, Count);
    }

    TParFormat Par = DefaultParFormat;
    if (const uint8_t* Top = Pars.MostFrequent()) std::memcpy(&Par, Top, sizeof Par);
    if (Par.SpaceBefore == AutoSpacing) Par.SpaceBefore = 0;
    if (Par.SpaceAfter == AutoSpacing) Par.SpaceAfter = 0;
    // The spacing is saved because the difference drops values equal to the default. With it put
    // back, the p rule states both margins and the browser's own paragraph margins do not apply.
    const int32_t Before = Par.SpaceBefore, After = Par.SpaceAfter;
    ParFormatDiff(Par, DefaultParFormat);
    Par.SpaceBefore = Before;
    Par.SpaceAfter = After;
    Common.Par = Par;
    Common.ParRule = HtmlParStyle(Par, false);

    TCharFormat Char = DefaultCharFormat;
    if (const uint8_t* Top = Chars.MostFrequent()) std::memcpy(&Char, Top, sizeof Char);
    // These three stay out of the body's style; a run that differs from their defaults writes them
    // itself.
    Char.Scale = Char.Spacing = Char.VertOffset = NotSet;
    // Font and size are kept past the difference so that the body names them even when they are
    // the defaults.
    const int32_t Font = Char.Font != NotSet ? Char.Font : DefaultCharFormat.Font;
    const int32_t Size = Char.Size != NotSet ? Char.Size : DefaultCharFormat.Size;
    const int32_t Color = Char.Color;
    CharFormatDiff(Char, DefaultCharFormat);
    Char.Font = Font;
    Char.Size = Size;
    Char.CharStyle = NotSet;
    Char.Language = NotSet;
    // On a set background with smart colours even the default colour may need adjusting, so it is
    // put back and written out.
    if (Page.SmartColors && Page.Background != NotSet) Char.Color = Color;
    Common.Char = Char;
    // HtmlCharStyle later receives this as CommonSize for the runs' superscripts and subscripts.
    Common.CharSize = Size;
    Common.CharTags = HtmlCharStyle(Char, true, Page, Size);
    return Common;
}

} // namespace mv
