// Bookmarks and hyperlinks: names suggested from text and kept unique, bookmarks made and
// removed through the operation door (with undo), moving between bookmarks, hyperlinks made,
// released and shown by their targets, the link history, and what following a link does
// for each kind of target (a recording launcher: nothing is ever started).
#include <gtest/gtest.h>

#include <map>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/PerformOp.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/system/Process.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// Red sits in the low byte of a colour value and blue in the third byte, the reverse of the usual
// 0xRRGGBB notation.
constexpr int32_t Red = 0x0000FF, Blue = 0xFF0000;

// Lists the hyperlinks a test gives it, as the window does after a context-menu click.
class TListingWindow : public TDocWindow {
public:
    // Borrowed pointers: the fields belong to the document's field list, so a test refills this
    // list whenever the set of links it wants listed changes.
    std::vector<TField*> Links;
    std::vector<TField*> ListedHyperlinks() const override { return Links; }
};

using TAnsweringPresenter = test::TMessageRecorder;

// Fixture with a fresh document, faked services and a presenter that records message boxes and
// answers them. The options and hooks it touches are global, so everything SetUp changes is put
// back in TearDown; a new option changed by a test here needs the same treatment.
class BookmarksTest : public ::testing::Test {
protected:
    // The link format is set to underlined blue because tests recognise a formatted link by
    // exactly those two values. Both hooks point at members of this fixture, so they must be taken
    // out again before the fixture is destroyed.
    void SetUp() override {
        SavedLinkFormat = Options.Edit.HLinkFormat;
        SavedReplaceSel = Options.Edit.ReplaceSel;
        SavedSort = Options.Internal.BkmkSort;
        Options.Edit.HLinkFormat.Underline = 1;
        Options.Edit.HLinkFormat.Color = Blue;
        Options.Edit.ReplaceSel = true;
        Options.Internal.BkmkSort = 1;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, &Answers);
        MessageDlgInfo = TMessageDlgInfo{};
    }
    // The hooks go back to null first, as the objects they point at die with the fixture; the
    // saved option values follow.
    void TearDown() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, nullptr);
        Options.Edit.HLinkFormat = SavedLinkFormat;
        Options.Edit.ReplaceSel = SavedReplaceSel;
        Options.Internal.BkmkSort = SavedSort;
    }

    // Paragraphs of plain text, each ending with its mark.
    void Build(std::initializer_list<const char*> Texts) {
        // Replaces the whole content, so one test can go through several texts. The undo history
        // goes first, since its steps describe edits of the old text and cannot be applied to the
        // new one. Pointers to fields of the previous text must not be used after this call.
        Doc->ClearUndoHistory();
        Doc->Fields.clear();
        test::SetPlainBody(*Doc, Texts);
        Doc->Selection->Clear();
        MakePos(0, 0, Doc->Caret);
    }
    // A field made outside any operation (not undoable).
    TField* AddField(uint8_t Kind, uint8_t Type, const std::string& Code, int32_t fp, int32_t fc,
                     int32_t tp, int32_t tc) {
        // The range runs from paragraph fp, character fc to paragraph tp, character tc. The
        // document takes over the field through the move, and the returned raw pointer only refers
        // to it.
        auto F = std::make_unique<TField>();
        F->Kind = Kind;
        F->FieldType = Type;
        F->Code = Code;
        return Doc->InsertFieldMarks(std::move(F), fp, fc, tp, tc);
    }
    // Makes a hyperlink within one paragraph, from character fc up to but not including tc. It
    // places marks only, so the text does not get the link's colour or underline; tests that need
    // the look apply it separately.
    TField* AddLink(const std::string& Code, int32_t p, int32_t fc, int32_t tc) {
        return AddField(fkField, ftHyperlink, Code, p, fc, p, tc);
    }
    // The caret goes to the end of the range, as it does after selecting forwards.
    void Select(int32_t fp, int32_t fc, int32_t tp, int32_t tc) {
        Doc->Selection->SetRange(fp, fc, tp, tc);
        MakePos(tp, tc, Doc->Caret);
    }
    // The selection is dropped first, because operations given a selection would act on it and not
    // on the caret.
    void CaretAt(int32_t p, int32_t c) {
        Doc->Selection->Clear();
        MakePos(p, c, Doc->Caret);
    }
    // The bookmarks as "name p:c-p:c", by name.
    std::string Bookmarks() {
        // The ranges stored in the fields are brought up to date before they are read, as edits
        // may have moved the text around them. The map sorts the names, so the result does not
        // depend on the order in which the bookmarks were made: "Intro" comes before "Intro_2". Of
        // two bookmarks with exactly the same name only the later one in the list would show.
        Doc->UpdateFieldPositions();
        std::map<std::string, std::string> M;
        for (const auto& F : Doc->Fields)
            if (F->Kind == fkBookmark)
                M[F->Code] =
                    std::to_string(F->Range.From.Par) + ":" + std::to_string(F->Range.From.Char) +
                    "-" + std::to_string(F->Range.To.Par) + ":" + std::to_string(F->Range.To.Char);
        std::string S;
        for (const auto& [Name, Where] : M)
            S += Name + " " + Where + ";";
        return S;
    }
    // The links come in the order of the document's field list, and the pointers stay owned by the
    // document.
    std::vector<TField*> Links() {
        std::vector<TField*> L;
        for (const auto& F : Doc->Fields)
            if (F->Kind == fkField && F->FieldType == ftHyperlink) L.push_back(F.get());
        return L;
    }
    std::string Text(int32_t p = 0) { return test::PlainText(*Doc, p); }
    // Reads the text the link covers at this moment, so it follows edits made inside the link.
    std::string LinkText(TField* F) {
        std::string S;
        Doc->GetRangeText(Doc->GetFieldRange(F), S);
        return S;
    }

    TCharFormat SavedLinkFormat{};
    bool SavedReplaceSel = true;
    int32_t SavedSort = 1;
    // Declared before Doc, and members are destroyed in reverse order, so the services outlive the
    // document that uses them.
    test::TFakeServices Services;
    std::unique_ptr<TDoc> Doc = std::make_unique<TDoc>(false);
    TAnsweringPresenter Presenter;
    // Declared before Answers, which is initialised from it.
    TMemory AnswerBuffer;
    TOptionalAnswerBuffer Answers{AnswerBuffer};
};

