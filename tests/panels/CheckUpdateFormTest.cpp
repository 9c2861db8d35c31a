// The update check against an HTTP server on 127.0.0.1 that the test starts and stops.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/Files.h"
#include "foundation/Options.h"
#include "panels/CheckUpdateForm.h"
#include "platform/http/HttpDownload.h"
#include "platform/signature/Signature.h"
#include "platform/system/Process.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/LocalHttpServer.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// The query string is part of the registered path, so both tests that set an answer count on the
// dialog asking with lang=en.
constexpr const char* AnswerPath = "/cgi-bin/update_mervolin.cgi?lang=en";

// Gives each test its own server and its own signing key pair, then points the process-wide
// internal options at them. The options and the queued program outlive a test, so they are put
// back or cleared in TearDown.
class CheckUpdateFormTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        ASSERT_TRUE(Server.Running());
        platform::InstallHttpDownloads();
        // Copied before WebHost and UpdateKey are overwritten, since TearDown restores the whole
        // struct from this copy.
        Saved = Options.Internal;
        Options.Internal.WebHost = Server.Root();
        platform::MakeSigningKeys(Public, Secret);
        // The option holds the public key as hex text. The pair is new for each test, so only
        // signatures made with this fixture's Secret can match it.
        Options.Internal.UpdateKey = platform::EncodeHexBytes(Public.data(), Public.size());
        ClearQueuedProgram();
    }
    void TearDown() override {
        Options.Internal = Saved;
        ClearQueuedProgram();
        platform::SetHttpDownloader(nullptr);
        TDialogTest::TearDown();
    }
    // Serves an answer naming version 9 and a package whose signature covers Signed.
    void Serve(const std::string& Signed, const std::string& Served, bool Chunked) {
        // Signing takes a file path, so the bytes pass through a short-lived file. Its name
        // differs from the package's, which the altered-package test searches the temporary folder
        // for.
        const fs::path Tmp = fs::temp_directory_path() / "mv-update-test-signed";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before SignFile reads it.
        std::ofstream(Tmp, std::ios::binary) << Signed;
        platform::TFileSignature Sig;
        ASSERT_TRUE(platform::SignFile(Tmp.string(), Secret, Sig));
        fs::remove(Tmp);
        // The signature covers Signed while the package below carries Served, so passing two
        // different strings yields a package that must fail. Update_URL is relative and matches
        // the path the package is served at.
        Server.Set(AnswerPath, {200,
                                "[General]\r\nUpdate_Count=1\r\nUpdate_URL=dl/mervolin-9.deb\r\n"
                                "Update_Signature=" +
                                    platform::EncodeHexBytes(Sig.data(), Sig.size()) +
                                    "\r\n[Update_1]\r\nVersion=9.0.0.0\r\nType=0\r\n"
                                    "Release_Date=20270102\r\nDetails=Faster||Smaller\r\n",
                                false});
        Server.Set("/dl/mervolin-9.deb", {200, Served, Chunked});
    }
    // Continue, Update, and the timer until the dialog ends.
    void RunDialog(TCheckUpdateForm& F) {
        F.ContinueBtnClick();
        ASSERT_TRUE(F.UpdtBtn->Visible());
        // With a start position of 0, rfind can match only at the beginning, so a result of 0
        // means the caption starts with this text.
        EXPECT_EQ(F.NewVerFoundLbl->Caption().rfind(
                      "A new major version of Mervolin - 9.0.0.0 - is available.", 0),
                  0u);
        EXPECT_NE(F.DetailsMemo->Text().find("Faster"), std::string::npos);
        EXPECT_FALSE(F.DownloadAnimation->Visible());
        F.UpdtBtnClick();
        // The download's picture shows, centred on the line above the buttons, 75 down.
        EXPECT_TRUE(F.DownloadAnimation->Visible());
        EXPECT_EQ(F.DownloadAnimation->Top(), 75);
        // Compares doubled centres (2 * left + width) to stay in whole numbers. A bevel at 10 of
        // width 301 gives 321 and a picture at 144 of width 32 gives 320: the difference of 1 is
        // half a pixel, the rounding allowed.
        EXPECT_LE(std::abs(2 * F.DownloadAnimation->Left() + F.DownloadAnimation->Width() -
                           2 * F.Bevel->Left() - F.Bevel->Width()),
                  1);
        // The test drives the timer by hand, at most 500 times 20 ms, so about 10 seconds of
        // waiting before the assertion below reports a dialog that never ended.
        for (int I = 0; I < 500 && F.ModalResult() == 0; ++I) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            F.TimerTick();
        }
        ASSERT_NE(F.ModalResult(), 0);
    }

    test::TLocalHttpServer Server;
    TInternalOptions Saved;
    platform::TSignPublicKey Public;
    platform::TSignSecretKey Secret;
    test::TMessageRecorder& Messages = Env.Messages;
};

