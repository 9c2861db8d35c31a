// The Didido Vori: appending selections, clearing and pasting as undoable operations of the
// bank and of the target, opcode 14, the template and the bank file, collecting at idle time.
#include "docwindow/DididoVori.h"

#include <fstream>

#include "document/Lists.h"
#include "document/PerformOp.h"
#include "docwindow/Clipboard.h"
#include "files/Hooks.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/Styles.h"
#include "platform/base/Encoding.h"
#include "platform/base/Folders.h"
#include "platform/ui/Clipboard.h"
#include "tests/docwindow/WindowFixture.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv::test {
namespace didido_vori_test {

// The shell hands opcode 14 to the standing bank, as the clipboard manager will.
class TVoriShell : public TWindowShell, public TClipboardExchange {
public:
    void PasteDididoVori(TDoc& D) override { PasteStandingDididoVori(D); }
    bool IsDididoVoriDoc(const TDoc& D) override { return IsStandingDididoVoriDoc(D); }
};

// Templates come from a scratch folder.
class TVoriHost : public TRecordingHost {
public:
    std::filesystem::path Folder;
    TDoc* OpenTemplateDoc(const std::string& Name, std::unique_ptr<TDoc>& Owned) override {
        if (Folder.empty()) return nullptr;
        return OpenTemplateFile((Folder / Name).string(), Owned);
    }
    std::string DefaultName;
    std::vector<bool> DefaultAsked; // Text asked for, at each call
    std::string DefaultTemplateName(bool Text) override {
        DefaultAsked.push_back(Text);
        return DefaultName;
    }
};

// The bank file lies in a scratch folder.
class TVoriSaveHost : public TSaveHost {
public:
    std::string File;
    std::string DididoVoriFileName() override { return File; }
};

// A clipboard that always holds new text.
class TFakeClipboard : public TDididoVoriClipboard {
public:
    bool Changed = true;
    std::string Text = "clip";
    bool Plain = false;
    const TDoc* OwnCopySource = nullptr;
    bool ContentChanged() override { return Changed; }
    bool IsOwnCopyFrom(const TDoc* D) override { return D && D == OwnCopySource; }
    bool HoldsText() override { return true; }
    bool PasteInto(TDoc& D, bool PlainText) override {
        Plain = PlainText;
        TMemory T;
        T.Append(Text.data(), int32_t(Text.size()));
        return D.PerformOperation(opTypeFormattedText, TOpArgs{&T, uint16_t(0)}).Recorded();
    }
};

class DididoVoriTest : public WindowFixture {
protected:
    DididoVoriTest() {
        SetDocumentShell(&VoriShell);
        TDocWindowServices H;
        H.Use(VoriHost);
        SetDocWindowServices(H);
        Options.Edit.WiseCutPaste = false;
    }
    ~DididoVoriTest() override {
        FreeStandingDididoVori();
        Doc.reset();
    }
    // The body paragraphs' texts, joined by "|".
    static std::string Body(TDoc& D) {
        std::string S;
        for (int32_t i = 0; i < D.StoryCounts[stBody]; ++i)
            S += (i ? "|" : "") + PlainText(D, i);
        return S;
    }
    void Select(int32_t P1, int32_t C1, int32_t P2, int32_t C2) {
        Doc->SetSelection(P1, C1, P2, C2, 2);
    }
    void WriteTemplate(const std::string& Rtf) {
        std::ofstream(Dir / DididoVoriTemplateName) << Rtf;
        VoriHost.Folder = Dir.path();
    }

