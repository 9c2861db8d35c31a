/*
 * Gives the rest of the program its file helpers on top of the platform layer and keeps their
 * process-wide state in namespace-level variables. New temporary entries are made through
 * CreateEntryIn, which records a file by name and locks a folder; the clean-up routines later use
 * those records and locks to tell entries in use from leftovers. GetTempFolder makes the folder it
 * names, so the routines that call it finish by removing that folder again when it is empty.
 * Switch look-ups find nothing before SetCommandLineParams has run, and a queued program is set
 * first, given its check second and run last.
 */
#include "foundation/Files.h"
#include "foundation/Hooks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Links.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/SysFuncs.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileHandles.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"
#include "platform/base/Locale.h"
#include "platform/base/SafeSave.h"
#include "platform/system/Process.h"

namespace mv {

namespace fs = std::filesystem;

// The position in this table is the switch's index, so the order must match the sw constants in
// the header: "sfn" stands at 15, the value of swSettingsFileName. A new switch needs an entry, a
// constant and a higher CommandLineSwitchCount.
const TCommandLineSwitch CommandLineSwitches[CommandLineSwitchCount] = {
    {"p", "Print"},
    {"pt", "PrintTo"},
    {"npd", "NoPrintDialog"},
    {"st", "SystemTray"},
    {"n", "DontCreateNewDoc"},
    {"r", "Restored"},
    {"m", "Maximized"},
    {"dls", "DontLoadSettings"},
    {"lsi", "LoadSettingsFromIni"},
    {"lsr", "LoadSettingsFromReg"},
    {"dss", "DontSaveSettings"},
    {"ssi", "SaveSettingsToIni"},
    {"ssr", "SaveSettingsToReg"},
    {"fs", "FullScreen"},
    {"assoc", "Associate"},
    {"sfn", "SettingsFileName"},
    {"iscs", "InstallSpellchecker"},
    {"sn", "SessionName"},
    {"ui", "Uninstall"},
};

namespace {

std::vector<std::string> g_folderStack;
// Holds the parameters without the program itself, so the 1-based number of a parameter is also
// the zero-based index of the one after it. GetCommandLineSwitchValue relies on this.
std::vector<std::string> g_params;
std::vector<std::string> g_relaunchParams;
std::string g_setupFileName;
// The temporary files this instance made and still counts as its own.
std::set<std::string> g_ownTempFiles;
// An empty Path means that nothing is queued, and an empty Check that the program may start
// without a condition.
struct TQueuedProgram {
    std::string Path;
    std::vector<std::string> Params;
    std::function<bool()> Check;
} g_queued;

// Indexed by the kind of temporary file. DeleteTemporaryFiles also uses entry 1 to recognise safe
// copies by their ending, so the order matters beyond the naming.
const char* const kTempKindExt[4] = {"tmp", "aad", "rtf", "bmp"};

// 16 random hexadecimal digits from the kernel's generator.
std::string RandomToken() {
    uint64_t v = 0;
    // Without random bytes the name would be predictable, so this throws instead of falling back;
    // CreateEntryIn and CreateTempEntry let the exception through to their caller.
    if (!platform::SystemRandomBytes(&v, sizeof v))
        throw EFileError("No random numbers for temporary names");
    // Sixteen digits and the terminating zero. The format pads with zeros, so the token has the
    // same length for small values too.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// True when Path is a folder (not a link) of this user that nobody else may enter; a
// folder of ours with looser rights is tightened.
bool IsPrivateFolder(const std::string& path) {
    return platform::EnsurePrivateFolder(path);
}

// Shared by GetTempFolder, which fills it, and RemoveTempFolderIfEmpty, which clears it once the
// folder is gone. Empty means that no substitute folder is in use.
std::string& FallbackTempFolder() {
    static std::string folder;
    return folder;
}

std::string FormatGrouped(double value, int decimals) {
    // Thousands grouped with a space; the decimal separator of the user's locale.
    const lconv* lc = std::localeconv();
    const char decimalSep =
        lc && lc->decimal_point && *lc->decimal_point ? *lc->decimal_point : '.';
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    size_t dot = s.find('.');
    std::string intPart = dot == std::string::npos ? s : s.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    // The sign is taken off before grouping, or it would count as a digit and "-123" would become
    // "- 123".
    bool neg = !intPart.empty() && intPart[0] == '-';
    if (neg) intPart.erase(0, 1);
    std::string grouped;
    for (size_t i = 0; i < intPart.size(); ++i) {
        // A space goes in where the digits still to come are a multiple of three. For "65534" that
        // is at i = 2, with 5 - 2 = 3 digits left, giving "65 534".
        if (i > 0 && (intPart.size() - i) % 3 == 0) grouped += ' ';
        grouped += intPart[i];
    }
    return (neg ? "-" : "") + grouped +
           (frac.empty() ? std::string() : std::string(1, decimalSep) + frac);
}

// The temporary folders this instance made, each held locked by an open descriptor while it
// exists: a start removes the folders no running instance holds (what a killed save left).
std::vector<int>& HeldTempFolders() {
    // The descriptors stay open on purpose: the kernel drops a lock when its process ends, however
    // it ends, and that is how a later start recognises an abandoned folder.
    static std::vector<int> held;
    return held;
}

void HoldTempFolder(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // keep the lock alive after this instance has ended.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Does not wait for the lock. When it cannot be had, the folder remains usable but is not
    // marked as held by this instance.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        HeldTempFolders().push_back(fd);
    else
        ::close(fd);
}

// Creates a new empty file or folder of random name in the folder dir (with its trailing "/").
// Error (when given) receives the error of the last attempt.
std::string CreateEntryIn(const std::string& dir, const std::string& prefix,
                          const std::string& ext, bool folder, int* error = nullptr) {
    // An empty dir means that no private folder could be had. Going on would create the entry in
    // the current folder instead.
    if (dir.empty()) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = dir + prefix + RandomToken() + ext;
        const int err = folder ? platform::MakeFolder(name, 0700) : platform::CreateNewFile(name);
        if (err == 0) {
            // Marks the file as this instance's own, which is what allows DeleteTemporaryFiles to
            // wipe a safe copy.
            if (!folder) g_ownTempFiles.insert(name);
            if (folder) HoldTempFolder(name);
            return name;
        }
        if (error) *error = err;
        // Only a name clash is worth another random name. Any other error ends the attempts at
        // once, and CreateTempEntry looks at it to decide whether the folder itself has vanished.
        if (err != EEXIST) return {};
    }
    return {};
}

// Creates a new empty file or folder of random name in the temporary folder.
std::string CreateTempEntry(const std::string& prefix, const std::string& ext, bool folder) {
    // The temporary folder goes when its last entry goes (ReleaseEmptyTempFolder), perhaps by
    // another instance between the look-up and the creation: it is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string dir;
        // Looked up again on each attempt, because this call is what makes a vanished folder anew.
        GetTempFolder(dir);
        int error = 0;
        std::string name = CreateEntryIn(dir, prefix, ext, folder, &error);
        // Only ENOENT, the folder having gone in the meantime, leads to another round. Success, a
        // missing folder name and other errors return right away, the last two with an empty name.
        if (!name.empty() || dir.empty() || error != ENOENT) return name;
    }
    return {};
}

// Returns the 1-based number of the first match, or 0. With the parameters "a.txt", "-PT", "lp"
// the name "pt" gives 2, which is also the index of "lp" in g_params.
int32_t FindSwitchParam(const std::string& name) {
    const std::string lower = platform::LowerAscii(name);
    for (size_t i = 0; i < g_params.size(); ++i) {
        const std::string& p = g_params[i];
        // The length test keeps a lone "-" or "/" from matching an empty name.
        if (p.size() > 1 && (p[0] == '-' || p[0] == '/') && platform::LowerAscii(p.substr(1)) == lower)
            return int32_t(i + 1);
    }
    return 0;
}

} // namespace

