#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "document/PerformOp.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/FormatDescr.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "platform/ui/Controls.h"
#include "shell/FloatingToolbar.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv {
namespace paragraph_commands_test {

struct TParaMain : TInterfaceRefresh, TWindowModes, TPrompts, TSidePanels, TDialogRequests {
    int Tool = 0;
    int Refreshes = 0, PaletteRepaints = 0;
    std::vector<const TAutoList*> Bullets;
    int EditStyleCalls = 0;
    int32_t ToolMode() override { return Tool; }
    void RequestUpdateUI() override { ++Refreshes; }
    void RepaintFormatPalette() override { ++PaletteRepaints; }
    std::vector<const TAutoList*> ListGallery(int Kind) override {
        return Kind == 0 ? Bullets : std::vector<const TAutoList*>{};
    }
    void EditStyleListFormat(TDoc&, int32_t) override { ++EditStyleCalls; }
    // The symbol picker answers with a star.
    bool ChooseBulletSymbol(TListLevel& Level) override {
        Level.LevelText = u"*";
        return true;
    }
};

struct TParaHost : TCommandHost {
    TDoc* Active = nullptr;
    TDoc* ActiveDoc() override { return Active; }
};

// A list definition: bullets (format 23) or decimal numbers on every level.
std::unique_ptr<TAutoList> MakeList(bool Single, int32_t Format) {
    auto L = std::make_unique<TAutoList>();
    L->SingleLevel = Single ? 1 : 0;
    for (int n = 0; n < ListLevelCount; ++n) {
        TListLevel& Lv = L->Levels[size_t(n)];
        Lv.NumberFormat = Format;
        Lv.LevelText = Format == nfBullet ? WideString(u"\u2022") : WideString{char16_t(n), u'.'};
        Lv.ParFormat.FirstIndent = -360;
        Lv.ParFormat.LeftIndent = 360 * (n + 1);
    }
    return L;
}

class ParagraphCommandsTest : public ::testing::Test {
protected:
    TParaMain Main;
    test::TShellTestEnv Env{Main};
    TParaHost Host;
    TCommandManager M;
    TParFormatClipboard SavedBrush = ParFormatClipboard;

    void SetUp() override {
        M.SetHost(&Host);
        RegisterCommandHandlers(M);
        ParFormatClipboard = TParFormatClipboard{};
    }
    void TearDown() override { ParFormatClipboard = SavedBrush; }

