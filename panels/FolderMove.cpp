/*
 * Copies or moves a folder tree and refuses targets that would nest one tree in the other. Both
 * entry points normalise the paths first, because nesting is judged on their text alone. A run
 * passes the target check, the supplied copier and a comparison of the two trees, and a move wipes
 * the old tree after that comparison has passed.
 */
#include "panels/FolderMove.h"

#include <filesystem>

#include "foundation/Backups.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "platform/base/FileSystem.h"

namespace mv {

namespace {

// Both paths must already be normalised. The character after the prefix has to be a slash: "/a/bc"
// starts with "/a/b" but is not inside it. The root ends in its own slash, hence its separate
// case.
bool InsideOrSame(const std::string& Inner, const std::string& Outer) {
    return Inner == Outer ||
           (Inner.size() > Outer.size() && Inner.compare(0, Outer.size(), Outer) == 0 &&
            (Outer == "/" || Inner[Outer.size()] == '/'));
}

// Every regular file below Source has a copy with the same bytes below Dest; links are
// neither followed nor checked.
bool ArrivedWhole(const std::string& Source, const std::string& Dest) {
    platform::TFolderReader Reader;
    // A folder that cannot be listed counts as not arrived, so a move keeps the old tree.
    if (Reader.Open(Source) != 0) return false;
    std::string Entry;
    while (Reader.Next(Entry)) {
        platform::TFileInfo Info;
        if (!platform::GetFileInfo(Source + "/" + Entry, Info, false)) return false;
        if (Info.IsFolder()) {
            if (!ArrivedWhole(Source + "/" + Entry, Dest + "/" + Entry)) return false;
        } else if (Info.IsRegular()) {
            platform::TFileInfo Copy;
            const std::string From = Source + "/" + Entry, To = Dest + "/" + Entry;
            if (!platform::GetFileInfo(To, Copy, false) || !Copy.IsRegular() ||
                Copy.Size != Info.Size || !SameFileContents(From, To))
                return false;
        }
    }
    return true;
}

} // namespace

std::string NormalFolderName(const std::string& Path) {
    std::string P = std::filesystem::path(Path).lexically_normal().string();
    while (P.size() > 1 && P.back() == '/')
        P.pop_back();
    return P;
}

std::string CheckFolderMoveTarget(const std::string& OldFolder, const std::string& NewFolder,
                                  const TFolderMoveTexts& Texts) {
    const std::string Old = NormalFolderName(OldFolder), New = NormalFolderName(NewFolder);
    if (New == "/") return Texts.DriveRoot;
    if (!Old.empty() && New != Old && (InsideOrSame(New, Old) || InsideOrSame(Old, New)))
        return Texts.Nested;
    return {};
}

std::string MoveFolderTree(const std::string& OldFolder, const std::string& NewFolder,
                           int32_t Action, bool Overwrite, TFolderCopier Copier,
                           const TFolderMoveTexts& Texts) {
    const std::string Old = NormalFolderName(OldFolder), New = NormalFolderName(NewFolder);
    if (New.empty() || New == Old) return {};
    if (std::string Refusal = CheckFolderMoveTarget(Old, New, Texts); !Refusal.empty())
        return Refusal;
    platform::TFileInfo OldInfo;
    // A missing or empty old folder leaves nothing to copy, and the call still reports success.
    const bool OldIsFolder =
        !Old.empty() && platform::GetFileInfo(Old, OldInfo, false) && OldInfo.IsFolder();
    if ((Action == fcaCopy || Action == fcaMove) && OldIsFolder && !IsFolderEmpty(Old)) {
        ForceDirectories(New);
        Copier(Old, New, Overwrite);
        // The copier returns nothing, so this comparison decides success. It must stay ahead of
        // the wipe.
        if (!ArrivedWhole(Old, New)) return FillPattern(Texts.Failed, {New});
        if (Action == fcaMove) {
            WipeFolder(Old);
            ForceDirectories(Old);
        }
    }
    return {};
}

} // namespace mv
