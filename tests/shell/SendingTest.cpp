#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "files/UnpackedZip.h"
#include "foundation/Files.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv {
namespace SendingTest {

namespace fs = std::filesystem;

struct TMain : TDocWindowArea {};

// A fake xdg-email first on PATH: it writes each argument on a line of its log, copies every
// attachment into a folder (so that the test sees what the mail program could read), and ends
// with the code in FAKE_MAIL_EXIT.
class SendingTest : public ::testing::Test {
protected:
    SendingTest() : OldPath(getenv("PATH") ? getenv("PATH") : "") {
        const fs::path Bin = Env.Dir / "bin";
        fs::create_directories(Bin);
        fs::create_directories(Seen);
        {
            std::ofstream Script(Bin / "xdg-email");
            Script << "#!/bin/sh\n"
                   << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << Log.string() << "'; "
                   << "if [ -f \"$a\" ]; then cp \"$a\" '" << Seen.string() << "/'; fi; done\n"
                   << "exit ${FAKE_MAIL_EXIT:-0}\n";
        }
        fs::permissions(Bin / "xdg-email", fs::perms::owner_all);
        setenv("PATH", (Bin.string() + ":" + OldPath).c_str(), 1);
        unsetenv("FAKE_MAIL_EXIT");
    }
    ~SendingTest() override {
        setenv("PATH", OldPath.c_str(), 1);
        unsetenv("FAKE_MAIL_EXIT");
    }
    std::vector<std::string> LoggedArgs() {
        std::vector<std::string> Args;
        std::istringstream In(test::ReadFileBytes(Log));
        for (std::string Line; std::getline(In, Line);)
            Args.push_back(Line);
        return Args;
    }
    TDocDispatcher& D() { return GetDocDispatcher(); }

    TMain Main;
    test::TShellTestEnv Env{Main};
    std::string OldPath;
    fs::path Log = Env.Dir / "mail.log";
    fs::path Seen = Env.Dir / "seen";
};

TEST_F(SendingTest, ASavedDocumentGoesAsItIsAndOthersAsPrivateCopiesOfTheirName) {
    const std::string Saved = Env.WriteRtf("with space/report.rtf", 2, "Saved");
    ASSERT_TRUE(D().OpenFile(Saved));
    D().SendDocsByEmail({0});
    EXPECT_EQ(LoggedArgs(), (std::vector<std::string>{"--attach", Saved}));
    EXPECT_TRUE(Env.Messages.Texts.empty());

    // A modified document of the same name from another folder and a new document: copies,
    // each in a private folder of its own, under the document's name.
    ASSERT_TRUE(D().OpenFile(Env.WriteRtf("other/report.rtf", 1, "Other")));
    D().Docs[1]->SetModified(true);
    ASSERT_TRUE(D().NewDocument({}, 0, false));
    fs::remove(Log);
    D().SendDocsByEmail(D().AllDocIndexes());
    const std::vector<std::string> Args = LoggedArgs();
    ASSERT_EQ(Args.size(), 6u);
    EXPECT_EQ(Args[1], Saved);
    const fs::path CopyA = Args[3], CopyB = Args[5];
    EXPECT_EQ(CopyA.filename(), "report.rtf");
    EXPECT_NE(CopyA.parent_path(), CopyB.parent_path());
    // The new document's generated name ("Doc01.rtf" and the like).
    EXPECT_EQ(CopyB.filename().string().substr(0, 3), "Doc");
    EXPECT_EQ(CopyB.extension(), ".rtf");
    for (const fs::path& Copy : {CopyA, CopyB}) {
        struct stat St {};
        ASSERT_EQ(stat(Copy.parent_path().c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 0777, 0700u) << Copy;
    }
    // The mail program found the copies' contents; the copies wait for it after the hand-over.
    EXPECT_NE(test::ReadFileBytes(Seen / "report.rtf").find("Other"), std::string::npos);
    EXPECT_TRUE(fs::exists(CopyA));
    EXPECT_FALSE(D().Docs[1]->FileName.empty());
    EXPECT_TRUE(D().Docs[1]->Modified); // the document keeps its state
    EXPECT_TRUE(Env.Messages.Texts.empty());
}

TEST_F(SendingTest, AFailedHandOverIsReportedAndItsCopiesWiped) {
    ASSERT_TRUE(D().OpenFile(Env.WriteRtf("a.rtf")));
    D().Docs[0]->SetModified(true);
    setenv("FAKE_MAIL_EXIT", "4", 1);
    D().SendDocsByEmail({0});
    const std::vector<std::string> Args = LoggedArgs();
    ASSERT_EQ(Args.size(), 2u);
    EXPECT_FALSE(fs::exists(Args[1]));
    EXPECT_FALSE(fs::exists(fs::path(Args[1]).parent_path()));
    ASSERT_EQ(Env.Messages.Errors.size(), 1u);
    EXPECT_NE(Env.Messages.Errors[0].find("code 4"), std::string::npos);

    // Without the mail helper the user is told so and nothing is written.
    setenv("PATH", (Env.Dir / "nothing").c_str(), 1);
    D().SendDocsByEmail({0});
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_NE(Env.Messages.Infos[0].find("xdg-email"), std::string::npos);
}

TEST_F(SendingTest, AZipArchiveHoldsTheDocumentsAndAFailedOneIsNotLeft) {
    const std::string A = Env.WriteRtf("a.rtf", 2, "Alpha");
    ASSERT_TRUE(D().OpenFile(A));
    ASSERT_TRUE(D().OpenFile(Env.WriteRtf("sub/a.rtf", 1, "Beta")));
    D().Docs[1]->SetModified(true);
    const fs::path Zip = Env.Dir / "out.zip";
    ASSERT_TRUE(D().SaveDocsAsZip(D().AllDocIndexes(), Zip.string()));
    const std::string Bytes = test::ReadFileBytes(Zip);
    TUnpackedZip Unpacked(std::span(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()),
                          "/");
    ASSERT_EQ(Unpacked.Count(), 2);
    std::vector<uint8_t> First, Second;
    ASSERT_TRUE(Unpacked.ExtractToMemory("/a.rtf", First, 1 << 20));
    EXPECT_EQ(std::string(First.begin(), First.end()), test::ReadFileBytes(A));
    ASSERT_TRUE(Unpacked.ExtractToMemory("/a (2).rtf", Second, 1 << 20));
    EXPECT_NE(std::string(Second.begin(), Second.end()).find("Beta"), std::string::npos);

    // Zipped and sent: the archive goes under its display name.
    D().SendDocsZippedByEmail({0, 1}, "2_docs.zip");
    const std::vector<std::string> Args = LoggedArgs();
    ASSERT_EQ(Args.size(), 2u);
    EXPECT_EQ(fs::path(Args[1]).filename(), "2_docs.zip");
    EXPECT_EQ(test::ReadFileBytes(Seen / "2_docs.zip").substr(0, 2), "PK");

    EXPECT_FALSE(D().SaveDocsAsZip({0}, (Env.Dir / "missing/out.zip").string()));
    EXPECT_FALSE(fs::exists(Env.Dir / "missing/out.zip"));
}

} // namespace SendingTest
} // namespace mv
