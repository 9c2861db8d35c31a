// The metafile player, enhanced records: walks the records of an enhanced metafile, keeps the
// drawing state they set and hands each drawing to a sink in target units. Records are read
// through a reader bounded by the record; a record that overruns the file ends the playing.
#include "platform/gdi/MetafilePlayerState.h"

namespace mv::platform::mf {

namespace {

using namespace play;

// ---- Enhanced metafiles ------------------------------------------------------------------

constexpr uint32_t EmfSignature = 0x464D4520;

// The record types the player reads (the rest draw nothing here).
enum TEmfRecord : uint32_t {
    emrHeader = 1,
    emrPolyBezier = 2,
    emrPolygon = 3,
    emrPolyline = 4,
    emrPolyBezierTo = 5,
    emrPolylineTo = 6,
    emrPolyPolyline = 7,
    emrPolyPolygon = 8,
    emrSetWindowExtEx = 9,
    emrSetWindowOrgEx = 10,
    emrSetViewportExtEx = 11,
    emrSetViewportOrgEx = 12,
    emrEof = 14,
    emrSetPixelV = 15,
    emrSetMapMode = 17,
    emrSetBkMode = 18,
    emrSetPolyFillMode = 19,
    emrSetTextAlign = 22,
    emrSetTextColor = 24,
    emrSetBkColor = 25,
    emrOffsetClipRgn = 26,
    emrMoveToEx = 27,
    emrExcludeClipRect = 29,
    emrIntersectClipRect = 30,
    emrScaleViewportExtEx = 31,
    emrScaleWindowExtEx = 32,
    emrSaveDc = 33,
    emrRestoreDc = 34,
    emrSetWorldTransform = 35,
    emrModifyWorldTransform = 36,
    emrSelectObject = 37,
    emrCreatePen = 38,
    emrCreateBrushIndirect = 39,
    emrDeleteObject = 40,
    emrEllipse = 42,
    emrRectangle = 43,
    emrRoundRect = 44,
    emrArc = 45,
    emrChord = 46,
    emrPie = 47,
    emrCreatePalette = 49,
    emrLineTo = 54,
    emrArcTo = 55,
    emrPolyDraw = 56,
    emrSetArcDirection = 57,
    emrBeginPath = 59,
    emrEndPath = 60,
    emrCloseFigure = 61,
    emrFillPath = 62,
    emrStrokeAndFillPath = 63,
    emrStrokePath = 64,
    emrSelectClipPath = 67,
    emrAbortPath = 68,
    emrFillRgn = 71,
    emrPaintRgn = 74,
    emrExtSelectClipRgn = 75,
    emrBitBlt = 76,
    emrStretchBlt = 77,
    emrSetDiBitsToDevice = 80,
    emrStretchDiBits = 81,
    emrExtCreateFontIndirectW = 82,
    emrExtTextOutA = 83,
    emrExtTextOutW = 84,
    // PolyRecord subtracts a fixed distance to turn types 85 to 89 into 2 to 6, so both runs must
    // keep the same order.
    emrPolyBezier16 = 85,
    emrPolygon16 = 86,
    emrPolyline16 = 87,
    emrPolyBezierTo16 = 88,
    emrPolylineTo16 = 89,
    emrPolyPolyline16 = 90,
    emrPolyPolygon16 = 91,
    emrPolyDraw16 = 92,
    emrCreateMonoBrush = 93,
    emrCreateDibPatternBrushPt = 94,
    emrExtCreatePen = 95,
    emrSmallTextOut = 108,
    emrAlphaBlend = 114,
    emrTransparentBlt = 116,
};

// An object handle with this bit names a stock object by its number.
constexpr uint32_t StockObjectFlag = 0x80000000u;
// The numbers have gaps at 9 and 15; Stock ignores those, like any other number it does not list.
enum TStockObject : uint32_t {
    soWhiteBrush = 0,
    soLightGrayBrush = 1,
    soGrayBrush = 2,
    soDarkGrayBrush = 3,
    soBlackBrush = 4,
    soNullBrush = 5,
    soWhitePen = 6,
    soBlackPen = 7,
    soNullPen = 8,
    soOemFixedFont = 10,
    soAnsiFixedFont = 11,
    soAnsiVarFont = 12,
    soSystemFont = 13,
    soDeviceDefaultFont = 14,
    soSystemFixedFont = 16,
    soDefaultGuiFont = 17,
};

// Turns the fields of a record into calls on the base player. Offsets count from the start of the
// record, whose type and size fill bytes 0 to 7, so the fields begin at 8.
struct TEmfPlayer : TPlayer {
    using TPlayer::TPlayer;

