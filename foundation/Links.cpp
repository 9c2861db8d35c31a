/*
 * Parses and opens hyperlink targets and carries out the file and folder work around them.
 * OpenURLOrFile decides by the form of the text: addresses and mail go to the desktop opener,
 * while everything else, and file addresses with a local path, goes through OpenLocalFile, which
 * may refuse or ask first. URL resolution splits both addresses with ParseURL, merges the parts
 * and tidies the path. The folder walkers share ListEntries, which takes a full listing before
 * anything changes, so copying and wiping do not disturb their own walk. Decisions that belong to
 * the program come from LinkHost.
 */
#include "foundation/Links.h"
#include "foundation/Hooks.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "foundation/Files.h"
#include "foundation/MsgBox.h"
#include "foundation/SysFuncs.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Locale.h"
#include "platform/system/Process.h"
#include "platform/system/Shell.h"

namespace mv {

// ParseURL stores the spelling used here, so a scheme typed in capitals comes out in lower case.
const char* const URLSchemes[11] = {"ftp",  "http",   "https", "gopher", "mailto",  "news",
                                    "nntp", "telnet", "wais",  "file",   "prospero"};

namespace {

const char* const kMsgBrowserError =
    "Error launching Web browser.\rYou might wish to visit this URL manually:\r\r%s\r\rMervolin "
    "has placed this URL onto the clipboard.";
const char* const kMsgMailError = "Error launching Mail client.";
const char* const kMsgOpenWarning =
    "Opening %s\r\rSome files can contain viruses or otherwise be harmful to your "
    "computer.\rIt is important to be certain that this file is from a trustworthy "
    "source.\r\rWould you like to open this file?";
const char* const kMsgOpenError =
    "Unable to open \"%s\".\rHyperlink might be associated with an obsolete file.";
const char* const kMsgProgramRefused =
    "Mervolin does not start programs or scripts from hyperlinks:\r\r%s";

// Replaces just the first %s and inserts the value as plain text, so percent signs inside a file
// name or address have no effect.
std::string Format1(const char* pattern, const std::string& value) {
    std::string p = pattern;
    size_t pos = p.find("%s");
    if (pos != std::string::npos) p.replace(pos, 2, value);
    return p;
}

std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    // The cast matters: as signed characters, bytes from 128 up would be negative and be trimmed
    // like blanks.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() &&
           platform::LowerAscii(s.substr(0, prefix.size())) == platform::LowerAscii(prefix);
}

// A dot before the last slash belongs to a folder, so "/a.b/readme" has no extension, while
// "x.TAR.GZ" gives "gz".
std::string ExtensionLower(const std::string& name) {
    size_t slash = name.find_last_of("/\\");
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return platform::LowerAscii(name.substr(dot + 1));
}

// Held in a function so that the list exists whenever it is first asked for. SetTopLevelDomains
// replaces its contents.
std::vector<std::string>& Domains() {
    static std::vector<std::string> d = {"au",  "com", "de",  "edu", "fr", "gov",
                                         "net", "nz",  "org", "tv",  "uk"};
    return d;
}

std::string WithDelimiter(std::string p) {
    AddPathDelimiter(p);
    return p;
}

bool IsDots(const std::string& seg) {
    return seg == "..";
}

// Removes from Path the first "/../" whose preceding segment is a real one, together with
// that segment; false when there is none.
bool CollapseDotDot(std::string& path) {
    size_t from = 0;
    while (true) {
        size_t p = path.find("/../", from);
        if (p == std::string::npos) return false;
        size_t segStart = path.rfind('/', p == 0 ? 0 : p - 1);
        segStart = (segStart == std::string::npos || p == 0) ? 0 : segStart + 1;
        // A leading "/../" has no segment before it to remove, so the search moves past it.
        if (p == 0) {
            from = p + 1;
            continue;
        }
        // One ".." cannot cancel another, so "../../x" stays as it is here.
        if (IsDots(path.substr(segStart, p - segStart))) {
            from = p + 1;
            continue;
        }
        // In "a/b/../c" the match is at 3 and the segment starts at 2, so five characters go and
        // "a/c" remains.
        path.erase(segStart, p + 4 - segStart);
        return true;
    }
}

// Expects a path without its leading slash, as ParseURL leaves it. The "." segments go first
// because "/./" between a segment and ".." would hide the pair from CollapseDotDot.
void NormalizePath(std::string& path, bool hasHost) {
    // "./" segments.
    for (bool changed = true; changed;) {
        changed = false;
        if (path.rfind("./", 0) == 0) {
            path.erase(0, 2);
            changed = true;
        } else if (size_t p = path.find("/./"); p != std::string::npos) {
            path.erase(p + 1, 2);
            changed = true;
        }
    }
    if (path == ".")
        path.clear();
    else if (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0)
        path.erase(path.size() - 1);
    while (CollapseDotDot(path)) {
        // With a host, an emptied path becomes "/" so that the caller still writes the root slash.
        if (path.empty() && hasHost) path = "/";
    }
    // A ".." at the very end has no slash after it, so the loop above does not match it: "a/b/.."
    // becomes "a/" here.
    if (path.size() > 2 && path.compare(path.size() - 3, 3, "/..") == 0) {
        std::string head = path.substr(0, path.size() - 3);
        size_t slash = head.rfind('/');
        std::string seg = slash == std::string::npos ? head : head.substr(slash + 1);
        if (!IsDots(seg)) {
            path = slash == std::string::npos ? std::string() : head.substr(0, slash + 1);
            if (path.empty() && hasHost) path = "/";
        }
    }
    // What is left at the front would climb above the root and is dropped.
    while (path.rfind("../", 0) == 0)
        path.erase(0, 3);
}

// A character counts as upper case when lowering changes it, which covers letters beyond ASCII;
// digits and signs have no case and give false.
bool IsUpperWide(char16_t c) {
    WideString s(1, c);
    return platform::WideLowerCase(s) != s;
}

// True when some word starts with a capital and has no other: "Com" qualifies, "COM" and "com" do
// not. HasDomainSuffix uses it to tell the start of a sentence from a domain.
bool IsCapitalisedWord(const std::string& text) {
    WideString w = platform::AnsiToWideAcp(text);
    size_t start = 0;
    while (start <= w.size()) {
        size_t end = w.find_first_of(u" '-", start);
        if (end == WideString::npos) end = w.size();
        if (end > start && IsUpperWide(w[start])) {
            bool further = false;
            for (size_t i = start + 1; i < end; ++i)
                if (IsUpperWide(w[i])) further = true;
            if (!further) return true;
        }
        start = end + 1;
    }
    return false;
}

std::string AbsolutePathOf(const std::string& p) {
    if (!p.empty() && p[0] == '/') return p;
    std::string cwd;
    GetCurrentFolder(cwd);
    // Joined without a separator, so this relies on the current folder ending in a slash.
    return cwd + p;
}

// Opens a target with the desktop; false when the opener could not be started.
bool DesktopOpen(const std::string& target) {
    return platform::ShellOpen(target) == platform::TShellOpenResult::Ok;
}

// Asks the optional question about opening a linked file or address; true for Yes.
bool ConfirmOpening(const std::string& target) {
    // Set before the question is shown, so that No is the preselected answer.
    MessageDlgInfo.DefaultButton = mbNo;
    return ShowOptionalMsgDlg(Format1(kMsgOpenWarning, target), mtConfirmation, omOpenLinkedFile) ==
           mrYes;
}

// A local file reached through a link: never a program, always confirmed.
void OpenLocalFile(const std::string& target) {
    TLinkHost& host = LinkHost();
    std::string expanded;
    ShellCanonicalPath(AbsolutePathOf(target), expanded);
    // A document that is already open is simply activated, before any of the checks below.
    if (host.ActivateOpenDoc(expanded)) return;
    // Documents and pictures the program can show itself open without a question. A picture format
    // of 255 means the name is not a picture.
    if (host.OpenHLinksInPlace() &&
        (host.IsDocumentFileName(target) || host.PictureFormatFromFileName(target) != 255)) {
        host.OpenFileInProgram(expanded);
        return;
    }
    // Tests the expanded path, since that is what the desktop would open; the messages show the
    // target as the link gives it. Programs are refused before the question, so answering Yes
    // cannot start one.
    if (IsExecutableOrScriptFile(expanded)) {
        ShowErrorMsg(Format1(kMsgProgramRefused, target));
        return;
    }
    if (!ConfirmOpening(target)) return;
    if (!DesktopOpen(expanded)) ShowErrorMsg(Format1(kMsgOpenError, target));
}

struct TWalkEntry {
    std::string Name;
    int32_t Attr;
    int64_t Size;
};

// The entries of a folder (all attributes), read whole before the caller changes anything.
std::vector<TWalkEntry> ListEntries(const std::string& folder, const std::string& mask = "*.*") {
    std::vector<TWalkEntry> out;
    TSearchRec rec;
    // The walkers descend into each directory entry, so they depend on the search leaving out "."
    // and "..".
    if (SearchFirst(WithDelimiter(folder) + mask, faAnyFile, rec) == 0) {
        do {
            out.push_back({rec.Name, rec.Attr, rec.Size});
        } while (SearchNext(rec) == 0);
    }
    SearchClose(rec);
    return out;
}

bool IsLinkPath(const std::string& path) {
    std::string p = path;
    // A trailing slash would make the system look through the link at its target, so it is removed
    // before the query.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    platform::TFileInfo info;
    return platform::GetFileInfo(p, info, false) && info.IsLink();
}

int64_t FindFilesInner(const std::string& folder, const std::string& mask,
                       std::vector<std::string>& list, bool addEmpty, int& depth) {
    ++depth;
    bool foundAny = false;
    // Lists everything, not just what fits the mask, because a subfolder whose name does not fit
    // may still hold matching files.
    for (const TWalkEntry& e : ListEntries(folder)) {
        if (e.Attr & faDirectory) {
            foundAny = true;
            FindFilesInner(folder + e.Name + "/", mask, list, addEmpty, depth);
        }
    }
    // From here depth counts the folders above this one: 0 for the starting folder, 1 for its
    // subfolders. The test below therefore leaves the starting folder out of the list.
    --depth;
    for (const TWalkEntry& e : ListEntries(folder, mask)) {
        if (e.Attr & faDirectory) continue;
        list.push_back(folder + e.Name);
        foundAny = true;
    }
    // Empty means no subfolder and no file that fits the mask, so a folder holding just other
    // files is listed too.
    if (addEmpty && depth > 0 && !foundAny) list.push_back(folder);
    return 0;
}

// Puts a folder before its contents and writes its name without a trailing slash, the form
// CopyFolderInner looks up.
void ListTreeInner(const std::string& folder, std::vector<std::string>& list) {
    for (const TWalkEntry& e : ListEntries(folder)) {
        list.push_back(folder + e.Name);
        if (e.Attr & faDirectory) ListTreeInner(folder + e.Name + "/", list);
    }
}

bool CopyRegularFile(const std::string& src, const std::string& dst, bool overwrite) {
    return platform::CopyFileData(src, dst, overwrite);
}

void CopyFolderInner(const std::string& src, const std::string& dst,
                     const std::set<std::string>& existing, bool overwrite) {
    for (const TWalkEntry& e : ListEntries(src)) {
        const std::string from = src + e.Name, to = dst + e.Name;
        // Copies only what stood in the source at the start. If the destination lies inside the
        // source, the new folders are not in the set, and the copy ends instead of feeding on
        // itself.
        if (!existing.count(from)) continue;
        // Tested before the directory flag, so a link to a folder is copied as a link and its
        // target is not walked.
        if (e.Attr & faSymLink) {
            std::string target;
            if (!platform::ReadLink(from, target)) continue;
            // Only a link is cleared out of the way; a real file or folder of that name is not
            // removed.
            if (overwrite && IsLinkPath(to)) platform::RemoveFile(to);
            platform::MakeLink(target, to);
        } else if (e.Attr & faDirectory) {
            if (const int err = platform::MakeFolder(to); err != 0) {
                platform::TFileInfo info;
                // Only descend into a real folder, never into a link that stands there.
                if (err != EEXIST || !platform::GetFileInfo(to, info, false) || !info.IsFolder())
                    continue;
            }
            CopyFolderInner(from + "/", to + "/", existing, overwrite);
        } else if (!(e.Attr & faSysFile)) {
            CopyRegularFile(from, to, overwrite);
        }
    }
}

} // namespace

