#include "document/CommandMethods.h"
#include "document/Doc.h"

namespace mv {

void RegisterNoteMethods(TOpMethodTable& /*Table*/) {}

} // namespace mv
