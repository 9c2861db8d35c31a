// A picture of a document's first page: a file loaded into a document nobody sees (no
// questions, a format that does not fit refuses), or a document its caller built, painted at
// 100 % into an image. The clip library, the clip-name popup and the envelopes dialog show
// their previews with it.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/DeviceContext.h"

namespace mv {

class TDoc;

// Lays Doc out as the previews show it: Print Layout at 100 %, its sections and pixel metrics
// brought up to date (pages are built by the caller).
void SetPreviewLayout(TDoc& Doc);

class TDocPreviewer {
public:
    TDocPreviewer();
    ~TDocPreviewer();
    TDocPreviewer(const TDocPreviewer&) = delete;
    TDocPreviewer& operator=(const TDocPreviewer&) = delete;

    // Loads the file in the format given (7 or more detects it) into a document of the
    // previewer's own, replacing one loaded before; true when it loaded. The load has a read
    // buffer of its own, so a load in progress elsewhere is left intact. PropertiesOnly: the
    // document's properties are wanted, not its text (readers that have only text skip it).
    bool LoadFile(const std::string& FileName, int32_t Format, bool PropertiesOnly = false);
    // Takes a document the caller built; the previewer frees it.
    void Adopt(std::unique_ptr<TDoc> Built);
    // Frees the document.
    void Unload();
    // Hands the document over to the caller (null when none is loaded).
    std::unique_ptr<TDoc> Release();
    bool Loaded() const { return Doc != nullptr; }
    TDoc* Document() const { return Doc.get(); }

    // Lays the loaded document out for reading in an area Width pixels wide: every section's
    // page 6 pixels narrower, 22 inches high and without margins, in Draft view (no headers,
    // one column), every embedded object scaled down to at most Width less 20 pixels, so that
    // RenderPage gives the text at 100 % wrapped to the area.
    void MakeReadable(int32_t Width);

    // The screen's size in pixels; the image is at least this large. Zero takes the primary
    // screen's size (without a screen, the page alone).
    int32_t ScreenWidth = 0, ScreenHeight = 0;
    // The pages show formatting marks and field shading as the user's view options have them
    // (the clip previews); otherwise neither shows.
    bool KeepViewMarks = false;

    // Paints the first page at 100 %, as printing paints it (no formatting marks or field
    // shading unless KeepViewMarks), into a new image of at least the screen's size (the
    // page and 20 pixels when it is larger), filled with the "Page Background" colour, the
    // page at its top left; null without a document or a page.
    std::unique_ptr<platform::TDeviceContext> Render();
    // Paints page Index (from 0) as Render paints the first one, into an image of the page's
    // own size; the pages up to it are laid out first, no further. Null without a document or
    // past its last page.
    std::unique_ptr<platform::TDeviceContext> RenderPage(int32_t Index);

private:
    std::unique_ptr<TDoc> Doc;
    bool FReadable = false;
};

} // namespace mv
