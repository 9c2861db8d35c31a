// Desktop shell services: opening an address or a file with the user's chosen program
// (xdg-open), the per-user trash, shortcut files (.desktop entries and internet-shortcut
// files) and the user's special folders.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace mv::platform {

enum class TShellOpenResult {
    Ok,
    NotFound, // the opener (or the file) does not exist
    Failed,   // the opener could not be started, or it found nothing to open the target with
};

// Hands a URL or a path to the desktop's opener, detached, through the process launcher
// (never a shell). Whether the target is safe to open is the caller's decision.
TShellOpenResult ShellOpen(const std::string& Target);

// Whether a desktop application is registered for the MIME type: a default named in the
// user's or the system's mimeapps.list, or an application entry (.desktop) of the user's or the
// system's applications folders that lists the type.
bool HasApplicationForMimeType(const std::string& MimeType);

// Moves a file or folder to the user's trash ($XDG_DATA_HOME/Trash) with its restore
// information, so the file manager can put it back. False when it could not be moved
// (for instance when it lies on another file system than the trash).
bool MoveToTrash(const std::string& Path);

// Key/value pairs of the [Desktop Entry] group of a .desktop file, values unescaped.
using TDesktopEntry = std::map<std::string, std::string>;

// Reads the [Desktop Entry] group; false when the file cannot be read, is larger than
// MaxDesktopEntrySize (1 MB, as for Internet shortcuts) or has no such group.
constexpr size_t MaxDesktopEntrySize = 1 << 20;
bool ReadDesktopEntry(const std::string& FileName, TDesktopEntry& Entry);

// Writes a launcher entry that starts Program with Arguments in WorkingDir.
// The file is written whole to a temporary name and renamed into place.
bool WriteDesktopShortcut(const std::string& FileName, const std::string& Name,
                          const std::string& Program, const std::vector<std::string>& Arguments,
                          const std::string& WorkingDir);

// The Exec value for an argument vector, quoted by the desktop-entry rules.
std::string QuoteExecLine(const std::vector<std::string>& Argv);
// Splits an Exec value into its arguments by the desktop-entry quoting rules; field codes
// (%f, %u, ...) are dropped and "%%" becomes "%". Empty on a malformed value.
std::vector<std::string> SplitExecLine(const std::string& Exec);

// Records a file in the desktop's list of recently used files ($XDG_DATA_HOME/recently-used.xbel)
// for the application AppName started by AppExec ("%u" stands for the file): its entry is
// added, or moved forward with the application's use counted. The list is written whole to a
// temporary name and renamed into place; a list that cannot be read as one is left as it is.
// False when nothing was recorded.
bool AddToRecentlyUsed(const std::string& Path, const std::string& MimeType,
                       const std::string& AppName, const std::string& AppExec);
// The recently-used list's file.
std::string RecentlyUsedFile();

// A file: URL as a local path (percent-decoded); empty when Url is no local file URL.
std::string FileUrlToPath(const std::string& Url);
// An absolute path as a file:// URL, reserved characters percent-encoded.
std::string PathToFileUrl(const std::string& Path);

enum class TSpecialFolder {
    Desktop,
    Documents,
    Music,
    Pictures,
    Videos,
    Downloads,
    Templates,
    Public,
    AppData,
    LocalAppData,
    Fonts,
    Home
};
// The folder's path from the XDG user-dirs settings (environment, then user-dirs.dirs),
// else the usual default under the home folder. Empty when no home folder is known.
std::string SpecialFolderPath(TSpecialFolder Folder);

} // namespace mv::platform
