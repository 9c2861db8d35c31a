#include "platform/gdi/GdiFont.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>
#include <thread>
#include <tuple>

#include "platform/base/Encoding.h"
#include "platform/base/Sanitized.h"
#include "platform/gdi/FaceTraits.h"
#include "platform/gdi/GdiPrivate.h"

namespace mv::platform {

// ---- Character sets ------------------------------------------------------------------------

namespace {

struct TCharsetCodePage {
    int32_t Charset;
    uint32_t CodePage;
};
constexpr TCharsetCodePage CharsetCodePages[] = {
    {ANSI_CHARSET, 1252},      {MAC_CHARSET, 10000},         {SHIFTJIS_CHARSET, 932},
    {HANGEUL_CHARSET, 949},    {JOHAB_CHARSET, 1361},        {GB2312_CHARSET, 936},
    {CHINESEBIG5_CHARSET, 950}, {GREEK_CHARSET, 1253},       {TURKISH_CHARSET, 1254},
    {VIETNAMESE_CHARSET, 1258}, {HEBREW_CHARSET, 1255},      {ARABIC_CHARSET, 1256},
    {BALTIC_CHARSET, 1257},    {RUSSIAN_CHARSET, 1251},      {THAI_CHARSET, 874},
    {EASTEUROPE_CHARSET, 1250}, {OEM_CHARSET, 437},
};

// Characters a face must have to serve a character set in the family enumeration.
struct TCharsetSample {
    int32_t Charset;
    char32_t Chars[3];
};
constexpr TCharsetSample CharsetSamples[] = {
    {ANSI_CHARSET, {0x41, 0x61, 0xE9}},
    {EASTEUROPE_CHARSET, {0x010C, 0x0150, 0x0155}},
    {RUSSIAN_CHARSET, {0x0410, 0x044F, 0x0451}},
    {GREEK_CHARSET, {0x0391, 0x03C9, 0x0386}},
    {TURKISH_CHARSET, {0x011E, 0x0130, 0x015F}},
    {HEBREW_CHARSET, {0x05D0, 0x05EA, 0x05B0}},
    {ARABIC_CHARSET, {0x0627, 0x0644, 0x060C}},
    {BALTIC_CHARSET, {0x0100, 0x0116, 0x0172}},
    {VIETNAMESE_CHARSET, {0x01A0, 0x01AF, 0x20AB}},
    {THAI_CHARSET, {0x0E01, 0x0E2F, 0x0E3F}},
    {SHIFTJIS_CHARSET, {0x3042, 0x30A2, 0x4E00}},
    {HANGEUL_CHARSET, {0xAC00, 0xD55C, 0x3131}},
    {GB2312_CHARSET, {0x4E00, 0x6C49, 0x4E2D}},
    {CHINESEBIG5_CHARSET, {0x4E00, 0x6F22, 0x4E2D}},
};

// Standard faces documents name, served by metric-compatible fonts when those are installed.
struct TStandardFace {
    const char* Name;
    const char* Targets[4];
};
constexpr TStandardFace StandardFaces[] = {
    {"Arial", {"Liberation Sans", "Arimo", "Nimbus Sans", "Nimbus Sans L"}},
    {"Times New Roman", {"Liberation Serif", "Tinos", "Nimbus Roman", "Nimbus Roman No9 L"}},
    {"Courier New", {"Liberation Mono", "Cousine", "Nimbus Mono PS", "Nimbus Mono L"}},
    {"Symbol", {"Standard Symbols PS", "Standard Symbols L", nullptr, nullptr}},
};

// Symbol fonts documents use for bullets, check marks and arrows, by the characters their codes
// stand for, so that such text still shows its symbols where the font is not installed (a
// face of the system that has the character draws it). Codes without a listed character keep
// their own.
struct TSymbolFontChars {
    const char* Name;
    std::array<char32_t, 256> Chars;
};

std::array<char32_t, 256> MakeWingdingsChars() {
    std::array<char32_t, 256> c{};
    const std::pair<uint8_t, char32_t> known[] = {
        {0x21, 0x270F}, {0x22, 0x2702}, {0x23, 0x2701}, {0x28, 0x260E}, {0x29, 0x2706},
        {0x2A, 0x2709}, {0x36, 0x231B}, {0x37, 0x2328}, {0x3E, 0x2707}, {0x3F, 0x270D},
        {0x41, 0x270C}, {0x45, 0x261C}, {0x46, 0x261E}, {0x47, 0x261D}, {0x48, 0x261F},
        {0x49, 0x270B}, {0x4A, 0x263A}, {0x4C, 0x2639}, {0x4E, 0x2620}, {0x4F, 0x2690},
        {0x51, 0x2708}, {0x52, 0x263C}, {0x54, 0x2744}, {0x56, 0x271E}, {0x58, 0x2720},
        {0x59, 0x2721}, {0x5A, 0x262A}, {0x5B, 0x262F}, {0x5D, 0x2638}, {0x6C, 0x25CF},
        {0x6D, 0x274D}, {0x6E, 0x25A0}, {0x6F, 0x25A1}, {0x71, 0x2751}, {0x72, 0x2752},
        {0x73, 0x2B27}, {0x74, 0x29EB}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x77, 0x2B25},
        {0x78, 0x2327}, {0x7A, 0x2318}, {0x7B, 0x2740}, {0x7C, 0x273F}, {0x7D, 0x275D},
        {0x7E, 0x275E}, {0x9E, 0x00B7}, {0x9F, 0x2022}, {0xA0, 0x25AA}, {0xA1, 0x25CB},
        {0xA2, 0x2B55}, {0xA4, 0x25C9}, {0xA5, 0x25CE}, {0xA7, 0x25AA}, {0xA8, 0x25FB},
        {0xAA, 0x2726}, {0xAB, 0x2605}, {0xAC, 0x2736}, {0xAD, 0x2734}, {0xAE, 0x2739},
        {0xAF, 0x2735}, {0xB1, 0x2316}, {0xB2, 0x27E1}, {0xB3, 0x2311}, {0xB5, 0x272A},
        {0xB6, 0x2730}, {0xD5, 0x232B}, {0xD6, 0x2326}, {0xD8, 0x27A2}, {0xDC, 0x27B2},
        {0xE8, 0x2794}, {0xEF, 0x21E6}, {0xF0, 0x21E8}, {0xF1, 0x21E7}, {0xF2, 0x21E9},
        {0xF3, 0x2B04}, {0xF4, 0x21F3}, {0xF5, 0x2B00}, {0xF6, 0x2B01}, {0xF7, 0x2B03},
        {0xF8, 0x2B02}, {0xF9, 0x25AD}, {0xFA, 0x25AB}, {0xFB, 0x2717}, {0xFC, 0x2713},
        {0xFD, 0x2612}, {0xFE, 0x2611},
    };
    for (const auto& k : known) c[k.first] = k.second;
    // Circled digits 0-10, then their negative forms.
    c[0x80] = 0x24EA;
    for (int d = 1; d <= 10; ++d) c[size_t(0x80 + d)] = char32_t(0x2460 + d - 1);
    c[0x8B] = 0x24FF;
    for (int d = 1; d <= 10; ++d) c[size_t(0x8B + d)] = char32_t(0x2776 + d - 1);
    return c;
}

const TSymbolFontChars* FindSymbolFontChars(std::string_view Name) {
    static const TSymbolFontChars Fonts[] = {{"Wingdings", MakeWingdingsChars()}};
    for (const auto& f : Fonts)
        if (Name.size() == std::strlen(f.Name) && strncasecmp(Name.data(), f.Name, Name.size()) == 0)
            return &f;
    return nullptr;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const TStandardFace* FindStandardFace(std::string_view Name) {
    for (const auto& s : StandardFaces)
        if (SameText(Name, s.Name)) return &s;
    return nullptr;
}

bool IsTargetOf(const TStandardFace& s, std::string_view Family) {
    for (const char* t : s.Targets)
        if (t && SameText(Family, t)) return true;
    return false;
}

}  // namespace

uint32_t FontCharsetCodePage(int32_t Charset) {
    if (Charset == DEFAULT_CHARSET) return AnsiCodePage();
    if (Charset == SYMBOL_CHARSET) return 0;
    for (const auto& e : CharsetCodePages)
        if (e.Charset == Charset) return e.CodePage;
    return AnsiCodePage();
}

bool IsKnownSymbolFont(std::string_view FaceName) { return FindSymbolFontChars(FaceName); }

int32_t CodePageFontCharset(uint32_t CodePage) {
    for (const auto& e : CharsetCodePages)
        if (e.CodePage == CodePage) return e.Charset;
    return ANSI_CHARSET;
}

// ---- Font system: fontconfig set-up, opened faces, private files ---------------------------

struct TFaceEntry {
    FT_Face Face = nullptr;
    std::string Family;
    bool Symbol = false;        // no letters, or a symbol-encoded character map
    bool HasSymbolMap = false;  // a Windows symbol or an Adobe custom character map
    std::array<uint32_t, 256> SymbolGlyphs{};
    // The character each symbol glyph stands for, from the face's Unicode map where it has
    // one (F000 + the code otherwise): the text printed documents give for the symbols.
    std::array<char32_t, 256> SymbolChars{};
    int32_t WinAscent = 0, WinDescent = 0, LineGap = 0, HheaAscent = 0, HheaDescent = 0;
    int32_t AvgWidth = 0, MaxAdvance = 0, Weight = 400;
    bool FixedPitch = false;
    uint8_t Family4 = FF_SWISS;
    // Underline and strike-out strokes in font units: top edges above the baseline, sizes;
    // a size of 0 where the font gives none.
    int32_t UnderlineTop = 0, UnderlineSize = 0, StrikeoutTop = 0, StrikeoutSize = 0;
};

namespace {

struct TFontSystem {
    std::mutex Lock;
    FT_Library Library = nullptr;
    std::map<std::pair<std::string, int>, std::unique_ptr<TFaceEntry>> Faces;
    // The traits of faces read from their tables, for the font list (it is read again when
    // the fonts change).
    std::map<std::pair<std::string, int>, TFaceTraits> TableTraits;
    std::map<uint32_t, std::array<char16_t, 256>> CodePageChars;
    std::vector<std::string> PrivateFiles;
    // The face that stands in for a character other faces lack, by character, bold and
    // italic (null: no installed face has it). Cleared when the private fonts change.
    std::map<std::tuple<char32_t, bool, bool>, TFaceEntry*> Fallbacks;
    // The faces found so far for bold and italic, asked first (a search is slow, and a
    // text's characters mostly come from one script).
    std::map<std::pair<bool, bool>, std::vector<TFaceEntry*>> FallbacksFound;
    // The drawing faces, by face and synthesised styles (SharedCairoFace): each holds one
    // reference for the run of the program.
    std::map<std::pair<const TFaceEntry*, unsigned>, cairo_font_face_t*> CairoFaces;
    // What fontconfig matched for a family name, weight and slant: a font made again (a
    // document that uses more fonts in turn than the program's font cache holds makes one at
    // nearly every change of font) is not matched again. Cleared when the private fonts
    // change.
    struct TMatch {
        std::string File, Family;
        int Index = 0, Weight = FC_WEIGHT_REGULAR, Slant = FC_SLANT_ROMAN;
    };
    std::map<std::tuple<std::string, int, bool>, TMatch> Matches;

