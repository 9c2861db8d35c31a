/*
 * Keeps the built-in resources in one process-wide map and reads and builds the sorted identifier
 * tables stored among them. The map is filled on first use from the embedded files; ".idt" and
 * ".lines" sources are compiled when first asked for, other files are handed out as they are. One
 * mutex covers lookup, first compile and registration. BuildIdTable writes the layout that the
 * lookup, listing and checking functions read through EntryCount and EntryText, so a change of
 * layout has to reach all of them.
 */
#include "foundation/Resources.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/base/Encoding.h"

namespace mv {

namespace {

// The built-in texts are written in UTF-8 and kept by the program in Windows-1252, the code
// page its fixed texts are made for.
constexpr uint32_t ResourceCodePage = 1252;

// The zero byte keeps the two parts apart: without it type "AB" with name "C" and type "A" with
// name "BC" would share a key. Only a to z are folded, so lookups ignore ASCII case whatever the
// locale.
std::string Key(std::string_view Name, std::string_view ResType) {
    std::string k;
    k.reserve(Name.size() + ResType.size() + 1);
    for (char c : ResType) k += char((c >= 'a' && c <= 'z') ? c - 32 : c);
    k += '\0';
    for (char c : Name) k += char((c >= 'a' && c <= 'z') ? c - 32 : c);
    return k;
}

std::string ToResourceText(std::string_view utf8) {
    return platform::WideToMultiByte(ResourceCodePage, platform::Utf8ToWide(utf8));
}

// The lines are views into the text. A final line break yields one more, empty line, and empty
// text yields a single empty line; both callers skip those.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A backslash before any other character is dropped and that character kept; a lone backslash at
// the end stays.
std::string Unescape(std::string_view s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            r += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            r += s[i];
        }
    }
    return r;
}

// ".idt": one entry a line, "<identifier><tab><text>"; blank lines and lines starting with
// "#" are ignored; "\r", "\n", "\t" and "\\" are escapes in the text.
std::vector<uint8_t> CompileIdTable(std::string_view src) {
    std::vector<TIdTableEntry> entries;
    for (std::string_view line : SplitLines(src)) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        std::string idText(line.substr(0, tab));
        char* end = nullptr;
        long long id = std::strtoll(idText.c_str(), &end, 10);
        // The empty check is needed because strtoll reads "" as 0 with nothing left over. Numbers
        // too big for long long are clamped to its limits, so the range test drops them too.
        if (idText.empty() || *end != '\0' || id < INT32_MIN || id > INT32_MAX) continue;
        std::string text =
            tab == std::string_view::npos ? std::string() : Unescape(line.substr(tab + 1));
        entries.push_back({int32_t(id), ToResourceText(text)});
    }
    // When an identifier occurs twice, the earlier line wins, because BuildIdTable sorts stably
    // and keeps the first.
    return BuildIdTable(std::move(entries));
}

// ".lines": one record a line, joined by carriage returns; blank lines are left out.
std::vector<uint8_t> CompileLines(std::string_view src) {
    std::string out;
    for (std::string_view line : SplitLines(src)) {
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (!out.empty()) out += '\r';
        out += ToResourceText(line);
    }
    return std::vector<uint8_t>(out.begin(), out.end());
}

struct TResourceSlot {
    std::span<const uint8_t> Bytes;  // compiled (or raw) bytes, once known
    const detail::TEmbeddedResource* Source = nullptr;  // still to compile when set
};

class TResourceStore {
public:
    TResourceStore() {
        for (const auto& r : detail::EmbeddedResources()) {
            TResourceSlot slot;
            std::string_view ext = r.Ext ? r.Ext : "";
            // Source points into the embedded array itself, so that array must outlive the store.
            // Other files are served from it without a copy.
            if (ext == ".idt" || ext == ".lines")
                slot.Source = &r;
            else
                slot.Bytes = std::span<const uint8_t>(r.Data, r.Size);
            Slots[Key(r.Name, r.Type)] = slot;
        }
    }

