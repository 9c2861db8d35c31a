/*
 * Makes the program the default application for document extensions, gives earlier defaults back,
 * and removes the installed program. An extension is normalised, mapped to a MIME type and handed
 * to the current TDesktopAssociations role, while the registry under ProgramSettingsKey keeps what
 * is needed to undo that. Two records are involved: the "FileAssoc" list of remembered extensions,
 * and one key per extension with the default found before and the one set by the program.
 * Associating writes both and unassociating consumes them, so uninstalling must release the
 * extensions before it deletes the settings key.
 */
#include "shell/FileAssoc.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Settings.h"
#include "platform/base/Folders.h"
#include "platform/system/Registry.h"
#include "shell/Instance.h"

namespace mv {

// The order matters: AssociateMode with no named extensions takes all rows but remembers only
// indexes 0 to 2. A row inserted among the first three changes which extensions get into
// "FileAssoc".
const std::array<TFileTypeRow, 5> FileTypeRows = {{
    {".rtf", "Mervolin.Document", "Mervolin Document", 1, true, "text/rtf"},
    {".cod", "Mervolin.EncryptedDocument", "Mervolin Encrypted Document", 2, true,
     "application/x-mervolin-encrypted"},
    {".mvdp", "Mervolin.DocumentProject", "Mervolin Document Project", 1, true,
     "application/x-mervolin-project"},
    {".kvq", "Mervolin.SpellcheckSystem", "Mervolin Spellchecker", 3, false,
     "application/x-mervolin-spellchecker"},
    {".wzb", "Mervolin.SoundScheme", "Mervolin Sound Scheme", 4, false,
     "application/x-mervolin-sound-scheme"},
}};

namespace {

// Not owned: whoever sets it keeps the object alive until another role or nullptr is set. With
// nullptr the XDG implementation is used.
TDesktopAssociations* g_associations = nullptr;

// Document types the desktop knows already.
struct TKnownMime {
    const char* Ext;
    const char* Mime;
};
constexpr TKnownMime KnownMimes[] = {
    {".doc", "application/msword"},
    {".dot", "application/msword-template"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".odt", "application/vnd.oasis.opendocument.text"},
    {".txt", "text/plain"},
    {".wri", "application/x-mswrite"},
    {".htm", "text/html"},
    {".html", "text/html"},
};

// Value under FileTypeKey holding the default application found before the program took the type;
// its presence also tells UnassociateExtension that there is something to give back.
constexpr const char* SaveValue = "Mervolin_Save";

// The install log: one entry a line, written by the installation into the program's data
// folder. Uninstalling takes the entries back from the last to the first.
constexpr const char* InstallLogName = "Install.log";
// Both prefixes end in a blank, and the rest of the line is taken as the path unchanged: "Made
// Dir: /opt/m" gives "/opt/m".
constexpr std::string_view FileCopyEntry = "File Copy: ";
constexpr std::string_view MadeDirEntry = "Made Dir: ";

// Appends the log's lines to Lines, without the carriage return that a CR LF ending leaves behind
// in binary mode. Reaching the end of the file is success; false means that the log could not be
// opened or that reading broke off.
bool ReadInstallLog(const std::filesystem::path& Log, std::vector<std::string>& Lines) {
    std::ifstream In(Log, std::ios::binary);
    if (!In) return false;
    std::string Line;
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        Lines.push_back(std::move(Line));
    }
    return !In.bad();
}

// The plain comparison comes first; equivalent then also recognises the same file under another
// path, such as a link. Through Ec a missing file yields false instead of an exception.
bool IsRunningProgram(const std::string& Path) {
    std::error_code Ec;
    return Path == ProgramFileName || std::filesystem::equivalent(Path, ProgramFileName, Ec);
}

// Removes what the log names, last entry first: files wiped, folders removed once empty (so
// inner folders go before the folders holding them); other lines are ignored.
void RemoveInstalledEntries(const std::vector<std::string>& Lines) {
    // Takes the errors of the filesystem calls below and is not examined, so an entry that is
    // already gone does not stop the remaining ones.
    std::error_code Ec;
    for (auto It = Lines.rbegin(); It != Lines.rend(); ++It) {
        const std::string_view Line = *It;
        if (Line.substr(0, FileCopyEntry.size()) == FileCopyEntry) {
            const std::string Path(Line.substr(FileCopyEntry.size()));
            // The system keeps a running program's image until the process ends, so its own
            // file is unlinked now (writing over it is refused while it runs).
            if (IsRunningProgram(Path))
                std::filesystem::remove(Path, Ec);
            else
                WipeFile(Path);
        } else if (Line.substr(0, MadeDirEntry.size()) == MadeDirEntry) {
            const std::filesystem::path Folder(Line.substr(MadeDirEntry.size()));
            // A folder that still holds something, for instance files the user put there, is left
            // in place.
            if (std::filesystem::is_directory(Folder, Ec) && std::filesystem::is_empty(Folder, Ec))
                std::filesystem::remove(Folder, Ec);
        }
    }
}
// Value beside SaveValue naming the entry the program set as default. UnassociateExtension
// compares it with the current default to see whether somebody has changed it since.
constexpr const char* LastValue = "Mervolin_Last";

std::string InternalKey() {
    return std::string(ProgramSettingsKey) + "\\Internal";
}
// Where the default an extension had before the program took it is kept.
std::string FileTypeKey(const std::string& Ext) {
    return std::string(ProgramSettingsKey) + "\\FileTypes\\" + Ext;
}

// Gives an empty string both when the key is missing and when the value is, so callers see an
// empty list in either case. On success Reg is left open on InternalKey.
std::string ReadFileAssoc(platform::TRegistry& Reg) {
    if (!Reg.OpenKey(InternalKey(), false)) return {};
    return Reg.ReadString("FileAssoc").value_or("");
}

const TFileTypeRow* RowOf(const std::string& Ext) {
    for (const TFileTypeRow& R : FileTypeRows)
        if (Ext == R.Ext) return &R;
    return nullptr;
}

std::vector<std::string> SplitBlanks(const std::string& Text) {
    std::vector<std::string> Parts;
    std::istringstream In(Text);
    for (std::string P; In >> P;)
        Parts.push_back(P);
    return Parts;
}

// The Remember part: "FileAssoc" holds each extension followed by a blank.
void RememberExtension(platform::TRegistry& Reg, const std::string& Ext) {
    std::string List = ReadFileAssoc(Reg);
    const std::vector<std::string> Parts = SplitBlanks(List);
    if (std::find(Parts.begin(), Parts.end(), Ext) != Parts.end()) return;
    List += Ext + " ";
    Reg.OpenKey(InternalKey(), true);
    Reg.WriteString("FileAssoc", List);
}

// Rebuilds the list with a blank after each extension, since RememberExtension appends straight to
// the end: ".rtf .doc " without ".rtf" becomes ".doc ". When nothing remains the value itself is
// deleted.
void ForgetExtension(platform::TRegistry& Reg, const std::string& Ext) {
    std::vector<std::string> Parts = SplitBlanks(ReadFileAssoc(Reg));
    Parts.erase(std::remove(Parts.begin(), Parts.end(), Ext), Parts.end());
    if (!Reg.OpenKey(InternalKey(), false)) return;
    if (Parts.empty()) {
        Reg.DeleteValue("FileAssoc");
        return;
    }
    std::string List;
    for (const std::string& P : Parts)
        List += P + " ";
    Reg.WriteString("FileAssoc", List);
}

void AssociateExtension(const std::string& Ext, bool Remember) {
    TDesktopAssociations& D = DesktopAssociations();
    platform::TRegistry Reg;
    if (Remember) RememberExtension(Reg, Ext);
    const std::string Mime = MimeTypeOfExtension(Ext);
    // Only a type that MimeTypeOfExtension made up itself has to be defined here; types from the
    // two tables do not carry this prefix.
    if (Mime.rfind("application/x-mervolin-ext-", 0) == 0) D.DefineExtensionType(Mime, Ext);
    Reg.OpenKey(FileTypeKey(Ext), true);
    // Written only if absent, and before SetDefaultApp below. Otherwise associating the same
    // extension twice would store the program itself as the earlier default, and the user's former
    // choice would be lost.
    if (!Reg.ValueExists(SaveValue)) Reg.WriteString(SaveValue, D.DefaultApp(Mime));
    Reg.WriteString(LastValue, DesktopEntryId);
    D.SetDefaultApp(Mime, DesktopEntryId);
}

} // namespace

