// The version of this build: the "new commands" notice and the last-run version compare it, and
// the files the program writes name it, so that a reader knows which of its versions wrote them.
#pragma once

namespace mv {

constexpr const char* ProgramVersionText = "1.6.5.2";

} // namespace mv
