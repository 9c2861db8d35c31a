// What the password dialogs decide without their windows: the checks of the entries at their
// limits, and the option bits and held passwords each dialog owns.
#include <gtest/gtest.h>

#include <string>

#include "files/EncPasswords.h"
#include "foundation/Options.h"

namespace mv {
namespace {

TEST(EncPasswords, ChecksAtTheirLimits) {
    struct TCase {
        const char* First;
        const char* Second;
        bool Accept;
    } Cases[] = {
        {"12345678", "12345678", true}, // exactly the shortest
        {"1234567", "1234567", false},
        {"PassWord", "password", false}, // letter case counts
        {"\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9", "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9", true},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(CheckSavingPassword(C.First, C.Second).Accept, C.Accept) << C.First;
    EXPECT_TRUE(CheckOpeningPassword("x").Accept);
    EXPECT_FALSE(CheckOpeningPassword("").Accept);
}

TEST(EncPasswords, BitsAndHeldPasswordsStayApart) {
    Options.LoadSave.ReuseEncPass = 0;
    SetReuseEncPass(rpSaving, true);
    SetReuseEncPass(rpOpening, true);
    SetReuseEncPass(rpSaving, false);
    EXPECT_EQ(Options.LoadSave.ReuseEncPass, 1);
    HoldEncPassword(rpOpening, std::string("open\0\xFF", 6));
    HoldEncPassword(rpSaving, "save");
    EXPECT_EQ(HeldEncPassword(rpOpening), std::string("open\0\xFF", 6));
    EXPECT_EQ(HeldEncPassword(rpSaving), "save");
    EXPECT_EQ(Options.LoadSave.EncPassForNew.size(), 4u);
    EXPECT_NE(Options.LoadSave.EncPassForNew, "save");
    Options.LoadSave.ReuseEncPass = 0;
    Options.LoadSave.EncPassForAll.clear();
    Options.LoadSave.EncPassForNew.clear();
    EXPECT_EQ(HeldEncPassword(rpSaving), "");
}

} // namespace
} // namespace mv