    TDoc& Open(int Pars) {
        TDoc& D = Env.OpenGenerated(Pars);
        Host.Active = &D;
        return D;
    }
    static void Select(TDoc& D, int32_t From, int32_t To) {
        D.SetSelection(From, 0, To, D.Par(To).CharCount(), 0);
    }
    static void Caret(TDoc& D, int32_t Par) {
        TDocPos P;
        MakePos(Par, 0, P);
        D.SetCaret(P, 4);
        D.UpdateCurrentFormat();
    }
    static void Format(TDoc& D, int32_t From, int32_t To, TParFormat F) {
        Select(D, From, To);
        D.PerformOperation(opFormatParagraph, TOpArgs{std::monostate{}, std::monostate{}, F});
    }
    static TParFormat Unset() {
        TParFormat F;
        ResetParFormat(F);
        return F;
    }
    // Puts paragraphs From..To into List at Level.
    static void Join(TDoc& D, int32_t From, int32_t To, TAutoList* List, int32_t Level = 0) {
        TParFormat F = Unset();
        F.List = int32_t(List->Handle());
        F.ListLevel = Level;
        Format(D, From, To, F);
    }
    static TAutoList* AddList(TDoc& D, bool Single, int32_t Format) {
        D.Lists.push_back(MakeList(Single, Format));
        return D.Lists.back().get();
    }
    // A style whose paragraphs are in List.
    static TStyle& AddListStyle(TDoc& D, const TAutoList* List) {
        auto S = std::make_unique<TStyle>(D.Styles.get());
        S->Name = "Bulleted";
        ResetParFormat(S->ParFormat);
        S->ParFormat.List = int32_t(List->Handle());
        return (*D.Styles)[D.Styles->Add(std::move(S))];
    }
    static const TAutoList* ListOfPar(TDoc& D, int32_t Par) {
        const TParFormat& F = D.Par(Par).ParFormat;
        return F.HasList() ? F.GetList() : nullptr;
    }
};

// The enabled state of the range on a plain document and without any document.
TEST_F(ParagraphCommandsTest, EnabledStatesOnPlainDocumentAndWithout) {
    struct TRow {
        int32_t Command;
        bool Enabled;
    };
    const TRow Rows[] = {
        {cmParagraphFormat, true}, // the panels' paragraph dialog runs it
        {cmCopyParagraphFormat, true},
        {cmPasteParagraphFormat, false},
        {cmOpenStyleBox, true},
        {cmLeftAlign, true},
        {cmIncreaseLeftIndent, true},
        {cmAddRemoveFirstLineIndent, true},
        {cmDoubleLineSpacing, true},
        {cmAddRemoveSpacingBeforeParagraph, true},
        {cmIncreaseSpacingAfterParagraph, true},
        {cmResetParagraphFormat, true},
        {cmPageBreakBeforeParagraph, true},
        {cmTabs, true},
        {cmStyle, true}, // the panels' style dialog runs it
        {cmUpdateStyle, true},
        {cmList, true}, // the panels' list dialog runs it
        {cmBullets, true},
        {cmOutlineList, true},
        {cmSelectListInDocument, true}, // the panels' Lists tab decides
        {cmPromoteListItem, false},
        {cmDemoteListItem, false},
        {cmStartNewList, false},
        {cmResumePreviousList, false},
        {cmSelectWholeList, false},
        {cmSelectListLevel, false},
        {cmIncreaseBulletNumberSize, false},
        {cmGalleryAddList, true},
        {cmChooseBulletSymbol, false},
        {cmSendBulletPictureToClipboard, false},
        {cmRemoveBulletsNumbers, false},
        {cmNewStyle, true},    // the panels' style editor runs it
        {cmDeleteStyle, true}, // the panels' styles tab runs it
        {9999, true},
    };
    for (const TRow& R : Rows)
        EXPECT_FALSE(M.IsCommandEnabled(R.Command)) << R.Command << " without a document";
    Open(3);
    for (const TRow& R : Rows)
        EXPECT_EQ(M.IsCommandEnabled(R.Command), R.Enabled) << R.Command;
}

// Every enabled command of the range runs on a small document without an error and leaves a
// consistent document behind.
TEST_F(ParagraphCommandsTest, EveryEnabledCommandRuns) {
    TDoc& D = Open(3);
    Select(D, 0, 1);
    for (int32_t Id : AllCommandIds) {
        if (Id < 9000 || Id > 11999 || !M.IsCommandEnabled(Id)) continue;
        EXPECT_TRUE(M.Execute(Id)) << Id;
    }
    EXPECT_EQ(D.StoryLastPar(stBody), 2);
    EXPECT_TRUE(Env.Messages.Errors.empty());
}

TEST_F(ParagraphCommandsTest, AlignmentAppliesAndShowsItsState) {
    TDoc& D = Open(3);
    Select(D, 0, 1);
    M.Execute(cmCenteredAlign);
    EXPECT_EQ(D.Par(0).ParFormat.Alignment, 1);
    EXPECT_EQ(D.Par(1).ParFormat.Alignment, 1);
    EXPECT_EQ(D.Par(2).ParFormat.Alignment, 0);
    EXPECT_EQ(M.GetCommandState(cmCenteredAlign), 0);
    Select(D, 1, 2);
    EXPECT_EQ(M.GetCommandState(cmCenteredAlign), 2); // mixed
    M.Execute(cmRightAlign);
    EXPECT_EQ(D.Par(0).ParFormat.Alignment, 1);
    EXPECT_EQ(D.Par(2).ParFormat.Alignment, 2);
}

// Add/remove first line indent and spacing: the base decides, a mixed selection counts as not
// having the value.
TEST_F(ParagraphCommandsTest, AddRemoveTogglesFollowTheBase) {
    struct TCase {
        int32_t Command;
        int32_t TParFormat::*Field;
        int32_t First, Second; // the two paragraphs' values before
        int32_t Expected;      // both paragraphs' value after
    };
    const TCase Cases[] = {
        {cmAddRemoveFirstLineIndent, &TParFormat::FirstIndent, 0, 360, 720},
        {cmAddRemoveFirstLineIndent, &TParFormat::FirstIndent, 720, 720, 0},
        {cmAddRemoveFirstLineIndent, &TParFormat::FirstIndent, -360, -360, 720},
        {cmAddRemoveSpacingBeforeParagraph, &TParFormat::SpaceBefore, 240, 240, 0},
        {cmAddRemoveSpacingBeforeParagraph, &TParFormat::SpaceBefore, 240, 0, 240},
        {cmAddRemoveSpacingAfterParagraph, &TParFormat::SpaceAfter, 0, 0, 240},
        {cmAddRemoveSpacingAfterParagraph, &TParFormat::SpaceAfter, 240, 240, 0},
    };
    for (const TCase& C : Cases) {
        TDoc& D = Open(3);
        TParFormat F = Unset();
        F.*C.Field = C.First;
        if (C.Field == &TParFormat::FirstIndent) F.LeftIndent = 720;
        Format(D, 0, 0, F);
        F.*C.Field = C.Second;
        Format(D, 1, 1, F);
        Select(D, 0, 1);
        M.Execute(C.Command);
        EXPECT_EQ(D.Par(0).ParFormat.*C.Field, C.Expected) << C.Command << " " << C.First;
        EXPECT_EQ(D.Par(1).ParFormat.*C.Field, C.Expected) << C.Command << " " << C.Second;
    }
}

TEST_F(ParagraphCommandsTest, SpacingBeforeAndAfterTogether) {
    TDoc& D = Open(2);
    Select(D, 0, 0);
    M.Execute(cmAddRemoveSpacingBeforeAndAfterParagraph);
    EXPECT_EQ(D.Par(0).ParFormat.SpaceBefore, 240);
    EXPECT_EQ(D.Par(0).ParFormat.SpaceAfter, 240);
    M.Execute(cmAddRemoveSpacingBeforeAndAfterParagraph);
    EXPECT_EQ(D.Par(0).ParFormat.SpaceBefore, 0);
    EXPECT_EQ(D.Par(0).ParFormat.SpaceAfter, 0);
}

TEST_F(ParagraphCommandsTest, LineSpacingIndentsAndPaginationFlags) {
    TDoc& D = Open(2);
    Select(D, 0, 0);
    M.Execute(cmOneAndHalfLineSpacing);
    EXPECT_EQ(D.Par(0).ParFormat.LineSpacing, 360);
    EXPECT_EQ(D.Par(0).ParFormat.LineSpacingRule, 1);
    EXPECT_EQ(M.GetCommandState(cmOneAndHalfLineSpacing), 0);

    const int32_t Left = D.Par(0).ParFormat.LeftIndent;
    M.Execute(cmIncreaseLeftIndent);
    EXPECT_EQ(D.Par(0).ParFormat.LeftIndent, Left + 360);
    M.Execute(cmDecreaseLeftIndent);
    EXPECT_EQ(D.Par(0).ParFormat.LeftIndent, Left);

    M.Execute(cmKeepWithNextParagraph);
    EXPECT_EQ(D.Par(0).ParFormat.KeepWithNext, 1);
    EXPECT_EQ(M.GetCommandState(cmKeepWithNextParagraph), 0);
    M.Execute(cmKeepWithNextParagraph);
    EXPECT_EQ(D.Par(0).ParFormat.KeepWithNext, 0);
    EXPECT_EQ(D.Par(1).ParFormat.KeepWithNext, 0);

    M.Execute(cmIncreaseSpacingBeforeParagraph);
    EXPECT_GT(D.Par(0).ParFormat.SpaceBefore, 0);
}

TEST_F(ParagraphCommandsTest, CopyAndPasteParagraphFormat) {
    TDoc& D = Open(3);
    TParFormat F = Unset();
    F.Alignment = 3;
    F.SpaceAfter = 120;
    Format(D, 0, 0, F);
    Caret(D, 0);
    EXPECT_FALSE(M.IsCommandEnabled(cmPasteParagraphFormat));
    M.Execute(cmCopyParagraphFormat);
    EXPECT_TRUE(ParFormatClipboard.Filled);
    EXPECT_TRUE(ParFormatClipboard.StyleName.empty());
    EXPECT_GT(Main.Refreshes, 0);
    EXPECT_EQ(Main.PaletteRepaints, 1);
    Select(D, 1, 2);
    ASSERT_TRUE(M.IsCommandEnabled(cmPasteParagraphFormat));
    M.Execute(cmPasteParagraphFormat);
    for (int p : {1, 2}) {
        EXPECT_EQ(D.Par(p).ParFormat.Alignment, 3);
        EXPECT_EQ(D.Par(p).ParFormat.SpaceAfter, 120);
    }
}

// With the Format Brush on, the brush's own commands edit the stored format and leave the
// document alone; the others that must not act on the brush are disabled.
TEST_F(ParagraphCommandsTest, FormatBrushEditsTheStoredFormat) {
    TDoc& D = Open(2);
    Select(D, 0, 0);
    TParFormat Brush = Unset();
    Brush.Alignment = 1;
    SetParFormatClipboard(Brush, "");
    Main.Tool = 2;
    EXPECT_EQ(M.GetCommandState(cmCenteredAlign), 0);
    EXPECT_FALSE(M.IsCommandEnabled(cmIncreaseLeftIndent));
    EXPECT_FALSE(M.IsCommandEnabled(cmAddRemoveSpacingBeforeParagraph));
    EXPECT_FALSE(M.IsCommandEnabled(cmBullets));

    const size_t Undo = D.UndoList.size();
    M.Execute(cmCenteredAlign);
    EXPECT_EQ(ParFormatClipboard.ParFormat.Alignment, NotSet);
    M.Execute(cmRightAlign);
    EXPECT_EQ(ParFormatClipboard.ParFormat.Alignment, 2);

    M.Execute(cmDoubleLineSpacing);
    EXPECT_EQ(ParFormatClipboard.ParFormat.LineSpacing, 480);
    M.Execute(cmDoubleLineSpacing);
    EXPECT_EQ(ParFormatClipboard.ParFormat.LineSpacing, NotSet);
    EXPECT_EQ(ParFormatClipboard.ParFormat.LineSpacingRule, NotSet);

    // Pagination flags: not set -> 1 -> 0 -> not set.
    M.Execute(cmPageBreakBeforeParagraph);
    EXPECT_EQ(ParFormatClipboard.ParFormat.PageBreakBefore, 1);
    M.Execute(cmPageBreakBeforeParagraph);
    EXPECT_EQ(ParFormatClipboard.ParFormat.PageBreakBefore, 0);
    M.Execute(cmPageBreakBeforeParagraph);
    EXPECT_EQ(ParFormatClipboard.ParFormat.PageBreakBefore, NotSet);

    EXPECT_EQ(D.UndoList.size(), Undo);
    EXPECT_EQ(D.Par(0).ParFormat.Alignment, 0);
    EXPECT_EQ(D.Par(0).ParFormat.PageBreakBefore, 0);
}

// The bullets button applies the gallery's default bulleted list, removes it again, applies
// it anyway when picked from a gallery, and continues an equal list nearby.
TEST_F(ParagraphCommandsTest, BulletsToggleAndContinueNearbyList) {
    auto Def = MakeList(true, nfBullet);
    Main.Bullets = {Def.get()};
    Options.Internal.DefBulList = 0;
    TDoc& D = Open(4);
    Select(D, 0, 0);
    const size_t Lists = D.Lists.size();
    M.Execute(cmBullets);
    const TAutoList* L = ListOfPar(D, 0);
    ASSERT_NE(L, nullptr);
    EXPECT_TRUE(L->IsBulletLevel(0));
    EXPECT_EQ(D.Lists.size(), Lists + 1);
    EXPECT_EQ(M.GetCommandState(cmBullets), 0);

    // Paragraph 2 next to the list: it joins the same definition.
    Select(D, 1, 1);
    M.Execute(cmBullets);
    EXPECT_EQ(ListOfPar(D, 1), L);
    EXPECT_EQ(D.Lists.size(), Lists + 1);

    // Again on a bulleted paragraph: the bullets go.
    M.Execute(cmBullets);
    EXPECT_EQ(ListOfPar(D, 1), nullptr);
    M.Execute(cmBullets);
    {
        TStateFlagScope Pick(M, TCommandStateFlags::ListGalleryPick);
        M.Execute(cmBullets);
    }
    EXPECT_EQ(ListOfPar(D, 1), L);

    // Without a gallery the button only takes bullets away.
    Main.Bullets.clear();
    Select(D, 2, 2);
    M.Execute(cmBullets);
    EXPECT_EQ(ListOfPar(D, 2), nullptr);
}

// A gallery entry with a picture bullet (the picture an object of the gallery's own document)
// gives the document a copy of the picture, which the new list's level then shows.
TEST_F(ParagraphCommandsTest, BulletsFromAPictureEntryCopyThePictureIntoTheDocument) {
    TDoc Gallery(true);
    Gallery.InitNewDocument();
    auto Pic = std::make_unique<TDocPicture>(&Gallery);
    Pic->Width = Pic->Height = 180;
    Pic->Image = std::make_unique<TDocObjectImage>(Pic.get());
    Pic->Image->Kind = 1;
    Pic->Image->Packed = {4, 5, 6};
    TDocPicture* GalleryPicture = Pic.get();
    Gallery.AddObject(std::move(Pic));
    auto Def = MakeList(true, nfBullet);
    Def->Levels[0].PictureBullet = GalleryPicture;
    Main.Bullets = {Def.get()};
    Options.Internal.DefBulList = 0;

    TDoc& D = Open(2);
    const size_t Objects = D.Objects.size();
    Select(D, 0, 0);
    M.Execute(cmBullets);
    const TAutoList* L = ListOfPar(D, 0);
    ASSERT_NE(L, nullptr);
    const TDocObject* Bullet = L->Levels[0].PictureBullet;
    ASSERT_NE(Bullet, nullptr);
    EXPECT_NE(Bullet, GalleryPicture);
    ASSERT_EQ(D.Objects.size(), Objects + 1);
    EXPECT_EQ(D.Objects.back().get(), Bullet);
    EXPECT_EQ(Bullet->Width, 180);
    Main.Bullets.clear();
}

// Start New List with a caret restarts from the caret's paragraph to the end of the story;
// Resume Previous List joins the earlier equal list again.
TEST_F(ParagraphCommandsTest, StartNewListAndResume) {
    TDoc& D = Open(4);
    TAutoList* L = AddList(D, true, nfDecimal);
    Join(D, 0, 3, L);
    Caret(D, 0);
    EXPECT_FALSE(M.IsCommandEnabled(cmStartNewList)); // nothing of the list before it
    Caret(D, 2);
    ASSERT_TRUE(M.IsCommandEnabled(cmStartNewList));
    EXPECT_FALSE(M.IsCommandEnabled(cmResumePreviousList));
    M.Execute(cmStartNewList);
    const TAutoList* New = ListOfPar(D, 2);
    ASSERT_NE(New, nullptr);
    EXPECT_NE(New, L);
    EXPECT_EQ(ListOfPar(D, 3), New);
    EXPECT_EQ(ListOfPar(D, 0), L);
    EXPECT_EQ(ListOfPar(D, 1), L);

    Caret(D, 3);
    ASSERT_TRUE(M.IsCommandEnabled(cmResumePreviousList));
    M.Execute(cmResumePreviousList);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(ListOfPar(D, p), L) << p;

    // A list that a style refers to is left to the style.
    Caret(D, 2);
    TStyle& Bound = AddListStyle(D, L);
    EXPECT_FALSE(M.IsCommandEnabled(cmStartNewList));
    Bound.ParFormat.List = 0;
    EXPECT_TRUE(M.IsCommandEnabled(cmStartNewList));
}

TEST_F(ParagraphCommandsTest, PromoteDemoteAndSelectWholeList) {
    TDoc& D = Open(4);
    TAutoList* L = AddList(D, false, nfDecimal);
    Join(D, 0, 1, L, 0);
    Join(D, 2, 2, L, 1);
    Select(D, 0, 0);
    EXPECT_FALSE(M.IsCommandEnabled(cmPromoteListItem));
    ASSERT_TRUE(M.IsCommandEnabled(cmDemoteListItem));
    M.Execute(cmDemoteListItem);
    EXPECT_EQ(D.Par(0).ParFormat.ListLevel, 1);
    EXPECT_TRUE(M.IsCommandEnabled(cmPromoteListItem));

    // Paragraphs 0 and 2 are on level 1 now, 1 on level 0, 3 outside the list.
    Caret(D, 2);
    ASSERT_TRUE(M.IsCommandEnabled(cmSelectListLevel));
    M.Execute(cmSelectListLevel);
    ASSERT_EQ(D.Selection->Count(), 2);
    EXPECT_EQ(D.Selection->Ranges(0)->From.Par, 0);
    EXPECT_EQ(D.Selection->Ranges(1)->From.Par, 2);
    Caret(D, 1);
    M.Execute(cmSelectWholeList);
    ASSERT_EQ(D.Selection->Count(), 3);
    EXPECT_EQ(D.Selection->Last()->To.Par, 2);
}

// The bullet selection's commands refuse a style-controlled list after asking.
TEST_F(ParagraphCommandsTest, BulletSelectionRemovesBulletsUnlessStyleControlled) {
    TDoc& D = Open(3);
    TAutoList* L = AddList(D, true, nfBullet);
    Join(D, 0, 1, L);
    TDocForm* Form = DocFormOf(D);
    ASSERT_NE(Form, nullptr);
    EXPECT_FALSE(M.IsCommandEnabled(cmRemoveBulletsNumbers));
    EXPECT_FALSE(M.IsCommandEnabled(cmEditListFormat));
    DocLayout(D).BulletMode = true;
    DocLayout(D).BulletPars = {0};
    Select(D, 0, 0);
    ASSERT_TRUE(M.IsCommandEnabled(cmRemoveBulletsNumbers));
    EXPECT_TRUE(M.IsCommandEnabled(cmEditListFormat));

    // Style-controlled: the user is asked and the list stays.
    TStyle& Bound = AddListStyle(D, L);
    Env.Messages.Answer = mbYes;
    M.Execute(cmRemoveBulletsNumbers);
    ASSERT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_NE(Env.Messages.Questions[0].find("\"Bulleted\" style"), std::string::npos);
    EXPECT_NE(Env.Messages.Questions[0].find("\"Remove bullets/numbers\" command"),
              std::string::npos);
    EXPECT_EQ(Main.EditStyleCalls, 1);
    EXPECT_EQ(ListOfPar(D, 0), L);
    Bound.ParFormat.List = 0;

    M.Execute(cmRemoveBulletsNumbers);
    EXPECT_EQ(ListOfPar(D, 0), nullptr);
    EXPECT_EQ(ListOfPar(D, 1), L);
    DocLayout(D).BulletMode = false;
    DocLayout(D).BulletPars.clear();
}

// A bullet chosen for one bullet of a list gives that paragraph a changed copy; chosen for
// every bullet of the level, the list itself changes.
TEST_F(ParagraphCommandsTest, ChooseBulletSymbolCopiesOrChangesTheList) {
    TDoc& D = Open(3);
    TAutoList* L = AddList(D, true, nfBullet);
    Join(D, 0, 1, L);
    TDocForm* Form = DocFormOf(D);
    ASSERT_NE(Form, nullptr);
    EXPECT_FALSE(M.IsCommandEnabled(cmChooseBulletSymbol));
    DocLayout(D).BulletMode = true;
    DocLayout(D).BulletPars = {0};
    Select(D, 0, 0);
    ASSERT_TRUE(M.IsCommandEnabled(cmChooseBulletSymbol));
    M.Execute(cmChooseBulletSymbol);
    const TAutoList* Copy = ListOfPar(D, 0);
    ASSERT_NE(Copy, nullptr);
    EXPECT_NE(Copy, L);
    EXPECT_EQ(Copy->Levels[0].LevelText, u"*");
    EXPECT_EQ(ListOfPar(D, 1), L);
    EXPECT_NE(L->Levels[0].LevelText, u"*");
    DocLayout(D).BulletPars = {1};
    Select(D, 1, 1);
    M.Execute(cmChooseBulletSymbol);
    EXPECT_EQ(ListOfPar(D, 1), L);
    EXPECT_EQ(L->Levels[0].LevelText, u"*");
    DocLayout(D).BulletMode = false;
    DocLayout(D).BulletPars.clear();
}

} // namespace paragraph_commands_test
} // namespace mv

