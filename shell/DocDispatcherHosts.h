// What the file library and the document window ask of the open-document list, answered
// from it: the load host (the list's mode bits for the load under way, default templates),
// the save host's list-related part (templates folder, recent files, the document whose Save
// As dialog is open) and the document window's open-document role (closing a document from its
// window, the open documents, activation, template documents). The start-up root installs
// them or forwards these methods to them from its own hosts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "docwindow/Hooks.h"
#include "files/Hooks.h"

namespace mv {

class TDocDispatcherLoadHost : public TLoadHost {
public:
    bool OpenReadOnly() override;
    bool SuppressCopyQuestion() override;
    bool ClipInsertion() override;
    bool KeepClipFonts() override;
    bool ClipUnblended() override;
    std::string DefaultTemplateFile(int32_t Format) override;
    // The file previewed in an open dialog (or whose Save As dialog is open) opens with the
    // password kept for it while that dialog stays open; names compared without regard to case.
    std::string RememberedPassword(const std::string& FileName) override;
};

class TDocDispatcherSaveHost : public TSaveHost {
public:
    void RememberSavingDoc(const std::string& FileName,
                           const std::string& ScrambledPassword) override;
    void UpdateDocCaptions() override;
    void AddToRecentFiles(const std::string& FileName) override;
    std::string TemplatesFolder() override;
    bool IsActiveDoc(const TDoc& Doc) override;
    // The recent-documents and favourites menus are built again when next shown.
    void RefreshCommandStates() override;
    // The sound just started (a safe copy's) is not cut short by the next one.
    void LetSoundFinish() override;
    // The backup options (the "Save" page of the options) open.
    void OpenBackupOptions() override;
    // The bank file: in the program's data folder when it runs from a removable drive, else in
    // the user's documents folder.
    std::string DididoVoriFileName() override;
};

class TDocDispatcherWindowHost : public TDocWindowDocuments {
public:
    void ActiveDocChanged(TDoc* Doc) override;
    void CloseDocument(TDoc& Doc) override;
    std::vector<TDoc*> OpenDocuments() override;
    TDoc* OpenTemplateDoc(const std::string& Name, std::unique_ptr<TDoc>& Owned) override;
    std::string DefaultTemplateName(bool Text) override;
    // Text moved between the two documents shown side by side: the source's window follows
    // the target's as synchronised scrolling has it.
    void MovedBetweenWindows(TDoc& Source, TDoc& Target) override;
};

} // namespace mv
