// Spellchecking speed: every word of the generated benchmark document of 12,000 paragraphs
// (about 1,170 pages) checked by a spellchecker made cold for each run (its compiled lexicon
// read from the file, empty word caches), and one typed word checked by a warm spellchecker.
// The lexicon is compiled from the system's English word list before timing starts; without
// that list or the document generator the benchmark reports that it was skipped.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/GeneratedRtf.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "files/LoadDocument.h"
#include "foundation/Formats.h"
#include "foundation/Options.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckManager.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

const int Paragraphs = bench::Size(12000);
constexpr uint32_t UsEnglish = 1033;
constexpr const char* WordList = "/usr/share/dict/american-english";

// Takes ASCII letters, the apostrophe and the bytes from 192 up, except 215 and 247, which are the
// multiplication and division signs in Latin-1. Digits and hyphens end a word, so "well-known"
// counts as two. The parameter is unsigned because a signed char would never reach 192.
bool IsWordByte(uint8_t B) {
    return (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || B == '\'' ||
           (B >= 192 && B != 215 && B != 247);
}

// The home folder with the spellchecker's description and compiled lexicon, and the words of
// the generated document in its order.
struct TSpellBenchData {
    std::filesystem::path Home;
    std::vector<std::string> DocWords;
    // Empty when the preparation succeeded. The benchmarks test it before their loops and skip
    // with this text otherwise.
    std::string Error;

    // Runs in dependent steps and returns at the first failure with Error set, so DocWords is
    // filled only after the lexicon and its description have been written and the document has
    // loaded.
    TSpellBenchData() {
        std::vector<std::string> words;
        std::ifstream in(WordList);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) words.push_back(line);
        if (words.empty()) {
            Error = "the system word list is absent";
            return;
        }
        Home = std::filesystem::temp_directory_path() / "mv_spellbench";
        // The folders must exist before the files are written into them; folders left by an
        // earlier run are accepted as they are.
        std::filesystem::create_directories(Home / "Spellcheck" / "Lex");
        if (WriteCompiledLexicon((Home / "Spellcheck" / "Lex" / "en.zlx").string(),
                                 WordsToLexiconCodePage(words, UsEnglish), UsEnglish) != 0) {
            Error = "the lexicon could not be written";
            return;
        }
        TSpellcheckDescription d;
        d.Language = UsEnglish;
        // Must match the file name the lexicon was written under above.
        d.Fixed = {"en.zlx"};
        SaveSpellcheckDescription((Home / "Spellcheck" / "en.kvq").string(), d);

        std::string path;
        if (bench::GeneratedRtf(Paragraphs, &path).empty()) {
            Error = "the benchmark document generator (../shared/bench/gen_rtf.py) is absent";
            return;
        }
        // Declared before the document so that it is destroyed after it. Both last only for this
        // constructor; DocWords keeps its own copies of the words.
        test::TLayoutManagers managers;
        TDoc doc(true);
        TDocOpeningOptions o;
        o.FileName = path;
        if (!LoadDocument(doc, o)) {
            Error = "the document did not load";
            return;
        }
        for (int32_t p = 0; p < doc.ParCount(); ++p) {
            const TMemory& text = doc.Par(p).Text;
            std::string word;
            // The step depends on the byte: a zero byte starts a control record, which is skipped
            // whole so that its contents are not taken for letters. The record also ends the
            // current word, so "ab", a record and "cd" give two words.
            for (int32_t i = 0; i < text.Size;) {
                const uint8_t b = text.Data[i];
                if (b == 0) { // a control record
                    i += ControlRecordSize;
                } else {
                    ++i;
                }
                if (b != 0 && IsWordByte(b)) {
                    word.push_back(char(b));
                } else if (!word.empty()) {
                    DocWords.push_back(std::move(word));
                    // A moved-from string has no guaranteed content, so it is emptied before the
                    // next word is collected.
                    word.clear();
                }
            }
            // A word that runs up to the last byte of the paragraph has no separator after it to
            // store it.
            if (!word.empty()) DocWords.push_back(std::move(word));
        }
    }
};

// The first call does all the preparation. Each benchmark makes that call in its Error check,
// ahead of the timed loop.
TSpellBenchData& Data() {
    static TSpellBenchData data;
    return data;
}

// Drops the previous spellchecker state before the new folders and the system list are set, so the
// next GetSpellcheckManager call works from these settings. The name en.kvq is the description
// saved by TSpellBenchData.
void StartManager() {
    FreeSpellcheckGlobals();
    TSpellcheckHooks hooks;
    hooks.HomeFolder = Data().Home.string();
    hooks.UserDataFolder = (Data().Home / "data").string();
    SetSpellcheckHooks(hooks);
    Options.Spellcheck.Systems = "en.kvq";
}

void BM_SpellcheckGeneratedDocumentCold(benchmark::State& State) {
    if (!Data().Error.empty()) {
        State.SkipWithError(Data().Error.c_str());
        return;
    }
    size_t wrong = 0;
    for (auto _ : State) {
        // Inside the timed loop on purpose: starting the manager and getting the spellchecker are
        // part of a cold run.
        StartManager();
        TSpellchecker* s = GetSpellcheckManager().GetSpellchecker(UsEnglish, true);
        if (!s) {
            State.SkipWithError("no spellchecker");
            return;
        }
        // Reset for each run, so the counter shows the misspelt words of one pass and not the sum
        // of them all.
        wrong = 0;
        for (const std::string& w : Data().DocWords)
            wrong += s->CheckWord(w, UsEnglish, true, nullptr) != SpellCorrect;
        // Tearing down the used spellchecker is kept out of the measured time.
        State.PauseTiming();
        FreeSpellcheckGlobals();
        State.ResumeTiming();
    }
    State.counters["words"] = double(Data().DocWords.size());
    State.counters["misspelt"] = double(wrong);
}
BENCHMARK(BM_SpellcheckGeneratedDocumentCold)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::Runs(3));

// One word just typed: not in the correct-word cache, with and without suggestions.
void TypedWord(benchmark::State& State, const std::string& Word, bool Suggestions) {
    if (!Data().Error.empty()) {
        State.SkipWithError(Data().Error.c_str());
        return;
    }
    // Started once, ahead of the loop, so that loading is not timed and the iterations share one
    // spellchecker.
    StartManager();
    TSpellchecker* s = GetSpellcheckManager().GetSpellchecker(UsEnglish, true);
    if (!s) {
        State.SkipWithError("no spellchecker");
        return;
    }
    TSuggestionList list;
    // The list is passed only when suggestions are wanted; a null pointer asks for the verdict
    // alone.
    for (auto _ : State)
        benchmark::DoNotOptimize(
            s->CheckWord(Word, UsEnglish, false, Suggestions ? &list : nullptr));
    FreeSpellcheckGlobals();
}
void BM_CheckTypedWordCorrect(benchmark::State& State) {
    TypedWord(State, "received", false);
}
void BM_CheckTypedWordMisspelt(benchmark::State& State) {
    TypedWord(State, "recieved", false);
}
// Uses the same word as BM_CheckTypedWordMisspelt, so the difference between the two times is the
// cost of the suggestions.
void BM_SuggestForTypedWord(benchmark::State& State) {
    TypedWord(State, "recieved", true);
}
BENCHMARK(BM_CheckTypedWordCorrect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckTypedWordMisspelt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SuggestForTypedWord)->Unit(benchmark::kMillisecond);

} // namespace
