// Every RTF file of the shared corpus loads, keeps its text and, where another program's HTML
// rendering of it lies beside it, holds the same words.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "document/Sections.h"
#include "tests/files/RtfTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Words of ASCII letters and digits, lower-cased.
std::vector<std::string> Words(std::string_view Text) {
    std::vector<std::string> Out;
    std::string W;
    for (char C : Text) {
        const unsigned char U = static_cast<unsigned char>(C);
        if ((U >= '0' && U <= '9') || (U >= 'a' && U <= 'z') || (U >= 'A' && U <= 'Z')) {
            W += char(U >= 'A' && U <= 'Z' ? U + 32 : U);
        } else if (!W.empty()) {
            Out.push_back(W);
            W.clear();
        }
    }
    if (!W.empty()) Out.push_back(W);
    return Out;
}

// The text of an HTML page: tags, the head, scripts and styles dropped; entities as blanks
// (they are not letters of words, except a few named ones).
std::string HtmlText(const std::string& Html) {
    std::string Out;
    size_t I = 0;
    const auto SkipElement = [&](std::string_view Name) {
        const size_t End = Html.find(std::string("</") + std::string(Name), I);
        I = End == std::string::npos ? Html.size() : End;
    };
    while (I < Html.size()) {
        if (Html[I] == '<') {
            const size_t Close = Html.find('>', I);
            std::string Tag = Html.substr(I + 1, Close == std::string::npos ? 0 : Close - I - 1);
            std::transform(Tag.begin(), Tag.end(), Tag.begin(), ::tolower);
            I = Close == std::string::npos ? Html.size() : Close + 1;
            for (std::string_view Skip : {"style", "script", "head", "title"})
                if (Tag.rfind(Skip, 0) == 0) SkipElement(Skip);
            Out += ' ';
        } else if (Html[I] == '&') {
            const size_t Semi = Html.find(';', I);
            I = Semi == std::string::npos ? I + 1 : Semi + 1;
            Out += ' ';
        } else {
            Out += Html[I++];
        }
    }
    return Out;
}

// How many of the twin's words our text holds in the same order, against the twin's word
// count. Our letters are searched as one stream, so that words the twin separates by table
// cells that our flattened tables join still count.
double WordMatch(const std::vector<std::string>& Ours, const std::vector<std::string>& Twin) {
    if (Twin.empty()) return 1.0;
    std::string Stream;
    for (const std::string& W : Ours)
        Stream += W;
    size_t Cursor = 0, Found = 0;
    for (const std::string& W : Twin) {
        const size_t At = Stream.find(W, Cursor);
        if (At == std::string::npos) continue;
        ++Found;
        Cursor = At + W.size();
    }
    return double(Found) / double(Twin.size());
}

std::vector<fs::path> CorpusRtfFiles() {
    std::vector<fs::path> Files;
    for (const char* Folder : {"rtf/rtfpipe", "misc"}) {
        const fs::path Dir = test::CorpusPath(Folder);
        if (Dir.empty()) continue;
        for (const auto& E : fs::directory_iterator(Dir))
            if (E.path().extension() == ".rtf") Files.push_back(E.path());
    }
    std::sort(Files.begin(), Files.end());
    return Files;
}

TEST(RtfCorpusTest, EveryFileLoadsWithItsText) {
    const std::vector<fs::path> Files = CorpusRtfFiles();
    if (Files.empty()) GTEST_SKIP() << "the shared corpus is absent";
    int32_t Twins = 0;
    for (const fs::path& File : Files) {
        SCOPED_TRACE(File.filename().string());
        const std::string Bytes = test::ReadFileBytes(File);
        test::TRtfLoad L(Bytes);
        const bool Malformed = File.filename().string().find("_fail_") != std::string::npos;
        const bool IsRtf = Bytes.size() >= 6 && Bytes.compare(0, 2, "{\\") == 0 &&
                           (Bytes.compare(2, 3, "rtf") == 0 || Bytes.compare(2, 3, "RTF") == 0);
        EXPECT_EQ(L.Ok, IsRtf);
        if (!L.Ok) {
            // Nothing half-built: the document is as it was made.
            EXPECT_EQ(L.Doc->ParCount(), 1);
            EXPECT_EQ(L.Doc->Par(0).CharCount(), 0);
            continue;
        }
        if (Malformed) continue;
        fs::path Twin = File;
        Twin.replace_extension(".html");
        // The page beside scratch.rtf renders another document.
        if (!fs::exists(Twin) || File.filename() == "scratch.rtf") continue;
        ++Twins;
        const std::vector<std::string> Ours = Words(L.Text());
        const std::vector<std::string> Theirs = Words(HtmlText(test::ReadFileBytes(Twin)));
        const double Match = WordMatch(Ours, Theirs);
        EXPECT_GE(Match, 0.9) << Theirs.size() << " words in the twin, " << Ours.size()
                              << " in ours";
    }
    EXPECT_GT(Twins, 0);
}

// Every section of a corpus file holds the paragraphs up to its break: each "\\sect" makes
// one break, the last character of its paragraph, and the document finds the sections from
// the breaks in order.
TEST(RtfCorpusTest, SectionsEndAtTheirBreaks) {
    const std::vector<fs::path> Files = CorpusRtfFiles();
    if (Files.empty()) GTEST_SKIP() << "the shared corpus is absent";
    int32_t MultiSection = 0;
    for (const fs::path& File : Files) {
        SCOPED_TRACE(File.filename().string());
        test::TRtfLoad L(test::ReadFileBytes(File));
        if (!L.Ok) continue;
        TDoc& Doc = *L.Doc;
        Doc.StoryCounts[stBody] = Doc.ParCount();
        Doc.SetFlag(dfSectionBoundsStale);
        size_t Breaks = 0;
        for (int32_t P = 0; P < Doc.ParCount(); ++P) {
            const TPar& Par = Doc.Par(P);
            TSection* Ends = Par.GetBreakSection();
            TSection* Of = Doc.SectionOfPar(P);
            ASSERT_LT(Breaks, Doc.Sections.size()) << "paragraph " << P;
            EXPECT_EQ(Of, Doc.Sections[Breaks].get()) << "paragraph " << P;
            if (!Ends) continue;
            EXPECT_EQ(Ends, Of) << "paragraph " << P;
            EXPECT_EQ(Of->LastPar, P);
            EXPECT_EQ(Of->Number, int32_t(Breaks));
            ++Breaks;
        }
        EXPECT_EQ(Doc.Sections.size(), Breaks + 1);
        if (Breaks > 0) ++MultiSection;
    }
    EXPECT_GT(MultiSection, 0);
}

} // namespace
} // namespace mv