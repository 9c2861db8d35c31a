#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "files/Encryption.h"
#include "foundation/Files.h"
#include "tests/files/SaveTestSupport.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"

namespace mv {
namespace {

using SafeCopiesTest = test::SaveCommandsFixture;

// A write that fails as on a full disk.
long FailFullDisk(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

std::string SafeCopyTempFolder() {
    std::string F;
    GetSafeCopyFolder(F);
    return F;
}

// The names in the safe-copy folder (the user's state folder, which outlives a reboot).
std::vector<std::string> SafeCopyEntries() {
    std::vector<std::string> Names;
    std::error_code Ec;
    for (const auto& E : std::filesystem::directory_iterator(SafeCopyTempFolder(), Ec))
        Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

// The conditions under which a tick writes a safe copy: a change since the last one, a
// modified document (or one that has a safe copy already), safe copies switched on, no save
// of the document running, and not the Didido Vori.
TEST_F(SafeCopiesTest, WhenASafeCopyIsDue) {
    struct TCase {
        const char* Name;
        bool Changed, Modified, Vori, Saving;
        int32_t AutoSave;
        bool Made;
    };
    const TCase Cases[] = {
        {"changed and modified", true, true, false, false, 3, true},
        {"no change since the last one", false, true, false, false, 3, false},
        {"not modified, no safe copy yet", true, false, false, false, 3, false},
        {"the Didido Vori", true, true, true, false, 3, false},
        {"a save runs", true, true, false, true, 3, false},
        {"safe copies off", true, true, false, false, 0, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDoc Doc(true);
        Open(Doc, "a.txt", "old\r\n", dfmtText, "new");
        Doc.SetFlag(dfSafeCopyDue, C.Changed);
        Doc.SetModified(C.Modified);
        Shell.VoriDoc = C.Vori ? &Doc : nullptr;
        Options.LoadSave.AutoSave = C.AutoSave;
        {
            TFlagScope Saving(Doc);
            if (C.Saving) Saving.On(dfNoSafeCopy);
            DocFiles(Doc).SaveSafeCopy();
        }
        EXPECT_EQ(DocFiles(Doc).SafeCopyExists, C.Made);
        bool Found = false;
        for (const std::string& N : SafeCopyEntries())
            Found = Found || N.ends_with(".aad");
        EXPECT_EQ(Found, C.Made);
        Shell.VoriDoc = nullptr;
    }
}

// The first safe copy lies in the safe-copy folder as "~Vuz....aad", written as RTF with the
// name and format of the document; it is held open and rewritten in place after the next
// change only. Saving the document wipes it; the next change starts a new one; a document
// that goes takes its safe copy along.
TEST_F(SafeCopiesTest, LifeOfASafeCopy) {
    auto Doc = std::make_unique<TDoc>(true);
    Open(*Doc, "a.txt", "old\r\n", dfmtText, "first");
    TDocFiles& F = DocFiles(*Doc);
    // The window is refreshed once the write has ended (the status bar's safe-copy icon
    // shows a copy that exists and is not being written).
    std::vector<bool> RunningAtRefresh;
    Shell.OnUpdateUI = [&] { RunningAtRefresh.push_back(F.SafeCopyRunning); };
    F.SaveSafeCopy();
    Shell.OnUpdateUI = nullptr;
    EXPECT_EQ(RunningAtRefresh, std::vector<bool>{false});
    ASSERT_TRUE(F.SafeCopyExists);
    const std::string Name = F.SafeCopyName;
    const std::filesystem::path P(Name);
    EXPECT_EQ(P.parent_path().string() + "/", SafeCopyTempFolder());
    EXPECT_EQ(P.filename().string().rfind("~Vuz", 0), 0u);
    EXPECT_EQ(P.extension(), ".aad");
    EXPECT_EQ(Read(Name), "{\\rtf1 {\\*\\autosavedorigname " + Path("a.txt") +
                              "}{\\*\\autosavedorigfmt txt}first\\par }");
    EXPECT_TRUE(HandleIsFile(F.SafeCopyHandle, Name));
    EXPECT_FALSE(F.SafeCopyEncrypted);
    EXPECT_FALSE(Doc->Flag(dfSafeCopyDue));
    EXPECT_EQ(Doc->SafeCopyUndoIndex, Doc->UndoIndex);
    EXPECT_EQ(Doc->FileName, Path("a.txt")); // the document's own name and file are back
    EXPECT_TRUE(HandleIsFile(F.FileHandle, Path("a.txt")));
    EXPECT_TRUE(Doc->Modified);
    EXPECT_EQ(Read(Path("a.txt")), "old\r\n");

    Edit(*Doc, "second");
    Doc->ClearFlag(dfSafeCopyDue);
    F.SaveSafeCopy(); // no change since the last safe copy
    EXPECT_NE(Read(Name).find("first"), std::string::npos);
    Doc->SetFlag(dfSafeCopyDue);
    F.SaveSafeCopy();
    EXPECT_EQ(F.SafeCopyName, Name);
    EXPECT_NE(Read(Name).find("second"), std::string::npos);
    EXPECT_TRUE(HandleIsFile(F.SafeCopyHandle, Name));

    EXPECT_EQ(F.Save(), 0);
    EXPECT_FALSE(Exists(Name));
    EXPECT_FALSE(F.SafeCopyExists);
    EXPECT_EQ(F.SafeCopyHandle, -1);

    Edit(*Doc, "third");
    F.SaveSafeCopy();
    ASSERT_TRUE(F.SafeCopyExists);
    const std::string Next = F.SafeCopyName;
    EXPECT_TRUE(Exists(Next));
    Doc.reset();
    EXPECT_FALSE(Exists(Next));
}

// A first safe copy that cannot be written leaves nothing behind; a rewrite that fails keeps
// the previous safe copy and its handle. Both stay due for the next tick.
TEST_F(SafeCopiesTest, FailedSafeCopies) {
    TDoc Doc(true);
    Open(Doc, "a.txt", "old\r\n", dfmtText, "first");
    TDocFiles& F = DocFiles(Doc);
    Boxes.ErrorAnswer = mbCancel;
    test::SetFilesHook(&TFilesHooks::OutputWrite, FailFullDisk);
    F.SaveSafeCopy();
    test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
    EXPECT_FALSE(F.SafeCopyExists);
    EXPECT_TRUE(F.SafeCopyName.empty());
    EXPECT_EQ(F.SafeCopyHandle, -1);
    for (const std::string& N : SafeCopyEntries())
        EXPECT_FALSE(N.ends_with(".aad")) << N;
    EXPECT_TRUE(Doc.Flag(dfSafeCopyDue));

    F.SaveSafeCopy();
    ASSERT_TRUE(F.SafeCopyExists);
    const std::string Name = F.SafeCopyName;
    Edit(Doc, "second");
    test::SetFilesHook(&TFilesHooks::OutputWrite, FailFullDisk);
    F.SaveSafeCopy();
    test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
    EXPECT_TRUE(F.SafeCopyExists);
    EXPECT_EQ(F.SafeCopyName, Name);
    EXPECT_NE(Read(Name).find("first"), std::string::npos);
    EXPECT_TRUE(HandleIsFile(F.SafeCopyHandle, Name));
    EXPECT_TRUE(Doc.Flag(dfSafeCopyDue));
    EXPECT_EQ(Doc.FileName, Path("a.txt"));
    EXPECT_FALSE(F.SafeCopyRunning);
    EXPECT_FALSE(F.MakingSafeCopy);
}

// A full safe-copy folder: the first failing tick says once that crash recovery is paused and
// why; later ticks try again without a box, and once a safe copy is written again a later
// failure is told again.
TEST_F(SafeCopiesTest, AFullTemporaryFolderIsToldOnceThenRetriedQuietly) {
    TDoc Doc(true);
    Open(Doc, "a.txt", "old\r\n", dfmtText, "first");
    TDocFiles& F = DocFiles(Doc);
    std::string Folder;
    GetSafeCopyFolder(Folder);
    Folder.pop_back();
    const std::string Notice =
        "W: Crash recovery is paused: safe copies of your documents cannot be written to the "
        "folder \"" +
        Folder +
        "\".\r\rThe disk is full.\r\rMervolin keeps trying and resumes by itself when there "
        "is room again.";
    F.SaveSafeCopy(); // written: nothing is paused
    ASSERT_TRUE(F.SafeCopyExists);
    Edit(Doc, "second");
    Boxes.Boxes.clear();
    test::SetFilesHook(&TFilesHooks::OutputWrite, FailFullDisk);
    for (int Tick = 0; Tick < 3; ++Tick)
        F.SaveSafeCopy();
    EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{Notice});
    test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
    F.SaveSafeCopy();
    EXPECT_NE(Read(F.SafeCopyName).find("second"), std::string::npos);
    Edit(Doc, "third");
    test::SetFilesHook(&TFilesHooks::OutputWrite, FailFullDisk);
    F.SaveSafeCopy();
    F.SaveSafeCopy();
    test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
    EXPECT_EQ(Boxes.Boxes, (std::vector<std::string>{Notice, Notice}));
    EXPECT_NE(Read(F.SafeCopyName).find("second"), std::string::npos);
    F.SaveSafeCopy(); // resumes, for the tests that follow
}

// At the end of the session a modified document leaves a safe copy that outlives it and the
// clean-up at exit, even with safe copies switched off; an unmodified one leaves nothing.
TEST_F(SafeCopiesTest, TheEndOfTheSessionKeepsSafeCopiesOfModifiedDocuments) {
    Options.LoadSave.AutoSave = 0;
    for (const bool Modified : {true, false}) {
        SCOPED_TRACE(Modified);
        std::string Kept;
        {
            TDoc Doc(true);
            Open(Doc, "a.txt", "old\r\n", dfmtText, "unsaved work");
            Doc.SetModified(Modified);
            EXPECT_EQ(DocFiles(Doc).KeepSafeCopyForNextStart(), Modified);
            for (const std::string& N : SafeCopyEntries())
                if (N.ends_with(".aad")) Kept = SafeCopyTempFolder() + N;
            EXPECT_FALSE(DocFiles(Doc).SafeCopyExists);
        }
        DeleteTemporaryFiles();
        EXPECT_EQ(Kept.empty(), !Modified);
        if (!Modified) continue;
        EXPECT_NE(Read(Kept).find("unsaved work"), std::string::npos);
        std::filesystem::remove(Kept);
    }
}

// An encrypted document with a password gets a safe copy encrypted under that password,
// which starts with the encrypted signature; without a password the safe copy is RTF.
TEST_F(SafeCopiesTest, EncryptedDocumentsGetEncryptedSafeCopies) {
    for (const bool WithPassword : {true, false}) {
        SCOPED_TRACE(WithPassword);
        TDoc Doc(true);
        Open(Doc, "a.txt", "old\r\n", dfmtText, "secret text");
        Doc.FormatCode = dfmtEncrypted;
        TDocFiles& F = DocFiles(Doc);
        F.EncPassword = WithPassword ? GetEncryptionManager().ScrambleString("pw") : "";
        F.SaveSafeCopy();
        ASSERT_TRUE(F.SafeCopyExists);
        EXPECT_EQ(F.SafeCopyEncrypted, WithPassword);
        const std::string Bytes = Read(F.SafeCopyName);
        if (WithPassword) {
            EXPECT_EQ(Bytes.rfind(EncryptedSignature, 0), 0u);
            EXPECT_EQ(Bytes.find("secret text"), std::string::npos);
            EXPECT_TRUE(VerifyEncryptedBytes(reinterpret_cast<const uint8_t*>(Bytes.data()),
                                             int64_t(Bytes.size()), "pw"));
        } else {
            EXPECT_EQ(Bytes.rfind("{\\rtf1 ", 0), 0u);
        }
    }
}

// A safe copy written by the RTF writer and left by a crash is restored: the document takes
// the name and format of the one it stands for (an OpenDocument file comes back as format 3,
// so that Save goes through the format check; an encrypted one is read with its password),
// keeps the safe copy open as its own, holds no file, counts as modified, and its first Save
// goes to Save As.
TEST_F(SafeCopiesTest, RestoringASafeCopy) {
    struct TCase {
        const char* Name;
        std::string File;
        int32_t Format;
        std::string Password; // the document's; empty: none
        bool Encrypted;       // the safe copy is written encrypted
    };
    const TCase Cases[] = {
        {"an RTF document", "letter.rtf", dfmtRtf, "", false},
        {"an OpenDocument file", "report.odt", dfmtOdt, "", false},
        {"a name beyond ASCII", "caf\xc3\xa9 notes.txt", dfmtText, "", false},
        {"an encrypted document", "secret.cod", dfmtEncrypted, "pw", true},
        {"an encrypted document without a password", "open.cod", dfmtEncrypted, "", false},
    };
    test::TLayoutManagers Managers;
    test::SetFilesHook(&TFilesHooks::RtfWriter, nullptr); // the real writer
    std::string Asked;
    test::TPasswordLoadHost OpenHost;
    OpenHost.Answer = [&](std::string& P) {
        Asked = "asked";
        P = "pw";
        return true;
    };
    test::SetFilesHook(&TFilesHooks::Load, &OpenHost);
    int N = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Left;
        {
            TDoc Doc(true);
            Open(Doc, C.File, "old\r\n", dfmtText, "restored text");
            Doc.FormatCode = C.Format;
            if (!C.Password.empty())
                DocFiles(Doc).EncPassword = GetEncryptionManager().ScrambleString(C.Password);
            DocFiles(Doc).SaveSafeCopy();
            ASSERT_TRUE(DocFiles(Doc).SafeCopyExists);
            EXPECT_EQ(DocFiles(Doc).SafeCopyEncrypted, C.Encrypted);
            // What a crash leaves: the file outlives the program.
            Left = Path("~Vuz" + std::to_string(++N) + ".aad");
            std::filesystem::copy_file(DocFiles(Doc).SafeCopyName, Left);
        }
        EXPECT_EQ(Read(Left).rfind(EncryptedSignature, 0) == 0, C.Encrypted);
        Asked.clear();
        TDoc Restored(true);
        TDocFiles& F = DocFiles(Restored);
        F.RestoredSafeCopy = true;
        TDocOpeningOptions O;
        O.FileName = Left;
        O.Format = dfmtDetect;
        ASSERT_TRUE(LoadDocument(Restored, O));
        EXPECT_EQ(Asked.empty(), !C.Encrypted);
        EXPECT_EQ(Restored.FileName, Path(C.File));
        EXPECT_EQ(Restored.FormatCode, C.Format);
        EXPECT_EQ(test::PlainText(Restored, 0), "restored text");
        EXPECT_EQ(F.SafeCopyEncrypted, C.Encrypted);
        EXPECT_TRUE(F.SafeCopyExists);
        EXPECT_EQ(F.SafeCopyName, Left);
        EXPECT_TRUE(HandleIsFile(F.SafeCopyHandle, Left));
        EXPECT_EQ(F.FileHandle, -1);
        EXPECT_TRUE(Restored.Modified);
        EXPECT_TRUE(Restored.Flag(dfSafeCopyDue)); // changed since its last safe copy
        if (C.Format != dfmtOdt) continue;

        Host.Dialogs.clear();
        EXPECT_EQ(F.Save(), 1); // Save As, cancelled
        ASSERT_EQ(Host.Dialogs.size(), 1u);
        EXPECT_EQ(Host.Dialogs[0].Title, "Save Document As");
        EXPECT_TRUE(Exists(Left));

        Host.Answers = {{Path("report.rtf"), dfmtRtf}};
        EXPECT_EQ(F.Save(), 0);
        EXPECT_FALSE(Exists(Left));
        EXPECT_FALSE(F.RestoredSafeCopy);
        EXPECT_EQ(Restored.FileName, Path("report.rtf"));
        EXPECT_EQ(Restored.FormatCode, dfmtRtf);
        const std::string Saved = Read(Path("report.rtf"));
        EXPECT_NE(Saved.find("restored text"), std::string::npos) << Saved;
        EXPECT_EQ(Saved.find("autosaved"), std::string::npos) << Saved;
    }
}

} // namespace
} // namespace mv
