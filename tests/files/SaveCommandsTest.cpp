#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/SaveCommands.h"
#include "platform/base/FileHandles.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"
#include "platform/base/SafeSave.h"
#include "tests/document/Fakes.h"
#include "tests/files/SaveTestSupport.h"
#include "tests/support/Hooks.h"
#include "tests/support/KillInOverwrite.h"

namespace mv {
namespace {

using SaveCommandsTest = test::SaveCommandsFixture;

bool LogHas(const std::vector<std::string>& List, const std::string& Item) {
    for (const std::string& S : List)
        if (S == Item) return true;
    return false;
}

// Save writes over the document's own file, which it then holds open again: the file just
// written, not the one it replaced.
TEST_F(SaveCommandsTest, SaveReplacesOwnFileAndHoldsTheNewOne) {
    TDoc Doc(true);
    Open(Doc, "a.txt", "old\r\n", dfmtText, "new text");
    TDocFiles& F = DocFiles(Doc);
    ASSERT_TRUE(HandleIsFile(F.FileHandle, Path("a.txt")));
    EXPECT_EQ(F.Save(), 0);
    EXPECT_EQ(Read(Path("a.txt")), "new text");
    EXPECT_FALSE(Doc.Modified);
    EXPECT_TRUE(HandleIsFile(F.FileHandle, Path("a.txt")));
    EXPECT_EQ(F.LoadedSize, 8);
    EXPECT_TRUE(Host.Dialogs.empty());
    EXPECT_TRUE(LogHas(Host.Log, "EditingTime"));
}

// A save that fails (here: the disk is full and the user cancels the retry) leaves the old
// file as it was, the document modified, named and holding its old file, and no file behind.
TEST_F(SaveCommandsTest, FailedSaveKeepsOldFileAndModifiedDocument) {
    struct TCase {
        const char* Name;
        int Command; // 0 Save, 1 Save As another existing file, 2 Save As a new file
    };
    for (const TCase C :
         {TCase{"save", 0}, TCase{"save as existing", 1}, TCase{"save as new", 2}}) {
        SCOPED_TRACE(C.Name);
        Write("b.txt", "other\r\n");
        std::filesystem::remove(Path("c.txt"));
        TDoc Doc(true);
        Open(Doc, "a.txt", "old\r\n", dfmtText, "new");
        TDocFiles& F = DocFiles(Doc);
        test::SetFilesHook(&TFilesHooks::OutputWrite, [](int, const void*, size_t) -> long {
            errno = ENOSPC;
            return -1;
        });
        Boxes.ErrorAnswer = mbCancel;
        uint8_t R = 0;
        if (C.Command == 0) {
            R = F.Save();
        } else {
            Host.Answers = {{Path(C.Command == 1 ? "b.txt" : "c.txt"), dfmtText}};
            R = F.SaveAs(Doc.FileName, 1);
        }
        test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
        EXPECT_EQ(R, 2);
        EXPECT_TRUE(Doc.Modified);
        EXPECT_EQ(Doc.FileName, Path("a.txt"));
        EXPECT_EQ(Read(Path("a.txt")), "old\r\n");
        EXPECT_EQ(Read(Path("b.txt")), "other\r\n");
        EXPECT_FALSE(Exists(Path("c.txt")));
        EXPECT_TRUE(HandleIsFile(F.FileHandle, Path("a.txt")));
        std::vector<std::string> Names;
        for (const auto& E : std::filesystem::directory_iterator(Dir.path()))
            Names.push_back(E.path().filename().string());
        EXPECT_EQ(Names.size(), 2u); // a.txt and b.txt, no temporary file
    }
}

// Another program changed the document's file after it was opened: written over in place
// (the advisory lock does not stop it), replaced by a rename, or given other rights. Save asks
// before it overwrites: Cancel keeps the other program's file, No goes to Save As, Yes
// overwrites; a file nobody touched is saved without a question.
TEST_F(SaveCommandsTest, SaveOverAFileChangedByAnotherProgramAsksFirst) {
    const std::string Question =
        "W: File \"" + Path("a.txt") +
        "\" has been changed by another program since it was opened or last saved.\r\rPress "
        "\"Yes\" to overwrite it.\rPress \"No\" to save the document under another "
        "name.\rPress \"Cancel\" to leave the file as it is.";
    const std::function<void()> Changes[] = {
        [&] { Write("a.txt", "their longer text"); },
        [&] {
            Write("other.txt", "their");
            std::filesystem::rename(Path("other.txt"), Path("a.txt"));
        },
        [&] { ::chmod(Path("a.txt").c_str(), 0600); },
    };
    for (size_t C = 0; C < std::size(Changes); ++C) {
        SCOPED_TRACE(C);
        for (const TMessageButton Answer : {mbCancel, mbNo, mbYes}) {
            TDoc Doc(true);
            Open(Doc, "a.txt", "old\r\n", dfmtText, "mine");
            Changes[C]();
            const std::string Theirs = Read(Path("a.txt"));
            Boxes.Boxes.clear();
            Host.Dialogs.clear();
            Boxes.Answer = Answer;
            const uint8_t R = DocFiles(Doc).Save();
            EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{Question});
            EXPECT_EQ(R, Answer == mbYes ? 0 : 1);
            EXPECT_EQ(Read(Path("a.txt")), Answer == mbYes ? "mine" : Theirs);
            EXPECT_EQ(Host.Dialogs.size(), Answer == mbNo ? 1u : 0u);
            EXPECT_EQ(Doc.Modified, Answer != mbYes);
            if (Answer != mbYes) continue;
            // Saved: the file is the document's again, so the next save asks nothing.
            Boxes.Boxes.clear();
            Edit(Doc, "again");
            EXPECT_EQ(DocFiles(Doc).Save(), 0);
            EXPECT_TRUE(Boxes.Boxes.empty());
            EXPECT_EQ(Read(Path("a.txt")), "again");
        }
    }
}

// The Word 97 format names highlight colours by the basic colours only: a highlight in another
// colour is announced as lost; a basic one, or any highlight for RTF, is not.
TEST(FormatLossList, AdvancedHighlightColorsForWord97) {
    struct TCase {
        int32_t Highlight;
        int32_t Format;
        std::vector<std::string> Lost;
    } Cases[] = {
        {0x00123456, dfmtWord97, {"* Advanced highlight colors."}},
        {0x0000FFFF, dfmtWord97, {}}, // yellow, a basic colour
        {0x00123456, dfmtRtf, {}},
        {0x00123456, dfmtDocx, {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Highlight);
        TDoc Doc(true);
        test::SetPlainBody(Doc, std::vector<std::string>{"plain", "marked"});
        TPar& P = Doc.Par(1);
        TMemory Text;
        AppendControlRecord(Text, cfHighlight, C.Highlight);
        Text.Append(P.Text.Data, P.Text.Size);
        P.Text = std::move(Text);
        EXPECT_EQ(BuildFormatLossList(Doc, nullptr, C.Format), C.Lost);
        TDocRange First;
        MakeRange(0, 0, 0, 2, First);
        EXPECT_TRUE(BuildFormatLossList(Doc, &First, C.Format).empty()) << "outside the range";
    }
    // A document of one paragraph is looked at too.
    TDoc One(true);
    test::SetPlainBody(One, std::vector<std::string>{"marked"});
    TMemory Text;
    AppendControlRecord(Text, cfHighlight, 0x00123456);
    Text.Append(One.Par(0).Text.Data, One.Par(0).Text.Size);
    One.Par(0).Text = std::move(Text);
    EXPECT_EQ(BuildFormatLossList(One, nullptr, dfmtWord97),
              std::vector<std::string>{"* Advanced highlight colors."});
}

// Plain text cannot hold everything. Save asks before it loses anything, once per document:
// characters outside 8-bit text first, with the Unicode form of text offered (Yes keeps them
// in UTF-16; No goes on to the loss question; Cancel picks another format), then paragraph or
// font formatting that differs and pictures. A uniformly formatted text asks nothing.
TEST_F(SaveCommandsTest, SavingAsPlainTextAsksBeforeLosingAnything) {
    const std::string Zhe("\x16\x04", 2); // U+0416 in UTF-16LE
    const std::string UnicodeQuestion =
        "Q: \"u.txt\" contains characters that 8-bit text cannot hold: they would be written as "
        "\"?\".\r\rPress \"Yes\" to save it as Unicode text (UTF-16), which keeps every "
        "character.\rPress \"No\" to save it as 8-bit text all the same.\rPress \"Cancel\" "
        "to select another format.";
    const auto LossQuestion = [](const std::string& Items) {
        const std::string Format = DocFormatName(dfmtText);
        return "Q: \"u.txt\" contains formatting which will be lost as a result of converting to "
               "format \"" +
               Format + "\".\rThe following formatting will be lost:\r" + Items +
               "\r\rPress \"Yes\" to save in format \"" + Format +
               "\".\rPress \"No\" to select another format.";
    };
    const std::string UnicodeItem = "\r\n* UNICODE characters that cannot be converted to ANSI.";
    const std::string ParItem = "\r\n* Paragraph formatting.";
    struct TCase {
        const char* Name;
        bool Unicode, Aligned; // a character outside 8-bit text; a centred paragraph
        std::vector<TMessageButton> Answers;
        std::vector<std::string> Questions;
        uint8_t Result;
        bool Utf16; // the file holds UTF-16 (else: 8-bit, or unchanged when not saved)
    };
    const TCase Cases[] = {
        {"uniform 8-bit text", false, false, {}, {}, 0, false},
        {"Unicode kept", true, false, {mbYes}, {UnicodeQuestion}, 0, true},
        {"Unicode lost on purpose",
         true,
         false,
         {mbNo, mbYes},
         {UnicodeQuestion, LossQuestion(UnicodeItem)},
         0,
         false},
        {"another format instead", true, false, {mbCancel}, {UnicodeQuestion}, 1, false},
        {"Unicode kept, formatting lost",
         true,
         true,
         {mbYes, mbYes},
         {UnicodeQuestion, LossQuestion(ParItem)},
         0,
         true},
        {"formatting kept by another format",
         false,
         true,
         {mbNo},
         {LossQuestion(ParItem)},
         1,
         false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Old = std::string("\xEF\xBB\xBF") + "first\r\nsecond " +
                                (C.Unicode ? "\xD0\x96" : "x") + "\r\n";
        TDoc Doc(true);
        Open(Doc, "u.txt", Old, dfmtText, "edited");
        ASSERT_GE(Doc.ParCount(), 2);
        if (C.Aligned) Doc.Par(1).ParFormat.Alignment = 1;
        Boxes.Boxes.clear();
        Host.Dialogs.clear();
        std::vector<std::string> Asked;
        size_t Next = 0;
        struct TScripted : TMsgDlgPresenter {
            std::vector<TMessageButton>* Answers;
            size_t* Next;
            std::vector<std::string>* Asked;
            TModalResult ShowModal(TMessageDlgForm& Form) override {
                Asked->push_back("Q: " + Form.Text);
                const TMessageButton B = *Next < Answers->size() ? (*Answers)[(*Next)++] : mbCancel;
                return HasButton(Form.Buttons, B) ? Form.AnswerClick(B) : mrCancel;
            }
            void ShowPlainMessageBox(const std::string&, const std::string&) override {}
        };
        std::vector<TMessageButton> Answers = C.Answers;
        TScripted Presenter;
        Presenter.Answers = &Answers;
        Presenter.Next = &Next;
        Presenter.Asked = &Asked;
        TFoundationHooks H = FoundationHooks();
        H.MsgDlgPresenter = &Presenter;
        SetFoundationHooks(H);
        const uint8_t R = DocFiles(Doc).Save();
        // Asked once per document: the next save asks nothing.
        const size_t AskedFirst = Asked.size();
        if (R == 0) {
            Edit(Doc, "again");
            EXPECT_EQ(DocFiles(Doc).Save(), 0);
        }
        H.MsgDlgPresenter = &Boxes;
        SetFoundationHooks(H);
        EXPECT_EQ(R, C.Result);
        EXPECT_EQ(Asked, C.Questions);
        EXPECT_EQ(Asked.size(), AskedFirst);
        const std::string File = Read(Path("u.txt"));
        if (R != 0) {
            EXPECT_EQ(File, Old);
            continue;
        }
        EXPECT_EQ(File.rfind(C.Utf16 ? std::string("a\0g\0", 4) : std::string("again"), 0), 0u);
        if (C.Unicode) {
            EXPECT_NE(File.find(C.Utf16 ? Zhe : "second ?"), std::string::npos);
        }
    }
}

// With backups on, Save backs the old file up before it replaces it, and Save As backs up the
// file it replaces; a backup that fails (cancelled) stops the save and leaves file and
// document as they were.
TEST_F(SaveCommandsTest, SaveMakesBackupFirst) {
    const auto BackedUp = [&](const std::string& Bytes) {
        int Found = 0;
        for (const auto& E : std::filesystem::recursive_directory_iterator(Dir / "Backups"))
            if (E.is_regular_file() && Read(E.path().string()) == Bytes) ++Found;
        return Found;
    };
    Options.LoadSave.CreateBackup = true;
    Options.BackupFolder = Path("Backups");
    TDoc Doc(true);
    Open(Doc, "a.txt", "old\r\n", dfmtText, "new");
    Write("b.txt", "other");
    EXPECT_EQ(DocFiles(Doc).Save(), 0);
    EXPECT_EQ(BackedUp("old\r\n"), 1);
    Host.Answers = {{Path("b.txt"), dfmtText}};
    EXPECT_EQ(DocFiles(Doc).SaveAs(Doc.FileName, 1), 0);
    EXPECT_EQ(BackedUp("other"), 1);
    EXPECT_EQ(Read(Path("b.txt")), "new");

    Write("plain", "x");
    Options.BackupFolder = Path("plain") + "/Backups";
    Boxes.ErrorAnswer = mbCancel;
    Edit(Doc, "newer");
    EXPECT_EQ(DocFiles(Doc).Save(), 1);
    EXPECT_EQ(Read(Path("b.txt")), "new");
    EXPECT_TRUE(Doc.Modified);
    EXPECT_FALSE(Boxes.Boxes.empty());
}

// A document opened read-only: Save tells so and opens the dialog; its own file is refused
// again; another name saves, clears the read-only state and keeps the new file open.
TEST_F(SaveCommandsTest, SaveOfReadOnlyDocumentGoesToSaveAs) {
    TDoc Doc(true);
    Open(Doc, "a.txt", "old\r\n", dfmtText, "new");
    TDocFiles& F = DocFiles(Doc);
    F.CloseFile(); // a read-only document holds no file
    F.ReadOnly = true;
    Host.Answers = {{Path("a.txt"), dfmtText}, {Path("b.txt"), dfmtText}};
    EXPECT_EQ(F.Save(), 0);
    const std::string Notice = "I: Document \"" + Path("a.txt") + "\" was opened as read-only.";
    EXPECT_EQ(Boxes.Boxes, (std::vector<std::string>{Notice, Notice}));
    ASSERT_EQ(Host.Dialogs.size(), 2u);
    EXPECT_EQ(Host.Dialogs[0].Title, "Save Document As");
    EXPECT_EQ(Host.Dialogs[0].FileName, "a.txt");
    EXPECT_EQ(Read(Path("a.txt")), "old\r\n");
    EXPECT_EQ(Read(Path("b.txt")), "new");
    EXPECT_EQ(Doc.FileName, Path("b.txt"));
    EXPECT_FALSE(F.ReadOnly);
    EXPECT_TRUE(HandleIsFile(F.FileHandle, Path("b.txt")));
}

// A file a killed save left torn: opening it tells the user what happened and offers the whole
// versions kept: Yes finishes the save, No puts the old file back, Cancel opens the torn file
// and keeps both copies (asked again at the next open). A silent load asks nothing.
TEST_F(SaveCommandsTest, OpeningAFileATornSaveLeftOffersTheWholeVersions) {
    const std::string Old = "the old text of the letter, the longer one\r\n";
    const std::string New = "the new text\r\n";
    struct TCase {
        TMessageButton Answer;
        const char* Text;
        bool StillTorn;
    } const Cases[] = {{mbYes, "the new text", false},
                       {mbNo, "the old text of the letter, the longer one", false},
                       {mbCancel, nullptr, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Answer));
        std::filesystem::remove(Path("letter.txt"));
        std::filesystem::remove(Path("letter-link.txt"));
        Write("letter.txt", Old);
        ASSERT_EQ(::link(Path("letter.txt").c_str(), Path("letter-link.txt").c_str()), 0);
        ASSERT_TRUE(test::SaveAndKillInOverwrite(Path("letter.txt"), New));
        const std::string Torn = Read(Path("letter.txt"));
        Boxes.Boxes.clear();
        Boxes.Answer = C.Answer;
        TDoc Doc(true);
        TDocOpeningOptions O;
        O.FileName = Path("letter.txt");
        O.Format = dfmtText;
        ASSERT_TRUE(LoadDocument(Doc, O));
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].rfind("W: The last save of \"" + Path("letter.txt") +
                                           "\" was interrupted before it finished",
                                       0),
                  0u);
        if (C.Text) EXPECT_EQ(test::PlainText(Doc, 0), C.Text);
        platform::TInterruptedSave Save;
        EXPECT_EQ(platform::FindInterruptedSave(Path("letter.txt"), Save), C.StillTorn);
        if (C.StillTorn) {
            EXPECT_EQ(Read(Path("letter.txt")), Torn);
            EXPECT_EQ(Read(Save.OldCopy), Old);
            EXPECT_EQ(Read(Save.NewCopy), New);
            // A silent load (a preview, a conversion) asks nothing and changes nothing.
            Boxes.Boxes.clear();
            TDoc Quiet(true);
            DocFiles(Quiet).NoQuestions = true;
            TDocOpeningOptions Q = O;
            ASSERT_TRUE(LoadDocument(Quiet, Q));
            EXPECT_TRUE(Boxes.Boxes.empty());
            ASSERT_EQ(platform::ResolveInterruptedSave(Save, true), 0);
        }
    }
}