namespace mv {
namespace paragraph_commands_test {

// Stands in for the edit range: records the document Copy ran on and what it held.
struct TCopyRecorder : TCommandHandler {
    int Copies = 0;
    int32_t Objects = 0, ObjectWidth = 0, FirstChar = -1;
    TDocRange Selected{};
    bool Execute(TCommandManager& M, int32_t Command, const void*) override {
        if (Command != cmCopy) return false;
        ++Copies;
        TDoc* D = M.GetCommandDoc();
        Objects = int32_t(D->Objects.size());
        if (Objects > 0) ObjectWidth = D->Objects[0]->Width;
        if (D->Par(0).CharCount() > 0) FirstChar = D->Par(0).Chars.Data[0];
        Selected = *D->Selection->First();
        return true;
    }
    bool IsEnabled(TCommandManager&, int32_t) override { return true; }
};

TEST_F(ParagraphCommandsTest, SendBulletPictureToClipboardCopiesAPictureDocument) {
    TDoc& D = Open(2);
    TAutoList* L = AddList(D, true, nfBullet);
    Join(D, 0, 1, L);
    auto Pic = std::make_unique<TDocPicture>(&D);
    Pic->Width = Pic->Height = 240;
    Pic->Image = std::make_unique<TDocObjectImage>(Pic.get());
    Pic->Image->Kind = 1;
    Pic->Image->Packed = {1, 2, 3};
    TDocPicture* Bullet = Pic.get();
    D.AddObject(std::move(Pic));
    TDocForm* Form = DocFormOf(D);
    ASSERT_NE(Form, nullptr);
    DocLayout(D).BulletMode = true;
    DocLayout(D).BulletPars = {0, 1};
    Select(D, 0, 1);
    EXPECT_FALSE(M.IsCommandEnabled(cmSendBulletPictureToClipboard)); // no picture bullet
    L->Levels[0].PictureBullet = Bullet;
    ASSERT_TRUE(M.IsCommandEnabled(cmSendBulletPictureToClipboard));

    auto Recorder = std::make_unique<TCopyRecorder>();
    TCopyRecorder* Rec = Recorder.get();
    M.AddHandler(std::move(Recorder), {TCommandRange::Edit});
    M.Execute(cmSendBulletPictureToClipboard);
    EXPECT_EQ(Rec->Copies, 1);
    EXPECT_EQ(Rec->Objects, 1);
    EXPECT_EQ(Rec->ObjectWidth, 240);
    EXPECT_EQ(Rec->FirstChar, 10); // the object mark
    EXPECT_EQ(Rec->Selected.To.Char - Rec->Selected.From.Char, 1);
    EXPECT_EQ(M.TargetDoc, nullptr);
    EXPECT_EQ(D.Objects.size(), 1u); // the document keeps its own picture only

    L->Levels[0].PictureBullet = nullptr;
    DocLayout(D).BulletMode = false;
    DocLayout(D).BulletPars.clear();
}

// The bullets toolbar stands left of the list label of the caret's item (or above it when
// there is no room on the left), never over the label the user clicked: the caret at the
// item's start lies right of its label.
TEST_F(ParagraphCommandsTest, BulletsToolbarLeavesTheCaretItemsLabelFree) {
    TDoc& D = Open(2);
    Join(D, 0, 1, AddList(D, true, nfBullet));
    Caret(D, 1);
    TDocForm* Form = DocFormOf(D);
    ASSERT_NE(Form, nullptr);
    ASSERT_NE(Form->View(), nullptr);
    TDocLayout& Layout = DocLayout(D);
    const int32_t Label = Layout.ListLabelWidth(D.Par(1));
    // A bullet and the gap to the text: a quarter inch of indent at 100 %.
    ASSERT_GT(Label, 10);
    const TPoint Caret = Form->View()->ClientToScreen(Layout.SystemCaretPos());
    const int LabelLeft = Caret.X - Label;

    TBulletModeForm Bar(nullptr);
    Bar.Doc = &D;
    Bar.PlaceNearCaret(false);
    if (Bar.Top() < Caret.Y)
        EXPECT_LE(Bar.Left(), LabelLeft - 5) << "above the item, starting left of its label";
    else
        EXPECT_LE(Bar.Left() + Bar.Width(), LabelLeft) << "left of the label";
    Bar.Doc = nullptr;
}

} // namespace paragraph_commands_test
} // namespace mv
