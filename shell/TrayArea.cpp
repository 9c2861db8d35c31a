/*
 * Moves the program in and out of the notification area through one state object and a replaceable
 * icon role. Entering records which stay-on-top windows were visible before hiding them, so that
 * leaving shows just those again. The icon's events come back through two handlers: the double
 * click runs a command, the menu request opens a popup on the application's main form. Restoring
 * the windows leaves the icon up, which is why InTray and TrayIconShown are separate flags.
 */
#include "shell/TrayArea.h"

#include <memory>

#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/SoundIds.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolWindows.h"
#include "shell/FloatingToolbar.h"
#include "shell/MainMenu.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

// The desktop's icon, made on first use.
std::unique_ptr<platform::TTrayIcon>& DesktopIcon() {
    static std::unique_ptr<platform::TTrayIcon> Icon;
    return Icon;
}

TTrayIconRole DefaultRole;
TTrayIconRole* InstalledRole = nullptr;

} // namespace

std::string TrayTip(const std::string& Title) {
    return Title.substr(0, std::min(Title.size(), TrayTipLength));
}

bool TTrayIconRole::Available() {
    return platform::TTrayIcon::Available();
}

void TTrayIconRole::AddIcon(const std::string& Tip, std::function<void()> DoubleClick,
                            std::function<void(TPoint)> Menu) {
    auto& Icon = DesktopIcon();
    if (!Icon) Icon = std::make_unique<platform::TTrayIcon>();
    // Both handlers and the tip are set before the icon shows, so an early click finds them. A
    // second call reuses the icon and replaces them.
    Icon->OnDoubleClick = std::move(DoubleClick);
    Icon->OnMenu = std::move(Menu);
    Icon->SetTip(Tip);
    Icon->Show();
}

void TTrayIconRole::RemoveIcon() {
    // The icon goes with its toolkit object.
    DesktopIcon().reset();
}

void SetTrayIconRole(TTrayIconRole* Role) {
    // The role is not owned: it has to stay alive until another role or null is set.
    InstalledRole = Role;
}

TTrayIconRole& TrayIconRole() {
    return InstalledRole ? *InstalledRole : DefaultRole;
}

void TTrayMode::MinimizeToTray(platform::TForm& Main) {
    // A second pass would clear the list of windows already hidden, and they would not come back.
    if (InTray) return;
    if (!TrayIconRole().Available()) {
        Main.SetWindowState(platform::wsMinimized);
        return;
    }
    Main.SetVisible(false);
    // The program's stay-on-top windows go with it.
    HiddenStayOnTopForms.clear();
    if (platform::Screen)
        for (int I = 0; I < platform::Screen->FormCount(); ++I) {
            // The side-by-side bar is left out below because it has its own hide call and flag.
            platform::TForm* F = platform::Screen->Forms(I);
            if (F && F != &Main && F->Visible() && F->FormStyle() == platform::fsStayOnTop &&
                F != GetFloatingToolbars().SideBySideBar())
                HiddenStayOnTopForms.push_back(F);
        }
    for (platform::TForm* F : HiddenStayOnTopForms)
        F->SetVisible(false);
    SideBySideBarWasVisible = GetFloatingToolbars().HideSideBySideBar();
    AddTrayIcon(platform::Application ? platform::Application->Title() : std::string());
    InTray = true;
}

void TTrayMode::RestoreFromTray(platform::TForm& Main) {
    if (!InTray) return;
    PlayEvent(seRestoreFromTray);
    Main.SetVisible(true);
    Main.BringToFront();
    InTray = false;
    // Shown in the reverse of the hiding order. A remembered pointer is compared with the live
    // forms before it is used, since its window may have been destroyed meanwhile.
    for (auto It = HiddenStayOnTopForms.rbegin(); It != HiddenStayOnTopForms.rend(); ++It)
        if (platform::Screen)
            // Only windows that still exist come back.
            for (int I = 0; I < platform::Screen->FormCount(); ++I)
                if (platform::Screen->Forms(I) == *It) (*It)->SetVisible(true);
    HiddenStayOnTopForms.clear();
    if (SideBySideBarWasVisible) GetFloatingToolbars().ShowSideBySideBar();
    SideBySideBarWasVisible = false;
}

void TTrayMode::AddTrayIcon(const std::string& Title) {
    if (TrayIconShown) return;
    // Both handlers capture this object, so the icon has to be removed before the object goes.
    TrayIconRole().AddIcon(
        TrayTip(Title), [this] { IconDoubleClick(); },
        [this](TPoint P) {
            if (auto* Main = platform::Application ? platform::Application->MainForm() : nullptr)
                IconMenu(*Main, P);
        });
    TrayIconShown = true;
}

void TTrayMode::RemoveTrayIcon() {
    if (!TrayIconShown) return;
    TrayIconRole().RemoveIcon();
    TrayIconShown = false;
}

void TTrayMode::IconDoubleClick() {
    GetCommandManager().Execute(cmRestoreFromTray);
}

void TTrayMode::IconMenu(platform::TForm& Main, TPoint Point) {
    if (platform::TPopupMenu* Menu = GetResourcePopupMenu(Main, "SYSTRAY", false))
        Menu->Popup(Point.X, Point.Y);
}

} // namespace mv