// A file with mode 0444 opens read-only for every user (the administrator, whom the system lets
// write anything, too): Save tells so and goes to Save As; the file is never overwritten.
TEST_F(SaveCommandsTest, AFileNobodyMayWriteOpensReadOnlyForEveryone) {
    Write("locked.txt", "old\r\n");
    ASSERT_EQ(::chmod(Path("locked.txt").c_str(), 0444), 0);
    TDoc Doc(true);
    TDocOpeningOptions O;
    O.FileName = Path("locked.txt");
    O.Format = dfmtText;
    ASSERT_TRUE(LoadDocument(Doc, O));
    Edit(Doc, "new");
    TDocFiles& F = DocFiles(Doc);
    EXPECT_TRUE(F.ReadOnly);
    EXPECT_EQ(F.Save(), 1); // the dialog is cancelled
    EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{"I: Document \"" + Path("locked.txt") +
                                                    "\" was opened as read-only."});
    EXPECT_EQ(Read(Path("locked.txt")), "old\r\n");
    ::chmod(Path("locked.txt").c_str(), 0644);
}

// A document read from a copy of a file another program held. While the file is still held,
// Save warns and opens the dialog, where the same name is refused with the same warning.
// Once it is free, the question asks: Yes overwrites, No opens the dialog, Cancel stops.
TEST_F(SaveCommandsTest, SaveOfDocumentReadFromCopy) {
    const std::string A = Path("a.txt");
    const std::string Used = "W: File \"" + A + "\" is used by another program.";
    {
        TDoc Doc(true);
        Open(Doc, "a.txt", "old\r\n", dfmtText, "new");
        TDocFiles& F = DocFiles(Doc);
        F.CloseFile();
        F.ReadFromCopy = true;
        platform::TOpenFileResult R;
        const int Other = platform::OpenSharedFile(A, true, R); // the other program
        ASSERT_GE(Other, 0);
        Host.Answers = {{A, dfmtText}};
        EXPECT_EQ(F.Save(), 1);
        platform::CloseFileHandle(Other);
        EXPECT_EQ(Boxes.Boxes, (std::vector<std::string>{Used, Used}));
        EXPECT_EQ(Host.Dialogs.size(), 2u);
        EXPECT_EQ(Read(A), "old\r\n");
        EXPECT_TRUE(Doc.Modified);
    }
    struct TCase {
        TMessageButton Answer;
        uint8_t Result;
        size_t Dialogs;
        const char* File;
    };
    for (const TCase C : {TCase{mbYes, 0, 0, "new"}, TCase{mbNo, 1, 1, "old\r\n"},
                          TCase{mbCancel, 1, 0, "old\r\n"}}) {
        SCOPED_TRACE(int(C.Answer));
        Boxes.Boxes.clear();
        Host.Dialogs.clear();
        TDoc Doc(true);
        Open(Doc, "a.txt", "old\r\n", dfmtText, "new");
        TDocFiles& F = DocFiles(Doc);
        F.CloseFile();
        F.ReadFromCopy = true;
        Boxes.Answer = C.Answer;
        EXPECT_EQ(F.Save(), C.Result);
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].rfind("Q: Document \"" + A + "\" has been edited by another", 0),
                  0u);
        EXPECT_EQ(Host.Dialogs.size(), C.Dialogs);
        EXPECT_EQ(Read(A), C.File);
        if (C.Result == 0) {
            EXPECT_FALSE(F.ReadFromCopy);
            EXPECT_TRUE(HandleIsFile(F.FileHandle, A));
        }
    }
}

