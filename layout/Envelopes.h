// Envelope pages at the end of a document, for printing and the envelope dialog.
#pragma once

#include <cstdint>

namespace mv {

class TDoc;

// The pages at the end of the document, counted back from the last and never the first,
// that show text in an envelope style ("Envelope Address" or "Envelope Return"); the count
// stops at the first page without such text. Uses the pages built so far.
int32_t CountEnvelopePages(TDoc& Doc);
// Whether the page (zero-based) shows text in an envelope style.
bool IsEnvelopePage(TDoc& Doc, int32_t Page);
// The pages of the envelopes selected in the document, zero-based: from the page of the
// selection's start to the page of its end (the caret's page without a selection). True when
// the caret lies in the main text and one of those pages shows an envelope. When nothing is
// selected and the caret's page shows none, but the document ends with envelope pages, the
// caret moves to the end of the main text and that page counts instead. Uses the pages built
// so far.
bool SelectedEnvelopePages(TDoc& Doc, int32_t& First, int32_t& Last);

} // namespace mv
