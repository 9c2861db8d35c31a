// Picture classes: streams, bitmaps in every pixel format, BMP files, the format registry
// and the size limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/Streams.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Picture.h"
#include "tests/support/TestSupport.h"

namespace mv::platform {
namespace graphic_test {

// The tests check pictures mostly by building one, sending it through a conversion, file or
// stream, and comparing it with the source pixel by pixel. Sample supplies the patterned bitmaps
// and ExpectSamePixels the comparison. For malformed input, MakeBmp turns a TBmpSpec into file
// bytes without checking them, and TryLoad reduces the outcome of loading to a TResult. Two tests
// change state that outlives them, the byte limit and the format registry, and put it back before
// they end, so later tests depend on that cleanup.
const TPixelFormat AllFormats[] = {
    TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit, TPixelFormat::pf15bit,
    TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit};

// Colours every format holds exactly (1 bit: only the first two).
const TColor Exact[] = {RGBColor(0, 0, 0),   RGBColor(255, 255, 255), RGBColor(255, 0, 0),
                        RGBColor(0, 255, 0), RGBColor(0, 0, 255),     RGBColor(255, 255, 0)};

// Builds a bitmap whose colour at (x, y) is Exact[(x + 2 * y) % n]. With six colours, pixel (1, 2)
// gets index 5, yellow, and neighbouring rows differ, so swapped rows or columns show up. With two
// colours the 2 * y term drops out, so each row reads black, white, black and so on.
TBitmap Sample(TPixelFormat Format, int32_t W = 7, int32_t H = 3) {
    TBitmap b;
    b.SetPixelFormat(Format);
    b.SetSize(W, H);
    const int n = Format == TPixelFormat::pf1bit ? 2 : 6;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            b.SetPixel(x, y, Exact[(x + 2 * y) % n]);
    return b;
}

// The sizes are asserted first so that the loops never ask B for a pixel outside it. A failed
// ASSERT leaves only this helper; the calling test carries on.
void ExpectSamePixels(const TBitmap& A, const TBitmap& B, const std::string& What) {
    ASSERT_EQ(A.Width(), B.Width()) << What;
    ASSERT_EQ(A.Height(), B.Height()) << What;
    for (int32_t y = 0; y < A.Height(); ++y)
        for (int32_t x = 0; x < A.Width(); ++x)
            ASSERT_EQ(A.GetPixel(x, y), B.GetPixel(x, y)) << What << " at " << x << "," << y;
}

std::string Bytes(TMemoryStream& S) {
    return std::string(S.Bytes().begin(), S.Bytes().end());
}

TEST(Streams, MemoryAndFileStreams) {
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    EXPECT_EQ(m.Size(), 6);
    m.SetPosition(2);
    // Zero-filled, so the four bytes read next are already terminated for the string comparison.
    char buf[8] = {};
    // Read returns what is left, 6 - 2 = 4 bytes, where ReadBuffer below throws because only 2 of
    // its 3 bytes remain.
    EXPECT_EQ(m.Read(buf, 8), 4);
    EXPECT_STREQ(buf, "cdef");
    m.SetPosition(4);
    EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
    // Writing past the end grows the stream.
    m.Seek(2, TSeekOrigin::soEnd);
    // The position is 6 + 2 = 8, so this one byte brings the size to 9, including the two bytes
    // skipped over.
    m.WriteBuffer("z", 1);
    EXPECT_EQ(m.Size(), 9);

    test::TempDir dir;
    {
        // The inner scope closes the file before it is opened again for reading.
        TFileStream f(dir / "s.bin", TFileStream::fmCreate);
        // The position of m is at its end here, so the 9 bytes in the file show that the whole
        // stream is saved, not just the part after the position.
        m.SaveToStream(f);
        EXPECT_EQ(f.Size(), 9);
    }
    TFileStream f(dir / "s.bin", TFileStream::fmOpenRead);
    TMemoryStream copy;
    // A count of 0 asks for the whole source rather than for nothing.
    EXPECT_EQ(copy.CopyFrom(f, 0), 9);
    EXPECT_EQ(copy.Bytes(), m.Bytes());
    f.SetPosition(8);
    EXPECT_THROW(f.ReadBuffer(buf, 2), EReadError);
    EXPECT_THROW(TFileStream(dir / "missing", TFileStream::fmOpenRead), EFOpenError);
}

TEST(Bitmap, SwitchingPixelFormatsConvertsThePixels) {
    for (TPixelFormat from : AllFormats)
        for (TPixelFormat to : AllFormats) {
            const TBitmap a = Sample(from);
            // The conversion must work on a copy that shares no pixels with a, since a is the
            // reference for the comparison afterwards.
            TBitmap b = a;
            b.SetPixelFormat(to);
            EXPECT_EQ(b.PixelFormat(), to);
            EXPECT_EQ(b.BitsPerPixel(), PixelFormatBits(to));
            // Four of the six sample colours cannot survive in 1 bit, so only pixels (0, 0) and
            // (1, 0), black and white in every source format, are compared.
            if (to == TPixelFormat::pf1bit) {
                // Black and white stay; the colours become the nearer of the two.
                EXPECT_EQ(b.GetPixel(0, 0), RGBColor(0, 0, 0));
                EXPECT_EQ(b.GetPixel(1, 0), RGBColor(255, 255, 255));
                continue;
            }
            ExpectSamePixels(a, b, std::to_string(int(from)) + " -> " + std::to_string(int(to)));
        }
    // A palette bitmap keeps the indices that fit the smaller format.
    TBitmap p;
    p.SetPixelFormat(TPixelFormat::pf8bit);
    TLogPalette pal;
    for (int i = 0; i < 20; ++i)
        pal.palPalEntry.push_back({uint8_t(i * 10), 1, 2, 0});
    p.SetPalette(pal);
    p.SetSize(3, 1);
    // Index 19 is valid for the 20-entry palette but not for 4 bits, and 20 entries are more than
    // the 16 that the smaller format can hold.
    p.ScanLine(0)[0] = 3, p.ScanLine(0)[1] = 15, p.ScanLine(0)[2] = 19;
    p.SetPixelFormat(TPixelFormat::pf4bit);
    EXPECT_EQ(p.Palette().palPalEntry.size(), 16u); // the standard 16 colours
    // A palette that fits is kept with its indices; colours beyond it take the nearest entry.
    pal.palPalEntry.resize(16);
    p.SetPixelFormat(TPixelFormat::pf8bit);
    p.SetPalette(pal);
    p.ScanLine(0)[0] = 3, p.ScanLine(0)[1] = 15, p.ScanLine(0)[2] = 40;
    p.SetPixelFormat(TPixelFormat::pf4bit);
    EXPECT_EQ(p.Palette(), pal);
    // Two pixels share a byte, the left one in the high half: indices 3 and 15 give 0x3F.
    EXPECT_EQ(p.ScanLine(0)[0], 0x3F);
    // The third pixel sits in the high half of the second byte; the low half belongs to no pixel.
    // Entry 0 is (0, 1, 2), the palette's closest colour to black.
    EXPECT_EQ(p.ScanLine(0)[1] >> 4, 0); // index 40 lies past the palette: black, entry 0
}

TEST(Bitmap, ScanLinesAreStoredBottomUp) {
    TBitmap b = Sample(TPixelFormat::pf24bit, 5, 4);
    // Five pixels of 3 bytes make 15, rounded up to a multiple of 4.
    EXPECT_EQ(b.RowBytes(), 16);
    EXPECT_EQ(b.ScanLine(1), b.ScanLine(0) - b.RowBytes());
    // Bytes 3 to 5 are pixel 1 of the row, stored as blue, green, red, hence the reversed order in
    // the expected colour.
    b.ScanLine(2)[3] = 0x11, b.ScanLine(2)[4] = 0x22, b.ScanLine(2)[5] = 0x33;
    EXPECT_EQ(b.GetPixel(1, 2), RGBColor(0x33, 0x22, 0x11));
    // Resizing keeps the pixels that stay inside.
    b.SetSize(3, 6);
    // At width 3 a row takes 12 bytes instead of 16 and the height grows too, so the pixel has
    // moved in memory and must be found again by its coordinates.
    EXPECT_EQ(b.GetPixel(1, 2), RGBColor(0x33, 0x22, 0x11));
    EXPECT_EQ(b.GetPixel(2, 5), RGBColor(0, 0, 0));
    EXPECT_THROW(b.ScanLine(6), std::out_of_range);
}

TEST(Bitmap, BmpFilesRoundTripInEveryFormat) {
    for (TPixelFormat f : AllFormats) {
        // Nine pixels fill neither whole bytes at 1 and 4 bits nor whole 4-byte rows at 8 and 24
        // bits, so the row padding is exercised.
        TBitmap a = Sample(f, 9, 5);
        TMemoryStream s;
        a.SaveToStream(s);
        // Saving leaves the position at the end, so loading without this would find no data.
        s.SetPosition(0);
        TBitmap b;
        b.LoadFromStream(s);
        EXPECT_EQ(b.PixelFormat(), f);
        EXPECT_EQ(b.Palette(), a.Palette());
        ExpectSamePixels(a, b, "format " + std::to_string(int(f)));
    }
}

// A BMP file: 14-byte file header, 40-byte information header, colour table, pixels.
struct TBmpSpec {
    // The defaults describe a valid file: two 8-bit pixels per row, padded to 4 bytes, times two
    // rows gives the 8 PixelBytes. Changing Width, Height or Bits may call for another PixelBytes.
    int32_t Width = 2, Height = 2;
    uint16_t Planes = 1, Bits = 8;
    // With ClrUsed at 0 the table has the full size for the depth, 256 entries at 8 bits.
    uint32_t Compression = 0, ClrUsed = 0, HeaderSize = 40;
    int64_t OffBits = -1; // -1: right after the table
    int Colors = 256;
    size_t PixelBytes = 8;
    std::string Masks; // behind the information header
};

// Writes the fields as given, even when they contradict each other, so that a test can spoil one
// of them. ClrUsed is only the number in the header, while Colors is how many entries are really
// written.
std::string MakeBmp(const TBmpSpec& S) {
    // Appends the lowest n bytes of v, low byte first: 40 in 4 bytes becomes 28 00 00 00 in hex.
    auto le = [](std::string& o, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            o += char(v >> (8 * i));
    };
    std::string info;
    le(info, S.HeaderSize, 4);
    // A negative height passes through the cast as its two's complement bits, which is how
    // top-down files store it.
    le(info, uint32_t(S.Width), 4), le(info, uint32_t(S.Height), 4);
    le(info, S.Planes, 2), le(info, S.Bits, 2), le(info, S.Compression, 4);
    le(info, 0, 4), le(info, 0, 4), le(info, 0, 4), le(info, S.ClrUsed, 4), le(info, 0, 4);
    // The fields above fill exactly 40 bytes; a larger HeaderSize adds zeros so that the stated
    // and real sizes agree.
    info.resize(S.HeaderSize, '\0');
    std::string table;
    // Entry i is the grey (i, i, i), so a loaded pixel's colour reveals its index.
    for (int i = 0; i < S.Colors; ++i)
        le(table, uint32_t(i * 0x010101), 4);
    // For the default file this is 14 + 40 + 0 + 1024 = 1078.
    const uint32_t off = S.OffBits >= 0
                             ? uint32_t(S.OffBits)
                             : uint32_t(14 + info.size() + S.Masks.size() + table.size());
    std::string out = "BM";
    le(out, 0, 4), le(out, 0, 4), le(out, off, 4);
    out += info + S.Masks + table;
    // Fills a gap up to a later pixel offset. The maximum keeps a smaller offset, such as 30, from
    // cutting off the headers.
    out.resize(std::max<size_t>(out.size(), off), '\0');
    for (size_t i = 0; i < S.PixelBytes; ++i)
        out += char(i * 7 + 1);
    return out;
}

enum class TResult { Loaded, Invalid, ReadError };

// Separates a refused header (Invalid) from data that ends too early (ReadError). Out is written
// only after a successful load, and other exceptions pass through and fail the test.
TResult TryLoad(const std::string& File, TBitmap* Out = nullptr) {
    TMemoryStream s({reinterpret_cast<const uint8_t*>(File.data()), File.size()});
    TBitmap b;
    try {
        b.LoadFromStream(s);
    } catch (const EInvalidGraphic&) {
        return TResult::Invalid;
    } catch (const EReadError&) {
        return TResult::ReadError;
    }
    if (Out) *Out = b;
    return TResult::Loaded;
}

TEST(Bitmap, BmpHeaderFieldsAreChecked) {
    // Each case starts from a fresh valid spec, so only the changed fields can account for the
    // result.
    auto with = [](auto Change) {
        TBmpSpec s;
        Change(s);
        return MakeBmp(s);
    };
    // The length must be given because the text holds zero bytes, the first of them at the very
    // start. The masks are 0xF800, 0x07E0 and 0x001F, low byte first.
    const std::string mask565 = std::string("\x00\xF8\0\0\xE0\x07\0\0\x1F\0\0\0", 12);
    // Cutting the file at 300 bytes leaves 246 of the 1024 table bytes after the 54 bytes of
    // headers. The case with 7 pixel bytes lacks just the last one.
    struct TCase {
        const char* Name;
        std::string File;
        TResult Expected;
    } cases[] = {
        {"valid", MakeBmp({}), TResult::Loaded},
        {"signature", "BX" + MakeBmp({}).substr(2), TResult::Invalid},
        {"header size", with([](TBmpSpec& s) { s.HeaderSize = 41; }), TResult::Invalid},
        {"planes", with([](TBmpSpec& s) { s.Planes = 2; }), TResult::Invalid},
        {"bit count", with([](TBmpSpec& s) { s.Bits = 5; }), TResult::Invalid},
        {"run-length compression", with([](TBmpSpec& s) { s.Compression = 1; }), TResult::Invalid},
        {"unknown compression", with([](TBmpSpec& s) { s.Compression = 9; }), TResult::Invalid},
        {"bit fields with 8 bits", with([](TBmpSpec& s) { s.Compression = 3; }), TResult::Invalid},
        {"more colours than the depth holds", with([](TBmpSpec& s) { s.ClrUsed = 257; }),
         TResult::Invalid},
        {"pixel offset inside the headers", with([](TBmpSpec& s) { s.OffBits = 30; }),
         TResult::Invalid},
        {"zero width", with([](TBmpSpec& s) { s.Width = 0; }), TResult::Invalid},
        {"too high", with([](TBmpSpec& s) { s.Height = 40000; }), TResult::Invalid},
        {"pixels cut short", with([](TBmpSpec& s) { s.PixelBytes = 7; }), TResult::ReadError},
        {"colour table cut short", MakeBmp({}).substr(0, 300), TResult::ReadError},
        {"a gap before the pixels", with([](TBmpSpec& s) { s.OffBits = 2000; }), TResult::Loaded},
        {"16 bits in 5-6-5 fields", with([&](TBmpSpec& s) {
             // Two 16-bit pixels fill a 4-byte row, so the default 8 PixelBytes still fit.
             s.Bits = 16, s.Compression = 3, s.Colors = 0, s.Masks = mask565;
         }),
         TResult::Loaded},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TryLoad(c.File), c.Expected) << c.Name;

    // Top-down rows (negative height), a short colour table, 5-6-5 fields.
    TBitmap b;
    ASSERT_EQ(TryLoad(with([](TBmpSpec& s) { s.Height = -2, s.ClrUsed = 16, s.Colors = 16; }), &b),
              TResult::Loaded);
    EXPECT_EQ(b.Palette().palPalEntry.size(), 16u);
    // The first pixel byte is 1, which selects grey 1. Read bottom-up, this pixel would come from
    // the fifth byte, 29, instead.
    EXPECT_EQ(b.GetPixel(0, 0), RGBColor(1, 1, 1)); // first stored row is the top
    ASSERT_EQ(TryLoad(with([&](TBmpSpec& s) {
                          s.Bits = 16, s.Compression = 3, s.Colors = 0, s.Masks = mask565;
                      }),
                      &b),
              TResult::Loaded);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf16bit);
    // Masks other than the usual ones are widened into 24 bits: 4 bits of red at the top.
    const std::string mask444 = std::string("\x00\xF0\0\0\xF0\x00\0\0\x0F\0\0\0", 12);
    TBmpSpec odd;
    odd.Bits = 16, odd.Compression = 3, odd.Colors = 0, odd.Masks = mask444, odd.Width = 1;
    odd.Height = 1, odd.PixelBytes = 0;
    // The pixel is 0xF000, all four red bits set, followed by two bytes of row padding. Red 15 of
    // 15 must widen to 255, not to 240.
    std::string file = MakeBmp(odd) + std::string("\x00\xF0\0\0", 4);
    ASSERT_EQ(TryLoad(file, &b), TResult::Loaded);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(b.GetPixel(0, 0), RGBColor(255, 0, 0));
}

TEST(Bitmap, SizesAreCappedBeforeAllocation) {
    TBitmap b;
    EXPECT_THROW(b.SetSize(MaxPictureSide + 1, 1), EInvalidGraphic);
    EXPECT_THROW(b.SetSize(-1, 1), EInvalidGraphic);
    EXPECT_NO_THROW(b.SetSize(MaxPictureSide, 1));
    // The limit applies beyond this bitmap, so the old value is kept and restored below.
    const int64_t old = SetMaxPictureBytes(1000);
    EXPECT_THROW(b.SetSize(100, 100), EInvalidGraphic);
    b.SetSize(17, 15); // 780 bytes at 24 bits, 1020 at 32
    EXPECT_THROW(b.SetPixelFormat(TPixelFormat::pf32bit), EInvalidGraphic) << "still too large";
    // A refused change leaves the bitmap as it was.
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(b.Width(), 17);
    // A row takes 52 bytes at 24 bits, so 25 rows need 1300, above the limit of 1000.
    EXPECT_THROW(b.SetSize(17, 25), EInvalidGraphic);
    EXPECT_EQ(b.Height(), 15);
    SetMaxPictureBytes(old);
    try {
        // At 24 bits this is 2,700,000,000 bytes, more than a signed 32-bit number holds.
        CheckPictureSize(30000, 30000, 24);
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("30000 x 30000"), std::string::npos) << e.what();
    }
}

