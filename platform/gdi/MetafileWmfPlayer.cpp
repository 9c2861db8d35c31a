// The metafile player, old Windows records: the same drawing state as the enhanced records,
// with the old format's object table (the lowest free entry) and its 16-bit records. The
// picture's window maps onto the target, whatever mapping mode the metafile asks for.
#include "platform/gdi/MetafilePlayerState.h"

namespace mv::platform::mf {

namespace {

using namespace play;

// ---- Old Windows metafiles ---------------------------------------------------------------

// The record functions the player reads (the rest draw nothing here).
enum TWmfRecord : uint16_t {
    // The values are the function numbers as stored at byte 4 of a record and are compared with
    // that word directly, so they must keep the numbers of the file format.
    mfEof = 0x0000,
    mfSaveDc = 0x001E,
    mfCreatePalette = 0x00F7,
    mfSetBkMode = 0x0102,
    mfSetMapMode = 0x0103,
    mfSetPolyFillMode = 0x0106,
    mfSelectObject = 0x012D,
    mfSetTextAlign = 0x012E,
    mfRestoreDc = 0x0127,
    mfDibCreatePatternBrush = 0x0142,
    mfDeleteObject = 0x01F0,
    mfCreatePatternBrush = 0x01F9,
    mfSetBkColor = 0x0201,
    mfSetTextColor = 0x0209,
    mfSetWindowOrg = 0x020B,
    mfSetWindowExt = 0x020C,
    mfOffsetWindowOrg = 0x020F,
    mfLineTo = 0x0213,
    mfMoveTo = 0x0214,
    mfOffsetClipRgn = 0x0220,
    mfCreatePenIndirect = 0x02FA,
    mfCreateFontIndirect = 0x02FB,
    mfCreateBrushIndirect = 0x02FC,
    mfPolygon = 0x0324,
    mfPolyline = 0x0325,
    mfScaleWindowExt = 0x0410,
    mfExcludeClipRect = 0x0415,
    mfIntersectClipRect = 0x0416,
    mfEllipse = 0x0418,
    mfRectangle = 0x041B,
    mfSetPixel = 0x041F,
    mfTextOut = 0x0521,
    mfPolyPolygon = 0x0538,
    mfRoundRect = 0x061C,
    mfPatBlt = 0x061D,
    mfCreateRegion = 0x06FF,
    mfArc = 0x0817,
    mfPie = 0x081A,
    mfChord = 0x0830,
    mfDibBitBlt = 0x0940,
    mfExtTextOut = 0x0A32,
    mfDibStretchBlt = 0x0B41,
    mfSetDibToDev = 0x0D33,
    mfStretchDib = 0x0F43,
};

// Decodes records against the drawing state S and the object table. The reader handed to a method
// covers one whole record with its size (4 bytes) and function (2 bytes), so parameters start at
// offset 6. The format stores most parameters in reverse of the GDI call, which is why y is read
// before x and height before width. Reads return an empty optional past the record's end, and a
// record cut short is mostly dropped whole.
struct TWmfPlayer : TPlayer {
    using TPlayer::TPlayer;

