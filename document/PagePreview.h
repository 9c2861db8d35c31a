// The miniature page the page settings, columns, page numbers and envelope dialogs show:
// the page (or a pair of facing pages) scaled into a rectangle, with text-like lines in the
// text area laid out in the columns, a mark where the page number goes, or the address
// places and the stamp of an envelope.
#pragma once

#include <cstdint>

#include "document/Sections.h"
#include "foundation/Formats.h"
#include "platform/base/Types.h"

namespace mv {

namespace platform {
class TDeviceContext;
}

// Where page numbers go: position 0 header, 1 footer; alignment 0 left, 1 centre, 2 right,
// 3 inside, 4 outside.
struct TPageNumberingPreview {
    uint8_t Position = 1;
    uint8_t Alignment = 1;
};

enum TPagePreviewFlag : uint8_t {
    ppfFrame = 1,    // a frame and a shadow around each page
    ppfEnvelope = 2, // the page is an envelope
};

// Draws into Rect of Canvas through an off-screen bitmap of the rectangle's size; the
// background takes Background. TextLayout 1: a heading block above the body; 2 to 4: a
// heading, a body and a closing block; any other value: one block.
void DrawPagePreview(platform::TDeviceContext& Canvas, const TRect& Rect, TColor Background,
                     const TPageSetup& PageSetup, const TSectionFormat* Columns,
                     const TPageNumberingPreview* PageNumbering, int32_t TextLayout, uint8_t Flags);

} // namespace mv
