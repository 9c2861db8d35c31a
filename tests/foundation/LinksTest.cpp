// Addresses, following hyperlinks (with a recording launcher: nothing is ever started),
// shortcut files and folder operations that must never follow symbolic links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "platform/system/Process.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// The blanks around the address are dropped and each mark starts its own field: `;` the params,
// `?` the query, `#` the fragment. The slash between host and path is not part of Path, which is
// "a/b.html"; AbsolutePath is what still tells that it was there.
TEST(URLTest, ParseURL) {
    TURLComponents c;
    ParseURL("  ftp://h/a/b.html;p?q#f ", c);
    EXPECT_EQ(c.Scheme, "ftp");
    EXPECT_EQ(c.Host, "h");
    EXPECT_EQ(c.Path, "a/b.html");
    EXPECT_TRUE(c.AbsolutePath);
    EXPECT_EQ(c.Params, "p");
    EXPECT_EQ(c.Query, "q");
    EXPECT_EQ(c.Fragment, "f");
    EXPECT_FALSE(c.IsFile);

    // A drive letter reads as a scheme, since it too ends at the first colon. Its case is kept
    // ("C") and the backslashes stay in Path, so a caller that looks at Scheme alone cannot tell a
    // DOS path from an address.
    ParseURL("C:\\dir\\x.htm", c);
    EXPECT_EQ(c.Scheme, "C");
    EXPECT_EQ(c.Path, "\\dir\\x.htm");

    // After the file scheme, backslashes separate the parts just as slashes do: `FILE:\\srv\x.txt`
    // gives host "srv" and path "x.txt". The scheme comes back in lower case, unlike the "C"
    // above.
    ParseURL("FILE:\\\\srv\\x.txt", c);
    EXPECT_EQ(c.Scheme, "file");
    EXPECT_TRUE(c.IsFile);
    EXPECT_EQ(c.Host, "srv");
    EXPECT_EQ(c.Path, "x.txt");
}

TEST(URLTest, ResolveRelativeURL) {
    const std::string base = "ftp://h/a/b/c.html";
    const std::pair<const char*, const char*> cases[] = {
        {"../d.html", "ftp://h/a/d.html"},
        {"./e/f.html", "ftp://h/a/b/e/f.html"},
        {"/g.html", "ftp://h/g.html"},
        {"#top", "ftp://h/a/b/c.html#top"},
        {"//k/x", "ftp://k/x"},
        {"news:x", "news:x"},
        {"x/..", "ftp://h/a/b/"},
        {"../../../../z", "ftp://h/z"},
        {"", "ftp://h/a/b/c.html"},
    };
    for (const auto& [rel, expected] : cases) {
        TURLComponents c;
        std::string result;
        ResolveRelativeURL(base, rel, c, result);
        EXPECT_EQ(result, expected) << rel;
    }
    TURLComponents c;
    std::string result;
    // Without a base there is nothing to resolve against, and the relative address comes back
    // unchanged.
    ResolveRelativeURL("", "pic.png", c, result);
    EXPECT_EQ(result, "pic.png");
}

