// The program's file associations at the user's level: its document, spellchecker and
// sound-scheme types registered with the desktop (a desktop entry and MIME types), extensions
// taken over as the user's default application with the previous default remembered and
// given back on removal, spellcheckers registered by the "iscs" start, and the "assoc" and
// "ui" one-shot starts. The desktop is reached through a role (TDesktopAssociations) that the
// start-up root installs; tests install a fake.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mv {

// One row of the program's file types.
struct TFileTypeRow {
    const char* Ext;      // with its dot
    const char* ProgID;   // the program's name for the type
    const char* TypeName; // shown by the desktop
    int32_t Icon;
    bool Commands; // opened and printed by the program
    const char* Mime;
};
extern const std::array<TFileTypeRow, 5> FileTypeRows;

// The desktop entry that names the program as an application.
constexpr const char* DesktopEntryId = "mervolin.desktop";

// What the routines need of the desktop.
class TDesktopAssociations {
public:
    virtual ~TDesktopAssociations() = default;
    // Writes the program's desktop entry (starting ProgramPath) and the definitions of the
    // program's own MIME types.
    virtual void RegisterTypes(const std::string& ProgramPath) = 0;
    // Defines a MIME type of the program's for an extension no known type covers.
    virtual void DefineExtensionType(const std::string& Mime, const std::string& Ext) = 0;
    // The user's default application (desktop entry id) for a MIME type ("" when none).
    virtual std::string DefaultApp(const std::string& Mime) = 0;
    // Makes DesktopId the user's default for Mime; "" takes the user's choice away.
    virtual void SetDefaultApp(const std::string& Mime, const std::string& DesktopId) = 0;
    // Removes the desktop entry and the MIME definitions the program wrote.
    virtual void RemoveProgramFiles() = 0;
};

// The installed role (the XDG one until the start-up root or a test installs another).
TDesktopAssociations& DesktopAssociations();
void SetDesktopAssociations(TDesktopAssociations* Role);
// The role over the user's XDG folders (desktop entries, MIME packages, mimeapps.list).
TDesktopAssociations& XdgDesktopAssociations();

// The MIME type of an extension (lower case, with its dot): the table's, a known document
// type's, or the program's own "application/x-mervolin-ext-<ext>".
std::string MimeTypeOfExtension(const std::string& Ext);
// The Exec line of the desktop entry: the program's path quoted by the desktop entry rules.
std::string DesktopExecLine(const std::string& ProgramPath);
// The user's settings key of the program (the registry's root for these routines).
constexpr const char* ProgramSettingsKey = "\\Software\\Corvanta, Inc.\\Mervolin.1_x";

void RegisterProgIDs();
// Lower case with a leading dot ("RTF" and ".rtf" give ".rtf").
std::string NormalExtension(const std::string& Ext);
void AssociateFileType(const std::string& Extension, bool Remember);
void UnassociateExtension(const std::string& Extension);
void UnassociateAll();
// The extensions of "FileAssoc" that still open with the program, without dots.
std::vector<std::string> AssociatedExtensions();
// "assoc": the extensions of Value separated by "_", or the whole table.
void AssociateMode(const std::string& Value);
// "iscs": "Systems" := old value + ";" + the canonical path.
void InstallSpellchecker(const std::string& Path);
// "ui": asks, gives every association back, removes the program's desktop files and its
// user settings; nothing while another instance runs. True when it uninstalled.
bool Uninstall();

} // namespace mv
