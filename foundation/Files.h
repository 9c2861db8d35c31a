// Routines on files and folders shared by the whole program: the current-folder stack,
// sizes and dates as text, shortened paths for menus and title bars, the program's private
// temporary folder with its unpredictable names and the clean-up at exit, drive types,
// command-line switches, and starting programs after exit or with raised rights.
// Paths are byte strings as the file system takes them, folders separated by "/".
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SystemRoutines.h"

namespace mv {

// Current folder with a trailing "/".
void GetCurrentFolder(std::string& Path);
// Saves the current folder / makes the last saved one current again (nothing when empty).
void PushCurrentFolder();
void PopCurrentFolder();

// Equal without regard to case (full Unicode case folding of UTF-8 text).
bool SameTextIgnoreCase(std::string_view A, std::string_view B);
// The name without its extension (a dot inside a folder name is no extension).
void RemoveFileExt(const std::string& Name, std::string& Result);

// Width of a text in pixels as the caller's canvas measures it.
using TTextWidthFunc = std::function<int32_t(std::string_view)>;
// A file name shortened to MaxWidth: the name alone unless FullPaths, inner folders
// replaced by "...", and a long file name cut at its front. A MaxWidth of 0 sets no limit.
void MinimizePathText(const std::string& FileName, const TTextWidthFunc& TextWidth,
                      int32_t MaxWidth, std::string& Text, bool FullPaths);

// An absolute, normalised form of Path ("." and ".." resolved, no trailing "/"); a relative
// path only when it names something that exists; otherwise Path unchanged.
void ShellCanonicalPath(const std::string& Path, std::string& Result);

// Size of a file in bytes; -1 when it cannot be read.
int64_t GetFileSizeByName(const std::string& Name);
// The size rounded up to whole allocation blocks of its file system; -1 when unreadable.
int64_t GetFileSizeOnDisk(const std::string& Name);
// "65 534 bytes", "64 KB", "2 MB", "16.00 MB" (a space groups thousands).
void FormatByteSize(int64_t Size, std::string& Text);
void FileSizeText(const std::string& Name, std::string& Text);
void FolderSizeText(const std::string& Folder, std::string& Text);

// True when the temporary folder holds Name, or Name can be created there (and is then
// removed again).
bool IsValidNewFileName(const std::string& Name);

// Creation or last-write time in local time at 2-second resolution; now when missing.
TDateTime GetFileDateTime(const std::string& Name, bool LastWrite);
inline TDateTime GetFileCreatedTime(const std::string& Name) {
    return GetFileDateTime(Name, false);
}
inline TDateTime GetFileModifiedTime(const std::string& Name) {
    return GetFileDateTime(Name, true);
}
// Whole seconds since the date origin.
int64_t DateTimeToSeconds(TDateTime Value);

// "-" becomes "- " (no separator); otherwise every "&" is doubled.
void EscapeMenuCaption(const std::string& Text, std::string& Result);
// Access-key ampersands removed ("&&" gives "&"); "a\tb" becomes "a (b)".
void MenuCaptionToText(const std::string& Caption, std::string& Result);

// The command-line switches, by index, with their short and long names.
struct TCommandLineSwitch {
    const char* Short;
    const char* Long;
};
constexpr int32_t CommandLineSwitchCount = 19;
extern const TCommandLineSwitch CommandLineSwitches[CommandLineSwitchCount];
constexpr int32_t swPrint = 0, swPrintTo = 1, swNoPrintDialog = 2, swSystemTray = 3,
                  swDontCreateNewDoc = 4, swRestored = 5, swMaximized = 6, swDontLoadSettings = 7,
                  swLoadSettingsFromIni = 8, swLoadSettingsFromReg = 9, swDontSaveSettings = 10,
                  swSaveSettingsToIni = 11, swSaveSettingsToReg = 12, swFullScreen = 13,
                  swAssociate = 14, swSettingsFileName = 15, swInstallSpellchecker = 16,
                  swSessionName = 17, swUninstall = 18;

// The program's parameters (without the program itself), set by start-up.
void SetCommandLineParams(const std::vector<std::string>& Params);
const std::vector<std::string>& CommandLineParams();
// 0..18 for "-x"/"/x" naming a switch by its short or long name (any case); 255 otherwise.
uint8_t CommandLineSwitchIndex(const std::string& Param);
// The 1-based number of the first parameter that is "-Name" or "/Name"; 0 when none.
int32_t FindCommandLineSwitch(const std::string& Name);
bool HasCommandLineSwitch(int32_t Index);
// The parameter after the switch, made canonical; Default when absent or last.
void GetCommandLineSwitchValue(int32_t Index, const std::string& Default, std::string& Value);

// Writes the bytes to the file, creating or replacing it; false on failure.
bool SaveStringToFile(const std::string& FileName, std::string_view Bytes);

// The program's private temporary folder with a trailing "/": "mervolin-<uid>" in the
// system temporary folder, made with mode 0700 and used only when it is a real folder
// (not a link) owned by this user; otherwise a fresh folder of random name.
void GetTempFolder(std::string& Path);
// Removes the program's temporary folder (GetTempFolder's) when it is empty and RemovedEntry,
// just removed, was in it: a run leaves nothing in the system's temporary folder. WipeFile and
// WipeFolder call it; an instance that makes an entry afterwards makes the folder again.
void ReleaseEmptyTempFolder(const std::string& RemovedEntry);
// The folder of safe copies with a trailing "/": $XDG_STATE_HOME/mervolin (by default
// ~/.local/state/mervolin), which outlives a reboot, made private to the user; empty when it
// cannot be made so.
void GetSafeCopyFolder(std::string& Path);

enum TDriveType : uint32_t {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6
};
// The type of the file system that holds Path (by its mount entry and device).
TDriveType GetDriveTypeOf(const std::string& Path);
// The same, read from a mount table in the format of /proc/self/mountinfo.
TDriveType DriveTypeInMountTable(std::istream& MountInfo, const std::string& Path);
// The drive type of a mount: file-system type, device and the device's removable flag.
TDriveType DriveTypeOfMount(std::string_view FsType, std::string_view MountPoint, bool Removable);
bool IsRemovableDrivePath(const std::string& Path);

// Moves an open file to offset 0.
bool RewindFile(int Fd);

// A new empty file "~Vuz<random><Ext>" in the temporary folder, created exclusively with
// mode 0600 (never through a link), so the name is the caller's alone. Empty on failure.
void GetUniqueTempFileName(const std::string& Ext, std::string& Name);
// The same with a name without the leading "~", for files the user gets to see.
void GetUniqueVisibleTempFileName(const std::string& Ext, std::string& Name);
// Kinds of temporary files: 0 "tmp", 1 "aad", 2 "rtf", 3 "bmp". Kind 1, the safe copies, are
// made in the safe-copy folder (GetSafeCopyFolder), the others in the temporary folder.
std::string GetTempFileNameOfKind(int32_t Kind);
// A new private folder "~Vuz<random>" in the temporary folder, held locked while it exists
// (the start of another run leaves it alone); empty on failure.
void CreateTempSubfolder(std::string& Path);
// Lets go of the lock of a temporary folder this instance made, once it is removed (WipeFolder
// calls it).
void ReleaseTempFolder(const std::string& Path);
// Wipes the "~Vuz" entries of the temporary folder and the downloaded setup file, unless
// another instance of the program runs. Links are removed, never followed. Locked files are
// left alone, and so are safe copies ("~Vuz*.aad") this instance did not make.
void DeleteTemporaryFiles();
// This instance no longer counts the temporary file Name as its own: DeleteTemporaryFiles leaves
// it (a safe copy kept for the next start).
void KeepTempFile(const std::string& Name);
// Removes what interrupted saves and killed runs left in the temporary folder (hidden
// ".NAME.XXXXXX" files not locked and older than a minute, "~Vuz" working folders no running
// instance holds); the number removed. Called at start.
int RemoveStaleTempFiles();
// Other running instances are found through TFoundationHooks::OtherInstanceRunning; the
// start-up sets the setup file's name.
void SetDownloadedSetupFileName(const std::string& Name);

// The user's login name; empty when unknown.
void GetCurrentUserName(std::string& Name);
// The folder that receives backup copies of documents (held with the options).
void GetBackupFolder(std::string& Path);

// Running with root rights.
bool IsProcessElevated();
// The parameters start-up prepares for a relaunch with raised rights.
void SetRelaunchParameters(const std::vector<std::string>& Params);
// Starts the program again through the desktop's privilege helper (pkexec) with those
// parameters and the program's folder as working folder; false when it could not start.
bool RelaunchElevated();

// A program to start after this one has ended (a restart, a checked setup); the shell
// sets it. Parameters are separate arguments and reach the program unchanged.
void SetQueuedProgram(const std::string& Path, const std::vector<std::string>& Params);
// A check the queued program must pass right before it starts (a downloaded package's
// signature); set after SetQueuedProgram, which clears it.
void SetQueuedProgramCheck(std::function<bool()> Check);
void ClearQueuedProgram();
// The parameters of the queued program (empty when none is queued).
const std::vector<std::string>& QueuedProgramParams();
// Starts the queued program, if any; false when it could not be started.
bool RunQueuedProgram();

} // namespace mv
