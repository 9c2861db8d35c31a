// The process heap's settings, made once when a program starts.
#pragma once

namespace mv::platform {

// Keeps freed memory at the top of the heap up to a generous threshold and grows the heap in
// large steps, instead of returning memory to the system after every large free and asking
// for it again moments later: printing, loading and the settings file free and regrow
// megabytes in a loop, and the trimming that follows each free was a third of their time.
// Safe to call more than once.
void TuneHeap();

} // namespace mv::platform