    TVoriShell VoriShell;
    TVoriHost VoriHost;
    TempDir Dir;
};

TEST_F(DididoVoriTest, AppendingPilesUpParagraphsEachUndoable) {
    Open("abc def\\par ghi");
    TDididoVori Bank;
    EXPECT_TRUE(Bank.IsEmpty());
    EXPECT_FALSE(Bank.HasContent());

    Select(0, 0, 0, 3);
    EXPECT_TRUE(Bank.AppendSelection(*Doc));
    EXPECT_EQ(Body(Bank.Doc()), "abc");
    Select(0, 4, 0, 7);
    EXPECT_TRUE(Bank.AppendSelection(*Doc));
    EXPECT_EQ(Body(Bank.Doc()), "abc|def");
    // A range across a paragraph end keeps it.
    Select(0, 4, 1, 3);
    EXPECT_TRUE(Bank.AppendSelection(*Doc));
    EXPECT_EQ(Body(Bank.Doc()), "abc|def|def|ghi");
    EXPECT_FALSE(Bank.IsEmpty());
    EXPECT_EQ(Body(*Doc), "abc def|ghi") << "the source stays as it was";

    Bank.Doc().Undo();
    EXPECT_EQ(Body(Bank.Doc()), "abc|def");
    Bank.Doc().Undo();
    Bank.Doc().Undo();
    EXPECT_TRUE(Bank.IsEmpty());
}

TEST_F(DididoVoriTest, ColumnBlockLinesGoIntoParagraphsOfTheirOwn) {
    Open("abcd\\par efgh\\par ijkl");
    Doc->Selection->Clear();
    Doc->Selection->SetCount(3);
    for (int32_t i = 0; i < 3; ++i)
        MakeRange(i, 1, i, 3, *Doc->Selection->Ranges(i));
    Doc->Selection->ColumnBlock = true;
    TDididoVori Bank;
    EXPECT_TRUE(Bank.AppendSelection(*Doc));
    EXPECT_EQ(Body(Bank.Doc()), "bc|fg|jk");
}

// Clearing gives the bank the template's first section (its columns and page settings) and the
// character format its text starts with.
TEST_F(DididoVoriTest, ClearingTakesTheTemplatesSectionFormatAndPageSettings) {
    WriteTemplate("{\\rtf1\\ansi\\paperw10000\\margl1000\\sectd\\cols1 \\pard\\fs36\\par}");
    Open("{\\sectd\\cols3 three columns}");
    TDididoVori Bank(Doc.get()); // a bank with the source's section
    Doc->SelectAll();
    ASSERT_TRUE(Bank.AppendSelection(*Doc));
    TSection& S = *Bank.Doc().Sections.front();
    S.Format.ColumnCount = 3;
    S.PageSetup.LeftMargin = 2000;
    ASSERT_TRUE(Bank.Clear());
    TCharFormat F;
    Bank.Doc().GetCharFormatAt(TDocPos{0, 0}, F);
    EXPECT_EQ(F.Size, 36) << "the template's text starts in 18 points";
    EXPECT_EQ(Bank.Doc().Sections.front()->Format.ColumnCount, 1);
    EXPECT_EQ(Bank.Doc().Sections.front()->PageSetup.LeftMargin, 1000);
    EXPECT_EQ(Bank.Doc().Sections.front()->PageSetup.PageWidth, 10000);
}

// Clearing takes the template's style sheet with its list styles' lists copied into the bank
// (the template document goes away, its definitions with it), and the remaining paragraph of a
// list style is in that list; undo gives the old sheet and lists back.
TEST_F(DididoVoriTest, ClearingTakesTheTemplatesListStyleWithItsList) {
    WriteTemplate("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\ls1\\ilvl1 Numbered;}}"
                  "{\\*\\listtable{\\list{\\listlevel\\levelnfc0}{\\listlevel\\levelnfc4}"
                  "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
                  "\\pard\\s1\\ls1\\ilvl1\\par}");
    Open("abc\\par def");
    TDididoVori Bank(Doc.get()); // a bank with the source's sheet, not the template's
    Doc->SelectAll();
    ASSERT_TRUE(Bank.AppendSelection(*Doc));
    TDoc& B = Bank.Doc();
    const int32_t StylesBefore = B.Styles->Count();
    const size_t ListsBefore = B.Lists.size();
    ASSERT_EQ(B.Styles->IndexOfName("Numbered"), -1);

    ASSERT_TRUE(Bank.Clear());
    const int32_t Numbered = B.Styles->IndexOfName("Numbered");
    ASSERT_GE(Numbered, 0) << "the template's style sheet is the bank's";
    const TParFormat& StylePar = (*B.Styles)[Numbered].ParFormat;
    ASSERT_TRUE(StylePar.HasList());
    const TAutoList* List = StylePar.GetList();
    ASSERT_TRUE(List) << "the style's list outlives the template";
    EXPECT_TRUE(std::any_of(B.Lists.begin(), B.Lists.end(), [&](const auto& L) {
        return L.get() == List;
    })) << "the bank owns the copy";
    const TParFormat& Par = B.Par(0).ParFormat;
    EXPECT_EQ(Par.Style, Numbered);
    EXPECT_EQ(Par.List, StylePar.List) << "the list style's list is applied";
    EXPECT_EQ(Par.ListLevel, 1);
    EXPECT_TRUE(Bank.HasContent());
    EXPECT_EQ(Body(B), "");

    B.Undo();
    EXPECT_EQ(B.Styles->Count(), StylesBefore);
    EXPECT_EQ(B.Styles->IndexOfName("Numbered"), -1);
    EXPECT_EQ(B.Lists.size(), ListsBefore);
    EXPECT_FALSE(B.Par(0).ParFormat.HasList());
}

TEST_F(DididoVoriTest, ClearingEmptiesAsOneOperation) {
    Open("one\\par two");
    TDididoVori Bank;
    const size_t Before = Bank.Doc().UndoList.size();
    EXPECT_FALSE(Bank.Clear()) << "an empty bank records nothing";
    EXPECT_EQ(Bank.Doc().UndoList.size(), Before);

    Doc->SelectAll();
    ASSERT_TRUE(Bank.AppendSelection(*Doc));
    const std::string Full = Body(Bank.Doc());
    Bank.Doc().Title = platform::Utf8ToWide("Collected");
    EXPECT_TRUE(Bank.Clear());
    EXPECT_TRUE(Bank.IsEmpty());
    EXPECT_TRUE(Bank.Doc().Title.empty());
    Bank.Doc().Undo();
    EXPECT_EQ(Body(Bank.Doc()), Full);
}

TEST_F(DididoVoriTest, OpcodeFourteenPastesTheStandingBank) {
    Open("xy\\par z");
    // An empty bank leaves the operation empty.
    MakePos(0, 1, Doc->Caret);
    EXPECT_EQ(Doc->PerformOperation(opPasteDididoVori, TOpArgs{}).Status,
              TPerformStatus::NothingChanged);

    Select(1, 0, 1, 1);
    ASSERT_TRUE(StandingDididoVori().AppendSelection(*Doc));
    Select(0, 0, 0, 2);
    ASSERT_TRUE(StandingDididoVori().AppendSelection(*Doc));
    EXPECT_EQ(Body(StandingDididoVori().Doc()), "z|xy");

    Doc->ClearSelection(2);
    MakePos(0, 1, Doc->Caret);
    const TPerformResult R = Doc->PerformOperation(opPasteDididoVori, TOpArgs{});
    EXPECT_TRUE(R.Recorded());
    EXPECT_EQ(Doc->UndoList.back()->Kind, 13);
    EXPECT_EQ(Body(*Doc), "xz|xyy|z") << "the bank's last paragraph end stays behind";
    Doc->Undo();
    EXPECT_EQ(Body(*Doc), "xy|z");
}

TEST_F(DididoVoriTest, PastesIntoEachSelectedRangeAsOneOperation) {
    Open("aa bb cc");
    Select(0, 0, 0, 1);
    ASSERT_TRUE(StandingDididoVori().AppendSelection(*Doc));
    Options.Edit.ReplaceSel = true;
    Doc->Selection->SetCount(2);
    MakeRange(0, 3, 0, 5, *Doc->Selection->Ranges(0));
    MakeRange(0, 6, 0, 8, *Doc->Selection->Ranges(1));
    EXPECT_TRUE(Doc->PerformOperation(opPasteDididoVori, TOpArgs{}).Recorded());
    EXPECT_EQ(Body(*Doc), "aa a a");
    Doc->Undo();
    EXPECT_EQ(Body(*Doc), "aa bb cc");
}

TEST_F(DididoVoriTest, PastingIntoANoteDropsSectionBreaks) {
    Open("one\\sect two");
    Doc->SelectAll();
    ASSERT_TRUE(StandingDididoVori().AppendSelection(*Doc));
    ASSERT_EQ(StandingDididoVori().Doc().Sections.size(), 2u);

    Open("x{\\footnote\\pard note}");
    const int32_t NotePar = Doc->StoryFirstPar(stFootnotes);
    ASSERT_GE(NotePar, 0);
    ASSERT_LT(NotePar, Doc->ParCount());
    const size_t Sections = Doc->Sections.size();
    Doc->ClearSelection(2);
    MakePos(NotePar, 1, Doc->Caret);
    EXPECT_TRUE(Doc->PerformOperation(opPasteDididoVori, TOpArgs{}).Recorded());
    EXPECT_EQ(Doc->Sections.size(), Sections);
    EXPECT_EQ(Doc->StoryOfPar(Doc->Caret.Par), stFootnotes);
}

TEST_F(DididoVoriTest, EmptyBankTakesTheTemplateAndTheBankFileIsRead) {
    WriteTemplate("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard\\qc\\f0\\fs24 "
                  "\\par}");
    TDididoVori Bank;
    EXPECT_TRUE(Bank.IsEmpty());
    EXPECT_EQ(Bank.Doc().Par(0).ParFormat.Alignment, 1);
    EXPECT_EQ(Bank.Doc().FileName, DididoVoriName);

    // A bank file in plain text is read by detection; the bank is RTF from then on.
    const std::string File = (Dir / "bank.txt").string();
    std::ofstream(File) << "first\nsecond\n";
    ASSERT_TRUE(Bank.LoadFile(File));
    EXPECT_EQ(Body(Bank.Doc()), "first|second");
    EXPECT_EQ(Bank.Doc().FormatCode, 0);
    EXPECT_FALSE(Bank.LoadFile((Dir / "missing.rtf").string()));
    EXPECT_EQ(Body(Bank.Doc()), "first|second") << "a file that cannot be read keeps the bank";
}

TEST_F(DididoVoriTest, StandingBankIsSavedToItsFileAndReadBack) {
    TVoriSaveHost SaveHost;
    SaveHost.File = (Dir / "Vori.rtf").string();
    const TFilesHooks OldFiles = FilesHooks();
    TFilesHooks F = OldFiles;
    F.Save = &SaveHost;
    SetFilesHooks(F);
    EXPECT_EQ(GetDididoVoriFileName(false),
              (platform::UserDocumentsFolder() / "Mervolin Didido Vori.rtf").string());
    EXPECT_EQ(GetDididoVoriFileName(true),
              (platform::UserDataFolder() / "Mervolin Didido Vori.rtf").string());

    Open("saved words\\par more");
    EXPECT_FALSE(IsDididoVoriOn());
    Doc->SelectAll();
    ASSERT_TRUE(StandingDididoVori().AppendSelection(*Doc));
    EXPECT_TRUE(IsDididoVoriOn());
    EXPECT_TRUE(IsStandingDididoVoriDoc(StandingDididoVori().Doc()));
    EXPECT_FALSE(IsStandingDididoVoriDoc(*Doc));
    EXPECT_TRUE(StandingDididoVori().Doc().Modified);
    EXPECT_TRUE(SaveStandingDididoVori());
    EXPECT_FALSE(StandingDididoVori().Doc().Modified);
    std::ifstream In(SaveHost.File, std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), {});
    EXPECT_NE(Bytes.find("\\dididovori"), std::string::npos);

