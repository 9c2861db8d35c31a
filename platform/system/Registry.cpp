/*
 * Keeps a tree of keys with number and string values in one text file that several processes can
 * share. A TRegistry loads the whole file into memory when constructed, and its reads are answered
 * from that tree. Each change is applied to the tree at once and also queued. Flush, which the
 * destructor calls too, takes a lock, reloads the file, replays the queue on it and writes the
 * result back, so changes other processes saved meanwhile are kept. Value operations need a
 * current key, set by OpenKey.
 */
#include "platform/system/Registry.h"
#include "platform/base/AsciiCase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>
#include <unordered_map>

#include "platform/base/Folders.h"
#include "platform/base/SafeSave.h"

namespace mv::platform {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------
// Files and folders

bool EnsurePrivateFolder(const fs::path& folder) {
    // A folder that already exists is accepted with the permissions it has; mode 0700 is applied
    // only to folders created here.
    if (folder.empty()) return false;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    std::vector<fs::path> missing;
    // Missing folders are gathered from the deepest upwards and created in reverse: for
    // /home/u/a/b with only /home/u present, a is made first and then b.
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may have created the folder since the check.
        // If a plain file is in the way, the last test returns false.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return fs::is_directory(folder, ec);
}

bool WriteFileAtomic(const fs::path& file, std::string_view bytes, std::string* error) {
    fs::path folder = file.parent_path();
    // A bare file name has no parent path, so it is taken to be in the current folder.
    if (folder.empty()) folder = ".";
    if (!EnsurePrivateFolder(folder)) {
        if (error) *error = "cannot create folder " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    if (const int e = SaveFileSafely(file.string(), bytes, 0600)) {
        if (error) *error = "cannot write " + file.string() + ": " + WriteFailureReason(e);
        return false;
    }
    return true;
}

fs::path DefaultRegistryFile() {
    return UserConfigFolder() / "registry";
}

// ---------------------------------------------------------------------------------------
// The tree

namespace {

// First line of a written file. Parse skips it when it matches and otherwise reads the first line
// like any other.
constexpr std::string_view kHeader = "MVREG1";
constexpr uintmax_t kMaxFileSize = 64u << 20;
// Every key keeps its full path, and so does each of its parents, so a path of n levels
// costs memory of the order of n times its length. The program's own keys are a few levels
// and well under a hundred bytes deep; deeper or longer paths are refused.
constexpr size_t kMaxKeyDepth = 32;
// Counted in bytes of the normalised path, separators included.
constexpr size_t kMaxKeyPath = 512;

std::string Lower(std::string_view s) {
    return LowerAscii(s);
}

bool SameName(std::string_view a, std::string_view b) {
    return SameTextAscii(a, b);
}

// "\A\\B\" -> "A\B": empty components are dropped.
std::string NormalizeKey(std::string_view key) {
    std::string out;
    size_t i = 0;
    while (i < key.size()) {
        size_t j = key.find('\\', i);
        if (j == std::string_view::npos) j = key.size();
        // Leading, trailing and doubled separators give an empty stretch here, which adds nothing.
        if (j > i) {
            if (!out.empty()) out += '\\';
            out.append(key.substr(i, j - i));
        }
        i = j + 1;
    }
    return out;
}

// A normalised key path within the bounds above.
bool KeyPathAllowed(std::string_view path) {
    // 32 levels have 31 separators, hence the strict comparison. The empty root path passes.
    return path.size() <= kMaxKeyPath &&
           size_t(std::count(path.begin(), path.end(), '\\')) < kMaxKeyDepth;
}

// Type tells which of DWord and Str holds the data. The value inside a DeleteValue change carries
// a name only.
struct TValue {
    std::string Name;
    TRegDataType Type = TRegDataType::None;
    uint32_t DWord = 0;
    std::string Str;
};

struct TKey {
    std::string Path; // as first created
    std::vector<TValue> Values;

    // Linear search that ignores ASCII case. The pointer holds only until Values grows or shrinks.
    TValue* Find(std::string_view name) {
        for (auto& v : Values)
            if (SameName(v.Name, name)) return &v;
        return nullptr;
    }
};

// Keys by lower-cased full path; the root is "".
struct TTree {
    std::map<std::string, TKey> Keys;

    // The root exists from the start, so values can be stored in it and an empty tree still has a
    // key to open.
    TTree() { Keys[""]; }

    TKey* Find(const std::string& path) {
        auto it = Keys.find(Lower(path));
        return it == Keys.end() ? nullptr : &it->second;
    }
    // The path must already be normalised. For "A\B" it adds "a" and then "a\b"; levels that exist
    // keep the spelling they were first created with. The reference stays valid while other keys
    // are added, because map nodes do not move.
    TKey& Create(const std::string& path) {
        // Parents first, so that every key's parents exist.
        size_t pos = 0;
        while (true) {
            size_t j = path.find('\\', pos);
            std::string part = path.substr(0, j);
            auto [it, added] = Keys.try_emplace(Lower(part));
            if (added) it->second.Path = part;
            if (j == std::string::npos) return it->second;
            pos = j + 1;
        }
    }
    void Delete(const std::string& path) {
        if (path.empty()) return;
        std::string low = Lower(path);
        // The trailing separator keeps siblings apart: deleting "A\B" removes "a\b\c" but not
        // "a\bc".
        std::string prefix = low + "\\";
        // The whole map is scanned because a key's descendants need not follow it directly: "a b"
        // sorts between "a" and "a\b", as a space is lower than a backslash.
        for (auto it = Keys.begin(); it != Keys.end();) {
            if (it->first == low || it->first.compare(0, prefix.size(), prefix) == 0)
                it = Keys.erase(it);
            else
                ++it;
        }
    }
};

// Bytes that would break the line format become %XX.
std::string Escape(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    // The unsigned type keeps bytes from 0x80 up out of the control range and makes c >> 4 a valid
    // index. Spaces are escaped too, so the one raw space after a name marks its end: "100% a"
    // becomes "100%25%20a".
    for (unsigned char c : s) {
        if (c <= 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses Escape. On false, out may hold a partial result, which the caller must discard.
bool Unescape(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            // Two digits must follow the percent sign: "%41" gives "A", while "%4" is refused.
            if (i + 2 >= s.size()) return false;
            int h = HexDigit(s[i + 1]), l = HexDigit(s[i + 2]);
            if (h < 0 || l < 0) return false;
            out += char(h * 16 + l);
            i += 2;
        } else if (static_cast<unsigned char>(c) <= 0x20) {
            return false;
        } else {
            out += c;
        }
    }
    return true;
}

// Writes a K line for each key, including keys without values, followed by that key's D and S
// lines. Map order puts a parent before its children. The root is written as "K " with nothing
// after it, which Parse reads back as the root.
std::string Serialize(const TTree& tree) {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [low, key] : tree.Keys) {
        out += "K ";
        out += Escape(key.Path);
        out += '\n';
        for (const auto& v : key.Values) {
            if (v.Type == TRegDataType::DWord) {
                out += "D ";
                out += Escape(v.Name);
                out += ' ';
                out += std::to_string(v.DWord);
            } else {
                out += "S ";
                out += Escape(v.Name);
                out += ' ';
                out += Escape(v.Str);
            }
            out += '\n';
        }
    }
    return out;
}

// Reads what can be read: a line that does not parse is skipped, and so is a last line
// without its line feed (a file cut short).
TTree Parse(std::string_view text) {
    TTree tree;
    // Points into a map node, so it stays valid while later lines add keys.
    TKey* current = nullptr;
    // Values by lower-cased name for each key that has many, so that such a key loads in
    // linear time (a later line with the same name replaces the value in its place). A key of
    // a few values is searched in place: an index for each of many small keys would cost an
    // allocation or two a key, the larger share of loading many keys.
    constexpr size_t kIndexFrom = 16;
    using TNameIndex = std::unordered_map<std::string, size_t>;
    std::unordered_map<const TKey*, TNameIndex> index;
    TNameIndex* currentIndex = nullptr; // the index of the current key, once it has one
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) break;
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            first = false;
            if (line == kHeader) continue;
        }
        if (line.size() < 2 || line[1] != ' ') continue;
        std::string_view rest = line.substr(2);
        std::string a, b;
        if (line[0] == 'K') {
            // Cleared before the path is checked, so that the values after a bad K line are not
            // added to the key before it.
            current = nullptr;
            currentIndex = nullptr;
            if (!Unescape(rest, a)) continue;
            std::string path = NormalizeKey(a);
            if (!KeyPathAllowed(path)) continue; // its values are skipped with it
            current = &tree.Create(path);
            // The same key may appear on a second K line; if it already has an index, that one
            // must be used again to stay in step with its values.
            auto known = index.find(current);
            currentIndex = known == index.end() ? nullptr : &known->second;
            continue;
        }
        if (!current) continue;
        // An empty name is allowed: the space is then at position 0, and the text after it is the
        // data.
        size_t sp = rest.find(' ');
        if (sp == std::string_view::npos) continue;
        if (!Unescape(rest.substr(0, sp), a)) continue;
        std::string_view data = rest.substr(sp + 1);
        TValue v;
        v.Name = a;
        if (line[0] == 'D') {
            // 4294967295 has ten digits, so longer text cannot fit. Ten digits cannot overflow the
            // 64-bit sum, and the range check below then refuses 4294967296 and above.
            if (data.empty() || data.size() > 10) continue;
            uint64_t n = 0;
            bool ok = true;
            for (char c : data) {
                if (c < '0' || c > '9') {
                    ok = false;
                    break;
                }
                n = n * 10 + uint64_t(c - '0');
            }
            if (!ok || n > 0xFFFFFFFFull) continue;
            v.Type = TRegDataType::DWord;
            v.DWord = uint32_t(n);
        } else if (line[0] == 'S') {
            if (!Unescape(data, b)) continue;
            v.Type = TRegDataType::String;
            v.Str = std::move(b);
        } else {
            continue;
        }
        if (current->Values.size() < kIndexFrom) {
            if (TValue* same = current->Find(v.Name))
                *same = std::move(v);
            else
                current->Values.push_back(std::move(v));
            continue;
        }
        // Built once, when a line arrives for a key that already holds 16 values. From then on
        // each added value is entered as well. It stores positions, not pointers, because the
        // vector moves its elements as it grows.
        if (!currentIndex) {
            currentIndex = &index[current];
            for (size_t i = 0; i < current->Values.size(); ++i)
                currentIndex->emplace(Lower(current->Values[i].Name), i);
        }
        auto [at, added] = currentIndex->try_emplace(Lower(v.Name), current->Values.size());
        if (added)
            current->Values.push_back(std::move(v));
        else
            current->Values[at->second] = std::move(v);
    }
    return tree;
}