void ParseURL(const std::string& TextIn, TURLComponents& C) {
    C = TURLComponents{};
    std::string text = TrimBlanks(TextIn);
    // A colon in second place is read as a drive letter: "C:/x" gives scheme "C" and path "x".
    // IsFile stays false in this case.
    if (text.size() > 1 && text[1] == ':') {
        C.Scheme = text.substr(0, 1);
        text.erase(0, 2);
    } else {
        for (const char* scheme : URLSchemes) {
            std::string prefix = std::string(scheme) + ":";
            if (StartsWithNoCase(text, prefix)) {
                C.Scheme = scheme;
                text.erase(0, prefix.size());
                if (C.Scheme == "file") {
                    C.IsFile = true;
                    std::replace(text.begin(), text.end(), '\\', '/');
                }
                break;
            }
        }
    }
    auto cut = [&text](char c, std::string& part) {
        size_t p = text.find(c);
        if (p == std::string::npos) return;
        part = text.substr(p + 1);
        text.erase(p);
    };
    // The order of the cuts matters, as a "?" behind "#" belongs to the fragment. From
    // "//h/a;p?q#f" come fragment f, query q and parameters p, then host h and path a.
    cut('#', C.Fragment);
    cut('?', C.Query);
    cut(';', C.Params);
    if (size_t p = text.find("//"); p != std::string::npos) {
        // Without a further slash the host takes the rest of the text, and the path ends up empty.
        size_t end = text.find('/', p + 2);
        C.Host = text.substr(p + 2, end == std::string::npos ? std::string::npos : end - p - 2);
        text.erase(p, 2 + C.Host.size());
    }
    if (!text.empty() && text[0] == '/') {
        text.erase(0, 1);
        // The slash is dropped from Path and kept as this flag, so code that joins the parts has
        // to put it back.
        C.AbsolutePath = true;
    }
    C.Path = text;
}

