/*
 * Runs the dialogs that open documents and pictures, open or save a document project, and save a
 * zip. Each method fills a dialog from the caller's proposal, runs it and copies the result back
 * only after Execute succeeds, so cancelling leaves the caller's data as it was. The document and
 * picture dialogs take several files at once and keep the last filter row in Options.Internal for
 * the next time.
 */
#include <filesystem>
#include <memory>

#include "foundation/Options.h"
#include "platform/ui/Dialogs.h"
#include "shell/DocDispatcher.h"
#include "shell/DocProject.h"
#include "shell/FileDialogs.h"
#include "shell/MainForm.h"

namespace mv {

namespace main_form_open_dialogs {

// One filter row per picture kind, in kind order, so that the chosen row minus one is the
// kind; then the rows whose pictures are told by their content.
constexpr const char* PictureFilter =
    "Windows Bitmaps (*.bmp)|*.bmp|Enhanced Metafile (*.emf)|*.emf|Windows Metafile (*.wmf)|*.wmf|"
    "JPEG File Interchange Format (*.jpg;*.jpeg)|*.jpg;*.jpeg|CompuServe GIF (*.gif)|*.gif|"
    "Portable Network Graphics (*.png)|*.png|Tag Image File Format (*.tif;*.tiff)|*.tif;*.tiff|"
    "Kodak Photo CD (*.pcd)|*.pcd|Zsoft Paint Brush (*.pcx)|*.pcx|Truevision Targa (*.tga)|*.tga|"
    "All Picture Types|*.bmp;*.emf;*.wmf;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.pcd;*.pcx;*.tga|"
    "All Files (*.*)|*.*";
// Rows count from 1. The ten picture kinds take rows 1 to 10, so a kind added to PictureFilter
// shifts this number.
constexpr int AllPicturesRow = 11;
// "All Document Types", after the seven formats.
constexpr int AllDocumentsRow = 8;

} // namespace main_form_open_dialogs

bool TMainForm::OpenDocumentsDialog(TOpenDocsDialog& Dialog) {
    TExOpenDialog D(this, true);
    D.FolderHistory = &TDocDispatcher::OpenFolders();
    D.ReadOnlyOption = Dialog.OfferReadOnly;
    // Rows count from 1 and formats from 0: row 1 gives 0, and the all-documents row 8 gives 7,
    // one past the last of the seven formats.
    D.FilterFormat = [](int Index) { return int32_t(Index - 1); };
    D.Title = Dialog.Title.empty() ? "Open Document" : Dialog.Title;
    D.DefaultExt = "rtf";
    D.Filter = OpenDocumentFilter();
    // A stored row of 0 or less counts as none, and the dialog starts on all document types.
    D.FilterIndex = Options.Internal.OpenDocDlgFilter > 0 ? Options.Internal.OpenDocDlgFilter
                                                          : main_form_open_dialogs::AllDocumentsRow;
    D.InitialDir = Dialog.Folder;
    D.Options |=
        platform::ofPathMustExist | platform::ofFileMustExist | platform::ofAllowMultiSelect;
    if (!D.Execute()) return false;
    Dialog.Files = D.Files;
    Dialog.FilterIndex = D.FilterIndex;
    Dialog.ReadOnly = D.ReadOnlyOption;
    Options.Internal.OpenDocDlgFilter = D.FilterIndex;
    // A confirmed dialog that brings no files still returns false, though its filter row has been
    // stored by then.
    return !Dialog.Files.empty();
}

bool TMainForm::OpenPicturesDialog(TOpenPicturesDialog& Dialog) {
    TOpenPictureDialog D(this);
    D.FolderHistory = &TDocDispatcher::PictureFolders();
    D.Title = "Open Picture";
    D.Filter = main_form_open_dialogs::PictureFilter;
    D.FilterIndex = Options.Internal.OpenPictDlgFilter > 0 ? Options.Internal.OpenPictDlgFilter
                                                           : main_form_open_dialogs::AllPicturesRow;
    // A folder given by the caller wins and drops the last picture's name, even if the dialog is
    // then cancelled. Without one, that name is proposed again, and DefaultFolder serves only when
    // there is no such name.
    if (!Dialog.Folder.empty()) {
        D.InitialDir = Dialog.Folder;
        PictureDlgFileName.clear();
    } else if (PictureDlgFileName.empty()) {
        D.InitialDir = Dialog.DefaultFolder;
    }
    D.FileName = PictureDlgFileName;
    D.Options |=
        platform::ofPathMustExist | platform::ofFileMustExist | platform::ofAllowMultiSelect;
    if (!D.Execute()) return false;
    PictureDlgFileName = D.FileName;
    Dialog.Files = D.Files;
    Dialog.FilterIndex = D.FilterIndex;
    Options.Internal.OpenPictDlgFilter = D.FilterIndex;
    return !Dialog.Files.empty();
}

bool TMainForm::DocProjectDialog(bool Save, std::string& FileName) {
    std::unique_ptr<platform::TOpenDialog> D;
    // Points into the dialog that D owns. It is taken before the move, while the concrete type is
    // still known, and stays valid as long as D does.
    TFileDialogExtras* Extras = nullptr;
    if (Save) {
        auto S = std::make_unique<TExSaveDialog>(this, false);
        Extras = S.get();
        D = std::move(S);
    } else {
        auto O = std::make_unique<TExOpenDialog>(this, false);
        Extras = O.get();
        D = std::move(O);
    }
    Extras->FolderHistory = Save ? &TDocDispatcher::SaveFolders() : &TDocDispatcher::OpenFolders();
    D->Title = Save ? "Save Document Project As..." : "Open Document Project";
    D->DefaultExt = "mvdp";
    D->Filter = DocProjectFilter;
    // A proposal of work/a.mvdp starts the dialog in work with a.mvdp as the name; a bare file
    // name leaves the folder empty.
    const std::filesystem::path Proposed(FileName);
    D->InitialDir = Proposed.parent_path().string();
    D->FileName = Proposed.filename().string();
    D->Options |= platform::ofPathMustExist |
                  (Save ? platform::ofOverwritePrompt : platform::ofFileMustExist);
    if (!D->Execute()) return false;
    FileName = D->FileName;
    return true;
}

bool TMainForm::SaveZipDialog(std::string& FileName) {
    TExSaveDialog D(this, false);
    D.FolderHistory = &TDocDispatcher::SaveFolders();
    D.Title = "Save Document(s) As Zip...";
    D.DefaultExt = "zip";
    D.Filter = "Zip Files (*.zip)|*.zip";
    const std::filesystem::path Proposed(FileName);
    D.InitialDir = Proposed.parent_path().string();
    D.FileName = Proposed.filename().string();
    D.Options |= platform::ofPathMustExist | platform::ofOverwritePrompt;
    if (!D.Execute()) return false;
    FileName = D.FileName;
    return true;
}

} // namespace mv
