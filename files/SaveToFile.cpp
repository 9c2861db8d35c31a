#include "files/SaveToFile.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/LoadState.h"
#include "files/PlainTextWriter.h"
#include "files/RtfWriter.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileHandles.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SafeSave.h"

namespace mv {

namespace {

uint8_t WritePlainText(TSaveState& State) {
    return WriteTextDocument(State, (State.Options.Flags & dsfUtf16) != 0);
}

// The writers of files/ itself; the other formats' writers are installed from formats/
// (TFilesHooks).
constexpr TDocWriter RtfWriterEntry = &WriteRtfDocument;
constexpr TDocWriter PlainTextWriterEntry = &WritePlainText;

TDocWriter RtfWriter() {
    const TDocWriter Test = FilesHooks().RtfWriter;
    return Test ? Test : RtfWriterEntry;
}

// An encrypted document is the RTF text enciphered behind a clear header and closed by a
// check value (the RTF writer may call the header and check value itself: a second call of
// either does nothing).
uint8_t WriteEncryptedDocument(TSaveState& State) {
    const TDocWriter Rtf = RtfWriter();
    if (!Rtf || !WriteEncryptedHeader(State)) return 2;
    const uint8_t Result = Rtf(State);
    if (Result != 0) return Result;
    WriteEncryptedCheckValue(State);
    return 0;
}

std::string SaveErrorText(std::string Text, const std::string& Name) {
    const size_t P = Text.find("%s");
    if (P != std::string::npos) Text.replace(P, 2, Name);
    return Text;
}

// Writes the document through a safe save of FileName (platform/base/SafeSave.h), so that a
// failed save (a full disk, a short write, a cancelled retry) leaves the old file as it was.
uint8_t WriteFileSafely(TSaveState& State, TDocWriter Writer) {
    platform::TSafeFile File;
    const auto Fail = [&](int Error) {
        State.LastError = Error;
        if (!State.Quiet)
            ShowMsgDlg(WriteErrorMessage(State.FileName, Error), mtError, ButtonSet(mbOK));
        return uint8_t(2);
    };
    if (const int E = File.Open(State.FileName)) return Fail(E);
    State.FileHandle = File.Handle();
    State.BufferFill = 0;
    State.BytesWritten = 0;
    // Whatever ends the writer, the temporary file is removed when File goes.
    uint8_t Result = 2;
    try {
        Result = Writer(State);
        if (Result == 0) State.FlushOutput();
    } catch (...) {
        Result = 2;
    }
    // An encrypted file is read back and checked before it may replace the old file: a file
    // that fails stays unused, the old file stays, and the document stays modified.
    if (Result == 0 && State.Cipher &&
        !VerifyEncryptedSave(State, File.Handle(), State.BytesWritten))
        Result = 2;
    State.FileHandle = -1;
    if (Result != 0) return Result;
    if (const int E = File.Commit()) return Fail(E);
    return 0;
}

// The document held its old file open (locked): it now holds the file just written.
void ReopenDocumentFile(TDoc& Doc, const std::string& FileName) {
    TDocFiles& Files = DocFiles(Doc);
    if (Files.FileHandle < 0 || Files.ReadFromCopy) return;
    Files.CloseFile();
    platform::TOpenFileResult R;
    Files.FileHandle = platform::OpenSharedFile(FileName, !Files.ReadOnly, R);
}

// The file lies in the clip library folder or one of its subfolders (without regard to case).
bool InClipLibrary(const std::string& FileName) {
    std::string Library = mv::Options.ClipLib.Folder;
    while (Library.size() > 1 && Library.back() == '/')
        Library.pop_back();
    if (Library.empty()) return false;
    const std::string Folder = std::filesystem::path(FileName).parent_path().string();
    if (Folder.size() < Library.size() ||
        !SameTextIgnoreCase(std::string_view(Folder).substr(0, Library.size()), Library))
        return false;
    return Folder.size() == Library.size() || Folder[Library.size()] == '/';
}

bool SameFileName(const std::string& A, const std::string& B) {
    if (A.empty() || B.empty()) return false;
    std::string CA, CB;
    ShellCanonicalPath(A, CA);
    ShellCanonicalPath(B, CB);
    return CA == CB;
}

// What a successful write to a file changes in the document. A selection written to a file of
// its own only joins the recent files. A copy changes nothing, except for the Didido Vori: it
// is always written as a copy (it keeps its name), yet written into its own file it counts as
// saved; written anywhere else it stays modified.
void SaveBookkeeping(TDoc& Doc, const TDocSavingOptions& Options) {
    TDocFiles& Files = DocFiles(Doc);
    TSaveHost& Host = SaveHost();
    const auto JoinRecentFiles = [&] {
        Host.AddToRecentFiles(Doc.FileName);
        Host.RefreshCommandStates();
        MainWindowRefresh().RequestUpdateUI();
    };
    if (Files.SavingSelection) {
        JoinRecentFiles();
        return;
    }
    const bool Vori = OpenDocList().IsDididoVoriDoc(Doc);
    if ((Options.Flags & dsfCopy) && !(Vori && !Files.MakingSafeCopy && !Files.MakingBackup))
        return;
    const bool VoriOwnFile = Vori && SameFileName(Doc.FileName, Host.DididoVoriFileName());
    if (!InClipLibrary(Doc.FileName)) {
        if (!Vori) {
            Doc.ClearFlag(dfNewDocument);
            Files.RestoredSafeCopy = false;
            Doc.FormatCode = Options.Format;
            // The fields that show the document's file and last save (in headers and
            // footers: its name, save date, last editor) take the new values; the window
            // shows its pages again, which updates them.
            Doc.SetFlag(dfHeaderFooterFieldsDue);
            if (Doc.Window()) PagePainting().RepaintView(Doc);
            JoinRecentFiles();
        } else if (!VoriOwnFile) {
            JoinRecentFiles();
        }
    }
    if (Vori && !VoriOwnFile) return;
    Doc.SetModified(false);
    if (!mv::Options.Edit.UndoAfterSave) Doc.ClearUndoHistory();
    Doc.SavedUndoIndex = Doc.UndoIndex;
}

} // namespace

TDocWriter DocWriterFor(int32_t Format, uint8_t Flags) {
    if (TDocWriter Test = FilesHooks().DocWriter) return Test;
    if (Flags & dsfHtml) return FilesHooks().HtmlWriter;
    switch (Format) {
    case dfmtRtf:
    case dfmtOdt:
    case dfmtWrite:
        return RtfWriter();
    case dfmtEncrypted:
        return RtfWriter() ? &WriteEncryptedDocument : nullptr;
    case dfmtWord97:
        return FilesHooks().Word97Writer;
    case dfmtDocx:
        return FilesHooks().DocxWriter;
    default:
        return Format >= dfmtText ? PlainTextWriterEntry : nullptr;
    }
}

uint8_t SaveDocToFile(TDoc& Doc, const TDocSavingOptions& Options) {
    TSaveState State(Doc, Options);
    DocFiles(Doc).LastSaveError = 0;
    // The user chose the Unicode form of plain text for this document.
    if (!Options.ToMemory && Options.Format >= dfmtText && DocFiles(Doc).TextAsUnicode)
        State.Options.Flags |= dsfUtf16;
    TFlagScope Saving(Doc, dfNoSafeCopy);
    const TDocWriter Writer = DocWriterFor(Options.Format, Options.Flags);
    if (!Writer) {
        ShowErrorMsg(SaveErrorText("Documents in format \"%s\" cannot be written by this version.",
                                   Options.Flags & dsfHtml ? std::string("HTML")
                                                           : DocFormatName(Options.Format)));
        return 2;
    }
    Doc.LastSavedBy = platform::AnsiToWideAcp(mv::Options.General.UsrName);
    if (Options.ToMemory) {
        if (!Options.Target) return 2;
        return Writer(State);
    }
    const bool Copy = (Options.Flags & dsfCopy) != 0;
    const TDateTime OldChanged = Doc.Changed;
    if (!Copy) Doc.Changed = NowDateTime();
    TMemory& Out = SaveOutputBuffer();
    if (Out.Size < SaveOutputBufferSize) Out.SetSize(SaveOutputBufferSize);
    // A link is saved through: the file it points to is written, the link stays.
    State.FileName = platform::SaveTargetOf(Doc.FileName);
    State.Quiet = DocFiles(Doc).MakingSafeCopy;
    uint8_t Result = 2;
    {
        TSaveProgressScope Progress(State);
        Result = WriteFileSafely(State, Writer);
    }
    DocFiles(Doc).LastSaveError = State.LastError;
    if (Result != 0) {
        Doc.Changed = OldChanged; // the document stays modified and unsaved
        return Result;
    }
    if (!Copy) {
        ReopenDocumentFile(Doc, State.FileName);
        DocFiles(Doc).RememberFileIdentity(State.FileName);
    }
    if (!(Options.Flags & dsfHtml)) SaveBookkeeping(Doc, Options);
    return 0;
}

uint8_t TDocFiles::SaveToFile(const TDocSavingOptions& Options) {
    return SaveDocToFile(Doc, Options);
}

} // namespace mv