// A format this version cannot write is refused with the notice, and Save As opens with the
// default format's filter and the name in its extension; the format-change state is over
// afterwards.
TEST_F(SaveCommandsTest, SaveOfUnwritableFormatOffersDefaultFormat) {
    struct TCase {
        int32_t Format;
        const char* Ext;
        const char* Name;
    };
    for (const TCase C :
         {TCase{dfmtWrite, "wri", "Windows Write"}, TCase{dfmtOdt, "odt", "OpenDocument ODF"}}) {
        SCOPED_TRACE(C.Ext);
        Boxes.Boxes.clear();
        Host.Dialogs.clear();
        Options.General.DefDocTemplates.DefDocFmt = "TXT";
        TDoc Doc(true);
        const std::string Name = std::string("a.") + C.Ext;
        Open(Doc, Name, "old\r\n", dfmtText, "new");
        Doc.FormatCode = C.Format;
        Host.Answers = {{Path("a.txt"), dfmtText}};
        EXPECT_EQ(DocFiles(Doc).Save(), 0);
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0], std::string("I: This version of Mervolin does not support saving "
                                              "documents in the \"") +
                                      C.Name + "\" format. Please choose another format.");
        ASSERT_EQ(Host.Dialogs.size(), 1u);
        EXPECT_EQ(Host.Dialogs[0].Format, dfmtText);
        EXPECT_EQ(Host.Dialogs[0].FileName, "a.txt");
        EXPECT_EQ(Doc.FormatCode, dfmtText);
        EXPECT_EQ(Doc.FileName, Path("a.txt"));
        EXPECT_EQ(Read(Path(Name)), "old\r\n");
        EXPECT_FALSE(DocFiles(Doc).FormatChangeRunning);
    }
}