    // Reads Count points of two 16-bit or two 32-bit numbers. The result is empty both for a zero
    // count and when the points do not fit the record, so callers that need points must test for
    // that.
    std::vector<TDPoint> Points(const TReader& r, size_t At, uint32_t Count, bool Small) {
        std::vector<TDPoint> p;
        const size_t each = Small ? 4 : 8;
        // This one test covers every read below and comes before the resize, so a huge count in a
        // short record allocates nothing.
        if (!r.Has(At, size_t(Count) * each)) return p;
        p.resize(Count);
        for (uint32_t i = 0; i < Count; ++i) {
            const size_t o = At + i * each;
            if (Small)
                p[i] = {double(*r.I16(o)), double(*r.I16(o + 2))};
            else
                p[i] = {double(*r.I32(o)), double(*r.I32(o + 4))};
        }
        return p;
    }
    // Reads left, top, right and bottom from 16 bytes in a row. On false the four outputs are left
    // unset.
    bool RectAt(const TReader& r, size_t At, double& l, double& t, double& rr, double& b) {
        auto a = r.I32(At);
        auto c = r.I32(At + 4);
        auto d = r.I32(At + 8);
        auto e = r.I32(At + 12);
        if (!a || !c || !d || !e) return false;
        l = *a;
        t = *c;
        rr = *d;
        b = *e;
        return true;
    }
    // Region data (header and rectangles) in reference-device units.
    std::optional<TRegion> Region(const TReader& r, size_t At, uint32_t Size, bool Logical) {
        auto count = r.U32(At + 8);
        // Dividing what is left after the header keeps the count honest without a product: a Size
        // of 64 has room for 2 rectangles. RectAt below cannot fail once this has passed.
        if (!count || !r.Has(At, Size) || Size < 32 || (Size - 32) / 16 < *count) return {};
        TRegion rg;
        for (uint32_t i = 0; i < *count; ++i) {
            double l, t, rr, b;
            RectAt(r, At + 32 + 16 * size_t(i), l, t, rr, b);
            TDRect d;
            if (Logical) {
                d = MapRect(l, t, rr, b);
            } else {
                const TDPoint p0 = DeviceToTarget.Apply({l, t}), p1 = DeviceToTarget.Apply({rr, b});
                // The corners are sorted because a negative scale in DeviceToTarget would swap
                // them.
                d = {std::min(p0.X, p1.X), std::min(p0.Y, p1.Y), std::max(p0.X, p1.X),
                     std::max(p0.Y, p1.Y)};
            }
            rg.Combine(ToRect(d), RGN_OR);
        }
        return rg;
    }
    // Offsets are from the start of the record. A Usage of 1 means the colour table holds palette
    // indices; any other value is read as colours.
    std::optional<TDib> DibAt(const TReader& r, uint32_t OffBmi, uint32_t CbBmi, uint32_t OffBits,
                              uint32_t CbBits, uint32_t Usage) {
        if (!CbBmi || !r.Has(OffBmi, CbBmi) || !r.Has(OffBits, CbBits)) return std::nullopt;
        return ReadDib(r.Span(OffBmi, CbBmi), r.Span(OffBits, CbBits), Usage == 1);
    }
    // The target box is in logical units and the source box in bitmap pixels. BottomUpSource says
    // that sy counts from the bottom when the bitmap is stored bottom-up.
    void StretchDibitsRecord(const TReader& r, double x, double y, double w, double h, int32_t sx,
                             int32_t sy, int32_t sw, int32_t sh, uint32_t OffBmi, uint32_t CbBmi,
                             uint32_t OffBits, uint32_t CbBits, uint32_t Usage, uint32_t Rop,
                             bool BottomUpSource) {
        auto dib = DibAt(r, OffBmi, CbBmi, OffBits, CbBits, Usage);
        if (!dib) return;
        // ReadDib drops the sign of the height, so it is read again here. In a 12-byte core header
        // these bytes hold planes and bit count, say 1 and 24, or 0x00180001: positive, which
        // suits its bottom-up rows.
        auto hdr = r.I32(OffBmi + 8);
        // Mapping both corners keeps the direction: a negative w or h gives corners in reverse
        // order, and they are passed on unsorted.
        const TDPoint p0 = Map(x, y), p1 = Map(x + w, y + h);
        Dib(TDRect{p0.X, p0.Y, p1.X, p1.Y}, *dib,
            SourceRect(sx, sy, sw, sh, dib->Height(), BottomUpSource && hdr && *hdr > 0), Rop);
    }
    // Reads the reference point, the count, the options and the offsets of the string and of the
    // advances. A string that overruns the record draws nothing, while advances that do not fit
    // are merely left out.
    void Text(const TReader& r, bool Wide) {
        auto x = r.I32(36);
        auto y = r.I32(40);
        auto n = r.U32(44);
        auto off = r.U32(48);
        auto opt = r.U32(52);
        auto offDx = r.U32(72);
        if (!x || !y || !n || !off || !opt || !offDx) return;
        const size_t bytes = size_t(*n) * (Wide ? 2 : 1);
        if (!r.Has(*off, bytes)) return;
        std::u16string str;
        auto raw = r.Span(*off, bytes);
        if (Wide)
            for (uint32_t i = 0; i < *n; ++i)
                str.push_back(char16_t(raw[2 * i] | raw[2 * i + 1] << 8));
        else
            str = BytesToText(raw, S.Font.Charset);
        std::vector<double> dx;
        // With this option each advance is a pair, 8 bytes instead of 4, and only its first number
        // is used.
        const bool pdy = *opt & 0x2000;
        // The advances belong to the stored characters. If the conversion from 8-bit text gave a
        // different number of characters they no longer line up, so dx stays empty.
        if (*offDx && r.Has(*offDx, size_t(*n) * (pdy ? 8 : 4)) && str.size() == *n)
            for (uint32_t i = 0; i < *n; ++i)
                dx.push_back(*r.I32(*offDx + i * (pdy ? 8 : 4)));
        TDRect rc;
        const bool hasRect = *opt & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) {
            double l, t, rr, b;
            // The result needs no test: the rectangle ends at byte 72, and the field at 72 has
            // already been read.
            RectAt(r, 56, l, t, rr, b);
            rc = {l, t, rr, b};
        }
        TextOut({double(*x), double(*y)}, *opt & (ETO_OPAQUE | ETO_CLIPPED),
                hasRect ? &rc : nullptr, str, dx);
    }
    // Builds a font object from the record. The slot is requested only after all the fixed fields
    // have been read, so a short record leaves the table alone.
    void Font(const TReader& r) {
        auto ih = r.U32(8);
        auto h = r.I32(12);
        auto w = r.I32(16);
        auto esc = r.I32(20);
        auto weight = r.I32(28);
        auto italic = r.U8(32);
        auto under = r.U8(33);
        auto strike = r.U8(34);
        auto cs = r.U8(35);
        if (!ih || !h || !w || !esc || !weight || !italic || !under || !strike || !cs) return;
        TObj* o = NewSlot(*ih);
        if (!o) return;
        o->Kind = TObjKind::Font;
        o->Font = TLogFont{};
        // The sign of the height is kept, but INT32_MIN, which cannot be negated, becomes 0. The
        // width loses its sign, with the same exception.
        o->Font.Height = *h == INT32_MIN ? 0 : *h;
        o->Font.Width = *w == INT32_MIN ? 0 : std::abs(*w);
        o->Font.Weight = std::clamp(*weight, 0, 1000);
        o->Font.Italic = *italic ? 1 : 0;
        o->Font.Underline = *under ? 1 : 0;
        o->Font.StrikeOut = *strike ? 1 : 0;
        o->Font.Charset = *cs;
        // The face name fills at most bytes 40 to 103, that is 32 UTF-16 units. A shorter record
        // gives a shorter name, and the test against 40 keeps the subtraction from wrapping.
        const size_t end = std::min<size_t>(r.Size(), 104);
        o->Font.FaceName = end > 40 ? FaceFromUtf16(r.Span(40, end - 40)) : std::string();
        o->Escapement = *esc;
    }
    // Puts a stock object straight into the drawing state, without a slot in the object table.
    // RegionFillRecord relies on the brush landing in S.Brush.
    void Stock(uint32_t N) {
        switch (N) {
        case soWhiteBrush:
            S.Brush = {BS_SOLID, clWhite};
            break;
        case soLightGrayBrush:
            S.Brush = {BS_SOLID, RGBColor(192, 192, 192)};
            break;
        case soGrayBrush:
            S.Brush = {BS_SOLID, RGBColor(128, 128, 128)};
            break;
        case soDarkGrayBrush:
            S.Brush = {BS_SOLID, RGBColor(64, 64, 64)};
            break;
        case soBlackBrush:
            S.Brush = {BS_SOLID, clBlack};
            break;
        case soNullBrush:
            S.Brush.Style = BS_NULL;
            break;
        case soWhitePen:
            S.Pen = {PS_SOLID, 0, clWhite};
            break;
        case soBlackPen:
            S.Pen = {PS_SOLID, 0, clBlack};
            break;
        case soNullPen:
            S.Pen.Style = PS_NULL;
            break;
        case soOemFixedFont:
        case soAnsiFixedFont:
        case soAnsiVarFont:
        case soSystemFont:
        case soDeviceDefaultFont:
        case soSystemFixedFont:
        case soDefaultGuiFont:
            // All the stock fonts share one default. The escapement is cleared too, or the text
            // would keep the slant of the font selected before.
            S.Font = DefaultFont();
            S.Escapement = 0;
            break;
        default:
            break;
        }
    }

