/*
 * Decodes word lists packed as bytes: the bytes are cut into lines, and a key, value or
 * comma-separated item may borrow its leading characters from the one decoded before it. Decoding
 * has to run from first to last, since a changed or dropped entry can alter those after it. A
 * separate step writes the ligature bytes of a single word out as two letters.
 */
#include "proofing/WordLists.h"

#include <algorithm>

#include "proofing/SpellcheckLexicon.h"

namespace mv {

namespace {

std::string_view KeyPartOf(std::string_view Line) {
    const size_t tab = Line.find('\t');
    return tab == std::string_view::npos ? Line : Line.substr(0, tab);
}

// Byte 14 shares one character and byte 31 shares 18: after "walk", byte 16 followed by "l" keeps
// 16 - 13 = 3 characters and gives "wall". The coded range misses zero, tab, LF, CR and comma, so
// a list can be split at those before it is expanded.
std::string ExpandFrontCodedPart(std::string_view Part, std::string_view Previous) {
    if (Part.empty()) return std::string();
    const uint8_t b = uint8_t(Part[0]);
    if (b < 14 || b > 31) return std::string(Part);
    const size_t shared = std::min<size_t>(b - 13, Previous.size());
    return std::string(Previous.substr(0, shared)) + std::string(Part.substr(1));
}

} // namespace

std::vector<std::string> SplitResourceLines(std::string_view Bytes) {
    const size_t zero = Bytes.find('\0');
    if (zero != std::string_view::npos) Bytes = Bytes.substr(0, zero);
    std::vector<std::string> lines;
    if (Bytes.empty()) return lines;
    size_t start = 0;
    // A final line end opens no further line, but blank lines between others are kept: "a\n\nb\n"
    // gives "a", an empty line and "b".
    while (start <= Bytes.size()) {
        size_t end = Bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            if (start < Bytes.size()) lines.emplace_back(Bytes.substr(start));
            break;
        }
        lines.emplace_back(Bytes.substr(start, end - start));
        if (Bytes[end] == '\r' && end + 1 < Bytes.size() && Bytes[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

void ExpandFrontCodedList(std::vector<std::string>& List) {
    if (List.size() < 2) return;
    std::string prevKey(KeyPartOf(List[0]));
    const size_t firstTab = List[0].find('\t');
    std::string prevValue =
        firstTab == std::string::npos ? std::string() : List[0].substr(firstTab + 1);
    for (size_t i = 1; i < List.size(); ++i) {
        const std::string& line = List[i];
        const size_t tab = line.find('\t');
        std::string key = ExpandFrontCodedPart(KeyPartOf(line), prevKey);
        // Without a tab the value stays empty, and the next line's value then has nothing to
        // share.
        std::string value;
        if (tab != std::string::npos)
            value = ExpandFrontCodedPart(std::string_view(line).substr(tab + 1), prevValue);
        List[i] = tab == std::string::npos ? key : key + '\t' + value;
        prevKey = std::move(key);
        prevValue = std::move(value);
    }
}

void ExpandFrontCodedGroups(std::vector<std::string>& List) {
    std::string previous;
    for (std::string& line : List) {
        std::string out;
        size_t start = 0;
        bool first = true;
        while (true) {
            const size_t comma = line.find(',', start);
            const std::string item = ExpandFrontCodedPart(
                std::string_view(line).substr(start, comma == std::string::npos ? std::string::npos
                                                                                : comma - start),
                previous);
            if (!first) out += ',';
            out += item;
            first = false;
            previous = item;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        line = std::move(out);
    }
}

std::vector<std::string> ReadFrontCodedWords(std::string_view Bytes) {
    std::vector<std::string> lines = SplitResourceLines(Bytes);
    ExpandFrontCodedList(lines);
    // Empty lines go only after expansion, because an empty line also empties the key the next
    // line shares from.
    std::erase_if(lines, [](const std::string& L) { return L.empty(); });
    return lines;
}

bool ExpandLigatureBytes(const TLexiconCodePage& Cp, std::string& Word) {
    // Judged before any replacement and without the first byte: \xC6 before "on" gives "Aeon",
    // before "ON" it gives "AEON".
    bool restLower = true;
    for (size_t i = 1; i < Word.size(); ++i)
        if (Cp.Lower(uint8_t(Word[i])) != uint8_t(Word[i])) restLower = false;
    const size_t before = Word.size();
    // Runs from the end so that a replacement, one byte longer, does not shift the bytes still to
    // be visited.
    for (size_t i = Word.size(); i-- > 0;) {
        const uint8_t b = uint8_t(Word[i]);
        const char* rep = nullptr;
        if (b == 140) rep = i == 0 && restLower ? "Oe" : "OE";
        if (b == 156) rep = "oe";
        if (b == 198) rep = i == 0 && restLower ? "Ae" : "AE";
        if (b == 230) rep = "ae";
        if (rep) Word.replace(i, 1, rep);
    }
    return Word.size() != before;
}

} // namespace mv