void ResolveRelativeURL(const std::string& BaseIn, const std::string& RelativeIn, TURLComponents& C,
                        std::string& Result) {
    const std::string base = TrimBlanks(BaseIn), relative = TrimBlanks(RelativeIn);
    ParseURL(relative, C);
    // In this case and the next two the result is one of the inputs, trimmed but otherwise
    // unchanged. C then describes the relative address alone, so it is empty when the relative
    // address is.
    if (base.empty()) {
        Result = relative;
        return;
    }
    if (relative.empty()) {
        Result = base;
        return;
    }
    if (!C.Scheme.empty()) {
        Result = relative;
        return;
    }
    TURLComponents b;
    ParseURL(base, b);
    C.Scheme = b.Scheme;
    C.IsFile = b.IsFile;
    // A relative address with its own host takes nothing but the scheme from the base.
    if (C.Host.empty()) {
        C.Host = b.Host;
        if (!C.AbsolutePath) {
            // With no path of its own, the address takes over the base's path, then its
            // parameters, and its query only if it had no parameters either. So "#top" keeps all
            // of the base and changes the fragment.
            if (C.Path.empty()) {
                C.Path = b.Path;
                C.AbsolutePath = b.AbsolutePath;
                if (C.Params.empty()) {
                    C.Params = b.Params;
                    if (C.Query.empty()) C.Query = b.Query;
                }
            } else {
                // The last part of the base path is a document and is replaced: base "a/b" with
                // relative "../c" gives "a/../c", which NormalizePath turns into "c".
                size_t slash = b.Path.rfind('/');
                std::string dir =
                    slash == std::string::npos ? std::string() : b.Path.substr(0, slash + 1);
                C.Path = dir + C.Path;
                C.AbsolutePath = b.AbsolutePath;
                NormalizePath(C.Path, !C.Host.empty());
            }
        }
    }
    Result = C.Scheme;
    if (!Result.empty()) Result += ':';
    // An empty host writes no slashes, so a file address with three slashes comes out with one.
    if (!C.Host.empty()) Result += "//" + C.Host;
    // Path has no leading slash except when it is the root alone, which must not get a second one.
    if (C.Path == "/")
        Result += "/";
    else if (!C.Path.empty())
        Result += "/" + C.Path;
    if (!C.Params.empty()) Result += ";" + C.Params;
    if (!C.Query.empty()) Result += "?" + C.Query;
    if (!C.Fragment.empty()) Result += "#" + C.Fragment;
}

