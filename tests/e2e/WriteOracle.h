// Where the program may write: the journeys start in a fresh empty working folder with a
// read-only copy of the program's data folder ($MERVOLIN_DATA_DIR), as an installed program
// starts from wherever the user is. After every step the folder must still be empty and the
// data unchanged: what the program keeps for a user lies in the user's folders.
#pragma once

#include <string>

namespace mv::journey {

// Makes the working folder and the data copy under the scratch root and points the process
// at them; call before the program starts.
void PrepareWriteOracle();
// What was written where it must not be: files in the working folder, data files added,
// removed or changed (empty when none).
std::string WriteOracleFaults();

} // namespace mv::journey
