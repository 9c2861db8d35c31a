// The reader of each document format code: the one table through which the load reaches the
// readers.
#pragma once

#include <cstdint>

#include "files/LoadState.h"

namespace mv {

// The reader of a format code (codes above 6 read as plain text); null when the format has
// no reader in this build, which the load reports as an error.
TDocReader DocReaderFor(int32_t Format);
// Tests read every format through TFilesHooks::DocReader (files/Hooks.h).

} // namespace mv
