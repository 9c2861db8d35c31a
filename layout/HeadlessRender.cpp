/*
 * Renders documents into bitmaps, PNG files and PDF without needing a window. Plain text takes a
 * short path: it becomes paragraphs, whose lines are stacked in one bitmap with no pages. Whole
 * documents are paginated in print layout first and then painted page by page. Painting on both
 * paths depends on the shared SpecSymbols option, which is switched for the duration and put back.
 * RenderPage paginates only when the zoom differs, so at an unchanged zoom the pages must already
 * be built.
 */
#include "layout/HeadlessRender.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/Sections.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/Formats.h"
#include "foundation/Kerning.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "layout/LineLayout.h"
#include "layout/LinePaint.h"
#include "layout/Page.h"
#include "platform/base/Encoding.h"

namespace mv {

// ---- Text into paragraphs ------------------------------------------------------------------

void SetPlainText(TDoc& Doc, std::string_view Text) {
    Doc.Paragraphs.clear();
    auto addPar = [&] {
        Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
        TPar& p = *Doc.Paragraphs.back();
        // The paragraph is already in the list, so the count less one is its own zero-based index.
        p.Index = Doc.ParCount() - 1;
        p.ParFormat = DefaultParFormat;
        return &p;
    };
    // Text takes every record, while Chars takes a byte only for codes that count as characters.
    // Both must be extended together to stay in step.
    auto addRecord = [](TPar& P, int Code, int32_t Value) {
        AppendControlRecord(P.Text, Code, Value);
        if (IsCharCode(Code)) P.Chars.AppendByte(CharByteOfRecord(Code, Value));
    };
    const uint32_t cp = platform::AnsiCodePage();
    size_t pos = 0;
    // The body runs at least once, so empty text still yields one paragraph. A final line break
    // adds none: "a\n" gives one paragraph, "a\n\nb" gives three.
    do {
        size_t end = Text.find('\n', pos);
        if (end == std::string_view::npos) end = Text.size();
        std::string_view line = Text.substr(pos, end - pos);
        // Drops the carriage return of a CR LF pair, which would otherwise count as part of the
        // line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        TPar& p = *addPar();
        const WideString wide = platform::Utf8ToWide(line);
        // Works on UTF-16 units, so a character outside the basic plane is stored as two Unicode
        // records.
        for (char16_t ch : wide) {
            if (ch == u'\t') {
                addRecord(p, rcSpecialChar, scTab);
                continue;
            }
            // Control characters other than the tab get an empty string here and match neither
            // branch below, so they are dropped.
            const std::string b = ch >= 32 && platform::CodePageHasChar(cp, ch)
                                      ? platform::WideToMultiByte(cp, std::u16string_view(&ch, 1))
                                      : std::string();
            // Only a character with a single-byte form in the ANSI code page is stored as plain
            // text; one that needs more bytes, or has no form there, becomes a Unicode record.
            if (b.size() == 1 && uint8_t(b[0]) >= 32) {
                p.Text.Append(b.data(), 1);
                p.Chars.Append(b.data(), 1);
            } else if (ch >= 32) {
                addRecord(p, rcUnicodeChar, int32_t(ch));
            }
        }
        // Each paragraph ends with its mark, even an empty one, and TextChanged is called once the
        // text is complete.
        addRecord(p, rcSpecialChar, scParMark);
        p.TextChanged();
        pos = end + 1;
    } while (pos < Text.size());
    // All paragraphs belong to the body and the other stories are empty; the section bounds and
    // the selection are reset too, since they referred to the paragraphs just removed.
    Doc.StoryCounts = {Doc.ParCount(), 0, 0, 0};
    for (const auto& s : Doc.Sections) {
        s->FirstPar = 0;
        s->LastPar = Doc.ParCount() - 1;
    }
    Doc.Selection->SetRange(0, 0, 0, 0);
}

// ---- Rendering -----------------------------------------------------------------------------

std::unique_ptr<platform::TDeviceContext> RenderDocument(TDoc& Doc,
                                                         const THeadlessRenderParams& Params) {
    TDocLayout& layout = DocLayout(Doc);
    if (Params.Zoom != layout.Zoom) layout.SetZoom(Params.Zoom);
    const int32_t width = std::max(1, Params.Width);
    const int32_t body = Doc.StoryCounts[stBody];
    int32_t height = 0;
    for (int32_t i = 0; i < body; ++i) {
        TPar& p = Doc.Par(i);
        p.Normalize();
        // Lines are built at the fixed 8 layout units per pixel, so a width of 600 becomes 4800.
        // The zoom enters only through the bitmap size and the painting.
        BuildParLines(p, 0, width * 8);
        // The same PaintHeight sum moves y in the painting loop below, so the bitmap is as tall as
        // the stacked lines.
        for (const auto& line : p.Lines)
            height += PaintHeight(*line);
    }
    const int32_t margin = std::max(0, Params.Margin);
    // The width is zoomed but the margin is not: 600 at 150 percent with a margin of 10 gives 920.
    // The height is at least 1 for a body without lines.
    auto dc = std::make_unique<platform::TDeviceContext>(layout.ZoomX(width) + 2 * margin,
                                                         std::max(1, height + 2 * margin));
    const TColor paper =
        ColorManager ? ColorManager->GetCurrentPalette()[csPageBackground].Color : clWhite;
    dc->FillRect(TRect{0, 0, dc->Width(), dc->Height()}, paper);

    const bool marks = Options.View.SpecSymbols;
    Options.View.SpecSymbols = Params.Marks;
    int32_t y = margin;
    for (int32_t i = 0; i < body; ++i)
        for (const auto& line : Doc.Par(i).Lines) {
            PaintLine(layout, *line, *dc, margin, y);
            y += PaintHeight(*line);
        }
    Options.View.SpecSymbols = marks;
    dc->Flush();
    return dc;
}

bool RenderTextToPng(std::string_view Text, const THeadlessRenderParams& Params,
                     const std::filesystem::path& FileName) {
    TDoc doc(true);
    SetPlainText(doc, Text);
    auto dc = RenderDocument(doc, Params);
    return dc->SaveToPng(FileName);
}

// ---- Whole documents --------------------------------------------------------------------

int32_t PaginateForRender(TDoc& Doc, int32_t Zoom) {
    TDocLayout& layout = DocLayout(Doc);
    // The mode is assigned directly, not through SetViewMode, which would also change the option
    // for new documents and refresh the main window.
    if (Doc.ViewMode != vmPrintLayout) Doc.ViewMode = vmPrintLayout;
    if (Zoom != layout.Zoom) layout.SetZoom(std::clamp(Zoom, 10, 500));
    // Section bounds and pixel metrics are brought up to date before pagination, and this happens
    // even when the zoom is unchanged.
    Doc.UpdateSectionBounds();
    layout.UpdatePixelMetrics();
    layout.PaginateAll();
    return layout.PageCount();
}

namespace {

// Paints a page off-screen (as printing does) with its top-left corner at (X, Y).
void PaintPageOffscreen(TDoc& Doc, TPage& Page, platform::TDeviceContext& DC, int32_t X,
                        int32_t Y) {
    // The flag lasts only for this paint call. While set, it also keeps SetZoomAnchored from
    // replacing the zoom with a fitted one.
    TFlagScope offscreen(Doc, dfPrintDrawing);
    Page.Paint(DC, X, NotSet, Y);
}

} // namespace

std::unique_ptr<platform::TDeviceContext> RenderPage(TDoc& Doc, int32_t Index,
                                                     const THeadlessPageParams& Params) {
    TDocLayout& layout = DocLayout(Doc);
    if (Params.Zoom != layout.Zoom) PaginateForRender(Doc, Params.Zoom);
    // An index outside the built pages yields a null context, which RenderPagesToPng treats as
    // failure.
    if (Index < 0 || Index >= layout.PageCount()) return nullptr;
    TPage& page = *layout.Pages[size_t(Index)];
    // Page sizes are in twips: a width of 12240 at 96 dots per inch gives 816 pixels. A side never
    // drops below one pixel.
    auto dc =
        std::make_unique<platform::TDeviceContext>(std::max(1, layout.TwipsToZoomedX(page.Width)),
                                                   std::max(1, layout.TwipsToZoomedY(page.Height)));
    dc->FillRect(TRect{0, 0, dc->Width(), dc->Height()}, clWhite);
    const bool marks = Options.View.SpecSymbols;
    Options.View.SpecSymbols = Params.Marks;
    PaintPageOffscreen(Doc, page, *dc, 0, 0);
    Options.View.SpecSymbols = marks;
    dc->Flush();
    return dc;
}

std::filesystem::path PageFileName(const std::filesystem::path& FileName, int32_t Index) {
    std::filesystem::path result = FileName;
    // The number is one-based and goes before the extension: index 0 turns "out.png" into
    // "out-1.png".
    result.replace_filename(FileName.stem().string() + "-" + std::to_string(Index + 1) +
                            FileName.extension().string());
    return result;
}

bool RenderPagesToPng(TDoc& Doc, int32_t Index, const THeadlessPageParams& Params,
                      const std::filesystem::path& FileName) {
    const int32_t count = PaginateForRender(Doc, Params.Zoom);
    if (Index >= count || count == 0) return false;
    // A negative index selects all pages, any other just that page.
    const int32_t first = Index < 0 ? 0 : Index, last = Index < 0 ? count - 1 : Index;
    for (int32_t i = first; i <= last; ++i) {
        auto dc = RenderPage(Doc, i, Params);
        // A single page keeps the given file name. The first failure ends the run, and files
        // written before it remain.
        if (!dc || !dc->SaveToPng(Index < 0 ? PageFileName(FileName, i) : FileName)) return false;
    }
    return true;
}

bool RenderPagesToPdf(TDoc& Doc, int32_t Index, const std::filesystem::path& FileName) {
    const int32_t count = PaginateForRender(Doc, 100);
    if (Index >= count || count == 0) return false;
    TDocLayout& layout = DocLayout(Doc);
    const int32_t first = Index < 0 ? 0 : Index, last = Index < 0 ? count - 1 : Index;
    const TPage& sizePage = *layout.Pages[size_t(first)];
    std::unique_ptr<platform::TDeviceContext> dc;
    try {
        // The first page painted sets the size, converted from twips to points at 20 to the point:
        // 12240 becomes 612.
        dc = platform::TDeviceContext::CreatePdf(FileName, sizePage.Width / 20.0,
                                                 sizePage.Height / 20.0);
    } catch (const std::exception&) {
        return false;
    }
    // Pages are painted at 100 % (the screen's 96 pixels an inch) and mapped onto points.
    const int32_t dpi = std::max(1, layout.ZoomedDpiX);
    // Maps one inch of pixels onto 72 points, so at 96 dots a page 816 pixels wide fills 612
    // points.
    dc->SetWindowExt(dpi, dpi);
    dc->SetViewportExt(72, 72);
    const bool marks = Options.View.SpecSymbols;
    Options.View.SpecSymbols = false;
    for (int32_t i = first; i <= last; ++i) {
        // The document opens with its first page ready, so a new one is started only from the
        // second on.
        if (i > first) dc->NewPage();
        PaintPageOffscreen(Doc, *layout.Pages[size_t(i)], *dc, 0, 0);
        // Widths are released as soon as a page is painted, so they don't pile up over a long
        // document.
        ReleaseZoomWidths(*layout.Pages[size_t(i)]);
    }
    Options.View.SpecSymbols = marks;
    // The document is ended before the check, and success then means that the file exists.
    dc->EndDocument();
    return std::filesystem::exists(FileName);
}

} // namespace mv
