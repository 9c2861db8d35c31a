/*
 * Builds a PDF file piece by piece: drawing calls append operators to the content of the current
 * page, while pictures go to the file as soon as they are first drawn. Ending a page compresses
 * its content and writes it with a page object that lists the fonts and pictures used. Objects are
 * numbered before they are written, so pages can refer to fonts and to the page tree, which Finish
 * writes last together with the table of object offsets. Open has to come first and Finish last. A
 * failed write sets a shared flag that stops further output and makes Finish return false.
 */
#include "platform/gdi/PdfDocument.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>

#include <unistd.h>

namespace mv::platform {

namespace {

// Glyph positions closer than this (device units) to where the previous glyph's width puts
// them are written without an adjustment.
constexpr double kGlyphTolerancePt = 0.01;
// Numbers beyond this are clamped (nothing drawn that far shows on a page).
constexpr double kMaxNumber = 1e9;

void AppendInt(std::string& Out, int64_t Value) {
    // The longest 64-bit number takes 20 characters with its sign, so the buffer cannot run out.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value);
    Out.append(buf, res.ptr);
}

// Six capital letters naming a font subset, distinct for each font number.
std::string SubsetTag(int32_t Index) {
    // Writes the number in base 26 from the last letter to the first, with A as zero. Index 0
    // gives AAAAAA; index 1 gives 183109553 after the remainder, which becomes PKSEDD.
    std::string tag(6, 'A');
    uint32_t v = uint32_t(Index) * 2654435761u % 308915776u; // 26^6, spread but one-to-one
    for (int i = 5; i >= 0; --i) {
        tag[size_t(i)] = char('A' + v % 26);
        v /= 26;
    }
    return tag;
}

// Appends a reference to object Number ("N 0 R").
void AppendRef(std::string& Out, int32_t Number) {
    AppendInt(Out, Number);
    Out += " 0 R";
}

} // namespace

// Writes at most three decimals, without an exponent (PDF has none) and independent of the locale.
// A value that is not finite becomes 0, since PDF cannot express it.
void AppendPdfNumber(std::string& Out, double Value) {
    if (!std::isfinite(Value)) Value = 0;
    Value = std::clamp(Value, -kMaxNumber, kMaxNumber);
    const double whole = std::round(Value);
    // Values this close to a whole number would show no decimals anyway: 3.0004 is written as 3,
    // and -0.0003 as 0 rather than -0.
    if (std::abs(Value - whole) < 0.0005) {
        AppendInt(Out, int64_t(whole));
        return;
    }
    char buf[48];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 3);
    char* end = res.ptr;
    // Drops the zeros at the end: 12.5 is formatted as 12.500 and written as 12.5. The dot goes
    // too if no decimal is left.
    while (end > buf && end[-1] == '0')
        --end;
    if (end > buf && end[-1] == '.') --end;
    Out.append(buf, end);
}

// ---- Paths -----------------------------------------------------------------------------------

void TPdfPath::Point(double X, double Y) {
    AppendPdfNumber(FOps, X);
    FOps += ' ';
    AppendPdfNumber(FOps, Y);
    FOps += ' ';
}
void TPdfPath::MoveTo(double X, double Y) {
    Point(X, Y);
    FOps += "m\n";
}
void TPdfPath::LineTo(double X, double Y) {
    Point(X, Y);
    FOps += "l\n";
}
void TPdfPath::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
    Point(X1, Y1);
    Point(X2, Y2);
    Point(X3, Y3);
    FOps += "c\n";
}
void TPdfPath::Close() {
    FOps += "h\n";
}
void TPdfPath::Rect(double X, double Y, double W, double H) {
    Point(X, Y);
    // Point is used for the size as well, since the operator takes four plain numbers: x, y, width
    // and height.
    Point(W, H);
    FOps += "re\n";
}
void TPdfPath::ClipWith(bool EvenOdd) {
    // W marks the path as a clip, which takes effect at the next painting operator; n is one that
    // paints nothing.
    FOps += EvenOdd ? "W* n\n" : "W n\n";
}

// ---- Compression -----------------------------------------------------------------------------

// One compressor for every stream of the document, reset between streams.
struct TPdfDocument::TDeflater {
    // The destructor calls deflateEnd if deflateInit succeeded; a failed start is reported by
    // Deflate.
    z_stream Z{};
    bool Ready = false;
    TDeflater() { Ready = deflateInit(&Z, kDeflateLevel) == Z_OK; }
    ~TDeflater() {
        if (Ready) deflateEnd(&Z);
    }
};

