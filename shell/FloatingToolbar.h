// The two small floating toolbars of special modes: "Bullets & Numbers", shown beside the
// caret while the document is in bullet mode, and "View Side by Side", shown while two
// documents are viewed side by side. Both float above the main window and never take the
// focus from the document; their buttons run commands through the command manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docwindow/Hooks.h"
#include "platform/base/Types.h"
#include "platform/ui/Forms.h"

namespace mv {

namespace platform {
class TKeyWatch;
class TSpeedButton;
} // namespace platform

class TDoc;

constexpr int FloatingBulletsKind = 0, FloatingSideBySideKind = 1;
// In a kind's entry list: the start of a new row.
constexpr int32_t FloatingNewRow = int32_t(0x80000000);

// The button entries of a kind, rows split by FloatingNewRow.
const std::vector<int32_t>& FloatingToolbarEntries(int Kind);
const char* FloatingToolbarCaption(int Kind);
// The text of a button without an image: "Close Side by Side" for 90400, else the command's
// menu caption without access-key marks.
std::string FloatingButtonCaption(int32_t Command);

// The client size a kind needs: each row as wide as its buttons (23 pixels for an image
// button, TextWidth + 10 for a text button), the widest row + 6 wide, 22 pixels a row + 6.
TSize MeasureFloatingToolbar(int Kind, const std::function<bool(int32_t)>& HasImage,
                             const std::function<int(int32_t)>& TextWidth);
// The side-by-side toolbar's place: the stored position (y in the high 16 bits, x in the low;
// OptionNotSet for none) pulled into the monitor, or centred on the main window at 6/7 of its
// height.
TPoint SideBySideBarPosition(int32_t Stored, const TRect& MainWindow, const TRect& Monitor,
                             TSize Size);
// The bullets toolbar's place beside the bullet-mode anchor (screen points): left of the
// anchor, no further right than the view's left edge allows; above it when there is no room
// on the left. With KeepLeft only the left edge moves, and never further right.
TPoint BulletsBarPosition(TPoint Anchor, int ViewLeft, TSize Size, bool KeepLeft, TPoint Current);
// The stored form of a screen position, and back.
int32_t PackFloatingPosition(TPoint P);

class TFloatingToolbar : public platform::TForm {
public:
    TFloatingToolbar(platform::TComponent* AOwner, int AKind);
    ~TFloatingToolbar() override;

    int Kind() const { return FKind; }
    // Enabled, pressed and mixed states from the command manager.
    void UpdateButtons();
    // A button was clicked: its command runs.
    virtual void ButtonClick(int32_t Command);
    // A wheel turned over the toolbar scrolls the active document's window; false when there
    // is none.
    static bool WheelToActiveDocument(platform::TShiftState Shift, int WheelDelta);
    // The button of a command; null when the toolbar has none.
    platform::TSpeedButton* Button(int32_t Command) const;
    const std::vector<platform::TSpeedButton*>& Buttons() const { return FButtons; }

private:
    int FKind;
    std::vector<platform::TSpeedButton*> FButtons;
};

// The bullets toolbar: it ends bullet mode when it closes, and it closes on any key but Ctrl
// and when the bullet-mode paragraphs leave their list.
class TBulletModeForm : public TFloatingToolbar {
public:
    explicit TBulletModeForm(platform::TComponent* AOwner);
    ~TBulletModeForm() override;

    bool HandlingClick = false;
    // The document whose bullet mode the toolbar serves.
    TDoc* Doc = nullptr;
    void ButtonClick(int32_t Command) override;
    void PlaceNearCaret(bool KeepLeft);
    // Shows the toolbar without activation and starts watching keys.
    void ShowBeside(TDoc& ADoc);
    // Hides the toolbar and ends the document's bullet mode.
    void CloseBar();

private:
    std::unique_ptr<platform::TKeyWatch> FKeys;
    bool FClosing = false;
};

// The main window's floating toolbars; they serve the document windows' bullets role.
class TFloatingToolbars : public TDocWindowBullets {
public:
    TFloatingToolbars();
    ~TFloatingToolbars() override;

    TFloatingToolbar* SideBySideBar() const { return FSideBySide.get(); }
    TBulletModeForm* BulletsBar() const { return FBullets.get(); }
    // The side-by-side toolbar follows the view (shown while it is on and the program is not
    // in the notification area, its position kept when it goes); the buttons follow their
    // commands.
    void Update(bool SideBySideOn, bool InTray);
    // Hides the side-by-side toolbar for the notification area; true when it was visible.
    bool HideSideBySideBar();
    void ShowSideBySideBar();

    // Frees both toolbars (the main window goes).
    void Clear();

    bool BulletsToolbarVisible() override;
    void ShowBulletsToolbar(TDoc& Doc, bool Reset) override;
    void UpdateBulletsToolbar(TDoc& Doc) override;
    void CloseBulletsToolbar(TDoc& Doc) override;

private:
    std::unique_ptr<TFloatingToolbar> FSideBySide;
    std::unique_ptr<TBulletModeForm> FBullets;
};

// The one instance while the shell runs (made on first use, freed by DoneFloatingToolbars).
TFloatingToolbars& GetFloatingToolbars();
void DoneFloatingToolbars();

} // namespace mv