bool HasURLPrefix(const std::string& Text) {
    for (const char* scheme : URLSchemes)
        if (StartsWithNoCase(Text, std::string(scheme) + ":")) return true;
    // Such text passes as an address although it has no scheme; OpenURLOrFile adds one when it
    // opens it.
    return StartsWithNoCase(Text, "www");
}

// Looks for a dot followed by a digit or by two letters. "1.5" and "a.bc" qualify, while "e.g."
// and a full stop before a blank do not.
bool HasAddressDot(const std::string& Text) {
    WideString w = platform::AnsiToWideAcp(Text);
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i] != u'.') continue;
        if (i + 1 < w.size() && w[i + 1] >= u'0' && w[i + 1] <= u'9') return true;
        if (i + 2 < w.size() && platform::IsAlphaChar(w[i + 1]) && platform::IsAlphaChar(w[i + 2]))
            return true;
    }
    return false;
}

bool HasDomainSuffix(const std::string& Text) {
    size_t dot = Text.rfind('.');
    if (dot == std::string::npos) return false;
    // Takes everything behind the last dot, so an address that goes on with a path, such as
    // "a.com/x", has no domain suffix here.
    std::string ext = Text.substr(dot + 1);
    if (ext.empty() || ext.find_first_of("\\:") != std::string::npos) return false;
    // "done.De" reads as two sentences with the blank left out, while "A.DE" and "a.de" pass.
    if (IsCapitalisedWord(ext)) return false;
    const std::string lower = platform::LowerAscii(ext);
    for (const std::string& d : Domains())
        if (platform::LowerAscii(d) == lower) return true;
    return false;
}

