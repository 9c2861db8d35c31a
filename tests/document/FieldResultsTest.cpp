#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/FieldResults.h"
#include "document/Hooks.h"
#include "document/PerformOp.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Styles.h"
#include "platform/base/Encoding.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

constexpr uint32_t kEnglishUS = 0x0409;
constexpr uint32_t kFrench = 0x040C;
constexpr uint32_t kGerman = 0x0407;
constexpr uint32_t kGreek = 0x0408;
constexpr uint32_t kRussian = 0x0419;
constexpr uint32_t kTurkish = 0x041F;

// The user's own date forms and separators come from the environment: the tests fix them
// to those of the United States.
class UserLocaleGuard {
public:
    UserLocaleGuard() {
        if (const char* Old = std::getenv("LC_ALL")) Saved = Old, HadValue = true;
        setenv("LC_ALL", "en_US.UTF-8", 1);
    }
    ~UserLocaleGuard() {
        if (HadValue)
            setenv("LC_ALL", Saved.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::string Saved;
    bool HadValue = false;
};

TDateTime At(int Y, int M, int D, int H = 0, int Mi = 0, int S = 0) {
    TDateTime T = 0;
    EXPECT_TRUE(TryEncodeDateTime(Y, M, D, H, Mi, S, 0, T));
    return T;
}

// ---- Number formats --------------------------------------------------------------------------

TEST(FieldNumberFormats, StylesAndNoteFormats) {
    struct Styled {
        int32_t N, Style;
        const char* Expected;
    };
    for (const Styled& C : {Styled{9, 0, "9"}, Styled{-3, 0, "-3"}, Styled{27, 1, "aa"},
                            Styled{28, 2, "BB"}, Styled{0, 1, ""}, Styled{4, 3, "iv"},
                            Styled{1999, 4, "MCMXCIX"}, Styled{6, 7, "VI"}, Styled{0, 4, ""}})
        EXPECT_EQ(FormatNumberStyled(C.N, C.Style), C.Expected) << C.N << " " << C.Style;

    struct Nfc {
        int32_t N, Format;
        const char16_t* Expected;
    };
    for (const Nfc& C : {Nfc{12, 0, u"12"}, Nfc{3, 1, u"III"}, Nfc{3, 2, u"iii"},
                         Nfc{28, 3, u"BB"}, Nfc{28, 4, u"bb"}, Nfc{1, 9, u"*"},
                         Nfc{2, 9, u"\u2020"}, Nfc{3, 9, u"\u2021"}, Nfc{4, 9, u"\u00A7"},
                         Nfc{5, 9, u"**"}, Nfc{6, 23, u"\u2020\u2020"}, Nfc{0, 9, u""},
                         Nfc{-2, 9, u""}})
        EXPECT_EQ(FormatNumberByNfc(C.N, C.Format), C.Expected) << C.N << " " << C.Format;
}

TEST(FieldNumberFormats, FieldCodeChoosesTheStyleAndCase) {
    struct Case {
        const char* Code;
        int32_t N, Default;
        const char16_t* Expected;
    };
    for (const Case& C : {Case{"PAGE", 6, 0, u"6"}, Case{"PAGE", 6, 4, u"VI"},
                          Case{"PAGE \\* roman", 6, 0, u"vi"},
                          Case{"PAGE \\* ROMAN", 6, 0, u"VI"},
                          Case{"PAGE \\* alphabetic \\* roman", 2, 0, u"b"},
                          Case{"PAGE \\* roman \\* Upper", 6, 0, u"VI"},
                          Case{"PAGE \\* ALPHABETIC \\* Lower", 3, 0, u"c"}}) {
        TField F;
        F.Code = C.Code;
        EXPECT_EQ(FormatFieldNumber(F, C.N, C.Default), C.Expected) << C.Code;
    }
}

// ---- Case switches ---------------------------------------------------------------------------

TEST(FieldCaseSwitches, WorkForEveryScriptUnderTheLanguagesRules) {
    struct Case {
        const char* Code;
        const char16_t* Text;
        uint32_t Lang;
        const char16_t* Expected;
    };
    for (const Case& C : {
             Case{"PAGE \\* Upper", u"istanbul", kTurkish, u"\u0130STANBUL"},
             Case{"PAGE \\* Upper", u"stra\u00DFe", kGerman, u"STRASSE"},
             Case{"PAGE \\* Lower", u"\u00C9COLE", kFrench, u"\u00E9cole"},
             Case{"PAGE \\* Caps", u"\u043C\u043E\u0441\u043A\u0432\u0430 \u0438 \u043F\u0438\u0442\u0435\u0440",
                  kRussian, u"\u041C\u043E\u0441\u043A\u0432\u0430 \u0418 \u041F\u0438\u0442\u0435\u0440"},
             Case{"PAGE \\* FirstCap", u"\u0391\u0398\u0397\u039D\u0391 \u0395\u039B\u039B\u0391\u0394\u0391",
                  kGreek, u"\u0391\u03B8\u03B7\u03BD\u03B1 \u03B5\u03BB\u03BB\u03B1\u03B4\u03B1"},
             Case{"PAGE \\* Caps", u"o'neil 2nd-STREET", kEnglishUS, u"O'Neil 2nd-Street"},
             Case{"PAGE \\* Caps", u"\U00010428\U00010429 x", kEnglishUS, u"\U00010400\U00010429 X"},
             Case{"PAGE \\* FirstCap", u"", kEnglishUS, u""},
             Case{"PAGE \\* Caps", u"", kEnglishUS, u""},
             // Precedence: Upper before Lower before FirstCap before Caps.
             Case{"DATE \\* Caps \\* Upper", u"ab cd", kEnglishUS, u"AB CD"},
             Case{"DATE \\* Caps \\* FirstCap", u"ab cd", kEnglishUS, u"Ab cd"},
             // Names that merely contain a switch word are no switches.
             Case{"PAGEREF Upper \\h", u"abc", kEnglishUS, u"abc"},
             Case{"PAGEREF MyCapsMark \\p", u"abc", kEnglishUS, u"abc"},
             Case{"STYLEREF \"Lower heading\"", u"Abc", kEnglishUS, u"Abc"},
         }) {
        TField F;
        F.Code = C.Code;
        EXPECT_EQ(ApplyCaseSwitch(F, C.Text, C.Lang), C.Expected) << C.Code;
    }
}

// ---- Date pictures ---------------------------------------------------------------------------

TEST(FieldDatePictures, PicturesInTheLanguageKeepEveryCharacter) {
    UserLocaleGuard User;
    const TDateTime First = At(2024, 3, 1, 14, 7, 9);
    const TDateTime Second = At(2024, 3, 2, 9, 5, 0);
    struct Case {
        const char16_t* Picture;
        uint32_t Lang;
        TDateTime Value;
        const char16_t* Expected;
    };
    for (const Case& C : {
             Case{u"'le' d MMMM yyyy", kFrench, First, u"le 1er mars 2024"},
             Case{u"'le' d MMMM yyyy", kFrench, Second, u"le 2 mars 2024"},
             Case{u"dd/MM/yyyy", kFrench, First, u"01/03/2024"},
             Case{u"dddd d", kFrench, First, u"vendredi 1er"},
             Case{u"d MMMM yyyy", kRussian, First, u"1 \u043C\u0430\u0440\u0442\u0430 2024"},
             Case{u"dddd", kGreek, First, u"\u03A0\u03B1\u03C1\u03B1\u03C3\u03BA\u03B5\u03C5\u03AE"},
             Case{u"", kEnglishUS, First, u"3/1/24"},
             Case{u"ddddd", kGerman, First, u"3/1/24"}, // the user's short date
             Case{u"dddddd", kEnglishUS, First, u"Friday, March 1, 2024"},
             Case{u"ttttt", kEnglishUS, First, u"2:07:09 PM"},
             Case{u"h:mm tt", kEnglishUS, Second, u"9:05 AM"},
             Case{u"HH 'Uhr'", kGerman, First, u"14 Uhr"},
             Case{u"hh 'h' mm", kFrench, First, u"02 h 07"},
             Case{u"d MMMM yyyy, HH:mm", kFrench, First, u"1er mars 2024, 14:07"},
         })
        EXPECT_EQ(FormatDateTimeLocale(C.Picture, C.Lang, C.Value), C.Expected)
            << platform::WideToUtf8(C.Picture);
}

TEST(FieldDatePictures, FieldCodePictureListDefaultsAndEmptyDates) {
    UserLocaleGuard User;
    const TDateTime T = At(2024, 3, 5, 14, 7, 9);
    struct Case {
        uint8_t Type;
        const char* Code;
        uint32_t Lang;
        TDateTime Value;
        const char16_t* Expected;
    };
    for (const Case& C : {
             Case{31, "DATE \\@ \"dd.MM.yyyy\"", kGerman, T, u"05.03.2024"},
             // The last picture counts.
             Case{31, "DATE \\@ \"yyyy\" \\@ \"MMMM\"", kEnglishUS, T, u"March"},
             Case{31, "DATE \\@ \"MMMM\" \\* Upper", kEnglishUS, T, u"MARCH"},
             // Without a picture: the language's first date (or time) picture; a foreign
             // language starts at its third picture.
             Case{31, "DATE", kEnglishUS, T, u"3/5/24"},
             Case{32, "TIME", kEnglishUS, T, u"14:07"},
             Case{31, "DATE", kGerman, T, u"05 M\u00E4rz 2024"},
             Case{23, "PRINTDATE \\@ \"yyyy\"", kEnglishUS, 0, u""},
         }) {
        TField F;
        F.FieldType = C.Type;
        F.Code = C.Code;
        EXPECT_EQ(FormatFieldDateTime(F, C.Lang, C.Value), C.Expected) << C.Code;
    }
}

}  // namespace
}  // namespace mv
