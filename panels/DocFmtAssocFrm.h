// "Document Formats & Templates": per writable document format the template new documents of
// that format start from, and the default format for new documents. "File Associations": the
// extensions the program opens as the user's default application, taken and given back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/ui/FormBase.h"

namespace mv {

struct TDefDocTemplates;
class TPanelCommandWindows;

namespace platform {
class TComboBox;
class TEdit;
class TListBox;
class TButton;
} // namespace platform

// The formats the dialog lists, with their template fields.
struct TDocFormatRow {
    const char* Name; // in "Document &formats:"
    int32_t Format;   // document format code
    std::string TDefDocTemplates::*Template;
};
extern const std::array<TDocFormatRow, 5> DocFormatRows;
// The default-format choices (never OpenDocument or Windows Write).
struct TDefaultFormatChoice {
    const char* Name;
    int32_t Format;
};
extern const std::array<TDefaultFormatChoice, 5> DefaultFormatChoices;

class TDocFmtAssocForm : public TStdDlgForm {
public:
    // Edits a copy of Rec; LastUsed receives the template chosen last (may be null).
    TDocFmtAssocForm(platform::TComponent* AOwner, const TDefDocTemplates& Rec,
                     std::string* LastUsed);
    ~TDocFmtAssocForm() override;

    platform::TListBox* DocFmtLstBx = nullptr;
    platform::TEdit* TemplateEdt = nullptr;
    platform::TButton* ChangeTemplateBtn = nullptr;
    platform::TComboBox* DocFmtCmbBx = nullptr;

    TDefDocTemplates& Rec() { return *FRec; }
    // Shows the selected format's template; a missing file is reported with its full path.
    void FormatChosen();
    void ChangeTemplateClick();
    void DefaultFormatChosen();

private:
    std::unique_ptr<TDefDocTemplates> FRec;
    std::string* FLastUsed;
};

// Edits Rec; on OK Rec takes the edited copy and the result is true.
bool ShowDocFormatsDialog(TDefDocTemplates& Rec, std::string* LastUsed);

// The extensions the dialog offers before those already associated are taken out.
extern const char* const OfferedExtensions;

class TAssociateForm : public TStdDlgForm {
public:
    explicit TAssociateForm(platform::TComponent* AOwner);

    platform::TComboBox* CmbBx = nullptr;
    platform::TButton* AssocBtn = nullptr;
    platform::TListBox* LstBx = nullptr;
    platform::TButton* UnAssocBtn = nullptr;

    // Both lists from the associations as they stand.
    void RefreshLists();
    void AssocBtnClick();
    void UnAssocBtnClick();
};

void ShowFileAssociationsDialog();

// Document Formats & Templates (643) and File Associations (650).
void AddDocFmtAssocCommands(TPanelCommandWindows& Windows);

} // namespace mv
