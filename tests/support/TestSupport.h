// Helpers shared by the test suites: scratch folders, and the corpus of files written by
// other programs that lies beside the project (tests skip when it is absent).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace mv::test {

// The body of every test program's main(): points HOME, XDG_* and TMPDIR at the scratch root,
// runs the tests with Environment (owned by the test framework; may be null) and removes the
// scratch root.
int RunTestMain(int argc, char** argv, ::testing::Environment* Environment);
// Points HOME, XDG_* and TMPDIR at the scratch root (and the toolkit at the offscreen
// platform unless one is chosen), for a main() that starts the program itself. Every program
// a test starts also gets a UTF-8 locale (UseUtf8Locale).
void UsePrivateFolders();
// When the environment names no UTF-8 character set (no LANG at all, or the C locale), sets
// LC_ALL to C.UTF-8, so that the programs the tests start (the other programs that read our
// files back, shells, the converter) read and write text as UTF-8 whatever the machine's
// locale. A UTF-8 locale the environment already names is kept.
void UseUtf8Locale();

// A fresh folder under the test process's private scratch root, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The scratch root: HOME, XDG_* and TMPDIR point below it for the whole test run, so no
// test reads or writes the real user's settings or documents.
const std::filesystem::path& ScratchRoot();

// ../shared (or $MV_SHARED_DIR); empty when it does not exist.
std::filesystem::path SharedDir();
// A file or folder of ../shared/corpus; empty when the corpus or the entry is absent.
std::filesystem::path CorpusPath(const std::string& relative);

std::string ReadFileBytes(const std::filesystem::path& p);
// The RTF files of the given corpus folders that are not malformed on purpose (no "_fail_" in
// the name), sorted; a folder that is absent adds none.
std::vector<std::filesystem::path> CorpusRtfFiles(std::initializer_list<const char*> Folders);
// What a shell command writes to its standard output (empty when it cannot be run).
std::string RunCommand(const std::string& Command);
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);

}  // namespace mv::test

// Skips the current test with a message when a corpus file is missing.
#define MV_REQUIRE_CORPUS(var, relative)                                             \
    const std::filesystem::path var = ::mv::test::CorpusPath(relative);              \
    if (var.empty()) GTEST_SKIP() << "corpus file " << (relative) << " not found " \
                                  "(../shared/corpus is absent)"
