/*
 * Works out folder paths by trying sources in order: an environment variable, then a folder
 * derived from the home or program folder, then a last resort. EnvPath filters the variables and
 * XdgFolder builds the per-user paths on top of it. Nothing is cached or created here, so a
 * changed environment shows at the next call.
 */
#include "platform/base/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace mv::platform {

namespace fs = std::filesystem;

namespace {
fs::path EnvPath(const char* name) {
    const char* v = std::getenv(name);
    // Only absolute paths count; an unset, empty or relative value such as "data" is treated as
    // missing, and the caller's fallback applies.
    if (v && *v == '/') return fs::path(v);
    return {};
}

fs::path XdgFolder(const char* var, const char* fallback) {
    fs::path p = EnvPath(var);
    if (p.empty()) p = HomeFolder() / fallback;
    return p / "mervolin";
}
}  // namespace

fs::path ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // The error_code overloads report failure without throwing; the current folder then stands in.
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

fs::path ProgramDataFolder() {
    fs::path p = EnvPath("MERVOLIN_DATA_DIR");
    if (!p.empty()) return p;
    std::error_code ec;
    // For /opt/app/bin/program this gives /opt/app/share/mervolin.
    fs::path share = ProgramFolder().parent_path() / "share" / "mervolin";
    if (fs::is_directory(share, ec)) return share;
    return ProgramFolder() / "resources";
}

fs::path HomeFolder() {
    fs::path p = EnvPath("HOME");
    if (!p.empty()) return p;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
    return fs::path("/tmp");
}

fs::path UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
fs::path UserDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
fs::path UserCacheFolder() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }
fs::path UserStateFolder() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }

namespace {
// The documents folder named in the user's folder list ($XDG_CONFIG_HOME/user-dirs.dirs, lines
// such as XDG_DOCUMENTS_DIR="$HOME/Documents"); empty when none is named or it is missing.
fs::path ListedDocumentsFolder() {
    fs::path config = EnvPath("XDG_CONFIG_HOME");
    // Built without XdgFolder because the list lies directly in the configuration folder, not in
    // the program's subfolder.
    if (config.empty()) config = HomeFolder() / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the line's start, so commented or
        // indented entries are skipped.
        if (line.rfind(key, 0) != 0) continue;
        const size_t end = line.find('"', key.size());
        if (end == std::string::npos) return {};
        std::string value = line.substr(key.size(), end - key.size());
        fs::path p;
        // "$HOME/Documents" leaves "/Documents" after five characters. It is joined as a string
        // because the path operator / would let an absolute right side replace the home folder.
        if (value.rfind("$HOME", 0) == 0)
            p = HomeFolder().string() + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            p = value;
        std::error_code ec;
        // The first matching line decides; later ones are not read.
        return !p.empty() && fs::is_directory(p, ec) ? p : fs::path();
    }
    return {};
}
} // namespace

fs::path UserDocumentsFolder() {
    fs::path p = EnvPath("XDG_DOCUMENTS_DIR");
    // Unlike the later candidates, the variable's folder is accepted without checking that it
    // exists.
    if (!p.empty()) return p;
    p = ListedDocumentsFolder();
    if (!p.empty()) return p;
    std::error_code ec;
    fs::path docs = HomeFolder() / "Documents";
    if (fs::is_directory(docs, ec)) return docs;
    return HomeFolder();
}

fs::path SystemTempFolder() {
    fs::path p = EnvPath("TMPDIR");
    return p.empty() ? fs::path("/tmp") : p;
}

}  // namespace mv::platform