    TFontSystem() {
        LoadConfig();
        FT_Init_FreeType(&Library);
    }

    void LoadConfig() {
        // Outline fonts in the sfnt container only: their tables can be read and their
        // metrics agree between screen and print. Type 1 copies of the same faces are hidden.
        static const char* conf =
            "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
            "<selectfont><rejectfont><pattern><patelt name=\"fontformat\"><string>Type 1"
            "</string></patelt></pattern></rejectfont></selectfont></fontconfig>";
        // The rule joins the configuration files before the font list is built, so that the
        // list is built once; the configuration then becomes the current one (which keeps its
        // own reference).
        FcConfig* Config = FcInitLoadConfig();
        if (Config) {
            FcConfigParseAndLoadFromMemory(Config, reinterpret_cast<const FcChar8*>(conf), FcFalse);
            FcConfigSetCurrent(Config);
            FcConfigDestroy(Config);
        } else {
            FcInit();
        }
    }
};

TFontSystem& System() {
    static TFontSystem* s = new TFontSystem();  // lives to the end: cairo faces refer to it
    return *s;
}

int32_t RoundI(double v) { return static_cast<int32_t>(std::lround(v)); }

const std::array<char16_t, 256>& CodePageChars(TFontSystem& sys, uint32_t CodePage) {
    auto it = sys.CodePageChars.find(CodePage);
    if (it != sys.CodePageChars.end()) return it->second;
    std::array<char16_t, 256> chars{};
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        WideString w = MultiByteToWide(CodePage, std::string_view(&c, 1));
        chars[b] = w.size() == 1 ? w[0] : 0;
    }
    return sys.CodePageChars.emplace(CodePage, chars).first->second;
}

// The drawing face of an installed face with the styles Cairo synthesises: one for the run of
// the program, shared by every font made of that face, so that a printed document embeds each
// face's glyphs once however often its fonts are made again (a cache of fonts that misses
// would otherwise give every new font a face, and the PDF a subset, of its own). A new
// reference for the caller. The caller holds sys.Lock.
cairo_font_face_t* SharedCairoFace(TFontSystem& sys, const TFaceEntry* e, unsigned synth) {
    cairo_font_face_t*& slot = sys.CairoFaces[{e, synth}];
    if (!slot) {
        slot = cairo_ft_font_face_create_for_ft_face(e->Face, FT_LOAD_NO_HINTING);
        if (synth) cairo_ft_font_face_set_synthesize(slot, synth);
    }
    return cairo_font_face_reference(slot);
}

TFaceEntry* OpenFace(TFontSystem& sys, const std::string& File, int Index,
                     const std::string& Family) {
    auto key = std::make_pair(File, Index);
    auto it = sys.Faces.find(key);
    if (it != sys.Faces.end()) return it->second.get();
    FT_Face face = nullptr;
    if (FT_New_Face(sys.Library, File.c_str(), Index, &face) != 0) return nullptr;
    auto e = std::make_unique<TFaceEntry>();
    e->Face = face;
    e->Family = Family;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    const uint32_t glyphA = FT_Get_Char_Index(face, 'a');
    bool hasLetters = glyphA && FT_Get_Char_Index(face, 'z');
    // Symbol faces that put their symbols at the Latin codes (alpha at 'a') give themselves
    // away by their glyph names.
    if (hasLetters && FT_HAS_GLYPH_NAMES(face)) {
        char name[64] = "";
        if (FT_Get_Glyph_Name(face, glyphA, name, sizeof name) == 0 && name[0]) {
            const std::string_view n(name);
            if (n != "a" && n.rfind("a.", 0) != 0 && n.rfind("a_", 0) != 0) hasLetters = false;
        }
    }
    // Symbol-encoded map: byte codes (or F000 + byte) address the glyphs directly.
    for (int m = 0; m < face->num_charmaps; ++m) {
        FT_CharMap cm = face->charmaps[m];
        if (cm->encoding != FT_ENCODING_MS_SYMBOL && cm->encoding != FT_ENCODING_ADOBE_CUSTOM)
            continue;
        FT_Set_Charmap(face, cm);
        for (int b = 0; b < 256; ++b) {
            uint32_t g = FT_Get_Char_Index(face, b);
            if (!g && cm->encoding == FT_ENCODING_MS_SYMBOL) g = FT_Get_Char_Index(face, 0xF000 + b);
            e->SymbolGlyphs[b] = g;
        }
        e->HasSymbolMap = true;
        break;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    e->Symbol = !hasLetters;
    if (e->Symbol) {
        for (int b = 0; b < 256; ++b) {
            if (e->SymbolGlyphs[b]) continue;
            uint32_t g = FT_Get_Char_Index(face, 0xF000 + b);
            if (!g) g = FT_Get_Char_Index(face, b);
            e->SymbolGlyphs[b] = g;
        }
        std::map<uint32_t, char32_t> charOfGlyph;
        if (face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE) {
            FT_UInt g = 0;
            for (FT_ULong ch = FT_Get_First_Char(face, &g); g != 0;
                 ch = FT_Get_Next_Char(face, ch, &g))
                if (ch < 0xE000 || ch > 0xF8FF) charOfGlyph.emplace(g, char32_t(ch));
        }
        for (int b = 0; b < 256; ++b) {
            const auto it = charOfGlyph.find(e->SymbolGlyphs[b]);
            e->SymbolChars[b] =
                e->SymbolGlyphs[b] && it != charOfGlyph.end() ? it->second : char32_t(0xF000 + b);
        }
    }
    const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    e->HheaAscent = hhea ? hhea->Ascender : face->ascender;
    e->HheaDescent = hhea ? hhea->Descender : face->descender;
    e->LineGap = hhea ? hhea->Line_Gap : 0;
    e->MaxAdvance = hhea ? hhea->advance_Width_Max : face->max_advance_width;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        e->WinAscent = os2->usWinAscent;
        e->WinDescent = os2->usWinDescent;
        e->AvgWidth = os2->xAvgCharWidth;
        e->Weight = os2->usWeightClass;
    } else {
        e->WinAscent = face->bbox.yMax;
        e->WinDescent = -face->bbox.yMin;
    }
    if (e->WinAscent + e->WinDescent <= 0) {
        e->WinAscent = face->units_per_EM * 4 / 5;
        e->WinDescent = face->units_per_EM / 5;
    }
    if (e->AvgWidth <= 0) {
        FT_Fixed adv = 0;
        uint32_t g = FT_Get_Char_Index(face, 'x');
        if (g && FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &adv) == 0) e->AvgWidth = int32_t(adv);
        else e->AvgWidth = face->units_per_EM / 2;
    }
    e->FixedPitch = FT_IS_FIXED_WIDTH(face);
    if (face->underline_thickness > 0) {
        e->UnderlineSize = face->underline_thickness;
        e->UnderlineTop = face->underline_position + face->underline_thickness / 2;
    }
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        e->StrikeoutSize = os2->yStrikeoutSize;
        e->StrikeoutTop = os2->yStrikeoutPosition;
    }
    const bool hasOs2 = os2 && os2->version != 0xFFFF;
    e->Family4 = FamilyFromTraits(e->Symbol, e->FixedPitch, hasOs2,
                                  hasOs2 ? os2->sFamilyClass : int16_t(0),
                                  hasOs2 ? os2->panose[0] : uint8_t(0),
                                  hasOs2 ? os2->panose[1] : uint8_t(0));
    TFaceEntry* raw = e.get();
    sys.Faces.emplace(key, std::move(e));
    return raw;
}

