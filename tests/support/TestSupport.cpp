/*
 * Sets up a test process so that it and the programs it starts work below one private scratch
 * root, with file, command and corpus helpers on top. RunTestMain creates the root, redirects the
 * environment into it, runs the tests and removes it. The order matters: ScratchRoot takes its
 * place from the system's temporary folder once, before TMPDIR is pointed inside the root. Corpus
 * lookups report absence as an empty path rather than an error.
 */
#include "tests/support/TestSupport.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mv::test {

namespace fs = std::filesystem;

void UsePrivateFolders() {
    const fs::path& root = ScratchRoot();
    for (const char* sub : {"home", "config", "data", "cache", "state", "docs", "tmp", "runtime"})
        fs::create_directories(root / sub);
    // The XDG rules want a runtime folder that its owner alone can enter, and toolkits may
    // complain about wider rights.
    fs::permissions(root / "runtime", fs::perms::owner_all);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root / "docs").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    UseUtf8Locale();
}

void UseUtf8Locale() {
    // The environment's character set, asked without changing this process's own locale.
    bool Utf8 = false;
    // The empty name asks for the locale the environment describes. When the machine lacks that
    // locale the result is null, Utf8 stays false and the fallback below applies.
    if (locale_t L = newlocale(LC_CTYPE_MASK, "", locale_t(0))) {
        const std::string CodeSet = nl_langinfo_l(CODESET, L);
        Utf8 = CodeSet == "UTF-8";
        freelocale(L);
    }
    // LC_ALL outranks LANG and the single LC_ variables, so this one setting is enough.
    if (!Utf8) setenv("LC_ALL", "C.UTF-8", 1);
}

int RunTestMain(int argc, char** argv, ::testing::Environment* Environment) {
    const fs::path& root = ScratchRoot();
    UsePrivateFolders();
    ::testing::InitGoogleTest(&argc, argv);
    if (Environment) ::testing::AddGlobalTestEnvironment(Environment);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    // With the error code a failed removal does not throw, and rc still reports the tests' result.
    fs::remove_all(root, ec);
    return rc;
}

const fs::path& ScratchRoot() {
    static const fs::path root = [] {
        fs::path base = fs::temp_directory_path();
        std::string tmpl = (base / "mervolin-test-XXXXXX").string();
        // mkdtemp creates the folder and writes its unique name over the Xs in tmpl, hence the
        // writable string.
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return root;
}

TempDir::TempDir() {
    // The counter is atomic, so folders made on several threads get different names: t0, t1, t2.
    static std::atomic<int> counter{0};
    path_ = ScratchRoot() / ("t" + std::to_string(counter++));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path SharedDir() {
    const char* env = std::getenv("MV_SHARED_DIR");
    std::error_code ec;
    if (env && *env && fs::is_directory(env, ec)) return fs::path(env);
    return {};
}

fs::path CorpusPath(const std::string& relative) {
    fs::path shared = SharedDir();
    if (shared.empty()) return {};
    fs::path p = shared / "corpus" / relative;
    std::error_code ec;
    return fs::exists(p, ec) ? p : fs::path();
}

std::vector<fs::path> CorpusRtfFiles(std::initializer_list<const char*> Folders) {
    std::vector<fs::path> Files;
    for (const char* Folder : Folders) {
        const fs::path Dir = CorpusPath(Folder);
        if (Dir.empty()) continue;
        for (const auto& E : fs::directory_iterator(Dir))
            if (E.path().extension() == ".rtf" &&
                E.path().filename().string().find("_fail_") == std::string::npos)
                Files.push_back(E.path());
    }
    // A directory iterator gives entries in no set order; sorting keeps runs comparable.
    std::sort(Files.begin(), Files.end());
    return Files;
}

std::string RunCommand(const std::string& Command) {
    std::string Out;
    if (FILE* P = popen(Command.c_str(), "r")) {
        char Buf[4096];
        size_t N;
        while ((N = fread(Buf, 1, sizeof(Buf), P)) > 0)
            Out.append(Buf, N);
        pclose(P);
    }
    return Out;
}

std::string ReadFileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // A file that cannot be opened gives an empty string, just as an empty file does.
    return ss.str();
}

void WriteFileBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace mv::test