// ---- Names ------------------------------------------------------------------------------------

TEST(BookmarkNameTest, TextsBecomeNames) {
    // Spaces, punctuation and quotes turn into underscores one for one, a leading digit gets an
    // underscore in front, and trailing underscores are dropped. So in the first case the colon,
    // space and opening quote give the three underscores before "final", while the closing quote
    // leaves nothing. The same trimming empties "___". Leading underscores stay, as "_Qu\xE9"
    // shows, where the inverted question mark counts as a delimiter only with the Spanish flag.
    // The bytes above 0x7F are single-byte characters, not UTF-8.
    const struct {
        const char* Text;
        bool Spanish;
        const char* Name;
    } Cases[] = {
        {"3 Results: \"final\"", false, "_3_Results___final"},
        {"4.", false, "_4"},
        {"Intro", false, "Intro"},
        {"it's a \x93quote\x94", false, "it_s_a__quote"},
        {"x&y\xE9", false, "x&y\xE9"}, // neither delimiters nor quotes
        {"a\tb\x0B"
         "c",
         false, "a_b_c"},
        {"\xBFQu\xE9?", false, "\xBFQu\xE9"},
        {"\xBFQu\xE9?", true, "_Qu\xE9"},
        {"___", false, ""},
        {"", false, ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(CleanBookmarkName(C.Text, C.Spanish), C.Name) << C.Text;
    // Case is ignored for accented letters too: \xC9 and \xE9 are the capital and small forms of
    // one letter. A numeric suffix does make a different name.
    EXPECT_TRUE(SameBookmarkName("Intro", "iNTRO"));
    EXPECT_TRUE(SameBookmarkName("\xC9t\xE9", "\xE9T\xC9"));
    EXPECT_FALSE(SameBookmarkName("Intro", "Intro_2"));
}

TEST_F(BookmarksTest, SuggestedNamesComeFromTextAndAreFree) {
    // Paragraphs 2 and 3 are both empty; only paragraph 3 gets a list label below, so the two show
    // the difference a label makes.
    Build({"3 Results: \"final\"", "Intro here. Second one.", "", "",
           "A very long heading that runs well past forty characters"});
    // A numbered empty paragraph: its label gives the name.
    TAutoList List;
    List.SingleLevel = 1;
    // The label paragraph is filled in by hand with "4." and a tab, since the name is taken from
    // the label's own text. The full stop and the tab become trailing underscores and go, which
    // leaves "_4".
    auto Label = std::make_unique<TPar>(Doc.get());
    AddRecord(*Label, rcUnicodeChar, '4');
    AddRecord(*Label, rcUnicodeChar, '.');
    AddRecord(*Label, rcSpecialChar, scTab);
    Doc->Par(3).Extra().LabelPar = std::move(Label);
    Doc->Par(3).ParFormat.SetListHandle(List.Handle());

    // An empty range stands for a caret, a wider one for a selection. The range from 0:2 to 1:5
    // stops at the end of paragraph 0, so nothing of "Intro" enters the name. The last text has 56
    // characters, but its name ends with "past" at the 39th, as the next word would run beyond
    // forty.
    const struct {
        TDocRange Range;
        const char* Name;
    } Cases[] = {
        {test::Rng(0, 0, 0, 18), "_3_Results___final"},
        {test::Rng(1, 0, 1, 0), "Intro_here"},      // the sentence at the caret
        {test::Rng(1, 3, 1, 3), "ro_here"},         // starting no earlier than the caret
        {test::Rng(2, 0, 2, 0), "Bookmark_1"},      // no text, no label
        {test::Rng(3, 0, 3, 0), "_4"},              // the label
        {test::Rng(0, 2, 1, 5), "Results___final"}, // first paragraph only
        {test::Rng(4, 0, 4, 56), "A_very_long_heading_that_runs_well_past"},
    };
    for (const auto& C : Cases) {
        std::string Name;
        Doc->SuggestBookmarkName(C.Range, Name);
        EXPECT_EQ(Name, C.Name);
    }

    // Taken names get the next free number, compared without regard to case.
    AddField(fkBookmark, 0, "intro_HERE", 0, 0, 0, 0);
    // With "intro_HERE" and "Intro_here_1" both taken, the first free form of "Intro_here" is
    // number 2. A name made without any text carries a number from the start, so "Bookmark_1"
    // moves on to "Bookmark_2" and not to "Bookmark_1_1".
    AddField(fkBookmark, 0, "Intro_here_1", 0, 0, 0, 0);
    AddField(fkBookmark, 0, "bookmark_1", 0, 0, 0, 0);
    std::string Name;
    Doc->SuggestBookmarkName(test::Rng(1, 0, 1, 0), Name);
    EXPECT_EQ(Name, "Intro_here_2");
    Doc->SuggestBookmarkName(test::Rng(2, 0, 2, 0), Name);
    EXPECT_EQ(Name, "Bookmark_2");

    EXPECT_TRUE(Doc->BookmarkExists("INTRO_here"));
    EXPECT_FALSE(Doc->BookmarkExists("Elsewhere"));
    // A second field list can be passed along, and a name found there counts as taken although the
    // document has no such bookmark.
    std::vector<std::unique_ptr<TField>> Other;
    Other.push_back(std::make_unique<TField>());
    Other.back()->Kind = fkBookmark;
    Other.back()->Code = "Elsewhere";
    EXPECT_TRUE(Doc->BookmarkExists("elsewhere", &Other));
}

// ---- Bookmarks through the operation door ------------------------------------------------------

TEST_F(BookmarksTest, InsertingOverSeveralRangesNumbersTheFurtherBookmarks) {
    // The existing Intro_2 is an empty bookmark at the start of the second paragraph, where the
    // third selected range also begins, so the test can tell the two apart only by name and end.
    Build({"one two three", "four"});
    AddField(fkBookmark, 0, "Intro_2", 1, 0, 1, 0); // taken: the numbers skip it
    Doc->Selection->SetRange(0, 0, 0, 3);
    Doc->Selection->Insert(1, test::Rng(0, 4, 0, 7));
    Doc->Selection->Insert(2, test::Rng(1, 0, 1, 4));
    MakePos(1, 4, Doc->Caret);
    // A copy, because the live selection is what the operation might change.
    const TCompoundFragment Before(*Doc->Selection);

    ASSERT_TRUE(Doc->PerformOperation(opInsertBookmark, TOpArgs{std::string("Intro")}).Recorded());
    EXPECT_EQ(Doc->UndoList.back()->Kind, 45);
    // The first range gets the plain name. The second would be Intro_2, which is taken, so it
    // becomes Intro_3, and the third becomes Intro_4. The string is in name order, which is why
    // Intro_2 stands second.
    const std::string Made = "Intro 0:0-0:3;Intro_2 1:0-1:0;Intro_3 0:4-0:7;Intro_4 1:0-1:4;";
    EXPECT_EQ(Bookmarks(), Made);
    EXPECT_TRUE(Doc->Selection->Equals(Before)) << "the selection stays";
    EXPECT_EQ(Doc->Caret.Char, 4);
    EXPECT_EQ(Text(0), "one two three") << "bookmarks add no text";

    // All three bookmarks belong to one step: a single undo removes them together and leaves the
    // older Intro_2 alone.
    Doc->Undo();
    EXPECT_EQ(Bookmarks(), "Intro_2 1:0-1:0;");
    Doc->Redo();
    EXPECT_EQ(Bookmarks(), Made);

    // A caret makes an empty bookmark; removing goes by name, case aside, and keeps the text.
    CaretAt(0, 8);
    // With no selection the bookmark starts and ends at the caret, at character 8.
    Doc->PerformOperation(opInsertBookmark, TOpArgs{std::string("Empty")});
    EXPECT_NE(Bookmarks().find("Empty 0:8-0:8;"), std::string::npos);
    EXPECT_TRUE(Doc->PerformOperation(opRemoveBookmark, TOpArgs{std::string("intro")}).Recorded());
    // The space after the name matters: it keeps Intro_3 and Intro_4, which are still there, from
    // matching.
    EXPECT_EQ(Bookmarks().find("Intro 0:0"), std::string::npos);
    EXPECT_FALSE(Doc->BookmarkExists("Intro"));
    EXPECT_EQ(Text(0), "one two three");
    // Removing an unknown name records no step. The undo that follows therefore reaches the
    // removal of "Intro" and brings that bookmark back.
    EXPECT_EQ(Doc->PerformOperation(opRemoveBookmark, TOpArgs{std::string("Nowhere")}).Status,
              TPerformStatus::NothingChanged);
    Doc->Undo();
    EXPECT_NE(Bookmarks().find("Intro 0:0-0:3;"), std::string::npos);
    EXPECT_TRUE(Doc->BookmarkExists("Intro"));

    // Deleting the text of a bookmark takes its name out of use.
    Doc->PerformOperation(opDeleteText,
                          TOpArgs{std::monostate{}, TDocPos{1, 0}, TDocPos{1, 4}, uint16_t(0)});
    // The deleted text, 1:0 to 1:4, is exactly what Intro_4 covers. The check by name and the
    // search must agree that the bookmark is gone, or its name could not be given out again.
    EXPECT_FALSE(Doc->BookmarkExists("Intro_4"));
    EXPECT_EQ(Doc->FindBookmark("Intro_4"), nullptr);
}

TEST_F(BookmarksTest, MovingToBookmarksWrapsAround) {
    Build({"aaaa bbbb cccc dddd"});
    // The three orders differ on purpose: by position they are C, B, A (characters 0, 5, 10), by
    // name A, B, C, and they are created as B, C, A. A walk that used the wrong order would land
    // on another character.
    AddField(fkBookmark, 0, "B", 0, 5, 0, 9);
    AddField(fkBookmark, 0, "C", 0, 0, 0, 4);
    AddField(fkBookmark, 0, "A", 0, 10, 0, 14);
    Options.Internal.BkmkSort = 0; // names sorted (A, B, C); moving goes in document order

    // With true as the second argument the bookmark's text is selected and the caret is put at its
    // start, character 5, not at its end. The name is found without regard to case.
    Doc->GoToBookmark("b", true, nullptr);
    EXPECT_EQ(Doc->Caret.Char, 5);
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_TRUE(RangesEqual(*Doc->Selection->First(), test::Rng(0, 5, 0, 9)));
    EXPECT_EQ(FieldOfHandle(Doc->CurrentBookmark)->Code, "B");
    // An unknown name leaves the caret where it was.
    Doc->GoToBookmark("missing", false, nullptr);
    EXPECT_EQ(Doc->Caret.Char, 5);

    // The start of a bookmark is what counts. Forwards from 6 the next start is 10, and from 10
    // itself there is no later one, so it wraps to 0. Backwards from inside a bookmark its own
    // start is passed over: 6 lies in B (5 to 9) yet lands on 0, and 12 lies in A yet lands on 5.
    // From 16, outside them all, it lands on 10.
    const struct {
        int32_t Caret;
        bool Next;
        int32_t Lands;
    } Cases[] = {
        {6, true, 10},  {10, true, 0},   {16, true, 0}, // after the last: the first
        {6, false, 0},  {0, false, 10},                 // before the first: the last
        {12, false, 5}, {16, false, 10},
    };
    for (const auto& C : Cases) {
        CaretAt(0, C.Caret);
        C.Next ? Doc->GoToNextBookmark() : Doc->GoToPrevBookmark();
        EXPECT_EQ(Doc->Caret.Char, C.Lands) << C.Caret << (C.Next ? " next" : " previous");
        EXPECT_FALSE(Doc->HasSelection());
    }
    // The walk goes by position while the list shown to the user is sorted by name, so the sort
    // option must come out of the walk unchanged.
    EXPECT_EQ(Options.Internal.BkmkSort, 0);
    Doc->UpdateFieldPositions();
    ASSERT_EQ(Doc->BookmarkNames.size(), 3u);
    EXPECT_EQ(Doc->BookmarkNames[0].Name, "A") << "sorted again after the walk";
    EXPECT_EQ(Doc->BookmarkNames[1].Name, "B");
}

// ---- Hyperlinks
// ----------------------------------------------------------------------------------

TEST_F(BookmarksTest, InsertingHyperlinksTypesOrTakesTheText) {
    // The three arguments are the address, the location within the target and the tip; here only
    // the address is given.
    const std::string Code = BuildHyperlinkCode("http://example.com/", "", "");
    const struct {
        bool Selected;
        const char* Typed;
        const char* Result;
        const char* Link;
    } Cases[] = {
        {false, "site", "see site here", "site"}, // typed at the caret
        {true, "", "see here", "here"},           // the selection becomes the link
        {true, "page", "see page", "page"},       // typed over the selection
    };
    for (const auto& C : Cases) {
        Build({"see here"});
        if (C.Selected)
            Select(0, 4, 0, 8);
        else
            CaretAt(0, 4);
        // At the caret a space is typed with the word, since the caret stands directly before
        // "here": "site " gives "see site here". Typed over a selection the text is used as it is,
        // and an empty text keeps the selected words.
        const std::string Typed = C.Selected ? C.Typed : std::string(C.Typed) + " ";
        ASSERT_TRUE(Doc->PerformOperation(opInsertHyperlink, TOpArgs{Code, Typed}).Recorded());
        EXPECT_EQ(Doc->UndoList.back()->Kind, 46);
        EXPECT_EQ(Text(), C.Result);
        ASSERT_EQ(Links().size(), 1u);
        TField* Link = Links()[0];
        EXPECT_EQ(Link->Code, Code);
        // Only the beginning is compared, because the text typed at the caret ends with the added
        // space.
        EXPECT_EQ(LinkText(Link).substr(0, std::string(C.Link).size()), C.Link);
        // One character inside the link is enough to see that the format from the options was
        // applied to it.
        const TDocRange R = Doc->GetFieldRange(Link);
        const TCharFormat F = test::FormatAt(*Doc, 0, R.From.Char);
        EXPECT_EQ(F.Underline, 1);
        EXPECT_EQ(F.Color, Blue);
        EXPECT_FALSE(Doc->HasSelection());
        // One undo must take back the typed text, the replaced selection and the link together.
        Doc->Undo();
        EXPECT_EQ(Text(), "see here");
        EXPECT_TRUE(Links().empty());
    }
}

TEST_F(BookmarksTest, ReleasedLinksTakeTheirSurroundingsUnderlineAndColour) {
    // A red, non-underlined bold paragraph with a link in its middle, at its start, and as
    // its whole text.
    auto BuildRed = [&](const char* S) {
        // The usual body is emptied and rebuilt from records, because the colour and bold records
        // must stand before the text they apply to. TextChanged comes last, once the paragraph is
        // complete with its mark.
        Build({""});
        TPar& P = Doc->Par(0);
        P.Text.Clear();
        P.Chars.Clear();
        AddRecord(P, cfColor, Red);
        AddRecord(P, cfBold, 1);
        AddPlain(P, S);
        AddParMark(P);
        P.TextChanged();
    };
    const struct { int32_t From, To; } Cases[] = {{4, 8}, {0, 3}, {0, 8}};
    for (const auto& C : Cases) {
        BuildRed("red link red");
        TDocRange R = test::Rng(0, C.From, 0, C.To);
        if (C.To == 8) {
            BuildRed("red link");
            R = test::Rng(0, 0, 0, 8);
        }
        AddLink(BuildHyperlinkCode("http://x.example", "", ""), 0, R.From.Char, R.To.Char);
        // AddLink sets only marks, so the blue underlined look is applied here; without it there
        // would be nothing for the release to take away. Clearing the history afterwards leaves
        // the release as the only step.
        Doc->FormatFont(nullptr, &R, 0, HyperlinkCharFormat());
        Doc->ClearUndoHistory();
        // The operation has no arguments and works on the link at the caret, so the caret is
        // placed one character inside it.
        CaretAt(0, R.From.Char + 1);
        ASSERT_TRUE(Doc->PerformOperation(opDeactivateHyperlink, TOpArgs{}).Recorded());
        EXPECT_TRUE(Links().empty());
        const TCharFormat F = test::FormatAt(*Doc, 0, R.From.Char + 1);
        // Released over the whole paragraph: the style's (automatic colour, no underline).
        EXPECT_EQ(F.Color, C.To == 8 ? DefaultCharFormat.Color : Red) << C.From << "-" << C.To;
        EXPECT_EQ(F.Underline, 0);
        EXPECT_EQ(F.Bold, 1) << "other attributes stay";
        // Undo has to restore both the link and its look, so the field and the colour are checked.
        Doc->Undo();
        ASSERT_EQ(Links().size(), 1u);
        EXPECT_EQ(test::FormatAt(*Doc, 0, R.From.Char + 1).Color, Blue);
    }
    // The last case's link is back; once released, nothing is left at the caret.
    CaretAt(0, 0);
    // A caret exactly at the link's start still counts as being in it.
    EXPECT_TRUE(Doc->PerformOperation(opDeactivateHyperlink, TOpArgs{}).Recorded());
    CaretAt(0, 0);
    EXPECT_EQ(Doc->PerformOperation(opDeactivateHyperlink, TOpArgs{}).Status,
              TPerformStatus::NothingChanged);
}

TEST_F(BookmarksTest, ListedLinksShowTheirTargetsOrAreReleased) {
    Build({"first second third"});
    // The ranges cover the words "first", "second" and "third". The links are a plain address, an
    // address with a location and tip, and a location alone, which are the three forms the shown
    // target can take.
    TField* A = AddLink(BuildHyperlinkCode("http://a.example/", "", ""), 0, 0, 5);
    TField* B = AddLink(BuildHyperlinkCode("http://b.example/", "part", "tip"), 0, 6, 12);
    TField* C = AddLink(BuildHyperlinkCode("", "Intro", ""), 0, 13, 18);
    auto Window = std::make_unique<TListingWindow>();
    // Kept because the document takes over the window in the next line, while the test still has
    // to change its list of links later on.
    TListingWindow* W = Window.get();
    Doc->SetCompanion(TCompanionSlot::Window, std::move(Window));
    W->Links = {A, B, C};

    ASSERT_TRUE(Doc->PerformOperation(opShowHyperlinkAddresses, TOpArgs{}).Recorded());
    // A target reads as address, then "#" and location; the tip is not part of it. A link with no
    // address shows just "#Intro".
    EXPECT_EQ(Text(), "http://a.example/ http://b.example/#part #Intro");
    EXPECT_EQ(LinkText(A), "http://a.example/");
    EXPECT_EQ(LinkText(B), "http://b.example/#part");
    EXPECT_EQ(Links().size(), 3u) << "the links stay around their new text";
    // Each link already shows its target, so a second run finds nothing to replace and records no
    // step. The single undo below therefore takes back the first run as a whole.
    EXPECT_EQ(Doc->PerformOperation(opShowHyperlinkAddresses, TOpArgs{}).Status,
              TPerformStatus::NothingChanged);
    Doc->Undo();
    EXPECT_EQ(Text(), "first second third");

    Select(0, 2, 0, 4);
    // The pointers taken before the undo are used again here: the undo changes the text but keeps
    // the same field objects. B is left out of the list and so has to survive the release.
    W->Links = {A, C};
    ASSERT_TRUE(Doc->PerformOperation(opDeactivateHyperlinks, TOpArgs{}).Recorded());
    EXPECT_EQ(Doc->UndoList.back()->Kind, 47);
    EXPECT_EQ(Links(), std::vector<TField*>{B});
    ASSERT_TRUE(Doc->HasSelection()) << "the selection comes back";
    EXPECT_TRUE(RangesEqual(*Doc->Selection->First(), test::Rng(0, 2, 0, 4)));
}

TEST_F(BookmarksTest, ALinkOverTheLastMarkOfANoteKeepsItsText) {
    Build({"body", "the note"});
    // The counts split the paragraphs among the parts of the document, main text first: one
    // paragraph of body and one of note text.
    Doc->StoryCounts = {1, 1, 0, 0};
    AddField(fkNoteText, 0, "", 1, 0, 1, 9);
    // "the note" has 8 characters, so its paragraph mark is character 8 and a range ending at 9
    // includes it. Replacing this link's text would remove the mark that ends the note. The other
    // link ends at 3, well before it.
    TField* Over = AddLink(BuildHyperlinkCode("http://a.example/", "", ""), 1, 4, 9);
    TField* Inside = AddLink(BuildHyperlinkCode("http://b.example/", "", ""), 1, 0, 3);
    auto Window = std::make_unique<TListingWindow>();
    Window->Links = {Inside, Over};
    Doc->SetCompanion(TCompanionSlot::Window, std::move(Window));
    // The link that cannot be changed is reported once and skipped; it does not stop the rest of
    // the list.
    Doc->PerformOperation(opShowHyperlinkAddresses, TOpArgs{});
    ASSERT_EQ(Presenter.Infos.size(), 1u);
    EXPECT_EQ(Presenter.Infos[0], "Sorry, but this action is not possible when the selection "
                                  "includes the last paragraph mark of a footnote/endnote.");
    EXPECT_EQ(Text(1), "http://b.example/ note") << "the other link still shows its address";
}

TEST_F(BookmarksTest, MovingToABookmarkEndsHeaderAndFooterEditing) {
    // Records the commands the document sends and carries none of them out. That is why the test
    // itself has to end the header state it sets up.
    class TCommandShell : public test::TFakeShell, public TCommandSink {
    public:
        std::vector<int32_t> Commands;
        void ExecuteCommand(int32_t Command) override { Commands.push_back(Command); }
    } Shell;
    test::SetDocumentShell(&Shell);
    Build({"text", "more"});
    AddField(fkBookmark, 0, "Here", 1, 0, 1, 2);
    TField Area;
    // Any field will do to mark a header or footer as being edited. It is a local, so the pointer
    // is cleared again before the test ends.
    Doc->EditedHeaderFooter = &Area;
    Doc->GoToBookmark("here", false, nullptr);
    Doc->EditedHeaderFooter = nullptr;
    // The fixture's shell is put back while the local one still exists, so the document services
    // never point at a destroyed object.
    test::SetDocumentShell(&Services.Shell);
    // Exactly one command is expected, and the caret must still reach the bookmark at the start of
    // the second paragraph.
    EXPECT_EQ(Shell.Commands, std::vector<int32_t>{7200});
    EXPECT_EQ(ComparePos(Doc->Caret, TDocPos{1, 0}), 0);
}

TEST_F(BookmarksTest, TypingInALinkThatShowsItsAddressChangesTheAddress) {
    Build({"go www.example.com now"});
    // The link covers characters 3 to 18, which is exactly its address, and its tip repeats the
    // address. The link after it shows "now" and not its target, so its code has to stay as it is.
    TField* Link = AddLink(BuildHyperlinkCode("www.example.com", "", "www.example.com"), 0, 3, 18);
    TField* Other = AddLink(BuildHyperlinkCode("http://elsewhere.example/", "", ""), 0, 19, 22);
    CaretAt(0, 7);
    TMemory T;
    T.Append("s", 1);
    Doc->PerformOperation(opTypeFormattedText, TOpArgs{&T, uint16_t(0)});
    EXPECT_EQ(LinkText(Link), "www.sexample.com");
    std::string Address, Location, Tip;
    ParseHyperlinkCode(Link->Code, Address, Location, Tip);
    EXPECT_EQ(Address, "www.sexample.com");
    EXPECT_EQ(Tip, "www.sexample.com") << "a tip equal to the address follows it";
    EXPECT_EQ(Other->Code, BuildHyperlinkCode("http://elsewhere.example/", "", ""));

    // Deleting part of it: the rest is the address.
    TDocPos From, To;
    MakePos(0, 15, From);
    MakePos(0, 19, To);
    Doc->PerformOperation(opDeleteText, TOpArgs{std::monostate{}, From, To, uint16_t(0)});
    ParseHyperlinkCode(Link->Code, Address, Location, Tip);
    EXPECT_EQ(Address, "www.sexample");
    // The first undo takes back the deletion and the second the typing. The address and tip must
    // return together with the text, so the whole code is compared.
    Doc->Undo();
    Doc->Undo();
    EXPECT_EQ(Link->Code, BuildHyperlinkCode("www.example.com", "", "www.example.com"));
}

TEST_F(BookmarksTest, ReplacingALinksWholeTextReleasesItUnlessAsked) {
    for (const bool Keep : {false, true}) {
        Build({"see here now"});
        AddLink(BuildHyperlinkCode("http://x.example/", "", ""), 0, 4, 8);
        const TDocRange R = test::Rng(0, 4, 0, 8);
        // The link's look is applied so that the underline can tell, after the replacement,
        // whether the link was released.
        Doc->FormatFont(nullptr, &R, 0, HyperlinkCharFormat());
        TMemory T;
        T.Append("there", 5);
        // Declared inside the loop, so each pass has a scope of its own and the pass with Keep
        // false runs without the two flags.
        TFlagScope KeepLink(*Doc);
        if (Keep) {
            KeepLink.On(dfKeepHyperlink);
            KeepLink.On(dfMoveFields2);
        }
        // The range 4 to 8 is the whole of the link's text. The new word takes 4 to 9, so
        // character 5, checked below, lies inside it.
        Doc->PerformOperation(opReplaceRangeText,
                              TOpArgs{TDocPos{0, 4}, TDocPos{0, 8}, &T, uint16_t(0)});
        EXPECT_EQ(Text(), "see there now");
        ASSERT_EQ(Links().size(), Keep ? 1u : 0u) << Keep;
        // Released, the new text looks like its surroundings.
        EXPECT_EQ(test::FormatAt(*Doc, 0, 5).Underline, Keep ? 1 : 0) << Keep;
    }
}

TEST_F(BookmarksTest, BrokenBookmarkLinksAreSelectedOnYes) {
    // The words at 3 to 8 and 16 to 20 become links to bookmarks. Only "Intro" exists, and the
    // first link finds it although it is written in small letters.
    Build({"to intro and to gone", "Intro"});
    AddField(fkBookmark, 0, "Intro", 1, 0, 1, 5);
    AddLink(BuildHyperlinkCode("", "intro", ""), 0, 3, 8);
    TField* Gone = AddLink(BuildHyperlinkCode("", "Gone", ""), 0, 16, 20);
    // This link also names the missing "Gone", but it has an address, so the location lies in
    // another target and the link does not count as broken here.
    AddLink(BuildHyperlinkCode("http://x.example/", "Gone", ""), 0, 0, 2);
    // Answering no still asks the question once but must leave the selection empty.
    Presenter.Answer = mbNo;
    Doc->CheckBrokenBookmarkLinks();
    ASSERT_EQ(Presenter.Questions.size(), 1u);
    EXPECT_FALSE(Doc->HasSelection());
    Presenter.Answer = mbYes;
    Doc->CheckBrokenBookmarkLinks();
    ASSERT_EQ(Doc->Selection->Count(), 1);
    EXPECT_TRUE(RangesEqual(*Doc->Selection->First(), Doc->GetFieldRange(Gone)));
    // With the bookmark gone, the link to "intro" is broken as well. The answer is still yes, so
    // both links end up selected, as two separate ranges.
    Doc->PerformOperation(opRemoveBookmark, TOpArgs{std::string("Intro")});
    Doc->Selection->Clear();
    Doc->CheckBrokenBookmarkLinks();
    EXPECT_EQ(Doc->Selection->Count(), 2);
}

// ---- Following links
// ------------------------------------------------------------------------------

class FollowLinkTest : public BookmarksTest {
protected:
    // The base fixture is set up first, as it holds the document used here. The document's file
    // name puts it in the temporary directory, which is what relative link addresses are resolved
    // against.
    void SetUp() override {
        BookmarksTest::SetUp();
        test::WriteFileBytes(Dir / "notes.txt", "text");
        test::WriteFileBytes(Dir / "run.sh", "echo hi");
        Doc->FileName = (Dir / "doc.rtf").string();
    }
    // The targets handed to the desktop opener.
    std::vector<std::string> Launched() const {
        // The last argument of each recorded command line is the target; what comes before it
        // names the opener and is left out of the comparison.
        std::vector<std::string> Out;
        for (const auto& R : Launcher.Requests)
            Out.push_back(R.Argv.back());
        return Out;
    }
    test::TempDir Dir;
    // Declared before Scoped, which is given its address; members are destroyed in reverse order,
    // so the recorder is still there while Scoped is being taken down.
    platform::TRecordingLauncher Launcher;
    platform::TScopedProcessLauncher Scoped{&Launcher};
};

TEST_F(FollowLinkTest, WhatOpensDependsOnTheTarget) {
    // Ends with a slash, so file names can be appended directly.
    const std::string D = Dir.path().string() + "/";
    // Web and mail addresses open without a question. A document file is opened only after a yes,
    // and a relative one is launched by its full path. A script is refused with an error and
    // without a question, even though the presenter stands ready to say yes.
    const struct {
        std::string Address;
        TMessageButton Answer;
        bool Asked;
        std::string Launched; // empty: nothing is started
        bool Refused;
    } Cases[] = {
        {"http://example.com/a", mbYes, false, "http://example.com/a", false},
        {"https://example.com", mbYes, false, "https://example.com", false},
        {"mailto:joe@example.com", mbYes, false, "mailto:joe@example.com", false},
        {D + "notes.txt", mbNo, true, "", false},
        {D + "notes.txt", mbYes, true, D + "notes.txt", false},
        {"notes.txt", mbYes, true, D + "notes.txt", false}, // relative to the document
        {"file://" + D + "notes.txt", mbNo, true, "", false},
        {D + "run.sh", mbYes, false, "", true}, // never started
        {"run.sh", mbYes, false, "", true},
    };
    Build({"link"});
    // One link serves all cases: its code is empty at first and is replaced on each pass while its
    // range stays the same.
    TField* Link = AddLink("", 0, 0, 4);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Address);
        Link->Code = BuildHyperlinkCode(C.Address, "", "");
        // The recorders last for the whole test, so they are emptied to keep one case's results
        // out of the next.
        Launcher.Requests.clear();
        Presenter.Questions.clear();
        Presenter.Errors.clear();
        Presenter.Answer = C.Answer;
        Doc->FollowHyperlink(Link);
        EXPECT_EQ(!Presenter.Questions.empty(), C.Asked);
        EXPECT_EQ(Launched(), C.Launched.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{C.Launched});
        EXPECT_EQ(!Presenter.Errors.empty(), C.Refused);
    }
}

