// The lists the command manager generates inside menus (favourite documents, recent
// documents, open windows) between their hidden marker items, the handlers of their items,
// and the name checks the bookmark and clip prompts are given.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Words.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/base/Folders.h"
#include "platform/base/Locale.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/MainMenu.h"
#include "shell/MainServices.h"
#include "shell/StatusBar.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandTexts.h"

namespace mv {

// File-local helpers (named: unity builds join several sources into one unit).
namespace dynamic_menus {

namespace fs = std::filesystem;
using platform::TMenuItem;

// FavoriteItemBefore knows a folder by this tag alone, so no other item among the favourites may
// carry it. Document items have tags of zero or below.
constexpr int32_t FolderItemTag = 1000001000;
constexpr int32_t EmptyItemTag = 1000002000;
// RegenerateList finds a list by its pair of marker tags. The start marker stays in the menu,
// while the end marker is freed with the old block and made again by the generator.
constexpr int32_t FavoritesStart = 1250, FavoritesEnd = 1251;
constexpr int32_t RecentDocsStart = 1300, RecentDocsEnd = 1301;
constexpr int32_t WindowListStart = 90300, WindowListEnd = 90301;
// The numbered windows take the tags from 90105 to 90113, one for each of the nine places.
constexpr int32_t FirstWindowItem = 90105, OtherWindowsItem = 90100;
constexpr int MaxNumberedWindows = 9;
// Generated captions are shortened to this many pixels of the main window's font.
constexpr int32_t ListCaptionWidth = 300;
// A favourite or recent document opened.
constexpr int32_t DocumentOpenedEvent = 2020;
constexpr size_t MaxClipNameLength = 128;

// The item has no owner and comes back as a raw pointer, so the caller must put it into a menu or
// it is lost.
TMenuItem* NewItem(const std::string& Caption, intptr_t Tag) {
    auto* Item = new TMenuItem(nullptr);
    Item->SetCaption(Caption);
    Item->SetTag(Tag);
    return Item;
}

TMenuItem* NewSeparator() {
    // Tag 0 is also the tag of the first favourite or recent document, but a separator gets no
    // click handler, so the two are not mixed up.
    return NewItem("-", 0);
}

// An end marker: hidden, and no separator line (the separator tidying would free it).
TMenuItem* NewHiddenMarker(int32_t Tag) {
    TMenuItem* Item = NewItem("", Tag);
    Item->SetVisible(false);
    return Item;
}

std::string Escaped(const std::string& Text) {
    std::string Out;
    EscapeMenuCaption(Text, Out);
    return Out;
}

// A path shortened to the list width of the main window's font (a rough width per character
// without a main window).
std::string ShortenedPath(const std::string& Path, bool FullPath) {
    std::string Text;
    TMainForm* Main = GetMainForm();
    // At 7 pixels a byte, the 300 pixels of ListCaptionWidth hold 42 bytes.
    TTextWidthFunc Width = [](std::string_view S) { return int32_t(S.size()) * 7; };
    if (Main) {
        platform::TCanvas& C = Main->Canvas();
        Width = [&C](std::string_view S) {
            return int32_t(C.TextWidth(platform::TStrings::ToWide(std::string(S))));
        };
    }
    MinimizePathText(Path, Width, ListCaptionWidth, Text, FullPath);
    // When the shortening gives nothing, the whole path is shown, so the item does not end up
    // without a caption.
    return Text.empty() ? Path : Text;
}

// Regenerates every occurrence of one list in Parent's submenus and then in Parent itself:
// from the last item to the first, an end marker remembers its place and the start marker
// before it frees the old block and generates the list after itself. True when a start
// marker was met in Parent itself.
using TGenerate = std::function<void(TMenuItem* Parent, int Index)>;
void RegenerateList(TMenuItem* Parent, int32_t Start, int32_t End, const TGenerate& Generate,
                    bool TidyAfter) {
    // The submenus are done before this level, so the submenus that Generate adds below are not
    // searched in the same pass.
    for (int i = 0; i < Parent->Count(); ++i)
        if (Parent->Items(i)->Count() > 0)
            RegenerateList(Parent->Items(i), Start, End, Generate, TidyAfter);
    int EndIndex = -1;
    bool Handled = false;
    for (int i = Parent->Count() - 1; i >= 0; --i) {
        const intptr_t Tag = Parent->Items(i)->Tag();
        if (Tag == End) {
            EndIndex = i;
        } else if (Tag == Start) {
            // With the start marker at 4 and the end marker at 9, items 9 down to 5 are freed and
            // the new list begins at 5. Going downwards keeps the remaining indexes right. Without
            // an end marker EndIndex is -1 and nothing is freed, which is the case after a
            // generator found its list empty and inserted nothing.
            for (int k = EndIndex; k > i; --k)
                Parent->Delete(k);
            Generate(Parent, i + 1);
            // Forgotten again, or another start marker higher up in the same menu would free
            // everything down to this list's old end.
            EndIndex = -1;
            Handled = true;
        }
    }
    // Only the favourites ask for this; the generators of the recent documents and the windows
    // tidy the separators themselves.
    if (Handled && TidyAfter) TidyMenuSeparators(*Parent);
}

// Folder items first, then the others; each kind by caption without regard to case.
bool FavoriteItemBefore(const TMenuItem* A, const TMenuItem* B) {
    const bool FolderA = A->Tag() == FolderItemTag, FolderB = B->Tag() == FolderItemTag;
    if (FolderA != FolderB) return FolderA;
    return platform::CompareStringLocale(0, platform::NORM_IGNORECASE, A->CaptionW(),
                                         B->CaptionW()) < 0;
}

void SortFavoriteItems(TMenuItem* Item) {
    for (int i = 0; i < Item->Count(); ++i)
        SortFavoriteItems(Item->Items(i));
    // Neighbours are exchanged until no pair is out of order.
    for (bool Swapped = true; Swapped;) {
        Swapped = false;
        for (int i = 0; i + 1 < Item->Count(); ++i) {
            TMenuItem* A = Item->Items(i);
            TMenuItem* B = Item->Items(i + 1);
            // Items are exchanged only when the second one clearly belongs first. Two equal
            // captions are never before each other, so they stay where they are and the loop comes
            // to an end.
            if (FavoriteItemBefore(B, A)) {
                // Remove only takes the item out of the menu, so the same item can go back in one
                // place earlier; Delete would free it.
                Item->Remove(B);
                Item->Insert(i, B);
                Swapped = true;
            }
        }
    }
}

// The shortcut files under Folder: each folder's subfolders first (a subfolder without
// shortcuts as its path with a trailing "/"), then its own shortcuts, each group by name.
void CollectShortcuts(const fs::path& Folder, std::vector<std::string>& Files, int Depth) {
    std::error_code Ec;
    std::vector<fs::path> Folders, Links;
    // The calls with an error code do not throw, so a folder that is missing or cannot be read
    // just adds no entries.
    for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
        if (It->is_directory(Ec))
            Folders.push_back(It->path());
        else if (IsShortcutFile(It->path().string()))
            Links.push_back(It->path());
    }
    // A directory is listed in no fixed order, so both groups are sorted to come out the same each
    // time.
    std::sort(Folders.begin(), Folders.end());
    std::sort(Links.begin(), Links.end());
    // Folder links that loop back are not followed forever.
    constexpr int MaxDepth = 16;
    for (const fs::path& Sub : Folders) {
        const size_t Before = Files.size();
        if (Depth < MaxDepth) CollectShortcuts(Sub, Files, Depth + 1);
        // If Files has not grown, the subfolder gave nothing, and its path with a slash stands for
        // it; InsertFavoritesItems shows that as "(Empty)". When folder A holds only an empty
        // folder B, just "A/B/" is added, because that entry already counts as growth for A. A
        // subfolder beyond the depth limit is not searched and is entered as empty too.
        if (Files.size() == Before) Files.push_back(Sub.string() + "/");
    }
    for (const fs::path& L : Links)
        Files.push_back(L.string());
}

// The name under which a bookmark or clip name reports a character.
std::string CharText(char C) {
    return std::string(1, C);
}

// The parameter is unsigned so that bytes above 127 match cases such as 132 and do not arrive as
// negative numbers.
bool IsBookmarkQuote(uint8_t C) {
    switch (C) {
    case 34:
    case 39:
    case 96:
    case 132:
    case 145:
    case 146:
    case 147:
    case 148:
    case 171:
    case 187:
        return true;
    default:
        return false;
    }
}

// ValidateClipName asks this for each byte of the name, since the name becomes part of a file
// name.
bool IsClipNameInvalid(uint8_t C) {
    switch (C) {
    case 34:
    case 42:
    case 47:
    case 58:
    case 60:
    case 62:
    case 63:
    case 91:
    case 92:
    case 93:
    case cmBackupOptions:
    case 124:
    case cmDocumentTemplates:
    case 132:
    case 147:
    case 148:
    case 171:
    case 187:
        return true;
    default:
        return false;
    }
}

} // namespace dynamic_menus