    std::span<const uint8_t> Get(std::string_view Name, std::string_view ResType) {
        // Held through the compile as well, so two threads asking for the same source cannot both
        // compile it.
        std::lock_guard<std::mutex> lock(Mutex);
        auto it = Slots.find(Key(Name, ResType));
        if (it == Slots.end()) return {};
        TResourceSlot& slot = it->second;
        if (slot.Source) {
            std::string_view src(reinterpret_cast<const char*>(slot.Source->Data),
                                 slot.Source->Size);
            std::string_view ext = slot.Source->Ext;
            // A deque does not move its elements when it grows at the end, so spans into earlier
            // buffers survive this push.
            Owned.push_back(ext == ".idt" ? CompileIdTable(src) : CompileLines(src));
            slot.Bytes = Owned.back();
            slot.Source = nullptr;
        }
        return slot.Bytes;
    }

    // Copies the caller's bytes and stores them as final, without compiling them. Replacing a
    // resource leaves the old copy in Owned, so every call adds to the memory in use.
    void Put(std::string_view Name, std::string_view ResType, std::span<const uint8_t> Bytes) {
        std::lock_guard<std::mutex> lock(Mutex);
        Owned.emplace_back(Bytes.begin(), Bytes.end());
        Slots[Key(Name, ResType)] = TResourceSlot{Owned.back(), nullptr};
    }

private:
    std::mutex Mutex;
    std::map<std::string, TResourceSlot> Slots;
    // Never shrinks: bytes handed out stay valid for the life of the process.
    std::deque<std::vector<uint8_t>> Owned;
};

TResourceStore& Store() {
    static TResourceStore store;
    return store;
}

// Does no bounds check: the caller must know that four bytes exist at pos. Each byte is widened
// before the shift, so a top byte of 128 or more does not overflow a signed int.
uint32_t ReadU32(std::span<const uint8_t> t, size_t pos) {
    return uint32_t(t[pos]) | (uint32_t(t[pos + 1]) << 8) | (uint32_t(t[pos + 2]) << 16) |
           (uint32_t(t[pos + 3]) << 24);
}

void PutU32(std::vector<uint8_t>& out, size_t pos, uint32_t v) {
    out[pos] = uint8_t(v);
    out[pos + 1] = uint8_t(v >> 8);
    out[pos + 2] = uint8_t(v >> 16);
    out[pos + 3] = uint8_t(v >> 24);
}

// The number of entries when the header and both arrays fit in the table, else -1.
int64_t EntryCount(std::span<const uint8_t> t) {
    if (t.size() < 4) return -1;
    uint32_t n = ReadU32(t, 0);
    // The sum is done in 64 bits; in 32 bits a count of 0x20000000 would make 8 * n wrap to 0 and
    // pass.
    if (n > 0x7FFFFFFF || 4 + 8 * uint64_t(n) > t.size()) return -1;
    return n;
}

// The text of entry i, or false when it lies outside the table.
bool EntryText(std::span<const uint8_t> t, int64_t n, int64_t i, std::string& text) {
    // The words follow the n identifiers. A word of 0x1405 means offset 20 and length 5.
    uint32_t word = ReadU32(t, size_t(4 + 4 * n + 4 * i));
    size_t offset = word >> 8, length = word & 0xFF;
    // The offset is tested first so that the subtraction cannot wrap below zero.
    if (offset > t.size() || length > t.size() - offset) return false;
    text.assign(reinterpret_cast<const char*>(t.data()) + offset, length);
    return true;
}

}  // namespace

std::span<const uint8_t> GetResourceData(std::string_view Name, std::string_view ResType) {
    return Store().Get(Name, ResType);
}

bool GetResourceData(std::string_view Name, std::string_view ResType, const uint8_t*& Data,
                     int32_t& Size) {
    std::span<const uint8_t> bytes = GetResourceData(Name, ResType);
    Data = bytes.empty() ? nullptr : bytes.data();
    Size = int32_t(bytes.size());
    return !bytes.empty();
}