TEST(Bitmap, DrawsOntoADeviceContext) {
    for (TPixelFormat f : AllFormats) {
        const TBitmap b = Sample(f, 4, 2);
        TDeviceContext dc(8, 4);
        b.Draw(dc, TRect{0, 0, 8, 4}); // twice the size
        // The steps of 3 and 7 visit just the four corners; halving maps (7, 3) back to the source
        // pixel (3, 1).
        for (int32_t y = 0; y < 4; y += 3)
            for (int32_t x = 0; x < 8; x += 7)
                EXPECT_EQ(dc.GetPixel(x, y), b.GetPixel(x / 2, y / 2)) << int(f);
    }
}

// A picture of another class: a red square on white.
class TSquare : public TGraphic {
public:
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
    int32_t Width() const override { return 4; }
    int32_t Height() const override { return 3; }
    void SetWidth(int32_t) override {}
    void SetHeight(int32_t) override {}
    // Paints only the red part, relative to R; the white around it has to come from the surface it
    // is drawn on.
    void Draw(TDeviceContext& DC, const TRect& R) const override {
        DC.FillRect(TRect{R.Left + 1, R.Top + 1, R.Left + 3, R.Top + 2}, RGBColor(255, 0, 0));
    }
};

// A picture that hands itself over as a 2 x 1 bitmap.
class TSelfAssigning : public TSquare {
public:
    // Returns false for a destination that is not a bitmap and leaves it untouched. The 2 x 1 size
    // differs from the inherited 4 x 3, which shows which way the picture was taken over.
    bool AssignTo(TGraphic& Dest) const override {
        auto* b = dynamic_cast<TBitmap*>(&Dest);
        if (!b) return false;
        b->SetPixelFormat(TPixelFormat::pf8bit);
        b->SetSize(2, 1);
        return true;
    }
};

