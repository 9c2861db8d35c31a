// The one place where a name that a package supplies (an archive entry's name, a part name, a
// relationship's target) becomes a path inside the load's private temporary folder. Names
// that would reach outside it (absolute, with a drive or scheme, with a NUL byte, or climbing
// out with "..") are refused, and a refused name reads as absent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// An archive entry's name never starts with "/"; a part name or a relationship target may,
// and then starts at the package root (one "/", never "//").
enum class TPackageNameKind : uint8_t { Entry, PartName };

// The name as a path relative to the package root, "/" between folders, with "." and ".."
// steps taken; a relative name starts at BaseFolder (package-relative, e.g. "word/"). False
// when the name is refused.
bool NormalizePackageName(std::string_view Name, std::string_view BaseFolder, TPackageNameKind Kind,
                          std::string& Path);

// Folder (ending with "/") followed by the normalized name; empty when the name is refused.
std::string ResolvePackageName(const std::string& Folder, std::string_view Name,
                               std::string_view BaseFolder = {},
                               TPackageNameKind Kind = TPackageNameKind::Entry);

} // namespace mv
