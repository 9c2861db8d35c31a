/*
 * Checks the date and time pictures offered for each language, the user's overrides of them, and
 * the formatter that prints them. A language selects one of three picture sets, in which the dates
 * come first and the times follow, so one index tells both the picture and its kind. The
 * per-language object corrects stored indexes against its set and fits the overrides to the set's
 * length. The last tests cover the lookup of program and document folders, which read global
 * settings that each test saves and restores.
 */
#include "foundation/DateTimeFormats.h"

#include <cmath>
#include <filesystem>

#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/base/Encoding.h"
#include "platform/base/Folders.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

constexpr uint32_t kFrench = 0x040C, kFrenchCanada = 0x0C0C, kEnglishUS = 0x0409,
                   kEnglishUK = 0x0809, kGerman = 0x0407;

// A language other than the user's own, of the given set.
uint32_t Foreign(uint32_t a, uint32_t b) {
    // The caller must pass two languages with the same picture set, since either can be returned.
    // This keeps the tests independent of the machine's own language, which is treated
    // differently.
    return (platform::UserDefaultLcid() & 0xFFFF) == a ? b : a;
}

TEST(DateTimeFormatsTest, SetsByLanguage) {
    EXPECT_EQ(GetDateFormatLangIndex(kFrench), 2);
    EXPECT_EQ(GetDateFormatLangIndex(kFrenchCanada), 2);
    EXPECT_EQ(GetDateFormatLangIndex(kEnglishUS), 1);
    EXPECT_EQ(GetDateFormatLangIndex(kEnglishUK), 0);
    EXPECT_EQ(GetDateFormatLangIndex(kGerman), 0);
    // The columns are all pictures, date pictures and the default time. The last two are equal
    // because the first time picture directly follows the dates: set 2 has dates 0 to 27 and times
    // 28 to 30.
    const int32_t counts[3][3] = {{22, 18, 18}, {22, 18, 18}, {31, 28, 28}};
    for (int s = 0; s < 3; ++s) {
        const auto& set = DateTimePictureSet(s);
        EXPECT_EQ(set.Count, counts[s][0]);
        EXPECT_EQ(set.DateCount, counts[s][1]);
        EXPECT_EQ(set.DefaultTime, counts[s][2]);
        EXPECT_STREQ(set.Pictures[0], "ddddd");
    }
    EXPECT_STREQ(DateTimePictureSet(2).Pictures[30], "hh 'h' mm");
}

TEST(DateTimeFormatsTest, ConstructorNormalisesIndexes) {
    uint32_t french = Foreign(kFrench, kFrenchCanada);
    // An index of the wrong kind, out of range or negative is replaced, not rejected. A time falls
    // back to the first time picture, 28 here, and a date to 2.
    struct Case {
        int32_t date, time, last;
        int32_t wantDate, wantTime, wantLast;
    } cases[] = {
        {3, 5, 4, 3, 28, 4},    // 5 is a date picture of the French set
        {30, 29, 40, 2, 29, 2}, // 30 is a time picture: default date 0, raised to 2
        {0, 28, 1, 2, 28, 2},   // the locale's own dates only for the user's language
        {-1, -1, -1, 2, 28, 2},
    };
    for (const auto& c : cases) {
        TLangDateTimeFormatInfo info(french, c.date, c.time, c.last, "");
        EXPECT_EQ(info.DefDateFmt, c.wantDate);
        EXPECT_EQ(info.DefTimeFmt, c.wantTime);
        EXPECT_EQ(info.LastDateFmt, c.wantLast);
    }
    // For the user's own language, indexes 0 and 1 are valid and stay as given.
    TLangDateTimeFormatInfo own(platform::UserDefaultLcid(), 0, -1, 1, "");
    EXPECT_EQ(own.DefDateFmt, 0);
    EXPECT_EQ(own.LastDateFmt, 1);
}

TEST(DateTimeFormatsTest, OverridesArePaddedOrCut) {
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "p" + std::to_string(i) + "\r\n";
    TLangDateTimeFormatInfo en(kEnglishUS, 0, 18, 0, forty);
    // Forty lines are cut to the 22 pictures of this set. The last one kept reads p21 without a
    // carriage return, so both characters of the line end are removed.
    ASSERT_EQ(en.Overrides.size(), 22u);
    EXPECT_EQ(en.Overrides[21], "p21");
    TLangDateTimeFormatInfo empty(kEnglishUS, 0, 18, 0, "");
    EXPECT_EQ(empty.Overrides, std::vector<std::string>(22));
    // An empty line means no override, so picture 0 stays built in and only picture 1 is replaced.
    TLangDateTimeFormatInfo some(kEnglishUS, 0, 18, 0, "\nMy date");
    EXPECT_EQ(some.Picture(0), "ddddd");
    EXPECT_EQ(some.Picture(1), "My date");
}

