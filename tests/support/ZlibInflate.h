// Inflating a zlib stream in tests that look inside what the program compressed (PNG data,
// PDF content streams).
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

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

} // namespace mv::test
