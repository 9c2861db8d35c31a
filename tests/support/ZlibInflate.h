// Inflating a zlib stream in tests that look inside what the program compressed (PNG data,
// PDF content streams).
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>
#include <vector>

namespace mv::test {

// Appends what In inflates to to Out; true when the stream ended properly.
inline bool InflateZlib(std::string_view In, std::string& Out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
    z.avail_in = uInt(In.size());
    char buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        Out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// The streams of a PDF file that inflate to their end, in the file's order.
inline std::vector<std::string> InflatedPdfStreams(const std::string& Pdf) {
    std::vector<std::string> out;
    for (size_t at = Pdf.find("stream\n"); at != std::string::npos;
         at = Pdf.find("stream\n", at + 1)) {
        if (at >= 3 && Pdf.compare(at - 3, 3, "end") == 0) continue;
        const size_t from = at + 7, to = Pdf.find("endstream", from);
        if (to == std::string::npos) break;
        std::string text;
        if (InflateZlib(std::string_view(Pdf).substr(from, to - from), text))
            out.push_back(std::move(text));
    }
    return out;
}

} // namespace mv::test
