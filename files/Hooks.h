// The file library's services object: everything it asks of the libraries above it, grouped by
// job (the shell's side of loading and saving, passwords included; the picture codecs) and the
// seams through which tests stand in for its readers, writers and file writes. The start-up
// root installs one set with SetFilesHooks; an empty member falls back to a harmless default
// or to the built-in code, so that loading and saving work windowless (conversions, tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mv {

namespace platform {
class TBitmap;
}
class TDoc;
class TDocObject;
struct TDocLoadState;
class TSaveState;
class TMemory;
enum class TPictureConversion : uint8_t;

// A reader of one format (files/DocReaders.h): true when the document was read.
using TDocReader = bool (*)(TDocLoadState& State);
// A writer of one format (files/SaveToFile.h): 0 success, 2 failure (other codes pass through).
using TDocWriter = uint8_t (*)(TSaveState& State);
// The call that writes a block to a file: the bytes written, or -1 with errno set.
using TOutputWriteFunc = std::function<long(int Fd, const void* Data, size_t Count)>;
// A conversion of a picture's image into another form (files/PictureConversion.h): the bytes
// made in Out and their count, 0 when it yields nothing.
using TPictureConverter = std::function<int32_t(TDocObject&, TPictureConversion, TMemory&)>;

// The shell's side of a document load. Every method has a harmless default.
class TLoadHost {
public:
    virtual ~TLoadHost() = default;
    // The Open dialog's read-only box is checked for the load under way.
    virtual bool OpenReadOnly() { return false; }
    // The open-document list opens without asking whether to copy a file that another
    // program holds (the copy is made without asking).
    virtual bool SuppressCopyQuestion() { return false; }
    // A clip is being inserted (its last paragraph mark is dropped).
    virtual bool ClipInsertion() { return false; }
    // While a clip is inserted: its fonts stay (clips of the symbols folder), and its
    // formatting goes in without blending into the insertion point's (Ctrl held).
    virtual bool KeepClipFonts() { return false; }
    virtual bool ClipUnblended() { return false; }
    // The default template of a format (plain text and Write files take its styles, first
    // section format and zoom); empty: none.
    virtual std::string DefaultTemplateFile(int32_t /*Format*/) { return {}; }
    // A file name shortened for the status bar.
    virtual std::string ShortenFileName(const std::string& Name) { return Name; }
    // The password of an encrypted document being opened (the one way a load asks for it):
    // the password as 8-bit text in the code page (the key is derived from those bytes).
    // False: no password (Cancel); the default, without a dialog, gives none.
    virtual bool QueryOpenPassword(const std::string& /*FileName*/, std::string& /*Password*/) {
        return false;
    }
    // The scrambled password the program holds for exactly this file (the document of an open
    // Save As dialog, a previewed file), tried before any question; empty for none.
    virtual std::string RememberedPassword(const std::string& /*FileName*/) { return {}; }
    // The source address of the clipboard data being pasted (relative links of linked
    // pictures and hyperlinks resolve against it); empty for ordinary loads.
    virtual std::string ClipboardBaseAddress() { return {}; }
};

// The shell's side of saving: file dialogs, the open-document list, captions, the recent-files
// list and the refreshes that follow a save. Every method has a harmless default (windowless
// saves and tests: no dialog, so a command that needs one is cancelled).
class TSaveHost {
public:
    virtual ~TSaveHost() = default;

    // ---- Save commands and safe copies ------------------------------------------------------

    // The save dialog (the main window's one file dialog for saving documents). In: the title,
    // the folder it opens in, the suggested name and the format whose filter is selected; out:
    // the chosen full path and the format of the chosen filter. False: cancelled (the default:
    // without a dialog every command that needs one is cancelled).
    // Save Selection As and Add To Clip Library run the same dialog.
    struct TSaveDialog {
        std::string Title;
        std::string Folder;           // with or without a trailing "/"
        std::string FileName;         // the name in the name box (no folder)
        int32_t Format = 0;           // format code of the selected filter (only writable formats)
        bool TemplatePreview = false; // the preview follows "TemplateDlgPreview"
        // Add To Clip Library: the dialog's own file name and title are put back afterwards.
        bool ForClip = false;
    };
    virtual bool SaveDialog(TSaveDialog& /*Dialog*/) { return false; }
    // The open-document list keeps the name and scrambled password of the document whose Save
    // As dialog is open, so that a preview of that file opens without asking; an empty name
    // forgets them.
    virtual void RememberSavingDoc(const std::string& /*FileName*/,
                                   const std::string& /*ScrambledPassword*/) {}
    virtual void UpdateDocCaptions() {}
    virtual void AddToRecentFiles(const std::string& /*FileName*/) {}
    // The command states are marked for a refresh.
    virtual void RefreshCommandStates() {}
    // A document was saved under a new name: its window icon, the main window's frame and
    // its button on the document bar (caption, target, hint) follow.
    virtual void DocumentRenamed(TDoc& /*Doc*/) {}
    // The writing statistics take the document's editing time so far (default: the
    // document's own StoreEditingTime, which hands it to the open-document list).
    virtual void StoreEditingTime(TDoc& Doc);
    // The Didido Vori's own file; empty: none.
    virtual std::string DididoVoriFileName() { return {}; }
    // The folder of document templates, with a trailing "/".
    virtual std::string TemplatesFolder();
    // The next sound may start without cutting the one just started short.
    virtual void LetSoundFinish() {}
    // Windows of documents (ActivateWindow, ShowAsActiveWindow).
    virtual bool IsActiveDoc(const TDoc& /*Doc*/) { return true; }
    virtual bool IsWindowMinimized(const TDoc& /*Doc*/) { return false; }
    virtual void RestoreWindow(TDoc& /*Doc*/) {}
    virtual bool ActiveWindowMaximized() { return false; }
    // Maximises the window with window updates locked.
    virtual void MaximizeWindow(TDoc& /*Doc*/) {}
    // The document bar brings the active document's button into view at its next refresh.
    virtual void ShowActiveDocButton() {}