void GetCurrentFolder(std::string& Path) {
    std::error_code ec;
    Path = fs::current_path(ec).string();
    // When the current folder cannot be read, Path is empty here and becomes "/". The root already
    // ends in a slash and gets no second one.
    if (Path.empty() || Path.back() != '/') Path += '/';
}

void PushCurrentFolder() {
    std::string p;
    GetCurrentFolder(p);
    g_folderStack.push_back(p);
}

void PopCurrentFolder() {
    if (g_folderStack.empty()) return;
    std::error_code ec;
    // The saved entry is dropped even when the change of folder fails, so that pushes and pops
    // stay paired.
    fs::current_path(g_folderStack.back(), ec);
    g_folderStack.pop_back();
}

bool SameTextIgnoreCase(std::string_view A, std::string_view B) {
    return platform::CaseFoldEqual(platform::Utf8ToWide(A), platform::Utf8ToWide(B));
}

void RemoveFileExt(const std::string& Name, std::string& Result) {
    size_t slash = Name.rfind('/');
    size_t dot = Name.rfind('.');
    // Only the last dot counts: "a.tar.gz" gives "a.tar". In "/a.b/c" the dot stands before the
    // last slash, so the name is returned whole.
    Result = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                 ? Name
                 : Name.substr(0, dot);
}

