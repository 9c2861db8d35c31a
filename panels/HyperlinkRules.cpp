/*
 * Splits link targets and inspects them as text, keeping no state, so calls may come in any order.
 * The checks for a doubtful "#" or "%" leave link addresses alone, as both marks have a meaning of
 * their own there. Paths are compared lexically, so the files need not exist.
 */
#include "panels/HyperlinkRules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/Links.h"
#include "foundation/Options.h"

namespace mv {

namespace {

std::string HlinkLower(std::string S) {
    for (char& C : S)
        C = char(std::tolower(uint8_t(C)));
    return S;
}

} // namespace

void SplitHyperlinkTarget(const std::string& Target, std::string& Address, std::string& Location) {
    // With "a.doc#b#c" the location is "b#c"; without a "#", npos makes substr take the whole
    // text.
    const size_t Hash = Target.find('#');
    Address = Target.substr(0, Hash);
    Location = Hash == std::string::npos ? std::string() : Target.substr(Hash + 1);
}

bool HyperlinkHashMayBeFileName(const std::string& Target) {
    const size_t Hash = Target.find('#');
    if (Hash == std::string::npos || Hash == 0 || IsURLText(Target)) return false;
    const size_t Dot = Target.rfind('.');
    if (Dot == std::string::npos) return false;
    const std::string Ext = Target.substr(Dot + 1);
    // In "C:\v1.2\a#b" the last dot belongs to a folder, which leaves "2\a#b" here and no
    // extension.
    if (Ext.find_first_of("\\/:") != std::string::npos) return false;
    if (!Ext.empty() && Ext.size() <= 3) return true;
    const std::vector<std::string>& Known =
        Options.Autocorrect.FileExts.empty() ? DefaultFileExts() : Options.Autocorrect.FileExts;
    const std::string Lower = HlinkLower(Ext);
    return std::find(Known.begin(), Known.end(), Lower) != Known.end();
}

std::string HyperlinkHexEscape(const std::string& Address) {
    if (IsURLText(Address) || Address.size() < 3) return {};
    // The test decrements i, so the first index is size - 3 and i + 2 stays in range. The size
    // check above keeps the unsigned subtraction from wrapping.
    for (size_t i = Address.size() - 2; i-- > 0;)
        if (Address[i] == '%' && std::isxdigit(uint8_t(Address[i + 1])) &&
            std::isxdigit(uint8_t(Address[i + 2])))
            return Address.substr(i, 3);
    return {};
}

std::string RelativeLinkPath(const std::string& File, const std::string& DocFile) {
    namespace fs = std::filesystem;
    if (DocFile.empty()) return File;
    const fs::path Target = fs::path(File).lexically_normal();
    const fs::path Folder = fs::path(DocFile).parent_path().lexically_normal();
    if (Target.root_path() != Folder.root_path() || !Target.is_absolute()) return File;
    const fs::path Rel = Target.lexically_relative(Folder);
    return Rel.empty() ? File : Rel.generic_string();
}

} // namespace mv
