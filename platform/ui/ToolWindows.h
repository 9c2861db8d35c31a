// Small windows that float over the program without taking the keyboard focus from the
// document, a program-wide watch of pressed keys for them, and the desktop's notification-area
// icon.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/Types.h"
#include "platform/ui/Controls.h"

namespace mv::platform {

class TForm;

// A stay-on-top tool window that is shown without activation and never takes the focus (a
// click on its buttons leaves the focus where it was). Call after the form's border style.
// Without CloseButton the title bar offers no close button.
void MakeNonActivatingToolWindow(TForm& Form, bool CloseButton = true);
// The form is such a window.
bool IsNonActivatingToolWindow(const TForm& Form);
// A borderless stay-on-top pop-up shown while the user types elsewhere (a list at the caret):
// no desktop and no platform activates it, and neither it nor its controls take the focus.
// Its controls still take the mouse.
void MakeNonActivatingPopup(TForm& Form);

// Sees every key pressed in the program while it exists, before the focused control; the
// handler returns true to swallow the key.
class TKeyWatch {
public:
    using THandler = std::function<bool(uint16_t Key, TShiftState Shift)>;
    explicit TKeyWatch(THandler Handler);
    ~TKeyWatch();
    TKeyWatch(const TKeyWatch&) = delete;
    TKeyWatch& operator=(const TKeyWatch&) = delete;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The program's icon in the desktop's notification area. Without a notification area (no
// desktop, offscreen tests) Show does nothing and Visible stays false.
class TTrayIcon {
public:
    TTrayIcon();
    ~TTrayIcon();
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    static bool Available();
    // The tip shown over the icon.
    void SetTip(const std::string& Tip);
    void Show();
    void Hide();
    bool Visible() const;

    // A double click on the icon; a request for its menu at a screen point.
    std::function<void()> OnDoubleClick;
    std::function<void(TPoint)> OnMenu;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    std::string FTip;
};

} // namespace mv::platform
