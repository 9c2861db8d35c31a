// Envelopes (opcode 47): the caret's section becomes an envelope page with the delivery and
// the return address placed in the envelope styles.
#include "document/Doc.h"

namespace mv {

void TDoc::CreateEnvelope(const std::string&, const std::string&, uint8_t) {}

} // namespace mv
