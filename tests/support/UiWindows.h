// Whole windows as the user sees them, for the user-journey tests: which top-level windows
// show, their pixels as last put on screen, a full repaint forced from outside, and pictures
// kept as PNG files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace mv::test {

// The program's top-level windows that show now (main window, dialogs, floating windows),
// main window first; only windows that are platform forms.
std::vector<platform::TWinControl*> ShownTopLevelForms();
// The window's caption as the desktop shows it.
std::string WindowTitle(platform::TWinControl* Form);
// The whole window (frame contents, menu bar included) as last shown on screen, without
// painting anything first.
platform::TBitmapPixels GrabShownWindow(platform::TWinControl* Form);
// The pixels of a control's area in a picture of its top-level window (GrabShownWindow)
// that differ from the control's own drawing (the control painted alone), counting only the
// part no other window or sibling covers; -1 when the control does not show.
int PixelsNotOwnDrawing(platform::TControl* Control, const platform::TBitmapPixels& WindowShot);
// Marks every widget of the window for painting and paints it now, as the window system asks
// when a window is uncovered or mapped again. The painted controls start from new images,
// as a window mapped anew has no pixels of before.
void RepaintWholeWindow(platform::TWinControl* Form);
// Writes the pixels as a PNG file; false on failure.
bool SavePixelsPng(const platform::TBitmapPixels& Pixels, const std::filesystem::path& File);
// Text cursors of edit boxes stop blinking, so that two pictures of a window agree.
void StopTextCursorBlinking();
// True while any window is shown modally (the toolkit's own dialogs included).
bool ModalWindowShows();
// True while the topmost modal window is a file dialog (one opened from a dialog shows above
// that dialog).
bool FileDialogShows();
// Types a path into the file-name box of the file dialog shown modally and confirms it, as
// a user does; false when no file dialog shows.
bool TypeIntoFileDialog(const std::string& File);
// Opens the "Folders:" list of the file dialog shown modally and chooses its row Row with the
// keys, as a user does (the choice acts before this returns); false when no such list shows.
bool ChooseFileDialogFolderRow(int Row);
// The texts a window shows in its labels, in widget order, joined by " | ".
std::string WindowTexts(platform::TWinControl* Form);
// While it lives, no timer of the program fires (blinks, animations, background work), so
// that two pictures taken one after the other show the same moment.
class TTimersHeld {
public:
    TTimersHeld();
    ~TTimersHeld();
    TTimersHeld(const TTimersHeld&) = delete;
    TTimersHeld& operator=(const TTimersHeld&) = delete;

private:
    void* FFilter;
};
// The popup menu showing now: its place on the screen (empty: none shows) and the text of its
// highlighted item (empty: none).
TRect ShownPopupBounds();
std::string HighlightedPopupItem();
// The window shown modally now (a dialog or message box), or null.
platform::TWinControl* ActiveModalForm();
// True when the desktop shows the windows scaled (a scale factor other than 1, as a desktop
// set to 125 % gives): pictures of windows then hold more pixels than the windows' own
// drawings, and pixel comparisons between the two do not apply.
bool DesktopScaled();

} // namespace mv::test
