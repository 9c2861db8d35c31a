/*
 * Turns character and paragraph format records into one readable text and keeps the copied
 * paragraph format. FormatDescription empties the output, then sends the character record and
 * after it the paragraph record through one shared builder, which puts the separator between
 * parts. Fields equal to NotSet are left out, so a sparse record gives a short text. Lengths and
 * font names come from hooks with a fallback here, while a list goes unmentioned when its hook is
 * absent. The remaining functions are field-by-field tests and a table lookup.
 */
#include "foundation/FormatDescr.h"
#include "foundation/Hooks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/TabTables.h"
#include "foundation/Units.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

TParFormatClipboard ParFormatClipboard;

namespace {

// The setting is read on each call, so a change shows in the next number; the user's locale is
// asked once and its answer kept for the life of the process.
char DecimalSeparator() {
    const char sep = FormatDescrServices().DecimalSeparator;
    if (sep) return sep;
    static const char userSep = [] {
        const char16_t c = platform::LocaleDecimalSeparator(platform::UserDefaultLcid());
        // The result is a single char, so a separator outside ASCII is replaced by a full stop.
        return c < 0x80 ? char(c) : '.';
    }();
    return userSep;
}

std::string FormatLength(int32_t twips) {
    const auto& f = FoundationHooks().FormatTwips;
    if (f) return f(twips);
    return FormatTwips(twips);
}

// The hook has first say, then the global manager; with neither in place the name is empty and the
// description shows the bare label.
std::string FontName(int32_t font) {
    const auto& f = FoundationHooks().FontDisplayName;
    if (f) return f(font);
    return FontManager ? FontManager->GetRegFontName(font) : std::string();
}

// Goes through wide characters so that the user's locale decides the lower case of letters beyond
// ASCII.
std::string LowerCase(const std::string& s) {
    return platform::WideToAnsiAcp(platform::WideLowerCase(
        platform::AnsiToWideAcp(s), platform::UserDefaultLcid()));
}

std::string ColorName(int32_t color) { return TColorManager::GetColorName(color); }

// Holds references only, so both strings must outlive the builder. They must also be two different
// strings, because the constructor empties Text and would empty the separator with it.
class TDescrBuilder {
public:
    TDescrBuilder(const std::string& sep, std::string& text) : Sep(sep), Text(text) {
        Text.clear();
    }
    void Add(const std::string& part) {
        // An empty Text marks the first part: "bold" and then "italic" with the separator "; "
        // give "bold; italic".
        if (!Text.empty()) Text += Sep;
        Text += part;
    }

private:
    const std::string& Sep;
    std::string& Text;
};

const char* OnOff(int32_t v, const char* on, const char* off) { return v ? on : off; }

void DescribeChar(const TCharFormat& f, TDescrBuilder& out, bool useDefaults) {
    int32_t font = f.Font, size = f.Size;
    // Just font and size are filled from the defaults; other unset fields stay unmentioned even
    // then.
    if (useDefaults) {
        if (font == NotSet) font = DefaultCharFormat.Font;
        if (size == NotSet) size = DefaultCharFormat.Size;
    }
    if (font != NotSet) out.Add("font: " + FontName(font));
    // Size counts half points: 24 reads "12 pt" and 23 reads "11.5 pt".
    if (size != NotSet) out.Add("font size: " + FormatGeneralNumber(size / 2.0) + " pt");
    if (f.Bold != NotSet) out.Add(OnOff(f.Bold, "bold", "not bold"));
    if (f.Italic != NotSet) out.Add(OnOff(f.Italic, "italic", "not italic"));
    if (f.Strike != NotSet) {
        // "not strike" needs both kinds set to 0. With Strike 0 and DoubleStrike 1 the text says
        // only "double strike", and with DoubleStrike unset it says nothing.
        if (f.Strike == 1) out.Add("strike");
        else if (f.DoubleStrike == 0) out.Add("not strike");
    }
    if (f.DoubleStrike == 1) out.Add("double strike");
    if (f.Underline != NotSet) {
        // A code without a row in the table adds no part.
        const int32_t row = UnderlineKindIndex(f.Underline);
        if (row >= 0) out.Add(std::string(UnderlineKinds[size_t(row)].Words));
    }
    if (f.UnderlineColor != NotSet)
        out.Add(LowerCase("underline color: " + ColorName(f.UnderlineColor)));
    if (f.SmallCaps != NotSet && f.SmallCaps != 0) out.Add("small caps");
    if (f.AllCaps != NotSet) {
        // Small caps set to 0 are silent on their own; "no caps" appears only when both kinds are
        // set and off.
        if (f.AllCaps != 0) out.Add("all caps");
        else if (f.SmallCaps == 0) out.Add("no caps");
    }
    if (f.Shadow != NotSet) out.Add(OnOff(f.Shadow, "shadow", "no shadow"));
    if (f.Outline != NotSet) out.Add(OnOff(f.Outline, "outline", "no outline"));
    if (f.Emboss != NotSet) out.Add(OnOff(f.Emboss, "emboss", "no emboss"));
    if (f.Engrave != NotSet) out.Add(OnOff(f.Engrave, "engrave", "no engrave"));
    if (f.Color != NotSet) out.Add(LowerCase("font color: " + ColorName(f.Color)));
    if (f.Highlight != NotSet) {
        out.Add(f.Highlight == AutoColor ? std::string("highlight color: (None)")
                                         : LowerCase("highlight color: " + ColorName(f.Highlight)));
    }
    if (f.Script != NotSet) {
        if (f.Script == 0) out.Add("no scripts");
        else if (f.Script == 1) out.Add("superscript");
        else if (f.Script == 2) out.Add("subscript");
    }
    if (f.Scale != NotSet) {
        out.Add(f.Scale == 100 ? std::string("no character scaling")
                               : "character scale: " + std::to_string(f.Scale) + "%");
    }
    if (f.Spacing != NotSet) {
        out.Add(f.Spacing == 0 ? std::string("no expansion")
                               : "expansion: " +
                                     FormatGeneralNumber(TwipsToPt100(f.Spacing) / 100.0) +
                                     " pt");
    }
    if (f.VertOffset != NotSet) {
        // The direction is put into words, so the number is shown as a magnitude; it is negated in
        // 64 bits because the lowest 32-bit value has no positive counterpart.
        if (f.VertOffset == 0) out.Add("no vertical offset");
        else if (f.VertOffset < 0)
            out.Add("vertical offset down: " + std::to_string(-int64_t(f.VertOffset)) + " pt");
        else out.Add("vertical offset up: " + std::to_string(f.VertOffset) + " pt");
    }
    if (f.Kerning != NotSet) {
        out.Add(f.Kerning == 0 ? std::string("no kerning")
                               : "kerning: " + std::to_string(f.Kerning / 2) + " pt and greater");
    }
}

std::string SpacingText(int32_t v) {
    if (v == AutoSpacing) return "Auto";
    return FormatGeneralNumber(TwipsToPt100(v) / 100.0) + " pt";
}

void DescribePar(const TParFormat& p, TDescrBuilder& out) {
    if (p.FirstIndent != NotSet) {
        if (p.FirstIndent < 0)
            out.Add("first line outdent: " + FormatLength(int32_t(std::abs(int64_t(p.FirstIndent)))));
        else out.Add("first line indent: " + FormatLength(p.FirstIndent));
    }
    if (p.LeftIndent != NotSet) {
        int32_t left = p.LeftIndent;
        // With an outdent the figure shown is where the first line starts: LeftIndent 720 and
        // FirstIndent -360 give the length of 360. An unset first indent must not be added, since
        // NotSet is a marker and not a length.
        if (p.FirstIndent != NotSet && p.FirstIndent < 0) left += p.FirstIndent;
        out.Add("left indent: " + FormatLength(left));
    }
    if (p.LineSpacing != NotSet && p.LineSpacingRule != NotSet) {
        const int32_t v = p.LineSpacing;
        // The value means nothing without its rule, hence the test for both above. A nonzero rule
        // makes it a multiple with 240 as one line, so 300 reads "1.25". Under rule 0 the sign
        // chooses: -240 is exactly 12 pt, 240 is at least 12 pt.
        if (p.LineSpacingRule != 0) {
            if (v == 240) out.Add("single line spacing");
            else if (v == 360) out.Add("1.5 lines spacing");
            else if (v == 480) out.Add("double line spacing");
            else out.Add("single line spacing multiple: " + FormatGeneralNumber(v / 240.0));
        } else if (v <= 0) {
            out.Add("line spacing exactly: " +
                    FormatGeneralNumber(TwipsToPt100(-v) / 100.0) + " pt");
        } else {
            out.Add("line spacing at least: " +
                    FormatGeneralNumber(TwipsToPt100(v) / 100.0) + " pt");
        }
    }
    if (p.RightIndent != NotSet) out.Add("right indent: " + FormatLength(p.RightIndent));
    if (p.Alignment != NotSet) {
        static const char* const kAlign[] = {"left alignment", "centered alignment",
                                             "right alignment", "justified alignment"};
        // The range check guards the array subscript; other values add no part.
        if (p.Alignment >= 0 && p.Alignment <= 3) out.Add(kAlign[p.Alignment]);
    }
    if (p.KeepWithNext != NotSet)
        out.Add(OnOff(p.KeepWithNext, "keep with next paragraph", "do not keep with next paragraph"));
    if (p.KeepTogether != NotSet)
        out.Add(OnOff(p.KeepTogether, "keep intact", "do not keep intact"));
    if (p.PageBreakBefore != NotSet)
        out.Add(OnOff(p.PageBreakBefore, "page break before", "no page break before"));
    if (p.WidowControl != NotSet)
        out.Add(OnOff(p.WidowControl, "widow/orphan control", "no widow/orphan control"));
    // Unlike the switches above, this one is mentioned only when it is on.
    if (p.NoHyphenation == 1) out.Add("do not hyphenate");
    if (p.SpaceBefore != NotSet) out.Add("spacing before: " + SpacingText(p.SpaceBefore));
    if (p.SpaceAfter != NotSet) out.Add("spacing after: " + SpacingText(p.SpaceAfter));
    if (p.OutlineLevel != NotSet) {
        // Levels are stored from 0 and shown from 1, so 0 reads "1"; 9 stands for body text.
        out.Add("outline level: " + (p.OutlineLevel == 9 ? std::string("body text")
                                                         : std::to_string(p.OutlineLevel + 1)));
    }
    // A table number of -1 means no tabs. The manager and the table it returns are both checked,
    // so an unknown number leaves the tabs out.
    if (p.TabTable != NotSet && p.TabTable != -1 && TabManager) {
        if (const TTabTable* table = TabManager->GetTable(p.TabTable)) {
            static const char* const kKinds[] = {"", " centered", " right", " decimal", " bar"};
            std::string tabs;
            for (TTabStop stop : table->Tabs) {
                if (!tabs.empty()) tabs += ", ";
                const int32_t kind = TabKind(stop);
                tabs += FormatLength(TabPosition(stop));
                // Kind 0 has an empty suffix, and a kind outside the array leaves the position
                // alone.
                if (kind >= 0 && kind <= 4) tabs += kKinds[kind];
            }
            out.Add("tabs: " + tabs);
        }
    }
    // The record holds only a list number, so the hook must tell the kind; kinds other than 0, 1
    // and 2 add nothing.
    if (const auto& listKind = FoundationHooks().ListKind; p.HasList() && listKind) {
        const int32_t kind = listKind(p.List);
        if (kind == 0) out.Add("simple bulleted list");
        else if (kind == 1) out.Add("simple numbered list");
        else if (kind == 2) {
            // An unset level counts as the top one, stored as 0 and shown as 1.
            const int32_t level = p.ListLevel == NotSet ? 0 : p.ListLevel;
            out.Add("outline list (level " + std::to_string(level + 1) + ")");
        }
    }
}

}  // namespace