    FreeStandingDididoVori();
    TDididoVori& Again = StandingDididoVori();
    EXPECT_EQ(Body(Again.Doc()), "saved words|more|");
    EXPECT_EQ(Again.Doc().FileName, DididoVoriName);
    EXPECT_FALSE(DocFiles(Again.Doc()).ReadOnly);
    FreeStandingDididoVori();
    SetFilesHooks(OldFiles);
}

TEST_F(DididoVoriTest, IdleCollectsChangedClipboardWhenSwitchedOn) {
    Open("x");
    TFakeClipboard Clip;
    Options.View.DididoVori = false;
    EXPECT_FALSE(CollectClipboardIntoDididoVori(Clip, nullptr));
    EXPECT_FALSE(IsDididoVoriOn());

    Options.View.DididoVori = true;
    Options.Edit.DididoVoriCollectsPlainText = true;
    EXPECT_TRUE(CollectClipboardIntoDididoVori(Clip, nullptr));
    EXPECT_TRUE(Clip.Plain);
    EXPECT_EQ(Body(StandingDididoVori().Doc()), "clip");
    EXPECT_TRUE(VoriHost.Log.Has("PlayEvent 2380"));
    Clip.Changed = false;
    EXPECT_FALSE(CollectClipboardIntoDididoVori(Clip, nullptr));
}

