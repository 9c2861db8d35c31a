// Pictures and OLE objects in written RTF: "\pict" and "\object" groups.
#include "document/DocObjects.h"
#include "files/RtfWriter.h"

namespace mv {

void WritePicture(TRtfWriter& Writer, TDocObject& Object) {
    (void)Writer;
    (void)Object;
}

void WriteOleObject(TRtfWriter& Writer, TDocObject& Object) {
    (void)Writer;
    (void)Object;
}

} // namespace mv