TDesktopAssociations& DesktopAssociations() {
    return g_associations ? *g_associations : XdgDesktopAssociations();
}

void SetDesktopAssociations(TDesktopAssociations* Role) {
    g_associations = Role;
}

// Lower case with a leading dot: "RTF" and ".rtf" both give ".rtf". An empty string stays empty
// and "." stays ".", which is why AssociateFileType rejects results of one character or less.
std::string NormalExtension(const std::string& Extension) {
    std::string Ext = Extension;
    std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                   [](unsigned char C) { return char(std::tolower(C)); });
    if (!Ext.empty() && Ext[0] != '.') Ext.insert(Ext.begin(), '.');
    return Ext;
}

// The program's own rows come first, then the known types, and otherwise a name is built from the
// extension: ".a-b" gives "application/x-mervolin-ext-ab".
std::string MimeTypeOfExtension(const std::string& Extension) {
    const std::string Ext = NormalExtension(Extension);
    if (const TFileTypeRow* R = RowOf(Ext)) return R->Mime;
    for (const TKnownMime& K : KnownMimes)
        if (Ext == K.Ext) return K.Mime;
    // Only letters and digits reach a type name of the program's.
    std::string Name;
    for (char C : Ext.substr(Ext.empty() ? 0 : 1))
        if (std::isalnum(static_cast<unsigned char>(C))) Name += C;
    return "application/x-mervolin-ext-" + Name;
}

