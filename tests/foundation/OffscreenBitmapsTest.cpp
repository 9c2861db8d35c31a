/*
 * Checks the off-screen drawing surfaces and the pictures loaded for cursors, status bar icons and
 * paragraph marks. The surfaces are drawn on through their device contexts and then read back
 * pixel by pixel, while the pictures are parsed from text or loaded by number and compared with
 * their source. Several objects are cached in globals or reached through hooks, so the tests that
 * use them load and free them in a fixed order and take their hooks away before their local
 * variables go.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/OffscreenBitmaps.h"
#include "tests/support/Hooks.h"
#include "tests/support/ImageCompare.h"

namespace mv {
namespace {

using platform::TDeviceContext;
using platform::TGdiBitmap;
using test::PixelColor;

constexpr TColor Red = RGBColor(255, 0, 0);
constexpr TColor Blue = RGBColor(0, 0, 255);
constexpr TColor Magenta = RGBColor(255, 0, 255);

// The span only points into the string. A temporary string may be passed straight into a call,
// since it lives until the call is finished, but the span must not be stored beyond that.
std::span<const uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(ServiceBitmap, GrowsWithinLimitsAndIsReused) {
    TServiceBitmap sb;
    // The address is kept to show later that the context outlives each change of bitmap.
    TDeviceContext* dc = &sb.DC();
    EXPECT_EQ(dc->BkMode(), platform::TRANSPARENT);

    sb.EnsureSize(40, 20); // no window has raised the limits yet
    EXPECT_EQ(sb.Width(), 0);
    EXPECT_EQ(sb.Height(), 0);

    sb.RaiseMaxSize(100, 50);
    sb.RaiseMaxSize(80, 10); // limits only rise
    EXPECT_EQ(sb.MaxWidth, 100);
    EXPECT_EQ(sb.MaxHeight, 50);

    // Set before there is a sized bitmap, so that the check at the end proves the context's state
    // survives the replacements.
    dc->SetTextColor(Red);
    sb.EnsureSize(40, 20);
    ASSERT_EQ(sb.Width(), 40);
    ASSERT_EQ(sb.Height(), 20);
    const TGdiBitmap* first = &sb.Bitmap();
    EXPECT_EQ(first->Width(), 40);

    sb.EnsureSize(30, 10); // smaller: the same bitmap serves
    EXPECT_EQ(&sb.Bitmap(), first);
    EXPECT_EQ(sb.Width(), 40);

    // Width and height grow separately, each to the larger of the old and the requested size: 40 x
    // 20 asked for 60 x 10 becomes 60 x 20.
    sb.EnsureSize(60, 10); // wider: a new bitmap, the height is kept
    EXPECT_EQ(sb.Width(), 60);
    EXPECT_EQ(sb.Height(), 20);
    EXPECT_EQ(sb.Bitmap().Width(), 60);
    EXPECT_EQ(sb.Bitmap().Height(), 20);

    sb.EnsureSize(500, 500); // capped by the limits
    EXPECT_EQ(sb.Width(), 100);
    EXPECT_EQ(sb.Height(), 50);
    const TGdiBitmap* largest = &sb.Bitmap();
    // The request for 101 is capped to 100 before it is compared with the present size. Compared
    // uncapped, an oversized request would make a new bitmap on every call.
    sb.EnsureSize(sb.Width() + 1, sb.Height()); // at the limit nothing is made again
    EXPECT_EQ(&sb.Bitmap(), largest);

    // The context is the same object with the same state, drawing into the new bitmap.
    EXPECT_EQ(&sb.DC(), dc);
    EXPECT_EQ(dc->TextColor(), Red);
    // This corner exists only in the 100 x 50 bitmap, so the pixel proves that the context draws
    // into the newest one. The drawing is flushed before the bitmap is read directly.
    dc->FillRect(TRect{90, 40, 100, 50}, Blue);
    dc->Flush();
    EXPECT_EQ(sb.Bitmap().GetPixel(95, 45), Blue);
}

TEST(ServiceBitmap, SelectionInvertedOffscreenThenCopied) {
    TServiceBitmap sb;
    sb.RaiseMaxSize(20, 6);
    sb.EnsureSize(20, 6);
    TDeviceContext& dc = sb.DC();
    dc.FillRect(TRect{0, 0, 20, 6}, clWhite);
    dc.FillRect(TRect{2, 2, 12, 4}, clBlack); // "text"
    // The selection covers columns 8 to 15 over text in columns 2 to 11. In the text rows columns
    // 8 to 11 turn white and 12 to 15 turn black, which gives the gap in the middle of the
    // expected picture.
    dc.InvertRect(TRect{8, 0, 16, 6});        // the selection
    TDeviceContext screen(24, 8);
    screen.FillRect(TRect{0, 0, 24, 8}, Red);
    screen.BitBlt(2, 1, 20, 6, dc, 0, 0);
    EXPECT_TRUE(test::MatchesPicture(screen, {2, 1},
                                     {
                                         "........########....",
                                         "........########....",
                                         "..######....####....",
                                         "..######....####....",
                                         "........########....",
                                         "........########....",
                                     }));
    // The copy covers x 2 to 21 and y 1 to 6, so these two points lie just outside it.
    EXPECT_EQ(PixelColor(screen, 1, 1), Red); // only the copied area changed
    EXPECT_EQ(PixelColor(screen, 22, 7), Red);
}

// The one-bit header and its colours are ready before a size is set, but the bitmap is null until
// then. Setting the same size again must keep the bitmap.
TEST(CaretBitmap, ResizesOnlyOnChangeAndGivesMonochromeBits) {
    TCaretBitmap caret;
    EXPECT_EQ(caret.Bitmap(), nullptr);
    EXPECT_EQ(caret.Info().Header.biPlanes, 1);
    EXPECT_EQ(caret.Info().Header.biBitCount, 1);
    EXPECT_EQ(caret.Info().Colors[1], (platform::TRGBQuad{255, 255, 255, 0}));

    caret.SetSize(3, 12);
    TGdiBitmap* first = caret.Bitmap();
    ASSERT_NE(first, nullptr);
    caret.SetSize(3, 12);
    EXPECT_EQ(caret.Bitmap(), first);

    // The block caret: black, with white 1 x 4 squares climbing to the right.
    TDeviceContext& dc = caret.DC();
    dc.FillRect(TRect{0, 0, 3, 12}, clBlack);
    for (int k = 0; k < 3; ++k)
        dc.FillRect(TRect{k, 12 - 4 * k - 4, k + 1, 12 - 4 * k}, clWhite);
    const platform::TDib bits = caret.MonochromeBits();
    ASSERT_EQ(bits.BitCount(), 1);
    ASSERT_EQ(bits.Width(), 3);
    ASSERT_EQ(bits.Height(), 12);
    // The rows are gathered from the top down, each closed by a bar. The square for k = 0 fills
    // rows 8 to 11 of the left column, so it appears last, as "o##".
    std::string rows;
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 3; ++x)
            rows += bits.GetPixel(x, y) == clWhite ? 'o' : '#';
        rows += '|';
    }
    EXPECT_EQ(rows, "##o|##o|##o|##o|#o#|#o#|#o#|#o#|o##|o##|o##|o##|");

    caret.SetSize(4, 16);
    EXPECT_EQ(caret.Width(), 4);
    EXPECT_EQ(caret.Bitmap()->Height(), 16);
    EXPECT_EQ(caret.Info().Header.biHeight, 16);
}

// DrawingDC is borrowed from the first service bitmap and owns nothing, so it has to become null
// together with it.
TEST(OffscreenBitmaps, GlobalsCreatedAndFreed) {
    CreateOffscreenBitmaps();
    ASSERT_NE(ServiceBitmap, nullptr);
    ASSERT_NE(ServiceBitmap2, nullptr);
    EXPECT_NE(ServiceBitmap, ServiceBitmap2);
    EXPECT_EQ(DrawingDC, &ServiceBitmap->DC());
    EXPECT_NE(CaretBitmap, nullptr);
    FreeOffscreenBitmaps();
    EXPECT_EQ(ServiceBitmap, nullptr);
    EXPECT_EQ(DrawingDC, nullptr);
    EXPECT_EQ(CaretBitmap, nullptr);
}

TEST(TextPicture, ParsesPixelsHotSpotAndColours) {
    TPicturePixels p;
    // Before the pixels line a # opens a comment; after it the same character is a black pixel.
    // The input mixes both kinds of line end. Its second row has two blanks at the end that do not
    // count, otherwise it would be six wide against four and be refused as ragged.
    ASSERT_TRUE(ParseTextPicture(Bytes("# a test\r\nhotspot 2 1\ncolor Z 123456\npixels\n"
                                       ".#oZ\n"
                                       "rgb.  \n"),
                                 p));
    EXPECT_EQ(p.Width, 4);
    EXPECT_EQ(p.Height, 2);
    EXPECT_EQ(p.HotX, 2);
    EXPECT_EQ(p.HotY, 1);
    // Pixels hold alpha in the top byte, then red, green and blue, so a transparent pixel is plain
    // 0 and black is 0xFF000000.
    EXPECT_EQ(p.At(0, 0), 0u);
    EXPECT_EQ(p.At(1, 0), 0xFF000000u);
    EXPECT_EQ(p.At(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(p.At(3, 0), 0xFF123456u);
    EXPECT_EQ(p.At(0, 1), 0xFFFF0000u);

    const char* bad[] = {
        "",                          // nothing
        "##\n",                      // no pixels line
        "pixels\n",                  // no rows
        "pixels\n#x\n",              // unknown character
        "pixels\n##\n#\n",           // ragged rows
        "hotspot 2 0\npixels\n##\n", // hot spot outside
        "hotspot -1 0\npixels\n##\n",
        "hotspot a b\npixels\n##\n",
        "color Z 12345G\npixels\nZ\n",  // bad colour
        "colour Z 123456\npixels\n#\n", // unknown line
    };
    // p still holds the good picture when the loop starts, so the second check shows that a failed
    // parse empties it.
    for (const char* text : bad) {
        EXPECT_FALSE(ParseTextPicture(Bytes(text), p)) << text;
        EXPECT_TRUE(p.Empty()) << text;
    }
    EXPECT_FALSE(ParseTextPicture(Bytes("pixels\n" + std::string(1025, '#') + "\n"), p));

    // Transparent pixels become white in a bitmap.
    ASSERT_TRUE(ParseTextPicture(Bytes("pixels\n.r\n"), p));
    auto bitmap = BitmapFromPicture(p);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetPixel(0, 0), clWhite);
    EXPECT_EQ(bitmap->GetPixel(1, 0), Red);
    EXPECT_EQ(BitmapFromPicture(TPicturePixels()), nullptr);
}

// Keeps the last cursor number it was given, which is all the test needs from a control.
struct FakeControl {
    int Cursor = 0;
    void SetCursor(int c) { Cursor = c; }
};

TEST(AppCursors, EveryCursorLoadsOnceAndRegisters) {
    // Loaded cursors stay cached for the whole process, so the count of registrations is right
    // only from an empty cache.
    UnloadAppCursors();
    std::vector<int32_t> registered;
    test::SetFoundationHook(&TFoundationHooks::RegisterAppCursor,
                            [&](int32_t n, const TPicturePixels&) { registered.push_back(n); });
    // Cursor numbers start at 1 while the name table starts at 0.
    for (int32_t n = 1; n <= AppCursorCount; ++n) {
        const TPicturePixels* p = LoadAppCursor(n);
        ASSERT_NE(p, nullptr) << AppCursorNames[size_t(n - 1)];
        EXPECT_LE(p->Width, 32) << n;
        EXPECT_LE(p->Height, 32) << n;
        EXPECT_GE(p->HotX, 0);
        EXPECT_LT(p->HotX, p->Width);
        EXPECT_LT(p->HotY, p->Height);
        EXPECT_EQ(LoadAppCursor(n), p) << n; // loaded once
    }
    // Each cursor was asked for twice in the loop, so a registration on every call would double
    // this count.
    EXPECT_EQ(registered.size(), size_t(AppCursorCount)); // registered once each
    EXPECT_EQ(LoadAppCursor(0), nullptr);
    EXPECT_EQ(LoadAppCursor(AppCursorCount + 1), nullptr);
    // The anchor is drawn as a 32 x 32 icon around its centre.
    const TPicturePixels* anchor = LoadAppCursor(crWhlScl11Stat);
    EXPECT_EQ(anchor->Width, 32);
    EXPECT_EQ(anchor->HotX, 15);
    EXPECT_EQ(anchor->HotY, 15);

    // A cursor loaded before the window layer was ready is registered when it is.
    UnloadAppCursors();
    // Without a hook the cursor is loaded but cannot be registered, which is the state before the
    // window layer exists.
    test::SetFoundationHook(&TFoundationHooks::RegisterAppCursor, nullptr);
    LoadAppCursor(crFinger);
    registered.clear();
    test::SetFoundationHook(&TFoundationHooks::RegisterAppCursor,
                            [&](int32_t n, const TPicturePixels&) { registered.push_back(n); });
    std::vector<int32_t> current;
    test::SetFoundationHook(&TFoundationHooks::SetCurrentCursor,
                            [&](int32_t n) { current.push_back(n); });
    FakeControl control;
    SetControlCursor(control, crFinger);
    SetControlCursor(control, -2); // a standard shape: nothing loaded
    EXPECT_EQ(control.Cursor, -2);
    EXPECT_EQ(registered, std::vector<int32_t>{crFinger});
    EXPECT_EQ(current, (std::vector<int32_t>{crFinger, -2}));
    // Both hooks refer to vectors local to this test, and a later call through them would write to
    // vectors that are gone.
    test::SetFoundationHook(&TFoundationHooks::RegisterAppCursor, nullptr);
    test::SetFoundationHook(&TFoundationHooks::SetCurrentCursor, nullptr);
    UnloadAppCursors();
}

// A second request must return the same pointer, for the set as well as for each icon. Valid icon
// numbers are 0 to 2; others give null.
TEST(StatusBarIcons, IconsAndStripLoadOnFirstUse) {
    TStatusBarIcons* icons = GetStatusBarIcons();
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(GetStatusBarIcons(), icons);
    for (int i = 0; i < 3; ++i) {
        const TGdiBitmap* icon = icons->GetIcon(i);
        ASSERT_NE(icon, nullptr) << i;
        EXPECT_EQ(icon->Width(), 15);
        EXPECT_EQ(icon->Height(), 15);
        EXPECT_EQ(icons->GetIcon(i), icon);
    }
    EXPECT_EQ(icons->GetIcon(-1), nullptr);
    EXPECT_EQ(icons->GetIcon(3), nullptr);
    const TGdiBitmap* strip = icons->GetSpellcheckStrip();
    ASSERT_NE(strip, nullptr);
    // The strip is a single row of 11 cells, each 21 pixels wide.
    ASSERT_EQ(strip->Width(), 11 * 21);
    for (int i = 0; i < 11; ++i) // each cell's transparent colour sits at its bottom-left
        EXPECT_EQ(strip->GetPixel(21 * i, strip->Height() - 1), Magenta) << i;
    FreeStatusBarIcons();
}

TEST(ParFormatMarks, InvertedOnLoadSoThatInvertingCopiesDrawTheGlyphs) {
    TDeviceContext* marks = GetParFormatAttrsDC();
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(GetParFormatAttrsDC(), marks);
    ASSERT_EQ(marks->Width(), 12);
    ASSERT_EQ(marks->Height(), 30);
    const TPicturePixels source = LoadResourcePicture("PARFMTATRS", "BITMAP");
    ASSERT_FALSE(source.Empty());
    int glyphPixels = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            // The mask drops the alpha byte, so opaque black, 0xFF000000, counts as ink.
            const bool ink = (source.At(x, y) & 0xFFFFFF) == 0;
            glyphPixels += ink;
            EXPECT_EQ(PixelColor(*marks, x, y), ink ? clWhite : clBlack) << x << "," << y;
        }
    // Guards against a nearly blank picture, for which the comparison above would prove little.
    EXPECT_GT(glyphPixels, 20);

    // The second glyph copied onto a page with an inverting transfer marks only its ink, and
    // a second copy takes it away again.
    TDeviceContext page(20, 12);
    page.FillRect(TRect{0, 0, 20, 12}, RGBColor(200, 220, 240));
    // Copying from y = 10 takes the second of three glyphs, each 12 x 10. White ink flips every
    // bit of the page colour, 200, 220, 240 becoming 55, 35, 15, and the black around it changes
    // nothing.
    page.BitBlt(4, 1, 12, 10, *marks, 0, 10, platform::SRCINVERT);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const bool ink = (source.At(x, y + 10) & 0xFFFFFF) == 0;
            EXPECT_EQ(PixelColor(page, x + 4, y + 1),
                      ink ? RGBColor(55, 35, 15) : RGBColor(200, 220, 240))
                << x << "," << y;
        }
    page.BitBlt(4, 1, 12, 10, *marks, 0, 10, platform::SRCINVERT);
    EXPECT_EQ(test::CountPixels(page, {0, 0, 20, 12}, RGBColor(200, 220, 240)), 240);
    FreeParFormatAttrsDC();
}

} // namespace
} // namespace mv
