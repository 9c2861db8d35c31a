// PDF font embedding speed: the composite font of a face (widths, descriptor, subset program,
// ToUnicode map) as a printed document writes it once per face at its end, its streams
// compressed as the document writer compresses them. A long document shows a handful of
// faces, so each must cost a few milliseconds: a Latin text face with the printable ASCII and
// Latin-1 letters, the same in a CFF face, and a collection's face with 2,000 ideographs.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/gdi/GdiFont.h"
#include "platform/gdi/PdfFonts.h"

using namespace mv::platform;

namespace {

struct TBenchFace {
    const char* File;
    FT_Long Index;
    char32_t FirstIdeograph; // 0: none
};

const TBenchFace BenchFaces[] = {{"LiberationSerif-Regular.ttf", 0, 0},
                                 {"DejaVuSans.ttf", 0, 0},
                                 {"NimbusSans-Regular.otf", 0, 0},
                                 {"wqy-microhei.ttc", 0, 0x4E00}};
constexpr int Ideographs = 2000;

std::string FontPath(const std::string& Name) {
    for (const auto& f : EnumFontFiles())
        if (std::filesystem::path(f).filename() == Name) return f;
    return {};
}

// Hands out numbers and compresses streams, keeping only the byte count.
class TCountingWriter : public TPdfObjectWriter {
public:
    int32_t NewObject() override { return ++Last; }
    void WriteObject(int32_t, std::string_view Body) override { Bytes += Body.size(); }
    void WriteStream(int32_t, std::string_view Dict, std::string_view Data,
                     bool Compress) override {
        Bytes += Dict.size();
        if (!Compress) {
            Bytes += Data.size();
            return;
        }
        uLongf size = compressBound(uLong(Data.size()));
        Buffer.resize(size);
        compress2(reinterpret_cast<Bytef*>(Buffer.data()), &size,
                  reinterpret_cast<const Bytef*>(Data.data()), uLong(Data.size()),
                  Z_DEFAULT_COMPRESSION);
        Bytes += size;
    }
    int32_t Last = 0;
    size_t Bytes = 0;
    std::string Buffer;
};

void BM_WritePdfFont(benchmark::State& State) {
    const TBenchFace& f = BenchFaces[State.range(0)];
    State.SetLabel(f.File);
    const std::string path = FontPath(f.File);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    if (path.empty() || FT_New_Face(library, path.c_str(), f.Index, &face) != 0) {
        State.SkipWithError("font not installed");
        FT_Done_FreeType(library);
        return;
    }
    TPdfFontUse use;
    use.Face = face;
    const auto show = [&](char32_t c) {
        if (const FT_UInt g = FT_Get_Char_Index(face, c)) use.Glyphs[g] = std::u32string(1, c);
    };
    for (char32_t c = 0x20; c < 0x7F; ++c)
        show(c);
    for (char32_t c = 0xC0; c <= 0xFF; ++c)
        show(c);
    for (int i = 0; f.FirstIdeograph && i < Ideographs; ++i)
        show(f.FirstIdeograph + char32_t(i));
    size_t bytes = 0;
    for (auto _ : State) {
        TCountingWriter out;
        const bool canEmbed = PdfCanEmbed(face);
        if (!canEmbed || !WritePdfFont(out, out.NewObject(), use, "AAAAAA")) {
            State.SkipWithError("not embedded");
            break;
        }
        bytes = out.Bytes;
    }
    State.counters["glyphs"] = double(use.Glyphs.size());
    State.counters["pdf_bytes"] = double(bytes);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_WritePdfFont)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
