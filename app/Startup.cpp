#include "app/Startup.h"

#include "document/Hooks.h"
#include "docwindow/Hooks.h"
#include "docwindow/PrintSelection.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/SystemRoutines.h"
#include "foundation/ui/Hooks.h"
#include "foundation/ui/MessageDlgForm.h"
#include "layout/Hooks.h"
#include "panels/PageFrmt.h"
#include "platform/http/HttpDownload.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "shell/MainForm.h"

namespace mv {

namespace {

// The window layer's part of every library's hooks, added over the windowless root's.
void InstallWindowHooks() {
    TFoundationHooks f = FoundationHooks();
    // Message boxes show through the window.
    f.MsgDlgPresenter = &MessageDlgWindowPresenter();
    // The window layer: pointer, cursors, desktop.
    f.MousePosition = [] { return platform::GetCursorPos(); };
    f.RegisterAppCursor = [](int32_t Number, const TPicturePixels& Picture) {
        if (!platform::Screen) return;
        platform::TBitmapPixels image;
        image.Width = Picture.Width;
        image.Height = Picture.Height;
        image.Pixels = Picture.Pixels;
        platform::Screen->RegisterCursor(Number, image, Picture.HotX, Picture.HotY);
    };
    f.SetCurrentCursor = [](int32_t Number) {
        if (platform::Screen) platform::Screen->SetCursor(Number);
    };
    f.WorkArea = [] {
        return platform::Screen ? platform::Screen->WorkAreaRect() : TRect{0, 0, 1024, 768};
    };
    SetFoundationHooks(f);

    // The foundation forms wait for the shell (commands, help, progress, toolbars).
    TFoundationUiHooks ui;
    ui.AddEntropy = [](uint8_t B) { GetEncryptionManager().AddEntropy(B); };
    SetFoundationUiHooks(ui);

    // Printing a selection prints a temporary Didido Vori holding it.
    TLayoutHooks layout = LayoutHooks();
    layout.SelectionPrintCopy = &MakeSelectionPrintCopy;
    // While a print job runs the document windows show the main window as it was.
    layout.CaptureMainFormImage = &CaptureMainFormImage;
    layout.FreeMainFormImage = &FreeMainFormImage;
    // The print preview hides what the default printer cannot print (the page settings
    // dialog asks the same cached question).
    layout.PrinterMinMargins = [](const TPageSetup& Page) {
        return PageSettingsMinMargins()(Page);
    };
    SetLayoutHooks(layout);

    // Document windows: their roles (keys, commands, sounds, the main window, the open
    // documents) come with the shell.
    SetDocWindowServices(TDocWindowServices{});
    // Linked pictures at web addresses are fetched over the network (the program only: the
    // windowless tools link no downloader).
    platform::InstallHttpDownloads();
}

} // namespace

TStartupRoot::TStartupRoot() {
    // The windowless part has started (units, managers, hooks); then what the windows need.
    InstallWindowHooks();
    if (platform::Screen) SetScreenPixelsPerInch(platform::Screen->PixelsPerInch());
    FShell = MakeShellRoot();
    // Until the main window brings its idle handler, the application's idle step shows the
    // message boxes queued from other threads and deferred code.
    if (platform::Application)
        platform::Application->OnIdle = [](platform::TObject*, bool&) { ServePendingMsgDlg(); };
}

TStartupRoot::~TStartupRoot() {
    if (platform::Application) platform::Application->OnIdle = nullptr;
    ClearPendingMsgDlgs();
    // The window layer's hooks go first; the windowless part puts the rest back as it ends.
    platform::SetHttpDownloader(nullptr);
    SetDocWindowServices(TDocWindowServices{});
    SetFoundationUiHooks(TFoundationUiHooks{});
    SetLayoutHooks(TLayoutHooks{});
    SetFoundationHooks(TFoundationHooks{});
    SetFilesHooks(TFilesHooks{});
    SetDocumentHooks(TDocumentHooks{});
    FShell.reset();
}

} // namespace mv
