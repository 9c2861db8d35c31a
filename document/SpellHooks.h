// Document-side hooks of the background spellcheck: restarting it after edits, repainting
// the marks, and tracking the word being typed so that it is not marked while the caret is in
// it. The TDoc methods are declared in Doc.h; this header adds the free helper.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

namespace mv {

class TDoc;

// Word in the capitalisation of the dictionary of Language; Word itself without such a
// spellchecker; empty for an empty Word.
void GetDictionaryCase(TDoc* Doc, const WideString& Word, uint32_t Language, WideString& Result);

}  // namespace mv