// Plain text is judged by its ending or its form, not by asking the network. The letter case of
// the ending matters: "readme.com" and "readme.COM" pass while the mixed "readme.Com" does not. A
// ".com" in the middle of a path is not enough either, so "c:\dir.com\x" stays plain text.
TEST(URLTest, AddressRecognition) {
    const std::pair<const char*, bool> cases[] = {
        {"readme.txt", false},     {"readme.com", true},
        {"readme.Com", false},     {"readme.COM", true},
        {"joe@mail.xy", true},     {"no-dot-at-all", false},
        {"www.example.xy", true},  {"http://a.b", false},
        {"ftp://10.0.0.1", true},  {"", false},
        {"c:\\dir.com\\x", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsURLText(text), expected) << text;
    EXPECT_EQ(AddDefaultScheme("www.x.org"), "www.x.org");
    EXPECT_EQ(AddDefaultScheme("HTTPS://x.org"), "HTTPS://x.org");
    EXPECT_EQ(AddDefaultScheme("x.org"), "http://x.org");
}

// Answers the warning before a linked file is opened and records what was shown.
class TAnswering : public TMsgDlgPresenter {
public:
    // No is the answer unless a test sets another, so a test that expects a launch after a
    // question has to ask for Yes.
    TMessageButton Answer = mbNo;
    std::vector<std::string> Questions, Errors;
    // Error boxes and questions are kept in separate lists, because the tests must tell a refusal,
    // which the user can just acknowledge, from a warning that can still be answered with Yes.
    // Every box that is not an error counts as a question.
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        if (Form.Kind == mtError) {
            Errors.push_back(Form.Text);
            return mrOk;
        }
        Questions.push_back(Form.Text);
        EXPECT_EQ(Form.DefaultButton, mbNo) << "the warning defaults to No";
        // The answer goes through the form, as a real click would, so that the form's own handling
        // turns the button into the result.
        return Form.AnswerClick(Answer);
    }
    void ShowPlainMessageBox(const std::string&, const std::string&) override {}
};

// Stands in for the program around the links. It records what it is asked to open or copy and
// decides by two settings: OpenDoc, the one document that counts as already open, and InPlace,
// whether linked documents open in the program itself.
class TTestLinkHost : public TLinkHost {
public:
    bool InPlace = false;
    std::string OpenDoc;
    std::vector<std::string> OpenedInProgram, Clipboard;
    // True means that the document was already open and has been brought up, which ends the
    // handling of the link. The names must match exactly.
    bool ActivateOpenDoc(const std::string& FileName) override { return FileName == OpenDoc; }
    bool OpenHLinksInPlace() override { return InPlace; }
    void OpenFileInProgram(const std::string& FileName) override {
        OpenedInProgram.push_back(FileName);
    }
    void PutTextOnClipboard(const std::string& Text) override { Clipboard.push_back(Text); }
};

class OpenLinkTest : public ::testing::Test {
protected:
    // The hooks take the addresses of members of this fixture, so TearDown has to clear them
    // before the fixture is destroyed. Otherwise a later test would call into dead objects.
    void SetUp() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &presenter);
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, &answers);
        test::SetFoundationHook(&TFoundationHooks::LinkHost, &host);
        // This is a global that boxes read their settings from, so leftovers of an earlier test
        // would change the questions seen here.
        MessageDlgInfo = TMessageDlgInfo{};
        WriteFileBytes(dir / "notes.txt", "text");
        WriteFileBytes(dir / "pic.png", "png");
        WriteFileBytes(dir / "letter.rtf", "{\\rtf1}");
        WriteFileBytes(dir / "run.sh", "echo hi");
        WriteFileBytes(dir / "tool", "binary");
        // "tool" has no extension, so the permission to execute is the one thing that marks it as
        // a program. "run.sh" is given no such permission here and has to be recognised by its
        // name.
        fs::permissions(dir / "tool", fs::perms::owner_all);
        WriteFileBytes(dir / "app.desktop", "[Desktop Entry]\nExec=x\n");
        // The link bears the name of a harmless text file but leads to a launcher, so a check that
        // looks at the given name alone would let it pass.
        fs::create_symlink(dir / "app.desktop", dir / "readme.txt");
    }
    void TearDown() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, nullptr);
        test::SetFoundationHook(&TFoundationHooks::LinkHost, nullptr);
    }
    // The targets handed to the desktop opener.
    std::vector<std::string> Launched() const {
        // Each request must consist of exactly two arguments, xdg-open and the target. The target
        // is thus handed over as one argument, and blanks or shell characters in it keep no
        // special meaning.
        std::vector<std::string> out;
        for (const auto& r : launcher.Requests) {
            EXPECT_EQ(r.Argv.size(), 2u);
            EXPECT_EQ(r.Argv[0], "xdg-open");
            out.push_back(r.Argv.back());
        }
        return out;
    }

    // The order of the members matters, since they are built from top to bottom and destroyed in
    // reverse. The launcher must exist before `scoped` puts it in place and must outlive it, and
    // `buffer` must exist before `answers`, which works on it.
    test::TempDir dir;
    platform::TRecordingLauncher launcher;
    platform::TScopedProcessLauncher scoped{&launcher};
    TAnswering presenter;
    TMemory buffer;
    TOptionalAnswerBuffer answers{buffer};
    TTestLinkHost host;
};