TFaceTraits TraitsOf(const TFaceEntry& e) { return {e.Symbol, e.FixedPitch, e.Family4}; }

std::string PatternFamily(FcPattern* p) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, 0, &s) == FcResultMatch && s)
        return reinterpret_cast<const char*>(s);
    return {};
}

// The installed face fontconfig picks for a character, near the weight and slant asked for;
// null when no face (symbol faces aside) has a glyph for it. The font system is locked.
TFaceEntry* FallbackFace(TFontSystem& sys, char32_t Ch, bool Bold, bool Italic) {
    const auto key = std::make_tuple(Ch, Bold, Italic);
    if (auto it = sys.Fallbacks.find(key); it != sys.Fallbacks.end()) return it->second;
    std::vector<TFaceEntry*>& found = sys.FallbacksFound[std::make_pair(Bold, Italic)];
    for (TFaceEntry* f : found)
        if (FT_Get_Char_Index(f->Face, Ch) != 0) return sys.Fallbacks.emplace(key, f).first->second;
    FcPattern* pat = FcPatternCreate();
    FcCharSet* want = FcCharSetCreate();
    FcCharSetAddChar(want, Ch);
    FcPatternAddCharSet(pat, FC_CHARSET, want);
    FcCharSetDestroy(want);
    FcPatternAddInteger(pat, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    // The faces in the order fontconfig prefers them for the pattern: the first text face
    // with a glyph for the character.
    FcResult res = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pat, FcTrue, nullptr, &res);
    TFaceEntry* e = nullptr;
    for (int i = 0; set && i < set->nfont && !e; ++i) {
        FcPattern* match = FcFontRenderPrepare(nullptr, pat, set->fonts[i]);
        if (!match) continue;
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetHasChar(has, Ch) &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            e = OpenFace(sys, reinterpret_cast<const char*>(file), index, PatternFamily(match));
            if (e && (e->Symbol || FT_Get_Char_Index(e->Face, Ch) == 0)) e = nullptr;
        }
        FcPatternDestroy(match);
    }
    if (set) FcFontSetDestroy(set);
    FcPatternDestroy(pat);
    if (e) found.push_back(e);
    sys.Fallbacks.emplace(key, e);
    return e;
}

}  // namespace

