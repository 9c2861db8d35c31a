// The "Import Styles" dialog: a template or another document (open, or read through the load
// pipeline into a windowless document) and the styles to copy from it into a style sheet
// being edited.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"

namespace mv {

namespace platform {
class TListBox;
} // namespace platform

class TDoc;
class TStyleSheetEdit;
class TStyleList;
class TPanelCommandWindows;
struct TImportStylesInfo;

// Fills Box (sorted) with the templates and the open documents other than Destination, each
// as "Template "name"" (its path below the templates folder) or "Document "name"", the row's
// object its index in Files.
void ListStyleSources(const TDoc& Destination, platform::TListBox& Box,
                      std::vector<std::string>& Files);
// The source file of a row filled by ListStyleSources; empty without one.
std::string StyleSourceAt(const platform::TListBox& Box, const std::vector<std::string>& Files,
                          int Row);

class TImportStylesForm : public TStdDlgForm {
public:
    TImportStylesForm(platform::TComponent* AOwner, const TDoc& Destination,
                      TImportStylesInfo& Info);
    ~TImportStylesForm() override;

    TImportStylesInfo& Info;
    platform::TListBox *SrcStyleLstLstBx = nullptr, *StylesToImportLstBx = nullptr;
    std::vector<std::string> Files; // the sources, by the rows' values
    TDoc* Source = nullptr;         // the highlighted source's document
    std::unique_ptr<TDoc> Owned;    // that document when no window shows it

    // Opens the highlighted source and lists its styles.
    void LoadSource();
    void ButtonsClick(platform::TObject* Sender) override;
};

// Imports styles chosen in the dialog into Edit's copy; Index becomes the first added style,
// else the first replaced one. False when cancelled.
bool ImportStylesIntoInfo(TStyleSheetEdit& Edit, int32_t& Index);

// "Import styles" (9625) on the active document's style sheet.
void AddImportStylesCommands(TPanelCommandWindows& Table);

} // namespace mv
