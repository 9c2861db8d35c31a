#include "document/CommandMethods.h"
#include "document/Doc.h"

namespace mv {

void RegisterPageCommandMethods(TOpMethodTable& /*Table*/) {}

} // namespace mv
