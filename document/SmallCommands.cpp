#include "document/CommandMethods.h"
#include "document/Doc.h"

namespace mv {

void RegisterSmallCommandMethods(TOpMethodTable& /*Table*/) {}

} // namespace mv