TTree LoadTree(const fs::path& file) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    // A file that is absent or over the size limit gives a tree with just the root.
    if (ec || size > kMaxFileSize) return TTree();
    std::ifstream in(file, std::ios::binary);
    if (!in) return TTree();
    std::string text(size_t(size), '\0');
    in.read(text.data(), std::streamsize(size));
    // Fewer bytes may arrive than the size promised; the zero filling beyond them must not be
    // parsed.
    text.resize(size_t(in.gcount()));
    return Parse(text);
}

// One recorded change, replayed onto the file's current contents at Flush.
struct TChange {
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue } What;
    std::string Key;
    TValue Value;
};

// Used both for the tree in memory and for the replay in Flush, so both follow the same rules.
// Deleting something that is not there does nothing, which matters when another process removed it
// first.
void Apply(TTree& tree, const TChange& c) {
    switch (c.What) {
    case TChange::CreateKey:
        tree.Create(c.Key);
        break;
    case TChange::DeleteKey:
        tree.Delete(c.Key);
        break;
    case TChange::SetValue: {
        // Creates the key again if it has gone from the file meanwhile, so a recorded write is not
        // lost in the replay. An existing value is replaced in its place, type included.
        TKey& k = tree.Create(c.Key);
        if (TValue* v = k.Find(c.Value.Name))
            *v = c.Value;
        else
            k.Values.push_back(c.Value);
        break;
    }
    case TChange::DeleteValue:
        if (TKey* k = tree.Find(c.Key)) {
            auto& vs = k->Values;
            vs.erase(
                std::remove_if(vs.begin(), vs.end(),
                               [&](const TValue& v) { return SameName(v.Name, c.Value.Name); }),
                vs.end());
        }
        break;
    }
}

