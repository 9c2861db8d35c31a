// mv_render TEXT-FILE WIDTH PNG-FILE [--marks] [--zoom=PERCENT]
// mv_render --pages TEXT-FILE OUT-FILE [--page=N] [--marks] [--zoom=PERCENT]
// The first form lays the text file out as paragraphs (one a line) WIDTH pixels wide and
// paints them into a PNG image. The second paginates the text on the default page setup and
// paints whole pages: page N, or every page, into OUT-FILE as PDF when its name ends in
// ".pdf", else as PNG images (every page: OUT-1.png, OUT-2.png, ...). Both serve for looking
// at layout and painting without starting the program.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "foundation/CodePages.h"
#include "foundation/Formats.h"
#include "layout/HeadlessRender.h"
#include "platform/base/Encoding.h"
#include "platform/base/Heap.h"

namespace {

int Usage(const char* Program) {
    std::fprintf(stderr,
                 "usage: %s TEXT-FILE WIDTH PNG-FILE [--marks] [--zoom=PERCENT]\n"
                 "       %s --pages TEXT-FILE OUT-FILE [--page=N] [--marks] [--zoom=PERCENT]\n",
                 Program, Program);
    return 2;
}

bool ReadFile(const char* Name, std::string& Text) {
    std::ifstream in(Name, std::ios::binary);
    if (!in) return false;
    Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Parses "--name=N" into Value within [Lo, Hi]; false (with a message) when out of range.
bool NumberOption(const std::string& Arg, const char* Name, long Lo, long Hi, long& Value) {
    char* end = nullptr;
    Value = std::strtol(Arg.c_str() + std::string(Name).size(), &end, 10);
    if (!end || *end || Value < Lo || Value > Hi) {
        std::fprintf(stderr, "%s must be %ld to %ld\n", Name, Lo, Hi);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    mv::platform::TuneHeap();
    const bool pages = argc > 1 && std::string(argv[1]) == "--pages";
    const int first = pages ? 2 : 1;
    const int positional = pages ? 2 : 3;
    if (argc < first + positional) return Usage(argv[0]);
    std::string text;
    if (!ReadFile(argv[first], text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[first]);
        return 1;
    }
    mv::THeadlessRenderParams params;
    if (!pages) {
        char* end = nullptr;
        const long width = std::strtol(argv[2], &end, 10);
        if (!end || *end || width < 1 || width > 20000) {
            std::fprintf(stderr, "width must be 1 to 20000 pixels\n");
            return 2;
        }
        params.Width = int32_t(width);
    }
    const char* out = argv[first + positional - 1];
    long page = 0; // 1-based; 0 every page
    for (int i = first + positional; i < argc; ++i) {
        const std::string arg = argv[i];
        long value = 0;
        if (arg == "--marks") {
            params.Marks = true;
        } else if (arg.rfind("--zoom=", 0) == 0) {
            if (!NumberOption(arg, "--zoom=", 10, 500, value)) return 2;
            params.Zoom = int32_t(value);
        } else if (pages && arg.rfind("--page=", 0) == 0) {
            if (!NumberOption(arg, "--page=", 1, 1000000, value)) return 2;
            page = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    bool ok = false;
    {
        // The program's start without its windows: code pages, formats, managers, hooks.
        mv::TWindowlessRoot root;
        if (!pages) {
            ok = mv::RenderTextToPng(text, params, out);
        } else {
            mv::TDoc doc(true);
            mv::SetPlainText(doc, text);
            const std::string name = out;
            const bool pdf = name.size() >= 4 && name.compare(name.size() - 4, 4, ".pdf") == 0;
            const int32_t index = int32_t(page) - 1;
            if (pdf) {
                ok = mv::RenderPagesToPdf(doc, index, out);
            } else {
                mv::THeadlessPageParams p;
                p.Zoom = params.Zoom;
                p.Marks = params.Marks;
                ok = mv::RenderPagesToPng(doc, index, p, out);
            }
            if (!ok && index >= mv::PaginateForRender(doc, params.Zoom)) {
                std::fprintf(stderr, "the document has %d pages\n",
                             int(mv::PaginateForRender(doc, params.Zoom)));
                return 1;
            }
        }
    }
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    return 0;
}
