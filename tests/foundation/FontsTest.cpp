// Font manager: registration of faces and character sets, substitution, the shared-font
// cache, typed font names and font boxes, over the fonts installed on this machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "foundation/Kerning.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

using namespace mv;
using namespace mv::platform;

namespace {

// Stands in for the user when a message dialog opens: ShowModal notes the form's text and returns
// what the form's own AnswerClick makes of the chosen button, so a test can check both the
// question and what follows from the answer.
class TAnswering : public TMsgDlgPresenter {
public:
    TMessageButton Answer = mbYes;
    std::vector<std::string> Shown;
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        Shown.push_back(Form.Text);
        // An information form gets OK whatever Answer holds, so setting Answer to mbNo changes the
        // reply to the other kinds alone.
        return Form.AnswerClick(Form.Kind == mtInformation ? mbOK : Answer);
    }
    // Plain boxes are swallowed without a trace, so the size of Shown counts modal forms and
    // nothing else.
    void ShowPlainMessageBox(const std::string&, const std::string&) override {}
};

// Gives each test its own TFontManager, so font numbers, the shared-font cache and learned
// substitutes start afresh. The process-wide state around it, the fonts of the default formats and
// the dialog hook, is set up and put back here.
class FontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the manager is built: with a manager in place the default formats carry that
        // manager's own font numbers, as StandardFacesAreInstalledFamilies checks, and these mean
        // nothing once it is gone.
        savedTimes = DefaultCharFormat.Font;
        savedArial = MarkLabelFormat.Font;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &presenter);
        // Fixes the Western code page and set, so that results which depend on the default
        // character set do not vary with the machine's locale.
        SetDefaultCodePages(1252, ANSI_CHARSET);
        fm = std::make_unique<TFontManager>();
    }
    void TearDown() override {
        // The manager goes while the presenter is still hooked. The hook must then be cleared,
        // because presenter is a member of the fixture and dies with it.
        fm.reset();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
        SetDefaultFormatFonts(savedTimes, savedArial);
    }
    // Copies the default format and changes the font number alone, so two formats made here differ
    // in nothing else that could affect a cache look-up. The size wanted is passed to
    // SelectSharedFont separately.
    TCharFormat Format(int32_t font) const {
        TCharFormat f = DefaultCharFormat;
        f.Font = font;
        return f;
    }
    TAnswering presenter;
    std::unique_ptr<TFontManager> fm;
    int32_t savedTimes = 0, savedArial = 0;
};

}  // namespace

TEST_F(FontsTest, StandardFacesAreInstalledFamilies) {
    for (int32_t n : {fm->ArialFont, fm->TimesFont, fm->SymbolFont}) {
        const TRegFont* f = fm->RegFont(n);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->Installed) << f->Name;
    }
    EXPECT_EQ(fm->GetRegFontName(fm->ArialFont), "Arial");
    EXPECT_EQ(fm->GetRegFontName(fm->TimesFont), "Times New Roman");
    // Text defaults to Times New Roman, the layout code's labels to Arial.
    EXPECT_EQ(DefaultCharFormat.Font, fm->TimesFont);
    EXPECT_EQ(MarkLabelFormat.Font, fm->ArialFont);
    EXPECT_EQ(fm->RegFont(fm->ArialFont)->Charset, ANSI_CHARSET);
    // "Symbol" asked for with the default set lands on its symbol-set entry.
    EXPECT_EQ(fm->RegFont(fm->SymbolFont)->Charset, SYMBOL_CHARSET);
    // Families are sorted without regard to case, and every family has a registered font.
    for (size_t i = 1; i < fm->Families.size(); ++i)
        EXPECT_LE(strcasecmp(fm->Families[i - 1]->Name.c_str(), fm->Families[i]->Name.c_str()), 0);
    for (const auto& fam : fm->Families) EXPECT_TRUE(fam->Used) << fam->Name;
    // The two look-ups must agree on one index although the first name is written in another case.
    EXPECT_EQ(fm->IndexOfFamily("aRIAL"), fm->FindFamily("Arial", false));
    // Checks two things at once: the look-up ignores case, and the registered name is spelled
    // exactly "Times New Roman". With any other spelling the expected value becomes -2, while a
    // failed look-up gives -1, so the comparison fails.
    EXPECT_EQ(fm->IndexOfFont("times new roman"), fm->RegFont(fm->TimesFont)->Name == "Times New Roman"
                                                      ? fm->IndexOfFont("Times New Roman")
                                                      : -2);
}

