#include "document/CommandMethods.h"
#include "document/Doc.h"

namespace mv {

void RegisterTocMethods(TOpMethodTable& /*Table*/) {}

void TocFollowUp(TDoc& /*Doc*/, TOpCall& /*Call*/) {}
void AfterRemoveToc(TDoc& /*Doc*/, TOpCall& /*Call*/) {}

} // namespace mv
