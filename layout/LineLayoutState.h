// The working state of line layout, shared by the line breaker (LineLayout.cpp), the zoom
// pass (ZoomPositions.cpp) and hyphenation (Hyphenate.cpp). Every call that lays a paragraph
// out (BuildParLines, the zoom pass of one line) owns its own instance, so a nested call (a
// list label, a hook that lays out another document mid-line) leaves the outer one intact.
// Private to layout/.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Par.h"
#include "foundation/Formats.h"

namespace mv {

class TDoc;
class TDocLayout;
class TSharedFont;
class TKerningPairs;
class TTabTable;
class TField;

// A format field that is set and not 0.
inline bool IsFieldOn(int32_t Field) {
    return Field != 0 && Field != NotSet;
}

// What the line remembers at its last break opportunity, so that it can be cut back there.
struct TBreakPoint {
    int32_t Count = 0; // characters on the line; 0: no opportunity yet
    int32_t Bytes = 0; // bytes of Text taken
    TField* Footnote = nullptr;
    TField* Endnote = nullptr;
    uint8_t Overhang = 0;
    bool Hyphenated = false;
    // The running format and the metrics at that point.
    TCharFormat Fmt{};
    int32_t Ascent = 0, Descent = 0, FontAscent = 0;
    int16_t MaxRaise = 0, MaxLower = 0;
    int32_t BlankAscent = 0, BlankDescent = 0;
    int32_t PendingTab = -1; // pending tab alignment (see TLayoutRun)
    int32_t PendingKind = 0, PendingDist = 0;
    int32_t SymbolFont = -1, RestoreFont = -1;
    TField* LastFieldStart = nullptr;
};

struct TLayoutRun {
    TDoc* Doc = nullptr;
    TDocLayout* Layout = nullptr;
    TPar* Par = nullptr;
    bool ZoomPass = false; // re-measuring one line at the zoom: no breaking
    bool Draft = false;
    bool ExactSpacing = false;
    bool IsLabel = false;

    // Running format (size and kerning threshold scaled) and the measuring font.
    TCharFormat Fmt{};
    bool FontPending = true;
    bool FmtChanged = false; // since the last break opportunity
    bool Caps = false, SmallCaps = false, Unicode = false;
    uint32_t CodePage = 1252;
    int32_t Spacing = 0;    // layout units
    int32_t VertOffset = 0; // points
    int32_t CurAscent = 0, CurDescent = 0;
    TSharedFont* WidthFont = nullptr;
    const int32_t* Widths = nullptr;
    const TKerningPairs* Kern = nullptr;
    const uint8_t* Upper = nullptr; // upper-case bytes (the layout companion's table)
    // SYMBOL fields: the font of the next character and the font to return to.
    int32_t SymbolFont = -1, RestoreFont = -1;
    TField* LastFieldStart = nullptr;

    // Tabs.
    const TTabTable* Tabs = nullptr;    // effective stops
    const TTabTable* OwnTabs = nullptr; // the paragraph's own stops (null: none)
    // Pending centre, right or decimal tab: its character index on the line (-1: none), its
    // kind and the distance to its stop.
    int32_t PendingTab = -1;
    int32_t PendingKind = 0;
    int32_t PendingDist = 0;
    char16_t DecimalSeparator = 0;
    uint32_t DecimalLanguage = 0;
    // The locale's decimal separator (looked up once per language).
    char16_t DecimalSeparatorChar();

    // The line being measured.
    TLine* Line = nullptr;
    int32_t Bytes = 0; // bytes of Text taken so far
    bool Overflowed = false;
    int32_t BlankAscent = 0, BlankDescent = 0; // metrics of the last blank character
    bool HasBlankMetrics = false;
    TBreakPoint Break;
    TBreakPoint LineStart;

    // Hyphenation of the word at the overflow: 1-based points in its letters, the character
    // indexes (in the paragraph) of its optional hyphens, its span and whether the line is
    // being measured again with the points.
    std::vector<int32_t> HyphPoints;
    std::vector<int32_t> OptionalHyphens;
    int32_t HyphWordStart = 0;
    int32_t HyphWordEnd = 0;
    bool Rescanning = false;
    // The manual hyphenation dialog works on the line being measured.
    bool Manual = false;

    int32_t TwipsToUnits(int32_t Twips) const;
    int32_t UnitsToTwips(int32_t Units) const;
    int32_t VerticalUnits(int32_t Twips) const;
    void PrepareCaseTable();
    void SelectFont();
    void EnsureFont() {
        if (FontPending) SelectFont();
    }
    int32_t ByteWidth(uint8_t C) const;
    int32_t WideWidth(char16_t C) const;
    void LoadFormat(const TCharFormat& Unscaled);
    void ApplyFormatRecord(int Code, int32_t Value, TLine& Line);

    // Sets up the paragraph (tabs, spacing kind, label) for measuring its lines.
    void BeginParagraph(TPar& P);
    // Measures the line from its TextOffset; Remaining bytes are left in the paragraph.
    void Measure(TLine& L, int32_t Remaining);
    // Measures plain bytes P[i..Run) on the fast path; returns the index of the first byte
    // left to the general path (Run when none).
    int32_t MeasurePlainRun(const uint8_t* P, int32_t i, int32_t Run);
    void Finish(TLine& L);
    // Start x of a line (layout units).
    int32_t StartX(const TLine& L) const;

    // Hyphenation (Hyphenate.cpp): whether the line is to be measured again with the points
    // of the word at character OverflowChar (index in the paragraph).
    bool TryHyphenation(int32_t OverflowChar);
    // Whether a break is allowed after paragraph character Index while re-scanning.
    bool IsHyphenationPoint(int32_t Index) const;
    // Optional hyphens of the current word before paragraph character Index.
    int32_t OptionalHyphensBefore(int32_t Index) const;
    // Manual hyphenation: where the finished line breaks in the current word.
    void NoteManualBreak();
};

} // namespace mv
