// The system's print dialog: the choice of a printer (or of printing into a PDF file) with the
// toolkit's own settings, and a page of the program's own options shown beside them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/Classes.h"

namespace mv::platform {

class TWinControl;

class TPrintDialog : public TComponent {
public:
    explicit TPrintDialog(TComponent* AOwner);
    ~TPrintDialog() override;

    std::string Title = "Print";
    // In: the printer to offer first (empty: the default printer). Out: the printer chosen.
    std::string PrinterName;
    // Out: the PDF file to print into when the user chose a file; empty for a printer.
    std::string OutputFile;
    // The program's own options, shown as a page of the dialog named OptionsCaption; the
    // control stays the caller's and is handed back when the dialog closes.
    TWinControl* OptionsPage = nullptr;
    std::string OptionsCaption = "Options";
    // Asked when the user confirms, with the printer chosen: false keeps the dialog open.
    std::function<bool(const std::string& Printer)> OnConfirm;

    // Runs the dialog modally: true when the user confirmed.
    bool Execute();
    // While the dialog runs: the printer its printer box shows now; empty when the box shows
    // no printer of the system (printing into a file) or the dialog is not running.
    std::string CurrentPrinterName() const;

private:
    std::function<std::string()> FCurrentPrinter;
};

} // namespace mv::platform