    // Plays one record; false ends the playing. Each group of records has its own player.
    bool Record(uint32_t Type, const TReader& r) {
        switch (Type) {
        case emrEof:
            return false;
        case emrPolyBezier:
        case emrPolygon:
        case emrPolyline:
        case emrPolyBezierTo:
        case emrPolylineTo:
        case emrPolyBezier16:
        case emrPolygon16:
        case emrPolyline16:
        case emrPolyBezierTo16:
        case emrPolylineTo16:
            PolyRecord(Type, r);
            break;
        case emrPolyDraw:
        case emrPolyDraw16:
            PolyDrawRecord(Type == emrPolyDraw16, r);
            break;
        case emrPolyPolyline:
        case emrPolyPolygon:
        case emrPolyPolyline16:
        case emrPolyPolygon16:
            PolyPolyRecord(Type, r);
            break;
        case emrSetWindowExtEx:
        case emrSetWindowOrgEx:
        case emrSetViewportExtEx:
        case emrSetViewportOrgEx:
            MappingRecord(Type, r);
            break;
        case emrScaleViewportExtEx:
        case emrScaleWindowExtEx:
            ScaleExtentRecord(Type, r);
            break;
        case emrSetWorldTransform:
        case emrModifyWorldTransform:
            TransformRecord(Type, r);
            break;
        case emrSetMapMode:
        case emrSetBkMode:
        case emrSetPolyFillMode:
        case emrSetTextAlign:
        case emrSetTextColor:
        case emrSetBkColor:
        case emrSetArcDirection:
            AttributeRecord(Type, r);
            break;
        case emrSaveDc:
            Save();
            break;
        case emrRestoreDc:
            if (auto v = r.I32(8)) Restore(*v);
            break;
        case emrSelectObject:
        case emrDeleteObject:
        case emrCreatePen:
        case emrExtCreatePen:
        case emrCreateBrushIndirect:
        case emrCreateMonoBrush:
        case emrCreateDibPatternBrushPt:
        case emrExtCreateFontIndirectW:
        case emrCreatePalette:
            ObjectRecord(Type, r);
            break;
        case emrMoveToEx:
        case emrLineTo:
        case emrSetPixelV:
            PositionRecord(Type, r);
            break;
        case emrEllipse:
        case emrRectangle:
        case emrRoundRect:
        case emrArc:
        case emrChord:
        case emrPie:
        case emrArcTo:
            ShapeRecord(Type, r);
            break;
        case emrBeginPath:
        case emrEndPath:
        case emrCloseFigure:
        case emrFillPath:
        case emrStrokeAndFillPath:
        case emrStrokePath:
        case emrAbortPath:
            PathRecord(Type);
            break;
        case emrOffsetClipRgn:
        case emrExcludeClipRect:
        case emrIntersectClipRect:
        case emrSelectClipPath:
        case emrExtSelectClipRgn:
            ClipRecord(Type, r);
            break;
        case emrFillRgn:
        case emrPaintRgn:
            RegionFillRecord(Type, r);
            break;
        case emrBitBlt:
        case emrStretchBlt:
        case emrAlphaBlend:
        case emrTransparentBlt:
            BltRecord(Type, r);
            break;
        case emrSetDiBitsToDevice:
        case emrStretchDiBits:
            DibitsRecord(Type, r);
            break;
        case emrExtTextOutA:
        case emrExtTextOutW:
            Text(r, Type == emrExtTextOutW);
            break;
        case emrSmallTextOut:
            SmallTextRecord(r);
            break;
        default:
            break; // records without drawing here (comments, palettes, colour management)
        }
        return true;
    }

