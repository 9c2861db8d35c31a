// Envelope pages at the end of a document, for printing and the envelope dialog.
#pragma once

#include <cstdint>

namespace mv {

class TDoc;

// The pages at the end of the document, counted back from the last and never the first,
// that show text in an envelope style ("Envelope Address" or "Envelope Return"); the count
// stops at the first page without such text. Uses the pages built so far.
int32_t CountEnvelopePages(TDoc& Doc);

} // namespace mv
