// The search and replace engine on documents read from RTF into a real window: the "^" codes,
// wildcards and equivalences, whole words, formats, scopes with wrap-around, Replace All as one
// undoable command and the cap of Find and Select All.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "document/Par.h"
#include "docwindow/SearchEngine.h"
#include "foundation/MsgBox.h"
#include "layout/Hooks.h"
#include "tests/docwindow/WindowFixture.h"
#include "tests/support/Messages.h"

namespace mv::test {
namespace search_engine_test {

// The text of a range from the paragraphs' UTF-16 copies; codes below 32 show as <n>.
std::string RangeText(TDoc& Doc, const TDocRange& R) {
    std::string S;
    for (int32_t p = R.From.Par; p <= R.To.Par; ++p) {
        TPar& P = Doc.Par(p);
        P.BuildWideText();
        const int32_t From = p == R.From.Par ? R.From.Char : 0;
        const int32_t To = p == R.To.Par ? R.To.Char : P.CharCount();
        for (int32_t c = From; c < To && c < int32_t(P.WideText().size()); ++c) {
            const char16_t C = P.WideText()[size_t(c)];
            if (C < 32)
                S += "<" + std::to_string(int(C)) + ">";
            else if (C < 128)
                S += char(C);
            else
                S += "{" + std::to_string(int(C)) + "}";
        }
    }
    return S;
}

std::string DocText(TDoc& Doc) {
    TDocRange R;
    MakeRange(0, 0, Doc.ParCount() - 1, Doc.Par(Doc.ParCount() - 1).CharCount(), R);
    return RangeText(Doc, R);
}

class SearchEngineTest : public WindowFixture {
protected:
    TMessageRecorder Presenter;
    TMsgDlgPresenter* OldPresenter = nullptr;
    TDocSearchState State;

    SearchEngineTest() {
        OldPresenter = MsgDlgPresenter();
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
    }
    ~SearchEngineTest() override {
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
    }

