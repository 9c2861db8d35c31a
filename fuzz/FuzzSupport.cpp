/*
 * Gives fuzz targets a per-process folder for files, turns raw input into fields and numbers, and
 * ends the run when a check fails. The parsing helpers keep no state and accept any bytes, falling
 * back to empty fields, a default or 0. The one shared state is the scratch folder, whose path
 * ends in a slash so that a file name can be appended directly.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace mv::fuzz {

namespace fs = std::filesystem;

namespace {

struct TScratch {
    std::string Path;
    TScratch() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        // The process id keeps fuzz jobs running side by side out of each other's files.
        Path = (base / ("mv-fuzz-" + std::to_string(getpid()))).string();
        fs::create_directories(Path, ec);
        Path += '/';
    }
    ~TScratch() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
};

} // namespace

const std::string& ScratchFolder() {
    static TScratch Scratch;
    return Scratch.Path;
}

std::string WriteScratchFile(const std::string& Name, std::string_view Bytes) {
    std::string path = ScratchFolder() + Name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), std::streamsize(Bytes.size()));
    return path;
}

std::vector<std::string> SplitFields(std::string_view Text, size_t MaxFields) {
    std::vector<std::string> fields;
    // Stops one field short of the limit, so the rest stays whole: "a\nb\nc" with MaxFields 2
    // gives "a" and "b\nc".
    while (fields.size() + 1 < MaxFields) {
        size_t lf = Text.find('\n');
        if (lf == std::string_view::npos) break;
        fields.emplace_back(Text.substr(0, lf));
        Text.remove_prefix(lf + 1);
    }
    fields.emplace_back(Text);
    // Pads with empty fields so callers can index up to MaxFields; a limit of 0 still gives one
    // field.
    fields.resize(std::max<size_t>(MaxFields, 1));
    return fields;
}

int64_t ParseNumber(std::string_view Text, int64_t Default) {
    size_t i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) negative = Text[i++] == '-';
    if (i >= Text.size() || Text[i] < '0' || Text[i] > '9') return Default;
    // Accumulates in the negative range so that INT64_MIN is reachable; clamps on overflow.
    int64_t value = 0;
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i) {
        const int digit = Text[i] - '0';
        // Tests before multiplying, as signed overflow is undefined. Once clamped, the value stays
        // below this bound, so further digits leave it at INT64_MIN.
        if (value < (INT64_MIN + digit) / 10) {
            value = INT64_MIN;
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == INT64_MIN ? INT64_MAX : -value;
}

uint64_t LeadingBytes(std::string_view Text, size_t Count) {
    uint64_t value = 0;
    // The cap of 8 keeps the shift below 64 bits; bytes 34 12 (hex) give 0x1234.
    for (size_t i = 0; i < std::min({Count, Text.size(), size_t(8)}); ++i)
        value |= uint64_t(uint8_t(Text[i])) << (8 * i);
    return value;
}

void Fail(const char* Target, const std::string& What) {
    std::fprintf(stderr, "\n%s: check failed: %s\n", Target, What.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace mv::fuzz
