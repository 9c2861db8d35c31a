// Helpers shared by the fuzz targets: a private scratch folder for readers that take a file
// name, text fields cut from an input, and checks that stop the run with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace mv::fuzz {

// A scratch folder of this process, made on first use and removed at exit.
const std::string& ScratchFolder();

// Writes Bytes to a file of that name in the scratch folder and returns its path.
std::string WriteScratchFile(const std::string& Name, std::string_view Bytes);

// The input as text.
inline std::string_view AsText(const uint8_t* Data, size_t Size) {
    return {reinterpret_cast<const char*>(Data), Size};
}

// The input cut at line feeds into at most MaxFields fields (the last one keeps the rest,
// line feeds included); missing fields are empty.
std::vector<std::string> SplitFields(std::string_view Text, size_t MaxFields);

// A decimal number (with an optional sign) at the start of Text, clamped to the int64 range;
// Default when Text does not start with one.
int64_t ParseNumber(std::string_view Text, int64_t Default);

// The input's first bytes as a little-endian number (0 when there are none).
uint64_t LeadingBytes(std::string_view Text, size_t Count);

// Reports a broken expectation of a target and aborts, so that the fuzzer keeps the input.
[[noreturn]] void Fail(const char* Target, const std::string& What);

} // namespace mv::fuzz

#define MV_FUZZ_CHECK(Cond, What)                                                                  \
    do {                                                                                           \
        if (!(Cond)) ::mv::fuzz::Fail(__FILE__, std::string(#Cond) + ": " + (What));               \
    } while (0)
