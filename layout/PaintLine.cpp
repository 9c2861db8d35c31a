// Painting one laid-out line: the text runs in their fonts, colours and effects, highlight,
// field shading, selection, underlines, strike-through, formatting marks, tab leaders, bar
// tabs, objects, the list label, bookmark brackets, spell marks and column lines.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/PictureImages.h"
#include "document/Sections.h"
#include "foundation/Colors.h"
#include "foundation/DrawUtils.h"
#include "foundation/Fonts.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/TabTables.h"
#include "foundation/TextUtils.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "layout/LinePaint.h"
#include "platform/gdi/GdiFont.h"

namespace mv {

using platform::TDeviceContext;

namespace {

// Field types that are never shaded: SYMBOL, HYPERLINK and two more of the same family.
bool IsUnshadedFieldType(int32_t Type) {
    return Type == 57 || Type == 88 || Type == 106 || Type == 122;
}

// One flushed run with an underline.
struct TUnderlineRun {
    int32_t First = 0; // first and last character index in the line
    int32_t Last = 0;
    int32_t Top = 0; // top of the run's text
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t Baseline = 0;
    TColor TextColor = 0;
    TCharFormat Format{};
};

bool IsSpaceLike(uint8_t Ch) {
    return Ch == ' ' || Ch == scEnSpace || Ch == scEmSpace || Ch == scQuarterEmSpace ||
           Ch <= scNonBreakingSpace;
}

// The metrics of a line that a list label borrows from its owner's line while it paints.
struct TLinePlacement {
    TPage* Page;
    int32_t PageLineIndex, LineIndex, Column, Ascent, Descent, FontAscent, Height, Top,
        SeparatorSpace, BottomPush;
    int16_t MaxRaise, MaxLower;

    static TLinePlacement Of(const TLine& L) {
        return {L.Page,       L.PageLineIndex, L.LineIndex, L.Column, L.Ascent,
                L.Descent,    L.FontAscent,    L.Height,    L.Top,    L.SeparatorSpace,
                L.BottomPush, L.MaxRaise,      L.MaxLower};
    }
    void ApplyTo(TLine& L) const {
        L.Page = Page;
        L.PageLineIndex = PageLineIndex;
        L.LineIndex = LineIndex;
        L.Column = Column;
        L.Ascent = Ascent;
        L.Descent = Descent;
        L.FontAscent = FontAscent;
        L.Height = Height;
        L.Top = Top;
        L.SeparatorSpace = SeparatorSpace;
        L.BottomPush = BottomPush;
        L.MaxRaise = MaxRaise;
        L.MaxLower = MaxLower;
    }
};

// The scratch state of one paint; painting is not re-entrant apart from the list label,
// which gets its own.
class TLinePainter {
public:
    TLinePainter(TDocLayout& Layout, TLine& Line, TDeviceContext& DC, int32_t X, int32_t Y,
                 const TLinePaintParams& Params)
        : L(Layout), Doc(Layout.Doc), Line(Line), Par(*Line.Par), DC(DC), X0(X), Y0(Y), P(Params) {}

    void Paint();
    // The box the background filled (empty without a background).
    const TRect& FilledBox() const { return Filled; }

private:
    TDocLayout& L;
    TDoc& Doc;
    TLine& Line;
    TPar& Par;
    TDeviceContext& DC;
    int32_t X0, Y0;
    TLinePaintParams P;

    std::vector<int32_t> Xs; // character boundaries, zoomed pixels from X0
    int32_t N = 0;           // characters
    int32_t H = 0;           // paint height
    int32_t Baseline = 0;    // from Y0
    int32_t TextTop = 0;     // top of the text (after the extra space)
    bool Marks = false;
    int32_t Types = 0;
    bool Dimmed = false;
    bool LastLine = false;
    TColor Paper = clWhite, AutoText = clBlack, MarkColor = 0x808080;
    std::vector<TUnderlineRun> Underlines;
    int32_t LastFontAscent = 0;
    // Columns: the section of the paragraph, the one whose page setup applies, the line's
    // column placement (twips) and the left of the column's area on the target.
    TSection* Section = nullptr;
    TSection* Setup = nullptr;
    TColumnEntry Column{};
    bool Columns = false;
    int32_t AreaX = 0;
    TRect Filled{};

    // Pending run of 8-bit text.
    std::string RunText;
    std::vector<int32_t> RunDx;
    int32_t RunStart = 0;
    bool RunMark = false;
    bool RunIsParMark = false;
    TCharFormat RunFormat{};
    // Pending run of UTF-16 text.
    std::u16string WideText;
    std::vector<int32_t> WideDx;
    int32_t WideStart = 0;
    TCharFormat WideFormat{};

    int32_t ZoomPx(int32_t V) const { return L.ZoomY(V); }
    int32_t PointsToZoomed(int32_t Points) const {
        return L.ScaledTwipsToZoomedY(Points * 20, 100);
    }
    int32_t CharX(int32_t I) const { return X0 + Xs[size_t(std::clamp(I, 0, N))]; }
    // The top of what selection marks on this line: below the separator space and the bottom
    // push, and below a positive spacing overlap.
    int32_t SelectionTop() const {
        return Y0 + ZoomPx(std::max(0, Line.SeparatorSpace + Line.BottomPush +
                                           std::max(0, Line.SpacingOverlap)));
    }
    TColor SchemeAdjust(TColor C) const {
        return Options.Colors.SmrtClrs ? AdjustColorToBackground(C, Paper) : C;
    }
    TColor TextColorOf(const TCharFormat& F) const {
        if (Dimmed) return F.Highlight == TColor(PaintSilver) ? PaintGrey : PaintSilver;
        if (F.Color == AutoColorValue || F.Color < 0) return AutoText;
        return SchemeAdjust(TColor(F.Color));
    }

