// Starting forms of document operations that belong to the caret and selection code and to
// the field-result code. They give the core (construction, the after-edit update, undo and
// redo) something sound to call until those parts replace them: whoever writes the full
// operation removes its seed from this file.
#include <algorithm>

#include "document/Doc.h"

namespace mv {

// Keeps the caret inside the document.
void TDoc::SetCaret(int32_t /*Flags*/) {
    Caret.Par = std::clamp(Caret.Par, 0, std::max(0, ParCount() - 1));
    const int32_t Count = ParCount() > 0 ? Par(Caret.Par).CharCount() : 0;
    Caret.Char = std::clamp(Caret.Char, 0, std::max(0, Count - 1));
}

void TDoc::UpdateCurrentFormat() {}

void TDoc::UpdateFields(const TDocRange& /*Range*/, const TFieldTypeSet& /*Types*/) {}

}  // namespace mv
