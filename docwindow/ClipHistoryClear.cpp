#include "docwindow/Clipboard.h"

namespace mv {

void TClipboardManager::ClearHistory() {
    // The item being pasted from is one of the history's: it goes with them.
    FCurrentItem = nullptr;
    FHistory.clear();
}

} // namespace mv
