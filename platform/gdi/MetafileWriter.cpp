// Writers of enhanced and old Windows metafiles: sinks of the player (for the conversions
// between the formats) and the back end of the recorder. Objects are created when a drawing
// needs other attributes than the selected ones and deleted when replaced, so that few
// handles are alive at any time.
#include <algorithm>
#include <cmath>

#include "platform/base/Encoding.h"
#include "platform/gdi/MetafilePrivate.h"

namespace mv::platform::mf {

namespace {

int32_t ClampI32(double v) {
    if (!std::isfinite(v)) return 0;
    return int32_t(std::lround(std::clamp(v, -2e9, 2e9)));
}
// As ClampI32, but held to the 16-bit range of the old format: 40000 becomes 32767 instead of
// wrapping to a negative coordinate.
int16_t ClampI16(double v) {
    if (!std::isfinite(v)) return 0;
    return int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
}
// Keeps the low 24 bits, so colours that differ in the top byte alone count as equal in the caches
// that store this value.
uint32_t ColorRef(TColor c) {
    return uint32_t(c) & 0x00FFFFFF;
}

// Text in a font's byte codes (the old format has no wide text).
std::string TextBytes(std::u16string_view Text, int32_t Charset) {
    // A symbol font's characters sit at U+F000 plus their byte code, so U+F041 gives the byte
    // 0x41; other characters keep their low byte. One byte comes out per character, which lets
    // TWmfWriter::Text write its advances.
    if (Charset == SYMBOL_CHARSET) {
        std::string s;
        for (char16_t c : Text)
            s.push_back(char(c >= 0xF000 && c <= 0xF0FF ? c - 0xF000 : c & 0xFF));
        return s;
    }
    uint32_t cp = FontCharsetCodePage(Charset);
    // A charset without a usable code page falls back to 1252, so the text is still written.
    if (!cp || !IsCodePageSupported(cp)) cp = 1252;
    return WideToMultiByte(cp, Text);
}

} // namespace

// ---- Enhanced metafiles ------------------------------------------------------------------

TEmfWriter::TEmfWriter(const TDRect& Space, const TDRect& FramePx, bool FrameFromBounds)
    : FSpace(Space), FFramePx(FramePx), FFrameFromBounds(FrameFromBounds) {
    // Scale from drawing units to frame pixels, used for the bounds and the clip regions: a space
    // 200 wide on a frame of 100 pixels gives 0.5. An empty side gets 1, which avoids a division
    // by zero.
    const double sw = Space.Right - Space.Left, sh = Space.Bottom - Space.Top;
    FSx = sw > 0 ? (FramePx.Right - FramePx.Left) / sw : 1;
    FSy = sh > 0 ? (FramePx.Bottom - FramePx.Top) / sh : 1;
    // Header, patched in Finish.
    Begin(1);
    // The order and widths of these fields fix the byte offsets that Finish patches: bounds from
    // 8, frame from 24, file size at 48, record count at 52 and handle count at 56. A field added
    // or resized here moves those offsets.
    for (int i = 0; i < 8; ++i)
        W.I32(0); // bounds, frame
    W.U32(0x464D4520);
    W.U32(0x10000);
    W.U32(0); // bytes
    W.U32(0); // records
    W.U16(0); // handles
    W.U16(0);
    W.U32(0); // description
    W.U32(0);
    W.U32(0); // palette entries
    W.I32(ReferenceDevicePixels.cx);
    W.I32(ReferenceDevicePixels.cy);
    W.I32(ReferenceDeviceMillimeters.cx);
    W.I32(ReferenceDeviceMillimeters.cy);
    End();
    // When drawing units already are frame pixels, no mapping records are needed.
    const bool identity =
        FSx == 1 && FSy == 1 && Space.Left == FramePx.Left && Space.Top == FramePx.Top;
    if (!identity) {
        auto pair = [&](uint32_t Type, double a, double b) {
            Begin(Type);
            W.I32(ClampI32(a));
            W.I32(ClampI32(b));
            End();
        };
        // The mapping mode goes first, because the extents have no effect in the fixed modes. The
        // window gets the drawing space and the viewport the frame in pixels, so with extents of
        // 200 and 100 and zero origins the player puts x = 50 at pixel 25.
        Begin(17);
        W.U32(MM_ANISOTROPIC);
        End();
        pair(9, sw, sh);
        pair(10, Space.Left, Space.Top);
        pair(11, FramePx.Right - FramePx.Left, FramePx.Bottom - FramePx.Top);
        pair(12, FramePx.Left, FramePx.Top);
    }
}

// Writes the type and a zero size that End fills in. FRecordStart holds a single position, so
// records cannot nest: pens, brushes, fonts and cached values must be written before the drawing
// record is begun.
void TEmfWriter::Begin(uint32_t Type) {
    FRecordStart = W.Pos();
    W.U32(Type);
    W.U32(0);
}
// Pads the record to four bytes before measuring it, so the stored size covers the header, the
// data and the padding. The count also includes the file's header and end records, which pass
// through here as well.
void TEmfWriter::End() {
    W.Pad(4);
    W.PatchU32(FRecordStart + 4, uint32_t(W.Pos() - FRecordStart));
    ++FRecords;
}
// Coordinates stay in drawing units, rounded to whole numbers; the mapping records of the
// constructor leave the scaling to the player.
int32_t TEmfWriter::X(double x) const {
    return ClampI32(x);
}
int32_t TEmfWriter::Y(double y) const {
    return ClampI32(y);
}
// Grows the bounding box by a point, converted to frame pixels because the header states its
// bounds in them. A point that is not finite is skipped, so it cannot spoil the box, and the first
// usable point sets all four sides.
void TEmfWriter::Touch(double x, double y) {
    const double px = FFramePx.Left + (x - FSpace.Left) * FSx,
                 py = FFramePx.Top + (y - FSpace.Top) * FSy;
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    if (!FHasBounds) {
        FMinX = FMaxX = px;
        FMinY = FMaxY = py;
        FHasBounds = true;
    }
    FMinX = std::min(FMinX, px);
    FMaxX = std::max(FMaxX, px);
    FMinY = std::min(FMinY, py);
    FMaxY = std::max(FMaxY, py);
}
// Takes the handle freed last, or a new number when none is free. FMaxHandle keeps the highest
// number given out, from which Finish derives the size of the handle table.
uint32_t TEmfWriter::NewHandle() {
    if (!FFreeHandles.empty()) {
        const uint32_t h = FFreeHandles.back();
        FFreeHandles.pop_back();
        return h;
    }
    FMaxHandle = std::max(FMaxHandle, FNextHandle);
    return FNextHandle++;
}
// Writes a state record when the value differs from the one written last. An empty cache equals no
// value, so the first use gets its record even when the value is zero.
void TEmfWriter::SetValue(uint32_t Type, std::optional<uint32_t>& Cache, uint32_t Value) {
    if (Cache == Value) return;
    Cache = Value;
    Begin(Type);
    W.U32(Value);
    End();
}
// Selects the new object New and deletes the one it replaces (when there was one), whose
// handle is then free for the next object.
void TEmfWriter::SelectReplacing(uint32_t New, bool HadOld, uint32_t Old) {
    Begin(37);
    W.U32(New);
    End();
    if (!HadOld) return;
    Begin(40);
    W.U32(Old);
    End();
    FFreeHandles.push_back(Old);
}
// Leaves Pen selected, writing nothing if it already is. The new pen is created and selected
// before the old one is deleted, since a selected object must not be deleted. Repeated changes
// therefore swap between handles: with the old pen in 1 and the new one in 2, handle 1 is free for
// the next object.
void TEmfWriter::UsePen(const TPenAttr& Pen) {
    if (FPen == Pen) return;
    const uint32_t h = NewHandle();
    Begin(38);
    W.U32(h);
    W.U32(uint32_t(Pen.Style));
    W.I32(ClampI32(Pen.Width));
    W.I32(0);
    W.U32(ColorRef(Pen.Color));
    End();
    // FPen and FPenHandle still describe the old pen here, so they are updated after this call.
    SelectReplacing(h, bool(FPen), FPenHandle);
    FPen = Pen;
    FPenHandle = h;
}
void TEmfWriter::UseBrush(const TBrushAttr& Brush) {
    if (FBrush == Brush) return;
    const uint32_t h = NewHandle();
    Begin(39);
    W.U32(h);
    // Null and hatched brushes have their own style codes; other styles are written as solid.
    W.U32(Brush.Style == BS_NULL ? 1 : Brush.Style == BrushHatched ? 2 : 0);
    W.U32(ColorRef(Brush.Color));
    W.U32(uint32_t(Brush.Hatch));
    End();
    SelectReplacing(h, bool(FBrush), FBrushHandle);
    FBrush = Brush;
    FBrushHandle = h;
}
// Colours, background mode and alignment have their own caches, apart from the font. A change of
// text colour alone thus costs one small record, and a new font object is made when the font
// itself or its escapement differs.
void TEmfWriter::UseFont(const TTextAttr& A) {
    SetValue(24, FTextColor, ColorRef(A.Color));
    SetValue(25, FBkColor, ColorRef(A.BkColor));
    SetValue(18, FBkMode, uint32_t(A.BkMode));
    SetValue(22, FAlign, A.Align);
    if (FFont && SameFont(FFont->Font, A.Font) && FFont->Escapement == A.Escapement) return;
    const uint32_t h = NewHandle();
    Begin(82);
    W.U32(h);
    W.I32(A.Font.Height);
    W.I32(A.Font.Width);
    // Written twice, as escapement and as orientation: the characters turn together with the line
    // of text.
    W.I32(A.Escapement);
    W.I32(A.Escapement);
    W.I32(A.Font.Weight);
    W.U8(A.Font.Italic);
    W.U8(A.Font.Underline);
    W.U8(A.Font.StrikeOut);
    W.U8(uint8_t(A.Font.Charset));
    W.U8(0);
    W.U8(0);
    W.U8(0);
    W.U8(0);
    // The name field has a fixed size of 32 units. Cutting at 31 leaves room for the closing zero,
    // and the resize fills the rest with zeros.
    std::u16string face = Utf8ToWide(A.Font.FaceName).substr(0, 31);
    face.resize(32, u'\0');
    for (char16_t c : face)
        W.U16(c);
    End();
    Begin(37);
    W.U32(h);
    End();
    if (FFont) {
        Begin(40);
        W.U32(FFontHandle);
        End();
        FFreeHandles.push_back(FFontHandle);
    }
    FFont = A;
    FFontHandle = h;
}

void TEmfWriter::Polyline(std::span<const TDPoint> Points, const TPenAttr& Pen) {
    // A line needs two points. The upper limit keeps the record's size within its 32-bit field:
    // 0x3FFFFFF points of 8 bytes take 536,870,904 bytes.
    if (Points.size() < 2 || Points.size() > 0x3FFFFFF) return;
    UsePen(Pen);
    Begin(4);
    for (int i = 0; i < 4; ++i)
        W.I32(0);
    W.U32(uint32_t(Points.size()));
    for (const TDPoint& p : Points) {
        W.I32(X(p.X));
        W.I32(Y(p.Y));
        Touch(p.X, p.Y);
    }
    End();
}
// Counts holds the number of points of each polygon, in the order in which Points lists them, and
// must add up to the number of points. Both lists are written as given.
void TEmfWriter::PolyPolygon(std::span<const TDPoint> Points, std::span<const uint32_t> Counts,
                             bool Winding, const TPenAttr& Pen, const TBrushAttr& Brush) {
    if (Points.empty() || Points.size() > 0x3FFFFFF) return;
    UsePen(Pen);
    UseBrush(Brush);
    // The gaps of a hatch show the background mode and colour, which text uses too. Setting them
    // through the shared caches makes the next UseFont notice the change and write its own values
    // again.
    if (Brush.Style == BrushHatched) {
        SetValue(18, FBkMode, Brush.HatchBk == clNone ? TRANSPARENT : OPAQUE);
        if (Brush.HatchBk != clNone) SetValue(25, FBkColor, ColorRef(Brush.HatchBk));
    }
    SetValue(19, FFillMode, Winding ? 2 : 1);
    Begin(8);
    for (int i = 0; i < 4; ++i)
        W.I32(0);
    W.U32(uint32_t(Counts.size()));
    W.U32(uint32_t(Points.size()));
    for (uint32_t c : Counts)
        W.U32(c);
    for (const TDPoint& p : Points) {
        W.I32(X(p.X));
        W.I32(Y(p.Y));
        Touch(p.X, p.Y);
    }
    End();
}
void TEmfWriter::Text(TDPoint Ref, uint32_t Options, const TDRect* Rect, std::u16string_view Text,
                      std::span<const double> Dx, const TTextAttr& Attr) {
    if (Text.size() > 0xFFFFFF) return;
    UseFont(Attr);
    Begin(84);
    for (int i = 0; i < 4; ++i)
        W.I32(0);
    W.U32(1); // graphics mode
    W.F32(1);
    W.F32(1);
    W.I32(X(Ref.X));
    W.I32(Y(Ref.Y));
    const uint32_t n = uint32_t(Text.size());
    W.U32(n);
    // The string starts after the record's fixed part: 8 bytes of type and size, 16 of bounds, 12
    // of mode and scales, 8 of reference point, 12 of count, offset and options, 16 of rectangle
    // and 4 for the offset of the advances make 76.
    const uint32_t offString = 76;
    // The advances start at the next multiple of four after the string: three characters take 6
    // bytes, rounded up to 8, so the offset is 84. The padding written after the string has to
    // agree with this.
    const uint32_t offDx = offString + ((n * 2 + 3) & ~3u);
    W.U32(offString);
    // Without a rectangle there is nothing to fill or clip to, so the options are dropped and
    // zeros hold the rectangle's place.
    W.U32(Rect ? Options : 0);
    if (Rect) {
        W.I32(X(Rect->Left));
        W.I32(Y(Rect->Top));
        W.I32(X(Rect->Right));
        W.I32(Y(Rect->Bottom));
    } else {
        for (int i = 0; i < 4; ++i)
            W.I32(0);
    }
    // Advances are written when there is one for each character; otherwise the offset is 0 and no
    // array follows.
    W.U32(Dx.size() == Text.size() ? offDx : 0);
    for (char16_t c : Text)
        W.U16(c);
    W.Pad(4);
    if (Dx.size() == Text.size()) {
        // Rounded so that the positions do not drift.
        double sum = 0;
        // Tracks the position already reached in whole units. Three advances of 3.4 reach 3.4, 6.8
        // and 10.2, which round to 3, 7 and 10, so 3, 4 and 3 are written; rounding each by itself
        // would give 9 in total.
        int32_t done = 0;
        for (double d : Dx) {
            sum += d;
            const int32_t at = ClampI32(sum);
            W.I32(at - done);
            done = at;
        }
    }
    Touch(Ref.X, Ref.Y);
    if (Rect) {
        Touch(Rect->Left, Rect->Top);
        Touch(Rect->Right, Rect->Bottom);
    }
    End();
}
void TEmfWriter::StretchDib(const TDRect& Dest, const TDib& Dib, const TRect& Src, uint32_t Rop) {
    if (Dib.IsEmpty()) return;
    const std::vector<uint8_t> info = DibInfo(Dib);
    Begin(81);
    for (int i = 0; i < 4; ++i)
        W.I32(0);
    W.I32(X(Dest.Left));
    W.I32(Y(Dest.Top));
    // The source's y is counted from the bottom of the (bottom-up) picture.
    W.I32(Src.Left);
    // With a picture 100 rows high and Src.Bottom at 30, the source starts 70 rows above the
    // bottom.
    W.I32(Dib.Height() - Src.Bottom);
    W.I32(Src.Width());
    W.I32(Src.Height());
    // The fixed part, with type and size, is 80 bytes; the bitmap's header follows it directly and
    // then the pixels. The order of the two Put calls below must match these offsets.
    const uint32_t offBmi = 80, offBits = offBmi + uint32_t(info.size());
    W.U32(offBmi);
    W.U32(uint32_t(info.size()));
    W.U32(offBits);
    W.U32(uint32_t(Dib.Bits().size()));
    W.U32(0); // DIB_RGB_COLORS
    W.U32(Rop);
    // The size is the difference of the rounded edges, not the rounded width, so pictures that
    // share an edge meet. From 0.4 to 1.6 the edges are 0 and 2 and the width 2, while 1.2 alone
    // would round to 1 and leave a gap.
    W.I32(X(Dest.Right) - X(Dest.Left));
    W.I32(Y(Dest.Bottom) - Y(Dest.Top));
    W.Put(info);
    W.Put(Dib.Bits());
    Touch(Dest.Left, Dest.Top);
    Touch(Dest.Right, Dest.Bottom);
    End();
}
void TEmfWriter::FillRect(const TDRect& R, TColor Color) {
    const TDPoint p[4] = {
        {R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
    const uint32_t n = 4;
    // The null pen keeps the fill without an outline. This pen and the solid brush stay selected
    // and cached afterwards, so the next drawing replaces them if it needs others.
    TPenAttr none;
    none.Style = PS_NULL;
    PolyPolygon(p, std::span(&n, 1), false, none, TBrushAttr{BS_SOLID, Color});
}
// Replaces the clipping as a whole; nothing is intersected with the previous region. A null Clip
// writes a record without region data, which removes the clipping.
void TEmfWriter::SetClip(const TRegion* Clip) {
    Begin(75);
    if (!Clip) {
        W.U32(0);
        W.U32(RGN_COPY);
        End();
        return;
    }
    // Region data is in device units: reference pixels.
    const std::vector<TRect> rects = Clip->Rects();
    // The mapping records do not act on region data, so the conversion that drawing leaves to the
    // player is done here.
    auto dev = [&](double x, double y) {
        return std::pair{ClampI32(FFramePx.Left + (x - FSpace.Left) * FSx),
                         ClampI32(FFramePx.Top + (y - FSpace.Top) * FSy)};
    };
    // Length of the region data: a header of 32 bytes and 16 for each rectangle, so two rectangles
    // give 64.
    W.U32(uint32_t(32 + 16 * rects.size()));
    W.U32(RGN_COPY);
    W.U32(32);
    W.U32(1);
    W.U32(uint32_t(rects.size()));
    W.U32(uint32_t(16 * rects.size()));
    const TRect b = Clip->Bounds();
    auto [bl, bt] = dev(b.Left, b.Top);
    auto [br, bb] = dev(b.Right, b.Bottom);
    W.I32(bl);
    W.I32(bt);
    W.I32(br);
    W.I32(bb);
    for (const TRect& r : rects) {
        auto [l, t] = dev(r.Left, r.Top);
        auto [rr, bo] = dev(r.Right, r.Bottom);
        W.I32(l);
        W.I32(t);
        W.I32(rr);
        W.I32(bo);
    }
    End();
}

// Ends the file and then patches the header, as the totals are known only now. The bytes are moved
// out, so the writer must not be used afterwards.
std::vector<uint8_t> TEmfWriter::Finish() {
    Begin(14);
    W.U32(0);  // palette entries
    W.U32(16); // offset of the (empty) palette
    // The last field repeats the record's size. It is not written yet when the position is read,
    // so its own 4 bytes are added: 16 + 4 = 20.
    W.U32(uint32_t(W.Pos() - FRecordStart + 4));
    End();
    // Bounds in reference pixels (inclusive); the frame in 0.01 mm.
    TDRect frame = FFramePx;
    // A frame taken from the drawing is at least one pixel wide and high, so a single point or a
    // straight line still gives a picture with a size. With nothing drawn it is one pixel at the
    // origin.
    if (FFrameFromBounds) {
        frame = FHasBounds ? TDRect{FMinX, FMinY, FMaxX, FMaxY} : TDRect{0, 0, 1, 1};
        if (frame.Right - frame.Left < 1) frame.Right = frame.Left + 1;
        if (frame.Bottom - frame.Top < 1) frame.Bottom = frame.Top + 1;
    }
    // Hundredths of a millimetre per reference pixel: a device 320 mm and 1280 pixels wide would
    // give 25.
    const double mmX = double(ReferenceDeviceMillimeters.cx) * 100 / ReferenceDevicePixels.cx,
                 mmY = double(ReferenceDeviceMillimeters.cy) * 100 / ReferenceDevicePixels.cy;
    // The right and bottom sides are inclusive, so a drawing that reaches x = 100 ends at pixel
    // 99. With nothing drawn the sides are 0 and -1, which marks the bounds as empty.
    if (FHasBounds) {
        W.PatchU32(8, uint32_t(ClampI32(std::floor(FMinX))));
        W.PatchU32(12, uint32_t(ClampI32(std::floor(FMinY))));
        W.PatchU32(16, uint32_t(ClampI32(std::ceil(FMaxX) - 1)));
        W.PatchU32(20, uint32_t(ClampI32(std::ceil(FMaxY) - 1)));
    } else {
        W.PatchU32(16, uint32_t(-1));
        W.PatchU32(20, uint32_t(-1));
    }
    W.PatchU32(24, uint32_t(ClampI32(frame.Left * mmX)));
    W.PatchU32(28, uint32_t(ClampI32(frame.Top * mmY)));
    W.PatchU32(32, uint32_t(ClampI32(frame.Right * mmX)));
    W.PatchU32(36, uint32_t(ClampI32(frame.Bottom * mmY)));
    W.PatchU32(48, uint32_t(W.Pos()));
    W.PatchU32(52, FRecords);
    // One more than the highest handle, because entry 0 of the table is reserved for the metafile
    // itself.
    W.PatchU16(56, uint16_t(std::min<uint32_t>(FMaxHandle + 1, 0xFFFF)));
    return std::move(W.Bytes);
}

// ---- Old Windows metafiles ---------------------------------------------------------------

TWmfWriter::TWmfWriter(const TDRect& Space, double Scale, int32_t MapMode)
    : FSpace(Space), FScale(Scale) {
    // This header is not a record and does not pass through Begin and End. Finish patches its size
    // at byte 6, the object count at 10 and the largest record at 12, so the order and widths of
    // the fields must stay.
    W.U16(1); // in memory
    W.U16(9);
    W.U16(0x0300);
    W.U32(0); // size in words
    W.U16(0); // objects
    W.U32(0); // largest record
    W.U16(0);
    Begin(0x0103);
    W.U16(uint16_t(MapMode));
    End();
    // The origin is zero because X and Y already subtract the corner of Space. In this format
    // parameters are stored last to first, so the height comes before the width and y before x
    // here and in the records below.
    Begin(0x020B);
    W.I16(0);
    W.I16(0);
    End();
    Begin(0x020C);
    W.I16(Len(Space.Bottom - Space.Top));
    W.I16(Len(Space.Right - Space.Left));
    End();
    // Saved after the mapping is set, so that going back to this level leaves the mapping in
    // force.
    Begin(0x001E); // the level clipping changes go back to
    End();
}

void TWmfWriter::Begin(uint16_t Function) {
    FRecordStart = W.Pos();
    W.U32(0);
    W.U16(Function);
}
// Sizes count 16-bit words, including the size and function fields: a record with one 16-bit value
// has 8 bytes, so 4 words. The largest one goes into the header.
void TWmfWriter::End() {
    W.Pad(2);
    const uint32_t words = uint32_t((W.Pos() - FRecordStart) / 2);
    W.PatchU32(FRecordStart, words);
    FMaxRecord = std::max(FMaxRecord, words);
}
// Unlike the enhanced writer, this one scales coordinates itself: with Space.Left at 10 and a
// scale of 20, x = 15 is written as 100.
int16_t TWmfWriter::X(double x) const {
    return ClampI16((x - FSpace.Left) * FScale);
}
int16_t TWmfWriter::Y(double y) const {
    return ClampI16((y - FSpace.Top) * FScale);
}
// For lengths and sizes: scaled but not shifted by the corner of Space. The sign is kept.
int16_t TWmfWriter::Len(double v) const {
    return ClampI16(v * FScale);
}
void TWmfWriter::Point(double x, double y) {
    W.I16(X(x));
    W.I16(Y(y));
}
// The create records carry no slot number: a player puts a new object into the first free entry of
// its table. Searching for the lowest free slot mirrors that, so each call must be matched by one
// create record, in the same order, or later selections would hit the wrong object.
uint16_t TWmfWriter::NewSlot() {
    for (size_t i = 0; i < FSlots.size(); ++i)
        if (!FSlots[i]) {
            FSlots[i] = true;
            return uint16_t(i);
        }
    FSlots.push_back(true);
    return uint16_t(FSlots.size() - 1);
}
void TWmfWriter::FreeSlot(uint16_t Slot) {
    Begin(0x01F0);
    W.U16(Slot);
    End();
    FSlots[Slot] = false;
}
// Selects again the pen, brush and font that SetClip's return to the saved level dropped. The
// objects still exist in their slots, so selecting them is enough; without this an unchanged pen
// would not be used after a change of clipping.
void TWmfWriter::Reselect() {
    auto sel = [&](bool Has, uint16_t Slot, bool& Selected) {
        if (Has && !Selected) {
            Begin(0x012D);
            W.U16(Slot);
            End();
            Selected = true;
        }
    };
    sel(FPen.has_value(), FPenSlot, FPenSelected);
    sel(FBrush.has_value(), FBrushSlot, FBrushSelected);
    sel(FFont.has_value(), FFontSlot, FFontSelected);
}
void TWmfWriter::SetValue16(uint16_t Function, std::optional<uint32_t>& Cache, uint16_t Value) {
    if (Cache == Value) return;
    Cache = Value;
    Begin(Function);
    W.U16(Value);
    End();
}
void TWmfWriter::SetColor(uint16_t Function, std::optional<uint32_t>& Cache, TColor Value) {
    if (Cache == ColorRef(Value)) return;
    Cache = ColorRef(Value);
    Begin(Function);
    W.U32(ColorRef(Value));
    End();
}
void TWmfWriter::UsePen(const TPenAttr& Pen) {
    if (FPen != Pen) {
        const uint16_t slot = NewSlot();
        Begin(0x02FA);
        W.U16(uint16_t(Pen.Style));
        W.I16(Len(Pen.Width));
        W.I16(0);
        W.U32(ColorRef(Pen.Color));
        End();
        Begin(0x012D);
        W.U16(slot);
        End();
        // The old pen is freed after the new one is selected, so no selected object is deleted.
        // The new pen has taken another slot by then, and the old slot is the next one to be
        // reused if it is the lowest free.
        if (FPen) FreeSlot(FPenSlot);
        FPen = Pen;
        FPenSlot = slot;
        FPenSelected = true;
    }
    Reselect();
}
void TWmfWriter::UseBrush(const TBrushAttr& Brush) {
    if (FBrush != Brush) {
        const uint16_t slot = NewSlot();
        Begin(0x02FC);
        W.U16(Brush.Style == BS_NULL ? 1 : Brush.Style == BrushHatched ? 2 : 0);
        W.U32(ColorRef(Brush.Color));
        W.U16(uint16_t(Brush.Hatch));
        End();
        Begin(0x012D);
        W.U16(slot);
        End();
        // FBrushSlot still names the old brush here and is overwritten just below.
        if (FBrush) FreeSlot(FBrushSlot);
        FBrush = Brush;
        FBrushSlot = slot;
        FBrushSelected = true;
    }
    Reselect();
}
void TWmfWriter::UseFont(const TTextAttr& A) {
    SetColor(0x0209, FTextColor, A.Color);
    SetColor(0x0201, FBkColor, A.BkColor);
    SetValue16(0x0102, FBkMode, uint16_t(A.BkMode));
    SetValue16(0x012E, FAlign, uint16_t(A.Align));
    if (!FFont || !SameFont(FFont->Font, A.Font) || FFont->Escapement != A.Escapement) {
        const uint16_t slot = NewSlot();
        Begin(0x02FB);
        // Font sizes are scaled here like other lengths, since the drawing's coordinates are
        // written scaled as well.
        W.I16(Len(A.Font.Height));
        W.I16(Len(A.Font.Width));
        // Angles are in tenths of a degree, so the limits are one full turn either way and fit 16
        // bits.
        W.I16(int16_t(std::clamp(A.Escapement, -3600, 3600)));
        W.I16(int16_t(std::clamp(A.Escapement, -3600, 3600)));
        W.I16(int16_t(std::clamp(A.Font.Weight, 0, 1000)));
        W.U8(A.Font.Italic);
        W.U8(A.Font.Underline);
        W.U8(A.Font.StrikeOut);
        W.U8(uint8_t(A.Font.Charset));
        W.U8(0);
        W.U8(0);
        W.U8(0);
        W.U8(0);
        // The name field is 32 bytes with the closing zero, so at most 31 bytes of the name in
        // code page 1252 are kept.
        std::string face = WideToMultiByte(1252, Utf8ToWide(A.Font.FaceName)).substr(0, 31);
        face.resize(32, '\0');
        for (char c : face)
            W.U8(uint8_t(c));
        End();
        Begin(0x012D);
        W.U16(slot);
        End();
        if (FFont) FreeSlot(FFontSlot);
        FFont = A;
        FFontSlot = slot;
        FFontSelected = true;
    }
    Reselect();
}

void TWmfWriter::Polyline(std::span<const TDPoint> Points, const TPenAttr& Pen) {
    UsePen(Pen);
    // A record holds at most 32767 points; longer lines go in pieces that share an end.
    for (size_t at = 0; at + 1 < Points.size(); at += 8000) {
        // One point more than the step, so that a piece ends where the next begins. With 10000
        // points the first piece holds points 0 to 8000 and the second the 2000 points from 8000
        // to 9999.
        const size_t n = std::min<size_t>(8001, Points.size() - at);
        Begin(0x0325);
        W.I16(int16_t(n));
        for (size_t i = 0; i < n; ++i)
            Point(Points[at + i].X, Points[at + i].Y);
        End();
    }
}
void TWmfWriter::PolyPolygon(std::span<const TDPoint> Points, std::span<const uint32_t> Counts,
                             bool Winding, const TPenAttr& Pen, const TBrushAttr& Brush) {
    // The counts are 16-bit fields. A filled shape cannot be cut into pieces as a line can, so one
    // that is too large is left out whole, before a pen or brush is written for it.
    if (Points.empty() || Counts.size() > 0x7FFF || Points.size() > 0x7FFF) return;
    for (uint32_t c : Counts)
        if (c > 0x7FFF) return;
    UsePen(Pen);
    UseBrush(Brush);
    if (Brush.Style == BrushHatched) {
        SetValue16(0x0102, FBkMode, Brush.HatchBk == clNone ? TRANSPARENT : OPAQUE);
        if (Brush.HatchBk != clNone) SetColor(0x0201, FBkColor, Brush.HatchBk);
    }
    SetValue16(0x0106, FFillMode, Winding ? 2 : 1);
    Begin(0x0538);
    W.U16(uint16_t(Counts.size()));
    for (uint32_t c : Counts)
        W.U16(uint16_t(c));
    for (const TDPoint& p : Points)
        Point(p.X, p.Y);
    End();
}
void TWmfWriter::Text(TDPoint Ref, uint32_t Options, const TDRect* Rect, std::u16string_view Text,
                      std::span<const double> Dx, const TTextAttr& Attr) {
    const std::string bytes = TextBytes(Text, Attr.Font.Charset);
    if (bytes.size() > 0x7FFF) return;
    UseFont(Attr);
    Begin(0x0A32);
    W.I16(Y(Ref.Y));
    W.I16(X(Ref.X));
    W.I16(int16_t(bytes.size()));
    W.U16(uint16_t(Rect ? Options & (ETO_OPAQUE | ETO_CLIPPED) : 0));
    if (Rect) {
        W.I16(X(Rect->Left));
        W.I16(Y(Rect->Top));
        W.I16(X(Rect->Right));
        W.I16(Y(Rect->Bottom));
    }
    for (char c : bytes)
        W.U8(uint8_t(c));
    W.Pad(2);
    // The advances belong to bytes here. In a code page where a character can take two bytes the
    // counts may differ, and then the advances are left out and the font's own widths apply.
    if (Dx.size() == Text.size() && bytes.size() == Text.size()) {
        double sum = 0;
        int32_t done = 0;
        for (double d : Dx) {
            sum += d;
            const int32_t at = Len(sum);
            W.I16(int16_t(std::clamp(at - done, -32768, 32767)));
            done = at;
        }
    }
    End();
}
void TWmfWriter::StretchDib(const TDRect& Dest, const TDib& Dib, const TRect& Src, uint32_t Rop) {
    if (Dib.IsEmpty()) return;
    const std::vector<uint8_t> info = DibInfo(Dib);
    if ((info.size() + Dib.Bits().size()) / 2 > 0x7FFFFFF0) return;
    Begin(0x0F43);
    W.U32(Rop);
    W.U16(0);
    // The parameters run backwards: the source's height, width, y and x, then the same four for
    // the destination.
    W.I16(ClampI16(Src.Height()));
    W.I16(ClampI16(Src.Width()));
    W.I16(ClampI16(Dib.Height() - Src.Bottom));
    W.I16(ClampI16(Src.Left));
    W.I16(int16_t(Y(Dest.Bottom) - Y(Dest.Top)));
    W.I16(int16_t(X(Dest.Right) - X(Dest.Left)));
    W.I16(Y(Dest.Top));
    W.I16(X(Dest.Left));
    W.Put(info);
    W.Put(Dib.Bits());
    End();
}
void TWmfWriter::FillRect(const TDRect& R, TColor Color) {
    const TDPoint p[4] = {
        {R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
    const uint32_t n = 4;
    TPenAttr none;
    none.Style = PS_NULL;
    PolyPolygon(p, std::span(&n, 1), false, none, TBrushAttr{BS_SOLID, Color});
}
void TWmfWriter::SetClip(const TRegion* Clip) {
    // Back to the unclipped level, then the region's box (the old format clips to
    // rectangles here).
    Begin(0x0127);
    W.I16(-1);
    End();
    // Restoring uses up the saved level, so a new one is saved at once for the next SetClip or for
    // Finish to return to.
    Begin(0x001E);
    End();
    // The restore also brought back the old selections, colours and modes. Forgetting them makes
    // the next drawing select its objects and write its attributes again; a cache left filled
    // would suppress records that are needed.
    FPenSelected = FBrushSelected = FFontSelected = false;
    FTextColor.reset();
    FBkColor.reset();
    FBkMode.reset();
    FAlign.reset();
    FFillMode.reset();
    if (!Clip) return;
    const TRect b = Clip->Bounds();
    Begin(0x0416);
    W.I16(Y(b.Bottom));
    W.I16(X(b.Right));
    W.I16(Y(b.Top));
    W.I16(X(b.Left));
    End();
}

std::vector<uint8_t> TWmfWriter::Finish() {
    // Returns from the level that the constructor or the last SetClip saved, so saves and restores
    // balance.
    Begin(0x0127);
    W.I16(-1);
    End();
    Begin(0x0000);
    End();
    W.PatchU32(6, uint32_t(W.Pos() / 2));
    // Freed slots stay in the list, so its length reflects the most objects that existed at one
    // time.
    W.PatchU16(10, uint16_t(std::min<size_t>(FSlots.size() + 1, 0xFFFF)));
    W.PatchU32(12, FMaxRecord);
    return std::move(W.Bytes);
}

} // namespace mv::platform::mf
