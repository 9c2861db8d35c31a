// The per-user registry: a tree of keys holding named 32-bit and string values, kept in one
// private file under the user's configuration folder. Key paths use backslashes and are
// compared without regard to case. Changes are kept in memory and written by Flush (or the
// destructor): the file is re-read under a lock, the changes are replayed onto it and the
// result replaces the file atomically, so two running instances lose no value of each other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::platform {

// Creates a folder and its missing parents; folders created here are private (0700).
bool EnsurePrivateFolder(const std::filesystem::path& folder);

// Writes a whole file atomically: a private (0600) temporary file in the same folder, synced,
// then renamed over the target. Missing folders are created private. On failure the target is
// untouched, false is returned and *error (when given) says why.
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes,
                     std::string* error = nullptr);

// The current user's registry file ($XDG_CONFIG_HOME/mervolin/registry).
std::filesystem::path DefaultRegistryFile();

enum class TRegDataType { None, DWord, String };

// An accessor on one registry file with one current key, like the class library's accessor
// on HKEY_CURRENT_USER.
class TRegistry {
public:
    TRegistry();
    explicit TRegistry(std::filesystem::path file);
    ~TRegistry(); // flushes pending changes (errors are lost, as with the system registry)
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    const std::filesystem::path& FileName() const;

    // Makes Key the current key. A key starting with "\" is absolute below the root; any other
    // is relative to the current key (or the root when none is open). With CanCreate the key
    // and its missing parents are created. False leaves no current key; a path of more than
    // 32 levels or 512 bytes is refused (a file holding one loads without it).
    bool OpenKey(std::string_view key, bool canCreate);
    void CloseKey();
    bool HasCurrentKey() const;
    // Full path of the current key without leading backslash ("" for the root).
    std::string CurrentPath() const;

    bool KeyExists(std::string_view key) const;
    bool DeleteKey(std::string_view key);         // with its sub-keys
    std::vector<std::string> GetKeyNames() const; // sub-keys of the current key

    // Values of the current key; all fail when no key is current.
    bool ValueExists(std::string_view name) const;
    TRegDataType GetDataType(std::string_view name) const;
    std::optional<uint32_t> ReadDWord(std::string_view name) const;
    std::optional<std::string> ReadString(std::string_view name) const;
    bool WriteDWord(std::string_view name, uint32_t value);
    bool WriteString(std::string_view name, std::string_view value);
    bool DeleteValue(std::string_view name);
    std::vector<std::string> GetValueNames() const; // in creation order

    // Merges the pending changes into the file. True when nothing was pending or the file
    // was written.
    bool Flush();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace mv::platform