// ---- Generated lists -------------------------------------------------------------------------

std::string RecentFileCaption(const std::string& Path) {
    // Shortened before it is escaped: the marks that escaping adds would otherwise count towards
    // the width and could be cut off from their character.
    return dynamic_menus::Escaped(dynamic_menus::ShortenedPath(Path, true));
}

std::string TCommandManager::FavoritesFolder() const {
    // CollectFavoriteFiles and InsertFavoritesItems each ask for this folder and must get the same
    // answer, or the paths taken relative to it would no longer give the right submenus.
    if (!Options.Internal.FavFolder.empty()) return Options.Internal.FavFolder;
    return (platform::UserDataFolder() / "Favorites").string();
}

void TCommandManager::CollectFavoriteFiles() {
    // The menu items refer to this list by index, so the menu has to be rebuilt whenever the list
    // is filled again, as UpdateFavoritesMenu does.
    FavoriteFiles.clear();
    dynamic_menus::CollectShortcuts(FavoritesFolder(), FavoriteFiles, 0);
}

void TCommandManager::UpdateFavoritesMenu() {
    if (!StateFlag(TCommandStateFlags::FavoritesStale)) return;
    // The flag is cleared even when there is no main menu, so a menu made later needs it set again
    // before the list appears.
    SetStateFlag(TCommandStateFlags::FavoritesStale, false);
    platform::TMainMenu* Menu = GetMainMenu();
    if (!Menu) return;
    CollectFavoriteFiles();
    dynamic_menus::RegenerateList(
        Menu->Items(), dynamic_menus::FavoritesStart, dynamic_menus::FavoritesEnd,
        [this](platform::TMenuItem* P, int I) { InsertFavoritesItems(P, I); }, true);
}

