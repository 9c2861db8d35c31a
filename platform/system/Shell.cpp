/*
 * Carries out desktop integration by following file conventions directly: apart from opening a
 * target, which goes through StartProcess and xdg-open, the work is done on files and strings
 * here. Small helpers for folders, writing, percent-encoding and escaping sit at the top and serve
 * the public functions below. Shortcuts and the recently-used list are built as text in memory,
 * written to a temporary file beside the target and renamed over it, so a reader meets the old
 * file or the new one. The escaping pairs must stay inverse: QuoteExecLine with SplitExecLine, and
 * the entry-value escape with its unescape. No state is kept between calls; environment variables
 * are read again when needed.
 */
#include "platform/system/Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/Folders.h"
#include "platform/system/Process.h"

namespace mv::platform {

namespace {

// An unset variable and one set to nothing both come back as "", so callers test for empty alone.
std::string EnvString(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A relative XDG_DATA_HOME is ignored like an unset one; otherwise the trash and the recently-used
// list would move with the current directory.
std::string DataHome() {
    std::string d = EnvString("XDG_DATA_HOME");
    if (!d.empty() && d[0] == '/') return d;
    return (HomeFolder() / ".local" / "share").string();
}

// Applies the same absolute-path rule as DataHome, with .config under the home folder as the
// fallback.
std::string ConfigHome() {
    std::string d = EnvString("XDG_CONFIG_HOME");
    if (!d.empty() && d[0] == '/') return d;
    return (HomeFolder() / ".config").string();
}

// Creates one level only, so parents must exist first. An existing folder is accepted with
// whatever mode it has.
bool MakePrivateDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st;
    // lstat does not follow links, so a symbolic link at this path is refused even when it points
    // to a folder.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes the whole string or returns false, possibly after part of it has gone out. The descriptor
// stays open in both cases; closing it is the caller's job.
bool WriteAllFd(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // A signal arrived before anything was written; the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        // write may accept fewer bytes than asked, so the pointer and the remaining count advance
        // by what was really taken.
        p += n;
        left -= size_t(n);
    }
    return true;
}

// Characters left as they are in a file URL or a trash-info path; all others are %XX.
bool IsUrlSafe(unsigned char c) {
    // The slash is kept so that a path retains its separators. The explicit ranges do not depend
    // on the locale, so bytes of a UTF-8 character are never taken for letters.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~' || c == '/';
}

std::string PercentEncode(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char shifted by 4 would index before the hex table. A
    // space (0x20) becomes "%20", and the two bytes C3 A9 become "%C3%A9".
    for (unsigned char c : s) {
        if (IsUrlSafe(c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Returns 0 to 15, or -1 for a character that is no hex digit, which FileUrlToPath uses to
// recognise a malformed escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Escapes a value for a desktop-entry line (the general string escapes).
std::string EscapeEntryValue(const std::string& v) {
    std::string out;
    for (char c : v) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reverses EscapeEntryValue in one left-to-right pass, so an escaped backslash followed by "n" is
// not mistaken for a line break. It also accepts "\s" for a space, which the writer does not
// produce.
std::string UnescapeEntryValue(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is copied as it is.
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            switch (n) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // An unknown escape keeps its backslash. Exec values depend on this: a quoting
                // sequence such as \" must reach SplitExecLine intact.
                out += '\\';
                out += n;
            }
        } else {
            out += v[i];
        }
    }
    return out;
}

// Strips the carriage return too, so files with CRLF line ends parse like the others. Text made of
// blanks alone gives "".
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Trailing slashes are dropped first, so "/a/b//" gives "b" rather than an empty name. The root
// "/" gives "".
std::string BaseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

} // namespace

namespace {
// How long the opener's answer is awaited.
constexpr int ShellOpenWaitMs = 1500;
} // namespace

TShellOpenResult ShellOpen(const std::string& Target) {
    // "--" is not understood by every opener; a target that begins with "-" is made a path
    // or URL form that cannot be read as an option instead.
    std::string target = Target;
    // For example "-v" becomes "./-v", which still names the same file in the current directory.
    if (!target.empty() && target[0] == '-') target = "./" + target;
    // An opener that finds no application for the target ends at once with an error code;
    // one that started an application is left to it.
    TProcessResult r =
        StartProcess(TProcessRequest{{"xdg-open", target}, {}, false, ShellOpenWaitMs});
    // ENOENT is told apart so the caller can distinguish a missing opener from one that could not
    // be started.
    if (!r.Started())
        return r.Error == ENOENT ? TShellOpenResult::NotFound : TShellOpenResult::Failed;
    // Only a positive exit code counts as failure; zero and negative values are reported as Ok.
    return r.ExitCode > 0 ? TShellOpenResult::Failed : TShellOpenResult::Ok;
}

namespace {

// Whether a line "Key=a;b;c" of an entry or list names the MIME type among its values.
bool LineListsType(const std::string& Line, const std::string& Key, const std::string& Type) {
    // Key includes the "=", so "MimeType=" cannot match a longer key that merely begins with
    // MimeType. A line shorter than Key compares unequal.
    if (Line.compare(0, Key.size(), Key) != 0) return false;
    std::stringstream Values(Line.substr(Key.size()));
    std::string V;
    // Values are compared whole: in "MimeType=text/plain;text/html;" the type "text/htm" is not
    // found. The closing semicolon adds no empty value.
    while (std::getline(Values, V, ';'))
        if (V == Type) return true;
    return false;
}

// Searches sub-folders as well and stops at the first entry that lists the type. A missing folder
// simply has no application.
bool FolderHasApplicationFor(const std::filesystem::path& Folder, const std::string& Type) {
    std::error_code Ec;
    if (!std::filesystem::is_directory(Folder, Ec)) return false;
    // The error_code overloads keep an unreadable folder from throwing. An error ends the walk,
    // and the answer is then false unless a match came earlier.
    for (std::filesystem::recursive_directory_iterator It(Folder, Ec), End; !Ec && It != End;
         It.increment(Ec)) {
        if (It->path().extension() != ".desktop") continue;
        std::ifstream In(It->path());
        std::string Line;
        while (std::getline(In, Line))
            if (LineListsType(Line, "MimeType=", Type)) return true;
    }
    return false;
}

} // namespace

// Checks the association lists first, because they are a few small files, and walks the
// applications folders only when none of them names the type.
bool HasApplicationForMimeType(const std::string& MimeType) {
    std::vector<std::filesystem::path> DataDirs{UserDataFolder()};
    const char* Env = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS falls back to the two usual system folders. Empty parts
    // between colons are skipped below, since they would turn into relative paths.
    std::stringstream Dirs(Env && *Env ? Env : "/usr/local/share:/usr/share");
    for (std::string D; std::getline(Dirs, D, ':');)
        if (!D.empty()) DataDirs.emplace_back(D);
    // A default or an added association in a mimeapps.list.
    std::vector<std::filesystem::path> Lists{UserConfigFolder() / "mimeapps.list"};
    for (const auto& D : DataDirs)
        Lists.push_back(D / "applications" / "mimeapps.list");
    for (const auto& L : Lists) {
        std::ifstream In(L);
        std::string Line;
        // A line counts only with something after the "=": for "text/plain" the prefix is 11
        // characters, so a bare "text/plain=" of length 11 is passed over.
        while (std::getline(In, Line))
            if (Line.compare(0, MimeType.size() + 1, MimeType + "=") == 0 &&
                Line.size() > MimeType.size() + 1)
                return true;
    }
    for (const auto& D : DataDirs)
        if (FolderHasApplicationFor(D / "applications", MimeType)) return true;
    return false;
}

// Moves by rename, so the content is never copied and a target on another file system makes the
// call fail with the source left in place. The restore information is written before the move, and
// each failure after that removes it again.
bool MoveToTrash(const std::string& Path) {
    if (Path.empty()) return false;
    std::string abs = Path;
    // The info file records the original location, so a relative path is completed with the
    // current directory before anything else uses it.
    if (abs[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return false;
        abs = std::string(cwd) + "/" + abs;
    }
    // With a trailing slash, a link to a folder would be resolved to the folder itself; without it
    // the link is what gets examined and moved.
    while (abs.size() > 1 && abs.back() == '/')
        abs.pop_back();
    struct stat st;
    // lstat lets a dangling symbolic link be trashed too, because the link itself is checked and
    // not its target.
    if (::lstat(abs.c_str(), &st) != 0) return false;

    const std::string trash = DataHome() + "/Trash";
    std::error_code ec;
    std::filesystem::create_directories(DataHome(), ec); // missing on a fresh account
    // The order matters: MakePrivateDir makes one level, so the trash folder must come before its
    // two sub-folders.
    if (!MakePrivateDir(trash) || !MakePrivateDir(trash + "/files") ||
        !MakePrivateDir(trash + "/info"))
        return false;

    char date[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The deletion date is local time without a zone, unlike the UTC stamps in the recently-used
    // list.
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string info =
        "[Trash Info]\nPath=" + PercentEncode(abs) + "\nDeletionDate=" + date + "\n";

    const std::string base = BaseName(abs);
    // Tries "a.txt", then "a.txt.2", "a.txt.3" and so on up to ".9999". The info file and the
    // moved item share the chosen name, which is how they are paired.
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? base : base + "." + std::to_string(n);
        std::string infoPath = trash + "/info/" + name + ".trashinfo";
        // The info file is the reservation of the name: created exclusively, never through
        // a link that someone placed there.
        int fd =
            ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // The name is already reserved, so the next number is tried; another error, such as a
            // full disk, would only repeat and ends the call.
            if (errno == EEXIST) continue;
            return false;
        }
        bool ok = WriteAllFd(fd, info);
        // close stands first so that it runs even after a failed write. Its own error counts as
        // well, since it can report data that was not stored.
        ok = (::close(fd) == 0) && ok;
        std::string filesPath = trash + "/files/" + name;
        struct stat existing;
        // rename would silently replace an existing file, so an item lying in "files" without an
        // info file is looked for first. The reservation is then given back and the next number
        // tried.
        if (ok && ::lstat(filesPath.c_str(), &existing) == 0) {
            ::unlink(infoPath.c_str());
            continue;
        }
        if (!ok || ::rename(abs.c_str(), filesPath.c_str()) != 0) {
            ::unlink(infoPath.c_str());
            return false;
        }
        return true;
    }
    return false;
}

// Entry is cleared before the file is opened, and keys are stored only inside the group, so a
// false result leaves it empty. Localised keys such as "Name[de]" are stored under that full name.
bool ReadDesktopEntry(const std::string& FileName, TDesktopEntry& Entry) {
    Entry.clear();
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return false;
    // A shortcut is a few hundred bytes: a file larger than MaxDesktopEntrySize is refused
    // rather than read (one line of it could otherwise be any length). Reading one byte
    // past the limit also ends the read of a pipe or device that never ends.
    std::string text(MaxDesktopEntrySize + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // A file shorter than the buffer puts the stream in a failed state, which is the normal case
    // here; gcount tells how many bytes really arrived.
    text.resize(size_t(in.gcount()));
    if (text.size() > MaxDesktopEntrySize) return false;
    std::istringstream lineReader(std::move(text));
    std::string line;
    bool inGroup = false, found = false;
    size_t lines = 0;
    while (std::getline(lineReader, line)) {
        if (++lines > 10000) break; // a shortcut is a few lines; stop on anything huge
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Another group header, such as one for an extra action, switches storing off again,
            // so its Name and Exec do not mix with the main ones. found stays true once the group
            // has been seen.
            inGroup = line == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        // The first occurrence of a key wins; later duplicates are ignored.
        if (!key.empty() && !Entry.count(key))
            Entry[key] = UnescapeEntryValue(Trim(line.substr(eq + 1)));
    }
    return found;
}

// Works in two steps per argument: "%" is doubled so it is not read as a field code, then quotes
// are added if needed. {"app", "50% off"} gives app "50%% off". Because of the doubling, an
// argument "%u" is passed literally and does not stand for a file.
std::string QuoteExecLine(const std::vector<std::string>& Argv) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    for (size_t i = 0; i < Argv.size(); ++i) {
        if (i) out += ' ';
        std::string arg;
        for (char c : Argv[i]) {
            if (c == '%')
                arg += "%%";
            else
                arg += c;
        }
        // An empty argument must be written as "" or it would vanish between two spaces when
        // split.
        bool needQuotes = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
        if (!needQuotes) {
            out += arg;
            continue;
        }
        out += '"';
        for (char c : arg) {
            // These four characters keep a special meaning inside double quotes and take a
            // backslash; the other reserved ones are covered by the quotes alone.
            if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out;
}

// A scanner that collects one argument in cur until an unquoted blank or the end. Quoted and plain
// pieces that touch are joined, so a"b c"d gives the single argument "ab cd". The input must
// already have had its entry-value escapes removed, as ReadDesktopEntry does.
std::vector<std::string> SplitExecLine(const std::string& Exec) {
    std::vector<std::string> args;
    std::string cur;
    // inArg tells an argument that is present but empty, such as "", from no argument at all.
    // fieldCodeOnly marks one that so far consists of a dropped field code.
    bool inArg = false, fieldCodeOnly = false;
    size_t i = 0;
    auto finish = [&] {
        // Thus app %u yields just "app", while app "" yields "app" and an empty argument.
        if (inArg && !(fieldCodeOnly && cur.empty())) args.push_back(cur);
        cur.clear();
        inArg = false;
        fieldCodeOnly = false;
    };
    while (i < Exec.size()) {
        char c = Exec[i];
        if (c == ' ' || c == '\t') {
            finish();
            ++i;
        } else if (c == '"') {
            inArg = true;
            ++i;
            bool closed = false;
            while (i < Exec.size()) {
                char q = Exec[i];
                // Inside quotes a backslash passes the next character through unchanged, so an
                // escaped quote does not end the quoted part.
                if (q == '\\' && i + 1 < Exec.size()) {
                    cur += Exec[i + 1];
                    i += 2;
                } else if (q == '%' && i + 1 < Exec.size() && Exec[i + 1] == '%') {
                    cur += '%';
                    i += 2;
                } else if (q == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    cur += q;
                    ++i;
                }
            }
            // A missing closing quote makes the whole value malformed; arguments already collected
            // are discarded too.
            if (!closed) return {};
        } else if (c == '%' && i + 1 < Exec.size()) {
            char code = Exec[i + 1];
            if (code == '%') {
                cur += '%';
            } else if (!inArg || cur.empty()) {
                fieldCodeOnly = true;
            }
            inArg = true;
            i += 2;
        } else {
            cur += c;
            inArg = true;
            ++i;
        }
    }
    finish();
    return args;
}

// The Exec value passes through two layers, first command quoting and then entry escaping. An
// argument a$b becomes "a\$b" and is stored as "a\\$b"; reading reverses the layers in the
// opposite order.
bool WriteDesktopShortcut(const std::string& FileName, const std::string& Name,
                          const std::string& Program, const std::vector<std::string>& Arguments,
                          const std::string& WorkingDir) {
    std::vector<std::string> argv{Program};
    argv.insert(argv.end(), Arguments.begin(), Arguments.end());
    std::string text =
        "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + EscapeEntryValue(Name) +
        "\nExec=" + EscapeEntryValue(QuoteExecLine(argv)) + "\n";
    if (!WorkingDir.empty()) text += "Path=" + EscapeEntryValue(WorkingDir) + "\n";
    text += "Terminal=false\n";

    // The temporary file lies in the target's folder because rename is atomic only within one file
    // system.
    std::string tmp = FileName + ".XXXXXX";
    // mkostemp overwrites the X characters in place, so it needs a writable, NUL-terminated
    // buffer.
    std::vector<char> buf(tmp.begin(), tmp.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAllFd(fd, text);
    // mkostemp creates the file with mode 0600; this makes the finished shortcut readable by
    // others. The call stands before "&& ok" so that it and the close below run even after an
    // earlier failure.
    ok = ::fchmod(fd, 0644) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(buf.data(), FileName.c_str()) != 0) {
        ::unlink(buf.data());
        return false;
    }
    return true;
}

std::string FileUrlToPath(const std::string& Url) {
    if (Url.size() < 5) return {};
    std::string lower = Url.substr(0, 5);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "file:") return {};
    std::string rest = Url.substr(5);
    if (rest.rfind("//", 0) == 0) {
        size_t slash = rest.find('/', 2);
        std::string host =
            rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        // Another host means the file is not on this machine, so the URL has no local path.
        if (!host.empty() && host != "localhost") return {};
        rest = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') return {};
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        // An incomplete or non-hex escape such as "%zz" is not an error; its characters are copied
        // as they stand.
        if (rest[i] == '%' && i + 2 < rest.size()) {
            int h = HexValue(rest[i + 1]);
            int l = HexValue(rest[i + 2]);
            if (h >= 0 && l >= 0) {
                out += char(h * 16 + l);
                i += 2;
                continue;
            }
        }
        out += rest[i];
    }
    // A decoded NUL would cut the path short at the system call; refuse it.
    if (out.find('\0') != std::string::npos) return {};
    return out;
}

std::string PathToFileUrl(const std::string& Path) {
    return "file://" + PercentEncode(Path);
}

// ---- The recently-used list ------------------------------------------------------------------

namespace {

// Escapes in a single pass, so the "&" of an entity just written is not escaped a second time.
std::string XmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// UTC, as the closing Z states. The clock is read in whole seconds, so the fraction is a fixed run
// of zeros.
std::string IsoTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000000Z", &tm);
    return buf;
}

// The value of attribute Name in the start tag Tag ("" when it has none).
std::string AttributeOf(const std::string& Tag, const std::string& Name) {
    // The leading space keeps "name" from matching the end of a longer attribute name. The value
    // is returned as written, with entities not decoded.
    const std::string key = " " + Name + "=\"";
    const size_t at = Tag.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    const size_t to = Tag.find('"', from);
    return to == std::string::npos ? std::string() : Tag.substr(from, to - from);
}

// Tag with attribute Name set to Value (added when missing).
std::string WithAttribute(const std::string& Tag, const std::string& Name,
                          const std::string& Value) {
    const std::string key = " " + Name + "=\"";
    const size_t at = Tag.find(key);
    if (at == std::string::npos) {
        // A new attribute goes before "/>" or ">", so <a> with b set to 1 becomes <a b="1">. Value
        // is inserted unescaped, and Tag must not be empty.
        const size_t end = Tag.size() >= 2 && Tag.compare(Tag.size() - 2, 2, "/>") == 0
                               ? Tag.size() - 2
                               : Tag.size() - 1;
        return Tag.substr(0, end) + key + Value + "\"" + Tag.substr(end);
    }
    const size_t from = at + key.size();
    const size_t to = Tag.find('"', from);
    if (to == std::string::npos) return Tag;
    return Tag.substr(0, from) + Value + Tag.substr(to);
}

std::string ApplicationElement(const std::string& Name, const std::string& Exec,
                               const std::string& When, long Count) {
    // The command is wrapped in single quotes before escaping, so they appear as &apos; in the
    // file. When is inserted without escaping.
    return "<bookmark:application name=\"" + XmlEscape(Name) + "\" exec=\"" +
           XmlEscape("'" + Exec + "'") + "\" modified=\"" + When + "\" count=\"" +
           std::to_string(Count) + "\"/>";
}

// href must remain the first attribute, one space after the element name: UpdateRecentList
// searches for exactly that beginning.
std::string NewBookmark(const std::string& Href, const std::string& Mime, const std::string& App,
                        const std::string& Exec, const std::string& When) {
    return "  <bookmark href=\"" + XmlEscape(Href) + "\" added=\"" + When + "\" modified=\"" +
           When + "\" visited=\"" + When +
           "\">\n    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
           "        <mime:mime-type type=\"" +
           XmlEscape(Mime) +
           "\"/>\n        <bookmark:applications>\n          " +
           ApplicationElement(App, Exec, When, 1) +
           "\n        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n";
}

// Starting text for a missing or empty list. It must contain both "<xbel" and "</xbel>", or
// UpdateRecentList would refuse it.
const char* const EmptyRecentList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n</xbel>\n";

// The list with Href's entry updated (or added); false when Text is no list we can change
// without losing what it holds.
bool UpdateRecentList(std::string& Text, const std::string& Href, const std::string& Mime,
                      const std::string& App, const std::string& Exec) {
    const std::string when = IsoTimeNow();
    const size_t close = Text.rfind("</xbel>");
    if (close == std::string::npos || Text.find("<xbel") == std::string::npos) return false;
    const std::string open = "<bookmark href=\"" + XmlEscape(Href) + "\"";
    const size_t at = Text.find(open);
    if (at == std::string::npos) {
        Text.insert(close, NewBookmark(Href, Mime, App, Exec, when));
        return true;
    }
    const size_t tagEnd = Text.find('>', at);
    const size_t end = Text.find("</bookmark>", at);
    if (tagEnd == std::string::npos || end == std::string::npos || end < tagEnd) return false;
    std::string entry = Text.substr(at, end - at);
    std::string tag = entry.substr(0, tagEnd - at + 1);
    // A second "<" inside the tag means the ">" found belongs to a later element, so the entry is
    // not in a form that can be edited.
    if (tag.back() != '>' || tag.find('<', 1) != std::string::npos) return false;
    tag = WithAttribute(WithAttribute(tag, "modified", when), "visited", when);
    entry.replace(0, tagEnd - at + 1, tag);
    const std::string mine = "<bookmark:application name=\"" + XmlEscape(App) + "\"";
    const size_t appAt = entry.find(mine);
    if (appAt != std::string::npos) {
        const size_t appEnd = entry.find("/>", appAt);
        if (appEnd == std::string::npos) return false;
        const std::string old = entry.substr(appAt, appEnd + 2 - appAt);
        // A missing or unreadable count gives 0, so this use becomes the first; a count of 3
        // becomes 4.
        const long count = std::strtol(AttributeOf(old, "count").c_str(), nullptr, 10);
        entry.replace(appAt, old.size(), ApplicationElement(App, Exec, when, count + 1));
    } else {
        // The file is known but not yet used by this application, so its element joins those of
        // the others with a count of 1.
        const size_t apps = entry.find("</bookmark:applications>");
        if (apps == std::string::npos) return false;
        entry.insert(apps, "  " + ApplicationElement(App, Exec, when, 1) + "\n        ");
    }
    Text.replace(at, end - at, entry);
    return true;
}

} // namespace

std::string RecentlyUsedFile() {
    return DataHome() + "/recently-used.xbel";
}

// Reads the list, has UpdateRecentList change it in memory and replaces the file. A relative path
// is refused because it would make no valid file URL.
bool AddToRecentlyUsed(const std::string& Path, const std::string& MimeType,
                       const std::string& AppName, const std::string& AppExec) {
    if (Path.empty() || Path[0] != '/') return false;
    const std::string file = RecentlyUsedFile();
    std::error_code ec;
    std::filesystem::create_directories(DataHome(), ec);
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        } else if (std::filesystem::exists(file, ec)) {
            return false;
        }
    }
    if (text.empty()) text = EmptyRecentList;
    if (!UpdateRecentList(text, PathToFileUrl(Path), MimeType, AppName, AppExec)) return false;

