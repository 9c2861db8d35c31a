// mv_render TEXT-FILE WIDTH PNG-FILE [--marks] [--zoom=PERCENT]
// Lays the text file out as paragraphs (one a line) WIDTH pixels wide and paints them into a
// PNG image, with formatting marks and at a zoom when asked, for looking at layout and
// painting without starting the program.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/CodePages.h"
#include "foundation/Formats.h"
#include "layout/HeadlessRender.h"
#include "platform/base/Encoding.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TEXT-FILE WIDTH PNG-FILE [--marks] [--zoom=PERCENT]\n",
                     argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char* end = nullptr;
    const long width = std::strtol(argv[2], &end, 10);
    if (!end || *end || width < 1 || width > 20000) {
        std::fprintf(stderr, "width must be 1 to 20000 pixels\n");
        return 2;
    }
    mv::InitDefaultCodePages();
    mv::InitDefaultFormats(-1, -1, int32_t(mv::platform::UserDefaultLcid()));
    mv::THeadlessRenderParams params;
    params.Width = int32_t(width);
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--marks") {
            params.Marks = true;
        } else if (arg.rfind("--zoom=", 0) == 0) {
            const long zoom = std::strtol(arg.c_str() + 7, &end, 10);
            if (!end || *end || zoom < 10 || zoom > 500) {
                std::fprintf(stderr, "zoom must be 10 to 500 percent\n");
                return 2;
            }
            params.Zoom = int32_t(zoom);
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    bool ok = false;
    {
        mv::THeadlessEnvironment env;
        ok = mv::RenderTextToPng(text, params, argv[3]);
    }
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
