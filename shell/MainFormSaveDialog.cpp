// The main window's save dialog: the one file dialog in which Save As, the other saving
// commands, Save Selection As and Add To Clip Library choose a file name. It offers the
// writable formats, starts on the filter of the format asked for and gives back the format of
// the filter chosen.
#include "files/DocFormats.h"
#include "files/LoadState.h"
#include "platform/ui/Dialogs.h"
#include "shell/DocDispatcher.h"
#include "shell/FileDialogs.h"
#include "shell/MainForm.h"
#include "shell/MainFormHosts.h"

namespace mv {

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
    D.InitialDir = Dialog.Folder;
    D.FileName = Dialog.FileName;
    D.Options |= platform::ofOverwritePrompt | platform::ofPathMustExist;
    if (!D.Execute()) return false;
    Dialog.FileName = D.FileName;
    Dialog.Format = SaveFilterIndexToFormat(D.FilterIndex);
    return true;
}

} // namespace mv
