/*
 * Paints a list's levels as a miniature, each with its label and two bars for text, and works out
 * whether a larger preview is needed and where it goes. PaintListPreview settles the character
 * formats, measures labels, pictures and names, passes plain numbers to ComputeListPreviewGeometry
 * and draws from the result. The geometry's Info returns to the caller, who gives it to
 * ListPreviewItemHit under the mouse; that hit then supplies the size for a second, full painting.
 * Measuring and drawing of labels both use SelectLevelFont, so the widths agree. Where no document
 * is given, screen sizes are worked out for 96 pixels per inch.
 */
#include "panels/ListPreview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/FieldResults.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/PictureImages.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/Formats.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Classes.h"
#include "platform/ui/Graphics.h"

namespace mv {

namespace {

constexpr int32_t Margin = 7;        // inner margin of the miniature
constexpr int32_t PictureLimit = 60; // largest side of a picture bullet (normal mode)
constexpr int32_t MaxLabelHalfPoints = 36;
constexpr TColor BarSilver = 0xC0C0C0;
constexpr TColor BarBlack = 0x000000;
constexpr TColor StyleNameColor = 0xC0C0C0;
// The default mark's colour by kind: bulleted, numbered, outline (0x00BBGGRR).
constexpr TColor KindMarkColors[3] = {0x0000FF, 0x008000, 0xFF0000};

TColor PaletteSlot(int32_t Slot) {
    if (ColorManager) return ColorManager->GetCurrentPalette()[Slot].Color;
    return DefaultSlotColor(Slot);
}

// The fields a bullet never takes from the paragraph: bold, italic, strike-through, double
// strike-through, small and all capitals, super/subscript, spacing and kerning.
constexpr int BulletClearedFields[] = {2, 3, 4, 5, 9, 10, 17, 19, 21};

std::string FontNameOf(int32_t Font) {
    // A missing font manager, an unset or negative number and an empty registered name all end in
    // Arial, so the canvas is given a usable name in each of these cases.
    if (FontManager && Font != NotSet && Font >= 0) {
        std::string Name = FontManager->GetRegFontName(Font);
        if (!Name.empty()) return Name;
    }
    return "Arial";
}

void SelectLevelFont(platform::TCanvas& Canvas, const TCharFormat& F) {
    platform::TFont& Font = Canvas.Font();
    Font.SetName(FontNameOf(F.Font));
    const int32_t Size = F.Size == NotSet ? 20 : F.Size;
    // Sizes are in half points and capped for the miniature: 20 gives 10 points, and 96 is cut to
    // 36 and gives 18. A size of 1 would halve to 0, so 1 point is the minimum.
    Font.SetSize(std::max(1, std::min(Size, MaxLabelHalfPoints) / 2));
    platform::TFontStyles Style;
    // Comparing with 1 makes NotSet count as off.
    if (F.Bold == 1) Style << platform::fsBold;
    if (F.Italic == 1) Style << platform::fsItalic;
    Font.SetStyle(Style);
}

// The character format a level's number gets in the document around the list.
TCharFormat ResolvedFormat(TDoc* Doc, const TAutoList& List, int32_t Level,
                           const TGenerateListPreviewOptions& Options) {
    TCharFormat F = DefaultCharFormat;
    if (!Doc || Doc->ParCount() == 0) return F;
    // Stays -1 when no paragraph qualifies, for example when a style is given without a list. The
    // default format is then returned.
    int32_t Par = -1;
    if (Options.List) {
        for (int32_t p = 0; p < Doc->ParCount() && Par < 0; ++p) {
            const TParFormat& P = Doc->Par(p).ParFormat;
            if (!P.HasList() || P.ListHandle() != Options.List->Handle()) continue;
            // An unset paragraph level counts as level 0. In a single-level list the first
            // paragraph found will do, whatever level it carries.
            if (List.SingleLevel || Or0(P.ListLevel) == Level) Par = p;
        }
    } else if (!Options.Style) {
        Par = std::clamp(Doc->Caret.Par, 0, Doc->ParCount() - 1);
    }
    // The format is read at the paragraph's last character: position 11 of 12, or 0 in an empty
    // paragraph.
    if (Par >= 0) Doc->GetParCharFormat(Par, std::max(0, Doc->Par(Par).CharCount() - 1), F);
    return F;
}

WideString LabelOf(TDoc* Doc, const TAutoList& List, int32_t Level, const TCharFormat& F) {
    WideString Text;
    if (Doc) {
        Doc->GetListLevelText(List, Level, Text, nullptr);
    } else {
        // Codes 0 to 8 in the level text are placeholders for level numbers. Without a document
        // there is nothing to count, so each becomes 1: code 0, a full stop and code 1 give "1.1".
        for (char16_t C : List.LevelOf(Level).LevelText)
            if (C >= 9)
                Text += C;
            else
                Text += u'1';
    }
    // The canvas font has no capitals style, so both kinds of capitals are imitated by changing
    // the text itself, before it is measured.
    if (F.AllCaps == 1 || F.SmallCaps == 1) Text = platform::WideUpperCase(Text);
    return Text;
}

int32_t IndentPixels(TDoc* Doc, int32_t Twips) {
    // There are 1440 twips to an inch. Indents are drawn at a fifth of their screen size: 720
    // twips are 48 pixels and become 9.
    const int32_t Px = Doc ? Doc->TwipsToScreen(Or0(Twips)) : Or0(Twips) * 96 / 1440;
    return Px / 5;
}

int32_t FontPixelHeight(TDoc* Doc, int32_t HalfPoints) {
    const int32_t H = HalfPoints == NotSet ? 20 : HalfPoints;
    // Half a point is 96/144 of a pixel, and adding 72 rounds to the nearest: 20 half points give
    // 13. The absolute value is taken because font heights can be negative by the Windows
    // convention.
    return Doc ? std::abs(Doc->FontHeightScreen(H)) : (H * 96 + 72) / 144;
}

TSize ObjectPixels(TDoc* Doc, const TDocObject& O) {
    // The scale is a percentage, and the product is formed in 64 bits because width times scale
    // could overflow 32.
    const int32_t W = int32_t(int64_t(O.Width) * O.ScaleX / 100);
    const int32_t H = int32_t(int64_t(O.Height) * O.ScaleY / 100);
    return {Doc ? Doc->TwipsToScreen(W) : W * 96 / 1440,
            Doc ? Doc->TwipsToScreen(H) : H * 96 / 1440};
}

} // namespace

int32_t Or0(int32_t V) {
    // NotSet is a marker and no measure, so it has to be replaced before any arithmetic.
    return V == NotSet ? 0 : V;
}

TSize PictureBulletSize(int32_t PictureWidth, int32_t PictureHeight, int32_t FontPixelHeight,
                        bool Centre, int32_t BoxWidth, int32_t BoxHeight) {
    double H = FontPixelHeight * 0.85;
    // The width follows the picture's proportions; a picture without a height is treated as square
    // and avoids a division by zero.
    double W = PictureHeight > 0 ? double(PictureWidth) * H / PictureHeight : H;
    const double LimitW = Centre ? BoxWidth * 0.9 : PictureLimit;
    const double LimitH = Centre ? BoxHeight * 0.9 : PictureLimit;
    if ((W > LimitW || H > LimitH) && LimitW > 0 && LimitH > 0) {
        // Dividing both sides by the larger excess keeps the proportions. A 200 by 100 picture at
        // font height 50 starts as 85 by 42.5 and ends as 60 by 30.
        const double Ratio = std::max(W / LimitW, H / LimitH);
        W /= Ratio;
        H /= Ratio;
    }
    return {std::max<int32_t>(2, int32_t(std::lround(W))),
            std::max<int32_t>(2, int32_t(std::lround(H)))};
}

TListPreviewGeometry ComputeListPreviewGeometry(const TListPreviewInput& In) {
    TListPreviewGeometry G;
    const int32_t LH = std::max(1, In.LineHeight);
    if (In.LineCount != NotSet) {
        G.Lines = In.LineCount;
    } else {
        // Each level takes two rows, one for its label and one for its continuation line. A height
        // of 150 with a line height of 16 leaves 136 / 32, so 4 levels fit.
        G.Lines = (In.Height - 2 * Margin) / (LH * 2);
        // Noted before the clamp below raises the count to at least 2, which would hide that there
        // was too little room. A line count given by the caller does not set it.
        G.CrampedLines = G.Lines <= 1;
    }
    G.Lines = std::clamp(G.Lines, 2, ListLevelCount);
    // The height left over is shared among all rows. For 150 pixels, line height 16 and 4 levels,
    // 8 pixels over 8 rows give 1, which goes on top, so a row is 17 high.
    const int32_t m = std::max(0, (In.Height - LH * 2 * G.Lines - 2 * Margin) / (G.Lines * 2));
    if (m < 2) {
        G.TopPad = m;
        G.BottomPad = 0;
    } else {
        G.BottomPad = m / 2;
        G.TopPad = m - m / 2;
    }
    G.RowHeight = G.TopPad + LH + G.BottomPad;

    const int32_t Level = In.Level == NotSet ? 0 : In.Level;
    // The window of levels is centred on the current one and kept within the list: level 3 with 4
    // lines starts at level 1. When cramped it starts at the level itself, so that this level is
    // sure to be seen.
    if (In.SingleLevel || Level <= 0)
        G.FirstLevel = 0;
    else if (G.CrampedLines)
        G.FirstLevel = std::min(Level, ListLevelCount - 1);
    else
        G.FirstLevel = std::clamp(Level - G.Lines / 2, 0, ListLevelCount - G.Lines);

    int32_t Width = In.Width;
    for (size_t i = 0; i < In.Indent.size(); ++i) {
        // The 8 pixels match the gaps of 5 before and 3 after the names when they are painted.
        const int32_t Names =
            i < In.NamesWidth.size() && In.NamesWidth[i] > 0 ? In.NamesWidth[i] + 8 : 0;
        const int32_t Label = i < In.LabelWidth.size() ? In.LabelWidth[i] : 0;
        Width = std::max(Width, In.Indent[i] + 2 * Margin + Label + Names);
    }
    // The full preview needs room for all levels of the list, not just the ones that fit here. A
    // single-level list keeps its repeated rows, at least two.
    const int32_t ShownLines = In.SingleLevel ? std::max(2, G.Lines) : ListLevelCount;
    G.Info.FullWidth = Width;
    G.Info.FullHeight = std::max(In.Height, ShownLines * G.RowHeight * 2 + 2 * Margin);
    // How far the first level shown here lies below the top of the full preview: a row height of
    // 17 and first level 1 give 34. The hit test moves the preview up by this amount.
    G.Info.FirstLevelOffset = G.RowHeight * G.FirstLevel * 2;
    G.Info.Cramped =
        In.Width < Width || G.CrampedLines || (!In.SingleLevel && G.Lines < ListLevelCount);
    // Added after Cramped is decided, so the extra width has no influence on that decision.
    if (G.Info.Cramped) G.Info.FullWidth += 20;
    return G;
}

void PaintListPreview(TListChoice Choice, const TAutoList* List, int32_t Level, TDoc* Doc,
                      TListPreviewInfo* Info, const TGenerateListPreviewOptions& Options,
                      uint8_t Flags, int32_t LineCount, const TRect& Rect,
                      platform::TCanvas& Canvas) {
    // Cleared ahead of the early return below, so that painting "(No list)" leaves no measurements
    // from an earlier list. The item number belongs to the caller and is carried over.
    if (Info) {
        const int32_t Item = Info->ItemNumber;
        *Info = TListPreviewInfo();
        Info->ItemNumber = Item;
    }
    Canvas.Brush().Style = platform::bsSolid;
    Canvas.Brush().Color = PaletteSlot(csPageBackground);
    Canvas.FillRect(Rect);
    const int32_t W = Rect.Width(), H = Rect.Height();
    Canvas.Brush().Style = platform::bsClear;

    if (Choice != TListChoice::List || !List) {
        Canvas.Font().SetName("Arial");
        Canvas.Font().SetSize(8);
        Canvas.Font().SetStyle({});
        Canvas.Font().SetColor(PaletteSlot(csAutoText));
        const WideString Text = Choice == TListChoice::Mixed ? u"(None)" : u"(No list)";
        const TSize S = Canvas.TextExtent(Text);
        Canvas.TextOut(Rect.Left + (W - S.cx) / 2, Rect.Top + (H - S.cy) / 2, Text);
        return;
    }

    // A single-level list uses just its first level, and all the arrays below have this length.
    const int32_t InUse = List->SingleLevel ? 1 : ListLevelCount;
    std::vector<TCharFormat> Draw(static_cast<size_t>(InUse));
    for (int32_t i = 0; i < InUse; ++i) {
        const TListLevel& L = List->Levels[size_t(i)];
        const TCharFormat Resolved = ResolvedFormat(Doc, *List, i, Options);
        TCharFormat F = L.CharFormat;
        const bool Bullet = IsBulletFormat(L.NumberFormat);
        for (int f = 0; f < CharFormatFieldCount; ++f) {
            // A value set on the level itself wins, for bullets too. Only the gaps are filled from
            // the paragraph, and for bullets some of those become 0.
            if (F[f] != NotSet) continue;
            F[f] = Resolved[f];
            if (Bullet && std::find(std::begin(BulletClearedFields), std::end(BulletClearedFields),
                                    f) != std::end(BulletClearedFields))
                F[f] = 0;
        }
        Draw[size_t(i)] = F;
    }

    // Line height: Arial 10, every level's font and picture.
    Canvas.Font().SetName("Arial");
    Canvas.Font().SetSize(10);
    Canvas.Font().SetStyle({});
    int32_t LineHeight = Canvas.TextHeight(u"Ag");
    std::vector<TSize> Pictures(static_cast<size_t>(InUse));
    std::vector<WideString> Labels(static_cast<size_t>(InUse));
    TListPreviewInput In;
    In.Width = W;
    In.Height = H;
    In.SingleLevel = List->SingleLevel != 0;
    In.Level = Level;
    In.LineCount = LineCount;
    const bool Centre = Flags & lpfCentre;
    for (int32_t i = 0; i < InUse; ++i) {
        const TListLevel& L = List->Levels[size_t(i)];
        SelectLevelFont(Canvas, Draw[size_t(i)]);
        LineHeight = std::max(LineHeight, Canvas.TextHeight(u"Ag"));
        Labels[size_t(i)] = LabelOf(Doc, *List, i, Draw[size_t(i)]);
        int32_t LabelWidth = Canvas.TextWidth(Labels[size_t(i)]);
        if (L.PictureBullet) {
            const TSize Natural = ObjectPixels(Doc, *L.PictureBullet);
            Pictures[size_t(i)] = PictureBulletSize(
                Natural.cx, Natural.cy, FontPixelHeight(Doc, Draw[size_t(i)].Size), Centre, W, H);
            // One tall picture raises the line height of all rows, as the rows share a single
            // height.
            LineHeight = std::max(LineHeight, Pictures[size_t(i)].cy);
            LabelWidth = Pictures[size_t(i)].cx;
        }
        // Each part is scaled and cut off on its own before adding. Without a document, a left
        // indent of 720 and a first indent of -360 give 9 - 4 = 5.
        In.Indent.push_back(IndentPixels(Doc, L.ParFormat.LeftIndent) +
                            IndentPixels(Doc, L.ParFormat.FirstIndent));
        In.LabelWidth.push_back(LabelWidth);
    }
    Canvas.Font().SetName("Arial");
    Canvas.Font().SetSize(8);
    Canvas.Font().SetStyle({});
    std::vector<WideString> Names(static_cast<size_t>(InUse));
    if (!Options.HideStyleNames)
        for (const auto& [Name, NameLevel] : Options.StyleNames) {
            // In a single-level list all names gather on its one level. Otherwise a name whose
            // level is out of range is left out.
            const int32_t At = List->SingleLevel ? 0 : NameLevel;
            if (At < 0 || At >= InUse) continue;
            WideString& N = Names[size_t(At)];
            if (!N.empty()) N += u", ";
            N += platform::TStrings::ToWide(Name);
        }
    for (int32_t i = 0; i < InUse; ++i)
        In.NamesWidth.push_back(Names[size_t(i)].empty() ? 0 : Canvas.TextWidth(Names[size_t(i)]));
    In.LineHeight = LineHeight;
    const TListPreviewGeometry G = ComputeListPreviewGeometry(In);
    if (Info) {
        const int32_t Item = Info->ItemNumber;
        *Info = G.Info;
        Info->ItemNumber = Item;
    }

    const int32_t Last =
        Centre ? G.FirstLevel : std::min(ListLevelCount - 1, G.FirstLevel + G.Lines - 1);
    const int32_t First =
        Centre ? (Level == NotSet ? 0 : List->EffectiveLevel(Level)) : G.FirstLevel;
    // When centred, the loop runs once, for the requested level alone.
    for (int32_t Row = First; Row <= (Centre ? First : Last); ++Row) {
        // A single-level list repeats level 0 on each row, as if several paragraphs followed one
        // another.
        const int32_t i = List->SingleLevel ? 0 : Row;
        const TListLevel& L = List->Levels[size_t(i)];
        const TCharFormat& F = Draw[size_t(i)];
        SelectLevelFont(Canvas, F);
        const bool AutoText = F.Color == NotSet || F.Color == AutoColor;
        Canvas.Font().SetColor(AutoText ? PaletteSlot(csAutoText) : SchemeAdjustColor(F.Color));
        const int32_t X = Rect.Left + In.Indent[size_t(i)] + Margin;
        const int32_t Y = Rect.Top + G.RowHeight * (Row - First) * 2 + Margin;
        const WideString& Label = Labels[size_t(i)];
        int32_t LabelWidth = Canvas.TextWidth(Label);
        if (L.PictureBullet) {
            const TSize P = Pictures[size_t(i)];
            LabelWidth = P.cx;
            TRect Target;
            if (Centre) {
                Target.Left = Rect.Left + (W - P.cx) / 2;
                Target.Top = Rect.Top + (H - P.cy) / 2;
            } else {
                Target.Left = X;
                // Centres the picture in the line: with a line height of 20 and a picture 12 high,
                // it starts 4 below the top padding.
                Target.Top = Y + G.TopPad + LineHeight - (LineHeight - P.cy) / 2 - P.cy;
            }
            Target.Right = Target.Left + P.cx;
            Target.Bottom = Target.Top + P.cy;
            // Without a device handle the picture is skipped, but its width still counts, so the
            // bars stay in place.
            if (Canvas.Handle()) {
                TObjectPaintInfo Paint;
                Paint.DC = Canvas.Handle();
                Paint.Rect = Target;
                Paint.Flags = opfPrinting;
                Paint.Preview = true;
                L.PictureBullet->Paint(Paint);
            }
        } else {
            const int32_t TextHeight = Canvas.TextHeight(u"Ag");
            if (Centre)
                Canvas.TextOut(Rect.Left + (W - LabelWidth) / 2, Rect.Top + (H - TextHeight) / 2,
                               Label);
            else
                Canvas.TextOut(X, Y + G.TopPad + (LineHeight - TextHeight) / 2, Label);
        }
        if (Centre) break;

        // The text bar, then the continuation line of the next row.
        const bool Current = !List->SingleLevel && Level != NotSet && i == Level;
        const TColor BarColor = SchemeAdjustColor(Current ? BarBlack : BarSilver);
        // The gap before the bar is one margin if nothing follows the number and two otherwise, 7
        // or 14 pixels.
        int32_t BarLeft = X + LabelWidth + Margin + (L.Follow == lfNothing ? 0 : Margin);
        const int32_t BarTop = Y + (G.RowHeight - 3) / 2;
        const int32_t Right = Rect.Right - Margin;
        if (!Names[size_t(i)].empty()) {
            Canvas.Font().SetName("Arial");
            Canvas.Font().SetSize(8);
            Canvas.Font().SetStyle({});
            Canvas.Font().SetColor(SchemeAdjustColor(StyleNameColor));
            const int32_t NameHeight = Canvas.TextHeight(Names[size_t(i)]);
            Canvas.TextOut(BarLeft + 5, BarTop + 1 - NameHeight / 2, Names[size_t(i)]);
            // The bar begins after the names, whose width is read while their font is still
            // selected.
            BarLeft += 5 + Canvas.TextWidth(Names[size_t(i)]) + 3;
        }
        Canvas.Brush().Style = platform::bsSolid;
        Canvas.Brush().Color = BarColor;
        // Long labels or names can use up the whole row. The bar is then dropped, as its rectangle
        // would be turned inside out.
        if (BarLeft < Right) Canvas.FillRect(TRect{BarLeft, BarTop, Right, BarTop + 3});
        // The continuation line starts at the left indent without the first-line part, which makes
        // a hanging indent visible.
        const int32_t Second = Rect.Left + IndentPixels(Doc, L.ParFormat.LeftIndent) + Margin;
        const int32_t SecondTop = BarTop + G.RowHeight;
        if (Second < Right) Canvas.FillRect(TRect{Second, SecondTop, Right, SecondTop + 3});
        // The next row's text needs a clear brush again, or it would be written on a filled box.
        Canvas.Brush().Style = platform::bsClear;
    }

    // List cannot be null here, because that case returned near the top.
    if (Flags & lpfDefaultMark) {
        Canvas.Font().SetName("Times New Roman");
        Canvas.Font().SetSize(H < 120 ? 7 : 8);
        Canvas.Font().SetStyle({platform::fsBold});
        Canvas.Font().SetColor(
            SchemeAdjustColor(KindMarkColors[std::clamp(List->GetKind(), 0, 2)]));
        const int32_t MarkWidth = Canvas.TextWidth(u"D");
        Canvas.TextOut(Rect.Right - 3 - MarkWidth, Rect.Top + 1, u"D");
    }
}

bool ListPreviewItemHit(TPoint Client, const TRect& Item, const TListPreviewInfo& Info,
                        TPoint Origin, TListPreviewHit& Hit) {
    constexpr int32_t ButtonInset = 30;
    if (!Item.Contains(Client) || Info.Cramped != 1) return false;
    // The button lies 30 pixels in from the item's lower right corner, in the coordinates of
    // Origin. FullRect is given relative to it: an item from 4 to 196 puts the button at 166 and
    // Left at -162.
    const TPoint Button{Origin.X + Item.Right - ButtonInset, Origin.Y + Item.Bottom - ButtonInset};
    const int32_t Left = Origin.X + Item.Left - Button.X;
    const int32_t Top = Origin.Y + Item.Top - Info.FirstLevelOffset - Button.Y;
    Hit.ButtonPos = Button;
    Hit.ItemData = Info.ItemNumber;
    Hit.FullRect = TRect{Left, Top, Left + Info.FullWidth, Top + Info.FullHeight};
    return true;
}

TRect FullPreviewPaintRect(const TListPreviewHit& Hit) {
    // The size is kept and the corner moves to 1,1, because FullRect's own position is relative to
    // the button and not to the canvas painted on.
    return TRect{1, 1, 1 + Hit.FullRect.Width(), 1 + Hit.FullRect.Height()};
}

TListPreviewRegistration::TListPreviewRegistration(
    platform::TControl* Control, std::function<bool(TPoint, TListPreviewHit&)> HitTest,
    std::function<void(platform::TCanvas&, const TListPreviewHit&)> Paint) {
    Entry.Control = Control;
    Entry.HitTest = std::move(HitTest);
    Entry.Paint = std::move(Paint);
    MainServices().Upkeep->AddListPreview(Entry);
}

TListPreviewRegistration::~TListPreviewRegistration() {
    // The callbacks may refer to their owner, so the registration must be destroyed while that
    // owner and the control still exist.
    MainServices().Upkeep->RemoveListPreview(Entry);
}

} // namespace mv
