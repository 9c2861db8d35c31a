// The preview beside the file list of the program's open and save dialogs: a mode combo ("No
// preview", "Readable preview", "Page layout preview", "Document properties") and the selected
// document's first page (scaled to the panel's width, or whole) or its properties; in the
// picture dialogs the selected picture scaled into the panel with its size in pixels. The
// Preview button (or a double click) shows the document or picture full size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "panels/DocPreview.h"
#include "platform/ui/ExtCtrls.h"
#include "shell/FileDialogs.h"

namespace mv {

namespace platform {
class TBitmap;
class TComboBox;
class TLabel;
class TPaintBox;
class TScrollBar;
class TSpeedButton;
} // namespace platform

class TDoc;

class TFilePreviewPanel : public platform::TPanel, public TFilePreviewHost {
public:
    explicit TFilePreviewPanel(TFileDialogExtras& Dialog);
    ~TFilePreviewPanel() override;

    platform::TWinControl* Control() override { return this; }
    void ShowPreview(const std::string& FileName) override;
    void Forget() override;

    // The mode combo's choice (the option byte keeps it).
    void ModeChange(int32_t Mode);
    int32_t Mode() const;
    bool PreviewValid() const { return FValid; }
    const std::string& LastFile() const { return FLastFile; }
    // The property lines of mode 3 ("Title:" ... with "(None)" for empty values), shown as a
    // small document of their own.
    const std::vector<std::pair<std::string, std::string>>& PropertyLines() const {
        return FProperties;
    }
    bool IsPictureDialog() const { return FDialog.PictureDialog; }
    // The picture shown in a picture dialog (24 bits, its own size), and its copy scaled into
    // the panel (null when it fits as it is).
    const platform::TBitmap* Picture() const { return FPicture.get(); }
    const platform::TBitmap* ScaledPicture() const { return FScaled.get(); }
    // The Preview button and the double click: the document in a full-screen window, or the
    // picture in its zoomable window; nothing without a valid preview or for properties.
    void ShowLargePreview();

    platform::TComboBox* ModeCombo = nullptr;
    platform::TLabel* InfoLabel = nullptr;
    platform::TSpeedButton* PreviewBtn = nullptr;
    platform::TPaintBox* PaintBox = nullptr;
    // Scrolls a document's pages (shown for documents only).
    platform::TScrollBar* ScrollBar = nullptr;

    // The height of the pages shown so far with their gaps; every page is shown once the
    // scroll bar has reached the end of the document.
    int32_t PagesHeight() const { return FPagesHeight; }
    bool AllPagesShown() const { return FAllPages; }

private:
    void Rebuild(const std::string& FileName);
    bool LoadPicture(const std::string& FileName);
    void ScalePicture();
    void UpdateControls();
    void PaintPreview();
    bool Shows() const;
    // The scaled picture of page Index, made when first asked for; null past the last page.
    const platform::TDeviceContext* ScaledPage(size_t Index);
    // Makes the pages down to Bottom (in the scrolled column) and sets the scroll bar's range.
    void ReachDown(int32_t Bottom);
    void UpdateScrollBar();
    void WheelScroll(int WheelDelta, bool& Handled);
    TFileDialogExtras& FDialog;
    TDocPreviewer FPreviewer;
    // The pages made so far, scaled to the panel: as wide as the area (readable), or each
    // whole in the area (page layout).
    std::vector<std::unique_ptr<platform::TDeviceContext>> FPages;
    int32_t FPagesHeight = 0;
    bool FAllPages = false;
    std::vector<std::pair<std::string, std::string>> FProperties;
    std::unique_ptr<platform::TBitmap> FPicture, FScaled;
    // The drawing area the scaled copy was made for.
    int32_t FScaledForWidth = 0, FScaledForHeight = 0;
    // The full-size document of the Preview button, loaded once per file.
    std::unique_ptr<TDoc> FLargeDoc;
    std::string FLargeFile;
    std::string FLastFile;
    bool FValid = false;
    bool FBusy = false;
};

// The scroll position after a wheel movement of WheelDelta over the preview: for each 120 units
// the small change as many times as Lines, down for movement towards the user (a negative
// delta), up otherwise, kept within 0 and Max less PageSize.
int32_t PreviewWheelPosition(int32_t Position, int WheelDelta, int32_t Lines, int32_t SmallChange,
                             int32_t Max, int32_t PageSize);

// Draws Picture centred in Box, scaled down smoothly when it is larger; "(None)" without one.
void DrawPictureFitted(const platform::TBitmap* Picture, platform::TPaintBox& Box);
// The picture scaled to fit Width x Height (by the larger of the two ratios, at least 2 x 2
// pixels, smooth resampling); null when it fits as it is.
std::unique_ptr<platform::TBitmap> ScaledToFit(const platform::TBitmap& Picture, int32_t Width,
                                               int32_t Height);

// One line of the properties preview; an empty value shows "(None)".
struct TPropertyLine {
    std::string Label, Value;
};
// The properties preview as a small document PageWidth pixels wide: each label and a tab in
// bold dark blue, hanging left of its value, which wraps under itself; an empty line after
// each. Null when it cannot be built.
std::unique_ptr<TDoc> BuildPropertiesDocument(const std::vector<TPropertyLine>& Lines,
                                              int32_t PageWidth);

// Installs the panel as the file dialogs' preview, and the folder history's editor.
void InstallFileDialogPanels();

} // namespace mv
