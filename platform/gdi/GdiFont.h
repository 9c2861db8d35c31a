// Fonts of the drawing layer: a font request (face, height, weight, character set), the font
// object made from it with its metrics in logical units, the 8-bit code page the font reads
// its byte codes in, kerning pairs, raw font tables, the installed families and private font
// files. Faces are found through the system's font configuration; an 8-bit code is always
// taken through its Unicode character (symbol fonts through their symbol encoding).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"
#include "platform/gdi/FaceTraits.h"

namespace mv::platform {

// Character sets of fonts.
constexpr int32_t ANSI_CHARSET = 0;
constexpr int32_t DEFAULT_CHARSET = 1;
constexpr int32_t SYMBOL_CHARSET = 2;
constexpr int32_t MAC_CHARSET = 77;
constexpr int32_t SHIFTJIS_CHARSET = 128;
constexpr int32_t HANGEUL_CHARSET = 129;
constexpr int32_t JOHAB_CHARSET = 130;
constexpr int32_t GB2312_CHARSET = 134;
constexpr int32_t CHINESEBIG5_CHARSET = 136;
constexpr int32_t GREEK_CHARSET = 161;
constexpr int32_t TURKISH_CHARSET = 162;
constexpr int32_t VIETNAMESE_CHARSET = 163;
constexpr int32_t HEBREW_CHARSET = 177;
constexpr int32_t ARABIC_CHARSET = 178;
constexpr int32_t BALTIC_CHARSET = 186;
constexpr int32_t RUSSIAN_CHARSET = 204;
constexpr int32_t THAI_CHARSET = 222;
constexpr int32_t EASTEUROPE_CHARSET = 238;
constexpr int32_t OEM_CHARSET = 255;

// Pitch-and-family bits of text metrics and enumeration records.
constexpr uint8_t TMPF_FIXED_PITCH = 0x01;  // set for variable pitch (sic)
constexpr uint8_t TMPF_VECTOR = 0x02;
constexpr uint8_t TMPF_TRUETYPE = 0x04;
constexpr uint8_t FF_DONTCARE = 0x00;
constexpr uint8_t FF_ROMAN = 0x10;
constexpr uint8_t FF_SWISS = 0x20;
constexpr uint8_t FF_MODERN = 0x30;
constexpr uint8_t FF_SCRIPT = 0x40;
constexpr uint8_t FF_DECORATIVE = 0x50;

constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_BOLD = 700;
constexpr int LF_FACESIZE = 32;

// The code page in which a font of this character set reads its byte codes (DEFAULT_CHARSET:
// the program's ANSI code page; SYMBOL_CHARSET: 0, the font's own symbol encoding).
uint32_t FontCharsetCodePage(int32_t Charset);
// The character set whose fonts read byte codes in this code page (ANSI_CHARSET when none).
int32_t CodePageFontCharset(uint32_t CodePage);
// True for a symbol font (bullets, marks, arrows) whose codes are shown by the characters they
// stand for when the font itself is not installed: a font asked for by that name keeps it,
// so that the face standing in knows to show the symbols.
bool IsKnownSymbolFont(std::string_view FaceName);

// A request for a font. Height < 0: the em height in logical units; > 0: the cell height
// (ascent + descent); 0: a default height. Width 0: natural width, else the average character
// width wanted (the font is scaled horizontally).
struct TLogFont {
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t Weight = FW_NORMAL;
    uint8_t Italic = 0;
    uint8_t Underline = 0;
    uint8_t StrikeOut = 0;
    int32_t Charset = DEFAULT_CHARSET;
    std::string FaceName;  // UTF-8
};

// Metrics of a font in logical units.
struct TTextMetric {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = FW_NORMAL;
    int32_t tmOverhang = 0;
    uint8_t tmFirstChar = 32;
    uint8_t tmLastChar = 255;
    uint8_t tmDefaultChar = 31;
    uint8_t tmBreakChar = 32;
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = 0;
};

// One kerning pair of 8-bit codes; Amount in logical units.
struct TKerningPair {
    uint16_t First = 0;
    uint16_t Second = 0;
    int32_t Amount = 0;
};

// A created font. Immutable once made; metrics and widths are computed at creation.
class TGdiFont {
public:
    // Never fails: a face that is not installed is replaced by the system's best match.
    explicit TGdiFont(const TLogFont& Request);
    ~TGdiFont();
    TGdiFont(const TGdiFont&) = delete;
    TGdiFont& operator=(const TGdiFont&) = delete;

    const TLogFont& Request() const;
    const TTextMetric& Metrics() const;
    // The face the system actually used (the requested name when it named an installed face
    // or one of the standard faces served by a metric-compatible font).
    const std::string& TextFace() const;
    // The code page byte codes are read in; 0 for symbol fonts.
    uint32_t CodePage() const;
    bool IsSymbol() const;
    // Em height in logical units (after the cell-height conversion).
    double EmHeight() const;

