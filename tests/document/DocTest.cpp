#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Sections.h"
#include "foundation/FormatDescr.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "platform/base/Handles.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

class DocTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
};

TEST_F(DocTest, NewDocumentStartsWithOneParagraphAndSection) {
    TDoc Doc(true);
    Doc.InitNewDocument();
    EXPECT_EQ(Doc.ParCount(), 1);
    EXPECT_EQ(Doc.StoryCounts, (std::array<int32_t, 4>{1, 0, 0, 0}));
    ASSERT_EQ(Doc.Sections.size(), 1u);
    EXPECT_EQ(Doc.SectionOfPar(0), Doc.Sections[0].get());
    EXPECT_EQ(Doc.Sections[0]->FirstPar, 0);
    EXPECT_EQ(Doc.Sections[0]->LastPar, 0);
    EXPECT_EQ(Doc.Zoom, 100);
    EXPECT_EQ(Doc.DefaultTab, 720);
    EXPECT_EQ(Doc.UndoIndex, -1);
    EXPECT_EQ(Doc.SavedUndoIndex, -1);
    EXPECT_EQ(Doc.SafeCopyUndoIndex, NotSet);
    EXPECT_EQ(Doc.SpellState, 1);
    EXPECT_EQ(Doc.FootnoteMarkFormat.Script, 1);
    EXPECT_EQ(Doc.FootnoteMarkFormat.Bold, NotSet);
    EXPECT_TRUE(Doc.Flag(dfNoWindow));
    EXPECT_TRUE(Doc.Flag(dfNewDocument));
    EXPECT_FALSE(Doc.Flag(dfConstructing));
    // The first paragraph starts at 10 pt.
    TCharFormat F;
    Doc.Par(0).GetLeadingCharFormat(F);
    EXPECT_EQ(F.Size, 20);
    EXPECT_EQ(Doc.Par(0).CharCount(), 1);
    EXPECT_TRUE(Doc.CanSave());
}

TEST_F(DocTest, DocumentWithWindowGetsItFromTheShell) {
    TDoc Doc(false);
    EXPECT_NE(Doc.Window, nullptr);
    EXPECT_TRUE(Doc.Flag(dfCreatedWithWindow));
    EXPECT_FALSE(Doc.Flag(dfNoWindowUpdates));
    EXPECT_GT(Doc.DocNumber, 0);
    TDoc Next(true);
    EXPECT_EQ(Next.DocNumber, Doc.DocNumber + 1);
}

TEST_F(DocTest, SaveAppliesToChangedNewAndTemplateDocuments) {
    TDoc Doc(true);
    Doc.InitNewDocument();
    Services.Shell.TemplatesFolder = "/t/templates/";
    Doc.ClearFlag(dfNewDocument); // as after loading or saving
    struct Case {
        const char* File;
        bool Modified;
        bool Expected;
    } Cases[] = {
        {"/t/docs/a.rtf", false, false},
        {"/t/docs/a.rtf", true, true},
        {"/t/templates/letter.rtf", false, true},
        {"", false, true}, // never saved
    };
    for (const Case& C : Cases) {
        Doc.FileName = C.File;
        Doc.Modified = C.Modified;
        EXPECT_EQ(Doc.CanSave(), C.Expected) << C.File << " " << C.Modified;
    }
    Services.Shell.VoriDoc = &Doc;
    Doc.Modified = 1;
    EXPECT_FALSE(Doc.CanSave());
}

TEST_F(DocTest, StoriesDivideTheParagraphList) {
    TDoc Doc(true);
    for (int i = 0; i < 9; ++i) Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
    Doc.StoryCounts = {4, 2, 1, 3};
    const std::pair<int32_t, uint8_t> Cases[] = {{0, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2},
                                                 {7, 3}, {9, 3}, {10, 3}, {-1, 3}};
    for (auto [Par, Story] : Cases) EXPECT_EQ(Doc.StoryOfPar(Par), Story) << "par " << Par;
    EXPECT_EQ(Doc.StoryFirstPar(2), 6);
    EXPECT_EQ(Doc.StoryLastPar(3), 9);
    EXPECT_EQ(Doc.StoryLastPar(1), 5);
}