TEST_F(FontsTest, RegisteringFacesAndCharacterSets) {
    // The last argument allows prefix matching; false asks for the name as given. This number is
    // the reference for the checks that follow.
    const int32_t arial = fm->RegisterFont("Arial", ANSI_CHARSET, false);
    EXPECT_EQ(fm->RegisterFont("arial", ANSI_CHARSET, false), arial);
    // Another character set of the same face: another number, the same face id.
    const int32_t cyr = fm->RegisterFont("Arial", RUSSIAN_CHARSET, false);
    EXPECT_NE(cyr, arial);
    EXPECT_EQ(fm->RegFont(cyr)->FontId, fm->RegFont(arial)->FontId);
    // AnyCharset accepts whichever entry a look-up by name alone finds, here one of the two Arial
    // entries, so no third is needed.
    EXPECT_EQ(fm->RegisterFont("Arial", AnyCharset, false), fm->IndexOfFont("Arial"));
    // Prefix matching drops one last word, and only one.
    EXPECT_EQ(fm->RegisterFont("Arial Black", ANSI_CHARSET, true), arial);
    // Without "Bold" the name is that of an installed face, so the request ends at the number of
    // Times New Roman itself.
    EXPECT_EQ(fm->RegisterFont("Times New Roman Bold", ANSI_CHARSET, true),
              fm->RegisterFont("Times New Roman", ANSI_CHARSET, false));
    // Dropping one word leaves "Arial Extra", which is not installed. The search stops there and
    // the full name is registered as a face that is not installed, instead of going on to "Arial".
    const int32_t two = fm->RegisterFont("Arial Extra Black", ANSI_CHARSET, true);
    EXPECT_FALSE(fm->RegFont(two)->Installed);
    EXPECT_EQ(fm->GetRegFontName(two), "Arial Extra Black");
    // Symbol faces keep the symbol set; text faces never get it.
    EXPECT_EQ(fm->RegFont(fm->RegisterFont("Symbol", ANSI_CHARSET, false))->Charset, SYMBOL_CHARSET);
    EXPECT_EQ(fm->RegisterFont("Arial", SYMBOL_CHARSET, false), arial);

    // Faces that are not installed: one number per name and set, ids shared by the sets.
    const size_t before = fm->RegFonts.size();
    const int32_t absent = fm->RegisterFont("Absent Face", EASTEUROPE_CHARSET, false);
    EXPECT_EQ(fm->RegFonts.size(), before + 1);
    // Prefix matching is on here, yet the full name, in any case, is matched before a word is
    // dropped, so the existing entry comes back.
    EXPECT_EQ(fm->RegisterFont("ABSENT FACE", EASTEUROPE_CHARSET, true), absent);
    const int32_t absentGreek = fm->RegisterFont("Absent Face", GREEK_CHARSET, false);
    EXPECT_EQ(fm->RegFont(absentGreek)->FontId, fm->RegFont(absent)->FontId);
    // Two entries now bear this name, with the East European and the Greek set; without a set to
    // choose by, the one registered first wins.
    EXPECT_EQ(fm->RegisterFont("Absent Face", AnyCharset, false), absent);
    EXPECT_EQ(fm->RegFont(fm->RegisterFont("Other Absent", AnyCharset, false))->Charset,
              fm->DefaultCharset());
    // What matters is that the request is repeatable: the second call must find what the first one
    // left and not add another entry.
    EXPECT_EQ(fm->RegisterFont("Absent Face", SYMBOL_CHARSET, false),
              fm->RegisterFont("Absent Face", SYMBOL_CHARSET, false));

    // Character-set variants by face id.
    const int32_t id = fm->RegFont(arial)->FontId;
    EXPECT_EQ(fm->GetCharsetVariant(id, RUSSIAN_CHARSET), cyr);
    // No Greek entry of Arial exists yet, so this call has to register one; the repeated call
    // below must return that same number.
    const int32_t greek = fm->GetCharsetVariant(id, GREEK_CHARSET);
    EXPECT_EQ(fm->RegFont(greek)->Charset, GREEK_CHARSET);
    EXPECT_EQ(fm->GetCharsetVariant(id, GREEK_CHARSET), greek);
    // A text face has no symbol variant, so the request falls back to the set of the face's
    // family. The symbol face below behaves the same way in reverse and keeps its symbol entry
    // when asked for ANSI.
    EXPECT_EQ(fm->RegFont(fm->GetCharsetVariant(id, SYMBOL_CHARSET))->Charset,
              fm->Families[size_t(fm->RegFont(arial)->Family)]->Charset);
    const int32_t symId = fm->RegFont(fm->SymbolFont)->FontId;
    EXPECT_EQ(fm->GetCharsetVariant(symId, ANSI_CHARSET), fm->SymbolFont);
    // An id that belongs to no registered face gives -1 and not a new entry, since there is no
    // name to register.
    EXPECT_EQ(fm->GetCharsetVariant(987654, ANSI_CHARSET), -1);
    // A variant made by face id is found again by name.
    EXPECT_EQ(fm->RegisterFont("Arial", GREEK_CHARSET, false), greek);

    // A list of registered fonts put in place from outside is what the next look-up reads.
    const int32_t absentNumber = fm->IndexOfFont("Absent Face");
    ASSERT_GE(absentNumber, 0);
    // The entry is copied before the list is cleared, because RegFonts owns its entries and
    // clearing destroys them.
    auto replaced = std::make_unique<TRegFont>(*fm->RegFont(absentNumber));
    fm->RegFonts.clear();
    // Looking up while the list is empty matters: an index of names kept from before would still
    // find the old number here.
    EXPECT_EQ(fm->IndexOfFont("Absent Face"), -1);
    fm->RegFonts.push_back(std::move(replaced));
    // A font number is a position in RegFonts, so the entry that is now alone in the list answers
    // to 0, and the Greek variant registered after it takes 1.
    EXPECT_EQ(fm->IndexOfFont("absent face"), 0);
    EXPECT_EQ(fm->RegisterFont("Absent Face", EASTEUROPE_CHARSET, false), 0);
    EXPECT_EQ(fm->RegisterFont("Absent Face", GREEK_CHARSET, false), 1);
}