// Shortens in two stages, dropping folders first and cutting the file name only if that is not
// enough. At one unit per character and a MaxWidth of 20, "/home/ann/docs/report.txt" loses "ann"
// and then "docs" and becomes "/home/.../report.txt", exactly 20 wide.
void MinimizePathText(const std::string& FileName, const TTextWidthFunc& TextWidth,
                      int32_t MaxWidth, std::string& Text, bool FullPaths) {
    Text = FileName;
    if (!FullPaths) {
        size_t slash = FileName.rfind('/');
        // A path that ends in a slash has no name after it and is kept whole, since the text would
        // otherwise be empty.
        if (slash != std::string::npos && slash + 1 < FileName.size())
            Text = FileName.substr(slash + 1);
    }
    if (MaxWidth == 0 || TextWidth(Text) <= MaxWidth) return;

    std::string root;
    // The root is the text up to and including the first run of slashes, and it is never dropped:
    // "/" for an absolute path, "docs/" for "docs/a/b.txt", nothing for a bare name.
    size_t firstSlash = Text.find('/');
    if (firstSlash != std::string::npos) {
        size_t end = Text.find_first_not_of('/', firstSlash);
        root = Text.substr(0, end == std::string::npos ? Text.size() : end);
    }
    const int32_t maxRest = MaxWidth - (root.empty() ? 0 : TextWidth(root));
    std::vector<std::string> parts;
    {
        std::string rest = Text.substr(root.size());
        size_t pos = 0;
        // The "<=" makes an empty rest yield one empty part, so parts.back() below always has an
        // element to refer to.
        while (pos <= rest.size()) {
            size_t end = rest.find('/', pos);
            if (end == std::string::npos) end = rest.size();
            parts.push_back(rest.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    auto joined = [&parts] {
        std::string s;
        for (size_t i = 0; i < parts.size(); ++i)
            s += (i ? "/" : "") + parts[i];
        return s;
    };
    bool dropped = false;
    size_t dropPos = 0;
    const int32_t ellipsisSlash = TextWidth(".../");
    // The width of ".../" is added once a folder has gone, because the dots are inserted only
    // after the loop.
    while (parts.size() >= 2 && TextWidth(joined()) + (dropped ? ellipsisSlash : 0) > maxRest) {
        // The first folder after the root is kept as long as there are others to drop. With two
        // parts left it goes too, leaving ".../" and the file name.
        dropPos = parts.size() == 2 ? 0 : 1;
        parts.erase(parts.begin() + long(dropPos));
        dropped = true;
    }
    if (dropped) parts.insert(parts.begin() + long(dropPos), "...");
    bool shortened = false;
    const int32_t ellipsis = TextWidth("...");
    // Cutting stops when the last part is down to 10 bytes, so the result may still be wider than
    // MaxWidth. The dots are counted from the first cut on, though they are added after the loop.
    while (parts.back().size() >= 11 &&
           TextWidth(joined()) + (shortened ? ellipsis : 0) > maxRest) {
        parts.back().erase(0, 1);
        shortened = true;
    }
    if (shortened) parts.back() = "..." + parts.back();
    Text = root + joined();
}

// Works on the text of the path and does not resolve links: "/a/./b/../c/" becomes "/a/c". Path
// and Result may be the same string, as in CreateTempSubfolder, because Path is no longer read
// when the final result is stored.
void ShellCanonicalPath(const std::string& Path, std::string& Result) {
    Result = Path;
    if (Path.empty()) return;
    std::error_code ec;
    fs::path p(Path);
    if (!p.is_absolute()) {
        // The link itself is looked at, not its target, so a dangling link counts as existing. A
        // word that names nothing comes back unchanged, which lets switch values that are not
        // paths through.
        if (!fs::exists(fs::symlink_status(p, ec))) return;
        p = fs::absolute(p, ec);
        if (ec) return;
    }
    std::string s = p.lexically_normal().string();
    // The length test keeps the root "/" from being stripped to nothing.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    Result = s;
}

int64_t GetFileSizeByName(const std::string& Name) {
    platform::TFileInfo info;
    // A folder gives -1 as well, so callers can take any result of 0 or more as the size of a
    // file.
    if (!platform::GetFileInfo(Name, info) || info.IsFolder()) return -1;
    return info.Size;
}

int64_t GetFileSizeOnDisk(const std::string& Name) {
    int64_t size = GetFileSizeByName(Name);
    if (size < 0) return -1;
    std::string folder =
        Name.substr(0, Name.rfind('/') == std::string::npos ? 0 : Name.rfind('/') + 1);
    const int64_t cluster = GetClusterSize(folder.empty() ? "." : folder);
    // Rounds up to whole blocks: 4097 bytes in blocks of 4096 give (4097 + 4095) / 4096 = 2
    // blocks, or 8192. An empty file stays at 0. The block size must not be 0.
    return (size + cluster - 1) / cluster * cluster;
}

// The order of the tests matters. From 16777215 bytes on, two decimals are shown even for whole
// megabytes; below that, only exact multiples are given in MB, so 2097152 is "2 MB" but 1572864 is
// "1 536 KB". 65535 bytes already round to "64 KB".
void FormatByteSize(int64_t Size, std::string& Text) {
    if (Size < 65535)
        Text = FormatGrouped(double(Size), 0) + " bytes";
    else if (Size >= 16777215)
        Text = FormatGrouped(double(Size) / 1048576.0, 2) + " MB";
    else if (Size % 1048576 == 0)
        Text = FormatGrouped(double(Size / 1048576), 0) + " MB";
    else
        Text = FormatGrouped(double(std::llround(double(Size) / 1024.0)), 0) + " KB";
}

void FileSizeText(const std::string& Name, std::string& Text) {
    FormatByteSize(GetFileSizeByName(Name), Text);
}

void FolderSizeText(const std::string& Folder, std::string& Text) {
    int64_t size = 0;
    GetFolderSizeOnDisk(Folder, size);
    FormatByteSize(size, Text);
}

bool IsValidNewFileName(const std::string& Name) {
    if (Name.empty() || Name.find('/') != std::string::npos) return false;
    std::string dir;
    GetTempFolder(dir);
    const std::string path = dir + Name;
    platform::TFileInfo info;
    // An entry that exists already proves the name usable and is left untouched; only a file made
    // by the test below is removed.
    if (platform::GetFileInfo(path, info, false)) return true;
    // Creating the file lets the file system itself judge the name, its length included, instead
    // of repeating its rules here.
    if (platform::CreateNewFile(path) != 0) return false;
    platform::RemoveFile(path);
    ReleaseEmptyTempFolder(path);
    return true;
}

TDateTime GetFileDateTime(const std::string& Name, bool LastWrite) {
    platform::TFileInfo info;
    if (!platform::GetFileInfo(Name, info)) return NowDateTime();
    int64_t secs = info.WriteTime;
    // A negative BirthTime means that no creation time is known, and the last-write time stands in
    // for it.
    if (!LastWrite && info.BirthTime >= 0) secs = info.BirthTime;
    TDateTime t = UnixToLocalDateTime(secs);
    // Two-second resolution, as the program's date stamps have always had.
    TDateTimeParts p = DecodeDateTimeParts(t);
    TDateTime r;
    // Clearing the lowest bit rounds odd seconds down, 37 to 36, so the minute never changes. If
    // the parts cannot be encoded, the unrounded time is returned.
    if (TryEncodeDateTime(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second & ~1, 0, r)) return r;
    return t;
}

int64_t DateTimeToSeconds(TDateTime Value) {
    // Rounding down keeps the fraction positive for negative values too: -1.25 splits into -2 days
    // and 0.75, giving -172800 + 64800 = -108000.
    const double days = std::floor(Value);
    // Rounded to milliseconds before the division, so that a fraction stored slightly too small
    // does not lose a whole second.
    const int64_t ms = std::llround((Value - days) * 86400000.0);
    return int64_t(days) * 86400 + ms / 1000;
}

void EscapeMenuCaption(const std::string& Text, std::string& Result) {
    if (Text == "-") {
        Result = "- ";
        return;
    }
    Result.clear();
    for (char c : Text) {
        Result += c;
        if (c == '&') Result += '&';
    }
}

void MenuCaptionToText(const std::string& Caption, std::string& Result) {
    std::string plain;
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == '&') {
            // The character after an ampersand is copied without being examined, so "&&" leaves
            // one ampersand, while a single one at the end vanishes.
            if (i + 1 < Caption.size()) plain += Caption[++i];
        } else {
            plain += Caption[i];
        }
    }
    // Only the first tab separates the shortcut: "&Open\tCtrl+O" becomes "Open (Ctrl+O)".
    size_t tab = plain.find('\t');
    Result = tab == std::string::npos ? plain
                                      : plain.substr(0, tab) + " (" + plain.substr(tab + 1) + ")";
}

void SetCommandLineParams(const std::vector<std::string>& Params) {
    g_params = Params;
}
const std::vector<std::string>& CommandLineParams() {
    return g_params;
}

uint8_t CommandLineSwitchIndex(const std::string& Param) {
    std::string p = Param;
    // The leading sign is optional here, unlike in FindSwitchParam: "pt" and "-PT" both give 1.
    if (!p.empty() && (p[0] == '-' || p[0] == '/')) p.erase(0, 1);
    p = platform::LowerAscii(p);
    for (int i = 0; i < CommandLineSwitchCount; ++i)
        if (p == platform::LowerAscii(CommandLineSwitches[i].Short) ||
            p == platform::LowerAscii(CommandLineSwitches[i].Long))
            return uint8_t(i);
    return 255;
}

int32_t FindCommandLineSwitch(const std::string& Name) {
    return FindSwitchParam(Name);
}

bool HasCommandLineSwitch(int32_t Index) {
    if (Index < 0 || Index >= CommandLineSwitchCount) return false;
    return FindSwitchParam(CommandLineSwitches[Index].Short) > 0 ||
           FindSwitchParam(CommandLineSwitches[Index].Long) > 0;
}

void GetCommandLineSwitchValue(int32_t Index, const std::string& Default, std::string& Value) {
    Value = Default;
    if (Index < 0 || Index >= CommandLineSwitchCount) return;
    // The short name is looked for first and wins even when the long one stands earlier among the
    // parameters.
    int32_t n = FindSwitchParam(CommandLineSwitches[Index].Short);
    if (n == 0) n = FindSwitchParam(CommandLineSwitches[Index].Long);
    // n is the index of the parameter after the switch; when it equals the count, the switch came
    // last and Default stays. The next parameter is taken as the value even if it looks like a
    // switch itself.
    if (n == 0 || n >= int32_t(g_params.size())) return;
    ShellCanonicalPath(g_params[size_t(n)], Value);
}

bool SaveStringToFile(const std::string& FileName, std::string_view Bytes) {
    // Failures arrive as exceptions and become a plain false here, so the caller does not learn
    // the reason.
    try {
        TMemory m;
        m.SetData(Bytes.data(), int32_t(Bytes.size()));
        m.SaveToFile(FileName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Beside the instance channel: in the session's runtime folder when there is one, so that
// instances of other sessions, which cannot see this one, never share the folder.
std::string SharedTempFolderName() {
    // Only an absolute path is accepted; an empty or relative value falls through to the system's
    // temporary folder, where the user's number keeps the folders of different users apart.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return std::string(runtime) + "/mervolin-temp";
    return platform::SystemTempFolder().string() + "/mervolin-" +
           std::to_string(platform::EffectiveUserId());
}

} // namespace

// Tries the shared folder, then a fresh one of random name, then "tmp" in the user's cache folder,
// and returns an empty Path if none is private. Callers must test for that, since a name appended
// to it would land in the current folder.
void GetTempFolder(std::string& Path) {
    const std::string shared = SharedTempFolderName();
    // An existing entry is no failure, as another instance may have made the folder; whether it
    // can be used is decided by IsPrivateFolder.
    if (const int err = platform::MakeFolder(shared, 0700); err == 0 || err == EEXIST) {
        if (IsPrivateFolder(shared)) {
            Path = shared + "/";
            return;
        }
    }
    // The usual name is taken by something that is not ours: use a fresh folder of random
    // name for this run.
    std::string& fallback = FallbackTempFolder();
    // The substitute is reused for the rest of the run but tested on each call, because it may
    // have been removed since.
    if (fallback.empty() || !IsPrivateFolder(fallback)) {
        fallback = platform::MakeUniqueFolder(shared + "-XXXXXX");
        if (fallback.empty()) {
            fallback = platform::UserCacheFolder().string() + "/tmp";
            std::error_code ec;
            fs::create_directories(fallback, ec);
            if (!IsPrivateFolder(fallback)) fallback.clear();
        }
    }
    Path = fallback.empty() ? std::string() : fallback + "/";
}

namespace {

// Removes Folder (a path without the trailing "/") when it is the program's temporary folder
// and empty: what another instance keeps there keeps the folder.
void RemoveTempFolderIfEmpty(std::string Folder) {
    // GetTempFolder returns its path with a trailing slash, while the names compared below have
    // none.
    while (Folder.size() > 1 && Folder.back() == '/')
        Folder.pop_back();
    std::string& fallback = FallbackTempFolder();
    const bool isFallback = !fallback.empty() && Folder == fallback;
    // This test confines the removal to the program's own folders; ReleaseEmptyTempFolder hands
    // over the parent of whatever entry was removed.
    if (Folder != SharedTempFolderName() && !isFallback) return;
    // rmdir refuses a folder that still has entries, so no separate test is needed that another
    // instance could overtake. Clearing the substitute makes the next GetTempFolder start afresh.
    if (::rmdir(Folder.c_str()) == 0 && isFallback) fallback.clear();
}

} // namespace

void ReleaseEmptyTempFolder(const std::string& RemovedEntry) {
    std::string parent = RemovedEntry;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    // The parent is found from the text alone, since the entry no longer exists. A bare name or an
    // entry directly under "/" has no parent to consider.
    const size_t slash = parent.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    parent.resize(slash);
    RemoveTempFolderIfEmpty(parent);
}

void GetSafeCopyFolder(std::string& Path) {
    const std::string folder = platform::UserStateFolder().string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // An empty Path makes CreateEntryIn fail, so no safe copy is written to a folder that others
    // may enter.
    Path = IsPrivateFolder(folder) ? folder + "/" : std::string();
}

TDriveType DriveTypeOfMount(std::string_view FsType, std::string_view MountPoint, bool Removable) {
    static const char* const remote[] = {"nfs",   "nfs4",  "cifs",       "smb3",
                                         "smbfs", "sshfs", "fuse.sshfs", "9p",
                                         "afs",   "ncpfs", "davfs",      "fuse.rclone"};
    // The file-system type is tested before the place of the mount, so an "nfs" mount under
    // "/media/" is remote and not removable.
    for (const char* r : remote)
        if (FsType == r) return DRIVE_REMOTE;
    if (FsType == "tmpfs" || FsType == "ramfs") return DRIVE_RAMDISK;
    if (FsType == "iso9660" || FsType == "udf") return DRIVE_CDROM;
    if (Removable || MountPoint.rfind("/media/", 0) == 0 || MountPoint.rfind("/run/media/", 0) == 0)
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

TDriveType GetDriveTypeOf(const std::string& Path) {
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return DRIVE_UNKNOWN;
    return DriveTypeInMountTable(in, Path);
}

TDriveType DriveTypeInMountTable(std::istream& in, const std::string& Path) {
    std::error_code ec;
    // Links are resolved in the part of the path that exists, and the rest may be missing, so a
    // file still to be created can be asked about.
    fs::path p = fs::weakly_canonical(fs::absolute(Path, ec), ec);
    if (ec) return DRIVE_NO_ROOT_DIR;
    const std::string target = p.string();
    auto unescape = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // The mount table writes special characters as a backslash and three octal digits:
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
            if (s[i] == '\\' && i + 3 < s.size()) {
                out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
                i += 3;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    std::string line, bestMount, bestType, bestSource;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        size_t pos = 0;
        while (pos < line.size()) {
            size_t end = line.find(' ', pos);
            if (end == std::string::npos) end = line.size();
            f.push_back(line.substr(pos, end - pos));
            pos = end + 1;
        }
        // The number of optional fields before the "-" varies, so the type and source are found
        // from that mark. The mount point has a fixed place, the fifth field.
        auto sep = std::find(f.begin(), f.end(), "-");
        if (f.size() < 5 || sep == f.end() || sep + 2 >= f.end()) continue;
        const std::string mount = unescape(f[4]);
        // The character after the mount point must be a slash, or "/home" would claim "/homework".
        const bool inside = target == mount || mount == "/" ||
                            (target.rfind(mount, 0) == 0 && target.size() > mount.size() &&
                             target[mount.size()] == '/');
        // The longest mount point that contains the path wins: "/home" over "/" for "/home/ann".
        // On equal length the later line wins, as a later mount covers an earlier one at the same
        // place.
        if (inside && mount.size() >= bestMount.size()) {
            bestMount = mount;
            bestType = *(sep + 1);
            bestSource = *(sep + 2);
        }
    }
    // A chroot or container may list no mount for "/": a path that exists is on a fixed drive.
    if (bestMount.empty()) return fs::exists(p, ec) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
    bool removable = false;
    if (bestSource.rfind("/dev/", 0) == 0) {
        // The source may be a link (a name by label or id): the block device it names counts.
        fs::path source = fs::canonical(bestSource, ec);
        if (ec) source = bestSource;
        ec.clear();
        std::string dev = source.filename().string();
        fs::path sys = fs::path("/sys/class/block") / dev;
        // A partition has no removable flag of its own, so that of the disk above it is read: for
        // "sdb1" the one of "sdb".
        fs::path flag = fs::exists(sys / "partition", ec)
                            ? fs::canonical(sys, ec).parent_path() / "removable"
                            : sys / "removable";
        std::ifstream r(flag);
        int v = 0;
        // A flag that is missing or cannot be read counts as not removable.
        removable = (r >> v) && v == 1;
    }
    return DriveTypeOfMount(bestType, bestMount, removable);
}

// Asked through the drive services, as the settings store asks it: the start-up or a test
// may answer in place of the mount table.
bool IsRemovableDrivePath(const std::string& Path) {
    const auto& Ask = DriveServices().IsRemovableDrivePath;
    return Ask && Ask(Path);
}

bool RewindFile(int Fd) {
    return platform::RewindFileHandle(Fd);
}

void GetUniqueTempFileName(const std::string& Ext, std::string& Name) {
    Name = CreateTempEntry("~Vuz", Ext, false);
}

void GetUniqueVisibleTempFileName(const std::string& Ext, std::string& Name) {
    // Without the "~" the name does not match the mask of the clean-up routines, so such a file is
    // not wiped by them, and while it exists it keeps the temporary folder in place.
    Name = CreateTempEntry("Vuz", Ext, false);
}

std::string GetTempFileNameOfKind(int32_t Kind) {
    std::string name;
    if (Kind < 0 || Kind > 3) Kind = 0;
    // Safe copies must outlive a crash, a power cut and a reboot: not in the temporary folder,
    // which the desktop empties at every log-out and boot.
    if (Kind == 1) {
        std::string dir;
        GetSafeCopyFolder(dir);
        // The copy is recorded as this instance's own, so DeleteTemporaryFiles wipes it at the end
        // unless KeepTempFile was called for it.
        return CreateEntryIn(dir, "~Vuz", std::string(".") + kTempKindExt[Kind], false);
    }
    GetUniqueTempFileName(std::string(".") + kTempKindExt[Kind], name);
    return name;
}

void CreateTempSubfolder(std::string& Path) {
    Path = CreateTempEntry("~Vuz", "", true);
    if (!Path.empty()) ShellCanonicalPath(Path, Path);
}

void SetDownloadedSetupFileName(const std::string& Name) {
    g_setupFileName = Name;
}

void KeepTempFile(const std::string& Name) {
    // Name must be spelt exactly as it was returned on creation, because the set compares plain
    // text.
    g_ownTempFiles.erase(Name);
}

void DeleteTemporaryFiles() {
    if (const auto& other = FoundationHooks().OtherInstanceRunning; other && other()) return;
    std::string dir;
    GetTempFolder(dir);
    if (dir.empty()) return;
    // The names are gathered before anything is wiped, so the folder does not change while it is
    // being searched.
    std::vector<std::pair<std::string, int32_t>> entries;
    TSearchRec rec;
    if (SearchFirst(dir + "~Vuz*", faAnyFile, rec) == 0) {
        do {
            entries.emplace_back(rec.Name, rec.Attr);
        } while (SearchNext(rec) == 0);
    }
    SearchClose(rec);
    const std::string safeCopyExt = std::string(".") + kTempKindExt[1];
    for (const auto& [name, attr] : entries) {
        if (name.compare(0, 4, "~Vuz") != 0) continue; // the mask ignores case; the prefix must not
        const std::string path = dir + name;
        if (attr & faDirectory) {
            WipeFolder(path);
            continue;
        }
        // A locked file is in use (another instance's safe copy); a safe copy that is not
        // this instance's may be the only copy of another run's work.
        if (platform::IsFileLocked(path)) continue;
        const bool safeCopy =
            name.size() > safeCopyExt.size() &&
            name.compare(name.size() - safeCopyExt.size(), safeCopyExt.size(), safeCopyExt) == 0;
        if (safeCopy && !g_ownTempFiles.count(path)) continue;
        WipeFile(path);
        g_ownTempFiles.erase(path);
    }
    // The setup file is a bare name inside the temporary folder; one with a slash could lead out
    // of it and is ignored.
    if (!g_setupFileName.empty() && g_setupFileName.find('/') == std::string::npos)
        WipeFile(dir + g_setupFileName);
    // This instance's own safe copies, in the safe-copy folder, that it did not keep.
    std::string safeDir;
    GetSafeCopyFolder(safeDir);
    // Copied to a list first, because erasing from the set while walking through it would
    // invalidate the iterator.
    std::vector<std::string> own;
    for (const std::string& path : g_ownTempFiles)
        if (!safeDir.empty() && path.rfind(safeDir, 0) == 0) own.push_back(path);
    for (const std::string& path : own) {
        if (platform::IsFileLocked(path)) continue;
        WipeFile(path);
        g_ownTempFiles.erase(path);
    }
    // Needed even when nothing was wiped, as GetTempFolder above may just have made the folder.
    RemoveTempFolderIfEmpty(dir);
}

// Compares device and inode instead of names, because the folder is usually gone by now and its
// path leads nowhere. At most one descriptor is released per call.
void ReleaseTempFolder(const std::string& Path) {
    struct stat gone {};
    const bool exists = ::stat(Path.c_str(), &gone) == 0;
    auto& held = HeldTempFolders();
    for (auto it = held.begin(); it != held.end(); ++it) {
        struct stat st {};
        // The folder removed (its descriptor's inode has no name left), or this very folder.
        const bool match = ::fstat(*it, &st) == 0 &&
                           (st.st_nlink == 0 || (exists && st.st_dev == gone.st_dev &&
                                                 st.st_ino == gone.st_ino));
        if (!match) continue;
        ::close(*it);
        held.erase(it);
        return;
    }
}

int RemoveStaleTempFiles() {
    std::string dir;
    GetTempFolder(dir);
    if (dir.empty()) return 0;
    int removed = platform::RemoveStaleSaveTemps(dir.substr(0, dir.size() - 1), "");
    // Working folders ("~Vuz...": a DOCX save's unpacked parts, ...) that no running instance
    // holds locked were left by a run that was killed.
    TSearchRec rec;
    std::vector<std::string> folders;
    if (SearchFirst(dir + "~Vuz*", faDirectory, rec) == 0) {
        do {
            if ((rec.Attr & faDirectory) && rec.Name.compare(0, 4, "~Vuz") == 0)
                folders.push_back(dir + rec.Name);
        } while (SearchNext(rec) == 0);
    }
    SearchClose(rec);
    for (const std::string& path : folders) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Locks of this kind belong to the opened descriptor, so the attempt also fails for
        // folders this same process holds, and its own working folders are spared too.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        if (!free) continue;
        WipeFolder(path);
        ++removed;
    }
    RemoveTempFolderIfEmpty(dir);
    return removed;
}

void GetCurrentUserName(std::string& Name) {
    Name = platform::UserLoginName();
}

void GetBackupFolder(std::string& Path) {
    Path = Options.BackupFolder;
}

bool IsProcessElevated() {
    return platform::IsSuperUser();
}

void SetRelaunchParameters(const std::vector<std::string>& Params) {
    g_relaunchParams = Params;
}

bool RelaunchElevated() {
    std::error_code ec;
    // The link names the program file that is actually running, whatever name or folder it was
    // started from.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    platform::TProcessRequest req;
    req.Argv = {"pkexec", self.string()};
    req.Argv.insert(req.Argv.end(), g_relaunchParams.begin(), g_relaunchParams.end());
    req.WorkingDir = self.parent_path().string();
    // The result tells only whether pkexec was started, not whether the user was granted the
    // rights.
    return platform::StartProcess(req).Started();
}

void SetQueuedProgram(const std::string& Path, const std::vector<std::string>& Params) {
    // Replaces the whole record, so the check of an earlier program cannot be applied to this one.
    g_queued = TQueuedProgram{Path, Params, {}};
}

void SetQueuedProgramCheck(std::function<bool()> Check) {
    g_queued.Check = std::move(Check);
}

void ClearQueuedProgram() {
    g_queued = TQueuedProgram{};
}

const std::vector<std::string>& QueuedProgramParams() {
    return g_queued.Params;
}

bool RunQueuedProgram() {
    if (g_queued.Path.empty()) return false;
    // The check runs directly before the start to leave little time for the file to change in
    // between. The record stays queued afterwards, so a second call would run the check and start
    // the program again.
    if (g_queued.Check && !g_queued.Check()) return false;
    platform::TProcessRequest req;
    req.Argv.push_back(g_queued.Path);
    req.Argv.insert(req.Argv.end(), g_queued.Params.begin(), g_queued.Params.end());
    return platform::StartProcess(req).Started();
}

} // namespace mv