TEST_F(DocTest, SectionBoundsFollowTheBreakRecords) {
    TDoc Doc(true);
    Doc.Paragraphs.clear();
    Doc.Sections.clear();
    std::vector<TSection*> S;
    for (int i = 0; i < 3; ++i) {
        Doc.Sections.push_back(std::make_unique<TSection>(&Doc));
        Doc.Sections.back()->SetDefaults();
        S.push_back(Doc.Sections.back().get());
    }
    S[1]->Format.BreakKind = sbContinuous;
    for (int p = 0; p < 15; ++p) {
        auto P = std::make_unique<TPar>(&Doc);
        AddPlain(*P, "x");
        if (p == 4) AddRecord(*P, rcSectionBreak, int32_t(S[0]->Handle()));
        else if (p == 9) AddRecord(*P, rcSectionBreak, int32_t(S[1]->Handle()));
        else AddParMark(*P);
        Doc.Paragraphs.push_back(std::move(P));
    }
    Doc.StoryCounts = {15, 0, 0, 0};
    Doc.SetFlag(dfSectionBoundsStale);
    EXPECT_EQ(Doc.SectionOfPar(5), S[1]);
    EXPECT_EQ(S[1]->FirstPar, 5);
    EXPECT_EQ(S[1]->LastPar, 9);
    EXPECT_EQ(S[1]->Number, 1);
    EXPECT_EQ(Doc.SectionOfPar(14), S[2]);
    EXPECT_EQ(S[2]->FirstPar, 10);
    EXPECT_EQ(S[2]->Number, 2);
    EXPECT_EQ(Doc.SectionOfPar(0), S[0]);
    // A section's break kind is that of the break ending it: the second section ends with a
    // continuous break, so the third shares its page setup.
    EXPECT_EQ(Doc.PageSetupSectionOfPar(7), S[1]);
    EXPECT_EQ(Doc.PageSetupSectionOfPar(12), S[1]);
    S[0]->Format.BreakKind = sbContinuous;
    EXPECT_EQ(Doc.PageSetupSectionOfPar(7), S[0]);
    EXPECT_EQ(Doc.PageSetupSectionOfPar(12), S[0]);

    TDocRange R;
    MakeRange(3, 0, 11, 0, R);
    EXPECT_EQ(Doc.GetSectionsOfRange(R), (std::vector<TSection*>{S[0], S[1], S[2]}));
}

TEST_F(DocTest, FlagsPushAndPopNest) {
    TDoc Doc(true);
    for (bool Initial : {false, true}) {
        Doc.SetFlag(dfNoScrollToCaret, Initial);
        Doc.PushFlag(dfNoScrollToCaret);
        EXPECT_TRUE(Doc.Flag(dfNoScrollToCaret));
        Doc.PushFlagOff(dfNoScrollToCaret);
        EXPECT_FALSE(Doc.Flag(dfNoScrollToCaret));
        Doc.PushFlag(dfReady);
        Doc.PopFlag();
        EXPECT_FALSE(Doc.Flag(dfNoScrollToCaret));
        Doc.PopFlags(2);
        EXPECT_EQ(Doc.Flag(dfNoScrollToCaret), Initial);
        EXPECT_TRUE(Doc.FlagStack.empty());
    }
    Doc.PopFlags(3); // nothing to pop is harmless
}

TEST_F(DocTest, UnitConversionsRoundHalfUp) {
    TDoc Doc(true);
    ASSERT_EQ(Doc.ScreenDpi, 96);
    EXPECT_EQ(Doc.TwipsToScreen(1440), 96);
    EXPECT_EQ(Doc.TwipsToScreen(7), 0);
    EXPECT_EQ(Doc.TwipsToScreen(8), 1);
    EXPECT_EQ(Doc.TwipsToScreen(-8), 0); // negative products round toward zero
    EXPECT_EQ(Doc.FontHeightZoomed(2), -3);
    EXPECT_EQ(Doc.FontHeightScreen(24), -16);
    EXPECT_EQ(Doc.ScaledTwipsToScreen(1440, 50), 48);
    EXPECT_EQ(Doc.ScreenToTwips(96), 1440);

    struct Case {
        int32_t (*F)(int32_t, const TDoc*);
        int32_t In, Out;
    } Plain[] = {
        {ScaleByZoom, 3, 24},    {UnscaleByZoom, 12, 2},  {UnscaleByZoom, 11, 1},
        {ScaleByZoom, -1, -15},  {UnscaleByZoom, -15, -1}, {UnscaleByZoom, -12, -1},
        {ScaleByLayoutZoom, 2, 16}, {UnscaleByLayoutZoom, 4, 1},
    };
    for (const Case& C : Plain) EXPECT_EQ(C.F(C.In, nullptr), C.Out) << C.In;
    EXPECT_EQ(DivRound8(-4), 0);  // 1 - f(5)
    EXPECT_EQ(DivRound8(-12), -1); // 1 - f(13)

    Doc.SetZoom(150);
    EXPECT_EQ(Doc.ZoomedDpiY, 144);
    EXPECT_EQ(Doc.TwipsToZoomedY(1440), 144);
    EXPECT_EQ(Doc.ZoomY(3), 5);  // 4.5 rounds up
    Doc.SetFlag(dfZoomedLayout);
    EXPECT_EQ(ScaleByZoom(3, &Doc), 5);
    EXPECT_EQ(UnscaleByZoom(5, &Doc), 3);
    EXPECT_EQ(ScaleByZoom(-3, &Doc), -5); // 1 - f(4) = 1 - 6
}

