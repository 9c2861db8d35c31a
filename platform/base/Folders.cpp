#include "platform/base/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace mv::platform {

namespace fs = std::filesystem;

namespace {
fs::path EnvPath(const char* name) {
    const char* v = std::getenv(name);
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
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

fs::path ProgramDataFolder() {
    fs::path p = EnvPath("MERVOLIN_DATA_DIR");
    if (!p.empty()) return p;
    std::error_code ec;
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

fs::path UserDocumentsFolder() {
    fs::path p = EnvPath("XDG_DOCUMENTS_DIR");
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
