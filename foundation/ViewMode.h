// The two ways a document is shown: pages as printed, or the text alone in one long column.
// TDoc::ViewMode holds one; the option "ViewMode" is the mode of new documents.
#pragma once

#include <cstdint>

namespace mv {

enum TViewMode : uint8_t { vmPrintLayout = 0, vmDraft = 1 };

} // namespace mv
