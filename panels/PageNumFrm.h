// The "Insert Page Numbers" dialog: where the page numbers go (header or footer), their
// alignment and whether the first page shows one, with a miniature of the page (two facing
// pages for inside and outside numbers). The document inserts the fields.
#pragma once

#include "document/Services.h"
#include "foundation/Options.h"
#include "foundation/ui/FormBase.h"

namespace mv {

class TPanelCommandWindows;

namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TPaintBox;
} // namespace platform

class TPageNumForm : public TStdDlgForm {
public:
    TPageNumForm(platform::TComponent* AOwner, const TPageNumOptions& Placement);

    platform::TComboBox* PosCmbBx = nullptr;
    platform::TComboBox* AlignCmbBx = nullptr;
    platform::TCheckBox* FirstPageChkBx = nullptr;
    platform::TButton* FormatBtn = nullptr;
    platform::TPaintBox* PreviewImg = nullptr;

    // The preview shows two facing pages (inside and outside numbers).
    bool FacingPages() const;

private:
    void PaintPreview();
};

// Shows the dialog on the placement; on OK stores the choices back and returns true.
bool ShowPageNumbersDialog(TPageNumOptions& Placement);

// The document's questions that the dialogs of this library answer (the start-up root
// installs it as the documents' user-prompts role).
class TPanelUserPrompts : public TUserPrompts {
public:
    bool ShowPageNumbersDialog(TPageNumOptions& Settings) override;
    // The document properties dialog (panels/SmallDocForms.cpp).
    bool ShowDocumentProperties(TDoc& Doc) override;
    // The style's list format dialog (panels/EditStyleForm.cpp).
    void EditStyleListFormat(TDoc& Doc, int32_t Style) override;
};

// The insert page numbers command (15750).
void AddPageNumFrmCommands(TPanelCommandWindows& Windows);

} // namespace mv
