/*
 * Answers the questions of the file library and the document window from the open-document list
 * that GetDocDispatcher returns. The load, save and window hosts add no fields of their own, so an
 * answer reflects the list's flags, folders and documents at the moment of the call. The list also
 * keeps one pair of file name and scrambled password: the save host fills it through
 * RememberPreviewed, and the load host hands the password back for that same file name.
 */
#include "shell/DocDispatcherHosts.h"

#include <algorithm>

#include "document/Doc.h"
#include "docwindow/DididoVori.h"
#include "files/Encryption.h"
#include "files/LoadState.h"
#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/Settings.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/SoundManager.h"
#include "shell/commands/CommandManager.h"

namespace mv {

// ---- Loading -------------------------------------------------------------------------------

bool TDocDispatcherLoadHost::OpenReadOnly() {
    return GetDocDispatcher().HasFlag(ddfOpenReadOnly);
}
bool TDocDispatcherLoadHost::SuppressCopyQuestion() {
    return GetDocDispatcher().HasFlag(ddfInsertingFile);
}
bool TDocDispatcherLoadHost::ClipInsertion() {
    return GetDocDispatcher().HasFlag(ddfInsertingClip);
}
bool TDocDispatcherLoadHost::KeepClipFonts() {
    return GetDocDispatcher().HasFlag(ddfInsertingSymbolClip);
}
bool TDocDispatcherLoadHost::ClipUnblended() {
    return GetDocDispatcher().HasFlag(ddfPlainClipInsertion);
}
std::string TDocDispatcherLoadHost::DefaultTemplateFile(int32_t Format) {
    std::string Name;
    GetDefDocTemplate(Format, Name);
    // An empty name stays empty, so the caller can tell that there is no default template; with
    // the folder put in front it would look like a path.
    return Name.empty() ? Name : GetDocDispatcher().TemplatesFolder + Name;
}

std::string TDocDispatcherLoadHost::RememberedPassword(const std::string& FileName) {
    const TDocDispatcher& D = GetDocDispatcher();
    // The empty name is refused first: after ForgetPreviewed the remembered name is empty too and
    // would match it.
    if (FileName.empty() || !SameTextIgnoreCase(FileName, D.PreviewedFileName)) return {};
    return D.PreviewedPassword;
}

void TDocDispatcher::RememberPreviewed(const std::string& FileName,
                                       const std::string& ScrambledPassword) {
    // The old pair is cleared before the new one is read, so neither argument may refer to the
    // remembered fields themselves.
    ForgetPreviewed();
    PreviewedFileName = FileName;
    PreviewedPassword = ScrambledPassword;
}

void TDocDispatcher::ForgetPreviewed() {
    WipeSecret(PreviewedPassword);
    PreviewedFileName.clear();
}

// ---- Saving --------------------------------------------------------------------------------

void TDocDispatcherSaveHost::RememberSavingDoc(const std::string& FileName,
                                               const std::string& ScrambledPassword) {
    TDocDispatcher& D = GetDocDispatcher();
    // An empty file name ends the remembering, and the password is dropped with it.
    D.RememberPreviewed(FileName, FileName.empty() ? std::string() : ScrambledPassword);
}
void TDocDispatcherSaveHost::UpdateDocCaptions() {
    MainServices().Refresh->UpdateDocCaptions();
}
void TDocDispatcherSaveHost::AddToRecentFiles(const std::string& FileName) {
    GetDocDispatcher().AddToRecentLists(FileName);
}
std::string TDocDispatcherSaveHost::TemplatesFolder() {
    return GetDocDispatcher().TemplatesFolder;
}
bool TDocDispatcherSaveHost::IsActiveDoc(const TDoc& Doc) {
    return GetActiveDoc() == &Doc;
}
void TDocDispatcherWindowHost::MovedBetweenWindows(TDoc& Source, TDoc& Target) {
    TDocDispatcher& D = GetDocDispatcher();
    // The pair counts in either order, since text can go from A to B or back; a move that involves
    // another document scrolls nothing.
    if ((&Source == D.SideBySideDocA && &Target == D.SideBySideDocB) ||
        (&Source == D.SideBySideDocB && &Target == D.SideBySideDocA))
        D.SideBySideScrolled(Target);
}
void TDocDispatcherSaveHost::RefreshCommandStates() {
    // This only marks the two lists; UpdateRecentDocsMenu and UpdateFavoritesMenu rebuild them and
    // clear the flags.
    GetCommandManager().SetStateFlag(
        TCommandStateFlags::RecentDocsStale | TCommandStateFlags::FavoritesStale, true);
}
void TDocDispatcherSaveHost::LetSoundFinish() {
    if (TSoundManager* M = GetSoundManager()) M->KeepCurrentSound = true;
}
void TDocDispatcherSaveHost::OpenBackupOptions() {
    GetCommandManager().Execute(cmBackupOptions);
}
std::string TDocDispatcherSaveHost::DididoVoriFileName() {
    return GetDididoVoriFileName(RunsFromRemovableMedia());
}

// ---- The document window -------------------------------------------------------------------

void TDocDispatcherWindowHost::ActiveDocChanged(TDoc* Doc) {
    GetDocDispatcher().SetActiveDoc(Doc);
}
void TDocDispatcherWindowHost::CloseDocument(TDoc& Doc) {
    GetDocDispatcher().CloseDocument(Doc, true);
}
std::vector<TDoc*> TDocDispatcherWindowHost::OpenDocuments() {
    std::vector<TDoc*> List;
    // The pointers are borrowed: the list goes on owning the documents, and a pointer is dead once
    // its document is closed.
    for (auto& D : GetDocDispatcher().Docs)
        List.push_back(D.get());
    return List;
}
TDoc* TDocDispatcherWindowHost::OpenTemplateDoc(const std::string& Name,
                                                std::unique_ptr<TDoc>& Owned) {
    return GetDocDispatcher().OpenTemplateDoc(Name, Owned);
}
std::string TDocDispatcherWindowHost::DefaultTemplateName(bool Text) {
    std::string Name;
    GetDefDocTemplate(Text ? dfmtText : dfmtRtf, Name);
    // The bare name, without the templates folder that DefaultTemplateFile puts in front.
    return Name;
}

} // namespace mv