// The dialog keeps the filter last chosen in it: Save As on a document whose own format cannot
// be written offers that filter and its extension.
TEST_F(SaveCommandsTest, SaveAsDialogKeepsTheLastFilter) {
    Options.General.DefDocTemplates.DefDocFmt = "RTF";
    TDoc A(true);
    Open(A, "a.txt", "old\r\n", dfmtText, "new");
    A.FormatCode = dfmtRtf; // its own filter is RTF; the user picks plain text
    Host.Answers = {{Path("a2.txt"), dfmtText}};
    ASSERT_EQ(DocFiles(A).SaveAs(Path("a.txt"), 1), 0);
    TDoc B(true);
    Open(B, "b.wri", "old\r\n", dfmtText, "new");
    B.FormatCode = dfmtWrite;
    EXPECT_EQ(DocFiles(B).SaveAs(Path("b.wri"), 1), 1);
    ASSERT_EQ(Host.Dialogs.size(), 2u);
    EXPECT_EQ(Host.Dialogs[1].Format, dfmtText);
    EXPECT_EQ(Host.Dialogs[1].FileName, "b.txt");
}

// A new document goes to Save As with a name from its first sentence; a cancel refreshes the
// captions, forgets the remembered name and leaves the document as it was.
TEST_F(SaveCommandsTest, NewDocumentSaveSuggestsNameAndCancels) {
    TDoc Doc(true);
    Open(Doc, "Doc01.txt", "x\r\n", dfmtText, "Dear John. How are you");
    std::filesystem::remove(Path("Doc01.txt"));
    DocFiles(Doc).CloseFile();
    Doc.SetFlag(dfNewDocument);
    Options.LoadSave.UseDocFolder = true;
    Options.LoadSave.DocFolder = (Dir / "Docs").string() + "/";
    EXPECT_EQ(DocFiles(Doc).Save(), 1);
    ASSERT_EQ(Host.Dialogs.size(), 1u);
    EXPECT_EQ(Host.Dialogs[0].FileName, "Dear John.txt");
    EXPECT_EQ(Host.Dialogs[0].Folder, Options.LoadSave.DocFolder);
    EXPECT_EQ(Host.Log,
              (std::vector<std::string>{"Remember " + Path("Doc01.txt"), "Captions", "Remember "}));
    EXPECT_TRUE(Doc.Modified);
    EXPECT_TRUE(Doc.Flag(dfNewDocument));
}

