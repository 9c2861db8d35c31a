// The printer target of the system's printers: each sheet is drawn into an image at the job's
// resolution and handed to the window layer's print job. Header-only, so that the layout
// library stays free of the window layer: whoever includes it links mv_platform_ui.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "layout/Printing.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Printers.h"

namespace mv {

class TSystemPrinterTarget : public TPrinterTarget {
public:
    // Printer: a printer's name (empty: the default printer); OutputFile: a PDF file instead.
    explicit TSystemPrinterTarget(const std::string& Printer, int32_t Dpi = 300,
                                  const std::string& OutputFile = {})
        : FJob(Printer, Dpi, OutputFile), FToFile(!OutputFile.empty()) {}

    // How long a printer may take to tell its minimum margins before the cache stands in.
    std::chrono::milliseconds MarginTimeout{2000};

    bool IsValid() const { return FJob.IsValid(); }
    std::string PrinterName() const override { return FJob.PrinterName(); }

    bool SetupSheet(const TSheetRequest& Request, TPrinterSheet& Sheet,
                    std::string& Error) override {
        platform::TPrintSheetInfo info;
        if (!FJob.SetSheet(platform::TPrintSheetSetup{Request.Width, Request.Height,
                                                      Request.Landscape, Request.Duplex},
                           info, Error))
            return false;
        Sheet.DpiX = Sheet.DpiY = info.Dpi;
        Sheet.PhysicalWidth = FWidth = info.PixelWidth;
        Sheet.PhysicalHeight = FHeight = info.PixelHeight;
        Sheet.OffsetX = Sheet.OffsetY = 0;
        Sheet.MinMargins = {};
        if (!FToFile)
            Sheet.MinMargins = MinMarginsCache().Get(
                FJob.PrinterName(), Request.Width, Request.Height, Request.Landscape,
                [](const std::string& P, int32_t W, int32_t H, bool L, TRect& M) {
                    return platform::PrinterMinMargins(P, W, H, L, M);
                },
                MarginTimeout);
        return true;
    }
    bool StartDocument(const std::string& Title, std::string& Error) override {
        return FJob.Begin(Title, Error);
    }
    platform::TDeviceContext* StartPage(std::string& Error) override {
        if (FWidth <= 0 || FHeight <= 0) {
            Error = "Cannot initialize printer";
            return nullptr;
        }
        FImage = std::make_unique<platform::TDeviceContext>(FWidth, FHeight);
        return FImage.get();
    }
    bool EndPage(std::string& Error) override {
        if (!FImage) {
            Error = "No page is open";
            return false;
        }
        const bool ok = FJob.AddSheet(*FImage, Error);
        FImage.reset();
        return ok;
    }
    bool EndDocument(std::string& Error) override { return FJob.End(Error); }
    void AbortDocument() override {
        FImage.reset();
        FJob.Abort();
    }

private:
    platform::TPrinterJob FJob;
    bool FToFile;
    int32_t FWidth = 0, FHeight = 0;
    std::unique_ptr<platform::TDeviceContext> FImage;
};

} // namespace mv
