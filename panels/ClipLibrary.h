// The clip library: a folder tree of reusable fragments (documents of any readable format and
// pictures) mirrored in memory, reloaded on demand with a report of what changed, and the two
// caches its displays draw from: the file-type icons of a panel and the 40 x 40 thumbnails.
// The top-level folders "Images" and "Symbols" come last and show thumbnails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panels/FolderMove.h"
#include "platform/gdi/DeviceContext.h"

namespace mv {

namespace platform {
class TGdiBitmap;
}

// What a file looked like when it was listed: its full last-write time and its size, so that
// a change on another day at the same time of day is still seen.
struct TClipStamp {
    int64_t WriteTimeNs = 0;
    int64_t Size = -1;
    friend bool operator==(const TClipStamp&, const TClipStamp&) = default;
};
// The stamp of a file now; Size -1 when it cannot be read.
TClipStamp ClipFileStamp(const std::string& Path);

struct TClipFile {
    std::string Name; // without the folder
    TClipStamp Stamp;
};

class TClipLibFolder {
public:
    std::string Name; // last path component
    std::string Path; // full path, ending in "/"
    TClipLibFolder* Parent = nullptr;
    std::vector<std::unique_ptr<TClipLibFolder>> Subfolders; // display order
    std::vector<TClipFile> Files;                            // sorted by name

    // Lists the folder at Path and, recursively, its subfolders. The root creates the folder
    // and its "Images" folder when missing. Links are not followed; folders that cannot be
    // read give fewer entries.
    void Load(const std::string& FolderPath, bool IsRoot);
    std::string FilePath(size_t Index) const { return Path + Files[Index].Name; }
};

// Results of TClipLibrary::Reload.
enum TClipReload : int32_t {
    crUnchanged = 0,
    crFilesChanged = 1,
    crFoldersChanged = 2, // also the first load
};

class TClipLibrary {
public:
    // Loads the tree from Folder and compares it with the tree held. Unchanged keeps the old
    // tree; only files changed moves the new file lists into the old folders (pointers to them
    // stay valid); folders changed replaces the tree. A result other than 0 drops the changed
    // thumbnails of the preview cache.
    int32_t Reload(const std::string& Folder);
    // Reloads from the "Folder" setting.
    int32_t Reload();
    TClipLibFolder* Root() const { return FRoot.get(); }

private:
    std::unique_ptr<TClipLibFolder> FRoot;
};

// The one library of the program, made on first use.
TClipLibrary& ClipLibrary();

// The folder with that path (without regard to case) at or below Folder, depth-first; null
// when none.
TClipLibFolder* FindClipFolder(TClipLibFolder* Folder, const std::string& Path);
// Whether the folder lies in (or is) the top-level folder "Images" / "Symbols"; false for the
// root.
bool IsInImagesFolder(const TClipLibFolder* Folder);
bool IsInSymbolsFolder(const TClipLibFolder* Folder);
// The folder pictures (toolbar image ids) in the order of the tree's image list: a folder,
// open; a folder of pictures (in Images), open; a folder of symbols (in Symbols), open.
inline constexpr int32_t ClipFolderImageIds[6] = {1000001000, 1000001010, 1000001020,
                                                  1000001030, 1000001040, 1000001050};
// A folder's place in that list: 4 in Symbols, 2 in Images, 1 more while open.
int32_t ClipFolderImageIndex(const TClipLibFolder* Folder, bool Open);

// Modes of CollectClipMatches.
enum TClipMatchMode : int32_t {
    cmFiles = 1,         // files of every folder whose name starts with the prefix
    cmFolders = 2,       // folders whose name starts with the prefix (paths end in "/")
    cmCurrentFolder = 3, // files of the current clip folder only
};
struct TClipMatch {
    std::string Path;
    TClipLibFolder* Folder = nullptr;
};
// Adds the entries of Folder and its subfolders (in order) whose name (without extension for
// files) starts with Prefix, without regard to case; the files of a folder from the last to
// the first. Mode cmCurrentFolder takes only Folder's own files.
void CollectClipMatches(TClipLibFolder* Folder, const std::string& Prefix, int32_t Mode,
                        std::vector<TClipMatch>& List);
// The folder the clip panel shows, else the folder of the "RecentClip" setting, else the root.
TClipLibFolder* CurrentClipFolder();
// The panel reports its folder here while it exists (null when it closes).
void SetPanelClipFolder(TClipLibFolder* Folder);

// The clip library's messages when its folder moves.
extern const TFolderMoveTexts ClipLibraryMoveTexts;

// Copies a folder tree (a test seam; CopyFolder by default).
using TClipFolderCopier = void (*)(const std::string& Source, const std::string& Dest,
                                   bool Overwrite);
extern TClipFolderCopier ClipFolderCopier;
// Sets the "Folder" setting to NewFolder, copying or moving the old library there first. The
// copy must arrive whole (every file of the old tree at the new place with the same bytes)
// before a move removes the old tree and makes the old folder again, empty. A drive root, a
// new folder inside the old one or the old inside the new is refused. Empty on success, else
// the message to show; the setting and the old tree are unchanged then.
// Action is a TFolderChangeAction (ignore, copy, move).
// The message refusing NewFolder as the library's folder (a drive root, a folder inside the
// library or one that holds it); empty when it may be used.
std::string CheckClipLibraryTarget(const std::string& NewFolder);
std::string ChangeClipLibraryFolder(const std::string& NewFolder, int32_t Action, bool Overwrite);

// Whether the file is a picture clip (its extension is a registered picture format).
bool IsPictureClip(const std::string& Path);

// Small file-type icons by file, one cache per panel. A file whose own icon is not cached
// shares the icon of a cached file with the same extension, except ".ico" files.
class TClipIconCache {
public:
    TClipIconCache();
    ~TClipIconCache();
    // The icon of the file, or null when the desktop has none for its type.
    const platform::TGdiBitmap* GetIcon(const std::string& Path);
    size_t Count() const { return FEntries.size(); }