// A table of many unknown faces whose names differ only at their ends (the name index grows
// several times): each is found again in another case, under its own number, and only a name
// registered is found.
TEST_F(FontsTest, ManyUnknownFacesAreFoundByTheirOwnNames) {
    // Numbers[i] is the number given to "Unknown Face i", kept so that the second pass can tell a
    // right hit from a hit on a neighbour.
    std::vector<int32_t> Numbers;
    for (int i = 0; i < 600; ++i)
        Numbers.push_back(fm->RegisterFont("Unknown Face " + std::to_string(i), ANSI_CHARSET, false));
    for (int i = 0; i < 600; ++i) {
        const std::string Upper = "UNKNOWN FACE " + std::to_string(i);
        EXPECT_EQ(fm->IndexOfFont(Upper), Numbers[size_t(i)]) << Upper;
        EXPECT_EQ(fm->RegisterFont(Upper, ANSI_CHARSET, false), Numbers[size_t(i)]) << Upper;
    }
    // Three near misses: the first number past the last one registered, the registered "Unknown
    // Face 599" with a digit added, and the beginning that all the names share. A look-up that
    // compares only part of a name would find one of them.
    EXPECT_EQ(fm->IndexOfFont("Unknown Face 600"), -1);
    EXPECT_EQ(fm->IndexOfFont("Unknown Face 5990"), -1);
    EXPECT_EQ(fm->IndexOfFont("Unknown Face"), -1);
}

