// Drawing pieces of line painting: underlines of every kind, strike-through, text effects,
// highlight and shading fills, tab leaders, bar tabs, formatting marks and their glyphs,
// bookmark brackets, spell marks, column lines, the note separator, margin guides and the
// selection shape. Each works on a device context in device pixels of that context, so the
// same routine serves the screen's off-screen bitmap, printing and tests.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/base/Types.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Region.h"

namespace mv {

struct TCharFormat;
class TDocLayout;
class TLine;

// ---- Fixed colours of painting ----

constexpr TColor PaintSilver = 0xC0C0C0;
constexpr TColor PaintGrey = 0x808080;

// Rounded per-mille share of a length, at least Min: the underline and strike-through
// metrics are all of this form (max(Min, Permille / 1000 of the font's ascent)).
int32_t ShareOf(int32_t Length, int32_t Permille, int32_t Min = 0);

// ---- Underlines ----

// How an underline kind is drawn, with s = the drawing font's ascent in pixels.
struct TUnderlineGeometry {
    enum TShape : uint8_t { None, Bars, Pattern, Wave };
    TShape Shape = None;
    // Bars and patterns: the top of the first bar below the baseline and its thickness; a
    // second bar (double underline) starts SecondOffset below the first when not 0.
    int32_t Offset = 0;
    int32_t Thickness = 0;
    int32_t SecondOffset = 0;
    // Patterns: lengths of pieces, alternately drawn and skipped, repeated from the line's
    // start so that adjacent runs continue the pattern.
    std::array<int32_t, 6> Pieces{};
    int32_t PieceCount = 0;
    // Waves: centre below the baseline, period (even), amplitude and pen width; a second wave
    // runs WaveGap lower when not 0.
    int32_t Period = 0;
    int32_t Amplitude = 0;
    int32_t WaveGap = 0;