// Web and mail addresses start without a question, which is why their rows answer No and still
// expect a launch. Ftp addresses and files ask first and start on Yes alone. Programs, scripts and
// launchers end in an error with no question at all, so their rows answer Yes to show that consent
// does not help. A missing file is no error at this point: it asks and is passed on.
TEST_F(OpenLinkTest, DecisionsByTarget) {
    const std::string d = dir.path().string() + "/";
    struct Case {
        std::string Target;
        TMessageButton Answer;
        bool Asked;
        std::string Launched; // empty: nothing is started
        bool Error;
    } cases[] = {
        {"http://example.com/a?b", mbNo, false, "http://example.com/a?b", false},
        {"https://example.com", mbNo, false, "https://example.com", false},
        {"www.example.com", mbNo, false, "http://www.example.com", false},
        {"example.org", mbNo, false, "http://example.org", false},
        {"joe@example.com", mbNo, false, "MAILTO:joe@example.com", false},
        {"mailto:joe@example.com", mbNo, false, "mailto:joe@example.com", false},
        {"ftp://example.com/f.zip", mbNo, true, "", false},
        {"ftp://example.com/f.zip", mbYes, true, "ftp://example.com/f.zip", false},
        {"file://" + d + "notes.txt", mbNo, true, "", false},
        {"file://" + d + "notes.txt", mbYes, true, d + "notes.txt", false},
        {d + "notes.txt", mbNo, true, "", false},
        {d + "notes.txt", mbYes, true, d + "notes.txt", false},
        {d + "pic.png", mbYes, true, d + "pic.png", false},
        {d + "run.sh", mbYes, false, "", true},
        {d + "tool", mbYes, false, "", true},
        {"file://" + d + "app.desktop", mbYes, false, "", true},
        {d + "readme.txt", mbYes, false, "", true}, // a link to a launcher
        {d + "missing.txt", mbYes, true, d + "missing.txt", false},
    };
    for (const Case& c : cases) {
        // The records pile up across calls, so they are emptied to judge every row by its own
        // call.
        launcher.Requests.clear();
        presenter.Questions.clear();
        presenter.Errors.clear();
        presenter.Answer = c.Answer;
        OpenURLOrFile(c.Target);
        SCOPED_TRACE(c.Target);
        EXPECT_EQ(!presenter.Questions.empty(), c.Asked);
        EXPECT_EQ(Launched(), c.Launched.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.Launched});
        EXPECT_EQ(!presenter.Errors.empty(), c.Error);
    }
    // The Yes answers above were given without ticking the check box, so nothing may have been
    // stored.
    EXPECT_EQ(answers.GetAnswer(omOpenLinkedFile), 0);
}

TEST_F(OpenLinkTest, RememberedAnswersOfTheWarning) {
    const std::string file = (dir / "notes.txt").string();
    // The high bit marks a stored answer and the lower bits hold the button. An entry of 0 means
    // that nothing is remembered.
    answers.SetAnswer(omOpenLinkedFile, 0x80 | mbNo);
    OpenURLOrFile(file);
    EXPECT_TRUE(presenter.Questions.empty());
    EXPECT_TRUE(launcher.Requests.empty()) << "a remembered No refuses silently";

    // The stored answer is Yes while the presenter says No. The box must appear once and the fresh
    // No must win, so the stored Yes alone never starts a file.
    answers.SetAnswer(omOpenLinkedFile, 0x80 | mbYes);
    presenter.Answer = mbNo;
    OpenURLOrFile(file);
    EXPECT_EQ(presenter.Questions.size(), 1u) << "a remembered Yes still asks";
    EXPECT_TRUE(launcher.Requests.empty());
}

