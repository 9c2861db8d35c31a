#include <cerrno>
#include <string>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/Hooks.h"
#include "files/WriterOutput.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/base/FileHandles.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SafeSave.h"

namespace mv {

namespace {

constexpr int32_t SoundSafeCopySaved = 2065;
constexpr int32_t SafeCopyTempKind = 1; // "~Vuz<number>.aad" in the safe-copy folder

// Safe copies cannot be written (a full or read-only safe-copy folder): the user hears of it
// once; later ticks try again quietly until one succeeds.
bool CrashRecoveryPaused = false;

void PauseCrashRecovery(int Error) {
    if (CrashRecoveryPaused) return;
    CrashRecoveryPaused = true;
    std::string Folder;
    GetSafeCopyFolder(Folder);
    if (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
    std::string Reason = platform::WriteFailureReason(Error);
    if (!Reason.empty()) Reason = "\r\r" + Reason;
    ShowMsgDlg(FillPattern("Crash recovery is paused: safe copies of your documents cannot be "
                           "written to the folder \"%s\".%s\r\rMervolin keeps "
                           "trying and resumes by itself when there is room again.",
                           {Folder, Reason}),
               mtWarning, ButtonSet(mbOK));
}

int OpenSafeCopyFile(const std::string& Name) {
    platform::TOpenFileResult R;
    return platform::OpenSharedFile(Name, true, R);
}

} // namespace

void TDocFiles::SaveSafeCopy() {
    // A safe copy is due after a change, for a document that is modified or has one already;
    // never while one is written or while a save of the document runs (they share the
    // output buffer), and never for the Didido Vori, which keeps its own file.
    if (SafeCopyRunning || Doc.Flag(dfNoSafeCopy) ||
        (Options.LoadSave.AutoSave <= 0 && !ForcingSafeCopy))
        return;
    if (!Doc.Flag(dfSafeCopyDue) || (!Doc.Modified && !SafeCopyExists)) return;
    if (OpenDocList().IsDididoVoriDoc(Doc)) return;

    // The write runs marked as running; the window is refreshed once it has ended, so that
    // the status bar shows the safe copy the moment it exists.
    [&] {
        struct TRunning {
            bool& Flag;
            explicit TRunning(bool& F) : Flag(F) { Flag = true; }
            ~TRunning() { Flag = false; }
        } Running(SafeCopyRunning);
        const bool First = !SafeCopyExists;
        if (First) {
            const std::string Name = GetTempFileNameOfKind(SafeCopyTempKind);
            const int Fd = Name.empty() ? -1 : OpenSafeCopyFile(Name);
            if (Fd < 0) {
                const int Error = Name.empty() ? ENOSPC : EACCES;
                if (!Name.empty()) platform::RemoveFile(Name);
                PauseCrashRecovery(Error);
                return;
            }
            SafeCopyName = Name;
            SafeCopyHandle = Fd;
        }

        // The write: the document as RTF (encrypted under its password when it is encrypted),
        // named after the safe copy for the time of the write, carrying the document's own name.
        const int32_t Format =
            Doc.FormatCode == dfmtEncrypted && !EncPassword.empty() ? dfmtEncrypted : dfmtRtf;
        const std::string OwnName = Doc.FileName;
        const int OwnHandle = FileHandle;
        TDocSavingOptions O;
        Doc.GetMainTextRange(O.Range);
        O.Format = Format;
        O.Flags = dsfCopy;
        O.DocumentName = OwnName;
        Doc.FileName = SafeCopyName;
        FileHandle = SafeCopyHandle;
        MakingSafeCopy = true;
        uint8_t Result = 2;
        try {
            Result = SaveToFile(O);
        } catch (...) {
            Result = 2;
        }
        Doc.FileName = OwnName;
        FileHandle = OwnHandle;
        MakingSafeCopy = false;

        if (Result == 0) {
            CrashRecoveryPaused = false;
            SafeCopyExists = true;
            SafeCopyEncrypted = Format == dfmtEncrypted;
            Doc.ClearFlag(dfSafeCopyDue);
            Doc.SafeCopyUndoIndex = Doc.UndoIndex;
            PlayEvent(SoundSafeCopySaved);
            SaveHost().LetSoundFinish();
            // The safe copy was written as a new file in the old one's place: hold the new one.
            platform::CloseFileHandle(SafeCopyHandle);
            SafeCopyHandle = OpenSafeCopyFile(SafeCopyName);
        } else {
            PauseCrashRecovery(LastSaveError);
        }
        if (Result != 0 && First) {
            platform::CloseFileHandle(SafeCopyHandle);
            SafeCopyHandle = -1;
            WipeFile(SafeCopyName);
            SafeCopyName.clear();
        }
        // A failed rewrite keeps the previous safe copy and its handle.
    }();
    MainWindowRefresh().UpdateUI();
}

bool TDocFiles::KeepSafeCopyForNextStart() {
    if (!Doc.Modified || OpenDocList().IsDididoVoriDoc(Doc)) return false;
    Doc.SetFlag(dfSafeCopyDue);
    {
        struct TForcing {
            bool& Flag;
            explicit TForcing(bool& F) : Flag(F) { Flag = true; }
            ~TForcing() { Flag = false; }
        } Forcing(ForcingSafeCopy);
        // The program is ending: a copy that cannot be made (its own failures are said once
        // by the copy itself; anything the shell throws meanwhile) means the document is not
        // kept for the next start, and the end goes on.
        try {
            SaveSafeCopy();
        } catch (...) {
            return false;
        }
    }
    if (!SafeCopyExists || Doc.Flag(dfSafeCopyDue)) return false;
    platform::CloseFileHandle(SafeCopyHandle);
    SafeCopyHandle = -1;
    KeepTempFile(SafeCopyName);
    SafeCopyName.clear();
    SafeCopyExists = false;
    SafeCopyEncrypted = false;
    return true;
}

void TDocFiles::EndSafeCopy() {
    if (SafeCopyHandle >= 0) platform::CloseFileHandle(SafeCopyHandle);
    SafeCopyHandle = -1;
    if (!SafeCopyName.empty()) WipeFile(SafeCopyName);
    SafeCopyName.clear();
    SafeCopyExists = false;
    SafeCopyEncrypted = false;
}

} // namespace mv
