// The system's printers: their names, the default printer, the paper sizes a printer offers,
// its minimum margins, and a print job that sends whole sheets, drawn as images at the job's
// resolution, to a printer (or, for tests and previews, to a PDF file).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv::platform {

class TDeviceContext;

// A paper the printer offers: its name and size in twips, portrait.
struct TPrinterPaperSize {
    std::string Name;
    int32_t Width = 0;
    int32_t Height = 0;
};

std::vector<std::string> PrinterNames();
// Empty when no printer is set up.
std::string DefaultPrinterName();
std::vector<TPrinterPaperSize> PrinterPaperSizes(const std::string& Printer);
// The printer's minimum margins (twips) on a page of Width x Height twips; false when the
// printer is unknown. May take long on a network printer: callers limit it with a timeout.
bool PrinterMinMargins(const std::string& Printer, int32_t Width, int32_t Height, bool Landscape,
                       TRect& Margins);

// A sheet of the job: its size in twips as it lies (width across), and the duplex mode:
// 0 leave the printer's, 1 one-sided, 2 both sides turned on the long edge, 3 on the short edge.
struct TPrintSheetSetup {
    int32_t Width = 0;
    int32_t Height = 0;
    bool Landscape = false;
    int32_t Duplex = 0;
};

// What the job draws a sheet at: the resolution and the sheet's size in pixels.
struct TPrintSheetInfo {
    int32_t Dpi = 0;
    int32_t PixelWidth = 0;
    int32_t PixelHeight = 0;
};

class TPrinterJob {
public:
    // A job on Printer (empty: the default printer), or into the PDF file OutputFile when one is
    // given; sheets are drawn at Dpi.
    explicit TPrinterJob(const std::string& Printer, int32_t Dpi = 300,
                         const std::string& OutputFile = {});
    ~TPrinterJob();
    TPrinterJob(const TPrinterJob&) = delete;
    TPrinterJob& operator=(const TPrinterJob&) = delete;

    // False when the printer does not exist.
    bool IsValid() const;
    std::string PrinterName() const;
    // The sheets from now on; may change between sheets.
    bool SetSheet(const TPrintSheetSetup& Setup, TPrintSheetInfo& Info, std::string& Error);
    bool Begin(const std::string& Title, std::string& Error);
    // One whole sheet: an image of the sheet's pixel size (larger images are scaled down).
    bool AddSheet(TDeviceContext& Image, std::string& Error);
    bool End(std::string& Error);
    // Stops the job; what was sent may still print.
    void Abort();
    int32_t SheetsSent() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace mv::platform