    // Advance widths of byte codes First..Last in logical units (Widths must hold them all).
    bool GetCharWidths(uint32_t First, uint32_t Last, int32_t* Widths) const;
    // Advance width of a UTF-16 character (a character the font lacks measures as its
    // missing-glyph box). Rounded to logical units.
    int32_t WideCharWidth(char32_t Ch) const;
    // True when the font has a glyph for the character.
    bool HasGlyph(char32_t Ch) const;
    // Kerning pairs of the byte codes, sorted by first and then second code.
    std::vector<TKerningPair> GetKerningPairs() const;
    // A raw table of the font file ("cmap", "name", ...); Tag 0 means the whole file.
    // Empty when the font has no such table.
    std::vector<uint8_t> GetFontData(std::string_view Tag) const;
    // The codes up to 0xFFFF of the face's Unicode character map, whatever the table's format
    // or platform record (empty when the face has no Unicode map).
    std::vector<char16_t> UnicodeCharCodes() const;
    // Glyph index of a byte code and of a UTF-16 character (0 = missing glyph).
    uint32_t GlyphOfByte(uint8_t Code) const;
    uint32_t GlyphOfChar(char32_t Ch) const;

    struct TImpl;
    TImpl* Impl() const { return FImpl.get(); }

private:
    std::unique_ptr<TImpl> FImpl;
};

// The kerning pairs of byte codes from a raw "kern" table (version 0, horizontal format-0
// subtables), given the glyph of each byte code and the logical units per font unit.
std::vector<TKerningPair> KerningPairsFromTable(std::span<const uint8_t> Kern,
                                                const std::array<uint32_t, 256>& ByteGlyphs,
                                                double Scale);

// One record of the installed-family enumeration: a face once per character set it serves.
struct TFontEnumRecord {
    std::string FaceName;  // UTF-8
    int32_t Charset = ANSI_CHARSET;
    uint8_t PitchAndFamily = 0;  // TMPF_* bits | FF_* family
    bool Scalable = true;
};

// Installed faces, each face's records consecutive (ANSI first), faces in the order the
// system lists them. The standard faces "Arial", "Times New Roman", "Courier New" and
// "Symbol" are listed too when a metric-compatible font serves them.
std::vector<TFontEnumRecord> EnumFontFamilies();

// The traits the font list gives face Index of a font file, as the font engine reads them
// (the face is opened and kept); nothing when the engine cannot open it. The list reads
// most faces' traits from their tables instead (FaceTraits.h); this is the engine's answer
// those reads are held to.
std::optional<TFaceTraits> EngineFaceTraits(const std::string& File, int Index);

// Reads the installed families once on a worker thread while the program goes on starting,
// so that the first EnumFontFamilies finds their faces open (it waits for the worker while
// that still reads). The font configuration is set up before the worker starts, on the
// calling thread. The destructor waits for the worker.
class TFontFamilyPrefetch {
public:
    TFontFamilyPrefetch();
    ~TFontFamilyPrefetch();
    TFontFamilyPrefetch(const TFontFamilyPrefetch&) = delete;
    TFontFamilyPrefetch& operator=(const TFontFamilyPrefetch&) = delete;

private:
    struct TWorker;
    std::unique_ptr<TWorker> FWorker;
};

// Whether the installed face of that family name has a glyph for the character; a standard
// face name that no installed family carries asks the font serving it. False for a name no
// installed face has.
bool FaceCoversChar(std::string_view FaceName, char32_t Ch);
// The names of the installed families with a glyph for the character, each once, in name
// order without regard to case; the standard face names are listed where their serving font
// has the glyph.
std::vector<std::string> FacesCoveringChar(char32_t Ch);

// Font files (TrueType and OpenType) the system knows, including private ones.
std::vector<std::string> EnumFontFiles();

// One installed TrueType or OpenType file of normal width: its family name, its style (1 bold,
// 2 italic, 3 both) and its path.
struct TInstalledFontFile {
    std::string Family;
    int32_t Style = 0;
    std::string File;
};
// Every such file the system knows, sorted by family (case ignored), style and path.
std::vector<TInstalledFontFile> ListInstalledFontFiles();

// Private font files, visible to this process only. AddFontResource returns false when the
// file is not a usable font.
bool AddFontResource(const std::string& FileName);
bool RemoveFontResource(const std::string& FileName);
// Whether fonts were installed or removed in the system's font folders (or its font
// configuration changed) since the last call; the drawing layer then lists them anew. A change
// is reported once.
bool SystemFontsChanged();

}  // namespace mv::platform
