// The "Save as Web Page" command: the file dialog, the "Save As Web Page" dialog with the
// page's title, keywords and author, the picture folder and the page background, a preview of
// the page in the browser, and the page written by the HTML writer with its pictures beside it.
#pragma once

#include <string>

#include "foundation/ui/FormBase.h"

namespace mv {

class TDoc;
class TColorPalComboBox;
class TPanelCommandWindows;

namespace platform {
class TButton;
class TCheckBox;
class TEdit;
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
    platform::TButton* PagePreviewBtn = nullptr;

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
    void ShowPicture(const std::string& File);
};

// The whole command (230); true when the page was written.
bool SaveDocAsWebPage(TDoc& Doc);

void AddSaveAsWebCommands(TPanelCommandWindows& Windows);

} // namespace mv
