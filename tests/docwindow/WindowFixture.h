// The environment of the document-window tests: the global managers, the layout's services,
// a shell whose documents get real document windows, and documents read from RTF text into a
// window of a given size, laid out and shown offscreen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/LoadDocument.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"

namespace mv::test {

// A shell whose documents get document windows (unless WithWindows is off).
class TWindowShell : public TFakeShell {
public:
    std::unique_ptr<TDocWindow> CreateDocWindow(TDoc& Doc) override {
        if (!WithWindows) return nullptr;
        return CreateDocForm(Doc);
    }
};

// A window host that records what the window asked of the shell; tests override what they
// need.
class TRecordingHost : public TDocWindowHost {
public:
    TCallLog Log;
    int Tool = 0;
    int Status = 0;
    void PlayEvent(int32_t Event) override { Log.Add("PlayEvent " + std::to_string(Event)); }
    bool Execute(int32_t Command) override {
        Log.Add("Execute " + std::to_string(Command));
        return true;
    }
    int MouseToolMode() override { return Tool; }
    int StatusMode() override { return Status; }
    void SetStatusMode(int Mode) override { Status = Mode; }
};

class WindowFixture : public ::testing::Test {
protected:
    WindowFixture() : OldHooks(DocumentHooks()), OldWindowHooks(DocWindowHooks()) {
        SetDocumentHook(&TDocumentHooks::Layout, &Layout);
        SetDocumentHook(&TDocumentHooks::Shell, &Shell);
        TDocWindowHooks H;
        H.Host = &Host;
        SetDocWindowHooks(H);
    }
    ~WindowFixture() override {
        Doc.reset();
        SetDocWindowHooks(OldWindowHooks);
        SetDocumentHooks(OldHooks);
    }

    // Reads a document from RTF text into a window whose client area is Width x Height
    // pixels, shows it and lays it out. RTF without a leading "{\rtf" is taken as the body of
    // a document in Times New Roman 12 pt, paragraphs separated by "\par".
    TDocForm& Open(const std::string& Rtf, int Width = 800, int Height = 600) {
        std::string Bytes = Rtf;
        if (Bytes.rfind("{\\rtf", 0) != 0)
            Bytes = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 " + Rtf + "}";
        Doc = std::make_unique<TDoc>(false);
        TDocOpeningOptions O;
        O.Source = 1;
        O.Format = dfmtRtf;
        O.Buffer = reinterpret_cast<const uint8_t*>(Bytes.data());
        O.Size = int32_t(Bytes.size());
        DocFiles(*Doc).NoQuestions = true;
        EXPECT_TRUE(LoadDocument(*Doc, O));
        TDocForm* F = DocFormOf(*Doc);
        EXPECT_NE(F, nullptr);
        F->SetClientSize(Width, Height);
        F->Show();
        F->RefreshLayout();
        return *F;
    }
    TDocForm& Form() { return *DocFormOf(*Doc); }
    TDocLayout& DL() { return DocLayout(*Doc); }

    TLayoutManagers Managers{true};
    TDocLayoutServices Layout;
    TWindowShell Shell;
    TRecordingHost Host;
    TDocumentHooks OldHooks;
    TDocWindowHooks OldWindowHooks;
    std::unique_ptr<TDoc> Doc;
};

} // namespace mv::test
