// File associations at the user's level: the routines over a fake desktop (the previous
// default kept once and given back only while still the program's, "assoc", "iscs",
// uninstall), and the XDG desktop role on private XDG folders (desktop entry with its quoted
// Exec line, MIME packages, mimeapps.list, removal of only the program's own files).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "foundation/Settings.h"
#include "platform/system/Registry.h"
#include "shell/FileAssoc.h"
#include "tests/shell/FakeDesktop.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

class FileAssocTest : public ::testing::Test {
protected:
    static std::string Value(const std::string& Key, const std::string& Name) {
        platform::TRegistry Reg;
        if (!Reg.OpenKey(std::string(ProgramSettingsKey) + "\\" + Key, false)) return "<none>";
        return Reg.ReadString(Name).value_or("<none>");
    }
    static std::string Read(const fs::path& P) {
        std::ifstream In(P, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }
    // Declared above Dir and Desktop because both references bind into it and members are
    // initialised in declaration order.
    test::TUserFolders Folders;
    const std::filesystem::path& Dir = Folders.Dir.path();
    test::TFakeDesktop& Desktop = Folders.Desktop;
};

TEST_F(FileAssocTest, PreviousDefaultKeptOnceAndGivenBack) {
    Desktop.Defaults["text/rtf"] = "other-editor.desktop";
    // Both spellings name the same extension. At the second call the program is already the
    // default, so saving the current default again would overwrite "other-editor.desktop" and
    // nothing could be given back later. The list likewise holds ".rtf " a single time.
    AssociateFileType("RTF", true);
    AssociateFileType(".rtf", true);
    EXPECT_EQ(Desktop.Defaults["text/rtf"], DesktopEntryId);
    EXPECT_EQ(Value("FileTypes\\.rtf", "Mervolin_Save"), "other-editor.desktop");
    EXPECT_EQ(Value("Internal", "FileAssoc"), ".rtf ");
    EXPECT_EQ(AssociatedExtensions(), std::vector<std::string>{"rtf"});
    UnassociateExtension("rtf");
    EXPECT_EQ(Desktop.Defaults["text/rtf"], "other-editor.desktop");
    // With its last extension gone the list value is removed altogether, not left as an empty
    // string.
    EXPECT_EQ(Value("Internal", "FileAssoc"), "<none>");
    EXPECT_EQ(Value("FileTypes\\.rtf", "Mervolin_Save"), "<none>");

    // Another program took the type meanwhile: its choice stays, and the extension no longer
    // counts as associated although "FileAssoc" lists it.
    AssociateFileType("txt", true);
    // Written straight into the fake's map, as another program would do it, so the routines under
    // test learn of the change only by asking for the default.
    Desktop.Defaults["text/plain"] = "third.desktop";
    EXPECT_TRUE(AssociatedExtensions().empty());
    UnassociateExtension(".txt");
    EXPECT_EQ(Desktop.Defaults["text/plain"], "third.desktop");
    // An extension no known type covers gets a type of the program's.
    AssociateFileType("ini", true);
    EXPECT_EQ(Desktop.Defined["application/x-mervolin-ext-ini"], ".ini");
    // The slash is dropped from the made-up type: ".a/b" gives the suffix "ab".
    EXPECT_EQ(MimeTypeOfExtension(".a/b"), "application/x-mervolin-ext-ab");
}

TEST_F(FileAssocTest, AssocModeSpellcheckerAndUninstall) {
    AssociateMode("doc");
    EXPECT_EQ(Desktop.Registered, 1);
    EXPECT_EQ(Desktop.Defaults["application/msword"], DesktopEntryId);
    // The spellchecker and sound scheme types are taken along with any mode, but they do not show
    // in the "FileAssoc" list checked below.
    EXPECT_EQ(Desktop.Defaults["application/x-mervolin-spellchecker"], DesktopEntryId);
    EXPECT_EQ(Desktop.Defaults["application/x-mervolin-sound-scheme"], DesktopEntryId);
    EXPECT_EQ(Value("Internal", "FileAssoc"), ".doc ");
    // An empty argument stands for the standard set. The earlier .doc stays in front and .rtf,
    // .cod and .mvdp are appended, each followed by a space.
    AssociateMode("");
    EXPECT_EQ(Value("Internal", "FileAssoc"), ".doc .rtf .cod .mvdp ");

    InstallSpellchecker((Dir / "a.kvq").string());
    // In a list that was empty, the new entry still gets its leading semicolon.
    EXPECT_EQ(Value("Spellcheck", "Systems"), ";" + (Dir / "a.kvq").string());

    test::TMessageRecorder Messages;
    const auto OldPresenter = MsgDlgPresenter();
    test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
    Messages.Answer = mbNo;
    // Answering No must leave the associations alone, which the unchanged list shows.
    EXPECT_FALSE(Uninstall());
    EXPECT_EQ(Value("Internal", "FileAssoc"), ".doc .rtf .cod .mvdp ");
    Messages.Answer = mbYes;
    // The installed files come from the install log in the program's data folder; without
    // one nothing is removed.
    const fs::path Data = Dir / "share" / "mervolin";
    const char* OldValue = std::getenv("MERVOLIN_DATA_DIR");
    // Copied into a string because setenv may invalidate the pointer getenv returned. An empty
    // optional means the variable was not set, so it is unset at the end instead of being set to
    // "".
    const std::optional<std::string> OldData =
        OldValue ? std::optional<std::string>(OldValue) : std::nullopt;
    setenv("MERVOLIN_DATA_DIR", Data.c_str(), 1);
    fs::create_directories(Data / "help");
    // The question is answered Yes here, yet the missing log stops everything: the list is still
    // complete afterwards, so the log has to be opened before any association is undone.
    EXPECT_FALSE(Uninstall());
    ASSERT_EQ(Messages.Errors.size(), 1u);
    EXPECT_EQ(Messages.Errors[0], "Cannot open install log file (\"" +
                                      (Data / "Install.log").string() +
                                      "\").\rUnable to uninstall.");
    EXPECT_EQ(Value("Internal", "FileAssoc"), ".doc .rtf .cod .mvdp ");

    // Files go, then the folders made for them, inner ones first; a folder that still holds
    // something stays, and so does a file the log does not name.
    fs::create_directories(Dir / "bin");
    fs::create_directories(Dir / "kept");
    for (const fs::path& F : {Dir / "bin" / "mervolin", Data / "help" / "index.html",
                              Data / "hyph.dat", Dir / "kept" / "a.txt", Dir / "kept" / "mine.txt"})
        std::ofstream(F) << "x";
    // The first line ends in CR LF and the others in LF, so bin goes only if the carriage return
    // is not taken for part of its path. Data is listed before Data/help, though help must be
    // removed first. The "Unknown:" line names hyph.dat under a prefix that does not count, so
    // that file stays and keeps Data in place.
    std::ofstream(Data / "Install.log")
        << "Made Dir: " << (Dir / "bin").string() << "\r\n"
        << "Made Dir: " << Data.string() << "\n"
        << "Made Dir: " << (Data / "help").string() << "\n"
        << "Made Dir: " << (Dir / "kept").string() << "\n"
        << "File Copy: " << (Dir / "bin" / "mervolin").string() << "\n"
        << "File Copy: " << (Data / "help" / "index.html").string() << "\n"
        << "Unknown: " << (Data / "hyph.dat").string() << "\n"
        << "File Copy: " << (Dir / "kept" / "a.txt").string() << "\n";
    EXPECT_TRUE(Uninstall());
    EXPECT_FALSE(fs::exists(Dir / "bin"));
    EXPECT_FALSE(fs::exists(Data / "help"));
    // The log is deleted too, although it has no line for itself.
    EXPECT_FALSE(fs::exists(Data / "Install.log"));
    EXPECT_TRUE(fs::exists(Data / "hyph.dat"));
    EXPECT_FALSE(fs::exists(Dir / "kept" / "a.txt"));
    EXPECT_TRUE(fs::exists(Dir / "kept" / "mine.txt"));
    if (OldData)
        setenv("MERVOLIN_DATA_DIR", OldData->c_str(), 1);
    else
        unsetenv("MERVOLIN_DATA_DIR");
    test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
    // No type had an earlier default to give back, so each is set to an empty id, which the fake
    // desktop turns into an erased entry.
    EXPECT_TRUE(Desktop.Defaults.empty());
    EXPECT_TRUE(Desktop.Removed);
    EXPECT_EQ(Value("Spellcheck", "Systems"), "<none>");
    ASSERT_FALSE(Messages.Infos.empty());
    EXPECT_EQ(Messages.Infos.back(), "Uninstallation complete.\rYou might need to remove the \"" +
                                         Data.string() + "\" folder manually.");
}

TEST_F(FileAssocTest, ExecLineQuotedByTheDesktopEntryRules) {
    struct TCase {
        const char* Path;
        const char* Exec;
    };
    const TCase Cases[] = {
        {"/opt/mervolin/mervolin", "\"/opt/mervolin/mervolin\" %F"},
        {"/a b/m$x`y\"z", "\"/a b/m\\\\$x\\\\`y\\\\\"z\" %F"},
        {"/p\\q/100%", "\"/p\\\\\\\\q/100%%\" %F"},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(DesktopExecLine(C.Path), C.Exec) << C.Path;
}

TEST_F(FileAssocTest, XdgRoleWritesAndRemovesOnlyItsOwnFiles) {
    TDesktopAssociations& X = XdgDesktopAssociations();
    // Replaces the fake desktop, so AssociateFileType and UnassociateAll below work on real files.
    // These land in the scratch folder because the fixture has already redirected the XDG
    // variables.
    SetDesktopAssociations(&X);
    const fs::path Apps = Dir / "data" / "applications",
                   Packages = Dir / "data" / "mime" / "packages";
    fs::create_directories(Apps);
    fs::create_directories(Packages);
    std::ofstream(Apps / "other.desktop") << "[Desktop Entry]\n";
    fs::create_directories(Dir / "config");
    std::ofstream(Packages / "other.xml")
        << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\"/>\n";
    // Holds a foreign default for image/png and a section the program does not manage; both must
    // survive the rewriting of this file.
    std::ofstream(Dir / "config" / "mimeapps.list")
        << "[Added Associations]\ntext/rtf=other.desktop;\n[Default Applications]\n"
           "text/rtf=other.desktop;\nimage/png=viewer.desktop;\n";
    X.RegisterTypes("/opt/my apps/mervolin");
    const std::string Entry = Read(Apps / DesktopEntryId);
    EXPECT_NE(Entry.find("Exec=\"/opt/my apps/mervolin\" %F\n"), std::string::npos) << Entry;
    EXPECT_NE(Entry.find("MimeType=text/rtf;application/x-mervolin-encrypted;"), std::string::npos);
    EXPECT_NE(Read(Packages / "mervolin.xml").find("<glob pattern=\"*.cod\"/>"), std::string::npos);

    AssociateFileType("rtf", true);
    EXPECT_EQ(X.DefaultApp("text/rtf"), DesktopEntryId);
    EXPECT_EQ(X.DefaultApp("image/png"), "viewer.desktop");
    // No known type covers .ini, so a package file of its own is written beside mervolin.xml.
    AssociateFileType("ini", true);
    EXPECT_TRUE(fs::exists(Packages / "mervolin-ext-ini.xml"));
    UnassociateAll();
    EXPECT_EQ(X.DefaultApp("text/rtf"), "other.desktop");
    // Nobody handled this type before, so undoing the association leaves it without a default,
    // while text/rtf gets its old one back.
    EXPECT_EQ(X.DefaultApp("application/x-mervolin-ext-ini"), "");
    EXPECT_EQ(X.DefaultApp("image/png"), "viewer.desktop");
    // Must also find the package made for .ini, whose name depends on the extension, and still
    // pass over other.xml in the same folder.
    X.RemoveProgramFiles();
    EXPECT_FALSE(fs::exists(Apps / DesktopEntryId));
    EXPECT_FALSE(fs::exists(Packages / "mervolin.xml"));
    EXPECT_FALSE(fs::exists(Packages / "mervolin-ext-ini.xml"));
    EXPECT_TRUE(fs::exists(Apps / "other.desktop"));
    EXPECT_TRUE(fs::exists(Packages / "other.xml"));
    EXPECT_NE(Read(Dir / "config" / "mimeapps.list").find("[Added Associations]\ntext/rtf=other"),
              std::string::npos);
}

} // namespace
} // namespace mv
