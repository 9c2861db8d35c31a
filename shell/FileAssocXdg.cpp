// The desktop associations over the user's XDG folders: the desktop entry in
// $XDG_DATA_HOME/applications, the program's MIME types in $XDG_DATA_HOME/mime/packages, and
// the default applications in $XDG_CONFIG_HOME/mimeapps.list, set through xdg-mime.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/SafeSave.h"
#include "platform/system/Process.h"
#include "shell/FileAssoc.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// The variable counts only when its value starts with a slash, so an unset, empty or relative one
// gives Fallback under HOME. With HOME=/home/u and no XDG_CONFIG_HOME, ".config" gives
// /home/u/.config; without HOME the root stands in.
fs::path XdgHome(const char* Variable, const char* Fallback) {
    const char* V = std::getenv(Variable);
    if (V && *V == '/') return V;
    const char* Home = std::getenv("HOME");
    return fs::path(Home ? Home : "/") / Fallback;
}
fs::path DataHome() {
    return XdgHome("XDG_DATA_HOME", ".local/share");
}
fs::path ConfigHome() {
    return XdgHome("XDG_CONFIG_HOME", ".config");
}
fs::path MimeApps() {
    return ConfigHome() / "mimeapps.list";
}
fs::path PackagesFolder() {
    return DataHome() / "mime" / "packages";
}
constexpr const char* OwnPackage = "mervolin.xml";
constexpr const char* ExtensionPackagePrefix = "mervolin-ext-";

// A file that cannot be opened reads as empty text, so the first default set on a new profile
// starts from nothing.
std::string ReadText(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

void Write(const fs::path& P, const std::string& Text) {
    std::error_code Ec;
    fs::create_directories(P.parent_path(), Ec);
    platform::SaveFileSafely(P.string(), Text, 0644);
}

// A tool that is not in the PATH is passed over. The wait matters to SetDefaultApp, which reads
// mimeapps.list back as soon as xdg-mime has ended.
void RunQuietly(std::vector<std::string> Argv) {
    if (platform::FindProgramInPath(Argv[0]).empty()) return;
    platform::TProcessRequest R;
    R.Argv = std::move(Argv);
    R.Wait = true;
    platform::StartProcess(R);
}

void UpdateMimeDatabase() {
    RunQuietly({"update-mime-database", (DataHome() / "mime").string()});
}

// The strings go into the XML as they are, so they must hold no markup characters. Ext has its
// dot: ".abc" gives the pattern "*.abc".
std::string MimeTypeXml(const std::string& Mime, const std::string& Comment,
                        const std::string& Ext) {
    return "  <mime-type type=\"" + Mime + "\">\n    <comment>" + Comment +
           "</comment>\n    <glob pattern=\"*" + Ext + "\"/>\n  </mime-type>\n";
}
std::string Package(const std::string& Types) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mime-info "
           "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
           Types + "</mime-info>\n";
}

// The lines of mimeapps.list with Mime's entry in [Default Applications] set to Id (removed
// when Id is empty); other sections and entries stay as they are.
std::string WithDefault(const std::string& Text, const std::string& Mime, const std::string& Id) {
    std::istringstream In(Text);
    std::string Out, Line;
    bool InDefaults = false, Done = false;
    // An empty Id makes an empty Entry, so the steps below that add it write nothing and the old
    // line just drops out.
    const std::string Entry = Id.empty() ? std::string() : Mime + "=" + Id + ";\n";
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line[0] == '[') {
            // The section ends without a line for Mime, so the entry goes in before the next
            // section's header.
            if (InDefaults && !Done) Out += Entry, Done = true;
            InDefaults = Line == "[Default Applications]";
        } else if (InDefaults && Line.rfind(Mime + "=", 0) == 0) {
            // The first line for Mime is replaced in place and later duplicates are dropped. The
            // "=" in the prefix keeps "text/x" from matching "text/xml".
            if (!Done) Out += Entry, Done = true;
            continue;
        }
        Out += Line + "\n";
    }
    // Still not placed at the end of the text: either the defaults are the last section, or there
    // is no such section and its header is added first. Empty text with "text/rtf" and "a.desktop"
    // gives the header and "text/rtf=a.desktop;".
    if (!Done && !Id.empty()) {
        if (!InDefaults) Out += "[Default Applications]\n";
        Out += Entry;
    }
    return Out;
}