// ---- TGdiFont ------------------------------------------------------------------------------

FT_FaceRec_* FaceOfEntry(const TFaceEntry* Entry) {
    return Entry ? Entry->Face : nullptr;
}

TGdiFont::TImpl::~TImpl() {
    if (CairoFace) cairo_font_face_destroy(CairoFace);
    for (auto& [entry, face] : FallbackFaces)
        cairo_font_face_destroy(face);
}

char32_t TGdiFont::TImpl::Shown(char32_t Ch) const {
    if (!SymbolChars) return Ch;
    const char32_t code = Ch >= 0xF020 && Ch <= 0xF0FF ? Ch - 0xF000 : Ch;
    if (code < 0x20 || code > 0xFF) return Ch;
    const char32_t shown = (*SymbolChars)[code];
    return shown ? shown : code;
}

bool TGdiFont::TImpl::Fallback(char32_t Ch, TFallbackGlyph& Out) const {
    Ch = Shown(Ch);
    // Control codes, lone surrogates and private-use codes (whose glyphs mean something only
    // in their own font) have no stand-in.
    if (!Face || Ch < 0x20 || (Ch >= 0xD800 && Ch < 0xF900) || (Ch >= 0xF0000 && Ch <= 0x10FFFF))
        return false;
    TFontSystem& sys = System();
    std::lock_guard<std::mutex> guard(sys.Lock);
    const TFaceEntry* e = FallbackFace(sys, Ch, Request.Weight >= 600, Request.Italic);
    if (!e || e == Face) return false;
    Out.Glyph = FT_Get_Char_Index(e->Face, Ch);
    FT_Fixed adv = 0;
    const double upem = e->Face->units_per_EM > 0 ? e->Face->units_per_EM : 1000;
    if (FT_Get_Advance(e->Face, Out.Glyph, FT_LOAD_NO_SCALE, &adv) == 0)
        Out.Advance = double(adv) * Em / upem * XScale;
    auto it = std::find_if(FallbackFaces.begin(), FallbackFaces.end(),
                           [&](const auto& p) { return p.first == e; });
    if (it == FallbackFaces.end()) {
        FallbackFaces.emplace_back(e, SharedCairoFace(sys, e, 0));
        it = std::prev(FallbackFaces.end());
    }
    Out.Face = it->second;
    Out.FtFace = e->Face;
    return true;
}

double TGdiFont::TImpl::Advance(uint32_t Glyph) const {
    FT_Fixed adv = 0;
    if (!Face || FT_Get_Advance(Face->Face, Glyph, FT_LOAD_NO_SCALE, &adv) != 0) return 0;
    return double(adv) * UnitScale * XScale;
}