    // Asks the desktop for a file's icon; tests replace it.
    using TLookup = std::function<std::unique_ptr<platform::TGdiBitmap>(const std::string&)>;
    TLookup Lookup;

private:
    struct TEntry {
        std::string Path;
        std::unique_ptr<platform::TGdiBitmap> Icon;
    };
    std::vector<TEntry> FEntries;
};

constexpr int32_t ClipThumbSize = 40;

// 40 x 40 thumbnails of clips, one cache for the program.
class TInlinePreviewCache {
public:
    // Draws the thumbnail of the file into Image (made 40 x 40). False, with a white square,
    // when the clip cannot be read; nothing is cached then.
    bool GetPreview(const std::string& Path, const TClipLibFolder* Folder,
                    platform::TDeviceContext& Image);
    // "name\rSize: WxH pixels" for a cached picture, else empty.
    std::string GetInfo(const std::string& Path) const;
    // Forgets every cached file of the library whose stamp changed.
    void DropChanged(const TClipLibFolder* Root);
    bool Cached(const std::string& Path) const { return Find(Path) >= 0; }
    size_t Count() const { return FEntries.size(); }
    void Clear() { FEntries.clear(); }

    // Called with the path of each dropped entry (the panel forgets its preview of it).
    std::function<void(const std::string&)> OnDropped;

private:
    struct TEntry {
        std::string Path;
        int32_t Width = 0, Height = 0; // 0 for documents
        TClipStamp Stamp;
        std::unique_ptr<platform::TDeviceContext> Image;
    };
    int Find(const std::string& Path) const;
    std::vector<TEntry> FEntries;
};

TInlinePreviewCache& InlinePreviewCache();

// The size of a picture's thumbnail: pictures larger than the limit (30 in "Symbols", else
// 40) in either direction shrink by the larger ratio, each side at least 2.
void ClipThumbSizeFor(int32_t Width, int32_t Height, bool InSymbols, int32_t& ThumbW,
                      int32_t& ThumbH);

} // namespace mv
