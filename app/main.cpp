/*
 * Tunes the heap, then returns RunProgram's result as exit status.
 */
#include "app/Program.h"
#include "platform/base/Heap.h"

int main(int argc, char** argv) {
    // Done first so that RunProgram's allocations come under these settings.
    mv::platform::TuneHeap();
    return mv::RunProgram(argc, argv);
}
