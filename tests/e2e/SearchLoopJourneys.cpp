// Journeys that run every walk over the document to its end on a document whose sentences
// end at note references, fields, bookmarks and pictures: the overused-words searches
// (overlong sentences, repetitions, the frequency list), Find Next and Replace All, the
// spellcheck, the whole-document autocorrect run and Go To. Each press or run must move on or
// end; a walk that stands still fails the journey through its guard instead of holding CI.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QTimer>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "docwindow/FindReplaceForm.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/ControlsW.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/AutocorrectForms.h"
#include "panels/GoToForm.h"
#include "panels/GoToRules.h"
#include "panels/OverusedWordsForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/SpellcheckManager.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/LoopGuard.h"
#include "tests/support/TestSupport.h"

namespace mv::journey {
namespace {

// A one-pixel picture.
constexpr const char* Pict =
    "{\\pict\\pngblip\\picw1\\pich1\\picwgoal240\\pichgoal240 "
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"
    "0000000d49444154789c63f8cfc0f01f0005000201b7d3a2b30000000049454e44ae426082}";

class SearchLoops : public TJourney {
protected:
    // Paragraphs whose sentences end at a footnote, a field, a bookmark and a picture, the
    // last one at the paragraph's very end.
    std::string WriteMarkedRtf(const std::string& Name, int Paragraphs) {
        std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
        for (int P = 1; P <= Paragraphs; ++P) {
            const std::string N = std::to_string(P);
            Rtf += "The first sentence of this paragraph ends at a note.{\\super\\chftn}"
                   "{\\footnote\\pard\\plain\\fs20 {\\super\\chftn} A short note.} "
                   "The second one ends at a field showing the page number."
                   "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} "
                   "The third sentence ends at a bookmark.{\\*\\bkmkstart mark" +
                   N + "}{\\*\\bkmkend mark" + N +
                   "} "
                   "The last sentence ends with a small picture." +
                   Pict;
            Rtf += P % 2 ? "{\\super\\chftn}{\\footnote\\pard\\plain\\fs20 {\\super\\chftn} "
                           "The closing note.}\\par "
                         : "\\par ";
        }
        Rtf += "}";
        const std::string File = PathOf(Name);
        std::ofstream(File, std::ios::binary) << Rtf;
        return File;
    }
    void Open(const std::string& File) {
        AnswerDialogs({AnswerFileDialog(File)});
        Step("open the document with Ctrl+O", [&] { Key('O', Ctrl); });
        ASSERT_EQ(DocCount(), 1);
    }
    std::string Selected() {
        if (!Doc().HasSelection()) return {};
        std::string S;
        Doc().GetRangeText(*Doc().Selection->First(), S);
        return S;
    }
    TDocPos SelectionStart() {
        return Doc().HasSelection() ? Doc().Selection->First()->From : Doc().Caret;
    }
    // How often a text occurs in the main text.
    int Count(const std::string& What) {
        const std::string All = Text(Doc());
        int N = 0;
        for (size_t At = All.find(What); At != std::string::npos; At = All.find(What, At + 1))
            ++N;
        return N;
    }
    // Replaces what a box holds with typed text, as a user selects it all and types.
    void Fill(platform::TWinControl* Box, const std::string& Text) {
        KeyTo(Box, 'A', Ctrl);
        KeyTo(Box, platform::VK_DELETE);
        TypeTo(Box, Text);
    }
    // Presses a search button until the place found comes round to the first one: every press
    // finds a place, never the one before, and a round finds each place once and at least
    // one a paragraph. The places of one round.
    std::vector<TDocPos> GoRound(const std::string& Name, const std::function<void()>& Press,
                                 int Paragraphs) {
        constexpr int PerParagraphCap = 12;
        std::vector<TDocPos> Found;
        for (int Count = 0; Count <= Paragraphs * PerParagraphCap; ++Count) {
            Step(Name, Press);
            if (!Doc().HasSelection()) {
                ADD_FAILURE() << Name << " found nothing at press " << Count;
                return Found;
            }
            const TDocPos At = SelectionStart();
            if (!Found.empty() && ComparePos(At, Found.front()) == 0) break;
            for (const TDocPos& P : Found)
                if (ComparePos(P, At) == 0) {
                    ADD_FAILURE() << Name
                                  << " found a place again before coming round: " << Selected();
                    return Found;
                }
            Found.push_back(At);
        }
        EXPECT_GE(int(Found.size()), Paragraphs) << Name;
        EXPECT_LE(int(Found.size()), Paragraphs * PerParagraphCap) << Name << " never came round";
        return Found;
    }
    TOverusedWordsForm* OpenOverusedWords(platform::TTabSheet* TOverusedWordsForm::*Page) {
        TOverusedWordsForm* W = nullptr;
        Step("Overused Words from the Tools menu", [&] {
            Menu(cmOverusedWords);
            W = OverusedWordsWindow();
            ASSERT_NE(W, nullptr);
            W->PgCtrl->SetActivePage(W->*Page);
        });
        return W;
    }
};

// Next and Previous on the overlong-sentences page visit every long sentence once per round
// and come back to the first: none is found twice in a row. The document has sentences
// ending at a note reference, also at a paragraph's end, whose note text follows.
TEST_F(SearchLoops, OverlongSentencesGoRoundPastNotesFieldsBookmarksAndPictures) {
    Open(WriteMarkedRtf("marked.rtf", 6));
    Step("to the top with Ctrl+Home", [&] { Key(platform::VK_HOME, Ctrl); });
    TOverusedWordsForm* W = OpenOverusedWords(&TOverusedWordsForm::SentencesPage);
    ASSERT_NE(W, nullptr);
    W->SentSizeEdt->SetText("5");
    test::TLoopGuard Guard("the overlong-sentence search");
    GoRound(
        "Next sentence", [&] { W->SentNextBtn->Click(); }, 6);
    GoRound(
        "Previous sentence", [&] { W->SentPrevBtn->Click(); }, 6);
    Step("close the window", [&] { W->CloseBtn->Click(); });
}

// The document other word processors were timed on (300 paragraphs: headings, bookmarks,
// footnotes after full stops, lists, fields): Next on the overlong sentences ends when none is
// long enough, and comes round when some are; sentences run on past abbreviations.
TEST_F(SearchLoops, OverlongSentencesGoRoundTheGeneratedDocument) {
    const std::filesystem::path Corpus = CorpusDir();
    const std::filesystem::path Generator =
        Corpus.empty() ? Corpus : Corpus.parent_path() / "bench" / "gen_rtf.py";
    std::error_code Ec;
    if (Generator.empty() || !std::filesystem::exists(Generator, Ec))
        GTEST_SKIP() << "the document generator (../shared/bench) is absent";
    const std::string File = PathOf("generated.rtf");
    test::RunCommand("python3 '" + Generator.string() + "' 300 '" + File + "'");
    if (!std::filesystem::exists(File, Ec)) GTEST_SKIP() << "python3 could not run the generator";
    Open(File);
    TOverusedWordsForm* W = OpenOverusedWords(&TOverusedWordsForm::SentencesPage);
    ASSERT_NE(W, nullptr);
    // The generated sentences have 6 to 18 words; "ex.", "ea." and "est." stand in the
    // abbreviation list, so a sentence ending in one of them goes on into the next.
    Step("Next sentence of 25 words", [&] {
        test::TLoopGuard Guard("the overlong-sentence search");
        W->SentSizeEdt->SetText("25");
        W->SentNextBtn->Click();
    });
    ASSERT_TRUE(Doc().HasSelection()) << "no sentence of 25 words found";
    {
        const std::string S = " " + Selected() + " ";
        EXPECT_TRUE(S.find(" ex. ") != std::string::npos || S.find(" ea. ") != std::string::npos ||
                    S.find(" est. ") != std::string::npos)
            << "a sentence of 25 words not joined at an abbreviation: " << S;
    }
    {
        // No sentence is long enough: the search passes over every sentence, note and field
        // once and says so.
        test::TLoopGuard Guard("the overlong-sentence search");
        W->SentSizeEdt->SetText("500");
        const size_t Before = Dialogs.size();
        Step("Next sentence of 500 words", [&] {
            AnswerDialogs({AnswerMessage(platform::VK_RETURN)});
            W->SentNextBtn->Click();
        });
        ASSERT_EQ(Dialogs.size(), Before + 1);
        EXPECT_NE(Dialogs.back().find("No overlong sentences."), std::string::npos)
            << Dialogs.back();
    }
    W->SentSizeEdt->SetText("12");
    std::vector<TDocPos> Found;
    Step("Next sentence until the search comes round", [&] {
        test::TLoopGuard Guard("the overlong-sentence search");
        constexpr int Cap = 5000;
        for (int Press = 0; Press < Cap; ++Press) {
            W->SentNextBtn->Click();
            ASSERT_TRUE(Doc().HasSelection()) << "press " << Press;
            const TDocPos At = SelectionStart();
            if (!Found.empty() && ComparePos(At, Found.front()) == 0) return;
            ASSERT_TRUE(Found.empty() || ComparePos(At, Found.back()) != 0)
                << "press " << Press << " found the same sentence again: " << Selected();
            Found.push_back(At);
        }
        FAIL() << "the search never came round in " << Cap << " presses";
    });
    EXPECT_GT(Found.size(), 300u);
    Step("close the window", [&] { W->CloseBtn->Click(); });
}

// Next on the repetitions page goes through the pairs of the main text and the notes and
// comes round; the frequency list is counted over the same text.
TEST_F(SearchLoops, RepetitionsGoRoundAndFrequenciesAreCounted) {
    Open(WriteMarkedRtf("marked.rtf", 6));
    Step("to the top with Ctrl+Home", [&] { Key(platform::VK_HOME, Ctrl); });
    TOverusedWordsForm* W = OpenOverusedWords(&TOverusedWordsForm::RepetitionsPage);
    ASSERT_NE(W, nullptr);
    test::TLoopGuard Guard("the repetition search");
    const std::vector<TDocPos> Round = GoRound(
        "Next repetition", [&] { W->NextBtn->Click(); }, 6);
    EXPECT_TRUE(std::any_of(Round.begin(), Round.end(), [&](const TDocPos& P) {
        return Doc().StoryOfPar(P.Par) != 0;
    })) << "the round reaches the notes";
    GoRound(
        "Previous repetition", [&] { W->PrevBtn->Click(); }, 6);
    Step("the frequency list", [&] {
        W->PgCtrl->SetActivePage(W->FrequenciesPage);
        W->RefreshFrequencies(0);
    });
    const auto& Entries = W->Entries();
    const auto Sentence =
        std::find_if(Entries.begin(), Entries.end(),
                     [](const TFrequencyEntry& E) { return E.Text == "sentence"; });
    ASSERT_NE(Sentence, Entries.end());
    EXPECT_EQ(W->EntryCountAt(int(Sentence - Entries.begin())), 6 * 3);
    Step("close the window", [&] { W->CloseBtn->Click(); });
}

// Find Next stops at every full stop (before notes, fields, bookmarks and pictures, in the
// notes too) once, up to the end; Replace All changes each once.
TEST_F(SearchLoops, FindNextAndReplaceAllRunToTheEnd) {
    constexpr int Paragraphs = 4;
    Open(WriteMarkedRtf("marked.rtf", Paragraphs));
    Step("to the top with Ctrl+Home", [&] { Key(platform::VK_HOME, Ctrl); });
    TFindReplaceForm& F = CreateFindReplaceForm();
    Step("Find with Ctrl+F, a full stop to find", [&] {
        Key('F', Ctrl);
        Fill(F.TextToFindCmbBx, ".");
    });
    // Four full stops a paragraph, one in each note (a note every paragraph, a second one
    // every other paragraph).
    const int Stops = Paragraphs * 4 + Paragraphs + Paragraphs / 2;
    test::TLoopGuard Guard("Find Next");
    std::vector<TDocPos> Found;
    for (int Press = 0; Press <= Stops; ++Press) {
        const size_t Before = Dialogs.size();
        Step("Find Next", [&] {
            AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
            ClickOn(F.FindNextBtn);
        });
        if (Dialogs.size() > Before) break; // nothing more was found
        ASSERT_TRUE(Doc().HasSelection());
        if (!Found.empty()) {
            ASSERT_NE(ComparePos(SelectionStart(), Found.back()), 0)
                << "Find Next stood still at " << Found.size();
        }
        Found.push_back(SelectionStart());
    }
    EXPECT_EQ(int(Found.size()), Stops);
    Step("Replace page with Ctrl+H: full stops by exclamation marks", [&] {
        Key('H', Ctrl);
        Fill(F.TextToFindCmbBx, ".");
        Fill(F.TextToRplcByCmbBx, "!");
        KeyTo(Form().View(), platform::VK_HOME, Ctrl);
    });
    Step("Replace All", [&] {
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        ClickOn(F.RplcAllBtn);
    });
    EXPECT_EQ(Count("."), 0);
    EXPECT_EQ(Count("!"), Paragraphs * 4);
    Step("Replace All: the exclamation marks removed", [&] {
        Fill(F.TextToFindCmbBx, "!");
        Fill(F.TextToRplcByCmbBx, "");
        KeyTo(Form().View(), platform::VK_HOME, Ctrl);
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        ClickOn(F.RplcAllBtn);
    });
    EXPECT_EQ(Count("!"), 0);
    Step("close the window", [&] { ClickOn(F.CloseBtn); });
}

// The spellcheck from the top, the next misspelling, and the whole-document autocorrect run
// end with their summaries.
TEST_F(SearchLoops, SpellcheckAndAutocorrectRunsEnd) {
    Open(WriteMarkedRtf("marked.rtf", 6));
    const uint32_t Lang = uint32_t(Doc().GetLanguageAt(0, 0));
    if (!GetSpellcheckManager().GetSpellchecker(Lang, true))
        GTEST_SKIP() << "no spellchecker for language " << Lang;
    Step("to the top with Ctrl+Home", [&] { Key(platform::VK_HOME, Ctrl); });
    {
        test::TLoopGuard Guard("the spellcheck");
        size_t Before = Dialogs.size();
        Step("Spellcheck from the Tools menu", [&] {
            AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
            Menu(cmSpellcheck);
        });
        ASSERT_GT(Dialogs.size(), Before);
        EXPECT_NE(Dialogs.back().find("Spellchecking complete."), std::string::npos)
            << Dialogs.back();
    }
    {
        test::TLoopGuard Guard("the autocorrect run");
        const size_t Before = Dialogs.size();
        // The run shows each correction in its notice and waits for a button.
        std::vector<std::string> Shown;
        QTimer Answer;
        QObject::connect(&Answer, &QTimer::timeout, [&] {
            TAutocorrectForm& Notice = AutocorrectNotice();
            if (!Notice.Visible() || !Notice.AcceptBtn->Enabled()) return;
            Shown.push_back(Notice.Correct2Lbl->Caption() + ": " + Selected());
            Notice.AcceptBtn->Click();
        });
        Answer.start(5);
        Step("AutoCorrect the whole document", [&] {
            AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
            Menu(cmAutoCorrect);
        });
        ASSERT_GT(Dialogs.size(), Before);
        EXPECT_NE(Dialogs.back().find("AutoCorrect complete."), std::string::npos)
            << Dialogs.back();
        std::string Corrections;
        for (const std::string& S : Shown)
            Corrections += "\n  " + S;
        EXPECT_TRUE(Shown.empty()) << "nothing to correct, yet:" << Corrections;
    }
}

// Go To's Next steps through pages, sections, paragraphs, lines, footnotes and bookmarks,
// each press further on, to the last.
TEST_F(SearchLoops, GoToStepsToTheLastOfEachKind) {
    Open(WriteMarkedRtf("marked.rtf", 6));
    TGoToForm* W = nullptr;
    Step("Go To from the Edit menu", [&] {
        Menu(cmGoTo);
        W = GoToWindow();
    });
    ASSERT_NE(W, nullptr);
    test::TLoopGuard Guard("Go To");
    for (TGoToTarget T : {gtPage, gtSection, gtParagraph, gtLine, gtFootnote}) {
        Step("to the top of the main text, Go To the next one", [&] {
            Doc().SetCaretAt(0, 0, 0, 4);
            W->SelectTarget(T);
            W->NumUpDnEdt->SetText("");
        });
        const TGoToCount Count = GoToCountOf(Doc(), T);
        for (int Press = 0; Press <= Count.Limit; ++Press) {
            const TDocPos Before = Doc().Caret;
            if (!W->GoToBtn->Enabled()) break;
            Step("Go To", [&] { W->GoClick(); });
            if (ComparePos(Doc().Caret, Before) == 0) break;
            ASSERT_GT(ComparePos(Doc().Caret, Before), 0)
                << "target " << int(T) << ", press " << Press;
        }
        EXPECT_EQ(GoToCountOf(Doc(), T).Current, Count.Limit - 1)
            << "target " << int(T) << " reached its last";
    }
    Step("the bookmarks one by one", [&] {
        W->SelectTarget(gtBookmark);
        for (int Row = 0; Row < W->NameCmbBx->Items().Count(); ++Row) {
            W->NameCmbBx->SetItemIndex(Row);
            W->GoClick();
        }
    });
    EXPECT_EQ(W->NameCmbBx->Items().Count(), 6);
    Step("close the window", [&] { W->CloseBtn->Click(); });
}

} // namespace
} // namespace mv::journey