TEST_F(FollowLinkTest, LinksToBookmarksMoveTheCaretAndKeepAHistory) {
    Build({"to a, to b, to c", "A here", "B here", "C here"});
    AddField(fkBookmark, 0, "A", 1, 0, 1, 1);
    AddField(fkBookmark, 0, "B", 2, 0, 2, 1);
    AddField(fkBookmark, 0, "C", 3, 0, 3, 1);
    // The three links start at characters 0, 6 and 12. Going back puts the caret on the link
    // itself, so those numbers tell which entry was reached, while following one moves to
    // paragraph 1, 2 or 3.
    TField* ToA = AddLink(BuildHyperlinkCode("", "A", ""), 0, 0, 4);
    TField* ToB = AddLink(BuildHyperlinkCode("", "b", ""), 0, 6, 10);
    TField* ToC = AddLink(BuildHyperlinkCode("", "C", ""), 0, 12, 16);
    // A local field that is not in the document's list. Following it must leave no entry in the
    // history, or the first step back would not reach the second link.
    TField ToNowhere; // a link to a bookmark that does not exist
    ToNowhere.Code = BuildHyperlinkCode("", "Missing", "");
    EXPECT_FALSE(Doc->CanGoLinkHistoryBack());

    Doc->FollowHyperlink(ToA);
    EXPECT_EQ(Doc->Caret.Par, 1);
    Doc->FollowHyperlink(ToB);
    EXPECT_EQ(Doc->Caret.Par, 2);
    CaretAt(3, 3);
    Doc->FollowHyperlink(&ToNowhere); // does nothing
    EXPECT_EQ(Doc->Caret.Par, 3);
    EXPECT_TRUE(Launcher.Requests.empty());

    Doc->LinkHistoryBack(); // to the second link, then the first
    EXPECT_EQ(Doc->Caret.Char, 6);
    Doc->LinkHistoryBack();
    EXPECT_EQ(Doc->Caret.Char, 0);
    EXPECT_FALSE(Doc->CanGoLinkHistoryBack());
    Doc->LinkHistoryBack(); // at the end: nothing
    EXPECT_EQ(Doc->Caret.Char, 0);
    EXPECT_TRUE(Doc->CanGoLinkHistoryForward());
    Doc->LinkHistoryForward(); // follows the first link again
    EXPECT_EQ(Doc->Caret.Par, 1);
    EXPECT_EQ(Doc->LinkHistory.size(), 2u) << "walking adds nothing";

    // The history holds A and B with the position after A. Following C drops B and adds C, so the
    // size is 2 again, now A and C.
    Doc->FollowHyperlink(ToC); // a new link drops the forward entries
    EXPECT_EQ(Doc->LinkHistory.size(), 2u);
    EXPECT_FALSE(Doc->CanGoLinkHistoryForward());
    Doc->LinkHistoryBack();
    EXPECT_EQ(Doc->Caret.Char, 12);

    // A link that left the document is skipped; its field lives on in the undo step.
    CaretAt(0, 0);
    Doc->Selection->SetRange(0, 0, 0, 5);
    // Characters 0 to 5 are "to a,", which takes in the whole first link, so its field goes with
    // the text.
    Doc->PerformOperation(opDeleteText, TOpArgs{std::monostate{}, Doc->Selection->First()->From,
                                                Doc->Selection->First()->To, uint16_t(0)});
    // Only A lies before the present position, and A is no longer in the document.
    EXPECT_FALSE(Doc->CanGoLinkHistoryBack());
    Doc->LinkHistoryForward(); // to C again
    EXPECT_EQ(Doc->Caret.Par, 3);
    // This reaches the deletion, so following a link from the history must not record a step of
    // its own.
    Doc->Undo(); // the deleted link is back and counts again
    Doc->LinkHistoryBack();
    EXPECT_EQ(Doc->Caret.Char, 12);
    Doc->LinkHistoryBack();
    EXPECT_EQ(ComparePos(Doc->Caret, TDocPos{0, 0}), 0);

    // Once the step that held a deleted link is freed, its entries are skipped for good.
    Doc->PerformOperation(opDeleteText,
                          TOpArgs{std::monostate{}, TDocPos{0, 0}, TDocPos{0, 5}, uint16_t(0)});
    // Frees the deleted field for good, so the history must not hold on to a bare pointer to it.
    // The position is before A, and C is still ahead, so going forward remains possible and passes
    // over A.
    Doc->ClearUndoHistory();
    EXPECT_TRUE(Doc->CanGoLinkHistoryForward());
    Doc->LinkHistoryForward();
    EXPECT_EQ(Doc->Caret.Par, 3) << "the entry of the freed link is skipped";
    EXPECT_FALSE(Doc->CanGoLinkHistoryForward());
}

