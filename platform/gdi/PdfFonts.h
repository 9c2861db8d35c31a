// Fonts embedded in the PDF documents printing writes. Text is shown with composite fonts
// (Type0, Identity-H encoding): each shown code is a glyph id of the face as two bytes, so one
// font object serves a face at every size. The embedded program holds only the glyphs the
// document used; a ToUnicode map gives each glyph its characters for copying and searching.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct FT_FaceRec_;

namespace mv::platform {

// Where the font embedder writes its objects: the document writer hands out object numbers
// and writes each object whole.
class TPdfObjectWriter {
public:
    virtual ~TPdfObjectWriter() = default;
    // A new object number, to be written later with one of the calls below.
    virtual int32_t NewObject() = 0;
    // Writes "N 0 obj\n" Body "\nendobj\n".
    virtual void WriteObject(int32_t Number, std::string_view Body) = 0;
    // Writes a stream object. DictEntries are the dictionary's entries without "<<", ">>",
    // /Length and /Filter; the writer compresses Data when Compress is set and adds both.
    virtual void WriteStream(int32_t Number, std::string_view DictEntries, std::string_view Data,
                             bool Compress = true) = 0;
};

// The glyphs of one face that a document showed, each with the characters it stands for.
struct TPdfFontUse {
    FT_FaceRec_* Face = nullptr;
    std::map<uint32_t, std::u32string> Glyphs;  // glyph id -> characters
};

// True when the face's glyph programs can be embedded (an sfnt font with TrueType or CFF
// outlines that allows embedding); text in other faces is drawn as outlines.
bool PdfCanEmbed(FT_FaceRec_* Face);

// A glyph's advance width in thousandths of the em, as the embedded font's width array
// states it; the content streams place glyphs against these widths.
int32_t PdfGlyphWidth(FT_FaceRec_* Face, uint32_t Glyph);

// Writes object FontObject, the composite font of the face, and the objects it needs: the
// descendant font with its widths, the font descriptor, the embedded subset (named with the
// six capital letters of Tag and "+") and the ToUnicode map. False (nothing written) when the
// face cannot be embedded.
bool WritePdfFont(TPdfObjectWriter& Out, int32_t FontObject, const TPdfFontUse& Use,
                  std::string_view Tag);

}  // namespace mv::platform
