// System functions that not every desktop offers are bound once at start-up and called
// through pointers that may be empty; beside them: window animation, the file search used
// by every folder walk, the toolkit version and the time of the last user activity.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Types.h"

namespace mv::platform {
class TFolderReader;
}

namespace mv {

// Results of CompareStringW.
constexpr int32_t CSTR_LESS_THAN = 1, CSTR_EQUAL = 2, CSTR_GREATER_THAN = 3;
// Flags of CompareStringW and LCMapStringW.
constexpr uint32_t NORM_IGNORECASE = 0x1;
constexpr uint32_t LCMAP_LOWERCASE = 0x100, LCMAP_UPPERCASE = 0x200;

// The bound functions. The ones that need a window or a device are bound by the window and
// drawing layers when they start; e-mail through a mail library stays unbound (e-mail goes
// through the desktop's mail handler instead), and callers test for an empty pointer.
struct TSysFuncs {
    bool (*GetCharWidth32W)(void* DC, uint32_t First, uint32_t Last, int32_t* Widths) = nullptr;
    int32_t (*DrawTextW)(void* DC, const WideChar* Text, int32_t Count, TRect* Rect,
                         uint32_t Format) = nullptr;
    int32_t (*OemToCharW)(const char* Src, WideChar* Dest) = nullptr;
    bool (*IsCharAlphaW)(WideChar Ch) = nullptr;
    bool (*IsCharAlphaNumericW)(WideChar Ch) = nullptr;
    uint32_t (*GetClipboardSequenceNumber)() = nullptr;
    int32_t (*lstrlenW)(const WideChar* Text) = nullptr;
    int32_t (*CompareStringW)(uint32_t Locale, uint32_t Flags, const WideChar* S1, int32_t Len1,
                              const WideChar* S2, int32_t Len2) = nullptr;
    int32_t (*LCMapStringW)(uint32_t Locale, uint32_t Flags, const WideChar* Src, int32_t SrcLen,
                            WideChar* Dest, int32_t DestLen) = nullptr;
    bool (*GetDiskFreeSpaceExA)(const char* Root, int64_t* FreeForCaller, int64_t* Total,
                                int64_t* TotalFree) = nullptr;
    void* (*ImmGetContext)(void* Window) = nullptr;
    bool (*ImmReleaseContext)(void* Window, void* Context) = nullptr;
    int32_t (*ImmGetCompositionStringW)(void* Context, uint32_t Index, void* Buf,
                                        uint32_t BufLen) = nullptr;
    uint32_t (*MAPISendDocuments)(uintptr_t UIParam, const char* DelimChar, const char* FilePaths,
                                  const char* FileNames, uint32_t Reserved) = nullptr;
};

// The table, bound on first use (the module initialisation).
TSysFuncs& SysFuncs();

// Free and total bytes of the file system that holds RootPath; the third output is left
// untouched. False when the file system cannot be asked.
bool DiskFreeSpaceFallback(const char* RootPath, int64_t* FreeBytes, int64_t* TotalBytes,
                           int64_t* Unused);

// Minimise/restore animation of the desktop, through TFoundationHooks::SetWindowAnimation
// when the window layer installs it; the last value set is kept either way.
void SetWindowAnimation(bool On);
void DisableWindowAnimation();
void RestoreWindowAnimation();
bool WindowAnimationOn();
// ShowWindow(Window, ShowCmd) with animation off around it; the window is shown through
// TFoundationHooks::ShowWindow.
void ShowWindowNoAnimation(void* Window, int32_t ShowCmd);

// File attributes reported by the search. A symbolic link is reported as faSymLink and
// never as a folder, so walks that recurse into folders never follow links.
constexpr int32_t faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faVolumeID = 0x08,
                  faDirectory = 0x10, faArchive = 0x20, faSymLink = 0x40, faAnyFile = 0x1FF;

struct TSearchRec {
    int64_t Size = 0;
    int32_t Attr = 0;
    std::string Name;
    int32_t ExcludeAttr = 0;
    int64_t Time = 0; // last write, seconds since 1970 UTC
    // The open search, kept by the record until SearchClose.
    std::shared_ptr<platform::TFolderReader> FindHandle;
    std::string Folder;    // the searched folder with a trailing "/"
    std::string Pattern;   // the name part of the mask
    std::string ExtFilter; // upper-case extension the names must end with, or empty
};

// Starts a search of Mask ("folder/*.doc"): entries with none of the excluded attributes
// (hidden, system, volume and folder unless asked for), never "." or "..". A mask that does
// not end with "*" must match the extension exactly. 0 when an entry was found, else an
// errno value (ENOENT when nothing matches).
int32_t SearchFirst(const std::string& Mask, int32_t Attributes, TSearchRec& Rec);
int32_t SearchNext(TSearchRec& Rec);
void SearchClose(TSearchRec& Rec);
// Wildcard match of a name against "*"/"?" patterns, without regard to case; "*.*" matches
// every name, also one without a dot.
bool MatchesMask(const std::string& Name, const std::string& Pattern);

// Version of the control library as major << 16 | minor; the toolkit gives every control
// the program asks for, which the program treats as version 6.0.
uint32_t GetComCtlVersion();

// Stores the tick count as the time of the last user activity.
void LastActivityTick();
void LastActivityTickAt(uint32_t Tick);
// At least Ms milliseconds since the last activity (32-bit tick difference, so it works
// across the wrap of the tick count).
bool TimeSinceActivityAtLeast(uint32_t Ms);
bool TimeSinceActivityAtLeastAt(uint32_t Ms, uint32_t Now);

} // namespace mv