// The first call finds the document open and stops there. The second has no open document and goes
// to OpenFileInProgram because of InPlace. The list must hold the name once: twice would mean that
// the first call opened the file again.
TEST_F(OpenLinkTest, DocumentsStayInTheProgram) {
    const std::string rtf = (dir / "letter.rtf").string();
    host.OpenDoc = rtf;
    OpenURLOrFile(rtf);
    host.OpenDoc.clear();
    host.InPlace = true;
    OpenURLOrFile(rtf);
    EXPECT_EQ(host.OpenedInProgram, std::vector<std::string>{rtf});
    EXPECT_TRUE(presenter.Questions.empty());
    EXPECT_TRUE(launcher.Requests.empty());
}

TEST_F(OpenLinkTest, FailedStartsAreReported) {
    // The recording launcher now reports that the opener was not found, as on a desktop without
    // xdg-open.
    launcher.Result.Error = ENOENT;
    OpenURLOrFile("http://example.com");
    // The web address is put on the clipboard when the browser cannot be started, so the user can
    // still paste it elsewhere.
    EXPECT_EQ(host.Clipboard, std::vector<std::string>{"http://example.com"});
    ASSERT_EQ(presenter.Errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins and leaves the rest open.
    EXPECT_EQ(presenter.Errors[0].rfind("Error launching Web browser.\r", 0), 0u);
    OpenURLOrFile("joe@example.com");
    EXPECT_EQ(presenter.Errors.back(), "Error launching Mail client.");
    // A file asks first, so without Yes the launcher would not be reached and no error would
    // appear.
    presenter.Answer = mbYes;
    OpenURLOrFile((dir / "notes.txt").string());
    EXPECT_EQ(presenter.Errors.back(),
              "Unable to open \"" + (dir / "notes.txt").string() +
                  "\".\rHyperlink might be associated with an obsolete file.");
}

TEST(ShortcutTest, DesktopShortcutsAndInternetShortcuts) {
    test::TempDir dir;
    const std::string link = (dir / "My Letter.desktop").string();
    // The argument holds quotes, blanks and a dollar sign, which have a meaning of their own in
    // the command line of a desktop entry. Resolving must still find the program in front of them.
    CreateShortcut(link, "/opt/mervolin/bin/mervolin", "\"/home/me/A letter $1.rtf\"", "/home/me");
    EXPECT_TRUE(IsShortcutFile(link));
    EXPECT_FALSE(IsShortcutFile("x.rtf"));
    std::string target;
    ResolveShortcut(link, target);
    EXPECT_EQ(target, "/opt/mervolin/bin/mervolin");

    // The placeholder `%U3_DEVICE_PATH%` is 16 characters long, so substr(16) leaves "/docs/a.rtf"
    // and the result is "/media/stick/docs/a.rtf".
    struct TPortable : TLinkHost {
        std::string ExpandPortablePath(const std::string& p) override {
            return "/media/stick" + p.substr(16);
        }
    } portable;
    test::SetFoundationHook(&TFoundationHooks::LinkHost, &portable);
    CreateShortcut(link, "/media/stick/mervolin", "%U3_DEVICE_PATH%/docs/a.rtf", "");
    // Here the target is the document from the arguments and not the program, unlike the first
    // shortcut, whose arguments hold no placeholder.
    ResolveShortcut(link, target);
    EXPECT_EQ(target, "/media/stick/docs/a.rtf");
    // `portable` lives on the stack of this test, so the hook must not keep pointing to it.
    test::SetFoundationHook(&TFoundationHooks::LinkHost, nullptr);

    // A shortcut of the Link type carries an address. For a file address the scheme is removed and
    // %20 decoded, which gives a path that can be opened directly.
    WriteFileBytes(dir / "site.desktop", "[Desktop Entry]\nType=Link\nURL=file:///tmp/a%20b.txt\n");
    ResolveShortcut((dir / "site.desktop").string(), target);
    EXPECT_EQ(target, "/tmp/a b.txt");
    // A shortcut that cannot be read resolves to its own name, so the caller gets a usable string
    // and no exception.
    ResolveShortcut((dir / "missing.desktop").string(), target);
    EXPECT_EQ(target, (dir / "missing.desktop").string());

    std::string url;
    // The key is compared with its case, so "url=lower" is passed over although it comes first.
    // The carriage return at the end of the line must not become part of the address.
    const std::string text = "[InternetShortcut]\r\nurl=lower\r\nURL=http://x.org/\r\n";
    ReadInternetShortcut("", &text, url);
    EXPECT_EQ(url, "http://x.org/");
    // Text without the shortcut section is returned whole, as if it were the address itself.
    const std::string plain = "no shortcut";
    ReadInternetShortcut("", &plain, url);
    EXPECT_EQ(url, "no shortcut");
    WriteFileBytes(dir / "a.url", "[InternetShortcut]\nURL=https://y.org\n");
    // A null text makes the function read the file, while the calls above pass the text and leave
    // the file name empty.
    ReadInternetShortcut((dir / "a.url").string(), nullptr, url);
    EXPECT_EQ(url, "https://y.org");
}

class FolderTest : public ::testing::Test {
protected:
    // An empty name gives the temporary folder with a closing slash, since joining a path with ""
    // adds the separator.
    std::string P(const std::string& rel) const { return (dir / rel).string(); }
    test::TempDir dir;
    // Holds what lies beyond the folder being worked on. The tests check that its contents
    // survive.
    test::TempDir outside;
};

// Symbolic links at the top and deeper down, to a file and to a folder, must be removed as links
// while their targets stay untouched.
TEST_F(FolderTest, WipeNeverFollowsLinks) {
    WriteFileBytes(outside / "keep.txt", "precious");
    fs::create_directories(outside / "tree");
    WriteFileBytes(outside / "tree" / "inner.txt", "inner");
    fs::create_directories(dir / "w" / "sub");
    WriteFileBytes(dir / "w" / "sub" / "f.txt", "x");
    fs::create_symlink(outside / "keep.txt", dir / "w" / "file-link");
    fs::create_symlink(outside / "tree", dir / "w" / "sub" / "dir-link");
    // A hard link is the same file under a second name and cannot be told by its type. Overwriting
    // the contents before deleting would destroy keep.txt too, which the check of its text would
    // show.
    fs::create_hard_link(outside / "keep.txt", dir / "w" / "hard");

    WipeFolder(P("w"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "w")));
    EXPECT_EQ(ReadFileBytes(outside / "keep.txt"), "precious");
    EXPECT_EQ(ReadFileBytes(outside / "tree" / "inner.txt"), "inner");

    fs::create_symlink(outside / "keep.txt", dir / "l");
    WipeFile(P("l"));
    // symlink_status looks at the link itself. A plain fs::exists would follow it, and would
    // report a link left behind with a missing target as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "l")));
    EXPECT_EQ(ReadFileBytes(outside / "keep.txt"), "precious");
    // This time the folder to wipe is itself a link, so the check has to come before anything
    // inside it is listed.
    fs::create_directory_symlink(outside / "tree", dir / "dl");
    WipeFolder(P("dl"));
    EXPECT_TRUE(fs::exists(outside / "tree" / "inner.txt"));

    WriteFileBytes(dir / "plain.bin", std::string(70000, 'x'));
    WipeFile(P("plain.bin"));
    EXPECT_FALSE(fs::exists(dir / "plain.bin"));
}

