// Breaking a paragraph into lines: measuring characters with the measuring font, break
// opportunities and overflow, tab stops, alignment and justification, line heights and line
// spacing. Each call works on one paragraph with a working state of its own (TLayoutRun), so
// layout may be entered again while a paragraph is mid-way (a list label, another document).
#include "layout/LineLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "foundation/Fonts.h"
#include "foundation/Kerning.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TabTables.h"
#include "foundation/TextUtils.h"
#include "layout/DocLayout.h"
#include "layout/Hooks.h"
#include "layout/LineLayoutState.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

platform::TDeviceContext& MeasuringDC() {
    // Created on first use and kept until the program ends. One pixel is enough, since the context
    // serves measuring rather than drawing.
    static std::unique_ptr<platform::TDeviceContext> DC =
        std::make_unique<platform::TDeviceContext>(1, 1);
    return *DC;
}

namespace {

// The widths of a missing measuring font.
constexpr int32_t ZeroWidths[256] = {};

// A line width that means "no limit": AddChar skips its overflow test and Finish skips alignment.
// List labels are laid out with it.
constexpr int32_t NoWrap = 0x7FFFFFFF;

// Characters after which a line may break.
constexpr bool IsBreakChar(uint8_t C) {
    // The character itself stays on the line and the next line starts after it. Non-breaking
    // spaces and hyphens are absent from the list, which is what holds their neighbours together.
    return C == scTab || C == scEmDash || C == scEnDash || C == scOptionalHyphen ||
           C == scEnSpace || C == scEmSpace || C == scQuarterEmSpace || C == ' ' || C == '-';
}

// Spaces that may hang beyond the right margin.
constexpr bool IsHangingSpace(uint8_t C) {
    return C == ' ' || C == scEnSpace || C == scEmSpace || C == scQuarterEmSpace;
}

// Characters that contribute no ascent or descent to a line.
constexpr bool IsBlank(uint8_t C) {
    // The heights of such characters are kept apart as blank metrics and used only if the line
    // ends without a visible character; see ApplyEmptyLine.
    return C == ' ' || C == scNonBreakingSpace || C == scTab;
}

// Characters that end a line's visible text (paragraph, cell and row ends and breaks).
constexpr bool IsTerminator(uint8_t C) {
    return C >= 2 && C <= 8;
}

// A decorated format field (underline, underline colour, shadow, outline, emboss, engrave)
// with a value that draws something: the automatic underline colour draws nothing extra.
// Formats whose drawing reaches past the line's box: decorations, and subscript text, set
// below the baseline by the full font's descent so that its own descent hangs below the line.
constexpr bool IsDecoration(int Code, int32_t Value) {
    if (Value == 0 || Value == NotSet) return false;
    if (Code == cfUnderlineColor) return Value != AutoColor;
    if (Code == cfScript) return Value == 2;
    // The range test relies on the codes from cfShadow to cfEngrave being consecutive.
    return Code == cfUnderline || (Code >= cfShadow && Code <= cfEngrave);
}

bool HasDecoration(const TCharFormat& F) {
    for (int Code :
         {cfUnderline, cfUnderlineColor, cfShadow, cfOutline, cfEmboss, cfEngrave, cfScript})
        if (IsDecoration(Code, F[Code])) return true;
    return false;
}

// The font named by a SYMBOL field's code (its \f switch); empty when none.
std::string SymbolFieldFont(const std::string& Code) {
    // A code such as SYMBOL 183 \f "Symbol" \s 10 gives Symbol. Without quotes the name ends at
    // the next space or backslash.
    const size_t At = Code.find("\\f");
    if (At == std::string::npos) return {};
    size_t P = At + 2;
    while (P < Code.size() && Code[P] == ' ')
        ++P;
    if (P >= Code.size()) return {};
    if (Code[P] == '"') {
        const size_t End = Code.find('"', P + 1);
        // A missing closing quote is tolerated: the rest of the code is taken as the name.
        return Code.substr(P + 1, End == std::string::npos ? std::string::npos : End - P - 1);
    }
    size_t End = P;
    while (End < Code.size() && Code[End] != ' ' && Code[End] != '\\')
        ++End;
    return Code.substr(P, End - P);
}

} // namespace

// ---- Units --------------------------------------------------------------------------------

int32_t TLayoutRun::TwipsToUnits(int32_t Twips) const {
    // Horizontal distances go through the layout zoom, vertical ones (VerticalUnits) through the
    // ordinary zoom. The two must not be mixed: Finish takes the ordinary zoom out of the heights
    // again.
    return Doc->TwipsToScreen(ScaleByLayoutZoom(Twips, Doc));
}

int32_t TLayoutRun::UnitsToTwips(int32_t Units) const {
    return UnscaleByLayoutZoom(Doc->ScreenToTwips(Units), Doc);
}

int32_t TLayoutRun::VerticalUnits(int32_t Twips) const {
    return Doc->TwipsToScreen(ScaleByZoom(Twips, Doc));
}

// ---- Measuring font -------------------------------------------------------------------------

void TLayoutRun::PrepareCaseTable() {
    const uint32_t Lang = uint32_t(DefaultCharFormat.Language);
    Upper = Layout->UpperCase;
    // The table belongs to the layout companion and is shared by its runs. It is rebuilt only when
    // the default language differs from the one it was made for.
    if (Layout->UpperCaseLanguage == Lang && Layout->UpperCaseReady) return;
    char Src[256], Dst[256];
    for (int i = 0; i < 256; ++i)
        Src[i] = char(i);
    UpperCaseForLocale(Src + 1, Dst + 1, 255, Lang);
    Layout->UpperCase[0] = 0;
    for (int i = 1; i < 256; ++i)
        Layout->UpperCase[i] = uint8_t(Dst[i]);
    Layout->UpperCaseLanguage = Lang;
    Layout->UpperCaseReady = true;
}

void TLayoutRun::SelectFont() {
    // Turns the running format into the values measuring uses: widths, ascent, descent, spacing,
    // kerning and the way bytes are read. It is run late, through FontPending, so that several
    // format records in a row cost one font selection.
    FontPending = false;
    Caps = IsFieldOn(Fmt.SmallCaps) || IsFieldOn(Fmt.AllCaps);
    SmallCaps = IsFieldOn(Fmt.SmallCaps);
    Spacing = Fmt.Spacing == NotSet || Fmt.Spacing == 0 ? 0 : TwipsToUnits(Fmt.Spacing);
    VertOffset = Fmt.VertOffset == NotSet ? 0 : Fmt.VertOffset;
    // Must come before the reads below: ascent, descent and the script font are results that this
    // call leaves in the layout companion.
    TSharedFont* F = Layout->SelectCharFont(Fmt, sfKerning | sfScriptFont | sfSmallCaps | sfSelect);
    CurAscent = Layout->LineAscent;
    CurDescent = Layout->LineDescent;
    WidthFont = Layout->ScriptFont ? Layout->ScriptFont : F;
    // Without a font, characters measure zero wide and layout still runs to its end.
    Widths = WidthFont ? WidthFont->Widths : ZeroWidths;
    Kern = nullptr;
    // The kerning value is the smallest size at which pairs are kerned: 28 switches kerning off
    // for text of size 24. Both numbers are scaled by the same zoom in LoadFormat, so the
    // comparison holds at any zoom.
    if (F && Fmt.Kerning >= 1 && Fmt.Kerning != NotSet && Fmt.Size >= Fmt.Kerning &&
        CurrentKerningPairs && CurrentKerningPairs->PairCount() > 0)
        Kern = CurrentKerningPairs;
    Unicode = false;
    if (FontManager && F) {
        if (const TRegFont* R = FontManager->RegFont(Fmt.Font)) {
            const int32_t Cs = R->Charset;
            Unicode = (Cs != platform::SYMBOL_CHARSET && Cs != platform::ANSI_CHARSET) ||
                      Cs == 128 || Cs == 134 || Cs == 136;
            if (Unicode) {
                CodePage = platform::FontCharsetCodePage(Cs);
                if (CodePage < 1250) CodePage = 1252;
                // The width table of a font that reads its bytes in that code page already
                // holds the advances of those characters.
                if (WidthFont && WidthFont->Handle->CodePage() == CodePage) Unicode = false;
            }
        }
    }
}

int32_t TLayoutRun::ByteWidth(uint8_t C) const {
    // The width table serves unless the font needs its bytes read through a code page. Then the
    // byte is converted to a wide character first, and one that converts to nothing has no width.
    if (!Unicode || !WidthFont) return Widths[C];
    char Byte = char(C);
    const WideString W = platform::MultiByteToWide(CodePage, std::string_view(&Byte, 1));
    return W.empty() ? 0 : WidthFont->Handle->WideCharWidth(char32_t(W[0]));
}

int32_t TLayoutRun::WideWidth(char16_t C) const {
    return WidthFont ? WidthFont->Handle->WideCharWidth(char32_t(C)) : 0;
}

