/*
 * Turns a tree of menu entries into a flat byte string and back, both by recursion over the
 * levels. Encoding writes each entry followed by its children; decoding walks the bytes with one
 * reader whose position is shared by the nested calls, so a parent level resumes right after its
 * submenu's end byte. A failure at any depth passes up and leaves the caller's list empty.
 */
#include "foundation/MenuBytes.h"

#include <algorithm>

namespace mv {

namespace {

class TMenuReader {
public:
    explicit TMenuReader(std::span<const uint8_t> Bytes) : FBytes(Bytes) {}

    // Reads one level. A nested level must end with its 0xFF; the top level may also end
    // at the end of the bytes.
    bool ReadLevel(std::vector<TMenuEntry>& Level, int Depth) {
        if (Depth > MenuMaxDepth) return false;
        while (FPos < FBytes.size()) {
            uint8_t b = FBytes[FPos++];
            if (b == MenuLevelEnd) return true;
            if (b == MenuSubmenuMarker) {
                if (Level.empty()) return false;
                if (!ReadLevel(Level.back().Children, Depth + 1)) return false;
                continue;
            }
            size_t len = b;
            // FPos never passes the size, so the subtraction cannot wrap; the 4 are the command
            // bytes. For 02 'O' 'K' 05 00 00 00, len is 2 and six bytes must remain, giving "OK"
            // with command 5.
            if (FBytes.size() - FPos < len + 4) return false;
            TMenuEntry e;
            e.Caption.assign(reinterpret_cast<const char*>(FBytes.data() + FPos), len);
            FPos += len;
            uint32_t cmd = uint32_t(FBytes[FPos]) | uint32_t(FBytes[FPos + 1]) << 8 |
                           uint32_t(FBytes[FPos + 2]) << 16 | uint32_t(FBytes[FPos + 3]) << 24;
            FPos += 4;
            e.Command = int32_t(cmd);
            Level.push_back(std::move(e));
        }
        return Depth == 0;
    }

private:
    std::span<const uint8_t> FBytes;
    size_t FPos = 0;
};

void EncodeLevel(const std::vector<TMenuEntry>& Level, std::vector<uint8_t>& Out) {
    for (const TMenuEntry& e : Level) {
        // The cut keeps the length byte at 253 or less, clear of the 0xFE and 0xFF markers.
        size_t len = std::min(e.Caption.size(), MenuMaxCaption);
        Out.push_back(uint8_t(len));
        Out.insert(Out.end(), e.Caption.begin(), e.Caption.begin() + len);
        uint32_t cmd = uint32_t(e.Command);
        for (int i = 0; i < 4; ++i)
            Out.push_back(uint8_t(cmd >> (8 * i)));
        if (!e.Children.empty()) {
            Out.push_back(MenuSubmenuMarker);
            EncodeLevel(e.Children, Out);
        }
    }
    Out.push_back(MenuLevelEnd);
}

} // namespace

bool DecodeMenuBytes(std::span<const uint8_t> Bytes, std::vector<TMenuEntry>& Entries) {
    Entries.clear();
    TMenuReader reader(Bytes);
    if (reader.ReadLevel(Entries, 0)) return true;
    Entries.clear();
    return false;
}

std::vector<uint8_t> EncodeMenuBytes(const std::vector<TMenuEntry>& Entries) {
    std::vector<uint8_t> out;
    EncodeLevel(Entries, out);
    return out;
}

} // namespace mv