std::string DesktopExecLine(const std::string& ProgramPath) {
    // Inside a quoted argument '"', '`', '$' and '\' take a backslash; '%' is doubled; then the
    // value's own escapes double every backslash.
    std::string Quoted = "\"";
    // The two passes must keep this order, as the second also doubles the backslashes added by the
    // first. "/opt/a$b" becomes "/opt/a\$b" here and "/opt/a\\$b" after the second loop; a
    // backslash in the path ends up as four.
    for (char C : ProgramPath) {
        if (C == '"' || C == '`' || C == '$' || C == '\\') Quoted += '\\';
        if (C == '%') Quoted += '%';
        Quoted += C;
    }
    Quoted += "\"";
    std::string Line;
    for (char C : Quoted) {
        if (C == '\\') Line += '\\';
        Line += C;
    }
    return Line + " %F";
}

void RegisterProgIDs() {
    DesktopAssociations().RegisterTypes(ProgramFileName);
}

void AssociateFileType(const std::string& Extension, bool Remember) {
    const std::string Ext = NormalExtension(Extension);
    if (Ext.size() <= 1) return;
    AssociateExtension(Ext, Remember);
}

void UnassociateExtension(const std::string& Extension) {
    if (Extension.size() <= 1) return;
    const std::string Ext = NormalExtension(Extension);
    TDesktopAssociations& D = DesktopAssociations();
    platform::TRegistry Reg;
    // Without a saved value the desktop default is not touched, and only the remembered list is
    // cleaned up.
    if (Reg.OpenKey(FileTypeKey(Ext), false) && Reg.ValueExists(SaveValue)) {
        const std::string Saved = Reg.ReadString(SaveValue).value_or("");
        const std::string Last = Reg.ReadString(LastValue).value_or("");
        const std::string Mime = MimeTypeOfExtension(Ext);
        // Another program's choice made since then stays.
        if (D.DefaultApp(Mime) == Last) D.SetDefaultApp(Mime, Saved);
        // Dropping the key lets a later association record the default afresh, because SaveValue
        // is then absent again.
        Reg.DeleteKey(FileTypeKey(Ext));
    }
    ForgetExtension(Reg, Ext);
}

