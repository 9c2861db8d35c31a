// The program's persistent options (being filled in).
#pragma once

#include <cstdint>

namespace mv {

struct TGeneralOptions {
    int32_t DocsToKeep = 10;
};
struct TOptions {
    TGeneralOptions General;
};
extern TOptions Options;

}  // namespace mv
