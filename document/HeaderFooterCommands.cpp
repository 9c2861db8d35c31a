#include "document/CommandMethods.h"
#include "document/Doc.h"

namespace mv {

void RegisterHeaderFooterMethods(TOpMethodTable& /*Table*/) {}

void PageNumbersFollowUp(TDoc& /*Doc*/, TOpCall& /*Call*/) {}

} // namespace mv
