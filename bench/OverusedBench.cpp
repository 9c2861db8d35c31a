// Word completion and the overused-words frequency list on the generated benchmark document of
// 12,000 paragraphs (about 1,170 pages), read once and laid out. Timed: the completion asked
// after a typed character with the caret after the first letters of words in the middle of the
// document (their last three letters cut, as if the user were typing them), where the list
// offers longer words (the completion list holding every distinct word of the document with
// its count and the system's English word list; the counter "p99_ms" is the 99th percentile of
// the single calls, "offered" the words offered on average, never 0), and the frequency list of the
// whole document as the overused-words window rebuilds it (the frequencies collected afresh, the
// inflected forms grouped, the list sorted). The document comes from the shared generator
// beside the project; without it the benchmarks report that they were skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/LaidOutDoc.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/Options.h"
#include "proofing/DocProofing.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/OverusedFinder.h"
#include "proofing/OverusedWords.h"
#include "proofing/SpellcheckDescription.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/WordCompletion.h"
#include "proofing/WordFrequencies.h"

using namespace mv;

namespace {

const int Paragraphs = bench::Size(12000);
constexpr uint32_t UsEnglish = 1033;
constexpr const char* WordList = "/usr/share/dict/american-english";

bool IsLetter(uint8_t B) {
    return (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || B >= 192;
}

// The document, a spellchecker whose completion list holds the document's words, and the
// caret positions after words of the middle paragraphs that begin longer words of the list
// (as when the user has typed the first letters of a word).
struct TCompletionBench {
    bench::TLaidOutGeneratedDoc Laid{Paragraphs};
    std::filesystem::path Home;
    std::vector<TDocPos> Carets;
    std::string Error;

    TCompletionBench() {
        if (!Laid.Doc) {
            Error = "the benchmark document generator (../shared/bench/gen_rtf.py) is absent";
            return;
        }
        TDoc& D = *Laid.Doc;
        std::map<std::string, uint32_t> Counts;
        std::vector<std::pair<TDocPos, std::string>> Ends;
        for (int32_t p = 0; p < D.ParCount(); ++p) {
            TPar& P = D.Par(p);
            const char* C = reinterpret_cast<const char*>(P.Chars.Data);
            for (int32_t i = 0; i < P.CharCount();) {
                while (i < P.CharCount() && !IsLetter(uint8_t(C[i])))
                    ++i;
                const int32_t S = i;
                while (i < P.CharCount() && IsLetter(uint8_t(C[i])))
                    ++i;
                if (i - S >= 3) ++Counts[std::string(C + S, size_t(i - S))];
                const bool Middle = p >= D.ParCount() / 2 && p < D.ParCount() / 2 + 200;
                if (Middle && i - S >= 3) {
                    TDocPos At;
                    MakePos(p, i, At);
                    Ends.push_back({At, std::string(C + S, size_t(i - S))});
                }
            }
        }
        // The user's list: the document's words and the system's English word list (each word
        // used once), so that typed words begin longer ones.
        std::ifstream List(WordList);
        for (std::string Line; std::getline(List, Line);)
            if (Line.size() >= 3 && Line.find('\'') == std::string::npos) Counts.emplace(Line, 1);
        std::vector<std::string> Words;
        for (const auto& [W, N] : Counts)
            Words.push_back(W);
        Home = std::filesystem::temp_directory_path() / "mv_completionbench";
        std::filesystem::create_directories(Home / "Spellcheck" / "Lex");
        if (WriteCompiledLexicon((Home / "Spellcheck" / "Lex" / "en.zlx").string(),
                                 WordsToLexiconCodePage(Words, UsEnglish), UsEnglish) != 0) {
            Error = "the lexicon could not be written";
            return;
        }
        TSpellcheckDescription Desc;
        Desc.Language = UsEnglish;
        Desc.Fixed = {"en.zlx"};
        SaveSpellcheckDescription((Home / "Spellcheck" / "en.kvq").string(), Desc);
        TSpellcheckHooks Hooks;
        Hooks.HomeFolder = Home.string();
        Hooks.UserDataFolder = (Home / "data").string();
        SetSpellcheckHooks(Hooks);
        Options.Spellcheck.Systems = "en.kvq";
        TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(UsEnglish, true);
        if (!SC) {
            Error = "no spellchecker";
            return;
        }
        SC->WaitForLoaderThread();
        // The words whose first letters the user has typed: the caret after a beginning that
        // is no word of the list and that begins words at least two letters longer than it
        // (a whole word of the document is offered nothing: it is what was typed).
        std::vector<std::pair<TDocPos, size_t>> Typed; // the caret after the word, letters kept
        for (const auto& [At, Word] : Ends) {
            if (Typed.size() >= 400) break;
            if (Word.size() < 7) continue;
            const std::string Begun = Word.substr(0, Word.size() - 3);
            auto It = Counts.upper_bound(Begun);
            if (Counts.count(Begun) == 0 && It != Counts.end() &&
                It->first.compare(0, Begun.size(), Begun) == 0 &&
                It->first.size() >= Begun.size() + 2)
                Typed.push_back({At, Begun.size()});
        }
        if (Typed.empty()) {
            Error = "no word of the document begins a longer one";
            return;
        }
        // The words' last letters are cut, from the last word back so that the positions of
        // the earlier ones hold.
        for (size_t I = Typed.size(); I-- > 0;) {
            const TDocPos End = Typed[I].first;
            TDocPos Cut;
            MakePos(End.Par, End.Char - 3, Cut);
            D.DeleteText(nullptr, Cut, End, 0);
        }
        for (const auto& T : Typed) {
            TDocPos At;
            MakePos(T.first.Par, T.first.Char - 3, At);
            Carets.push_back(At);
        }
        SC->CollectsWords = false;
        // The list in the spellchecker's order, each word with its count in the document.
        std::sort(Words.begin(), Words.end(), [&](const std::string& A, const std::string& B) {
            return SC->CodePage().Compare(A, B) < 0;
        });
        for (const std::string& W : Words) {
            SC->CompletionWords.Items.push_back(W);
            SC->CompletionWords.Counts.push_back(Counts[W]);
        }
        Options.Edit.ViduzIrir = true;
        // Where something is offered: the benchmark times offering, not only the search.
        std::vector<TDocPos> Offering;
        for (const TDocPos& At : Carets) {
            D.Caret = At;
            GetWordCompletion().FindCompletions(D, false);
            if (!GetWordCompletion().Candidates.empty()) Offering.push_back(At);
        }
        if (Offering.empty()) {
            Error = "nothing is offered after the first letters of a word";
            return;
        }
        Carets = Offering;
    }
};

TCompletionBench& CompletionBench() {
    static TCompletionBench B;
    return B;
}

void BM_CompletionAfterTypedCharacter(benchmark::State& State) {
    TCompletionBench& B = CompletionBench();
    if (!B.Error.empty()) {
        State.SkipWithError(B.Error.c_str());
        return;
    }
    TDoc& D = *B.Laid.Doc;
    TWordCompletion& C = GetWordCompletion();
    std::vector<double> Times;
    size_t Next = 0, Offered = 0;
    for (auto _ : State) {
        D.Caret = B.Carets[Next++ % B.Carets.size()];
        const auto Start = std::chrono::steady_clock::now();
        C.FindCompletions(D, false);
        Times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
                .count());
        Offered += C.Candidates.size();
    }
    std::sort(Times.begin(), Times.end());
    if (!Times.empty())
        State.counters["p99_ms"] = Times[std::min(Times.size() - 1, Times.size() * 99 / 100)];
    State.counters["offered"] = Times.empty() ? 0 : double(Offered) / double(Times.size());
}
BENCHMARK(BM_CompletionAfterTypedCharacter)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(bench::Runs(2000));

// A digest of a frequency list: its entries' texts in order with their occurrence records
// (a change of speed must not change the list).
uint64_t FrequencyListDigest(const std::vector<TFrequencyEntry>& Entries,
                             const TMemory& Occurrences) {
    bench::TDigest H;
    for (const TFrequencyEntry& E : Entries) {
        H.Mix(E.Text.data(), E.Text.size());
        const int32_t Count = EntryCount(E, Occurrences);
        if (Count > 0 && E.Offset + int64_t(Count) * WordOccurrenceSize <= Occurrences.Size)
            H.Mix(Occurrences.Data + E.Offset, size_t(Count) * WordOccurrenceSize);
    }
    return H.Value;
}

// The frequency list as the window builds it from the document's collected frequencies;
// with Collect, the collection (the document's own, cached until the next edit) is timed too.
void FrequencyList(benchmark::State& State, bool Collect) {
    TCompletionBench& B = CompletionBench();
    if (!B.Laid.Doc) {
        State.SkipWithError(
            "the benchmark document generator (../shared/bench/gen_rtf.py) is absent");
        return;
    }
    TDoc& D = *B.Laid.Doc;
    SetOverusedCacheFolder((std::filesystem::temp_directory_path() / "mv_overusedbench").string());
    TOverusedWords_LangData& Data = GetOverusedWordsData(UsEnglish);
    std::vector<TFrequencyEntry> Entries;
    TMemory Occurrences;
    DocProofing(D).CollectWordFrequencies();
    for (auto _ : State) {
        if (Collect) {
            DocProofing(D).WordFrequencies.Free();
            DocProofing(D).CollectWordFrequencies();
        }
        BuildFrequencyList(DocProofing(D).WordFrequencies, Data, TFrequencyOptions{}, Entries,
                           Occurrences);
        benchmark::DoNotOptimize(Entries.data());
    }
    State.counters["entries"] = double(Entries.size());
    // The low 32 bits keep the digest exact in a counter's double.
    State.counters["digest"] = double(FrequencyListDigest(Entries, Occurrences) & 0xFFFFFFFFu);
}

void BM_FrequencyList(benchmark::State& State) {
    FrequencyList(State, false);
}
BENCHMARK(BM_FrequencyList)->Unit(benchmark::kMillisecond)->Iterations(bench::Runs(3));

void BM_FrequencyListWithCollection(benchmark::State& State) {
    FrequencyList(State, true);
}
BENCHMARK(BM_FrequencyListWithCollection)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::Runs(3));

} // namespace
