// The file subsystem's companion of a document: what it keeps per document about the file
// the document came from and how it is to be loaded. The document owns it in its files slot;
// DocFiles(Doc) reaches it and creates it on first use.
#pragma once

#include <cstdint>
#include <string>

#include "document/Companion.h"
#include "foundation/DocPos.h"
#include "foundation/SystemRoutines.h"

namespace mv {

class TDoc;
struct TDocSavingOptions;

class TDocFiles : public TDocCompanion {
public:
    explicit TDocFiles(TDoc& Doc) : Doc(Doc) {}
    // Closes the open file. A document opened from a private copy (state flag dfPrivateCopy)
    // closes and deletes the copy when it goes.
    ~TDocFiles() override;
    TDocFiles(const TDocFiles&) = delete;
    TDocFiles& operator=(const TDocFiles&) = delete;

    TDoc& Doc;

    // The private copy the document was opened from when another program held the file.
    std::string TempCopyFile;
    int TempCopyHandle = -1;

    // ---- The open file --------------------------------------------------------------------
    // Kept open while the document is open (not when it was opened read-only, from a copy
    // or from a removable drive), so that the file stays the one the document was read from.
    int FileHandle = -1;
    int64_t LoadedSize = 0;    // the size of the file when last loaded (0: read from a copy)
    bool ReadOnly = false;     // opened read-only
    bool ReadFromCopy = false; // read from a temporary copy of a file another program held
    void CloseFile();

    // The file as the document last read or wrote it (device, inode, size, change time), so
    // that a save notices when another program changed or replaced it in between: the advisory
    // lock stops neither a rename nor another program's write.
    struct TFileIdentity {
        std::string Path; // the file written (links followed); empty: nothing known
        uint64_t Device = 0, Inode = 0;
        int64_t Size = 0, ChangeTimeNs = 0;
    };
    TFileIdentity DiskIdentity;
    // Takes the identity of FileName as it is now (forgets it when the file is missing).
    void RememberFileIdentity(const std::string& FileName);
    // The document's file is not the one it last read or wrote: another program changed,
    // replaced or removed it. False when nothing is known of the file.
    bool FileChangedOnDisk() const;

    // ---- Saving (files/SaveToFile.cpp) ----------------------------------------------------
    // Writes Options.Range in Options.Format into Options.Target or over the document's
    // file (a new file replaces the old one only when it is complete): 0 success, 2 failure.
    // A real save (no Copy flag), and the Didido Vori written into its own file, mark the
    // document not modified; a failure leaves it so.
    uint8_t SaveToFile(const TDocSavingOptions& Options);
    // The system's error number of the last file save that failed in writing (0: none).
    int LastSaveError = 0;

    // ---- How the document is loaded (set by the caller before TDoc's load) ----------------
    bool CompleteLastPar = false;     // end with a paragraph mark (windows, templates)
    bool NoQuestions = false;         // previews and conversions ask nothing
    bool RefuseSilently = false;      // a format mismatch refuses without asking
    bool NoPlainTextQuestion = false; // non-text bytes do not ask before plain text
    bool NoLayout = false;            // previews: no zoom and no caret placement
    // A preview of the document's properties alone: the text and Write readers read no text.
    bool NoText = false;
    bool NoProgress = false;       // no progress display
    bool RestoredSafeCopy = false; // the document is restored from a safe copy
    // Loaded for insertion into another document: a file another program holds is copied
    // without asking, and bookmarks whose names BookmarkCheckDoc already has are dropped.
    bool InsertingFile = false;
    TDoc* BookmarkCheckDoc = nullptr;

    // ---- Safe copies ---------------------------------------------------------------------
    std::string SafeCopyName;
    int SafeCopyHandle = -1;
    bool SafeCopyExists = false;
    bool SafeCopyEncrypted = false;
    // The format of the document a restored safe copy stands for (set by its reader).
    int32_t SafeCopyOrigFormat = int32_t(0x80000000u);

    // ---- Encryption ------------------------------------------------------------------------
    // The password of an encrypted document, scrambled (empty: none); kept for later saves.
    std::string EncPassword;

    // ---- Save commands (files/SaveCommands.cpp) ---------------------------------------------
    // Results of the save commands: 0 saved, 1 not saved (cancelled, nothing to do), 2 failed.
    // Save: the document over its own file (Save As where it may not or cannot be).
    uint8_t Save();
    // Mode 0 writes to FileName in the document's format; Mode 1 shows the save dialog with
    // FileName suggested (Folder, when given, replaces its folder).
    uint8_t SaveAs(const std::string& FileName, uint8_t Mode, const std::string& Folder = {});
    // A copy in a chosen file and format; the document keeps its file, format and state.
    uint8_t SaveCopyAs();
    // A copy in the templates folder (or one of its subfolders).
    uint8_t SaveAsTemplate();
    // Writes the document into FileName without making it the document's file; Flags 1
    // writes an HTML page.
    uint8_t WriteToFile(const std::string& FileName, uint8_t Flags);
    // The Document Properties dialog before a save; false only when the user cancelled it.
    bool OfferDocProperties(bool Force);
    // Restores a minimised window, then ShowAsActiveWindow.
    void ActivateWindow();
    void ShowAsActiveWindow();
    // True when the document must not be saved in Format: this version cannot write the
    // format (told to the user). Range null: the whole document.
    bool CheckSaveFormat(const TDocRange* Range, int32_t Format);

    bool FormatLossConfirmed = false;  // the user accepted losses of the current format
    bool TextAsUnicode = false;        // plain text is written as UTF-16 (the user chose it)
    bool FormatChangeRunning = false;  // Save As runs because the format was refused
    bool WritingCopy = false;          // WriteToFile runs
    bool DocPropertiesPending = false; // the Document Properties dialog is still due
    bool SavingDididoVori = false;     // the Didido Vori is written to its own file
    // A safe copy is being written (the RTF writer then writes the origin destinations with
    // the document name of the save options), and the guard against a second entry.
    bool MakingSafeCopy = false;
    bool SafeCopyRunning = false;

    // Safe copies (files/SafeCopies.cpp). Writes or rewrites the safe copy when one is due (the
    // shell's safe-copy timer calls it for every open document).
    void SaveSafeCopy();
    // The end of the session: a modified document (not the Didido Vori) writes a safe copy
    // now, even with safe copies switched off, and lets it go, so that it outlives the
    // document and this run and the next start offers it. True when one was left.
    bool KeepSafeCopyForNextStart();
    bool ForcingSafeCopy = false; // KeepSafeCopyForNextStart runs
    // Closes and wipes the safe copy (after a save, and when the document goes).
    void EndSafeCopy();

    // ---- Backups (files/Backups.cpp) --------------------------------------------------------
    // When the last backup was made (0: never); with TDoc::BackupUndoIndex, the operation
    // counter at that backup, it lets the periodic backup skip documents that did not change.
    TDateTime LastBackupTime = 0;
    // A backup copy of the document's text is being written (the progress names it so).
    bool MakingBackup = false;

    // ---- Selections, pictures and clips (files/SaveSelection.cpp) -----------------------------
    // A selection is being written to a file of its own (the writers leave out the header and
    // footer areas of a selection made while they are edited).
    bool SavingSelection = false;

    // The caret position a windowless document keeps for later.
    TDocPos KeptCaret;
};

TDocFiles& DocFiles(TDoc& Doc);

} // namespace mv
