// The print host of the printing benchmarks: no questions (margins that do not fit are kept)
// and no progress display.
#pragma once

#include <cstdint>
#include <string>

#include "layout/Printing.h"

namespace mv::bench {

class TQuietPrintHost : public TPrintHost {
public:
    int32_t AskMarginFit(const std::string&, uint8_t) override { return 7; }
    void BeginProgress(int32_t, const std::string&) override {}
    void SetProgress(int32_t) override {}
    void EndProgress(bool) override {}
};

} // namespace mv::bench
