// Opcode 14: the Didido Vori's content pasted at the selection. The bank belongs to the
// clipboard manager above the document, so the method reaches it through the shell.
#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Services.h"

namespace mv {

namespace {

bool OpPasteDididoVori(TDoc& D, TOpCall&) {
    TFlagScope Paste(D, dfPasteRunning);
    ClipboardExchange().PasteDididoVori(D);
    return true;
}

} // namespace

void RegisterDididoVoriMethods(TOpMethodTable& Table) {
    Table[opPasteDididoVori] = &OpPasteDididoVori;
}

} // namespace mv