// Serialises read-modify-write of one registry file between processes.
class TFileLock {
public:
    explicit TFileLock(const fs::path& file) {
        // O_CREAT makes the lock file but not its folder, which may not exist before the first
        // save.
        EnsurePrivateFolder(file.parent_path());
        fd_ = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Blocks until the process holding the lock lets it go.
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~TFileLock() {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }

private:
    int fd_ = -1;
};

} // namespace

struct TRegistry::Impl {
    fs::path File;
    // The file as last loaded, with this object's own changes on top.
    TTree Tree;
    std::vector<TChange> Pending;
    // No value means no key is open, whereas an empty string means the root is. A path is held
    // instead of a pointer because Flush replaces the whole tree.
    std::optional<std::string> Current; // normalised path of the current key

    // Every change has to go through here, or it would show in memory and be missing from the next
    // Flush.
    void Record(TChange c) {
        Apply(Tree, c);
        Pending.push_back(std::move(c));
    }
    // A leading backslash starts at the root, anything else at the current key. With "A\B" open,
    // "C" gives "A\B\C", "\C" gives "C", and an empty key gives "A\B".
    std::string Resolve(std::string_view key) const {
        if (!key.empty() && key[0] == '\\') return NormalizeKey(key);
        std::string base = Current ? *Current : std::string();
        std::string rel = NormalizeKey(key);
        if (base.empty()) return rel;
        if (rel.empty()) return base;
        return base + "\\" + rel;
    }
    TKey* CurrentKey() { return Current ? Tree.Find(*Current) : nullptr; }
    const TKey* CurrentKey() const { return const_cast<Impl*>(this)->CurrentKey(); }
};

