// Starting forms of document operations that belong to the caret and selection code and to
// the field-result code. They give the core (construction, the after-edit update, undo and
// redo) something sound to call until those parts replace them: whoever writes the full
// operation removes its seed from this file.
#include <algorithm>

#include "document/Doc.h"

namespace mv {

void TDoc::UpdateFields(const TDocRange& /*Range*/, const TFieldTypeSet& /*Types*/) {}

}  // namespace mv