TEST_F(FollowLinkTest, ReferencesWithTheLinkSwitchAreFollowedAgainFromTheHistory) {
    Build({"see p. 1 and note 1 ref", "Target here", "the note"});
    // Two paragraphs of body and one of note text.
    Doc->StoryCounts = {2, 1, 0, 0};
    TField* Ref = AddField(fkNoteRef, 0, "", 0, 20, 0, 23);
    TField* NoteText = AddField(fkNoteText, 0, "", 2, 0, 2, 8);
    // A note's reference in the text and the note's own text point at each other. Following a note
    // reference relies on this pair to get from one to the other.
    Ref->NoteText = NoteText;
    NoteText->NoteRef = Ref;
    AddField(fkBookmark, 0, "Target", 1, 0, 1, 6);
    // Covers exactly the reference mark at 20 to 23. NOTEREF names this bookmark, the bookmark
    // leads to the mark, and the mark's NoteText leads to paragraph 2.
    AddField(fkBookmark, 0, "_Ref1", 0, 20, 0, 23);
    TField* PageRef = AddField(fkField, ftPageRef, "PAGEREF Target \\h", 0, 4, 0, 8);
    TField* NoteRef = AddField(fkField, ftNoteRef, "NOTEREF _Ref1 \\f \\h", 0, 18, 0, 19);
    Doc->AddToLinkHistory(PageRef);
    Doc->AddToLinkHistory(NoteRef);
    Doc->AddToLinkHistory(NoteRef); // the current entry is not added twice
    ASSERT_EQ(Doc->LinkHistory.size(), 2u);

    // The first step back reaches the note reference and the second the page reference, which
    // starts at character 4.
    Doc->LinkHistoryBack();
    Doc->LinkHistoryBack();
    EXPECT_EQ(ComparePos(Doc->Caret, TDocPos{0, 4}), 0);
    Doc->LinkHistoryForward(); // the page reference: to its bookmark
    EXPECT_EQ(ComparePos(Doc->Caret, TDocPos{1, 0}), 0);
    Doc->LinkHistoryForward(); // the note reference: to the text of the note it names
    EXPECT_EQ(ComparePos(Doc->Caret, TDocPos{2, 0}), 0);
    // The caret may land out of view after such a jump, so the layout must have been asked to
    // scroll to it.
    EXPECT_TRUE(Services.Layout.Log.Has("ScrollCaretIntoView 1"));
    EXPECT_EQ(Doc->LinkHistory.size(), 2u);
    EXPECT_FALSE(Doc->CanGoLinkHistoryForward());
    EXPECT_TRUE(Launcher.Requests.empty());
}