TRegistry::TRegistry() : TRegistry(DefaultRegistryFile()) {}

TRegistry::TRegistry(fs::path file) : d(std::make_unique<Impl>()) {
    d->File = std::move(file);
    d->Tree = LoadTree(d->File);
}

// The result of this last Flush is dropped; a caller who must know whether the changes were saved
// calls Flush first.
TRegistry::~TRegistry() {
    Flush();
}

const fs::path& TRegistry::FileName() const {
    return d->File;
}

// The key is resolved before the current one is cleared, since a relative path depends on it.
// After a failure no key is open.
bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
    std::string path = d->Resolve(key);
    d->Current.reset();
    if (!KeyPathAllowed(path)) return false;
    if (!d->Tree.Find(path)) {
        if (!canCreate) return false;
        d->Record({TChange::CreateKey, path, {}});
    }
    d->Current = path;
    return true;
}

void TRegistry::CloseKey() {
    d->Current.reset();
}

// Looks the path up in the tree, so it turns false if a Flush finds that another process removed
// the key.
bool TRegistry::HasCurrentKey() const {
    return d->CurrentKey() != nullptr;
}

std::string TRegistry::CurrentPath() const {
    const TKey* k = d->CurrentKey();
    return k ? k->Path : std::string();
}

bool TRegistry::KeyExists(std::string_view key) const {
    return d->Tree.Find(d->Resolve(key)) != nullptr;
}

