/*
 * Lays out text that carries formatting codes, each a "^" and one letter, and splits the laid-out
 * lines into runs of one style. LayoutRichText calls LayoutRichLine repeatedly, passing on the
 * style, so formatting continues across lines. Each line records its start, its length with the
 * codes included and the style at its start; from these RichLineRuns replays the codes of that
 * line alone, provided it gets the same text.
 */
#include "foundation/RichText.h"

#include <algorithm>
#include <array>

namespace mv {

// Both the style a text starts in and the one "^d" returns to, so changing it between layout and
// RichLineRuns can make the two disagree.
RichViewerStyle RichViewerDefaultStyle;
int32_t RichViewerHeaderHeight = 0;
int32_t RichViewerMargin = 4;
TColor RichViewerColor = static_cast<TColor>(clSystemColor | COLOR_INFOBK);
int32_t RichViewerFontSize = 8;

TColor RichViewerTextColor(uint8_t Color) {
    switch (Color) {
    case rvRed:
        return RGBColor(255, 0, 0);
    case rvBlue:
        return RGBColor(0, 0, 255);
    case rvGreen:
        return RGBColor(0, 128, 0);
    case rvFuchsia:
        return RGBColor(255, 0, 255);
    default:
        return static_cast<TColor>(clSystemColor | COLOR_WINDOWTEXT);
    }
}

// The font codes toggle, so a second "^b" ends bold, while the colour codes set a colour. Case
// matters: "b" is bold, "B" is blue. Unknown letters, "p" among them, leave the style alone.
bool ApplyRichViewerCode(char Letter, RichViewerStyle& Style) {
    switch (Letter) {
    case 'd':
        Style = RichViewerDefaultStyle;
        return true;
    case 'b':
        Style.Bold ^= 1;
        return true;
    case 'i':
        Style.Italic ^= 1;
        return true;
    case 'u':
        Style.Underline ^= 1;
        return true;
    case 's':
        Style.StrikeOut ^= 1;
        return true;
    case 'A':
        Style.Color = rvAutoColor;
        return true;
    case 'R':
        Style.Color = rvRed;
        return true;
    case 'B':
        Style.Color = rvBlue;
        return true;
    case 'G':
        Style.Color = rvGreen;
        return true;
    case 'F':
        Style.Color = rvFuchsia;
        return true;
    default:
        return false;
    }
}

namespace {

std::array<bool, 256> MakeDelimiters() {
    std::array<bool, 256> t{};
    for (int c = 2; c <= 15; ++c)
        t[c] = true;
    t[17] = true;
    for (int c = 19; c <= 21; ++c)
        t[c] = true;
    // The apostrophe and the ampersand are not in the list, so they do not count as delimiters.
    for (unsigned char c : std::string_view(" !\"#$%()*+,-./:;<=>?@[\\]^_{|}~"))
        t[c] = true;
    for (int c : {128, 130, 132, 133, 147, 148, 153, 169, 171, 174, 187})
        t[c] = true;
    return t;
}

// NotFit leaves the chunk pending and the line unchanged; TakenOverflow means it was added
// although it passes the right edge.
enum class TPlaced { NotFit, Taken, TakenOverflow };

} // namespace

bool IsRichViewerWordDelimiter(unsigned char C) {
    static const std::array<bool, 256> table = MakeDelimiters();
    return table[C];
}

// Works in chunks, a word with the one blank after it. At 10 units a character and Width 90, "one
// two three" takes "one " (40) and "two " (80); "three" would reach 130, so Length is 8 and the
// next line starts there. Style is updated by the codes passed.
TMessageLine LayoutRichLine(std::string_view Text, int32_t Start, int32_t Width,
                            const TRichMeasureFunc& Measure, RichViewerStyle& Style) {
    TMessageLine line;
    line.StartStyle = Style;
    line.Start = Start;
    const size_t n = Text.size();
    int32_t x = 0, placed = 0;
    size_t chunkStart = size_t(std::max(Start, 0)), chunkLen = 0;
    size_t i = chunkStart;

    // Tries to put the pending chunk on the line.
    auto place = [&]() {
        const std::string_view chunk = Text.substr(chunkStart, chunkLen);
        // Measured before the code that follows is applied, so in the chunk's own style. Without a
        // measuring function widths are 0, and for a Width of 0 or more only "^p" breaks lines.
        const int32_t w = Measure ? Measure(chunk, Style) : 0;
        const unsigned char first = static_cast<unsigned char>(chunk[0]);
        // The first chunk is taken however wide it is, or a long word would stop the layout from
        // advancing. A lone delimiter, as the full stop in "word^b.", may hang over the edge.
        const bool forced = placed == 0 || (IsRichViewerWordDelimiter(first) &&
                                            (chunkLen == 1 || (chunkLen == 2 && chunk[1] == ' ')));
        if (!forced && x + w > Width) return TPlaced::NotFit;
        x += w;
        line.Length += int32_t(chunkLen);
        placed += int32_t(chunkLen);
        chunkStart += chunkLen;
        chunkLen = 0;
        return x > Width ? TPlaced::TakenOverflow : TPlaced::Taken;
    };
    // After a chunk that passed the right edge the line ends, unless a paragraph end
    // follows at once (it still belongs to this line).
    auto paragraphEndAt = [&](size_t p) {
        return p + 1 < n && Text[p] == '^' && Text[p + 1] == 'p';
    };

    while (i < n) {
        const char c = Text[i];
        if (c == '^') {
            if (chunkLen > 0) {
                TPlaced r = place();
                // Returns before the code is consumed, so it is applied on the next line, after
                // the word it follows.
                if (r == TPlaced::NotFit) return line;
                if (r == TPlaced::TakenOverflow && !paragraphEndAt(i)) return line;
            }
            const size_t codeLen = std::min<size_t>(2, n - i);
            const char letter = codeLen == 2 ? Text[i + 1] : '\0';
            // Codes count in Length but not in placed, so a word after leading codes is still the
            // first chunk.
            line.Length += int32_t(codeLen);
            i += codeLen;
            chunkStart = i;
            if (letter == 'p') return line;
            ApplyRichViewerCode(letter, Style);
            continue;
        }
        ++chunkLen;
        ++i;
        if (c == ' ') {
            TPlaced r = place(); // a blank that does not fit stays pending and grows on
            if (r == TPlaced::TakenOverflow && !paragraphEndAt(i)) return line;
            continue;
        }
        // The blank is measured with its word, so a word can move to the next line just because
        // its blank does not fit.
        if (i < n && Text[i] == ' ') {
            ++chunkLen;
            ++i;
            TPlaced r = place();
            if (r == TPlaced::NotFit) return line;
            if (r == TPlaced::TakenOverflow && !paragraphEndAt(i)) return line;
        }
    }
    if (chunkLen > 0) place(); // a last word that does not fit starts the next line
    return line;
}

void LayoutRichText(std::string_view Text, int32_t Width, const TRichMeasureFunc& Measure,
                    std::vector<TMessageLine>& Lines) {
    Lines.clear();
    RichViewerStyle style = RichViewerDefaultStyle;
    int32_t offset = 0;
    const int32_t n = int32_t(Text.size());
    while (offset < n) {
        TMessageLine line = LayoutRichLine(Text, offset, Width, Measure, style);
        if (line.Length <= 0) line.Length = n - offset; // cannot happen; never loop forever
        Lines.push_back(line);
        offset += line.Length;
    }
}

// Adjacent codes give no empty runs: "a^bb^b c" becomes "a", a bold "b" and " c", if bold was off
// at the start.
void RichLineRuns(std::string_view Text, const TMessageLine& Line, std::vector<TRichRun>& Runs) {
    Runs.clear();
    RichViewerStyle style = Line.StartStyle;
    const size_t begin = std::min<size_t>(size_t(std::max(Line.Start, 0)), Text.size());
    const size_t end = std::min<size_t>(begin + size_t(std::max(Line.Length, 0)), Text.size());
    std::string chunk;
    auto flush = [&]() {
        if (!chunk.empty()) Runs.push_back(TRichRun{chunk, style});
        chunk.clear();
    };
    for (size_t i = begin; i < end;) {
        if (Text[i] == '^') {
            flush();
            if (i + 1 < end) ApplyRichViewerCode(Text[i + 1], style);
            // May step past end when the line closes with a lone "^"; the loop test allows for
            // that.
            i += 2;
        } else {
            chunk += Text[i++];
        }
    }
    flush();
}

// Drops each "^" with the character after it, so "^^" leaves nothing and "one^ptwo" becomes
// "onetwo", without a blank.
std::string RichTextPlain(std::string_view Text) {
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '^')
            ++i;
        else
            out += Text[i];
    }
    return out;
}

} // namespace mv
