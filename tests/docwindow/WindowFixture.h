// The environment of the document-window tests: the global managers, the layout's services,
// a shell whose documents get real document windows, and documents read from RTF text into a
// window of a given size, laid out and shown offscreen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/Selection.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/LoadDocument.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "platform/ui/Forms.h"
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

// The roles of the shell that most window tests need (sounds, commands, mouse tools, the
// status bar, the desktop and the open documents), recording what the window asked; tests
// override what they need and add the roles their fakes play.
class TRecordingHost : public TDocWindowSounds,
                       public TDocWindowCommands,
                       public TDocWindowMouseTools,
                       public TDocWindowStatus,
                       public TDocWindowDesktop,
                       public TDocWindowDocuments {
public:
    TCallLog Log;
    int Tool = 0;
    int Status = 0;
    bool Full = false;
    int Children = 1;
    TPoint ClientArea{800, 600};
    TPoint Cascade;
    std::vector<TDoc*> Docs;
    void PlayEvent(int32_t Event) override { Log.Add("PlayEvent " + std::to_string(Event)); }
    bool Execute(int32_t Command) override {
        Log.Add("Execute " + std::to_string(Command));
        return true;
    }
    int MouseToolMode() override { return Tool; }
    int StatusMode() override { return Status; }
    void SetStatusMode(int Mode) override { Status = Mode; }
    bool FullScreen() override { return Full; }
    bool Arranging = false;
    bool ArrangingWindows() override { return Arranging; }
    // The print job's picture of the main window (null: no job runs) and its screen corner.
    const platform::TBitmapPixels* Snapshot = nullptr;
    TPoint SnapshotOrigin;
    const platform::TBitmapPixels* PrintSnapshot(TPoint& Origin) override {
        Origin = SnapshotOrigin;
        return Snapshot;
    }
    TPoint& CascadePoint() override { return Cascade; }
    TPoint MdiClientSize() override { return ClientArea; }
    int MdiChildCount() override { return Children; }
    void CloseDocument(TDoc&) override { Log.Add("CloseDocument"); }
    std::vector<TDoc*> OpenDocuments() override { return Docs; }
};

class WindowFixture : public ::testing::Test {
protected:
    WindowFixture()
        : OldHooks(DocumentHooks()), OldWindowServices(DocWindowServices()), OldOptions(Options) {
        SetDocumentLayout(&Layout);
        SetDocumentShell(&Shell);
        TDocWindowServices H;
        H.Use(Host);
        SetDocWindowServices(H);
    }
    ~WindowFixture() override {
        Doc.reset();
        SetDocWindowServices(OldWindowServices);
        SetDocumentHooks(OldHooks);
        Options = OldOptions;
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
    // Lets the window handle what is queued (paints, resizes).
    static void Pump() {
        if (platform::Application) platform::Application->ProcessMessages();
    }
    // A body of Count numbered paragraphs of a few lines each (several pages).
    static std::string LongBody(int Count) {
        std::string S;
        for (int i = 0; i < Count; ++i) {
            if (i) S += "\\par ";
            S += "Paragraph " + std::to_string(i + 1) +
                 " holds enough words to fill a line or two of the page at the usual size "
                 "of the text.";
        }
        return S;
    }
    TDocForm& Form() { return *DocFormOf(*Doc); }
    // A window whose view covers its client area, with the caret at the document start.
    TDocForm& OpenView(const std::string& Rtf, int Width = 600, int Height = 400) {
        TDocForm& F = Open(Rtf, Width, Height);
        if (F.FViewWidth == 0) F.UpdateViewRect(TRect{0, 0, Width, Height});
        DL().ArrangePages();
        Doc->SetCaretAt(0, 0, 0, 4);
        return F;
    }
    // One key press: the reflected key-down, the plain key-down when that left it, the
    // key-up.
    int Press(uint16_t Key, platform::TShiftState Shift = {}) {
        int R = Form().CNKeyDown(Key, Shift);
        if (R == 0) Form().WMKeyDown(Key, Shift);
        Form().WMKeyUp(Key, Shift);
        return R;
    }
    // Typing: each character's key (its upper-case letter or the character) and the
    // character.
    void Type(const std::string& Text) {
        for (char c : Text) {
            const uint16_t Key = c >= 'a' && c <= 'z' ? uint16_t(c - 32) : uint16_t(uint8_t(c));
            Form().CNKeyDown(Key, {});
            Form().CNChar(uint8_t(c));
            Form().WMKeyUp(Key, {});
        }
    }
    // The client point of the boundary before character Char of paragraph Par, halfway down
    // its line, from the layout's caret geometry of that place.
    TPoint PointAt(int32_t Par, int32_t Char) {
        TDocPos P;
        P.Par = Par;
        P.Char = Char;
        P.Line = LineHintEarlier;
        DL().LocatePosition(P, false);
        const TDocPos Keep = Doc->Caret;
        Doc->Caret = P;
        DL().UpdateCaretPos();
        const TPoint V{DL().CaretX + DL().CaretXShift, DL().CaretY + DL().CaretHeight / 2};
        Doc->Caret = Keep;
        DL().UpdateCaretPos();
        return Form().ViewToClient(V);
    }
    // The middle of character Char.
    TPoint MidOf(int32_t Par, int32_t Char) {
        const TPoint A = PointAt(Par, Char), B = PointAt(Par, Char + 1);
        return TPoint{(A.X + B.X) / 2, A.Y};
    }

    TDocLayout& DL() { return DocLayout(*Doc); }

    TLayoutManagers Managers{true};
    TDocLayoutServices Layout;
    TWindowShell Shell;
    TRecordingHost Host;
    TDocumentHooks OldHooks;
    TDocWindowServices OldWindowServices;
    TOptions OldOptions;
    std::unique_ptr<TDoc> Doc;
};

} // namespace mv::test
