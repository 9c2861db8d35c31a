/*
 * Checks the document model against fake services: what a fresh document holds, how stories and
 * sections divide its paragraph list, column geometry, flag and operation scopes, companion
 * lifetimes, suggested file names, list descriptions and the release of handles. The tests share
 * no document; each builds its own and often fills its public members by hand, so the counts,
 * stale flags and indexes that go with them have to be set by hand as well. Shell answers such as
 * the templates folder or the open names come from the fake services, which tests change before
 * calling the document. Global options and foundation hooks outlive a test, so the tests that
 * change them put them back.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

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
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// A new fixture is built for each test, so changes to the fake shell do not carry over. The
// fixture also outlives every document local to a test body, so the services are still there while
// a document is being destroyed.
class DocTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
};

TEST_F(DocTest, NewDocumentStartsWithOneParagraphAndSection) {
    TDoc Doc(true);
    Doc.InitNewDocument();
    EXPECT_EQ(Doc.ParCount(), 1);
    // The single paragraph belongs to the first story, the body; the other three stories start
    // empty.
    EXPECT_EQ(Doc.StoryCounts, (std::array<int32_t, 4>{1, 0, 0, 0}));
    ASSERT_EQ(Doc.Sections.size(), 1u);
    EXPECT_EQ(Doc.SectionOfPar(0), Doc.Sections[0].get());
    EXPECT_EQ(Doc.Sections[0]->FirstPar, 0);
    EXPECT_EQ(Doc.Sections[0]->LastPar, 0);
    EXPECT_EQ(Doc.DefaultTab, 720);
    // With no undo step yet, both indexes hold -1, so the current position and the saved position
    // start out equal.
    EXPECT_EQ(Doc.UndoIndex, -1);
    EXPECT_EQ(Doc.SavedUndoIndex, -1);
    EXPECT_EQ(Doc.SafeCopyUndoIndex, NotSet);
    EXPECT_EQ(Doc.FootnoteMarkFormat.Script, 1);
    EXPECT_EQ(Doc.FootnoteMarkFormat.Bold, NotSet);
    EXPECT_TRUE(Doc.Flag(dfNoWindow));
    EXPECT_TRUE(Doc.Flag(dfNewDocument));
    EXPECT_FALSE(Doc.Flag(dfConstructing));
    // The first paragraph starts at 10 pt.
    TCharFormat F;
    Doc.Par(0).GetLeadingCharFormat(F);
    // Character sizes count half points, so 20 means 10 pt.
    EXPECT_EQ(F.Size, 20);
    // The one character is the paragraph mark, which an otherwise empty paragraph still has.
    EXPECT_EQ(Doc.Par(0).CharCount(), 1);
    EXPECT_TRUE(Doc.CanSave());
}

TEST_F(DocTest, DocumentWithWindowGetsItFromTheShell) {
    TDoc Doc(false);
    EXPECT_NE(Doc.Window(), nullptr);
    EXPECT_TRUE(Doc.Flag(dfCreatedWithWindow));
    EXPECT_FALSE(Doc.Flag(dfNoWindowUpdates));
    EXPECT_GT(Doc.DocNumber, 0);
    // Numbers are handed out in sequence across documents, whether or not they have a window; the
    // second one is made while the first is still alive.
    TDoc Next(true);
    EXPECT_EQ(Next.DocNumber, Doc.DocNumber + 1);
}

TEST_F(DocTest, SaveAppliesToChangedNewAndTemplateDocuments) {
    TDoc Doc(true);
    Doc.InitNewDocument();
    Services.Shell.TemplatesFolder = "/t/templates/";
    // With this flag cleared, the file name and the modified state alone decide the cases below.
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
    // One reason is enough to allow saving: a change, a file inside the templates folder, or an
    // empty file name. Only the unmodified file in an ordinary folder gives false.
    for (const Case& C : Cases) {
        Doc.FileName = C.File;
        Doc.Modified = C.Modified;
        EXPECT_EQ(Doc.CanSave(), C.Expected) << C.File << " " << C.Modified;
    }
    // The document registered here cannot be saved even when modified, so this check outranks the
    // reasons above.
    Services.Shell.VoriDoc = &Doc;
    Doc.Modified = 1;
    EXPECT_FALSE(Doc.CanSave());
}

TEST_F(DocTest, StoriesDivideTheParagraphList) {
    TDoc Doc(true);
    // The constructor already leaves one paragraph, so nine more make ten, matching the story
    // counts 4 + 2 + 1 + 3.
    for (int i = 0; i < 9; ++i) Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
    Doc.StoryCounts = {4, 2, 1, 3};
    // The counts give the ranges 0 to 3, 4 to 5, 6, and 7 to 9. Indexes outside the list, both 10
    // and -1, are reported as the last story.
    const std::pair<int32_t, uint8_t> Cases[] = {{0, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2},
                                                 {7, 3}, {9, 3}, {10, 3}, {-1, 3}};
    for (auto [Par, Story] : Cases) EXPECT_EQ(Doc.StoryOfPar(Par), Story) << "par " << Par;
    // A story starts at the sum of the counts before it: 4 + 2 = 6 for story 2. Its last paragraph
    // is that start plus its own count less one, so story 3 ends at 7 + 3 - 1 = 9.
    EXPECT_EQ(Doc.StoryFirstPar(2), 6);
    EXPECT_EQ(Doc.StoryLastPar(3), 9);
    EXPECT_EQ(Doc.StoryLastPar(1), 5);
}

TEST_F(DocTest, SectionBoundsFollowTheBreakRecords) {
    TDoc Doc(true);
    // The constructed document is not empty, so its content is removed first to make paragraph
    // indexes and section order exactly those built below.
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
        // A break record carries the handle of the section it ends and takes the place of the
        // paragraph mark. Breaks in paragraphs 4 and 9 give the ranges 0 to 4 and 5 to 9; the last
        // section has no break and runs to paragraph 14.
        if (p == 4) AddRecord(*P, rcSectionBreak, int32_t(S[0]->Handle()));
        else if (p == 9) AddRecord(*P, rcSectionBreak, int32_t(S[1]->Handle()));
        else AddParMark(*P);
        Doc.Paragraphs.push_back(std::move(P));
    }
    Doc.StoryCounts = {15, 0, 0, 0};
    // The paragraphs were added directly, so the bounds must be marked stale. The first
    // SectionOfPar call then works out FirstPar, LastPar and Number for the sections, which the
    // checks after it read.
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
    // With both breaks continuous, the search for the page setup goes back over more than one
    // section: from the third through the second to the first.
    S[0]->Format.BreakKind = sbContinuous;
    EXPECT_EQ(Doc.PageSetupSectionOfPar(7), S[0]);
    EXPECT_EQ(Doc.PageSetupSectionOfPar(12), S[0]);

    TDocRange R;
    // The range runs from paragraph 3 in the first section to paragraph 11 in the third, so the
    // middle section is included although neither end lies in it.
    MakeRange(3, 0, 11, 0, R);
    EXPECT_EQ(Doc.GetSectionsOfRange(R), (std::vector<TSection*>{S[0], S[1], S[2]}));
}

TEST_F(DocTest, ColumnPlacementOfEqualAndCustomColumns) {
    // Each column has its text box and a wider area that takes in half the gap on either side, so
    // neighbouring areas meet without a hole. For three equal columns in 9000 with gaps of 720,
    // the width is (9000 - 1440) / 3 = 2520, the second column starts at 2520 + 720 = 3240, and
    // the first area ends at 2520 + 360 = 2880.
    struct TCase {
        const char* Name;
        int32_t Count, Equal, Spacing, TextWidth;
        std::vector<std::pair<int32_t, int32_t>> Custom; // width, spacing after
        int32_t Index;
        TColumnEntry Expected; // left, width, spacing, area left, area right
    } Cases[] = {
        {"equal, first", 3, 1, 720, 9000, {}, 0, {0, 2520, 720, 0, 2880}},
        {"equal, middle", 3, 1, 720, 9000, {}, 1, {3240, 2520, 720, 2880, 6120}},
        {"equal, last", 3, 1, 720, 9000, {}, 2, {6480, 2520, 720, 6120, 9000}},
        {"equal, spacing capped at 70 %", 2, 1, 9000, 8640, {}, 1, {7344, 1296, 6048, 4320, 8640}},
        {"custom, first", 2, 0, 720, 5500, {{2000, 500}, {3000, 0}}, 0, {0, 2000, 500, 0, 2250}},
        {"custom, second", 2, 0, 720, 5500, {{2000, 501}, {3000, 0}}, 1,
         {2501, 3000, 0, 2251, 5501}},
    };
    // In the capped case 70 % of 8640 leaves a gap of 6048, so each column gets (8640 - 6048) / 2
    // = 1296 and the second starts at 7344. In the last case the odd gap of 501 puts the area
    // boundary at 2000 + 251 = 2251, and the right edge, 2501 + 3000 = 5501, follows from the
    // columns and not from the text width of 5500.
    for (const TCase& C : Cases) {
        TSectionFormat F = DefaultSectionFormat;
        F.ColumnCount = C.Count;
        F.EqualColumns = C.Equal;
        F.ColumnSpacing = C.Spacing;
        for (size_t i = 0; i < C.Custom.size(); ++i) {
            F.Columns[i].Width = C.Custom[i].first;
            F.Columns[i].SpacingAfter = C.Custom[i].second;
        }
        TPageSetup P{};
        P.TextWidth = C.TextWidth;
        TColumnEntry E{};
        CalcColumnPlacement(F, P, C.Index, E);
        EXPECT_EQ(E.Left, C.Expected.Left) << C.Name;
        EXPECT_EQ(E.Width, C.Expected.Width) << C.Name;
        EXPECT_EQ(E.SpacingAfter, C.Expected.SpacingAfter) << C.Name;
        EXPECT_EQ(E.AreaLeft, C.Expected.AreaLeft) << C.Name;
        EXPECT_EQ(E.AreaRight, C.Expected.AreaRight) << C.Name;
    }
    // Custom widths are scaled to fill the text width; spacings stay.
    TSectionFormat F = DefaultSectionFormat;
    F.ColumnCount = 2;
    F.EqualColumns = 0;
    // Only the gap between the columns counts; the 700 after the last one is ignored. That leaves
    // 8500 - 500 = 8000 for widths totalling 4000, so both are doubled.
    F.Columns[0] = {0, 1000, 500, 0, 0};
    F.Columns[1] = {0, 3000, 700, 0, 0};
    TPageSetup P{};
    P.TextWidth = 8500;
    FitColumnsToTextWidth(F, P);
    EXPECT_EQ(F.Columns[0].Width, 2000);
    EXPECT_EQ(F.Columns[1].Width, 6000);
    EXPECT_EQ(F.Columns[0].SpacingAfter, 500);
}

TEST_F(DocTest, FlagsPushAndPopNest) {
    TDoc Doc(true);
    // Each push stores the flag's old value before changing it. Running with both starting values
    // shows that popping restores what was there and does not merely clear the flag.
    for (bool Initial : {false, true}) {
        Doc.SetFlag(dfNoScrollToCaret, Initial);
        Doc.PushFlag(dfNoScrollToCaret);
        EXPECT_TRUE(Doc.Flag(dfNoScrollToCaret));
        Doc.PushFlagOff(dfNoScrollToCaret);
        EXPECT_FALSE(Doc.Flag(dfNoScrollToCaret));
        // A different flag is pushed on top, so the single pop must undo that one alone and leave
        // the earlier PushFlagOff in force.
        Doc.PushFlag(dfReady);
        Doc.PopFlag();
        EXPECT_FALSE(Doc.Flag(dfNoScrollToCaret));
        // The two remaining entries are undone newest first: the flag goes back to true, then to
        // its initial value.
        Doc.PopFlags(2);
        EXPECT_EQ(Doc.Flag(dfNoScrollToCaret), Initial);
        EXPECT_TRUE(Doc.FlagStack.empty());
    }
    Doc.PopFlags(3); // nothing to pop is harmless
}

// The guards close what they opened on every way out of a scope, except that an exception
// leaves the sensitive operation open for the application's handler to see.
TEST_F(DocTest, ScopesCloseOnEveryWayOut) {
    TDoc Doc(true);
    TOperation Op(&Doc, okNeutral);
    // The scopes close in reverse order of declaration: flags, then the operation, then the
    // sensitive operation. This holds for the exception too, except that the sensitive count is
    // then left raised.
    auto Run = [&](bool Throw) {
        TSensitiveOpScope Sensitive(Doc);
        TOperationScope Open(Doc, &Op);
        TFlagScope Flags(Doc, {dfNoScrollToCaret, dfNoRepaint});
        Flags.Off(dfReady);
        EXPECT_EQ(Doc.CurrentOperation, &Op);
        EXPECT_EQ(Services.Shell.SensitiveCount, 1);
        EXPECT_TRUE(Doc.Flag(dfNoRepaint));
        if (Throw) throw std::runtime_error("inside");
    };
    auto ExpectClosed = [&](const char* How) {
        EXPECT_EQ(Doc.CurrentOperation, nullptr) << How;
        EXPECT_FALSE(Doc.HasOpenOperation()) << How;
        EXPECT_TRUE(Doc.FlagStack.empty()) << How;
        EXPECT_FALSE(Doc.Flag(dfNoRepaint)) << How;
        EXPECT_TRUE(Doc.Flag(dfReady)) << How;
    };
    // Run turns this flag off, so it has to be on beforehand for ExpectClosed to see it restored.
    Doc.SetFlag(dfReady);
    Run(false);
    ExpectClosed("normal end");
    EXPECT_EQ(Services.Shell.SensitiveCount, 0);
    EXPECT_THROW(Run(true), std::runtime_error);
    ExpectClosed("exception");
    // The count was 0 after the normal run, so this 1 is the one left behind by the exception.
    EXPECT_EQ(Services.Shell.SensitiveCount, 1);
    // Closed early, a scope does nothing more at its end.
    {
        TOperationScope Open(Doc, &Op);
        TFlagScope Flags(Doc, dfNoRepaint);
        Flags.Close();
        Open.Close();
        EXPECT_FALSE(Doc.Flag(dfNoRepaint));
        // If the closed scope popped again in its destructor, it would take this entry off the
        // stack and clear the flag.
        Doc.PushFlag(dfNoRepaint); // pushed outside the scope: stays
    }
    EXPECT_TRUE(Doc.Flag(dfNoRepaint));
    EXPECT_EQ(Doc.FlagStack.size(), 1u);
}

TEST_F(DocTest, UnitConversionsRoundHalfUp) {
    TDoc Doc(true);
    ASSERT_EQ(Doc.ScreenDpi, 96);
    EXPECT_EQ(Doc.TwipsToScreen(1440), 96);
    // At 96 dpi one pixel is 15 twips. 7 twips are 0.47 pixels and give 0, while 8 are 0.53 and
    // give 1.
    EXPECT_EQ(Doc.TwipsToScreen(7), 0);
    EXPECT_EQ(Doc.TwipsToScreen(8), 1);
    EXPECT_EQ(Doc.TwipsToScreen(-8), 0); // negative products round toward zero
    // The size is in half points: 24 is 12 pt, which is 16 pixels at 96 dpi. The result is
    // negative, the Windows convention for a character height rather than a cell height.
    EXPECT_EQ(Doc.FontHeightScreen(24), -16);
    EXPECT_EQ(Doc.ScaledTwipsToScreen(1440, 50), 48);
    EXPECT_EQ(Doc.ScreenToTwips(96), 1440);
}

// A companion that writes down when it goes and what of the document it still sees.
class TRecordingCompanion : public TDocWindow {
public:
    // Log and document are held by reference, so both must outlive the companion. The log is
    // therefore declared outside the document's block.
    TRecordingCompanion(std::vector<std::string>& Log, std::string Name, const TDoc& Doc)
        : Log(Log), Name(std::move(Name)), Doc(Doc) {}
    // Reading the paragraph count here shows that the document's paragraphs still exist when the
    // companion is destroyed; the expected entries all end in 1 for the constructor's single
    // paragraph.
    ~TRecordingCompanion() override { Log.push_back(Name + " " + std::to_string(Doc.ParCount())); }
    void DetachFromDoc() override { Log.push_back(Name + " detached"); }

private:
    std::vector<std::string>& Log;
    std::string Name;
    const TDoc& Doc;
};

TEST_F(DocTest, CompanionsGoLastSlotFirstWhileTheModelIsWhole) {
    std::vector<std::string> Log;
    {
        TDoc Doc(true);
        // With this flag set the window goes together with the document, so its end shows up in
        // the log.
        Doc.SetFlag(dfFreeWindowNow);
        for (auto [Slot, Name] : {std::pair{TCompanionSlot::Layout, "layout"},
                                  std::pair{TCompanionSlot::Files, "files"},
                                  std::pair{TCompanionSlot::Window, "window"},
                                  std::pair{TCompanionSlot::Proofing, "proofing"}})
            Doc.SetCompanion(Slot, std::make_unique<TRecordingCompanion>(Log, Name, Doc));
        EXPECT_NE(Doc.Window(), nullptr);
        // Replacing a companion hands the old one back.
        auto Old = Doc.SetCompanion(TCompanionSlot::Files,
                                    std::make_unique<TRecordingCompanion>(Log, "files2", Doc));
        EXPECT_NE(Old, nullptr);
        // Ownership of the replaced companion came back to the caller, so it ends here and logs
        // "files 1" before any of the document's own companions.
        Old.reset();
        // The window slot takes only a window.
        EXPECT_THROW(Doc.SetCompanion(TCompanionSlot::Window, std::make_unique<TDocCompanion>()),
                     std::invalid_argument);
    }
    // After the replaced companion, the slots are emptied from last to first, whatever order they
    // were filled in. The window is told to detach before it is destroyed. It appears just once,
    // so the rejected call above left it in its slot.
    EXPECT_EQ(Log, (std::vector<std::string>{"files 1", "proofing 1", "window detached", "window 1",
                                             "files2 1", "layout 1"}));
}

TEST_F(DocTest, NewDocumentNamesCountUpAndAvoidOpenNames) {
    TDoc Doc(true);
    // The index is a global option, so it is saved here and put back at the end to keep other
    // tests unaffected.
    const int32_t Saved = Options.NewDoc.NewDoc_Index;
    Options.NewDoc.NewDoc_Index = 98;
    std::string Name;
    Doc.MakeNewDocName(Name);
    // Only the last nine characters, the length of "Doc98.rtf", are compared, because the folder
    // in front depends on the surroundings.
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
    // Tries are counted from 0, so the 51st has number 50. It is written with three digits and
    // cannot clash with the two-digit names.
    EXPECT_EQ(Name, Folder + "Doc050.rtf");
    Options.NewDoc.NewDoc_Index = Saved;
}

TEST_F(DocTest, SuggestedNamesAreCleaned) {
    // For a file name the colon becomes a space, which gives two spaces in a row, and the
    // extension comes from the fallback name. With true the text is a title: the colon stays and
    // no extension is added.
    EXPECT_EQ(CleanSuggestedName(u"Plan: phase 1", "Doc01.rtf", false), "Plan  phase 1.rtf");
    EXPECT_EQ(CleanSuggestedName(u"Plan: phase 1", "Doc01.rtf", true), "Plan: phase 1");
    EXPECT_EQ(CleanSuggestedName(u"  \u201CHi\u201D\t", "Doc01.rtf", false), "Hi.rtf");
    EXPECT_EQ(CleanSuggestedName(u"\u201EGut\u00AB \u00BB", "Doc01.rtf", false), "Gut.rtf");
    // Nothing is left once the forbidden characters and spaces are gone, so the fallback name is
    // returned whole.
    EXPECT_EQ(CleanSuggestedName(u" ?* ", "Doc01.rtf", false), "Doc01.rtf");
    // The text is cut to 100 characters, and the extension is added on top of that.
    EXPECT_EQ(CleanSuggestedName(WideString(120, u'a'), "x.doc", false),
              std::string(100, 'a') + ".doc");
    // File names and titles are UTF-8; a pair of surrogates is not cut in two.
    EXPECT_EQ(CleanSuggestedName(u"Caf\u00E9 \u03A9", "Doc01.rtf", false),
              "Caf\xC3\xA9 \xCE\xA9.rtf");
    // The emoji takes UTF-16 units 100 and 101. Cutting after unit 100 would keep half of it, so
    // the whole pair is dropped and 99 letters remain.
    EXPECT_EQ(CleanSuggestedName(WideString(99, u'a') + u"\U0001F600", "x.doc", false),
              std::string(99, 'a') + ".doc");
}

TEST_F(DocTest, SuggestedNameComesFromTheFirstSentenceOfTheBody) {
    TDoc Doc(true);
    Doc.InitNewDocument(); // paragraph 0: only its mark, passed over
    auto P = std::make_unique<TPar>(&Doc);
    AddPlain(*P, "Plan: phase one! Then more.");
    AddParMark(*P);
    Doc.Paragraphs.push_back(std::move(P));
    // The new paragraph must be counted in the body, and the paragraphs reindexed, since it was
    // added to the list directly.
    Doc.StoryCounts = {2, 0, 0, 0};
    Doc.ReindexParagraphs();
    std::string Name;
    Doc.SuggestName("Doc01.rtf", false, Name);
    // The sentence ends at the exclamation mark, which is not part of the name.
    EXPECT_EQ(Name, "Plan  phase one.rtf");
    Doc.SuggestName("Doc01.rtf", true, Name);
    EXPECT_EQ(Name, "Plan: phase one");

    Doc.StoryCounts = {1, 1, 0, 0}; // text outside the body does not count
    Doc.SuggestName("Doc01.rtf", false, Name);
    EXPECT_EQ(Name, "Doc01.rtf");

    // Letters outside plain ASCII come out as UTF-8, the file names' encoding: an accented
    // letter of the 8-bit text and one the code page lacks (a Unicode character record).
    Doc.Par(1).Text.Clear();
    Doc.Par(1).Chars.Clear();
    AddPlain(Doc.Par(1), "Caf\xE9 ");
    test::AddRecord(Doc.Par(1), rcUnicodeChar, 0x03A9);
    AddPlain(Doc.Par(1), ". More");
    AddParMark(Doc.Par(1));
    // The paragraph keeps a wide copy of its text. The text was changed directly, so the flag is
    // cleared to have that copy built again; otherwise the old sentence could still be used.
    Doc.Par(1).Flags &= uint8_t(~pfWideTextValid);
    Doc.StoryCounts = {2, 0, 0, 0};
    Doc.SuggestName("Doc01.rtf", false, Name);
    EXPECT_EQ(Name, "Caf\xC3\xA9 \xCE\xA9.rtf");
    Doc.SuggestName("Doc01.rtf", true, Name);
    EXPECT_EQ(Name, "Caf\xC3\xA9 \xCE\xA9");
}

TEST_F(DocTest, FormatDescriptionsLearnListKindsAndLevelIndents) {
    TAutoList Bullets, Numbers, Outline;
    Bullets.SingleLevel = Numbers.SingleLevel = 1;
    Bullets.Levels[0].NumberFormat = nfBullet;
    Bullets.Levels[0].ParFormat.FirstIndent = -360;
    Bullets.Levels[0].ParFormat.LeftIndent = 720;
    Outline.Levels[2].ParFormat.FirstIndent = -432;
    Outline.Levels[2].ParFormat.LeftIndent = 2160;
    // The kinds are 0 for a single-level bullet list, 1 for a single-level numbered list and 2 for
    // a list with several levels. Handle 0 names no list and gives -1.
    EXPECT_EQ(ListKindOfHandle(int32_t(Bullets.Handle())), 0);
    EXPECT_EQ(ListKindOfHandle(int32_t(Numbers.Handle())), 1);
    EXPECT_EQ(ListKindOfHandle(int32_t(Outline.Handle())), 2);
    EXPECT_EQ(ListKindOfHandle(0), -1);

    int32_t First = 0, Left = 0;
    // A single-level list answers with level 0 whatever level is asked for, so level 5 still finds
    // -360 and 720.
    EXPECT_TRUE(ListIndentsOfHandle(int32_t(Bullets.Handle()), 5, First, Left)); // level 0 only
    EXPECT_EQ(First, -360);
    EXPECT_EQ(Left, 720);
    EXPECT_TRUE(ListIndentsOfHandle(int32_t(Outline.Handle()), 2, First, Left));
    EXPECT_EQ(Left, 2160);
    // The call returns false both for a level without indents and for a handle that resolves to no
    // list.
    EXPECT_FALSE(ListIndentsOfHandle(int32_t(Outline.Handle()), 1, First, Left)); // no indents
    EXPECT_FALSE(ListIndentsOfHandle(int32_t(Numbers.Handle()) + 1000, 0, First, Left));

    // The descriptions name lists through the hooks the start-up root installs.
    const TFoundationHooks Saved = FoundationHooks();
    test::SetFoundationHook(&TFoundationHooks::ListKind, &ListKindOfHandle);
    TParFormat P;
    ResetParFormat(P);
    P.List = int32_t(Outline.Handle());
    P.ListLevel = 2;
    // Levels are stored from 0 and shown from 1, so level 2 reads as "level 3".
    EXPECT_NE(FormatDescription(nullptr, &P, ", ", false).find("outline list (level 3)"), std::string::npos);
    SetFoundationHooks(Saved);
}

TEST_F(DocTest, DestroyingADocumentReleasesEveryHandle) {
    // The count covers the live handles of the whole program, so the test compares against this
    // starting value instead of expecting zero.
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
        // The seven are two sections, one from InitNewDocument and one inserted, two fields, one
        // of them held by the undo step, the picture, the OLE object and the list.
        EXPECT_EQ(TObjectHandles::LiveCount(), Before + 7);
        // Records resolve to their objects.
        TControlRecord R{rcPicture, int32_t(Doc.Objects[0]->Handle())};
        EXPECT_EQ(ObjectOfHandle(R.Handle()), Doc.Objects[0].get());
        // The handle is live, but its object is not a section, so the typed lookup gives null
        // instead of a wrongly cast pointer.
        EXPECT_EQ(R.Object<TSection>(), nullptr);
        // Objects are issued as TDocObject and still resolve as the class they are.
        EXPECT_EQ(R.Object<TDocPicture>(), Doc.Objects[0].get());
        EXPECT_EQ(R.Object<TDocOLEObject>(), nullptr);
        // Pictures and OLE objects use the same record code, so the class asked for, not the code,
        // tells them apart.
        const TControlRecord Ole{rcPicture, int32_t(Doc.Objects[1]->Handle())};
        EXPECT_EQ(Ole.Object<TDocOLEObject>(), Doc.Objects[1].get());
    }
    EXPECT_EQ(TObjectHandles::LiveCount(), Before);
}

}  // namespace
}  // namespace mv