// Compresses Prefix followed by Data into FDeflated as one stream, which saves joining the two
// strings. The next call overwrites the result, so it must be written out before that. False means
// that zlib failed and FDeflated is not usable.
bool TPdfDocument::Deflate(std::string_view Prefix, std::string_view Data) {
    if (!FDeflater) FDeflater = std::make_unique<TDeflater>();
    z_stream& z = FDeflater->Z;
    if (!FDeflater->Ready || deflateReset(&z) != Z_OK) return false;
    FDeflated.resize(deflateBound(&z, uLong(Prefix.size() + Data.size())) + 64);
    z.next_out = reinterpret_cast<Bytef*>(FDeflated.data());
    z.avail_out = uInt(FDeflated.size());
    const std::string_view parts[2] = {Prefix, Data};
    for (int i = 0; i < 2; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(parts[i].data()));
        z.avail_in = uInt(parts[i].size());
        // Only the second part finishes the stream; finishing after the prefix would end it before
        // the data.
        const int flush = i == 1 ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            const int ret = deflate(&z, flush);
            if (ret == Z_STREAM_END) break;
            // Z_BUF_ERROR just says that no progress was possible, as with an empty part or a full
            // buffer, and the checks below deal with both.
            if (ret != Z_OK && ret != Z_BUF_ERROR) return false;
            if (flush == Z_NO_FLUSH && z.avail_in == 0) break;
            // Growing may move the buffer, so the output pointer is set again from its start plus
            // the bytes already used.
            if (z.avail_out == 0) {
                const size_t used = FDeflated.size();
                FDeflated.resize(used * 2);
                z.next_out = reinterpret_cast<Bytef*>(FDeflated.data() + used);
                z.avail_out = uInt(FDeflated.size() - used);
            }
        }
    }
    // Cuts the buffer from its estimated size to the bytes produced.
    FDeflated.resize(z.total_out);
    return true;
}

// ---- File ------------------------------------------------------------------------------------

TPdfDocument::TPdfDocument(TPdfPictureHash Hash, size_t KeptPictureBytes)
    : FHash(Hash), FKeptLimit(KeptPictureBytes) {}

TPdfDocument::~TPdfDocument() {
    // Reached when Finish did not run, as Finish clears FFile. The stream still uses FBuffer here,
    // and members are destroyed after this body, so the buffer outlives the close.
    if (FFile) std::fclose(FFile);
}

bool TPdfDocument::Open(const std::filesystem::path& FileName, double WidthPt, double HeightPt) {
    // Opened for reading too, to compare a picture with one written before; a file that can
    // only be written gets every picture written each time it is shown.
    FFile = std::fopen(FileName.c_str(), "w+b");
    if (!FFile) FFile = std::fopen(FileName.c_str(), "wb");
    if (!FFile) return false;
    constexpr size_t kBuffer = 1 << 16;
    FBuffer = std::make_unique<char[]>(kBuffer);
    // Has to come before the first output on the stream. The buffer belongs to FBuffer, which must
    // stay until the file is closed.
    std::setvbuf(FFile, FBuffer.get(), _IOFBF, kBuffer);
    FWidth = WidthPt;
    FHeight = HeightPt;
    // The second line is a comment with bytes above 127, the customary sign that the file is
    // binary.
    Write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    // Both numbers are reserved now and written in Finish: pages name their parent before the list
    // of pages is complete.
    FCatalogObject = NewObject();
    FPagesObject = NewObject();
    return !FFailed;
}

// Offsets are counted here, so whatever goes into the file must pass through this method or the
// cross-reference table would be wrong. After a failure further writes do nothing.
void TPdfDocument::Write(std::string_view Data) {
    if (!FFile || FFailed) return;
    if (std::fwrite(Data.data(), 1, Data.size(), FFile) != Data.size()) FFailed = true;
    FOffset += int64_t(Data.size());
}

// Hands out a number without writing anything. Offset 0 means "not written yet"; it cannot be a
// real position, since the file begins with its header line.
int32_t TPdfDocument::NewObject() {
    FOffsets.push_back(0);
    return int32_t(FOffsets.size() - 1);
}

