/*
 * Checks how paragraph and character styles refer to one another by list index, inherit formats
 * along their base chain and move between lists. The tests fill a TStyleList through AddStyle, set
 * a few fields by hand and read back the result. NotSet marks a value a style leaves to its base,
 * and -1 marks no base or no match. Import, list indents and hot key texts go through process-wide
 * hooks, so a test that replaces one has to put the saved one back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/FormatDescr.h"
#include "foundation/Styles.h"
#include "platform/base/Encoding.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

// Appends a user style and returns its index.
int32_t AddStyle(TStyleList& list, const std::string& name, int32_t basedOn = -1,
                 int32_t next = -1) {
    // The list is given to the constructor and then takes ownership through the move, so s must
    // not be used after Add.
    auto s = std::make_unique<TStyle>(&list);
    s->Name = name;
    s->DisplayName = name;
    s->BasedOn = basedOn;
    s->NextStyle = next;
    return list.Add(std::move(s));
}

// Removing index 2 shifts the later styles down by one. C was based on the deleted B and takes
// over B's own base, 1, while D's base moves from 3 to 2. C's next style pointed at B and falls
// back to 0, and D's reference to itself moves from 4 to 3.
TEST(Styles, DeleteRenumbersEveryReference) {
    TStyleList list;
    AddStyle(list, "Normal", -1, 0);   // 0
    AddStyle(list, "A", 0, 0);         // 1
    AddStyle(list, "B", 1, 2);         // 2 (deleted)
    AddStyle(list, "C", 2, 2);         // 3
    AddStyle(list, "D", 3, 4);         // 4
    list.DeleteStyle(2);
    ASSERT_EQ(list.Count(), 4);
    struct Expect {
        const char* name;
        int32_t basedOn, next;
    } expect[] = {{"Normal", -1, 0}, {"A", 0, 0}, {"C", 1, 0}, {"D", 2, 3}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].Name, expect[i].name);
        EXPECT_EQ(list[i].BasedOn, expect[i].basedOn);
        EXPECT_EQ(list[i].NextStyle, expect[i].next);
        // Each paragraph format also stores the index of its own style, which has to follow the
        // shift.
        EXPECT_EQ(list[i].ParFormat.Style, i);
    }

    // Deleting style 0: a next style of 0 becomes the style itself.
    list.DeleteStyle(0);
    // The list is now A, C, D. A was based on the deleted root and inherits its -1. C had next
    // style 0, so it now names itself at index 1.
    EXPECT_EQ(list[0].Name, "A");
    EXPECT_EQ(list[0].BasedOn, -1);
    EXPECT_EQ(list[0].NextStyle, 0);
    EXPECT_EQ(list[1].NextStyle, 1);
    list.DeleteStyle(7);  // out of range: nothing
    EXPECT_EQ(list.Count(), 3);
}

// A built-in name is recognised whatever its case and rewritten to its standard spelling, while a
// user name stays as it is with id -1.
TEST(Styles, IdentifyBuiltInStyles) {
    TStyleList list;
    AddStyle(list, "heading 1");
    AddStyle(list, "TOC title");
    AddStyle(list, "My Style");
    TStyleManager::IdentifyBuiltInStyles(list);
    EXPECT_EQ(list[0].BuiltInId, 1);
    EXPECT_EQ(list[0].Name, "Heading 1");
    // Outline levels count from 0, so heading 1 has level 0.
    EXPECT_EQ(list[0].ParFormat.OutlineLevel, 0);
    EXPECT_TRUE(list[0].IsHeading());
    // The lower-case spelling is lost from Name, so this flag keeps the fact that it was there.
    EXPECT_TRUE(list[0].HasLowerCaseRtfName());
    EXPECT_EQ(list[1].BuiltInId, 91);
    EXPECT_EQ(list[1].DisplayName, "TOC Title");
    EXPECT_FALSE(list[1].IsHeading());
    EXPECT_EQ(list[2].BuiltInId, -1);
    EXPECT_EQ(list[2].DisplayName, "My Style");
    EXPECT_EQ(list.IndexOfName("HEADING 1"), 0);
    EXPECT_EQ(list.IndexOfBuiltIn(91), 1);
    EXPECT_EQ(list.IndexOfDisplayName("nothing"), -1);
}

TEST(Styles, DefaultListAndEffectiveFormats) {
    TStyleManager m;
    TStyleList& d = m.DefaultStyles;
    // The sum is 24 styles. It is an ASSERT because the checks below index into this list.
    ASSERT_EQ(d.Count(), 1 + 9 + 2 + 1 + 9 + 2);
    EXPECT_EQ(d[0].Name, "Normal");
    EXPECT_EQ(d[d.IndexOfName("Header")].NextStyle, d.IndexOfName("Header"));
    EXPECT_EQ(d[d.IndexOfName("TOC 3")].ParFormat.LeftIndent, 480);

    const TStyle& h3 = d[d.IndexOfName("Heading 3")];
    EXPECT_EQ(h3.BuiltInId, 3);
    TCharFormat cf;
    TParFormat pf;
    h3.GetEffectiveFormats(&cf, &pf, 0);
    // The expected format starts from the program defaults and changes only what differs for
    // Heading 3: the font comes from style 0, and the language stays unset because efKeepLanguage
    // is not passed.
    TCharFormat wantChar = DefaultCharFormat;
    wantChar.Font = d[0].CharFormat.Font;
    wantChar.Size = 20;
    wantChar.Language = NotSet;
    EXPECT_TRUE(CharFormatsEqual(cf, wantChar));
    TParFormat wantPar = DefaultParFormat;
    wantPar.WidowControl = 0;
    wantPar.InTable = NotSet;
    // Heading 3 gives outline level 2, one less than its number.
    wantPar.OutlineLevel = 2;
    wantPar.ListLevel = 0;  // no list: the fallback level
    wantPar.Style = h3.ParFormat.Style;
    EXPECT_TRUE(SameParFormat(pf, wantPar));

    // Keeping the language, and starting from nothing.
    h3.GetEffectiveFormats(&cf, nullptr, efKeepLanguage);
    EXPECT_EQ(cf.Language, DefaultCharFormat.Language);
    // With efStartUnset the defaults are not laid underneath, so only values set somewhere in the
    // chain show up: the size 20 does, bold does not.
    h3.GetEffectiveFormats(&cf, &pf, efStartUnset);
    EXPECT_EQ(cf.Bold, NotSet);
    EXPECT_EQ(cf.Size, 20);
    EXPECT_EQ(pf.ListLevel, NotSet);
    EXPECT_EQ(pf.LineSpacing, NotSet);
    EXPECT_EQ(pf.OutlineLevel, 2);
    const TStyle& toc = d[d.IndexOfName("TOC 1")];
    // TOC 1 sets no outline level. It is therefore unset here, and 9 in the next call, where the
    // defaults fill the gap. Either output pointer may be null when only the other format is
    // wanted.
    toc.GetEffectiveFormats(nullptr, &pf, efStartUnset);
    EXPECT_EQ(pf.OutlineLevel, NotSet);
    toc.GetEffectiveFormats(nullptr, &pf, 0);
    EXPECT_EQ(pf.OutlineLevel, 9);
}

// When a child overrides only the first-line indent, the position of the first line is kept: base
// -360 and 720 start it at 360, so a child value of 0 gives a left indent of 360. A child that
// sets only the left indent under a hanging base has the hang added: 1440 + 360 = 1800. If the
// child sets both, they are taken as they are.
TEST(Styles, IndentMerging) {
    struct Case {
        int32_t baseF, baseL, childF, childL, wantF, wantL;
    } cases[] = {
        {-360, 720, NotSet, NotSet, -360, 720},
        {-360, 720, NotSet, 1440, -360, 1800},  // left of a hanging base moves with it
        {-360, 720, 0, NotSet, 0, 360},
        {0, 720, -360, NotSet, -360, 1080},
        {NotSet, 720, -360, NotSet, -360, 1080},
        {100, 200, 300, 400, 300, 400},
        {NotSet, NotSet, -360, NotSet, -360, NotSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baseF << "," << c.baseL << " + " << c.childF << ","
                                        << c.childL);
        TStyleList list;
        AddStyle(list, "Base");
        AddStyle(list, "Child", 0);
        list[0].ParFormat.FirstIndent = c.baseF;
        list[0].ParFormat.LeftIndent = c.baseL;
        list[1].ParFormat.FirstIndent = c.childF;
        list[1].ParFormat.LeftIndent = c.childL;
        TParFormat pf;
        // Starting unset keeps a left indent that neither style sets at NotSet, as the last row
        // expects, instead of a default.
        list[1].GetEffectiveFormats(nullptr, &pf, efStartUnset);
        EXPECT_EQ(pf.FirstIndent, c.wantF);
        EXPECT_EQ(pf.LeftIndent, c.wantL);
    }
}

TEST(Styles, ListLevelIndentsAndChainSafety) {
    // The hook is shared by the whole process, so the previous one is kept for the restore further
    // down.
    const auto saved = FoundationHooks().ListIndents;
    test::SetFoundationHook(&TFoundationHooks::ListIndents,
                            [](int32_t list, int32_t level, int32_t& f, int32_t& l) {
                                // False means the hook has no indents for this list.
                                if (list != 42) return false;
                                f = -360;
                                l = 720 * (level + 1);
                                return true;
                            });
    TStyleList list;
    AddStyle(list, "Listed");
    list[0].ParFormat.List = 42;
    list[0].ParFormat.ListLevel = 1;
    list[0].ParFormat.LeftIndent = 100;
    TParFormat pf;
    // With efListIndents the indents of the list level win over the style's own 100: level 1 gives
    // 720 * 2 = 1440. Without the flag, the call below returns 100.
    list[0].GetEffectiveFormats(nullptr, &pf, efListIndents);
    EXPECT_EQ(pf.FirstIndent, -360);
    EXPECT_EQ(pf.LeftIndent, 1440);
    EXPECT_EQ(pf.ListLevel, 1);  // a style with a list keeps its level
    list[0].GetEffectiveFormats(nullptr, &pf, 0);
    EXPECT_EQ(pf.LeftIndent, 100);
    test::SetFoundationHook(&TFoundationHooks::ListIndents, saved);

    // A cyclic base chain (bad input) ends instead of looping.
    AddStyle(list, "X", 2);
    // X is index 1 and Y index 2, and each is based on the other.
    AddStyle(list, "Y", 1);
    TCharFormat cf;
    list[1].GetEffectiveFormats(&cf, &pf, 0);
    std::vector<int32_t> chain;
    list.GetBasedOnChain(1, chain);
    // The list has three styles, so a chain without repeats cannot be longer than that.
    EXPECT_LE(chain.size(), 3u);
}

TEST(Styles, ChainsAndDerived) {
    TStyleList list;
    AddStyle(list, "Normal");      // 0
    AddStyle(list, "A", 0);        // 1
    AddStyle(list, "B", 1);        // 2
    AddStyle(list, "C", 0);        // 3
    AddStyle(list, "D", 1);        // 4
    std::vector<int32_t> v;
    list.GetBasedOnChain(2, v);
    // The chain lists the nearest base first and leaves out the style itself.
    EXPECT_EQ(v, (std::vector<int32_t>{1, 0}));
    v.clear();
    list.GetDerivedStyles(0, v, false);
    // Without recursion only direct children are listed, in index order.
    EXPECT_EQ(v, (std::vector<int32_t>{1, 3}));
    v.clear();
    list.GetDerivedStyles(0, v, true);
    // The recursive order is depth first: all of A's descendants, 2 and 4, come before its sibling
    // 3.
    EXPECT_EQ(v, (std::vector<int32_t>{1, 2, 4, 3}));

    // A cycle among the derived styles (bad input) is walked once.
    list[1].BasedOn = 2;
    v.clear();
    list.GetDerivedStyles(1, v, true);
    // The style the walk started from is not reported as derived from itself, although the cycle
    // leads back to it.
    EXPECT_EQ(v, (std::vector<int32_t>{2, 4}));
    list[1].BasedOn = 0;

    list[3].HotKeyCode = 0x1031;
    EXPECT_TRUE(list.HotKeyInUse(0x1031));
    // Code 0 stands for no hot key, so it does not count as in use.
    EXPECT_FALSE(list.HotKeyInUse(0));
    list[2].ParFormat.List = 7;
    list[2].ParFormat.ListLevel = 3;
    EXPECT_EQ(list.IndexOfListStyle(7, 3), 2);
    // List and level both have to match; the same list at another level is no hit.
    EXPECT_EQ(list.IndexOfListStyle(7, 2), -1);
    std::vector<std::pair<std::string, int32_t>> names{{"old", 9}};
    list.GetDisplayNames(names);
    // The old entry is dropped rather than appended to: five styles give five names, each paired
    // with its index.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[4], (std::pair<std::string, int32_t>{"D", 4}));
}

// Source: Normal, Base, Child (based on Base, next Base), Other; bold in the source versions.
class StyleImport : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto* l : {&source, &dest}) AddStyle(*l, "Normal", -1, 0);
        AddStyle(source, "Base", 0, 1);
        AddStyle(source, "Child", 1, 1);
        AddStyle(source, "Other", 0, 3);
        // Bold stays unset in dest, so a bold style there after an import must have come from
        // source.
        for (int32_t i = 0; i < source.Count(); ++i) source[i].CharFormat.Bold = 1;
        savedAsk = FoundationHooks().AskReplaceStyle;
    }
    // Restoring here rather than in the test bodies also covers a test that an ASSERT ends early.
    // Some of the hooks capture local variables by reference and must not outlive their test.
    void TearDown() override {
        test::SetFoundationHook(&TFoundationHooks::AskReplaceStyle, savedAsk);
    }

    TStyleList source, dest;
    std::function<TReplaceAnswer(const std::string&)> savedAsk;
};

TEST_F(StyleImport, MissingBaseIsAddedToo) {
    TImportStylesInfo info;
    info.Source = &source;
    info.Selected = {2};
    EXPECT_TRUE(dest.ImportStyles(info, true));
    ASSERT_EQ(dest.Count(), 3);
    const int32_t child = dest.IndexOfName("Child");
    const int32_t base = dest.IndexOfName("Base");
    // The selected Child is added first and the base it needs after it. Other is neither selected
    // nor needed, so it stays out.
    EXPECT_EQ(info.Added, (std::vector<int32_t>{child, base}));
    EXPECT_TRUE(info.Replaced.empty());
    // Source indexes mean nothing in dest, so both references are translated to where Base landed.
    EXPECT_EQ(dest[child].BasedOn, base);
    EXPECT_EQ(dest[child].NextStyle, base);
    EXPECT_EQ(dest[base].BasedOn, 0);
    EXPECT_EQ(dest[child].ParFormat.Style, child);
    EXPECT_EQ(dest[0].CharFormat.Bold, NotSet);  // add mode keeps Normal
    // An imported style belongs to the destination list.
    EXPECT_EQ(dest[child].Owner, &dest);
}

TEST_F(StyleImport, NoToAllStillAddsMissingStyles) {
    AddStyle(dest, "Base");
    AddStyle(dest, "Other");
    int asked = 0;
    test::SetFoundationHook(&TFoundationHooks::AskReplaceStyle, [&](const std::string&) {
        ++asked;
        return TReplaceAnswer::NoToAll;
    });
    TImportStylesInfo info;
    info.Mode = 1;
    info.Source = &source;
    info.Selected = {0, 2, 3};
    EXPECT_TRUE(dest.ImportStyles(info, true));
    // Normal, the first selected style, already exists and raises the question. The answer covers
    // Other as well, while Child has no counterpart in dest and needs no answer.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(info.Replaced.empty());
    ASSERT_EQ(info.Added.size(), 1u);
    EXPECT_EQ(dest[info.Added[0]].Name, "Child");
    for (int32_t i = 0; i < dest.Count(); ++i)
        if (dest[i].Name != "Child") {
            EXPECT_EQ(dest[i].CharFormat.Bold, NotSet) << dest[i].Name;
        }
}

TEST_F(StyleImport, ReplaceAnswersAndCancel) {
    AddStyle(dest, "Base");
    AddStyle(dest, "Other");
    std::vector<std::string> asked;
    std::vector<TReplaceAnswer> answers{TReplaceAnswer::No, TReplaceAnswer::YesToAll};
    test::SetFoundationHook(&TFoundationHooks::AskReplaceStyle, [&](const std::string& name) {
        asked.push_back(name);
        // The name is pushed first, so size - 1 is the index of the current question and the
        // answers are used in order.
        return answers[asked.size() - 1];
    });
    TImportStylesInfo info;
    info.Mode = 1;
    info.Source = &source;
    info.Selected = {0, 1, 3};
    EXPECT_TRUE(dest.ImportStyles(info, true));
    EXPECT_EQ(asked, (std::vector<std::string>{"Normal", "Base"}));
    EXPECT_EQ(dest[0].CharFormat.Bold, NotSet);  // No
    EXPECT_EQ(dest[1].CharFormat.Bold, 1);       // Yes to all, and no more questions
    EXPECT_EQ(dest[2].CharFormat.Bold, 1);
    // Replaced holds destination indexes, here Base and Other.
    EXPECT_EQ(info.Replaced, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(dest[1].ParFormat.Style, 1);

    // Cancel leaves the destination as it was and reports failure.
    TStyleList fresh;
    AddStyle(fresh, "Normal", -1, 0);
    AddStyle(fresh, "other");
    test::SetFoundationHook(&TFoundationHooks::AskReplaceStyle,
                            [](const std::string&) { return TReplaceAnswer::Cancel; });
    TImportStylesInfo cancel;
    cancel.Mode = 1;
    cancel.Source = &source;
    cancel.Selected = {2, 3};
    EXPECT_FALSE(fresh.ImportStyles(cancel, true));
    // Child is missing from this list and would have been added, so an unchanged count shows that
    // a cancelled import leaves no part of itself behind.
    EXPECT_EQ(fresh.Count(), 2);
    EXPECT_EQ(fresh[1].CharFormat.Bold, NotSet);
}

TEST_F(StyleImport, ReplaceSelectedOnlyMatchesDependenciesByName) {
    AddStyle(dest, "Base");
    TImportStylesInfo info;
    info.Mode = 1;
    info.Source = &source;
    info.Selected = {2};
    info.ReplaceSelectedOnly = true;
    EXPECT_TRUE(dest.ImportStyles(info, false));
    // Base is needed by Child but was not selected, so the existing one is kept even in mode 1,
    // and Child is linked to it by name.
    EXPECT_TRUE(info.Replaced.empty());
    EXPECT_EQ(dest[1].CharFormat.Bold, NotSet);
    const int32_t child = dest.IndexOfName("Child");
    EXPECT_EQ(dest[child].BasedOn, 1);
}

TEST(Styles, AddNormalStyleOnlyWhenMissing) {
    TStyleManager m;
    TStyleList list;
    AddStyle(list, "Body");
    m.AddNormalStyle(list);
    ASSERT_EQ(list.Count(), 2);
    // The style is appended, so Normal is not necessarily at index 0. The second call finds it and
    // adds nothing.
    EXPECT_EQ(list[1].Name, "Normal");
    EXPECT_EQ(list[1].BuiltInId, 0);
    EXPECT_EQ(list[1].CharFormat.Size, 20);
    m.AddNormalStyle(list);
    EXPECT_EQ(list.Count(), 2);
}

TEST(Styles, Descriptions) {
    const auto savedKey = FoundationHooks().StyleHotKeyText;
    test::SetFoundationHook(&TFoundationHooks::StyleHotKeyText,
                            [](uint32_t key) { return key == 0x31 ? std::string("Ctrl+1") : ""; });
    auto& services = FormatDescrServices();
    // The separator lives in a shared service object, so it is fixed for the test and put back at
    // the end, like the hook.
    const char savedSep = services.DecimalSeparator;
    services.DecimalSeparator = '.';

    TStyleList list;
    AddStyle(list, "Normal");
    AddStyle(list, "Quote", 0);
    AddStyle(list, "Key only");
    list[1].CharFormat.Italic = 1;
    list[2].HotKeyCode = 0x31;
    // With true the text starts from the base style's name; with false it holds only the style's
    // own differences.
    EXPECT_EQ(list[1].GetDescription(true), "Normal + italic");
    EXPECT_EQ(list[1].GetDescription(false), "italic");
    EXPECT_EQ(list[2].GetDescription(false), "Hot key: Ctrl+1");
    list[1].HotKeyCode = 0x31;
    EXPECT_EQ(list[1].GetDescription(true), "Normal + italic\r\nHot key: Ctrl+1");
    list[1].CharFormat.Italic = NotSet;
    list[1].HotKeyCode = 0x32;  // a key without text adds nothing
    EXPECT_EQ(list[1].GetDescription(true), "Normal");
    // Without a base, the defaults' font size is named.
    list[0].CharFormat.Bold = 1;
    // Only the label is looked for, so the test does not depend on the default size.
    EXPECT_NE(list[0].GetDescription(true).find("font size: "), std::string::npos);
    EXPECT_EQ(list[0].GetDescription(false), "bold");

    test::SetFoundationHook(&TFoundationHooks::StyleHotKeyText, savedKey);
    services.DecimalSeparator = savedSep;
}

TEST(Styles, TranslateFrenchNames) {
    struct Case {
        // Names are held as bytes of the ANSI code page, which is why the accented ones are
        // converted first.
        std::string french;
        const char* builtIn;
    } cases[] = {
        {"titre 1", "Heading 1"},
        {"TM 3", "TOC 3"},
        {platform::WideToAnsiAcp(u"EN-TÊTE"), "Header"},
        {platform::WideToAnsiAcp(u"Liste à puces 2"), "List Bullet 2"},
        {"En-tete", ""},
        {"", ""},
        {"Heading 1", ""},
    };
    for (const Case& c : cases) {
        // The stale text proves that a name without a translation clears the result. An unaccented
        // En-tete and an already English name both count as unknown.
        std::string result = "stale";
        TranslateStyleName(c.french, result);
        EXPECT_EQ(result, c.builtIn) << c.french;
    }
}

}  // namespace
// A chain of bases far longer than any real document's: each style's formats and the styles
// derived from the root are found along the whole chain (and a cycle at its end stops it).
TEST(Styles, LongBasedOnChain) {
    // At this depth a walk that recursed once per style could run out of stack.
    constexpr int32_t N = 100000;
    TStyleList list;
    AddStyle(list, "Normal");
    for (int32_t i = 1; i < N; ++i)
        AddStyle(list, "S" + std::to_string(i), i - 1);
    list[0].CharFormat.Bold = 1;
    // Italic begins halfway: the last style inherits it, while the style just before the middle
    // must not see it.
    list[N / 2].CharFormat.Italic = 1;
    TCharFormat cf;
    list[N - 1].GetEffectiveFormats(&cf, nullptr, 0);
    EXPECT_EQ(cf.Bold, 1);
    EXPECT_EQ(cf.Italic, 1);
    list[N / 2 - 1].GetEffectiveFormats(&cf, nullptr, 0);
    EXPECT_NE(cf.Italic, 1);
    std::vector<int32_t> v;
    list.GetDerivedStyles(0, v, true);
    ASSERT_EQ(v.size(), size_t(N - 1));
    // ASSERT stops at the first wrong entry instead of reporting up to 99999 of them.
    for (int32_t i = 1; i < N; ++i)
        ASSERT_EQ(v[size_t(i - 1)], i);

    // The root based on the last style: the chain comes round and ends.
    list[0].BasedOn = N - 1;
    list[N - 1].GetEffectiveFormats(&cf, nullptr, 0);
    EXPECT_EQ(cf.Bold, 1);
    v.clear();
    list.GetDerivedStyles(0, v, true);
    // The root now has a base itself but is still left out of its own derived styles.
    EXPECT_EQ(v.size(), size_t(N - 1));
}

}  // namespace mv
