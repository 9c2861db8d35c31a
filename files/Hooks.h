// The file library's open hooks: what document loading needs of the application shell (the
// open-document list's settings for the load under way, the default templates, the status
// bar). The start-up root installs one set with SetFilesHooks; an empty member falls back to
// a harmless default, so that loading works windowless (conversions, tests).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mv {

// The shell's side of a document load. Every method has a harmless default.
class TLoadHost {
public:
    virtual ~TLoadHost() = default;
    // The Open dialog's read-only box is checked for the load under way.
    virtual bool OpenReadOnly() { return false; }
    // The open-document list opens without asking whether to copy a file that another
    // program holds (the copy is made without asking).
    virtual bool SuppressCopyQuestion() { return false; }
    // A clip is being inserted (its last paragraph mark is dropped unless KeepClipMark).
    virtual bool ClipInsertion() { return false; }
    virtual bool KeepClipMark() { return false; }
    // The default template of a format (plain text and Write files take its styles, first
    // section format and zoom); empty: none.
    virtual std::string DefaultTemplateFile(int32_t /*Format*/) { return {}; }
    // A file name shortened for the status bar.
    virtual std::string ShortenFileName(const std::string& Name) { return Name; }
    // The password dialog for an encrypted document being opened: the password as 8-bit text
    // in the code page (the key is derived from those bytes). False: no password (Cancel).
    // Default: the files hooks' OpeningPasswordDialog, no password without one.
    virtual bool QueryOpenPassword(const std::string& FileName, std::string& Password);
};

// The shell's side of saving: file dialogs, the open-document list, captions, the recent-files
// list and the refreshes that follow a save. Every method has a harmless default (windowless
// saves and tests: no dialog, so a command that needs one is cancelled).
class TSaveHost {
public:
    virtual ~TSaveHost() = default;

    // ---- Save commands and safe copies ------------------------------------------------------

    // ---- Passwords ------------------------------------------------------------------------------
    // Asks for the password of a document about to be saved encrypted (8-bit text); false on
    // Cancel. Default: the files hooks' SavingPasswordDialog, false without one.
    virtual bool QueryPasswordForSaving(std::string& Password);

    // ---- Backups --------------------------------------------------------------------------------
    // The backup folder is over its size limit and the user chose to review the backup options:
    // the command that opens them runs.
    virtual void OpenBackupOptions() {}

    // ---- Selections, pictures and clips -------------------------------------------------------
};

struct TFilesHooks {
    TLoadHost* Load = nullptr; // installed by the shell; null: the defaults above
    TSaveHost* Save = nullptr; // installed by the shell; null: the defaults above
    // The password dialogs of encrypted documents (files/ui), installed by the start-up root:
    // true with the typed password on OK. Empty: no dialog, so no password (as Cancel).
    std::function<bool(std::string& Password)> OpeningPasswordDialog = nullptr;
    std::function<bool(std::string& Password)> SavingPasswordDialog = nullptr;

    template <class TVisit> void ForEach(TVisit&& Visit) const {
        Visit("Load", Load);
        Visit("Save", Save);
        Visit("OpeningPasswordDialog", OpeningPasswordDialog);
        Visit("SavingPasswordDialog", SavingPasswordDialog);
    }
};

const TFilesHooks& FilesHooks();
// Replaces the whole set; tests keep the previous set and put it back.
void SetFilesHooks(const TFilesHooks& Hooks);
// The installed load host, or one with the defaults.
TLoadHost& LoadHost();
// The installed save host, or one with the defaults.
TSaveHost& SaveHost();

} // namespace mv