void TPdfDocument::BeginObject(int32_t Number) {
    // Number 0 is the free entry at the head of the cross-reference table and not a usable object.
    if (Number <= 0 || size_t(Number) >= FOffsets.size()) {
        FFailed = true;
        return;
    }
    FOffsets[size_t(Number)] = FOffset;
    std::string head;
    AppendInt(head, Number);
    head += " 0 obj\n";
    Write(head);
}

void TPdfDocument::WriteObject(int32_t Number, std::string_view Body) {
    BeginObject(Number);
    Write(Body);
    Write("\nendobj\n");
}

void TPdfDocument::WriteStream(int32_t Number, std::string_view DictEntries, std::string_view Data,
                               bool Compress) {
    if (Compress && !Deflate({}, Data)) FFailed = true;
    // A view into FDeflated when compressed, so nothing may call Deflate before the body is
    // written.
    const std::string_view body = Compress ? std::string_view(FDeflated) : Data;
    std::string dict = "<<";
    if (!DictEntries.empty()) {
        dict += DictEntries;
        dict += ' ';
    }
    dict += "/Length ";
    AppendInt(dict, int64_t(body.size()));
    if (Compress) dict += " /Filter /FlateDecode";
    dict += ">>\nstream\n";
    BeginObject(Number);
    Write(dict);
    // Remembers where the body starts and how long it is, so that a picture can be compared with
    // it later. The next stream overwrites this, so callers copy it right away.
    FLastStream = {FOffset, body.size()};
    Write(body);
    Write("\nendstream\nendobj\n");
}

// ---- Pages -----------------------------------------------------------------------------------

void TPdfDocument::SetPageSize(double WidthPt, double HeightPt) {
    if (WidthPt > 0 && HeightPt > 0) {
        FWidth = WidthPt;
        FHeight = HeightPt;
    }
}

void TPdfDocument::NewPage() {
    EndPage();
}

// Closes an open text object. Paths, pictures and changes of the graphics state may not stand
// inside one, so the other drawing methods call this first. Forgetting the font makes the next
// text object name it again.
void TPdfDocument::EndText() {
    if (!FInText) return;
    FContent += "ET\n";
    FInText = false;
    FTextFont = -1;
}

void TPdfDocument::EndPage() {
    // The text object is closed before the clip's state is restored, as Q is not allowed inside
    // it.
    EndText();
    if (FClipOpen) FContent += "Q\n";
    // The page's drawing is top-down in device units: flipped once.
    std::string flip = "1 0 0 -1 0 ";
    AppendPdfNumber(flip, FHeight);
    flip += " cm\n";
    const int32_t contents = NewObject();
    if (!Deflate(flip, FContent)) FFailed = true;
    std::string dict = "<</Length ";
    AppendInt(dict, int64_t(FDeflated.size()));
    dict += " /Filter /FlateDecode>>\nstream\n";
    BeginObject(contents);
    Write(dict);
    Write(FDeflated);
    Write("\nendstream\nendobj\n");

    std::string page = "<</Type /Page /Parent ";
    AppendRef(page, FPagesObject);
    page += " /MediaBox [ 0 0 ";
    AppendPdfNumber(page, FWidth);
    page += ' ';
    AppendPdfNumber(page, FHeight);
    page += " ] /Contents ";
    AppendRef(page, contents);
    page += " /Resources <<";
    if (!FPageFonts.empty()) {
        page += "/Font <<";
        for (int32_t f : FPageFonts) {
            page += "/F";
            AppendInt(page, f);
            page += ' ';
            // The font's object may not be written yet; its number was reserved in FontOf and
            // Finish fills it.
            AppendRef(page, FFonts[size_t(f)].Object);
            page += " ";
        }
        page += ">> ";
    }
    if (!FPageImages.empty()) {
        page += "/XObject <<";
        for (int32_t i : FPageImages) {
            page += "/I";
            AppendInt(page, i);
            page += ' ';
            AppendRef(page, FImageList[size_t(i)].Object);
            page += " ";
        }
        page += ">> ";
    }
    page += ">> >>";
    const int32_t pageObject = NewObject();
    WriteObject(pageObject, page);
    FPages.push_back(pageObject);

    // A new page starts with a fresh graphics state, so the clip, colour, fonts and pictures
    // remembered for the old one must be forgotten. Content memory is kept for reuse unless a
    // large page took more than 4 MiB.
    FContent.clear();
    if (FContent.capacity() > (size_t(1) << 22)) FContent.shrink_to_fit();
    FClip.clear();
    FClipOpen = false;
    FFill = 0xFFFFFFFFu;
    FPageFonts.clear();
    FPageImages.clear();
}