// The registry tells registrations apart by function address, so the test needs two functions even
// though they make the same class.
std::unique_ptr<TGraphic> MakeSquare() {
    return std::make_unique<TSquare>();
}
std::unique_ptr<TGraphic> MakeSquare2() {
    return std::make_unique<TSquare>();
}

TEST(Bitmap, AssignsFromOtherPictures) {
    TBitmap b;
    b.Assign(TSquare());
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.GetPixel(1, 1), RGBColor(255, 0, 0));
    EXPECT_EQ(b.GetPixel(0, 0), RGBColor(255, 255, 255));
    b.Assign(TSelfAssigning());
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf8bit);
    TSquare sq;
    // The square offers no way to take over a bitmap, so the assignment is refused with an
    // exception.
    EXPECT_THROW(sq.Assign(b), EInvalidGraphic);
    TBitmap c = Sample(TPixelFormat::pf4bit);
    b.Assign(c);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf4bit);
    ExpectSamePixels(b, c, "assigned");
}

TEST(PictureRegistry, FindsTheMostRecentRegistrationByLowerCaseExtension) {
    EXPECT_NE(TPicture::FindFileFormat("bmp"), nullptr);
    TPicture::RegisterFileFormat("Sqr", "Squares", &MakeSquare);
    TPicture::RegisterFileFormat("sqr", "Squares again", &MakeSquare2);
    EXPECT_EQ(TPicture::FindFileFormat(".SQR"), &MakeSquare2);
    EXPECT_EQ(TPicture::FileFormats().front().Description, "Squares again");
    // Removing the newer entry brings the older one for the same extension back into view.
    TPicture::UnregisterFileFormat(&MakeSquare2);
    EXPECT_EQ(TPicture::FindFileFormat("sqr"), &MakeSquare);
    TPicture::UnregisterFileFormat(&MakeSquare);
    EXPECT_EQ(TPicture::FindFileFormat("sqr"), nullptr);

    // Loading a file picks the class by extension.
    test::TempDir dir;
    TBitmap a = Sample(TPixelFormat::pf8bit);
    a.SaveToFile(dir / "x.Bmp");
    TPicture pic;
    pic.LoadFromFile(dir / "x.Bmp");
    ASSERT_NE(dynamic_cast<TBitmap*>(pic.Graphic()), nullptr);
    ExpectSamePixels(a, *static_cast<TBitmap*>(pic.Graphic()), "loaded by extension");
    // No such file exists either, yet the expected error is the one for an unknown format, not the
    // EFOpenError of a missing file.
    EXPECT_THROW(pic.LoadFromFile(dir / "x.unknown"), EInvalidGraphic);
    EXPECT_EQ(pic.Width(), a.Width()); // unchanged

    // Bytes go through the class of an extension both ways; an unknown extension gives
    // nothing, a damaged picture its class's error.
    const std::vector<uint8_t> bytes = TPicture::SaveToBytes(a, "BMP");
    ASSERT_FALSE(bytes.empty());
    std::unique_ptr<TGraphic> back = TPicture::LoadFromBytes(bytes, ".bmp");
    ASSERT_NE(dynamic_cast<TBitmap*>(back.get()), nullptr);
    ExpectSamePixels(a, *static_cast<TBitmap*>(back.get()), "read from bytes");
    EXPECT_TRUE(TPicture::SaveToBytes(a, "unknown").empty());
    EXPECT_EQ(TPicture::LoadFromBytes(bytes, "unknown"), nullptr);
    // Twenty bytes keep the 14-byte file header and 6 bytes of the information header.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 20);
    EXPECT_ANY_THROW(TPicture::LoadFromBytes(cut, "bmp"));
}

} // namespace graphic_test
} // namespace mv::platform
