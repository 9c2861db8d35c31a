/*
 * Stores named settings as registry values or INI lines and reads them back, and rewrites paths so
 * that they survive a removable drive being mounted elsewhere. A caller opens a key first; later
 * reads and writes go to that key. Long strings, byte arrays and file lists are built on the same
 * virtual calls, so they work with either back end. The INI reader parses its file once, at
 * construction, while the writer gathers lines until UpdateFile or the destructor saves them. Path
 * conversion uses the program location globals, so InitProgramLocation or SetProgramLocation must
 * run before lists are loaded or saved.
 */
#include "foundation/Settings.h"
#include "platform/base/AsciiCase.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <system_error>

#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Options.h"
#include "foundation/TextUtils.h"
#include "platform/system/Registry.h"

namespace mv {

namespace fs = std::filesystem;

std::string ProgramFileName;
std::string ProgramFolder;
std::string ProgramDrive;

namespace {

using platform::LowerAscii;

// Makes the lookup keys of the INI maps. Load and the lookups must fold names the same way, or
// stored entries would not be found.
std::string Lower(std::string_view s) { return platform::LowerAscii(s); }

// Mount points in /proc/self/mounts escape blanks and backslashes as octal.
std::string UnescapeMountField(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // All three digits must be present, and the first is at most 3 so that the value fits a
        // byte. Anything else keeps its backslash as plain text.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += s[i];
    }
    return out;
}

// The first three fields of a mount table line; the rest of the line is ignored.
struct TMountEntry {
    std::string Device, MountPoint, Type;
};

// Compares whole folder names: "/mnt/usb" holds itself and "/mnt/usb/a" but not "/mnt/usb2". The
// folder must come without a trailing "/", except for the root, which has its own test because the
// character after it is not a "/". An empty folder holds nothing.
bool PathIsBelow(std::string_view path, std::string_view folder) {
    if (folder.empty()) return false;
    if (folder == "/") return !path.empty() && path[0] == '/';
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

// The mount table entry with the longest mount point that holds the path.
bool FindMount(const std::string& path, TMountEntry& result) {
    std::ifstream in("/proc/self/mounts");
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        size_t a = line.find(' ');
        if (a == std::string::npos) continue;
        size_t b = line.find(' ', a + 1);
        if (b == std::string::npos) continue;
        size_t c = line.find(' ', b + 1);
        if (c == std::string::npos) continue;
        // The line is cut at blanks before the fields are unescaped; the other way round, a blank
        // inside a mount point would split it.
        TMountEntry e{UnescapeMountField(std::string_view(line).substr(0, a)),
                      UnescapeMountField(std::string_view(line).substr(a + 1, b - a - 1)),
                      line.substr(b + 1, c - b - 1)};
        if (!PathIsBelow(path, e.MountPoint)) continue;
        // With equal lengths the later line wins, because a later mount on the same folder hides
        // the earlier one.
        if (!found || e.MountPoint.size() >= result.MountPoint.size()) {
            result = std::move(e);
            found = true;
        }
    }
    return found;
}

std::string DefaultExtractFileDrive(const std::string& path) {
    TMountEntry e;
    // A path on the root file system counts as having no drive, which leaves ProgramDrive empty
    // and turns MakePortablePath and FixPortablePath off.
    if (!FindMount(path, e) || e.MountPoint == "/") return std::string();
    return e.MountPoint;
}

bool DefaultIsRemovableDrivePath(const std::string& path) {
    const TDriveType t = GetDriveTypeOf(path);
    return t == DRIVE_REMOVABLE || t == DRIVE_CDROM;
}

// StrToIntDef-like conversion: optional blanks and sign, decimal digits or "$"/"0x" hex.
bool TryStrToInt(const std::string& s, int32_t& value) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or hex prefix with nothing behind it is no number. On every failure the caller's
    // value stays untouched.
    if (i >= s.size()) return false;
    uint64_t n = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        n = n * (hex ? 16 : 10) + uint64_t(d);
        // Testing after each digit keeps n within 32 bits before the next multiplication, so the
        // 64-bit sum cannot wrap however long the text is.
        if (n > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        // Hex covers all 32 bits, so "$FFFFFFFF" gives -1. The sign is applied in unsigned
        // arithmetic, where negating $80000000 does not overflow.
        int32_t v = static_cast<int32_t>(uint32_t(n));
        value = neg ? int32_t(0u - uint32_t(v)) : v;
        return true;
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (neg ? n > 2147483648ull : n > 2147483647ull) return false;
    value = neg ? static_cast<int32_t>(0 - int64_t(n)) : static_cast<int32_t>(n);
    return true;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Program location and drives

TDriveServices& DriveServices() {
    // Built on the first call and shared by reference, so a replaced function serves all later
    // calls. To affect ProgramDrive, ExtractFileDrive must be replaced before InitProgramLocation
    // runs.
    static TDriveServices services{DefaultExtractFileDrive, DefaultIsRemovableDrivePath};
    return services;
}

void SetProgramLocation(const std::string& FileName, const std::string& Drive) {
    ProgramFileName = FileName;
    std::string folder = fs::path(FileName).parent_path().string();
    // parent_path gives no trailing "/" except for the root itself, hence the test before adding
    // one.
    if (folder.empty() || folder.back() != '/') folder += '/';
    ProgramFolder = folder;
    ProgramDrive = Drive;
    // Trailing slashes go so that PathIsBelow matches and the rest cut from a path keeps its
    // leading "/". A lone "/" is kept.
    while (ProgramDrive.size() > 1 && ProgramDrive.back() == '/')
        ProgramDrive.pop_back();
}

void InitProgramLocation() {
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    // If the link to the running program cannot be resolved, a fixed name in the current folder
    // stands in, so the location globals are still filled.
    std::string file = ec ? (fs::current_path(ec) / "mervolin").string() : exe.string();
    SetProgramLocation(file, DriveServices().ExtractFileDrive(file));
}

bool RunsFromRemovableMedia() {
    // An empty service function or a program location not yet set counts as "not removable".
    auto& f = DriveServices().IsRemovableDrivePath;
    return f && !ProgramFileName.empty() && f(ProgramFileName);
}

std::string MakePortablePath(const std::string& Path) {
    if (ProgramDrive.empty() || !RunsFromRemovableMedia()) return Path;
    if (!PathIsBelow(Path, ProgramDrive)) return Path;
    // With the drive "/media/stick", "/media/stick/docs/a.txt" is stored as the prefix followed by
    // "/docs/a.txt".
    return PortableDrivePrefix + Path.substr(ProgramDrive.size());
}

std::string ExpandPortablePath(const std::string& Path) {
    const std::string prefix(PortableDrivePrefix);
    // Unlike MakePortablePath this does not ask whether the drive is removable, so a list saved on
    // a stick still expands after the program has moved to a fixed disk.
    if (Path.compare(0, prefix.size(), prefix) != 0) return Path;
    return ProgramDrive + Path.substr(prefix.size());
}

void FixPortablePath(std::string& Path) {
    // The cheap text tests come before the drive query and the file system. A path that already
    // lies on the program's drive needs no repair.
    if (Path.empty() || ProgramDrive.empty() || PathIsBelow(Path, ProgramDrive)) return;
    if (!RunsFromRemovableMedia()) return;
    std::error_code ec;
    if (fs::exists(Path, ec)) return;
    // The drive may now be mounted elsewhere: put the program's mount point in place of as
    // many leading folders as it has.
    size_t depth = size_t(std::count(ProgramDrive.begin(), ProgramDrive.end(), '/'));
    if (Path[0] != '/') return;
    // Example: with the drive "/media/new" the depth is 2. In "/media/old/docs/a.txt" the search
    // stops at the "/" before "docs", giving "/media/new/docs/a.txt". A path with too few folders
    // is left alone.
    size_t pos = 0;
    for (size_t n = 0; n < depth; ++n) {
        pos = Path.find('/', pos + 1);
        if (pos == std::string::npos) return;
    }
    std::string candidate = ProgramDrive + Path.substr(pos);
    // The path changes only if a file really exists at the new place; folders are never
    // substituted.
    if (fs::exists(candidate, ec) && !fs::is_directory(candidate, ec)) Path = candidate;
}

std::string BytesToHex(std::span<const uint8_t> Data) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(Data.size() * 2);
    for (uint8_t b : Data) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

size_t HexToBytes(std::string_view Text, std::span<uint8_t> Dest) {
    size_t n = 0;
    // Only full pairs count: "0aF" decodes to the one byte 10 and the odd last digit is ignored.
    while (n < Dest.size() && 2 * n + 1 < Text.size()) {
        int h = HexDigit(Text[2 * n]), l = HexDigit(Text[2 * n + 1]);
        if (h < 0 || l < 0) break;
        Dest[n++] = uint8_t(h * 16 + l);
    }
    return n;
}

// ---------------------------------------------------------------------------------------
// TSettingsStorage

bool TSettingsStorage::KeyExists(const std::string&) {
    return false;
}
void TSettingsStorage::OpenKey(const std::string&) {}
bool TSettingsStorage::ReadBool(const std::string&, bool Default) {
    return Default;
}
int32_t TSettingsStorage::ReadInteger(const std::string&, int32_t, int32_t, int32_t Default) {
    // The range is not applied, so ReadLongString sees its -1 marker here and returns its own
    // default.
    return Default;
}
std::string TSettingsStorage::ReadString(const std::string&, const std::string& Default) {
    return Default;
}
void TSettingsStorage::WriteBool(const std::string&, bool) {}
void TSettingsStorage::WriteInteger(const std::string&, int32_t) {}
void TSettingsStorage::WriteString(const std::string&, const std::string&) {}
bool TSettingsStorage::ValueExists(const std::string&) {
    return false;
}

std::vector<std::string> TSettingsStorage::SplitLongString(const std::string& Value) {
    constexpr size_t kPart = 512;
    // The cast keeps bytes above 127 from turning negative and being taken for control codes.
    auto weak = [&](size_t i) { return static_cast<unsigned char>(Value[i]) <= 32; };
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < Value.size()) {
        size_t end = std::min(start + kPart, Value.size());
        // Moves the cut on until neither neighbour is a blank or control code. If only character
        // 511 is a blank, the cut at 512 moves to 513. A text made up of blanks alone therefore
        // stays one part, whatever its length.
        while (end < Value.size() && (weak(end) || weak(end - 1)))
            ++end;
        parts.push_back(Value.substr(start, end - start));
        start = end;
    }
    return parts;
}

void TSettingsStorage::WriteLongString(const std::string& Name, const std::string& Value) {
    OpenKey(Name);
    std::vector<std::string> parts = SplitLongString(Value);
    // An empty text is stored as a count of 0, which reads back as empty and not as the default.
    WriteInteger("Count", int32_t(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        WriteString(std::to_string(i), parts[i]);
}

std::string TSettingsStorage::ReadLongString(const std::string& Name, const std::string& Default) {
    OpenKey(Name);
    // The lower bound equals the "not set" marker, so a missing, unreadable or negative count
    // gives the default.
    int32_t count = ReadInteger("Count", -1, INT_MAX, -1);
    if (count == -1) return Default;
    std::string result;
    // A missing part means the store was cut short: keep what was read instead of walking a
    // damaged count of up to two thousand million parts. Whatever a part holds, its text
    // is read, never taken as the end.
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = std::to_string(i);
        if (!ValueExists(name)) break;
        result += ReadString(name, std::string());
    }
    return result;
}

std::vector<uint8_t> TSettingsStorage::ReadBinary(const std::string& Name) {
    std::string text = ReadLongString(Name, std::string());
    if (text.empty()) return {};
    // The length follows from the text alone. Decoding stops at the first bad pair and the bytes
    // from there on stay zero: "0aZZ" gives 10, 0.
    std::vector<uint8_t> data(text.size() / 2, 0);
    HexToBytes(text, data);
    return data;
}

void TSettingsStorage::WriteBinary(const std::string& Name, std::span<const uint8_t> Data) {
    WriteLongString(Name, BytesToHex(Data));
}

// ---------------------------------------------------------------------------------------
// TRegistryEx

TRegistryEx::TRegistryEx() : Reg(std::make_unique<platform::TRegistry>()) {}
TRegistryEx::TRegistryEx(const fs::path& RegistryFile)
    : Reg(std::make_unique<platform::TRegistry>(RegistryFile)) {}
TRegistryEx::~TRegistryEx() = default;

bool TRegistryEx::KeyExists(const std::string& Name) {
    std::string key = Path + Name;
    // KeyExists and OpenKey both add a missing leading backslash, so that the same name means the
    // same key in both.
    if (key.empty() || key[0] != '\\') key = "\\" + key;
    return Reg->KeyExists(key);
}

void TRegistryEx::OpenKey(const std::string& Name) {
    std::string key = Path + Name;
    if (key.empty() || key[0] != '\\') key = "\\" + key;
    Reg->CloseKey();
    Reg->OpenKey(key, true);
}

bool TRegistryEx::ReadBool(const std::string& Name, bool Default) {
    auto v = Reg->ReadDWord(Name);
    // Any stored number but 0 is true here, while the INI reader accepts only "1".
    return v ? *v != 0 : Default;
}

int32_t TRegistryEx::ReadInteger(const std::string& Name, int32_t Min, int32_t Max,
                                 int32_t Default) {
    auto v = Reg->ReadDWord(Name);
    if (!v) return Default;
    // Like the INI file, a stored value equal to the default comes back as it is, so a
    // "not set" marker outside the range survives a save and load in either back end.
    int32_t value = static_cast<int32_t>(*v);
    if (value == Default) return value;
    // With the range 0 to 10 and the default -1, a stored 25 gives 10 and -5 gives 0, while -1 has
    // already been returned above.
    return Clamp(value, Min, Max);
}

std::string TRegistryEx::ReadString(const std::string& Name, const std::string& Default) {
    auto v = Reg->ReadString(Name);
    return v ? *v : Default;
}

void TRegistryEx::WriteBool(const std::string& Name, bool Value) {
    Reg->WriteDWord(Name, Value ? 1u : 0u);
}
void TRegistryEx::WriteInteger(const std::string& Name, int32_t Value) {
    // Negative numbers are stored as their 32-bit pattern, which the cast in ReadInteger turns
    // back: -1 travels as 0xFFFFFFFF.
    Reg->WriteDWord(Name, static_cast<uint32_t>(Value));
}
void TRegistryEx::WriteString(const std::string& Name, const std::string& Value) {
    Reg->WriteString(Name, Value);
}
bool TRegistryEx::ValueExists(const std::string& Name) {
    return Reg->ValueExists(Name);
}
void TRegistryEx::DeleteValue(const std::string& Name) {
    Reg->DeleteValue(Name);
}

// ---------------------------------------------------------------------------------------
// TIniFile

TIniFile::TIniFile(const std::string& FileName, bool WriteMode)
    : FileName(FileName), WriteMode(WriteMode) {
    // A writer never looks at the existing file, so whatever should remain in it must be written
    // again.
    if (!WriteMode) Load();
}

TIniFile::~TIniFile() {
    // Saved stays true after a successful UpdateFile, so lines added later need another call to
    // reach the disk.
    if (WriteMode && !Saved) {
        try {
            UpdateFile();
        } catch (...) {
            // A destructor cannot report; callers that care call UpdateFile themselves.
        }
    }
}

std::string TIniFile::EscapeText(const std::string& S, bool IsName) {
    // The "[" test holds for values too, not just names. A "=" matters only in names, because
    // readers cut a line at its first "=".
    bool need = S.find_first_of("\r\n") != std::string::npos || S.rfind("%~", 0) == 0 ||
                (!S.empty() && S[0] == '[') || (IsName && S.find('=') != std::string::npos);
    if (!need) return S;
    static const char* hex = "0123456789ABCDEF";
    std::string out = "%~";
    for (unsigned char c : S) {
        // Once the text is marked, "%" itself must be escaped as well, or readers could not tell
        // it from a code. The name "a=b" becomes "%~a%3Db".
        if (c == '%' || c == '\r' || c == '\n' || c == '=' || c == '[') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string TIniFile::UnescapeText(const std::string& S) {
    // Text without the mark is returned unchanged, so a "%3D" typed by hand stays as it is.
    if (S.rfind("%~", 0) != 0) return S;
    std::string out;
    for (size_t i = 2; i < S.size(); ++i) {
        // A "%" without two hex digits behind it is kept as plain text. In "%~a%3Db" the digits 3
        // and D give 3 * 16 + 13 = 61, the "=".
        if (S[i] == '%' && i + 2 < S.size()) {
            int h = HexDigit(S[i + 1]), l = HexDigit(S[i + 2]);
            if (h >= 0 && l >= 0) {
                out += char(h * 16 + l);
                i += 2;
                continue;
            }
        }
        out += S[i];
    }
    return out;
}

void TIniFile::Load() {
    constexpr uintmax_t kMaxFileSize = 64u << 20;
    std::error_code ec;
    auto size = fs::file_size(FileName, ec);
    // A file that is missing or larger than 64 MiB leaves the reader empty, so reads give their
    // defaults and no error is raised.
    if (ec || size > kMaxFileSize) return;
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return;
    std::string text(size_t(size), '\0');
    in.read(text.data(), std::streamsize(size));
    // Cuts the buffer to what was really read, in case the file shrank after its size was taken.
    text.resize(size_t(in.gcount()));

    TIniFileGroup* group = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end;
        // CR LF, a lone LF and a lone CR each end one line.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        if (!line.empty() && line[0] == '[') {
            std::string name =
                UnescapeText(line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string());
            // A section that appears again adds to the first one and keeps its first spelling. Map
            // entries do not move on insertion, so the group pointer stays valid.
            auto [it, added] = Sections.try_emplace(Lower(name));
            if (added) it->second.Name = name;
            group = &it->second;
            continue;
        }
        // Any line with "=" is a value, so that "A=" and "=y" read back as written.
        if (!group) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = UnescapeText(line.substr(0, eq));
        // With a name given twice in one section the later line wins.
        group->Values[Lower(name)] = {name, UnescapeText(line.substr(eq + 1))};
    }
}

std::vector<std::string> TIniFile::SectionNames() const {
    std::vector<std::string> out;
    // The order is that of the lower-cased names, not of the file; the names returned have their
    // original spelling.
    for (const auto& [low, g] : Sections)
        out.push_back(g.Name);
    return out;
}

std::vector<std::string> TIniFile::ValueNames(const std::string& Section) const {
    std::vector<std::string> out;
    auto it = Sections.find(Lower(Section));
    if (it != Sections.end())
        for (const auto& [low, nv] : it->second.Values)
            out.push_back(nv.first);
    return out;
}

bool TIniFile::KeyExists(const std::string& Name) {
    return !WriteMode && Sections.count(Lower(Path + Name)) > 0;
}

void TIniFile::OpenKey(const std::string& Name) {
    if (WriteMode) {
        // The blank line only separates sections for a human reader; Load skips it because it has
        // no "=".
        if (!Lines.empty()) Lines.emplace_back();
        Lines.push_back("[" + EscapeText(Path + Name, false) + "]");
        return;
    }
    auto it = Sections.find(Lower(Path + Name));
    // An unknown section clears the current one, so later reads give defaults and not values of
    // the section opened before.
    CurrentGroup = it == Sections.end() ? nullptr : &it->second;
}

std::string TIniFile::ReadString(const std::string& Name, const std::string& Default) {
    // Covers a missing section, no OpenKey yet, and write mode, where no group is ever selected.
    if (!CurrentGroup) return Default;
    auto it = CurrentGroup->Values.find(Lower(Name));
    return it == CurrentGroup->Values.end() ? Default : it->second.second;
}

bool TIniFile::ValueExists(const std::string& Name) {
    return CurrentGroup && CurrentGroup->Values.count(Lower(Name)) > 0;
}

bool TIniFile::ReadBool(const std::string& Name, bool Default) {
    return ReadString(Name, Default ? "1" : "0") == "1";
}

int32_t TIniFile::ReadInteger(const std::string& Name, int32_t Min, int32_t Max, int32_t Default) {
    int32_t v;
    // A missing value reads as empty text, which is no number, so it takes the same way out as
    // damaged text.
    if (!TryStrToInt(ReadString(Name, std::string()), v)) return Default;
    // A value equal to the default comes back as it is, so "not set" markers survive.
    if (v == Default) return v;
    return Clamp(v, Min, Max);
}

void TIniFile::WriteBool(const std::string& Name, bool Value) {
    WriteString(Name, Value ? "1" : "0");
}

void TIniFile::WriteInteger(const std::string& Name, int32_t Value) {
    WriteString(Name, std::to_string(Value));
}

void TIniFile::WriteString(const std::string& Name, const std::string& Value) {
    // A reader ignores writes silently, so the file cannot change through it.
    if (!WriteMode) return;
    Lines.push_back(EscapeText(Name, true) + "=" + EscapeText(Value, false));
}

void TIniFile::UpdateFile() {
    if (!WriteMode) return;
    std::string text;
    for (const auto& l : Lines) {
        text += l;
        text += "\r\n";
    }
    std::string error;
    // On failure the exception leaves Saved false, and the destructor tries once more.
    if (!platform::WriteFileAtomic(FileName, text, &error))
        throw EFileError("Cannot create file \"" + FileName + "\". " + error);
    Saved = true;
}

// ---------------------------------------------------------------------------------------
// TFileList

namespace {
std::string LetterName(size_t index) {
    // Index 0 gives "A" and 25 gives "Z"; 26 to 29 go on to "[", "\", "]" and "^". EscapeText
    // keeps the "[" name from being read as a section header.
    return std::string(1, char(65 + index));
}
} // namespace

void TFileList::LoadFromStorage(TSettingsStorage& Storage) {
    int32_t count = Storage.ReadInteger("Count", 0, MaxItems, 0);
    // Going from last to first and inserting at the front keeps the stored order. The list is not
    // cleared, so entries already present end up behind the loaded ones.
    for (int32_t i = count - 1; i >= 0; --i) {
        std::string item = ExpandPortablePath(Storage.ReadString(LetterName(size_t(i)), ""));
        if (!item.empty()) Items.insert(Items.begin(), item);
    }
    if (IsFolderList) Locked = Storage.ReadBool("Locked", false);
}

void TFileList::SaveToStorage(TSettingsStorage& Storage) const {
    // The registry keeps old values, so letters beyond a shorter new list must be removed. An INI
    // writer starts from nothing and needs no such step.
    if (auto* reg = dynamic_cast<TRegistryEx*>(&Storage))
        for (size_t i = 0; i < size_t(MaxItems); ++i)
            reg->DeleteValue(LetterName(i));
    size_t count = std::min(Items.size(), size_t(MaxItems));
    Storage.WriteInteger("Count", int32_t(count));
    for (size_t i = 0; i < count; ++i)
        Storage.WriteString(LetterName(i), MakePortablePath(Items[i]));
    if (IsFolderList) Storage.WriteBool("Locked", Locked);
}

void TFileList::Add(const std::string& Path) {
    if (Locked) return;
    int32_t max = std::clamp(Options.General.DocsToKeep, 0, MaxItems);
    // File names are compared as the file system does: exactly.
    auto it = std::find(Items.begin(), Items.end(), Path);
    // A known path only moves to the top, so no room is needed. For a new one with a limit of 10,
    // the list is cut to 9 before the insertion. With a limit of 0, Trim(-1) empties the list and
    // nothing is inserted.
    if (it != Items.end())
        Items.erase(it);
    else
        Trim(max - 1);
    if (max > 0) Items.insert(Items.begin(), Path);
}

void TFileList::Trim(int32_t MaxCount) {
    if (Locked) return;
    // The oldest entries, at the end, go first. The signed comparison makes a negative MaxCount
    // empty the list; compared as unsigned, it would be a huge limit.
    while (!Items.empty() && int64_t(Items.size()) > int64_t(MaxCount))
        Items.pop_back();
}

void TFileList::RemoveMissing() {
    std::error_code ec;
    auto keep = [&](const std::string& p) {
        if (IsFolderList) {
            auto& removable = DriveServices().IsRemovableDrivePath;
            // Folders on removable drives stay without a check, since the drive may just not be
            // inserted. Files get no such exception.
            return (removable && removable(p)) || fs::is_directory(p, ec);
        }
        return fs::exists(p, ec) && !fs::is_directory(p, ec);
    };
    Items.erase(
        std::remove_if(Items.begin(), Items.end(), [&](const std::string& p) { return !keep(p); }),
        Items.end());
}

} // namespace mv
