#include "files/PackageNames.h"

#include <vector>

namespace mv {

namespace {

// Splits a path at "/" and "\" and applies its steps to Parts; false when ".." would climb
// above the package root or a step holds a NUL byte.
bool ApplySteps(std::string_view Path, std::vector<std::string_view>& Parts) {
    size_t Start = 0;
    while (Start <= Path.size()) {
        size_t End = Path.find_first_of("/\\", Start);
        if (End == std::string_view::npos) End = Path.size();
        const std::string_view Step = Path.substr(Start, End - Start);
        if (Step == "..") {
            if (Parts.empty()) return false;
            Parts.pop_back();
        } else if (!Step.empty() && Step != ".") {
            Parts.push_back(Step);
        }
        Start = End + 1;
    }
    return true;
}

} // namespace

bool NormalizePackageName(std::string_view Name, std::string_view BaseFolder, TPackageNameKind Kind,
                          std::string& Path) {
    Path.clear();
    if (Name.empty() || Name.find('\0') != std::string_view::npos ||
        BaseFolder.find('\0') != std::string_view::npos)
        return false;
    // A drive ("C:") or a scheme ("file:", "http:") in the first step names something outside
    // the package.
    const size_t FirstEnd = Name.find_first_of("/\\");
    if (Name.substr(0, FirstEnd).find(':') != std::string_view::npos) return false;
    const bool Rooted = Name[0] == '/' || Name[0] == '\\';
    if (Rooted) {
        if (Kind == TPackageNameKind::Entry) return false;
        if (Name.size() > 1 && (Name[1] == '/' || Name[1] == '\\')) return false;
    }
    std::vector<std::string_view> Parts;
    if (!Rooted && !ApplySteps(BaseFolder, Parts)) return false;
    if (!ApplySteps(Name, Parts) || Parts.empty()) return false;
    for (const std::string_view Part : Parts) {
        if (!Path.empty()) Path += '/';
        Path += Part;
    }
    return true;
}

std::string ResolvePackageName(const std::string& Folder, std::string_view Name,
                               std::string_view BaseFolder, TPackageNameKind Kind) {
    std::string Path;
    if (Folder.empty() || !NormalizePackageName(Name, BaseFolder, Kind, Path)) return {};
    return Folder + Path;
}

} // namespace mv
