// Styles of an OpenDocument package: the notes configuration, the default paragraph style,
// common and automatic paragraph and text styles with their inheritance, the formatting
// attributes of the properties elements, and date pictures of number styles.
#include <algorithm>
#include <cmath>
#include <set>

#include "document/Doc.h"
#include "document/Sections.h"
#include "files/LoadState.h"
#include "files/ReaderRoutines.h"
#include "formats/odt/OdtContext.h"
#include "formats/odt/OdtReader.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"

namespace mv {

namespace {

// Key prefix that keeps automatic styles of the styles part apart from those of the content part:
// both land in the same lists, and the two parts may use the same name, such as "P1", for
// different styles.
constexpr std::string_view AutoPrefix = "_zvk_";

// Rounds half away from zero: 25 at 50 percent is 1250, plus 50 is 1300, giving 13, and -25 gives
// -13. The product is 64-bit because chained percentages, each up to 10000, can push it past 32
// bits.
int32_t RoundedPercent(int64_t Value, int64_t Percent) {
    const int64_t P = Value * Percent;
    return int32_t(P >= 0 ? (P + 50) / 100 : -((-P + 50) / 100));
}

// The underline kind of style:text-underline-style; -1 leaves the kind as it is.
int32_t UnderlineKindOf(const TXML& Props, std::u16string_view Style) {
    // Width and type are read from the element here rather than as the caller meets them, so the
    // kind does not depend on the order in which the attributes stand.
    const bool Heavy = TODTReadContext::Attr(Props, "style:text-underline-width") == u"bold";
    const bool Double = TODTReadContext::Attr(Props, "style:text-underline-type") == u"double";
    if (Style == u"dash") return Heavy ? 23 : 7;
    if (Style == u"dot-dash") return Heavy ? 25 : 9;
    if (Style == u"dot-dot-dash") return Heavy ? 26 : 10;
    if (Style == u"dotted") return Heavy ? 20 : 4;
    if (Style == u"long-dash") return Heavy ? 55 : 39;
    if (Style == u"none") return 0;
    if (Style == u"solid") {
        if (TODTReadContext::Attr(Props, "style:text-line-through-mode") == u"skip-white-space")
            return 2;
        // A double line wins over a bold one; the wave below follows the same precedence.
        return Double ? 3 : (Heavy ? 6 : 1);
    }
    if (Style == u"wave") return Double ? 43 : (Heavy ? 27 : 11);
    return -1;
}

// Callers go from the nearest source outward, ancestors first and defaults last. Since a field
// that has a value is left alone, the nearest style that states a property decides it.
void FillUnset(TCharFormat& C, TParFormat& P, const TCharFormat& FromC, const TParFormat& FromP) {
    CharFormatFillUnset(C, FromC);
    ParFormatFillUnset(P, FromP);
}

} // namespace

// Returns the index of the style with this key, or -1 for an empty or unknown name. The search
// runs from the end, so of two styles with the same key the one read last is found.
int32_t TODTReadContext::ODTFindStyle(const TOdtStyles& List, bool Automatic, std::string_view Name) const {
    if (Name.empty()) return -1;
    std::string Key;
    // While Region is 3, automatic names mean the styles part's own styles, which ODTReadStyle
    // stored under the prefixed key. Common styles are stored without the prefix, so it must not
    // be added for them.
    if (Automatic && Region == 3) Key = AutoPrefix;
    Key += Name;
    for (int32_t I = int32_t(List.size()) - 1; I >= 0; --I)
        if (List[size_t(I)].Key == Key) return I;
    return -1;
}

// Resolves a style:font-name through the font face declarations, content part first, and registers
// the family found. A name without a usable declaration is registered as the family itself; an
// empty name or a missing font manager gives NotSet.
int32_t TODTReadContext::FontOfName(std::u16string_view Name) {
    if (!FontManager || Name.empty()) return NotSet;
    std::u16string Family;
    for (const TXML* Part : {Content, StylesPart}) {
        const TXML& Face = Part->FindChild("office:font-face-decls")
                               .FindChildByAttr("style:font-face", "style:name", Name);
        // FindChild and FindChildByAttr report a miss by returning the shared empty element, so a
        // miss is recognised by address, not by contents.
        if (&Face == &EmptyXML()) continue;
        std::u16string F = Attr(Face, "svg:font-family");
        // The family may be a quoted list, of which the first entry is kept: "'Liberation Sans',
        // Arial" loses its quotes, is cut at the comma and trimmed to "Liberation Sans".
        F.erase(std::remove(F.begin(), F.end(), u'\''), F.end());
        F = F.substr(0, F.find(u','));
        const size_t B = F.find_first_not_of(u" \t"), E = F.find_last_not_of(u" \t");
        Family = B == std::u16string::npos ? u"" : F.substr(B, E - B + 1);
        break;
    }
    if (Family.empty()) Family = Name;
    return FontManager->RegisterFont(Utf8(Family), FontManager->DefaultCharset(), false);
}

// Translates the attributes of one properties element into the two formats. A field is written
// only when its attribute is present, so the others keep NotSet and can be inherited later.
// Attributes are taken in stored order, so where two of them write the same field the later one
// stands. Par and Char may also be the load's defaults, and a tab distance goes straight to the
// document.
void TODTReadContext::ODTApplyProperties(const TXML& Props, TParFormat& Par, TCharFormat& Char) {
    if (Props.FirstAttr < 0 || !Props.Context) return;
    const TXMLContext& Ctx = *Props.Context;
    // The element owns a run of the context's flat attribute arrays, from FirstAttr to LastAttr
    // inclusive; names and values share the index.
    for (int32_t I = Props.FirstAttr; I <= Props.LastAttr && I < int32_t(Ctx.XMLAttrNames.size());
         ++I) {
        const std::string& N = Ctx.XMLAttrNames[size_t(I)];
        const std::u16string& V = Ctx.XMLAttrValues[size_t(I)];
        if (N == "fo:background-color") {
            Char.Highlight = ODTColorValue(V);
        } else if (N == "fo:break-before") {
            // A value other than "page" writes an explicit false, which stops a page break from
            // being inherited from the parent style.
            Par.PageBreakBefore = V == u"page";
        } else if (N == "fo:color") {
            Char.Color = ODTColorValue(V);
        } else if (N == "fo:font-size") {
            // Sizes are kept in half points: 12pt becomes 24, and the limits 2 and 2000 stand for
            // 1 and 1000 points. A percentage is stored negated, 80% as -80, so the sign tells the
            // two apart until the size is settled. Other units leave the size as it was.
            const TOdtMeasure M = ODTParseMeasure(V);
            if (M.Unit == 1)
                Char.Size = std::clamp(int32_t(std::lround(M.Value * 2)), 2, 2000);
            else if (M.Unit == 4)
                // A percentage of the parent's size, settled when the styles are resolved.
                Char.Size = -std::clamp(int32_t(M.Value), 1, 10000);
        } else if (N == "fo:font-style") {
            Char.Italic = V != u"normal";
        } else if (N == "fo:font-variant") {
            // Small capitals and all capitals exclude each other, so turning one on clears the
            // other; fo:text-transform does the same from its side.
            Char.SmallCaps = V == u"small-caps";
            if (Char.SmallCaps) Char.AllCaps = 0;
        } else if (N == "fo:font-weight") {
            Char.Bold = V != u"normal";
        } else if (N == "fo:hyphenate") {
            // The sense is reversed: the attribute permits hyphenation, the field forbids it.
            Par.NoHyphenation = V != u"true";
        } else if (N == "fo:keep-together") {
            Par.KeepTogether = V == u"always";
        } else if (N == "fo:keep-with-next") {
            Par.KeepWithNext = V == u"always";
        } else if (N == "fo:language") {
            // "zxx" is the standard language code for text without linguistic content. Other
            // languages need fo:country to form a tag such as "en-US"; without a country, or when
            // the tag has no identifier, the language stays as it was.
            if (V == u"zxx") {
                Char.Language = 1024;
            } else if (HasAttr(Props, "fo:country")) {
                const uint32_t Lcid =
                    LanguageTagToLCID(Utf8(V) + "-" + Utf8(Attr(Props, "fo:country")));
                if (Lcid != 0) Char.Language = int32_t(Lcid);
            }
        } else if (N == "fo:letter-spacing") {
            Char.Spacing = V == u"normal" ? 0 : ODTMeasureToTwips(V);
        } else if (N == "fo:line-height") {
            const TOdtMeasure M = ODTParseMeasure(V);
            if (M.Unit == 4) {
                // Proportional spacing counts 240 as a single line under rule 1, so 150% becomes
                // 360. The clamp keeps an absurd percentage within the integer range before the
                // conversion.
                Par.LineSpacing = int32_t(std::clamp(std::round(240 * M.Value / 100), -1e7, 1e7));
                Par.LineSpacingRule = 1;
            } else {
                // "normal" measures nothing: spacing at least 0, that is single.
                Par.LineSpacing = -ODTMeasureToTwips(V);
                Par.LineSpacingRule = 0;
            }
        } else if (N == "fo:margin-bottom") {
            Par.SpaceAfter = ODTMeasureToTwips(V);
        } else if (N == "fo:margin-left") {
            Par.LeftIndent = ODTMeasureToTwips(V);
        } else if (N == "fo:margin-right") {
            Par.RightIndent = ODTMeasureToTwips(V);
        } else if (N == "fo:margin-top") {
            Par.SpaceBefore = ODTMeasureToTwips(V);
        } else if (N == "fo:orphans" || N == "fo:widows") {
            // Orphans and widows share one flag; a count of zero turns it off, and any other whole
            // count turns it on.
            Par.WidowControl = int32_t(ODTParseMeasure(V).Value) != 0;
        } else if (N == "fo:text-align") {
            Par.Alignment = V == u"center"                   ? 1
                            : (V == u"end" || V == u"right") ? 2
                            : V == u"justify"                ? 3
                                                             : 0;
        } else if (N == "fo:text-indent") {
            Par.FirstIndent = ODTMeasureToTwips(V);
        } else if (N == "fo:text-shadow") {
            Char.Shadow = V != u"none";
            if (Char.Shadow) Char.Outline = 0;
        } else if (N == "fo:text-transform") {
            Char.AllCaps = V == u"uppercase";
            if (Char.AllCaps) Char.SmallCaps = 0;
        } else if (N == "style:font-name") {
            const int32_t Font = FontOfName(V);
            if (Font != NotSet && Font >= 0) Char.Font = Font;
        } else if (N == "style:font-relief") {
            Char.Emboss = V == u"embossed";
            Char.Engrave = V == u"engraved";
        } else if (N == "style:letter-kerning") {
            Char.Kerning = V == u"true" ? 20 : 0;
        } else if (N == "style:line-height-at-least") {
            Par.LineSpacing = ODTMeasureToTwips(V);
            Par.LineSpacingRule = 0;
        } else if (N == "style:line-spacing") {
            // The attribute gives the extra distance between lines, so it is added to a 240 twip
            // line: 6pt is 120 twips and yields a minimum of 360.
            Par.LineSpacing = ODTMeasureToTwips(V) + 240;
            Par.LineSpacingRule = 0;
        } else if (N == "style:tab-stop-distance") {
            const int32_t T = ODTMeasureToTwips(V);
            // The default tab distance belongs to the document and not to a format, so the last
            // positive value applied stands for the whole text.
            if (T > 0) Doc.DefaultTab = T;
        } else if (N == "style:text-line-through-style") {
            if (V == u"none") {
                Char.Strike = Char.DoubleStrike = 0;
            } else {
                Char.Strike = 1;
            }
        } else if (N == "style:text-line-through-type") {
            Char.Strike = V != u"double" && V != u"none";
            Char.DoubleStrike = V == u"double";
        } else if (N == "style:text-outline") {
            Char.Outline = V == u"true";
            if (Char.Outline) Char.Shadow = 0;
        } else if (N == "style:text-position") {
            // Only the start of the value is compared because a size usually follows it, as in
            // "super 58%".
            Char.Script = V.starts_with(u"super") ? 1 : V.starts_with(u"sub") ? 2 : 0;
        } else if (N == "style:text-scale") {
            Char.Scale = std::clamp(int32_t(std::lround(ODTParseMeasure(V).Value)), 1, 600);
        } else if (N == "style:text-underline-color") {
            Char.UnderlineColor = ODTColorValue(V);
        } else if (N == "style:text-underline-style") {
            const int32_t Kind = UnderlineKindOf(Props, V);
            // An unknown line style yields -1 and must not overwrite the field, or it would block
            // the inherited underline.
            if (Kind >= 0) Char.Underline = Kind;
        } else if (N == "style:use-window-font-color") {
            if (V == u"true") Char.Color = AutoColor;
        }
    }
    const TXML& Stops = Props.FindChild("style:tab-stops");
    // Without a style:tab-stops element TabTable stays untouched and can be inherited. An element
    // that is there but yields no stops is different: it ends below as -1, an explicit "no tabs"
    // that hides the parent's table.
    if (&Stops == &EmptyXML() || !State.Tabs) return;
    // State.Tabs is a scratch table shared through the load state, so it is emptied before use
    // lest stops of an earlier style leak into this one.
    State.Tabs->Clear();
    for (const auto& S : Stops.Children()) {
        if (S->Name != "style:tab-stop") continue;
        const int32_t Pos = Twips(*S, "style:position");
        if (Pos <= 0) continue;
        const std::u16string Type = Attr(*S, "style:type");
        const int32_t Kind = Type == u"center"  ? tkCenter
                             : Type == u"right" ? tkRight
                             : Type == u"char"  ? tkDecimal
                                                : tkLeft;
        const std::u16string Leader = Attr(*S, "style:leader-text");
        const int32_t L = Leader.empty()      ? tlNone
                          : Leader[0] == u'.' ? tlDots
                          : Leader[0] == u'-' ? tlHyphens
                          : Leader[0] == u'_' ? tlUnderline
                                              : tlNone;
        State.Tabs->Add(PackTabStop(Pos, Kind, L));
    }
    if (State.Tabs->IsEmpty() || !TabManager) {
        Par.TabTable = -1;
        return;
    }
    State.Tabs->Sort();
    Par.TabTable = TabManager->RegisterTable(*State.Tabs);
    State.Tabs->Clear();
}

// Turns stops measured from the left indent into stops measured from the margin: with an indent of
// 500, a stop at 1000 moves to 1500. It must run once per table, after the indent is resolved,
// since a second run would add the indent again.
void TODTReadContext::ODTShiftTabsByIndent(TParFormat& Par) const {
    if (!TabsRelative || !TabManager || Par.TabTable < 0 || Par.TabTable == NotSet ||
        Par.LeftIndent == NotSet || Par.LeftIndent == 0)
        return;
    const TTabTable* Table = TabManager->GetTable(Par.TabTable);
    if (!Table) return;
    // The shifted stops go into a new table because the registered one is known by its index and
    // other formats may hold the same index.
    TTabTable Shifted;
    for (const TTabStop T : Table->Tabs)
        Shifted.Add(PackTabStop(TabPosition(T) + Par.LeftIndent, TabKind(T), TabLeader(T)));
    Shifted.Sort();
    Par.TabTable = TabManager->RegisterTable(Shifted);
}

// Reads one style element into the list for its family and kind. OwnChar and OwnPar hold just what
// the style states; Char and Par start as copies and are completed by inheritance in
// ODTReadStyles. Prefix marks styles from the styles part's automatic section. Unnamed styles and
// other families are skipped.
void TODTReadContext::ODTReadStyle(TXML& Element, bool Automatic, bool Prefix) {
    const std::u16string Name = Attr(Element, "style:name");
    const std::u16string Family = Attr(Element, "style:family");
    if (Name.empty() || (Family != u"paragraph" && Family != u"text")) return;
    const bool Paragraph = Family == u"paragraph";
    TOdtStyles& List =
        Paragraph ? (Automatic ? AutoPar : DocStyles) : (Automatic ? AutoText : TextStyles);
    TOdtStyle S;
    // The key is the internal name, which parent and next references use; the display name serves
    // only as the visible name in the style sheet.
    S.Key = (Prefix ? std::string(AutoPrefix) : std::string()) + Utf8(Name);
    const std::u16string Display = Attr(Element, "style:display-name");
    S.Name = Utf8(Display.empty() ? Name : Display);
    S.Parent = Utf8(Attr(Element, "style:parent-style-name"));
    S.Next = Utf8(Attr(Element, "style:next-style-name"));
    ResetCharFormat(S.OwnChar);
    ResetParFormat(S.OwnPar);
    // Both elements write into the same pair of formats, so text properties go second and override
    // a shared field, such as the background, set by the paragraph properties.
    ODTApplyProperties(Element.FindChild("style:paragraph-properties"), S.OwnPar, S.OwnChar);
    ODTApplyProperties(Element.FindChild("style:text-properties"), S.OwnPar, S.OwnChar);
    if (HasAttr(Element, "style:default-outline-level")) {
        const int32_t L = std::clamp(
            int32_t(ODTParseMeasure(Attr(Element, "style:default-outline-level")).Value) - 1, 0, 9);
        const std::u16string T = Attr(Element, "style:default-outline-level");
        // The file counts levels from 1 and the format from 0, so "2" becomes 1. An empty value
        // explicitly means no level and is stored as 9, which overrides a level the parent style
        // would lend.
        S.OutlineLevel = T.empty() || ODTParseMeasure(T).Unit != 0 ? 9 : L;
        S.OwnPar.OutlineLevel = S.OutlineLevel;
    }
    S.MasterPage = Utf8(Attr(Element, "style:master-page-name"));
    // The copies are taken after the own formats are complete; inheritance then fills the copies
    // while descendants still read the own values.
    S.Char = S.OwnChar;
    S.Par = S.OwnPar;
    List.push_back(std::move(S));
}

// Applies the footnote and endnote configuration of the common styles to the first section;
// without a section it does nothing. Unrecognised position or restart values leave the section's
// setting as it is.
void TODTReadContext::ReadNotesConfiguration() {
    if (!FirstSection(Doc)) return;
    TSection& First = *FirstSection(Doc);
    const TXML& Styles = StylesPart->FindChild("office:styles");
    for (const bool Endnote : {false, true}) {
        const TXML& C = Styles.FindChildByAttr("text:notes-configuration", "text:note-class",
                                               Endnote ? u"endnote" : u"footnote");
        if (&C == &EmptyXML()) continue;
        TNoteSettings& N = Endnote ? First.EndnoteSettings : First.FootnoteSettings;
        const std::u16string Format = Attr(C, "style:num-format");
        N.NumberFormat = OdtListNumberFormat(Format, N.NumberFormat);
        const std::u16string Pos = Attr(C, "text:footnotes-position");
        if (Pos == u"document")
            N.Position = 3;
        else if (Pos == u"page")
            N.Position = 1;
        else if (Pos == u"section")
            N.Position = 0;
        else if (Pos == u"text")
            N.Position = 2;
        const std::u16string Restart = Attr(C, "text:start-numbering-at");
        if (Restart == u"chapter")
            N.Restart = 1;
        else if (Restart == u"document")
            N.Restart = 0;
        else if (Restart == u"page")
            N.Restart = 2;
        if (HasAttr(C, "text:start-value")) {
            const TOdtMeasure M = ODTParseMeasure(Attr(C, "text:start-value"));
            // The file's start value is one less than the first number shown: 0 starts at 1 and 4
            // starts at 5. The clamp keeps the result between 1 and 32767, and a value with a unit
            // counts as 0.
            N.StartNumber = std::clamp(int32_t(M.Unit == 0 ? M.Value : 0), 0, 32766) + 1;
        }
    }
}

// Settles the styles in an order that matters: load defaults, common styles, their links and
// inheritance, the document's style sheet, then automatic styles, which copy from the settled
// common ones. The inheritance passes cover paragraph styles; text styles are only read here and
// keep unset fields and negative percentage sizes.
void TODTReadContext::ODTReadStyles() {
    // The parts' roots: office:document-styles and office:document-content.
    TXML& StylesRoot = *StylesPart;
    TXML& ContentRoot = *Content;
    ReadNotesConfiguration();
    const TXML& Common = StylesRoot.FindChild("office:styles");

    // The default paragraph style lends its properties to the load's defaults.
    for (const auto& C : Common.Children()) {
        if (C->Name != "style:default-style" || Attr(*C, "style:family") != u"paragraph") continue;
        ODTApplyProperties(C->FindChild("style:paragraph-properties"), State.DefaultParFormat,
                        State.DefaultCharFormat);
        ODTApplyProperties(C->FindChild("style:text-properties"), State.DefaultParFormat,
                        State.DefaultCharFormat);
        // The default style has no parent to take a percentage of, so such a size falls back to
        // the built-in one. Percentages further down rely on this size being absolute.
        if (State.DefaultCharFormat.Size < 0) State.DefaultCharFormat.Size = DefaultCharFormat.Size;
        ODTShiftTabsByIndent(State.DefaultParFormat);
    }
    for (const auto& C : Common.Children())
        if (C->Name == "style:style") ODTReadStyle(*C, false, false);

    // Links: parents and next styles by name; every style carries its own index.
    const int32_t Count = int32_t(DocStyles.size());
    for (int32_t I = 0; I < Count; ++I) {
        TOdtStyle& S = DocStyles[size_t(I)];
        S.BasedOn = ODTFindStyle(DocStyles, false, S.Parent);
        if (S.BasedOn == I) S.BasedOn = -1;
        // The index is set before inheritance so that an ancestor's index cannot fill it. It
        // equals the position in the style sheet, which is built below in the same order.
        S.OwnPar.Style = S.Par.Style = I;
    }
    // Cycles of based-on links are cut where they close.
    for (int32_t I = 0; I < Count; ++I) {
        // With 0 based on 1, 1 on 2 and 2 on 0, the walk from 0 meets 0 again at style 2 and cuts
        // that link, leaving 0, 1, 2 as a plain chain. Otherwise the ancestor walk below would not
        // end.
        std::set<int32_t> Seen{I};
        for (int32_t A = I; DocStyles[size_t(A)].BasedOn >= 0;) {
            const int32_t P = DocStyles[size_t(A)].BasedOn;
            if (!Seen.insert(P).second) {
                DocStyles[size_t(A)].BasedOn = -1;
                break;
            }
            A = P;
        }
    }
    // Inheritance: sizes in percent multiply down the chain, then unset fields come from
    // the ancestors and the defaults.
    for (int32_t I = Count - 1; I >= 0; --I) {
        TOdtStyle& S = DocStyles[size_t(I)];
        for (int32_t A = S.BasedOn; A >= 0; A = DocStyles[size_t(A)].BasedOn) {
            const TOdtStyle& Anc = DocStyles[size_t(A)];
            // This must precede FillUnset for the same ancestor. Were an unset size filled first
            // with the ancestor's -80, that 80% would be multiplied by itself and become 64%.
            if (S.Char.Size != NotSet && S.Char.Size < 0 && Anc.OwnChar.Size != NotSet) {
                const int32_t P = -S.Char.Size, X = Anc.OwnChar.Size;
                // Two percentages combine and stay negative: 80% of 50% is -40, and an ancestor
                // size of 24 then gives 9.6, rounded to 10. The minimum of 1 keeps a tiny product,
                // such as 5% of 5%, from becoming 0 and passing for an absolute size.
                S.Char.Size = X < 0 ? -std::max(1, RoundedPercent(P, -X)) : RoundedPercent(X, P);
            }
            FillUnset(S.Char, S.Par, Anc.OwnChar, Anc.OwnPar);
        }
        // No ancestor gave an absolute size, so what remains of the percentage applies to the
        // load's default size.
        if (S.Char.Size != NotSet && S.Char.Size < 0)
            S.Char.Size = RoundedPercent(State.DefaultCharFormat.Size, -S.Char.Size);
        FillUnset(S.Char, S.Par, State.DefaultCharFormat, State.DefaultParFormat);
        S.Char.Size = std::clamp(S.Char.Size, 2, 2000);
        // A style later in the list that is based on this one starts from the settled size.
        if (S.OwnChar.Size != NotSet && S.OwnChar.Size < 0) S.OwnChar.Size = S.Char.Size;
        // Only a table the style states itself is shifted, and only now, because the left indent
        // may have come from an ancestor. The result is written back so that styles settled after
        // this one inherit the shifted table.
        if (S.OwnPar.TabTable != NotSet && S.OwnPar.TabTable >= 0) {
            ODTShiftTabsByIndent(S.Par);
            S.OwnPar.TabTable = S.Par.TabTable;
        }
        S.OutlineLevel = S.Par.OutlineLevel == NotSet ? 9 : std::clamp(S.Par.OutlineLevel, 0, 9);
        S.Par.OutlineLevel = S.OutlineLevel;
    }
    // The document's style sheet.
    TStyleList& Sheet = *Doc.Styles;
    // Styles are added in list order to an emptied sheet, so the BasedOn, NextStyle and Style
    // indexes found in DocStyles are valid in the sheet too.
    Sheet.Styles.clear();
    for (int32_t I = 0; I < Count; ++I) {
        const TOdtStyle& S = DocStyles[size_t(I)];
        auto Style = std::make_unique<TStyle>(&Sheet);
        Style->Name = S.Name;
        Style->BasedOn = S.BasedOn;
        const int32_t Next = ODTFindStyle(DocStyles, false, S.Next);
        Style->NextStyle = Next < 0 ? 0 : Next;
        Style->CharFormat = S.Char;
        Style->ParFormat = S.Par;
        Style->ParFormat.List = 0;
        Sheet.Add(std::move(Style));
    }
    // Index 0 is what paragraphs without a known parent style refer to, so a sheet left empty is
    // given a normal style.
    if (Sheet.Count() == 0 && StyleManager) StyleManager->AddNormalStyle(Sheet);
    // Heading styles join the outline list before automatic styles copy their formats.
    ReadOutlineStyle();

    // The styles part's automatic styles get the key prefix and the content part's do not,
    // matching the lookup in ODTFindStyle.
    for (const TXML* Root : {&ContentRoot, &StylesRoot}) {
        const TXML& Auto = Root->FindChild("office:automatic-styles");
        for (const auto& C : Auto.Children())
            if (C->Name == "style:style") ODTReadStyle(*C, true, Root == &StylesRoot);
    }
    // Parents are sought among the common styles alone, and those are fully resolved by now, so
    // one fill from the parent or the defaults replaces the walk up the chain.
    for (auto It = AutoPar.rbegin(); It != AutoPar.rend(); ++It) {
        TOdtStyle& S = *It;
        S.BasedOn = ODTFindStyle(DocStyles, false, S.Parent);
        const TCharFormat& PC =
            S.BasedOn >= 0 ? DocStyles[size_t(S.BasedOn)].Char : State.DefaultCharFormat;
        const TParFormat& PP =
            S.BasedOn >= 0 ? DocStyles[size_t(S.BasedOn)].Par : State.DefaultParFormat;
        // The parent's size is absolute at this point: 80% of 24 is 19.2, stored as 19.
        if (S.Char.Size != NotSet && S.Char.Size < 0)
            S.Char.Size = std::clamp(RoundedPercent(PC.Size, -S.Char.Size), 2, 2000);
        FillUnset(S.Char, S.Par, PC, PP);
        // With a parent, the fill has brought in the parent's style index; without one, the
        // paragraph is tied to the first style of the sheet.
        if (S.BasedOn < 0) S.Par.Style = 0;
        if (S.OwnPar.TabTable != NotSet && S.OwnPar.TabTable >= 0) {
            ODTShiftTabsByIndent(S.Par);
            S.OwnPar.TabTable = S.Par.TabTable;
        }
        S.OutlineLevel = S.Par.OutlineLevel == NotSet ? 9 : std::clamp(S.Par.OutlineLevel, 0, 9);
    }
}

// Builds a picture such as "M/d/yyyy" by joining, in element order, the letters for each part of
// the named date or time style. Case matters: "M" is the month and "m" the minutes. An unknown
// name leaves the empty element, which has no children, and so gives an empty picture.
std::string TODTReadContext::ODTBuildDateFormat(std::u16string_view StyleName) const {
    const TXML* Style = &EmptyXML();
    for (const TXML* Part : {Content, StylesPart}) {
        const TXML& Auto = Part->FindChild("office:automatic-styles");
        for (const char* Kind : {"number:date-style", "number:time-style"}) {
            // Stops the time style lookup from replacing a date style already found in this part.
            if (Style != &EmptyXML()) break;
            Style = &Auto.FindChildByAttr(Kind, "style:name", StyleName);
        }
        if (Style != &EmptyXML()) break;
    }
    std::string Picture;
    // Looked up ahead of the loop because the hours usually come before the am/pm mark, yet their
    // letter depends on it: "h" on a 12-hour clock, "H" on a 24-hour one.
    const bool AmPm = &Style->FindChild("number:am-pm") != &EmptyXML();
    for (const auto& C : Style->Children()) {
        const bool Short = Attr(*C, "number:style") == u"short";
        const std::string& N = C->Name;
        if (N == "number:am-pm")
            Picture += "tt";
        else if (N == "number:day")
            Picture += Short ? "d" : "dd";
        else if (N == "number:day-of-week")
            Picture += Short ? "ddd" : "dddd";
        else if (N == "number:hours")
            Picture += AmPm ? (Short ? "h" : "hh") : (Short ? "H" : "HH");
        else if (N == "number:minutes")
            Picture += Short ? "m" : "mm";
        else if (N == "number:month")
            Picture += Attr(*C, "number:textual") == u"true" ? (Short ? "MMM" : "MMMM")
                                                             : (Short ? "M" : "MM");
        else if (N == "number:seconds")
            Picture += Short ? "s" : "ss";
        else if (N == "number:text") {
            // Literal text, such as the separators, is taken from this child when there is one,
            // otherwise from the element itself.
            const TXML& T = C->FindChild("content:zvk");
            Picture += Utf8(&T != &EmptyXML() ? T.Text : C->Text);
        } else if (N == "number:year")
            Picture += Short ? "yy" : "yyyy";
    }
    return Picture;
}

} // namespace mv