// ---- Running format ---------------------------------------------------------------------

void TLayoutRun::LoadFormat(const TCharFormat& Unscaled) {
    // Expects sizes without zoom and scales them here, so BeginParagraph must have set Doc before.
    // It also drops any symbol font still waiting for its character.
    Fmt = Unscaled;
    Fmt.Size = ScaleByZoom(Fmt.Size, Doc);
    if (Fmt.Kerning > 0 && Fmt.Kerning != NotSet) Fmt.Kerning = ScaleByZoom(Fmt.Kerning, Doc);
    FontPending = true;
    FmtChanged = true;
    SymbolFont = RestoreFont = -1;
}

void TLayoutRun::ApplyFormatRecord(int Code, int32_t Value, TLine& Line) {
    if (IsDecoration(Code, Value)) Line.Overhang = 1;
    switch (Code) {
    // Style and language do not influence widths or heights, so the font stays selected and the
    // format does not count as changed.
    case cfCharStyle:
    case cfLanguage:
        return;
    case cfFont:
        // A symbol font is waiting for its one character. The new font is put aside and takes
        // force after that character.
        if (SymbolFont >= 0) {
            RestoreFont = Value;
            return;
        }
        Fmt.Font = Value;
        FontPending = true;
        break;
    case cfSize:
    case cfKerning:
        Fmt[Code] = Value > 0 && Value != NotSet ? ScaleByZoom(Value, Doc) : Value;
        FontPending = true;
        break;
    case cfColor:
        Fmt.Color = Value;
        break;
    // The offset moves text without changing its font, so no new selection is needed. The line
    // remembers its largest raise and largest lowering, from which Finish makes room; under exact
    // spacing the height is fixed and neither is recorded.
    case cfVertOffset:
        Fmt.VertOffset = Value;
        VertOffset = Value == NotSet ? 0 : Value;
        if (!ExactSpacing) {
            if (VertOffset > 0)
                Line.MaxRaise = int16_t(std::max<int32_t>(Line.MaxRaise, VertOffset));
            if (VertOffset < 0)
                Line.MaxLower = int16_t(std::max<int32_t>(Line.MaxLower, -VertOffset));
        }
        break;
    default:
        Fmt[Code] = Value;
        FontPending = true;
        break;
    }
    FmtChanged = true;
}

} // namespace mv

