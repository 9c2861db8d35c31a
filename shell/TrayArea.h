// The program waiting in the desktop's notification area: its windows hidden, an icon with
// the program's title as tip standing for it; the icon's double click or its menu brings the
// program back. The icon itself is reached through a role, so that tests run without a
// notification area.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

namespace platform {
class TForm;
}

// The longest tip the icon carries.
constexpr size_t TrayTipLength = 63;
// The tip of the icon: the title cut to TrayTipLength characters.
std::string TrayTip(const std::string& Title);

// The icon in the notification area. Events: the double click and the request for the menu
// at a screen point.
class TTrayIconRole {
public:
    virtual ~TTrayIconRole() = default;
    // The desktop has a notification area to put the icon in.
    virtual bool Available();
    virtual void AddIcon(const std::string& Tip, std::function<void()> DoubleClick,
                         std::function<void(TPoint)> Menu);
    virtual void RemoveIcon();
};
// The role used (null: the desktop's own icon).
void SetTrayIconRole(TTrayIconRole* Role);
TTrayIconRole& TrayIconRole();

// The main window's notification-area state (one a main window).
class TTrayMode {
public:
    bool InTray = false;
    bool TrayIconShown = false;
    // The stay-on-top windows hidden on entering, and whether the side-by-side toolbar showed.
    std::vector<platform::TForm*> HiddenStayOnTopForms;
    bool SideBySideBarWasVisible = false;

    // Hides the program's windows and shows the icon; nothing when already there. Without a
    // notification area the main window is only minimised, so that it can still be reached.
    void MinimizeToTray(platform::TForm& Main);
    // Shows the windows again; nothing unless in the notification area. The icon stays until
    // RemoveTrayIcon.
    void RestoreFromTray(platform::TForm& Main);
    void AddTrayIcon(const std::string& Title);
    void RemoveTrayIcon();
    // The icon's events: the double click restores, the menu "SYSTRAY" shows at Point.
    void IconDoubleClick();
    void IconMenu(platform::TForm& Main, TPoint Point);
};

} // namespace mv
