#include "document/CommandMethods.h"
#include "document/Doc.h"

namespace mv {

void RegisterParagraphMethods(TOpMethodTable& /*Table*/) {}

} // namespace mv