TEST_F(DocTest, FitZoomStaysWithinLimits) {
    TDoc Doc(false);
    auto* W = static_cast<test::TFakeWindow*>(Doc.Window.get());
    Doc.UpdateSectionBounds();
    Doc.UpdatePixelMetrics();
    ASSERT_EQ(Doc.MaxPageMetrics.WidthPx, 816);
    struct Case {
        uint8_t Mode;
        TRect View;
        int32_t Zoom;
    } Cases[] = {
        {1, {0, 0, 836, 600}, 100},
        {1, {0, 0, 20000, 600}, 500},
        {1, {0, 0, 30, 30}, 10},
        {3, {0, 0, 836, 548}, 50},   // limited by the height: 528 * 100 / 1056
        {4, {0, 0, 5000, 100000}, 304},
        {2, {0, 0, 616, 600}, 100},  // text width 576 px
    };
    for (const Case& C : Cases) {
        W->View = C.View;
        Doc.FitMode = C.Mode;
        EXPECT_EQ(Doc.CalcFitZoom(), C.Zoom) << int(C.Mode) << " " << C.View.Right;
    }
    TDoc NoWindow(true);
    NoWindow.FitMode = 1;
    EXPECT_EQ(NoWindow.CalcFitZoom(), 100);
}

TEST_F(DocTest, ScrollPositionsAreClampedToTheView) {
    TDoc Doc(false);
    Doc.ViewSize = TSize{1000, 3000};
    Doc.SetScrollPos(TPoint{-5, 5000});
    EXPECT_EQ(Doc.ScrollPos.X, 0);
    EXPECT_EQ(Doc.ScrollPos.Y, 2400);
    Doc.ViewSize = TSize{500, 3000};
    TPoint P{30, 10};
    Doc.ClampScrollPos(P);
    EXPECT_EQ(P.X, -300); // the view is narrower than the window
    Doc.SetFlag(dfNoScrollClamp);
    P = TPoint{-7, -7};
    Doc.ClampScrollPos(P);
    EXPECT_EQ(P.X, -7);
}

TEST_F(DocTest, NewDocumentNamesCountUpAndAvoidOpenNames) {
    TDoc Doc(true);
    const int32_t Saved = Options.NewDoc.NewDoc_Index;
    Options.NewDoc.NewDoc_Index = 98;
    std::string Name;
    Doc.MakeNewDocName(Name);
    EXPECT_TRUE(Name.size() >= 9 && Name.substr(Name.size() - 9) == "Doc98.rtf") << Name;
    EXPECT_EQ(Options.NewDoc.NewDoc_Index, 99);
    const std::string Folder = Name.substr(0, Name.size() - 9);
    Services.Shell.OpenNames.insert(Folder + "Doc99.rtf");
    Doc.MakeNewDocName(Name);
    EXPECT_EQ(Name, Folder + "Doc01.rtf"); // 99 wraps to 1
    // With every two-digit name open, the 51st try uses the try number.
    for (int i = 0; i < 100; ++i) {
        char B[32];
        std::snprintf(B, sizeof B, "Doc%02d.rtf", i);
        Services.Shell.OpenNames.insert(Folder + B);
    }
    Doc.MakeNewDocName(Name);
    EXPECT_EQ(Name, Folder + "Doc050.rtf");
    Options.NewDoc.NewDoc_Index = Saved;
}

TEST_F(DocTest, SuggestedNamesAreCleaned) {
    EXPECT_EQ(CleanSuggestedName("Plan: phase 1", "Doc01.rtf", false), "Plan  phase 1.rtf");
    EXPECT_EQ(CleanSuggestedName("Plan: phase 1", "Doc01.rtf", true), "Plan: phase 1");
    EXPECT_EQ(CleanSuggestedName("  \x93Hi\x94\t", "Doc01.rtf", false), "Hi.rtf");
    EXPECT_EQ(CleanSuggestedName(" ?* ", "Doc01.rtf", false), "Doc01.rtf");
    EXPECT_EQ(CleanSuggestedName(std::string(120, 'a'), "x.doc", false),
              std::string(100, 'a') + ".doc");
}