TEST_F(FontsTest, CoverageOfRegisteredFontsAndFamilies) {
    // U+2654 (a chess king) is in DejaVu Sans only among the faces the setup installs.
    const int32_t absent = fm->RegisterFont("Absent Face", ANSI_CHARSET, false);
    // Coverage belongs to the face and not to the registered character set: ArialFont is an ANSI
    // entry and still covers the Cyrillic U+0416. A face that is not installed, half of a
    // surrogate pair (0xD800) and the font number -1 cover nothing.
    struct TCase {
        int32_t Font;
        char16_t Ch;
        bool Covers;
    } Cases[] = {
        {fm->ArialFont, u'A', true},
        {fm->ArialFont, u'\u0416', true},
        {fm->ArialFont, u'\u2654', false},
        {fm->TimesFont, u'\u20AC', true},
        {absent, u'A', false},
        {fm->ArialFont, char16_t(0xD800), false},
        {-1, u'A', false},
    };
    // Each question is put twice, so that an answer remembered from the first call is checked as
    // well as the one worked out.
    for (const TCase& C : Cases) {
        EXPECT_EQ(fm->FontCovers(C.Font, C.Ch), C.Covers) << C.Font << " " << int(C.Ch);
        EXPECT_EQ(fm->FontCovers(C.Font, C.Ch), C.Covers) << "cached " << int(C.Ch);
    }
    const int32_t dejavu = fm->RegisterFont("DejaVu Sans", ANSI_CHARSET, false);
    // A machine without this face cannot show the difference in coverage, so the rest is skipped
    // and not failed.
    if (!fm->RegFont(dejavu)->Installed) GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_TRUE(fm->FontCovers(dejavu, u'\u2654'));
    const std::vector<std::string> King = fm->FamiliesCovering(u'\u2654');
    EXPECT_NE(std::find(King.begin(), King.end(), "DejaVu Sans"), King.end());
    EXPECT_EQ(std::find(King.begin(), King.end(), "Arial"), King.end());
    const std::vector<std::string> Letter = fm->FamiliesCovering(u'A');
    EXPECT_NE(std::find(Letter.begin(), Letter.end(), "Arial"), Letter.end());
    EXPECT_NE(std::find(Letter.begin(), Letter.end(), "Times New Roman"), Letter.end());
    // A low surrogate by itself is no character, so the list must be empty, not hold every family.
    EXPECT_TRUE(fm->FamiliesCovering(char16_t(0xDC00)).empty());
}

TEST_F(FontsTest, SubstituteChains) {
    // Strict asks for an installed face or nothing; without it, the name asked for comes back when
    // the chain leads nowhere.
    struct Case {
        const char* Name;
        bool Strict;
        const char* Result;
    };
    const Case cases[] = {
        {"Helvetica", true, "Arial"},
        {"Tms Rmn", true, "Times New Roman"},     // Times Roman, then Times New Roman
        {"Times", true, "Times New Roman"},
        {"Courier", true, "Courier New"},
        {"MT Symbol", true, "Symbol"},
        {"Zapf Dingbats", true, ""},               // the chain loops without an installed face
        {"Zapf Dingbats", false, "Zapf Dingbats"},  // then the name itself
        {"No Such Face", true, ""},
        {"No Such Face", false, "No Such Face"},
    };
    for (const Case& c : cases) {
        // Starts with rubbish so that an expected empty result proves the call cleared the string
        // and did not just leave it alone.
        std::string result = "junk";
        fm->GetSubstituteName(c.Name, c.Strict, result);
        EXPECT_EQ(result, c.Result) << c.Name << (c.Strict ? " strict" : "");
    }
}

