// Built-in resources of the program (tables, menus, tips, templates, per-language data),
// looked up by type and name, and the sorted identifier-text tables in which command hints,
// menu texts, sound event names and help pages are kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// The bytes of a resource; empty when there is no such resource. The bytes stay valid and
// unchanged for the life of the process.
std::span<const uint8_t> GetResourceData(std::string_view Name, std::string_view ResType);
// The same, in the form of a pointer and a size (nullptr and 0 when missing).
bool GetResourceData(std::string_view Name, std::string_view ResType, const uint8_t*& Data,
                     int32_t& Size);
// Writes the resource's bytes to a new (or overwritten) file; false when the resource is
// missing or the file cannot be written.
bool SaveResourceToFile(std::string_view Name, std::string_view ResType,
                        const std::filesystem::path& FileName);
// Adds a resource at run time, or replaces the one of that type and name for later lookups
// (bytes handed out before stay valid).
void RegisterResource(std::string_view Name, std::string_view ResType,
                      std::span<const uint8_t> Bytes);

// Identifier-text table, all numbers 32-bit little-endian: N; N identifiers, strictly
// ascending; N words (offset of the text from the table start) * 256 + length; the texts.
struct TIdTableEntry {
    int32_t Id = 0;
    std::string Text;
    friend bool operator==(const TIdTableEntry&, const TIdTableEntry&) = default;
};

// The text of the entry with that identifier; empty when there is none, and when the table
// or the entry is damaged (counts, offsets or lengths outside the table).
std::string LookupIdTableText(std::span<const uint8_t> Table, int32_t Id);
// Clears Strings and adds every entry in table order. Entries whose text lies outside the
// table are left out; a table whose header does not fit gives no entries.
void LoadIdTableStrings(std::span<const uint8_t> Table, std::vector<TIdTableEntry>& Strings);
// Builds a table from entries (sorted by identifier; later duplicates and texts beyond 255
// bytes are cut). Used for the built-in tables and by tests.
std::vector<uint8_t> BuildIdTable(std::vector<TIdTableEntry> Entries);
// True when the header fits, the identifiers ascend strictly and every text lies inside.
bool IsValidIdTable(std::span<const uint8_t> Table);

// Resource types and names of the built-in identifier tables.
inline constexpr std::string_view rtCommandHints = "COMMANDHINTS";
inline constexpr std::string_view rnCommandHints = "COMMANDHINTS";
inline constexpr std::string_view rnMenuCommands = "MENUCOMMANDS";
inline constexpr std::string_view rtEventNames = "EVENTNAMES";
inline constexpr std::string_view rnEventNames = "EVENTNAMES";
inline constexpr std::string_view rtHelpIndex = "HELPINDEXTABLE";
inline constexpr std::string_view rnHelpIndex = "HELPINDEXTABLE";

namespace detail {
// One file compiled into the program (see cmake/EmbedResources.cmake).
struct TEmbeddedResource {
    const char* Type;
    const char* Name;
    const char* Ext;  // the file's last extension with its dot, or empty
    const unsigned char* Data;
    size_t Size;
};
// Defined by the generated source.
std::span<const TEmbeddedResource> EmbeddedResources();
}  // namespace detail

}  // namespace mv