// Another open document's file is refused, and the dialog opens again.
TEST_F(SaveCommandsTest, SaveAsRefusesFileOfAnotherOpenDocument) {
    TDoc Doc(true), Other(true);
    Open(Doc, "a.txt", "old\r\n", dfmtText, "new");
    Write("b.txt", "other");
    Shell.OpenFiles = {{Path("b.txt"), &Other}, {Path("a.txt"), &Doc}};
    Host.Answers = {{Path("b.txt"), dfmtText}, {Path("a.txt"), dfmtText}};
    EXPECT_EQ(DocFiles(Doc).SaveAs(Doc.FileName, 1), 0);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].rfind("W: You cannot overwrite open documents. A document with same "
                                   "name (\"b.txt\") is already open",
                                   0),
              0u);
    EXPECT_EQ(Read(Path("b.txt")), "other");
    EXPECT_EQ(Read(Path("a.txt")), "new");
}

// Save As in the encrypted format asks for the password (Cancel: nothing is written); Save on
// the encrypted document does not ask again; Save As again does.
TEST_F(SaveCommandsTest, EncryptedSaveAsAsksPassword) {
    TDoc Doc(true);
    Open(Doc, "a.txt", "old\r\n", dfmtText, "new");
    TDocFiles& F = DocFiles(Doc);
    const std::string Cod = Path("a.cod");
    Host.Answers = {{Cod, dfmtEncrypted}};
    EXPECT_EQ(F.SaveAs(Doc.FileName, 1), 1);
    EXPECT_EQ(Host.PasswordQueries, 1);
    EXPECT_FALSE(Exists(Cod));
    EXPECT_TRUE(F.EncPassword.empty());

    Host.Answers = {{Cod, dfmtEncrypted}};
    Host.Passwords = {"secret"};
    EXPECT_EQ(F.SaveAs(Doc.FileName, 1), 0);
    EXPECT_EQ(Host.PasswordQueries, 2);
    EXPECT_EQ(Doc.FormatCode, dfmtEncrypted);
    EXPECT_EQ(F.EncPassword.size(), 6u);
    EXPECT_NE(F.EncPassword, "secret"); // held scrambled

    Edit(Doc, "again");
    EXPECT_EQ(F.Save(), 0);
    EXPECT_EQ(Host.PasswordQueries, 2);
    Host.Answers = {{Cod, dfmtEncrypted}};
    EXPECT_EQ(F.SaveAs(Doc.FileName, 1), 1); // asked again, cancelled
    EXPECT_EQ(Host.PasswordQueries, 3);
}

// Save Copy As writes the copy in the chosen format and leaves the document's name, format,
// modified state, password and open file alone; the copy joins the recent files and its
// folder is remembered.
TEST_F(SaveCommandsTest, SaveCopyAsLeavesDocumentUnchanged) {
    TDoc Doc(true);
    Open(Doc, "a.txt", "old\r\n", dfmtText, "new");
    TDocFiles& F = DocFiles(Doc);
    const int Handle = F.FileHandle;
    std::filesystem::create_directories(Dir / "Copies");
    const std::string Copy = (Dir / "Copies" / "copy.rtf").string();
    Host.Answers = {{Copy, dfmtRtf}};
    EXPECT_EQ(F.SaveCopyAs(), 0);
    ASSERT_EQ(Host.Dialogs.size(), 1u);
    EXPECT_EQ(Host.Dialogs[0].Title, "Save Copy As...");
    EXPECT_EQ(Host.Dialogs[0].FileName, "a.txt");
    EXPECT_EQ(Host.Dialogs[0].Format, dfmtText);
    EXPECT_EQ(Host.Dialogs[0].Folder, platform::UserDocumentsFolder().string() + "/");
    EXPECT_EQ(Read(Copy), "{\\rtf1 new\\par }");
    EXPECT_EQ(Doc.FileName, Path("a.txt"));
    EXPECT_EQ(Doc.FormatCode, dfmtText);
    EXPECT_TRUE(Doc.Modified);
    EXPECT_EQ(F.FileHandle, Handle);
    EXPECT_TRUE(HandleIsFile(F.FileHandle, Path("a.txt")));
    EXPECT_EQ(Read(Path("a.txt")), "old\r\n");
    EXPECT_TRUE(LogHas(Host.Log, "Recent " + Copy));
    EXPECT_EQ(Options.LoadSave.SaveCopyAs_DestFolder, (Dir / "Copies").string() + "/");

    // The next copy opens there; an encrypted copy asks a password of its own.
    Host.Answers = {{Path("copy.cod"), dfmtEncrypted}};
    Host.Passwords = {"pw"};
    EXPECT_EQ(F.SaveCopyAs(), 0);
    EXPECT_EQ(Host.Dialogs[1].Folder, (Dir / "Copies").string() + "/");
    EXPECT_EQ(Host.PasswordQueries, 1);
    EXPECT_TRUE(F.EncPassword.empty());
    EXPECT_EQ(Doc.FormatCode, dfmtText);
    EXPECT_TRUE(Exists(Path("copy.cod")));
}

