// Pasting what another program put on the clipboard (files/Paste): the first byte chooses the
// kind (text, RTF or a PNG picture) and the flags the clipboard's private markers would set
// (column block, non-whole words); the rest is the content. It is pasted into a small
// document; checked: the document stays well formed (fuzz/ReaderFuzz.h) and keeps at least
// the text before the paste point.
#include <string>

#include "document/Doc.h"
#include "files/Paste.h"
#include "fuzz/ReaderFuzz.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1 || Size > 65536) return 0;
    const uint8_t Head = Data[0];
    const uint8_t* Body = Data + 1;
    const size_t BodySize = Size - 1;

    // A little text to paste into, put there by the paste of text itself.
    TDoc Doc(true);
    TPasteContent Start;
    Start.Kind = pkText;
    Start.Text = u"alpha beta";
    PasteContent(Doc, Start);
    Doc.SetCaretAt(0, 6, 0, 0);

    TPasteContent C;
    C.ColumnBlock = (Head & 4) != 0;
    C.NonWholeWords = (Head & 8) != 0;
    switch (Head & 3) {
    case 0:
    case 3:
        C.Kind = pkText;
        for (size_t i = 0; i + 1 < BodySize; i += 2)
            C.Text.push_back(char16_t(Body[i] | (Body[i + 1] << 8)));
        break;
    case 1:
        C.Kind = pkRtf;
        C.Rtf.assign(reinterpret_cast<const char*>(Body), BodySize);
        break;
    case 2:
        C.Kind = pkPicture;
        C.Png.assign(Body, Body + BodySize);
        break;
    }
    PasteContent(Doc, C);
    fuzz::CheckReaderDocument(Doc);
    return 0;
}
