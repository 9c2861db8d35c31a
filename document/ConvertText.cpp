#include "document/CommandMethods.h"
#include "document/Doc.h"

namespace mv {

void RegisterConvertTextMethods(TOpMethodTable& /*Table*/) {}

} // namespace mv
