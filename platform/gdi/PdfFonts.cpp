// Font embedding for PDF documents (first cut: widths only; nothing is embedded yet, so text
// in every face is drawn as outlines).
#include "platform/gdi/PdfFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace mv::platform {

bool PdfCanEmbed(FT_FaceRec_*) { return false; }

int32_t PdfGlyphWidth(FT_FaceRec_* Face, uint32_t Glyph) {
    if (!Face || Face->units_per_EM == 0) return 0;
    FT_Fixed Advance = 0;
    if (FT_Get_Advance(Face, Glyph, FT_LOAD_NO_SCALE, &Advance) != 0) return 0;
    return int32_t((int64_t(Advance) * 1000 + Face->units_per_EM / 2) / Face->units_per_EM);
}

bool WritePdfFont(TPdfObjectWriter&, int32_t, const TPdfFontUse&, std::string_view) {
    return false;
}

}  // namespace mv::platform
