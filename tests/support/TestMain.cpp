// Test entry point: before any test runs, the per-user folders point at a private scratch
// root, so nothing touches the real user's settings, documents or temporary files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/TestSupport.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path& root = mv::test::ScratchRoot();
    for (const char* sub : {"home", "config", "data", "cache", "docs", "tmp", "runtime"})
        fs::create_directories(root / sub);
    fs::permissions(root / "runtime", fs::perms::owner_all);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root / "docs").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