TFormatDescrServices& FormatDescrServices() {
    // Built on first use, so it can be called even while other globals are being initialised.
    static TFormatDescrServices services;
    return services;
}

std::string FormatGeneralNumber(double Value) {
    char buf[64];
    // %.15g drops trailing zeros: 12.0 becomes "12". The replacement below looks for '.', the
    // decimal point of the default C locale, so 11.5 becomes "11,5" under a comma separator.
    std::snprintf(buf, sizeof buf, "%.15g", Value);
    std::string s = buf;
    const char sep = DecimalSeparator();
    if (sep != '.')
        for (char& c : s)
            if (c == '.') c = sep;
    return s;
}

void FormatDescription(const TCharFormat* CharFormat, const TParFormat* ParFormat,
                       const std::string& Separator, std::string& Text, bool UseDefaults) {
    // Creating the builder empties Text, so two null formats give an empty string rather than the
    // old content.
    TDescrBuilder out(Separator, Text);
    if (CharFormat) DescribeChar(*CharFormat, out, UseDefaults);
    if (ParFormat) DescribePar(*ParFormat, out);
}

// Zero is a set value here: a record that only says "not bold" is not empty.
bool IsCharFormatEmpty(const TCharFormat& F) {
    for (int i = 0; i < CharFormatFieldCount; ++i)
        if (F[i] != NotSet) return false;
    return true;
}