// Through the clipboard manager and the real (offscreen) clipboard: new content is collected
// once, the same bytes put there again are not, and what is collected stays out of the clip
// history.
TEST_F(DididoVoriTest, IdleCollectsThroughTheClipboardManager) {
    Open("x");
    TClipboardManager Manager;
    const auto Put = [](const std::string& Text) {
        ASSERT_TRUE(platform::SetClipboardItems(
            {{cf::Text, std::vector<uint8_t>(Text.begin(), Text.end())}}));
    };
    Options.View.DididoVori = true;
    Options.Edit.DididoVoriCollectsPlainText = false;
    Put("first");
    EXPECT_TRUE(CollectClipboardIntoDididoVori(Manager, nullptr));
    EXPECT_EQ(Body(StandingDididoVori().Doc()), "first");
    EXPECT_FALSE(CollectClipboardIntoDididoVori(Manager, nullptr)) << "nothing changed";
    Put("first");
    EXPECT_FALSE(CollectClipboardIntoDididoVori(Manager, nullptr)) << "the same content again";
    Put("second");
    EXPECT_TRUE(CollectClipboardIntoDididoVori(Manager, nullptr));
    EXPECT_EQ(Body(StandingDididoVori().Doc()), "first|second");
    EXPECT_EQ(VoriHost.Log.Count("PlayEvent 2380"), 2);
    Manager.AddHistoryItem();
    EXPECT_TRUE(Manager.History().empty());

    // Switched off: the clipboard's changes go to the history again.
    Options.View.DididoVori = false;
    Put("third");
    EXPECT_FALSE(CollectClipboardIntoDididoVori(Manager, nullptr));
    Manager.AddHistoryItem();
    EXPECT_EQ(Manager.History().size(), 1u);
}