// Templates go into the templates folder or its subfolders; any other folder is refused with
// the notice and the dialog opens again. A templates folder that cannot be made fails.
TEST_F(SaveCommandsTest, SaveAsTemplateFolderRule) {
    TDoc Doc(true);
    Open(Doc, "a.txt", "old\r\n", dfmtText, "new");
    std::filesystem::create_directories(std::filesystem::path(Host.Templates) / "Letters");
    const std::string Template = Host.Templates + "Letters/t.rtf";
    Host.Answers = {{Path("t.rtf"), dfmtRtf}, {Template, dfmtRtf}};
    EXPECT_EQ(DocFiles(Doc).SaveAsTemplate(), 0);
    ASSERT_EQ(Host.Dialogs.size(), 2u);
    EXPECT_EQ(Host.Dialogs[0].Title, "Save Document As Template...");
    EXPECT_EQ(Host.Dialogs[0].Folder, Host.Templates);
    EXPECT_EQ(Host.Dialogs[0].FileName, "a.rtf");
    EXPECT_EQ(Host.Dialogs[0].Format, dfmtRtf);
    EXPECT_TRUE(Host.Dialogs[0].TemplatePreview);
    EXPECT_EQ(Boxes.Boxes,
              (std::vector<std::string>{"I: Document templates should be saved to this folder (or "
                                        "any of its subfolders):\r\r\"" +
                                        Host.Templates + "\""}));
    EXPECT_FALSE(Exists(Path("t.rtf")));
    EXPECT_EQ(Read(Template), "{\\rtf1 new\\par }");
    EXPECT_EQ(Doc.FileName, Path("a.txt"));
    EXPECT_TRUE(Doc.Modified);
    for (const std::string& L : Host.Log)
        EXPECT_NE(L.rfind("Recent", 0), 0u) << L;

    Write("plain", "x");
    Host.Templates = Path("plain") + "/T/";
    Boxes.Boxes.clear();
    EXPECT_EQ(DocFiles(Doc).SaveAsTemplate(), 2);
    EXPECT_EQ(Boxes.Boxes,
              (std::vector<std::string>{"E: Cannot create folder \"" + Host.Templates + "\""}));
}

// WriteToFile writes a copy and lets it go; a failure over an existing file leaves it.
TEST_F(SaveCommandsTest, WriteToFileKeepsDocumentAndTarget) {
    TDoc Doc(true);
    Open(Doc, "a.txt", "old\r\n", dfmtText, "new");
    TDocFiles& F = DocFiles(Doc);
    Write("b.txt", "other");
    EXPECT_EQ(F.WriteToFile(Path("b.txt"), 0), 0);
    EXPECT_EQ(Read(Path("b.txt")), "new");
    test::SetFilesHook(&TFilesHooks::OutputWrite, [](int, const void*, size_t) -> long {
        errno = EIO;
        return -1;
    });
    Edit(Doc, "newer");
    EXPECT_EQ(F.WriteToFile(Path("b.txt"), 0), 2);
    EXPECT_EQ(F.WriteToFile(Path("c.txt"), 0), 2);
    test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
    EXPECT_EQ(Read(Path("b.txt")), "new");
    EXPECT_FALSE(Exists(Path("c.txt")));
    EXPECT_EQ(Doc.FileName, Path("a.txt"));
    EXPECT_FALSE(F.WritingCopy);
    EXPECT_TRUE(HandleIsFile(F.FileHandle, Path("a.txt")));
}

// A new name appears only once its content is whole: while the writer runs nothing is there
// yet (a kill then leaves no empty file behind), and a failed write leaves nothing. Save As
// and the copy writers alike.
std::string NewNameTarget;
int NewNameSeenWhileWriting = -1;
uint8_t WriterLookingAtTarget(TSaveState& S) {
    NewNameSeenWhileWriting = std::filesystem::exists(NewNameTarget) ? 1 : 0;
    return test::ScriptWriter(S);
}

TEST_F(SaveCommandsTest, ANewNameAppearsOnlyWhenItsContentIsWhole) {
    TDoc Doc(true);
    Open(Doc, "a.rtf", "{\\rtf1 old\\par}", dfmtRtf, "new");
    TDocFiles& F = DocFiles(Doc);
    test::SetFilesHook(&TFilesHooks::RtfWriter, &WriterLookingAtTarget);
    for (const char* Name : {"copy.rtf", "fresh.rtf"}) {
        SCOPED_TRACE(Name);
        NewNameTarget = Path(Name);
        NewNameSeenWhileWriting = -1;
        if (std::string(Name) == "copy.rtf") {
            EXPECT_EQ(F.WriteToFile(NewNameTarget, 0), 0);
        } else {
            Host.Answers = {{NewNameTarget, dfmtRtf}};
            EXPECT_EQ(F.SaveAs(Doc.FileName, 1), 0);
            EXPECT_TRUE(HandleIsFile(F.FileHandle, NewNameTarget));
        }
        EXPECT_EQ(NewNameSeenWhileWriting, 0);
        EXPECT_NE(Read(NewNameTarget).find("new"), std::string::npos);
    }
    // A write that fails leaves no file under the new name, and the document its own file.
    test::SetFilesHook(&TFilesHooks::OutputWrite, [](int, const void*, size_t) -> long {
        errno = ENOSPC;
        return -1;
    });
    NewNameTarget = Path("never.rtf");
    Host.Answers = {{NewNameTarget, dfmtRtf}};
    EXPECT_EQ(F.SaveAs(Doc.FileName, 1), 2);
    test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
    EXPECT_FALSE(Exists(NewNameTarget));
    EXPECT_EQ(Doc.FileName, Path("fresh.rtf"));
}

