/*
 * Checks the update reminder, the reading of the update answer and the handling of a downloaded
 * package. The reminder tests set the global Options.Internal and ask IsUpdateCheckDue, which can
 * also write the last check day back. Answers go through ParseUpdateAnswer and then
 * EvaluateUpdateAnswer, which compares their sections with the running version. A TUpdatePackage
 * is prepared first, then its file is written and signed, and Verify decides whether its folder
 * stays.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/RtfReader.h"
#include "foundation/Options.h"
#include "platform/signature/Signature.h"
#include "shell/UpdateCheck.h"

namespace mv {
namespace {

// Every date gets the same time of day, so two results differ by whole days. EXPECT_TRUE is used
// because the ASSERT macros need a function that returns void.
int32_t Day(int Y, int M, int D) {
    TDateTime V = 0;
    EXPECT_TRUE(TryEncodeDateTime(Y, M, D, 13, 30, 0, 0, V));
    return UpdateDayNumber(V);
}

// The tests change the global Options.Internal, so it is copied before each one and put back in
// TearDown, which runs even after a failed assertion.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override { Saved = Options.Internal; }
    void TearDown() override { Options.Internal = Saved; }
    TInternalOptions Saved;
};

// The reminder comes after 30 real days, also when the month or the year turns between.
TEST_F(UpdateCheckTest, ThirtyDayRuleAcrossNewYear) {
    // A number built as year * 365 + month * 31 + day would fall by 6 from 31 December to 1
    // January, so the cases crossing New Year need real day numbers.
    struct TCase {
        int32_t Last, Today;
        bool Due;
    } Cases[] = {
        {Day(2026, 12, 2), Day(2027, 1, 1), true},   // 30 days
        {Day(2026, 12, 3), Day(2027, 1, 1), false},  // 29 days
        {Day(2026, 12, 20), Day(2027, 1, 25), true}, // 36 days over New Year
        {Day(2026, 12, 31), Day(2027, 1, 1), false}, // the next day, not a step back
        {Day(2027, 1, 30), Day(2027, 3, 1), true},   // over a short February
        {Day(2028, 1, 31), Day(2028, 3, 1), true},   // 30 days in a leap year
        {Day(2027, 1, 31), Day(2027, 3, 1), false},  // 29 days
    };
    for (const TCase& C : Cases) {
        Options.Internal.ChkForUpdts = true;
        Options.Internal.LastChkForUpd = C.Last;
        EXPECT_EQ(IsUpdateCheckDue(C.Today), C.Due) << C.Today - C.Last;
        Options.Internal.ChkForUpdts = false;
        EXPECT_FALSE(IsUpdateCheckDue(C.Today));
    }
    // A last check after today (an older day number, a clock set back) counts as today.
    Options.Internal.ChkForUpdts = true;
    // This sum is 739878, far ahead of the real number for that day. The call answers no and
    // stores today instead, so the 30 days run from 16 December and end on 15 January.
    Options.Internal.LastChkForUpd = 2026 * 365 + 12 * 31 + 16;
    EXPECT_FALSE(IsUpdateCheckDue(Day(2026, 12, 16)));
    EXPECT_EQ(Options.Internal.LastChkForUpd, Day(2026, 12, 16));
    EXPECT_TRUE(IsUpdateCheckDue(Day(2027, 1, 15)));
    Options.Internal.LastChkForUpd = 0; // none recorded
    EXPECT_FALSE(IsUpdateCheckDue(Day(2027, 1, 15)));
    EXPECT_EQ(Options.Internal.LastChkForUpd, Day(2027, 1, 15));
}

TEST_F(UpdateCheckTest, AnswerSectionsNewestFirst) {
    const int32_t Running = VersionStringToNumber("1.6.5.2");
    struct TCase {
        const char* Name;
        int Count;
        std::string Sections;
        int32_t Best;
        std::string Newest, MoreDetails;
        std::vector<std::string> NotesInOrder;
    } Cases[] = {
        {"older then newer",
         2,
         "[Update_1]\nVersion=1.6.0.0\nType=1\nDetails=old\n"
         "[Update_2]\nVersion=1.7.0.0\nType=2\nRelease_Date=20270115\nDetails=A||B\n",
         2,
         "1.7.0.0",
         "https://x/latest",
         {"Version 1.7.0.0 (released on ", "A\r\nB"}},
        {"both newer",
         2,
         "[Update_1]\nVersion=1.6.6.0\nType=3\nDetails=first\n"
         "[Update_2]\nVersion=1.7.0.0\nType=1\nDetails=second\n",
         1,
         "1.7.0.0",
         "https://x/all",
         {"second", "first"}},
        {"type outside 0-3 is limited",
         1,
         "[Update_1]\nVersion=2.0.0.0\nType=-5\n",
         0,
         "2.0.0.0",
         "https://x/latest",
         {}},
        {"none newer",
         1,
         "[Update_1]\nVersion=1.6.5.2\n",
         NoNewerUpdate,
         "",
         "https://x/latest",
         {}},
    };
    for (const TCase& C : Cases) {
        TUpdateAnswer A;
        ASSERT_TRUE(ParseUpdateAnswer("[General]\r\nUpdate_Count=" + std::to_string(C.Count) +
                                          "\r\nDetails_URL=https://x/all\r\n"
                                          "LatestDetails_URL=https://x/latest\r\n" +
                                          C.Sections,
                                      A));
        const TUpdateFindings F = EvaluateUpdateAnswer(A, Running, "1.6.5.2");
        EXPECT_EQ(F.Best, C.Best) << C.Name;
        EXPECT_EQ(F.Newest, C.Newest) << C.Name;
        EXPECT_EQ(F.MoreDetailsUrl, C.MoreDetails) << C.Name;
        size_t At = 0;
        // Each search starts where the last match ended, so a part that stands too early in the
        // notes is not found. After a miss At stays, and the later parts are still checked.
        for (const std::string& Part : C.NotesInOrder) {
            const size_t Found = F.Notes.find(Part, At);
            EXPECT_NE(Found, std::string::npos) << C.Name << ": " << Part;
            At = Found == std::string::npos ? At : Found + Part.size();
        }
        if (C.Best == NoNewerUpdate) EXPECT_TRUE(F.Notes.empty()) << C.Name;
    }
    TUpdateAnswer A;
    ASSERT_TRUE(ParseUpdateAnswer("[General]\nBeta_Version=1.7.0.1\nUpdate_Count=99999999\n", A));
    EXPECT_EQ(A.Sections.size(), 1000u); // a bounded count, each the running version
    EXPECT_TRUE(EvaluateUpdateAnswer(A, Running, "1.6.5.2").BetaNewer);
    A.BetaVersion = "1.6.5.2";
    EXPECT_FALSE(EvaluateUpdateAnswer(A, Running, "1.6.5.2").BetaNewer);
    EXPECT_FALSE(ParseUpdateAnswer(std::string((1 << 20) + 1, 'x'), A));
    // Read as year, month and day this is month 13, day 45, which is no date.
    EXPECT_EQ(FormatReleaseDate(20271345), "(unknown date)");
}

TEST(UpdatePackage, NamesStayInsideTheFolder) {
    // The query is cut off before the last path part is taken, or "get?file=../../x" would give
    // "x". Spaces and shell characters are dropped, a leading dot gets a stem in front, and a path
    // that leaves no usable name gets a fixed one.
    struct TCase {
        const char* Path;
        const char* Name;
    } Cases[] = {{"download/mervolin_1.7.deb", "mervolin_1.7.deb"},
                 {"a/../../etc/passwd", "passwd"},
                 {"x/..", "mervolin-update"},
                 {"x/.hidden", "mervolin.hidden"},
                 {"get?file=../../x", "get"},
                 {"", "mervolin-update"},
                 {"dl/na me;$(rm).bin", "namerm.bin"}};
    for (const TCase& C : Cases)
        EXPECT_EQ(UpdatePackageName(C.Path), C.Name) << C.Path;
}

TEST(UpdatePackage, SignedFileAcceptedAlteredOneWiped) {
    platform::TSignPublicKey Public;
    platform::TSignSecretKey Secret;
    platform::MakeSigningKeys(Public, Secret);
    const std::string Key = platform::EncodeHexBytes(Public.data(), Public.size());
    for (bool Alter : {false, true}) {
        TUpdatePackage P;
        ASSERT_TRUE(P.Prepare("dl/setup.deb"));
        const std::filesystem::path Folder = std::filesystem::path(P.FileName()).parent_path();
        struct stat St {};
        ASSERT_EQ(::stat(Folder.c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 0777, 0700u);
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before SignFile reads it.
        std::ofstream(P.FileName(), std::ios::binary) << "package bytes";
        platform::TFileSignature Sig;
        ASSERT_TRUE(platform::SignFile(P.FileName(), Secret, Sig));
        if (Alter) std::ofstream(P.FileName(), std::ios::binary | std::ios::app) << "!";
        const std::string SigHex = platform::EncodeHexBytes(Sig.data(), Sig.size());
        EXPECT_EQ(P.Verify(SigHex, Key), !Alter);
        EXPECT_EQ(std::filesystem::exists(Folder), !Alter);
        if (Alter) continue;
        // A signature or key that does not read refuses the file as well.
        EXPECT_FALSE(P.Verify(SigHex.substr(1), Key));
        EXPECT_FALSE(std::filesystem::exists(Folder));
    }
}

} // namespace
} // namespace mv