// Collected content starts a paragraph of its own in a bank that holds something; away from
// the bank's end the user chooses: appended (Yes), at the caret (No) or nothing (Cancel). One
// Undo in the bank takes the paragraph mark and the content back together.
TEST_F(DididoVoriTest, CollectingStartsAParagraphAndAsksAwayFromTheBanksEnd) {
    Open("x");
    TMessageRecorder Messages;
    SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
    Options.View.DididoVori = true;
    Options.Edit.DididoVoriCollectsPlainText = true;
    struct TCase {
        bool CaretAtStart;
        TMessageButton Answer;
        bool Collected;
        const char* Body;
    };
    for (const TCase& C :
         {TCase{false, mbCancel, true, "first|second"}, TCase{true, mbYes, true, "first|second"},
          TCase{true, mbNo, true, "|secondfirst"}, TCase{true, mbCancel, false, "first"}}) {
        SCOPED_TRACE(C.Body);
        FreeStandingDididoVori();
        Messages.Clear();
        TFakeClipboard Clip;
        Clip.Text = "first";
        EXPECT_TRUE(CollectClipboardIntoDididoVori(Clip, nullptr));
        EXPECT_TRUE(Messages.Questions.empty()) << "an empty bank asks nothing";
        TDoc& B = StandingDididoVori().Doc();
        if (C.CaretAtStart) B.SetCaret(TDocPos{0, 0}, 4);
        Messages.Answer = C.Answer;
        Clip.Text = "second";
        EXPECT_EQ(CollectClipboardIntoDididoVori(Clip, nullptr), C.Collected);
        EXPECT_EQ(Body(B), C.Body);
        ASSERT_EQ(Messages.Questions.size(), C.CaretAtStart ? 1u : 0u);
        if (C.CaretAtStart) EXPECT_EQ(Messages.Questions[0], OptionalMsgTexts[33]);
        if (!C.Collected) continue;
        B.Undo();
        EXPECT_EQ(Body(B), "first") << "one Undo takes the whole collection back";
    }
    SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
}

