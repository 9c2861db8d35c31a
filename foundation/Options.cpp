#include "foundation/Options.h"

namespace mv {
TOptions Options;
}  // namespace mv
