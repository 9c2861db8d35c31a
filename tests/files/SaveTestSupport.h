// What the save-command and safe-copy tests share: a save host that answers the file dialog
// from a script and records what the commands asked of the shell, a shell that knows the
// open documents, a small writer for every format, and documents opened from scratch files.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/Hooks.h"
#include "files/SaveToFile.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Hooks.h"

namespace mv::test {

// The save dialog answers from Answers (full path and format; an empty path cancels, and so
// does an exhausted script); every dialog shown is kept in Dialogs.
class TScriptSaveHost : public TSaveHost {
public:
    struct TAnswer {
        std::string Path;
        int32_t Format = 0;
    };
    std::deque<TAnswer> Answers;
    std::vector<TSaveDialog> Dialogs;
    std::vector<std::string> Log;
    std::deque<std::string> Passwords; // QueryPasswordForSaving; exhausted: Cancel
    int PasswordQueries = 0;
    std::string Templates;
    std::string VoriFile; // DididoVoriFileName
    bool Minimized = false, Maximized = false, Active = true;

    bool SaveDialog(TSaveDialog& D) override {
        Dialogs.push_back(D);
        if (Answers.empty()) return false;
        const TAnswer A = Answers.front();
        Answers.pop_front();
        if (A.Path.empty()) return false;
        D.FileName = A.Path;
        D.Format = A.Format;
        return true;
    }
    void RememberSavingDoc(const std::string& Name, const std::string&) override {
        Log.push_back("Remember " + Name);
    }
    void AddToRecentFiles(const std::string& Name) override { Log.push_back("Recent " + Name); }
    void UpdateDocCaptions() override { Log.push_back("Captions"); }
    void StoreEditingTime(TDoc&) override { Log.push_back("EditingTime"); }
    std::string TemplatesFolder() override { return Templates; }
    std::string DididoVoriFileName() override { return VoriFile; }
    bool QueryPasswordForSaving(std::string& Password) override {
        ++PasswordQueries;
        if (Passwords.empty()) return false;
        Password = Passwords.front();
        Passwords.pop_front();
        return true;
    }
    bool IsActiveDoc(const TDoc&) override { return Active; }
    bool IsWindowMinimized(const TDoc&) override { return Minimized; }
    void RestoreWindow(TDoc&) override { Log.push_back("Restore"); }
    bool ActiveWindowMaximized() override { return Maximized; }
    void MaximizeWindow(TDoc& Doc) override {
        Log.push_back(std::string("Maximize") + (Doc.Flag(dfReady) ? " ready" : ""));
    }
    void ShowActiveDocButton() override { Log.push_back("DocBar"); }
};

// Answers boxes: errors with ErrorAnswer, questions with Answer, notices with OK; each box's
// text is kept with its kind ("W: ", "E: ", "I: ", "Q: ").
class TSavePresenter : public TMsgDlgPresenter {
public:
    TMessageButton Answer = mbYes;
    TMessageButton ErrorAnswer = mbCancel;
    std::vector<std::string> Boxes;
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        static const char* const Kinds[] = {"W: ", "E: ", "I: ", "Q: ", "C: "};
        Boxes.push_back(Kinds[Form.Kind] + Form.Text);
        const TMessageButton B = Form.Kind == mtError ? ErrorAnswer : Answer;
        if (HasButton(Form.Buttons, B)) return Form.AnswerClick(B);
        return HasButton(Form.Buttons, mbOK) ? Form.AnswerClick(mbOK) : mrCancel;
    }
    void ShowPlainMessageBox(const std::string&, const std::string&) override {}
};

// The shell's open-document list: FindOpenDoc answers from OpenFiles.
class TSaveShell : public TFakeShell, public TUserPrompts {
public:
    std::vector<std::pair<std::string, TDoc*>> OpenFiles;
    bool PropertiesOk = true;
    int PropertiesShown = 0;
    std::function<void()> OnUpdateUI; // called as the window is refreshed
    void UpdateUI() override {
        if (OnUpdateUI) OnUpdateUI();
        TFakeShell::UpdateUI();
    }
    TDoc* FindOpenDoc(const std::string& Name) override {
        for (auto& [F, D] : OpenFiles)
            if (F == Name) return D;
        return nullptr;
    }
    bool ShowDocumentProperties(TDoc&) override {
        ++PropertiesShown;
        return PropertiesOk;
    }
    void ActivateDoc(TDoc&) override { Log.Add("ActivateDoc"); }
};

