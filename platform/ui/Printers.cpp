/*
 * Answers questions about the installed printers through QPrinterInfo and runs a print job in
 * which sheets arrive as finished images. Lengths go in and out in twips (1440 an inch) and are
 * turned into points for Qt or into pixels at the job's resolution. A job's constructor chooses a
 * printer or a PDF file; SetSheet, Begin, AddSheet for the sheets in turn and End then share the
 * state in TImpl. SetSheet comes before Begin for the first sheet, since a layout given to a
 * running job waits for AddSheet.
 */
#include "platform/ui/Printers.h"

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

#include "platform/gdi/DeviceContext.h"

namespace mv::platform {

namespace {

QString Q(const std::string& S) {
    return QString::fromUtf8(S.c_str());
}
std::string S(const QString& Q) {
    return Q.toUtf8().toStdString();
}

// Twips and points: 20 twips a point.
QPageSize PageSizeOf(int32_t Width, int32_t Height) {
    // The shorter side becomes the width, so a sheet lying across, 16838 x 11906 twips, gives the
    // same portrait size, 595.3 x 841.9 points, as one standing up. Callers set the orientation
    // separately.
    const int32_t w = std::min(Width, Height), h = std::max(Width, Height);
    return QPageSize(QSizeF(w / 20.0, h / 20.0), QPageSize::Point, QString(),
                     QPageSize::FuzzyOrientationMatch);
}

QPrinter::DuplexMode DuplexOf(int32_t Duplex) {
    switch (Duplex) {
    case 1:
        return QPrinter::DuplexNone;
    case 2:
        return QPrinter::DuplexLongSide;
    case 3:
        return QPrinter::DuplexShortSide;
    default:
        return QPrinter::DuplexAuto;
    }
}

} // namespace

std::vector<std::string> PrinterNames() {
    std::vector<std::string> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        names.push_back(S(n));
    return names;
}

std::string DefaultPrinterName() {
    return S(QPrinterInfo::defaultPrinterName());
}

std::vector<TPrinterPaperSize> PrinterPaperSizes(const std::string& Printer) {
    std::vector<TPrinterPaperSize> sizes;
    const QPrinterInfo info = QPrinterInfo::printerInfo(Q(Printer));
    // An unknown printer gives an empty list, the same answer as a printer that reports no sizes.
    if (info.isNull()) return sizes;
    for (const QPageSize& p : info.supportedPageSizes()) {
        const QSizeF pt = p.size(QPageSize::Point);
        sizes.push_back(TPrinterPaperSize{S(p.name()), int32_t(std::lround(pt.width() * 20)),
                                          int32_t(std::lround(pt.height() * 20))});
    }
    return sizes;
}

bool PrinterMinMargins(const std::string& Printer, int32_t Width, int32_t Height, bool Landscape,
                       TRect& Margins) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(Q(Printer));
    if (info.isNull()) return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setPageSize(PageSizeOf(Width, Height));
    printer.setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QMarginsF m = printer.pageLayout().minimumMargins();
    // The layout reports margins in its own units: a point is 20 twips and a millimetre 1440 /
    // 25.4, so a margin of 5 mm becomes 283 twips.
    const double toTwips = printer.pageLayout().units() == QPageLayout::Point        ? 20.0
                           : printer.pageLayout().units() == QPageLayout::Millimeter ? 1440.0 / 25.4
                                                                                     : 20.0;
    Margins = TRect{
        int32_t(std::lround(m.left() * toTwips)), int32_t(std::lround(m.top() * toTwips)),
        int32_t(std::lround(m.right() * toTwips)), int32_t(std::lround(m.bottom() * toTwips))};
    return true;
}

// ---- Job -----------------------------------------------------------------------------------

struct TPrinterJob::TImpl {
    std::unique_ptr<QPrinter> Printer;
    // Declared after Printer and so destroyed before it: a painter must not outlive the device it
    // paints on.
    QPainter Painter;
    int32_t Dpi = 300;
    bool Valid = false;
    bool Started = false;
    bool PageDone = false; // a sheet was sent since Begin: the next one needs a new page
    int32_t Sent = 0;
    // The layout SetSheet was given while the job runs, held until AddSheet starts the sheet it
    // belongs to.
    QPageLayout PendingLayout;
    bool LayoutPending = false;
};

TPrinterJob::TPrinterJob(const std::string& Printer, int32_t Dpi, const std::string& OutputFile)
    : FImpl(std::make_unique<TImpl>()) {
    TImpl& m = *FImpl;
    m.Dpi = std::clamp(Dpi, 72, 1200);
    if (!OutputFile.empty()) {
        m.Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m.Printer->setOutputFormat(QPrinter::PdfFormat);
        m.Printer->setOutputFileName(Q(OutputFile));
        // A PDF job counts as valid without a look at the file; a path that cannot be written
        // shows up when Begin starts the painter.
        m.Valid = true;
    } else {
        const QPrinterInfo info = Printer.empty() ? QPrinterInfo::defaultPrinter()
                                                  : QPrinterInfo::printerInfo(Q(Printer));
        if (!info.isNull()) {
            m.Printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
            m.Valid = true;
        } else {
            // An unknown printer still gets a QPrinter, so PrinterName and the settings below have
            // an object to work on. Valid stays false, which makes SetSheet and Begin refuse.
            m.Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        }
    }
    m.Printer->setResolution(m.Dpi);
    // Device coordinates count from the paper's corner.
    m.Printer->setFullPage(true);
}