    std::string tmp = file + ".XXXXXX";
    std::vector<char> buf(tmp.begin(), tmp.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAllFd(fd, text);
    ok = ::fchmod(fd, 0600) == 0 && ok;
    // The data is forced to disk before the rename, so a crash cannot leave the list's name
    // pointing at an incomplete file.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(buf.data(), file.c_str()) != 0) {
        ::unlink(buf.data());
        return false;
    }
    return true;
}

// Cases with a fixed location return from the switch. The others set var and fallback and share
// the lookup below it; a new case must do one or the other, since a null var cannot be used there.
// The folder is not created or checked for existence.
std::string SpecialFolderPath(TSpecialFolder Folder) {
    const std::string home = HomeFolder().string();
    if (home.empty()) return {};
    const char* var = nullptr;
    const char* fallback = nullptr;
    switch (Folder) {
    case TSpecialFolder::Desktop:
        var = "XDG_DESKTOP_DIR";
        fallback = "Desktop";
        break;
    case TSpecialFolder::Documents:
        return UserDocumentsFolder().string();
    case TSpecialFolder::Music:
        var = "XDG_MUSIC_DIR";
        fallback = "Music";
        break;
    case TSpecialFolder::Pictures:
        var = "XDG_PICTURES_DIR";
        fallback = "Pictures";
        break;
    case TSpecialFolder::Videos:
        var = "XDG_VIDEOS_DIR";
        fallback = "Videos";
        break;
    case TSpecialFolder::Downloads:
        var = "XDG_DOWNLOAD_DIR";
        fallback = "Downloads";
        break;
    case TSpecialFolder::Templates:
        var = "XDG_TEMPLATES_DIR";
        fallback = "Templates";
        break;
    case TSpecialFolder::Public:
        var = "XDG_PUBLICSHARE_DIR";
        fallback = "Public";
        break;
    case TSpecialFolder::AppData:
        return ConfigHome();
    case TSpecialFolder::LocalAppData:
        return DataHome();
    case TSpecialFolder::Fonts:
        return DataHome() + "/fonts";
    case TSpecialFolder::Home:
        return home;
    }
    std::string v = EnvString(var);
    if (!v.empty() && v[0] == '/') return v;
    // user-dirs.dirs: lines of XDG_xxx_DIR="$HOME/Name" or an absolute path.
    std::ifstream in(ConfigHome() + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(var) + "=";
    while (std::getline(in, line)) {
        line = Trim(line);
        // The prefix includes the "=", so comments and other variables are skipped.
        if (line.rfind(prefix, 0) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With home /home/u, the value "$HOME/Audio" loses its quotes, then the 5 characters of
        // $HOME, and becomes /home/u/Audio.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // A value that is still relative is not accepted; the search goes on and may end at the
        // fallback.
        if (!value.empty() && value[0] == '/') return value;
    }
    return home + "/" + fallback;
}

} // namespace mv::platform