// A copy the program made from the active document is not collected again (the copy command
// already fed the bank); the same clipboard seen while another document is active is, and
// nothing is collected while a modal window disables the main window.
TEST_F(DididoVoriTest, OwnCopyOfTheActiveDocumentAndDisabledMainWindowCollectNothing) {
    Open("abc");
    Options.View.DididoVori = true;
    Options.Edit.DididoVoriCollectsPlainText = true;
    TFakeClipboard Clip;
    Clip.OwnCopySource = Doc.get();
    EXPECT_FALSE(CollectClipboardIntoDididoVori(Clip, Doc.get()));
    EXPECT_FALSE(StandingDididoVori().HasContent());
    EXPECT_FALSE(CollectClipboardIntoDididoVori(Clip, nullptr, false));
    EXPECT_FALSE(StandingDididoVori().HasContent());
    EXPECT_TRUE(CollectClipboardIntoDididoVori(Clip, nullptr));
    EXPECT_EQ(Body(StandingDididoVori().Doc()), "clip");

    // The clipboard manager knows its own copy while the clipboard still holds it.
    TClipboardManager Manager;
    Select(0, 0, 0, 3);
    ASSERT_TRUE(Manager.Copy(*Doc));
    EXPECT_TRUE(Manager.IsOwnCopyFrom(Doc.get()));
    EXPECT_FALSE(Manager.IsOwnCopyFrom(nullptr));
    ASSERT_TRUE(platform::SetClipboardItems({{cf::Text, {'z'}}}));
    EXPECT_FALSE(Manager.IsOwnCopyFrom(Doc.get())) << "another copy replaced it";
}

// Unless plain text is collected, the collected content takes the character and paragraph
// format of the default template's first style (the text documents' template for text), not
// the look of the bank's last paragraph; one Undo still takes the collection back.
TEST_F(DididoVoriTest, CollectedContentTakesTheDefaultTemplatesFirstStyle) {
    Open("x");
    std::ofstream(Dir / "Normal.rtf")
        << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{"
           "\\sb240\\fs28 Normal;}}\\pard\\plain\\sb240\\fs28 x\\par}";
    VoriHost.Folder = Dir.path();
    VoriHost.DefaultName = "Normal.rtf";
    Options.View.DididoVori = true;
    Options.Edit.DididoVoriCollectsPlainText = false;
    TFakeClipboard Clip;
    Clip.Text = "first";
    ASSERT_TRUE(CollectClipboardIntoDididoVori(Clip, nullptr));
    TDoc& B = StandingDididoVori().Doc();
    Clip.Text = "second";
    ASSERT_TRUE(CollectClipboardIntoDididoVori(Clip, nullptr));
    EXPECT_EQ(Body(B), "first|second");
    EXPECT_EQ(VoriHost.DefaultAsked, std::vector<bool>({true, true}));
    for (int32_t Par : {0, 1}) {
        SCOPED_TRACE(Par);
        TCharFormat F;
        B.GetCharFormatAt(TDocPos{Par, 1}, F);
        EXPECT_EQ(F.Size, 28);
        EXPECT_EQ(B.Par(Par).ParFormat.SpaceBefore, 240);
    }
    B.Undo();
    EXPECT_EQ(Body(B), "first");

    // Plain text keeps the bank's formats and asks for no template.
    Options.Edit.DididoVoriCollectsPlainText = true;
    VoriHost.DefaultAsked.clear();
    ASSERT_TRUE(CollectClipboardIntoDididoVori(Clip, nullptr));
    EXPECT_TRUE(VoriHost.DefaultAsked.empty());
}

} // namespace didido_vori_test
} // namespace mv::test
