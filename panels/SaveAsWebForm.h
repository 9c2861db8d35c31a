// The "Save as Web Page" command: the file dialog, the "Save As Web Page" dialog with the
// page's title, keywords and author, the picture folder and the page background, a preview of
// the page in the browser, and the page written by the HTML writer with its pictures beside it.
#pragma once

#include <string>

#include "formats/html/HtmlPictures.h"
#include "foundation/ui/FormBase.h"

namespace mv {

class TDoc;
class TColorPalComboBox;
class TPanelCommandWindows;

namespace platform {
class TButton;
class TCanvas;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TListBox;
class TPaintBox;
class TSpeedButton;
} // namespace platform

class TSaveAsWebForm : public TStdDlgForm {
public:
    TSaveAsWebForm(platform::TComponent* AOwner, TDoc& Doc, const std::string& FileName);

    platform::TEdit* HTMLFileNameEdt = nullptr;
    platform::TButton* ChangeFileNameBtn = nullptr;
    platform::TEdit* TitleEdt = nullptr;
    platform::TEdit* KeywordsEdt = nullptr;
    platform::TEdit* AuthorEdt = nullptr;
    platform::TCheckBox* SepFldrChkBx = nullptr;
    TColorPalComboBox* BkColorCmbBx = nullptr;
    platform::TEdit* PictEdit = nullptr;
    platform::TButton* BrowseBtn = nullptr;
    platform::TButton* ClearPictBtn = nullptr;
    platform::TPaintBox* BkPreviewImage = nullptr;
    platform::TButton* PagePreviewBtn = nullptr;
    // The pictures: one row each (format, file name, size), the selected one's name and
    // format, the numbering box, the format for all and the selected picture's preview.
    platform::TGroupBox* ImagesGrp = nullptr;
    platform::TListBox* ImgLstBx = nullptr;
    platform::TEdit* ImgFileNameEdt = nullptr;
    platform::TCheckBox* ImgNumChkBx = nullptr;
    platform::TComboBox* ImgFmtCmbBx = nullptr;
    platform::TComboBox* DefImgFmtCmbBx = nullptr;
    platform::TPaintBox* ImgPreviewPaintBx = nullptr;
    platform::TSpeedButton* ImgPreviewSpdBtn = nullptr;

    THtmlPictures& Pictures() { return FPictures; }
    // The number the next picture name would take (kept for the next export).
    int32_t NextPictureNumber() const { return FNextPicture; }
    // The selected picture's name from ImgFileNameEdt (leaving the box): a name without an
    // extension takes the format's; an invalid file name is refused with a warning; another
    // picture of that name is renamed. False when the name was refused.
    bool RenameSelected();
    // The options' format for every picture (DefImgFmtCmbBx).
    void ApplyDefaultFormat();
    // The rows of the list and the selected picture's controls from the pictures.
    void ShowPictures();
    // The selected picture's chosen file in the picture preview window (the preview button and
    // a double click on the list or the preview).
    void PreviewSelectedPicture();
    // Paints the background preview on a canvas of Width x Height.
    void PaintBackground(platform::TCanvas& Canvas, int Width, int Height);

    // The boxes into the options and the document; a background picture that does not exist
    // is refused with "Cannot open file".
    bool Validate();
    void ButtonsClick(platform::TObject* Sender) override;
    // Writes the page into a new temporary folder and opens it; false when it was not written.
    bool PagePreviewBtnClick();
    std::string FileName() const;

private:
    TDoc& FDoc;
    std::string FPreviewFolder;
    THtmlPictures FPictures;
    int32_t FNextPicture = 1;
    bool FUpdating = false;
    int FSelected = 0; // the row last selected
    void ShowPicture(const std::string& File);
    void CollectPictures();
    TImageInfo* SelectedPicture();
    void Renumber();
    void DrawPictureRow(int Index, const TRect& Rect);
    void PaintSelectedPicture();
    std::string PageFolder() const;
};

// The whole command (230); true when the page was written.
bool SaveDocAsWebPage(TDoc& Doc);

void AddSaveAsWebCommands(TPanelCommandWindows& Windows);

} // namespace mv
