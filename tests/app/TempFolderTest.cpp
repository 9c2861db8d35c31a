// What a run leaves in the system's temporary folder: nothing. The converter reads, prints and
// writes every format, and fails to read damaged packages, with TMPDIR pointed at a fresh
// folder (and no session runtime folder, so that the program's temporary folder is made
// there); after each run the folder is empty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/ConverterRun.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

const std::string TempTestFiles = std::string(MV_SOURCE_DIR) + "/tests/data/files/";
const fs::path TempTestCorpus = fs::path(MV_SOURCE_DIR) / ".." / "shared" / "corpus";

// Sets an environment variable (or removes it) for its lifetime.
class TEnvScope {
public:
    TEnvScope(const char* Name, const char* Value) : Name(Name) {
        if (const char* Old = std::getenv(Name)) Saved = Old, HadOld = true;
        if (Value)
            setenv(Name, Value, 1);
        else
            unsetenv(Name);
    }
    ~TEnvScope() {
        if (HadOld)
            setenv(Name, Saved.c_str(), 1);
        else
            unsetenv(Name);
    }

private:
    const char* Name;
    std::string Saved;
    bool HadOld = false;
};

std::vector<std::string> EntriesOf(const fs::path& Folder) {
    std::vector<std::string> Names;
    for (const auto& E : fs::recursive_directory_iterator(Folder))
        Names.push_back(fs::relative(E.path(), Folder).string());
    return Names;
}

TEST(TempFolder, NothingLeftAfterAnyReadWriteOrFailedRead) {
    test::TempDir Out, Tmp;
    const TEnvScope TmpDir("TMPDIR", Tmp.path().c_str());
    const TEnvScope Runtime("XDG_RUNTIME_DIR", nullptr);
    const auto Run = [&](const std::vector<std::string>& Args, bool MustSucceed) {
        std::string Output;
        const int Status = test::RunConverter(Args, Output);
        if (MustSucceed) {
            EXPECT_EQ(Status, 0) << Args[0] << "\n" << Output;
        }
        EXPECT_EQ(EntriesOf(Tmp.path()), std::vector<std::string>{}) << Args[0] << " " << Args[1];
    };
    const std::string Source = TempTestFiles + "two-pages.rtf";
    std::vector<std::string> Written;
    for (const char* Format : {"rtf", "doc", "docx", "txt", "html", "epub"}) {
        const std::string Target = (Out.path() / (std::string("doc.") + Format)).string();
        Run({Source, "--write=" + Target, std::string("--write-format=") + Format}, true);
        Written.push_back(Target);
    }
    const std::string Encrypted = (Out.path() / "doc.cod").string();
    Run({Source, "--write=" + Encrypted, "--write-format=cod", "--password=temp-test"}, true);
    for (const std::string& File : Written)
        if (File.size() < 5 || File.substr(File.size() - 5) != ".epub") Run({File, "--text"}, true);
    Run({Encrypted, "--text", "--password=temp-test"}, true);
    Run({Encrypted, "--text", "--password=wrong"}, false);
    Run({Written[2], "--pdf=" + (Out.path() / "doc.pdf").string()}, true);

    // A damaged package: a zip whose document part is cut short.
    std::string Docx = test::ReadFileBytes(Written[2]);
    const std::string Damaged = (Out.path() / "damaged.docx").string();
    std::ofstream(Damaged, std::ios::binary) << Docx.substr(0, Docx.size() * 2 / 3);
    Run({Damaged, "--text"}, false);

    // Files other programs wrote: packages with pictures and fonts, Word and Write files.
    if (!fs::exists(TempTestCorpus)) GTEST_SKIP() << "no corpus at " << TempTestCorpus;
    for (const char* Name :
         {"misc/office-examples_OpenOffice.org_3.2.0_OSX_embeds_embedded-png.odt",
          "misc/office-examples_OpenOffice.org_3.2.0_OSX_embeds_embedded-lucinda-sans.odt",
          "misc/fully-featured-pdf_PDF-Sample-Document-Fully-Featured-Layout.docx",
          "misc/office_wordprocessing_MSWrite_testWindowsWrite.wri", "word/test10.doc",
          "word/test14.docx"})
        if (fs::exists(TempTestCorpus / Name))
            Run({(TempTestCorpus / Name).string(), "--pdf=" + (Out.path() / "corpus.pdf").string()}, true);
    for (const char* Name : {"word/bad-xml.docx", "word/badfile-01-bad-header.doc"})
        if (fs::exists(TempTestCorpus / Name)) Run({(TempTestCorpus / Name).string(), "--text"}, false);
}

} // namespace
} // namespace mv