    TSearchEngine Engine(const std::u16string& Find, uint8_t Options = 0) {
        TSearchEngine E(*Doc, State);
        E.SearchText = Find;
        E.Options = Options;
        return E;
    }
    // The texts Find and Select All selects.
    std::vector<std::string> SelectAll(TSearchEngine& E) {
        E.FindAll(false);
        std::vector<std::string> Texts;
        if (!Doc->HasSelection()) return Texts;
        for (int32_t i = 0; i < Doc->Selection->Count(); ++i)
            Texts.push_back(RangeText(*Doc, *Doc->Selection->Ranges(i)));
        return Texts;
    }
    std::string Selected() {
        if (!Doc->HasSelection()) return "";
        return RangeText(*Doc, *Doc->Selection->First());
    }
};

TEST(SearchEngineTranslate, CodesAndParts) {
    struct Case {
        std::u16string In;
        std::u16string Pattern;
        std::vector<std::pair<int, int>> Parts;
    };
    const Case Cases[] = {
        {u"a^pb",
         u"a\x02"
         u"b",
         {{0, 2}, {2, 1}}},
        {u"^p^p", u"\x02\x02", {{0, 1}, {1, 1}}},
        {u"x^P", u"x\x02", {{0, 2}}},
        {u"^t^?^#^$", u"\x09\x16\x17\x18", {}},
        {u"^b", u"\x03", {{0, 1}}},
        {u"a^", u"a^", {}},
        {u"a^zb", u"ab", {}},
        {u"^^", u"^", {}},
        {u"\u2013\u2014\u00A0\u2002", u"\x0F\x0E\x0C\x13", {}},
        {u"^f^e^g^o^-^~", u"\x19\x1A\x0A\x0B\x10\x0D", {}},
    };
    for (const Case& C : Cases) {
        const TSearchPattern P = TranslateSearchText(C.In);
        EXPECT_EQ(P.Text, C.Pattern);
        ASSERT_EQ(P.Parts.size(), C.Parts.size());
        for (size_t i = 0; i < C.Parts.size(); ++i) {
            EXPECT_EQ(P.Parts[i].Start, C.Parts[i].first);
            EXPECT_EQ(P.Parts[i].Length, C.Parts[i].second);
        }
    }
    EXPECT_EQ(TranslateReplaceText(u"a^pb^l^?^s\u2002"), u"a\r\nb\x0B\u00A0\u2002");
    EXPECT_EQ(TranslateReplaceText(u"^+^=^^"), u"\u2014\u2013^");
    // The find-only codes are dropped from a replacement.
    EXPECT_EQ(TranslateReplaceText(u"a^#b^?c^$d"), u"abcd");
}

TEST_F(SearchEngineTest, FindsByCodesWildcardsAndEquivalences) {
    struct Case {
        const char* Rtf;
        std::u16string Find;
        uint8_t Options;
        std::vector<std::string> Expected;
    };
    const Case Cases[] = {
        // An empty paragraph's end together with the end of the paragraph before it.
        {"one\\par\\par two", u"^p^p", 0, {"<2><2>"}},
        {"one\\par two\\par\\par three", u"o^p^p", 0, {"o<2><2>"}},
        {"colour colours Colour", u"colour", soWholeWords, {"colour", "Colour"}},
        {"colour colours", u"colour", 0, {"colour", "colour"}},
        {"colour cooour co9our", u"co^?our", soWholeWords, {"colour", "cooour", "co9our"}},
        {"colour Colour", u"colour", soCaseSensitive, {"colour"}},
        // An optional hyphen inside the word is covered by the match.
        {"an exam\\-ple here", u"example", 0, {"exam<16>ple"}},
        {"42 4a 7", u"^#^#", 0, {"42"}},
        {"say \\ldblquote hi\\rdblquote  and \\lquote so\\rquote", u"\"", 0, {"{8220}", "{8221}"}},
        {"it\\rquote s", u"it's", 0, {"it{8217}s"}},
        {"a-b a\\_b", u"a-b", 0, {"a-b", "a<13>b"}},
        {"x\\tab y", u"x^ty", 0, {"x<9>y"}},
        {"x\\tab y", u"x^t", 0, {"x<9>"}},
        {"\\'e9t\\'e9 \\'c9T\\'c9", u"\u00e9t\u00e9", 0, {"{233}t{233}", "{201}T{201}"}},
        {"ab1 c", u"^$^$", 0, {"ab"}},
        // Without case sensitivity every case is found; with it only the same letters, also
        // beyond ASCII.
        {"apple APPLE Apple", u"apple", 0, {"apple", "APPLE", "Apple"}},
        {"caf\\'e9 CAF\\'c9 caf\\'c9 cafe", u"caf\u00e9", soCaseSensitive, {"caf{233}"}},
        {"caf\\'e9 CAF\\'c9 cafe", u"CAF\u00c9", soCaseSensitive, {"CAF{201}"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Rtf);
        Open(C.Rtf);
        State = TDocSearchState();
        TSearchEngine E = Engine(C.Find, C.Options);
        EXPECT_EQ(SelectAll(E), C.Expected);
    }
}

TEST_F(SearchEngineTest, FormatMatchesWithAndWithoutText) {
    Open("plain {\\b bold} plain {\\b bolder} {\\i bold}");
    TSearchEngine E = Engine(u"bold");
    E.SearchFormat.Char.Bold = 1;
    EXPECT_EQ(SelectAll(E), (std::vector<std::string>{"bold", "bold"}));
    // A format alone finds the runs that have it.
    Doc->ClearSelection(1);
    TSearchEngine F = Engine(u"");
    F.SearchFormat.Char.Bold = 1;
    EXPECT_EQ(SelectAll(F), (std::vector<std::string>{"bold", "bolder"}));
}

TEST_F(SearchEngineTest, AnyHighlightNeedsAHighlightOnEveryCharacter) {
    Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red255\\green255"
         "\\blue0;}\\f0\\fs24 plain {\\highlight1 marked} half{\\highlight1 way}}");
    struct Case {
        std::u16string Find;
        std::vector<std::string> Expected;
    };
    const Case Cases[] = {
        {u"", {"marked", "way"}},
        {u"marked", {"marked"}},
        {u"halfway", {}},
        {u"plain", {}},
    };
    for (const Case& C : Cases) {
        Doc->ClearSelection(1);
        TSearchEngine E = Engine(C.Find);
        E.SearchFormat.Char.Highlight = AnyHighlight;
        EXPECT_EQ(SelectAll(E), C.Expected);
    }
}

TEST_F(SearchEngineTest, SelectionScopeWrapsIntoTheRest) {
    Open("a cat\\par the cat sat\\par no pets here\\par last cat");
    Presenter.Answer = mbYes;
    // A selection over two paragraphs is the scope.
    Doc->SetSelection(1, 0, 2, 5, 0);
    TSearchEngine E = Engine(u"cat");
    E.FindNext();
    EXPECT_EQ(State.SearchScope, 1);
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_EQ(Doc->Selection->First()->From.Par, 1);
    EXPECT_EQ(Selected(), "cat");
    EXPECT_TRUE(Presenter.Questions.empty());
    // Nothing more in the selection: the question, then the rest of the document.
    E.FindNext();
    ASSERT_EQ(Presenter.Questions.size(), 1u);
    EXPECT_EQ(Presenter.Questions[0],
              "Mervolin has finished searching the selection.\rWould you like to search the "
              "remainder of this document?");
    EXPECT_EQ(State.SearchScope, 2);
    EXPECT_EQ(Doc->Selection->First()->From.Par, 0);
    E.FindNext();
    EXPECT_EQ(Doc->Selection->First()->From.Par, 3);
}

TEST_F(SearchEngineTest, NotFoundSaysSoAndKeepsTheCaret) {
    Open("nothing here");
    Presenter.Answer = mbYes; // searched from the start as well
    MakePos(0, 3, Doc->Caret);
    TSearchEngine E = Engine(u"absent");
    E.FindNext();
    EXPECT_FALSE(Doc->HasSelection());
    ASSERT_FALSE(Presenter.Infos.empty());
    EXPECT_EQ(Presenter.Infos.back(), "No (other) instance of the search item could be found.");
}

// No to the wrap-around question ends the search without a further message; a search that
// could not go on says that nothing was found.
TEST_F(SearchEngineTest, NoToTheWrapQuestionEndsQuietly) {
    struct TCase {
        bool ReplaceAll;
        TMessageButton Answer;
        size_t Questions, Infos;
    };
    for (const TCase C : {TCase{false, mbNo, 1, 0}, TCase{true, mbNo, 1, 0},
                          TCase{false, mbYes, 1, 0}, TCase{true, mbYes, 1, 1}}) {
        SCOPED_TRACE(C.ReplaceAll);
        Open("a dog\\par the cat\\par last");
        State = TDocSearchState();
        Presenter.Clear();
        Presenter.Answer = C.Answer;
        MakePos(1, 8, Doc->Caret);
        TSearchEngine E = Engine(u"cat");
        E.ReplaceText = u"dog";
        if (C.ReplaceAll)
            E.FindAll(true);
        else
            E.FindNext();
        EXPECT_EQ(Presenter.Questions.size(), C.Questions);
        EXPECT_EQ(Presenter.Infos.size(), C.Infos);
    }
}

// A declined wrap-around ends that search quietly, but the next search of the same Find window
// that finds nothing from the top says so again.
TEST_F(SearchEngineTest, AfterADeclinedWrapTheNextSearchSaysNotFound) {
    Open("a dog\\par the cat\\par last");
    State = TDocSearchState();
    Presenter.Clear();
    Presenter.Answer = mbNo;
    MakePos(1, 8, Doc->Caret);
    TSearchEngine E = Engine(u"cat");
    E.FindNext();
    EXPECT_EQ(Presenter.Questions.size(), 1u);
    EXPECT_EQ(Presenter.Infos.size(), 0u);
    MakePos(0, 0, Doc->Caret);
    E.SearchText = u"zebra";
    E.FindNext();
    EXPECT_EQ(Presenter.Infos.size(), 1u);
}

TEST_F(SearchEngineTest, ReplaceAllIsUndoneByOneUndo) {
    Open("cat one\\par the cat\\par cat and cat");
    Presenter.Answer = mbYes;
    const std::string Before = DocText(*Doc);
    // From the middle: the wrap-around question brings in the first matches too.
    MakePos(1, 2, Doc->Caret);
    TSearchEngine E = Engine(u"cat");
    E.ReplaceText = u"dog";
    EXPECT_EQ(E.FindAll(true), 4);
    EXPECT_EQ(DocText(*Doc), "dog one<2>the dog<2>dog and dog<2>");
    EXPECT_EQ(Presenter.Infos.back(), "Search complete. Replaced 4 occurrence(s).");
    // Asked once: the pass from the other end searched the whole document.
    EXPECT_EQ(Presenter.Questions.size(), 1u);
    Doc->Undo();
    EXPECT_EQ(DocText(*Doc), Before);
}

// Replace All right after Find Next begins at the found item still selected: answering No to
// the wrap-around question leaves only what lies before it, in either direction.
TEST_F(SearchEngineTest, ReplaceAllBeginsAtTheFoundItem) {
    for (const uint8_t Options : {uint8_t(0), uint8_t(soBackward)}) {
        SCOPED_TRACE(int(Options));
        Open("cat one\\par the cat\\par cat and cat");
        State = TDocSearchState();
        Presenter.Clear();
        Presenter.Answer = mbNo;
        MakePos(1, 2, Doc->Caret);
        TSearchEngine E = Engine(u"cat", Options);
        E.FindNext();
        ASSERT_EQ(Selected(), "cat");
        E.ReplaceText = u"dog";
        E.FindAll(true);
        EXPECT_EQ(DocText(*Doc), Options ? "dog one<2>the cat<2>cat and cat<2>"
                                         : "cat one<2>the dog<2>dog and dog<2>");
    }
}

// After Yes to the wrap-around question, Replace All goes on from the other end up to where it
// began and no further: what the first pass put in is not searched again.
TEST_F(SearchEngineTest, ReplaceAllAfterWrapStopsWhereItBegan) {
    struct TCase {
        const char* Rtf;
        int32_t Par, Char;
        const char16_t* Find;
        const char16_t* Replace;
        uint8_t Options;
        int32_t Count;
        const char* Text;
    };
    const TCase Cases[] = {
        {"a b\\par c a\\par a", 1, 1, u"a", u"aa", 0, 3, "aa b<2>c aa<2>aa<2>"},
        {"a b\\par c a\\par a", 1, 1, u"a", u"aa", soBackward, 3, "aa b<2>c aa<2>aa<2>"},
        {"aa aa", 0, 3, u"a", u"aa", 0, 4, "aaaa aaaa<2>"},
        {"aa aa", 0, 3, u"a", u"aa", soBackward, 4, "aaaa aaaa<2>"},
        // Shorter replacements and new paragraphs before the start.
        {"xx yy xx\\par xx", 0, 3, u"xx", u"^p", 0, 3, "<2> yy <2><2><2><2>"},
        {"cat one\\par the cat\\par cat", 1, 2, u"cat", u"c", 0, 3, "c one<2>the c<2>c<2>"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Rtf) + (C.Options ? " backward" : ""));
        Open(C.Rtf);
        State = TDocSearchState();
        Presenter.Clear();
        Presenter.Answer = mbYes;
        MakePos(C.Par, C.Char, Doc->Caret);
        TSearchEngine E = Engine(C.Find, C.Options);
        E.ReplaceText = C.Replace;
        EXPECT_EQ(E.FindAll(true), C.Count);
        EXPECT_EQ(DocText(*Doc), C.Text);
    }
}

// A match found plays the found sound; Replace All shows its progress over the paragraphs it
// searches, through the window's roles.
TEST_F(SearchEngineTest, FoundSoundAndSearchProgressReachTheirRoles) {
    struct TProgress : TDocWindowStatus {
        int32_t Max = -1, Highest = -1, Ends = 0;
        std::string Caption;
        void StartSearchProgress(const std::string& Text, int32_t Total) override {
            Caption = Text;
            Max = Total;
        }
        void SearchProgress(int32_t Par) override { Highest = std::max(Highest, Par); }
        void EndSearchProgress() override { ++Ends; }
    } Progress;
    Open("cat one\\par the dog\\par last cat");
    TSearchEngine E = Engine(u"cat");
    E.FindNext();
    EXPECT_TRUE(Host.Log.Has("PlayEvent 2500"));

    const TDocWindowServices Old = DocWindowServices();
    TDocWindowServices S = Old;
    S.Status = &Progress;
    SetDocWindowServices(S);
    Open("cat one\\par the dog\\par last cat");
    State = TDocSearchState();
    TSearchEngine R = Engine(u"cat");
    R.ReplaceText = u"cow";
    EXPECT_EQ(R.FindAll(true), 2);
    SetDocWindowServices(Old);
    EXPECT_EQ(Progress.Caption, "Searching...");
    EXPECT_EQ(Progress.Max, 3);
    EXPECT_EQ(Progress.Highest, 2);
    EXPECT_EQ(Progress.Ends, 1);
}

TEST_F(SearchEngineTest, ParagraphMarksReplacedButNotTheLast) {
    Open("a\\par b\\par c");
    TSearchEngine E = Engine(u"^p");
    E.ReplaceText = u"+";
    EXPECT_EQ(E.FindAll(true), 2);
    EXPECT_EQ(DocText(*Doc), "a+b+c<2>");
    // A replacement "^p" splits the paragraph.
    State = TDocSearchState();
    MakePos(0, 0, Doc->Caret);
    TSearchEngine F = Engine(u"+");
    F.ReplaceText = u"^p";
    EXPECT_EQ(F.FindAll(true), 2);
    EXPECT_EQ(Doc->ParCount(), 3);
    EXPECT_EQ(DocText(*Doc), "a<2>b<2>c<2>");
    // Each new paragraph is laid out again: its lines cover exactly its own characters.
    for (int32_t p = 0; p < Doc->ParCount(); ++p) {
        const TPar& P = Doc->Par(p);
        ASSERT_FALSE(P.Lines.empty()) << p;
        EXPECT_EQ(P.Lines.front()->FirstChar, 0) << p;
        EXPECT_EQ(P.Lines.back()->FirstChar + P.Lines.back()->CharCount, P.CharCount()) << p;
    }
}

TEST_F(SearchEngineTest, FindNextWithTheWholeDocumentSelectedStartsAtTheTop) {
    Open("cat one\\par the cat\\par last cat");
    TDocRange Whole;
    Doc->GetEditableRange(Whole);
    Doc->SetSelection(Whole.From.Par, Whole.From.Char, Whole.To.Par, Whole.To.Char, 0);
    TSearchEngine E = Engine(u"cat");
    E.FindNext();
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_EQ(Doc->Selection->First()->From.Par, 0);
    EXPECT_EQ(Doc->Selection->First()->From.Char, 0);
    EXPECT_TRUE(Presenter.Questions.empty());
}

TEST_F(SearchEngineTest, ReplaceAllWithNothingRemovesTheMatches) {
    Open("a cat b cat\\par cat");
    TSearchEngine E = Engine(u"cat ");
    EXPECT_EQ(E.FindAll(true), 1);
    EXPECT_EQ(DocText(*Doc), "a b cat<2>cat<2>");
    Doc->Undo();
    EXPECT_EQ(DocText(*Doc), "a cat b cat<2>cat<2>");
}

TEST_F(SearchEngineTest, ReplaceOneWithNothingRemovesTheFoundText) {
    Open("a cat b cat");
    TSearchEngine E = Engine(u"cat ");
    E.FindNext();
    E.ReplaceOne();
    EXPECT_EQ(DocText(*Doc), "a b cat<2>");
    Doc->Undo();
    EXPECT_EQ(DocText(*Doc), "a cat b cat<2>");
}

TEST_F(SearchEngineTest, ReplaceOneReplacesTheFoundSelectionAndFindsTheNext) {
    Open("cat and cat");
    TSearchEngine E = Engine(u"cat");
    E.ReplaceText = u"dog";
    E.FindNext();
    EXPECT_EQ(Selected(), "cat");
    E.ReplaceOne();
    EXPECT_EQ(DocText(*Doc), "dog and cat<2>");
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_EQ(Doc->Selection->First()->From.Char, 8);
}

TEST_F(SearchEngineTest, ReplaceRefusesTheLastParagraphMark) {
    Open("a\\par b");
    TSearchEngine E = Engine(u"^p");
    E.ReplaceText = u"+";
    MakePos(1, 0, Doc->Caret);
    E.FindNext();
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_EQ(Doc->Selection->First()->From.Par, 1);
    E.ReplaceOne();
    EXPECT_EQ(Presenter.Infos.front(),
              "Sorry but the paragraph end marks contained by the selection cannot be replaced.");
    EXPECT_EQ(DocText(*Doc), "a<2>b<2>");
}

TEST_F(SearchEngineTest, BackwardFindGoesToThePreviousMatch) {
    Open("cat one\\par cat two cat");
    MakePos(1, 10, Doc->Caret);
    TSearchEngine E = Engine(u"cat", soBackward);
    const int32_t Expected[][2] = {{1, 8}, {1, 0}, {0, 0}};
    for (const auto& X : Expected) {
        E.FindNext();
        ASSERT_TRUE(Doc->HasSelection());
        EXPECT_EQ(Doc->Selection->First()->From.Par, X[0]);
        EXPECT_EQ(Doc->Selection->First()->From.Char, X[1]);
    }
}

TEST_F(SearchEngineTest, NoteMarksAndReplaceAllAroundNotes) {
    Open("one{\\chftn{\\footnote \\chftn  first note}} cat two{\\chftn{\\footnote \\chftn  "
         "second cat}} cat");
    // The references and the notes' own marks; no endnote marks.
    TSearchEngine F = Engine(u"^f");
    EXPECT_EQ(SelectAll(F), (std::vector<std::string>{"<17>", "<17>", "<17>", "<17>"}));
    Doc->ClearSelection(1);
    TSearchEngine N = Engine(u"^e");
    EXPECT_TRUE(SelectAll(N).empty());
    Doc->ClearSelection(1);
    MakePos(0, 0, Doc->Caret);
    const std::string Before = DocText(*Doc);
    TSearchEngine E = Engine(u"cat");
    E.ReplaceText = u"dog";
    EXPECT_EQ(E.FindAll(true), 3);
    const std::string After = DocText(*Doc);
    EXPECT_NE(After.find("one<17> dog two<17> dog<2>"), std::string::npos) << After;
    EXPECT_LT(After.find("first note"), After.find("second dog")) << After;
    Doc->Undo();
    EXPECT_EQ(DocText(*Doc), Before);
}

// A replacement that takes a note reference away leaves the other notes in the order of
// their references.
TEST_F(SearchEngineTest, NotesFollowTheirReferencesAfterAReplacement) {
    Open("one{\\chftn{\\footnote \\chftn  first note}} two{\\chftn{\\footnote \\chftn  "
         "second note}} three{\\chftn{\\footnote \\chftn  third note}}");
    MakePos(0, 0, Doc->Caret);
    TSearchEngine E = Engine(u"two^f");
    E.ReplaceText = u"2";
    EXPECT_EQ(E.FindAll(true), 1);
    const std::string After = DocText(*Doc);
    EXPECT_EQ(After.find("second note"), std::string::npos) << After;
    ASSERT_NE(After.find("first note"), std::string::npos) << After;
    EXPECT_LT(After.find("first note"), After.find("third note")) << After;
    EXPECT_NE(After.find("one<17> 2 three<17>"), std::string::npos) << After;
}

// What Replace All must leave as replacing one match at a time does: paragraph bytes, list
// labels, and every field's range, nesting and result text, fields in text order.
std::string ListAndFieldState(TDoc& Doc) {
    std::string S;
    for (int32_t p = 0; p < Doc.ParCount(); ++p) {
        TPar& P = Doc.Par(p);
        P.Normalize();
        S += std::to_string(p) + ": " + RangeText(Doc, TDocRange{{p, 0}, {p, P.CharCount()}});
        if (P.LabelPar()) {
            P.LabelPar()->BuildWideText();
            S += " [";
            for (char16_t C : P.LabelPar()->WideText())
                S += C < 128 ? char(C) : '?';
            S += "]";
        }
        S += "\n";
    }
    Doc.UpdateFieldPositions();
    std::vector<std::pair<TDocRange, std::string>> Fields;
    for (const auto& F : Doc.Fields)
        Fields.emplace_back(F->Range, std::to_string(F->Kind) + "/" + std::to_string(F->FieldType) +
                                          " nest " + std::to_string(F->StartNested) +
                                          std::to_string(F->EndNested) + " " +
                                          RangeText(Doc, F->Range));
    std::stable_sort(Fields.begin(), Fields.end(), [](const auto& A, const auto& B) {
        return ComparePos(A.first.From, B.first.From) < 0;
    });
    for (const auto& [R, Text] : Fields)
        S += std::to_string(R.From.Par) + "," + std::to_string(R.From.Char) + "-" +
             std::to_string(R.To.Par) + "," + std::to_string(R.To.Char) + " " + Text + "\n";
    return S;
}

TEST_F(SearchEngineTest, ReplaceAllEndsAsReplacingOneByOne) {
    const std::string Rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0"
        "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
        "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
        "\\f0\\fs24 "
        "\\pard\\ls1\\ilvl0\\fi-360\\li720 a cat here\\par "
        "\\pard\\ls1\\ilvl0\\fi-360\\li720 cat\\par "
        "\\pard\\ls1\\ilvl0\\fi-360\\li720 {\\*\\bkmkstart pet}the cat{\\*\\bkmkend pet} and "
        "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt cat}} cat\\par "
        "\\pard see {\\field{\\*\\fldinst REF pet}{\\fldrslt the cat}} on page "
        "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}, cat{\\chftn{\\footnote \\chftn  a cat "
        "note}} cat\\par "
        "\\pard\\ls1\\ilvl0\\fi-360\\li720 last cat item\\par "
        "\\pard caf\\'e9 cat, {\\b cat}\\u8364? cat-cat\\par "
        "\\pard cat}";
    // Replacements that split paragraphs, so that list items come and go and the labels
    // change; and plain ones, after which Replace All goes on in the paragraph's patched text
    // (several matches in one paragraph, characters outside ASCII around them).
    const std::u16string Find = u"cat";
    for (const std::u16string Replace : {u"dog^pbird", u"kitten", u"c", u"a cat", u""}) {
        SCOPED_TRACE(std::string(Replace.begin(), Replace.end()));
        Open(Rtf);
        State = TDocSearchState();
        MakePos(0, 0, Doc->Caret);
        TSearchEngine All = Engine(Find, soWholeWords);
        All.ReplaceText = Replace;
        const int32_t Count = All.FindAll(true);
        EXPECT_EQ(Count, 14);
        const std::string AfterAll = ListAndFieldState(*Doc);
        Doc->Undo();
        const std::string Undone = ListAndFieldState(*Doc);

        Open(Rtf);
        const std::string Before = ListAndFieldState(*Doc);
        EXPECT_EQ(Undone, Before);
        State = TDocSearchState();
        MakePos(0, 0, Doc->Caret);
        TSearchEngine One = Engine(Find, soWholeWords);
        One.ReplaceText = Replace;
        One.FindNext();
        int32_t Replaced = 0;
        while (Doc->HasSelection() && Replaced < 50) {
            One.ReplaceOne();
            ++Replaced;
        }
        EXPECT_EQ(Replaced, Count);
        EXPECT_EQ(ListAndFieldState(*Doc), AfterAll);
    }
}

// The field positions and nesting flags kept, by field, against a rebuild from the text.
std::string KeptAgainstRebuilt(TDoc& Doc) {
    auto Snapshot = [&] {
        Doc.UpdateFieldPositions();
        std::string S;
        for (const auto& F : Doc.Fields)
            S += std::to_string(F->Handle()) + ":" + std::to_string(F->Range.From.Par) + "," +
                 std::to_string(F->Range.From.Char) + "-" + std::to_string(F->Range.To.Par) + "," +
                 std::to_string(F->Range.To.Char) + "/" + std::to_string(F->StartNested) +
                 std::to_string(F->EndNested) + " ";
        return S;
    };
    const std::string Kept = Snapshot();
    Doc.FieldStaleFirst = Doc.FieldStaleLast = NotSet;
    Doc.SetFlag(dfFieldPositionsStale);
    const std::string Rebuilt = Snapshot();
    return Kept == Rebuilt ? std::string() : Kept + "\n/\n" + Rebuilt;
}

TEST_F(SearchEngineTest, PageNumbersThatGrowKeepFieldPositionsRight) {
    // Past page 9 the footer's page number gains a digit, which moves its field's end mark:
    // pagination rescans only the footer for it.
    std::string Body;
    for (int i = 0; i < 500; ++i)
        Body += "\\pard cat " + std::to_string(i) +
                " holds enough words to fill a line or two of the page at the usual size of "
                "the text{\\*\\bkmkstart b" +
                std::to_string(i) + "}.{\\*\\bkmkend b" + std::to_string(i) + "}\\par ";
    Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 "
         "{\\footer\\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
         "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}" +
         Body + "\\pard end}");
    DL().PaginateAll();
    ASSERT_GE(DL().PageCount(), 11);
    EXPECT_EQ(KeptAgainstRebuilt(*Doc), "");
    MakePos(0, 0, Doc->Caret);
    TSearchEngine E = Engine(u"cat", soWholeWords);
    E.ReplaceText = u"dog";
    EXPECT_EQ(E.FindAll(true), 500);
    DL().PaginateAll();
    EXPECT_EQ(KeptAgainstRebuilt(*Doc), "");
}