TGdiFont::TGdiFont(const TLogFont& Request) : FImpl(std::make_unique<TImpl>()) {
    TImpl& f = *FImpl;
    f.Request = Request;
    TFontSystem& sys = System();
    std::lock_guard<std::mutex> guard(sys.Lock);

    // Find the face.
    const std::string& face = Request.FaceName;
    const int weight = Request.Weight <= 0 ? FW_NORMAL : std::clamp(Request.Weight, 1, 1000);
    const auto key = std::make_tuple(face, weight, Request.Italic != 0);
    auto known = sys.Matches.find(key);
    if (known == sys.Matches.end()) {
        TFontSystem::TMatch m;
        FcPattern* pat = FcPatternCreate();
        if (!face.empty())
            FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
        FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pat, FC_SLANT, Request.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pat, &res);
        FcPatternDestroy(pat);
        if (match) {
            FcChar8* s = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch && s)
                m.File = reinterpret_cast<const char*>(s);
            FcPatternGetInteger(match, FC_INDEX, 0, &m.Index);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &m.Weight);
            FcPatternGetInteger(match, FC_SLANT, 0, &m.Slant);
            m.Family = PatternFamily(match);
            FcPatternDestroy(match);
        }
        known = sys.Matches.emplace(key, std::move(m)).first;
    }
    const std::string file = known->second.File, family = known->second.Family;
    const int index = known->second.Index, matchWeight = known->second.Weight,
              matchSlant = known->second.Slant;
    f.Face = file.empty() ? nullptr : OpenFace(sys, file, index, family);

    // The face the request gets: a standard face served by its metric-compatible font keeps
    // its own name.
    f.TextFace = family;
    if (const TStandardFace* sf = FindStandardFace(face); sf && IsTargetOf(*sf, family))
        f.TextFace = sf->Name;
    else if (!face.empty() && SameText(face, family))
        f.TextFace = face;
    if (f.TextFace.size() >= LF_FACESIZE) f.TextFace.resize(LF_FACESIZE - 1);

    TTextMetric& tm = f.Metrics;
    if (!f.Face) {
        // No font at all on the system: plain box metrics so that layout still works.
        f.Em = Request.Height < 0 ? -double(Request.Height)
                                  : Request.Height > 0 ? Request.Height * 0.85 : 16;
        tm.tmAscent = RoundI(f.Em * 0.8);
        tm.tmDescent = RoundI(f.Em * 0.2);
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        tm.tmAveCharWidth = tm.tmMaxCharWidth = RoundI(f.Em / 2);
        f.Widths.fill(tm.tmAveCharWidth);
        f.CodePage = FontCharsetCodePage(Request.Charset);
        if (f.CodePage == 0) f.CodePage = 1252;
        tm.tmCharSet = uint8_t(Request.Charset);
        f.UnderlineSize = f.StrikeoutSize = f.Em / 14;
        f.UnderlineY = f.Em / 10;
        f.StrikeoutY = -f.Em / 3;
        return;
    }
    const TFaceEntry& e = *f.Face;
    const double upem = e.Face->units_per_EM > 0 ? e.Face->units_per_EM : 1000;
    const double cell = e.WinAscent + e.WinDescent;
    if (Request.Height < 0) f.Em = -double(Request.Height);
    else if (Request.Height > 0) f.Em = Request.Height * upem / cell;
    else f.Em = 16;
    f.UnitScale = f.Em / upem;

    tm.tmAscent = RoundI(e.WinAscent * f.UnitScale);
    tm.tmDescent = RoundI(e.WinDescent * f.UnitScale);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - RoundI(f.Em));
    const double extra = e.LineGap - (cell - (e.HheaAscent - e.HheaDescent));
    tm.tmExternalLeading = std::max(0, RoundI(extra * f.UnitScale));
    const double naturalAvg = e.AvgWidth * f.UnitScale;
    if (Request.Width > 0 && naturalAvg > 0) f.XScale = Request.Width / naturalAvg;
    tm.tmAveCharWidth = std::max(1, RoundI(naturalAvg * f.XScale));
    tm.tmMaxCharWidth = std::max(1, RoundI(e.MaxAdvance * f.UnitScale * f.XScale));
    tm.tmWeight = weight;
    tm.tmItalic = Request.Italic ? 1 : 0;
    tm.tmUnderlined = Request.Underline ? 1 : 0;
    tm.tmStruckOut = Request.StrikeOut ? 1 : 0;
    // Fonts without the strokes' measures get a stroke of a fourteenth of the em, the
    // underline a little below the baseline and the strike-out at half the x-height.
    const double stroke = upem / 14;
    f.UnderlineSize = (e.UnderlineSize > 0 ? e.UnderlineSize : stroke) * f.UnitScale;
    f.UnderlineY = -(e.UnderlineSize > 0 ? e.UnderlineTop : -upem / 10) * f.UnitScale;
    f.StrikeoutSize = (e.StrikeoutSize > 0 ? e.StrikeoutSize : stroke) * f.UnitScale;
    f.StrikeoutY = -(e.StrikeoutSize > 0 ? e.StrikeoutTop : upem / 4 + stroke / 2) * f.UnitScale;
    tm.tmPitchAndFamily = uint8_t(TMPF_VECTOR | TMPF_TRUETYPE | (e.FixedPitch ? 0 : TMPF_FIXED_PITCH) |
                                  e.Family4);

    // Byte codes: through the symbol encoding for symbol faces, else through the code page
    // of the requested character set.
    f.Symbol = e.Symbol;
    if (f.Symbol) {
        f.CodePage = 0;
        f.ByteGlyphs = e.SymbolGlyphs;
        f.ByteChars = e.SymbolChars;
        tm.tmCharSet = SYMBOL_CHARSET;
    } else {
        f.CodePage = FontCharsetCodePage(Request.Charset);
        if (f.CodePage == 0) f.CodePage = 1252;  // symbol charset asked of a text face
        // A symbol font that is not installed shows its codes' symbols, not the letters of
        // the same codes in the face standing in.
        if (const TSymbolFontChars* sc = FindSymbolFontChars(face); sc && !SameText(face, family))
            f.SymbolChars = &sc->Chars;
        std::array<char16_t, 256> chars = CodePageChars(sys, f.CodePage);
        if (f.SymbolChars)
            for (int b = 0x20; b < 256; ++b)
                if (const char32_t s = (*f.SymbolChars)[size_t(b)]; s && s < 0x10000)
                    chars[size_t(b)] = char16_t(s);
        for (int b = 0; b < 256; ++b) {
            f.ByteGlyphs[b] = chars[b] ? FT_Get_Char_Index(e.Face, chars[b]) : 0;
            f.ByteChars[b] = chars[b];
        }
        // The text's own characters decide what is drawn: a byte whose character the face
        // lacks (Cyrillic bytes in a Latin face standing in for a face that is not
        // installed) is drawn by a face the system has for it, not as the missing-glyph box.
        for (int b = 0; b < 256; ++b) {
            const char32_t ch = chars[b];
            if (f.ByteGlyphs[b] || ch < 0x20 || (ch >= 0x7F && ch < 0xA0) ||
                (ch >= 0xD800 && ch < 0xF900))
                continue;
            const TFaceEntry* fe = FallbackFace(sys, ch, weight >= 600, Request.Italic);
            if (!fe || fe == f.Face) continue;
            TImpl::TFallbackGlyph& fb = f.ByteFallbacks[size_t(b)];
            fb.Glyph = FT_Get_Char_Index(fe->Face, ch);
            FT_Fixed adv = 0;
            const double feUpem = fe->Face->units_per_EM > 0 ? fe->Face->units_per_EM : 1000;
            if (FT_Get_Advance(fe->Face, fb.Glyph, FT_LOAD_NO_SCALE, &adv) == 0)
                fb.Advance = double(adv) * f.Em / feUpem * f.XScale;
            auto it = std::find_if(f.FallbackFaces.begin(), f.FallbackFaces.end(),
                                   [&](const auto& p) { return p.first == fe; });
            if (it == f.FallbackFaces.end()) {
                f.FallbackFaces.emplace_back(fe, SharedCairoFace(sys, fe, 0));
                it = std::prev(f.FallbackFaces.end());
            }
            fb.Face = it->second;
            fb.FtFace = fe->Face;
        }
        tm.tmCharSet = uint8_t(Request.Charset == DEFAULT_CHARSET ? CodePageFontCharset(f.CodePage)
                                                                  : Request.Charset);
    }
    int first = -1, last = -1;
    for (int b = 0; b < 256; ++b) {
        f.ByteAdvances[b] = f.ByteFallbacks[size_t(b)].Face ? f.ByteFallbacks[size_t(b)].Advance
                                                            : f.Advance(f.ByteGlyphs[b]);
        f.Widths[b] = RoundI(f.ByteAdvances[b]);
        if (f.ByteGlyphs[b]) {
            if (first < 0) first = b;
            last = b;
        }
    }
    if (first >= 0) {
        tm.tmFirstChar = uint8_t(first);
        tm.tmLastChar = uint8_t(last);
    }

    // Drawing face; bold and italic are synthesised when the family lacks them.
    unsigned synth = 0;
    if (weight >= 600 && FcWeightToOpenType(matchWeight) < 600) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (Request.Italic && matchSlant == FC_SLANT_ROMAN) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    f.CairoFace = SharedCairoFace(sys, &e, synth);
}