// The dot is required even with a scheme, so an address with a bare host name is not recognised.
bool IsURLText(const std::string& Text) {
    return !Text.empty() && HasAddressDot(Text) &&
           (HasURLPrefix(Text) || Text.find('@') != std::string::npos || HasDomainSuffix(Text));
}

std::string AddDefaultScheme(const std::string& Text) {
    return HasURLPrefix(Text) ? Text : "http://" + Text;
}

void SetTopLevelDomains(const std::vector<std::string>& D) {
    Domains() = D;
    // The lookup compares each entry and does not need the order; it shows just in what
    // TopLevelDomains returns.
    std::sort(Domains().begin(), Domains().end());
}
const std::vector<std::string>& TopLevelDomains() {
    return Domains();
}

bool TLinkHost::IsDocumentFileName(const std::string& FileName) {
    static const std::set<std::string> exts = {"rtf", "doc", "docx", "odt", "cod", "wri", "txt"};
    return exts.count(ExtensionLower(FileName)) > 0;
}

bool TLinkHost::IsWebOrMediaFileName(const std::string& FileName) {
    static const std::set<std::string> exts = {"htm", "html", "shtml", "xml", "cgi",
                                               "pl",  "php",  "asp",   "wav", "midi",
                                               "wmv", "avi",  "mp3",   "mpg", "mpeg"};
    return exts.count(ExtensionLower(FileName)) > 0;
}

uint8_t TLinkHost::PictureFormatFromFileName(const std::string& FileName) {
    static const std::pair<const char*, uint8_t> kinds[] = {
        {"bmp", 0}, {"emf", 1}, {"wmf", 2},  {"jpg", 3}, {"jpeg", 3}, {"gif", 4},
        {"png", 5}, {"tif", 6}, {"tiff", 6}, {"pcd", 7}, {"pcx", 8},  {"tga", 9}};
    const std::string ext = ExtensionLower(FileName);
    for (const auto& k : kinds)
        if (ext == k.first) return k.second;
    // OpenLocalFile relies on 255 meaning "no picture"; other values are format numbers, shared by
    // spellings such as jpg and jpeg.
    return 255;
}

TLinkHost& LinkHost() {
    // A default host stands in while no hook is set, so callers need no null check. The hook is
    // read at each call and can be installed at any time.
    static TLinkHost none;
    TLinkHost* host = FoundationHooks().LinkHost;
    return host ? *host : none;
}

bool IsExecutableOrScriptFile(const std::string& FileName) {
    static const std::set<std::string> exts = {
        "desktop", "sh",  "bash",       "zsh",  "csh", "ksh", "fish",     "command", "py",
        "pyw",     "pl",  "rb",         "php",  "js",  "jar", "exe",      "com",     "bat",
        "cmd",     "msi", "vbs",        "ps1",  "scr", "pif", "appimage", "run",     "bin",
        "deb",     "rpm", "flatpakref", "snap", "tcl", "lua"};
    // The name alone is enough, so a file that does not exist is still judged by its extension.
    if (exts.count(ExtensionLower(FileName))) return true;
    platform::TFileInfo info;
    if (platform::GetFileInfo(FileName, info) && info.IsRegular() && info.AnyoneMayExecute())
        return true;
    // A link with a harmless name may point at a launcher or a script: the desktop opener
    // would treat the target by its own name.
    if (platform::GetFileInfo(FileName, info, false) && info.IsLink()) {
        std::error_code ec;
        // Follows the whole chain of links to the final name. The error code keeps a broken link
        // from throwing.
        const std::string target = std::filesystem::canonical(FileName, ec).string();
        if (!ec && exts.count(ExtensionLower(target))) return true;
    }
    return false;
}

