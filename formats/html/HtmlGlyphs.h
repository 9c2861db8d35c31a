// Characters of symbol fonts on HTML pages: each distinct character (in one font, size,
// weight, slant and colour) is drawn once into a small PNG file beside the page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Formats.h"

namespace mv {

// Draws one character of a format as PNG bytes; false when it cannot be drawn.
using THtmlGlyphPainter =
    std::function<bool(const TCharFormat& Format, char16_t Code, std::vector<uint8_t>& Png)>;

// The painter of the font manager's fonts: a white bitmap the size of the character's extent
// (size at least 1 point), the character at the origin in its colour (black when automatic),
// reduced to the smallest palette.
bool PaintHtmlGlyph(const TCharFormat& Format, char16_t Code, std::vector<uint8_t>& Png);

// The glyph files of one page.
class THtmlGlyphs {
public:
    std::string Folder; // where the files go, with a slash
    THtmlGlyphPainter Painter = PaintHtmlGlyph;

    // The file name (without folder) of the glyph of Code in Format: a glyph drawn before in
    // the same font, size, bold, italic and colour is reused, else a new file "symbol<n>.png"
    // that did not exist is written. False when it could not be drawn; throws
    // std::runtime_error when the file could not be written.
    bool HtmlSymbolGlyph(const TCharFormat& Format, char16_t Code, std::string& Name);
    int32_t Count() const { return int32_t(Entries.size()); }

private:
    struct TSymbolGlyph {
        int32_t Font, Size, Bold, Italic, Color;
        char16_t Code;
        std::string Name;
    };
    std::vector<TSymbolGlyph> Entries;
    int64_t Counter = 0;
};

} // namespace mv