TGdiFont::~TGdiFont() = default;

const TLogFont& TGdiFont::Request() const { return FImpl->Request; }
const TTextMetric& TGdiFont::Metrics() const { return FImpl->Metrics; }
const std::string& TGdiFont::TextFace() const { return FImpl->TextFace; }
uint32_t TGdiFont::CodePage() const { return FImpl->CodePage; }
bool TGdiFont::IsSymbol() const { return FImpl->Symbol; }
double TGdiFont::EmHeight() const { return FImpl->Em; }

bool TGdiFont::GetCharWidths(uint32_t First, uint32_t Last, int32_t* Widths) const {
    if (First > Last || Last > 255 || !Widths) return false;
    for (uint32_t c = First; c <= Last; ++c) *Widths++ = FImpl->Widths[c];
    return true;
}

uint32_t TGdiFont::GlyphOfByte(uint8_t Code) const { return FImpl->ByteGlyphs[Code]; }

uint32_t TGdiFont::GlyphOfChar(char32_t Ch) const {
    if (!FImpl->Face) return 0;
    std::lock_guard<std::mutex> guard(System().Lock);
    Ch = FImpl->Shown(Ch);
    uint32_t g = FT_Get_Char_Index(FImpl->Face->Face, Ch);
    // Symbol faces also answer the private-use codes F020..F0FF with their byte glyphs.
    if (!g && FImpl->Symbol && Ch >= 0xF000 && Ch <= 0xF0FF) g = FImpl->ByteGlyphs[Ch & 0xFF];
    return g;
}

bool TGdiFont::HasGlyph(char32_t Ch) const { return GlyphOfChar(Ch) != 0; }

int32_t TGdiFont::WideCharWidth(char32_t Ch) const {
    if (!FImpl->Face) return FImpl->Metrics.tmAveCharWidth;
    const uint32_t g = GlyphOfChar(Ch);
    // A character the face lacks is as wide as another face draws it.
    if (TImpl::TFallbackGlyph fb; !g && FImpl->Fallback(Ch, fb)) return RoundI(fb.Advance);
    return RoundI(FImpl->Advance(g));
}

std::vector<uint8_t> TGdiFont::GetFontData(std::string_view Tag) const {
    std::vector<uint8_t> data;
    if (!FImpl->Face) return data;
    FT_ULong tag = 0;
    if (!Tag.empty()) {
        char t[4] = {' ', ' ', ' ', ' '};
        std::memcpy(t, Tag.data(), std::min<size_t>(4, Tag.size()));
        tag = FT_MAKE_TAG(t[0], t[1], t[2], t[3]);
    }
    std::lock_guard<std::mutex> guard(System().Lock);
    FT_ULong len = 0;
    if (FT_Load_Sfnt_Table(FImpl->Face->Face, tag, 0, nullptr, &len) != 0 || len == 0) return data;
    data.resize(len);
    if (FT_Load_Sfnt_Table(FImpl->Face->Face, tag, 0, data.data(), &len) != 0) data.clear();
    return data;
}

std::vector<char16_t> TGdiFont::UnicodeCharCodes() const {
    std::vector<char16_t> codes;
    if (!FImpl->Face) return codes;
    std::lock_guard<std::mutex> guard(System().Lock);
    FT_Face face = FImpl->Face->Face;
    FT_CharMap unicode = nullptr;
    for (FT_Int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE) {
            unicode = face->charmaps[i];
            break;
        }
    if (!unicode) return codes;
    // The face is shared: its selected map is put back afterwards.
    const FT_CharMap before = face->charmap;
    if (FT_Set_Charmap(face, unicode) != 0) return codes;
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0 && c < 0xFFFF;
         c = FT_Get_Next_Char(face, c, &glyph))
        codes.push_back(char16_t(c));
    if (before) FT_Set_Charmap(face, before);
    return codes;
}

std::vector<TKerningPair> TGdiFont::GetKerningPairs() const {
    return KerningPairsFromTable(GetFontData("kern"), FImpl->ByteGlyphs,
                                 FImpl->UnitScale * FImpl->XScale);
}

