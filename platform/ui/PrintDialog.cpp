#include "platform/ui/PrintDialog.h"

#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

namespace mv::platform {

namespace printdialog {

QString Q(const std::string& S) {
    return QString::fromUtf8(S.c_str());
}

// The toolkit's dialog, which asks the program before it closes with OK.
class TConfirmingPrintDialog : public QPrintDialog {
public:
    TConfirmingPrintDialog(QPrinter* P, TPrintDialog& Owner) : QPrintDialog(P), Owner(Owner) {}
    void done(int Result) override {
        // The printer holds the dialog's choice once it is accepted; a refusal keeps it open.
        if (Result == QDialog::Accepted && Owner.OnConfirm &&
            !Owner.OnConfirm(printer()->printerName().toUtf8().toStdString()))
            return;
        QPrintDialog::done(Result);
    }
    TPrintDialog& Owner;
};

} // namespace printdialog

TPrintDialog::TPrintDialog(TComponent* AOwner) : TComponent(AOwner) {}
TPrintDialog::~TPrintDialog() = default;

std::string TPrintDialog::CurrentPrinterName() const {
    return FCurrentPrinter ? FCurrentPrinter() : std::string();
}

bool TPrintDialog::Execute() {
    if (Application && Application->ModalsCancelled()) return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!PrinterName.empty()) printer.setPrinterName(printdialog::Q(PrinterName));
    printdialog::TConfirmingPrintDialog dialog(&printer, *this);
    dialog.setWindowTitle(printdialog::Q(Title));
    // Copies, collation and ranges are the program's own options.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    QWidget* page = nullptr;
    if (OptionsPage && OptionsPage->Impl()) page = OptionsPage->Impl()->Widget.data();
    if (page) {
        page->setWindowTitle(printdialog::Q(OptionsCaption));
        dialog.setOptionTabs({page});
    }
    // The printer box of the toolkit's dialog is read while it runs ("Options..." of our page
    // edits the settings of the printer chosen there); only a printer of the system counts.
    FCurrentPrinter = [&dialog]() -> std::string {
        auto* box = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
        if (!box || !QPrinterInfo::availablePrinterNames().contains(box->currentText())) return {};
        return box->currentText().toUtf8().toStdString();
    };
    const bool ok = dialog.exec() == QDialog::Accepted;
    FCurrentPrinter = nullptr;
    // The dialog would free the page with itself: hand it back.
    if (page) {
        page->hide();
        page->setParent(nullptr);
    }
    if (!ok) return false;
    OutputFile.clear();
    if (printer.outputFormat() == QPrinter::PdfFormat)
        OutputFile = printer.outputFileName().toUtf8().toStdString();
    PrinterName = printer.printerName().toUtf8().toStdString();
    return true;
}

} // namespace mv::platform
