// Drawing embedded objects: through the display cache (resampled, dimmed outside the part
// being edited), directly, as a placeholder frame with a caption, and the resize handles.
#include <algorithm>
#include <string>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Hooks.h"
#include "document/PictureImages.h"
#include "document/Services.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Streams.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Picture.h"
#include "platform/gdi/Region.h"

namespace mv {

namespace {

// Draws an embedded object and decides afterwards whether its decoded image may stay in memory.
// Paint unpacks the image, then takes one of three paths: a captioned frame, printing, or the
// screen, where PrepareDisplayCache supplies a bitmap of the exact display size or, failing that,
// the metafile or bitmap is stretched directly. A finished drawing raises the image's PaintCount,
// and KeepUnpacked weighs that count against the other images when the picture cache is over its
// limit. LastDrawn in the shared cache totals is set last, because KeepUnpacked needs the value
// from the previous drawing.
const platform::TBitmap* DecodedBitmap(const std::unique_ptr<TDecodedImage>& D) {
    const auto* B = dynamic_cast<const TDecodedBitmap*>(D.get());
    return B ? &B->Bitmap : nullptr;
}

void DrawBitmap(platform::TDeviceContext& DC, const platform::TBitmap& B, const TRect& R) {
    const platform::TDib Dib = B.ToDib();
    DC.StretchDIBits(R, Dib, TRect{0, 0, B.Width(), B.Height()});
}

// The font of a placeholder's caption: the default font at 8 points, zoomed.
platform::TLogFont PlaceholderLogFont(const TDoc* Doc, int32_t Zoom) {
    // Without a document the height is computed for 96 dots per inch: 16 * 96 / 144 is 10.67,
    // rounded to 11 and negated. In GDI a negative height means character height rather than cell
    // height.
    constexpr int32_t PlaceholderFontSize = 16; // half-points
    const int32_t Height = Doc ? Doc->FontHeightScreen(PlaceholderFontSize)
                               : -DivHalfUp(int64_t(PlaceholderFontSize) * 96, 144);
    platform::TLogFont F;
    // A zoom of zero or less counts as 100. The limit of -1 matters at tiny zooms: -11 at 4
    // percent rounds to 0, which GDI would take as a request for its default height.
    F.Height = std::min(-1, MulDiv(Height, Zoom > 0 ? Zoom : 100, 100));
    F.FaceName = FontNameUtf8(DefaultCharFormat.Font);
    return F;
}

} // namespace

// Tells the caller whether Object's image may stay decoded. Over the limit, true is returned only
// after another image has been packed in its place; on false the caller has to pack Object's own
// image, as Paint does.
bool KeepUnpacked(TDocObject& Object) {
    TPictureCache& Totals = PictureCache();
    if (!Object.Image || Object.Image->IsPacked || !PictureCacheExceeded()) return true;
    // The least drawn decoded image of all open documents (and of the object's own, which
    // may be a windowless one) gives way, when drawn fewer times than this one or when this
    // one was drawn last as well. On equal counts the earlier document's candidate goes.
    std::vector<TDoc*> Docs = OpenDocList().OpenDocuments();
    if (Object.Doc && std::find(Docs.begin(), Docs.end(), Object.Doc) == Docs.end())
        Docs.push_back(Object.Doc);
    TDocObject* Least = nullptr;
    for (TDoc* D : Docs)
        if (TDocObject* L = D ? D->LeastPaintedObject(&Object) : nullptr;
            L && (!Least || L->Image->PaintCount < Least->Image->PaintCount))
            Least = L;
    // Example: if the least drawn image has count 3 and this one 5, the other is packed. At 5
    // against 5 this one gives way, unless it was also the last drawn; then the other is packed,
    // so a picture repainted repeatedly is not decoded anew each time.
    if (!Least ||
        (Least->Image->PaintCount >= Object.Image->PaintCount && Totals.LastDrawn != &Object))
        return false;
    Least->Image->SetPacked(true);
    return true;
}

// Eight 6-pixel handles and a one-pixel outline are joined into one region and inverted once.
// Inverting them one by one would cancel the pixels where handles and outline overlap. Drawing
// again with the same rectangle restores what was there before.
void DrawResizeHandles(platform::TDeviceContext& DC, const TRect& R) {
    const int32_t W = R.Right - R.Left, H = R.Bottom - R.Top;
    // For a width of 106 the middle handle starts 50 pixels from the left edge and ends 50 before
    // the right one.
    const int32_t MidX = R.Left + (W - 6) / 2, MidY = R.Top + (H - 6) / 2;
    platform::TRegion Region;
    auto Add = [&](int32_t X, int32_t Y, int32_t Wd, int32_t Ht) {
        Region.Combine(TRect{X, Y, X + Wd, Y + Ht}, platform::RGN_OR);
    };
    for (int32_t X : {R.Left, MidX, R.Right - 6})
        for (int32_t Y : {R.Top, R.Bottom - 6})
            Add(X, Y, 6, 6);
    Add(R.Left, MidY, 6, 6);
    Add(R.Right - 6, MidY, 6, 6);
    Add(R.Left, R.Top, W, 1);
    Add(R.Left, R.Bottom - 1, W, 1);
    Add(R.Left, R.Top, 1, H);
    Add(R.Right - 1, R.Top, 1, H);
    DC.InvertRgn(Region);
}

// True means that Image->Cache holds a bitmap of exactly the Display size with the wanted dimming,
// ready to be drawn unscaled. False tells Paint to draw the picture directly.
bool PrepareDisplayCache(TDocObject& Object, TSize Display, int32_t ZoomX, int32_t ZoomY,
                         bool Dimmed) {
    TDocObjectImage* I = Object.Image.get();
    const auto Resample = DocumentHooks().ResamplePicture;
    if (!I || !Resample) return false;
    const platform::TBitmap* Own = I->Kind == 1 ? DecodedBitmap(I->Bitmap) : nullptr;
    const TSize OwnSize = Own ? TSize{Own->Width(), Own->Height()} : TSize{0, 0};
    if (!DisplayCacheWanted(Display, OwnSize, Object.ScaleX, Object.ScaleY, ZoomX, ZoomY, Dimmed))
        return false;
    // Reuse depends on size and dimming alone, so a new zoom or a change of the part being edited
    // leads to a rebuild.
    if (const platform::TBitmap* C = DecodedBitmap(I->Cache);
        C && C->Width() == Display.cx && C->Height() == Display.cy && I->CacheDimmed == Dimmed)
        return true;
    // The outdated cache goes before anything that can fail, so no early return below leaves a
    // bitmap of the wrong size behind.
    I->Cache.reset();
    I->CachePacked.clear();
    try {
        platform::TBitmap Source;
        if (Own) {
            // Source is a separate bitmap because the conversion to 24 bits below must not touch
            // the picture's own pixels.
            Source = *Own;
        } else {
            // An image without a usable bitmap of its own, such as a metafile, is resampled from
            // its PNG copy.
            I->MakePngCopy();
            if (I->PngCopy.empty()) return false;
            std::unique_ptr<platform::TGraphic> G =
                platform::TPicture::LoadFromBytes(I->PngCopy, "png");
            if (!G) return false;
            Source.Assign(*G);
        }
        if (Source.PixelFormat() != platform::TPixelFormat::pf24bit)
            Source.SetPixelFormat(platform::TPixelFormat::pf24bit);
        platform::TBitmap Cache;
        Cache.SetSize(Display.cx, Display.cy);
        Resample(Source, Cache);
        // Dimming comes after resampling, so it touches only the display-sized copy.
        if (Dimmed) DimBitmap(Cache);
        I->Cache = std::make_unique<TDecodedBitmap>(std::move(Cache));
        I->CacheDimmed = Dimmed;
    } catch (const std::exception&) {
        // A failure here is not fatal: Paint falls back to drawing without the cache.
        I->Cache.reset();
        return false;
    }
    return true;
}

void TDocObject::Paint(const TObjectPaintInfo& Info) {
    if (!Info.DC || !Image) return;
    platform::TDeviceContext& DC = *Info.DC;
    TDocObjectImage& I = *Image;
    const bool Placeholders = Info.Placeholders && !Info.Preview;
    if (!Placeholders) {
        TAllowPictureDecoding Allow;
        I.SetPacked(false);
    }
    const TRect& R = Info.Rect;
    if (Placeholders || I.IsPacked) {
        // If the image is still packed after the attempt to unpack it, there is nothing to draw,
        // and the attempt is not counted as a drawing.
        if (!Placeholders) return;
        // A frame with the kind of object as its caption.
        if (!(Info.Flags & opfSelected)) DC.FrameRect(R, Info.FrameColor);
        const std::u16string Caption =
            dynamic_cast<const TDocOLEObject*>(this) ? u"OLE Object" : u"Picture";
        // The caption has its own small font, zoomed with the view; the font of the text
        // around the object is selected again afterwards.
        const platform::TGdiFont Font(PlaceholderLogFont(Doc, Info.ZoomY));
        const int32_t SavedDC = DC.SaveDC();
        const platform::TGdiFont* TextFont = DC.SelectFont(&Font);
        const TSize Extent = DC.GetTextExtent(Caption);
        DC.SetBkMode(platform::TRANSPARENT);
        // Half of the spare space goes on each side: a caption 60 wide in a frame of 200 starts 70
        // in. A caption wider than the frame gets a negative offset and is clipped evenly on both
        // sides.
        DC.ExtTextOut(R.Left + (R.Right - R.Left - Extent.cx) / 2,
                      R.Top + (R.Bottom - R.Top - Extent.cy) / 2, platform::ETO_CLIPPED, &R,
                      Caption);
        // The earlier font has to be back in the context before Font is destroyed at the end of
        // this block, since GDI must not lose a font that is still selected.
        DC.SelectFont(TextFont);
        DC.RestoreDC(SavedDC);
        // The handles bring their own outline, which is why a selected object gets no FrameRect
        // above; inverting over that frame would change its colour.
        if (Info.Flags & opfSelected) DrawResizeHandles(DC, R);
        return;
    }
    // A preview takes the screen path even when the printing flag is set.
    const bool Printing = (Info.Flags & opfPrinting) && !Info.Preview;
    const auto* M = dynamic_cast<const TDecodedMetafile*>(I.Metafile.get());
    const platform::TBitmap* B = DecodedBitmap(I.Bitmap);
    if (Printing) {
        // Through device-independent bits stretched into the rectangle less one pixel at the
        // right and bottom.
        const TRect Target{R.Left, R.Top, R.Right - 1, R.Bottom - 1};
        if (I.Kind == 0 && M && M->Metafile) {
            // The metafile is rendered to a bitmap first and copied from there, not played into
            // the printer's context. If no bitmap results, nothing is printed for the object.
            if (auto G = platform::MetafileToBitmap(*M->Metafile)) {
                platform::TDeviceContext Src(*G);
                DC.StretchBlt(Target, Src, TRect{0, 0, G->Width(), G->Height()});
            }
        } else if (B) {
            DrawBitmap(DC, *B, Target);
        }
    } else {
        const bool Dimmed = Doc && Info.Par >= 0 && Doc->IsParDimmed(Info.Par);
        const TSize Display{R.Right - R.Left, R.Bottom - R.Top};
        if (PrepareDisplayCache(*this, Display, Info.ZoomX, Info.ZoomY, Dimmed)) {
            // C cannot be null here: PrepareDisplayCache returns true only with a decoded bitmap
            // in Cache.
            const platform::TBitmap* C = DecodedBitmap(I.Cache);
            DrawBitmap(DC, *C, R);
        } else if (I.Kind == 0 && M && M->Metafile) {
            platform::PlayEnhMetaFile(DC, *M->Metafile, R);
        } else if (B) {
            DrawBitmap(DC, *B, R);
        }
        // Handles invert the pixels beneath them, so they must follow the picture.
        if (Info.Flags & opfSelected) DrawResizeHandles(DC, R);
    }
    // The count is raised first so that KeepUnpacked includes this drawing. LastDrawn must not be
    // set before that call, or each object would pass as the one drawn last and win every tie.
    ++I.PaintCount;
    if (!KeepUnpacked(*this)) I.SetPacked(true);
    PictureCache().LastDrawn = this;
}

} // namespace mv