std::vector<TKerningPair> KerningPairsFromTable(std::span<const uint8_t> kern,
                                                const std::array<uint32_t, 256>& byteGlyphs,
                                                double scale) {
    std::vector<TKerningPair> pairs;
    if (kern.size() < 4) return pairs;
    auto u16 = [&](size_t o) -> uint32_t {
        return o + 2 <= kern.size() ? (uint32_t(kern[o]) << 8) | kern[o + 1] : 0;
    };
    // Glyph -> byte codes that show it (several codes may share a glyph).
    std::multimap<uint32_t, uint8_t> codesOf;
    for (int b = 0; b < 256; ++b)
        if (byteGlyphs[b]) codesOf.emplace(byteGlyphs[b], uint8_t(b));
    // The classic table (version 0): horizontal format-0 subtables of glyph pairs.
    if (u16(0) != 0) return pairs;
    const uint32_t nTables = u16(2);
    size_t off = 4;
    for (uint32_t t = 0; t < nTables && off + 6 <= kern.size(); ++t) {
        const uint32_t length = u16(off + 2);
        const uint32_t coverage = u16(off + 4);
        const size_t next = off + std::max<uint32_t>(length, 6);
        const bool horizontal = coverage & 1, minimum = coverage & 2, cross = coverage & 4;
        if ((coverage >> 8) == 0 && horizontal && !minimum && !cross) {
            const uint32_t nPairs = u16(off + 6);
            size_t p = off + 14;
            for (uint32_t i = 0; i < nPairs && p + 6 <= kern.size(); ++i, p += 6) {
                const uint32_t left = u16(p), right = u16(p + 2);
                const int16_t value = int16_t(u16(p + 4));
                const int32_t amount = RoundI(value * scale);
                if (amount == 0) continue;
                auto lr = codesOf.equal_range(left);
                auto rr = codesOf.equal_range(right);
                for (auto a = lr.first; a != lr.second; ++a)
                    for (auto b = rr.first; b != rr.second; ++b)
                        pairs.push_back({a->second, b->second, amount});
            }
        }
        off = next;
    }
    std::sort(pairs.begin(), pairs.end(), [](const TKerningPair& a, const TKerningPair& b) {
        return a.First != b.First ? a.First < b.First : a.Second < b.Second;
    });
    // A pair listed by two subtables keeps its first amount.
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const TKerningPair& a, const TKerningPair& b) {
                                return a.First == b.First && a.Second == b.Second;
                            }),
                pairs.end());
    return pairs;
}

// ---- Character coverage ----------------------------------------------------------------------

namespace {

// The scalable fonts of one family name; the caller destroys the set. Holds System().Lock.
FcFontSet* ListFamily(std::string_view Family) {
    FcPattern* pat = FcPatternCreate();
    const std::string name(Family);
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return set;
}

bool SetCovers(const FcFontSet* set, char32_t Ch) {
    for (int i = 0; set && i < set->nfont; ++i) {
        FcCharSet* cs = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) == FcResultMatch && cs &&
            FcCharSetHasChar(cs, Ch))
            return true;
    }
    return false;
}

}  // namespace

bool FaceCoversChar(std::string_view FaceName, char32_t Ch) {
    if (FaceName.empty()) return false;
    TFontSystem& sys = System();
    std::lock_guard<std::mutex> guard(sys.Lock);
    FcFontSet* set = ListFamily(FaceName);
    if ((!set || set->nfont == 0) && FindStandardFace(FaceName)) {
        // Not installed under its own name: the first serving font that is installed.
        for (const char* t : FindStandardFace(FaceName)->Targets) {
            if (!t) continue;
            if (set) FcFontSetDestroy(set);
            set = ListFamily(t);
            if (set && set->nfont > 0) break;
        }
    }
    const bool covers = SetCovers(set, Ch);
    if (set) FcFontSetDestroy(set);
    return covers;
}

std::vector<std::string> FacesCoveringChar(char32_t Ch) {
    std::vector<std::string> names;
    {
        TFontSystem& sys = System();
        std::lock_guard<std::mutex> guard(sys.Lock);
        FcPattern* pat = FcPatternCreate();
        FcCharSet* want = FcCharSetCreate();
        FcCharSetAddChar(want, Ch);
        FcPatternAddCharSet(pat, FC_CHARSET, want);
        FcCharSetDestroy(want);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(nullptr, pat, os);
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
        for (int i = 0; set && i < set->nfont; ++i) {
            std::string name = PatternFamily(set->fonts[i]);
            if (!name.empty()) names.push_back(std::move(name));
        }
        if (set) FcFontSetDestroy(set);
    }
    auto listed = [&](std::string_view n) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& x) { return SameText(x, n); });
    };
    std::vector<std::string> standard;
    for (const auto& sf : StandardFaces)
        if (!listed(sf.Name) && FaceCoversChar(sf.Name, Ch)) standard.push_back(sf.Name);
    names.insert(names.end(), standard.begin(), standard.end());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    names.erase(
        std::unique(names.begin(), names.end(),
                    [](const std::string& a, const std::string& b) { return SameText(a, b); }),
        names.end());
    return names;
}

// ---- Enumeration and private files ---------------------------------------------------------

std::vector<TFontEnumRecord> EnumFontFamilies() {
    TFontSystem& sys = System();
    std::lock_guard<std::mutex> guard(sys.Lock);
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_CHARSET, FC_SPACING,
                                       FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);

    struct TFam {
        std::string Name;
        FcPattern* Best = nullptr;
        int Distance = 1 << 30;
    };
    std::vector<TFam> fams;
    std::map<std::string, size_t> byName;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        std::string name = PatternFamily(p);
        if (name.empty()) continue;
        int w = FC_WEIGHT_REGULAR, s = FC_SLANT_ROMAN;
        FcPatternGetInteger(p, FC_WEIGHT, 0, &w);
        FcPatternGetInteger(p, FC_SLANT, 0, &s);
        const int dist = std::abs(w - FC_WEIGHT_REGULAR) + s;  // the upright regular face speaks
        auto [it, added] = byName.emplace(name, fams.size());
        if (added) fams.push_back({name});
        TFam& f = fams[it->second];
        if (dist < f.Distance) {
            f.Distance = dist;
            f.Best = p;
        }
    }
    std::sort(fams.begin(), fams.end(), [](const TFam& a, const TFam& b) { return a.Name < b.Name; });

    std::vector<TFontEnumRecord> out;
    std::map<std::string, std::vector<TFontEnumRecord>> recordsOf;
    for (const TFam& f : fams) {
        FcChar8* fileName = nullptr;
        int index = 0;
        if (FcPatternGetString(f.Best, FC_FILE, 0, &fileName) != FcResultMatch) continue;
        FcPatternGetInteger(f.Best, FC_INDEX, 0, &index);
        const std::string file = reinterpret_cast<const char*>(fileName);
        FcCharSet* cs = nullptr;
        FcPatternGetCharSet(f.Best, FC_CHARSET, 0, &cs);
        // The face's own tables tell its traits without opening it; the engine opens the
        // faces they leave open, those already open, and one without a character set.
        TFaceEntry* e = nullptr;
        std::optional<TFaceTraits> traits;
        if (cs && !sys.Faces.count({file, index})) {
            if (const auto it = sys.TableTraits.find({file, index}); it != sys.TableTraits.end())
                traits = it->second;
            else if ((traits = ReadFaceTraits(file, index)))
                sys.TableTraits.emplace(std::pair(file, index), *traits);
        }
        if (!traits) {
            e = OpenFace(sys, file, index, f.Name);
            if (!e) continue;
            traits = TraitsOf(*e);
        }
        const uint8_t pf = uint8_t(TMPF_VECTOR | TMPF_TRUETYPE |
                                   (traits->FixedPitch ? 0 : TMPF_FIXED_PITCH) | traits->Family4);
        std::vector<TFontEnumRecord> recs;
        if (traits->Symbol) {
            recs.push_back({f.Name, SYMBOL_CHARSET, pf, true});
        } else {
            for (const auto& sample : CharsetSamples) {
                bool all = true;
                for (char32_t ch : sample.Chars)
                    if (cs ? !FcCharSetHasChar(cs, ch) : !FT_Get_Char_Index(e->Face, ch)) all = false;
                if (all) recs.push_back({f.Name, sample.Charset, pf, true});
            }
        }
        recordsOf[f.Name] = recs;
        out.insert(out.end(), recs.begin(), recs.end());
    }
    if (set) FcFontSetDestroy(set);

    for (const auto& sf : StandardFaces) {
        if (byName.count(sf.Name)) continue;
        for (const char* t : sf.Targets) {
            if (!t) continue;
            auto it = recordsOf.find(t);
            if (it == recordsOf.end() || it->second.empty()) continue;
            for (TFontEnumRecord r : it->second) {
                r.FaceName = sf.Name;
                out.push_back(r);
            }
            break;
        }
    }
    return out;
}

