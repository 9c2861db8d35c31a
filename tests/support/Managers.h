// The process-wide font, kerning and tab managers (and, on request, the colour manager) that
// layout needs, created for the life of a test or benchmark when they do not exist yet and
// freed again with it (header only: benchmarks include it too).
#pragma once

#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/Kerning.h"
#include "foundation/TabTables.h"

namespace mv::test {

class TLayoutManagers {
public:
    explicit TLayoutManagers(bool WithColors = false) {
        Own = FontManager == nullptr;
        if (!Own) return;
        FontManager = new TFontManager();
        SetDefaultFormatFonts(FontManager->TimesFont, FontManager->ArialFont);
        KerningManager = new TKerningManager();
        TabManager = new TTabManager();
        OwnColors = WithColors && ColorManager == nullptr;
        if (OwnColors) ColorManager = new TColorManager();
    }
    ~TLayoutManagers() {
        if (OwnColors) {
            delete ColorManager;
            ColorManager = nullptr;
        }
        if (!Own) return;
        delete TabManager;
        TabManager = nullptr;
        delete KerningManager;
        KerningManager = nullptr;
        delete FontManager;
        FontManager = nullptr;
    }
    TLayoutManagers(const TLayoutManagers&) = delete;
    TLayoutManagers& operator=(const TLayoutManagers&) = delete;

    bool Owns() const { return Own; }

private:
    bool Own = false;
    bool OwnColors = false;
};

} // namespace mv::test
