// The plain-text writer: the text of a range without formatting, as 8-bit text in the
// stored code pages of the characters or as UTF-16 (little-endian, no byte-order mark).
#pragma once

#include <cstdint>

namespace mv {

class TSaveState;

// Writes State.Options.Range; 0 success, 2 failure (any exception, a cancelled write
// included; what was written stays).
uint8_t WriteTextDocument(TSaveState& State, bool Wide);
// The characters FromChar up to ToChar (exclusive) of paragraph Par. RangeEnd is the end the
// range was cut to (a paragraph written to there counts as written to its end).
void WriteTextParagraph(TSaveState& State, int32_t Par, int32_t FromChar, int32_t ToChar, bool Wide,
                        int32_t RangeEnd = -1);

} // namespace mv