void OpenURLOrFile(const std::string& TargetIn) {
    const std::string target = TrimBlanks(TargetIn);
    if (target.empty()) return;
    if (IsURLText(target)) {
        // An "@" means mail unless "//" is present, because a web address may carry a user name
        // before its host.
        if (target.find('@') == std::string::npos || target.find("//") != std::string::npos) {
            std::string address = AddDefaultScheme(target);
            TURLComponents c;
            ParseURL(address, c);
            // "www..." keeps its form as text, but the desktop opener needs the scheme.
            if (c.Scheme.empty()) {
                address = "http://" + address;
                ParseURL(address, c);
            }
            const std::string scheme = platform::LowerAscii(c.Scheme);
            if (scheme == "file") {
                std::string path = platform::FileUrlToPath(address);
                // When the file address has no local path, it goes to the desktop as an address,
                // after the question.
                if (!path.empty())
                    OpenLocalFile(path);
                else if (ConfirmOpening(address) && !DesktopOpen(address))
                    ShowErrorMsg(Format1(kMsgOpenError, target));
                return;
            }
            // Web pages open at once; every other kind of address is confirmed first.
            if (scheme != "http" && scheme != "https" && !ConfirmOpening(address)) return;
            if (!DesktopOpen(address)) {
                // Done before the message, which tells the user that the address is already on the
                // clipboard.
                LinkHost().PutTextOnClipboard(address);
                ShowErrorMsg(Format1(kMsgBrowserError, address));
            }
            return;
        }
        std::string mail = target;
        if (!StartsWithNoCase(mail, "mailto:")) mail = "MAILTO:" + mail;
        if (!DesktopOpen(mail)) ShowErrorMsg(kMsgMailError);
        return;
    }
    OpenLocalFile(target);
}

bool IsShortcutFile(const std::string& FileName) {
    return ExtensionLower(FileName) == "desktop";
}

void ResolveShortcut(const std::string& FileName, std::string& Target) {
    // The default answer: a file that cannot be read as a desktop entry, or that names no target,
    // resolves to itself.
    Target = FileName;
    platform::TDesktopEntry entry;
    if (!platform::ReadDesktopEntry(FileName, entry)) return;
    if (entry["Type"] == "Link") {
        const std::string url = entry["URL"];
        if (url.empty()) return;
        std::string path = platform::FileUrlToPath(url);
        Target = path.empty() ? url : path;
        return;
    }
    std::vector<std::string> argv = platform::SplitExecLine(entry["Exec"]);
    if (argv.empty()) return;
    // The arguments are joined with single blanks; quotes removed by the splitting are not
    // restored.
    std::string args;
    for (size_t i = 1; i < argv.size(); ++i)
        args += (i > 1 ? " " : "") + argv[i];
    // For such a shortcut the real target is in the arguments, so the program in argv[0] is
    // ignored. The marker is 16 characters long.
    if (args.compare(0, 16, "%U3_DEVICE_PATH%") == 0) {
        Target = LinkHost().ExpandPortablePath(args);
        return;
    }
    Target = argv[0];
}

