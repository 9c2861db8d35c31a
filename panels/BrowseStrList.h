// The string browser: a borderless pop-up list that stays on top, opened at a screen point over
// a list of strings (the status bar opens it over the bookmark names). The user picks a string
// with the mouse or the keyboard, with incremental search by typing; the caller's callback gets
// the chosen index. The place in the list is remembered for the next opening.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "platform/base/Types.h"

namespace mv {

// The browser's logic, without a window: its size, place, view and current row.
class TStrBrowserState {
public:
    // Buttons in scroll mode: three above the list, three below; None when no button.
    enum TButton { First, PageUp, LineUp, LineDown, PageDown, Last, None };

    // Lays the list out for the tallest and widest strings (text sizes in pixels) on a screen,
    // restores the remembered place and puts the window at Point (its top-left corner).
    void Open(std::vector<std::string> Strings, int TextHeight, int TextWidth, TPoint Point,
              TRect Screen);
    // The place kept for the next opening.
    void Remember() const;

    int Count() const { return int(Strings.size()); }
    bool CanScrollUp() const { return Top > 0; }
    bool CanScrollDown() const { return Top + Visible < Count(); }
    void Scroll(TButton Button);
    // A button pressed with the mouse: it scrolls when released over it, and repeats while
    // held over it (RepeatTick every 150 ms: the first tick only counts, later ticks scroll).
    void PressButton(TButton Button);
    // True when the tick scrolled.
    bool RepeatTick(bool OverPressed);
    // The release: over the pressed button it scrolls once more (a line button only when the
    // repeat has not scrolled yet); the button is let go either way.
    void ReleaseButton(bool OverPressed);
    // Home, End, Page Up, Page Down, Up, Down (virtual keys); false for other keys.
    bool MoveKey(uint16_t Key);
    // A typed character; false when no string begins with the search text (it is emptied).
    bool Search(char Ch);
    // Keeps the current row in view.
    void ShowCurrent();
    // The row at a point of the window (-1 outside the list), the button (None outside them).
    int RowAt(TPoint P) const;
    TButton ButtonAt(TPoint P) const;
    TRect ButtonRect(TButton B) const;

    std::vector<std::string> Strings;
    int RowHeight = 0, Width = 0, Height = 0, Visible = 0;
    int Top = 0, Current = 0;
    bool ScrollMode = false;
    TRect List{};
    TPoint Place{};
    std::string SearchText;
    TButton Pressed = None;
    int RepeatCount = 0;
};

// Forgets the remembered place (tests).
void ForgetStringBrowserPlace();

// Opens the browser at Point (screen coordinates) without waiting; nothing for an empty list.
// Callback gets the chosen index when the user confirms a row.
void ShowStringBrowser(const std::vector<std::string>& Strings, TPoint Point,
                       std::function<void(int Index)> Callback);
// The open browser's form (null when none), for tests and journeys.
platform::TForm* OpenStringBrowser();
TStrBrowserState* OpenStringBrowserState();

} // namespace mv
