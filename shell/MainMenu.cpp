#include "shell/MainMenu.h"

#include <functional>
#include <span>
#include <utility>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/MenuBytes.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/SysFuncs.h"
#include "foundation/ui/MenuRes.h"
#include "layout/Printing.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/MainFormHosts.h"
#include "shell/StatusBar.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandTexts.h"

namespace mv {

int32_t PopupToolbarNumber = 0;

// File-local helpers (named: unity builds join several sources into one unit).
namespace main_menu {

using platform::TMenu;
using platform::TMenuItem;

// The popups of a form carry this prefix before their description's name.
constexpr const char* PopupPrefix = "ResourceMenu_";
constexpr const char* MainMenuName = "MainMenu";
// The version a stored menu must have been upgraded from for the caption changes and removals
// of the items of older versions.
constexpr int32_t VersionWordFormats = 10605000; // 1.6.5.0: DOC and DOCX captions
constexpr int32_t VersionNoAnsiNew = 10603000;   // 1.6.3.0: the ANSI text item goes

bool IsStoredPlaceholder(const TMenuItem& Item) {
    const int32_t Tag = int32_t(Item.Tag());
    return IsPlaceholderCommand(Tag) || Tag == cmMenuPlaceholder;
}

void SaveLevel(const TMenuItem& Parent, std::vector<TMenuEntry>& Level) {
    for (int i = 0; i < Parent.Count(); ++i) {
        const TMenuItem& Item = *Parent.Items(i);
        TMenuEntry E;
        E.Command = int32_t(Item.Tag());
        if (IsStoredPlaceholder(Item)) {
            E.Caption = "?";
        } else {
            E.Caption = Item.Caption();
            if (const size_t Tab = E.Caption.find('\t'); Tab != std::string::npos)
                E.Caption.resize(Tab);
        }
        // Generated contents (the children of placeholder items) are never stored.
        if (Item.Count() > 0 && !IsPlaceholderCommand(E.Command)) SaveLevel(Item, E.Children);
        Level.push_back(std::move(E));
    }
}

// Depth first, each item before its children.
TMenuItem* FindFirstByTag(TMenuItem* Parent, int32_t Tag) {
    for (int i = 0; i < Parent->Count(); ++i) {
        TMenuItem* Item = Parent->Items(i);
        if (Item->Tag() == Tag) return Item;
        if (TMenuItem* Found = FindFirstByTag(Item, Tag)) return Found;
    }
    return nullptr;
}

// Visits the items from the last top-level item to the first: each item, then its children
// from the last to the first. Visit returns false when it freed the item.
void WalkBackwards(TMenuItem* Parent, const std::function<bool(TMenuItem*)>& Visit) {
    for (int i = Parent->Count() - 1; i >= 0; --i) {
        if (i >= Parent->Count()) continue;
        TMenuItem* Item = Parent->Items(i);
        if (Visit(Item)) WalkBackwards(Item, Visit);
    }
}

void LoadMainMenuItems(platform::TMainMenu* Menu) {
    TCommandManager& M = GetCommandManager();
    const std::vector<uint8_t>& Stored = Options.Internal.MainMenu;
    M.SetMenuImages(Menu, true);
    LoadStoredMenu(Menu, std::span<const uint8_t>(Stored.data(), Stored.size()), "MAIN");
}

void ForEachResourcePopup(platform::TForm& Form, const std::function<void(TMenu*)>& Do) {
    const std::string Prefix = PopupPrefix;
    for (int i = 0; i < Form.ComponentCount(); ++i)
        if (auto* P = dynamic_cast<platform::TPopupMenu*>(Form.Components(i)))
            if (P->Name().rfind(Prefix, 0) == 0) Do(P);
}

platform::TMainMenu* MainMenuOf(platform::TForm& Form) {
    return dynamic_cast<platform::TMainMenu*>(Form.FindComponent(MainMenuName));
}

// What the window and recent-documents lists showed when they were last looked at. A change
// of the open documents, their captions, the active one or the recent list marks its list
// stale, whoever made the change.
struct TListSignatures {
    std::vector<std::string> Windows;
    std::vector<std::string> Recent;
};

TListSignatures& LastSignatures() {
    static TListSignatures Signatures;
    return Signatures;
}

void MarkChangedLists(TCommandManager& M) {
    TDocDispatcher& D = GetDocDispatcher();
    std::vector<std::string> Windows;
    for (const auto& Doc : D.Docs) {
        TDocForm* Form = DocFormOf(*Doc);
        Windows.push_back(std::to_string(reinterpret_cast<uintptr_t>(Doc.get())) +
                          (Doc.get() == D.ActiveDoc() ? "*" : " ") +
                          (Form ? Form->Caption() : Doc->FileName));
    }
    TListSignatures& Last = LastSignatures();
    if (Windows != Last.Windows) {
        Last.Windows = std::move(Windows);
        M.SetStateFlag(TCommandStateFlags::WindowListStale, true);
    }
    const std::vector<std::string>& Recent = TDocDispatcher::RecentDocs().Items;
    if (Recent != Last.Recent) {
        Last.Recent = Recent;
        M.SetStateFlag(TCommandStateFlags::RecentDocsStale, true);
    }
}

} // namespace main_menu

void SaveMenuItems(platform::TMenu* Menu, std::vector<uint8_t>& Buffer) {
    Buffer.clear();
    if (!Menu) return;
    std::vector<TMenuEntry> Entries;
    main_menu::SaveLevel(*Menu->Items(), Entries);
    Buffer = EncodeMenuBytes(Entries);
}

bool InsertNewMenuCommand(platform::TMenu* Menu, int32_t Command, int32_t Anchor) {
    if (!Menu) return false;
    const int32_t AnchorCommand = Anchor < 0 ? -Anchor : Anchor;
    platform::TMenuItem* Found = main_menu::FindFirstByTag(Menu->Items(), AnchorCommand);
    if (!Found || !Found->Parent()) return false;
    platform::TMenuItem* Parent = Found->Parent();
    const int i = Parent->IndexOf(Found);
    const int j = Anchor >= 0 ? i + 1 : i;
    // The neighbour on the insertion side holds the command already.
    if (Anchor >= 0 && j < Parent->Count() && Parent->Items(j)->Tag() == Command) return false;
    if (Anchor < 0 && i > 0 && Parent->Items(i - 1)->Tag() == Command) return false;
    TCommandManager& M = GetCommandManager();
    auto* Item = new platform::TMenuItem(nullptr);
    Item->SetCaption(M.GetCommandMenuText(Command));
    Item->SetTag(Command);
    Parent->Insert(j, Item);
    return true;
}

bool UpgradeStoredMenuItems(platform::TMenu* Menu, int32_t LastRunVer) {
    if (!Menu) return false;
    bool Removed = false;
    main_menu::WalkBackwards(Menu->Items(), [&](platform::TMenuItem* Item) {
        const intptr_t Tag = Item->Tag();
        if (LastRunVer < main_menu::VersionWordFormats) {
            if (Tag == cmNewDocDocument) Item->SetCaption("MS Word (D&OC)");
            if (Tag == cmNewDocxDocument) Item->SetCaption("MS Word (DOC&X)");
        }
        const bool Remove = (LastRunVer < main_menu::VersionWordFormats && Tag == 1003) ||
                            (LastRunVer < main_menu::VersionNoAnsiNew && Tag == cmNewTextDocument);
        if (!Remove) return true;
        platform::TMenuItem* Parent = Item->Parent();
        Parent->Delete(Parent->IndexOf(Item));
        Removed = true;
        return false;
    });
    return Removed;
}

void BuildMainMenu(platform::TForm& Form, int32_t ProgramVersion) {
    TCommandManager& M = GetCommandManager();
    auto* Menu = new platform::TMainMenu(&Form);
    Menu->SetName(main_menu::MainMenuName);
    Form.SetMenu(Menu);
    std::vector<uint8_t>& Stored = Options.Internal.MainMenu;
    if (!Stored.empty()) {
        M.SetMenuImages(Menu, true);
        bool Damaged = false;
        const bool Dropped = LoadMenuItems(Menu, Stored.data(), int32_t(Stored.size()), &Damaged);
        if (Damaged) {
            // A stored menu that cannot be read gives way to the built-in one.
            LoadMenuResource(Menu, "MAIN", true);
        } else {
            const int32_t LastRun =
                Options.Internal.LastRunVer > 0 ? Options.Internal.LastRunVer : ProgramVersion;
            bool Changed = Dropped;
            for (const TNewCommandRow& Row : NewCommandsByVersion)
                if (LastRun < Row.Version && Row.Anchor != 0)
                    Changed = InsertNewMenuCommand(Menu, Row.Command, Row.Anchor) || Changed;
            Changed = UpgradeStoredMenuItems(Menu, LastRun) || Changed;
            if (Changed) SaveMenuItems(Menu, Stored);
        }
    } else {
        LoadMenuResource(Menu, "MAIN", true);
    }
    M.BindMenu(Menu);

    // The document bar's and the status bar's popups exist from the start (a bar whose
    // description has no items gets no popup rather than an empty one).
    if (auto* Main = dynamic_cast<TMainForm*>(&Form)) {
        auto Attach = [&](platform::TControl* Bar, const char* Name, bool Images) {
            platform::TPopupMenu* Popup = GetResourcePopupMenu(Form, Name, Images);
            if (Bar && Popup->Items()->Count() > 0) Bar->SetPopupMenu(Popup);
        };
        Attach(Main->DocBar, "DOCBAR", true);
        Attach(Main->StatusBar, "STATBAR", false);
    }
}

void ReloadMainMenu(platform::TForm& Form) {
    platform::TMainMenu* Menu = main_menu::MainMenuOf(Form);
    if (!Menu) return;
    // A maximised document window is made normal while the menu bar is rebuilt, without the
    // desktop's animation.
    auto* Main = dynamic_cast<TMainForm*>(&Form);
    TDoc* Maximized = Main && Main->ActiveDocWindowMaximized() ? Main->ActiveChildDoc() : nullptr;
    if (Maximized) {
        DisableWindowAnimation();
        Main->RestoreDocWindow(*Maximized);
    }
    Menu->Items()->Clear();
    main_menu::LoadMainMenuItems(Menu);
    TCommandManager& M = GetCommandManager();
    M.BindMenu(Menu);
    // The generated lists went with the old items.
    M.SetStateFlag(TCommandStateFlags::FavoritesStale | TCommandStateFlags::RecentDocsStale |
                       TCommandStateFlags::WindowListStale,
                   true);
    if (Maximized) {
        Main->MaximizeDocWindow(*Maximized);
        RestoreWindowAnimation();
    }
}

void RebindMenus(platform::TForm& Form) {
    TCommandManager& M = GetCommandManager();
    M.BindMenu(main_menu::MainMenuOf(Form));
    main_menu::ForEachResourcePopup(Form, [&](platform::TMenu* P) { M.BindMenu(P); });
}

platform::TPopupMenu* GetResourcePopupMenu(platform::TForm& Form, const std::string& Name,
                                           bool Images) {
    const std::string ComponentName = main_menu::PopupPrefix + Name;
    if (auto* Existing = dynamic_cast<platform::TPopupMenu*>(Form.FindComponent(ComponentName)))
        return Existing;
    auto* Menu = new platform::TPopupMenu(&Form);
    Menu->SetName(ComponentName);
    GetCommandManager().SetMenuImages(Menu, Images);
    LoadMenuResource(Menu, Name, Images);
    Menu->OnPopup = [](platform::TObject* Sender) { MenuPopup(Sender); };
    GetCommandManager().BindMenu(Menu);
    return Menu;
}

bool IsResourcePopupMenu(const platform::TMenu* Menu, const std::string& Name) {
    return Menu && dynamic_cast<const platform::TPopupMenu*>(Menu) &&
           Menu->Name() == main_menu::PopupPrefix + Name;
}

void MenuPopup(platform::TObject* Sender) {
    auto* Popup = dynamic_cast<platform::TPopupMenu*>(Sender);
    if (!Popup) return;
    TCommandManager& M = GetCommandManager();
    // Only the toolbars open the toolbar menu: the control it opened on is the toolbar.
    bool AltToolbar = false;
    if (IsResourcePopupMenu(Popup, "TLBAR") && Popup->PopupComponent()) {
        PopupToolbarNumber = int32_t(Popup->PopupComponent()->Tag());
        AltToolbar = PopupToolbarNumber > 2;
    }
    TStateFlagScope Scope(M, TCommandStateFlags::AltToolbarPopup, AltToolbar);
    M.UpdateMenu(Popup);
}

platform::TMainMenu* GetMainMenu() {
    TMainForm* Main = GetMainForm();
    return Main ? main_menu::MainMenuOf(*Main) : nullptr;
}

// ---- The document window's host -------------------------------------------------------------

platform::TPopupMenu* TMainFormWindowHost::ResourcePopupMenu(const std::string& Name) {
    TMainForm* Main = GetMainForm();
    if (!Main) return nullptr;
    // The scroll bars' menus show no images.
    return GetResourcePopupMenu(*Main, Name, Name != "HSCRLBAR" && Name != "VSCRLBAR");
}

WideString TMainFormWindowHost::CommandMenuCaption(int32_t Command) {
    TCommandManager& M = GetCommandManager();
    return platform::TStrings::ToWide(M.GetCommandMenuText(Command));
}

void TMainFormWindowHost::BindAndUpdateMenu(platform::TPopupMenu* Menu) {
    TCommandManager& M = GetCommandManager();
    M.BindMenu(Menu);
    M.UpdateMenu(Menu);
}

void TMainFormWindowHost::HighlightFirstMenuItem() {
    FHighlightFirst = true;
}

void TMainFormWindowHost::RunPendingRefresh() {
    TMainForm* M = GetMainForm();
    if (M && M->Idle().Requests.UIUpdateRequested && !PrintingInProgress) M->Idle().UpdateUI();
}

void TMainFormWindowHost::TrackContextMenu(platform::TPopupMenu* Menu, TPoint Pt,
                                           const TRect* Exclude) {
    const bool Highlight = std::exchange(FHighlightFirst, false);
    if (Menu) Menu->Popup(Pt.X, Pt.Y, Exclude, Highlight);
}

void UpdateMainFormMenus() {
    platform::TMainMenu* Menu = GetMainMenu();
    if (!Menu) return;
    TCommandManager& M = GetCommandManager();
    main_menu::MarkChangedLists(M);
    // The lists first: the items they make anew (their end markers too) then get their
    // states with the rest.
    M.UpdateFavoritesMenu();
    M.UpdateRecentDocsMenu();
    M.UpdateWindowListMenu();
    M.UpdateMenu(Menu);
}

} // namespace mv
