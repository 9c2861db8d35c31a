// What the document window and the save commands ask of the main window, answered from it
// (GetMainForm), and the open-document list's part from the list as before. Without a main
// window each answer is the host's default. The start-up root installs them (or forwards these
// methods to them from its own hosts).
#pragma once

#include "shell/DocDispatcherHosts.h"

namespace mv {

class TMainFormWindowHost : public TDocDispatcherWindowHost,
                            public TDocWindowStatus,
                            public TDocWindowMouseTools,
                            public TDocWindowDesktop,
                            public TDocWindowMenus {
public:
    int StatusMode() override;
    void SetStatusMode(int Mode) override;
    // A long search shows its progress in the status bar.
    void StartSearchProgress(const std::string& Caption, int32_t Max) override;
    void SearchProgress(int32_t Par) override;
    void EndSearchProgress() override;
    int MouseToolMode() override;
    void RestoreToolMode(TDoc& Doc) override;
    bool FullScreen() override;
    void RequestCursorRefresh() override;
    bool ArrangingWindows() override;
    // The unexpected-error handler is dealing with a damaged document: document windows keep
    // still.
    bool DamagedDocReport() override;
    TPoint& CascadePoint() override;
    TPoint MdiClientSize() override;
    int MdiChildCount() override;
    // ---- MainMenu.cpp: the main window's popup menus and the command manager's binding
    platform::TPopupMenu* ResourcePopupMenu(const std::string& Name) override;
    WideString CommandMenuCaption(int32_t Command) override;
    void BindAndUpdateMenu(platform::TPopupMenu* Menu) override;
    // The next context menu opens with its first item highlighted.
    void HighlightFirstMenuItem() override;
    // A requested refresh of the interface runs now (before a menu shows the states).
    void RunPendingRefresh() override;
    void TrackContextMenu(platform::TPopupMenu* Menu, TPoint Pt, const TRect* Exclude) override;

private:
    bool FSearchProgress = false;
    bool FHighlightFirst = false;
};

class TMainFormSaveHost : public TDocDispatcherSaveHost {
public:
    bool IsWindowMinimized(const TDoc& Doc) override;
    void RestoreWindow(TDoc& Doc) override;
    bool ActiveWindowMaximized() override;
    void MaximizeWindow(TDoc& Doc) override;
    void ShowActiveDocButton() override;
    // Saved under a new name: the window's icon, the main window's caption and the document
    // bar's button follow.
    void DocumentRenamed(TDoc& Doc) override;
    // MainFormSaveDialog.cpp: the file dialog of Save As and the other saving commands, the
    // picture save dialog of Save Picture As and Add To Clip Library, and the files they
    // chose last.
    bool SaveDialog(TSaveDialog& Dialog) override;
    bool PictureSaveDialog(TPictureDialog& Dialog) override;
    std::string LastDialogFile(bool Picture) override;

private:
    std::string FLastSaveFile, FLastPictureFile;
};

} // namespace mv
