// Every benchmark runs with the heap settings the programs make at start.
#include "platform/base/Heap.h"

namespace {

const bool HeapTuned = [] {
    mv::platform::TuneHeap();
    return true;
}();

} // namespace
