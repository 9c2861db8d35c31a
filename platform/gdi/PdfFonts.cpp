// Font embedding for PDF documents: the composite font of a face, its widths, descriptor,
// embedded program (PdfFontProgram.cpp) and ToUnicode map.
#include "platform/gdi/PdfFonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include "platform/gdi/PdfFontProgram.h"

namespace mv::platform {

namespace {

// Embedding permissions of the OS/2 table's fsType.
constexpr FT_UShort FsTypeUsageMask = 0x000E, FsTypeRestricted = 0x0002, FsTypeBitmapOnly = 0x0200;
// Font descriptor flags.
constexpr int FlagFixedPitch = 1 << 0, FlagSerif = 1 << 1, FlagSymbolic = 1 << 2,
              FlagNonsymbolic = 1 << 5, FlagItalic = 1 << 6;
// A CFF table larger than this is not embedded (its emptied charstrings stay in memory).
constexpr FT_ULong MaxCffSize = 16u << 20;
// Entries of one bfchar or bfrange block of a ToUnicode map.
constexpr size_t MaxCMapBlock = 100;
// Codes are two bytes.
constexpr uint32_t MaxCode = 0xFFFF;
constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr size_t MaxFontNameLength = 100;
constexpr int DefaultWeight = 400, BoldWeight = 700;

std::optional<std::string> LoadTable(FT_Face Face, uint32_t Tag) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(Face, Tag, 0, nullptr, &length) != 0) return std::nullopt;
    std::string table(length, '\0');
    if (length > 0 &&
        FT_Load_Sfnt_Table(Face, Tag, 0, reinterpret_cast<FT_Byte*>(table.data()), &length) != 0)
        return std::nullopt;
    return table;
}

bool HasTable(FT_Face Face, uint32_t Tag, FT_ULong* Length = nullptr) {
    FT_ULong length = 0;
    const bool has = FT_Load_Sfnt_Table(Face, Tag, 0, nullptr, &length) == 0;
    if (Length) *Length = length;
    return has;
}

bool EmbeddingAllowed(FT_Face Face) {
    const FT_UShort fsType = FT_Get_FSType_Flags(Face); // 0 without an OS/2 table
    return (fsType & FsTypeUsageMask) != FsTypeRestricted && !(fsType & FsTypeBitmapOnly);
}

// The embedded program of a face: a TrueType subset or the CFF table.
struct TFontProgram {
    std::string Data;
    bool Cff = false;
};

std::optional<TFontProgram> TrueTypeProgram(FT_Face Face, const std::set<uint32_t>& Glyphs) {
    TSfntTables tables;
    for (uint32_t tag : TrueTypeSubsetTables)
        if (auto table = LoadTable(Face, tag)) tables[tag] = std::move(*table);
    auto subset = TrueTypeSubset(tables, Glyphs);
    if (!subset) return std::nullopt;
    return TFontProgram{std::move(*subset), false};
}

// The CFF table, as a program whose codes are glyph ids (a CID-keyed one is given CID i on
// glyph i); one the face's own glyph count does not match is not embedded.
std::optional<TFontProgram> CffProgram(FT_Face Face, const std::set<uint32_t>& Glyphs) {
    FT_ULong length = 0;
    if (!HasTable(Face, SfntTag("CFF "), &length) || length > MaxCffSize) return std::nullopt;
    auto cff = LoadTable(Face, SfntTag("CFF "));
    if (!cff) return std::nullopt;
    const auto info = ReadCffInfo(*cff);
    if (!info || info->GlyphCount != uint32_t(Face->num_glyphs)) return std::nullopt;
    auto subset = CffSubset(std::move(*cff), Glyphs);
    if (!subset) return std::nullopt;
    return TFontProgram{std::move(*subset), true};
}