void CreateShortcut(const std::string& LinkFileName, const std::string& Target,
                    const std::string& Arguments, const std::string& WorkingDir) {
    std::string name = LinkFileName;
    if (size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    // Cuts the last extension only, so "My.file.desktop" is shown as "My.file". A name that starts
    // with its only dot is kept whole.
    if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    platform::WriteDesktopShortcut(LinkFileName, name, Target, platform::SplitParameters(Arguments),
                                   WorkingDir);
}

void ReadInternetShortcut(const std::string& FileName, const std::string* Text, std::string& URL) {
    std::string content;
    if (Text) {
        content = *Text;
        // Text without a URL line is taken to be the address itself; a file without one leaves URL
        // empty.
        URL = *Text;
    } else {
        URL.clear();
        std::ifstream in(FileName, std::ios::binary);
        if (!in) return;
        std::vector<char> buf(1 << 20); // a shortcut file is small; read at most 1 MB
        in.read(buf.data(), std::streamsize(buf.size()));
        content.assign(buf.data(), size_t(in.gcount()));
    }
    size_t pos = 0;
    while (pos <= content.size()) {
        // Either character ends a line, so a CR LF pair just adds an empty line that matches
        // nothing.
        size_t end = content.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = content.size();
        if (content.compare(pos, 4, "URL=") == 0 && end - pos >= 4) {
            URL = content.substr(pos + 4, end - pos - 4);
            return;
        }
        pos = end + 1;
    }
}

bool BrowseForFolder(const std::string& Title, std::string& Folder) {
    const auto& browser = FoundationHooks().BrowseForFolder;
    if (!browser) return false;
    // Works on a copy, so Folder keeps its value when the dialog is cancelled or no hook is
    // installed.
    std::string start = Folder;
    while (start.size() > 1 && start.back() == '/')
        start.pop_back();
    if (!browser(Title, start)) return false;
    Folder = start;
    return true;
}

void GetSpecialFolder(int32_t Csidl, std::string& Path) {
    using platform::TSpecialFolder;
    // An identifier not listed below leaves the path empty, which callers have to expect.
    Path.clear();
    switch (Csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        Path = platform::SpecialFolderPath(TSpecialFolder::Desktop);
        break;
    case CSIDL_PERSONAL:
        Path = platform::SpecialFolderPath(TSpecialFolder::Documents);
        break;
    case CSIDL_MYMUSIC:
        Path = platform::SpecialFolderPath(TSpecialFolder::Music);
        break;
    case CSIDL_MYVIDEO:
        Path = platform::SpecialFolderPath(TSpecialFolder::Videos);
        break;
    case CSIDL_MYPICTURES:
        Path = platform::SpecialFolderPath(TSpecialFolder::Pictures);
        break;
    case CSIDL_FONTS:
        Path = platform::SpecialFolderPath(TSpecialFolder::Fonts);
        break;
    case CSIDL_TEMPLATES:
        Path = platform::SpecialFolderPath(TSpecialFolder::Templates);
        break;
    case CSIDL_APPDATA:
        Path = platform::SpecialFolderPath(TSpecialFolder::AppData);
        break;
    case CSIDL_LOCAL_APPDATA:
        Path = platform::SpecialFolderPath(TSpecialFolder::LocalAppData);
        break;
    case CSIDL_PROFILE:
        Path = platform::SpecialFolderPath(TSpecialFolder::Home);
        break;
    default:
        break;
    }
}

bool DirectoryExists(const std::string& Path) {
    platform::TFileInfo info;
    // Follows links, so a link to a folder counts as a folder.
    return !Path.empty() && platform::GetFileInfo(Path, info) && info.IsFolder();
}

void ForceDirectories(const std::string& PathIn) {
    ForceDirectoriesWithMode(PathIn, 0777);
}

void ForceDirectoriesWithMode(const std::string& PathIn, uint32_t Mode) {
    if (PathIn.empty() || DirectoryExists(PathIn)) return;
    std::string path = PathIn;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    // Creates the parents first: "/a/b/c" recurses to "/a/b" and "/a", and a slash at position 0
    // stops it at the root.
    if (slash != std::string::npos && slash > 0) {
        std::string parent = path.substr(0, slash);
        if (parent.size() < path.size()) ForceDirectoriesWithMode(parent, Mode);
    }
    // The result is not reported, so a caller that depends on the folder should test
    // DirectoryExists afterwards.
    platform::MakeFolder(path, Mode);
}

bool IsFolderEmpty(const std::string& Folder) {
    TSearchRec rec;
    // Any failure of the first search counts as empty, including a folder that cannot be listed.
    bool empty = SearchFirst(WithDelimiter(Folder) + "*.*", faAnyFile, rec) != 0;
    SearchClose(rec);
    return empty;
}

void AddPathDelimiter(std::string& Path) {
    // An empty path stays empty; a slash would turn it into the root.
    if (!Path.empty() && Path.back() != '/') Path += '/';
}

void SplitPath(const std::string& PathIn, std::vector<std::string>& List) {
    List.clear();
    std::string path = PathIn;
    while (!path.empty()) {
        // Drops the last character unseen, so the path must end in a delimiter. "/a/b/" becomes
        // "/a/b" and yields "b", then "/a" yields "a", and the list reads a, b.
        path.pop_back();
        size_t slash = path.find_last_of("/:");
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!name.empty()) List.insert(List.begin(), name);
        path.erase(path.size() - name.size());
    }
}

int64_t GetClusterSize(const std::string& Folder) {
    platform::TFileSystemSpace space;
    if (platform::GetFileSystemSpace(Folder, space) && space.BlockSize > 0) return space.BlockSize;
    return 1; // an unknown size counts bytes as they are
}