// The destination lies inside the source. What to copy must be settled before the first file is
// written, or the copy would find its own output and go on without end.
TEST_F(FolderTest, CopyFolderCopiesLinksAsLinksAndOnlyWhatExisted) {
    WriteFileBytes(outside / "secret.txt", "secret");
    fs::create_directories(dir / "src" / "a");
    fs::create_directories(dir / "src" / "into");
    WriteFileBytes(dir / "src" / "top.txt", "top");
    WriteFileBytes(dir / "src" / "a" / "deep.txt", "deep");
    fs::create_directory_symlink(outside.path(), dir / "src" / "a" / "out");

    CopyFolder(P("src"), P("src/into"), false);
    std::vector<std::string> tree;
    // The names come back with their full path, so the common front and one slash are cut off. In
    // the expected list "into" is an empty folder, as it was when the copy began, and "a/out" has
    // nothing below it because the link was not entered.
    ListFolderTree(P("src/into"), tree);
    for (std::string& s : tree)
        s = s.substr(P("src/into").size() + 1);
    std::sort(tree.begin(), tree.end());
    EXPECT_EQ(tree, (std::vector<std::string>{"a", "a/deep.txt", "a/out", "into", "top.txt"}));
    EXPECT_TRUE(fs::is_symlink(dir / "src" / "into" / "a" / "out"));
    EXPECT_EQ(fs::read_symlink(dir / "src" / "into" / "a" / "out"), outside.path());

    WriteFileBytes(dir / "src" / "top.txt", "changed");
    // The changed source file must not replace the earlier copy while the last argument is false.
    // The next call passes true and does replace it.
    CopyFolder(P("src"), P("src/into"), false);
    EXPECT_EQ(ReadFileBytes(dir / "src" / "into" / "top.txt"), "top") << "no overwrite";
    CopyFolder(P("src"), P("src/into"), true);
    EXPECT_EQ(ReadFileBytes(dir / "src" / "into" / "top.txt"), "changed");

    // An existing link in the destination is never written through.
    fs::create_directories(dir / "dst");
    // The destination already has a link under the name of a source file. Writing through it would
    // put "changed" into secret.txt, which lies outside the destination.
    fs::create_symlink(outside / "secret.txt", dir / "dst" / "top.txt");
    CopyFolder(P("src"), P("dst"), true);
    EXPECT_EQ(ReadFileBytes(outside / "secret.txt"), "secret");
}