namespace mv {

namespace {

TTabManager& TabsOrFallback() {
    static TTabManager Fallback; // programs and tests that run without the global managers
    return TabManager ? *TabManager : Fallback;
}

int32_t LabelWidth(const TPar& Par, const TLayoutRun& R) {
    // Zero when there is no label or it has not been laid out, which is why BuildParLines lays out
    // the label before the text that follows it.
    const TPar* Label = Par.LabelPar();
    if (!Label || Label->Lines.empty()) return 0;
    const TLine& Last = *Label->Lines.back();
    if (Last.Positions.empty()) return 0;
    int32_t W = Last.Positions.back() - Last.Positions.front() - Par.LabelShift();
    // The label was laid out at layout resolution; the zoom pass works in zoomed pixels.
    if (R.ZoomPass) W = MulDiv(W, R.Layout->LayoutZoom, 800);
    return W;
}

} // namespace

// Must be called first for a paragraph: loading a format, selecting a font and measuring all rely
// on the document, layout and tab tables set here.
void TLayoutRun::BeginParagraph(TPar& P) {
    Par = &P;
    Doc = P.Doc;
    Layout = &DocLayout(*Doc);
    const TParFormat& F = P.ParFormat;
    ExactSpacing = F.LineSpacingRule == 0 && F.LineSpacing < 0;
    IsLabel = (P.Flags & pfListLabel) != 0;
    Draft = Doc->ViewMode == vmDraft;
    const int32_t DefTab = Doc->DefaultTab > 0 ? Doc->DefaultTab : StandardDefaultTabWidth;
    const int32_t Right = F.RightIndent == NotSet ? 0 : F.RightIndent;
    TTabManager& M = TabsOrFallback();
    Tabs = &M.BuildEffectiveTabs(F.TabTable == NotSet ? -1 : F.TabTable, Right, DefTab);
    // Tabs joins the paragraph's stops with the default ones, while OwnTabs is the paragraph's
    // table alone and may be null. The hanging indent rule in Measure needs to tell the two apart.
    OwnTabs = M.GetTable(F.TabTable == NotSet ? -1 : F.TabTable);
    PrepareCaseTable();
    PendingTab = -1;
}

int32_t TLayoutRun::StartX(const TLine& L) const {
    const TParFormat& F = Par->ParFormat;
    const int32_t Left = F.LeftIndent == NotSet ? 0 : F.LeftIndent;
    const int32_t First = F.FirstIndent == NotSet ? 0 : F.FirstIndent;
    int32_t X;
    // A line with nothing but column or page breaks before it counts as the first line. A left
    // indent of 720 with a first indent of -360 starts that line at 360 twips and the others at
    // 720.
    if (L.LineIndex == 0 || OnlyBreaksBefore(L)) {
        X = TwipsToUnits(First + Left);
        const int32_t C = L.FirstChar < Par->Chars.Size ? Par->Chars.Data[L.FirstChar] : 0;
        // A line that itself starts with such a break leaves the label's room out, because the
        // label appears with the text after the break.
        if (Par->HasListLabel() && C != scColumnBreak && C != scPageBreak)
            X += LabelWidth(*Par, *this);
    } else {
        X = TwipsToUnits(Left);
    }
    // In a narrow window a large indent could start the text beyond the wrap width; the start is
    // held at that width.
    if (Draft && Options.View.Draft_WrapToWnd && !IsLabel) X = std::min(X, L.MaxWidth);
    return X;
}

namespace {

// What became of a character: taken; refused with the line ending right before it; refused with
// the line cut back to its last break opportunity; or refused because hyphenation wants the line
// measured again from that opportunity.
enum class TAdd { Accepted, EndBefore, CutBack, Rescan };

// Records the state right after the character just taken: the line's counts and metrics as well as
// the running format, since the next line continues with that state if the line is cut here.
void SaveBreak(TLayoutRun& R, TBreakPoint& B, bool Hyphenated) {
    const TLine& L = *R.Line;
    B.Count = L.CharCount;
    B.Bytes = R.Bytes;
    B.Footnote = L.LastFootnoteRef;
    B.Endnote = L.LastEndnoteRef;
    B.Overhang = L.Overhang;
    B.Hyphenated = Hyphenated;
    // The format is the one large member, so it is copied only if it changed since the last save.
    // This is right only while successive saves go to the same record; Measure sets the flag again
    // when it switches records.
    if (R.FmtChanged) {
        B.Fmt = R.Fmt;
        R.FmtChanged = false;
    }
    B.Ascent = L.Ascent;
    B.Descent = L.Descent;
    B.FontAscent = L.FontAscent;
    B.MaxRaise = L.MaxRaise;
    B.MaxLower = L.MaxLower;
    // NotSet stands for "no blank seen yet", so the record needs no flag of its own for it.
    B.BlankAscent = R.HasBlankMetrics ? R.BlankAscent : NotSet;
    B.BlankDescent = R.BlankDescent;
    B.PendingTab = R.PendingTab;
    B.PendingKind = R.PendingKind;
    B.PendingDist = R.PendingDist;
    B.SymbolFont = R.SymbolFont;
    B.RestoreFont = R.RestoreFont;
    B.LastFieldStart = R.LastFieldStart;
}

// Puts line and run back to a saved point. Text after it is forgotten, note references included,
// and will be measured again on this line or the next one.
void RestoreBreak(TLayoutRun& R, const TBreakPoint& B) {
    TLine& L = *R.Line;
    L.CharCount = B.Count;
    // Positions holds one boundary more than there are characters: the left edge of each and the
    // right edge of the last.
    L.Positions.resize(size_t(B.Count) + 1);
    R.Bytes = B.Bytes;
    L.LastFootnoteRef = B.Footnote;
    L.LastEndnoteRef = B.Endnote;
    L.Overhang = B.Overhang;
    L.Ascent = B.Ascent;
    L.Descent = B.Descent;
    L.FontAscent = B.FontAscent;
    L.MaxRaise = B.MaxRaise;
    L.MaxLower = B.MaxLower;
    R.HasBlankMetrics = B.BlankAscent != NotSet;
    R.BlankAscent = B.BlankAscent;
    R.BlankDescent = B.BlankDescent;
    R.PendingTab = B.PendingTab;
    R.PendingKind = B.PendingKind;
    R.PendingDist = B.PendingDist;
    R.SymbolFont = B.SymbolFont;
    R.RestoreFont = B.RestoreFont;
    R.LastFieldStart = B.LastFieldStart;
    // The font is selected again only if the format really differs; many lines are cut back within
    // one format.
    if (std::memcmp(&R.Fmt, &B.Fmt, sizeof(TCharFormat)) != 0) {
        R.Fmt = B.Fmt;
        R.FontPending = true;
    }
    R.VertOffset = R.Fmt.VertOffset == NotSet ? 0 : R.Fmt.VertOffset;
    R.FmtChanged = false;
    R.Overflowed = false;
}

// Moves the text after a pending centre, right or decimal tab to its stop.
void CompletePendingTab(TLayoutRun& R) {
    TLine& L = *R.Line;
    // T is the tab's index in the line, W the width of the text after it and D the distance from
    // the tab to its stop. Until now that text has been measured as if it began right at the tab.
    const int32_t T = R.PendingTab;
    R.PendingTab = -1;
    if (T < 0 || T >= L.CharCount) return;
    const int32_t* P = L.Positions.data();
    const int32_t W = P[L.CharCount] - P[T + 1];
    const int32_t D = R.PendingDist;
    int32_t Amount = 0;
    auto AsRight = [&] { return W < D ? D - W : 0; };
    switch (R.PendingKind) {
    case tkCenter:
        // With D = 100 and W = 40 the text moves by (200 - 40) / 2 = 80 and covers 80 to 120,
        // centred on the stop. Text at least twice as wide as D has no room to move.
        Amount = W < 2 * D ? (2 * D - W) / 2 : 0;
        break;
    case tkDecimal: {
        // Text without a decimal separator is set as at a right tab. Otherwise the left edge of
        // the first separator comes to the stop, so for "12.5" the move is D less the width of
        // "12".
        Amount = AsRight();
        const char16_t Locale = R.DecimalSeparatorChar();
        // The text is searched byte by byte, so a separator that does not fit in one byte is
        // replaced by a full stop.
        const uint8_t Sep = Locale > 0 && Locale < 256 ? uint8_t(Locale) : '.';
        for (int32_t i = T + 1; i < L.CharCount; ++i)
            if (R.Par->Chars.Data[L.FirstChar + i] == Sep) {
                Amount = D - (P[i] - P[T + 1]);
                break;
            }
        break;
    }
    default:
        Amount = AsRight();
        break;
    }
    if (Amount <= 0) return;
    // Starting at T + 1 moves the tab's right edge too, which gives the tab itself the width of
    // the gap.
    for (int32_t i = T + 1; i <= L.CharCount; ++i)
        L.Positions[size_t(i)] += Amount;
}

// Adds a character that may break the line (width and kerning in layout units).
TAdd AddChar(TLayoutRun& R, uint8_t C, int32_t Width, int32_t Kern, int32_t Ascent, int32_t Descent,
             int32_t FontAscent, int32_t ItemBytes, bool Force = false) {
    // Decides whether a character fits and, if so, adds it to the line. A refused character
    // changes neither count, positions nor metrics, so Measure can read it again after a cut or a
    // rescan.
    TLine& L = *R.Line;
    const int32_t X = L.Positions.back();
    const int32_t Index = L.FirstChar + L.CharCount;
    bool HyphPoint = false;
    if (R.Rescanning && C != scOptionalHyphen && (R.Manual || !R.HyphPoints.empty()))
        HyphPoint = R.IsHyphenationPoint(Index);
    // While the manual dialog works, every character of its word keeps room for a hyphen.
    const bool Reserve = HyphPoint || (R.Manual && R.Rescanning && Index >= R.HyphWordStart &&
                                       Index < R.HyphWordEnd);
    // The zoom pass measures text whose line end is already decided, and forced characters (marks
    // and breaks) stay on their line whatever their width, so neither is tested.
    if (!Force && !R.ZoomPass && L.MaxWidth != NoWrap) {
        int32_t Need = X + Width + Kern;
        if (C == scOptionalHyphen || Reserve) {
            R.EnsureFont();
            // A break after this character would show a hyphen, so the hyphen has to fit too. With
            // a maximum of 100, a letter ending at 97 is refused if the hyphen is 5 wide.
            Need += R.ByteWidth('-');
        }
        if (Need > L.MaxWidth) {
            // Spaces may run past the margin, and so may one tab. Overflowed records that this
            // happened, and the next character that is neither within the margin nor a hanging
            // space ends the line before itself.
            if (IsHangingSpace(C) || (C == scTab && !R.Overflowed)) {
                R.Overflowed = true;
            } else if (R.Overflowed) {
                return TAdd::EndBefore;
            } else if (L.CharCount > 0 && R.Break.Count == 0) {
                // No opportunity on the line yet. If hyphenation cannot help, the word is split
                // right before this character. Rescanning limits the search for hyphenation to one
                // per line.
                if (!R.Rescanning && R.TryHyphenation(L.FirstChar + L.CharCount))
                    return TAdd::Rescan;
                return TAdd::EndBefore;
            } else if (L.CharCount > 0) {
                // The usual case of a word crossing the margin: hyphenation is tried first, and
                // otherwise the line goes back to its last opportunity. An empty line reaches
                // neither branch, so it takes its first character however wide, and layout always
                // moves on.
                if (!R.Rescanning && R.TryHyphenation(L.FirstChar + L.CharCount))
                    return TAdd::Rescan;
                return TAdd::CutBack;
            }
        }
    }
    // Accepted.
    if (IsBlank(C)) {
        R.BlankAscent = Ascent;
        R.BlankDescent = Descent;
        R.HasBlankMetrics = true;
    } else {
        if (!R.ExactSpacing && R.VertOffset != 0) {
            // The offset is in points, 20 twips each. Raised text gives up descent and lowered
            // text gives up ascent; the room on the other side comes from MaxRaise and MaxLower,
            // which Finish adds.
            const int32_t V = R.VerticalUnits(std::abs(R.VertOffset) * 20);
            if (R.VertOffset > 0)
                Descent = std::max(0, Descent - V);
            else
                Ascent = std::max(0, Ascent - V);
        }
        if (L.CharCount == 0 && L.Ascent == 0 && L.Descent == 0) {
            L.Ascent = Ascent;
            L.Descent = Descent;
            L.FontAscent = FontAscent;
        } else {
            L.Ascent = std::max(L.Ascent, Ascent);
            L.Descent = std::max(L.Descent, Descent);
            L.FontAscent = std::max(L.FontAscent, FontAscent);
        }
    }
    const int32_t Start = X + Kern;
    // Condensed spacing can make the width negative; it then counts as zero. Kerning shifts the
    // character's start and so ends up within its own cell.
    L.Positions.push_back(Start + std::max(0, Width));
    ++L.CharCount;
    R.Bytes += ItemBytes;
    // While the manual dialog works, an optional hyphen breaks only right after a break.
    const bool Opportunity = C == scOptionalHyphen && R.Manual ? R.Break.Count == L.CharCount - 1
                                                               : IsBreakChar(C) || HyphPoint;
    // Saved after the character was added, so a later cut keeps the space, dash or last letter on
    // this line.
    if (Opportunity) SaveBreak(R, R.Break, HyphPoint);
    return TAdd::Accepted;
}

// The hyphen end rule: a line ending at a hyphenation point or an optional hyphen shows a
// hyphen there.
void ApplyHyphenEnd(TLayoutRun& R) {
    TLine& L = *R.Line;
    if (L.CharCount == 0) return;
    const uint8_t Last = R.Par->Chars.Data[L.FirstChar + L.CharCount - 1];
    if (L.Hyphenated || (Last == scOptionalHyphen && !R.Manual)) {
        // Hyphenated must already be set, and the line already cut, because only the last
        // character left on the line is looked at. The hyphen widens that character's cell; no
        // character is added.
        R.EnsureFont();
        L.Positions.back() += R.ByteWidth('-');
    }
}

void ApplyEmptyLine(TLayoutRun& R) {
    TLine& L = *R.Line;
    // Zero ascent and descent mean that no visible character was taken. The line then gets the
    // height of its last blank or paragraph mark, or failing that of the font in force, so empty
    // paragraphs still have a height.
    if (L.Ascent != 0 || L.Descent != 0) return;
    if (R.HasBlankMetrics) {
        L.Ascent = L.FontAscent = R.BlankAscent;
        L.Descent = R.BlankDescent;
    } else {
        R.EnsureFont();
        L.Ascent = L.FontAscent = R.CurAscent;
        L.Descent = R.CurDescent;
    }
}

int32_t NoteMarkWidth(TLayoutRun& R) {
    // The mark is one character in the text but shows the note's number. In a note's own story the
    // number is found through the field that opens the paragraph, elsewhere through the reference
    // field started last. A question mark stands in if there is none.
    const TField* Ref = nullptr;
    const uint8_t Story = R.Doc->StoryOfPar(R.Par->Index);
    if (Story == stFootnotes || Story == stEndnotes) {
        const TTextItem First = TextItemAt(R.Par->Text, 0);
        if (First.Code == rcFieldStart)
            if (const TField* F = FieldOfHandle(TObjectHandle(uint32_t(First.Value))))
                if (F->Kind == fkNoteText) Ref = F->NoteRef;
    } else if (R.LastFieldStart && R.LastFieldStart->Kind == fkNoteRef) {
        Ref = R.LastFieldStart;
    }
    const std::string Mark = Ref && !Ref->NumberText.empty() ? Ref->NumberText : "?";
    int32_t W = 0;
    for (char Ch : Mark)
        W += R.ByteWidth(uint8_t(Ch));
    return W;
}

} // namespace

char16_t TLayoutRun::DecimalSeparatorChar() {
    const uint32_t Lang = uint32_t(DefaultCharFormat.Language);
    // The separator is looked up once per language, since a paragraph with many decimal tabs would
    // otherwise ask the system for each.
    if (DecimalLanguage != Lang || !DecimalSeparator) {
        DecimalSeparator = platform::LocaleDecimalSeparator(Lang);
        if (!DecimalSeparator) DecimalSeparator = '.';
        DecimalLanguage = Lang;
    }
    return DecimalSeparator;
}

// Takes bytes from index i and returns the index of the first one not taken, or Run when the whole
// stretch fitted. It must give the same result as adding the bytes one by one with AddChar.
int32_t TLayoutRun::MeasurePlainRun(const uint8_t* P, int32_t i, int32_t Run) {
    // The common case: plain bytes of a byte-measured font without caps, kerning or symbol
    // fonts. A byte that overflows goes to the general path.
    TLine& L = *Line;
    std::vector<int32_t>& Pos = L.Positions;
    const int32_t Limit = ZoomPass || L.MaxWidth == NoWrap ? INT32_MAX : L.MaxWidth;
    int32_t Asc = CurAscent, Desc = CurDescent;
    if (!ExactSpacing && VertOffset != 0) {
        const int32_t V = VerticalUnits(std::abs(VertOffset) * 20);
        if (VertOffset > 0)
            Desc = std::max(0, Desc - V);
        else
            Asc = std::max(0, Asc - V);
    }
    // Within the stretch only the count, the position and three facts change: whether a
    // blank, a visible character and an underscore were taken. The loop keeps them in
    // locals; the line takes them at the last break opportunity (saved as if saved there)
    // and at the end.
    struct TTaken {
        int32_t Count = 0;
        bool Blank = false, Ink = false, Underscore = false;
    };
    const int32_t* Wd = Widths;
    const int32_t Sp = Spacing;
    const int32_t From = i;
    int32_t X = Pos.back();
    TTaken Now, AtBreak;
    bool HasBreak = false;
    // The boundaries go to the line in pieces from a buffer on the stack.
    constexpr int32_t Piece = 256;
    std::array<int32_t, Piece> Buf;
    bool Full = false;
    while (i < Run && !Full) {
        const int32_t End = std::min(Run, i + Piece);
        int32_t* B = Buf.data();
        for (; i < End; ++i) {
            const uint8_t C = P[i];
            const int32_t W = Wd[C] + Sp;
            // The byte is left untouched for AddChar, which decides whether it hangs, starts
            // hyphenation or ends the line.
            if (X + W > Limit) {
                Full = true;
                break;
            }
            X += std::max(0, W);
            *B++ = X;
            if (C == 32) {
                Now.Blank = true;
            } else {
                Now.Ink = true;
                // An underscore is drawn low enough to count as reaching outside the line's box.
                Now.Underscore |= C == 95;
            }
            if (IsBreakChar(C)) {
                // The count includes the break character: in "ab cd" the space at index 2 gives 3,
                // so a cut leaves "ab " on the line.
                Now.Count = i + 1 - From;
                AtBreak = Now;
                HasBreak = true;
            }
        }
        Pos.insert(Pos.end(), Buf.data(), B);
    }
    Now.Count = i - From;
    const int32_t Count0 = L.CharCount, Bytes0 = Bytes;
    // Counts start from the values at entry rather than adding up, so this can run twice: for the
    // state at the last opportunity, then for the state at the end. Heights are maxima and can
    // only grow in between.
    auto Take = [&](const TTaken& T) {
        L.CharCount = Count0 + T.Count;
        Bytes = Bytes0 + T.Count;
        if (T.Blank) {
            BlankAscent = CurAscent;
            BlankDescent = CurDescent;
            HasBlankMetrics = true;
        }
        if (T.Underscore) L.Overhang = 1;
        if (T.Ink) {
            L.Ascent = std::max(L.Ascent, Asc);
            L.Descent = std::max(L.Descent, Desc);
            L.FontAscent = std::max(L.FontAscent, CurAscent);
        }
    };
    // SaveBreak copies from the line, so the line must first be put in the state it had at that
    // opportunity. The positions already reach further, which does no harm because only their
    // count is saved.
    if (HasBreak) {
        Take(AtBreak);
        SaveBreak(*this, Break, false);
    }
    Take(Now);
    return i;
}

// Measures one line from L.TextOffset and leaves its character count, positions, text length and
// heights in layout units; Finish does the rest. The format, font and any symbol font left in the
// run are the state in which the next line starts, so lines have to be measured in order.
void TLayoutRun::Measure(TLine& L, int32_t Remaining) {
    Line = &L;
    L.CharCount = 0;
    L.Positions.clear();
    L.Positions.reserve(size_t(std::min(Remaining, 255)) + 1);
    L.Positions.push_back(StartX(L));
    L.Ascent = L.Descent = L.FontAscent = 0;
    // Raised or lowered text can continue from the line before without a new record on this line,
    // so the current offset is the starting value.
    L.MaxRaise = int16_t(ExactSpacing ? 0 : std::max(0, VertOffset));
    L.MaxLower = int16_t(ExactSpacing ? 0 : std::max(0, -VertOffset));
    L.Overhang = HasDecoration(Fmt) ? 1 : 0;
    // The zoom pass keeps the flag from the layout pass, so ApplyHyphenEnd adds the same hyphen
    // again.
    if (!ZoomPass) L.Hyphenated = 0;
    L.LastFootnoteRef = L.LastEndnoteRef = nullptr;
    L.ZoomKey = NotSet;
    Bytes = 0;
    Overflowed = false;
    HasBlankMetrics = false;
    Rescanning = false;
    // The manual hyphenation run (state flag 65) or its dialog asks about this line.
    const TManualHyphenation& Asked = Layout->ManualHyphenation;
    Manual = !ZoomPass && (Asked.Running || Doc->Flag(dfHyphenationRun)) &&
             Asked.Par == Par->Index && Asked.Line == L.LineIndex;
    PendingTab = -1;
    Break = TBreakPoint{};
    FmtChanged = true;
    // The line's start is saved for a rescan of a line without any opportunity. Saving cleared
    // FmtChanged, but Break has no copy of the format yet, hence the flag is set again.
    SaveBreak(*this, LineStart, false);
    FmtChanged = true;

    TMemory& Text = Par->Text;
    const uint8_t* Chars = Par->Chars.Data;
    const int32_t CharLimit = Par->Chars.Size;
    // The order matters: a pending tab is completed before the hyphen widens the last character,
    // so the hyphen does not count as part of the tab's text.
    auto EndLine = [&] {
        if (Manual) NoteManualBreak();
        CompletePendingTab(*this);
        ApplyHyphenEnd(*this);
        ApplyEmptyLine(*this);
        L.TextLength = Bytes;
    };
    // Handles a refused character; true when the line is complete.
    auto Refused = [&](TAdd A) {
        switch (A) {
        case TAdd::EndBefore:
            EndLine();
            return true;
        case TAdd::CutBack:
            // The run goes back together with the line, so the next line starts with the format
            // that was in force at the break.
            RestoreBreak(*this, Break);
            L.Hyphenated = Break.Hyphenated ? 1 : 0;
            EndLine();
            return true;
        case TAdd::Rescan:
            RestoreBreak(*this, Break.Count > 0 ? Break : LineStart);
            // After a return to the line's start, Break still lacks a copy of the format and the
            // next save must make one.
            FmtChanged = Break.Count == 0;
            Rescanning = true;
            // The line goes on: the loop reads again from the restored offset, now with
            // hyphenation points as further opportunities.
            return false;
        default:
            return false;
        }
    };

    while (Bytes < Remaining) {
        const int32_t At = L.TextOffset + Bytes;
        // Plain text is taken in pieces of a few hundred bytes: most lines end within the
        // first, a longer one takes the next, and finding where a piece's plain stretch ends
        // does not read far past the line (once a line in a paragraph of megabytes).
        constexpr int32_t PlainPiece = 512;
        const TTextItem Item =
            TextItemAt(Text, At, L.TextOffset + std::min(Remaining, Bytes + PlainPiece));
        // A stray byte takes up room in the text but is no character, so it gets no position.
        if (Item.Code == TTextItem::Stray) {
            ++Bytes;
            continue;
        }
        if (Item.Code == TTextItem::Plain) {
            const uint8_t* P = Text.Data + At;
            const int32_t Run = std::min(Item.Len, Remaining - Bytes);
            for (int32_t i = 0; i < Run; ++i) {
                // Checked again for each character, because the general path below can change any
                // of these conditions. If the fast path stops early, the byte it refused goes on
                // through the general path in this same round.
                if (!FontPending && !Caps && !Unicode && SymbolFont < 0 && !Rescanning &&
                    !this->Kern) {
                    i = MeasurePlainRun(P, i, Run);
                    if (i >= Run) break;
                }
                if (SymbolFont >= 0) {
                    // A font that a record has put aside wins over the font in force before the
                    // symbol.
                    RestoreFont = RestoreFont >= 0 ? RestoreFont : Fmt.Font;
                    Fmt.Font = SymbolFont;
                    FontPending = true;
                }
                EnsureFont();
                const uint8_t C = P[i];
                uint8_t M = Caps ? Upper[C] : C;
                if (C == 95) L.Overhang = 1;
                const int32_t CharIdx = L.FirstChar + L.CharCount;
                int32_t Kern = 0;
                // Pairs are kerned within a line only; the first character has no left neighbour,
                // even if the paragraph does. Both bytes are compared in the form in which they
                // are shown.
                if (this->Kern && L.CharCount > 0 && CharIdx > 0 && CharIdx <= CharLimit) {
                    const uint8_t Prev = Chars[CharIdx - 1];
                    Kern = this->Kern->GetKernAmount(Caps ? Upper[Prev] : Prev, M);
                }
                int32_t W, Asc = CurAscent, Desc = CurDescent;
                // For "Ab1" in small capitals, "b" is measured as a reduced "B", while "A" and "1"
                // equal their own upper case and are measured at full size. Selecting the full
                // font replaces the reduced one, so the next character has to select again.
                if (SmallCaps && Upper[C] == C) {
                    // Not a lower-case letter: measured at the full size.
                    Layout->SelectCharFont(Fmt, sfSelect);
                    W = Layout->CharFont ? Layout->CharFont->Widths[M] : 0;
                    Asc = Layout->LineAscent;
                    Desc = Layout->LineDescent;
                    FontPending = true;
                } else {
                    W = ByteWidth(M);
                }
                const TAdd A = AddChar(*this, C, W + Spacing, Kern, Asc, Desc, Asc, 1);
                if (SymbolFont >= 0 && A == TAdd::Accepted) {
                    Fmt.Font = RestoreFont;
                    SymbolFont = RestoreFont = -1;
                    FontPending = true;
                } else if (SymbolFont >= 0 && A == TAdd::EndBefore) {
                    // The character goes to the next line, which starts in the font in force.
                    Fmt.Font = RestoreFont;
                    RestoreFont = -1;
                    FontPending = true;
                }
                if (A != TAdd::Accepted) {
                    if (Refused(A)) return;
                    // The line has been set back for a rescan; the item is stale and must be read
                    // again from the restored offset.
                    break;
                }
            }
            continue;
        }

        // A record.
        const int Code = Item.Code;
        const int32_t Value = Item.Value;
        // Format records have no position in the line. They change the running format, and the
        // font is selected when the next character needs it.
        if (IsCharFormatCode(Code)) {
            ApplyFormatRecord(Code, Value, L);
            Bytes += ControlRecordSize;
            continue;
        }
        TAdd A = TAdd::Accepted;
        switch (Code) {
        case rcUnicodeChar: {
            EnsureFont();
            const int32_t W = WideWidth(char16_t(uint32_t(Value) & 0xFFFF));
            A = AddChar(*this, UnicodeCharByte, W + Spacing, 0, CurAscent, CurDescent, CurAscent,
                        ControlRecordSize);
            break;
        }
        case rcSpecialChar:
        case rcCellEnd:
        case rcRowEnd:
        case rcSectionBreak: {
            const uint8_t C = Code == rcSectionBreak ? SectionBreakCharByte
                              : Code == rcCellEnd    ? CellEndCharByte
                              : Code == rcRowEnd     ? RowEndCharByte
                                                     : uint8_t(Value & 0xFF);
            EnsureFont();
            // These marks are forced onto the line, so text that just fits does not push its own
            // paragraph mark onto a new line.
            if (C == scParMark || C == CellEndCharByte || C == RowEndCharByte) {
                CompletePendingTab(*this);
                const int32_t W = ByteWidth(C == scParMark ? 182 : 164);
                const int32_t Asc = L.Ascent, Desc = L.Descent, FAsc = L.FontAscent;
                AddChar(*this, C, W, 0, 0, 0, 0, ControlRecordSize, true);
                // The mark does not add to the height of a line with text. Its font is noted as
                // blank metrics instead, which gives an empty paragraph the height of its mark.
                L.Ascent = Asc;
                L.Descent = Desc;
                L.FontAscent = FAsc;
                BlankAscent = CurAscent;
                BlankDescent = CurDescent;
                HasBlankMetrics = true;
                break;
            }
            if (C == SectionBreakCharByte || C == scColumnBreak || C == scLineBreak ||
                C == scPageBreak) {
                // In Draft view a column, page or section break stands on a line of its own: the
                // line ends here, and the break is read again as the first character of the next
                // one.
                if (C != scLineBreak && Draft && L.CharCount > 0) {
                    EndLine();
                    return;
                }
                CompletePendingTab(*this);
                // A line break has a small fixed width. The others fill the rest of the line, so
                // from 1200 to a maximum of 4000 the width is 2800, and never less than 150.
                int32_t W;
                const int32_t X = L.Positions.back();
                if (C == scLineBreak)
                    W = ScaleByLayoutZoom(11, Doc);
                else if (Par->ParFormat.Alignment == 1 || Par->ParFormat.Alignment == 2 ||
                         L.MaxWidth == NoWrap)
                    W = 150;
                else
                    W = std::max(150, L.MaxWidth - X);
                AddChar(*this, C, W, 0, CurAscent, CurDescent, CurAscent, ControlRecordSize, true);
                // Field ends right after the break stay with it.
                while (Bytes < Remaining) {
                    const TTextItem Next = TextItemAt(Text, L.TextOffset + Bytes);
                    if (Next.Code != rcFieldEnd) break;
                    if (const TField* F = FieldOfHandle(TObjectHandle(uint32_t(Next.Value))))
                        if (F->Kind == fkNoteRef) {
                            const bool Endnote = F->NoteText && F->NoteText->NoteKind == 1;
                            (Endnote ? L.LastEndnoteRef : L.LastFootnoteRef) =
                                const_cast<TField*>(F);
                        }
                    Bytes += Next.Len;
                }
                EndLine();
                return;
            }
            if (C == scTab) {
                CompletePendingTab(*this);
                const int32_t X = L.Positions.back();
                const int32_t PosTwips = UnitsToTwips(X + 1);
                const int32_t CharIdx = L.FirstChar + L.CharCount;
                const bool PrevNotTab = CharIdx > 0 && Chars[CharIdx - 1] != scTab;
                TTabStop Stop = Tabs->GetNextTab(PosTwips, PrevNotTab);
                int32_t StopPos = TabPosition(Stop), Kind = TabKind(Stop), Leader = TabLeader(Stop);
                const TParFormat& F = Par->ParFormat;
                const int32_t LeftIndent = F.LeftIndent == NotSet ? 0 : F.LeftIndent;
                // With a hanging indent the left indent acts as a tab stop. With a left indent of
                // 720 and text ending at 500, the tab goes to 720, unless the paragraph has a stop
                // of its own at, say, 600.
                if (L.LineIndex == 0 && F.FirstIndent != NotSet && F.FirstIndent < 0 &&
                    PosTwips < LeftIndent &&
                    !(StopPos <= LeftIndent && OwnTabs && OwnTabs->HasTabAt(StopPos))) {
                    StopPos = LeftIndent;
                    Kind = tkLeft;
                    Leader = tlNone;
                }
                if (IsLabel || Kind > tkDecimal) Kind = tkLeft;
                // Measuring writes into the text here: the kind and leader found for the tab are
                // packed into its record, so kind 2 with leader 1 is stored as 18.
                Text.Data[L.TextOffset + Bytes + 2] = uint8_t(Kind + 16 * Leader);
                const int32_t Dist = std::max(0, TwipsToUnits(StopPos) - X);
                // The width of a centre, right or decimal tab depends on the text after it. It is
                // added with no width, and CompletePendingTab opens the gap when the next tab, a
                // mark, a break or the line's end arrives.
                A = AddChar(*this, C, Kind == tkLeft ? Dist : 0, 0, CurAscent, CurDescent,
                            CurAscent, ControlRecordSize);
                if (A == TAdd::Accepted && Kind != tkLeft) {
                    PendingTab = L.CharCount - 1;
                    PendingKind = Kind;
                    PendingDist = Dist;
                }
                break;
            }
            int32_t W = 0;
            const int32_t Height = CurAscent + CurDescent;
            switch (C) {
            case scNonBreakingSpace:
                W = ByteWidth(32);
                break;
            case scNonBreakingHyphen:
                W = ByteWidth(45);
                break;
            case scOptionalHyphen:
                W = 0;
                break;
            case scEmDash:
                W = ByteWidth(151);
                break;
            case scEnDash:
                W = ByteWidth(150);
                break;
            case scEnSpace:
                // These spaces are sized from the font's height: with ascent plus descent of 16
                // they are 8, 16 and 4 units wide.
                W = Height / 2;
                break;
            case scEmSpace:
                W = Height;
                break;
            case scQuarterEmSpace:
                W = Height / 4;
                break;
            case scNoteRefMark:
                W = NoteMarkWidth(*this);
                L.Overhang = 1;
                break;
            default:
                break;
            }
            A = AddChar(*this, C, W + Spacing, 0, CurAscent, CurDescent, CurAscent,
                        ControlRecordSize);
            break;
        }
        case rcPicture:
        case rcOLEObject: {
            EnsureFont();
            int32_t W = 0, H = 0;
            // A handle that no longer leads to an object gives an item without width or height,
            // and the character still keeps its place in the line.
            if (const TDocObject* O =
                    TObjectHandles::Resolve<TDocObject>(TObjectHandle(uint32_t(Value)))) {
                const int32_t SX =
                    IsLabel && Par->BulletScaleX() > 0 ? Par->BulletScaleX() : O->ScaleX;
                const int32_t SY =
                    IsLabel && Par->BulletScaleY() > 0 ? Par->BulletScaleY() : O->ScaleY;
                W = Doc->ScaledTwipsToScreen(ScaleByLayoutZoom(O->Width, Doc), SX);
                H = Doc->ScaledTwipsToScreen(ScaleByZoom(O->Height, Doc), SY);
            }
            // The object stands on the baseline, its height being the ascent. FontAscent stays
            // that of the text, so Finish can tell the text's height from the object's when it
            // works out the line spacing.
            A = AddChar(*this, Code == rcPicture ? PictureCharByte : OLEObjectCharByte, W, 0, H,
                        CurDescent, CurAscent, ControlRecordSize);
            break;
        }
        case rcFieldStart: {
            TField* F = FieldOfHandle(TObjectHandle(uint32_t(Value)));
            // Remembered for NoteMarkWidth, which finds the number of a reference mark through the
            // field that encloses it. It is saved with each break opportunity, so a cut brings the
            // right field back.
            LastFieldStart = F;
            if (F && F->Kind == fkField && F->FieldType == ftSymbol && FontManager) {
                const std::string Name = SymbolFieldFont(F->Code);
                if (!Name.empty()) {
                    // The field's font applies to the next character only; it waits in SymbolFont
                    // until that character is accepted.
                    SymbolFont =
                        FontManager->RegisterFont(Name, FontManager->DefaultCharset(), false);
                    RestoreFont = -1;
                }
            }
            Bytes += ControlRecordSize;
            continue;
        }
        case rcFieldEnd: {
            if (const TField* F = FieldOfHandle(TObjectHandle(uint32_t(Value))))
                if (F->Kind == fkNoteRef) {
                    // A later reference replaces an earlier one, so the line ends up with its last
                    // footnote and last endnote. References beyond a cut are undone by
                    // RestoreBreak.
                    const bool Endnote = F->NoteText && F->NoteText->NoteKind == 1;
                    (Endnote ? L.LastEndnoteRef : L.LastFootnoteRef) = const_cast<TField*>(F);
                }
            Bytes += ControlRecordSize;
            continue;
        }
        default:
            Bytes += Item.Len;
            continue;
        }
        if (A != TAdd::Accepted && Refused(A)) return;
    }
    EndLine();
    // The text ran out, so the line covers everything that was left, trailing records included.
    L.TextLength = Remaining;
}

} // namespace mv