    int32_t PatternLength() const;
};

// The geometry of underline kind Kind (codes of character format field 6); Shape None for 0
// and unknown kinds. Kind 2 (words only) has the single underline's geometry.
TUnderlineGeometry UnderlineGeometry(int32_t Kind, int32_t Ascent, bool Bold);

// Draws underline Kind from X1 to X2 (exclusive) under the baseline Baseline; PatternOrigin
// is the x that patterns and waves are aligned to (the line's start).
void DrawUnderline(platform::TDeviceContext& DC, int32_t Kind, int32_t X1, int32_t X2,
                   int32_t Baseline, int32_t Ascent, bool Bold, TColor Color,
                   int32_t PatternOrigin);

// ---- Strike-through ----

// Top and thickness of the bars of a single (Double false) or double strike-through of a run
// whose text top is Top and whose font ascent is Ascent; Second is 0 for a single bar.
struct TStrikeGeometry {
    int32_t First = 0;
    int32_t Second = 0;
    int32_t Thickness = 0;
};
TStrikeGeometry StrikeGeometry(int32_t Top, int32_t Ascent, bool Double);
void DrawStrikeThrough(platform::TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Top,
                       int32_t Ascent, bool Double, TColor Color);

// ---- Text effects ----

// One drawing of a run: at an offset from its place, in a colour.
struct TEffectPass {
    int32_t Dx = 0;
    int32_t Dy = 0;
    TColor Color = 0;
};
struct TEffectPasses {
    std::array<TEffectPass, 10> Items{};
    int32_t Count = 0;
    const TEffectPass* begin() const { return Items.data(); }
    const TEffectPass* end() const { return Items.data() + Count; }
};
// The drawings of a run with shadow, outline, emboss or engrave (fields 11 to 14) in their
// order; a plain run is one pass in place. FontHeight is the drawing font's pixel height.
// ForUnderline: the underline's treatment (shadow and emboss/engrave, no outline).
TEffectPasses TextEffectPasses(const TCharFormat& Format, TColor TextColor, TColor PaperColor,
                               int32_t FontHeight, bool ForUnderline = false);

// ---- Fills ----

// Highlight and field shading fill a rectangle of the line.
void FillHighlight(platform::TDeviceContext& DC, const TRect& R, TColor Color);
// Silver, or grey in a dimmed paragraph.
TColor FieldShadingColor(bool Dimmed);

// ---- Tab leaders and bar tabs ----

// The leader character of a leader code (1 ".", 2 "-", 3 "_"); 0 for none.
uint8_t LeaderChar(int32_t Leader);
// Where the leader characters of a tab box go: Count characters CharWidth apart from FirstX.
// Dots and hyphens end at the box's right (the tab stop) so that leaders of different lines
// line up; a centre tab (TabKind 1) starts at half the remainder; the underline leader starts
// at the box's left with one more character for every five (at least one), clipped to the box.
struct TLeaderRun {
    int32_t FirstX = 0;
    int32_t Count = 0;
    bool Clip = false;
};
TLeaderRun TabLeaderRun(int32_t Leader, int32_t TabKind, int32_t BoxLeft, int32_t BoxWidth,
                        int32_t CharWidth);
// Draws the leader of a tab box with the selected font and text colour; Y is the top of the
// text (text aligned at its top) and Bottom the bottom of the box for clipping.
void DrawTabLeader(platform::TDeviceContext& DC, int32_t Leader, int32_t TabKind, int32_t BoxLeft,
                   int32_t BoxWidth, int32_t Y, int32_t Bottom, int32_t CharWidth);
// Inverts a bar tab's strip of width Width (at least 1) at X, from Top to Bottom.
void DrawBarTab(platform::TDeviceContext& DC, int32_t X, int32_t Width, int32_t Top,
                int32_t Bottom);

// ---- Formatting marks ----

// Which formatting marks are drawn (bit values of the "SpecSymbTypesEx" option).
enum TMarkTypes : int32_t {
    mtTabs = 1,
    mtSpaces = 2,
    mtParagraphs = 4,
    mtOptionalHyphens = 8,
    mtBookmarks = 16,
    mtNoteFrames = 32,
};

// What a character of the line's character buffer shows as.
struct TShownChar {
    enum TKind : uint8_t {
        Text,      // Byte, drawn as text (in the mark colour when Mark)
        Nothing,   // nothing is drawn
        OptHyphen, // the optional-hyphen glyph
        Special,   // drawn by its own routine (breaks, tabs, objects, notes, Unicode)
    };
    TKind Kind = Text;
    uint8_t Byte = 0;
    bool Mark = false;
};
// Marks: formatting marks are on (never in printing or metafile mode); Types: the
// "SpecSymbTypesEx" bits; AtLineEnd: the character ends its line.
TShownChar ShownChar(uint8_t Ch, bool Marks, int32_t Types, bool AtLineEnd);

// The label of a break mark: character 3 by the section's break kind (0 continuous, 1 next
// page, 2 even page, 3 odd page), 6 column break, 8 page break.
std::string_view BreakMarkLabel(uint8_t Ch, int32_t SectionBreakKind);
// A break mark in the box X1..X2 with its middle at MidY: the label (selected font, Color)
// centred, dotted lines to its left and right (a pixel every 2 for page breaks, every 3 for
// column breaks, two lines 2 pixels apart for section breaks).
void DrawBreakMark(platform::TDeviceContext& DC, uint8_t Ch, std::string_view Label, int32_t X1,
                   int32_t X2, int32_t MidY, TColor Color);
// The return-arrow glyph of a line break (11 x 7) and the tab arrow (10 x 5), centred in Box.
void DrawLineBreakGlyph(platform::TDeviceContext& DC, const TRect& Box, TColor Color);
void DrawTabArrow(platform::TDeviceContext& DC, const TRect& Box, TColor Color);
// The optional-hyphen glyph at X over the text from Top to Bottom: a stroke 4 pixels shorter
// than the text with 3-pixel ticks.
void DrawOptionalHyphenGlyph(platform::TDeviceContext& DC, int32_t X, int32_t Top, int32_t Bottom,
                             TColor Color);
// A bookmark bracket 5 pixels wide from X, as tall as the text: "[" when Open, else "]".
void DrawBookmarkBracket(platform::TDeviceContext& DC, int32_t X, int32_t Top, int32_t Bottom,
                         bool Open, TColor Color);

// ---- Spell marks, column lines, separators, guides ----

// The dotted wavy mark under characters X1..X2 (exclusive): points every 2 pixels, alternately
// 1 pixel above and below Baseline + 2, starting at X1.
void DrawSpellMark(platform::TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Baseline,
                   TColor Color);
// A vertical line Width pixels wide at X from Top to Bottom.
void DrawColumnLine(platform::TDeviceContext& DC, int32_t X, int32_t Width, int32_t Top,
                    int32_t Bottom, TColor Color);
// The note separator: a horizontal line Thickness pixels high (one at least).
void DrawNoteSeparator(platform::TDeviceContext& DC, int32_t X, int32_t Width, int32_t Y,
                       TColor Color, int32_t Thickness = 1);
// Margin guides: the dotted two-colour lines along the text area's edges (5-pixel pattern
// whose phase comes from the page position Phase).
void DrawMarginGuideH(platform::TDeviceContext& DC, int32_t X1, int32_t X2, int32_t Y,
                      int32_t Phase, TColor A, TColor B);
void DrawMarginGuideV(platform::TDeviceContext& DC, int32_t X, int32_t Y1, int32_t Y2,
                      int32_t Phase, TColor A, TColor B);

// ---- Selection ----

// Adds to Region the four-point shape of one selection range from X1 to X2, Top to Bottom;
// a slanted edge has its top Slant pixels right of X and its bottom Slant pixels left of it
// (a range starting or ending at an italic character).
void AddSelectionShape(platform::TRegion& Region, int32_t X1, int32_t X2, int32_t Top,
                       int32_t Bottom, bool SlantLeft, bool SlantRight, int32_t Slant);

// ---- Painting a line ----

struct TLinePaintParams {
    // Printing and metafile output: straight onto the target, without formatting marks,
    // selection, spell marks or margin guides.
    bool Direct = false;
    // Fill the line's box with the paper colour first (screen painting).
    bool Background = true;
    // Screen painting goes through the shared off-screen bitmap and copies the result.
    bool UseBitmap = true;
    // Screen painting also paints again the parts of the placed lines above and below (same
    // page, column and story) that reach into this line, so that they are not erased.
    bool Neighbours = true;
};

// The indexes of the contiguous run of the document's selection ranges that share characters
// with the line (ranges are sorted and apart, so they are found by bisection); false when
// none does.
bool GetSelectionRangeIndexes(const TLine& Line, int32_t& First, int32_t& Last);

// Paints Line with the left edge of its text column at X and its top at Y (device pixels of
// DC at the document's zoom). Sets the line's Painting flag for the call.
void PaintLine(TDocLayout& Layout, TLine& Line, platform::TDeviceContext& DC, int32_t X, int32_t Y,
               const TLinePaintParams& Params = {});

} // namespace mv
