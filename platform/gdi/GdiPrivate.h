// Internal state shared by the drawing layer's units; never included outside platform/gdi.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"

struct FT_FaceRec_;

namespace mv::platform {

// An opened font file shared by every font made from it (kept until the process ends).
struct TFaceEntry;

struct TGdiFont::TImpl {
    TLogFont Request;
    TTextMetric Metrics;
    std::string TextFace;
    uint32_t CodePage = 1252;
    bool Symbol = false;
    double Em = 16;        // em height in logical units
    double XScale = 1;     // horizontal scale from the requested width
    double UnitScale = 0;  // logical units per font unit (vertical)
    TFaceEntry* Face = nullptr;
    cairo_font_face_t* CairoFace = nullptr;  // owned reference
    // Underline and strike-out strokes in logical units: top edges below the baseline
    // (negative above it) and thicknesses.
    double UnderlineY = 0, UnderlineSize = 0, StrikeoutY = 0, StrikeoutSize = 0;
    std::array<uint32_t, 256> ByteGlyphs{};
    // The character each byte code stands for (0: none), for the text of printed documents.
    std::array<char32_t, 256> ByteChars{};
    // A symbol font that is not installed, standing in through a text face: the characters
    // its codes stand for (0: the code keeps its own character); null otherwise.
    const std::array<char32_t, 256>* SymbolChars = nullptr;
    // The character drawn for a code of such a font (F020-F0FF and 20-FF alike); the
    // character itself for every other font.
    char32_t Shown(char32_t Ch) const;
    std::array<int32_t, 256> Widths{};
    std::array<double, 256> ByteAdvances{};  // unrounded, in logical units
    // Drawing faces of the other installed faces that stand in for characters this face
    // lacks, one per face used (owned references).
    mutable std::vector<std::pair<const TFaceEntry*, cairo_font_face_t*>> FallbackFaces;
    ~TImpl();
    // Unrounded advance of a glyph in logical units.
    double Advance(uint32_t Glyph) const;

    // A character this font's face lacks, as another installed face that has it draws it at
    // the same em size: its glyph, that face's drawing face and the advance in logical units.
    struct TFallbackGlyph {
        uint32_t Glyph = 0;
        cairo_font_face_t* Face = nullptr;
        double Advance = 0;
        FT_FaceRec_* FtFace = nullptr; // the face Face draws with
    };
    // The byte codes whose character (in the font's code page) the face lacks, as another
    // face draws them (no face: none stands in).
    std::array<TFallbackGlyph, 256> ByteFallbacks{};
    // False when no installed face has the character (or the font has no face at all).
    bool Fallback(char32_t Ch, TFallbackGlyph& Out) const;
};

// The font file's face of an opened font (null for none).
FT_FaceRec_* FaceOfEntry(const TFaceEntry* Entry);

}  // namespace mv::platform

#include <optional>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Region.h"

namespace mv::platform {

struct TGdiBitmap::TImpl {
    cairo_surface_t* Surface = nullptr;
    ~TImpl() {
        if (Surface) cairo_surface_destroy(Surface);
    }
};

struct TDcState {
    TColor PenColor = clBlack;
    int32_t PenWidth = 1;
    TPenStyle PenStyle = PS_SOLID;
    TColor BrushColor = clWhite;
    TBrushStyle BrushStyle = BS_SOLID;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    int32_t BkMode = OPAQUE;
    int32_t Rop2 = R2_COPYPEN;
    uint32_t TextAlign = TA_LEFT | TA_TOP;
    const TGdiFont* Font = nullptr;
    TPoint WinOrg, VpOrg;
    TSize WinExt{1, 1}, VpExt{1, 1};
    std::optional<TRegion> Clip;  // device pixels
    TPoint Pos;
};

class TPdfDocument;

struct TDeviceContext::TImpl {
    cairo_surface_t* Surface = nullptr;
    cairo_t* Cr = nullptr;
    bool Image = false;
    // A print context's document. Its cairo context draws nothing: it builds paths, keeps
    // the clip and measures; the terminal calls below hand what it built to the document.
    std::unique_ptr<TPdfDocument> Pdf;
    // Clip paths (device units, with their fill rule) set through DcClip, and cairo's clip as
    // they left it (its rectangles, or none where it had none to give): the document writes
    // the paths themselves while cairo's clip is still that one.
    std::vector<std::pair<std::string, bool>> PathClips;
    std::vector<cairo_rectangle_t> PathClipRects;
    bool PathClipRepresentable = false;
    bool Ended = false, EndResult = false; // EndDocument was called, and what it returned
    TDcState S;
    std::vector<TDcState> Saved;
    ~TImpl();
};

// The terminal calls of drawing through the context's cairo context, in place of cairo_fill,
// cairo_stroke, cairo_paint (the source colour over the whole clip) and cairo_clip: an image
// context draws; a print context writes the current path with the source colour, line
// attributes and fill rule to its document.
void DcFill(TDeviceContext::TImpl& d);
void DcStroke(TDeviceContext::TImpl& d);
void DcPaint(TDeviceContext::TImpl& d);
void DcClip(TDeviceContext::TImpl& d);

// 0xFFRRGGBB for a colour (system colours resolved).
uint32_t ColorToPixel(TColor Color);
// The colour of an opaque pixel.
TColor PixelToColor(uint32_t Pixel);

// Path coordinates handed to cairo stay within a million device pixels of the origin: cairo
// keeps them in 24.8 fixed point, and its polygon intersection (clipping to a path, stroking
// inside a clip) fails on coordinates near that range's ends. Outside data (metafiles, zoom
// factors) can ask for any coordinate, and nothing beyond this range can show on a surface.
inline constexpr double kMaxCairoCoord = 1e6;

// The user-space point moved, where needed, so that its device point stays in range.
inline void ClampCairoPoint(cairo_t* Cr, double& X, double& Y) {
    if (!std::isfinite(X)) X = 0;
    if (!std::isfinite(Y)) Y = 0;
    double dx = X, dy = Y;
    cairo_user_to_device(Cr, &dx, &dy);
    if (std::abs(dx) <= kMaxCairoCoord && std::abs(dy) <= kMaxCairoCoord) return;
    dx = std::clamp(std::isfinite(dx) ? dx : 0.0, -kMaxCairoCoord, kMaxCairoCoord);
    dy = std::clamp(std::isfinite(dy) ? dy : 0.0, -kMaxCairoCoord, kMaxCairoCoord);
    cairo_device_to_user(Cr, &dx, &dy);
    X = dx;
    Y = dy;
}
inline void SafeMoveTo(cairo_t* Cr, double X, double Y) {
    ClampCairoPoint(Cr, X, Y);
    cairo_move_to(Cr, X, Y);
}
inline void SafeLineTo(cairo_t* Cr, double X, double Y) {
    ClampCairoPoint(Cr, X, Y);
    cairo_line_to(Cr, X, Y);
}
// A rectangle path in cairo's own winding (a negative width turns it the other way).
inline void SafeRectangle(cairo_t* Cr, double X, double Y, double W, double H) {
    SafeMoveTo(Cr, X, Y);
    SafeLineTo(Cr, X + W, Y);
    SafeLineTo(Cr, X + W, Y + H);
    SafeLineTo(Cr, X, Y + H);
    cairo_close_path(Cr);
}

}  // namespace mv::platform
