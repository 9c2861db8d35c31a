// Moving or copying a folder of the user's (the clip library, the address books) to another
// place: the copy must arrive whole before a move removes the old tree; links are neither
// followed nor copied through.
#pragma once

#include <cstdint>
#include <string>

namespace mv {

// Copies a folder tree (CopyFolder by default; tests put a failing copier here).
using TFolderCopier = void (*)(const std::string& Source, const std::string& Dest, bool Overwrite);

// The messages of one kind of folder.
struct TFolderMoveTexts {
    std::string DriveRoot; // the new folder is a drive root
    std::string Nested;    // the new folder lies inside the old one or holds it
    std::string Failed;    // the copy did not arrive whole (may hold "%s" for the new folder)
};

// The folder without "." and ".." steps and trailing delimiters.
std::string NormalFolderName(const std::string& Path);
// The message refusing NewFolder as the new place of OldFolder; empty when it may be used.
std::string CheckFolderMoveTarget(const std::string& OldFolder, const std::string& NewFolder,
                                  const TFolderMoveTexts& Texts);
// With Action copy or move (a TFolderChangeAction) and a non-empty old folder, copies its
// tree to NewFolder and checks that every file arrived with the same bytes; a move then wipes
// the old tree and makes the old folder again, empty. Empty on success (NewFolder may then be
// stored), else the message to show, the old tree untouched.
std::string MoveFolderTree(const std::string& OldFolder, const std::string& NewFolder,
                           int32_t Action, bool Overwrite, TFolderCopier Copier,
                           const TFolderMoveTexts& Texts);

} // namespace mv
