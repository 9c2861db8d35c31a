// List miniature geometry, picture bullet sizes and the level text editor's token model.
#include <gtest/gtest.h>

#include "foundation/Formats.h"
#include "panels/LevelTextEdit.h"
#include "panels/ListPreview.h"

namespace mv {
namespace {

TListPreviewInput Box(int32_t W, int32_t H, bool Single, int32_t Level, int32_t LineHeight) {
    TListPreviewInput In;
    In.Width = W;
    In.Height = H;
    In.SingleLevel = Single;
    In.Level = Level;
    In.LineCount = NotSet;
    In.LineHeight = LineHeight;
    const int32_t Levels = Single ? 1 : 9;
    for (int32_t i = 0; i < Levels; ++i) {
        In.Indent.push_back(i * 10);
        In.LabelWidth.push_back(8);
        In.NamesWidth.push_back(0);
    }
    return In;
}

TEST(ListPreviewGeometry, LinesFirstLevelAndCrampedFlag) {
    struct {
        int32_t W, H;
        bool Single;
        int32_t Level, LineHeight;
        int32_t Lines, First;
        int32_t Cramped;
    } Cases[] = {
        // A 170-pixel box: four levels of a nine-level list, the current one near the middle.
        {300, 170, false, 4, 16, 4, 2, 1},
        {300, 170, false, 0, 16, 4, 0, 1},
        {300, 170, false, 8, 16, 4, 5, 1},
        // Tall enough for all nine levels: not cramped.
        {300, 400, false, 4, 16, 9, 0, 0},
        // A single-level list always starts at level 0 and may show many lines.
        {300, 170, true, 5, 16, 4, 0, 0},
        // One line or less fits: cramped, the current level first.
        {300, 40, false, 3, 16, 2, 3, 1},
        // Narrower than the labels need: cramped.
        {20, 400, false, 0, 16, 9, 0, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H) + " level " +
                     std::to_string(C.Level));
        const TListPreviewGeometry G =
            ComputeListPreviewGeometry(Box(C.W, C.H, C.Single, C.Level, C.LineHeight));
        EXPECT_EQ(G.Lines, C.Lines);
        EXPECT_EQ(G.FirstLevel, C.First);
        EXPECT_EQ(G.Info.Cramped, C.Cramped);
        EXPECT_EQ(G.Info.FirstLevelOffset, G.RowHeight * G.FirstLevel * 2);
        EXPECT_GE(G.Info.FullHeight, C.H);
    }
}

TEST(ListPreviewGeometry, PadsAndFullSize) {
    // 170 high, 16-pixel lines, 4 lines: m = (170 - 128 - 14) / 8 = 3: 2 above, 1 below.
    TListPreviewGeometry G = ComputeListPreviewGeometry(Box(300, 170, false, 4, 16));
    EXPECT_EQ(G.TopPad, 2);
    EXPECT_EQ(G.BottomPad, 1);
    EXPECT_EQ(G.RowHeight, 19);
    EXPECT_EQ(G.Info.FullHeight, 9 * 19 * 2 + 14);
    EXPECT_EQ(G.Info.FullWidth, 300 + 20); // cramped: 20 more
    // A given line count is used as it is; little room left gives a top pad only.
    TListPreviewInput In = Box(300, 80, false, 0, 16);
    In.LineCount = 2;
    G = ComputeListPreviewGeometry(In);
    EXPECT_EQ(G.Lines, 2);
    EXPECT_FALSE(G.CrampedLines);
    EXPECT_EQ(G.TopPad, 0); // (80 - 64 - 14) / 4 = 0
    // A wide label with style names widens the full preview.
    In = Box(100, 400, true, 0, 16);
    In.Indent = {40};
    In.LabelWidth = {30};
    In.NamesWidth = {50};
    G = ComputeListPreviewGeometry(In);
    EXPECT_EQ(G.Info.Cramped, 1);
    EXPECT_EQ(G.Info.FullWidth, 40 + 14 + 30 + 50 + 8 + 20);
}

TEST(ListPreviewGeometry, PictureBulletsStayWithinTheirLimits) {
    struct {
        int32_t PicW, PicH, FontPx;
        bool Centre;
        int32_t BoxW, BoxH;
        int32_t W, H;
    } Cases[] = {
        // 200 x 100 at a 16-pixel (12 pt) font: 85 % of the font height, proportional.
        {200, 100, 16, false, 0, 0, 27, 14},
        // A large font: limited to 60 x 60 (here the width), proportions kept.
        {200, 100, 100, false, 0, 0, 60, 30},
        // Centre mode: 90 % of the box.
        {200, 100, 200, true, 50, 100, 45, 23},
        // A tiny result is at least 2 x 2.
        {1000, 1, 4, false, 0, 0, 60, 2},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.PicW) + "x" + std::to_string(C.PicH) + " font " +
                     std::to_string(C.FontPx));
        const TSize S = PictureBulletSize(C.PicW, C.PicH, C.FontPx, C.Centre, C.BoxW, C.BoxH);
        EXPECT_EQ(S.cx, C.W);
        EXPECT_EQ(S.cy, C.H);
        if (!C.Centre) {
            EXPECT_LE(S.cx, 60);
            EXPECT_LE(S.cy, 60);
        }
    }
}