void TCommandManager::UpdateRecentDocsMenu() {
    if (!StateFlag(TCommandStateFlags::RecentDocsStale)) return;
    SetStateFlag(TCommandStateFlags::RecentDocsStale, false);
    // Nothing is gathered beforehand, as InsertRecentDocItems reads the recent list itself.
    if (platform::TMainMenu* Menu = GetMainMenu())
        dynamic_menus::RegenerateList(
            Menu->Items(), dynamic_menus::RecentDocsStart, dynamic_menus::RecentDocsEnd,
            [this](platform::TMenuItem* P, int I) { InsertRecentDocItems(P, I); }, false);
}

void TCommandManager::UpdateWindowListMenu() {
    if (!StateFlag(TCommandStateFlags::WindowListStale)) return;
    SetStateFlag(TCommandStateFlags::WindowListStale, false);
    // Captions, order and the check mark are read during the rebuild, so a change to any of them
    // shows only after WindowListStale has been set again.
    if (platform::TMainMenu* Menu = GetMainMenu())
        dynamic_menus::RegenerateList(
            Menu->Items(), dynamic_menus::WindowListStart, dynamic_menus::WindowListEnd,
            [this](platform::TMenuItem* P, int I) { InsertWindowListItems(P, I); }, false);
}

void TCommandManager::InsertFavoritesItems(platform::TMenuItem* Parent, int Index) {
    namespace dm = dynamic_menus;
    // An empty list inserts nothing at all, not even the end marker; RegenerateList then finds no
    // old block to free the next time.
    if (!Parent || FavoriteFiles.empty()) return;
    const dm::fs::path Root = FavoritesFolder();
    // The whole tree is built and sorted under this temporary root and moved into the real menu at
    // the end.
    platform::TMenuItem T(nullptr);
    for (size_t i = 0; i < FavoriteFiles.size(); ++i) {
        const std::string& File = FavoriteFiles[i];
        const bool EmptyFolder = !File.empty() && File.back() == '/';
        std::error_code Ec;
        // With the root /fav, the entry "/fav/Work/Old/" gives the parts Work and Old. The
        // trailing slash is cut off first because it could leave an empty last part, and so a
        // submenu without a name.
        const dm::fs::path Rel = dm::fs::path(EmptyFolder ? File.substr(0, File.size() - 1) : File)
                                     .lexically_relative(Root);
        std::vector<std::string> Folders;
        for (const auto& Part : Rel)
            Folders.push_back(Part.string());
        // For a shortcut the last part is the file itself: /fav/Work/a leaves only the folder
        // Work. An empty folder keeps all its parts.
        if (!EmptyFolder && !Folders.empty()) Folders.pop_back();
        platform::TMenuItem* Current = &T;
        for (const std::string& Name : Folders) {
            // Existing submenus are found by caption, so the name must be escaped before the
            // comparison just as it is when the item is made.
            const std::string Caption = dm::Escaped(Name);
            platform::TMenuItem* Found = nullptr;
            for (int k = Current->Count() - 1; k >= 0 && !Found; --k)
                if (Current->Items(k)->Caption() == Caption) Found = Current->Items(k);
            if (!Found) {
                Found = dm::NewItem(Caption, dm::FolderItemTag);
                Current->Add(Found);
            }
            Current = Found;
        }
        if (EmptyFolder) {
            platform::TMenuItem* Empty = dm::NewItem("(Empty)", dm::EmptyItemTag);
            Empty->SetEnabled(false);
            Current->Add(Empty);
            // No shortcut stands behind this entry, so there is nothing to resolve, and the
            // disabled item gets no handler.
            continue;
        }
        std::string Target;
        ResolveShortcut(File, Target);
        // The caption is the name of the target, not of the shortcut. The tag is the index
        // negated, so entry 3 gets -3, and FavoriteItemClick turns it back. The index belongs to
        // FavoriteFiles, so the sorting below does not disturb it.
        platform::TMenuItem* Leaf =
            dm::NewItem(dm::Escaped(dm::fs::path(Target).filename().string()), -intptr_t(i));
        Leaf->OnClick = [this](platform::TObject* Sender) { FavoriteItemClick(Sender); };
        Current->Add(Leaf);
    }
    // Sorted before the separators and the end marker are added, or these would be sorted in among
    // the favourites.
    dm::SortFavoriteItems(&T);
    T.Insert(0, dm::NewSeparator());
    T.Add(dm::NewSeparator());
    T.Add(dm::NewHiddenMarker(dm::FavoritesEnd));
    // An item is taken out of the temporary root before it enters Parent. Taking the first one
    // each time while Index goes up keeps the order, and the root is empty when it is destroyed.
    while (T.Count() > 0) {
        platform::TMenuItem* Item = T.Items(0);
        T.Remove(Item);
        Parent->Insert(Index++, Item);
    }
}