bool TRegistry::DeleteKey(std::string_view key) {
    std::string path = d->Resolve(key);
    // The root cannot be deleted.
    if (path.empty() || !d->Tree.Find(path)) return false;
    if (d->Current && d->Tree.Find(*d->Current) == d->Tree.Find(path)) d->Current.reset();
    d->Record({TChange::DeleteKey, path, {}});
    // The current key may have been below the deleted one: with "A\B" open, deleting "\A" leaves
    // no key open.
    if (d->Current && !d->Tree.Find(*d->Current)) d->Current.reset();
    return true;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
    std::vector<std::string> out;
    const TKey* k = d->CurrentKey();
    if (!k) return out;
    std::string prefix = k->Path.empty() ? std::string() : Lower(k->Path) + "\\";
    for (const auto& [low, key] : d->Tree.Keys) {
        if (low.empty() || low.size() <= prefix.size()) continue;
        if (low.compare(0, prefix.size(), prefix) != 0) continue;
        if (low.find('\\', prefix.size()) != std::string::npos) continue;
        out.push_back(key.Path.substr(prefix.size()));
    }
    return out;
}

bool TRegistry::ValueExists(std::string_view name) const {
    return GetDataType(name) != TRegDataType::None;
}

TRegDataType TRegistry::GetDataType(std::string_view name) const {
    TKey* k = d->CurrentKey();
    if (!k) return TRegDataType::None;
    TValue* v = k->Find(name);
    return v ? v->Type : TRegDataType::None;
}

// Nothing is converted: a string value gives no result here, even if its text is a number, and
// ReadString treats numbers likewise.
std::optional<uint32_t> TRegistry::ReadDWord(std::string_view name) const {
    TKey* k = d->CurrentKey();
    if (!k) return std::nullopt;
    TValue* v = k->Find(name);
    if (!v || v->Type != TRegDataType::DWord) return std::nullopt;
    return v->DWord;
}

std::optional<std::string> TRegistry::ReadString(std::string_view name) const {
    TKey* k = d->CurrentKey();
    if (!k) return std::nullopt;
    TValue* v = k->Find(name);
    if (!v || v->Type != TRegDataType::String) return std::nullopt;
    return v->Str;
}

// Changes memory and the queue; the file is written at the next Flush. Returns false when no key
// is open.
bool TRegistry::WriteDWord(std::string_view name, uint32_t value) {
    if (!d->CurrentKey()) return false;
    TValue v;
    v.Name = std::string(name);
    v.Type = TRegDataType::DWord;
    v.DWord = value;
    d->Record({TChange::SetValue, *d->Current, std::move(v)});
    return true;
}

bool TRegistry::WriteString(std::string_view name, std::string_view value) {
    if (!d->CurrentKey()) return false;
    TValue v;
    v.Name = std::string(name);
    v.Type = TRegDataType::String;
    v.Str = std::string(value);
    d->Record({TChange::SetValue, *d->Current, std::move(v)});
    return true;
}

bool TRegistry::DeleteValue(std::string_view name) {
    TKey* k = d->CurrentKey();
    // A name that is not found returns false and queues nothing.
    if (!k || !k->Find(name)) return false;
    TValue v;
    v.Name = std::string(name);
    d->Record({TChange::DeleteValue, *d->Current, std::move(v)});
    return true;
}

std::vector<std::string> TRegistry::GetValueNames() const {
    std::vector<std::string> out;
    if (const TKey* k = d->CurrentKey())
        for (const auto& v : k->Values)
            out.push_back(v.Name);
    return out;
}

bool TRegistry::Flush() {
    // With nothing queued the file is not read either, so this does not pick up the changes of
    // other processes.
    if (d->Pending.empty()) return true;
    // Held until the function returns, so that no other process using this lock can save between
    // the reload and the write.
    TFileLock lock(d->File);
    TTree merged = LoadTree(d->File);
    // Replayed in recorded order, as deleting a key and then creating it differs from the reverse.
    // If two processes set the same value, the later Flush wins.
    for (const auto& c : d->Pending)
        Apply(merged, c);
    // On failure the queue and the tree stay as they were, so a later Flush tries the same changes
    // again.
    if (!WriteFileAtomic(d->File, Serialize(merged))) return false;
    d->Pending.clear();
    // From here on, reads also see what other processes had saved.
    d->Tree = std::move(merged);
    return true;
}

} // namespace mv::platform