// The type follows the name typed: "out.txt" with the type left at Rich Text saves plain text;
// a type the user picks gives the name its extension, the Encrypted type always ("j1.docx"
// becomes "j1.cod", never an encrypted file named ".docx"); a changed name that is taken is
// confirmed first (No: the dialog again).
TEST_F(SaveCommandsTest, TheTypeAndTheNameChosenAgree) {
    struct TCase {
        const char* Typed;
        int32_t Start, Chosen;
        const char* Name;
        int32_t Format;
    } Cases[] = {
        {"out.txt", dfmtRtf, dfmtRtf, "out.txt", dfmtText},
        {"out.doc", dfmtRtf, dfmtRtf, "out.doc", dfmtWord97},
        {"out.doc", dfmtRtf, dfmtText, "out.txt", dfmtText},
        {"j1.docx", dfmtRtf, dfmtEncrypted, "j1.cod", dfmtEncrypted},
        {"j1.rtf", dfmtEncrypted, dfmtEncrypted, "j1.cod", dfmtEncrypted},
        {"notes.v2", dfmtRtf, dfmtText, "notes.v2", dfmtText},
        {"same.rtf", dfmtRtf, dfmtRtf, "same.rtf", dfmtRtf},
    };
    for (const TCase& C : Cases) {
        TSaveHost::TSaveDialog D;
        D.FileName = "/d/" + std::string(C.Typed);
        D.Format = C.Chosen;
        MatchTypeAndName(D, C.Start);
        EXPECT_EQ(D.FileName, "/d/" + std::string(C.Name)) << C.Typed;
        EXPECT_EQ(D.Format, C.Format) << C.Typed;
    }

    TDoc Doc(true);
    Open(Doc, "a.rtf", "{\\rtf1 old\\par}", dfmtRtf, "new");
    TDocFiles& F = DocFiles(Doc);
    Host.Answers = {{Path("out.txt"), dfmtRtf}};
    ASSERT_EQ(F.SaveAs(Doc.FileName, 1), 0);
    EXPECT_EQ(Doc.FormatCode, dfmtText);
    EXPECT_EQ(Read(Path("out.txt")), "new");

    Write("j1.cod", "taken");
    Boxes.Boxes.clear();
    Host.Answers = {{Path("j1.docx"), dfmtEncrypted}, {Path("j2.docx"), dfmtEncrypted}};
    Host.Passwords = {"secret12"};
    Boxes.Answer = mbNo;
    ASSERT_EQ(F.SaveAs(Doc.FileName, 1), 0);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0], "Q: \"" + Path("j1.cod") + "\" already exists.\rDo you want to "
                              "replace it?");
    EXPECT_EQ(Read(Path("j1.cod")), "taken");
    EXPECT_EQ(Doc.FileName, Path("j2.cod"));
    EXPECT_EQ(Doc.FormatCode, dfmtEncrypted);
    EXPECT_FALSE(Exists(Path("j2.docx")));
    EXPECT_EQ(Read(Path("j2.cod")).substr(0, 10), "987D Ttcad");
}