    // Records name objects by table index alone, so the search has to take the lowest free entry
    // just as the recording side did. With entries 0, 1 and 2 in use and 1 deleted, the next
    // object becomes 1, not 3. The entry still counts as free until Create gives it a kind.
    std::optional<uint32_t> NewObject() {
        for (size_t i = 0; i < Objects.size(); ++i)
            if (Objects[i].Kind == TObjKind::Free) return uint32_t(i);
        // At the limit of 65535 entries the highest index is 65534, which still fits the 16-bit
        // index of the select and delete records.
        if (Objects.size() >= MaxObjects) return std::nullopt;
        Objects.emplace_back();
        return uint32_t(Objects.size() - 1);
    }
    // Null when the table is full. The pointer goes into the Objects vector, which may move when
    // it grows, so use it before the next Create.
    TObj* Create(TObjKind Kind) {
        auto i = NewObject();
        if (!i) return nullptr;
        Objects[*i].Kind = Kind;
        return &Objects[*i];
    }
    // Points are stored x first, four bytes each, unlike the y-first parameters of other records.
    // The result is either complete or empty, so callers test its size.
    std::vector<TDPoint> Points(const TReader& r, size_t At, uint32_t Count) {
        std::vector<TDPoint> p;
        // This one check covers the whole array, which is what lets the loop below dereference the
        // reads without testing them.
        if (!r.Has(At, size_t(Count) * 4)) return p;
        p.resize(Count);
        for (uint32_t i = 0; i < Count; ++i)
            p[i] = {double(*r.I16(At + 4 * i)), double(*r.I16(At + 4 * i + 2))};
        return p;
    }
    // Four 16-bit values stored bottom, right, top, left from At.
    bool Box(const TReader& r, size_t At, double& l, double& t, double& rr, double& b) {
        // The outputs are written after all four reads succeed; on false they are left unset and
        // the caller must not use them.
        auto bb = r.I16(At);
        auto ri = r.I16(At + 2);
        auto tt = r.I16(At + 4);
        auto le = r.I16(At + 6);
        if (!bb || !ri || !tt || !le) return false;
        l = *le;
        t = *tt;
        rr = *ri;
        b = *bb;
        return true;
    }
    // Draws the packed bitmap that starts at DibAt and runs to the end of the record. The source
    // rectangle is in bitmap pixels, the target in logical units. BottomUp says whether the record
    // counts source rows by the bitmap's own orientation: the two DIB records pass true, the blt
    // records false.
    void Dib(const TReader& r, size_t DibAt, bool PalIndices, double x, double y, double w,
             double h, int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t Rop,
             bool BottomUp) {
        // The min keeps the subtraction from wrapping when DibAt lies past the end of the record;
        // the span is then empty.
        auto dib = ReadPackedDib(r.Span(DibAt, r.Size() - std::min(r.Size(), DibAt)), PalIndices);
        if (!dib) return;
        // Byte 8 of an info header is the height, where a positive value means rows stored from
        // the bottom up and a negative one from the top down. When this read succeeds the header
        // size at DibAt is readable too, so its dereference after the test of hdr holds.
        auto hdr = r.I32(DibAt + 8);
        // A core header's picture is always bottom-up.
        const bool bottomUp = BottomUp && hdr && (*r.U32(DibAt) == 12 || *hdr > 0);
        // Both corners are mapped rather than a corner and a size, so a negative width or height
        // puts p1 left of or above p0. The corners are passed on unsorted and keep that mirroring.
        const TDPoint p0 = Map(x, y), p1 = Map(x + w, y + h);
        TPlayer::Dib(TDRect{p0.X, p0.Y, p1.X, p1.Y}, *dib,
                     SourceRect(sx, sy, sw, sh, dib->Height(), bottomUp), Rop);
    }

    // Plays one record; false ends the playing. Each group of records has its own player.
    bool Record(uint16_t Fn, const TReader& r) {
        // The mapping-mode record is missing from the cases because PlayWmf handles it before
        // calling here.
        switch (Fn) {
        case mfEof:
            return false;
        case mfSaveDc:
            Save();
            break;
        case mfRestoreDc:
            // The value is read as signed because RestoreDC takes negative numbers as steps back
            // from the current state, -1 being the latest save.
            if (auto v = r.I16(6)) Restore(*v);
            break;
        case mfSetBkMode:
        case mfSetPolyFillMode:
        case mfSetTextAlign:
        case mfSetBkColor:
        case mfSetTextColor:
            AttributeRecord(Fn, r);
            break;
        case mfSetWindowOrg:
        case mfSetWindowExt:
        case mfOffsetWindowOrg:
        case mfScaleWindowExt:
            WindowRecord(Fn, r);
            break;
        case mfLineTo:
        case mfMoveTo:
        case mfSetPixel:
            PositionRecord(Fn, r);
            break;
        case mfExcludeClipRect:
        case mfIntersectClipRect:
        case mfOffsetClipRgn:
            ClipRecord(Fn, r);
            break;
        case mfEllipse:
        case mfRectangle:
        case mfRoundRect:
        case mfArc:
        case mfPie:
        case mfChord:
            ShapeRecord(Fn, r);
            break;
        case mfPolygon:
        case mfPolyline:
        case mfPolyPolygon:
            PolyRecord(Fn, r);
            break;
        case mfTextOut:
            TextRecord(r);
            break;
        case mfExtTextOut:
            ExtTextRecord(r);
            break;
        case mfSelectObject:
        case mfDeleteObject:
        case mfCreatePenIndirect:
        case mfCreateBrushIndirect:
        case mfDibCreatePatternBrush:
        case mfCreatePatternBrush:
        case mfCreatePalette:
        case mfCreateRegion:
        case mfCreateFontIndirect:
            ObjectRecord(Fn, r);
            break;
        case mfPatBlt:
        case mfDibBitBlt:
        case mfDibStretchBlt:
        case mfStretchDib:
        case mfSetDibToDev:
            BitmapRecord(Fn, r);
            break;
        default:
            break; // escapes, palettes, regions and old device-dependent bitmaps
        }
        return true;
    }