TEST_F(FolderTest, ListingsSizesAndPaths) {
    fs::create_directories(dir / "A");
    fs::create_directories(dir / "B" / "C");
    fs::create_directories(dir / "D");
    WriteFileBytes(dir / "D" / "x.doc", "1");
    WriteFileBytes(dir / "D" / "y.docx", "22");
    WriteFileBytes(dir / "top.doc", "333");
    std::vector<std::string> list;
    // Folders with nothing in them are listed too, with a closing slash: A/ and B/C/. B holds C
    // and D holds files, so neither appears itself. The pattern must match the whole name, which
    // keeps y.docx out.
    FindFilesRecursive(P(""), "*.doc", list, true);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{P("A/"), P("B/C/"), P("D/x.doc"), P("top.doc")}));

    int64_t size = 0;
    GetFolderSizeOnDisk(P(""), size);
    // The files hold 1, 2 and 3 bytes, but each takes up one whole cluster, hence three clusters.
    // The folders add nothing.
    EXPECT_EQ(size, 3 * GetClusterSize(P("")));

    EXPECT_TRUE(IsFolderEmpty(P("A")));
    EXPECT_FALSE(IsFolderEmpty(P("B")));
    // A is empty and goes. B holds C and stays, and C is not looked at although it is empty.
    RemoveEmptySubfolders(P(""));
    EXPECT_FALSE(fs::exists(dir / "A"));
    EXPECT_TRUE(fs::exists(dir / "B" / "C")) << "one level only";

    ForceDirectories(P("n1/n2/n3"));
    EXPECT_TRUE(DirectoryExists(P("n1/n2/n3")));
    EXPECT_FALSE(DirectoryExists(P("top.doc")));

    std::vector<std::string> parts;
    // The closing slash must not produce an empty last part.
    SplitPath("Letters/Private/", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"Letters", "Private"}));
    std::string p = "x";
    AddPathDelimiter(p);
    EXPECT_EQ(p, "x/");

    DeleteToRecycleBin(P("top.doc"));
    EXPECT_FALSE(fs::exists(dir / "top.doc"));
}

} // namespace
} // namespace mv