bool TPdfDocument::Finish() {
    if (!FFile) return false;
    // The last page, unless nothing was drawn since the previous one ended.
    if (!FContent.empty() || FPages.empty()) EndPage();
    // Fonts wait until now because the glyphs they need are known after the last page. If one
    // cannot be written, its number still gets a null object, so the references from the pages
    // stay valid.
    for (size_t i = 0; i < FFonts.size(); ++i) {
        TFont& f = FFonts[i];
        if (!f.Embeddable) continue;
        if (!WritePdfFont(*this, f.Object, f.Use, SubsetTag(int32_t(i))))
            WriteObject(f.Object, "null");
    }
    std::string kids = "<</Type /Pages /Kids [";
    for (int32_t p : FPages) {
        AppendRef(kids, p);
        kids += " ";
    }
    kids += "] /Count ";
    AppendInt(kids, int64_t(FPages.size()));
    kids += ">>";
    WriteObject(FPagesObject, kids);
    std::string catalog = "<</Type /Catalog /Pages ";
    AppendRef(catalog, FPagesObject);
    catalog += ">>";
    WriteObject(FCatalogObject, catalog);

    char date[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The date is in UTC, which the closing Z states.
    std::strftime(date, sizeof date, "D:%Y%m%d%H%M%SZ", &utc);
    const int32_t info = NewObject();
    WriteObject(info, std::string("<</Producer (Mervolin) /CreationDate (") + date + ")>>");
    // Objects handed out but never written (nothing refers to them) are written empty.
    for (size_t n = 1; n < FOffsets.size(); ++n)
        if (FOffsets[n] == 0) WriteObject(int32_t(n), "null");

    // No object may be written after this point: the table holds the offsets as they stand, and
    // the file's last lines point here.
    const int64_t xref = FOffset;
    std::string table = "xref\n0 ";
    AppendInt(table, int64_t(FOffsets.size()));
    table += "\n0000000000 65535 f \n";
    // Entries have a fixed length of 20 bytes, so that a reader can jump to one. The offset is
    // padded to ten digits: 15 becomes 0000000015.
    for (size_t n = 1; n < FOffsets.size(); ++n) {
        char entry[24];
        const auto res = std::to_chars(entry, entry + sizeof entry, FOffsets[n]);
        table.append(size_t(10 - std::min<ptrdiff_t>(10, res.ptr - entry)), '0');
        table.append(entry, res.ptr);
        table += " 00000 n \n";
    }
    table += "trailer\n<</Size ";
    AppendInt(table, int64_t(FOffsets.size()));
    table += " /Root ";
    AppendRef(table, FCatalogObject);
    table += " /Info ";
    AppendRef(table, info);
    table += ">>\nstartxref\n";
    AppendInt(table, xref);
    table += "\n%%EOF\n";
    Write(table);
    // Buffered data can fail as late as the flush or the close, so both results count. Clearing
    // FFile keeps the destructor from closing it again.
    if (std::fflush(FFile) != 0 || std::ferror(FFile)) FFailed = true;
    if (std::fclose(FFile) != 0) FFailed = true;
    FFile = nullptr;
    return !FFailed;
}

// ---- Drawing ---------------------------------------------------------------------------------

void TPdfDocument::SetClip(std::string_view ClipOps) {
    if (ClipOps == FClip) return;
    EndText();
    if (FClipOpen) FContent += "Q\n";
    FClipOpen = !ClipOps.empty();
    if (FClipOpen) {
        FContent += "q\n";
        FContent += ClipOps;
    }
    FClip.assign(ClipOps);
    FFill = 0xFFFFFFFFu; // restored with the state
}

// Writes the fill colour if it differs from the last one. The mask leaves 24 bits, so the value
// 0xFFFFFFFF set elsewhere equals no colour and forces a write.
void TPdfDocument::SetFill(uint32_t Rgb) {
    Rgb &= 0xFFFFFF;
    if (Rgb == FFill) return;
    FFill = Rgb;
    // Red, green and blue in turn, as fractions with three decimals: 0x80 is 128/255 and is
    // written as 0.502.
    for (int shift : {16, 8, 0}) {
        AppendPdfNumber(FContent, std::round(((Rgb >> shift) & 0xFF) / 255.0 * 1000) / 1000);
        FContent += ' ';
    }
    FContent += "rg\n";
}

void TPdfDocument::Fill(const TPdfPath& Path, uint32_t Rgb, bool EvenOdd) {
    if (Path.Empty()) return;
    EndText();
    // The colour comes before the path, because no colour operator may stand between building a
    // path and painting it.
    SetFill(Rgb);
    FContent += Path.Ops();
    FContent += EvenOdd ? "f*\n" : "f\n";
}

// The colour, matrix and width are set inside q and Q, so they leave nothing behind and the
// remembered fill colour stays true.
void TPdfDocument::Stroke(const TPdfPath& Path, uint32_t Rgb, const TPdfStroke& S) {
    if (Path.Empty()) return;
    EndText();
    FContent += "q\n";
    for (int c : {16, 8, 0}) {
        AppendPdfNumber(FContent, ((Rgb >> c) & 0xFF) / 255.0);
        FContent += ' ';
    }
    FContent += "RG\n";
    // The matrix applies to the path as well as to the pen, so the path's points and the width are
    // given in the matrix's own space. An uneven scale thus gives a line of uneven thickness.
    for (double m : S.Matrix) {
        AppendPdfNumber(FContent, m);
        FContent += ' ';
    }
    FContent += "cm\n";
    AppendPdfNumber(FContent, S.Width);
    FContent += " w ";
    AppendInt(FContent, S.Cap);
    FContent += " J ";
    AppendInt(FContent, S.Join);
    FContent += " j\n";
    FContent += Path.Ops();
    FContent += "S\nQ\n";
}

// Returns the index of the face's entry, made on first use, or -1 when the face is null or cannot
// be embedded. Such faces are entered too, so the check is made once per face. The pointer is the
// key and is used again for widths and in Finish, so the face must stay loaded until then.
int32_t TPdfDocument::FontOf(FT_FaceRec_* Face) {
    if (!Face) return -1;
    auto it = FFontOfFace.find(Face);
    if (it == FFontOfFace.end()) {
        TFont f;
        f.Face = Face;
        f.Use.Face = Face;
        f.Embeddable = PdfCanEmbed(Face);
        if (f.Embeddable) {
            f.Object = NewObject();
            const size_t glyphs = size_t(std::max<FT_Long>(0, Face->num_glyphs));
            // A width of -1 stands for one not looked up yet.
            f.Widths.assign(glyphs, -1);
            f.Seen.assign(glyphs, 0);
        }
        FFonts.push_back(std::move(f));
        it = FFontOfFace.emplace(Face, int32_t(FFonts.size() - 1)).first;
    }
    return FFonts[size_t(it->second)].Embeddable ? it->second : -1;
}

// The advance in thousandths of the em, looked up once per glyph. A glyph number beyond the table
// is looked up each time.
int32_t TPdfDocument::GlyphWidth(int32_t Font, uint32_t Glyph) {
    TFont& f = FFonts[size_t(Font)];
    if (Glyph >= f.Widths.size()) return PdfGlyphWidth(f.Face, Glyph);
    int32_t& w = f.Widths[Glyph];
    if (w < 0) w = PdfGlyphWidth(f.Face, Glyph);
    return w;
}

// Shows one run of glyphs on a common baseline. M is the matrix from the em square to device units
// and the glyphs carry device positions. Font must come from FontOf; a negative or unknown index
// draws nothing.
void TPdfDocument::ShowGlyphs(int32_t Font, const double M[4], std::span<const TPdfGlyph> Glyphs,
                              uint32_t Rgb) {
    if (Glyphs.empty() || Font < 0 || size_t(Font) >= FFonts.size()) return;
    TFont& f = FFonts[size_t(Font)];
    if (std::find(FPageFonts.begin(), FPageFonts.end(), Font) == FPageFonts.end())
        FPageFonts.push_back(Font);
    // Colour changes are allowed inside a text object, so an open one need not be closed here.
    SetFill(Rgb);
    std::string& c = FContent;
    // Runs of text follow each other in one text object while nothing else is drawn.
    if (!FInText) {
        c += "BT\n";
        FInText = true;
    }
    if (Font != FTextFont) {
        c += "/F";
        AppendInt(c, Font);
        // The font is set at size 1, as the text matrix carries the real size.
        c += " 1 Tf\n";
        FTextFont = Font;
    }
    // The em square's y axis points up; the page's device y points down.
    const double tm[6] = {M[0], M[1], -M[2], -M[3], Glyphs[0].X, Glyphs[0].Y};
    for (double v : tm) {
        AppendPdfNumber(c, v);
        c += ' ';
    }
    c += "Tm\n[(";
    // Where a viewer's pen stands after the glyphs written so far. It includes the rounding of
    // earlier adjustments, so small errors are corrected later instead of adding up.
    double ex = Glyphs[0].X;
    for (size_t i = 0; i < Glyphs.size(); ++i) {
        const TPdfGlyph& g = Glyphs[i];
        // Adjustments in whole thousandths of the em; the pen goes where they put it.
        if (i > 0 && std::abs(g.X - ex) > kGlyphTolerancePt && M[0] != 0) {
            // A positive number in the array moves the pen back, hence the minus sign. With M[0]
            // at 12, a glyph wanted at 106.6 and the pen at 106, the result is -50, which moves
            // the pen forward by 0.6.
            const double adjust = std::round(-(g.X - ex) / M[0] * 1000);
            if (adjust != 0) {
                c += ") ";
                AppendInt(c, int64_t(adjust));
                c += " (";
                ex -= adjust / 1000 * M[0];
            }
        }
        // A glyph is written as two bytes, high one first. Each can need a backslash, so four
        // characters suffice. Brackets and backslashes would break the string, and a bare carriage
        // return would be read as a line feed.
        char code[4];
        size_t used = 0;
        for (const uint8_t b : {uint8_t(g.Id >> 8), uint8_t(g.Id)}) {
            if (b == '(' || b == ')' || b == '\\' || b == '\r') code[used++] = '\\';
            code[used++] = b == '\r' ? 'r' : char(b);
        }
        c.append(code, used);
        ex += GlyphWidth(Font, g.Id) / 1000.0 * M[0];
        // Notes the glyph for the subset the first time it appears, with the character shown by it
        // then; later characters for the same glyph do not replace it.
        if (g.Id < f.Seen.size() && !f.Seen[g.Id]) {
            f.Seen[g.Id] = 1;
            f.Use.Glyphs[g.Id] = g.Char ? std::u32string(1, g.Char) : std::u32string();
        }
    }
    c += ")] TJ\n";
}

// ---- Images ----------------------------------------------------------------------------------

uint64_t PdfPictureHash(const uint8_t* Pixels, int32_t Stride, int32_t Width, int32_t Height) {
    const size_t rowBytes = size_t(Width) * 4;
    // Rows without padding are hashed in one go. Otherwise row by row, which leaves out the
    // padding, whose content is no part of the picture.
    if (size_t(Stride) == rowBytes)
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(Pixels), rowBytes * size_t(Height)));
    uint64_t hash = 0;
    for (int32_t y = 0; y < Height; ++y)
        hash = hash * 1099511628211ull ^
               std::hash<std::string_view>()(std::string_view(
                   reinterpret_cast<const char*>(Pixels + size_t(y) * size_t(Stride)), rowBytes));
    return hash;
}