void TCommandManager::InsertRecentDocItems(platform::TMenuItem* Parent, int Index) {
    namespace dm = dynamic_menus;
    const std::vector<std::string>& Recent = TDocDispatcher::RecentDocs().Items;
    if (!Parent || Recent.empty()) return;
    auto Add = [&](platform::TMenuItem* Item) { Parent->Insert(Index++, Item); };
    Add(dm::NewSeparator());
    for (size_t i = 0; i < Recent.size(); ++i) {
        // The tag is the negated place in the recent list, which RecentDocItemClick turns back
        // into an index.
        platform::TMenuItem* Item = dm::NewItem(RecentFileCaption(Recent[i]), -intptr_t(i));
        Item->OnClick = [this](platform::TObject* Sender) { RecentDocItemClick(Sender); };
        Add(Item);
    }
    Add(dm::NewSeparator());
    // These two carry positive command numbers and go to MenuItemClick, unlike the documents
    // above, whose tags are list places.
    for (const auto& [Caption, Command] :
         {std::pair<const char*, int32_t>{"Remove Obsolete", 340}, {"Remove All", 343}}) {
        platform::TMenuItem* Item = dm::NewItem(Caption, Command);
        Item->OnClick = [this](platform::TObject* Sender) { MenuItemClick(Sender); };
        Add(Item);
    }
    Add(dm::NewSeparator());
    // The marker comes last so that the next rebuild frees the whole block, with its separators
    // and the marker itself.
    Add(dm::NewHiddenMarker(dm::RecentDocsEnd));
    TidyMenuSeparators(*Parent);
}