// The list is copied and its value deleted before the extensions are released, last one first.
// With ".htm" and then ".html" remembered, both text/html, ".html" hands back the program's own
// entry and ".htm" then restores the application that was there before.
void UnassociateAll() {
    std::vector<std::string> Parts;
    {
        platform::TRegistry Reg;
        Parts = SplitBlanks(ReadFileAssoc(Reg));
        if (Reg.OpenKey(InternalKey(), false)) Reg.DeleteValue("FileAssoc");
    }
    for (auto It = Parts.rbegin(); It != Parts.rend(); ++It)
        UnassociateExtension(*It);
    // AssociateMode takes these two without remembering them, so they are not in the list and must
    // be named here.
    UnassociateExtension(".kvq");
    UnassociateExtension(".wzb");
}

// Returns the remembered extensions whose type still has the program as default, without the dot
// and sorted. One that the user has since given to another application is left out, though it
// stays in "FileAssoc".
std::vector<std::string> AssociatedExtensions() {
    platform::TRegistry Reg;
    std::vector<std::string> Result;
    for (const std::string& Ext : SplitBlanks(ReadFileAssoc(Reg)))
        if (DesktopAssociations().DefaultApp(MimeTypeOfExtension(Ext)) == DesktopEntryId)
            Result.push_back(Ext.substr(Ext[0] == '.' ? 1 : 0));
    std::sort(Result.begin(), Result.end());
    return Result;
}

// Value holds extensions separated by "_": "rtf_doc" associates and remembers .rtf and .doc, then
// takes .kvq and .wzb unremembered. A value that is empty or only underscores names nothing and
// selects all rows of FileTypeRows.
void AssociateMode(const std::string& Value) {
    RegisterProgIDs();
    std::vector<std::string> Named;
    std::string Part;
    // The added "_" closes the last name, so no extra step is needed after the loop; doubled
    // underscores yield empty parts, which are skipped.
    for (char C : Value + "_") {
        if (C != '_') {
            Part += C;
            continue;
        }
        if (!Part.empty()) Named.push_back(Part);
        Part.clear();
    }
    if (!Named.empty()) {
        for (const std::string& Ext : Named)
            AssociateFileType(Ext, true);
        AssociateFileType(".kvq", false);
        AssociateFileType(".wzb", false);
        return;
    }
    for (size_t I = 0; I < FileTypeRows.size(); ++I)
        AssociateFileType(FileTypeRows[I].Ext, I <= 2);
}

void InstallSpellchecker(const std::string& Path) {
    std::string Canonical;
    ShellCanonicalPath(Path, Canonical);
    platform::TRegistry Reg;
    Reg.OpenKey(std::string(ProgramSettingsKey) + "\\Spellcheck", true);
    // Appends to the ";" separated list, so systems installed earlier are kept.
    Reg.WriteString("Systems", Reg.ReadString("Systems").value_or("") + ";" + Canonical);
}

// Returns false, with nothing removed yet, when an instance is running, the user declines or the
// log cannot be read.
bool Uninstall() {
    if (!FindInstanceWindow(isAny).empty()) {
        ShowInfoMsg("There are running instances of Mervolin Word Processor on your "
                    "computer.\rPlease close them first.");
        return false;
    }
    if (ShowMsgDlg("Are you sure that you want to completely remove Mervolin Word Processor "
                   "from your computer?",
                   mtConfirmation, mbYesNo) != mrYes)
        return false;
    const std::filesystem::path Log = platform::ProgramDataFolder() / InstallLogName;
    std::vector<std::string> Lines;
    if (!ReadInstallLog(Log, Lines)) {
        ShowErrorMsg(FillPattern("Cannot open install log file (\"%s\").\rUnable to uninstall.",
                                 {Log.string()}));
        return false;
    }
    RemoveInstalledEntries(Lines);
    WipeFile(Log.string());
    // Must come before ProgramSettingsKey is deleted, because the saved defaults it restores are
    // stored beneath that key.
    UnassociateAll();
    DesktopAssociations().RemoveProgramFiles();
    {
        platform::TRegistry Reg;
        Reg.DeleteKey(ProgramSettingsKey);
    }
    ShowInfoMsg(FillPattern("Uninstallation complete.\rYou might need to remove the \"%s\" "
                            "folder manually.",
                            {Log.parent_path().string()}));
    return true;
}

} // namespace mv
