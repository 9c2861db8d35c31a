/*
 * Mirrors the clip library's folder tree in memory, tells callers how much changed on disk since
 * the last reload, and serves icons and thumbnails from caches. A reload builds a fresh tree,
 * compares it with the held one, then keeps, updates or replaces the held tree and drops outdated
 * thumbnails. Folder pointers taken from the tree last until a reload reports changed folders and
 * must be fetched again then. Lookups ignore ASCII case, while change detection compares names
 * exactly. Moving the library sets the new folder in the options; the tree follows at the next
 * reload.
 */
#include "panels/ClipLibrary.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "files/LoadState.h"
#include "foundation/Backups.h"
#include "foundation/Exceptions.h"
#include "foundation/Links.h"
#include "foundation/Options.h"
#include "panels/DocPreview.h"
#include "panels/FolderMove.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Picture.h"
#include "platform/ui/FileIcons.h"

namespace mv {

namespace fs = std::filesystem;

namespace {

constexpr TColor ThumbWhite = 0x00FFFFFF;

std::string WithSlash(std::string Path) {
    AddPathDelimiter(Path);
    return Path;
}

// Trailing slashes go first, so "/lib/Arrows/" gives "Arrows" and not an empty name. A path
// without a slash comes back whole.
std::string LastComponent(const std::string& Path) {
    std::string P = Path;
    while (P.size() > 1 && P.back() == '/')
        P.pop_back();
    const size_t Slash = P.rfind('/');
    return Slash == std::string::npos ? P : P.substr(Slash + 1);
}

// An empty prefix matches every name. The length test comes first because a name shorter than the
// prefix can never match.
bool StartsWithText(const std::string& Name, const std::string& Prefix) {
    return Name.size() >= Prefix.size() &&
           platform::SameTextAscii(std::string_view(Name).substr(0, Prefix.size()), Prefix);
}

// Only the last dot counts, so "a.b.doc" gives "a.b". A name whose only dot is its first character
// is kept whole.
std::string WithoutExtension(const std::string& Name) {
    const size_t Dot = Name.rfind('.');
    return Dot == std::string::npos || Dot == 0 ? Name : Name.substr(0, Dot);
}

// The folder part is cut off first, so a dot in a folder name is not taken for an extension:
// "/a.b/clip" gives an empty string. The result keeps its dot and is in lower case, ready for
// direct comparison.
std::string ExtensionOf(const std::string& Path) {
    const std::string Name = LastComponent(Path);
    const size_t Dot = Name.rfind('.');
    return Dot == std::string::npos ? std::string() : platform::LowerAscii(Name.substr(Dot));
}

bool NameLess(const std::string& A, const std::string& B) {
    const std::string LA = platform::LowerAscii(A), LB = platform::LowerAscii(B);
    // Names that differ only in case fall back to an exact comparison. This gives them a fixed
    // order, which CompareFolders needs because it pairs entries by index.
    return LA != LB ? LA < LB : A < B;
}

// The top-level folder below the root that holds Folder (Folder itself when top-level).
const TClipLibFolder* TopLevel(const TClipLibFolder* Folder) {
    if (!Folder || !Folder->Parent) return nullptr;
    // Stops at the folder whose parent is the root: from root/Images/Icons/Small it climbs to
    // Images. The root itself was turned away above, having no parent.
    while (Folder->Parent->Parent)
        Folder = Folder->Parent;
    return Folder;
}

// 0 same, 1 files differ, 2 folders differ.
int32_t CompareFolders(const TClipLibFolder& Old, const TClipLibFolder& New) {
    // A folder swapped for another leaves the count equal, but its path then differs from the one
    // at the same index.
    if (Old.Path != New.Path || Old.Subfolders.size() != New.Subfolders.size())
        return crFoldersChanged;
    int32_t Result = crUnchanged;
    for (size_t I = 0; I < Old.Subfolders.size(); ++I) {
        // Subfolders are compared before this folder's own files, and a mere file difference does
        // not end the loop. Otherwise a new file in the first subfolder (1) would hide a folder
        // added below the second (2), and TakeFiles would then run on trees of different shape.
        const int32_t Sub = CompareFolders(*Old.Subfolders[I], *New.Subfolders[I]);
        if (Sub == crFoldersChanged) return crFoldersChanged;
        Result = std::max(Result, Sub);
    }
    if (Old.Files.size() != New.Files.size()) return crFilesChanged;
    // Both lists are sorted by name and equally long here, so equal indexes must hold the same
    // file. A renamed or rewritten file shows up as a different name or stamp.
    for (size_t I = Old.Files.size(); I-- > 0;)
        if (Old.Files[I].Name != New.Files[I].Name || !(Old.Files[I].Stamp == New.Files[I].Stamp))
            return crFilesChanged;
    return Result;
}

// The folders have the same shape: the old ones take the new file lists.
void TakeFiles(TClipLibFolder& Old, TClipLibFolder& New) {
    // Only the lists move; the old folder objects stay where they are. Subfolders are paired by
    // index without a check, so this may run only after CompareFolders returned crFilesChanged.
    Old.Files = std::move(New.Files);
    for (size_t I = 0; I < Old.Subfolders.size(); ++I)
        TakeFiles(*Old.Subfolders[I], *New.Subfolders[I]);
}

// Points into the tree owned by the library and owns nothing. Reload clears it before replacing
// that tree.
TClipLibFolder* PanelFolder = nullptr;

} // namespace

TClipStamp ClipFileStamp(const std::string& Path) {
    platform::TFileInfo Info;
    // Anything but a regular file gets the default stamp, whose size of -1 GetPreview takes as
    // unreadable.
    if (!platform::GetFileInfo(Path, Info, false) || !Info.IsRegular()) return {};
    return {Info.WriteTimeNs, Info.Size};
}

void TClipLibFolder::Load(const std::string& FolderPath, bool IsRoot) {
    // Done before the listing, so that a newly made "Images" folder already appears in this load.
    if (IsRoot) ForceDirectories(WithSlash(FolderPath) + "Images");
    Name = LastComponent(FolderPath);
    Path = WithSlash(FolderPath);
    Subfolders.clear();
    Files.clear();
    platform::TFolderReader Reader;
    // A folder that cannot be opened stays in the tree with its name and path but no entries.
    if (Reader.Open(Path) != 0) return;
    std::string Entry;
    while (Reader.Next(Entry)) {
        platform::TFileInfo Info;
        if (!platform::GetFileInfo(Path + Entry, Info, false)) continue;
        if (Info.IsFolder()) {
            auto Child = std::make_unique<TClipLibFolder>();
            // Children keep a plain pointer to this object, so a loaded folder must not be copied
            // or moved to another address. Trees are passed on by unique_ptr for that reason.
            Child->Parent = this;
            Child->Load(Path + Entry, false);
            Subfolders.push_back(std::move(Child));
        } else if (Info.IsRegular()) {
            Files.push_back({Entry, {Info.WriteTimeNs, Info.Size}});
        }
    }
    Reader.Close();
    auto FolderLess = [](const std::unique_ptr<TClipLibFolder>& A,
                         const std::unique_ptr<TClipLibFolder>& B) {
        return NameLess(A->Name, B->Name);
    };
    std::sort(Subfolders.begin(), Subfolders.end(), FolderLess);
    // The partition is stable and runs after the sort, so both groups stay alphabetical: Arrows,
    // Images, Symbols, Zoo becomes Arrows, Zoo, Images, Symbols. Deeper folders with these names
    // keep their alphabetical place.
    if (IsRoot) {
        // "Images" and "Symbols" come after every other folder.
        std::stable_partition(Subfolders.begin(), Subfolders.end(), [](const auto& F) {
            return !platform::SameTextAscii(F->Name, "Images") &&
                   !platform::SameTextAscii(F->Name, "Symbols");
        });
    }
    std::sort(Files.begin(), Files.end(),
              [](const TClipFile& A, const TClipFile& B) { return NameLess(A.Name, B.Name); });
}

int32_t TClipLibrary::Reload(const std::string& Folder) {
    auto Fresh = std::make_unique<TClipLibFolder>();
    Fresh->Load(Folder, true);
    // Without a held tree there is nothing to compare, so the first load counts as changed folders
    // and installs the fresh tree.
    int32_t Result = FRoot ? CompareFolders(*FRoot, *Fresh) : crFoldersChanged;
    if (Result == crFilesChanged)
        TakeFiles(*FRoot, *Fresh);
    else if (Result == crFoldersChanged) {
        // The panel's folder belongs to the tree about to be destroyed. Until the panel reports a
        // new one, CurrentClipFolder falls back to the recent clip's folder or the root.
        if (PanelFolder && FRoot) PanelFolder = nullptr;
        FRoot = std::move(Fresh);
    }
    // Runs after the held tree was updated, so it walks the current file lists.
    if (Result != crUnchanged) InlinePreviewCache().DropChanged(FRoot.get());
    return Result;
}

int32_t TClipLibrary::Reload() {
    return Reload(Options.ClipLib.Folder);
}

TClipLibrary& ClipLibrary() {
    static TClipLibrary Library;
    return Library;
}

TClipLibFolder* FindClipFolder(TClipLibFolder* Folder, const std::string& Path) {
    if (!Folder) return nullptr;
    // Stored paths end in a slash, so the path asked for gets one too before the comparison.
    if (platform::SameTextAscii(Folder->Path, WithSlash(Path))) return Folder;
    for (auto& Sub : Folder->Subfolders)
        if (TClipLibFolder* Found = FindClipFolder(Sub.get(), Path)) return Found;
    return nullptr;
}

bool IsInImagesFolder(const TClipLibFolder* Folder) {
    const TClipLibFolder* Top = TopLevel(Folder);
    return Top && platform::SameTextAscii(Top->Name, "Images");
}

bool IsInSymbolsFolder(const TClipLibFolder* Folder) {
    const TClipLibFolder* Top = TopLevel(Folder);
    return Top && platform::SameTextAscii(Top->Name, "Symbols");
}

int32_t ClipFolderImageIndex(const TClipLibFolder* Folder, bool Open) {
    // A folder has one top-level ancestor, so the 4 and the 2 never add up. An open folder in
    // Symbols gives 4 + 0 + 1 = 5, the last of the six pictures; a closed ordinary folder gives 0.
    return 4 * IsInSymbolsFolder(Folder) + 2 * IsInImagesFolder(Folder) + int32_t(Open);
}

void CollectClipMatches(TClipLibFolder* Folder, const std::string& Prefix, int32_t Mode,
                        std::vector<TClipMatch>& List) {
    if (!Folder) return;
    if (Mode == cmFolders) {
        // The root is never a match itself. A folder that does not match is still searched, as its
        // subfolders may.
        if (Folder->Parent && StartsWithText(Folder->Name, Prefix))
            List.push_back({Folder->Path, Folder});
    } else {
        for (size_t I = Folder->Files.size(); I-- > 0;)
            if (StartsWithText(WithoutExtension(Folder->Files[I].Name), Prefix))
                List.push_back({Folder->FilePath(I), Folder});
        if (Mode == cmCurrentFolder) return;
    }
    for (auto& Sub : Folder->Subfolders)
        CollectClipMatches(Sub.get(), Prefix, Mode, List);
}

void SetPanelClipFolder(TClipLibFolder* Folder) {
    PanelFolder = Folder;
}

TClipLibFolder* CurrentClipFolder() {
    if (PanelFolder) return PanelFolder;
    TClipLibFolder* Root = ClipLibrary().Root();
    const std::string& Recent = Options.ClipLib.RecentClip;
    if (Root && !Recent.empty()) {
        // The recent clip is stored as a file path; cutting it after the last slash leaves its
        // folder. If that folder is no longer in the tree, the root is used, which is null before
        // the first load.
        const size_t Slash = Recent.rfind('/');
        if (Slash != std::string::npos)
            if (TClipLibFolder* F = FindClipFolder(Root, Recent.substr(0, Slash + 1))) return F;
    }
    return Root;
}

// ---- Moving the library ----

TClipFolderCopier ClipFolderCopier = CopyFolder;

const TFolderMoveTexts ClipLibraryMoveTexts = {
    "Clips cannot be saved to a drive root. Please select another folder.",
    "The Clip Library cannot be moved into a folder inside it, nor into a folder that holds "
    "it. Please select another folder.",
    "The Clip Library could not be copied to \"%s\". The Clip Library stays where it was."};

std::string CheckClipLibraryTarget(const std::string& NewFolder) {
    return CheckFolderMoveTarget(Options.ClipLib.Folder, NewFolder, ClipLibraryMoveTexts);
}

std::string ChangeClipLibraryFolder(const std::string& NewFolder, int32_t Action, bool Overwrite) {
    const std::string New = NormalFolderName(NewFolder);
    // An empty name or the folder already in use counts as success and touches nothing. Both sides
    // are normalised, so that a different spelling of the same folder does not start a move.
    if (New.empty() || New == NormalFolderName(Options.ClipLib.Folder)) return {};
    if (std::string Error = MoveFolderTree(Options.ClipLib.Folder, New, Action, Overwrite,
                                           ClipFolderCopier, ClipLibraryMoveTexts);
        !Error.empty())
        return Error;
    // Set only after the move succeeded, so that an error leaves the setting on the old library.
    Options.ClipLib.Folder = New;
    return {};
}

bool IsPictureClip(const std::string& Path) {
    const std::string Ext = ExtensionOf(Path);
    // A name without an extension, or one ending in a bare dot, is not a picture. The file itself
    // is not opened.
    return Ext.size() > 1 && platform::TPicture::FindFileFormat(Ext) != nullptr;
}

// ---- Icons ----

TClipIconCache::TClipIconCache() : Lookup(platform::FileTypeIcon) {}
// Defined here, where the bitmap type is complete; the header only declares it, and destroying the
// icons needs its full definition.
TClipIconCache::~TClipIconCache() = default;

// The exact path is tried first, then a cached file of the same extension, then the desktop. After
// "a.png" is looked up, "b.png" returns the same icon and adds no entry. A null result is cached
// as well, so a type without an icon is not asked for again. Returned pointers survive growth of
// the list, because each icon is held by its own unique_ptr.
const platform::TGdiBitmap* TClipIconCache::GetIcon(const std::string& Path) {
    for (const TEntry& E : FEntries)
        if (platform::SameTextAscii(E.Path, Path)) return E.Icon.get();
    const std::string Ext = ExtensionOf(Path);
    if (Ext != ".ico")
        for (size_t I = FEntries.size(); I-- > 0;)
            if (ExtensionOf(FEntries[I].Path) == Ext) return FEntries[I].Icon.get();
    FEntries.push_back({Path, Lookup ? Lookup(Path) : nullptr});
    return FEntries.back().Icon.get();
}

// ---- Thumbnails ----

void ClipThumbSizeFor(int32_t Width, int32_t Height, bool InSymbols, int32_t& ThumbW,
                      int32_t& ThumbH) {
    const int32_t Limit = InSymbols ? 30 : ClipThumbSize;
    ThumbW = Width;
    ThumbH = Height;
    if (Width <= Limit && Height <= Limit) return;
    // The larger ratio makes both sides fit. With a limit of 40, 200x100 has ratios 5 and 2.5 and
    // becomes 40x20; 1000x10 shrinks by 25 to 40x0, and the minimum raises that to 40x2. Small
    // pictures returned above are never enlarged.
    const double Factor = std::max(double(Width) / Limit, double(Height) / Limit);
    ThumbW = std::max(2, int32_t(Width / Factor));
    ThumbH = std::max(2, int32_t(Height / Factor));
}

int TInlinePreviewCache::Find(const std::string& Path) const {
    for (size_t I = 0; I < FEntries.size(); ++I)
        if (platform::SameTextAscii(FEntries[I].Path, Path)) return int(I);
    return -1;
}

namespace {

void WhiteSquare(platform::TDeviceContext& Image) {
    Image.FillRect(TRect{0, 0, ClipThumbSize, ClipThumbSize}, ThumbWhite);
}

// A document clip: its first page, as printing paints it, shrunk to fit the square.
bool DrawDocumentThumb(const std::string& Path, platform::TDeviceContext& Image) {
    TDocPreviewer Previewer;
    Previewer.ScreenWidth = Previewer.ScreenHeight = 1;
    if (!Previewer.LoadFile(Path, dfmtDetect)) return false;
    std::unique_ptr<platform::TDeviceContext> Page = Previewer.Render();
    if (!Page) return false;
    // The image holds the page and 20 pixels of background at its right and bottom.
    const int32_t PageW = std::max(1, Page->Width() - 20), PageH = std::max(1, Page->Height() - 20);
    int32_t W = 0, H = 0;
    // Documents use the full limit even in Symbols. A 620x820 image holds a 600x800 page, which
    // shrinks by 20 to 30x40 and is drawn at X = 5, Y = 0.
    ClipThumbSizeFor(PageW, PageH, false, W, H);
    const int32_t X = (ClipThumbSize - W) / 2, Y = (ClipThumbSize - H) / 2;
    Image.StretchBlt(TRect{X, Y, X + W, Y + H}, *Page, TRect{0, 0, PageW, PageH});
    return true;
}

bool DrawPictureThumb(const std::string& Path, bool InSymbols, platform::TDeviceContext& Image,
                      int32_t& Width, int32_t& Height) {
    platform::TPicture Picture;
    Picture.LoadFromFile(Path);
    // The original size goes back to the caller, which stores it for GetInfo; the thumbnail's own
    // size is not kept.
    Width = Picture.Width();
    Height = Picture.Height();
    if (!Picture.Graphic() || Width <= 0 || Height <= 0) return false;
    int32_t W = 0, H = 0;
    ClipThumbSizeFor(Width, Height, InSymbols, W, H);
    const int32_t X = (ClipThumbSize - W) / 2, Y = (ClipThumbSize - H) / 2;
    Picture.Graphic()->Draw(Image, TRect{X, Y, X + W, Y + H});
    return true;
}

} // namespace

bool TInlinePreviewCache::GetPreview(const std::string& Path, const TClipLibFolder* Folder,
                                     platform::TDeviceContext& Image) {
    // A hit is drawn without looking at the disk. A changed file keeps its old thumbnail until
    // DropChanged removes it.
    if (const int I = Find(Path); I >= 0) {
        Image.BitBlt(0, 0, ClipThumbSize, ClipThumbSize, *FEntries[I].Image, 0, 0,
                     platform::SRCCOPY);
        return true;
    }
    WhiteSquare(Image);
    // Taken before the clip is read. If the file changes while it is being drawn, the older stamp
    // makes DropChanged discard the thumbnail later.
    const TClipStamp Stamp = ClipFileStamp(Path);
    // Drawing goes to a separate image, so a clip that fails halfway leaves the caller's square
    // white.
    auto Thumb = std::make_unique<platform::TDeviceContext>(ClipThumbSize, ClipThumbSize);
    int32_t Width = 0, Height = 0;
    bool Ok = false;
    if (Stamp.Size >= 0) {
        try {
            // One damaged clip must not stop the display of the others, so an exception while
            // reading it counts as a failed thumbnail.
            Ok = IsPictureClip(Path)
                     ? DrawPictureThumb(Path, IsInSymbolsFolder(Folder), *Thumb, Width, Height)
                     : DrawDocumentThumb(Path, *Thumb);
        } catch (const std::exception&) {
            Ok = false;
        }
    }
    if (!Ok) return false;
    if (!IsPictureClip(Path)) Width = Height = 0;
    Image.BitBlt(0, 0, ClipThumbSize, ClipThumbSize, *Thumb, 0, 0, platform::SRCCOPY);
    FEntries.push_back({Path, Width, Height, Stamp, std::move(Thumb)});
    return true;
}

std::string TInlinePreviewCache::GetInfo(const std::string& Path) const {
    const int I = Find(Path);
    if (I < 0) return {};
    const TEntry& E = FEntries[I];
    char Size[64];
    std::snprintf(Size, sizeof Size, "\rSize: %dx%d pixels", E.Width, E.Height);
    return LastComponent(E.Path) + Size;
}

void TInlinePreviewCache::DropChanged(const TClipLibFolder* Folder) {
    if (!Folder || FEntries.empty()) return;
    for (const auto& Sub : Folder->Subfolders)
        DropChanged(Sub.get());
    for (size_t F = Folder->Files.size(); F-- > 0;) {
        const std::string Path = Folder->FilePath(F);
        const int I = Find(Path);
        // Compares with the file as it is on disk now, not with the stamp in the tree. A file that
        // has just vanished gets size -1 and so counts as changed.
        if (I < 0 || FEntries[I].Stamp == ClipFileStamp(Path)) continue;
        // Erased before the callback runs, so a listener that asks for this path again gets a
        // fresh thumbnail.
        FEntries.erase(FEntries.begin() + I);
        if (OnDropped) OnDropped(Path);
    }
}

TInlinePreviewCache& InlinePreviewCache() {
    static TInlinePreviewCache Cache;
    return Cache;
}

} // namespace mv
