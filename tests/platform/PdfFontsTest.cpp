// Font embedding for PDF documents: the embedded programs load back with the used glyphs'
// outlines unchanged and the others empty, the font objects state the widths and characters
// of each glyph, and damaged tables end in "no program", never in a crash.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"
#include "platform/gdi/PdfFontProgram.h"
#include "platform/gdi/PdfFonts.h"
#include "tests/support/TestSupport.h"

using namespace mv;
using namespace mv::platform;

namespace {

// An installed font file named Name, or "" (the test then skips). The font list holds the
// outline formats the program lays text out with; Type 1 files are looked for in the
// system's font folder.
std::string InstalledFont(const std::string& Name) {
    for (const auto& f : EnumFontFiles())
        if (std::filesystem::path(f).filename() == Name) return f;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it("/usr/share/fonts", error), end;
         !error && it != end; it.increment(error))
        if (it->path().filename() == Name) return it->path().string();
    return {};
}

class TFtFace {
public:
    TFtFace(const std::string& File, FT_Long Index = 0) : Path(File) {
        FT_Init_FreeType(&Library);
        if (FT_New_Face(Library, Path.c_str(), Index, &Face) != 0) Face = nullptr;
    }
    // A face over Bytes, which must outlive it.
    explicit TFtFace(const std::string* Bytes) {
        FT_Init_FreeType(&Library);
        if (FT_New_Memory_Face(Library, reinterpret_cast<const FT_Byte*>(Bytes->data()),
                               FT_Long(Bytes->size()), 0, &Face) != 0)
            Face = nullptr;
    }
    ~TFtFace() {
        if (Face) FT_Done_Face(Face);
        FT_Done_FreeType(Library);
    }
    TFtFace(const TFtFace&) = delete;
    TFtFace& operator=(const TFtFace&) = delete;

    std::string Path;
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
};

// The installed face of File (a collection's by Index), or null with a message when the
// file is not installed (the case is then skipped).
std::unique_ptr<TFtFace> InstalledFace(const char* File, FT_Long Index = 0) {
    const auto path = InstalledFont(File);
    if (path.empty()) {
        std::printf("skipped: %s is not installed\n", File);
        return nullptr;
    }
    auto face = std::make_unique<TFtFace>(path, Index);
    EXPECT_TRUE(face->Face) << File;
    return face->Face ? std::move(face) : nullptr;
}

std::string SfntTable(FT_Face Face, uint32_t Tag) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(Face, Tag, 0, nullptr, &length) != 0) return {};
    std::string t(length, '\0');
    FT_Load_Sfnt_Table(Face, Tag, 0, reinterpret_cast<FT_Byte*>(t.data()), &length);
    return t;
}

TSfntTables TrueTypeTables(FT_Face Face) {
    TSfntTables tables;
    for (uint32_t tag : TrueTypeSubsetTables)
        if (auto t = SfntTable(Face, tag); !t.empty()) tables[tag] = t;
    return tables;
}

// A glyph's outline in font units, unhinted: points, tags and contour ends.
struct TOutline {
    std::vector<std::pair<long, long>> Points;
    std::vector<char> Tags;
    std::vector<short> Contours;
    bool operator==(const TOutline&) const = default;
};