// The Document Properties dialog comes only with the option on, when forced or pending, and
// for formats below plain text; its cancel stops the save.
TEST_F(SaveCommandsTest, OfferDocProperties) {
    struct TCase {
        bool Option, Force, Pending;
        int32_t Format;
        bool Ok;
        int Shown;
        bool Result;
    };
    const TCase Cases[] = {
        {false, true, true, dfmtRtf, false, 0, true},
        {true, false, false, dfmtRtf, false, 0, true},
        {true, true, false, dfmtText, false, 0, true},
        {true, true, false, dfmtRtf, true, 1, true},
        {true, false, true, dfmtDocx, false, 1, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(&C - Cases);
        TDoc Doc(true);
        Open(Doc, "a.txt", "x\r\n", dfmtText, "A title here. More");
        Doc.FormatCode = C.Format;
        Options.LoadSave.OfferDocProp = C.Option;
        DocFiles(Doc).DocPropertiesPending = C.Pending;
        Shell.PropertiesOk = C.Ok;
        Shell.PropertiesShown = 0;
        EXPECT_EQ(DocFiles(Doc).OfferDocProperties(C.Force), C.Result);
        EXPECT_EQ(Shell.PropertiesShown, C.Shown);
        if (C.Shown) {
            EXPECT_EQ(Doc.Title, u"A title here");
            EXPECT_FALSE(DocFiles(Doc).DocPropertiesPending);
        }
    }
}

// The Didido Vori is saved to its own file as a copy (it keeps its name); Save As offers a new
// document name in the format last used for selections, keeps the Vori's name afterwards and
// remembers the chosen format.
TEST_F(SaveCommandsTest, DididoVoriSaves) {
    TDoc Doc(true);
    Open(Doc, "Vori.rtf", "x\r\n", dfmtText, "clip");
    Doc.FormatCode = dfmtRtf;
    Shell.VoriDoc = &Doc;
    Host.VoriFile = Path("Vori.rtf");
    static bool SavingSeen = false;
    test::SetFilesHook(&TFilesHooks::RtfWriter, [](TSaveState& S) -> uint8_t {
        SavingSeen = DocFiles(S.Doc).SavingDididoVori && DocFiles(S.Doc).WritingCopy;
        return test::ScriptWriter(S);
    });
    DocFiles(Doc).CloseFile();
    EXPECT_EQ(DocFiles(Doc).Save(), 0);
    EXPECT_TRUE(SavingSeen);
    EXPECT_EQ(Read(Path("Vori.rtf")), "{\\rtf1 clip\\par }");
    EXPECT_TRUE(LogHas(Host.Log, "EditingTime"));
    EXPECT_FALSE(DocFiles(Doc).SavingDididoVori);
    EXPECT_TRUE(Host.Dialogs.empty());
    // Written into its own file the Vori counts as saved, though written as a copy.
    EXPECT_FALSE(Doc.Modified);
    EXPECT_FALSE(LogHas(Host.Log, "Recent " + Path("Vori.rtf")));
    Doc.SetModified(true);

    Options.Internal.SaveSelAs_DefDocFmt = "DOCX";
    Host.Answers = {{Path("clips.txt"), dfmtText}};
    EXPECT_EQ(DocFiles(Doc).SaveAs(Doc.FileName, 1), 0);
    ASSERT_EQ(Host.Dialogs.size(), 1u);
    EXPECT_EQ(Host.Dialogs[0].Format, dfmtDocx);
    EXPECT_EQ(std::filesystem::path(Host.Dialogs[0].FileName).extension(), ".docx");
    EXPECT_EQ(Read(Path("clips.txt")), "clip");
    EXPECT_EQ(Doc.FileName, Path("Vori.rtf"));
    EXPECT_EQ(DocFiles(Doc).FileHandle, -1);
    EXPECT_EQ(Options.Internal.SaveSelAs_DefDocFmt, "TXT");
    EXPECT_TRUE(Doc.Modified); // written elsewhere, it stays modified
    EXPECT_TRUE(LogHas(Host.Log, "Recent " + Path("clips.txt")));
    Shell.VoriDoc = nullptr;
}

// What a successful write to a file changes in the document, by the kind of write: a save
// marks it saved in the format written and adds the file to the recent files; a copy changes
// nothing; a selection only joins the recent files; the Didido Vori, always written as a copy,
// counts as saved in its own file only; a save into the clip library stays off the recent
// files and keeps the document's format.
TEST_F(SaveCommandsTest, WhatAWriteChangesInTheDocument) {
    struct TCase {
        const char* Name;
        uint8_t Flags;
        bool Vori, SafeCopy, Backup, Selection;
        std::string Target;
        bool Saved, Recent;
    };
    const TCase Cases[] = {
        {"a save", 0, false, false, false, false, "a.rtf", true, true},
        {"a copy", dsfCopy, false, false, false, false, "copy.rtf", false, false},
        {"a selection", dsfCopy, false, false, false, true, "part.rtf", false, true},
        {"the Vori into its own file", dsfCopy, true, false, false, false, "Vori.rtf", true, false},
        {"the Vori elsewhere", dsfCopy, true, false, false, false, "clips.rtf", false, true},
        {"a safe copy of the Vori", dsfCopy, true, true, false, false, "Vori.rtf", false, false},
        {"a backup of the Vori", dsfCopy, true, false, true, false, "Vori.rtf", false, false},
        {"a save into the clip library", 0, false, false, false, false, "Clips/c.rtf", true, false},
    };
    Host.VoriFile = Path("Vori.rtf");
    Options.ClipLib.Folder = Path("clips/"); // compared without regard to case
    std::filesystem::create_directories(Path("Clips"));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDoc Doc(true);
        Open(Doc, "a.txt", "old\r\n", dfmtText, "text");
        Doc.SetFlag(dfNewDocument);
        Doc.SavedUndoIndex = -2; // saved before the last edit
        Shell.VoriDoc = C.Vori ? &Doc : nullptr;
        TDocFiles& F = DocFiles(Doc);
        F.MakingSafeCopy = C.SafeCopy;
        F.MakingBackup = C.Backup;
        F.SavingSelection = C.Selection;
        Host.Log.clear();
        Doc.FileName = Path(C.Target);
        TDocSavingOptions O;
        Doc.GetMainTextRange(O.Range);
        O.Format = dfmtRtf;
        O.Flags = C.Flags;
        EXPECT_EQ(F.SaveToFile(O), 0);
        F.MakingSafeCopy = F.MakingBackup = F.SavingSelection = false;
        Shell.VoriDoc = nullptr;
        EXPECT_NE(Read(Path(C.Target)).find("text\\par }"), std::string::npos);
        EXPECT_EQ(Doc.Modified, !C.Saved);
        EXPECT_EQ(Doc.SavedUndoIndex == Doc.UndoIndex, C.Saved);
        EXPECT_EQ(LogHas(Host.Log, "Recent " + Path(C.Target)), C.Recent);
        const bool Bookkept = C.Flags == 0 && C.Target.find('/') == std::string::npos;
        EXPECT_EQ(Doc.FormatCode, Bookkept ? dfmtRtf : dfmtText);
        EXPECT_EQ(Doc.Flag(dfNewDocument), !Bookkept);
    }
}

TEST_F(SaveCommandsTest, ActivateWindow) {
    TDoc Doc(true);
    std::vector<int32_t> Sounds;
    TFoundationHooks H = FoundationHooks();
    H.PlayEvent = [&](int32_t E) { Sounds.push_back(E); };
    SetFoundationHooks(H);
    Host.Minimized = true;
    Host.Active = false;
    Host.Maximized = true;
    DocFiles(Doc).ActivateWindow();
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"Restore", "DocBar", "Maximize ready"}));
    EXPECT_EQ(Sounds, std::vector<int32_t>{4400});
    EXPECT_FALSE(Doc.Flag(dfReady));
    EXPECT_TRUE(Shell.Log.Has("ActivateDoc"));
}

TEST(SaveCommandFormats, ShortNames) {
    EXPECT_EQ(FormatOfShortName("docx"), dfmtDocx);
    EXPECT_EQ(FormatOfShortName(".COD"), dfmtEncrypted);
    EXPECT_EQ(FormatOfShortName(""), dfmtRtf);
    EXPECT_STREQ(FormatShortName(9), "TXT");
    EXPECT_EQ(WithFormatExtension("/a.b/c", dfmtText), "/a.b/c.txt");
    EXPECT_EQ(WithFormatExtension("/a/c.wri", dfmtRtf), "/a/c.rtf");
}

} // namespace
} // namespace mv