TEST_F(FontsTest, SharedFontsAreFoundAgainAndLearnSubstitutes) {
    TDeviceContext dc(10, 10);
    const TCharFormat f = Format(fm->ArialFont);
    // The third argument marks a preview, the fourth asks for the font to be selected into the
    // device context. LastSharedFont then points to the entry returned.
    TSharedFont* a = fm->SelectSharedFont(f, -32, false, true, &dc);
    EXPECT_EQ(a, LastSharedFont);
    EXPECT_EQ(dc.Font(), a->Handle.get());
    EXPECT_EQ(a->Format.Size, -32);
    // External leading is counted into the ascent and descent of the shared font, so the two add
    // up to more than tmHeight whenever the face has any.
    EXPECT_EQ(a->Ascent + a->Descent, a->Metrics.tmHeight + a->Metrics.tmExternalLeading);
    // Text width is the plain sum of the entries in the width table, with no kerning between the
    // letters.
    EXPECT_EQ(a->TextWidth("Wa"), a->Widths['W'] + a->Widths['a']);
    // Colour and language do not matter; bold, scale and size do.
    TCharFormat coloured = f;
    coloured.Color = RGBColor(255, 0, 0);
    coloured.Language = 0x0407;
    EXPECT_EQ(fm->SelectSharedFont(coloured, -32, false, true, &dc), a);
    TCharFormat bold = f;
    bold.Bold = 1;
    TSharedFont* b = fm->SelectSharedFont(bold, -32, false, false, &dc);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->Metrics.tmWeight, 700);
    EXPECT_TRUE(fm->FontSelected);  // a new font ends selected
    // Found in the cache, not asked to be selected and given no device context, so FontSelected
    // goes back to false, unlike after the making of the bold font above.
    EXPECT_EQ(fm->SelectSharedFont(f, -32, false, false, nullptr), a);
    EXPECT_FALSE(fm->FontSelected);
    // Three requests have returned this entry by now, the one that made it included, and the count
    // stands at 2: one of them is not counted.
    EXPECT_EQ(a->UseCount, 2);
    TCharFormat narrow = f;
    narrow.Scale = 50;
    TSharedFont* n = fm->SelectSharedFont(narrow, -32, false, true, &dc);
    // Scale 50 halves the widths, give or take one unit for rounding, and leaves the height of the
    // letters as it was.
    EXPECT_NEAR(n->Widths['W'], a->Widths['W'] / 2.0, 1);
    EXPECT_EQ(n->Metrics.tmAscent, a->Metrics.tmAscent);

    // A face the system replaces: the pair is learned and used for later requests.
    EXPECT_TRUE(fm->SubstFrom.empty());
    const int32_t absent = fm->RegisterFont("Quite Absent Face", ANSI_CHARSET, false);
    TSharedFont* s = fm->SelectSharedFont(Format(absent), -20, false, true, &dc);
    // An assertion that ends the test, because the lines below read element 0 of SubstFrom and
    // SubstTo, which run in parallel.
    ASSERT_EQ(fm->SubstFrom.size(), 1u);
    EXPECT_EQ(fm->SubstFrom[0], "Quite Absent Face");
    EXPECT_EQ(fm->SubstTo[0], s->Handle->TextFace());
    std::string learned;
    // The learned pair is found without regard to case, and GetSubstituteName then gives the face
    // the system really supplied.
    fm->GetSubstituteName("quite absent face", false, learned);
    EXPECT_EQ(learned, fm->SubstTo[0]);
    // The same face made again at other sizes (the cache holds it no longer) is learned once.
    for (int32_t size : {-26, -20, -31})
        fm->SelectSharedFont(Format(absent), size, false, true, &dc);
    EXPECT_EQ(fm->SubstFrom.size(), 1u);
    // A symbol font that is not installed keeps its name at every size, so that the face
    // standing in shows its symbols (a learned pair would make later sizes Latin letters).
    const int32_t wing = fm->RegisterFont("Wingdings", SYMBOL_CHARSET, false);
    // FamilyOf gives null for a face that is not installed. Where Wingdings is present nothing
    // stands in for it, and there is nothing to check.
    if (!fm->FamilyOf(*fm->RegFont(wing))) {
        for (int32_t size : {-20, -26}) {
            TSharedFont* w = fm->SelectSharedFont(Format(wing), size, false, true, &dc);
            EXPECT_EQ(w->Handle->Request().FaceName, "Wingdings") << size;
            // 0xF06C is code 0x6C in the private-use range where symbol fonts keep their
            // characters. Having the width of the black circle U+25CF suggests that the symbol is
            // drawn, not the letter "l".
            EXPECT_EQ(w->Handle->WideCharWidth(0xF06C), w->Handle->WideCharWidth(0x25CF)) << size;
        }
    }
    // A preview does not teach anything.
    fm->SelectSharedFont(Format(fm->RegisterFont("Another Absent", ANSI_CHARSET, false)), -20, true,
                         true, &dc);
    EXPECT_EQ(fm->SubstFrom.size(), 1u);

    fm->SortSharedFonts();
    for (size_t i = 1; i < fm->SharedFonts.size(); ++i)
        EXPECT_GE(fm->SharedFonts[i - 1]->UseCount, fm->SharedFonts[i]->UseCount);
}

TEST_F(FontsTest, CacheIsTrimmedByTen) {
    const TCharFormat f = Format(fm->TimesFont);
    std::vector<TSharedFont*> made;
    // Forty different sizes make forty entries. A new entry goes to the front, so made[39] ends in
    // place 1 and made[0] in place 40.
    for (int size = 1; size <= 40; ++size) made.push_back(fm->SelectSharedFont(f, -size, false, false, nullptr));
    EXPECT_EQ(fm->SharedFonts.size(), 40u);
    // The 41st font makes room first: ten entries go and one comes, 40 - 10 + 1 = 31.
    TSharedFont* last = fm->SelectSharedFont(f, -41, false, false, nullptr);
    ASSERT_EQ(fm->SharedFonts.size(), 31u);
    EXPECT_EQ(fm->SharedFonts.front().get(), last);
    std::set<TSharedFont*> kept;
    for (const auto& s : fm->SharedFonts) kept.insert(s.get());
    EXPECT_TRUE(kept.count(made[0]));           // the 40th place stays
    // made[i] stood in place 40 - i, so the ten dropped are those in places 39 down to 30. Their
    // pointers are now dangling and may be compared but not followed.
    for (int i = 1; i <= 10; ++i) EXPECT_FALSE(kept.count(made[size_t(i)])) << i;
    for (int i = 11; i < 40; ++i) EXPECT_TRUE(kept.count(made[size_t(i)])) << i;
}