    // The records that set one attribute of the drawing state from one value.
    void AttributeRecord(uint16_t Fn, const TReader& r) {
        constexpr uint16_t WindingFill = 2;
        switch (Fn) {
        case mfSetBkMode:
            // Any value other than TRANSPARENT counts as opaque, so S.BkMode holds one of the two.
            if (auto v = r.U16(6)) S.BkMode = *v == TRANSPARENT ? TRANSPARENT : OPAQUE;
            break;
        case mfSetPolyFillMode:
            // A value other than 2, even an unknown one, selects alternate filling.
            if (auto v = r.U16(6)) S.Winding = *v == WindingFill;
            break;
        case mfSetTextAlign:
            if (auto v = r.U16(6)) S.Align = *v;
            break;
        case mfSetBkColor:
            if (auto v = r.U32(6)) S.BkColor = RealColor(*v);
            break;
        case mfSetTextColor:
            if (auto v = r.U32(6)) S.TextColor = RealColor(*v);
            break;
        }
    }
    // The window's origin, extent, the offset of its origin and the scaling of its extent.
    void WindowRecord(uint16_t Fn, const TReader& r) {
        if (Fn == mfScaleWindowExt) {
            auto yd = r.I16(6);
            auto yn = r.I16(8);
            auto xd = r.I16(10);
            auto xn = r.I16(12);
            // A zero denominator would divide by zero and a zero numerator would collapse the
            // window, so either one leaves the extent as it was.
            if (!yd || !yn || !xd || !xn || !*yd || !*xd || !*yn || !*xn) return;
            // The extent is a double, so repeated scaling does not round to whole units: an extent
            // of 25 scaled by 1/2 gives 12.5.
            S.WinExt = {S.WinExt.X * *xn / *xd, S.WinExt.Y * *yn / *yd};
            return;
        }
        auto y = r.I16(6);
        auto x = r.I16(8);
        if (!x || !y) return;
        // Setting the origin replaces it, offsetting adds to it. An extent with a zero on either
        // axis is ignored, so S.WinExt keeps its last usable size.
        if (Fn == mfSetWindowOrg)
            S.WinOrg = {double(*x), double(*y)};
        else if (Fn == mfOffsetWindowOrg)
            S.WinOrg = {S.WinOrg.X + *x, S.WinOrg.Y + *y};
        else if (*x && *y)
            S.WinExt = {double(*x), double(*y)};
    }
    // LINETO, MOVETO and SETPIXEL.
    void PositionRecord(uint16_t Fn, const TReader& r) {
        if (Fn == mfSetPixel) {
            auto c = r.U32(6);
            auto y = r.I16(10);
            auto x = r.I16(12);
            // A pixel is painted as a box one logical unit wide and high, so it grows with the
            // picture. Adding 1.0 works in double and cannot wrap at 32767. The current position
            // is not touched.
            if (c && x && y) FSink.FillRect(MapRect(*x, *y, *x + 1.0, *y + 1.0), RealColor(*c));
            return;
        }
        auto y = r.I16(6);
        auto x = r.I16(8);
        if (!x || !y) return;
        // The old position is copied into p[0] before S.Pos is overwritten; swapping these two
        // steps would make every line start at its own end.
        const TDPoint p[2] = {S.Pos, {double(*x), double(*y)}};
        // Both records move the current position, so a run of LINETO records joins up from the
        // last MOVETO.
        S.Pos = p[1];
        if (Fn == mfLineTo) Lines(p);
    }
    // EXCLUDECLIPRECT, INTERSECTCLIPRECT and OFFSETCLIPRGN.
    void ClipRecord(uint16_t Fn, const TReader& r) {
        if (Fn == mfOffsetClipRgn) {
            auto y = r.I16(6);
            auto x = r.I16(8);
            if (!x || !y || !S.Clip) return;
            // The offset is a distance, not a point: mapping (0, 0) and (x, y) and subtracting
            // cancels the window and viewport origins and leaves the scaled shift in target units.
            const TDPoint a = Map(0, 0), b = Map(*x, *y);
            OffsetClip(b.X - a.X, b.Y - a.Y);
            return;
        }
        double l, t, rr, b;
        // Both records share one layout; the last argument chooses cutting the box out over
        // keeping what lies inside it.
        if (Box(r, 6, l, t, rr, b)) IntersectClip(l, t, rr, b, Fn == mfExcludeClipRect);
    }
    // ELLIPSE, RECTANGLE, ROUNDRECT and the arcs: what the shape needs, then its box.
    void ShapeRecord(uint16_t Fn, const TReader& r) {
        double l, t, rr, b;
        if (Fn == mfEllipse || Fn == mfRectangle) {
            if (!Box(r, 6, l, t, rr, b)) return;
            if (Fn == mfEllipse)
                Ellipse(l, t, rr, b);
            else
                Rectangle(l, t, rr, b);
        } else if (Fn == mfRoundRect) {
            // The corner ellipse comes before the box, height first, which moves the box from byte
            // 6 to byte 10.
            auto ch = r.I16(6);
            auto cw = r.I16(8);
            if (ch && cw && Box(r, 10, l, t, rr, b)) RoundRect(l, t, rr, b, *cw, *ch);
        } else {
            // The end point is stored ahead of the start point, and the box follows at byte 14.
            // Arc receives the start first, so the pairs change places in the call.
            auto ye = r.I16(6);
            auto xe = r.I16(8);
            auto ys = r.I16(10);
            auto xs = r.I16(12);
            if (!ye || !xe || !ys || !xs || !Box(r, 14, l, t, rr, b)) return;
            // The first argument picks how the curve is closed: 0 leaves an open arc, 1 is a chord
            // and 2 a pie.
            Arc(Fn == mfArc   ? 0
                : Fn == mfPie ? 2
                              : 1,
                l, t, rr, b, {double(*xs), double(*ys)}, {double(*xe), double(*ye)});
        }
    }
    // POLYGON, POLYLINE and POLYPOLYGON.
    void PolyRecord(uint16_t Fn, const TReader& r) {
        if (Fn == mfPolyPolygon) {
            auto polys = r.U16(6);
            // The count table is checked as a whole, so the loop can dereference its reads.
            if (!polys || !r.Has(8, size_t(*polys) * 2)) return;
            std::vector<uint32_t> counts(*polys);
            // The sum cannot overflow: at most 65535 polygons of 65535 points make 4294836225,
            // which is below 2^32.
            uint32_t total = 0;
            for (uint32_t i = 0; i < *polys; ++i)
                total += counts[i] = *r.U16(8 + 2 * i);
            // The points of all polygons follow the counts without gaps. With 2 polygons the
            // counts take bytes 8 to 11 and the points start at byte 12.
            auto p = Points(r, 8 + 2 * size_t(*polys), total);
            if (p.size() != total || !total) return;
            Shapes(p, counts, true);
            return;
        }
        // The count is signed here, so zero and negative counts end the record before the cast to
        // unsigned could turn them into huge ones.
        auto n = r.I16(6);
        if (!n || *n <= 0) return;
        auto p = Points(r, 8, uint32_t(*n));
        if (p.empty()) return;
        if (Fn == mfPolygon)
            Shape(p);
        else
            Lines(p);
    }
    // TEXTOUT: the bytes, then the position.
    void TextRecord(const TReader& r) {
        auto n = r.I16(6);
        if (!n || *n < 0) return;
        // The string is padded to an even length, and the position comes after the padding. For 5
        // bytes of text, at is 8 + 6 = 14, so y is at 14 and x at 16. Reading both also proves
        // that the text before them lies inside the record.
        const size_t at = 8 + ((size_t(*n) + 1) & ~size_t(1));
        auto y = r.I16(at);
        auto x = r.I16(at + 2);
        if (!x || !y) return;
        TextOut({double(*x), double(*y)}, 0, nullptr,
                BytesToText(r.Span(8, size_t(*n)), S.Font.Charset), {});
    }
    // EXTTEXTOUT: the position, options, a rectangle when they ask for one, the bytes and
    // perhaps their advances.
    void ExtTextRecord(const TReader& r) {
        auto y = r.I16(6);
        auto x = r.I16(8);
        auto n = r.I16(10);
        auto opt = r.U16(12);
        // A count of zero goes on, since the record may exist just to fill its rectangle.
        if (!x || !y || !n || !opt || *n < 0) return;
        size_t at = 14;
        TDRect rc;
        // The rectangle is present in the record only with one of these two options; without them
        // the text starts at byte 14 instead of 22.
        const bool hasRect = *opt & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) {
            auto l = r.I16(14);
            auto t = r.I16(16);
            auto rr = r.I16(18);
            auto b = r.I16(20);
            if (!l || !t || !rr || !b) return;
            rc = {double(*l), double(*t), double(*rr), double(*b)};
            at = 22;
        }
        auto bytes = r.Span(at, size_t(*n));
        // Span returns an empty span when the range does not fit, so comparing sizes tells a
        // cut-off string from an empty one.
        if (bytes.size() != size_t(*n)) return;
        std::u16string str = BytesToText(bytes, S.Font.Charset);
        std::vector<double> dx;
        // The advances start after the padded string: 5 bytes of text at 22 put them at 22 + 6 =
        // 28.
        const size_t dxAt = at + ((size_t(*n) + 1) & ~size_t(1));
        // There is one advance for each byte, so they can be matched to characters only when the
        // conversion gave one UTF-16 unit per byte. In a multi-byte string the counts differ and
        // dx stays empty, as it does when the record ends before the advances.
        if (r.Has(dxAt, size_t(*n) * 2) && str.size() == size_t(*n))
            for (int i = 0; i < *n; ++i)
                dx.push_back(*r.I16(dxAt + 2 * size_t(i)));
        // Other option bits are masked off, so TextOut sees just the two that go with the
        // rectangle.
        TextOut({double(*x), double(*y)}, *opt & (ETO_OPAQUE | ETO_CLIPPED),
                hasRect ? &rc : nullptr, str, dx);
    }
    // The object table: selecting, deleting, and creating into the lowest free entry.
    void ObjectRecord(uint16_t Fn, const TReader& r) {
        switch (Fn) {
        case mfSelectObject: {
            auto i = r.U16(6);
            if (TObj* o = i ? Slot(*i) : nullptr) Select(*o);
            break;
        }
        case mfDeleteObject: {
            auto i = r.U16(6);
            // The entry is reset in place, not erased: erasing would shift the indices that later
            // records use for the objects behind it.
            if (TObj* o = i ? Slot(*i) : nullptr) *o = TObj{};
            break;
        }
        case mfCreatePenIndirect: {
            auto st = r.U16(6);
            auto w = r.I16(8);
            auto c = r.U32(12);
            // The entry is taken before the fields are judged. A damaged pen then keeps its
            // default look but still uses up an index, and the objects after it keep theirs. The
            // brush and font records follow the same rule.
            TObj* o = Create(TObjKind::Pen);
            if (!o) break;
            // The width is a point whose x is at byte 8; its y at byte 10 is not used, hence the
            // colour at 12. The sign of the width is dropped.
            if (st && w && c) o->Pen = PenFrom(*st, std::abs(double(*w)), *c);
            break;
        }
        case mfCreateBrushIndirect: {
            auto st = r.U16(6);
            auto c = r.U32(8);
            TObj* o = Create(TObjKind::Brush);
            if (!o) break;
            // The hatch may be missing without losing the brush; it then counts as 0.
            if (st && c) o->Brush = BrushFrom(*st, *c, r.U16(12).value_or(0));
            break;
        }
        case mfDibCreatePatternBrush: { // a pattern brush paints its average colour
            auto usage = r.U16(8);
            TObj* o = Create(TObjKind::Brush);
            if (!o) break;
            // The packed bitmap starts at byte 10, behind the usage word. A usage of 1 means its
            // colour table holds palette indices. Without a readable bitmap the brush becomes a
            // mid grey, so shapes filled with it still show.
            auto dib = usage ? ReadPackedDib(r.Span(10, r.Size() - std::min<size_t>(r.Size(), 10)),
                                             *usage == 1)
                             : std::nullopt;
            o->Brush = {BS_SOLID, dib ? DibAverageColor(*dib) : RGBColor(128, 128, 128)};
            break;
        }
        case mfCreatePatternBrush: // a device-dependent bitmap: a grey
            if (TObj* o = Create(TObjKind::Brush)) o->Brush = {BS_SOLID, RGBColor(128, 128, 128)};
            break;
        case mfCreatePalette:
        case mfCreateRegion:
            // Nothing is kept of a palette or region, but it must occupy an entry or every later
            // object would land one index too low.
            Create(TObjKind::Other);
            break;
        case mfCreateFontIndirect:
            FontRecord(r);
            break;
        }
    }
    // CREATEFONTINDIRECT: the entry is taken even when the font's fields are cut short.
    void FontRecord(const TReader& r) {
        TObj* o = Create(TObjKind::Font);
        if (!o) return;
        auto h = r.I16(6);
        auto w = r.I16(8);
        auto esc = r.I16(10);
        auto weight = r.I16(14);
        auto it = r.U8(16);
        auto ul = r.U8(17);
        auto so = r.U8(18);
        auto cs = r.U8(19);
        // All fields are needed before any is stored, so a short record leaves a default font and
        // not a half-filled one.
        if (!h || !w || !esc || !weight || !it || !ul || !so || !cs) return;
        o->Font.Height = *h;
        o->Font.Width = std::abs(int32_t(*w));
        // Weights are held to the 0 to 1000 range that GDI defines.
        o->Font.Weight = std::clamp(int32_t(*weight), 0, 1000);
        o->Font.Italic = *it ? 1 : 0;
        o->Font.Underline = *ul ? 1 : 0;
        o->Font.StrikeOut = *so ? 1 : 0;
        o->Font.Charset = *cs;
        // The face name is at most 32 bytes and may be cut short by the end of the record; the
        // inner min keeps the remaining length from wrapping when the record ends before byte 24.
        o->Font.FaceName = FaceFromBytes(
            r.Span(24, std::min<size_t>(32, r.Size() - std::min<size_t>(r.Size(), 24))));
        o->Escapement = *esc;
    }
    // PATBLT and the bitmap records; a blt record without a bitmap fills with the brush.
    void BitmapRecord(uint16_t Fn, const TReader& r) {
        auto i16 = [&](size_t at) { return r.I16(at); };
        switch (Fn) {
        case mfPatBlt: {
            auto rop = r.U32(6);
            auto h = i16(10);
            auto w = i16(12);
            auto y = i16(14);
            auto x = i16(16);
            if (rop && h && w && y && x) PatBlt(*x, *y, *w, *h, *rop);
            break;
        }
        case mfDibBitBlt: {
            auto rop = r.U32(6);
            if (!rop) break;
            // The form without a bitmap is exactly 24 bytes long and has an unused word at 14, so
            // its rectangle starts at 16 and not at 14. A record with a bitmap is longer, as the
            // bitmap itself begins at byte 22.
            if (r.Size() == 24) {
                auto h = i16(16);
                auto w = i16(18);
                auto y = i16(20);
                auto x = i16(22);
                if (h && w && y && x) PatBlt(*x, *y, *w, *h, *rop);
                break;
            }
            auto sy = i16(10);
            auto sx = i16(12);
            auto h = i16(14);
            auto w = i16(16);
            auto y = i16(18);
            auto x = i16(20);
            if (!sy || !sx || !h || !w || !y || !x) break;
            // The record has one size for both sides, so w and h serve as target size in logical
            // units and as source size in pixels.
            Dib(r, 22, false, *x, *y, *w, *h, *sx, *sy, *w, *h, *rop, false);
            break;
        }
        case mfDibStretchBlt: {
            auto rop = r.U32(6);
            if (!rop) break;
            // The same test as for the plain blt: 28 bytes mean no bitmap, with an unused word at
            // 18 that moves the target rectangle from 18 to 20.
            if (r.Size() == 28) {
                auto h = i16(20);
                auto w = i16(22);
                auto y = i16(24);
                auto x = i16(26);
                if (h && w && y && x) PatBlt(*x, *y, *w, *h, *rop);
                break;
            }
            auto sh = i16(10);
            auto sw = i16(12);
            auto sy = i16(14);
            auto sx = i16(16);
            auto h = i16(18);
            auto w = i16(20);
            auto y = i16(22);
            auto x = i16(24);
            if (!sh || !sw || !sy || !sx || !h || !w || !y || !x) break;
            Dib(r, 26, false, *x, *y, *w, *h, *sx, *sy, *sw, *sh, *rop, false);
            break;
        }
        case mfStretchDib: {
            auto rop = r.U32(6);
            auto usage = r.U16(10);
            auto sh = i16(12);
            auto sw = i16(14);
            auto sy = i16(16);
            auto sx = i16(18);
            auto h = i16(20);
            auto w = i16(22);
            auto y = i16(24);
            auto x = i16(26);
            if (!rop || !usage || !sh || !sw || !sy || !sx || !h || !w || !y || !x) break;
            // Usage 1 marks a colour table of palette indices, which the blt records have no field
            // for.
            Dib(r, 28, *usage == 1, *x, *y, *w, *h, *sx, *sy, *sw, *sh, *rop, true);
            break;
        }
        case mfSetDibToDev: {
            auto usage = r.U16(6);
            auto sy = i16(12);
            auto sx = i16(14);
            auto h = i16(16);
            auto w = i16(18);
            auto y = i16(20);
            auto x = i16(22);
            if (!usage || !sy || !sx || !h || !w || !y || !x) break;
            // The record carries neither a raster operation nor a second size, so the bitmap is
            // copied plainly with w and h used on both sides.
            Dib(r, 24, *usage == 1, *x, *y, *w, *h, *sx, *sy, *w, *h, SRCCOPY, true);
            break;
        }
        }
    }
};

} // namespace

