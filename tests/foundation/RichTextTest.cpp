// Markup of the rich viewer and its line breaking, measured with a fixed-pitch stand-in
// (10 pixels a character, bold 12) so that line ends can be worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/RichText.h"

namespace mv {
namespace {

int32_t Measure(std::string_view s, const RichViewerStyle& st) {
    return int32_t(s.size()) * (st.Bold ? 12 : 10);
}

std::vector<std::string> LineTexts(const std::string& text, int32_t width) {
    std::vector<TMessageLine> lines;
    LayoutRichText(text, width, Measure, lines);
    std::vector<std::string> out;
    for (const TMessageLine& l : lines)
        out.push_back(text.substr(size_t(l.Start), size_t(l.Length)));
    return out;
}

std::string Describe(const std::vector<TRichRun>& runs) {
    std::string out;
    for (const TRichRun& r : runs) {
        out += "[";
        if (r.Style.Bold) out += "b";
        if (r.Style.Italic) out += "i";
        if (r.Style.Underline) out += "u";
        if (r.Style.StrikeOut) out += "s";
        out += std::to_string(r.Style.Color) + ":" + r.Text + "]";
    }
    return out;
}

std::string RunsOfWholeText(const std::string& text) {
    std::vector<TMessageLine> lines;
    LayoutRichText(text, 100000, Measure, lines);
    std::string out;
    std::vector<TRichRun> runs;
    for (const TMessageLine& l : lines) {
        RichLineRuns(text, l, runs);
        out += Describe(runs);
    }
    return out;
}

TEST(RichText, CodesSetTheStyleOfRuns) {
    struct Case {
        const char* Text;
        const char* Runs;
    };
    const Case cases[] = {
        {"^bYes^d or ^bNo^d", "[b5:Yes][5: or ][b5:No]"},
        {"^b^RWord^d after", "[b6:Word][5: after]"},
        {"^i^u^sx^s^Gy^Fz^Bw^Av", "[ius5:x][iu8:y][iu9:z][iu7:w][iu5:v]"},
        // A code letter that is no code vanishes with its "^"; "^^" vanishes too.
        {"a^xb^^c", "[5:a][5:b][5:c]"},
        {"end^", "[5:end]"},
        // Line breaks are ordinary characters.
        {"a\rb", "[5:a\rb]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunsOfWholeText(c.Text), c.Runs) << c.Text;
    EXPECT_EQ(RichTextPlain("a^xb^^c^bd^"), "abcd");
}

TEST(RichText, LinesBreakAtBlanks) {
    struct Case {
        const char* Text;
        int32_t Width;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {"aaa bbb ccc", 80, {"aaa bbb ", "ccc"}},
        {"aaa bbb ccc", 65, {"aaa ", "bbb ", "ccc"}},
        {"aaa bbb ccc", 1000, {"aaa bbb ccc"}},
        // A word wider than the viewer stands alone on its line.
        {"ab verylongword cd", 50, {"ab ", "verylongword ", "cd"}},
        // A last word that does not fit goes to a line of its own.
        {"aaa bbbb", 60, {"aaa ", "bbbb"}},
        // "^p^p" leaves one empty line.
        {"abc^p^pdef", 1000, {"abc^p", "^p", "def"}},
        // Punctuation after a code stays with the word before, past the edge; the line ends.
        // A code before a word that moves on stays behind and carries its style over.
        {"^bYes^d, ^bNo^d, or ^bAll^d", 36, {"^bYes^d, ", "^bNo^d, ", "or ^b", "All^d"}},
        // A paragraph end right after an overflowing chunk still ends that line.
        {"word^pnext", 30, {"word^p", "next"}},
        {"", 100, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineTexts(c.Text, c.Width), c.Lines) << c.Text << " @" << c.Width;
}

TEST(RichText, StyleCarriesOverLineEnds) {
    const std::string text = "^bone two^d three";
    std::vector<TMessageLine> lines;
    LayoutRichText(text, 60, Measure, lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(lines[0].StartStyle.Bold);
    EXPECT_TRUE(lines[1].StartStyle.Bold);
    EXPECT_FALSE(lines[2].StartStyle.Bold);
    std::vector<TRichRun> runs;
    RichLineRuns(text, lines[1], runs);
    EXPECT_EQ(Describe(runs), "[b5:two][5: ]");
}

TEST(RichText, ColoursOfTheCodes) {
    EXPECT_EQ(RichViewerTextColor(rvRed), RGBColor(255, 0, 0));
    EXPECT_EQ(RichViewerTextColor(rvGreen), RGBColor(0, 128, 0));
    EXPECT_EQ(RichViewerTextColor(rvAutoColor), TColor(clSystemColor | COLOR_WINDOWTEXT));
    EXPECT_TRUE(IsRichViewerWordDelimiter(','));
    EXPECT_TRUE(IsRichViewerWordDelimiter(187));
    EXPECT_FALSE(IsRichViewerWordDelimiter('a'));
    EXPECT_FALSE(IsRichViewerWordDelimiter('\''));
}

} // namespace
} // namespace mv