// Not the opposite of IsCharFormatEmpty: a partly filled record is not empty and still has unset
// fields.
bool HasUnsetCharField(const TCharFormat& F) {
    for (int i = 0; i < CharFormatFieldCount; ++i)
        if (F[i] == NotSet) return true;
    return false;
}

bool IsParFormatEmpty(const TParFormat& F) {
    for (int i = 0; i < ParFormatFieldCount; ++i)
        if (F[i] != NotSet) return false;
    return true;
}

// A field unset in both records counts as equal; one unset against a set value does not.
bool SameParFormat(const TParFormat& A, const TParFormat& B) {
    for (int i = 0; i < ParFormatFieldCount; ++i)
        if (A[i] != B[i]) return false;
    return true;
}

int32_t UnderlineKindIndex(int32_t Code) {
    for (size_t i = 0; i < UnderlineKinds.size(); ++i)
        if (UnderlineKinds[i].Code == Code) return int32_t(i);
    return -1;
}

void SetParFormatClipboard(const TParFormat& F, const std::string& StyleName) {
    ParFormatClipboard.ParFormat = F;
    // These fields are unset after the whole copy, so a later fill or apply that skips NotSet
    // leaves them alone in the target. The style travels by name in StyleName instead of by
    // number.
    for (int field : {pfStyle, pfOutlineLevel, pfList, pfListLevel, pfInTable})
        ParFormatClipboard.ParFormat[field] = NotSet;
    ParFormatClipboard.StyleName = StyleName;
    ParFormatClipboard.Filled = true;
}

}  // namespace mv