// The width table of a font's code page agrees with the face's own widths of the same
// characters.
TEST_F(FontsTest, CodePageTextMeasuresAsUnicode) {
    // Adds up widths asked of the face one code point at a time, going round the width table that
    // TextWidth uses, so the two results are independent.
    auto FaceWidth = [](const TSharedFont* F, std::u32string_view Text) {
        int32_t W = 0;
        for (char32_t Ch : Text) W += F->Handle->WideCharWidth(Ch);
        return W;
    };
    const int32_t cyr = fm->RegisterFont("Times New Roman", RUSSIAN_CHARSET, false);
    TSharedFont* s = fm->SelectSharedFont(Format(cyr), -40, false, false, nullptr);
    EXPECT_EQ(s->Handle->CodePage(), 1251u);
    // The bytes CC E8 F0 are three Cyrillic letters in code page 1251. The space before the 1 also
    // ends the last escape; a digit right after it would be read as part of the number.
    EXPECT_EQ(s->TextWidth("\xCC\xE8\xF0 1"), FaceWidth(s, U"\u041C\u0438\u0440 1"));
    TSharedFont* w = fm->SelectSharedFont(Format(fm->ArialFont), -40, false, false, nullptr);
    // In code page 1252 the bytes 80 and 93 are the euro sign and an opening quotation mark, so a
    // table that took bytes for Unicode values would measure other characters.
    EXPECT_EQ(w->TextWidth("\x80\x93\xE9"), FaceWidth(w, U"\u20AC\u201C\u00E9"));
    EXPECT_GT(FaceWidth(w, U"\U0001D400"), 0);  // outside the code page: from the face
}

TEST_F(FontsTest, TypedFontNames) {
    // With no font set, a blank name is a valid answer: it leaves the number unset and shows no
    // message. Once a number is set, the same blank name is refused.
    int32_t number = NotSet;
    EXPECT_TRUE(fm->CheckFontName(number, ""));
    EXPECT_EQ(number, NotSet);
    EXPECT_TRUE(presenter.Shown.empty());

    number = fm->ArialFont;
    EXPECT_FALSE(fm->CheckFontName(number, ""));
    ASSERT_EQ(presenter.Shown.size(), 1u);
    EXPECT_EQ(presenter.Shown[0], "Font name cannot be blank.");
    EXPECT_EQ(number, fm->ArialFont);

    // An installed face is accepted without a question, so the count of messages stays at 1.
    EXPECT_TRUE(fm->CheckFontName(number, "Times New Roman"));
    EXPECT_EQ(number, fm->TimesFont);
    EXPECT_EQ(presenter.Shown.size(), 1u);

    presenter.Answer = mbNo;
    EXPECT_FALSE(fm->CheckFontName(number, "Unheard Of"));
    EXPECT_EQ(presenter.Shown.back(),
              "The \"Unheard Of\" font is absent from the System Font List. Use this font anyway?");
    // After No the caller's number must be untouched, since the typed name was not taken.
    EXPECT_EQ(number, fm->TimesFont);
    presenter.Answer = mbYes;
    // Starts from a Cyrillic entry to show that the newly registered face takes over the character
    // set of the number it replaces.
    number = fm->RegisterFont("Arial", RUSSIAN_CHARSET, false);
    EXPECT_TRUE(fm->CheckFontName(number, "Unheard Of"));
    EXPECT_EQ(fm->RegFont(number)->Name, "Unheard Of");
    EXPECT_EQ(fm->RegFont(number)->Charset, RUSSIAN_CHARSET);
}

