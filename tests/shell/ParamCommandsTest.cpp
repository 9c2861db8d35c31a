/*
 * Drives the commands that take a parameter through the command manager and checks what they leave
 * in the document, its layout, the global options and the recorded dialogs. A test usually writes
 * a small RTF file, opens it through the dispatcher, selects paragraphs and sends a command id
 * with a pointer to its value. Dialogs and message boxes answer from values set beforehand. The
 * fixture saves process-wide state such as the format clipboards, the document limit and the file
 * hooks, and puts it back afterwards. Steps inside a test build on each other, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "document/ConvertText.h"
#include "document/Doc.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "docwindow/DocForm.h"
#include "files/DocFiles.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "foundation/FormatDescr.h"
#include "foundation/Links.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "platform/gdi/Metafile.h"
#include "shell/DocDispatcher.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandParams.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv {
namespace param_commands_test {

namespace fs = std::filesystem;

// The main window as the parameterised commands see it: the dialogs answer from a script and
// the rest is counted.
struct TFakeMain : TInterfaceRefresh, TWindowModes, TDocWindowArea, TPrompts {
    // Handed out by ToolMode(). The format brush tests set it to 2, which turns some commands from
    // the document to the brush's clipboards.
    int Tool = 0;
    int UpdateUICalls = 0, RefreshRequests = 0, CaptionUpdates = 0, StyleRefreshes = 0;
    int ToolRepaints = 0, BrushChanges = 0;
    // The Open Document dialog: files chosen (none: cancelled), read-only box, filter.
    std::vector<std::string> DocFiles;
    bool DocReadOnly = false;
    int32_t DocFilter = 9;
    // Each request is copied on entry, before the scripted answer is written into it, so a test
    // sees what the command asked for and not what the dialog returned.
    std::vector<TOpenDocsDialog> DocDialogs;
    bool ReadOnlyWhileOpening = false;
    std::vector<std::string> PictureFiles;
    std::vector<TOpenPicturesDialog> PictureDialogs;
    // SideBySideDocs() reports a pair only when both are set; with either one null it answers
    // false.
    TDoc *PairA = nullptr, *PairB = nullptr;

    int32_t ToolMode() override { return Tool; }
    void UpdateUI() override { ++UpdateUICalls; }
    void RequestUpdateUI() override { ++RefreshRequests; }
    void UpdateDocCaptions() override { ++CaptionUpdates; }
    void RequestStyleListRefresh() override { ++StyleRefreshes; }
    void RepaintToolStates() override { ++ToolRepaints; }
    void FormatBrushFormatChanged() override { ++BrushChanges; }
    // An empty DocFiles plays the Cancel button: the request is still recorded, but D goes back
    // unchanged with false.
    bool OpenDocumentsDialog(TOpenDocsDialog& D) override {
        DocDialogs.push_back(D);
        if (DocFiles.empty()) return false;
        D.Files = DocFiles;
        D.ReadOnly = DocReadOnly;
        D.FilterIndex = DocFilter;
        return true;
    }
    bool OpenPicturesDialog(TOpenPicturesDialog& D) override {
        PictureDialogs.push_back(D);
        if (PictureFiles.empty()) return false;
        D.Files = PictureFiles;
        D.FilterIndex = 2; // enhanced metafiles
        return true;
    }
    bool SideBySideDocs(TDoc*& A, TDoc*& B) override {
        A = PairA;
        B = PairB;
        return A && B;
    }
};

struct TActiveHost : TCommandHost {
    // Stays null until Open() sets it, which is how the tests get the state without a document.
    TDoc* Active = nullptr;
    TDoc* ActiveDoc() override { return Active; }
    // A fixed yes, so that the contents of the machine's clipboard cannot change the result of a
    // test.
    std::optional<bool> ReadCanPaste() override { return true; }
};

class ParamCommandsTest : public ::testing::Test {
protected:
    TFakeMain Main;
    // Must be declared after Main, which it is built from: members are constructed in this order
    // and destroyed in reverse, so Main exists for as long as Env does.
    test::TShellTestEnv Env{Main};
    TCommandManager Manager;
    TActiveHost Host;
    // The three saved values are copied while the fixture is constructed, before SetUp() or a test
    // body can change the globals. TearDown() writes them back.
    TFontFormatClipboard SavedFontClip = FontFormatClipboard;
    TParFormatClipboard SavedParClip = ParFormatClipboard;
    int32_t SavedMaxDocs = MaxOpenDocs;

    // Read once Env exists, so it holds whatever hooks are in place by then. SetUp() copies this
    // set and replaces Load alone, leaving the others as they were.
    TFilesHooks OldFilesHooks = FilesHooks();
    // The installed hooks hold its address. TearDown() puts the old hooks back while this member
    // is still alive; without that the global hooks would point to a destroyed object.
    TDocDispatcherLoadHost LoadHost;

    void SetUp() override {
        TFilesHooks H = OldFilesHooks;
        H.Load = &LoadHost;
        SetFilesHooks(H);
        Manager.SetHost(&Host);
        RegisterCommandHandlers(Manager);
    }
    void TearDown() override {
        SetFilesHooks(OldFilesHooks);
        FontFormatClipboard = SavedFontClip;
        ParFormatClipboard = SavedParClip;
        MaxOpenDocs = SavedMaxDocs;
    }
    // A document of Pars paragraphs in the style "Normal", made the command document.
    TDoc& Open(int Pars = 3) {
        // The counter gives every call its own file, styled1.rtf and then styled2.rtf, so a test
        // can have two documents open without sharing a path.
        const fs::path P = Env.Dir / ("styled" + std::to_string(++Opened) + ".rtf");
        std::ofstream Out(P, std::ios::binary);
        // Both styles and the text are written with \fs24. RTF counts font sizes in half points,
        // so this is 12 pt, and it is the 24 that later size checks expect.
        Out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
               "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\f0\\fs24 Body Text;}}\\f0\\fs24 ";
        for (int i = 0; i < Pars; ++i)
            Out << "Paragraph " << i << "\\par ";
        Out << "}";
        // Closing flushes the buffered text; the dispatcher reads the file by its path right after
        // this.
        Out.close();
        EXPECT_TRUE(GetDocDispatcher().OpenFile(P.string()));
        TDoc& D = *GetDocDispatcher().Docs.back();
        // The newest document becomes the command document. A test that opens two has to set
        // Host.Active itself to go back to the first.
        Host.Active = &D;
        return D;
    }
    int Opened = 0;
    // Covers whole paragraphs, both ends included: from position 0 of From to the last character
    // of To. SelectPars(D, 1, 1) is therefore all the text of paragraph 1.
    void SelectPars(TDoc& D, int32_t From, int32_t To) {
        D.SetSelection(From, 0, To, D.Par(To).CharCount(), 0);
    }
    // The pointer carries no type, so the caller must pass exactly what the command's handler
    // expects.
    bool Run(int32_t Command, const void* Param) {
        return Manager.ExecuteWithParam(Command, Param);
    }
    // Pass a std::string, never a bare literal. A literal converts to const void* by a standard
    // conversion, which wins over the std::string constructor, so the untyped overload would be
    // chosen and the handler would get characters instead of a string object.
    bool Run(int32_t Command, const std::string& Text) { return Run(Command, &Text); }
    bool Run(int32_t Command, int32_t Value) { return Run(Command, &Value); }
    // Kind 0 asks for the fixed percentage; the other kinds used here, 1 and 3, are fit modes that
    // end up in the layout's FitMode.
    bool Zoom(int32_t Percent, uint8_t Kind) {
        TZoomParam P;
        P.Percent = uint16_t(Percent);
        P.Kind = Kind;
        return Run(cmSetZoom, &P);
    }
};

// ---- Enabled states ---------------------------------------------------------------------------

TEST_F(ParamCommandsTest, EnabledStatesWithoutAndWithADocument) {
    struct TCase {
        int32_t Id;
        bool WithoutDoc, WithDoc;
    };
    const TCase Cases[] = {
        {cmOpenDocuments, true, true},      {cmAddFavorite, true, true},
        {cmOpenLinkTarget, true, true},     {cmPasteFormat, false, true},
        {cmConvertKeyboardLayout, false, true},
        {cmInsertPictures, false, true},    {cmSetZoom, false, true},
        {cmZoomAtPoint, false, true},       {cmApplyStyle, false, true},
        {cmTabsAt, false, true},            {cmOutlineLevel, false, true},
        {cmFontName, false, true},          {cmFontSize, false, true},
        {cmSetFontColor, false, true},      {cmUnderlineKind, false, true},
        {cmSetUnderlineColor, false, true},
    };
    // No document has been opened yet, so Host.Active is null. The same table is checked again
    // after Open() on the same manager, which shows that the states follow the active document.
    for (const TCase& C : Cases)
        EXPECT_EQ(Manager.IsCommandEnabled(C.Id), C.WithoutDoc) << C.Id;
    Open();
    for (const TCase& C : Cases)
        EXPECT_EQ(Manager.IsCommandEnabled(C.Id), C.WithDoc) << C.Id;

    // Without a parameter a command is not carried out.
    EXPECT_FALSE(Manager.ExecuteWithParam(cmSetZoom, nullptr));
}

// Every enabled command runs on a small document with a harmless parameter.
TEST_F(ParamCommandsTest, EveryCommandRunsOnASmallDocument) {
    TDoc& D = Open();
    SelectPars(D, 0, 1);
    // Empty serves as the folder for the two file dialogs. No files are scripted, so both dialogs
    // count as cancelled, and the command must still report that it ran.
    const std::string Empty, Normal = "Normal";
    const int32_t Level = 2, Size = 28, Color = 0x0000FF, Kind = 1;
    TZoomParam Z;
    TDocForm::TZoomAtPointParam At;
    TLayoutChoice Layouts;
    Layouts.How = 2;
    const std::string Text = "text/plain";
    struct TCase {
        int32_t Id;
        // Untyped because each command takes its own parameter type. The pointers refer to the
        // locals above, which outlive the loop.
        const void* Param;
    };
    const TCase Cases[] = {{cmOpenDocuments, &Empty},
                           {cmInsertPictures, &Empty},
                           {cmPasteFormat, &Text},
                           {cmConvertKeyboardLayout, &Layouts},
                           {cmSetZoom, &Z},
                           {cmZoomAtPoint, &At},
                           {cmApplyStyle, &Normal},
                           {cmOutlineLevel, &Level},
                           {cmFontName, &Normal},
                           {cmFontSize, &Size},
                           {cmSetFontColor, &Color},
                           {cmUnderlineKind, &Kind},
                           {cmSetUnderlineColor, &Color}};
    for (const TCase& C : Cases)
        EXPECT_TRUE(Run(C.Id, C.Param)) << C.Id;
    // Checked apart from the results, since a command could report success and still have shown an
    // error.
    EXPECT_TRUE(Env.Messages.Errors.empty());
}

// ---- Zoom ---------------------------------------------------------------------------------------

TEST_F(ParamCommandsTest, SetZoomClampsFixedPercentagesAndAppliesFitKinds) {
    TDoc& D = Open();
    TDocLayout& L = DocLayout(D);
    struct TCase {
        int32_t Percent;
        uint8_t Kind;
        int32_t Zoom;
    };
    // The limits are 10 and 500: 5 is raised to 10, 900 is lowered to 500, while 150 and 100 pass
    // unchanged.
    for (TCase C : {TCase{5, 0, 10}, {900, 0, 500}, {150, 0, 150}, {100, 0, 100}}) {
        // Reset for each case, so the check below proves one UI update per command and not a
        // running total.
        Main.UpdateUICalls = 0;
        EXPECT_TRUE(Zoom(C.Percent, C.Kind));
        EXPECT_EQ(L.Zoom, C.Zoom) << C.Percent;
        EXPECT_EQ(L.FitMode, 0);
        EXPECT_EQ(Main.UpdateUICalls, 1);
    }
    Zoom(0, 1);
    EXPECT_EQ(L.FitMode, 1);
    EXPECT_EQ(Manager.GetCommandState(cmZoomPageWidth), 0);
    // A fixed percentage also has to end the fit mode set just before, or the layout would go on
    // fitting.
    Zoom(120, 0);
    EXPECT_EQ(L.FitMode, 0);
    EXPECT_EQ(L.Zoom, 120);
}

TEST_F(ParamCommandsTest, SetZoomInPrintPreviewIsKeptForThePreview) {
    TDoc& D = Open();
    TDocLayout& L = DocLayout(D);
    L.PrintPreview = 1;
    Zoom(75, 0);
    EXPECT_EQ(Options.Preview.ZoomFactor, 75);
    EXPECT_EQ(Options.Preview.ZoomKind, 0);
    // Once the preview is left, a new zoom must not reach the preview's settings: 150 is set, and
    // the remembered 75 stays.
    L.PrintPreview = 0;
    Zoom(150, 0);
    EXPECT_EQ(Options.Preview.ZoomFactor, 75);
}

TEST_F(ParamCommandsTest, StepZoomStopsAtTheLimitsAndLeavesFitModes) {
    TDoc& D = Open();
    TDocLayout& L = DocLayout(D);
    TDocForm::TZoomAtPointParam At;
    At.ZoomIn = 1;
    At.Step = 25;
    // At 500 % zooming in changes nothing, not even the zoom kind.
    Zoom(500, 0);
    Main.UpdateUICalls = 0;
    EXPECT_TRUE(Run(cmZoomAtPoint, &At));
    EXPECT_EQ(L.Zoom, 500);
    EXPECT_EQ(L.FitMode, 0);
    // The UI is refreshed once even though the zoom was already at its limit.
    EXPECT_EQ(Main.UpdateUICalls, 1);
    // Zooming out by 100 from 500 gives 400.
    At.ZoomIn = 0;
    At.Step = 100;
    Run(cmZoomAtPoint, &At);
    EXPECT_EQ(L.Zoom, 400);
    // Stepping out of a fitted zoom gives a fixed percentage.
    Zoom(0, 3);
    ASSERT_EQ(L.FitMode, 3);
    // The fitted percentage depends on the layout, so the expected value is worked out from it
    // instead of being written as a number.
    const int32_t Fitted = L.Zoom;
    At.Step = 10;
    Run(cmZoomAtPoint, &At);
    EXPECT_EQ(L.FitMode, 0);
    // The step starts from the percentage the fit produced, not from the last fixed zoom, and the
    // lower limit of 10 still holds.
    EXPECT_EQ(L.Zoom, std::max(10, Fitted - 10));
    // 15 less the step of 10 would be 5, which is raised to 10.
    Zoom(15, 0);
    Run(cmZoomAtPoint, &At);
    EXPECT_EQ(L.Zoom, 10);
}

TEST_F(ParamCommandsTest, SetZoomOnASynchronisedSideBySidePairZoomsBoth) {
    TDoc& A = Open();
    TDoc& B = Open();
    // Opening B made it the command document. A has to be active here, so that B's zoom can only
    // come from the pairing.
    Host.Active = &A;
    Main.PairA = &A;
    Main.PairB = &B;
    TDocDispatcher& DD = GetDocDispatcher();
    // Zooming both needs the dispatcher's flag, the synchronising option and the pair that Main
    // reports.
    DD.Flags |= ddfSideBySide;
    Options.Internal.SideBySide_SyncScroll = true;
    Zoom(130, 0);
    EXPECT_EQ(DocLayout(A).Zoom, 130);
    EXPECT_EQ(DocLayout(B).Zoom, 130);
    EXPECT_EQ(Options.Internal.SideBySide_Zoom, 130);
    EXPECT_EQ(Options.Internal.SideBySide_ZoomKind, 0);
    EXPECT_TRUE(DD.HasFlag(ddfSideBySide));
    // The manager must not be left aimed at one document of the pair once the command is done.
    EXPECT_EQ(Manager.TargetDoc, nullptr);

    // Without synchronisation only A's zoom is remembered, and B goes alone.
    Options.Internal.SideBySide_SyncScroll = false;
    Host.Active = &B;
    Zoom(90, 0);
    EXPECT_EQ(DocLayout(B).Zoom, 90);
    EXPECT_EQ(DocLayout(A).Zoom, 130);
    EXPECT_EQ(Options.Internal.SideBySide_Zoom, 130);
    // Takes back the flag set by hand above. The operator ~ promotes to int, hence the cast to the
    // width of the mask.
    DD.Flags &= uint16_t(~ddfSideBySide);
}

// ---- Styles by name -----------------------------------------------------------------------------

TEST_F(ParamCommandsTest, ApplyStyleByNameCreatesAMissingStyleOnYes) {
    TDoc& D = Open();
    SelectPars(D, 1, 1);
    // The baseline for the whole test: unchanged after No, one more after Yes, and back to this
    // number after the undos.
    const int32_t Before = D.Styles->Count();
    // No: nothing changes.
    Env.Messages.Answer = mbNo;
    Run(cmApplyStyle, std::string("Quote"));
    ASSERT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_NE(Env.Messages.Questions[0].find("\"Quote\" is absent"), std::string::npos);
    EXPECT_EQ(D.Styles->Count(), Before);

    Env.Messages.Answer = mbYes;
    Run(cmApplyStyle, std::string("Quote"));
    const int32_t Quote = D.Styles->IndexOfName("Quote");
    ASSERT_GE(Quote, 0);
    EXPECT_EQ(D.Par(1).ParFormat.Style, Quote);
    EXPECT_NE(D.Par(0).ParFormat.Style, Quote);
    // The new style names itself as its next style.
    EXPECT_EQ((*D.Styles)[Quote].NextStyle, Quote);
    // One refresh in all: the attempt answered with No asked for none.
    EXPECT_EQ(Main.StyleRefreshes, 1);

    // An existing style, found by its name, is applied without a question.
    Env.Messages.Clear();
    SelectPars(D, 2, 2);
    // Written in lower case on purpose. The lookup ignores case, so it finds "Quote" and the count
    // does not grow again.
    Run(cmApplyStyle, std::string("quote"));
    EXPECT_TRUE(Env.Messages.Questions.empty());
    EXPECT_EQ(D.Par(2).ParFormat.Style, Quote);
    EXPECT_EQ(D.Styles->Count(), Before + 1);
    // Two undos: the second use, then the new style with its first use.
    D.Undo();
    D.Undo();
    EXPECT_EQ(D.Styles->Count(), Before);
    EXPECT_NE(D.Par(1).ParFormat.Style, Quote);
}

// A new style made from a list paragraph gets its own copy of the list when paragraphs outside
// the selection carry that list directly; when only the selection does, it keeps the list.
TEST_F(ParamCommandsTest, ANewStyleCopiesAListThatOtherParagraphsCarry) {
    TDoc& D = Open();
    auto Made = std::make_unique<TAutoList>();
    Made->SingleLevel = 1;
    // Taken before ownership moves into D.Lists. Moving the unique_ptr leaves the object where it
    // is, so the raw pointer stays good for the comparisons below.
    TAutoList* List = Made.get();
    D.Lists.push_back(std::move(Made));
    // Puts the list straight on the paragraph without a command, so no undo step is recorded for
    // it.
    const auto Carry = [&](int32_t p) {
        D.Par(p).ParFormat.SetListHandle(List->Handle());
        D.Par(p).ParFormat.ListLevel = 0;
    };
    Carry(0);
    Carry(1);
    Env.Messages.Answer = mbYes;
    SelectPars(D, 1, 1);
    // The paragraphs were edited behind the document's back; this brings its current format in
    // line with them before a style is made from it.
    D.UpdateCurrentFormat();
    // Counted with List already in the document, so one more afterwards is the style's copy.
    const size_t Lists = D.Lists.size();
    Run(cmApplyStyle, std::string("Listed"));
    const int32_t Listed = D.Styles->IndexOfName("Listed");
    ASSERT_GE(Listed, 0);
    // Refers into the style table, so it is used up before the next command adds another style.
    const TParFormat& Own = (*D.Styles)[Listed].ParFormat;
    ASSERT_TRUE(Own.HasList());
    EXPECT_NE(Own.GetList(), List);
    EXPECT_EQ(D.Lists.size(), Lists + 1);
    // Paragraph 0 lies outside the selection and must keep the original list.
    EXPECT_EQ(D.Par(0).ParFormat.GetList(), List);

    // Paragraph 2 alone carries a second list: the style takes that list itself.
    auto Second = std::make_unique<TAutoList>();
    Second->SingleLevel = 1;
    TAutoList* Alone = Second.get();
    D.Lists.push_back(std::move(Second));
    D.Par(2).ParFormat.SetListHandle(Alone->Handle());
    D.Par(2).ParFormat.ListLevel = 0;
    SelectPars(D, 2, 2);
    D.UpdateCurrentFormat();
    Run(cmApplyStyle, std::string("Alone"));
    const int32_t AloneStyle = D.Styles->IndexOfName("Alone");
    ASSERT_GE(AloneStyle, 0);
    EXPECT_EQ((*D.Styles)[AloneStyle].ParFormat.GetList(), Alone);
    // Two more than the first count: the copy made for "Listed" and Second, added by the test. The
    // style "Alone" brought no copy of its own.
    EXPECT_EQ(D.Lists.size(), Lists + 2);
}

TEST_F(ParamCommandsTest, ApplyStyleWithAnEmptyName) {
    TDoc& D = Open();
    SelectPars(D, 0, 1);
    // Undo records are counted before and after, to show that a refused name leaves no step
    // behind.
    const size_t Undo = D.UndoList.size();
    Run(cmApplyStyle, std::string());
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_EQ(Env.Messages.Infos[0], "Style name cannot be blank.");
    EXPECT_EQ(D.UndoList.size(), Undo);

    // With mixed styles it does nothing at all.
    Env.Messages.Answer = mbYes;
    // Gives paragraph 1 a style of its own, so that a selection of paragraphs 0 and 1 has no
    // common one.
    SelectPars(D, 1, 1);
    Run(cmApplyStyle, std::string("Other"));
    Env.Messages.Clear();
    SelectPars(D, 0, 1);
    // Makes sure the selection really is mixed; with a single style the message about the blank
    // name would appear instead.
    ASSERT_EQ(D.CurParFormat.Style, NotSet);
    const size_t Undo2 = D.UndoList.size();
    Run(cmApplyStyle, std::string());
    EXPECT_TRUE(Env.Messages.Texts.empty());
    EXPECT_EQ(D.UndoList.size(), Undo2);
}

TEST_F(ParamCommandsTest, ApplyStyleWithTheFormatBrushLoadsTheBrush) {
    TDoc& D = Open();
    SelectPars(D, 0, 0);
    Main.Tool = 2;
    // Left over from an earlier use of the brush. Loading a style has to clear it, so that the
    // brush carries the style and no direct formatting.
    FontFormatClipboard.CharFormat.Bold = 1;
    const int32_t Style0 = D.Par(0).ParFormat.Style;
    Run(cmApplyStyle, std::string("Normal"));
    // The brush keeps the style by its name, not by an index into this document's styles.
    EXPECT_EQ(ParFormatClipboard.StyleName, "Normal");
    EXPECT_EQ(FontFormatClipboard.CharFormat.Bold, NotSet);
    EXPECT_EQ(ParFormatClipboard.ParFormat.Alignment, NotSet);
    EXPECT_EQ(Main.ToolRepaints, 1);
    EXPECT_EQ(D.Par(0).ParFormat.Style, Style0);
}

// ---- Outline levels -----------------------------------------------------------------------------

TEST_F(ParamCommandsTest, OutlineLevelIsOneUndoableStep) {
    TDoc& D = Open(4);
    D.SelectAll();
    const size_t Undo = D.UndoList.size();
    // Checks the starting level, which the undo at the end has to bring back.
    ASSERT_EQ(D.Par(0).ParFormat.OutlineLevel, 9);
    Run(cmOutlineLevel, 3);
    for (int32_t p = 0; p < 4; ++p)
        EXPECT_EQ(D.Par(p).ParFormat.OutlineLevel, 3) << p;
    // Four paragraphs change but one record is added, so a single undo restores them all.
    ASSERT_EQ(D.UndoList.size(), Undo + 1);
    EXPECT_EQ(D.UndoList.back()->Kind, 5);
    // The same level again collects nothing and records nothing.
    Run(cmOutlineLevel, 3);
    EXPECT_EQ(D.UndoList.size(), Undo + 1);
    D.Undo();
    for (int32_t p = 0; p < 4; ++p)
        EXPECT_EQ(D.Par(p).ParFormat.OutlineLevel, 9) << p;
}

// ---- Character values ---------------------------------------------------------------------------

TEST_F(ParamCommandsTest, CharacterValuesFormatTheSelection) {
    TDoc& D = Open();
    SelectPars(D, 0, 0);
    // Sizes are in half points, so 40 is 20 pt.
    Run(cmFontSize, 40);
    EXPECT_EQ(D.CurCharFormat.Size, 40);
    Run(cmSetFontColor, 0x00FF00);
    EXPECT_EQ(D.CurCharFormat.Color, 0x00FF00);
    Run(cmUnderlineKind, 3);
    EXPECT_EQ(D.CurCharFormat.Underline, 3);
    Run(cmSetUnderlineColor, 0x0000FF);
    EXPECT_EQ(D.CurCharFormat.UnderlineColor, 0x0000FF);
    // -1 leaves the field alone; a value the selection already has records nothing.
    const size_t Undo = D.UndoList.size();
    Run(cmSetFontColor, -1);
    Run(cmFontSize, 40);
    // Neither command above may add a record: the colour was -1, and the size was already 40.
    EXPECT_EQ(D.UndoList.size(), Undo);
    EXPECT_EQ(D.CurCharFormat.Color, 0x00FF00);
    // The other paragraphs are untouched.
    SelectPars(D, 1, 1);
    // Still the 24 that Open() wrote into the file.
    EXPECT_EQ(D.CurCharFormat.Size, 24);
}

TEST_F(ParamCommandsTest, UnknownFontNameIsRefusedOnNo) {
    TDoc& D = Open();
    SelectPars(D, 0, 0);
    const int32_t Font = D.CurCharFormat.Font;
    Env.Messages.Answer = mbNo;
    // The test needs a name that no installed font has; for a known font there would be nothing to
    // ask.
    Run(cmFontName, std::string("No Such Face 12345"));
    EXPECT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_EQ(D.CurCharFormat.Font, Font);
}

TEST_F(ParamCommandsTest, FormatBrushKeepsItsOwnCharacterFormat) {
    TDoc& D = Open();
    SelectPars(D, 0, 0);
    Main.Tool = 2;
    // Starts from an empty brush, so every value checked below was put there by this test.
    ResetCharFormat(FontFormatClipboard.CharFormat);
    FontFormatClipboard.CharFormat.Underline = 1;
    FontFormatClipboard.CharFormat.Bold = 1;
    const size_t Undo = D.UndoList.size();
    Run(cmUnderlineKind, -1);
    // For the brush, -1 takes the underline out of the format it carries. Bold, set beside it, has
    // to survive.
    EXPECT_EQ(FontFormatClipboard.CharFormat.Underline, NotSet);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Bold, 1);
    Run(cmFontSize, 30);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Size, 30);
    // One notice for each of the two brush commands, the underline and the size; the document
    // gained no undo step from them.
    EXPECT_EQ(Main.BrushChanges, 2);
    EXPECT_EQ(D.UndoList.size(), Undo);
    // The colour is no brush command: it formats the document.
    Run(cmSetFontColor, 0x00FF00);
    EXPECT_EQ(D.CurCharFormat.Color, 0x00FF00);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Color, NotSet);
}

// ---- Opening documents, favourites, pictures ---------------------------------------------------

// The password of a previewed file is offered for that file alone, until it is forgotten.
TEST_F(ParamCommandsTest, APreviewedPasswordIsKeptForItsFileAlone) {
    TDocDispatcher& DD = GetDocDispatcher();
    // The password is handed over scrambled and comes back from the load host in the same form, so
    // the check below has to unscramble it.
    DD.RememberPreviewed("/d/a.rtf", GetEncryptionManager().ScrambleString("secret"));
    // Hides the fixture's Host of the same name; this one is the load host that is asked for
    // passwords.
    TDocDispatcherLoadHost Host;
    EXPECT_EQ(Host.RememberedPassword("/d/b.rtf"), "");
    EXPECT_EQ(GetEncryptionManager().UnscrambleString(Host.RememberedPassword("/d/a.rtf")),
              "secret");
    DD.ForgetPreviewed();
    EXPECT_TRUE(DD.PreviewedPassword.empty());
    EXPECT_EQ(Host.RememberedPassword("/d/a.rtf"), "");
}

TEST_F(ParamCommandsTest, OpenDocumentsOpensEachChosenFileUntilTheLimit) {
    Options.LoadSave.UseDocFolder = true;
    Options.LoadSave.DocFolder = "/docs/";
    Main.DocFiles = {Env.WriteRtf("a.rtf"), Env.WriteRtf("b.rtf"), Env.WriteRtf("c.rtf")};
    TDocDispatcher& DD = GetDocDispatcher();
    // Planted so that the checks after the command can show that it forgets the previewed file and
    // its password.
    DD.RememberPreviewed("x.rtf", "scrambled");
    // Three files are chosen with room for two: a.rtf and b.rtf open, and c.rtf meets the limit,
    // which is reported once.
    MaxOpenDocs = 2;
    // An empty folder falls back to DocFolder, because UseDocFolder is on.
    Run(cmOpenDocuments, std::string());
    ASSERT_EQ(Main.DocDialogs.size(), 1u);
    EXPECT_EQ(Main.DocDialogs[0].Folder, "/docs/");
    EXPECT_TRUE(Main.DocDialogs[0].OfferReadOnly);
    EXPECT_EQ(DD.Docs.size(), 2u);
    EXPECT_EQ(Env.Messages.Infos.size(), 1u); // the limit, once
    EXPECT_TRUE(DD.PreviewedFileName.empty());
    EXPECT_TRUE(DD.PreviewedPassword.empty()) << "a previewed password outlives the dialog";
    EXPECT_GE(Main.CaptionUpdates, 1);

    // At the limit the dialog does not even open.
    Run(cmOpenDocuments, std::string("/elsewhere/"));
    EXPECT_EQ(Main.DocDialogs.size(), 1u);
    MaxOpenDocs = 10;
    Main.DocFiles = {Env.WriteRtf("d.rtf")};
    Main.DocReadOnly = true;
    Run(cmOpenDocuments, std::string("/elsewhere/"));
    EXPECT_EQ(Main.DocDialogs.back().Folder, "/elsewhere/");
    ASSERT_EQ(DD.Docs.size(), 3u);
    EXPECT_TRUE(DocFiles(*DD.Docs.back()).ReadOnly);
    // The read-only choice stays with the opened document, while the dispatcher's own flag must be
    // down again, or it would carry over to later openings.
    EXPECT_FALSE(DD.HasFlag(ddfOpenReadOnly));
}

TEST_F(ParamCommandsTest, AddFavoriteMakesAShortcutInTheSubfolder) {
    Options.Internal.FavFolder = (Env.Dir / "Favorites").string();
    // Cleared first, so that finding it set afterwards proves the command did it.
    Manager.SetStateFlag(TCommandStateFlags::FavoritesStale, false);
    const std::string Target = Env.WriteRtf("Docs/a.rtf");
    TAddToFavorites_Options P{Target, "Work"};
    EXPECT_TRUE(Run(cmAddFavorite, &P));
    // The link is named after the whole file name plus ".desktop". The test itself creates neither
    // Favorites nor Work.
    const fs::path Link = fs::path(Options.Internal.FavFolder) / "Work" / "a.rtf.desktop";
    EXPECT_TRUE(fs::exists(Link));
    std::string Resolved;
    // Reads the link back through the shortcut code and compares the target, so the test does not
    // depend on how the link file is written.
    ResolveShortcut(Link.string(), Resolved);
    EXPECT_EQ(Resolved, Target);
    EXPECT_TRUE(Manager.StateFlag(TCommandStateFlags::FavoritesStale));
    EXPECT_EQ(Main.RefreshRequests, 1);
}

TEST_F(ParamCommandsTest, InsertPicturesInsertsEachChosenFile) {
    TDoc& D = Open();
    // A metafile: the picture codecs are not part of the shell's tests.
    platform::TMetafileRecorder Rec(40, 30);
    Rec.Rectangle(0, 0, 40, 30);
    const std::unique_ptr<platform::TEnhMetaFile> Meta = Rec.Close();
    const std::string File = (Env.Dir / "p.emf").string();
    {
        // The inner block ends the stream's life, so the file is complete on disk before a command
        // reads it.
        std::ofstream Out(File, std::ios::binary);
        Out.write(reinterpret_cast<const char*>(Meta->Bits().data()),
                  std::streamsize(Meta->Bits().size()));
    }
    // No picture is scripted yet, so the dialog counts as cancelled: the folder reaches it, but
    // nothing is inserted.
    Run(cmInsertPictures, std::string("/pictures/"));
    ASSERT_EQ(Main.PictureDialogs.size(), 1u);
    EXPECT_EQ(Main.PictureDialogs[0].Folder, "/pictures/");
    EXPECT_TRUE(D.Objects.empty());
    // The same file twice: each entry makes its own object, and duplicates are not merged.
    Main.PictureFiles = {File, File};
    Run(cmInsertPictures, std::string());
    // Without a folder in the parameter, Folder stays empty and the dialog gets a DefaultFolder
    // instead.
    EXPECT_TRUE(Main.PictureDialogs[1].Folder.empty());
    EXPECT_FALSE(Main.PictureDialogs[1].DefaultFolder.empty());
    EXPECT_EQ(D.Objects.size(), 2u);
    EXPECT_TRUE(Env.Messages.Errors.empty());
}

} // namespace param_commands_test
} // namespace mv