std::optional<TFontProgram> FontProgram(FT_Face Face, const std::set<uint32_t>& Glyphs) {
    if (!Face || !FT_IS_SFNT(Face) || Face->units_per_EM == 0 || !EmbeddingAllowed(Face))
        return std::nullopt;
    if (HasTable(Face, SfntTag("glyf")) && HasTable(Face, SfntTag("loca")))
        return TrueTypeProgram(Face, Glyphs);
    return CffProgram(Face, Glyphs);
}

// ---- Names and numbers ----

int32_t Scaled(FT_Face Face, FT_Long Units) {
    return int32_t(std::lround(double(Units) * 1000.0 / Face->units_per_EM));
}

// A PDF real: at most two decimals, no exponent.
std::string Real(double V) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", V);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Hex4(uint32_t V) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", V & 0xFFFF);
    return text;
}

// The font's name as BaseFont and FontName give it: six capital letters, "+", and the
// face's PostScript name with the characters a name cannot hold replaced.
std::string SubsetName(FT_Face Face, std::string_view Tag) {
    std::string tag;
    for (char c : Tag)
        if (c >= 'A' && c <= 'Z' && tag.size() < 6) tag += c;
    tag.resize(6, 'A');
    std::string name;
    if (const char* ps = FT_Get_Postscript_Name(Face))
        name = ps;
    else
        name = std::string(Face->family_name ? Face->family_name : "") +
               (Face->style_name ? std::string("-") + Face->style_name : "");
    std::string clean;
    for (char c : name) {
        if (c == ' ') continue;
        const bool delimiter = std::string_view("()<>[]{}/%#").find(c) != std::string_view::npos;
        clean += (uint8_t(c) < 33 || uint8_t(c) > 126 || delimiter) ? '_' : c;
    }
    if (clean.empty()) clean = "Font";
    clean.resize(std::min(clean.size(), MaxFontNameLength));
    return tag + "+" + clean;
}

// ---- The font descriptor ----

bool IsSerif(const TT_OS2* Os2) {
    if (!Os2) return false;
    constexpr FT_Byte PanoseLatinText = 2, PanoseFirstSerif = 2, PanoseLastSerif = 10;
    if (Os2->panose[0] == PanoseLatinText)
        return Os2->panose[1] >= PanoseFirstSerif && Os2->panose[1] <= PanoseLastSerif;
    switch (Os2->sFamilyClass >> 8) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7: // the serif classes
        return true;
    default:
        return false;
    }
}

bool IsSymbolic(FT_Face Face) {
    bool unicode = false;
    for (FT_Int i = 0; i < Face->num_charmaps; ++i) {
        if (Face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) return true;
        unicode = unicode || Face->charmaps[i]->encoding == FT_ENCODING_UNICODE;
    }
    return !unicode;
}

double ItalicAngle(FT_Face Face) {
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(Face, FT_SFNT_POST));
    return post ? double(post->italicAngle) / 65536.0 : 0.0;
}

int Flags(FT_Face Face, const TT_OS2* Os2) {
    int flags = IsSymbolic(Face) ? FlagSymbolic : FlagNonsymbolic;
    if (FT_IS_FIXED_WIDTH(Face)) flags |= FlagFixedPitch;
    if (IsSerif(Os2)) flags |= FlagSerif;
    if ((Face->style_flags & FT_STYLE_FLAG_ITALIC) || ItalicAngle(Face) != 0) flags |= FlagItalic;
    return flags;
}

