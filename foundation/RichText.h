// The small markup of the read-only rich viewer and its line breaking. A "^" and one letter
// switch bold, italic, underline, strikeout or the colour, return to the default style or
// end a paragraph; the two characters never show. Lines break at blanks, punctuation is
// never carried alone to the next line, and a word wider than the viewer stands alone.
// Measuring is the caller's (the viewer measures with its font), so this is testable
// without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

// Colour numbers of the viewer's styles.
constexpr uint8_t rvAutoColor = 5, rvRed = 6, rvBlue = 7, rvGreen = 8, rvFuchsia = 9;

struct RichViewerStyle {
    uint8_t Bold = 0, Italic = 0, Underline = 0, StrikeOut = 0;
    uint8_t Color = rvAutoColor;
    friend bool operator==(const RichViewerStyle&, const RichViewerStyle&) = default;
};

// The style every text starts in (regular, automatic colour), shared by all viewers.
extern RichViewerStyle RichViewerDefaultStyle;

// Settings shared by all viewers; a user sets all four just before it fills its viewer.
extern int32_t RichViewerHeaderHeight; // pixels of the painted heading
extern int32_t RichViewerMargin;       // pixels around the text
extern TColor RichViewerColor;         // background (system colours allowed)
extern int32_t RichViewerFontSize;     // points

// The drawing colour of a colour number: the system window-text colour for automatic.
TColor RichViewerTextColor(uint8_t Color);

// Applies the code letter after a "^" to Style. False for a letter that is no code and for
// "p" (paragraph end, which does not touch the style).
bool ApplyRichViewerCode(char Letter, RichViewerStyle& Style);

// True for the characters that end a word (a "," or ")" is kept on the line before).
bool IsRichViewerWordDelimiter(unsigned char C);

// One laid-out line: the style in force at its first character and the part of the text it
// covers (codes and trailing blanks included).
struct TMessageLine {
    RichViewerStyle StartStyle;
    int32_t Start = 0;
    int32_t Length = 0;
};

// Width in pixels of a run of text characters in a style.
using TRichMeasureFunc = std::function<int32_t(std::string_view Chunk, const RichViewerStyle&)>;

// Lays out one line from Start within Width pixels; Style is the style in force at Start
// and is left as the line leaves it.
TMessageLine LayoutRichLine(std::string_view Text, int32_t Start, int32_t Width,
                            const TRichMeasureFunc& Measure, RichViewerStyle& Style);
// Lays out the whole text from the default style; an empty text gives no lines.
void LayoutRichText(std::string_view Text, int32_t Width, const TRichMeasureFunc& Measure,
                    std::vector<TMessageLine>& Lines);

// A piece of a line drawn in one style.
struct TRichRun {
    std::string Text;
    RichViewerStyle Style;
};
// The runs of one line, in order, codes removed (empty runs left out).
void RichLineRuns(std::string_view Text, const TMessageLine& Line, std::vector<TRichRun>& Runs);

// The text without its codes (what a reader of the viewer sees, line breaks aside).
std::string RichTextPlain(std::string_view Text);

} // namespace mv
