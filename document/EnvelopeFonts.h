// The address fonts of envelopes: a small document whose styles "Envelope Address" and
// "Envelope Return" give the fonts of the delivery and the return address.
#pragma once

#include <cstdint>
#include <memory>

namespace mv {

class TDoc;

// Built-in style identifiers of the two envelope styles.
constexpr int32_t EnvelopeAddressStyle = 36;
constexpr int32_t EnvelopeReturnStyle = 37;

// The windowless document of the setting "AddrFont"; when the setting is empty, unreadable or
// lacks one of the two styles, the built-in template (then stored in the setting). Null when
// neither loads (no document loader installed).
std::unique_ptr<TDoc> LoadEnvelopeFontDocument();

} // namespace mv
