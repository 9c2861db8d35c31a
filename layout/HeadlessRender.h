// Rendering without a window, for tests and tools: plain text becomes a document's body
// paragraphs, which are laid out at a width and painted into an image that can be saved as
// PNG. The global managers that layout and painting use are made for the duration when the
// program has not made them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/gdi/DeviceContext.h"

namespace mv {

class TDoc;

// The font, colour, tab, kerning and style managers for as long as the object lives, each
// made only when missing (a running program or a test that made its own keeps them).
class THeadlessEnvironment {
public:
    THeadlessEnvironment();
    ~THeadlessEnvironment();
    THeadlessEnvironment(const THeadlessEnvironment&) = delete;
    THeadlessEnvironment& operator=(const THeadlessEnvironment&) = delete;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

struct THeadlessRenderParams {
    int32_t Width = 600; // width of the text column, pixels at 100 %
    int32_t Margin = 16; // paper around the text, pixels
    bool Marks = false;  // show formatting marks
    int32_t Zoom = 100;  // percent, 10 to 500
};

// Replaces the body of Doc with one paragraph per line of Text (UTF-8; "\n" or "\r\n" ends
// a paragraph, a tab becomes a tab character; characters outside the program's code page
// become Unicode characters), each in the default character and paragraph format.
void SetPlainText(TDoc& Doc, std::string_view Text);

// Lays out the body paragraphs of Doc at Params.Width and paints them at the zoom one under
// the other into a new image of the zoomed Width + 2 Margin pixels by their height + 2 Margin.
std::unique_ptr<platform::TDeviceContext> RenderDocument(TDoc& Doc,
                                                         const THeadlessRenderParams& Params);

// SetPlainText on a new windowless document, RenderDocument, and the image saved as PNG;
// false when the file cannot be written.
bool RenderTextToPng(std::string_view Text, const THeadlessRenderParams& Params,
                     const std::filesystem::path& FileName);

} // namespace mv