// The height of capitals: the OS/2 table's, else the top of "H", else the ascent.
FT_Long CapHeight(FT_Face Face, const TT_OS2* Os2) {
    if (Os2 && Os2->version >= 2 && Os2->sCapHeight > 0) return Os2->sCapHeight;
    const FT_UInt h = FT_Get_Char_Index(Face, 'H');
    if (h != 0 && FT_Load_Glyph(Face, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
        return Face->glyph->metrics.horiBearingY;
    return Face->ascender;
}

// The dominant vertical stem width, which sfnt fonts do not state: estimated from the weight.
int32_t StemV(FT_Face Face, const TT_OS2* Os2) {
    int weight = (Face->style_flags & FT_STYLE_FLAG_BOLD) ? BoldWeight : DefaultWeight;
    if (Os2 && Os2->usWeightClass >= 100 && Os2->usWeightClass <= 1000) weight = Os2->usWeightClass;
    const double w = weight / 65.0;
    return int32_t(std::lround(50 + w * w));
}

std::string Descriptor(FT_Face Face, const std::string& Name, bool Cff, int32_t File) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
    std::string d = "<< /Type /FontDescriptor /FontName /" + Name;
    d += " /Flags " + std::to_string(Flags(Face, os2));
    d += " /FontBBox [" + std::to_string(Scaled(Face, Face->bbox.xMin)) + " " +
         std::to_string(Scaled(Face, Face->bbox.yMin)) + " " +
         std::to_string(Scaled(Face, Face->bbox.xMax)) + " " +
         std::to_string(Scaled(Face, Face->bbox.yMax)) + "]";
    d += " /ItalicAngle " + Real(ItalicAngle(Face));
    d += " /Ascent " + std::to_string(Scaled(Face, Face->ascender));
    d += " /Descent " + std::to_string(Scaled(Face, Face->descender));
    d += " /CapHeight " + std::to_string(Scaled(Face, CapHeight(Face, os2)));
    d += " /StemV " + std::to_string(StemV(Face, os2));
    d += std::string(Cff ? " /FontFile3 " : " /FontFile2 ") + std::to_string(File) + " 0 R >>";
    return d;
}

// ---- Widths ----

// The glyphs' widths as /DW (the commonest width) and a /W array of the others, one
// "first [w w ...]" per run of consecutive glyph ids.
std::string Widths(FT_Face Face, const std::map<uint32_t, std::u32string>& Glyphs) {
    std::map<uint32_t, int32_t> widths;
    std::map<int32_t, size_t> frequency;
    for (const auto& entry : Glyphs)
        if (entry.first <= MaxCode)
            ++frequency[widths[entry.first] = PdfGlyphWidth(Face, entry.first)];
    int32_t common = PdfGlyphWidth(Face, 0);
    size_t best = 0;
    for (const auto& [width, count] : frequency)
        if (count > best) best = count, common = width;
    std::string w = " /DW " + std::to_string(common) + " /W [";
    int64_t previous = -2;
    for (const auto& [glyph, width] : widths) {
        if (width == common) continue;
        if (int64_t(glyph) != previous + 1) {
            if (previous >= 0) w += "]\n";
            w += std::to_string(glyph) + " [";
        } else {
            w += ' ';
        }
        w += std::to_string(width);
        previous = glyph;
    }
    if (previous >= 0) w += "]";
    return w + "]";
}

// ---- The ToUnicode map ----

std::u16string Utf16(const std::u32string& Text) {
    std::u16string out;
    for (char32_t c : Text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = ReplacementCharacter;
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

struct TCMapRange {
    uint32_t First, Last;
    std::u16string Value; // of First; a range of more than one glyph has one code unit
};

// Glyphs in runs that a bfrange can hold: consecutive ids within one high byte mapping to
// consecutive single code units within one low-byte span; the rest one glyph each.
std::vector<TCMapRange> CMapRanges(const std::map<uint32_t, std::u32string>& Glyphs) {
    std::vector<TCMapRange> ranges;
    for (const auto& [glyph, text] : Glyphs) {
        if (glyph > MaxCode || text.empty()) continue;
        auto value = Utf16(text);
        if (!ranges.empty()) {
            auto& r = ranges.back();
            const bool single = value.size() == 1 && r.Value.size() == 1;
            const uint32_t step = glyph - r.First;
            if (single && glyph == r.Last + 1 && (glyph >> 8) == (r.First >> 8) &&
                value[0] == r.Value[0] + step && (r.Value[0] & 0xFF) + step <= 0xFF) {
                r.Last = glyph;
                continue;
            }
        }
        ranges.push_back({glyph, glyph, std::move(value)});
    }
    return ranges;
}

std::string HexUnits(const std::u16string& Units) {
    std::string s = "<";
    for (char16_t u : Units)
        s += Hex4(u);
    return s + ">";
}

// Writes Entries as blocks of at most 100 under Keyword ("bfchar" or "bfrange").
void CMapBlocks(std::string& Out, const std::vector<std::string>& Entries, const char* Keyword) {
    for (size_t i = 0; i < Entries.size(); i += MaxCMapBlock) {
        const size_t n = std::min(MaxCMapBlock, Entries.size() - i);
        Out += std::to_string(n) + " begin" + Keyword + "\n";
        for (size_t k = i; k < i + n; ++k)
            Out += Entries[k];
        Out += std::string("end") + Keyword + "\n";
    }
}

std::string ToUnicodeMap(const std::map<uint32_t, std::u32string>& Glyphs) {
    std::vector<std::string> chars, ranges;
    for (const auto& r : CMapRanges(Glyphs)) {
        if (r.First == r.Last)
            chars.push_back("<" + Hex4(r.First) + "> " + HexUnits(r.Value) + "\n");
        else
            ranges.push_back("<" + Hex4(r.First) + "> <" + Hex4(r.Last) + "> " + HexUnits(r.Value) +
                             "\n");
    }
    std::string m = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    CMapBlocks(m, chars, "bfchar");
    CMapBlocks(m, ranges, "bfrange");
    return m + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

} // namespace

bool PdfCanEmbed(FT_FaceRec_* Face) {
    return FontProgram(Face, {}).has_value();
}

int32_t PdfGlyphWidth(FT_FaceRec_* Face, uint32_t Glyph) {
    if (!Face || Face->units_per_EM == 0) return 0;
    FT_Fixed Advance = 0;
    if (FT_Get_Advance(Face, Glyph, FT_LOAD_NO_SCALE, &Advance) != 0) return 0;
    return int32_t((int64_t(Advance) * 1000 + Face->units_per_EM / 2) / Face->units_per_EM);
}

bool WritePdfFont(TPdfObjectWriter& Out, int32_t FontObject, const TPdfFontUse& Use,
                  std::string_view Tag) {
    FT_Face face = Use.Face;
    std::set<uint32_t> glyphs;
    for (const auto& entry : Use.Glyphs)
        glyphs.insert(entry.first);
    const auto program = FontProgram(face, glyphs);
    if (!program) return false;
    const std::string name = SubsetName(face, Tag);
    const int32_t descendant = Out.NewObject(), descriptor = Out.NewObject(),
                  file = Out.NewObject(), toUnicode = Out.NewObject();
    Out.WriteStream(file,
                    program->Cff ? "/Subtype /CIDFontType0C"
                                 : "/Length1 " + std::to_string(program->Data.size()),
                    program->Data);
    Out.WriteObject(descriptor, Descriptor(face, name, program->Cff, file));
    Out.WriteObject(descendant,
                    "<< /Type /Font /Subtype /" +
                        std::string(program->Cff ? "CIDFontType0" : "CIDFontType2") +
                        " /BaseFont /" + name +
                        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
                        ">> /FontDescriptor " +
                        std::to_string(descriptor) + " 0 R" + Widths(face, Use.Glyphs) +
                        (program->Cff ? "" : " /CIDToGIDMap /Identity") + " >>");
    Out.WriteStream(toUnicode, "", ToUnicodeMap(Use.Glyphs));
    Out.WriteObject(FontObject, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                                    " /Encoding /Identity-H /DescendantFonts [" +
                                    std::to_string(descendant) + " 0 R] /ToUnicode " +
                                    std::to_string(toUnicode) + " 0 R >>");
    return true;
}

} // namespace mv::platform
