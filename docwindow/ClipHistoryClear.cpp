#include "docwindow/Clipboard.h"

#include <algorithm>

namespace mv {

void TClipboardManager::ClearHistory() {
    // The item being pasted from is one of the history's: it goes with them.
    FCurrentItem = nullptr;
    FHistory.clear();
}

void TClipboardManager::SetHistorySize(int32_t Size) {
    HistorySize = std::max(Size, 0);
    while (int32_t(FHistory.size()) > HistorySize) {
        if (FHistory.back().get() == FCurrentItem) FCurrentItem = nullptr;
        FHistory.pop_back();
    }
}

} // namespace mv