class TXdgAssociations : public TDesktopAssociations {
public:
    void RegisterTypes(const std::string& ProgramPath) override {
        std::string Types, MimeList;
        for (const TFileTypeRow& R : FileTypeRows) {
            MimeList += std::string(R.Mime) + ";";
            // Only types under the program's own prefix get a definition; the other rows are just
            // listed in the entry's MimeType line.
            if (std::string(R.Mime).rfind("application/x-mervolin-", 0) == 0)
                Types += MimeTypeXml(R.Mime, R.TypeName, R.Ext);
        }
        Write(PackagesFolder() / OwnPackage, Package(Types));
        Write(DataHome() / "applications" / DesktopEntryId,
              "[Desktop Entry]\nType=Application\nName=Mervolin\nGenericName=Word "
              "Processor\nExec=" +
                  DesktopExecLine(ProgramPath) +
                  "\nIcon=mervolin\nTerminal=false\nCategories=Office;WordProcessor;\nMimeType=" +
                  MimeList + "\n");
        UpdateMimeDatabase();
    }
    void DefineExtensionType(const std::string& Mime, const std::string& Ext) override {
        // "application/x-mervolin-ext-abc" gives "abc" and so the file mervolin-ext-abc.xml, whose
        // prefix RemoveProgramFiles looks for.
        const std::string Name = Mime.substr(Mime.rfind('-') + 1);
        Write(PackagesFolder() / (ExtensionPackagePrefix + Name + ".xml"),
              Package(MimeTypeXml(Mime, "Mervolin Document", Ext)));
        UpdateMimeDatabase();
    }
    std::string DefaultApp(const std::string& Mime) override {
        std::istringstream In(ReadText(MimeApps()));
        std::string Line;
        bool InDefaults = false;
        while (std::getline(In, Line)) {
            if (!Line.empty() && Line[0] == '[')
                InDefaults = Line == "[Default Applications]";
            else if (InDefaults && Line.rfind(Mime + "=", 0) == 0) {
                const std::string Ids = Line.substr(Mime.size() + 1);
                // The value may list several ids; the first is the default. Without a semicolon,
                // find gives npos and the whole value is taken.
                return Ids.substr(0, Ids.find(';'));
            }
        }
        return {};
    }
    void SetDefaultApp(const std::string& Mime, const std::string& Id) override {
        if (!Id.empty()) {
            RunQuietly({"xdg-mime", "default", Id, Mime});
            // Reading the list back is the test of success, not the tool's exit code.
            if (DefaultApp(Mime) == Id) return;
        }
        // No xdg-mime, or one that writes elsewhere (or nothing to name): the user's list
        // itself.
        Write(MimeApps(), WithDefault(ReadText(MimeApps()), Mime, Id));
    }
    void RemoveProgramFiles() override {
        std::error_code Ec;
        fs::remove(DataHome() / "applications" / DesktopEntryId, Ec);
        // This name lacks the extension prefix, so the loop below would not find it. Defaults in
        // mimeapps.list are left alone here; SetDefaultApp with an empty id takes those away.
        fs::remove(PackagesFolder() / OwnPackage, Ec);
        // Only the program's own definitions, by the prefix of their names.
        for (const auto& E : fs::directory_iterator(PackagesFolder(), Ec))
            if (E.path().filename().string().rfind(ExtensionPackagePrefix, 0) == 0 &&
                !E.is_symlink())
                fs::remove(E.path(), Ec);
        UpdateMimeDatabase();
    }
};

} // namespace

TDesktopAssociations& XdgDesktopAssociations() {
    static TXdgAssociations Role;
    return Role;
}

} // namespace mv