// The colours (not premultiplied; a see-through pixel white) and the alpha of a picture.
TPdfDocument::TImagePlanes TPdfDocument::SplitPlanes(const uint8_t* Pixels, int32_t Stride,
                                                     int32_t Width, int32_t Height) {
    TImagePlanes planes;
    planes.Rgb.assign(size_t(Width) * size_t(Height) * 3, '\0');
    planes.Alpha.assign(size_t(Width) * size_t(Height), '\0');
    size_t at = 0;
    for (int32_t y = 0; y < Height; ++y) {
        const uint32_t* p = reinterpret_cast<const uint32_t*>(Pixels + size_t(y) * size_t(Stride));
        for (int32_t x = 0; x < Width; ++x, ++at) {
            const uint32_t px = p[x];
            const uint32_t a = px >> 24;
            uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            // The colours come multiplied by alpha and are divided back with rounding: alpha 128
            // and red 64 give (64 * 255 + 64) / 128 = 128. The limit of 255 catches a colour
            // larger than its alpha, and alpha 0 is handled apart to avoid a division by zero.
            if (a != 255) {
                planes.Opaque = false;
                if (a == 0)
                    r = g = b = 255;
                else {
                    r = std::min(255u, (r * 255 + a / 2) / a);
                    g = std::min(255u, (g * 255 + a / 2) / a);
                    b = std::min(255u, (b * 255 + a / 2) / a);
                }
            }
            planes.Rgb[at * 3] = char(r);
            planes.Rgb[at * 3 + 1] = char(g);
            planes.Rgb[at * 3 + 2] = char(b);
            planes.Alpha[at] = char(a);
        }
    }
    return planes;
}

