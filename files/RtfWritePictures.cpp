// Pictures and OLE objects in written RTF: "\pict" and "\object" groups.
//
// Which bytes a picture is written with: files meant only for this program (compact pictures)
// carry the picture's own PNG or JPEG; ordinary RTF carries a Windows metafile that every
// reader can show. A picture that cannot be turned into the form the write asks for (the
// conversions need the picture code) is written in the form it has, with the blip word that
// matches its bytes, so that no picture is ever written without data while it has some.
#include <cstdint>

#include "document/DocObjects.h"
#include "files/PictureConversion.h"
#include "files/RtfWriter.h"
#include "foundation/SystemRoutines.h"

namespace mv {

namespace {

// The bytes a picture is written with and the blip word that names their kind.
struct TPictureForm {
    int32_t Word = rwNone;
    int32_t Param = -1; // the word's number ("\wmetafile8"), -1 for none
    const uint8_t* Data = nullptr;
    int32_t Size = 0;
};

TPictureForm FormOf(int32_t Word, const uint8_t* Data, int32_t Size, int32_t Param = -1) {
    return TPictureForm{Word, Param, Data, Size};
}

TPictureForm FormOf(int32_t Word, const std::vector<uint8_t>& Bytes) {
    return FormOf(Word, Bytes.data(), int32_t(Bytes.size()));
}

// A metafile image's own bytes: its Windows metafile with the mapping mode it was read with, or
// its enhanced metafile; compressed bytes are unpacked into the writer's metafile buffer.
bool OwnMetafileForm(TRtfWriter& W, const TDocObjectImage& Image, TPictureForm& Form) {
    const uint8_t* Data = nullptr;
    int32_t Size = 0;
    if (!UnpackedMetafileBytes(Image, W.MetafileBits, Data, Size)) return false;
    Form = Image.IsWinMetafile ? FormOf(rwWmetafile, Data, Size, Image.MetafileMapMode)
                               : FormOf(rwEmfblip, Data, Size);
    return true;
}

// The picture in the form the image holds it: a JPEG as JPEG, a metafile as its own metafile,
// a bitmap as its PNG. False when the image holds no bytes at all.
bool OriginalForm(TRtfWriter& W, const TDocObjectImage& Image, TPictureForm& Form) {
    if (!Image.JpegData.empty()) {
        Form = FormOf(rwJpegblip, Image.JpegData);
        return true;
    }
    if (Image.Kind == 0) return OwnMetafileForm(W, Image, Form);
    if (!Image.Packed.empty()) {
        Form = FormOf(rwPngblip, Image.Packed);
        return true;
    }
    if (!Image.PngCopy.empty()) {
        Form = FormOf(rwPngblip, Image.PngCopy);
        return true;
    }
    return false;
}

bool Converted(TRtfWriter& W, TDocObject& Object, TPictureConversion To, int32_t Word,
               int32_t Param, TPictureForm& Form) {
    const int32_t N = ConvertPicture(Object, To, W.MetafileBits);
    if (N <= 0) return false;
    Form = FormOf(Word, W.MetafileBits.Data, N, Param);
    return true;
}

// Compact pictures: a JPEG as JPEG, a bitmap as its PNG, a metafile as a PNG rendering of it.
TPictureForm CompactForm(TRtfWriter& W, TDocObject& Object, const TDocObjectImage& Image) {
    TPictureForm Form{rwPngblip};
    if (!Image.JpegData.empty()) return FormOf(rwJpegblip, Image.JpegData);
    if (Image.Kind == 0) {
        if (!Image.PngCopy.empty()) return FormOf(rwPngblip, Image.PngCopy);
    } else if (!Image.Packed.empty()) {
        return FormOf(rwPngblip, Image.Packed);
    }
    // A metafile drawn into a PNG, or a bitmap that has no PNG yet encoded as one.
    if (Converted(W, Object, TPictureConversion::PngCopy, rwPngblip, -1, Form)) return Form;
    OriginalForm(W, Image, Form);
    return Form;
}

// Ordinary RTF: a Windows metafile, the picture's own when it was read as one, else made from
// its enhanced metafile or bitmap.
TPictureForm MetafileForm(TRtfWriter& W, TDocObject& Object, const TDocObjectImage& Image) {
    TPictureForm Form{rwWmetafile, 8};
    if (Image.Kind == 0 && Image.IsWinMetafile && OwnMetafileForm(W, Image, Form)) return Form;
    if (Converted(W, Object, TPictureConversion::WinMetafileBits, rwWmetafile, 8, Form))
        return Form;
    OriginalForm(W, Image, Form);
    return Form;
}

void WriteShapeLockOff(TRtfWriter& W) {
    W.WriteRaw("{\\*");
    W.WriteWord(rwPicprop);
    W.WriteRaw('{');
    W.WriteWord(rwSp);
    W.WriteRaw('{');
    W.WriteWord(rwSn);
    W.WriteRaw(" fLockAspectRatio}{");
    W.WriteWord(rwSv);
    W.WriteRaw(" 0}}");
    W.CloseGroup();
}

} // namespace

void WritePicture(TRtfWriter& Writer, TDocObject& Object) {
    TSaveState& State = Writer.State;
    TPictureForm Form{Writer.CompactPictures ? rwPngblip : rwWmetafile,
                      Writer.CompactPictures ? -1 : 8};
    bool JpegDataGroup = false;
    if (const TDocObjectImage* Image = Object.Image.get()) {
        if (Writer.CompactPictures) {
            Form = CompactForm(Writer, Object, *Image);
        } else {
            Form = MetafileForm(Writer, Object, *Image);
            // A paste within the program keeps the JPEG beside the metafile made from it; a
            // JPEG written as itself needs no second copy.
            JpegDataGroup =
                Writer.ToMemory() && !Image->JpegData.empty() && Form.Word != rwJpegblip;
        }
    }

    Writer.WriteRaw('{');
    Writer.WriteWord(rwPict);
    if (Object.LockAspect == 0) WriteShapeLockOff(Writer);
    if (Form.Param >= 0)
        Writer.WriteWordNum(Form.Word, Form.Param);
    else
        Writer.WriteWord(Form.Word);
    Writer.WriteWordNum(rwPicw, MulDiv(Object.Width, 2540, 1440));
    Writer.WriteWordNum(rwPich, MulDiv(Object.Height, 2540, 1440));
    Writer.WriteWordNum(rwPicwgoal, Object.Width);
    Writer.WriteWordNum(rwPichgoal, Object.Height);
    if (Object.ScaleX != 100) Writer.WriteWordNum(rwPicscalex, Object.ScaleX);
    if (Object.ScaleY != 100) Writer.WriteWordNum(rwPicscaley, Object.ScaleY);
    Writer.WriteRaw(' ');
    // Words that fill the file buffer exactly are written out now, so that the picture data
    // begins in an empty buffer.
    if (!Writer.ToMemory() && State.BufferFill >= SaveOutputBuffer().Size) State.FlushOutput();
    if (JpegDataGroup) {
        const std::vector<uint8_t>& Jpeg = Object.Image->JpegData;
        Writer.WriteRaw("{\\*");
        Writer.WriteWord(rwJpegdata);
        Writer.WriteRaw(' ');
        State.OutputHex(Jpeg.data(), int32_t(Jpeg.size()));
        Writer.CloseGroup();
    }
    State.OutputHex(Form.Data, Form.Size);
    Writer.CloseGroup();
}

void WriteOleObject(TRtfWriter& Writer, TDocObject& Object) {
    const TDocOLEObject* Ole = dynamic_cast<const TDocOLEObject*>(&Object);
    if (!Ole) {
        WritePicture(Writer, Object);
        return;
    }
    Writer.WriteRaw('{');
    Writer.WriteWord(rwObject);
    switch (Ole->ObjectKind) {
    case 2:
        Writer.WriteWord(rwObjlink);
        break;
    case 3:
        Writer.WriteWord(rwObjautlink);
        break;
    case 4:
        Writer.WriteWord(rwObjhtml);
        break;
    case 5:
        Writer.WriteWord(rwObjocx);
        break;
    default:
        Writer.WriteWord(rwObjemb);
        break;
    }
    Writer.WriteOptionalDestination(rwObjclass, Ole->ClassName);
    Writer.WriteOptionalDestination(rwObjname, Ole->ObjectName);
    Writer.WriteRaw("{\\*");
    Writer.WriteWord(rwObjdata);
    Writer.WriteRaw(' ');
    Writer.State.OutputHex(Ole->NativeData.data(), int32_t(Ole->NativeData.size()));
    Writer.WriteRaw("}{");
    Writer.WriteWord(rwResult);
    WritePicture(Writer, Object);
    Writer.WriteRaw('}');
    Writer.CloseGroup();
}

} // namespace mv