TEST_F(FontsTest, FontBoxListsFavouritesFirst) {
    fm->FavoriteFonts = {"Courier New", "Not Installed", "Times New Roman"};
    std::vector<TFontNameEntry> names;
    fm->GetFontNames(names);
    // Favourites are moved to the front and not added, so the list is as long as Families. "Not
    // Installed" has no family and is passed over.
    ASSERT_EQ(names.size(), fm->Families.size());
    EXPECT_EQ(names[0].Name, "Courier New");
    EXPECT_EQ(names[1].Name, "Times New Roman");
    EXPECT_EQ(fm->Families[size_t(names[1].Family)]->Name, "Times New Roman");
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const auto& e) { return e.Name == "Courier New"; }), 1);
    // With this option the list holds nothing but the installed favourites, two of the three.
    // Options is shared by the whole program, so it is put back right after the call.
    Options.General.FavFonts = true;
    fm->GetFontNames(names);
    Options.General.FavFonts = false;
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(FontsTest, RefreshKeepsNumbersAndForgetsCaches) {
    TKerningManager kerning;
    // The global points to a local object, so it has to be cleared again before the test ends.
    KerningManager = &kerning;
    const int32_t absent = fm->RegisterFont("Vanished Face", ANSI_CHARSET, false);
    fm->SelectSharedFont(Format(absent), -20, false, false, nullptr);
    TDeviceContext dc(4, 4);
    fm->SelectSharedFont(Format(fm->ArialFont), -20, false, true, &dc);
    kerning.SelectPairs(Format(fm->ArialFont), -20, &dc);
    const size_t regs = fm->RegFonts.size();
    bool refreshed = false;
    test::SetFoundationHook(&TFoundationHooks::FontsRefreshed, [&] { refreshed = true; });
    fm->RefreshFonts();
    test::SetFoundationHook(&TFoundationHooks::FontsRefreshed, nullptr);
    EXPECT_TRUE(refreshed);
    // Numbers are positions in RegFonts, so an unchanged count, together with the name found under
    // ArialFont, shows that numbers handed out earlier still hold.
    EXPECT_EQ(fm->RegFonts.size(), regs);
    EXPECT_EQ(fm->GetRegFontName(fm->ArialFont), "Arial");
    EXPECT_TRUE(fm->SharedFonts.empty());
    // The shared fonts are gone, so a pointer to the last one used must go with them or it would
    // point to freed memory.
    EXPECT_EQ(LastSharedFont, nullptr);
    EXPECT_TRUE(fm->SubstFrom.empty());
    EXPECT_TRUE(kerning.Pairs.empty());
    KerningManager = nullptr;
}

// Builds its own manager with a program folder, so it does without the fixture and saves and
// restores the default format fonts itself.
TEST(FontManagerPortable, PrivateFontsFromTheProgramFolder) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "fonts" / "more");
    const auto files = EnumFontFiles();
    // Ends the test when there are no fonts, as front() on an empty list is undefined.
    ASSERT_FALSE(files.empty());
    // A real font in a nested folder with an upper-case extension: the search must go down into
    // subfolders and ignore the case of the extension.
    std::filesystem::copy_file(files.front(), dir.path() / "fonts" / "more" / "a.TTF");
    // Has a font's extension but no font inside, so it must not appear in PrivateFontFiles.
    test::WriteFileBytes(dir.path() / "b.otf", "broken");
    std::vector<std::string> added;
    int broadcasts = 0;
    test::SetFoundationHook(&TFoundationHooks::FontsChanged, [&] { ++broadcasts; });
    const int32_t savedTimes = DefaultCharFormat.Font, savedArial = MarkLabelFormat.Font;
    {
        TFontManager fm(true, dir.path());
        EXPECT_EQ(broadcasts, 1);
        ASSERT_EQ(fm.PrivateFontFiles.size(), 1u);
        EXPECT_NE(fm.PrivateFontFiles[0].find("a.TTF"), std::string::npos);
        added = EnumFontFiles();
        EXPECT_NE(std::find(added.begin(), added.end(), fm.PrivateFontFiles[0]), added.end());
    }
    // The destructor takes the private file out of the system's list again and announces that with
    // a second broadcast.
    EXPECT_EQ(EnumFontFiles().size(), added.size() - 1);
    EXPECT_EQ(broadcasts, 2);
    test::SetFoundationHook(&TFoundationHooks::FontsChanged, nullptr);
    SetDefaultFormatFonts(savedTimes, savedArial);
}
