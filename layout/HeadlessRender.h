// Rendering without a window, for tests and tools: plain text becomes a document's body
// paragraphs, which are laid out at a width and painted into an image that can be saved as
// PNG. The managers and layout services that layout and painting use come from the start-up
// root, which tools and tests start in its windowless mode (TWindowlessRoot).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/gdi/DeviceContext.h"

namespace mv {

class TDoc;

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

// ---- Whole documents, page by page ----

struct THeadlessPageParams {
    int32_t Zoom = 100; // percent, 10 to 500 (images; PDF pages are drawn at 100 %)
    bool Marks = false; // show formatting marks (images only)
};

// Paginates Doc to its end in Print Layout view and returns its page count.
int32_t PaginateForRender(TDoc& Doc, int32_t Zoom = 100);
// Paints page Index (0-based) of a paginated document into a new image of the page's size at
// the zoom, on white paper, as printing draws it; null when the page does not exist.
std::unique_ptr<platform::TDeviceContext> RenderPage(TDoc& Doc, int32_t Index,
                                                     const THeadlessPageParams& Params);
// The file name of page Index (0-based) when every page is written: "-N" (1-based) before
// the extension.
std::filesystem::path PageFileName(const std::filesystem::path& FileName, int32_t Index);
// Paginates Doc and writes page Index as a PNG image, or every page (Index < 0) each into
// PageFileName(FileName, i). False when the page does not exist or a file cannot be written.
bool RenderPagesToPng(TDoc& Doc, int32_t Index, const THeadlessPageParams& Params,
                      const std::filesystem::path& FileName);
// Paginates Doc and writes page Index, or every page (Index < 0), as one PDF document whose
// pages have the size of the first page written (in points). False when the page does not
// exist or the file cannot be written.
bool RenderPagesToPdf(TDoc& Doc, int32_t Index, const std::filesystem::path& FileName);

} // namespace mv
