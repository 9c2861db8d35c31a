/*
 * Compares the state of two folders with what was recorded before the program ran.
 * PrepareWriteOracle fills one static record, and WriteOracleFaults reads it, so until the first
 * has run the second reports nothing. The record is not renewed between checks, so a fault shows
 * up again in later calls for as long as its trace remains.
 */
#include "tests/e2e/WriteOracle.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/base/Folders.h"
#include "tests/support/TestSupport.h"

namespace mv::journey {

namespace fs = std::filesystem;

namespace {

struct TWriteOracle {
    fs::path WorkFolder, DataFolder;
    // Relative path -> size and modification time of every data file.
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Data;
};

TWriteOracle& Oracle() {
    static TWriteOracle O;
    return O;
}

std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Snapshot(const fs::path& Root) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Out;
    std::error_code Ec;
    for (fs::recursive_directory_iterator It(Root, Ec), End; !Ec && It != End; It.increment(Ec)) {
        const std::string Rel = fs::relative(It->path(), Root, Ec).string();
        // Folders get a trailing slash and a fixed size and time. Adding "a/b" alters the time of
        // "a", yet only "a/b" is reported.
        if (It->is_directory(Ec))
            Out[Rel + "/"] = {0, {}};
        else
            Out[Rel] = {It->file_size(Ec), It->last_write_time(Ec)};
    }
    return Out;
}

} // namespace

void PrepareWriteOracle() {
    TWriteOracle& O = Oracle();
    const fs::path Installed = platform::ProgramDataFolder();
    O.WorkFolder = test::ScratchRoot() / "started-here";
    O.DataFolder = test::ScratchRoot() / "installed" / "mervolin";
    std::error_code Ec;
    fs::create_directories(O.WorkFolder, Ec);
    fs::create_directories(O.DataFolder, Ec);
    fs::copy(Installed, O.DataFolder, fs::copy_options::recursive, Ec);
    // Read-only as an installed folder is (a program run by root still could write: the
    // snapshot catches that).
    for (fs::recursive_directory_iterator It(O.DataFolder, Ec), End; !Ec && It != End;
         It.increment(Ec))
        fs::permissions(It->path(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, Ec);
    // The walk above yields only what lies below the folder, so the folder itself needs its own
    // call; otherwise entries could still be added directly in it.
    fs::permissions(O.DataFolder, fs::perms::owner_write, fs::perm_options::remove, Ec);
    setenv("MERVOLIN_DATA_DIR", O.DataFolder.c_str(), 1);
    // Taken from the copy, since copying gives files new modification times.
    O.Data = Snapshot(O.DataFolder);
    if (chdir(O.WorkFolder.c_str()) != 0) std::abort();
}

std::string WriteOracleFaults() {
    TWriteOracle& O = Oracle();
    if (O.WorkFolder.empty()) return {};
    std::string Out;
    std::error_code Ec;
    for (fs::recursive_directory_iterator It(O.WorkFolder, Ec), End; !Ec && It != End;
         It.increment(Ec))
        Out += "\n  written in the working folder: " +
               fs::relative(It->path(), O.WorkFolder, Ec).string();
    const auto Now = Snapshot(O.DataFolder);
    for (const auto& [Name, Stat] : Now) {
        const auto Was = O.Data.find(Name);
        if (Was == O.Data.end())
            Out += "\n  added to the program's data: " + Name;
        else if (Was->second != Stat)
            Out += "\n  changed in the program's data: " + Name;
    }
    // The loop above sees only names that still exist, so vanished ones need this second pass.
    for (const auto& [Name, Stat] : O.Data)
        if (!Now.count(Name)) Out += "\n  removed from the program's data: " + Name;
    return Out;
}

} // namespace mv::journey