std::optional<TFaceTraits> EngineFaceTraits(const std::string& File, int Index) {
    TFontSystem& sys = System();
    std::lock_guard<std::mutex> guard(sys.Lock);
    const TFaceEntry* e = OpenFace(sys, File, Index, {});
    return e ? std::optional(TraitsOf(*e)) : std::nullopt;
}

struct TFontFamilyPrefetch::TWorker {
    std::thread Thread;
};

TFontFamilyPrefetch::TFontFamilyPrefetch() : FWorker(std::make_unique<TWorker>()) {
    System();
    FWorker->Thread = std::thread([] { (void)EnumFontFamilies(); });
}

TFontFamilyPrefetch::~TFontFamilyPrefetch() {
    if (FWorker->Thread.joinable()) FWorker->Thread.join();
}

std::vector<std::string> EnumFontFiles() {
    System();
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_FONTFORMAT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    std::vector<std::string> files;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch) {
            std::string_view fmt(reinterpret_cast<const char*>(format));
            if (fmt != "TrueType" && fmt != "CFF") continue;
        }
        files.emplace_back(reinterpret_cast<const char*>(file));
    }
    if (set) FcFontSetDestroy(set);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::vector<TInstalledFontFile> ListInstalledFontFiles() {
    System();
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os =
        FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FILE, FC_FONTFORMAT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    std::vector<TInstalledFontFile> files;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* f = set->fonts[i];
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetString(f, FC_FILE, 0, &file) != FcResultMatch) continue;
        if (FcPatternGetString(f, FC_FAMILY, 0, &family) != FcResultMatch) continue;
        if (FcPatternGetString(f, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
            std::string_view fmt(reinterpret_cast<const char*>(format));
            if (fmt != "TrueType" && fmt != "CFF") continue;
        }
        int width = FC_WIDTH_NORMAL, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(f, FC_WIDTH, 0, &width);
        FcPatternGetInteger(f, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(f, FC_SLANT, 0, &slant);
        if (width != FC_WIDTH_NORMAL) continue;
        TInstalledFontFile e;
        e.Family = reinterpret_cast<const char*>(family);
        e.Style = (weight >= FC_WEIGHT_BOLD ? 1 : 0) | (slant != FC_SLANT_ROMAN ? 2 : 0);
        e.File = reinterpret_cast<const char*>(file);
        files.push_back(std::move(e));
    }
    if (set) FcFontSetDestroy(set);
    std::sort(files.begin(), files.end(), [](const TInstalledFontFile& a, const TInstalledFontFile& b) {
        const int c = strcasecmp(a.Family.c_str(), b.Family.c_str());
        if (c != 0) return c < 0;
        if (a.Style != b.Style) return a.Style < b.Style;
        return a.File < b.File;
    });
    return files;
}

bool AddFontResource(const std::string& FileName) {
    TFontSystem& sys = System();
    std::lock_guard<std::mutex> guard(sys.Lock);
    sys.Fallbacks.clear();
    sys.FallbacksFound.clear();
    sys.Matches.clear();
    FT_Face probe = nullptr;
    if (FT_New_Face(sys.Library, FileName.c_str(), 0, &probe) != 0) return false;
    FT_Done_Face(probe);
    if (!FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(FileName.c_str())))
        return false;
    sys.PrivateFiles.push_back(FileName);
    return true;
}

bool SystemFontsChanged() {
    TFontSystem& sys = System();
    std::lock_guard<std::mutex> guard(sys.Lock);
    // The check also notes the time, so that one change is reported once.
    if (FcConfigUptoDate(nullptr)) return false;
    // The new configuration lists the folders as they are now; the private fonts join it.
    sys.LoadConfig();
    for (const std::string& f : sys.PrivateFiles)
        FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(f.c_str()));
    sys.Fallbacks.clear();
    sys.FallbacksFound.clear();
    sys.Matches.clear();
    return true;
}

bool RemoveFontResource(const std::string& FileName) {
    TFontSystem& sys = System();
    std::lock_guard<std::mutex> guard(sys.Lock);
    sys.Fallbacks.clear();
    sys.FallbacksFound.clear();
    sys.Matches.clear();
    auto it = std::find(sys.PrivateFiles.begin(), sys.PrivateFiles.end(), FileName);
    if (it == sys.PrivateFiles.end()) return false;
    sys.PrivateFiles.erase(it);
    // The configuration can only drop all private files at once; the others are added again.
    FcConfigAppFontClear(FcConfigGetCurrent());
    for (const std::string& f : sys.PrivateFiles)
        FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(f.c_str()));
    return true;
}

}  // namespace mv::platform

#if defined(MV_ADDRESS_SANITIZED)
// The font configuration keeps its parsed configuration and caches for the life of the
// process by design; the leak checker of sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