    // POLYBEZIER .. POLYLINETO and their 16-bit forms: a count, then the points.
    void PolyRecord(uint32_t Type, const TReader& r) {
        const bool small = Type >= emrPolyBezier16;
        // For example 86 - (85 - 2) = 3, so the 16-bit polygon is handled as the plain one.
        const uint32_t kind = small ? Type - (emrPolyBezier16 - emrPolyBezier) : Type;
        // Bytes 8 to 23, the record's bounds, are not used.
        auto n = r.U32(24);
        if (!n) return;
        auto p = Points(r, 28, *n, small);
        // Besides skipping useless calls, this guarantees that p.back() below has a point to
        // return.
        if (p.empty()) return;
        switch (kind) {
        case emrPolyBezier:
            Beziers(p, false);
            break;
        case emrPolygon:
            Shape(p);
            break;
        case emrPolyline:
            Lines(p);
            break;
        case emrPolyBezierTo:
            Beziers(p, true);
            break;
        case emrPolylineTo:
            // The line starts at the current position, so that point goes in front before S.Pos
            // moves to the last one.
            p.insert(p.begin(), S.Pos);
            S.Pos = p.back();
            Lines(p);
            break;
        }
    }
    // POLYDRAW (and 16-bit): points, then a type byte each.
    void PolyDrawRecord(bool Small, const TReader& r) {
        auto n = r.U32(24);
        if (!n) return;
        auto p = Points(r, 28, *n, Small);
        // The type bytes follow the points directly: 5 small points end at 28 + 20 = 48. A span of
        // the wrong length means they overrun the record.
        auto types = r.Span(28 + size_t(*n) * (Small ? 4 : 8), *n);
        if (p.empty() || types.size() != *n) return;
        PolyDraw(p, types);
    }
    // POLYPOLYLINE, POLYPOLYGON (and 16-bit): the figures' counts, then all their points.
    void PolyPolyRecord(uint32_t Type, const TReader& r) {
        const bool small = Type == emrPolyPolyline16 || Type == emrPolyPolygon16;
        auto polys = r.U32(24);
        auto total = r.U32(28);
        // The table of counts must fit the record before a vector of that size is made.
        if (!polys || !total || !r.Has(32, size_t(*polys) * 4)) return;
        std::vector<uint32_t> counts(*polys);
        // Summed in 64 bits because in 32 bits counts such as 0xFFFFFFFF and 5 would wrap to 4 and
        // could match a false total.
        uint64_t sum = 0;
        for (uint32_t i = 0; i < *polys; ++i)
            sum += counts[i] = *r.U32(32 + 4 * size_t(i));
        // With the sum equal to the total, the subspans taken below cannot run past the points.
        if (sum != *total) return;
        auto p = Points(r, 32 + 4 * size_t(*polys), *total, small);
        if (p.size() != *total) return;
        // The polygons go out in one call so that they can be filled together as one shape;
        // polylines have no fill and are drawn one by one.
        if (Type == emrPolyPolygon || Type == emrPolyPolygon16) {
            Shapes(p, counts, true);
            return;
        }
        size_t at = 0;
        for (uint32_t c : counts) {
            Lines(std::span(p).subspan(at, c));
            at += c;
        }
    }
    // Window and viewport extents and origins; an empty extent is ignored.
    void MappingRecord(uint32_t Type, const TReader& r) {
        auto x = r.I32(8);
        auto y = r.I32(12);
        if (!x || !y) return;
        const TDPoint v{double(*x), double(*y)};
        if (Type == emrSetWindowExtEx) {
            if (*x && *y) S.WinExt = v;
        } else if (Type == emrSetWindowOrgEx) {
            S.WinOrg = v;
        } else if (Type == emrSetViewportExtEx) {
            if (*x && *y) S.VpExt = v;
        } else {
            S.VpOrg = v;
        }
    }
    // SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX: no factor may be zero.
    void ScaleExtentRecord(uint32_t Type, const TReader& r) {
        auto xn = r.I32(8);
        auto xd = r.I32(12);
        auto yn = r.I32(16);
        auto yd = r.I32(20);
        // A zero divisor would break the division, and a zero multiplier would leave an empty
        // extent, which MappingRecord refuses as well.
        if (!xn || !xd || !yn || !yd || !*xd || !*yd || !*xn || !*yn) return;
        TDPoint& e = Type == emrScaleViewportExtEx ? S.VpExt : S.WinExt;
        // The extents are doubles, so no fraction is lost: 1000 scaled by 1 / 3 stays 333.33.
        e.X = e.X * *xn / *xd;
        e.Y = e.Y * *yn / *yd;
    }
    // SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM; a matrix with a value out of range is ignored.
    void TransformRecord(uint32_t Type, const TReader& r) {
        enum : uint32_t { mwtIdentity = 1, mwtLeftMultiply, mwtRightMultiply, mwtSet };
        float f[6];
        for (int i = 0; i < 6; ++i) {
            auto v = r.F32(8 + 4 * i);
            // NaN compares false with everything and would slip through the range test, so
            // std::isfinite is needed too.
            if (!v || !std::isfinite(*v) || std::abs(*v) > 1e7f) return;
            f[i] = *v;
        }
        const TXform x{f[0], f[1], f[2], f[3], f[4], f[5]};
        // SETWORLDTRANSFORM has no mode field and acts as mwtSet; the other type stores its mode
        // at 32, right after the six floats.
        uint32_t mode = mwtSet;
        if (Type == emrModifyWorldTransform) {
            auto m = r.U32(32);
            if (!m) return;
            mode = *m;
        }
        // The order of the arguments to Then matters, as matrix products do not commute: a left
        // multiply puts the record's matrix first, a right multiply puts it last. An unknown mode
        // changes nothing.
        if (mode == mwtIdentity)
            S.World = TXform{};
        else if (mode == mwtLeftMultiply)
            S.World = Then(x, S.World);
        else if (mode == mwtRightMultiply)
            S.World = Then(S.World, x);
        else if (mode == mwtSet)
            S.World = x;
    }
    // The records that set one attribute of the drawing state from one value.
    void AttributeRecord(uint32_t Type, const TReader& r) {
        constexpr uint32_t WindingFill = 2, ClockwiseArcs = 2;
        auto v = r.U32(8);
        if (!v) return;
        switch (Type) {
        case emrSetMapMode:
            S.MapMode = int32_t(*v);
            break;
        case emrSetBkMode:
            S.BkMode = *v == TRANSPARENT ? TRANSPARENT : OPAQUE;
            break;
        case emrSetPolyFillMode:
            S.Winding = *v == WindingFill;
            break;
        case emrSetTextAlign:
            S.Align = *v;
            break;
        case emrSetTextColor:
            S.TextColor = RealColor(*v);
            break;
        case emrSetBkColor:
            S.BkColor = RealColor(*v);
            break;
        case emrSetArcDirection:
            S.Clockwise = *v == ClockwiseArcs;
            break;
        }
    }
    // The object table: selecting, deleting and creating pens, brushes, fonts and palettes.
    void ObjectRecord(uint32_t Type, const TReader& r) {
        auto ih = r.U32(8);
        if (!ih) return;
        switch (Type) {
        case emrSelectObject:
            // The top bit separates the two kinds of handle; without it the rest is an index into
            // the object table. An index for which Slot gives nothing selects nothing.
            if (*ih & StockObjectFlag)
                Stock(*ih & ~StockObjectFlag);
            else if (TObj* o = Slot(*ih))
                Select(*o);
            break;
        case emrDeleteObject:
            // The entry is reset to a default object; the table itself keeps its size.
            if (TObj* o = Slot(*ih)) *o = TObj{};
            break;
        case emrCreatePen: {
            auto st = r.U32(12);
            auto w = r.I32(16);
            auto c = r.U32(24);
            // The slot is requested before the fields are checked, so a record cut short still
            // goes through NewSlot but defines no pen.
            TObj* o = NewSlot(*ih);
            if (!o || !st || !w || !c) break;
            o->Kind = TObjKind::Pen;
            // The width is stored as a point: x at 16 is used, y at 20 is not, and the colour
            // follows at 24. Converting to double first makes std::abs valid for INT32_MIN too.
            o->Pen = PenFrom(*st, std::abs(double(*w)), *c);
            break;
        }
        case emrExtCreatePen: {
            constexpr uint32_t GeometricPen = 0x10000;
            auto st = r.U32(28);
            auto w = r.U32(32);
            auto bs = r.U32(36);
            auto c = r.U32(40);
            TObj* o = NewSlot(*ih);
            if (!o || !st || !w || !bs || !c) break;
            o->Kind = TObjKind::Pen;
            const bool geometric = *st & GeometricPen;
            // Only a geometric pen has a width of its own, capped at 1 << 24; any other gets 0.
            o->Pen = PenFrom(*st, geometric ? double(std::min<uint32_t>(*w, 1u << 24)) : 0, *c);
            // A pen whose brush is null draws nothing, whatever line style it names.
            if (*bs == uint32_t(BS_NULL)) o->Pen.Style = PS_NULL;
            break;
        }
        case emrCreateBrushIndirect: {
            auto st = r.U32(12);
            auto c = r.U32(16);
            auto hatch = r.U32(20);
            TObj* o = NewSlot(*ih);
            if (!o || !st || !c) break;
            o->Kind = TObjKind::Brush;
            // The hatch is optional here: a record that ends before it gets 0.
            o->Brush = BrushFrom(*st, *c, hatch.value_or(0));
            break;
        }
        case emrCreateMonoBrush:
        case emrCreateDibPatternBrushPt: { // a pattern brush paints its average colour
            auto usage = r.U32(12);
            auto ob = r.U32(16);
            auto cb = r.U32(20);
            auto obits = r.U32(24);
            auto cbits = r.U32(28);
            TObj* o = NewSlot(*ih);
            if (!o || !usage || !ob || !cb || !obits || !cbits) break;
            o->Kind = TObjKind::Brush;
            // A monochrome brush is read with usage 0, so its table is taken as colours whatever
            // the record says.
            auto dib = DibAt(r, *ob, *cb, *obits, *cbits, Type == emrCreateMonoBrush ? 0 : *usage);
            // If the bitmap cannot be read, a middle grey stands in for its average.
            o->Brush = {BS_SOLID, dib ? DibAverageColor(*dib) : RGBColor(128, 128, 128)};
            break;
        }
        case emrExtCreateFontIndirectW:
            Font(r);
            break;
        case emrCreatePalette:
            // A palette has no effect on the drawing, but its slot is still taken and marked, so
            // the handle does not pass for a pen, brush or font.
            if (TObj* o = NewSlot(*ih)) o->Kind = TObjKind::Other;
            break;
        }
    }
    // MOVETOEX, LINETO and SETPIXELV: the current position and single points.
    void PositionRecord(uint32_t Type, const TReader& r) {
        auto x = r.I32(8);
        auto y = r.I32(12);
        if (Type == emrMoveToEx) {
            if (x && y) S.Pos = {double(*x), double(*y)};
            // Inside a path a move ends the run of connected lines, so the next one starts a new
            // figure.
            if (InPath) FigureOpen = false;
            return;
        }
        if (!x || !y) return;
        if (Type == emrLineTo) {
            // The line is drawn from the old position, so both points are saved before S.Pos
            // moves.
            const TDPoint p[2] = {S.Pos, {double(*x), double(*y)}};
            S.Pos = p[1];
            Lines(p);
            return;
        }
        auto c = r.U32(16);
        // A pixel is drawn as a square of one logical unit, so it scales with the picture. Adding
        // 1.0 works in double and cannot overflow at INT32_MAX. Inside a path it is skipped.
        if (c && !InPath) FSink.FillRect(MapRect(*x, *y, *x + 1.0, *y + 1.0), RealColor(*c));
    }
    // ELLIPSE, RECTANGLE, ROUNDRECT and the arcs: a box, then what the shape needs.
    void ShapeRecord(uint32_t Type, const TReader& r) {
        double l, t, rr, b;
        if (!RectAt(r, 8, l, t, rr, b)) return;
        if (Type == emrEllipse) {
            Ellipse(l, t, rr, b);
        } else if (Type == emrRectangle) {
            Rectangle(l, t, rr, b);
        } else if (Type == emrRoundRect) {
            // The box fills bytes 8 to 23, so the corner's width and height come at 24 and 28.
            auto cw = r.I32(24);
            auto ch = r.I32(28);
            if (cw && ch) RoundRect(l, t, rr, b, *cw, *ch);
        } else {
            auto x0 = r.I32(24);
            auto y0 = r.I32(28);
            auto x1 = r.I32(32);
            auto y1 = r.I32(36);
            if (!x0 || !y0 || !x1 || !y1) return;
            // The kinds for Arc are 0 for an arc, 1 for a chord, 2 for a pie and 3 for ARCTO, the
            // only type left at this point.
            const int kind = Type == emrArc ? 0 : Type == emrChord ? 1 : Type == emrPie ? 2 : 3;
            // The two points after the box give the directions in which the arc starts and ends.
            Arc(kind, l, t, rr, b, {double(*x0), double(*y0)}, {double(*x1), double(*y1)});
        }
    }
    // The path brackets and the records that fill or stroke the path.
    void PathRecord(uint32_t Type) {
        switch (Type) {
        case emrBeginPath:
            BeginPath();
            break;
        case emrEndPath:
            EndPath();
            break;
        case emrCloseFigure:
            CloseFigure();
            break;
        case emrFillPath:
            // The first argument of UsePath asks for the fill and the second for the outline.
            UsePath(true, false);
            break;
        case emrStrokeAndFillPath:
            UsePath(true, true);
            break;
        case emrStrokePath:
            UsePath(false, true);
            break;
        case emrAbortPath:
            // BeginPath serves as the reset here. InPath must be cleared after it, not before, so
            // that the path is left closed.
            BeginPath();
            InPath = false;
            break;
        }
    }
    // The clip records: offset, rectangles, the path's bounding box and regions.
    void ClipRecord(uint32_t Type, const TReader& r) {
        switch (Type) {
        case emrOffsetClipRgn: {
            auto x = r.I32(8);
            auto y = r.I32(12);
            // With no clip set the whole target is open, and there is nothing to move.
            if (!x || !y || !S.Clip) break;
            // The difference between two mapped points turns a logical distance into a target one:
            // the origins cancel and only scale and rotation remain.
            const TDPoint a = Map(0, 0), b = Map(*x, *y);
            OffsetClip(b.X - a.X, b.Y - a.Y);
            break;
        }
        case emrExcludeClipRect:
        case emrIntersectClipRect: {
            double l, t, rr, b;
            if (RectAt(r, 8, l, t, rr, b)) IntersectClip(l, t, rr, b, Type == emrExcludeClipRect);
            break;
        }
        case emrSelectClipPath: { // the path's bounding box
            auto mode = r.U32(8);
            // Leaves the path bracket even if the mode is missing or the path is empty.
            InPath = false;
            if (!mode || PathPoints.empty()) break;
            // The path points are used without mapping, so they must already be in target units.
            // Starting from the first point keeps the origin out of the box.
            TDRect b{PathPoints[0].X, PathPoints[0].Y, PathPoints[0].X, PathPoints[0].Y};
            for (const TDPoint& p : PathPoints) {
                b.Left = std::min(b.Left, p.X);
                b.Top = std::min(b.Top, p.Y);
                b.Right = std::max(b.Right, p.X);
                b.Bottom = std::max(b.Bottom, p.Y);
            }
            CombineClip(TRegion(ToRect(b)), int32_t(*mode));
            // The path is used up by this, so that a later path record cannot draw it again.
            PathPoints.clear();
            PathCounts.clear();
            break;
        }
        case emrExtSelectClipRgn: {
            auto cb = r.U32(8);
            auto mode = r.U32(12);
            if (!cb || !mode) break;
            // Without region data only RGN_COPY has a meaning: it removes the clip. The other
            // modes leave the clip as it is.
            if (*cb == 0) {
                if (*mode == RGN_COPY) {
                    S.Clip.reset();
                    ClipChanged();
                }
                break;
            }
            // The rectangles are in device units, so Logical is false and the window, viewport and
            // world settings do not touch them.
            if (auto rg = Region(r, 16, *cb, false)) CombineClip(*rg, int32_t(*mode));
            break;
        }
        }
    }
    // FILLRGN (with its own brush) and PAINTRGN (with the selected one).
    void RegionFillRecord(uint32_t Type, const TReader& r) {
        // FILLRGN has a brush handle at 28, which moves its region data on to 32.
        const size_t at = Type == emrFillRgn ? 32 : 28;
        auto cb = r.U32(24);
        if (!cb || InPath) return;
        // The selected brush is the starting value; it also remains in use when the handle of
        // FILLRGN names a slot that holds no brush.
        TBrushAttr brush = S.Brush;
        if (Type == emrFillRgn) {
            auto ih = r.U32(28);
            if (!ih) return;
            if (*ih & StockObjectFlag) {
                // Stock can only write into the drawing state, so the selected brush is set aside,
                // the stock one is picked up and the old one is put back.
                const TBrushAttr keep = S.Brush;
                Stock(*ih & ~StockObjectFlag);
                brush = S.Brush;
                S.Brush = keep;
            } else if (TObj* o = Slot(*ih); o && o->Kind == TObjKind::Brush) {
                brush = o->Brush;
            }
        }
        if (brush.Style == BS_NULL) return;
        // Here the region is logical, unlike a clip region, and goes through the current mapping.
        if (auto rg = Region(r, at, *cb, true)) {
            std::vector<TDRect> rects;
            for (const TRect& rc : rg->Rects())
                rects.push_back(
                    {double(rc.Left), double(rc.Top), double(rc.Right), double(rc.Bottom)});
            FillRects(rects, brush);
        }
    }
    // BITBLT, STRETCHBLT, ALPHABLEND, TRANSPARENTBLT; a BITBLT without a bitmap fills with
    // the brush.
    void BltRecord(uint32_t Type, const TReader& r) {
        auto x = r.I32(24);
        auto y = r.I32(28);
        auto w = r.I32(32);
        auto h = r.I32(36);
        auto rop = r.U32(40);
        auto sx = r.I32(44);
        auto sy = r.I32(48);
        auto usage = r.U32(80);
        auto ob = r.U32(84);
        auto cb = r.U32(88);
        auto obits = r.U32(92);
        auto cbits = r.U32(96);
        if (!x || !y || !w || !h || !rop || !sx || !sy || !usage || !ob || !cb || !obits || !cbits)
            return;
        // No bitmap header means no source: a BITBLT can still paint with the brush, while the
        // other types have nothing to draw.
        if (*cb == 0) {
            if (Type == emrBitBlt) PatBlt(*x, *y, *w, *h, *rop);
            return;
        }
        // BITBLT does not scale and stores no source size, so the target's size is used. The other
        // types keep their own at 100 and 104.
        int32_t sw = *w, sh = *h;
        if (Type != emrBitBlt) {
            auto a = r.I32(100);
            auto b = r.I32(104);
            if (!a || !b) return;
            sw = *a;
            sh = *b;
        }
        // ALPHABLEND and TRANSPARENTBLT keep other data than a raster operation at offset 40, so
        // they are drawn as a plain copy.
        const uint32_t op = Type == emrBitBlt || Type == emrStretchBlt ? *rop : SRCCOPY;
        // The final false makes sy count from the top, even for a bitmap stored bottom-up;
        // DibitsRecord passes true.
        StretchDibitsRecord(r, *x, *y, *w, *h, *sx, *sy, sw, sh, *ob, *cb, *obits, *cbits, *usage,
                            op, false);
    }
    // SETDIBITSTODEVICE, STRETCHDIBITS.
    void DibitsRecord(uint32_t Type, const TReader& r) {
        auto x = r.I32(24);
        auto y = r.I32(28);
        auto sx = r.I32(32);
        auto sy = r.I32(36);
        auto sw = r.I32(40);
        auto sh = r.I32(44);
        auto ob = r.U32(48);
        auto cb = r.U32(52);
        auto obits = r.U32(56);
        auto cbits = r.U32(60);
        auto usage = r.U32(64);
        if (!x || !y || !sx || !sy || !sw || !sh || !ob || !cb || !obits || !cbits || !usage)
            return;
        // SETDIBITSTODEVICE has no target size, so one bitmap pixel covers one logical unit.
        // STRETCHDIBITS replaces both numbers and brings its own raster operation.
        double w = *sw, h = *sh;
        uint32_t rop = SRCCOPY;
        if (Type == emrStretchDiBits) {
            auto op = r.U32(68);
            auto cw = r.I32(72);
            auto ch = r.I32(76);
            if (!op || !cw || !ch) return;
            rop = *op;
            w = *cw;
            h = *ch;
        }
        StretchDibitsRecord(r, *x, *y, w, h, *sx, *sy, *sw, *sh, *ob, *cb, *obits, *cbits, *usage,
                            rop, true);
    }
    // SMALLTEXTOUT: no advances; a rectangle unless ETO_NO_RECT; maybe 8-bit characters.
    void SmallTextRecord(const TReader& r) {
        constexpr uint32_t NoRect = 0x100, SmallChars = 0x200;
        auto x = r.I32(8);
        auto y = r.I32(12);
        auto n = r.U32(16);
        auto opt = r.U32(20);
        if (!x || !y || !n || !opt) return;
        const bool hasRect = !(*opt & NoRect), small = *opt & SmallChars;
        // The fixed fields end at 36, and a rectangle, where there is one, takes 16 bytes more, so
        // the text starts at 52.
        const size_t at = hasRect ? 52 : 36;
        TDRect rc;
        if (hasRect) {
            double l, t, rr, b;
            if (!RectAt(r, 36, l, t, rr, b)) return;
            rc = {l, t, rr, b};
        }
        auto raw = r.Span(at, size_t(*n) * (small ? 1 : 2));
        // The length is compared because a span that does not fit comes back with another size; a
        // count of zero passes and gives an empty string.
        if (raw.size() != size_t(*n) * (small ? 1 : 2)) return;
        std::u16string str;
        // 8-bit characters are widened one to one, without the font's charset that Text applies;
        // otherwise they are UTF-16, low byte first.
        if (small)
            for (uint8_t c : raw)
                str.push_back(char16_t(c));
        else
            for (size_t i = 0; i + 1 < raw.size(); i += 2)
                str.push_back(char16_t(raw[i] | raw[i + 1] << 8));
        // The rectangle is passed on only if an option uses it, to fill it or to clip to it.
        const bool useRect = hasRect && (*opt & (ETO_OPAQUE | ETO_CLIPPED));
        TextOut({double(*x), double(*y)}, *opt & (ETO_OPAQUE | ETO_CLIPPED),
                useRect ? &rc : nullptr, str, {});
    }
};

} // namespace