// Inflates a stream already in the file and compares it with Data piece by piece, so a large
// picture is not held in memory a second time. Whatever goes wrong gives false, and the caller
// then treats the picture as a new one.
bool TPdfDocument::StoredStreamEquals(const TStoredStream& Stream, std::string_view Data) {
    constexpr size_t kChunk = size_t(1) << 16;
    // Bytes still in the stdio buffer would be missing from the read below, so they are flushed
    // first.
    if (!FFile || FFailed || std::fflush(FFile) != 0) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    // Room for one byte past Data shows a stream that inflates to more.
    std::string in(std::min(kChunk, Stream.Size + 1), '\0'),
        out(std::min(kChunk, Data.size() + 1), '\0');
    int64_t at = Stream.At;
    size_t left = Stream.Size, compared = 0;
    bool same = true;
    int ret = Z_OK;
    while (same && ret != Z_STREAM_END) {
        if (z.avail_in == 0 && left > 0) {
            // pread takes its own offset and leaves the file's position alone, so writing goes on
            // at the end as before.
            const ssize_t n = pread(fileno(FFile), in.data(), std::min(in.size(), left), at);
            if (n <= 0) break;
            at += n;
            left -= size_t(n);
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(n);
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        ret = inflate(&z, Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END) break; // damaged, or cut short
        const size_t got = out.size() - z.avail_out;
        // The length is checked first, so that memcmp does not read past the end of Data.
        same = got <= Data.size() - compared &&
               std::memcmp(out.data(), Data.data() + compared, got) == 0;
        compared += got;
    }
    inflateEnd(&z);
    // Equal so far is not enough: the stream must have ended, and at exactly the length of Data.
    return same && ret == Z_STREAM_END && compared == Data.size();
}

bool TPdfDocument::StoredImageEquals(const TImage& Image, const TImagePlanes& Planes) {
    // A picture without a mask keeps a size of 0, which no compressed stream has. When one picture
    // is opaque and the other is not, the file need not be read.
    if (Planes.Opaque != (Image.Alpha.Size == 0)) return false;
    return StoredStreamEquals(Image.Rgb, Planes.Rgb) &&
           (Planes.Opaque || StoredStreamEquals(Image.Alpha, Planes.Alpha));
}

const std::string* TPdfDocument::KeptPixels(int32_t Index) {
    const auto at = FKeptOf.find(Index);
    if (at == FKeptOf.end()) return nullptr;
    // Moves the entry to the front, as the one used last; KeepPixels drops from the back. Splicing
    // leaves the iterators in FKeptOf valid.
    FKept.splice(FKept.begin(), FKept, at->second);
    return &at->second->Pixels;
}

void TPdfDocument::KeepPixels(int32_t Index, const uint8_t* Pixels, int32_t Stride, int32_t Width,
                              int32_t Height) {
    constexpr size_t kEntryBytes = 64; // what keeping one more picture costs besides its pixels
    // A picture of 10 by 10 pixels counts as 400 + 64 = 464 bytes. The same sum is taken off when
    // it is dropped, so the total stays exact.
    const size_t rowBytes = size_t(Width) * 4, bytes = rowBytes * size_t(Height) + kEntryBytes;
    // A picture larger than the whole limit is not kept. For the rest the loop below ends before
    // it reaches the new entry, which is at the front.
    if (bytes > FKeptLimit || FKeptOf.count(Index)) return;
    std::string packed;
    packed.reserve(bytes - kEntryBytes);
    for (int32_t y = 0; y < Height; ++y)
        packed.append(reinterpret_cast<const char*>(Pixels + size_t(y) * size_t(Stride)), rowBytes);
    FKept.push_front({Index, std::move(packed)});
    FKeptOf[Index] = FKept.begin();
    FKeptBytes += bytes;
    while (FKeptBytes > FKeptLimit) {
        FKeptBytes -= FKept.back().Pixels.size() + kEntryBytes;
        FKeptOf.erase(FKept.back().Index);
        FKept.pop_back();
    }
}

namespace {

// True when the rows of Pixels are Packed's.
bool SamePixels(std::string_view Packed, const uint8_t* Pixels, int32_t Stride, int32_t Width,
                int32_t Height) {
    const size_t rowBytes = size_t(Width) * 4;
    if (Packed.size() != rowBytes * size_t(Height)) return false;
    for (int32_t y = 0; y < Height; ++y)
        if (std::memcmp(Packed.data() + size_t(y) * rowBytes, Pixels + size_t(y) * size_t(Stride),
                        rowBytes) != 0)
            return false;
    return true;
}

} // namespace

// A picture whose hash matches one written is that one when its pixels are the ones kept, or,
// for a picture no longer kept, when its colours and alpha are the ones the file holds. Pixels
// that differ from the kept ones yet print the same are written again (harmless).
int32_t TPdfDocument::ImageObject(const uint8_t* Pixels, int32_t Stride, int32_t Width,
                                  int32_t Height) {
    const TImageKey key{FHash(Pixels, Stride, Width, Height), Width, Height};
    std::optional<TImagePlanes> split;
    // The planes are needed for comparing with the file and for writing, but not when the kept
    // pixels match, so they are split on first use and then reused.
    const auto planes = [&]() -> const TImagePlanes& {
        if (!split) split = SplitPlanes(Pixels, Stride, Width, Height);
        return *split;
    };
    // Different pictures can share a hash, so entries with the same key are compared in turn.
    const auto [first, last] = FImages.equal_range(key);
    for (auto it = first; it != last; ++it) {
        const int32_t candidate = it->second;
        if (const std::string* kept = KeptPixels(candidate)) {
            if (SamePixels(*kept, Pixels, Stride, Width, Height)) return candidate;
        } else if (StoredImageEquals(FImageList[size_t(candidate)], planes())) {
            KeepPixels(candidate, Pixels, Stride, Width, Height);
            return candidate;
        }
    }

    std::string size = "/Width ";
    AppendInt(size, Width);
    size += " /Height ";
    AppendInt(size, Height);
    size += " /BitsPerComponent 8";
    std::string dict = "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceRGB";
    TImage image;
    if (!planes().Opaque) {
        // The mask is written before the picture that refers to it. Its place in the file is
        // copied at once, because writing the colours overwrites FLastStream.
        const int32_t mask = NewObject();
        WriteStream(mask, "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceGray",
                    planes().Alpha);
        image.Alpha = FLastStream;
        dict += " /SMask ";
        AppendRef(dict, mask);
    }
    image.Object = NewObject();
    WriteStream(image.Object, dict, planes().Rgb);
    image.Rgb = FLastStream;
    const int32_t index = int32_t(FImageList.size());
    FImageList.push_back(image);
    FImages.emplace(key, index);
    KeepPixels(index, Pixels, Stride, Width, Height);
    return index;
}

void TPdfDocument::DrawImage(const uint8_t* Pixels, int32_t Stride, int32_t Width, int32_t Height,
                             double X, double Y, double W, double H) {
    // Written as !(W > 0), the tests also turn away sizes that are not a number.
    if (!Pixels || Width <= 0 || Height <= 0 || !(W > 0) || !(H > 0)) return;
    // A new picture goes into the file here, in the middle of the page, which is possible because
    // the page's content is collected in memory until EndPage.
    const int32_t index = ImageObject(Pixels, Stride, Width, Height);
    if (std::find(FPageImages.begin(), FPageImages.end(), index) == FPageImages.end())
        FPageImages.push_back(index);
    EndText();
    std::string& c = FContent;
    c += "q\n";
    // A picture fills the unit square with its top at y = 1. This matrix puts that edge at Y and
    // the bottom at Y + H; the negative height makes up for the page's own flip, without which the
    // picture would stand on its head.
    for (double v : {W, 0.0, 0.0, -H, X, Y + H}) {
        AppendPdfNumber(c, v);
        c += ' ';
    }
    c += "cm\n/I";
    AppendInt(c, index);
    c += " Do\nQ\n";
}

} // namespace mv::platform
