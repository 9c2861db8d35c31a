// The word-completion popup at the caret.
#include "docwindow/DocForm.h"

namespace mv {

void TDocForm::AcceptCompletion() {}

} // namespace mv
