// The word-frequency collection's whole result pinned on documents other programs wrote and on
// generated ones (repeated phrases, case and punctuation variants, numbers that join words,
// hyphens, apostrophes, sentences longer than the longest phrase): every listed text, every
// occurrence record of its group, the order of the list and the language, as one digest per
// document. A change of the collection that changes any of them shows here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "proofing/DocProofing.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

// The collected result as one line: the number of listed entries and a digest of every
// entry's text and the records of its group, in list order.
std::string Pinned(TDoc& Doc) {
    DocProofing(Doc).CollectWordFrequencies();
    const TWordFrequencyData& D = DocProofing(Doc).WordFrequencies;
    if (!D.Exists()) return "none";
    uint64_t H = 14695981039346656037ull;
    auto Mix = [&](const void* Bytes, size_t Size) {
        for (size_t i = 0; i < Size; ++i)
            H = (H ^ static_cast<const uint8_t*>(Bytes)[i]) * 1099511628211ull;
    };
    Mix(&D.Language, sizeof D.Language);
    for (const TWordListEntry& E : *D.WordList) {
        Mix(E.Text.data(), E.Text.size() + 1);
        const int32_t Count = ReadWordOccurrence(D.Occurrences, E.Object).Count;
        Mix(D.Occurrences.Data + E.Object, size_t(Count) * WordOccurrenceSize);
    }
    char Line[64];
    std::snprintf(Line, sizeof Line, "%zu %016llx", D.WordList->size(),
                  static_cast<unsigned long long>(H));
    return Line;
}

// RTF of paragraphs of plain text (the backslash and braces escaped by the caller).
std::string RtfOf(const std::vector<std::string>& Pars, const char* Lang = "1033") {
    std::string R = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\\lang";
    R += Lang;
    for (const std::string& P : Pars)
        R += "\\pard " + P + "\\par\n";
    return R + "}";
}

// Sentences drawn from a few words and separators, so that phrases of every length repeat
// with case, punctuation and number variants.
std::string RepeatingText(int Sentences) {
    static const char* Words[] = {"the",   "Old",   "old",   "house", "HOUSE", "to",
                                  "go",    "1,000", "1",     "000",   "don't", "well-known",
                                  "Known", "a",     "river", "3.5",   "and",   "l'eau"};
    static const char* Seps[] = {" ", " ", " ", ", ", " - ", "; ", " (", ") ", ",#"};
    uint32_t X = 12345;
    auto Next = [&](uint32_t N) {
        X = X * 1103515245u + 12345u;
        return (X >> 16) % N;
    };
    std::string T;
    for (int s = 0; s < Sentences; ++s) {
        const int Length = 2 + int(Next(s % 7 == 0 ? 40 : 9));
        for (int w = 0; w < Length; ++w) {
            T += Words[Next(s % 3 == 0 ? 5 : 18)];
            if (w + 1 < Length) T += Seps[Next(9)];
        }
        T += ". ";
    }
    return T;
}

struct TPinCase {
    const char* Name;
    std::string Rtf;
    const char* Expected;
};

std::vector<TPinCase> GeneratedCases() {
    std::string Long; // one sentence of 40 words said twice: phrases up to the longest
    for (int w = 0; w < 40; ++w)
        Long += "word" + std::to_string(w % 13) + " ";
    return {
        {"repeated phrases", RtfOf({RepeatingText(60), RepeatingText(45), RepeatingText(30)}),
         "104 0e106dfd0b9a9221"},
        {"case and punctuation",
         RtfOf({"Old house, old House. OLD HOUSE; old-house. The old house to go to.",
                "The old house to go to. Old  house, old house.",
                "1,000 and 1, 000 and 1,000. 3.5 or 3. 5 or 3.5."}),
         "16 07ccfc3d4b3594f2"},
        {"longest phrase", RtfOf({Long + ".", Long + ".", Long}), "23 1935c974c5094173"},
        {"french apostrophes", RtfOf({"l'eau et l'eau. L'eau et l'eau.", "d'eau d'eau."}, "1036"),
         "7 40608b71c340b326"},
        {"empty", RtfOf({""}), "0 8a5a3eb9e5a64140"},
    };
}

class WordFrequencyPin : public ::testing::Test {
protected:
    TWindowlessRoot Env;
};

TEST_F(WordFrequencyPin, GeneratedDocuments) {
    for (const TPinCase& C : GeneratedCases()) {
        auto Doc = test::LoadRtfText(C.Rtf);
        ASSERT_TRUE(Doc) << C.Name;
        EXPECT_EQ(Pinned(*Doc), C.Expected) << C.Name;
    }
}

TEST_F(WordFrequencyPin, CorpusDocuments) {
    static const std::pair<const char*, const char*> Files[] = {
        {"rtf/rtfpipe/RtfParserTest_5.rtf", "405 d33b008b14743970"},
        {"rtf/rtfpipe/RtfParserTest_6.rtf", "658 2e9665c0f226c590"},
        {"rtf/rtfpipe/RtfParserTest_7.rtf", "12 0dd9bff2b625f5e0"},
        {"rtf/rtfpipe/RtfParserTest_8.rtf", "81 b12a5730a33d0345"},
        {"rtf/rtfpipe/Headings.rtf", "5 8593bc6a3f724586"},
        {"rtf/rtfpipe/ListWord.rtf", "5 1b582f7d8a829690"},
        {"rtf/rtfpipe/sample3.rtf", "59 2369a96435dae1a0"},
        {"rtf/rtfpipe/Hyperlink.rtf", "24 723576e804162a61"},
    };
    if (test::CorpusPath("rtf/rtfpipe").empty())
        GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
    for (const auto& [File, Expected] : Files) {
        const std::filesystem::path Path = test::CorpusPath(File);
        ASSERT_FALSE(Path.empty()) << File;
        auto Doc = test::LoadRtfText(test::ReadFileBytes(Path));
        ASSERT_TRUE(Doc) << File;
        EXPECT_EQ(Pinned(*Doc), Expected) << File;
    }
}

} // namespace
} // namespace mv
