// The main window's save dialogs. The document one is the file dialog in which Save As, the
// other saving commands, Save Selection As and Add To Clip Library choose a file name: it
// offers the writable formats, starts on the filter of the format asked for and gives back the
// format of the filter chosen. The picture one (Save Picture As, a picture added to the clip
// library) offers the seven picture types and previews the picture files of the folder.
#include <algorithm>

#include "files/DocFormats.h"
#include "files/LoadState.h"
#include "files/SaveSelection.h"
#include "platform/ui/Dialogs.h"
#include "shell/DocDispatcher.h"
#include "shell/FileDialogs.h"
#include "shell/MainForm.h"
#include "shell/MainFormHosts.h"

namespace mv {

namespace {

// Runs a save dialog in Folder with FileName suggested; replacing a file that exists is
// confirmed first.
bool RunSave(TExSaveDialog& D, const std::string& Folder, const std::string& FileName) {
    D.InitialDir = Folder;
    D.FileName = FileName;
    D.Options |= platform::ofOverwritePrompt | platform::ofPathMustExist;
    return D.Execute();
}

} // namespace

bool TMainFormSaveHost::SaveDialog(TSaveDialog& Dialog) {
    const bool Known = Dialog.Format >= 0 && Dialog.Format < DocFormatCount;
    const int32_t Format =
        Known && IsSaveableFormat(Dialog.Format) ? Dialog.Format : int32_t(dfmtRtf);
    TExSaveDialog D(GetMainForm(), true);
    D.FolderHistory = &TDocDispatcher::SaveFolders();
    D.FilterFormat = [](int Index) { return SaveFilterIndexToFormat(Index); };
    D.Title = Dialog.Title.empty() ? "Save Document As" : Dialog.Title;
    D.Filter = SaveDocumentFilter();
    D.FilterIndex = FormatToSaveFilterIndex(Format);
    // A name typed without an extension gets the one of the format chosen at the start.
    D.DefaultExt = DocFormats[Format].Extension;
    D.FilterExtension = [](int Index) -> std::string {
        const int32_t F = SaveFilterIndexToFormat(Index);
        return F >= 0 && F < DocFormatCount ? DocFormats[F].Extension : "";
    };
    if (!RunSave(D, Dialog.Folder, Dialog.FileName)) return false;
    Dialog.FileName = D.FileName;
    Dialog.Format = SaveFilterIndexToFormat(D.FilterIndex);
    FLastSaveFile = D.FileName;
    return true;
}

bool TMainFormSaveHost::PictureSaveDialog(TPictureDialog& Dialog) {
    const auto TypeOf = [](int FilterIndex) {
        return std::clamp(FilterIndex - 1, 0, PictureFileTypeCount - 1);
    };
    TExSaveDialog D(GetMainForm(), true);
    D.PictureDialog = true;
    D.FolderHistory = &TDocDispatcher::PictureFolders();
    D.Title = Dialog.Title.empty() ? "Save Picture As" : Dialog.Title;
    for (int32_t I = 0; I < PictureFileTypeCount; ++I)
        D.Filter += (I ? "|" : "") + std::string(PictureFileFilters[I]);
    D.FilterIndex = TypeOf(Dialog.Type + 1) + 1;
    D.DefaultExt = PictureFileExtensions[D.FilterIndex - 1];
    D.FilterExtension = [TypeOf](int Index) {
        return std::string(PictureFileExtensions[TypeOf(Index)]);
    };
    if (!RunSave(D, Dialog.Folder, Dialog.FileName)) return false;
    Dialog.FileName = D.FileName;
    Dialog.Type = TypeOf(D.FilterIndex);
    // A picture added to the clip library leaves the Save Picture As dialog's file as it was.
    if (!Dialog.ForClip) FLastPictureFile = D.FileName;
    return true;
}

std::string TMainFormSaveHost::LastDialogFile(bool Picture) {
    return Picture ? FLastPictureFile : FLastSaveFile;
}

} // namespace mv
