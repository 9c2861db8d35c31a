/*
 * Checks language names, the list of recently used languages, the drawing of a language list item,
 * and the conversion of characters between keyboard layouts. TLangManager saves and loads its
 * history through a small in-memory settings store, which the tests also fill and read directly.
 * Spellchecker answers come from global hooks that a test installs and then removes itself, as
 * there is no fixture. Drawing is judged by counting pixels of distinct colours, and the layout
 * test works on the keymaps of the machine and skips itself where they are missing.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "foundation/Languages.h"
#include "foundation/Settings.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"
#include "platform/gdi/GdiFont.h"
#include "platform/system/Keyboard.h"
#include "tests/support/Hooks.h"
#include "tests/support/ImageCompare.h"

namespace mv {
namespace {

// A store that keeps integers in memory, by key and name.
class TMemoryStorage : public TSettingsStorage {
public:
    // Entries are named by the open key, a slash and the value name, such as LangHistory/Count.
    std::map<std::string, int32_t> Ints;
    // The key opened last; the integer methods put it in front of every name, so OpenKey has to
    // come first.
    std::string Key;

    // A key exists only through the integers stored under it, so an empty store has none. The
    // slash in the prefix stops a longer key name that merely begins with the same letters from
    // matching.
    bool KeyExists(const std::string& Name) override {
        for (const auto& [k, v] : Ints)
            if (k.rfind(Name + "/", 0) == 0) return true;
        return false;
    }
    void OpenKey(const std::string& Name) override { Key = Name; }
    // Booleans and strings are not kept: reading gives the default back and writing does nothing.
    bool ReadBool(const std::string&, bool Default) override { return Default; }
    int32_t ReadInteger(const std::string& Name, int32_t Min, int32_t Max,
                        int32_t Default) override {
        // Uses find because the index operator would add a missing entry, and a mere read would
        // then make KeyExists true.
        auto it = Ints.find(Key + "/" + Name);
        if (it == Ints.end()) return Default;
        // Only a stored value is limited to the range; the default above is returned as it is.
        return std::clamp(it->second, Min, Max);
    }
    std::string ReadString(const std::string&, const std::string& Default) override {
        return Default;
    }
    void WriteBool(const std::string&, bool) override {}
    void WriteInteger(const std::string& Name, int32_t Value) override {
        Ints[Key + "/" + Name] = Value;
    }
    void WriteString(const std::string&, const std::string&) override {}
};

TEST(Languages, LocaleNames) {
    struct Case {
        uint32_t lcid;
        const char* name;
    } cases[] = {
        {0x0407, "German (Germany)"},
        {0x0C07, "German (Austria)"},
        {0x0409, "English (United States)"},
        {0x0809, "English (United Kingdom)"},
        {0x0419, "Russian (Russia)"},
        {0x040C, "French (France)"},
        {0x040A, "Spanish (Spain, Traditional Sort)"},
        {0x0C0A, "Spanish (Spain)"},
        {0x1807, ""},  // no such German sublanguage: not the bare language
        {0x0000, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(KnownLocaleName(c.lcid), c.name) << std::hex << c.lcid;
}

TEST(Languages, ManagerNamesAndLookup) {
    TLangManager m;
    m.InitNames();
    ASSERT_GT(m.Names.size(), 100u);
    std::set<uint32_t> ids;
    for (size_t i = 0; i < m.Names.size(); ++i) {
        // insert reports false for an identifier it has already seen, so a duplicate in the list
        // fails here.
        EXPECT_TRUE(ids.insert(m.Names[i].second).second);
        EXPECT_FALSE(m.Names[i].first.empty());
        if (i > 0) {
            // Neighbours are compared by locale rules and without case, not byte by byte; equal
            // names are allowed.
            EXPECT_LE(platform::CompareStringLocale(
                          0, platform::NORM_IGNORECASE,
                          platform::AnsiToWideAcp(m.Names[i - 1].first),
                          platform::AnsiToWideAcp(m.Names[i].first)),
                      0);
        }
    }
    EXPECT_TRUE(ids.count(0x0C07));
    EXPECT_TRUE(ids.count(0x0404));  // second sublanguage after a first one

    struct Case {
        int32_t lcid;
        const char* name;
    } cases[] = {
        {int32_t(0x80000000u), "<none>"},
        {1024, "<none>"},
        {0x0407, "German (Germany)"},
        {0x1807, "<Another language (ID: 6151)>"},
        {-5, "<Another language (ID: -5)>"},
    };
    for (const Case& c : cases) EXPECT_EQ(m.GetLanguageName(c.lcid), c.name);
}

TEST(Languages, HistoryMovesCapsAndRoundTrips) {
    TLangManager m;
    // Each addition goes to the front, so the list reads in the reverse order of the calls.
    for (uint32_t id : {0x0407u, 0x0409u, 0x040Cu}) m.AddToHistory(id);
    EXPECT_EQ(m.History, (std::vector<uint32_t>{0x040C, 0x0409, 0x0407}));
    m.AddToHistory(0x0407);  // third moves to the top without a duplicate
    EXPECT_EQ(m.History, (std::vector<uint32_t>{0x0407, 0x040C, 0x0409}));
    // Six new identifiers on top of three make nine. The limit of 8 drops 0x0409, which stood
    // last, and leaves 0x040C at the end.
    for (uint32_t id = 0x0410; id < 0x0416; ++id) m.AddToHistory(id);
    ASSERT_EQ(m.History.size(), 8u);
    EXPECT_EQ(m.History.front(), 0x0415u);
    EXPECT_EQ(m.History.back(), 0x040Cu);  // the oldest went

    TMemoryStorage store;
    m.SaveHistory(store);
    // Entries are stored under letters by position, so eight of them run from A to H, the newest
    // first.
    EXPECT_EQ(store.Ints["LangHistory/Count"], 8);
    EXPECT_EQ(store.Ints["LangHistory/A"], 0x0415);
    EXPECT_EQ(store.Ints["LangHistory/H"], 0x040C);
    TLangManager back;
    back.LoadHistory(&store);
    EXPECT_EQ(back.History, m.History);

    // A count above the limit is clamped; a missing letter falls back to the user's language.
    store.Ints.clear();
    store.Ints["LangHistory/Count"] = 2;
    store.Ints["LangHistory/A"] = 0x0419;
    // Count asks for two entries but only A is stored, so the second comes from the user's default
    // language, cut to its low 16 bits.
    back.LoadHistory(&store);
    EXPECT_EQ(back.History,
              (std::vector<uint32_t>{0x0419, platform::UserDefaultLcid() & 0xFFFF}));
}

TEST(Languages, FirstStartHistory) {
    TMemoryStorage empty;
    TLangManager m;
    m.LoadHistory(&empty);
    EXPECT_EQ(m.History, (std::vector<uint32_t>{platform::UserDefaultLcid() & 0xFFFF}));

    // Spellcheckers are reported last to first; each addition goes to the top.
    test::SetFoundationHook(&TFoundationHooks::SpellcheckerLanguages, [] {
        return std::vector<uint32_t>{0x0419, 0x0407};
    });
    m.LoadHistory(&empty);
    // The hook is removed before the ASSERT below, which could otherwise end the test and leave it
    // set.
    test::SetFoundationHook(&TFoundationHooks::SpellcheckerLanguages, nullptr);
    // Only the first two places are checked, because the languages behind them depend on the
    // machine.
    ASSERT_GE(m.History.size(), 2u);
    EXPECT_EQ(m.History[0], 0x0407u);
    EXPECT_EQ(m.History[1], 0x0419u);
}

TEST(Languages, IndexOfCountedLangSkipsFreeSlotsAndStopsAtLastIndex) {
    // Each record is a language and its count. 0x0409 occurs twice, with count 0 at index 0 and
    // count 3 at index 2.
    const TCountedLang langs[] = {{0x0409, 0}, {0x0407, 2}, {0x0409, 3}, {0x040C, 1}};
    struct Row {
        int32_t Last, Lang, Want;
    } rows[] = {
        {3, 0x0409, 2},  // a record with count 0 is a free slot, not a match
        {3, 0x0407, 1},  // the first match
        {1, 0x0409, -1}, // records past the last index are not searched
        {3, 0x0419, -1}, // absent
        {99, 0x040C, 3}, // a last index past the end is the array's end
        {-1, 0x0407, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TLangManager::IndexOfCountedLang(langs, r.Last, r.Lang), r.Want)
            << std::hex << r.Lang << " last " << std::dec << r.Last;
}

TEST(Languages, DrawItemMarksSpellcheckedLanguagesAndSeparates) {
    TLangManager m;
    m.InitNames();
    const TColor blue = RGBColor(0, 0, 255), red = RGBColor(255, 0, 0), green = RGBColor(0, 255, 0);
    // The mark: red on green, green being its bottom-left (transparent) colour.
    platform::TGdiBitmap mark(16, 16);
    {
        platform::TDeviceContext mdc(mark);
        mdc.FillRect(TRect{0, 0, 16, 16}, green);
        // The square is 8 by 8 pixels, which gives the 64 red pixels counted below, and it leaves
        // the bottom-left corner green.
        mdc.FillRect(TRect{4, 4, 12, 12}, red);
    }
    test::SetFoundationHook(&TFoundationHooks::HasSpellchecker,
                            [](uint32_t lcid) { return lcid == 0x0407; });
    // The hook returns the address of a local bitmap, so it must not be called once this test has
    // ended.
    test::SetFoundationHook(&TFoundationHooks::SpellcheckerMark, [&] { return &mark; });
    platform::TLogFont lf;
    lf.FaceName = "Arial";
    lf.Height = -12;
    const platform::TGdiFont font(lf);
    auto draw = [&](platform::TDeviceContext& dc, int32_t lcid, bool separator) {
        dc.SelectFont(&font);
        dc.SetBrush(blue);
        dc.SetTextColor(clBlack);
        m.DrawItem(lcid, dc, separator, TRect{0, 0, 200, 24});
    };

    platform::TDeviceContext checked(200, 24);
    draw(checked, 0x0407, true);
    // Blue is the brush colour, so the item paints its own background across the whole rectangle.
    EXPECT_EQ(test::PixelColor(checked, 199, 0), blue);
    // The mark is centred vertically at x 3, without its transparent colour.
    EXPECT_EQ(test::CountPixels(checked, TRect{7, 8, 15, 16}, red), 64);
    // The same 64 over the whole item shows that no red lies outside the square.
    EXPECT_EQ(test::CountPixels(checked, TRect{0, 0, 200, 24}, red), 64);
    EXPECT_EQ(test::CountPixels(checked, TRect{0, 0, 200, 24}, green), 0);
    // The name follows the mark; two separator rows run across the bottom.
    const TRect name = test::InkBox(checked, blue, 96, TRect{20, 0, 200, 20});
    ASSERT_FALSE(name.IsEmpty());
    EXPECT_GE(name.Left, 22);
    EXPECT_LT(name.Left, 26);
    EXPECT_EQ(test::CountPixels(checked, TRect{0, 21, 200, 22}, clBlack), 200);
    EXPECT_EQ(test::CountPixels(checked, TRect{0, 23, 200, 24}, clBlack), 200);
    EXPECT_EQ(test::CountPixels(checked, TRect{0, 22, 200, 23}, blue), 200);
    EXPECT_EQ(checked.BkMode(), platform::OPAQUE);

    platform::TDeviceContext plain(200, 24);
    draw(plain, 0x0409, false);
    EXPECT_EQ(test::CountPixels(plain, TRect{0, 0, 200, 24}, red), 0);
    const TRect plainName = test::InkBox(plain, blue);
    ASSERT_FALSE(plainName.IsEmpty());
    EXPECT_GE(plainName.Left, 3);
    EXPECT_LT(plainName.Left, 7);
    // Separator rows at 21 and 23 would stretch this box to the bottom, so the limit also shows
    // that none were drawn.
    EXPECT_LT(plainName.Bottom, 21);
    test::SetFoundationHook(&TFoundationHooks::HasSpellchecker, nullptr);
    test::SetFoundationHook(&TFoundationHooks::SpellcheckerMark, nullptr);
}

TEST(KeyboardLayouts, ConvertBetweenLayouts) {
    TLayoutManager lm;
    lm.Refresh();
    auto indexOf = [&](const char* name) {
        const uint32_t h = platform::KeyboardLayoutByName(name);
        for (size_t i = 0; i < lm.Layouts.size(); ++i)
            if (h != 0 && lm.Layouts[i]->Layout == h) return int32_t(i);
        return int32_t(-1);
    };
    const int32_t us = indexOf("us");
    const int32_t ru = indexOf("ru");
    if (us < 0 || ru < 0) GTEST_SKIP() << "keymap data (xkb-data) not installed";
    EXPECT_NE(lm.Current, -1);
    EXPECT_EQ(lm.Layouts[size_t(ru)]->Name, "Russian (Russia)");
    EXPECT_EQ(lm.Layouts[size_t(ru)]->Charset, 204);
    EXPECT_EQ(lm.Layouts[size_t(us)]->Charset, 0);

    struct Case {
        char16_t from;
        int32_t src, dst;
        char16_t to;
    } cases[] = {
        {u'q', us, ru, u'й'},  {u'Q', us, ru, u'Й'},  {u'[', us, ru, u'х'},
        {u'й', ru, us, u'q'},  {u'Ж', ru, us, u':'},  {u'1', us, ru, u'1'},
        {u'я', us, ru, u'я'},   // the source layout cannot type it
        {u'\x01', us, ru, u' '}, // control characters become a space
        {u'\t', us, ru, u' '},
        {u'q', us, 9999, u'q'},  // no such layout
    };
    for (const Case& c : cases)
        EXPECT_EQ(lm.ConvertChar(c.from, c.src, c.dst), c.to) << int(c.from);
    // A language that no layout has falls back to the current layout instead of -1.
    EXPECT_EQ(lm.IndexOfLanguage(0x7F7F), lm.Current);

    // Activating a layout makes it the machine's active one (put back afterwards).
    const int32_t was = lm.Current;
    EXPECT_TRUE(lm.ActivateLayout(ru));
    EXPECT_EQ(lm.Current, ru);
    EXPECT_EQ(TLayoutManager::GetCurrentLayout(), lm.Layouts[size_t(ru)]->Layout);
    // The list size is one past the last valid index, so the call is refused and the current
    // layout stays.
    EXPECT_FALSE(lm.ActivateLayout(int32_t(lm.Layouts.size())));
    EXPECT_EQ(lm.Current, ru);
    // Current may be -1 here, since the earlier check reports a failure without stopping the test,
    // and then there is nothing to restore.
    if (was >= 0) lm.ActivateLayout(was);
}

}  // namespace
}  // namespace mv
