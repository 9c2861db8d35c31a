// Byte lists written as numbers, for the Word structure tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mv::word::test {

inline std::vector<uint8_t> Bytes(std::initializer_list<int> L) {
    std::vector<uint8_t> Out;
    for (int V : L)
        Out.push_back(uint8_t(V));
    return Out;
}

} // namespace mv::word::test
