// Plain text of pieces of a document (8-bit and UTF-16, with breaks as line ends or spaces,
// or special characters as find codes) and the document statistics behind the Word Count
// command and the count fields. The TDoc methods are declared in Doc.h.
#pragma once

#include <cstdint>

namespace mv {

// Twelve 32-bit counters, in this order.
struct TDocStatistics {
    int32_t Pages = 0;
    int32_t Words = 0;
    int32_t Sentences = 0;
    int32_t CharsWithoutSpaces = 0;
    int32_t CharsWithSpaces = 0;
    int32_t Paragraphs = 0;
    int32_t Lines = 0;
    int32_t Footnotes = 0;
    int32_t Endnotes = 0;
    int32_t Pictures = 0;
    int32_t FileSize = 0;   // bytes of the document's file
    int32_t FormatCode = 0; // the document's file format
};
static_assert(sizeof(TDocStatistics) == 48);

// The sound event played before the statistics box.
constexpr int32_t StatisticsSoundEvent = 2160;

}  // namespace mv