TEST(DateTimeFormatsTest, FormatLists) {
    TLangDateTimeFormatInfo en(kEnglishUS, 0, 18, 0, "");
    auto times = en.GetFormatList(dtkTime, false);
    // Each item keeps its index in the whole set, so the times start at 18 and not at 0.
    EXPECT_EQ(times, (std::vector<TDateTimeFormatItem>{
                         {"HH:mm", 18}, {"HH:mm:ss", 19}, {"h:mm tt", 20}, {"h:mm:ss tt", 21}}));
    uint32_t german = Foreign(kGerman, kEnglishUK);
    auto dates = TLangDateTimeFormatInfo(german, 2, 18, 2, "").GetFormatList(dtkDate, false);
    // The set has 18 dates, and 18 - 2 = 16 remain.
    ASSERT_EQ(dates.size(), 16u); // 0 and 1 left out for a foreign language
    EXPECT_EQ(dates.front().Index, 2);

    // With Unique, a picture that prints the same as an earlier one today is dropped.
    TLangDateTimeFormatInfo dup(german, 2, 18, 2, "\n\n\nyyyy-MM-dd\nyyyy-MM-dd");
    auto unique = dup.GetFormatList(dtkDate, true);
    int iso = 0;
    for (auto& it : unique)
        iso += it.Picture == "yyyy-MM-dd";
    EXPECT_EQ(iso, 1);
    EXPECT_EQ(unique.size(), 15u);
}

TEST(DateTimeFormatsTest, BuiltInFormatter) {
    TDateTime t;
    // ASSERT stops here if the date cannot be encoded, as all the expected texts below depend on
    // it.
    ASSERT_TRUE(TryEncodeDateTime(2024, 3, 5, 14, 7, 9, 0, t));
    EXPECT_EQ(FormatDateTimePicture("dd/MM/yyyy HH:mm:ss", t, kEnglishUS), "05/03/2024 14:07:09");
    // Text in single quotes is copied as it is, so its letters are not read as picture codes.
    // Lower-case h counts to 12, which turns 14 into 2, while HH above keeps 14.
    EXPECT_EQ(FormatDateTimePicture("'le' d.M.yy h:mm tt", t, kEnglishUS), "le 5.3.24 2:07 PM");
    EXPECT_EQ(FormatDateTimePicture("dddd, MMMM dd", t, kEnglishUS), "Tuesday, March 05");
    EXPECT_EQ(FormatDateTimePicture("hh 'h' mm", t, kFrench), "02 h 07");
    // A value with no date (NaN, huge) shows nothing instead of undefined day counts.
    for (double bad : {std::nan(""), 1e300, -1e300})
        EXPECT_EQ(FormatDateTimePicture("dddd dd/MM/yyyy ddddd", bad, kEnglishUS), "") << bad;
}

TEST(DateTimeFormatsTest, LangInfoAndAssign) {
    TDateTimeFormatInfo info;
    // An entry is created when its language is first asked for. German comes first and is
    // therefore Items[0] below.
    info.GetLangInfo(kGerman).Modified = true;
    TLangDateTimeFormatInfo& en = info.GetLangInfo(kEnglishUS);
    // Asking again must return the same object, or changes made through the first reference would
    // be lost.
    EXPECT_EQ(&info.GetLangInfo(kEnglishUS), &en);
    EXPECT_FALSE(en.Modified);
    en.Overrides[3] = "x";
    info.UpdDtTm = true;
    TDateTimeFormatInfo copy;
    copy.Assign(info);
    ASSERT_EQ(copy.Items.size(), 2u);
    EXPECT_TRUE(copy.Items[0]->Modified);
    EXPECT_EQ(copy.Items[1]->Overrides[3], "x");
    // Assign takes over the language entries but not this flag, which was set in the source.
    EXPECT_FALSE(copy.UpdDtTm);
}

TEST(DateTimeFormatsTest, ResolveProgramFolderPath) {
    std::string saved = ProgramFileName, drive = ProgramDrive;
    SetProgramLocation("/opt/mervolin/mervolin", "");
    // Only a bare file name is placed in the program's folder. A path that already names a folder,
    // absolute or relative, comes back unchanged.
    EXPECT_EQ(ResolveProgramFolderPath("Mervolin.ini"), "/opt/mervolin/Mervolin.ini");
    EXPECT_EQ(ResolveProgramFolderPath("/etc/x.ini"), "/etc/x.ini");
    EXPECT_EQ(ResolveProgramFolderPath("sub/x.ini"), "sub/x.ini");
    SetProgramLocation(saved, drive);
}

// File dialogs start in the default document folder: the one set, else the user's documents
// folder (never the root), or the current folder when the setting is off.
TEST(DateTimeFormatsTest, DefaultDocFolder) {
    // The whole group of options is copied, so one assignment at the end undoes all the changes
    // made here.
    const TLoadSaveOptions saved = Options.LoadSave;
    Options.LoadSave.UseDocFolder = true;
    Options.LoadSave.DocFolder = "/srv/letters/";
    EXPECT_EQ(GetDefaultDocFolder(), "/srv/letters/");
    Options.LoadSave.DocFolder.clear();
    // The expected folder ends with a slash, which the platform path does not have and the
    // function must add.
    EXPECT_EQ(GetDefaultDocFolder(), platform::UserDocumentsFolder().string() + "/");
    Options.LoadSave.UseDocFolder = false;
    EXPECT_EQ(GetDefaultDocFolder(), std::filesystem::current_path().string() + "/");
    Options.LoadSave = saved;
}

} // namespace
} // namespace mv