// Header may be null when the caller wants just the records. The result is a view into Bits, so it
// lives no longer than they do.
std::span<const uint8_t> StripPlaceable(std::span<const uint8_t> Bits, TPlaceableHeader* Header) {
    TPlaceableHeader h;
    if (ReadPlaceableHeader(Bits, h)) {
        if (Header) *Header = h;
        // The placeable header takes 22 bytes; the standard metafile header comes right after it.
        return Bits.subspan(22);
    }
    return Bits;
}

// Scans the records without playing them. Window is both input and output: its size is kept until
// an extent is found, and it may have been moved to a new origin even when the result is false.
// Bits must start at the standard header, so a placeable one has to be stripped first.
bool WmfWindow(std::span<const uint8_t> Bits, TDRect& Window) {
    TReader file(Bits);
    auto hwords = file.U16(2);
    // The header size is given in 16-bit words; 9 words are the 18 bytes at which the scan starts.
    if (!hwords || *hwords != 9) return false;
    bool org = false, ext = false;
    TDPoint o{0, 0};
    size_t at = 18;
    while (file.Has(at, 6) && !(org && ext)) {
        const uint32_t words = *file.U32(at);
        const uint16_t fn = *file.U16(at + 4);
        // A record has at least its 3 header words, so the scan moves forward on each pass.
        // Comparing words with half the remaining bytes avoids an overflow from doubling a huge
        // size.
        if (words < 3 || size_t(words) > (Bits.size() - at) / 2 || fn == 0) break;
        // Five words are the header and two parameters, which makes the two reads below certain to
        // succeed.
        if ((fn == mfSetWindowOrg || fn == mfSetWindowExt) && words >= 5) {
            const double y = *file.I16(at + 6), x = *file.I16(at + 8);
            if (fn == mfSetWindowOrg && !org) {
                o = {x, y};
                org = true;
                // Moves the window and keeps its size, so Right and Bottom must change while Left
                // and Top still hold the old origin. A window of (0, 0, 100, 50) with origin (10,
                // 20) becomes (10, 20, 110, 70).
                Window.Right += x - Window.Left;
                Window.Bottom += y - Window.Top;
                Window.Left = x;
                Window.Top = y;
            } else if (fn == mfSetWindowExt && !ext && x && y) {
                // Works in either order of the records. Origin (10, 20) and extent (200, 100) give
                // (10, 20, 210, 120), since an origin that comes later shifts the finished
                // rectangle. Negative extents are accepted and give a flipped window.
                Window.Right = Window.Left + x;
                Window.Bottom = Window.Top + y;
                ext = true;
            }
        }
        at += size_t(words) * 2;
    }
    if (!ext) return false;
    (void)o;
    return true;
}