// The switch must stand as a word of its own, so the "\h" inside "Chapter\hidden" does not count.
// It also has a meaning only for page and note references: a HYPERLINK field with the same switch
// gives false.
TEST(HyperlinkSwitchTest, PageAndNoteReferencesWithTheSwitchActAsLinks) {
    const struct {
        uint8_t Type;
        const char* Code;
        bool Link;
    } Cases[] = {
        {ftPageRef, "PAGEREF Intro \\h", true},
        {ftPageRef, "PAGEREF Chapter\\hidden", false}, // inside the name, not a switch
        {ftPageRef, "PAGEREF Intro", false},
        {ftNoteRef, "NOTEREF _Ref1 \\f \\h", true},
        {ftHyperlink, "HYPERLINK \\l \"x\" \\h", false},
    };
    for (const auto& C : Cases) {
        // A field with only its type and code is enough, as the answer depends on nothing else in
        // these cases.
        TField F;
        F.FieldType = C.Type;
        F.Code = C.Code;
        EXPECT_EQ(FieldHasHyperlinkSwitch(&F), C.Link) << C.Code;
    }
    // The tip is left out of the target text, and the "#" stays even when there is no address
    // before it.
    EXPECT_EQ(HyperlinkTargetText(BuildHyperlinkCode("http://h/", "top", "tip")), "http://h/#top");
    EXPECT_EQ(HyperlinkTargetText(BuildHyperlinkCode("", "top", "")), "#top");
}

} // namespace
} // namespace mv