void GetFolderSizeOnDisk(const std::string& FolderIn, int64_t& Size) {
    Size = 0;
    const std::string folder = WithDelimiter(FolderIn);
    const int64_t cluster = GetClusterSize(folder);
    for (const TWalkEntry& e : ListEntries(folder)) {
        // Links are left out, so data elsewhere is not counted and a link back to a parent cannot
        // cause endless recursion.
        if (e.Attr & faSymLink) continue;
        if (e.Attr & faDirectory) {
            int64_t sub = 0;
            GetFolderSizeOnDisk(folder + e.Name, sub);
            Size += sub;
        } else {
            int64_t s = GetFileSizeByName(folder + e.Name);
            // A file whose size cannot be read is counted as one cluster.
            if (s < 0) s = 1;
            // Rounds up to whole clusters: 5000 bytes with clusters of 4096 take 2, which is 8192.
            // An empty file adds 0.
            Size += (s + cluster - 1) / cluster * cluster;
        }
    }
}

void FindFilesRecursive(const std::string& Folder, const std::string& Mask,
                        std::vector<std::string>& List, bool AddEmptyFolders) {
    int depth = 0;
    // Adds to List without clearing it, so results of several searches can be collected.
    FindFilesInner(WithDelimiter(Folder), Mask, List, AddEmptyFolders, depth);
}

void RemoveEmptySubfolders(const std::string& FolderIn) {
    const std::string folder = WithDelimiter(FolderIn);
    // Looks one level down only: a subfolder that holds nothing but an empty folder is not empty
    // and stays.
    for (const TWalkEntry& e : ListEntries(folder))
        if ((e.Attr & faDirectory) && IsFolderEmpty(folder + e.Name))
            platform::RemoveFolder(folder + e.Name);
}

void WipeFile(const std::string& FileName) {
    platform::TFileInfo info;
    if (!platform::GetFileInfo(FileName, info, false)) return;
    // A link goes by itself; its target is left alone.
    if (info.IsLink() || platform::ZeroFileData(FileName)) platform::RemoveFile(FileName);
    ReleaseEmptyTempFolder(FileName);
}

void DeleteToRecycleBin(const std::string& FileName) {
    platform::MoveToTrash(FileName);
}

void WipeFolder(const std::string& FolderIn) {
    std::string folder = FolderIn;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Also covers entries met in the recursion: a link to a folder inside the tree is removed by
    // itself and its target keeps its contents.
    if (IsLinkPath(folder)) {
        platform::RemoveFile(folder);
        return;
    }
    folder += '/';
    for (const TWalkEntry& e : ListEntries(folder)) {
        if (e.Attr & faDirectory)
            WipeFolder(folder + e.Name);
        else
            WipeFile(folder + e.Name);
    }
    folder.pop_back();
    // Comes after the contents have gone, since a folder must be empty to be removed. The
    // temporary-folder records are released last.
    platform::RemoveFolder(folder);
    ReleaseTempFolder(folder);
    ReleaseEmptyTempFolder(folder);
}

void ListFolderTree(const std::string& Folder, std::vector<std::string>& List) {
    ListTreeInner(WithDelimiter(Folder), List);
}

void CopyFolder(const std::string& Source, const std::string& Dest, bool Overwrite) {
    std::vector<std::string> tree;
    const std::string src = WithDelimiter(Source);
    // A source that is itself a link is not followed, and nothing is copied.
    if (IsLinkPath(src)) return;
    ListTreeInner(src, tree);
    std::set<std::string> existing(tree.begin(), tree.end());
    // Creates the subfolders but not Dest itself, which has to exist already.
    CopyFolderInner(src, WithDelimiter(Dest), existing, Overwrite);
}

bool SameFileContents(const std::string& A, const std::string& B) {
    std::ifstream FA(A, std::ios::binary), FB(B, std::ios::binary);
    if (!FA || !FB) return false;
    char BufA[65536], BufB[65536];
    while (true) {
        FA.read(BufA, sizeof BufA);
        FB.read(BufB, sizeof BufB);
        const std::streamsize NA = FA.gcount(), NB = FB.gcount();
        // Both streams read blocks of the same size, so a different count means different lengths,
        // and the contents need no comparison.
        if (NA != NB || !std::equal(BufA, BufA + NA, BufB)) return false;
        // Two empty reads mean equal files only if both reached their end; a read error stops a
        // stream without that and gives false.
        if (NA == 0) return FA.eof() && FB.eof();
    }
}

} // namespace mv