bool SaveResourceToFile(std::string_view Name, std::string_view ResType,
                        const std::filesystem::path& FileName) {
    std::span<const uint8_t> bytes = GetResourceData(Name, ResType);
    // Tested before the file is opened, so a missing resource does not truncate an existing file.
    if (bytes.empty()) return false;
    std::ofstream f(FileName, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the last buffered bytes, so the stream is tested only afterwards; a full
    // disk may show up only here.
    f.close();
    return bool(f);
}

void RegisterResource(std::string_view Name, std::string_view ResType,
                      std::span<const uint8_t> Bytes) {
    Store().Put(Name, ResType, Bytes);
}

// Binary search over signed identifiers. With 3, 7, 12, 20 and Id 12, the first middle is 1 (7),
// low becomes 2, and middle 2 hits. An entry with empty text gives the same result as no entry.
std::string LookupIdTableText(std::span<const uint8_t> Table, int32_t Id) {
    int64_t n = EntryCount(Table);
    if (n <= 0) return {};
    int64_t low = 0, high = n - 1;
    while (low <= high) {
        int64_t middle = (low + high) / 2;
        int32_t mid = int32_t(ReadU32(Table, size_t(4 + 4 * middle)));
        if (Id > mid) {
            low = middle + 1;
        } else if (Id < mid) {
            high = middle - 1;
        } else {
            std::string text;
            if (!EntryText(Table, n, middle, text)) return {};
            return text;
        }
    }
    return {};
}

void LoadIdTableStrings(std::span<const uint8_t> Table, std::vector<TIdTableEntry>& Strings) {
    Strings.clear();
    int64_t n = EntryCount(Table);
    // A damaged header gives a count of -1, so the loop does not run and the list stays empty.
    for (int64_t i = 0; i < n; ++i) {
        TIdTableEntry e;
        e.Id = int32_t(ReadU32(Table, size_t(4 + 4 * i)));
        if (EntryText(Table, n, i, e.Text)) Strings.push_back(std::move(e));
    }
}

bool IsValidIdTable(std::span<const uint8_t> Table) {
    int64_t n = EntryCount(Table);
    if (n < 0) return false;
    std::string text;
    for (int64_t i = 0; i < n; ++i) {
        // Position 4 * i is that of the previous identifier, 4 + 4 * (i - 1). Equal neighbours
        // fail too, as the search relies on strict order.
        if (i > 0 && int32_t(ReadU32(Table, size_t(4 + 4 * i))) <=
                         int32_t(ReadU32(Table, size_t(4 * i))))
            return false;
        if (!EntryText(Table, n, i, text)) return false;
    }
    return true;
}

std::vector<uint8_t> BuildIdTable(std::vector<TIdTableEntry> Entries) {
    // The sort must be stable: unique keeps the first of equal identifiers, which is then the one
    // that came first in the input.
    std::stable_sort(Entries.begin(), Entries.end(),
                     [](const TIdTableEntry& a, const TIdTableEntry& b) { return a.Id < b.Id; });
    Entries.erase(std::unique(Entries.begin(), Entries.end(),
                              [](const TIdTableEntry& a, const TIdTableEntry& b) {
                                  return a.Id == b.Id;
                              }),
                  Entries.end());
    const size_t n = Entries.size();
    std::vector<uint8_t> out(4 + 8 * n);
    PutU32(out, 0, uint32_t(n));
    for (size_t i = 0; i < n; ++i) {
        std::string_view text = Entries[i].Text;
        // The length has only the low 8 bits of the word.
        if (text.size() > 255) text = text.substr(0, 255);
        // Offsets are 24-bit; a table too large for them keeps the texts that fit.
        if (out.size() + text.size() > 0xFFFFFF) text = {};
        PutU32(out, 4 + 4 * i, uint32_t(Entries[i].Id));
        // The size of the output so far is the offset of the next text. For 1 "Hi" and 2 "Yes" the
        // header takes 20 bytes, so the words are 20 * 256 + 2 = 5122 and 22 * 256 + 3 = 5635.
        PutU32(out, 4 + 4 * n + 4 * i, uint32_t(out.size() << 8) | uint32_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

}  // namespace mv