    void ComputeGeometry();
    void PaintHighlight();
    void PaintFieldShading();
    void PaintText();
    void AddText(uint8_t Byte, int32_t Index, const TCharFormat& F, bool Mark, bool IsParMark);
    // Adds the character at Index to the pending run, which it continues.
    void AppendToRun(uint8_t Byte, int32_t Index) {
        RunText.push_back(char(Byte));
        RunDx.push_back(Xs[size_t(Index) + 1] - Xs[size_t(Index)]);
    }
    // Adds Count characters from Index on, shown as they are, to the pending run.
    void AppendToRun(const uint8_t* Bytes, int32_t Index, int32_t Count) {
        RunText.append(reinterpret_cast<const char*>(Bytes), size_t(Count));
        const size_t At = RunDx.size();
        RunDx.resize(At + size_t(Count));
        const int32_t* x = Xs.data() + Index;
        int32_t* dx = RunDx.data() + At;
        for (int32_t i = 0; i < Count; ++i)
            dx[i] = x[i + 1] - x[i];
    }
    void AddWide(char16_t Ch, int32_t Index, const TCharFormat& F);
    void FlushRun();
    void FlushWide();
    void DrawRun(const TCharFormat& F, int32_t First, std::string_view Text,
                 std::span<const int32_t> Dx, const std::u16string_view* Wide, bool Mark,
                 bool IsParMark);
    void PaintSpecial(uint8_t Ch, int32_t Index, const TCharFormat& F, int32_t Offset,
                      const TTextItem& Item, TField* NoteRef);
    void PaintObject(TDocObject* Object, int32_t Index);
    void PaintUnderlines();
    void PaintBarTabs();
    void PaintSpellMarks();
    void PaintSelection();
    void PaintListLabel();
    void PaintNeighbours();
    void PaintColumnLines();
    void PaintAttributeIcons();
    void PaintNoteSeparator();
    void PaintMarginGuides();
    int32_t ColumnTextWidth() const;
};

// ---- Geometry ------------------------------------------------------------------------------

void TLinePainter::ComputeGeometry() {
    FormatForZoom(Line);
    const std::span<const int32_t> w = ZoomWidthsOf(Line);
    N = std::min<int32_t>(Line.CharCount, int32_t(w.size()));
    Xs.assign(size_t(N) + 1, 0);
    RunText.reserve(size_t(N));
    RunDx.reserve(size_t(N));
    Xs[0] = Line.Positions.empty() ? 0 : int32_t(int64_t(Line.Positions[0]) * L.LayoutZoom / 800);
    for (int32_t i = 0; i < N; ++i)
        Xs[size_t(i) + 1] = Xs[size_t(i)] + w[size_t(i)];

    H = PaintHeight(Line);
    const int32_t topExtra = TopExtra(Line);
    TextTop = ZoomPx(topExtra);
    const TParFormat& pf = Par.ParFormat;
    const int32_t spacing = pf.LineSpacing, rule = pf.LineSpacingRule;
    if (IsExact(pf)) {
        // Exact spacing: the baseline lies at 80 % of the exact height below the extra space.
        const int32_t exact = L.ScaledTwipsToZoomedY(-spacing, 100);
        Baseline = TextTop + exact * 8 / 10;
        return;
    }
    const int32_t a = topExtra + Line.Ascent;
    Baseline = ZoomPx(a);
    const int32_t zoom = L.Zoom;
    if ((a * zoom) % 100 >= 50 && (a * zoom) % 100 < (Line.Descent * zoom) % 100) --Baseline;
    if (rule == 1 && spacing > 0 && spacing < 240)
        Baseline -= ZoomPx(Line.FontAscent) * (240 - spacing) / 240;
}

// ---- Highlight and field shading -----------------------------------------------------------

void TLinePainter::PaintHighlight() {
    const TParFormat& pf = Par.ParFormat;
    const bool single = pf.LineSpacingRule == 1 && pf.LineSpacing == 240;
    const bool first = Line.LineIndex == 0 && Par.SpaceBefore > 0;
    const bool last = LastLine && Par.SpaceAfter > 0;
    // Exact spacing taller than the text leaves its extra room above the highlight; raised
    // and lowered characters make the text taller.
    const int32_t textHeight = Line.Ascent + Line.Descent;
    const int32_t room =
        IsExact(pf) ? std::max(0, Doc.TwipsToScreen(-pf.LineSpacing) - textHeight) : 0;
    const int32_t textTop = TopExtra(Line) + room;
    int32_t top = ZoomPx(textTop), bottom = H;
    if (!single || first || last)
        bottom = std::min(H, ZoomPx(textTop + textHeight + RaiseAndLowerHeight(Line)));

    TLineTextWalk walk(L, Line);
    int32_t from = -1;
    TColor color = 0;
    auto flush = [&](int32_t To) {
        if (from >= 0 && To > from)
            FillHighlight(DC, TRect{CharX(from), Y0 + top, CharX(To), Y0 + bottom},
                          SchemeAdjust(color));
        from = -1;
    };
    while (walk.Next()) {
        const TTextItem& it = walk.Item;
        if (it.Chars() == 0) continue;
        const uint8_t ch = Par.Chars.Bytes()[size_t(Line.FirstChar + walk.CharIndex)];
        const bool stop = ch == 2 || ch == 3 || ch == 4 || ch == 5 || ch == 6 || ch == 8;
        const int32_t hl = walk.Format.Highlight;
        const bool on = hl != int32_t(AutoColorValue) && hl >= 0 && !stop;
        if (!on || (from >= 0 && TColor(hl) != color)) flush(walk.CharIndex);
        if (on && from < 0) {
            from = walk.CharIndex;
            color = TColor(hl);
        }
    }
    flush(N);
}

void TLinePainter::PaintFieldShading() {
    const int32_t mode = Options.View.FldShading;
    if (Doc.Fields.empty()) return;
    const bool shade = P.Direct && !L.PreviewKeepsViewMarks
                           ? false
                           : (mode == 2 && !L.PrintPreview) || (mode == 1 && Marks);
    if (!shade) return;
    const int32_t par = Par.Index, first = Line.FirstChar, last = Line.FirstChar + N;
    for (const auto& f : Doc.Fields) {
        if (f->Kind != fkField || IsUnshadedFieldType(f->FieldType)) continue;
        const TDocRange& r = f->Range;
        if (r.From.Par > par || r.To.Par < par) continue;
        const int32_t a = r.From.Par < par ? first : std::max(first, r.From.Char);
        const int32_t b = r.To.Par > par ? last : std::min(last, r.To.Char);
        if (b <= a) continue;
        FillHighlight(DC, TRect{CharX(a - first), Y0 + TextTop, CharX(b - first), Y0 + H},
                      FieldShadingColor(Dimmed));
    }
}

// ---- Text runs ------------------------------------------------------------------------------

void TLinePainter::AddText(uint8_t Byte, int32_t Index, const TCharFormat& F, bool Mark,
                           bool IsParMark) {
    FlushWide();
    const bool same = !RunText.empty() && RunMark == Mark && !IsParMark && !RunIsParMark &&
                      std::memcmp(&RunFormat, &F, sizeof F) == 0 &&
                      RunStart + int32_t(RunText.size()) == Index;
    if (!same) FlushRun();
    if (RunText.empty()) {
        RunStart = Index;
        RunFormat = F;
        RunMark = Mark;
        RunIsParMark = IsParMark;
    }
    AppendToRun(Byte, Index);
}

void TLinePainter::AddWide(char16_t Ch, int32_t Index, const TCharFormat& F) {
    FlushRun();
    const bool same = !WideText.empty() && std::memcmp(&WideFormat, &F, sizeof F) == 0 &&
                      WideStart + int32_t(WideText.size()) == Index;
    if (!same) FlushWide();
    if (WideText.empty()) {
        WideStart = Index;
        WideFormat = F;
    }
    WideText.push_back(Ch);
    WideDx.push_back(Xs[size_t(Index) + 1] - Xs[size_t(Index)]);
}

void TLinePainter::FlushRun() {
    if (RunText.empty()) return;
    DrawRun(RunFormat, RunStart, RunText, RunDx, nullptr, RunMark, RunIsParMark);
    RunText.clear();
    RunDx.clear();
}

void TLinePainter::FlushWide() {
    if (WideText.empty()) return;
    const std::u16string_view w = WideText;
    DrawRun(WideFormat, WideStart, {}, WideDx, &w, false, false);
    WideText.clear();
    WideDx.clear();
}

void TLinePainter::DrawRun(const TCharFormat& F, int32_t First, std::string_view Text,
                           std::span<const int32_t> Dx, const std::u16string_view* Wide, bool Mark,
                           bool IsParMark) {
    const bool script = F.Script == 1 || F.Script == 2;
    TCharFormat full = F;
    TSharedFont* fullFont = L.SelectCharFont(full, sfZoomed | sfScriptFont);
    TSharedFont* font = script && L.ScriptFont ? L.ScriptFont : fullFont;
    if (!font || !font->Handle) return;
    const int32_t fullAscent = fullFont->Ascent, fullDescent = fullFont->Descent;
    const TColor text = Mark ? (Dimmed ? TextColorOf(F) : MarkColor) : TextColorOf(F);

    // The run's top: the baseline less the font's ascent, moved for super- and subscript
    // and by the vertical offset against the line's largest raise.
    int32_t top = Baseline - font->Ascent;
    if (F.Script == 1) top = Baseline - fullAscent;
    if (F.Script == 2) top = Baseline - font->Ascent + fullDescent;
    if (F.VertOffset != 0 || Line.MaxRaise != 0)
        top += PointsToZoomed(Line.MaxRaise - F.VertOffset);

    // Capitals: all caps and small caps draw the upper-case bytes; small caps draws the
    // lower-case letters with the smaller font.
    std::string upper;
    const bool caps = (F.AllCaps > 0 || F.SmallCaps > 0) && !Mark && !Wide;
    if (caps) upper = UpperCaseForLocale(Text, uint32_t(DefaultCharFormat.Language));
    const int32_t fontHeight = font->Metrics.tmHeight;
    const TEffectPasses passes = TextEffectPasses(F, text, Paper, fontHeight);

    const std::string_view shown = caps ? std::string_view(upper) : Text;
    auto output = [&](const TSharedFont& Fnt, int32_t X, int32_t Y, size_t From, size_t Count) {
        DC.SelectFont(Fnt.Handle.get());
        for (const TEffectPass& pass : passes) {
            DC.SetTextColor(pass.Color);
            if (Wide)
                DC.TextOut(X + pass.Dx, Y + pass.Dy, Wide->substr(From, Count),
                           Dx.subspan(From, Count));
            else
                DC.TextOutA(X + pass.Dx, Y + pass.Dy, shown.substr(From, Count),
                            Dx.subspan(From, Count));
        }
    };

    DC.SetBkMode(platform::TRANSPARENT);
    DC.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
    const int32_t x = CharX(First);
    if (caps && F.SmallCaps > 0) {
        // Stretches of lower-case letters in the 80 % font, the rest at full size.
        TSharedFont* small = L.SelectCharFont(F, sfZoomed | sfSmallCaps);
        TSharedFont* big = L.SelectCharFont(F, sfZoomed);
        const int32_t smallAscent = small ? small->Ascent : 0;
        size_t i = 0;
        while (i < Text.size()) {
            const bool lower = uint8_t(upper[i]) != uint8_t(Text[i]);
            size_t j = i + 1;
            while (j < Text.size() && (uint8_t(upper[j]) != uint8_t(Text[j])) == lower)
                ++j;
            TSharedFont* f = lower ? small : big;
            if (f && f->Handle) {
                const int32_t y = lower ? Baseline - smallAscent : Baseline - f->Ascent;
                output(*f, CharX(First + int32_t(i)), Y0 + y + (top - (Baseline - font->Ascent)), i,
                       j - i);
            }
            i = j;
        }
    } else {
        output(*font, x, Y0 + top, 0, Wide ? Wide->size() : Text.size());
    }

    const int32_t count = int32_t(Wide ? Wide->size() : Text.size());
    const int32_t x2 = CharX(First + count);
    if ((F.Strike > 0 || F.DoubleStrike > 0) && !IsParMark) {
        TColor c = text;
        if ((F.Emboss > 0 || F.Engrave > 0) && text == clWhite) c = AutoText;
        DrawStrikeThrough(DC, x, x2, Y0 + top, font->Ascent, F.DoubleStrike > 0, c);
    }
    if (F.Underline > ulNone && !IsParMark && !Mark)
        Underlines.push_back({First, First + count - 1, top, font->Ascent, font->Descent,
                              top + font->Ascent, text, F});
    LastFontAscent = font->Ascent;
}

// ---- Special characters --------------------------------------------------------------------

void TLinePainter::PaintSpecial(uint8_t Ch, int32_t Index, const TCharFormat& F, int32_t Offset,
                                const TTextItem& Item, TField* NoteRef) {
    FlushRun();
    FlushWide();
    const TColor mark = Dimmed ? TextColorOf(F) : MarkColor;
    const int32_t x1 = CharX(Index), x2 = CharX(Index + 1);
    const int32_t textTop = Y0 + Baseline - ZoomPx(Line.Ascent);
    const int32_t textBottom = Y0 + Baseline + ZoomPx(Line.Descent);
    switch (Ch) {
    case SectionBreakCharByte:
    case scColumnBreak:
    case scPageBreak: {
        if (!Marks) return;
        int32_t kind = 0;
        if (Ch == SectionBreakCharByte) {
            TControlRecord rec{Item.Code, Item.Value};
            if (const TSection* s = rec.Object<TSection>()) kind = s->Format.Kind();
        }
        TCharFormat labelFormat = MarkLabelFormat;
        labelFormat.Size = 16;
        TSharedFont* f = L.SelectCharFont(labelFormat, sfZoomed);
        if (!f || !f->Handle) return;
        DC.SelectFont(f->Handle.get());
        const int32_t mid = Y0 + Baseline - f->Ascent / 2;
        DrawBreakMark(DC, Ch, BreakMarkLabel(Ch, kind), x1, x2, mid, mark);
        return;
    }
    case scLineBreak:
        if (Marks) DrawLineBreakGlyph(DC, TRect{x1, textTop, x2, textBottom}, mark);
        return;
    case scTab: {
        const uint8_t tabByte = Par.Text.Bytes()[size_t(Offset) + 2];
        const int32_t leader = tabByte >> 4, kind = tabByte & 15;
        if (LeaderChar(leader)) {
            TCharFormat lf = F;
            lf.SmallCaps = 0;
            TSharedFont* f = L.SelectCharFont(lf, sfZoomed);
            if (f && f->Handle) {
                DC.SelectFont(f->Handle.get());
                DC.SetTextColor(TextColorOf(F));
                DrawTabLeader(DC, leader, kind, x1, x2 - x1, Y0 + Baseline - f->Ascent, Y0 + H,
                              f->Widths[LeaderChar(leader)]);
            }
        }
        if (Marks && (Types & mtTabs)) DrawTabArrow(DC, TRect{x1, textTop, x2, textBottom}, mark);
        return;
    }
    case scNoteRefMark: {
        // The note reference's mark text, character by character within the mark's width.
        const std::string_view text = NoteRef && !NoteRef->NumberText.empty()
                                          ? std::string_view(NoteRef->NumberText)
                                          : std::string_view("?");
        TSharedFont* f = L.SelectCharFont(F, sfZoomed | sfScriptFont);
        TSharedFont* df = F.Script ? (L.ScriptFont ? L.ScriptFont : f) : f;
        if (!df || !df->Handle) return;
        // Each character its own width, or equal shares of the mark's width for the number
        // format that draws symbols.
        bool equal = false;
        if (NoteRef && Section) {
            const bool endnote = NoteRef->NoteText && NoteRef->NoteText->NoteKind == 1;
            const TNoteSettings& ns =
                endnote ? Section->EndnoteSettings : Section->FootnoteSettings;
            equal = ns.NumberFormat == 9;
        }
        std::vector<int32_t> dx(text.size());
        for (size_t i = 0; i < text.size(); ++i)
            dx[i] = equal ? (x2 - x1) / int32_t(text.size()) : df->Widths[uint8_t(text[i])];
        DC.SelectFont(df->Handle.get());
        DC.SetTextColor(TextColorOf(F));
        DC.SetBkMode(platform::TRANSPARENT);
        DC.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
        const int32_t top = F.Script == 1 ? Baseline - f->Ascent : Baseline - df->Ascent;
        DC.TextOutA(x1, Y0 + top, text, dx);
        if (Marks && (Types & mtNoteFrames) && x2 - x1 > 2 && textBottom - textTop > 2) {
            DC.InvertRect(TRect{x1, textTop, x2, textTop + 1});
            DC.InvertRect(TRect{x1, textBottom - 1, x2, textBottom});
            DC.InvertRect(TRect{x1, textTop + 1, x1 + 1, textBottom - 1});
            DC.InvertRect(TRect{x2 - 1, textTop + 1, x2, textBottom - 1});
        }
        return;
    }
    default:
        return;
    }
}

void TLinePainter::PaintObject(TDocObject* Object, int32_t Index) {
    FlushRun();
    FlushWide();
    if (!Object) return;
    int32_t sx = Object->ScaleX, sy = Object->ScaleY;
    if (Par.Flags & pfListLabel && Par.OwnerPar()) {
        sx = Par.OwnerPar()->BulletScaleX() > 0 ? Par.OwnerPar()->BulletScaleX() : sx;
        sy = Par.OwnerPar()->BulletScaleY() > 0 ? Par.OwnerPar()->BulletScaleY() : sy;
    }
    const int32_t w = CharX(Index + 1) - CharX(Index);
    const int32_t h = L.ScaledTwipsToZoomedY(Object->Height, sy);
    (void)sx;
    TObjectPaintInfo Info;
    Info.DC = &DC;
    Info.Rect = TRect{CharX(Index), Y0 + Baseline - h, CharX(Index) + w, Y0 + Baseline};
    Info.Flags =
        (P.Direct ? opfPrinting : 0) | (!P.Direct && HoldsSelectedObject(Line) ? opfSelected : 0);
    // A list label's picture bullet is dimmed with its owner paragraph.
    Info.Par = !(Par.Flags & pfListLabel) ? Par.Index : Par.OwnerPar() ? Par.OwnerPar()->Index : -1;
    Info.ZoomX = Info.ZoomY = L.Zoom;
    // Print preview shows the pictures as they will print.
    Info.Placeholders = Options.View.PicPlchld && !L.PrintPreview;
    Info.FrameColor = PaintGrey;
    Object->Paint(Info);
}

void TLinePainter::PaintText() {
    TLineTextWalk walk(L, Line);
    const uint8_t* chars = Par.Chars.Bytes().data() + Line.FirstChar;
    TField* noteRef = nullptr;
    // In a note text the mark refers to the reference linked to the note at its start.
    while (walk.Next()) {
        const TTextItem& it = walk.Item;
        const int32_t index = walk.CharIndex;
        if (index >= N && it.Chars() > 0) break;
        if (it.Code == TTextItem::Plain) {
            // The characters of a plain item share its format: once one joins the pending
            // run, the next one shown alike continues it.
            // Characters above the space show as themselves in any mode, and so does the
            // space without space marks: such stretches join the run whole.
            const uint8_t* text = Par.Text.Bytes().data() + walk.Offset;
            const uint8_t lowestAsIs = Marks && (Types & mtSpaces) ? uint8_t('!') : uint8_t(' ');
            const int32_t len = std::min(it.Len, N - index);
            bool joined = false;
            for (int32_t k = 0; k < len;) {
                const uint8_t c = text[k];
                if (c >= lowestAsIs) {
                    int32_t e = k + 1;
                    while (e < len && text[e] >= lowestAsIs)
                        ++e;
                    if (!(joined && !RunMark)) {
                        AddText(c, index + k, walk.Format, false, false);
                        joined = true;
                        ++k;
                    }
                    AppendToRun(text + k, index + k, e - k);
                    k = e;
                    continue;
                }
                const TShownChar s = ShownChar(c, Marks, Types, index + k == N - 1);
                if (s.Kind != TShownChar::Text) {
                    FlushRun();
                    joined = false;
                } else if (joined && s.Mark == RunMark) {
                    AppendToRun(s.Byte, index + k);
                } else {
                    AddText(s.Byte, index + k, walk.Format, s.Mark, false);
                    joined = true;
                }
                ++k;
            }
            continue;
        }
        if (!it.IsRecord()) continue;
        switch (it.Code) {
        case rcUnicodeChar:
            AddWide(char16_t(uint32_t(it.Value) & 0xFFFF), index, walk.Format);
            break;
        case rcPicture:
        case rcOLEObject:
            PaintObject(ObjectOfHandle(TObjectHandle(uint32_t(it.Value))), index);
            break;
        case rcFieldStart:
        case rcFieldEnd: {
            TField* f = FieldOfHandle(TObjectHandle(uint32_t(it.Value)));
            if (!f) break;
            if (it.Code == rcFieldStart && f->Kind == fkNoteRef) noteRef = f;
            if (f->Kind == fkNoteText && f->NoteRef) noteRef = f->NoteRef;
            if (f->Kind == fkBookmark && Marks && (Types & mtBookmarks)) {
                FlushRun();
                FlushWide();
                const int32_t x = CharX(std::min(index, N));
                const int32_t top = Y0 + Baseline - ZoomPx(Line.Ascent);
                const int32_t bottom = Y0 + Baseline + ZoomPx(Line.Descent);
                if (it.Code == rcFieldStart)
                    DrawBookmarkBracket(DC, x, top, bottom, true, MarkColor);
                else
                    DrawBookmarkBracket(DC, x - 5, top, bottom, false, MarkColor);
            }
            break;
        }
        default: {
            if (it.Chars() == 0 || index >= N) break;
            const uint8_t c = chars[index];
            const TShownChar s = ShownChar(c, Marks, Types, index == N - 1);
            if (s.Kind == TShownChar::Text) {
                AddText(s.Byte, index, walk.Format, s.Mark, c == 2);
            } else if (s.Kind == TShownChar::OptHyphen) {
                FlushRun();
                DrawOptionalHyphenGlyph(DC, CharX(index) + (CharX(index + 1) - CharX(index)) / 2,
                                        Y0 + Baseline - ZoomPx(Line.Ascent),
                                        Y0 + Baseline + ZoomPx(Line.Descent),
                                        Dimmed ? TextColorOf(walk.Format) : MarkColor);
            } else if (s.Kind == TShownChar::Special) {
                PaintSpecial(c, index, walk.Format, walk.Offset, it, noteRef);
            } else {
                FlushRun();
            }
            break;
        }
        }
    }
    // A line ending at a hyphenation point shows a hyphen after its last character, in the
    // format of the run that reaches the end.
    if (Line.Hyphenated && N > 0) {
        const TCharFormat f = RunText.empty() ? WideFormat : RunFormat;
        FlushRun();
        FlushWide();
        TSharedFont* font = L.SelectCharFont(f, sfZoomed);
        if (font && font->Handle) {
            DC.SelectFont(font->Handle.get());
            DC.SetTextColor(TextColorOf(f));
            DC.SetBkMode(platform::TRANSPARENT);
            DC.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
            const int32_t hw = font->Widths[uint8_t('-')];
            DC.TextOutA(CharX(N) - hw, Y0 + Baseline - font->Ascent, "-");
        }
    }
    FlushRun();
    FlushWide();
}

// ---- Underlines ----------------------------------------------------------------------------

void TLinePainter::PaintUnderlines() {
    // Touching runs with the same kind and colours, subscript state and offsets of one sign
    // are underlined in one piece, placed by the tallest part.
    std::vector<TUnderlineRun> merged;
    for (const TUnderlineRun& r : Underlines) {
        if (!merged.empty()) {
            TUnderlineRun& m = merged.back();
            const TCharFormat &a = m.Format, &b = r.Format;
            const bool sameSign = (a.VertOffset > 0) == (b.VertOffset > 0) &&
                                  (a.VertOffset < 0) == (b.VertOffset < 0) &&
                                  (a.VertOffset <= 0 || a.VertOffset == b.VertOffset);
            if (r.First == m.Last + 1 && a.Underline == b.Underline &&
                a.UnderlineColor == b.UnderlineColor && m.TextColor == r.TextColor &&
                (a.Script == 2) == (b.Script == 2) && sameSign) {
                m.Last = r.Last;
                if (r.Ascent + r.Descent > m.Ascent + m.Descent) {
                    m.Top = r.Top;
                    m.Ascent = r.Ascent;
                    m.Descent = r.Descent;
                    m.Baseline = r.Baseline;
                    m.Format.Bold = r.Format.Bold;
                }
                continue;
            }
        }
        merged.push_back(r);
    }

    const uint8_t* chars = Par.Chars.Bytes().data() + Line.FirstChar;
    const int32_t origin = X0 + Xs[0];
    for (const TUnderlineRun& r : merged) {
        const TCharFormat& f = r.Format;
        const TColor color = f.UnderlineColor == int32_t(AutoColorValue) || f.UnderlineColor < 0
                                 ? r.TextColor
                                 : SchemeAdjust(TColor(f.UnderlineColor));
        const TEffectPasses passes = TextEffectPasses(f, color, Paper, r.Ascent + r.Descent, true);
        const int32_t kind = f.Underline == ulWords ? ulSingle : f.Underline;
        auto draw = [&](int32_t A, int32_t B) {
            for (const TEffectPass& p : passes)
                DrawUnderline(DC, kind, CharX(A) + p.Dx, CharX(B + 1) + p.Dx,
                              Y0 + r.Baseline + p.Dy, r.Ascent, f.Bold > 0, p.Color, origin + p.Dx);
        };
        if (f.Underline != ulWords) {
            draw(r.First, r.Last);
            continue;
        }
        // Words only: each stretch of characters other than spaces and control codes.
        int32_t i = r.First;
        while (i <= r.Last) {
            while (i <= r.Last && IsSpaceLike(chars[i]))
                ++i;
            int32_t j = i;
            while (j <= r.Last && !IsSpaceLike(chars[j]))
                ++j;
            if (j > i) draw(i, j - 1);
            i = j;
        }
    }
}

// ---- Bar tabs, spell marks, selection, column lines ----------------------------------------

void TLinePainter::PaintBarTabs() {
    if (!TabManager) return;
    const TTabTable* table = TabManager->GetTable(Par.ParFormat.TabTable);
    if (!table) return;
    const int32_t width = std::max(1, L.TwipsToZoomedX(20));
    for (TTabStop t : table->Tabs) {
        if (TabKind(t) != 4) continue;
        DrawBarTab(DC, X0 + L.TwipsToZoomedX(TabPosition(t)), width, Y0, Y0 + H);
    }
}

void TLinePainter::PaintSpellMarks() {
    if (P.Direct || (Par.Flags & pfListLabel)) return;
    const uint16_t flags = Options.Spellcheck.Flags2;
    if ((flags & 0x80) == 0 || (flags & 0x100) == 0) return;
    const int32_t first = Line.FirstChar, last = Line.FirstChar + N;
    for (const TSpellMark& m : Par.SpellMarks()) {
        if (m.To <= first || m.From >= last) continue;
        const int32_t a = std::max(m.From, first) - first, b = std::min(m.To, last) - first;
        DrawSpellMark(DC, CharX(a), CharX(b), Y0 + Baseline, TColor(m.Color));
    }
}

void TLinePainter::PaintSelection() {
    // In bullet mode the labels show what is selected, not the text.
    if (P.Direct || (Par.Flags & pfListLabel) || !Doc.Selection || L.BulletMode) return;
    // Header and footer lines show the selection only while their area is edited.
    if (Doc.StoryOfPar(Par.Index) == stHeadersFooters && !Doc.EditedHeaderFooter) return;
    const TCompoundFragment& sel = *Doc.Selection;
    // An embedded object selected alone shows its handles instead.
    if (sel.Count() == 1) {
        const TDocRange& r = *sel.Ranges(0);
        if (r.From.Par == r.To.Par && r.To.Char == r.From.Char + 1 && r.From.Par >= 0 &&
            r.From.Par < Doc.ParCount()) {
            const TPar& p = Doc.Par(r.From.Par);
            const uint8_t c = r.From.Char < p.CharCount() ? p.Chars.Data[r.From.Char] : 0;
            if (c == PictureCharByte || c == OLEObjectCharByte) return;
        }
    }
    int32_t firstRange = 0, lastRange = -1;
    if (!GetSelectionRangeIndexes(Line, firstRange, lastRange)) return;
    const int32_t par = Par.Index, first = Line.FirstChar, last = Line.FirstChar + N;
    const int32_t top = SelectionTop();
    const int32_t slant = std::max(0, Baseline - (top - Y0)) / 4;
    platform::TRegion region;
    const uint8_t* chars = Par.Chars.Bytes().data();
    // Italic characters decide whether an edge is slanted.
    std::vector<uint8_t> italic(size_t(N), 0);
    {
        TLineTextWalk walk(L, Line);
        while (walk.Next())
            for (int32_t k = 0; k < walk.Item.Chars() && walk.CharIndex + k < N; ++k)
                italic[size_t(walk.CharIndex + k)] = walk.Format.Italic > 0;
    }
    for (int32_t i = firstRange; i <= lastRange; ++i) {
        const TDocRange& r = *sel.Ranges(i);
        if (r.From.Par > par || r.To.Par < par) continue;
        const int32_t a = r.From.Par < par ? first : std::max(first, r.From.Char);
        const int32_t b = r.To.Par > par ? last : std::min(last, r.To.Char);
        if (b <= a) continue;
        const int32_t ia = a - first, ib = b - first;
        auto slanted = [&](int32_t I) {
            const uint8_t c = chars[size_t(first + I)];
            return italic[size_t(I)] && c != PictureCharByte && c != OLEObjectCharByte;
        };
        const bool l = a == r.From.Char && r.From.Par == par && slanted(ia);
        const bool rr = b == r.To.Char && r.To.Par == par && slanted(ib - 1);
        AddSelectionShape(region, CharX(ia), CharX(ib), top, Y0 + H, l, rr, slant);
    }
    if (!region.IsEmpty()) {
        // The region is in device pixels of the target; the line's logical origin maps there.
        const TPoint o = DC.LPtoDP(TPoint{0, 0});
        region.Offset(o.X, o.Y);
        DC.InvertRgn(region);
    }
}

int32_t TLinePainter::ColumnTextWidth() const {
    if (Columns) return L.TwipsToZoomedX(Column.Width);
    if (!Setup) return L.ZoomX(Line.MaxWidth / 8);
    const TPageSetup& ps = Setup->PageSetup;
    return L.TwipsToZoomedX(ps.PageWidth - ps.LeftMargin - ps.RightMargin);
}

void TLinePainter::PaintColumnLines() {
    if (!Columns || !Section || !Section->Format.LineBetween || (Par.Flags & pfListLabel)) return;
    // The column's area reaches into the middle of the gaps around its text.
    const int32_t width = P.Direct ? std::max(1, L.TwipsToZoomedX(20)) : 1;
    const TColor color = Dimmed ? PaintSilver : AutoText;
    if (Line.Column > 0) DrawColumnLine(DC, AreaX, width, Y0, Y0 + H, color);
    if (!P.Direct && Line.Column + 1 < Section->Format.ColumnCount && !IsLastColumnOfSection(Line))
        DrawColumnLine(DC, AreaX + L.TwipsToZoomedX(Column.AreaRight - Column.AreaLeft), width, Y0,
                       Y0 + H, color);
}

void TLinePainter::PaintAttributeIcons() {
    if (!Marks || Line.LineIndex != 0 || (Par.Flags & pfListLabel)) return;
    platform::TDeviceContext* icons = GetParFormatAttrsDC();
    if (!icons) return;
    const TParFormat& pf = Par.ParFormat;
    const bool body = Doc.StoryOfPar(Par.Index) == stBody;
    auto on = [](int32_t V) { return V != NotSet && V > 0; };
    // Keep with next, keep lines together, page break before: right to left.
    const bool shown[3] = {body && on(pf.KeepWithNext), on(pf.KeepTogether),
                           body && on(pf.PageBreakBefore)};
    const int32_t scale = L.Zoom < 75 ? std::max(10, L.Zoom) : 100;
    const int32_t w = 12 * scale / 100, h = 10 * scale / 100;
    int32_t right = std::min(X0, CharX(0)) - 24;
    const int32_t textTop = Y0 + Baseline - ZoomPx(Line.Ascent);
    const int32_t textHeight = ZoomPx(Line.Ascent + Line.Descent);
    const int32_t top = textTop + (textHeight - h) / 2;
    for (int32_t i = 0; i < 3; ++i) {
        if (!shown[i]) continue;
        const TRect dest{right - w, top, right, top + h};
        if (scale == 100)
            DC.BitBlt(dest.Left, dest.Top, 12, 10, *icons, 0, 10 * i, platform::SRCINVERT);
        else
            DC.StretchBlt(dest, *icons, TRect{0, 10 * i, 12, 10 * i + 10}, platform::SRCINVERT);
        right -= w;
    }
}

void TLinePainter::PaintNoteSeparator() {
    if (Line.SeparatorSpace <= 0) return;
    int32_t width = ColumnTextWidth();
    // On the first line of the paragraph where a note's text begins the separator is short;
    // a note continued from the page before gets the full width.
    if (Line.LineIndex == 0) {
        TLineTextWalk walk(L, Line);
        while (walk.Next()) {
            if (walk.Item.Code != rcFieldStart) {
                if (walk.Item.Chars() > 0) break;
                continue;
            }
            const TField* f = FieldOfHandle(TObjectHandle(uint32_t(walk.Item.Value)));
            if (f && f->Kind == fkNoteText) {
                width = std::min(width, L.TwipsToZoomedX(2880));
                break;
            }
        }
    }
    const TColor color = P.Direct ? AutoText : PaintSilver;
    // Nine pixels above the text at 100 %, one pixel thick: both grow with the zoom, so that
    // a page drawn at a printer's resolution shows the line as the screen does.
    DrawNoteSeparator(DC, X0, width, Y0 + TextTop - ZoomPx(9), color, ZoomPx(1));
}

void TLinePainter::PaintMarginGuides() {
    if (P.Direct || !Options.View.MarginBorders || Doc.ViewMode == vmDraft || L.PrintPreview)
        return;
    if (Par.Flags & pfListLabel) return;
    const TColor a =
        ColorManager ? ColorManager->GetCurrentPalette()[csPageMarginBorder].Color : PaintGrey;
    // The dots keep their places in the document, as the page's own bands draw them: the
    // pattern's phase comes from the line's place in the page view, not from where this
    // paint starts (a line is painted into a bitmap at 0).
    const int32_t DocTop = Line.Page ? Line.Page->ScreenRect.Top + L.ZoomY(Line.Top) : 0;
    const int32_t Phase = Y0 - DocTop;
    // Left and right text boundaries over the line's height, not across column gaps.
    if (Line.Column <= 0) DrawMarginGuideV(DC, X0 - 1, Y0, Y0 + H - 1, Phase, Paper, a);
    const bool lastColumn = !Columns || Line.Column + 1 >= Section->Format.ColumnCount;
    if (lastColumn) {
        const int32_t x = X0 + ColumnTextWidth();
        DrawMarginGuideV(DC, x, Y0, Y0 + H - 1, Phase, Paper, a);
    }
}

namespace {

// The line before or after Line in its story (the previous or next paragraph's last or first
// line when Line is at an end of its paragraph); null when there is none or it is not laid out.
TLine* AdjacentLine(TDoc& Doc, const TLine& Line, int32_t Step) {
    const TPar& par = *Line.Par;
    const int32_t i = Line.LineIndex + Step;
    if (i >= 0 && i < par.LineCount()) return par.Lines[size_t(i)].get();
    const int32_t p = par.Index + Step;
    if (p < 0 || p >= Doc.ParCount() || Doc.StoryOfPar(p) != Doc.StoryOfPar(par.Index))
        return nullptr;
    TPar& other = Doc.Par(p);
    if (other.Lines.empty()) return nullptr;
    return Step < 0 ? other.Lines.back().get() : other.Lines.front().get();
}

} // namespace

void TLinePainter::PaintNeighbours() {
    if (P.Direct || !P.Neighbours || !Line.Page || (Par.Flags & pfListLabel)) return;
    const bool spellMarks = (Options.Spellcheck.Flags2 & 0x180) == 0x180;
    TLinePaintParams nested;
    nested.Background = false;
    nested.UseBitmap = false;
    nested.Neighbours = false;
    auto paint = [&](TLine* Other) {
        if (!Other || Other->Page != Line.Page || Other->Column != Line.Column || Other->Painting)
            return;
        // At the other line's offset from this one; what falls outside this line's box is cut
        // off by the bitmap.
        PaintLine(L, *Other, DC, AreaX, Y0 + L.ZoomY(Other->Top - Line.Top), nested);
    };
    TLine* above = AdjacentLine(Doc, Line, -1);
    if (above && (above->Overhang || spellMarks)) paint(above);
    TLine* below = AdjacentLine(Doc, Line, 1);
    paint(below);
    if (below) {
        TLine* next = AdjacentLine(Doc, *below, 1);
        const TParFormat& f = next ? next->Par->ParFormat : Par.ParFormat;
        if (next && f.LineSpacingRule == 0 && f.LineSpacing < 0) paint(next);
    }
}

void TLinePainter::PaintListLabel() {
    if (!ShowsListLabel(Line) || !Par.LabelPar() || Par.LabelPar()->Lines.empty()) return;
    TLine& label = *Par.LabelPar()->Lines.back();
    // The label line takes this line's placement for the moment, so that it sits on the
    // same baseline, and ends where this line's text starts.
    const TLinePlacement saved = TLinePlacement::Of(label);
    TLinePlacement::Of(Line).ApplyTo(label);
    const TParFormat savedFormat = Par.LabelPar()->ParFormat;
    Par.LabelPar()->ParFormat = Par.ParFormat;
    Par.LabelPar()->ParFormat.Alignment = 0;

    FormatForZoom(label);
    const std::span<const int32_t> w = ZoomWidthsOf(label);
    int32_t labelWidth = 0;
    for (size_t i = 0; i < w.size(); ++i)
        labelWidth += w[i];
    const int32_t labelStart =
        label.Positions.empty() ? 0 : int32_t(int64_t(label.Positions[0]) * L.LayoutZoom / 800);
    TLinePaintParams params = P;
    params.Background = false;
    params.UseBitmap = false;
    params.Neighbours = false;
    PaintLine(L, label, DC, X0 + Xs[0] - labelWidth - labelStart, Y0, params);

    Par.LabelPar()->ParFormat = savedFormat;
    saved.ApplyTo(label);
    // A label selected in bullet mode is shown inverted, on screen only.
    if (!P.Direct && L.IsBulletPar(Par.Index))
        DC.InvertRect(TRect{X0 + Xs[0] - labelWidth, SelectionTop(), X0 + Xs[0], Y0 + H});
}

// ---- The whole line ------------------------------------------------------------------------

void TLinePainter::Paint() {
    const TPar& owner = (Par.Flags & pfListLabel) && Par.OwnerPar() ? *Par.OwnerPar() : Par;
    Section = Doc.SectionOfPar(owner.Index);
    Setup = Doc.PageSetupSectionOfPar(owner.Index);
    AreaX = X0;
    if (Section && Setup && Section->Format.ColumnCount > 1 && Line.Column >= 0) {
        Columns = true;
        Section->GetColumnPlacement(Setup->PageSetup, Line.Column, Column);
        // Later columns' areas start in the middle of the gap before their text.
        if (Line.Column > 0) X0 += L.TwipsToZoomedX(Column.Left - Column.AreaLeft);
    }
    ComputeGeometry();
    LastLine = Par.LineCount() > 0 && Par.Lines.back().get() == &Line;
    Dimmed = !(Par.Flags & pfListLabel)
                 ? Doc.IsParDimmed(Par.Index)
                 : (Par.OwnerPar() && Doc.IsParDimmed(Par.OwnerPar()->Index));
    if (ColorManager) {
        const TColorPalette& pal =
            P.Direct ? ColorManager->GetDefaultPalette() : ColorManager->GetCurrentPalette();
        Paper = pal[csPageBackground].Color;
        AutoText = pal[csAutoText].Color;
        MarkColor = pal[csSpecialSymbol].Color;
    }
    if (P.Direct) {
        Paper = clWhite;
        AutoText = clBlack;
    }
    Marks = (!P.Direct || L.PreviewKeepsViewMarks) && Options.View.SpecSymbols && !L.PrintPreview;
    Types = Options.View.SpecSymbTypesEx;

    const int saved = DC.SaveDC();
    if (P.Background) {
        const int32_t right = X0 + std::max(Xs[size_t(N)], L.ZoomX(Line.MaxWidth / 8)) + H;
        Filled = TRect{std::min(X0, X0 + Xs[0] - 64), Y0, right, Y0 + H};
        DC.FillRect(Filled, Paper);
    }
    PaintFieldShading();
    PaintHighlight();
    PaintNeighbours();
    PaintListLabel();
    PaintAttributeIcons();
    PaintNoteSeparator();
    Underlines.clear();
    PaintText();
    PaintUnderlines();
    PaintBarTabs();
    PaintColumnLines();
    PaintMarginGuides();
    PaintSpellMarks();
    PaintSelection();
    DC.RestoreDC(saved);
}

// Sets the line's painting flag for the duration of one paint.
struct TPaintingScope {
    explicit TPaintingScope(TLine& Line) : Line(Line), Old(Line.Painting) { Line.Painting = 1; }
    ~TPaintingScope() { Line.Painting = Old; }
    TLine& Line;
    uint8_t Old;
};

} // namespace

bool GetSelectionRangeIndexes(const TLine& Line, int32_t& First, int32_t& Last) {
    if (!Line.Par || !Line.Par->Doc || !Line.Par->Doc->Selection) return false;
    const TCompoundFragment& sel = *Line.Par->Doc->Selection;
    TDocPos start, end;
    MakePos(Line.Par->Index, Line.FirstChar, start);
    MakePos(Line.Par->Index, Line.FirstChar + Line.CharCount, end);
    // The first range ending after the line's start, then the last starting before its end.
    int32_t lo = 0, hi = sel.Count();
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (ComparePos(sel.Ranges(mid)->To, start) > 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    First = lo;
    hi = sel.Count();
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (ComparePos(sel.Ranges(mid)->From, end) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    Last = lo - 1;
    return First <= Last;
}

void PaintLine(TDocLayout& Layout, TLine& Line, TDeviceContext& DC, int32_t X, int32_t Y,
               const TLinePaintParams& Params) {
    if (!Line.Par) return;
    TPaintingScope scope(Line);
    // Preview shows no formatting marks for the duration.
    const bool marks = Options.View.SpecSymbols;
    if (Layout.PrintPreview) Options.View.SpecSymbols = false;
    struct TRestore {
        bool Value;
        ~TRestore() { Options.View.SpecSymbols = Value; }
    } restore{marks};

    if (Params.Direct || !Params.UseBitmap) {
        TLinePainter(Layout, Line, DC, X, Y, Params).Paint();
        return;
    }
    // Screen painting draws into the shared off-screen bitmap and copies the result, so that
    // the window never shows a half-painted line.
    FormatForZoom(Line);
    const int32_t h = PaintHeight(Line);
    const std::span<const int32_t> w = ZoomWidthsOf(Line);
    int32_t textRight =
        Line.Positions.empty() ? 0 : int32_t(int64_t(Line.Positions[0]) * Layout.LayoutZoom / 800);
    for (int32_t v : w)
        textRight += v;
    const int32_t left = 64; // room left of the text for the list label and slanted edges
    const int32_t width = left + std::max(textRight, Layout.ZoomX(Line.MaxWidth / 8)) + h + 8;

    static std::unique_ptr<TServiceBitmap> own;
    TServiceBitmap* bitmap = ServiceBitmap;
    if (!bitmap) {
        if (!own) own = std::make_unique<TServiceBitmap>();
        bitmap = own.get();
        bitmap->RaiseMaxSize(width, h);
    }
    bitmap->RaiseMaxSize(width, h);
    bitmap->EnsureSize(width, h);
    TDeviceContext& bdc = bitmap->DC();
    const int saved = bdc.SaveDC();
    bdc.SetWindowOrg(0, 0);
    bdc.SetViewportOrg(0, 0);
    bdc.SelectClipRgn(nullptr);
    TLinePainter Painter(Layout, Line, bdc, left, 0, Params);
    Painter.Paint();
    bdc.RestoreDC(saved);
    bdc.Flush();
    // Only the box the line filled is copied: the rest of the bitmap still holds whatever an
    // earlier paint left there.
    const TRect Box{std::max(0, Painter.FilledBox().Left), std::max(0, Painter.FilledBox().Top),
                    std::min(width, Painter.FilledBox().Right),
                    std::min(h, Painter.FilledBox().Bottom)};
    if (Box.Right <= Box.Left || Box.Bottom <= Box.Top) return;
    DC.BitBlt(X - left + Box.Left, Y + Box.Top, Box.Width(), Box.Height(), bdc, Box.Left, Box.Top,
              platform::SRCCOPY);
}

} // namespace mv
