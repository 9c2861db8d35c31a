// The "Save as eBook" command: the file dialog, the "Save As eBook" dialog with the book's
// metadata, page margins and font embedding, a preview in the desktop's EPUB reader, and the
// "Font Embedding Exceptions" dialog; the metadata is remembered per document.
#pragma once

#include <string>

#include "formats/epub/Ebook.h"
#include "foundation/ui/FormBase.h"

namespace mv {

class TDoc;
class TUpDownEdit;
class TPanelCommandWindows;

namespace platform {
class TButton;
class TCheckBox;
class TCheckListBox;
class TEdit;
} // namespace platform

class TEbookForm : public TStdDlgForm {
public:
    TEbookForm(platform::TComponent* AOwner, TDoc& Doc);

    platform::TEdit* Edits[EbookFieldCount] = {};
    // The same edits by field.
    platform::TEdit *TitleEdt = nullptr, *AuthorEdt = nullptr, *SubjectEdt = nullptr,
                    *DescEdt = nullptr, *PubEdt = nullptr, *IdEdt = nullptr, *CoverEdt = nullptr,
                    *RightsEdt = nullptr, *PriceEdt = nullptr, *DateEdt = nullptr;
    TUpDownEdit* MargEdt = nullptr;
    platform::TCheckBox* EmbedChkBx = nullptr;
    platform::TButton* EmbedExBtn = nullptr;
    platform::TButton* PreviewBtn = nullptr;

    // Checks the title, the date and the margins (the margins become "EbookMargins").
    bool Validate();
    TSaveDocAsEbook_Options GetOptions() const;
    void SetOptions(const TSaveDocAsEbook_Options& Meta);
    void ButtonsClick(platform::TObject* Sender) override;
    // Exports into a new temporary file and opens it with the desktop's EPUB reader; false
    // (after the message) when there is none or it cannot be started.
    bool PreviewBtnClick();
    void EmbedExBtnClick();
    // "EbookFntEmbed" follows the check box at once; "Exceptions..." only with embedding.
    void EmbedChkBxClick();

private:
    TDoc& FDoc;
};

class TEbookEmbedForm : public TStdDlgForm {
public:
    explicit TEbookEmbedForm(platform::TComponent* AOwner);
    platform::TCheckListBox* LstBx = nullptr;
    // The installed families and the exceptions not installed, sorted, the exceptions checked.
    void Fill(const std::string& Exceptions);
    // The checked families, one a line.
    std::string Exceptions() const;
};

// The metadata the dialog starts with for Doc saved into FileName: the remembered record of
// its key, else its properties (title or file name, author or user name, subject, comments,
// today's date) with the publisher and rights of the book saved last.
TSaveDocAsEbook_Options InitialEbookMeta(TDoc& Doc, const std::string& Key,
                                         const std::string& FileName);

// The whole command (231).
void ShowSaveAsEbook(TDoc& Doc);

void AddEbookCommands(TPanelCommandWindows& Windows);

} // namespace mv