// Stands in for the RTF writer (formats 0, 3 and 5, and the text of encrypted documents):
// "{\\rtf1 ", the safe-copy origin while a safe copy is made, each body paragraph's text and
// "\\par ", then "}". The RTF reader reads it back. Plain text goes through its real writer.
inline uint8_t ScriptWriter(TSaveState& S) {
    TDoc& Doc = S.Doc;
    auto Out = [&](const std::string& T) { S.OutputBytes(T.data(), int32_t(T.size())); };
    Out("{\\rtf1 ");
    if (DocFiles(Doc).MakingSafeCopy)
        Out("{\\*\\autosavedorigname " + S.Options.DocumentName + "}{\\*\\autosavedorigfmt " +
            DocFormats[Doc.FormatCode % DocFormatCount].Extension + "}");
    for (int32_t P = S.Options.Range.From.Par; P <= S.Options.Range.To.Par; ++P)
        Out(PlainText(Doc, P) + "\\par ");
    Out("}");
    return 0;
}

class SaveCommandsFixture : public LoadTest {
protected:
    TScriptSaveHost Host;
    TSaveShell Shell;
    TSavePresenter Boxes;

    void SetUp() override {
        LoadTest::SetUp();
        test::SetFilesHook(&TFilesHooks::DocReader, nullptr); // the real readers
        test::SetFilesHook(&TFilesHooks::RtfWriter, &ScriptWriter);
        TFoundationHooks H = FoundationHooks();
        H.MsgDlgPresenter = &Boxes;
        SetFoundationHooks(H);
        OldFiles = FilesHooks();
        TFilesHooks F = OldFiles;
        F.Save = &Host;
        SetFilesHooks(F);
        OldDocHooks = DocumentHooks();
        TDocumentHooks D = OldDocHooks;
        D.SetShell(&Shell);
        SetDocumentHooks(D);
        Shell.WithWindows = false;
        OldOptions = Options;
        Options.LoadSave.UseDocFolder = false;
        Options.LoadSave.CreateBackup = false;
        Host.Templates = (Dir / "Templates").string() + "/";
    }
    void TearDown() override {
        Options = OldOptions;
        test::SetFilesHook(&TFilesHooks::OutputWrite, nullptr);
        SetDocumentHooks(OldDocHooks);
        SetFilesHooks(OldFiles);
        test::SetFilesHook(&TFilesHooks::DocWriter, nullptr);
        test::SetFilesHook(&TFilesHooks::RtfWriter, nullptr);
        LoadTest::TearDown();
    }

    std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
    static std::string Read(const std::string& P) {
        if (!std::filesystem::exists(P)) return "<missing>";
        TMemory M;
        M.LoadFromFile(P);
        return std::string(M.Data ? reinterpret_cast<const char*>(M.Data) : "", size_t(M.Size));
    }
    static bool Exists(const std::string& P) { return std::filesystem::exists(P); }

    // A document opened from the file Name holding Bytes (read as Format), edited: its
    // first paragraph's text becomes Text.
    void Open(TDoc& Doc, const std::string& Name, const std::string& Bytes, int32_t Format,
              const std::string& Text = "edited") {
        Write(Name, Bytes);
        TDocOpeningOptions O;
        O.FileName = Path(Name);
        O.Format = Format;
        ASSERT_TRUE(LoadDocument(Doc, O));
        Edit(Doc, Text);
    }
    static void Edit(TDoc& Doc, const std::string& Text) {
        TPar& P = Doc.Par(0);
        P.Text.SetSize(0);
        P.Chars.SetSize(0);
        AddPlain(P, Text);
        AddParMark(P);
        P.TextChanged();
        Doc.SetModified(true);
        Doc.SetFlag(dfSafeCopyDue);
    }
    // The descriptor refers to the file now at P.
    static bool HandleIsFile(int Fd, const std::string& P) {
        struct stat A, B;
        return Fd >= 0 && ::fstat(Fd, &A) == 0 && ::stat(P.c_str(), &B) == 0 &&
               A.st_ino == B.st_ino && A.st_dev == B.st_dev;
    }

private:
    TFilesHooks OldFiles;
    TDocumentHooks OldDocHooks;
    TOptions OldOptions;
};

} // namespace mv::test