// A package sent without a length (in chunks) and carrying the maker's signature is queued
// for the installer; it is checked once more right before it is handed over.
TEST_F(CheckUpdateFormTest, SignedPackageIsAcceptedAndHandedOver) {
    const std::string Package(300000, 'p');
    Serve(Package, Package, true);
    std::unique_ptr<TCheckUpdateForm> F(platform::TForm::Create<TCheckUpdateForm>(nullptr));
    RunDialog(*F);
    // The streamed text is evaluated only when the assertion fails, so Texts may be empty
    // otherwise.
    ASSERT_EQ(Messages.Errors.size(), 0u) << Messages.Texts.back();
    ASSERT_EQ(Messages.Infos.size(), 1u);
    EXPECT_EQ(Messages.Infos[0].rfind("Mervolin needs to be closed now", 0), 0u);
    ASSERT_EQ(QueuedProgramParams().size(), 1u);
    const std::string File = QueuedProgramParams()[0];
    EXPECT_EQ(fs::path(File).filename(), "mervolin-9.deb");
    EXPECT_EQ(fs::file_size(File), Package.size());
    F.reset(); // the dialog goes; the handed-over package stays

    platform::TRecordingLauncher Launcher;
    // Launch requests go to the recorder while this object is in scope, so the test can read the
    // command line back.
    platform::TScopedProcessLauncher Scoped{&Launcher};
    ASSERT_TRUE(RunQueuedProgram());
    ASSERT_EQ(Launcher.Requests.size(), 1u);
    EXPECT_EQ(Launcher.Requests[0].Argv, (std::vector<std::string>{"xdg-open", File}));
    // Changed after the check: wiped, never opened.
    std::ofstream(File, std::ios::binary | std::ios::app) << "x";
    // The first run leaves the program queued, so this call checks the same file again. One
    // appended byte is enough for the signature to fail.
    EXPECT_FALSE(RunQueuedProgram());
    EXPECT_FALSE(fs::exists(File));
    EXPECT_EQ(Launcher.Requests.size(), 1u);
    // Removes a directory only if it is empty and throws otherwise, so the package must have been
    // the only thing in its folder.
    fs::remove(fs::path(File).parent_path());
}

TEST_F(CheckUpdateFormTest, AlteredPackageIsRefusedAndWiped) {
    // Only the case of the last letter differs. The length is the same, so the refusal has to come
    // from the content.
    Serve("the maker's package", "the maker's packagE", false);
    std::unique_ptr<TCheckUpdateForm> F(platform::TForm::Create<TCheckUpdateForm>(nullptr));
    RunDialog(*F);
    ASSERT_EQ(Messages.Errors.size(), 1u);
    EXPECT_NE(Messages.Errors[0].find("did not pass its verification"), std::string::npos);
    EXPECT_TRUE(QueuedProgramParams().empty());
    // Checked while the dialog still exists: the refusal itself drops the package, not the form's
    // destructor.
    EXPECT_TRUE(F->Package().FileName().empty());
    // Nothing of the download is left in the temporary folder.
    for (const auto& E : fs::directory_iterator(fs::temp_directory_path()))
        for (const auto& Inner : fs::recursive_directory_iterator(
                 E.path(), fs::directory_options::skip_permission_denied))
            EXPECT_NE(Inner.path().filename(), "mervolin-9.deb") << Inner.path();
}

TEST_F(CheckUpdateFormTest, NothingNewerAndNoConnection) {
    // Lines end in a bare \n here and in \r\n in Serve, so the answer has to be read with either
    // ending.
    Server.Set(AnswerPath, {200, "[General]\nUpdate_Count=0\n", false});
    {
        std::unique_ptr<TCheckUpdateForm> F(platform::TForm::Create<TCheckUpdateForm>(nullptr));
        F->ContinueBtnClick();
        EXPECT_EQ(F->ModalResult(), platform::mrCancel);
        ASSERT_EQ(Messages.Infos.size(), 1u);
        EXPECT_EQ(Messages.Infos[0].rfind("Sorry. No newer version", 0), 0u);
    }
    // The service is not there: the download says so (Cancel), the dialog closes.
    Options.Internal.WebHost = "http://127.0.0.1:1/";
    Messages.Answer = mbCancel;
    std::unique_ptr<TCheckUpdateForm> F(platform::TForm::Create<TCheckUpdateForm>(nullptr));
    // The connection already fails on Continue, so no timer ticks are needed before the result is
    // set.
    F->ContinueBtnClick();
    EXPECT_EQ(F->ModalResult(), platform::mrCancel);
    // A failed connection is reported as a question, not an error. The assertion also guards the
    // back() call below against an empty list.
    ASSERT_FALSE(Messages.Questions.empty());
    EXPECT_EQ(Messages.Questions.back().rfind("Cannot connect to the remote host", 0), 0u);
}

} // namespace
} // namespace mv