TEST_F(DocTest, SuggestedNameComesFromTheFirstSentenceOfTheBody) {
    TDoc Doc(true);
    Doc.InitNewDocument(); // paragraph 0: only its mark, passed over
    auto P = std::make_unique<TPar>(&Doc);
    AddPlain(*P, "Plan: phase one! Then more.");
    AddParMark(*P);
    Doc.Paragraphs.push_back(std::move(P));
    Doc.StoryCounts = {2, 0, 0, 0};
    Doc.ReindexParagraphs();
    std::string Name;
    Doc.SuggestName("Doc01.rtf", false, Name);
    EXPECT_EQ(Name, "Plan  phase one.rtf");
    Doc.SuggestName("Doc01.rtf", true, Name);
    EXPECT_EQ(Name, "Plan: phase one");

    Doc.StoryCounts = {1, 1, 0, 0}; // text outside the body does not count
    Doc.SuggestName("Doc01.rtf", false, Name);
    EXPECT_EQ(Name, "Doc01.rtf");
}

TEST_F(DocTest, FormatDescriptionsLearnListKindsAndLevelIndents) {
    const TFormatDescrServices& S = FormatDescrServices();
    ASSERT_TRUE(S.ListKind && S.ListIndents);
    TAutoList Bullets, Numbers, Outline;
    Bullets.SingleLevel = Numbers.SingleLevel = 1;
    Bullets.Levels[0].NumberFormat = nfBullet;
    Bullets.Levels[0].ParFormat.FirstIndent = -360;
    Bullets.Levels[0].ParFormat.LeftIndent = 720;
    Outline.Levels[2].ParFormat.FirstIndent = -432;
    Outline.Levels[2].ParFormat.LeftIndent = 2160;
    EXPECT_EQ(S.ListKind(int32_t(Bullets.Handle())), 0);
    EXPECT_EQ(S.ListKind(int32_t(Numbers.Handle())), 1);
    EXPECT_EQ(S.ListKind(int32_t(Outline.Handle())), 2);
    EXPECT_EQ(S.ListKind(0), -1);

    int32_t First = 0, Left = 0;
    EXPECT_TRUE(S.ListIndents(int32_t(Bullets.Handle()), 5, First, Left)); // level 0 only
    EXPECT_EQ(First, -360);
    EXPECT_EQ(Left, 720);
    EXPECT_TRUE(S.ListIndents(int32_t(Outline.Handle()), 2, First, Left));
    EXPECT_EQ(Left, 2160);
    EXPECT_FALSE(S.ListIndents(int32_t(Outline.Handle()), 1, First, Left)); // no indents
    EXPECT_FALSE(S.ListIndents(int32_t(Numbers.Handle()) + 1000, 0, First, Left));

    TParFormat P;
    ResetParFormat(P);
    P.List = int32_t(Outline.Handle());
    P.ListLevel = 2;
    EXPECT_NE(FormatDescription(nullptr, &P, ", ", false).find("outline list (level 3)"), std::string::npos);
}

TEST_F(DocTest, DestroyingADocumentReleasesEveryHandle) {
    const size_t Before = TObjectHandles::LiveCount();
    {
        TDoc Doc(false);
        Doc.InitNewDocument();
        auto Section = std::make_unique<TSection>(&Doc);
        Doc.Sections.insert(Doc.Sections.begin(), std::move(Section));
        Doc.Fields.push_back(std::make_unique<TField>());
        Doc.Objects.push_back(std::make_unique<TDocPicture>(&Doc));
        Doc.Objects.push_back(std::make_unique<TDocOLEObject>(&Doc));
        Doc.Lists.push_back(std::make_unique<TAutoList>());
        // A removed field held by an undo step is freed with the history.
        struct THoldField : TSubOperation {
            using TSubOperation::TSubOperation;
            std::unique_ptr<TField> Held = std::make_unique<TField>();
            void Undo() override {}
        };
        test::RunOperation(Doc, 0, [&] {
            Doc.AddSubOperation(std::make_unique<THoldField>(&Doc));
        });
        EXPECT_EQ(TObjectHandles::LiveCount(), Before + 7);
        // Records resolve to their objects.
        TControlRecord R{rcPicture, int32_t(Doc.Objects[0]->Handle())};
        EXPECT_EQ(ObjectOfHandle(R.Handle()), Doc.Objects[0].get());
        EXPECT_EQ(R.Object<TSection>(), nullptr);
        // Objects are issued as TDocObject and still resolve as the class they are.
        EXPECT_EQ(R.Object<TDocPicture>(), Doc.Objects[0].get());
        EXPECT_EQ(R.Object<TDocOLEObject>(), nullptr);
        const TControlRecord Ole{rcPicture, int32_t(Doc.Objects[1]->Handle())};
        EXPECT_EQ(Ole.Object<TDocOLEObject>(), Doc.Objects[1].get());
    }
    EXPECT_EQ(TObjectHandles::LiveCount(), Before);
}

}  // namespace
}  // namespace mv