namespace mv {

namespace {

// The shares of Slack handed to N blanks in turn: the K-th blank moves by K * Slack / N,
// rounded half to even. Steps through K = 1, 2, ... without dividing again.
class TRoundShares {
public:
    // Ten units over four blanks give 2, 5, 8 and 10: the halves 2.5 and 7.5 go to the even
    // neighbour. The values are running totals, so the last one equals Slack and the text ends
    // exactly at the margin.
    TRoundShares(int64_t Slack, int64_t N) : N(N), StepQ(Slack / N), StepR(Slack % N) {}
    int32_t Next() {
        Q += StepQ;
        R += StepR;
        if (R >= N) {
            R -= N;
            ++Q;
        }
        const int64_t Twice = 2 * R;
        return int32_t(Q + (Twice > N || (Twice == N && (Q & 1)) ? 1 : 0));
    }

private:
    int64_t N, StepQ, StepR;
    int64_t Q = 0, R = 0; // K * Slack = Q * N + R
};

bool IsLastLine(const TLine& L) {
    // Judged by the lines present at this moment, so a line may be finished only after the next
    // one has been added, or when it is known that none follows.
    return L.Par && L.LineIndex == L.Par->LineCount() - 1;
}

// The paragraph next to Index in the same story (Step -1 or +1) when it is laid out.
TPar* LaidOutNeighbour(TDoc& Doc, int32_t Index, int32_t Step) {
    const int32_t N = Index + Step;
    // Paragraphs of another story, such as a note next to body text, are no neighbours on the
    // page.
    if (N < 0 || N >= Doc.ParCount() || Doc.StoryOfPar(N) != Doc.StoryOfPar(Index)) return nullptr;
    TPar& P = Doc.Par(N);
    return P.Lines.empty() ? nullptr : &P;
}

} // namespace

// Turns a measured line into its final form. The zoom pass needs the aligned positions alone and
// leaves after the first step.
void TLayoutRun::Finish(TLine& L) {
    const TParFormat& F = Par->ParFormat;
    const uint8_t* C = Par->Chars.Data + L.FirstChar;
    const int32_t Count = L.CharCount;
    std::vector<int32_t>& P = L.Positions;

    // 1. Alignment.
    if (L.MaxWidth != NoWrap && Count > 0) {
        // End is the end of the visible text. Trailing spaces and the closing mark are left out,
        // so they hang beyond the margin and do not disturb centred, right-aligned or justified
        // text.
        int32_t End = Count;
        if (IsTerminator(C[End - 1])) --End;
        while (End > 0 && C[End - 1] == 32)
            --End;
        // The zoom pass measures in zoomed pixels.
        const int32_t MaxW = ZoomPass ? MulDiv(L.MaxWidth, Layout->LayoutZoom, 800) : L.MaxWidth;
        const int32_t Slack = std::max(0, MaxW - P[size_t(End)]);
        if (Slack > 0) {
            if (F.Alignment == 1 || F.Alignment == 2) {
                const int32_t Shift = F.Alignment == 1 ? Slack / 2 : Slack;
                for (int32_t& X : P)
                    X += Shift;
            } else if (F.Alignment == 3 && !IsLastLine(L)) {
                int32_t First = 0;
                while (First < End && C[First] == 32)
                    ++First;
                // Only blanks after the last tab are widened; stretching those before it would
                // push text away from its tab stop.
                for (int32_t i = End - 1; i >= First; --i)
                    if (C[i] == scTab) {
                        First = i + 1;
                        break;
                    }
                int32_t N = 0;
                for (int32_t i = First; i < End; ++i)
                    N += C[i] == 32;
                if (N > 0) {
                    TRoundShares Shares(Slack, N);
                    int32_t Delta = 0;
                    // The running total moves everything to the right of a blank, and the loop
                    // goes on to Count so that trailing spaces and the mark stay attached to the
                    // text.
                    for (int32_t i = First; i < Count; ++i) {
                        if (i < End && C[i] == 32) Delta = Shares.Next();
                        P[size_t(i) + 1] += Delta;
                    }
                }
            }
        }
    }
    if (ZoomPass) return;

    // 2. Metrics in pixels.
    L.Ascent = UnscaleByZoom(L.Ascent, Doc);
    L.Descent = UnscaleByZoom(L.Descent, Doc);
    L.FontAscent = UnscaleByZoom(L.FontAscent, Doc);
    if (ShowsListLabel(L)) {
        // The label's own line has been finished already, so its heights are in the same pixels as
        // those just computed here.
        const TLine& Label = *Par->LabelPar()->Lines.back();
        L.Ascent = std::max(L.Ascent, Label.Ascent);
        L.FontAscent = std::max(L.FontAscent, Label.FontAscent);
    }

    // 3. Line spacing.
    const int32_t TextHeight = L.Ascent + L.Descent;
    int32_t Height = Doc->GetLineSpacing(TextHeight, L.FontAscent + L.Descent, F);

    // 4. Lines whose text reaches outside their box.
    const bool Exact = IsExact(F);
    if (Height < TextHeight) {
        L.Overhang = 1;
        // With exact spacing the text reaches up into the line before, which therefore has to be
        // marked as well, even if it belongs to the previous paragraph.
        if (Exact) {
            if (L.LineIndex > 0)
                Par->Lines[size_t(L.LineIndex) - 1]->Overhang = 1;
            else if (TPar* Prev = LaidOutNeighbour(*Doc, Par->Index, -1))
                Prev->Lines.back()->Overhang = 1;
        }
    } else if (IsLastLine(L)) {
        if (TPar* Next = LaidOutNeighbour(*Doc, Par->Index, +1))
            if (IsExact(Next->ParFormat)) L.Overhang = 1;
    }
    if (IsLastLine(L) && F.SpaceAfter != 0 && F.SpaceAfter != NotSet) L.Overhang = 1;

    // 5. Raised and lowered text makes room for itself unless the spacing is fixed.
    if (F.LineSpacingRule == 1 || (F.LineSpacingRule == 0 && F.LineSpacing > 0))
        Height += RaiseAndLowerHeight(L);

    // 6. Room above and below.
    Height += TopExtra(L);
    if (IsLastLine(L)) Height += Doc->TwipsToScreen(Par->SpaceAfter);
    L.Height = Height;
}

void BuildParLines(TPar& Par, int32_t FromLine, int32_t Width) {
    if (!Par.Doc) return;
    // A negative line or NotSet asks for the whole paragraph; a line beyond the end starts at the
    // last existing one.
    if (FromLine == NotSet || FromLine < 0) FromLine = 0;
    if (FromLine > 0 && FromLine >= Par.LineCount()) FromLine = std::max(0, Par.LineCount() - 1);
    // Measuring reads the text in canonical form; normalising moves bytes, so the lines
    // already there no longer fit it.
    if (!(Par.Flags & pfNormalized)) {
        Par.Normalize();
        FromLine = 0;
    }
    if (FromLine == 0 && Par.LabelPar() && Par.ParFormat.HasList()) {
        TPar& Label = *Par.LabelPar();
        Label.Normalize();
        Label.Lines.clear();
        // Labels are laid out first and without a width limit, because StartX adds their width to
        // the first line. The nested call has a working state of its own.
        BuildParLines(Label, 0, NoWrap);
        Label.Flags |= pfLaidOut;
    }

    TLayoutRun R;
    R.BeginParagraph(Par);
    int32_t Offset = 0, FirstChar = 0;
    if (FromLine > 0) {
        // Read before the lines are dropped below: the format, text offset and first character of
        // the starting line are all that is needed to continue from it.
        const TLine& From = *Par.Lines[size_t(FromLine)];
        TCharFormat F;
        R.Layout->GetLineFormat(F, From.StartFormat);
        R.LoadFormat(F);
        Offset = From.TextOffset;
        FirstChar = From.FirstChar;
    } else {
        R.LoadFormat(DefaultCharFormat);
    }
    R.SelectFont();
    Par.Lines.resize(size_t(FromLine));

    const int32_t Size = Par.Text.Size;
    // Lines are measured in one working buffer and keep an exact copy of their positions:
    // one allocation a line, and no room reserved in advance left behind.
    std::vector<int32_t> Working;
    // The loop runs at least once, so a paragraph with empty text still gets a line.
    do {
        auto Line = std::make_unique<TLine>();
        TLine& L = *Line;
        L.Par = &Par;
        L.TextOffset = Offset;
        L.FirstChar = FirstChar;
        L.MaxWidth = Width;
        L.LineIndex = Par.LineCount();
        // Registered before measuring, which changes the running format as it goes.
        L.StartFormat = R.Layout->AddLineFormat(R.Fmt);
        // Added before measuring as well: hyphenation looks at the lines in front of this one, and
        // finishing the previous line relies on it no longer being the last.
        Par.Lines.push_back(std::move(Line));
        L.Positions.swap(Working);
        R.Measure(L, Size - Offset);
        std::vector<int32_t> Exact(L.Positions.begin(), L.Positions.end());
        L.Positions.swap(Working);
        L.Positions.swap(Exact);
        // A line that took nothing would leave Offset where it is and the loop would not end.
        if (L.TextLength <= 0) L.TextLength = Size - Offset; // only records were left
        Offset += L.TextLength;
        FirstChar += L.CharCount;
        // The line before is no longer the last: it is finished while it is still in the
        // cache (finishing only marks lines before it, so the order does not matter).
        if (L.LineIndex > FromLine) R.Finish(*Par.Lines[size_t(L.LineIndex) - 1]);
    } while (Offset < Size);
    R.Finish(*Par.Lines.back());
    Par.Flags |= pfLaidOut;
}

// ---- Queries ----------------------------------------------------------------------------

namespace {

uint8_t CharOf(const TLine& L, int32_t I) {
    const int32_t At = L.FirstChar + I;
    return L.Par && At >= 0 && At < L.Par->Chars.Size ? L.Par->Chars.Data[At] : 0;
}

bool IsColumnOrPageBreak(uint8_t C) {
    return C == scColumnBreak || C == scPageBreak;
}

} // namespace

bool EndsWithHardBreak(const TLine& L) {
    if (L.CharCount <= 0) return false;
    const uint8_t C = CharOf(L, L.CharCount - 1);
    if (IsColumnOrPageBreak(C)) return true;
    if (C != SectionBreakCharByte) return false;
    // A section break counts as a hard break for kinds 1 to 3 only; with no section found the kind
    // is taken as 0.
    const TSection* S = L.Par->GetBreakSection();
    const int32_t Kind = S ? S->Format.Kind() : 0;
    return Kind >= 1 && Kind <= 3;
}

bool IsBreakOnly(const TLine& L) {
    return L.CharCount == 1 && EndsWithHardBreak(L);
}

bool OnlyBreaksBefore(const TLine& L) {
    if (!L.Par) return false;
    // For the paragraph's first line there is nothing to look at and the answer is true. The
    // search stops at the first other character, so it is short in ordinary text.
    for (int32_t i = 0; i < L.FirstChar && i < L.Par->Chars.Size; ++i)
        if (!IsColumnOrPageBreak(L.Par->Chars.Data[i])) return false;
    return true;
}

bool ShowsListLabel(const TLine& L) {
    if (!L.Par || !L.Par->HasListLabel() || L.Par->LabelPar()->Lines.empty()) return false;
    if (L.LineIndex != 0 && !OnlyBreaksBefore(L)) return false;
    return !(L.CharCount == 1 && IsColumnOrPageBreak(CharOf(L, 0)));
}

bool HoldsSelectedObject(const TLine& L) {
    if (!L.Par || !L.Par->Doc) return false;
    std::vector<TDocObject*> Objects;
    // A selection of several objects does not count. The object is recognised by its handle in the
    // line's records, so the line's text is walked record by record.
    if (!L.Par->Doc->GetSelectedObjects(&Objects) || Objects.size() != 1) return false;
    const uint32_t Handle = uint32_t(Objects[0]->Handle());
    const TMemory& Text = L.Par->Text;
    for (int32_t Pos = L.TextOffset; Pos < L.TextOffset + L.TextLength && Pos < Text.Size;) {
        const TTextItem I = TextItemAt(Text, Pos);
        if ((I.Code == rcPicture || I.Code == rcOLEObject) && uint32_t(I.Value) == Handle)
            return true;
        Pos += I.Len;
    }
    return false;
}

int32_t TopExtra(const TLine& L) {
    const TPar* P = L.Par;
    if (!P) return 0;
    if (P->Flags & pfListLabel) {
        // A label line has no extra of its own. While it is painted it takes that of the owner's
        // line beside it, so both stand at the same height.
        const TPar* Owner = P->OwnerPar();
        if (!L.Painting || !Owner || L.LineIndex >= Owner->LineCount()) return 0;
        return TopExtra(*Owner->Lines[size_t(L.LineIndex)]);
    }
    int32_t Extra = L.SeparatorSpace + L.BottomPush;
    // The space before the paragraph moves on to the second line when the first holds just a
    // column or page break; the break itself gets none.
    const bool First = L.LineIndex == 0 || (L.LineIndex == 1 && P->Lines[0]->CharCount == 1 &&
                                            IsColumnOrPageBreak(CharOf(*P->Lines[0], 0)));
    const uint8_t C = CharOf(L, 0);
    if (First && C != SectionBreakCharByte && !IsColumnOrPageBreak(C) && P->Doc)
        Extra += P->Doc->TwipsToScreen(P->SpaceBefore);
    return Extra;
}

bool IsExact(const TParFormat& F) {
    return F.LineSpacingRule == 0 && F.LineSpacing < 0 && F.LineSpacing != NotSet;
}

int32_t RaiseAndLowerHeight(const TLine& L) {
    // Raise and lowering are in points: 3 and 2 together make 100 twips.
    return L.Par && L.Par->Doc ? L.Par->Doc->TwipsToScreen((L.MaxRaise + L.MaxLower) * 20) : 0;
}

int32_t ContentHeight(const TLine& L) {
    return RaiseAndLowerHeight(L) + TopExtra(L) + L.Ascent + L.Descent;
}

int32_t PaintHeight(const TLine& L) {
    if (!L.Par || !L.Par->Doc) return std::max(1, L.Height);
    TDoc& Doc = *L.Par->Doc;
    const TDocLayout& Layout = DocLayout(Doc);
    int32_t H = Layout.ZoomY(L.Height);
    // Limited by the next line of the page in the same column (a full-width line followed by
    // the first column counts), both in the header/footer story or both outside it.
    const TPage* Page = L.Page;
    const int32_t Next = L.PageLineIndex + 1;
    // The line must really occupy its slot on the page before its neighbour can be trusted to be
    // the next line.
    if (Page && L.PageLineIndex >= 0 && Next < int32_t(Page->Lines.size()) &&
        Page->Lines[size_t(L.PageLineIndex)] == &L) {
        const TLine* N = Page->Lines[size_t(Next)];
        if (N && N->Par && (N->Column == L.Column || (L.Column == -1 && N->Column == 0)) &&
            (Doc.StoryOfPar(N->Par->Index) == stHeadersFooters) ==
                (Doc.StoryOfPar(L.Par->Index) == stHeadersFooters))
            H = std::min(H, Layout.ZoomY(N->Top) - Layout.ZoomY(L.Top));
    }
    // The limit above is the difference of two zoomed tops, so rounding cannot make neighbouring
    // lines overlap. At least one pixel remains.
    return std::max(1, H);
}

int32_t ColumnX(const TLine& L) {
    // Full-width lines have column -1 and need no offset; neither does a line whose document or
    // section cannot be found.
    if (L.Column < 0 || !L.Par || !L.Par->Doc) return 0;
    TDoc& Doc = *L.Par->Doc;
    TSection* S = Doc.SectionOfPar(L.Par->Index);
    TSection* Setup = Doc.PageSetupSectionOfPar(L.Par->Index);
    if (!S || !Setup) return 0;
    TDocLayout& Layout = DocLayout(Doc);
    TColumnEntry Col{};
    S->GetColumnPlacement(Setup->PageSetup, L.Column, Col);
    int32_t X = Layout.TwipsToZoomedX(Col.AreaLeft);
    if (L.Column > 0) {
        TPageSideMargins M;
        Layout.GetPageSideMargins(Setup->PageSetup, Layout.PageIndexOf(L.Page), M);
        X += M.LeftZoomed;
    }
    return X;
}

bool IsLastColumnOfSection(const TLine& L) {
    const TPage* Page = L.Page;
    if (!Page || !L.Par || !L.Par->Doc) return true;
    TDoc& Doc = *L.Par->Doc;
    const TSection* S = Doc.SectionOfPar(L.Par->Index);
    const int32_t LastPar = S ? S->LastPar : Doc.StoryCounts[stBody] - 1;
    // Looks through the lines after this one on its page, up to the first line of a paragraph
    // beyond the section. Without a place on the page there is nothing to search and the answer is
    // true.
    const size_t From = L.PageLineIndex >= 0 ? size_t(L.PageLineIndex) + 1 : Page->Lines.size();
    for (size_t i = From; i < Page->Lines.size(); ++i) {
        const TLine* N = Page->Lines[i];
        if (!N || !N->Par) continue;
        if (N->Par->Index > LastPar && N->LineIndex == 0) break;
        if (N->Column > L.Column) return false;
    }
    return true;
}

// Notes where a line stands before it is replaced, so that Apply can put its successor in the same
// place. The line is sought among body lines, then footnotes, then endnotes, and -1 means not in
// that list.
void TLineOnPageInfo::Create(const TLine& L) {
    Page = L.Page;
    PageLineIndex = L.PageLineIndex;
    BodyIndex = FootnoteIndex = EndnoteIndex = -1;
    if (Page) {
        auto IndexIn = [&](const std::vector<TLine*>& List) {
            for (size_t i = 0; i < List.size(); ++i)
                if (List[i] == &L) return int32_t(i);
            return -1;
        };
        BodyIndex = IndexIn(Page->BodyLines);
        if (BodyIndex < 0) FootnoteIndex = IndexIn(Page->FootnoteLines);
        if (BodyIndex < 0 && FootnoteIndex < 0) EndnoteIndex = IndexIn(Page->EndnoteLines);
    }
    Top = L.Top;
    Overhang = L.Overhang;
    Column = L.Column;
    Height = L.Height;
    CharCount = L.CharCount;
}

// Only the placement is written back. Overhang, height and character count stay here as the old
// line's values and do not overwrite those of the new line.
void TLineOnPageInfo::Apply(TLine& L) const {
    L.Page = Page;
    L.PageLineIndex = PageLineIndex;
    L.Top = Top;
    L.Column = Column;
    if (!Page) return;
    // The line takes the slots its predecessor left empty on the page; once no body or note
    // slot is empty, the page is whole again.
    auto Put = [&](std::vector<TLine*>& List, int32_t I) {
        // A slot is filled only if it is empty, so a line that has meanwhile taken the place is
        // not displaced.
        if (I >= 0 && I < int32_t(List.size()) && !List[size_t(I)]) List[size_t(I)] = &L;
    };
    Put(Page->Lines, PageLineIndex);
    Put(Page->BodyLines, BodyIndex);
    Put(Page->FootnoteLines, FootnoteIndex);
    Put(Page->EndnoteLines, EndnoteIndex);
    if (Page->Stale) {
        bool Whole = true;
        for (const auto* List : {&Page->BodyLines, &Page->FootnoteLines, &Page->EndnoteLines})
            for (const TLine* X : *List)
                Whole = Whole && X;
        Page->Stale = !Whole;
    }
}

// ---- Reading a line with its running format ----------------------------------------------

TLineTextWalk::TLineTextWalk(TDocLayout& Layout, const TLine& Line)
    : FLine(Line), FText(Line.Par ? Line.Par->Text.Data : nullptr) {
    // The walk starts with the format stored for the line, so text before the line need not be
    // read. Its end is held within the paragraph's text.
    Layout.GetLineFormat(Format, Line.StartFormat);
    FNext = Line.TextOffset;
    FEnd = Line.Par ? std::min(Line.TextOffset + Line.TextLength, Line.Par->Text.Size) : 0;
}

bool TLineTextWalk::Next() {
    // Takes back a symbol font after its one character. This comes before the end test, so Format
    // is right after the last item too. While a symbol font is still waiting, the saved font must
    // stay saved.
    if (FRestoreFont >= 0 && FSymbolFont < 0) {
        Format.Font = FRestoreFont;
        FRestoreFont = -1;
    }
    if (FNext >= FEnd) return false;
    const TMemory& Text = FLine.Par->Text;
    Offset = FNext;
    CharIndex = FNextChar;
    Item = TextItemAt(Text, FNext, FEnd);
    if (Item.Code == TTextItem::Plain) Item.Len = std::min(Item.Len, FEnd - FNext);
    // A symbol font applies to one character, so a plain stretch is split after its first byte and
    // the remainder comes as the next item.
    if (Item.Code == TTextItem::Plain && FSymbolFont >= 0) Item.Len = 1;
    if (IsCharFormatCode(Item.Code)) {
        // Follows the same rule as measuring: a font record between the symbol field's start and
        // its character is put aside until that character is done. The two must agree, or text
        // would be drawn with other widths than it was measured with.
        if (Item.Code == cfFont && FSymbolFont >= 0)
            FRestoreFont = Item.Value;
        else if (Item.Code != cfCharStyle && Item.Code != cfLanguage)
            Format[Item.Code] = Item.Value;
    } else if (Item.Code == rcFieldStart) {
        const TField* F = FieldOfHandle(TObjectHandle(uint32_t(Item.Value)));
        if (F && F->Kind == fkField && F->FieldType == ftSymbol && FontManager) {
            const std::string Name = SymbolFieldFont(F->Code);
            if (!Name.empty()) {
                FSymbolFont = FontManager->RegisterFont(Name, FontManager->DefaultCharset(), false);
                FRestoreFont = -1;
            }
        }
    } else if (Item.Chars() > 0 && FSymbolFont >= 0) {
        if (FRestoreFont < 0) FRestoreFont = Format.Font;
        Format.Font = FSymbolFont;
        FSymbolFont = -1;
    }
    // The offsets for the next call advance last, so Offset, CharIndex, Item and Format together
    // describe the item just returned, with a format record already applied.
    FNext += Item.Len;
    FNextChar += Item.Chars();
    return true;
}

} // namespace mv
