// Everything that leaves the document for the desktop or the file system: recognising
// Internet and e-mail addresses, splitting and resolving URLs, following a hyperlink,
// shortcut files, special folders and the folder browser, and folder operations (listing,
// size on disk, copying, wiping, the trash). Folder walks never follow symbolic links.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mv {

struct TURLComponents {
    std::string Scheme;   // without the colon
    std::string Host;     // without the leading "//"
    std::string Path;     // without a leading "/"
    std::string Params;   // after ";"
    std::string Query;    // after "?"
    std::string Fragment; // after "#"
    bool AbsolutePath = false;
    bool IsFile = false;
};

// The schemes an address may begin with, in the order they are tried.
extern const char* const URLSchemes[11];

void ParseURL(const std::string& Text, TURLComponents& Components);
// The absolute URL of Relative read against Base (RFC 1808); Components gets its parts.
void ResolveRelativeURL(const std::string& Base, const std::string& Relative,
                        TURLComponents& Components, std::string& Result);
bool HasURLPrefix(const std::string& Text);
bool HasAddressDot(const std::string& Text);
bool HasDomainSuffix(const std::string& Text);
bool IsURLText(const std::string& Text);
std::string AddDefaultScheme(const std::string& Text);

// The top-level domains by which a word is taken for an Internet address (the options
// holder's fixed list unless replaced).
void SetTopLevelDomains(const std::vector<std::string>& Domains);
const std::vector<std::string>& TopLevelDomains();

// What following a hyperlink needs from the rest of the program; installed as
// TFoundationHooks::LinkHost.
class TLinkHost {
public:
    virtual ~TLinkHost() = default;
    // Brings the window of an open document with this file name to the front.
    virtual bool ActivateOpenDoc(const std::string& /*FileName*/) { return false; }
    // The option to open linked documents and pictures in the program itself.
    virtual bool OpenHLinksInPlace() { return false; }
    virtual void OpenFileInProgram(const std::string& /*FileName*/) {}
    virtual void PutTextOnClipboard(const std::string& /*Text*/) {}
    // A path kept in portable form ("%U3_DEVICE_PATH%...") made real again.
    virtual std::string ExpandPortablePath(const std::string& Path) { return Path; }
    // Document, web/media and picture file names by extension.
    virtual bool IsDocumentFileName(const std::string& FileName);
    virtual bool IsWebOrMediaFileName(const std::string& FileName);
    virtual uint8_t PictureFormatFromFileName(const std::string& FileName);
};
// The installed host, else the defaults.
TLinkHost& LinkHost();

// Follows a hyperlink target. http, https and e-mail addresses open directly; any other
// address and every local file is opened only after the user said Yes to the warning
// (which cannot be answered Yes for good); programs and scripts are never started.
void OpenURLOrFile(const std::string& Target);
// True for a file that opening could run: executable files, scripts, launchers.
bool IsExecutableOrScriptFile(const std::string& FileName);

// Shortcut files: .desktop entries stand in for shell links.
bool IsShortcutFile(const std::string& FileName);
// The target of a shortcut file (its URL or program, or arguments in portable form
// expanded); FileName itself when it is no readable shortcut.
void ResolveShortcut(const std::string& FileName, std::string& Target);
void CreateShortcut(const std::string& LinkFileName, const std::string& Target,
                    const std::string& Arguments, const std::string& WorkingDir);
// The first line beginning with "URL=" of Text (when given) or of the file; URL starts as
// the whole Text, or empty.
void ReadInternetShortcut(const std::string& FileName, const std::string* Text, std::string& URL);

// The folder browser of the window layer (TFoundationHooks::BrowseForFolder): (title, folder
// in/out) -> picked; false when none is installed.
bool BrowseForFolder(const std::string& Title, std::string& Folder);

// Special folders by the identifiers the program uses.
constexpr int32_t CSIDL_DESKTOP = 0x00, CSIDL_PERSONAL = 0x05, CSIDL_MYMUSIC = 0x0D,
                  CSIDL_MYVIDEO = 0x0E, CSIDL_DESKTOPDIRECTORY = 0x10, CSIDL_FONTS = 0x14,
                  CSIDL_TEMPLATES = 0x15, CSIDL_APPDATA = 0x1A, CSIDL_LOCAL_APPDATA = 0x1C,
                  CSIDL_MYPICTURES = 0x27, CSIDL_PROFILE = 0x28;
void GetSpecialFolder(int32_t Csidl, std::string& Path);

bool DirectoryExists(const std::string& Path);
// Creates Path and its missing parents; failures are silent.
void ForceDirectories(const std::string& Path);
// The same, each folder it creates getting Mode (0700: private to the user).
void ForceDirectoriesWithMode(const std::string& Path, uint32_t Mode);
bool IsFolderEmpty(const std::string& Folder);
void AddPathDelimiter(std::string& Path);
// "Letters/Private/" gives "Letters" and "Private".
void SplitPath(const std::string& Path, std::vector<std::string>& List);
// Allocation unit of the folder's file system in bytes (at least 1).
int64_t GetClusterSize(const std::string& Folder);
void GetFolderSizeOnDisk(const std::string& Folder, int64_t& Size);
// Files matching Mask below Folder, subfolders first; with AddEmptyFolders also every
// subfolder that holds neither subfolders nor matching files (with a trailing "/").
void FindFilesRecursive(const std::string& Folder, const std::string& Mask,
                        std::vector<std::string>& List, bool AddEmptyFolders);
void RemoveEmptySubfolders(const std::string& Folder);
// Overwrites a regular file with zeros and deletes it. A link is removed without touching
// what it points to; a file with further hard links is only unlinked.
void WipeFile(const std::string& FileName);
void DeleteToRecycleBin(const std::string& FileName);
void WipeFolder(const std::string& Folder);
void ListFolderTree(const std::string& Folder, std::vector<std::string>& List);
// Copies the entries that exist when it starts; links are copied as links.
void CopyFolder(const std::string& Source, const std::string& Dest, bool Overwrite);
// Both files could be read and hold the same bytes.
bool SameFileContents(const std::string& A, const std::string& B);

} // namespace mv
