/*
 * Translates between the property elements of a DOCX file and the program's character, paragraph,
 * section, note and list level formats. The readers go through an element's children and set the
 * fields these name, leaving others as they were; NotSet marks a field that nothing has given. The
 * writers do the reverse, skip unset run and paragraph fields and attach a property element only
 * when it holds something. Styles, lists and picture bullets are reached through the callbacks of
 * TDocxPropReader and TDocxPropWriter, which may be empty. List levels reuse the run and paragraph
 * functions for their own formats.
 */
#include "formats/docx/DocxProps.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "formats/package/XML.h"
#include "foundation/CodePages.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/TabTables.h"
#include "platform/base/Encoding.h"

namespace mv {

// Serves both directions: ReadRunProps looks up the name and WriteRunProps the value. Each value
// occurs once, so a kind read from a file is written under the same name again.
const std::array<TDocxName, 18> TDOCX_UnderlineType = {{
    {"dash", 7},
    {"dashDotDotHeavy", 26},
    {"dashDotHeavy", 25},
    {"dashLong", 39},
    {"dashLongHeavy", 55},
    {"dashedHeavy", 23},
    {"dotDash", 9},
    {"dotDotDash", 10},
    {"dotted", 4},
    {"dottedHeavy", 20},
    {"double", 3},
    {"none", 0},
    {"single", 1},
    {"thick", 6},
    {"wave", 11},
    {"wavyDouble", 43},
    {"wavyHeavy", 27},
    {"words", 2},
}};

// Colours hold red in the low byte, the reverse of the file's hexadecimal order: blue is 0xFF0000
// here.
const std::array<TDocxName, 17> TDOCX_HiliteColor = {{
    {"black", 0x000000},
    {"blue", 0xFF0000},
    {"cyan", 0xFFFF00},
    {"darkBlue", 0x800000},
    {"darkCyan", 0x808000},
    {"darkGray", 0x808080},
    {"darkGreen", 0x008000},
    {"darkMagenta", 0x800080},
    {"darkRed", 0x000080},
    {"darkYellow", 0x008080},
    {"green", 0x00FF00},
    {"lightGray", 0xC0C0C0},
    {"magenta", 0xFF00FF},
    {"none", AutoColor},
    {"red", 0x0000FF},
    {"white", 0xFFFFFF},
    {"yellow", 0x00FFFF},
}};

namespace {

// A name list of values 0..N-1.
template <size_t N> using TNames = std::array<std::string_view, N>;

// A linear search with an exact, case-sensitive match; null tells the caller that the name is
// unknown, so it can keep the old value or choose its own default.
template <size_t N>
const TDocxName* FindName(const std::array<TDocxName, N>& Table, std::string_view Name) {
    for (const TDocxName& E : Table)
        if (E.Name == Name) return &E;
    return nullptr;
}

template <size_t N>
const TDocxName* FindValue(const std::array<TDocxName, N>& Table, int32_t Value) {
    for (const TDocxName& E : Table)
        if (E.Value == Value) return &E;
    return nullptr;
}

// Index of Name in Names, or Default.
template <size_t N>
int32_t IndexOf(const TNames<N>& Names, std::string_view Name, int32_t Default) {
    for (size_t I = 0; I < N; ++I)
        if (Names[I] == Name) return int32_t(I);
    return Default;
}

// Names[Value], or Fallback when out of range.
template <size_t N>
std::string_view NameOf(const TNames<N>& Names, int32_t Value, std::string_view Fallback) {
    // The sign is tested before the cast, which would turn a negative value into a huge index.
    return Value >= 0 && size_t(Value) < N ? Names[size_t(Value)] : Fallback;
}

// Does not tell a missing attribute from an empty one; callers that must know use HasWAttr.
std::string WAttr(const TXML& E, std::string_view Name) {
    std::string V;
    E.GetWAttr(Name, V);
    return V;
}

bool HasWAttr(const TXML& E, std::string_view Name) {
    std::string V;
    return E.GetWAttr(Name, V);
}

std::string Num(int32_t V) {
    return std::to_string(V);
}

// Case-sensitive; other texts, "off" and "0" among them, count as off.
bool OnOffText(std::string_view V) {
    return V == "on" || V == "1" || V == "true";
}

// NotSet means that the property was not given and is inherited, which differs from a given 0.
// DocxNumber refuses numbers at or below NotSet, so a file cannot produce the marker by a number.
bool IsSet(int32_t V) {
    return V != NotSet;
}

// A child element built apart and attached only when it holds something.
std::unique_ptr<TXML> NewElement(const TXML& Parent, std::string_view LocalName) {
    return std::make_unique<TXML>(Parent.Context, "w:" + std::string(LocalName));
}

// A node without content is dropped here, so an rPr, pPr or tabs element that received nothing
// does not appear in the file.
void AttachIfFilled(TXML& Parent, std::unique_ptr<TXML> Node) {
    if (Node->Count() > 0) Parent.AppendChild(std::move(Node));
}

void AddValue(TXML& Parent, std::string_view LocalName, std::string_view Value) {
    Parent.AddWChild(LocalName).AddWAttr("val", Value);
}

// On/off: no value for true, "0" for false.
void AddOnOff(TXML& Parent, std::string_view LocalName, int32_t Value) {
    TXML& E = Parent.AddWChild(LocalName);
    // Values other than 0 are written as the bare element, which DocxOnOff reads as on.
    if (Value == 0) E.AddWAttr("val", "0");
}

// Only run properties toggle inside a style definition: the style resolution settles those
// against the based-on chain, while a paragraph property is plainly on or off.
int32_t OnOffValue(const TDocxPropReader& R, const TXML& E, bool RunProperty) {
    return DocxOnOff(E) ? (R.InStyleDef && RunProperty ? DocxToggle : 1) : 0;
}

// An on/off property element and the format field it sets.
struct TOnOffElement {
    std::string_view Name;
    // Index for the format's operator[]; the table in use decides whether it means a character or
    // a paragraph field.
    int Field;
};

// Sets the field of the on/off element named Name; false when Table has no such element.
template <class TFormat, size_t N>
bool ReadOnOffElement(const TDocxPropReader& R, std::string_view Name, const TXML& E,
                      const std::array<TOnOffElement, N>& Table, TFormat& F) {
    for (const TOnOffElement& T : Table)
        if (Name == T.Name) {
            // The format type tells run properties from paragraph properties, so the two tables
            // share this code, yet only character fields can become DocxToggle.
            F[T.Field] = OnOffValue(R, E, std::is_same_v<TFormat, TCharFormat>);
            return true;
        }
    return false;
}

// The name of a "w:" element without its prefix; empty for comments and other names.
std::string_view WLocalName(const TXML& E) {
    // A bare "w:" has no local name and is refused with the shorter ones. The returned view points
    // into E.Name and is valid only while the element lives and keeps its name.
    if (E.IsComment || E.Name.size() < 3 || E.Name.compare(0, 2, "w:") != 0) return {};
    return std::string_view(E.Name).substr(2);
}

// ---- Run properties ------------------------------------------------------------------------

constexpr std::array<TOnOffElement, 10> RunOnOffs = {{
    {"b", cfBold},
    {"i", cfItalic},
    {"strike", cfStrike},
    {"dstrike", cfDoubleStrike},
    {"smallCaps", cfSmallCaps},
    {"caps", cfAllCaps},
    {"shadow", cfShadow},
    {"outline", cfOutline},
    {"emboss", cfEmboss},
    {"imprint", cfEngrave},
}};

// The position in the list is the value of TCharFormat::Script.
const TNames<3> VertAlignNames = {"baseline", "superscript", "subscript"};

int32_t RegisterFontName(const std::string& Name) {
    // NotSet lets ReadFonts keep the font found by other means when a theme font has no name.
    if (Name.empty() || !FontManager) return NotSet;
    return FontManager->RegisterFont(Name, FontManager->DefaultCharset(), false);
}

// The code page that holds the whole name, tried in this order: the program's own page, the
// double-byte page of the name's script (kana: Japanese, Hangul: Korean, else Chinese first),
// then the page its letters belong to and the other single-byte pages. 0 when none does.
uint32_t FontNameCodePage(const WideString& Name) {
    // A page holds the name if converting there and back changes nothing; a letter the page lacks
    // comes back as something else and fails the comparison.
    const auto Holds = [&](uint32_t Cp) { return AnsiToWide(WideToAnsi(Name, Cp), Cp) == Name; };
    std::vector<uint32_t> Pages{DefaultCodePage()};
    bool Kana = false, Hangul = false;
    // Kanji alone set neither flag, so such a name gets no early try of 932 and meets 936 first
    // among the fixed East Asian pages further down.
    for (char16_t C : Name) {
        Kana = Kana || (C >= 0x3040 && C <= 0x30FF);
        Hangul = Hangul || (C >= 0xAC00 && C <= 0xD7A3) || (C >= 0x3130 && C <= 0x318F);
    }
    if (Kana) Pages.push_back(932);
    if (Hangul) Pages.push_back(949);
    Pages.push_back(MostCommonCodePage(Name, DefaultCodePage()));
    for (uint32_t Cp : {936u, 950u, 932u, 949u, 1250u, 1251u, 1253u, 1254u, 1255u, 1256u, 1257u,
                        1258u, 874u})
        Pages.push_back(Cp);
    // The first page that fits wins, so the order of the list is the preference. A page listed
    // twice only costs a second test.
    for (uint32_t Cp : Pages)
        if (Cp != NoCodePage && Holds(Cp)) return Cp;
    return 0;
}

// A font named in the file (UTF-8) is kept in a code page that holds the whole name, with
// that page's character set, as a font read from an RTF font table is: a Chinese or Japanese
// name read through the program's Western page would become question marks.
int32_t RegisterFontName(const TXML& E, std::string_view Attr) {
    WideString Name;
    if (!FontManager || !E.GetAttr("w:" + std::string(Attr), Name) || Name.empty())
        return NotSet;
    const uint32_t Cp = FontNameCodePage(Name);
    // With no page fitting, the name is still registered in the default page, where some letters
    // may be lost, rather than leaving the run without a font.
    if (Cp == 0 || Cp == DefaultCodePage())
        return FontManager->RegisterFont(WideToAnsi(Name, DefaultCodePage()),
                                         FontManager->DefaultCharset(), false);
    return FontManager->RegisterFont(WideToAnsi(Name, Cp), CodePageToCharset(Cp), false);
}

void ReadFonts(TDocxPropReader& R, const TXML& E, TCharFormat& F) {
    // Filled only while it is unset, so the first East Asian font found stays for later elements,
    // including those that give only the hint.
    if (!IsSet(R.EastAsiaFont)) R.EastAsiaFont = RegisterFontName(E, "eastAsia");
    // The format has one font, so the candidates override each other: the ascii name first, then a
    // known theme font, and last the East Asian font if the hint asks for it.
    int32_t Font = RegisterFontName(E, "ascii");
    const std::string Theme = WAttr(E, "asciiTheme");
    if (Theme == "minorHAnsi" || Theme == "majorHAnsi") {
        const int32_t ThemeFont =
            RegisterFontName(Theme == "minorHAnsi" ? R.ThemeMinorFont : R.ThemeMajorFont);
        if (IsSet(ThemeFont)) Font = ThemeFont;
    }
    if (WAttr(E, "hint") == "eastAsia" && IsSet(R.EastAsiaFont)) Font = R.EastAsiaFont;
    if (IsSet(Font)) F.Font = Font;
}

void ReadHighlight(const TXML& RPr, const TXML& E, TCharFormat& F) {
    const TDocxName* Hit = FindName(TDOCX_HiliteColor, WAttr(E, "val"));
    // An unknown colour name gives no highlight, but the exact colour below can still replace it.
    F.Highlight = Hit ? Hit->Value : AutoColor;
    const TXML& Exact = RPr.FindChild("zvk:hilite");
    // FindChild returns a reference to the shared empty element when there is no such child, so
    // the addresses are compared.
    if (&Exact != &EmptyXML()) {
        std::string Text;
        // Other characters become a question mark, which DocxNumber refuses, so a damaged text
        // leaves the named colour in place.
        for (char16_t C : Exact.Text)
            Text += C < 128 ? char(C) : '?';
        const int32_t V = DocxNumber(Text, NotSet);
        if (IsSet(V)) F.Highlight = V;
    }
}

} // namespace

// ---- Values ----------------------------------------------------------------------------------

bool DocxOnOff(const TXML& Element) {
    std::string V;
    // An element without a value means on, so a bare "b" element makes text bold.
    return !Element.GetWAttr("val", V) || OnOffText(V);
}

int32_t DocxReadColor(std::string_view Text) {
    // This also catches "auto", which has four letters.
    if (Text.size() != 6) return AutoColor;
    uint32_t RGB = 0;
    const auto [Ptr, Ec] = std::from_chars(Text.data(), Text.data() + 6, RGB, 16);
    // The pointer test makes sure that all six characters were digits: "12G456" stops at the G and
    // gives the automatic colour.
    if (Ec != std::errc() || Ptr != Text.data() + 6) return AutoColor;
    const uint32_t Red = (RGB >> 16) & 0xFF, Green = (RGB >> 8) & 0xFF, Blue = RGB & 0xFF;
    // The outer bytes change places: "FF8000" has red FF, green 80 and blue 00 and becomes
    // 0x0080FF.
    return int32_t(Red | (Green << 8) | (Blue << 16));
}

std::string DocxColorText(int32_t Color) {
    // A value with bits in its top byte is no plain colour and cannot be put into six digits, so
    // it is written as automatic too.
    if (Color == AutoColor || (uint32_t(Color) & 0xFF000000u) != 0) return "auto";
    char Buf[8];
    const uint32_t C = uint32_t(Color);
    // The low byte is red and goes first: 0x0080FF gives "FF8000", which DocxReadColor turns back
    // into the same value.
    std::snprintf(Buf, sizeof Buf, "%02X%02X%02X", C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
    return Buf;
}

int32_t DocxNumber(std::string_view Text, int32_t Default) {
    // std::from_chars takes a minus sign but no plus sign.
    if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
    int64_t V = 0;
    const auto [Ptr, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
    // The whole text must be a number: "12pt" or a leading blank gives Default, not the part that
    // could be read.
    if (Text.empty() || Ec != std::errc() || Ptr != Text.data() + Text.size()) return Default;
    // The value is parsed in 64 bits so that this test sees its true size before it is narrowed.
    // NotSet itself is refused, as it would read as a missing property.
    if (V <= int64_t(NotSet) || V > INT32_MAX) return Default;
    return int32_t(V);
}

int32_t DocxNumberAttr(const TXML& Element, std::string_view Name, int32_t Default) {
    std::string V;
    // Default stands both for a missing attribute and, through DocxNumber, for an unreadable one.
    if (!Element.GetWAttr(Name, V)) return Default;
    return DocxNumber(V, Default);
}

// ---- Run properties --------------------------------------------------------------------------

void ReadRunProps(TDocxPropReader& R, const TXML& RPr, TCharFormat& F) {
    for (const auto& Child : RPr.Children()) {
        const TXML& E = *Child;
        const std::string_view Name = WLocalName(E);
        // On/off elements are settled by the table; the chain below handles only those that carry
        // a value. Unknown names fall through without effect.
        if (Name.empty() || ReadOnOffElement(R, Name, E, RunOnOffs, F)) continue;
        const std::string Val = WAttr(E, "val");
        if (Name == "rFonts") {
            ReadFonts(R, E, F);
        } else if (Name == "sz") {
            const int32_t V = DocxNumber(Val, 0);
            // Sizes are in half points, so 24 means 12 points. An unreadable text becomes 0, fails
            // the test and leaves the size as it was.
            if (V > 1 && V <= 2000) F.Size = V;
        } else if (Name == "u") {
            // An unknown kind leaves the underline unchanged, while the colour is still read.
            if (const TDocxName* Kind = FindName(TDOCX_UnderlineType, Val))
                F.Underline = Kind->Value;
            if (HasWAttr(E, "color")) F.UnderlineColor = DocxReadColor(WAttr(E, "color"));
        } else if (Name == "rStyle") {
            // -1 marks a style that cannot be looked up; WriteRunProps writes no style for a
            // negative number.
            F.CharStyle = R.CharStyleOf ? R.CharStyleOf(Val) : -1;
        } else if (Name == "color") {
            F.Color = DocxReadColor(Val);
        } else if (Name == "highlight") {
            ReadHighlight(RPr, E, F);
        } else if (Name == "vertAlign") {
            // A value of "baseline" sets 0 and not NotSet, so a run can switch off the raised or
            // lowered text of its style.
            F.Script = Val == "superscript" ? 1 : Val == "subscript" ? 2 : 0;
        } else if (Name == "w") {
            // Scales beyond what layout draws are limited to its range.
            F.Scale = std::clamp(DocxNumber(Val, 100), 1, 600);
        } else if (Name == "spacing") {
            F.Spacing = DocxNumber(Val, 0);
        } else if (Name == "position") {
            // The file counts in half points. The division drops the remainder toward zero: 5
            // becomes 2, and -5 becomes -2.
            F.VertOffset = std::clamp(DocxNumber(Val, 0) / 2, -1000, 1000);
        } else if (Name == "kerning") {
            F.Kerning = DocxNumber(Val, 0);
        } else if (Name == "lang") {
            const uint32_t Lcid = LanguageTagToLCID(Val);
            // 1024 itself is kept out because the program uses it for text without proofing, which
            // the next branch sets. Larger values than 16 bits are refused.
            if (Lcid > 1024 && Lcid <= 0xFFFF) F.Language = int32_t(Lcid);
        } else if (Name == "noProof") {
            if (DocxOnOff(E)) F.Language = 1024;
        }
    }
}

void WriteRunProps(const TDocxPropWriter& W, const TCharFormat& F, TXML& Parent) {
    // Built apart from Parent, so that a format with no set field leaves no empty element behind.
    auto RPr = NewElement(Parent, "rPr");
    TXML& P = *RPr;
    auto OnOff = [&](int Field) {
        // The table gives the element name; the order of the elements in the file follows the
        // field lists of the two calls below, not the table.
        for (const TOnOffElement& T : RunOnOffs)
            if (T.Field == Field && IsSet(F[Field])) AddOnOff(P, T.Name, F[Field]);
    };
    if (IsSet(F.Font) && FontManager) {
        // The name as its letters (a name stored in its font's code page is converted).
        const WideString Name = platform::Utf8ToWide(FontNameUtf8(F.Font));
        if (!Name.empty()) {
            TXML& E = P.AddWChild("rFonts");
            // The single font of the format is given for the three kinds of text, so readers do
            // not choose another one for some letters.
            for (const char* Attr : {"w:ascii", "w:hAnsi", "w:eastAsia"})
                E.AddWideAttr(Attr, Name);
        }
    }
    if (IsSet(F.Size)) AddValue(P, "sz", Num(F.Size));
    for (int Field : {cfBold, cfItalic, cfStrike, cfDoubleStrike})
        OnOff(Field);
    if (IsSet(F.CharStyle) && F.CharStyle >= 0 && W.StyleIdOf) {
        const std::string Id = W.StyleIdOf(F.CharStyle);
        if (!Id.empty()) AddValue(P, "rStyle", Id);
    }
    for (int Field : {cfSmallCaps, cfAllCaps, cfShadow, cfOutline, cfEmboss, cfEngrave})
        OnOff(Field);
    if (IsSet(F.Color)) AddValue(P, "color", DocxColorText(F.Color));
    if (IsSet(F.Highlight)) {
        // The file format names only a few highlight colours, so the colour is reduced to a basic
        // one that other readers understand. Index 0 stands for no highlight.
        const int32_t Index = F.Highlight == AutoColor ? 0 : ColorToWordColorIndex(F.Highlight);
        const int32_t Basic = Index == 0 ? AutoColor : WordColorIndexToColor(Index);
        const TDocxName* Hit = FindValue(TDOCX_HiliteColor, Basic);
        AddValue(P, "highlight", Hit ? Hit->Name : "none");
        // The reduction lost the true colour, so it is added as a decimal number. Where the basic
        // colour is the same, the name alone is enough.
        if (Index != 0 && Basic != F.Highlight) {
            TXML& Exact = P.AddChild("zvk:hilite");
            // As a comment the node does not disturb other programs, while ReadHighlight finds it
            // by its name and prefers its value.
            Exact.IsComment = true;
            for (char C : Num(F.Highlight))
                Exact.Text += char16_t(C);
        }
    }
    if (IsSet(F.Script)) AddValue(P, "vertAlign", NameOf(VertAlignNames, F.Script, "baseline"));
    if (IsSet(F.Scale)) AddValue(P, "w", Num(F.Scale));
    if (IsSet(F.Spacing)) AddValue(P, "spacing", Num(F.Spacing));
    // Back to half points: an offset of 3 is written as 6, which ReadRunProps halves again.
    if (IsSet(F.VertOffset)) AddValue(P, "position", Num(F.VertOffset * 2));
    if (IsSet(F.Kerning)) AddValue(P, "kerning", Num(F.Kerning));
    if (IsSet(F.Language)) {
        // The language number 1024 stands for text without proofing and has its own element
        // instead of a language tag.
        if (F.Language == 1024)
            AddValue(P, "noProof", "1");
        else if (F.Language > 1024) {
            // Only a language the file can name: a bare number ("255", from a Word file's
            // language id without a language) is no tag, and readers drop it.
            const std::string Tag = LCIDToLanguageTag(uint32_t(F.Language));
            if (LanguageTagToLCID(Tag) == uint32_t(F.Language)) AddValue(P, "lang", Tag);
        }
    }
    if (IsSet(F.Underline) || IsSet(F.UnderlineColor)) {
        auto U = NewElement(P, "u");
        const TDocxName* Kind =
            IsSet(F.Underline) ? FindValue(TDOCX_UnderlineType, F.Underline) : nullptr;
        // A kind without a name in the table writes no value; a colour can still be written alone.
        if (Kind) U->AddWAttr("val", Kind->Name);
        if (IsSet(F.UnderlineColor)) U->AddWAttr("color", DocxColorText(F.UnderlineColor));
        // This element carries attributes and no children, so the test looks for a first attribute
        // where AttachIfFilled looks at Count.
        if (U->FirstAttr >= 0) P.AppendChild(std::move(U));
    }
    AttachIfFilled(Parent, std::move(RPr));
}

// ---- Paragraph properties --------------------------------------------------------------------

namespace {

constexpr std::array<TOnOffElement, 5> ParOnOffs = {{
    {"keepNext", pfKeepWithNext},
    {"keepLines", pfKeepTogether},
    {"pageBreakBefore", pfPageBreakBefore},
    {"widowControl", pfWidowControl},
    {"suppressAutoHyphens", pfNoHyphenation},
}};

// The position is the value of TParFormat::Alignment; "both" is justified text.
const TNames<4> JcNames = {"left", "center", "right", "both"};
// The position is the tab kind. "clear" comes after the real kinds, which end with tkBar: such an
// entry takes a place away from the inherited stops and puts no tab there.
const TNames<6> TabKindNames = {"left", "center", "right", "decimal", "bar", "clear"};
// The order has to match the leader values that TabLeaderOf returns, as WriteTab uses a stop's
// leader as the index.
const TNames<4> TabLeaderNames = {"none", "dot", "hyphen", "underscore"};

const TTabTable* TableOf(int32_t Index) {
    // A null result covers an unset index as well as a missing manager, so callers test only the
    // pointer.
    return TabManager && IsSet(Index) ? TabManager->GetTable(Index) : nullptr;
}

int32_t TabLeaderOf(std::string_view Name) {
    // Leaders the program does not have are folded into the nearest one: "middleDot" is written
    // back as "dot" and "heavy" as "underscore".
    if (Name == "dot" || Name == "middleDot") return tlDots;
    if (Name == "hyphen") return tlHyphens;
    if (Name == "heavy" || Name == "underscore") return tlUnderline;
    return tlNone;
}

void ReadTabs(const TXML& Tabs, TParFormat& F) {
    TTabTable Table;
    for (const auto& Child : Tabs.Children()) {
        const TXML& Tab = *Child;
        if (Tab.Name != "w:tab" || !HasWAttr(Tab, "pos")) continue;
        const int32_t Kind = IndexOf(TabKindNames, WAttr(Tab, "val"), -1);
        // A kind the program does not know drops this stop, and the others are still read.
        if (Kind < 0) continue;
        // Negative positions move to 0 and those too far right to MaxTabPosition.
        const int32_t Pos = std::clamp(DocxNumberAttr(Tab, "pos", 0), 0, MaxTabPosition);
        Table.Add(PackTabStop(Pos, Kind, TabLeaderOf(WAttr(Tab, "leader"))));
    }
    // With no usable stop the field stays as it was, so the paragraph goes on inheriting its tabs.
    if (Table.IsEmpty() || !TabManager) return;
    Table.Sort();
    F.TabTable = TabManager->RegisterTable(Table);
}

void WriteTab(TXML& Tabs, std::string_view Kind, int32_t Pos, int32_t Leader) {
    TXML& Tab = Tabs.AddWChild("tab");
    Tab.AddWAttr("val", Kind);
    Tab.AddWAttr("pos", Num(Pos));
    // A leader of -1 leaves the attribute out, as for a "clear" entry.
    if (Leader >= 0) Tab.AddWAttr("leader", NameOf(TabLeaderNames, Leader, "none"));
}

void WriteTabs(const TDocxPropWriter& W, const TParFormat& F, const TTabTable* Inherited,
               TXML& PPr) {
    // The file holds only the difference from the inherited stops. With 720 and 1440 inherited and
    // 1440 and 2880 as own stops, a paragraph writes "clear" for 720 and then 2880. In a style
    // definition both inherited places are cleared and both own stops written in full.
    const TTabTable* Own = TableOf(F.TabTable);
    auto Tabs = NewElement(PPr, "tabs");
    // Remembers the places already cleared, so that two inherited stops at one position give one
    // "clear" entry.
    std::vector<int32_t> Cleared;
    if (Inherited)
        for (TTabStop Stop : Inherited->Tabs) {
            const int32_t Pos = TabPosition(Stop);
            // A style's own clearing of its base's stop is no stop to clear again.
            if (TabKind(Stop) > tkBar) continue;
            if (std::find(Cleared.begin(), Cleared.end(), Pos) != Cleared.end()) continue;
            if (!W.InStyleDef && Own && Own->HasTabAt(Pos)) continue;
            Cleared.push_back(Pos);
            WriteTab(*Tabs, "clear", Pos, -1);
        }
    if (Own)
        for (TTabStop Stop : Own->Tabs) {
            const int32_t Kind = TabKind(Stop);
            if (Kind > tkBar) continue;
            if (!W.InStyleDef && Inherited && Inherited->HasTabAt(TabPosition(Stop))) continue;
            // The index is within the names, as kinds above tkBar were skipped just before.
            WriteTab(*Tabs, TabKindNames[size_t(Kind)], TabPosition(Stop), TabLeader(Stop));
        }
    AttachIfFilled(PPr, std::move(Tabs));
}

} // namespace

void ReadParProps(TDocxPropReader& R, const TXML& PPr, TParFormat& F) {
    for (const auto& Child : PPr.Children()) {
        const TXML& E = *Child;
        const std::string_view Name = WLocalName(E);
        if (Name.empty() || ReadOnOffElement(R, Name, E, ParOnOffs, F)) continue;
        const std::string Val = WAttr(E, "val");
        if (Name == "ind") {
            // The attributes are tested one by one, so that a missing one leaves its field to the
            // style instead of setting it to 0.
            if (HasWAttr(E, "left")) F.LeftIndent = DocxNumberAttr(E, "left", 0);
            if (HasWAttr(E, "right")) F.RightIndent = DocxNumberAttr(E, "right", 0);
            if (HasWAttr(E, "firstLine")) F.FirstIndent = DocxNumberAttr(E, "firstLine", 0);
            // A hanging indent is a negative first line indent: hanging 360 gives -360. Read after
            // "firstLine", it wins when both are present.
            if (HasWAttr(E, "hanging")) F.FirstIndent = -DocxNumberAttr(E, "hanging", 0);
        } else if (Name == "spacing") {
            if (HasWAttr(E, "before")) F.SpaceBefore = DocxNumberAttr(E, "before", 0);
            if (HasWAttr(E, "after")) F.SpaceAfter = DocxNumberAttr(E, "after", 0);
            if (HasWAttr(E, "line")) {
                int32_t Line = DocxNumberAttr(E, "line", 0);
                // 240 is single spacing for the "auto" rule, which counts in 240ths of a line.
                if (Line == 0) Line = 240;
                const std::string Rule = WAttr(E, "lineRule");
                if (Rule.empty() || Rule == "auto") {
                    F.LineSpacingRule = 1;
                } else {
                    F.LineSpacingRule = 0;
                    // The sign holds the rule for fixed heights: "exact" with 300 gives -300, and
                    // a minimum height of 300 stays positive. WriteParProps takes the sign apart
                    // again.
                    if (Rule == "exact") Line = -Line;
                }
                F.LineSpacing = Line;
            }
        } else if (Name == "jc") {
            const int32_t V = IndexOf(JcNames, Val, -1);
            // An unknown name keeps the alignment the format already had.
            if (V >= 0) F.Alignment = V;
        } else if (Name == "pStyle") {
            const int32_t Style = R.ParStyleOf ? R.ParStyleOf(Val) : -1;
            // A style that cannot be found becomes style 0, so the paragraph still has a valid
            // style number.
            F.Style = Style < 0 ? 0 : Style;
        } else if (Name == "outlineLvl") {
            F.OutlineLevel = std::clamp(DocxNumber(Val, 0), 0, 9);
        } else if (Name == "tabs") {
            ReadTabs(E, F);
        } else if (Name == "numPr") {
            const TXML& NumId = E.FindChild("w:numId");
            // The list and its level are read independently, as either can be given alone, with
            // the other coming from the style.
            if (&NumId != &EmptyXML()) {
                const int32_t Number = DocxNumberAttr(NumId, "val", 0);
                F.List = R.ListOf ? R.ListOf(Number) : 0;
            }
            const TXML& Ilvl = E.FindChild("w:ilvl");
            if (&Ilvl != &EmptyXML())
                F.ListLevel = std::clamp(DocxNumberAttr(Ilvl, "val", 0), 0, ListLevelCount - 1);
        }
    }
}

void WriteParProps(const TDocxPropWriter& W, const TParFormat& F, TXML& Parent,
                   const TTabTable* Inherited) {
    auto PPr = NewElement(Parent, "pPr");
    TXML& P = *PPr;
    if (IsSet(F.FirstIndent) || IsSet(F.LeftIndent) || IsSet(F.RightIndent)) {
        // The three indents share one element, created as soon as one of them is set.
        TXML& Ind = P.AddWChild("ind");
        if (IsSet(F.LeftIndent)) Ind.AddWAttr("left", Num(F.LeftIndent));
        if (IsSet(F.FirstIndent)) {
            if (F.FirstIndent < 0)
                Ind.AddWAttr("hanging", Num(-F.FirstIndent));
            else
                Ind.AddWAttr("firstLine", Num(F.FirstIndent));
        }
        if (IsSet(F.RightIndent)) Ind.AddWAttr("right", Num(F.RightIndent));
    }
    if (IsSet(F.LineSpacing) || IsSet(F.SpaceBefore) || IsSet(F.SpaceAfter)) {
        TXML& Sp = P.AddWChild("spacing");
        if (IsSet(F.SpaceBefore)) Sp.AddWAttr("before", Num(F.SpaceBefore));
        if (IsSet(F.SpaceAfter)) Sp.AddWAttr("after", Num(F.SpaceAfter));
        if (IsSet(F.LineSpacing)) {
            const bool Multiple = F.LineSpacingRule != 0;
            // A fixed height is written without its sign, which goes into the rule: -300 becomes
            // 300 with "exact", and 300 becomes 300 with "atLeast".
            Sp.AddWAttr("line", Num(Multiple ? F.LineSpacing : std::abs(F.LineSpacing)));
            Sp.AddWAttr("lineRule", Multiple ? "auto" : F.LineSpacing < 0 ? "exact" : "atLeast");
        }
    }
    if (IsSet(F.List) || IsSet(F.ListLevel)) {
        TXML& NumPr = P.AddWChild("numPr");
        if (IsSet(F.ListLevel)) AddValue(NumPr, "ilvl", Num(F.ListLevel));
        if (IsSet(F.List)) {
            // A list field that is set but names no list is written as number 0, which switches
            // off the numbering of the style. An unset field writes nothing and lets the style's
            // list through.
            const int32_t Number = F.HasList() && W.ListNumberOf ? W.ListNumberOf(F.List) : 0;
            AddValue(NumPr, "numId", Num(Number));
        }
    }
    if (IsSet(F.Alignment) && F.Alignment >= 0 && F.Alignment < 4)
        AddValue(P, "jc", JcNames[size_t(F.Alignment)]);
    for (const TOnOffElement& T : ParOnOffs)
        if (IsSet(F[T.Field])) AddOnOff(P, T.Name, F[T.Field]);
    // A style definition does not name a paragraph style for itself here, and style 0 is left out.
    if (IsSet(F.Style) && F.Style != 0 && !W.InStyleDef && W.StyleIdOf) {
        const std::string Id = W.StyleIdOf(F.Style);
        if (!Id.empty()) AddValue(P, "pStyle", Id);
    }
    if (IsSet(F.OutlineLevel)) AddValue(P, "outlineLvl", Num(F.OutlineLevel));
    // Inherited stops alone are reason enough: without a table of its own, the paragraph gets a
    // "clear" entry for each inherited place. F must therefore carry the stops that are in force,
    // not only changes to them.
    if (IsSet(F.TabTable) || Inherited) WriteTabs(W, F, Inherited, P);
    AttachIfFilled(Parent, std::move(PPr));
}

void MergeParFormat(TParFormat& F, const TParFormat& Base) {
    const TTabTable* Own = TableOf(F.TabTable);
    const TTabTable* Inherited = TableOf(Base.TabTable);
    // Two different tables are joined; when only one side has a table, filling the unset fields
    // below is enough.
    if (Own && Inherited && F.TabTable != Base.TabTable && TabManager) {
        TTabTable Merged;
        Merged.Assign(*Own);
        // At a shared position the paragraph's own stop wins, a "clear" entry included: own 1440
        // with inherited 720 and 1440 gives 720 and the own 1440.
        for (TTabStop Stop : Inherited->Tabs)
            if (!Own->HasTabAt(TabPosition(Stop))) Merged.Add(Stop);
        Merged.Sort();
        F.TabTable = TabManager->RegisterTable(Merged);
    }
    // Runs after the join, which needs to see whether F had a table of its own before the base's
    // values fill the gaps.
    ParFormatFillUnset(F, Base);
}

void DropClearTabs(TParFormat& F) {
    // Meant for a format that is already merged: the "clear" entries have to be there during the
    // merge to keep the base's stops out, and have no use afterwards.
    const TTabTable* Own = TableOf(F.TabTable);
    if (!Own) return;
    TTabTable Kept;
    for (TTabStop Stop : Own->Tabs)
        if (TabKind(Stop) != DocxClearTabKind) Kept.Add(Stop);
    // Nothing was removed, so the table already registered stays in use.
    if (Kept.Count() == Own->Count()) return;
    // With every stop cleared the paragraph has no stops of its own (-1), which no later
    // merge fills in again.
    F.TabTable = TabManager->RegisterTable(Kept);
}

// ---- Note properties -------------------------------------------------------------------------

namespace {

// Note number formats by list number format code (1..4 and 9 have names).
std::string_view NoteFormatName(int32_t Format) {
    // Also serves ReadNoteProps, which compares the file's name with the result for the codes that
    // have one. Code 0 and unknown codes come out as "decimal".
    switch (Format) {
    case nfUpperRoman:
        return "upperRoman";
    case nfLowerRoman:
        return "lowerRoman";
    case nfUpperLetter:
        return "upperLetter";
    case nfLowerLetter:
        return "lowerLetter";
    case 9:
        return "chicago";
    default:
        return "decimal";
    }
}

// The position is the value of TNoteSettings::Restart, and in the next list that of Position.
const TNames<3> RestartNames = {"continuous", "eachSect", "eachPage"};
const TNames<4> NotePosNames = {"sectEnd", "pageBottom", "beneathText", "docEnd"};

} // namespace

void ReadNoteProps(const TXML& NotePr, TNoteSettings& N) {
    for (const auto& Child : NotePr.Children()) {
        const TXML& E = *Child;
        const std::string Val = WAttr(E, "val");
        if (E.Name == "w:numFmt") {
            // Set first, so that "decimal" and names without a code end as 0.
            N.NumberFormat = 0;
            for (int32_t F : {1, 2, 3, 4, 9})
                if (Val == NoteFormatName(F)) N.NumberFormat = F;
        } else if (E.Name == "w:numRestart") {
            N.Restart = uint8_t(Val == "eachSect" ? 1 : Val == "eachPage" ? 2 : 0);
        } else if (E.Name == "w:numStart") {
            N.StartNumber = DocxNumber(Val, 1);
        } else if (E.Name == "w:pos") {
            const int32_t Pos = IndexOf(NotePosNames, Val, -1);
            // An unknown place leaves the setting as it was.
            if (Pos >= 0) N.Position = Pos;
        }
    }
}

void WriteNoteProps(const TNoteSettings& N, std::string_view ElementName, TXML& Parent) {
    // ElementName already carries its prefix, so AddChild is used, while the children below get
    // theirs from AddWChild.
    TXML& E = Parent.AddChild(std::string(ElementName));
    AddValue(E, "numFmt", NoteFormatName(N.NumberFormat));
    AddValue(E, "numRestart", NameOf(RestartNames, N.Restart, "continuous"));
    AddValue(E, "numStart", Num(N.StartNumber));
    AddValue(E, "pos", NameOf(NotePosNames, N.Position, "sectEnd"));
}

// ---- Section properties ----------------------------------------------------------------------

namespace {

// The position is the section's break kind, as ReadSectionProps stores it through the sb
// constants.
const TNames<4> BreakNames = {"continuous", "nextPage", "evenPage", "oddPage"};
// The codes differ from those of the notes: here 1 and 2 are letters and 3 and 4 Roman numbers,
// lower case first. ReadSectionProps uses the same numbers.
const TNames<5> PageNumberFormatNames = {"decimal", "lowerLetter", "upperLetter", "lowerRoman",
                                         "upperRoman"};

void SetBreakKind(TSectionFormat& F, int32_t Kind) {
    // Only the low byte holds the kind; the higher bits are kept. 0x0102 with kind 3 becomes
    // 0x0103.
    F.BreakKind = int32_t((uint32_t(F.BreakKind) & ~0xFFu) | uint32_t(Kind));
}

void ReadColumns(const TXML& E, TSectionFormat& F) {
    std::string V;
    if (E.GetWAttr("equalWidth", V)) F.EqualColumns = OnOffText(V) ? 1 : 0;
    if (E.GetWAttr("sep", V)) F.LineBetween = OnOffText(V) ? 1 : 0;
    F.ColumnCount = DocxNumberAttr(E, "num", 1);
    F.ColumnSpacing = DocxNumberAttr(E, "space", 720);
    // Equal columns need only the count and the common spacing, so single column elements are not
    // read.
    if (F.EqualColumns != 0) return;
    int32_t Count = 0;
    for (const auto& Child : E.Children()) {
        // The bound protects the fixed array of columns; further elements are passed over.
        if (Child->Name != "w:col" || Count >= MaxSectionColumns) continue;
        const int32_t Width = DocxNumberAttr(*Child, "w", 0);
        if (Width == 0) continue;
        F.Columns[size_t(Count)].Width = Width;
        F.Columns[size_t(Count)].SpacingAfter = DocxNumberAttr(*Child, "space", 720);
        ++Count;
    }
    // The widths actually read decide the count, not the "num" attribute: 3 announced but 2 with a
    // width gives 2. At least one column remains.
    F.ColumnCount = std::max(Count, 1);
}

} // namespace

void ReadSectionProps(TDocxPropReader& /*R*/, const TXML& SectPr, TSection& S, TSection* Prev) {
    TPageSetup& P = S.PageSetup;
    for (const auto& Child : SectPr.Children()) {
        const TXML& E = *Child;
        const std::string Val = WAttr(E, "val");
        if (E.Name == "w:pgSz") {
            P.PageWidth = DocxNumberAttr(E, "w", 12240);
            P.PageHeight = DocxNumberAttr(E, "h", 15840);
            P.Orientation = WAttr(E, "orient") == "landscape" ? 1 : 0;
        } else if (E.Name == "w:pgMar") {
            // A negative margin is taken by its size, so -1440 gives 1440.
            P.TopMargin = std::abs(DocxNumberAttr(E, "top", 1440));
            P.BottomMargin = std::abs(DocxNumberAttr(E, "bottom", 1440));
            P.LeftMargin = DocxNumberAttr(E, "left", 1800);
            P.RightMargin = DocxNumberAttr(E, "right", 1800);
            // A header or footer cannot stand off the page.
            P.HeaderDistance = std::max(DocxNumberAttr(E, "header", 720), 0);
            P.FooterDistance = std::max(DocxNumberAttr(E, "footer", 720), 0);
        } else if (E.Name == "w:titlePg") {
            P.DifferentFirstPage = DocxOnOff(E) ? 1 : 0;
        } else if (E.Name == "w:cols") {
            ReadColumns(E, S.Format);
        } else if (E.Name == "w:type") {
            // The file says how a section begins, while the program keeps the break with the
            // section before it. The first section has none before it, and its type is dropped.
            if (Prev)
                SetBreakKind(Prev->Format, Val == "continuous" ? sbContinuous
                                           : Val == "evenPage" ? sbEvenPage
                                           : Val == "oddPage"  ? sbOddPage
                                                               : sbNextPage);
        } else if (E.Name == "w:noEndnote") {
            P.SuppressEndnotes = DocxOnOff(E) ? 1 : 0;
        } else if (E.Name == "w:pgNumType") {
            // -1 means that no start is given; WriteSectionProps then leaves the attribute out.
            S.PageNumberStart = DocxNumberAttr(E, "start", -1);
            const std::string Fmt = WAttr(E, "fmt");
            S.PageNumberFormat = Fmt == "upperRoman"    ? 4
                                 : Fmt == "lowerRoman"  ? 3
                                 : Fmt == "upperLetter" ? 2
                                 : Fmt == "lowerLetter" ? 1
                                                        : 0;
        } else if (E.Name == "w:footnotePr") {
            ReadNoteProps(E, S.FootnoteSettings);
        } else if (E.Name == "w:endnotePr") {
            ReadNoteProps(E, S.EndnoteSettings);
        }
    }
    // Values the layout cannot honour are limited to what it can.
    ClampPageParams(P);
    ClampSectionFormat(S.Format);
    // Computed after the limits above have been applied, as it depends on the final width and
    // margins: 12240 less 1800 on both sides gives 8640.
    P.TextWidth = std::max(P.PageWidth - P.LeftMargin - P.RightMargin, 0);
}

void WriteSectionProps(const TDocxPropWriter& /*W*/, const TSection& S, const TSection* Prev,
                       TXML& SectPr) {
    const TPageSetup& P = S.PageSetup;
    TXML& PgSz = SectPr.AddWChild("pgSz");
    PgSz.AddWAttr("w", Num(P.PageWidth));
    PgSz.AddWAttr("h", Num(P.PageHeight));
    if (P.Landscape()) PgSz.AddWAttr("orient", "landscape");
    TXML& PgMar = SectPr.AddWChild("pgMar");
    PgMar.AddWAttr("top", Num(P.TopMargin));
    PgMar.AddWAttr("right", Num(P.RightMargin));
    PgMar.AddWAttr("bottom", Num(P.BottomMargin));
    PgMar.AddWAttr("left", Num(P.LeftMargin));
    PgMar.AddWAttr("header", Num(P.HeaderDistance));
    PgMar.AddWAttr("footer", Num(P.FooterDistance));
    if (P.DifferentFirstPage) SectPr.AddWChild("titlePg");
    const TSectionFormat& F = S.Format;
    TXML& Cols = SectPr.AddWChild("cols");
    // Limited before use, because the count is also the loop bound for the array of columns below.
    const int32_t Count = std::clamp(F.ColumnCount, 1, MaxSectionColumns);
    if (F.EqualColumns == 0) Cols.AddWAttr("equalWidth", "0");
    if (F.LineBetween) Cols.AddWAttr("sep", "1");
    Cols.AddWAttr("space", Num(F.ColumnSpacing));
    if (Count > 1) Cols.AddWAttr("num", Num(Count));
    if (F.EqualColumns == 0)
        for (int32_t I = 0; I < Count; ++I) {
            TXML& Col = Cols.AddWChild("col");
            Col.AddWAttr("w", Num(F.Columns[size_t(I)].Width));
            // The last column has nothing after it, so it gets no spacing.
            if (I + 1 < Count) Col.AddWAttr("space", Num(F.Columns[size_t(I)].SpacingAfter));
        }
    // The break is taken from the section before, mirroring ReadSectionProps. A next-page break
    // needs no element, as it is the default of the file format.
    if (Prev && Prev->Format.Kind() != sbNextPage)
        AddValue(SectPr, "type", NameOf(BreakNames, Prev->Format.Kind(), "nextPage"));
    if (P.SuppressEndnotes) SectPr.AddWChild("noEndnote");
    TXML& PgNum = SectPr.AddWChild("pgNumType");
    // Only the low byte selects the name; an unknown one falls back to "decimal".
    PgNum.AddWAttr("fmt", NameOf(PageNumberFormatNames, S.PageNumberFormat & 0xFF, "decimal"));
    if (S.PageNumberStart != -1) PgNum.AddWAttr("start", Num(S.PageNumberStart));
    WriteNoteProps(S.FootnoteSettings, "w:footnotePr", SectPr);
    WriteNoteProps(S.EndnoteSettings, "w:endnotePr", SectPr);
}

// ---- List levels -----------------------------------------------------------------------------

namespace {

struct TLevelFormat {
    std::string_view Name;
    int32_t Format;
};
// Pairs names with codes explicitly, so the order does not matter. Both directions use it: an
// unknown name leaves the level's format as it was, and a code without an entry is written without
// a format element.
constexpr std::array<TLevelFormat, 11> LevelFormats = {{
    {"decimal", nfDecimal},
    {"upperRoman", nfUpperRoman},
    {"lowerRoman", nfLowerRoman},
    {"upperLetter", nfUpperLetter},
    {"lowerLetter", nfLowerLetter},
    {"ordinal", nfOrdinal},
    {"cardinalText", nfCardinalText},
    {"ordinalText", nfOrdinalText},
    {"decimalZero", nfDecimalZero},
    {"bullet", nfBullet},
    {"none", nfNone},
}};

const TNames<3> LevelJcNames = {"left", "center", "right"};
// The position is the value of TListLevel::Follow.
const TNames<3> FollowNames = {"tab", "space", "nothing"};

} // namespace

int32_t ReadListLevel(TDocxPropReader& R, const TXML& Lvl, TAutoList& List) {
    const int32_t Level = std::clamp(DocxNumberAttr(Lvl, "ilvl", 0), 0, ListLevelCount - 1);
    // The level is changed in place, so what Lvl does not mention keeps the values the caller put
    // there.
    TListLevel& L = List.Levels[size_t(Level)];
    for (const auto& Child : Lvl.Children()) {
        const TXML& E = *Child;
        const std::string Val = WAttr(E, "val");
        if (E.Name == "w:start") {
            L.Start = DocxNumber(Val, 0);
        } else if (E.Name == "w:numFmt") {
            for (const TLevelFormat& F : LevelFormats)
                if (Val == F.Name) L.NumberFormat = F.Format;
        } else if (E.Name == "w:lvlPicBulletId") {
            // Without the callback the level keeps the picture bullet it had.
            if (R.PictureBulletOf) L.PictureBullet = R.PictureBulletOf(DocxNumber(Val, -1));
        } else if (E.Name == "w:rPr") {
            ReadRunProps(R, E, L.CharFormat);
        } else if (E.Name == "w:pPr") {
            ReadParProps(R, E, L.ParFormat);
        } else if (E.Name == "w:lvlJc") {
            L.NumberAlignment = uint8_t(Val == "center" ? 1 : Val == "right" ? 2 : 0);
        } else if (E.Name == "w:lvlText") {
            WideString Text;
            E.GetAttr("w:val", Text);
            WideString Out;
            for (size_t I = 0; I < Text.size(); ++I) {
                if (Text[I] == u'%' && I + 1 < Text.size() && Text[I + 1] >= u'1' &&
                    Text[I + 1] <= u'9') {
                    // A placeholder becomes one character whose code is the level counted from 0:
                    // "%1." turns into code 0 and a full stop. A deeper level than the list's own
                    // is limited to it, so "%3" on level 1 gives code 1.
                    Out += char16_t(std::min<int32_t>(Level, Text[I + 1] - u'1'));
                    ++I;
                } else {
                    // A percent sign without a digit from 1 to 9 behind it is ordinary text.
                    Out += Text[I];
                }
            }
            L.LevelText = Out;
        } else if (E.Name == "w:suff") {
            L.Follow = uint8_t(Val == "space" ? lfSpace : Val == "nothing" ? lfNothing : lfTab);
        } else if (E.Name == "w:lvlRestart") {
            // Only 0, meaning that the number never restarts, is taken over; other values change
            // nothing.
            if (Val == "0") L.NoRestart = 1;
        } else if (E.Name == "w:isLgl") {
            L.Legal = DocxOnOff(E) ? 1 : 0;
        }
    }
    // The limited level tells the caller which entry of List was filled.
    return Level;
}

void WriteListLevel(const TDocxPropWriter& W, const TAutoList& List, int32_t Level,
                    std::string_view LevelStyleId, TXML& Parent) {
    Level = std::clamp(Level, 0, ListLevelCount - 1);
    const TListLevel& L = List.Levels[size_t(Level)];
    TXML& Lvl = Parent.AddWChild("lvl");
    Lvl.AddWAttr("ilvl", Num(Level));
    AddValue(Lvl, "start", Num(L.Start));
    for (const TLevelFormat& F : LevelFormats)
        if (F.Format == L.NumberFormat) AddValue(Lvl, "numFmt", F.Name);
    // The picture bullet is written by its number in the file, which only the caller's callback
    // knows.
    if (L.PictureBullet && W.PictureBulletNumberOf)
        AddValue(Lvl, "lvlPicBulletId", Num(W.PictureBulletNumberOf(L.PictureBullet)));
    WriteRunProps(W, L.CharFormat, Lvl);
    // A copy, because W may be in the middle of a style definition and is not to be changed; a
    // level's paragraph format is written by the rules for ordinary paragraphs.
    TDocxPropWriter LevelWriter = W;
    LevelWriter.InStyleDef = false;
    WriteParProps(LevelWriter, L.ParFormat, Lvl);
    AddValue(Lvl, "lvlJc", NameOf(LevelJcNames, L.NumberAlignment, "left"));
    WideString Text;
    for (char16_t C : L.LevelText) {
        // Codes below ListLevelCount are the placeholders made by ReadListLevel and turn back into
        // text: code 0 becomes "%1". Other characters are copied.
        if (C < ListLevelCount) {
            Text += u'%';
            Text += char16_t(u'1' + C);
        } else {
            Text += C;
        }
    }
    Lvl.AddWChild("lvlText").AddWideAttr("w:val", Text);
    AddValue(Lvl, "suff", NameOf(FollowNames, L.Follow, "tab"));
    if (L.NoRestart) AddValue(Lvl, "lvlRestart", "0");
    if (L.Legal) Lvl.AddWChild("isLgl");
    if (!LevelStyleId.empty()) AddValue(Lvl, "pStyle", LevelStyleId);
}

} // namespace mv
