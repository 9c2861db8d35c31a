// "Import Addresses from CSV File": the columns of a CSV file checked and arranged on the
// lines of an address template by drag and drop, with a sample of the address built.
#pragma once

#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "panels/ImportCSVRules.h"

namespace mv {

namespace platform {
class TCheckListBox;
class TMemo;
class TPaintBox;
class TScrollBar;
} // namespace platform

class TImportCSVForm : public TStdDlgForm {
public:
    TImportCSVForm(platform::TComponent* AOwner, std::vector<TCsvRow> Rows);

    platform::TCheckListBox* ValNameLstBx = nullptr;
    platform::TPaintBox* TemplatePaintBx = nullptr;
    platform::TScrollBar* ScrollBar = nullptr;
    platform::TMemo* SampleMemo = nullptr;

    std::vector<TCsvRow> Rows;
    TCsvTemplate Template;
    std::vector<TCsvItemRect> Items;
    int32_t ItemH = 16;
    // The item being dragged (-1: none) and where it would drop.
    int32_t Dragged = -1;
    TCsvDropTarget Drop;

    // The checked columns in header order with the default digits.
    void ValNameLstBxClickCheck();
    void LayoutTemplate();
    void PaintTemplate();
    void MouseDown(int X, int Y);
    void MouseMove(int X, int Y);
    void MouseUp(int X, int Y);
    void ButtonsClick(platform::TObject* Sender) override;
};

// Imports the addresses of a CSV file; false after Cancel or when the file is refused (a
// message says so).
bool ImportCSV(const std::string& FileName, TEnvAddressList& List);

} // namespace mv