// Checks the header, sets up the step from device to target, then plays the records in file order.
// False means that the data is no enhanced metafile; once playing has begun the result is true,
// even if a damaged record ends it early.
bool PlayEmf(std::span<const uint8_t> Bits, TSink& Sink, const TDRect& Target) {
    TReader file(Bits);
    auto type = file.U32(0);
    auto hsize = file.U32(4);
    auto sig = file.U32(40);
    auto handles = file.U16(56);
    // A header of at least 88 bytes that lies within the data covers every fixed offset read
    // below, which is why those values are used without a test.
    if (!type || *type != emrHeader || !hsize || *hsize < 88 || *hsize > Bits.size() || !sig ||
        *sig != EmfSignature || !handles)
        return false;
    TEmfPlayer p(Sink, true);
    // The file's own handle count limits the object table, but never beyond MaxObjects.
    p.ObjectLimit = std::min<uint32_t>(*handles, MaxObjects);
    // The frame (0.01 mm) in reference pixels, mapped onto the target.
    const int32_t devX = *file.I32(72), devY = *file.I32(76), mmX = *file.I32(80),
                  mmY = *file.I32(84);
    // 96 pixels per inch, about 3.78 per millimetre, unless the header gives a usable device size:
    // 1920 pixels over 480 mm makes 4.
    double pxX = 96 / 25.4, pxY = 96 / 25.4;
    if (devX > 0 && mmX > 0 && devY > 0 && mmY > 0) {
        pxX = double(devX) / mmX;
        pxY = double(devY) / mmY;
    }
    p.PxPerMm = pxX;
    // The frame is in hundredths of a millimetre: 10000 at 4 pixels per millimetre gives 10000 * 4
    // / 100 = 400 pixels.
    double fl = *file.I32(24) * pxX / 100, ft = *file.I32(28) * pxY / 100,
           fr = *file.I32(32) * pxX / 100, fb = *file.I32(36) * pxY / 100;
    // An empty or reversed frame gives way to the bounds, which are already in pixels. Their right
    // and bottom edges are inclusive, hence the added 1.
    if (fr - fl < 1e-6 || fb - ft < 1e-6) {
        fl = *file.I32(8);
        ft = *file.I32(12);
        fr = *file.I32(16) + 1.0;
        fb = *file.I32(20) + 1.0;
    }
    // If the bounds are no better, a box of 1 by 1 keeps the divisions below from meeting zero.
    if (fr - fl < 1e-6 || fb - ft < 1e-6) {
        fr = fl + 1;
        fb = ft + 1;
    }
    const double sx = (Target.Right - Target.Left) / (fr - fl),
                 sy = (Target.Bottom - Target.Top) / (fb - ft);
    // The offset moves the frame's corner onto the target's: a frame from 100 to 300 on a target
    // from 0 to 400 gives sx = 2 and an offset of -200, so 100 lands on 0 and 300 on 400.
    p.DeviceToTarget = TXform{sx, 0, 0, sy, Target.Left - fl * sx, Target.Top - ft * sy};

    size_t at = 0;
    while (file.Has(at, 8)) {
        const uint32_t rtype = *file.U32(at), rsize = *file.U32(at + 4);
        // A size below 8 cannot even hold the type and size, and zero would keep the loop in place
        // for ever. A record that runs past the end stops the playing.
        if (rsize < 8 || !file.Has(at, rsize)) break;
        // The record at 0 is the header, already used above. Each reader sees only its own record,
        // so a bad offset cannot reach into the next one.
        if (at > 0 && !p.Record(rtype, TReader(file.Span(at, rsize)))) break;
        at += rsize;
    }
    return true;
}

} // namespace mv::platform::mf
