// What the load tests share: a presenter that answers message boxes and records them, a
// reader driven by the test, scratch files, and a count of the temporary entries a load
// could leave behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/DocReaders.h"
#include "files/Hooks.h"
#include "files/LoadDocument.h"
#include "files/LoadState.h"
#include "foundation/Files.h"
#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv::test {

class TLoadPresenter : public TMsgDlgPresenter {
public:
    TMessageButton Answer = mbYes;         // questions
    TMessageButton ErrorAnswer = mbCancel; // error boxes with Retry and Cancel
    std::vector<std::string> Questions, Errors;
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        if (Form.Kind == mtError) {
            Errors.push_back(Form.Text);
            return HasButton(Form.Buttons, ErrorAnswer) ? Form.AnswerClick(ErrorAnswer) : mrOk;
        }
        Questions.push_back(Form.Text);
        return Form.AnswerClick(Answer);
    }
    void ShowPlainMessageBox(const std::string&, const std::string&) override {}
};

// The reader every format reads through in these tests: Body when set, else ReadLines.
inline std::function<bool(TDocLoadState&)> ReaderBody;
inline bool ScriptReader(TDocLoadState& State) {
    return ReaderBody ? ReaderBody(State) : false;
}

// Every byte of the input, read one at a time with a refill before each; Blocks gets the
// (file offset, end) of every window seen.
inline std::string ConsumeInput(TDocLoadState& S,
                                std::vector<std::pair<int64_t, int32_t>>* Blocks = nullptr) {
    std::string Bytes;
    std::pair<int64_t, int32_t> Last{-1, -1};
    for (;;) {
        RefillInputWindow(S);
        if (Blocks && std::make_pair(S.BufferOffset, S.End) != Last) {
            Last = {S.BufferOffset, S.End};
            Blocks->push_back(Last);
        }
        if (S.Pos >= S.End) break;
        Bytes += char(S.Buffer[S.Pos++]);
    }
    return Bytes;
}

// Paragraphs of plain text; "\n" ends one with a paragraph mark, "\f" with a section break
// of the document's first section, "|" starts the next paragraph (a text ending in "\n|"
// ends with an empty paragraph).
inline void FillParagraphs(TDocLoadState& S, const std::string& Text) {
    TDoc& Doc = *S.Doc;
    for (char C : Text) {
        if (C == '\n')
            AddParMark(*S.CurPar);
        else if (C == '\f')
            AddRecord(*S.CurPar, rcSectionBreak, int32_t(Doc.Sections[0]->Handle()));
        if (C == '|') {
            Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
            S.CurPar = Doc.Paragraphs.back().get();
            S.CurPar->ParFormat = DefaultParFormat;
        } else if (C != '\n' && C != '\f') {
            AddPlain(*S.CurPar, std::string(1, C));
        }
    }
}

// Loads RTF from memory into Doc as a paste or an insertion does (no questions).
inline bool LoadRtfFromMemory(TDoc& Doc, const std::string& Bytes) {
    TDocOpeningOptions O;
    O.Source = 1;
    O.Format = dfmtRtf;
    O.Buffer = reinterpret_cast<const uint8_t*>(Bytes.data());
    O.Size = int32_t(Bytes.size());
    DocFiles(Doc).NoQuestions = true;
    return LoadDocument(Doc, O);
}

// RTF documents with fonts that are another character set of an installed face, each with
// what it shows: a font whose name only begins with an installed family's ("Times New Roman
// CE" in its Central European set) with letters of the Western page and of its own, and a run
// in another character set of its paragraph style's face (Latin text in a Chinese "Arial" over
// a Western one).
inline const std::vector<std::pair<const char*, std::string>>& FontsOfAnotherCharacterSet() {
    static const std::vector<std::pair<const char*, std::string>> Cases = {
        {"a name after a family's",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New "
         "Roman;}{\\f1\\froman\\fcharset238 Times New Roman CE;}{\\f2\\fswiss Uninstalled "
         "Face;}}\\pard\\plain\\f1 \\'c1rv\\'edzt\\'fbr\\'f5 t\\'fck\\'f6rf\\'far\\'f3g\\'e9p "
         "\\'8a\\'9e \\'e0 1998\\par\\f0 plain \\f2 other\\par}"},
        {"the style's face in another set",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
         "{\\f1\\fswiss\\fcharset136 Arial;}}{\\stylesheet{\\f0\\fs24 Normal;}}"
         "\\pard\\plain\\f0\\fs24 Western \\f1 Phone: (999) 9-9999\\f0  end\\par}"},
    };
    return Cases;
}

// Installs the presenter and the script reader for the fixture's lifetime; files go into a
// scratch folder.
// A load host whose password dialog answers through Answer (empty: Cancel).
struct TPasswordLoadHost : TLoadHost {
    std::function<bool(std::string& Password)> Answer;
    bool QueryOpenPassword(const std::string&, std::string& Password) override {
        return Answer && Answer(Password);
    }
};

class LoadTest : public ::testing::Test {
protected:
    TFakeServices Services;
    TLoadPresenter Presenter;
    TempDir Dir;

    void SetUp() override {
        OldHooks = FoundationHooks();
        TFoundationHooks H = OldHooks;
        H.MsgDlgPresenter = &Presenter;
        H.OptionalAnswers = nullptr;
        SetFoundationHooks(H);
        test::SetFilesHook(&TFilesHooks::DocReader, &ScriptReader);
        ReaderBody = nullptr;
        Services.Shell.WithWindows = false;
    }
    void TearDown() override {
        test::SetFilesHook(&TFilesHooks::DocReader, nullptr);
        ReaderBody = nullptr;
        SetFoundationHooks(OldHooks);
    }

    std::string Write(const std::string& Name, const std::string& Bytes) {
        const std::filesystem::path P = Dir / Name;
        SaveStringToFile(P.string(), Bytes);
        return P.string();
    }
    static std::string Bytes(const std::vector<uint8_t>& B) { return {B.begin(), B.end()}; }

    // The entries of the program's temporary folder.
    static std::vector<std::string> TempEntries() {
        std::string Folder;
        GetTempFolder(Folder);
        std::vector<std::string> Names;
        std::error_code Ec;
        for (const auto& E : std::filesystem::directory_iterator(Folder, Ec))
            Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

private:
    TFoundationHooks OldHooks;
};

} // namespace mv::test
