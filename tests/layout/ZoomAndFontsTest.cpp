/*
 * Lays out small documents and checks character positions at several zooms, the fonts and line
 * formats chosen for drawing, and the services that lay out a whole document. The zoom tests first
 * lay text out in eighths of a pixel at 100 percent, then set a zoom and run FormatForZoom before
 * reading a line's pixel widths, because those widths are derived from the layout positions and
 * kept under a zoom key. The font and service tests work on the document's own layout object, so
 * its zoom, line format table and current fonts carry over from one call to the next within a
 * test.
 */
#include <algorithm>
#include <numeric>

#include "document/PerformOp.h"
#include "document/Sections.h"
#include "foundation/SystemRoutines.h"
#include "tests/layout/LayoutTestSupport.h"

namespace mv {
namespace {

using test::LayoutFixture;

// ---- Zoomed character positions ------------------------------------------------------------

class ZoomPositions : public LayoutFixture {
protected:
    // The zoom fields and both DPI values have to change together, since fonts and positions are
    // worked out from them. A zoom of 150 gives 96 * 150 / 100 = 144 DPI.
    void SetZoom(int32_t Z) {
        TDocLayout& L = DocLayout(*Doc);
        L.Zoom = L.LayoutZoom = Z;
        L.ZoomedDpiX = L.ZoomedDpiY = MulDiv(96, Z, 100);
    }
    // Builds one paragraph with a tab, bold text, an odd font size and kerning pairs, where
    // rounding errors are most likely to show. The repeated words make it wrap at the width of
    // 4000 into the three or more lines the tests ask for.
    void Text() {
        Add("Quite ordinary text\twith a tab, ");
        Format(cfBold, 1);
        Add("bold words, ");
        Format(cfSize, 31);
        Add("odd sizes and WAVE kerning pairs; ");
        Format(cfBold, 0);
        for (int i = 0; i < 4; ++i)
            Add("more words to wrap onto further lines ");
        EndPar();
        Lay(4000);
    }
};

TEST_F(ZoomPositions, ZoomedWidthsAddUpToTheZoomedLayoutWidthAtEveryZoom) {
    Text();
    ASSERT_GE(LineCount(), 3);
    for (int32_t Zoom : {100, 75, 150, 200, 333}) {
        SetZoom(Zoom);
        for (int32_t i = 0; i < LineCount(); ++i) {
            TLine& L = Line(i);
            FormatForZoom(L);
            const std::span<const int32_t> W = ZoomWidthsOf(L);
            // There is one width per character, while Positions has one entry more: the boundary
            // before each character and the one after the last.
            ASSERT_EQ(int32_t(W.size()), L.CharCount);
            // Dividing by 800 takes out both the 8 units per pixel and the 100 of the percentage.
            // Position 400 at zoom 150 becomes 400 * 150 / 800 = 75 pixels. The 64-bit product
            // leaves room for large positions.
            const int64_t Start = int64_t(L.Positions.front()) * Zoom / 800;
            const int64_t End = int64_t(L.Positions.back()) * Zoom / 800;
            const int64_t Sum = std::accumulate(W.begin(), W.end(), int64_t(0));
            // Start and End are each cut down to whole pixels, so the sum may miss the end by one
            // pixel but the error must not grow along the line.
            EXPECT_NEAR(double(Start + Sum), double(End), 1.0) << Zoom << " line " << i;
            for (int32_t Width : W)
                EXPECT_GE(Width, 0);
        }
    }
}

TEST_F(ZoomPositions, AtFullSizeEachWidthIsItsLayoutWidthInPixelsOrOneMore) {
    Text();
    SetZoom(100);
    TLine& L = Line(0);
    FormatForZoom(L);
    const std::span<const int32_t> W = ZoomWidthsOf(L);
    for (int32_t i = 0; i < L.CharCount; ++i) {
        // The tab's width is left out here; the test of the zoomed tab position covers it.
        if (P().Chars.Data[L.FirstChar + i] == scTab) continue;
        // A layout width of 43 units gives 43 / 8 = 5, so zoomed widths from 4 to 6 pass.
        const int32_t Floor = (L.Positions[size_t(i) + 1] - L.Positions[size_t(i)]) / 8;
        EXPECT_GE(W[size_t(i)], Floor - 1) << i;
        EXPECT_LE(W[size_t(i)], Floor + 1) << i;
    }
    EXPECT_EQ(GetCharX(L, 0), L.Positions.front() / 8);
}

TEST_F(ZoomPositions, ZoomedWidthsStayWithinAPixelOfTheGlyphsAtTheZoom) {
    Text();
    P().ParFormat.Alignment = 3; // justified: the spaces take the rounding error
    // The alignment changed after Text() had laid the paragraph out, so it is laid out again to
    // get justified positions.
    Lay(4000);
    ASSERT_GE(LineCount(), 3);
    for (int32_t Zoom : {100, 150, 75}) {
        SetZoom(Zoom);
        for (int32_t l = 0; l < LineCount(); ++l) {
            TLine& L = Line(l);
            FormatForZoom(L);
            const std::span<const int32_t> W = ZoomWidthsOf(L);
            TLineTextWalk Walk(DocLayout(*Doc), L);
            while (Walk.Next()) {
                if (Walk.Item.Code != TTextItem::Plain) continue;
                // The font is selected with sfZoomed so that its width table is in pixels at the
                // current zoom, the same unit as W.
                const TSharedFont* F = DocLayout(*Doc).SelectCharFont(Walk.Format, sfZoomed);
                for (int32_t k = 0; k < Walk.Item.Len; ++k) {
                    // Two indexes run side by side: Walk.Offset leads into the paragraph's text
                    // bytes, Walk.CharIndex into the widths of this line.
                    const uint8_t C = P().Text.Data[Walk.Offset + k];
                    if (C == ' ') continue;
                    EXPECT_NEAR(W[size_t(Walk.CharIndex + k)], F->Widths[C], 1)
                        << "zoom " << Zoom << " line " << l << " '" << char(C) << "'";
                }
            }
        }
    }
}

TEST_F(ZoomPositions, TextAfterATabStartsExactlyAtTheZoomedTabPosition) {
    Text();
    const int32_t Tab = int32_t(LineText(0).find('\t'));
    // If the first line had no tab, find would return npos, which turns into -1 here and stops the
    // test before it is used as an index.
    ASSERT_GT(Tab, 0);
    for (int32_t Zoom : {100, 150, 75}) {
        SetZoom(Zoom);
        TLine& L = Line(0);
        FormatForZoom(L);
        const std::span<const int32_t> W = ZoomWidthsOf(L);
        int64_t X = int64_t(L.Positions.front()) * Zoom / 800;
        // The loop includes the tab itself, so X ends at the left edge of the character after it.
        for (int32_t i = 0; i <= Tab; ++i)
            X += W[size_t(i)];
        // No tolerance is given here: rounding errors from the text before the tab must be
        // absorbed by the tab's width.
        EXPECT_EQ(X, int64_t(L.Positions[size_t(Tab) + 1]) * Zoom / 800) << Zoom;
    }
}

TEST_F(ZoomPositions, TheWidthsAreKeptUntilTheZoomChanges) {
    Text();
    SetZoom(150);
    TLine& L = Line(0);
    FormatForZoom(L);
    const int32_t Key = L.ZoomKey;
    // The key holds the zoom in its upper and its lower 16 bits: 150 * 65536 + 150 = 9830550.
    EXPECT_EQ(Key, 150 * 65536 + 150);
    const std::vector<int32_t> Before(ZoomWidthsOf(L).begin(), ZoomWidthsOf(L).end());
    const std::vector<int32_t> Positions = L.Positions;
    FormatForZoom(L);
    EXPECT_EQ(std::vector<int32_t>(ZoomWidthsOf(L).begin(), ZoomWidthsOf(L).end()), Before);
    EXPECT_EQ(L.Positions, Positions); // the layout is untouched by the zoom pass
    SetZoom(200);
    // FormatForZoom is not called after the zoom change; GetCharX has to notice the outdated key
    // and renew the widths itself.
    GetCharX(L, 1);
    EXPECT_EQ(L.ZoomKey, 200 * 65536 + 200);
}

TEST_F(ZoomPositions, CharAtXStaysBeforeTheParagraphMarkOnTheLastLine) {
    Text();
    SetZoom(100);
    TLine& First = Line(0);
    TLine& Last = Line(LineCount() - 1);
    EXPECT_EQ(CharAtX(First, 100000), First.CharCount);
    // The last line counts the paragraph mark as a character, so a point far to the right gives
    // the place before the mark, one less than on a wrapped line.
    EXPECT_EQ(CharAtX(Last, 100000), Last.CharCount - 1);
    EXPECT_EQ(CharAtX(First, -5), 0);
    // A point nearer the boundary before a character than after it picks that boundary.
    const int32_t X1 = GetCharX(First, 1), X2 = GetCharX(First, 2);
    // With boundaries at 10 and 18, the points tested are 12, which belongs to boundary 1, and 16,
    // which belongs to boundary 2.
    EXPECT_EQ(CharAtX(First, X1 + (X2 - X1) / 4), 1);
    EXPECT_EQ(CharAtX(First, X2 - (X2 - X1) / 4), 2);
}

// ---- Drawing fonts and line formats ---------------------------------------------------------

class DrawFonts : public LayoutFixture {};

TEST_F(DrawFonts, SmallCapitalsAndScriptFontsTakeTheirShareOfTheSize) {
    TDocLayout& L = DocLayout(*Doc);
    struct Case {
        const char* Name;
        int32_t SmallCaps;
        uint32_t Flags;
        // In the first case both reductions apply to the script font: 80 percent of 65 percent is
        // 52 percent, written as 5200 of 10000.
        int32_t MainSize, ScriptSize; // half-points; 0: no script font
    } Cases[] = {
        {"small caps superscript", 1, sfScriptFont | sfSmallCaps, PercentOf(40, 80),
         MulDiv(40, 5200, 10000)},
        {"superscript", 0, sfScriptFont | sfSmallCaps, 40, PercentOf(40, 65)},
        {"small caps not applied", 1, sfScriptFont, 40, PercentOf(40, 65)},
        {"no script font asked", 1, sfSmallCaps, PercentOf(40, 80), 0},
    };
    for (const Case& C : Cases) {
        TCharFormat F = DefaultCharFormat;
        F.Size = 40;
        F.Script = 1;
        F.SmallCaps = C.SmallCaps;
        TSharedFont* Main = L.SelectCharFont(F, C.Flags);
        ASSERT_NE(Main, nullptr);
        EXPECT_EQ(Main->Format.Size, Doc->FontHeightScreen(C.MainSize)) << C.Name;
        // The line's ascent and descent come from the main font, even when a script font was
        // selected along with it.
        EXPECT_EQ(L.LineAscent, Main->Ascent) << C.Name;
        EXPECT_EQ(L.LineDescent, Main->Descent) << C.Name;
        if (C.ScriptSize) {
            ASSERT_NE(L.ScriptFont, nullptr) << C.Name;
            EXPECT_EQ(L.ScriptFont->Format.Size, Doc->FontHeightScreen(C.ScriptSize)) << C.Name;
        } else {
            // Earlier cases left a script font in the layout, so the call has to clear it when
            // none is asked for.
            EXPECT_EQ(L.ScriptFont, nullptr) << C.Name;
        }
    }
}

TEST_F(DrawFonts, ZoomedFontsAreMadeAtTheZoomedHeight) {
    TDocLayout& L = DocLayout(*Doc);
    L.Zoom = L.LayoutZoom = 200;
    L.ZoomedDpiX = L.ZoomedDpiY = 192;
    TCharFormat F = DefaultCharFormat;
    EXPECT_EQ(L.SelectCharFont(F, sfZoomed)->Format.Size, L.FontHeightZoomed(F.Size));
    // Without sfZoomed the height stays that of the screen, although the layout is still at 200
    // percent.
    EXPECT_EQ(L.SelectCharFont(F, 0)->Format.Size, Doc->FontHeightScreen(F.Size));
}

TEST_F(DrawFonts, AnEqualLineFormatIsFoundAndTheTableStaysAsItWas) {
    TDocLayout& L = DocLayout(*Doc);
    TCharFormat A = DefaultCharFormat, B = DefaultCharFormat;
    // Sizes and kerning go into the table scaled by the zoom, and GetLineFormat takes the scaling
    // out again, which is why 36 and 16 are expected back below.
    A.Size = ScaleByZoom(24, Doc.get());
    B.Size = ScaleByZoom(36, Doc.get());
    B.Kerning = ScaleByZoom(16, Doc.get());
    EXPECT_EQ(L.AddLineFormat(A), 0);
    EXPECT_EQ(L.AddLineFormat(B), 1);
    const int32_t Size = L.LineFormats.Size;
    EXPECT_EQ(L.AddLineFormat(A), 0);
    EXPECT_EQ(L.LineFormats.Size, Size);

    TCharFormat Out;
    L.GetLineFormat(Out, 1);
    EXPECT_EQ(Out.Size, 36);
    EXPECT_EQ(Out.Kerning, 16);
    L.GetLineFormat(Out, 0);
    EXPECT_EQ(Out.Size, 24);
    EXPECT_EQ(Out.Kerning, 0);
}

// Pages are counted from zero, so index 1 is page 2, an even page, where 1800 and 900 swap sides.
// Without mirroring the same page keeps them.
TEST_F(DrawFonts, MirroredMarginsChangeSidesOnEvenPages) {
    TDocLayout& L = DocLayout(*Doc);
    TPageSetup P;
    SetDefaultPageParams(P);
    P.LeftMargin = 1800;
    P.RightMargin = 900;
    struct Case {
        uint8_t Mirror;
        int32_t Page;
        int32_t Left, Right;
    } Cases[] = {{1, 0, 1800, 900}, {1, 1, 900, 1800}, {1, 2, 1800, 900}, {0, 1, 1800, 900}};
    for (const Case& C : Cases) {
        P.MirrorMargins = C.Mirror;
        TPageSideMargins M;
        L.GetPageSideMargins(P, C.Page, M);
        EXPECT_EQ(M.LeftTwips, C.Left) << int(C.Mirror) << " " << C.Page;
        EXPECT_EQ(M.RightTwips, C.Right);
        EXPECT_EQ(M.LeftZoomed, L.ZoomY(Doc->TwipsToScreen(C.Left)));
        EXPECT_EQ(M.RightZoomed, L.ZoomY(Doc->TwipsToScreen(C.Right)));
    }
}

class TWideWindow : public TDocWindow {
public:
    explicit TWideWindow(int32_t Width) : Width(Width) {}
    TRect ViewRect() const override { return TRect{0, 0, Width, 500}; }
    int32_t Width;
};

TEST_F(DrawFonts, TheDraftWrapWidthFollowsTheWindowUpToTheWidestPage) {
    TDocLayout& L = DocLayout(*Doc);
    TPageSetup P;
    SetDefaultPageParams(P);
    // With an unscaled screen, 656 pixels less an edge of 28 on either side leave 600 pixels for
    // text. The page margins are then added, as the result is a whole page width.
    Doc->SetCompanion(TCompanionSlot::Window, std::make_unique<TWideWindow>(656));
    EXPECT_EQ(L.GetDraftWrapWidth(P),
              L.ZoomedYToTwips(656 - 2 * ScaleByScreenDPI(28)) + P.LeftMargin + P.RightMargin);
    Doc->SetCompanion(TCompanionSlot::Window, std::make_unique<TWideWindow>(5000));
    // 31680 twips are 22 inches, the limit that a 5000 pixel window runs into.
    EXPECT_EQ(L.GetDraftWrapWidth(P), 31680);
    Doc->SetCompanion(TCompanionSlot::Window, nullptr);
}

// ---- The document's layout services --------------------------------------------------------

class LayoutServicesTest : public LayoutFixture {};

TEST_F(LayoutServicesTest, ReformatAllLaysEveryParagraphOutAtItsPageTextWidth) {
    Add("first paragraph");
    EndPar();
    auto Second = std::make_unique<TPar>(Doc.get());
    Second->ParFormat = DefaultParFormat;
    Second->ParFormat.RightIndent = 1440;
    Doc->Paragraphs.push_back(std::move(Second));
    // The story's count must match the added paragraph before the indexes are rebuilt and text is
    // added to paragraph 1.
    Doc->StoryCounts[0] = 2;
    Doc->ReindexParagraphs();
    Add("second paragraph", 1);
    EndPar(1);
    Doc->UpdateSectionBounds();

    LineBuilding().ReformatAll(*Doc);
    const int32_t TextWidth = Doc->Sections[0]->PageSetup.TextWidth;
    ASSERT_EQ(LineCount(0), 1);
    ASSERT_EQ(LineCount(1), 1);
    EXPECT_EQ(Line(0, 0).MaxWidth, Units(TextWidth));
    // The right indent of 1440 twips, one inch, comes off the second paragraph's line width only.
    EXPECT_EQ(Line(0, 1).MaxWidth, Units(TextWidth - 1440));

    LineBuilding().InvalidateAllLayouts(*Doc);
    // Invalidating drops the lines, the laid-out flag and the line format table together, as lines
    // refer to formats by index.
    EXPECT_EQ(LineCount(0), 0);
    EXPECT_FALSE(P(0).Flags & pfLaidOut);
    EXPECT_EQ(DocLayout(*Doc).LineFormatCount(), 0);
}

TEST_F(LayoutServicesTest, TypingLaysTheParagraphOutAgain) {
    // A wide indent leaves a narrow column, so the 40 typed characters are enough to add a line.
    P().ParFormat.RightIndent = 6000;
    for (int i = 0; i < 8; ++i)
        Add("typing words ");
    EndPar();
    LineBuilding().ReformatAll(*Doc);
    const int32_t Lines = LineCount();
    for (int i = 0; i < 4; ++i) {
        // The caret goes back to the start each time, so every insertion shifts all the existing
        // text and its line breaks.
        MakePos(0, 0, Doc->Caret);
        TMemory Text;
        Text.Append("xxxxxxxxxx", 10);
        const TMemory* T = &Text;
        Doc->PerformOperation(opTypeFormattedText, TOpArgs{T, uint16_t(0)});
    }
    EXPECT_TRUE(P().Flags & pfLaidOut);
    EXPECT_EQ(LineText(0).substr(0, 5), "xxxxx");
    int32_t Chars = 0;
    for (int32_t i = 0; i < LineCount(); ++i) {
        // Lines must join without gap or overlap: each starts where the one before ended, and
        // together they cover the whole paragraph.
        EXPECT_EQ(Line(i).FirstChar, Chars);
        Chars += Line(i).CharCount;
    }
    EXPECT_EQ(Chars, P().CharCount());
    EXPECT_GT(LineCount(), Lines);
}

} // namespace
} // namespace mv
