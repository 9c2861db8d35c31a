/*
 * Turns the bytes of a project file into document paths and back, and works out where the
 * documents went when they moved together with the project. ParseDocProjectText refuses forbidden
 * control bytes, decodes the rest and splits it into entries, and ComposeDocProjectText writes the
 * same form. FindMovedProjectRoot tries pairs of old and new folders with the caller's Exists
 * test, and the pair it finds is what ReplaceDrive applies to each path.
 */
#include "shell/DocProjectFile.h"

#include <algorithm>

#include <cstdint>

#include "platform/base/Encoding.h"

namespace mv {

namespace {

// Whether Bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsWellFormedUtf8(std::string_view Bytes) {
    size_t i = 0;
    const size_t N = Bytes.size();
    while (i < N) {
        const uint8_t C = uint8_t(Bytes[i]);
        if (C < 0x80) {
            ++i;
            continue;
        }
        size_t Len;
        uint32_t Min, Cp;
        // The lead byte gives the length, the smallest code point that needs this length and the
        // first bits. E2 82 AC has length 3 and starts with 2; the trail bytes make it 0x82, then
        // 0x20AC.
        if ((C & 0xE0) == 0xC0) {
            Len = 2, Min = 0x80, Cp = C & 0x1F;
        } else if ((C & 0xF0) == 0xE0) {
            Len = 3, Min = 0x800, Cp = C & 0x0F;
        } else if ((C & 0xF8) == 0xF0) {
            Len = 4, Min = 0x10000, Cp = C & 0x07;
        } else {
            return false;
        }
        // Tested before the trail bytes are read, so a sequence cut off at the end is refused and
        // not read past.
        if (N - i < Len) return false;
        for (size_t k = 1; k < Len; ++k) {
            const uint8_t T = uint8_t(Bytes[i + k]);
            if ((T & 0xC0) != 0x80) return false;
            Cp = (Cp << 6) | (T & 0x3F);
        }
        // C0 AF decodes to 0x2F, below the Min of 0x80, and is refused as overlong.
        if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return false;
        i += Len;
    }
    return true;
}

} // namespace

bool HasForbiddenProjectByte(std::string_view Bytes) {
    for (const char Ch : Bytes) {
        // Unsigned, or bytes from 128 up could count as negative and so as below 32.
        const uint8_t B = uint8_t(Ch);
        if (B < 32 && B != 13 && B != 10) return true;
    }
    return false;
}

std::string DecodeProjectText(std::string_view Bytes) {
    if (Bytes.starts_with("\xEF\xBB\xBF")) Bytes.remove_prefix(3);
    if (IsWellFormedUtf8(Bytes)) return std::string(Bytes);
    return platform::WideToUtf8(platform::AnsiToWideAcp(Bytes));
}

bool ParseDocProjectText(std::string_view Bytes, const std::string& ProjectFolder,
                         size_t MaxEntries, TDocProjectEntries& Out) {
    Out = {};
    if (HasForbiddenProjectByte(Bytes)) return false;
    const std::string Text = DecodeProjectText(Bytes);
    size_t Pos = 0, Lines = 0;
    while (Pos < Text.size() && Lines < MaxEntries) {
        size_t End = Text.find_first_of("\r\n", Pos);
        // For a last line without a break, End is the text's size; compare accepts that position,
        // and Pos then steps past the end and stops the loop.
        if (End == std::string::npos) End = Text.size();
        std::string Entry = Text.substr(Pos, End - Pos);
        // CR LF ends one line, not two.
        Pos = End + (Text.compare(End, 2, "\r\n") == 0 ? 2 : 1);
        ++Lines;
        const bool Active = !Entry.empty() && Entry[0] == '*';
        if (Active) Entry.erase(0, 1);
        if (Entry.empty()) continue;
        if (Entry[0] != '/') Entry = ProjectFolder + Entry;
        if (Active) Out.Active = int(Out.Paths.size());
        Out.Paths.push_back(std::move(Entry));
    }
    return true;
}

namespace {

// The folder part of a full path ("/a/b/c.rtf" -> "/a/b"; "/c.rtf" -> "").
std::string FolderOf(const std::string& Path) {
    const size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash);
}

// The deepest folder that holds every path.
std::string CommonFolder(const std::vector<std::string>& Paths) {
    // Paths must not be empty. For /a/b/x.rtf and /a/c/y.rtf it starts at /a/b and climbs to /a;
    // the added slash keeps /a/b from holding /a/bc/z.rtf.
    std::string Common = FolderOf(Paths.front());
    for (const std::string& P : Paths)
        while (!Common.empty() && P.compare(0, Common.size() + 1, Common + "/") != 0)
            Common = FolderOf(Common);
    return Common;
}

// How many folders up a move may be looked for, on each side.
constexpr int MaxMoveLevels = 8;

} // namespace

std::string ReplaceDrive(const std::string& Path, const TMovedProjectRoot& Moved) {
    // An empty OldRoot stands for the file system's root, so every full path lies under it.
    if (Path.compare(0, Moved.OldRoot.size() + 1, Moved.OldRoot + "/") != 0) return Path;
    return Moved.NewRoot + Path.substr(Moved.OldRoot.size());
}

bool FindMovedProjectRoot(const std::vector<std::string>& Paths, const std::string& ProjectFolder,
                          const std::function<bool(const std::string&)>& Exists,
                          TMovedProjectRoot& Moved) {
    if (Paths.empty() || std::all_of(Paths.begin(), Paths.end(), Exists)) return false;
    std::string NewBase = ProjectFolder;
    while (NewBase.size() > 1 && NewBase.back() == '/')
        NewBase.pop_back();
    // Pairs of (folders climbed from the entries' common folder, from the project's folder),
    // nearest first.
    std::vector<std::string> Olds{CommonFolder(Paths)}, News{NewBase};
    // Each list holds the starting folder and at most eight above it.
    for (int I = 0; I < MaxMoveLevels && !Olds.back().empty(); ++I)
        Olds.push_back(FolderOf(Olds.back()));
    for (int I = 0; I < MaxMoveLevels && !News.back().empty() && News.back() != "/"; ++I)
        News.push_back(FolderOf(News.back()));
    // Sum is the number of folders climbed on both sides together. With entries in /old/p/docs and
    // the project in /new/p, Sum 1 finds /old/p moved to /new/p. On a tie the smaller climb on the
    // entries' side is tried first.
    for (size_t Sum = 0; Sum < Olds.size() + News.size(); ++Sum)
        for (size_t O = 0; O < Olds.size() && O <= Sum; ++O) {
            const size_t N = Sum - O;
            // Equal folders would change no path, and the paths as they stand have already failed
            // the test above.
            if (N >= News.size() || Olds[O] == News[N]) continue;
            const TMovedProjectRoot Try{Olds[O], News[N]};
            if (std::all_of(Paths.begin(), Paths.end(),
                            [&](const std::string& P) { return Exists(ReplaceDrive(P, Try)); })) {
                Moved = Try;
                return true;
            }
        }
    return false;
}

std::string ComposeDocProjectText(const std::vector<std::string>& Paths, int Active) {
    std::string Text;
    for (size_t i = 0; i < Paths.size(); ++i) {
        if (i) Text += "\r\n";
        if (int(i) == Active) Text += '*';
        Text += Paths[i];
    }
    return Text;
}

} // namespace mv