    // ---- Passwords ------------------------------------------------------------------------------
    // Asks for the password of a document about to be saved encrypted (8-bit text); false on
    // Cancel. The default, without a dialog, gives none.
    virtual bool QueryPasswordForSaving(std::string& /*Password*/) { return false; }

    // ---- Backups --------------------------------------------------------------------------------
    // The backup folder is over its size limit and the user chose to review the backup options:
    // the command that opens them runs.
    virtual void OpenBackupOptions() {}

    // ---- Selections, pictures and clips -------------------------------------------------------
    // The picture save dialog (the main window's "Save Picture As" dialog). In: the title, the
    // folder it opens in, the suggested name and the picture type (0-6, the order of its
    // filters) whose filter is selected; out: the chosen full path and the type of the chosen
    // filter. False: cancelled (the default: no dialog, cancelled).
    struct TPictureDialog {
        std::string Title; // "Save Picture As", "Add To Clip Library"
        std::string Folder;
        std::string FileName;
        int32_t Type = 0;
        // Add To Clip Library: the dialog's own file name and title are put back afterwards.
        bool ForClip = false;
    };
    virtual bool PictureSaveDialog(TPictureDialog& /*Dialog*/) { return false; }
    // The file last chosen in the save dialog (Picture false) or in the picture dialog; its
    // folder starts the next Save Selection As or Save Picture As.
    virtual std::string LastDialogFile(bool /*Picture*/) { return {}; }
    // Files of the clip library folder were added: its panel refreshes.
    virtual void ClipLibraryChanged() {}
};

struct TFilesHooks {
    // ---- The shell's side of loading and saving (dialogs, passwords, the document list) ----
    TLoadHost* Load = nullptr; // installed by the shell; null: the defaults above
    TSaveHost* Save = nullptr; // installed by the shell; null: the defaults above

    // ---- Pictures, installed by the picture codecs ----------------------------------------
    // Converts a picture into picture file type Type (0 bitmap, 1 enhanced metafile, 2 Windows
    // metafile, 3 JPEG, 4 GIF, 5 PNG, 6 TIFF): true when it handles the type, with the file's
    // bytes in Data (empty when the conversion yielded nothing). Empty: only pictures that
    // already hold data of the type are saved.
    std::function<bool(TDocObject& Picture, int32_t Type, std::vector<uint8_t>& Data)>
        PictureConverter = nullptr;
    // Stores a bitmap of at most 256 colours as a palette bitmap of the smallest depth (an
    // inserted picture file keeps that form). Empty: the bitmap stays as it is.
    std::function<void(platform::TBitmap& Bitmap)> ReduceColorDepth = nullptr;

    // ---- Format readers and writers, installed by the start-up root from formats/ -------
    // Null: the format has no reader or writer in this run, which a load or save reports.
    TDocReader Word97Reader = nullptr;
    TDocReader DocxReader = nullptr;
    TDocReader OdtReader = nullptr;
    TDocWriter Word97Writer = nullptr;
    TDocWriter DocxWriter = nullptr;
    TDocWriter HtmlWriter = nullptr;

    // ---- Test seams: stand-ins for the library's own code; empty: the built-in code -------
    // Every format reads through this reader (in place of the reader table).
    TDocReader DocReader = nullptr;
    // Every format writes through this writer (in place of the writer table).
    TDocWriter DocWriter = nullptr;
    // In the RTF writer's place (formats 0, 3 and 5, and the text of an encrypted document).
    TDocWriter RtfWriter = nullptr;
    // Writes a block to a file in place of the system's write (failed or short writes).
    TOutputWriteFunc OutputWrite = nullptr;
    // Converts picture images in place of the built-in conversions (ConvertPicture).
    TPictureConverter PictureConversion = nullptr;

    template <class TVisit> void ForEach(TVisit&& Visit) const {
        Visit("Load", Load);
        Visit("Save", Save);

        Visit("PictureConverter", PictureConverter);
        Visit("ReduceColorDepth", ReduceColorDepth);

        Visit("Word97Reader", Word97Reader);
        Visit("DocxReader", DocxReader);
        Visit("OdtReader", OdtReader);
        Visit("Word97Writer", Word97Writer);
        Visit("DocxWriter", DocxWriter);
        Visit("HtmlWriter", HtmlWriter);

        Visit("DocReader", DocReader);
        Visit("DocWriter", DocWriter);
        Visit("RtfWriter", RtfWriter);
        Visit("OutputWrite", OutputWrite);
        Visit("PictureConversion", PictureConversion);
    }
};

const TFilesHooks& FilesHooks();
// Replaces the whole set; tests keep the previous set and put it back (TFilesHooksScope).
void SetFilesHooks(const TFilesHooks& Hooks);

// Installs a set for as long as it lives and puts the set it found back.
class TFilesHooksScope {
public:
    explicit TFilesHooksScope(const TFilesHooks& Hooks) : FPrevious(FilesHooks()) {
        SetFilesHooks(Hooks);
    }
    ~TFilesHooksScope() { SetFilesHooks(FPrevious); }
    TFilesHooksScope(const TFilesHooksScope&) = delete;
    TFilesHooksScope& operator=(const TFilesHooksScope&) = delete;

private:
    TFilesHooks FPrevious;
};

// The installed load host, or one with the defaults.
TLoadHost& LoadHost();
// The installed save host, or one with the defaults.
TSaveHost& SaveHost();

} // namespace mv