TPrinterJob::~TPrinterJob() {
    Abort();
}

bool TPrinterJob::IsValid() const {
    return FImpl->Valid;
}
std::string TPrinterJob::PrinterName() const {
    return S(FImpl->Printer->printerName());
}
int32_t TPrinterJob::SheetsSent() const {
    return FImpl->Sent;
}

bool TPrinterJob::SetSheet(const TPrintSheetSetup& Setup, TPrintSheetInfo& Info,
                           std::string& Error) {
    TImpl& m = *FImpl;
    if (!m.Valid) {
        Error = "Cannot initialize printer";
        return false;
    }
    if (Setup.Width <= 0 || Setup.Height <= 0) {
        Error = "The sheet has no size";
        return false;
    }
    const QPageLayout layout(PageSizeOf(Setup.Width, Setup.Height),
                             Setup.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0));
    if (m.Started) {
        // Takes effect with the next page.
        m.PendingLayout = layout;
        m.LayoutPending = true;
    } else {
        m.Printer->setPageLayout(layout);
    }
    // Mode 0 leaves the printer's own setting, and once the job runs the mode is no longer
    // changed.
    if (Setup.Duplex != 0 && !m.Started) m.Printer->setDuplex(DuplexOf(Setup.Duplex));
    Info.Dpi = m.Dpi;
    // At 300 dpi a width of 11906 twips gives 11906 * 300 / 1440 = 2480 pixels.
    Info.PixelWidth = int32_t(std::lround(double(Setup.Width) * m.Dpi / 1440));
    Info.PixelHeight = int32_t(std::lround(double(Setup.Height) * m.Dpi / 1440));
    return true;
}

bool TPrinterJob::Begin(const std::string& Title, std::string& Error) {
    TImpl& m = *FImpl;
    if (!m.Valid) {
        Error = "Cannot initialize printer";
        return false;
    }
    if (m.Started) return true;
    m.Printer->setDocName(Q(Title));
    // Starting the painter also opens the first page, which is why AddSheet asks for a new page
    // only from the second sheet on.
    if (!m.Painter.begin(m.Printer.get())) {
        Error = "Cannot start the print job on " + S(m.Printer->printerName());
        return false;
    }
    m.Started = true;
    m.PageDone = false;
    return true;
}

bool TPrinterJob::AddSheet(TDeviceContext& Image, std::string& Error) {
    TImpl& m = *FImpl;
    if (!m.Started || !Image.IsImage()) {
        Error = "The print job was not started";
        return false;
    }
    if (m.PageDone) {
        if (m.LayoutPending) m.Printer->setPageLayout(m.PendingLayout);
        if (!m.Printer->newPage()) {
            Error = "The printer refused a new page";
            return false;
        }
    } else if (m.LayoutPending) {
        m.Printer->setPageLayout(m.PendingLayout);
    }
    // Cleared only past the newPage check: when a page is refused, the layout stays pending for
    // the next call.
    m.LayoutPending = false;
    Image.Flush();
    // The QImage wraps the pixels of Image without copying them, so it is used only within this
    // call.
    const QImage img(Image.Pixels(), Image.Width(), Image.Height(), Image.Stride(),
                     QImage::Format_ARGB32_Premultiplied);
    // Source and target rectangles are equal, so a pixel of the image is a pixel of the page,
    // counted from the paper's corner.
    const QRect page = m.Printer->pageLayout().fullRectPixels(m.Printer->resolution());
    m.Painter.drawImage(
        QRect(0, 0, std::min(page.width(), img.width()), std::min(page.height(), img.height())),
        img,
        QRect(0, 0, std::min(page.width(), img.width()), std::min(page.height(), img.height())));
    m.PageDone = true;
    ++m.Sent;
    return true;
}

bool TPrinterJob::End(std::string& Error) {
    TImpl& m = *FImpl;
    if (!m.Started) return true;
    // Reset before the painter ends, so after a failure the destructor's Abort finds nothing left
    // to stop.
    m.Started = false;
    if (!m.Painter.end()) {
        Error = "The print job failed on " + S(m.Printer->printerName());
        return false;
    }
    return true;
}

// Does nothing unless a job is running. The destructor calls it too, so a job dropped without End
// is aborted, not completed.
void TPrinterJob::Abort() {
    TImpl& m = *FImpl;
    if (!m.Started) return;
    m.Started = false;
    m.Printer->abort();
    if (m.Painter.isActive()) m.Painter.end();
}

} // namespace mv::platform