TEST_F(SearchEngineTest, SelectAllStopsAtTheRangeCap) {
    // 40000 one-letter words.
    std::string Body;
    for (int p = 0; p < 200; ++p) {
        if (p) Body += "\\par ";
        for (int w = 0; w < 200; ++w)
            Body += "x ";
    }
    Open(Body);
    TSearchEngine E = Engine(u"x");
    E.FindAll(false);
    EXPECT_EQ(Doc->Selection->Count(), 32767);
    ASSERT_FALSE(Presenter.Infos.empty());
    EXPECT_EQ(Presenter.Infos.back(),
              "Mervolin found too many items. They cannot all be selected together.\rOnly the "
              "first 32767 items were actually selected.");
}

namespace failing_layout {
// A hyphenator that fails once when armed: the layout of a paragraph fails with it.
struct TFailingHyphenator : THyphenator {
    bool Armed = false;
    bool HasData(int32_t) override { return true; }
    void Hyphenate(int32_t, const WideString&, std::vector<int32_t>& Points) override {
        Points.clear();
        if (!Armed) return;
        Armed = false;
        throw std::runtime_error("layout failed");
    }
};
} // namespace failing_layout

// Replace All lays the replaced paragraphs out at the end of its pass; when that fails, the
// failure reaches the caller instead of the count of a replacement that seems to have worked.
TEST_F(SearchEngineTest, ReplaceAllPassesALayoutFailureOn) {
    failing_layout::TFailingHyphenator Failing;
    const TLayoutHooks OldLayoutHooks = LayoutHooks();
    SetLayoutHook(&TLayoutHooks::Hyphenator, &Failing);
    std::string Words;
    for (int i = 0; i < 40; ++i)
        Words += "cat abcdefghijklmnopqrstuvwx ";
    Open(Words, 300, 400);
    Doc->HyphenationSettings = {TDoc::HyphAutomatic | TDoc::HyphCapitals, 0, 0};
    Presenter.Answer = mbYes;
    TSearchEngine E = Engine(u"cat");
    E.ReplaceText = u"dog";
    Failing.Armed = true;
    EXPECT_THROW(E.FindAll(true), std::runtime_error);
    EXPECT_FALSE(Failing.Armed) << "the replaced paragraphs were laid out";
    SetLayoutHooks(OldLayoutHooks);
}

} // namespace search_engine_test
} // namespace mv::test