std::optional<TOutline> Outline(FT_Face Face, uint32_t Glyph) {
    if (FT_Load_Glyph(Face, Glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return {};
    const FT_Outline& o = Face->glyph->outline;
    TOutline out;
    for (int i = 0; i < o.n_points; ++i) {
        out.Points.emplace_back(o.points[i].x, o.points[i].y);
        out.Tags.push_back(char(o.tags[i] & 3));
    }
    out.Contours.assign(o.contours, o.contours + o.n_contours);
    return out;
}

bool IsComposite(FT_Face Face, uint32_t Glyph) {
    return FT_Load_Glyph(Face, Glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) == 0 &&
           Face->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
}

std::string Deflated(const std::string& Data) {
    uLongf size = compressBound(uLong(Data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(Data.data()), uLong(Data.size()), 6);
    out.resize(size);
    return out;
}

struct TProgramCase {
    const char* File;
    FT_Long Index;
    std::u32string Used; // characters whose glyphs the document shows
    char32_t Unused;     // a character whose glyph must come out empty
    bool WantComposite;  // one of the used glyphs is a composite of unused ones
};

const TProgramCase ProgramCases[] = {
    {"LiberationSerif-Regular.ttf", 0, U"Hag\u00E9", U'z', true},
    {"DejaVuSans.ttf", 0, U"Hag\u00E9\u01FA", U'z', true},
    {"wqy-microhei.ttc", 1, U"Ha\u4E2D\u6587", U'z', false},
    {"NimbusSans-Regular.otf", 0, U"Hag\u00E9", U'z', false},
};

} // namespace

// Each embedded program loads back through the font engine with every used glyph's outline
// (a composite's with its components) as in the installed face and an unused glyph empty;
// the program, compressed as the document stores it, is a small part of the font (a CFF
// program keeps its subroutines whole).
TEST(PdfFontProgram, SubsetsLoadBackWithTheUsedOutlines) {
    for (const auto& c : ProgramCases) {
        SCOPED_TRACE(c.File);
        const auto installed = InstalledFace(c.File, c.Index);
        if (!installed) continue;
        const TFtFace& original = *installed;
        std::set<uint32_t> used;
        bool composite = false;
        for (char32_t ch : c.Used) {
            const uint32_t g = FT_Get_Char_Index(original.Face, ch);
            ASSERT_NE(g, 0u) << uint32_t(ch);
            used.insert(g);
            composite = composite || IsComposite(original.Face, g);
        }
        EXPECT_EQ(composite, c.WantComposite);
        const uint32_t unused = FT_Get_Char_Index(original.Face, c.Unused);
        ASSERT_EQ(used.count(unused), 0u);

        const bool cff = !SfntTable(original.Face, SfntTag("CFF ")).empty();
        const auto program = cff ? CffSubset(SfntTable(original.Face, SfntTag("CFF ")), used)
                                 : TrueTypeSubset(TrueTypeTables(original.Face), used);
        ASSERT_TRUE(program);
        TFtFace subset(&*program);
        ASSERT_TRUE(subset.Face);
        EXPECT_EQ(subset.Face->num_glyphs, original.Face->num_glyphs);
        for (uint32_t g : used) {
            const auto want = Outline(original.Face, g);
            ASSERT_TRUE(want);
            EXPECT_FALSE(want->Points.empty());
            EXPECT_EQ(Outline(subset.Face, g), want) << "glyph " << g;
        }
        const auto empty = Outline(subset.Face, unused);
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->Points.empty());
        EXPECT_FALSE(Outline(original.Face, unused)->Points.empty());
        EXPECT_LT(Deflated(*program).size() * 4, std::filesystem::file_size(original.Path))
            << "program " << program->size() << " bytes";
    }
}

// The installed faces that can be embedded: TrueType and CFF outlines, a collection's face by
// its index; Type 1 fonts and a font whose licence restricts embedding cannot.
TEST(PdfFonts, WhichFacesEmbed) {
    struct TCase {
        const char* File;
        FT_Long Index;
        bool Embeds;
    } const cases[] = {{"LiberationSerif-Regular.ttf", 0, true},
                       {"DejaVuSans.ttf", 0, true},
                       {"wqy-microhei.ttc", 1, true},
                       {"NimbusSans-Regular.otf", 0, true},
                       {"NimbusSans-Regular.t1", 0, false},
                       {"NimbusSans-Bold.pfb", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        if (const auto face = InstalledFace(c.File, c.Index))
            EXPECT_EQ(PdfCanEmbed(face->Face), c.Embeds);
    }
    EXPECT_FALSE(PdfCanEmbed(nullptr));

    // The same font with the OS/2 table's restricted-licence bit, alone and beside the bit
    // that allows printing.
    const auto path = InstalledFont("LiberationSerif-Regular.ttf");
    if (path.empty()) GTEST_SKIP() << "LiberationSerif-Regular.ttf is not installed";
    auto bytes = test::ReadFileBytes(path);
    size_t os2 = 0;
    const auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
    };
    const size_t tables = uint8_t(bytes[4]) << 8 | uint8_t(bytes[5]);
    for (size_t i = 0; i < tables; ++i)
        if (u32(12 + 16 * i) == SfntTag("OS/2")) os2 = u32(12 + 16 * i + 8);
    ASSERT_NE(os2, 0u);
    const std::pair<int, bool> permissions[] = {{0x02, false}, {0x06, true}, {0x00, true}};
    for (const auto& [fsType, embeds] : permissions) {
        bytes[os2 + 8] = 0;
        bytes[os2 + 9] = char(fsType);
        TFtFace patched(&bytes);
        ASSERT_TRUE(patched.Face);
        EXPECT_EQ(PdfCanEmbed(patched.Face), embeds) << "fsType " << fsType;
    }
}

namespace {

// Keeps what the embedder writes, by object number.
class TObjectsSeen : public TPdfObjectWriter {
public:
    int32_t NewObject() override { return ++Last; }
    void WriteObject(int32_t Number, std::string_view Body) override {
        EXPECT_FALSE(Objects.count(Number)) << "object " << Number << " written twice";
        Objects[Number] = Body;
    }
    void WriteStream(int32_t Number, std::string_view Dict, std::string_view Data, bool) override {
        WriteObject(Number, Dict);
        Streams[Number] = Data;
    }
    int32_t Last = 10;
    std::map<int32_t, std::string> Objects, Streams;
};

// The object a dictionary entry such as "/ToUnicode 12 0 R" refers to.
int32_t Ref(const std::string& Dict, const std::string& Key) {
    std::smatch m;
    if (!std::regex_search(Dict, m, std::regex(Key + " \\[?(\\d+) 0 R"))) return -1;
    return std::stoi(m[1]);
}

// Each glyph's width as /DW and /W state it.
std::map<uint32_t, int32_t> StatedWidths(const std::string& Dict,
                                         const std::set<uint32_t>& Glyphs) {
    std::smatch m;
    EXPECT_TRUE(
        std::regex_search(Dict, m, std::regex("/DW (-?\\d+) /W \\[([\\s\\S]*?)\\]\\s*[/>]")));
    std::map<uint32_t, int32_t> widths;
    for (uint32_t g : Glyphs)
        widths[g] = std::stoi(m[1]);
    const std::string w = m[2];
    const std::regex run("(\\d+) \\[([-\\d ]*)\\]");
    for (auto it = std::sregex_iterator(w.begin(), w.end(), run); it != std::sregex_iterator();
         ++it) {
        uint32_t g = std::stoul((*it)[1]);
        std::istringstream values((*it)[2]);
        for (int32_t v; values >> v; ++g)
            widths[g] = v;
    }
    return widths;
}

std::u16string HexUnits(const std::string& Hex) {
    std::u16string s;
    for (size_t i = 0; i + 4 <= Hex.size(); i += 4)
        s += char16_t(std::stoul(Hex.substr(i, 4), nullptr, 16));
    return s;
}

// The ToUnicode map read back: each code's UTF-16 text; fails on a block of over 100 entries.
std::map<uint32_t, std::u16string> ReadToUnicode(const std::string& CMap) {
    std::map<uint32_t, std::u16string> map;
    const std::regex block("(\\d+) begin(bfchar|bfrange)\\n([\\s\\S]*?)end\\2");
    for (auto b = std::sregex_iterator(CMap.begin(), CMap.end(), block);
         b != std::sregex_iterator(); ++b) {
        const std::string body = (*b)[3];
        const bool range = (*b)[2] == "bfrange";
        const std::regex entry(range ? "<(\\w+)> <(\\w+)> <(\\w+)>\\n" : "<(\\w+)> <(\\w+)>\\n");
        size_t count = 0;
        for (auto e = std::sregex_iterator(body.begin(), body.end(), entry);
             e != std::sregex_iterator(); ++e, ++count) {
            const uint32_t first = std::stoul((*e)[1], nullptr, 16);
            if (!range) {
                map[first] = HexUnits((*e)[2]);
                continue;
            }
            const uint32_t last = std::stoul((*e)[2], nullptr, 16);
            auto value = HexUnits((*e)[3]);
            EXPECT_EQ(value.size(), 1u);
            EXPECT_EQ(first >> 8, last >> 8);
            for (uint32_t g = first; g <= last; ++g, ++value.back())
                map[g] = value;
        }
        EXPECT_EQ(count, std::stoul((*b)[1]));
        EXPECT_LE(count, 100u);
    }
    return map;
}

} // namespace

// The objects of a use: the composite font names the subset with its tag, the widths are the
// glyphs' own, and the ToUnicode map gives each glyph its characters: runs as ranges, a glyph
// of two characters, one beyond the basic plane as a surrogate pair, more than a block holds.
TEST(PdfFonts, ObjectsStateNameWidthsAndCharacters) {
    struct TCase {
        const char* File;
        const char* Name;
        bool Serif;
        const char* ItalicAngle;
    } const cases[] = {
        {"LiberationSerif-Regular.ttf", "/ABCDEF+LiberationSerif", true, "0"},
        {"LiberationSerif-Italic.ttf", "/ABCDEF+LiberationSerif-Italic", true, "-16.33"},
        {"DejaVuSans.ttf", "/ABCDEF+DejaVuSans", false, "0"},
        {"NimbusSans-Regular.otf", "/ABCDEF+NimbusSans-Regular", false, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const auto installed = InstalledFace(c.File);
        if (!installed) continue;
        const TFtFace& face = *installed;
        TPdfFontUse use;
        use.Face = face.Face;
        for (char32_t ch = U'a'; ch <= U'z'; ++ch)
            use.Glyphs[FT_Get_Char_Index(face.Face, ch)] = std::u32string(1, ch);
        use.Glyphs[FT_Get_Char_Index(face.Face, U'A')] = U"ffi";
        use.Glyphs[FT_Get_Char_Index(face.Face, U'B')] = U"\U0001D400";
        for (uint32_t g = 300; g < 560; g += 2) // apart, so each is an entry of its own
            use.Glyphs[g] = std::u32string(1, char32_t(0x4E00 + g));
        const bool cff = !SfntTable(face.Face, SfntTag("CFF ")).empty();

        TObjectsSeen out;
        ASSERT_TRUE(WritePdfFont(out, 5, use, "ABCDEF"));
        const std::string& type0 = out.Objects[5];
        EXPECT_NE(type0.find("/Subtype /Type0 /BaseFont " + std::string(c.Name) + " "),
                  std::string::npos)
            << type0;
        EXPECT_NE(type0.find("/Encoding /Identity-H"), std::string::npos);
        const std::string& cid = out.Objects[Ref(type0, "/DescendantFonts")];
        EXPECT_NE(cid.find(cff ? "/CIDFontType0 " : "/CIDFontType2 "), std::string::npos) << cid;
        EXPECT_EQ(cid.find("/CIDToGIDMap /Identity") != std::string::npos, !cff);
        const std::string& descriptor = out.Objects[Ref(cid, "/FontDescriptor")];
        EXPECT_NE(descriptor.find("/FontName " + std::string(c.Name) + " "), std::string::npos);
        std::smatch flags;
        ASSERT_TRUE(std::regex_search(descriptor, flags, std::regex("/Flags (\\d+)")));
        EXPECT_EQ((std::stoi(flags[1]) & 2) != 0, c.Serif) << descriptor;
        EXPECT_EQ((std::stoi(flags[1]) & 64) != 0, c.ItalicAngle != std::string("0"));
        EXPECT_NE(descriptor.find(" /ItalicAngle " + std::string(c.ItalicAngle) + " "),
                  std::string::npos)
            << descriptor;
        // The metrics a reader lays out with, in thousandths of the em.
        EXPECT_TRUE(std::regex_search(
            descriptor, std::regex(R"(/FontBBox \[-?\d+ -\d+ \d+ \d+\] .*/Ascent [1-9]\d* )"
                                   R"(/Descent -[1-9]\d* /CapHeight [1-9]\d* /StemV [1-9]\d* )")))
            << descriptor;
        const int32_t file = Ref(descriptor, cff ? "/FontFile3" : "/FontFile2");
        ASSERT_TRUE(out.Streams.count(file)) << descriptor;
        EXPECT_EQ(out.Objects[file].find(cff ? "/Subtype /CIDFontType0C" : "/Length1 "), 0u);

        std::set<uint32_t> glyphs;
        for (const auto& [g, text] : use.Glyphs)
            glyphs.insert(g);
        for (const auto& [g, w] : StatedWidths(cid, glyphs))
            EXPECT_EQ(w, PdfGlyphWidth(face.Face, g)) << "glyph " << g;

        const int32_t toUnicode = Ref(type0, "/ToUnicode");
        ASSERT_TRUE(out.Streams.count(toUnicode));
        const auto map = ReadToUnicode(out.Streams[toUnicode]);
        EXPECT_NE(out.Streams[toUnicode].find("beginbfrange"), std::string::npos);
        std::map<uint32_t, std::u16string> want;
        for (const auto& [g, text] : use.Glyphs) {
            std::u16string units;
            for (char32_t ch : text)
                units += ch == U'\U0001D400' ? u"\xD835\xDC00" : std::u16string(1, char16_t(ch));
            want[g] = units;
        }
        EXPECT_EQ(map, want);
        EXPECT_EQ(out.Last, 14); // four objects besides the composite font
    }
}

// Damaged tables: a program is refused, or made whole, never read out of bounds (the
// sanitizer build), and a composite's loop or stray component does not stop the subset.
TEST(PdfFontProgram, DamagedTablesAreRefusedOrSubsetSafely) {
    const auto path = InstalledFont("DejaVuSans.ttf");
    if (path.empty()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    TFtFace face(path);
    ASSERT_TRUE(face.Face);
    const TSfntTables good = TrueTypeTables(face.Face);
    const uint32_t composite = FT_Get_Char_Index(face.Face, U'\u00E9');
    ASSERT_TRUE(IsComposite(face.Face, composite));
    const std::set<uint32_t> used{composite, FT_Get_Char_Index(face.Face, U'a')};
    ASSERT_TRUE(TrueTypeSubset(good, used));

    const auto with = [&](uint32_t Tag, const std::function<void(std::string&)>& Change) {
        TSfntTables t = good;
        Change(t[Tag]);
        return TrueTypeSubset(t, used);
    };
    const auto cut = [](size_t Size) { return [Size](std::string& t) { t.resize(Size); }; };
    EXPECT_FALSE(with(SfntTag("glyf"), cut(good.at(SfntTag("glyf")).size() / 2)));
    EXPECT_FALSE(with(SfntTag("head"), cut(50)));
    EXPECT_FALSE(with(SfntTag("maxp"), cut(5)));
    EXPECT_FALSE(with(SfntTag("loca"), cut(good.at(SfntTag("loca")).size() - 2)));
    EXPECT_FALSE(with(SfntTag("hmtx"), cut(100)));
    EXPECT_FALSE(with(SfntTag("hhea"), cut(30)));
    EXPECT_FALSE(with(SfntTag("loca"), [](std::string& t) { t[7] = char(0xFF); })); // backwards
    EXPECT_FALSE(with(SfntTag("head"), [](std::string& t) { t[51] = 7; })); // no loca format
    TSfntTables missing = good;
    missing.erase(SfntTag("hhea"));
    EXPECT_FALSE(TrueTypeSubset(missing, used));

    // Metrics that stop within the side bearings after 100 long entries: completed, and the
    // used glyphs keep their outlines.
    TSfntTables shortMetrics = good;
    shortMetrics[SfntTag("hhea")][34] = 0;
    shortMetrics[SfntTag("hhea")][35] = 100;
    shortMetrics[SfntTag("hmtx")].resize(100 * 4 + 10);
    const auto completed = TrueTypeSubset(shortMetrics, used);
    ASSERT_TRUE(completed);
    TFtFace reloaded(&*completed);
    ASSERT_TRUE(reloaded.Face);
    for (uint32_t g : used)
        EXPECT_EQ(Outline(reloaded.Face, g), Outline(face.Face, g));

    // The composite's first component pointed at itself, then past the last glyph, then cut
    // short in its middle: the subset is made and loads.
    const auto& loca = good.at(SfntTag("loca"));
    const bool longLoca = good.at(SfntTag("head"))[51] == 1;
    const auto offset = [&](uint32_t g) {
        const size_t n = longLoca ? 4 : 2, at = g * n;
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | uint8_t(loca[at + i]);
        return longLoca ? v : v * 2;
    };
    const size_t component = offset(composite) + 10 + 2; // its first glyph index
    for (uint32_t target : {composite, uint32_t(face.Face->num_glyphs), 0xFFFFu}) {
        const auto program = with(SfntTag("glyf"), [&](std::string& t) {
            t[component] = char(target >> 8);
            t[component + 1] = char(target);
        });
        ASSERT_TRUE(program) << target;
        TFtFace loaded(&*program);
        EXPECT_TRUE(loaded.Face);
    }
    EXPECT_TRUE(with(SfntTag("glyf"), [&](std::string& t) {
        for (size_t i = component + 2; i < offset(composite + 1); ++i)
            t[i] = char(0xFF); // every flag: words, scales, more components
    }));

    // A CFF table cut anywhere is refused or subset within its bytes.
    const auto otf = InstalledFont("NimbusSans-Regular.otf");
    if (otf.empty()) GTEST_SKIP() << "NimbusSans-Regular.otf is not installed";
    TFtFace cffFace(otf);
    ASSERT_TRUE(cffFace.Face);
    const std::string cff = SfntTable(cffFace.Face, SfntTag("CFF "));
    ASSERT_TRUE(ReadCffInfo(cff));
    size_t refused = 0;
    for (size_t size = 0; size < cff.size(); size += 1 + size / 3) {
        const std::string part = cff.substr(0, size);
        const auto subset = CffSubset(part, {1, 2, 3});
        refused += !subset;
        if (subset) EXPECT_EQ(subset->size(), size);
        EXPECT_EQ(ReadCffInfo(part).has_value(), subset.has_value());
    }
    EXPECT_GT(refused, 0u);
}

namespace {

// What a command printed, or nothing when it failed.
std::optional<std::string> CommandOutput(const std::string& Command) {
    std::string out;
    FILE* pipe = popen(Command.c_str(), "r");
    if (!pipe) return std::nullopt;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

} // namespace

// A printed PDF file embeds a subset of each face its text shows, and a reader gets the words
// back: a serif and a sans-serif face, and ideographs in a collection's face.
TEST(PdfFonts, PrintedDocumentEmbedsItsFaces) {
    if (!CommandOutput("command -v pdffonts && command -v pdftotext"))
        GTEST_SKIP() << "pdffonts or pdftotext is not installed";
    test::TempDir dir;
    const auto file = dir / "fonts.pdf";
    struct TLine {
        const char* Face;
        std::u16string Text;
    } const lines[] = {{"Liberation Serif", u"Serif words with accents: caf\u00E9 na\u00EFve"},
                       {"DejaVu Sans", u"Sans words \u00C5ngstr\u00F6m"},
                       {"WenQuanYi Micro Hei", u"\u4E2D\u6587\u6587\u5B57"}};
    {
        auto dc = TDeviceContext::CreatePdf(file, 612, 792);
        int32_t y = 72;
        for (const auto& l : lines) {
            TLogFont lf;
            lf.FaceName = l.Face;
            lf.Height = -24;
            TGdiFont font(lf);
            dc->SelectFont(&font);
            dc->TextOut(72, y, l.Text);
            y += 48;
        }
        dc->EndDocument();
    }
    const auto fonts = CommandOutput("pdffonts '" + file.string() + "'");
    ASSERT_TRUE(fonts);
    for (const char* name : {"LiberationSerif", "DejaVuSans", "WenQuanYiMicroHei"}) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(*fonts, m,
                                      std::regex(std::string("[A-Z]{6}\\+") + name +
                                                 R"(\s+CID (TrueType|Type 0C)\s+Identity-H\s+)"
                                                 R"(yes\s+yes\s+yes)")))
            << *fonts;
    }
    const auto text = CommandOutput("pdftotext -enc UTF-8 '" + file.string() + "' -");
    ASSERT_TRUE(text);
    for (const char* words : {"Serif words with accents: caf\u00E9 na\u00EFve",
                              "Sans words \u00C5ngstr\u00F6m", "\u4E2D\u6587\u6587\u5B57"})
        EXPECT_NE(text->find(words), std::string::npos) << words << "\n" << *text;
    // The reader draws each line from the embedded programs (a program it cannot read leaves
    // the page blank, with no complaint): ink in every line's band, at one pixel a point.
    if (!CommandOutput("command -v pdftoppm")) return;
    ASSERT_TRUE(CommandOutput("pdftoppm -r 72 -gray '" + file.string() + "' '" +
                              (dir / "page").string() + "'"));
    const std::string page = test::ReadFileBytes(dir / "page-1.pgm");
    std::istringstream header(page);
    std::string magic;
    size_t width = 0, height = 0, maxValue = 0;
    header >> magic >> width >> height >> maxValue;
    ASSERT_EQ(magic, "P5");
    const size_t pixels = size_t(header.tellg()) + 1;
    ASSERT_EQ(page.size(), pixels + width * height);
    for (size_t line = 0; line < std::size(lines); ++line) {
        size_t ink = 0;
        for (size_t row = 72 + 48 * line; row < 72 + 48 * line + 30; ++row)
            for (size_t x = 0; x < width; ++x)
                ink += uint8_t(page[pixels + row * width + x]) < 128;
        EXPECT_GT(ink, 100u) << lines[line].Face;
    }
}

namespace {

// A CFF offset as a five-byte integer, whatever its value.
std::string CffOffset(int64_t V) {
    return std::string{char(29), char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
}

// Where the parts of a test CFF table start.
struct TCffLayout {
    size_t Tail = 0, CharStrings = 0, End = 0;
};

// Entries added to a test table's top DICT and bytes placed before its charset; their sizes may
// not depend on the layout (offsets are five-byte integers).
struct TCffExtra {
    std::string TopEntries, Tail;
};
using TCffExtras = std::function<TCffExtra(const TCffLayout&)>;

// A CFF table of four empty glyphs: one font, its top DICT (the charset's and charstrings'
// offsets, then Extra's entries), empty string and global subroutine INDEXes, Extra's tail, a
// charset of one range starting at FirstCode and the charstrings. CidKeyed adds the registry
// entry that makes the codes CIDs.
std::string TestCff(bool CidKeyed, uint16_t FirstCode, const TCffExtras& Extra = {}) {
    const auto extra = [&](const TCffLayout& L) { return Extra ? Extra(L) : TCffExtra{}; };
    const auto top = [&](const TCffLayout& L) {
        std::string d = CidKeyed ? std::string("\x8c\x8d\x8b\x0c\x1e", 5) : std::string();
        const size_t charset = L.Tail + extra(L).Tail.size();
        return d + CffOffset(int64_t(charset)) + '\x0f' + CffOffset(int64_t(L.CharStrings)) +
               '\x11' + extra(L).TopEntries;
    };
    const auto index1 = [](const std::string& Item) { // one item, one-byte offsets
        return std::string{0, 1, 1, 1, char(1 + Item.size())} + Item;
    };
    const std::string head = std::string("\x01\x00\x04\x01", 4) + index1("A");
    const std::string empty(2, '\0'); // the string and global subroutine INDEXes
    const std::string ranges = {2, char(FirstCode >> 8), char(FirstCode), 0, 2};
    const std::string charStrings = {0, 4, 1, 1, 2, 3, 4, 5, 14, 14, 14, 14};
    TCffLayout layout;
    layout.Tail = head.size() + index1(top(layout)).size() + 2 * empty.size();
    layout.CharStrings = layout.Tail + extra(layout).Tail.size() + ranges.size();
    layout.End = layout.CharStrings + charStrings.size();
    return head + index1(top(layout)) + empty + empty + extra(layout).Tail + ranges + charStrings;
}

std::string FourGlyphCff(bool CidKeyed, uint16_t FirstCode) {
    return TestCff(CidKeyed, FirstCode);
}

} // namespace

// A CID-keyed CFF program has its charset rewritten so that glyph i is CID i, as the document's
// codes are glyph ids (here one range starting at CID 5 becomes one starting at 1); one that
// is not CID-keyed keeps its charset, which only names glyphs.
TEST(PdfFontProgram, CidKeyedProgramsNumberTheirGlyphs) {
    for (const bool cidKeyed : {true, false}) {
        SCOPED_TRACE(cidKeyed);
        const std::string cff = FourGlyphCff(cidKeyed, 5);
        const auto info = ReadCffInfo(cff);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GlyphCount, 4u);
        const auto subset = CffSubset(cff, {2});
        ASSERT_TRUE(subset);
        EXPECT_EQ(*subset, cidKeyed ? FourGlyphCff(true, 1) : cff); // every glyph was empty
        // Cut within its last charstrings, which end the table: refused.
        for (size_t cut = 1; cut <= 3; ++cut)
            EXPECT_FALSE(ReadCffInfo(cff.substr(0, cff.size() - cut))) << cut;
    }
}

// The structures besides the charstrings must lie within the table and apart from the
// charstrings, which are written over in place: private data whose subroutines are the
// charstrings, a font selector in no known format, or an entry pointing at the table's end
// are refused; well-placed ones are kept byte for byte.
TEST(PdfFontProgram, CffStructuresLieWithinTheTableApartFromTheCharStrings) {
    // Private data of six bytes giving where its subroutines are: right after it (Subrs), or
    // else at the charstrings.
    const auto withPrivate = [](const std::string& Subrs) {
        return [=](const TCffLayout& L) {
            const size_t subrsAt = Subrs.empty() ? L.CharStrings - L.Tail : 6;
            return TCffExtra{CffOffset(6) + CffOffset(int64_t(L.Tail)) + '\x12',
                             CffOffset(int64_t(subrsAt)) + '\x13' + Subrs};
        };
    };
    // A font dictionary with its private data, and a selector of one range giving every
    // glyph font 0 (format 3, or Format).
    const auto withFonts = [](char Format, bool SelectorAtEnd) {
        return [=](const TCffLayout& L) {
            const std::string fontDict = CffOffset(2) + CffOffset(int64_t(L.Tail + 16)) + '\x12';
            const std::string fonts = std::string{0, 1, 1, 1, char(1 + fontDict.size())} + fontDict;
            const std::string selector = {Format, 0, 1, 0, 0, 0, 0, 4};
            const size_t selectorAt = SelectorAtEnd ? L.End : L.Tail + 18;
            return TCffExtra{CffOffset(int64_t(L.Tail)) + "\x0c\x24" +
                                 CffOffset(int64_t(selectorAt)) + "\x0c\x25",
                             fonts + "\x8b\x14" + selector};
        };
    };
    // A top DICT entry of one offset: the table's end, or the charstrings.
    const auto atEnd = [](const char* Op) {
        return [=](const TCffLayout& L) { return TCffExtra{CffOffset(int64_t(L.End)) + Op, ""}; };
    };
    const auto atCharStrings = [](const char* Op) {
        return [=](const TCffLayout& L) {
            return TCffExtra{CffOffset(int64_t(L.CharStrings)) + Op, ""};
        };
    };
    const std::string subrs = {0, 1, 1, 1, 2, 11}; // one subroutine: return
    struct TCase {
        const char* Name;
        bool CidKeyed;
        TCffExtras Extra;
        bool Kept;
    } const cases[] = {
        {"private data and its subroutines", false, withPrivate(subrs), true},
        {"subroutines in the charstrings' bytes", false, withPrivate(""), false},
        {"font dictionaries selected in ranges", true, withFonts(3, false), true},
        {"a selector in an unknown format", true, withFonts(2, false), false},
        {"a selector starting at the table's end", true, withFonts(3, true), false},
        {"font dictionaries at the table's end", true, atEnd("\x0c\x24"), false},
        {"an encoding at the table's end", false, atEnd("\x10"), false},
        {"an encoding in the charstrings' bytes", false, atCharStrings("\x10"), false},
        {"private data in the charstrings' bytes", false,
         [](const TCffLayout& L) {
             return TCffExtra{CffOffset(6) + CffOffset(int64_t(L.CharStrings)) + '\x12', ""};
         },
         false},
        {"the predefined charset and encoding named outright", false,
         [](const TCffLayout&) {
             return TCffExtra{CffOffset(0) + "\x0f" + CffOffset(0) + "\x10", ""};
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string cff = TestCff(c.CidKeyed, 1, c.Extra);
        const auto info = ReadCffInfo(cff);
        const auto subset = CffSubset(cff, {2});
        EXPECT_EQ(info.has_value(), c.Kept);
        EXPECT_EQ(subset.has_value(), c.Kept);
        if (!c.Kept || !info || !subset) continue;
        EXPECT_EQ(info->GlyphCount, 4u);
        EXPECT_EQ(*subset, cff); // every glyph was empty, the charset numbered them already
    }
}

namespace {

uint32_t BigAt(std::string_view T, size_t At, size_t Bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < Bytes; ++i)
        v = v << 8 | uint8_t(T.at(At + i));
    return v;
}

// The tables of an sfnt file, by its table directory.
TSfntTables SfntFileTables(const std::string& File) {
    TSfntTables tables;
    for (size_t i = 0, count = BigAt(File, 4, 2); i < count; ++i)
        tables[BigAt(File, 12 + 16 * i, 4)] =
            File.substr(BigAt(File, 20 + 16 * i, 4), BigAt(File, 24 + 16 * i, 4));
    return tables;
}

// The sum of big-endian words, the last one completed with zeros.
uint32_t SfntSum(std::string_view T) {
    uint32_t sum = 0;
    for (size_t i = 0; i < T.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < T.size() ? uint8_t(T[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// An sfnt file's directory and checksums as a strict reader checks them: the binary search
// fields for its count of tables, each entry's checksum against its table (head's with its
// adjustment as zero), and the whole file's against the constant.
void ExpectDirectoryAndChecksums(const std::string& File) {
    const uint32_t count = BigAt(File, 4, 2);
    uint32_t power = 1, log2 = 0;
    for (; power * 2 <= count; power *= 2)
        ++log2;
    EXPECT_EQ(BigAt(File, 6, 2), power * 16);
    EXPECT_EQ(BigAt(File, 8, 2), log2);
    EXPECT_EQ(BigAt(File, 10, 2), count * 16 - power * 16);
    EXPECT_EQ(SfntSum(File), 0xB1B0AFBAu);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t tag = BigAt(File, 12 + 16 * i, 4);
        std::string table = File.substr(BigAt(File, 20 + 16 * i, 4), BigAt(File, 24 + 16 * i, 4));
        if (tag == SfntTag("head")) table.replace(8, 4, 4, '\0');
        EXPECT_EQ(BigAt(File, 16 + 16 * i, 4), SfntSum(table)) << std::hex << tag;
    }
}

void PutBig(std::string& T, size_t At, uint32_t V, size_t Bytes) {
    for (size_t i = 0; i < Bytes; ++i)
        T[At + i] = char(V >> (8 * (Bytes - 1 - i)));
}

// A TrueType font whose glyph i is a right triangle of side 100 (i + 1) units padded with
// zeros to Sizes[i] bytes, its location table in the long form; with two hinting tables, eight
// tables in all (a count the directory's search fields must fit exactly).
TSfntTables TriangleFont(const std::vector<size_t>& Sizes) {
    const uint32_t count = uint32_t(Sizes.size());
    std::string head(54, '\0'), maxp(32, '\0'), hhea(36, '\0'), hmtx, loca, glyf;
    PutBig(head, 0, 0x00010000, 4);
    PutBig(head, 12, 0x5F0F3CF5, 4); // the magic number
    PutBig(head, 18, 1000, 2);       // units per em
    PutBig(head, 50, 1, 2);          // long offsets
    PutBig(maxp, 0, 0x00010000, 4);
    PutBig(maxp, 4, count, 2);
    PutBig(maxp, 6, 3, 2);  // points
    PutBig(maxp, 8, 1, 2);  // contours
    PutBig(maxp, 14, 2, 2); // zones
    PutBig(hhea, 0, 0x00010000, 4);
    PutBig(hhea, 4, 800, 2);
    PutBig(hhea, 34, count, 2);
    for (uint32_t id = 0; id < count; ++id) {
        const uint32_t side = 100 * (id + 1);
        std::string glyph(29, '\0');
        PutBig(glyph, 0, 1, 2); // one contour
        PutBig(glyph, 6, side, 2);
        PutBig(glyph, 8, side, 2);
        PutBig(glyph, 10, 2, 2);                        // its last point
        glyph[14] = glyph[15] = glyph[16] = char(0x01); // on the curve, two-byte coordinates
        PutBig(glyph, 17, 0, 2);
        PutBig(glyph, 19, side, 2);
        PutBig(glyph, 21, uint32_t(-int32_t(side)), 2); // x: 0, side, 0
        PutBig(glyph, 27, side, 2);                     // y: 0, 0, side
        glyph.resize(Sizes[id], '\0');
        hmtx += std::string{char(0x01), char(0xF4), 0, 0}; // 500 units wide
        loca.resize(loca.size() + 4);
        PutBig(loca, loca.size() - 4, uint32_t(glyf.size()), 4);
        glyf += glyph;
    }
    loca.resize(loca.size() + 4);
    PutBig(loca, loca.size() - 4, uint32_t(glyf.size()), 4);
    return {{SfntTag("head"), head},
            {SfntTag("maxp"), maxp},
            {SfntTag("hhea"), hhea},
            {SfntTag("hmtx"), hmtx},
            {SfntTag("loca"), loca},
            {SfntTag("glyf"), glyf},
            {SfntTag("cvt "), std::string(4, '\0')},
            {SfntTag("fpgm"), std::string(1, '\0')}};
}

} // namespace

// A subset whose glyphs take more than 128 KB is located with long offsets, and head says so;
// up to 128 KB the short form serves. Either way the glyphs load back where they were, the
// directory and checksums hold and the subset subsets again to itself.
TEST(PdfFontProgram, LargeSubsetsUseLongOffsets) {
    const TSfntTables font = TriangleFont({30, 65520, 65520, 65522});
    struct TCase {
        std::set<uint32_t> Used;
        bool Long;
    } const cases[] = {{{1, 2}, false}, // 131,070 bytes: the largest short offset
                       {{1, 3}, true}}; // 131,072 bytes
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Long);
        const auto program = TrueTypeSubset(font, c.Used);
        ASSERT_TRUE(program);
        const TSfntTables tables = SfntFileTables(*program);
        ExpectDirectoryAndChecksums(*program);
        const std::string& head = tables.at(SfntTag("head"));
        EXPECT_EQ(head.substr(50, 2), std::string({0, char(c.Long)}));
        const size_t entry = c.Long ? 4 : 2;
        const std::string& loca = tables.at(SfntTag("loca"));
        ASSERT_EQ(loca.size(), 5 * entry);
        size_t end = 0;
        for (uint32_t id = 0; id <= 4; ++id) {
            uint32_t offset = 0;
            for (size_t i = 0; i < entry; ++i)
                offset = offset << 8 | uint8_t(loca[id * entry + i]);
            EXPECT_EQ(c.Long ? offset : offset * 2, end) << id;
            if (id < 4 && (id == 0 || c.Used.count(id)))
                end += id == 0 ? 30 : 65520 + (id == 3) * 2;
        }
        EXPECT_EQ(TrueTypeSubset(tables, c.Used), program);

        TFtFace loaded(&*program);
        ASSERT_TRUE(loaded.Face);
        for (uint32_t id = 0; id < 4; ++id) {
            const auto outline = Outline(loaded.Face, id);
            ASSERT_TRUE(outline) << id;
            const long side = 100 * long(id + 1);
            const std::vector<std::pair<long, long>> triangle{{0, 0}, {side, 0}, {0, side}};
            EXPECT_EQ(outline->Points,
                      id == 0 || c.Used.count(id) ? triangle : decltype(triangle){})
                << id;
        }
    }
}