void TCommandManager::InsertWindowListItems(platform::TMenuItem* Parent, int Index) {
    namespace dm = dynamic_menus;
    TDocDispatcher& D = GetDocDispatcher();
    if (!Parent || D.Docs.empty()) return;
    auto Add = [&](platform::TMenuItem* Item) { Parent->Insert(Index++, Item); };
    auto Click = [this](platform::TObject* Sender) { MenuItemClick(Sender); };
    TDoc* Active = D.ActiveDoc();
    Add(dm::NewSeparator());
    const int Count = int(D.Docs.size());
    // With 12 documents, the first nine get numbered items and the "Other..." item below stands
    // for the remaining three.
    for (int i = 0; i < std::min(Count, dm::MaxNumberedWindows); ++i) {
        TDoc& Doc = *D.Docs[size_t(i)];
        TDocForm* Form = DocFormOf(Doc);
        // A document without a window has no form to ask, so its caption is worked out from the
        // document.
        const std::string Caption = Form ? Form->Caption() : TMainForm::DocCaptionText(Doc);
        // The "&" makes the digit the item's access key. It is added after the escaping, which
        // would otherwise turn it into plain text.
        platform::TMenuItem* Item = dm::NewItem("&" + std::to_string(i + 1) + " " +
                                                    dm::Escaped(dm::ShortenedPath(Caption, true)),
                                                dm::FirstWindowItem + i);
        Item->OnClick = Click;
        Item->SetChecked(&Doc == Active);
        Add(Item);
    }
    if (Count > dm::MaxNumberedWindows) {
        platform::TMenuItem* Other = dm::NewItem("Other...", dm::OtherWindowsItem);
        Other->OnClick = Click;
        // Indexes count from 0, so 9 is the tenth document. The item is checked when the active
        // document has no numbered item of its own, so the check mark does not vanish from the
        // list.
        Other->SetChecked(Active && D.IndexOfDoc(*Active) >= dm::MaxNumberedWindows);
        Add(Other);
    }
    Add(dm::NewSeparator());
    Add(dm::NewHiddenMarker(dm::WindowListEnd));
    TidyMenuSeparators(*Parent);
}

void TCommandManager::FavoriteItemClick(platform::TObject* Sender) {
    auto* Item = dynamic_cast<platform::TMenuItem*>(Sender);
    if (!Item) return;
    const intptr_t Index = -Item->Tag();
    // The list may have changed since the item was made, so an index outside it is ignored.
    if (Index < 0 || size_t(Index) >= FavoriteFiles.size()) return;
    std::string Target;
    // The shortcut is resolved again here, so one that was changed after the menu was built opens
    // its present target.
    ResolveShortcut(FavoriteFiles[size_t(Index)], Target);
    if (GetDocDispatcher().OpenFile(Target)) PlayEvent(dynamic_menus::DocumentOpenedEvent);
}

void TCommandManager::RecentDocItemClick(platform::TObject* Sender) {
    auto* Item = dynamic_cast<platform::TMenuItem*>(Sender);
    if (!Item) return;
    const intptr_t Index = -Item->Tag();
    const std::vector<std::string>& Recent = TDocDispatcher::RecentDocs().Items;
    // The recent list can be shorter now than when the menu was built, so the index is tested
    // before it is used.
    if (Index < 0 || size_t(Index) >= Recent.size()) return;
    // A copy: opening moves the file to the top of the list.
    const std::string File = Recent[size_t(Index)];
    constexpr int32_t DetectFormat = 7;
    if (GetDocDispatcher().OpenDocument(File, DetectFormat, 0))
        PlayEvent(dynamic_menus::DocumentOpenedEvent);
}

// ---- Name checks -----------------------------------------------------------------------------