bool PlayWmf(std::span<const uint8_t> Bits, TSink& Sink, const TDRect& Target,
             const TDRect& Window) {
    TPlaceableHeader ph;
    bool placeable = ReadPlaceableHeader(Bits, ph);
    const auto body = StripPlaceable(Bits, nullptr);
    TReader file(body);
    auto mtType = file.U16(0);
    auto hwords = file.U16(2);
    auto objects = file.U16(10);
    // The type must be 1 or 2 and the header 9 words long. The object count merely has to be
    // present; the table grows as objects are created.
    if (!mtType || (*mtType != 1 && *mtType != 2) || !hwords || *hwords != 9 || !objects)
        return false;
    TWmfPlayer p(Sink, false);
    // The window is chosen in this order: a non-empty placeable box, then what the metafile itself
    // sets, then the caller's Window. WmfWindow leaves the caller's size in place when it finds no
    // extent, so its result needs no test.
    TDRect win = Window;
    if (placeable && !ph.Box.IsEmpty())
        win = {double(ph.Box.Left), double(ph.Box.Top), double(ph.Box.Right),
               double(ph.Box.Bottom)};
    else
        WmfWindow(body, win);
    // These values are where playing starts; window records met on the way still change the origin
    // and extent.
    p.S.MapMode = MM_ANISOTROPIC;
    p.S.WinOrg = {win.Left, win.Top};
    // An extent of zero is replaced by 1 to keep the window from having no size on that axis.
    p.S.WinExt = {win.Right - win.Left ? win.Right - win.Left : 1,
                  win.Bottom - win.Top ? win.Bottom - win.Top : 1};
    p.S.VpOrg = {Target.Left, Target.Top};
    p.S.VpExt = {Target.Right - Target.Left, Target.Bottom - Target.Top};
    // The viewer owns the viewport: the metafile's own mapping-mode record must not turn the
    // picture's mapping into fixed units.
    p.DeviceToTarget = TXform{};

    size_t at = 18;
    while (file.Has(at, 6)) {
        const uint32_t words = *file.U32(at);
        // A damaged size ends the playing, but what was drawn before it stays and the result is
        // still true. False is reserved for a bad header.
        if (words < 3 || size_t(words) > (body.size() - at) / 2) break;
        const uint16_t fn = *file.U16(at + 4);
        if (fn == mfSetMapMode) { // only the isotropic mode changes the picture's mapping
            auto m = file.U16(at + 6);
            p.S.MapMode = m && *m == MM_ISOTROPIC ? MM_ISOTROPIC : MM_ANISOTROPIC;
        } else if (!p.Record(fn, TReader(file.Span(at, size_t(words) * 2)))) {
            break;
        }
        // Sizes count 16-bit words and include the record's own header, so doubling them leads
        // straight to the next record.
        at += size_t(words) * 2;
    }
    return true;
}

} // namespace mv::platform::mf