// The full-preview hit of a miniature at (10, 20)-(110, 60) of a control whose client area is at
// (300, 400) on the screen: only a cramped miniature under the point answers; the button sits
// 30 pixels inside its bottom-right corner and the full preview over it, moved up by the
// offset of its first shown level.
TEST(ListPreviewHit, CrampedItemsUnderThePointOnly) {
    const TRect Item{10, 20, 110, 60};
    const TPoint Origin{300, 400};
    struct {
        const char* What;
        TPoint Client;
        int32_t Cramped, Offset;
        bool Hit;
        TPoint Button;
        TRect Full;
    } Cases[] = {
        {"cramped, inside", {50, 30}, 1, 0, true, {380, 430}, {-70, -10, 130, 170}},
        {"cramped, first level shown lower",
         {10, 20},
         1,
         36,
         true,
         {380, 430},
         {-70, -46, 130, 134}},
        {"cramped, last pixel", {109, 59}, 1, 0, true, {380, 430}, {-70, -10, 130, 170}},
        {"not cramped", {50, 30}, 0, 0, false, {}, {}},
        {"right of it", {110, 30}, 1, 0, false, {}, {}},
        {"above it", {50, 19}, 1, 0, false, {}, {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TListPreviewInfo Info;
        Info.Cramped = C.Cramped;
        Info.FullWidth = 200;
        Info.FullHeight = 180;
        Info.FirstLevelOffset = C.Offset;
        Info.ItemNumber = 4;
        TListPreviewHit Hit;
        ASSERT_EQ(ListPreviewItemHit(C.Client, Item, Info, Origin, Hit), C.Hit);
        if (!C.Hit) continue;
        EXPECT_EQ(Hit.ButtonPos.X, C.Button.X);
        EXPECT_EQ(Hit.ButtonPos.Y, C.Button.Y);
        EXPECT_EQ(Hit.ItemData, 4);
        EXPECT_EQ(Hit.FullRect.Left, C.Full.Left);
        EXPECT_EQ(Hit.FullRect.Top, C.Full.Top);
        EXPECT_EQ(Hit.FullRect.Right, C.Full.Right);
        EXPECT_EQ(Hit.FullRect.Bottom, C.Full.Bottom);
        // The full preview's top-left lies on the miniature's, less the offset.
        EXPECT_EQ(Hit.ButtonPos.X + Hit.FullRect.Left, Origin.X + Item.Left);
        EXPECT_EQ(Hit.ButtonPos.Y + Hit.FullRect.Top, Origin.Y + Item.Top - C.Offset);
    }
}

TEST(LevelTextTokens, EditingAtTheEndsBeepsAndChangesNothing) {
    TLevelTextTokens T;
    T.SetText(WideString(u"(\x00)", 3), 0);
    EXPECT_FALSE(T.Backspace());
    T.End();
    EXPECT_FALSE(T.Delete());
    EXPECT_EQ(T.Text(), WideString(u"(\x00)", 3));
    // A placeholder is one token: one Backspace removes it whatever it shows.
    T.SetCaret(2);
    EXPECT_TRUE(T.Backspace());
    EXPECT_EQ(T.Text(), u"()");
    EXPECT_EQ(T.Caret(), 1);
}

TEST(LevelTextTokens, PasteStopsAtAControlCharacterAndAt255) {
    TLevelTextTokens T;
    T.SetText(WideString(u"\x00.", 2), 1);
    EXPECT_EQ(T.Paste(u"-a\r\nb"), 2);
    EXPECT_EQ(T.Text(), WideString(u"\x00-a.", 4));
    EXPECT_EQ(T.Caret(), 3);

    T.SetText(WideString(250, u'x'), 250);
    EXPECT_EQ(T.Paste(u"0123456789"), 5);
    EXPECT_EQ(T.Count(), 255);
    EXPECT_FALSE(T.Insert(u'y'));
    EXPECT_EQ(T.Paste(u"z"), 0);
    // A longer text given whole is cut to 255 tokens.
    T.SetText(WideString(300, u'q'));
    EXPECT_EQ(T.Count(), 255);
}

TEST(LevelTextTokens, PlaceholdersAndMouseHits) {
    TLevelTextTokens T;
    T.SetText(WideString(u"\x00.\x01.\x00", 5), 4);
    EXPECT_EQ(T.IndexOf(1), 2);
    EXPECT_EQ(T.IndexOf(5), -1);
    T.RemovePlaceholder(0);
    EXPECT_EQ(T.Text(), WideString(u".\x01.", 3));
    EXPECT_EQ(T.Caret(), 3); // one removed before the caret
    // Tokens of 10, 30 and 10 pixels from x = 3: the middle one is passed at 3 + 10 + 15.
    const std::vector<int32_t> W = {10, 30, 10};
    EXPECT_EQ(TLevelTextTokens::TokenAt(W, 0, 0), 0);
    EXPECT_EQ(TLevelTextTokens::TokenAt(W, 0, 8), 1);
    EXPECT_EQ(TLevelTextTokens::TokenAt(W, 0, 27), 1);
    EXPECT_EQ(TLevelTextTokens::TokenAt(W, 0, 28), 2);
    EXPECT_EQ(TLevelTextTokens::TokenAt(W, 0, 500), 3);
}

} // namespace
} // namespace mv