bool TCommandManager::ValidateBookmarkName(const std::string& Name) {
    if (Name.empty()) {
        ShowInfoMsg("Please specify a name for the bookmark.");
        return false;
    }
    // The bookmark that carries the document's picture bullets.
    if (SameBookmarkName(Name, "_PictureBullets")) {
        ShowInfoMsg("\"_PictureBullets\" is a reserved bookmark name. Please choose another name.");
        return false;
    }
    // The later tests use a copy in which "My place" has become "My_place". The caller's Name is
    // not changed, so a caller that wants the form tested here has to make the same replacement.
    std::string Clean = Name;
    std::replace(Clean.begin(), Clean.end(), ' ', '_');
    for (char C : Clean) {
        const uint8_t B = uint8_t(C);
        // The underscore is let through before the delimiter test, whatever class CharClassOf
        // gives it, because the blanks have just been turned into it.
        if (B == '_') continue;
        if ((CharClassOf(B) & ccDelimiter) || dynamic_menus::IsBookmarkQuote(B)) {
            ShowInfoMsg(FormatPercentS(
                "Sorry but bookmark names cannot contain the following character:\r\r%s",
                {dynamic_menus::CharText(C)}));
            return false;
        }
    }
    // Clean has at least one character here, as Name was not empty and the replacement keeps the
    // length. Only a leading digit is refused, so a leading underscore passes.
    if (Clean[0] >= '0' && Clean[0] <= '9') {
        ShowInfoMsg("Sorry but bookmark names must begin with a letter.");
        return false;
    }
    // Without an active document there are no names to clash with, and the name is accepted.
    if (TDoc* Doc = GetDocDispatcher().ActiveDoc()) {
        Doc->UpdateFieldPositions();
        if (Doc->FindBookmark(Clean)) {
            // The bookmark of that name is shown highlighted while the user reads why.
            MainServices().Panels->HighlightBookmark(*Doc, Clean);
            MainServices().Refresh->UpdateUI();
            ShowInfoMsg(FormatPercentS(
                "Bookmark \"%s\" already exists. Please choose another name.", {Clean}));
            return false;
        }
    }
    return true;
}

bool TCommandManager::ValidateClipName(const std::string& Name, const std::string& ClipFileName,
                                       const std::string& ClipFolder) {
    namespace fs = std::filesystem;
    if (Name.empty()) {
        ShowInfoMsg("Please specify a non-blank clip name.");
        return false;
    }
    // The length is counted in bytes, so a UTF-8 name with accented letters reaches the limit with
    // fewer than 128 characters.
    if (Name.size() > dynamic_menus::MaxClipNameLength) {
        ShowInfoMsg("The clip name is too long.");
        return false;
    }
    for (char C : Name)
        if (dynamic_menus::IsClipNameInvalid(uint8_t(C))) {
            ShowInfoMsg(FormatPercentS("The clip name contains invalid character: \"%s\"",
                                       {dynamic_menus::CharText(C)}));
            return false;
        }
    // The new name takes over the clip's present extension, and whole file names are compared:
    // renaming old.rtf to "new" looks for new.rtf, while new.txt is no clash.
    const std::string FileName = Name + fs::path(ClipFileName).extension().string();
    std::error_code Ec;
    // If the folder cannot be read, the loop ends without finding a clash and the name is
    // accepted.
    for (fs::directory_iterator It(ClipFolder, Ec), End; !Ec && It != End; It.increment(Ec)) {
        const std::string Existing = It->path().filename().string();
        if (!SameTextIgnoreCase(Existing, FileName)) continue;
        // Keeping the clip's own name (in any case) is allowed.
        if (SameTextIgnoreCase(Existing, fs::path(ClipFileName).filename().string())) continue;
        ShowInfoMsg(FormatPercentS("A clip with same name (\"%s\") is already present in the "
                                   "current clip folder. Please choose a different name.",
                                   {Name}));
        return false;
    }
    return true;
}

void TCommandManager::GoToBookmarkByIndex(int Index) {
    TDoc* Doc = GetDocDispatcher().ActiveDoc();
    if (!Doc) return;
    // The names are sorted anew at each call, so an index taken earlier can mean another bookmark
    // once one was added, removed or renamed.
    const std::vector<std::string> Names = SortedBookmarkNames(*Doc);
    if (Index < 0 || size_t(Index) >= Names.size()) return;
    Doc->GoToBookmark(Names[size_t(Index)], false, nullptr);
}

std::vector<std::string> SortedBookmarkNames(TDoc& Doc) {
    Doc.UpdateFieldPositions();
    std::vector<std::string> Names;
    for (const TBookmarkEntry& B : Doc.BookmarkNames)
        Names.push_back(B.Name);
    // The comparison follows the locale, which is why the names are made wide first. Names that
    // differ only in case count as equal, and std::sort promises no order between them.
    std::sort(Names.begin(), Names.end(), [](const std::string& A, const std::string& B) {
        return platform::CompareStringLocale(0, platform::NORM_IGNORECASE,
                                             platform::TStrings::ToWide(A),
                                             platform::TStrings::ToWide(B)) < 0;
    });
    return Names;
}

} // namespace mv
