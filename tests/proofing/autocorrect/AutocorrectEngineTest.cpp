#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "proofing/Autocorrect.h"
#include "proofing/AutocorrectEngine.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/SpellcheckServices.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

std::unique_ptr<TDoc> LoadRtf(const std::string& Rtf) {
    return test::LoadRtfText(Rtf);
}

// An empty document whose text is in the language Lcid.
std::unique_ptr<TDoc> EmptyDoc(int Lcid = 1033) {
    return LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\lang" + std::to_string(Lcid) +
                   " \\par}");
}

std::string ParText(TDoc& D, int32_t Par = 0) {
    TDocRange R;
    MakeRange(Par, 0, Par, std::max(0, D.Par(Par).CharCount() - 1), R);
    WideString W;
    D.GetRangeTextW(R, false, W);
    return platform::WideToUtf8(W);
}

bool IsSeparatorTyped(char32_t C) {
    return C == ' ' || C == '.' || C == ',' || C == '"' || C == '\'' || C == '-' || C == ')' ||
           C == '!' || C == '?' || C == ';' || C == ':';
}

// Types UTF-8 text character by character as the window does: each character one operation,
// and after a separator the autocorrect operation.
void Type(TDoc& D, const std::string& Utf8) {
    const WideString W = platform::Utf8ToWide(Utf8);
    for (char16_t C : W) {
        TMemory Text;
        Text.AppendByte(uint8_t(C & 0xFF));
        Text.AppendByte(uint8_t(C >> 8));
        ASSERT_TRUE(
            D.PerformOperation(opTypeFormattedText, {&Text, uint16_t(efUnicodeText)}).Recorded());
        if (IsSeparatorTyped(C) && Options.Autocorrect.AsYouType)
            D.PerformOperation(opAutoCorrectTyping, {uint8_t(C < 256 ? C : ' '), D.Caret});
    }
}

class AutocorrectEngineTest : public ::testing::Test {
protected:
    AutocorrectEngineTest() : SavedOptions(Options.Autocorrect) {
        OldPresenter = MsgDlgPresenter();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        TAutocorrectHooks H;
        H.CapsLockOn = [this] { return CapsLock; };
        H.SwitchCapsLockOff = [this] { CapsLock = false; };
        H.IsSpelledCorrectly = [](uint32_t, const std::string& W) {
            return W == "Two" || W == "two";
        };
        SetAutocorrectHooks(H);
    }
    ~AutocorrectEngineTest() override {
        Options.Autocorrect = SavedOptions;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
    }
    TWindowlessRoot Root;
    TAutocorrectOptions SavedOptions;
    test::TMessageRecorder Messages;
    TMsgDlgPresenter* OldPresenter = nullptr;
    bool CapsLock = false;
};

TEST_F(AutocorrectEngineTest, EveryOpcodeRunsOnceTheRootIsUp) {
    for (uint8_t Op = 0; Op <= MaxOpcode; ++Op)
        EXPECT_TRUE(IsOperationAvailable(Op)) << int(Op);
}

// Once the start-up root is gone, a document's autocorrect steps reach no engine (its lists and
// managers went with the root).
TEST(AutocorrectEngineRootTest, TheOpcodesGoWithTheRoot) {
    { TWindowlessRoot Root; }
    EXPECT_FALSE(IsOperationAvailable(opAutoCorrectTyping));
    EXPECT_FALSE(IsOperationAvailable(opApplyAutoCorrectRule));
}

// The correction is an undo step of its own, after the step that typed the space.
TEST_F(AutocorrectEngineTest, TehSpaceThenOneUndoGivesTehSpace) {
    auto D = EmptyDoc();
    ASSERT_TRUE(D);
    Options.Autocorrect.CapSent = false;
    Type(*D, "teh ");
    EXPECT_EQ(ParText(*D), "the ");
    EXPECT_EQ(D->Caret.Char, 4);
    ASSERT_NE(D->LastOperation(), nullptr);
    EXPECT_EQ(D->LastOperation()->Kind, 43);
    D->Undo();
    EXPECT_EQ(ParText(*D), "teh ");
    EXPECT_EQ(D->Caret.Char, 4);
}

struct TTypedCase {
    const char* Typed;
    const char* Expected;
    bool CapSent;
};

TEST_F(AutocorrectEngineTest, RulesAfterTyping) {
    const TTypedCase Cases[] = {
        {"teh ", "the ", false},
        {"Teh ", "The ", false},
        {"TEH ", "THE ", false},
        {"i ", "I ", false},
        {"I ", "I ", false},
        {"he ", "hey ", false},  // the test's own pair
        {"the ", "the ", false}, // a key never matches the end of a longer word
        {"a - b", "a \xE2\x80\x93 b", false},
        {"(c)", "\xC2\xA9", false},
        {"TWo ", "Two ", false},
        {"TWO ", "TWO ", false},
        {"TWo2 ", "TWo2 ", false},
        {"say \"hi\" ", "say \xE2\x80\x9Chi\xE2\x80\x9D ", false},
        {"it's ", "it\xE2\x80\x99s ", false},
        {"hello. world ", "Hello. World ", true},
        {"teh cat ", "The cat ", true},
        {"see www.example.com. next ", "See www.example.com. next ", true},
    };
    for (const TTypedCase& C : Cases) {
        auto D = EmptyDoc();
        ASSERT_TRUE(D);
        GetAutocorrectManager().GetLangOptions(9).SetReplacement("he", "hey");
        GetAutocorrectManager().GetLangOptions(9).SetReplacement("i", "I");
        Options.Autocorrect.CapSent = C.CapSent;
        Type(*D, C.Typed);
        EXPECT_EQ(ParText(*D), C.Expected) << C.Typed;
    }
}

// Without a hook the program's own spellchecker decides: a word of two initial capitals that
// it knows ("OSes", plural of OS) stays as typed, one it does not know ("TWo") loses its
// second capital.
TEST_F(AutocorrectEngineTest, TwoInitialCapsAsksTheSpellchecker) {
    TAutocorrectHooks H = AutocorrectHooks();
    H.IsSpelledCorrectly = nullptr;
    SetAutocorrectHooks(H);
    const TSpellcheckOptions SavedSpell = Options.Spellcheck;
    test::TempDir Home;
    proofing_test::UseSpellchecker(Home.path(), 1033, {"OSes", "two", "the"});
    Options.Autocorrect.CapSent = false;
    for (const auto& [Typed, Expected] :
         {std::pair{"OSes ", "OSes "}, std::pair{"TWo ", "Two "}}) {
        auto D = EmptyDoc();
        ASSERT_TRUE(D);
        Type(*D, Typed);
        EXPECT_EQ(ParText(*D), Expected) << Typed;
    }
    // The spellcheck options that pass words by their form (capitalised, mixed case) do not
    // hide the misspelling from the rule, and are back on afterwards.
    Options.Spellcheck.Flags2 |= spIgnoreCapitalized | spIgnoreMixedCase;
    const uint16_t Flags = Options.Spellcheck.Flags2;
    {
        auto D = EmptyDoc();
        Type(*D, "TWo ");
        EXPECT_EQ(ParText(*D), "Two ");
        EXPECT_EQ(Options.Spellcheck.Flags2, Flags);
    }
    FreeSpellcheckGlobals();
    SetSpellcheckHooks(TSpellcheckHooks{});
    Options.Spellcheck = SavedSpell;
}

TEST_F(AutocorrectEngineTest, CapsLockWordIsInvertedAndTheKeySwitchedOff) {
    Options.Autocorrect.CapSent = false;
    {
        auto D = EmptyDoc();
        Type(*D, "cAPS ");
        EXPECT_EQ(ParText(*D), "cAPS ") << "Caps Lock is off: nothing to correct";
    }
    CapsLock = true;
    auto D = EmptyDoc();
    Type(*D, "cAPS ");
    EXPECT_EQ(ParText(*D), "Caps ");
    EXPECT_FALSE(CapsLock);
}

int32_t ScriptAt(TDoc& D, int32_t Char) {
    TCharFormat F;
    TDocRange R;
    MakeRange(0, Char, 0, Char + 1, R);
    D.GetRangeCharFormat(R, F, false);
    return F.Script;
}

TEST_F(AutocorrectEngineTest, FractionsAndOrdinalsGetScripts) {
    Options.Autocorrect.CapSent = false;
    struct TScriptCase {
        const char* Typed;
        std::vector<int32_t> Scripts; // of the characters, in order
    } Cases[] = {
        {"1/2 ", {1, 0, 2, 0}},     {"0/5 ", {0, 0, 0, 0}},     {"x1/2 ", {0, 0, 0, 0, 0}},
        {"21st ", {0, 0, 1, 1, 0}}, {"11st ", {0, 0, 0, 0, 0}},
    };
    for (const auto& C : Cases) {
        auto D = EmptyDoc();
        Type(*D, C.Typed);
        for (size_t i = 0; i < C.Scripts.size(); ++i)
            EXPECT_EQ(ScriptAt(*D, int32_t(i)), C.Scripts[i]) << C.Typed << " at " << i;
        if (std::string(C.Typed) == "1/2 ") {
            TCharFormat F;
            TDocRange R;
            MakeRange(0, 1, 0, 2, R);
            D->GetRangeCharFormat(R, F, false);
            EXPECT_EQ(F.Italic, 1);
        }
    }
    // A pair whose key is shorter than the fraction before the caret leaves the fraction whole
    // (it still applies elsewhere); a pair of the whole fraction applies.
    for (const auto& [Typed, Expected] :
         {std::pair{"1/2 ", "1/2 "}, std::pair{"a 2 ", "a two "},
          std::pair{"a 3/4 ", "a \xC2\xBE "}}) {
        auto D = EmptyDoc();
        GetAutocorrectManager().GetLangOptions(9).SetReplacement("2", "two");
        GetAutocorrectManager().GetLangOptions(9).SetReplacement("3/4", "\xBE");
        Type(*D, Typed);
        EXPECT_EQ(ParText(*D), Expected) << Typed;
    }
}

TEST_F(AutocorrectEngineTest, FrenchQuotesAndOrdinals) {
    Options.Autocorrect.CapSent = false;
    auto D = EmptyDoc(1036);
    Type(*D, "dit \"");
    EXPECT_EQ(ParText(*D), "dit \xC2\xAB ");
    ASSERT_EQ(D->Par(0).CharCount(), 7);
    EXPECT_EQ(D->Par(0).Chars.Data[5], scNonBreakingSpace) << "the space is nonbreaking";
    // XXe is an ordinal, not two initial capitals.
    // After an apostrophe a double quote opens a quotation (l'« ami »).
    auto L = EmptyDoc(1036);
    Type(*L, "l'\"");
    EXPECT_EQ(ParText(*L), "l\xE2\x80\x99\xC2\xAB ");
    auto E = EmptyDoc(1036);
    Type(*E, "XXe ");
    EXPECT_EQ(ParText(*E), "XXe ");
    EXPECT_EQ(ScriptAt(*E, 2), 1);
    EXPECT_EQ(ScriptAt(*E, 1), 0);
}

// A French date inserted as text ("1er janvier") has its words run through the ordinal rule by
// the spellcheck services' word run: the ending is raised, nothing else changes, and the
// change joins the operation before it.
TEST_F(AutocorrectEngineTest, AWordRunRaisesTheOrdinalOfAnInsertedFrenchDate) {
    Options.Autocorrect.AsYouType = false;
    auto D = EmptyDoc(1036);
    Type(*D, "jeudi 1er janvier 2026");
    Options.Autocorrect.AsYouType = true;
    TDocSpan Inserted;
    MakePos(0, 0, Inserted.Pos);
    Inserted.Count = D->Par(0).CharCount() - 1;
    const TOperation* Before = D->LastOperation();
    SpellcheckDocServices().AutocorrectWords(*D, Inserted, uint16_t(1u << acrOrdinals));
    EXPECT_EQ(ParText(*D), "jeudi 1er janvier 2026");
    EXPECT_EQ(ScriptAt(*D, 6), 0);
    EXPECT_EQ(ScriptAt(*D, 7), 1);
    EXPECT_EQ(ScriptAt(*D, 8), 1);
    EXPECT_EQ(ScriptAt(*D, 10), 0);
    ASSERT_NE(D->LastOperation(), Before);
    EXPECT_EQ(D->LastOperation()->UndoWithPrevious, 1);
    // Another rule's bit alone changes nothing.
    auto E = EmptyDoc(1036);
    Options.Autocorrect.AsYouType = false;
    Type(*E, "1er mai");
    Options.Autocorrect.AsYouType = true;
    Inserted.Count = E->Par(0).CharCount() - 1;
    SpellcheckDocServices().AutocorrectWords(*E, Inserted, uint16_t(1u << (acrOrdinals + 1)));
    EXPECT_EQ(ScriptAt(*E, 1), 0);
}

void TypeEnter(TDoc& D) {
    TMemory Text;
    Text.AppendByte(13);
    ASSERT_TRUE(D.PerformOperation(opTypeFormattedText, {&Text, uint16_t(0)}).Recorded());
    D.PerformOperation(opAutoCorrectTyping, {uint8_t(13), D.Caret});
}

const TAutoList* ListOf(TDoc& D, int32_t Par) {
    for (const auto& L : D.Lists)
        if (int32_t(L->Handle()) == D.Par(Par).ParFormat.List) return L.get();
    return nullptr;
}

// Enter at the end of a paragraph with a typed bullet or number makes it a list item, and the
// new paragraph continues the list; a space does not.
TEST_F(AutocorrectEngineTest, AutomaticListsStartedByEnter) {
    Options.Autocorrect.CapSent = false;
    struct {
        const char* Typed;
        const char* Text;
        int32_t Format;
    } Cases[] = {{"* item", "item", nfBullet},
                 {"1. first", "first", nfDecimal},
                 {"(a) one", "one", nfLowerLetter},
                 {"i) one", "one", nfLowerRoman}};
    for (const auto& C : Cases) {
        auto D = EmptyDoc();
        Type(*D, C.Typed);
        EXPECT_FALSE(D->Par(0).ParFormat.HasList()) << C.Typed;
        TypeEnter(*D);
        ASSERT_EQ(D->ParCount(), 2) << C.Typed;
        EXPECT_EQ(ParText(*D, 0), C.Text);
        const TAutoList* L = ListOf(*D, 0);
        ASSERT_NE(L, nullptr) << C.Typed;
        EXPECT_EQ(L->Levels[0].NumberFormat >= nfBullet, C.Format >= nfBullet) << C.Typed;
        if (C.Format < nfBullet) EXPECT_EQ(L->Levels[0].NumberFormat, C.Format) << C.Typed;
        EXPECT_EQ(ListOf(*D, 1), L) << "the new paragraph continues the list";
        // Without a gallery the list of its own hangs its label: text at half an inch,
        // the label a quarter inch before it.
        EXPECT_EQ(D->Par(0).ParFormat.LeftIndent, 720) << C.Typed;
        EXPECT_EQ(D->Par(0).ParFormat.FirstIndent, -360) << C.Typed;
        EXPECT_EQ(D->Caret.Par, 1);
        EXPECT_EQ(D->Caret.Char, 0);
        // One Undo gives the typed label back.
        D->Undo();
        EXPECT_EQ(ParText(*D, 0), C.Typed);
        EXPECT_FALSE(D->Par(0).ParFormat.HasList());
    }
    // "x" (Roman ten, letter 24) starts no list: a new list needs the number 1 (or 0).
    auto D = EmptyDoc();
    Type(*D, "x. nothing");
    TypeEnter(*D);
    EXPECT_FALSE(D->Par(0).ParFormat.HasList());
}

// A new "1." list after an earlier numbered list starts at 1 with a list of its own; the next
// number ("3." after two items) continues the earlier list; a new bullet list takes the earlier
// bullet list.
TEST_F(AutocorrectEngineTest, ANewNumberedListNeverJoinsAnEarlierOne) {
    Options.Autocorrect.CapSent = false;
    for (const char* Label : {"1. ", "3. ", "* "}) {
        auto D = EmptyDoc();
        Type(*D, std::string(Label) == "* " ? "* one" : "1. one");
        TypeEnter(*D);
        Type(*D, "two");
        TypeEnter(*D);
        ASSERT_EQ(D->ParCount(), 3);
        const TAutoList* First = ListOf(*D, 0);
        ASSERT_NE(First, nullptr);
        // The list ends; a plain paragraph, then a new list typed.
        D->Par(2).ParFormat.List = 0;
        Type(*D, "Plain text");
        TMemory Enter;
        Enter.AppendByte(13);
        D->PerformOperation(opTypeFormattedText, {&Enter, uint16_t(0)});
        Type(*D, std::string(Label) + "again");
        TypeEnter(*D);
        const TAutoList* Again = ListOf(*D, 3);
        ASSERT_NE(Again, nullptr) << Label;
        if (std::string(Label) == "* ") {
            EXPECT_EQ(Again, First) << "the bullet list is taken again";
        } else if (std::string(Label) == "3. ") {
            EXPECT_EQ(Again, First) << "the third item continues the list";
            EXPECT_EQ(ParText(*D, 3), "again");
        } else {
            EXPECT_NE(Again, First) << "the new list numbers from 1";
            EXPECT_EQ(Again->Levels[0].Start, 1);
        }
    }
}

// No rule changes text in a font of the symbol character set: its letters are signs.
TEST_F(AutocorrectEngineTest, SymbolFontTextIsLeftAsTyped) {
    Options.Autocorrect.CapSent = true;
    auto S = LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\f1\\lang1033 "
                     "\\par}");
    for (const char* Typed : {"teh ", "a. b ", "TWo ", "(c) "}) {
        Type(*S, Typed);
    }
    EXPECT_EQ(ParText(*S), "teh a. b TWo (c) ");
}

// A whole-document run leaves text in a symbol font as it stands too (its rules are asked first
// and the font only where one would change something), and corrects the same text around it.
TEST_F(AutocorrectEngineTest, WholeDocumentRunLeavesSymbolFontText) {
    Options.Autocorrect.CapSent = false;
    auto D = LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\lang1033 "
                     "{\\f0 see teh }{\\f1 teh one,two }{\\f0 teh end}\\par}");
    ASSERT_TRUE(D);
    AutocorrectDocument(*D);
    EXPECT_EQ(ParText(*D), "see the teh one,two the end");
}

// A word that starts in a symbol font is left as typed even when its end and the separator
// after it are in a text font; the same word in the text font alone is corrected.
TEST_F(AutocorrectEngineTest, SymbolFontWordBeforeATextFontSpaceIsLeftAsTyped) {
    Options.Autocorrect.CapSent = false;
    for (const bool Symbol : {true, false}) {
        auto D = LoadRtf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 "
                                     "Symbol;}}\\lang1033 {\\f0 see }{") +
                         (Symbol ? "\\f1" : "\\f0") + " te}{\\f0 h }\\par}");
        TDocPos Pos;
        MakePos(0, 8, Pos);
        D->PerformOperation(opAutoCorrectTyping, {uint8_t(' '), Pos});
        EXPECT_EQ(ParText(*D), Symbol ? "see teh " : "see the ") << Symbol;
    }
}

// Enter after a sign typed in a symbol font, or after a small picture, in front of a tab and
// text starts a bullet list whose bullet is that sign (in its font) or that picture; a picture
// larger than an inch starts none.
TEST_F(AutocorrectEngineTest, SymbolAndPictureBulletsStartBulletLists) {
    Options.Autocorrect.CapSent = false;
    const std::string Head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
                             "\\f0\\lang1033 ";
    auto EnterAtEnd = [](TDoc& D) {
        MakePos(0, D.Par(0).CharCount() - 1, D.Caret);
        TypeEnter(D);
    };
    {
        auto D = LoadRtf(Head + "{\\f1 \\'a7}\\tab item\\par}");
        D->Par(0).BuildWideText();
        const char16_t Sign = D->Par(0).WideText()[0];
        EnterAtEnd(*D);
        const TAutoList* L = ListOf(*D, 0);
        ASSERT_NE(L, nullptr) << "a sign in a symbol font is a bullet";
        EXPECT_EQ(ParText(*D, 0), "item");
        EXPECT_EQ(L->Levels[0].LevelText, std::u16string(1, Sign));
        EXPECT_GE(L->Levels[0].NumberFormat, int32_t(nfBullet));
        EXPECT_EQ(FontCharsetOf(L->Levels[0].CharFormat.Font), 2) << "in the sign's font";
        EXPECT_EQ(ListOf(*D, 1), L);
    }
    for (const int Twips : {720, 1440, 2000}) {
        for (const char* Gap : {"\\tab ", " ", ""}) {
            auto D = LoadRtf(Head + "{\\pict\\emfblip\\picwgoal" + std::to_string(Twips) +
                             "\\pichgoal720 0a0b0c}" + Gap + "item\\par}");
            EnterAtEnd(*D);
            const TAutoList* L = ListOf(*D, 0);
            if (Twips > 1440) {
                EXPECT_EQ(L, nullptr) << "a picture larger than an inch is no bullet";
                continue;
            }
            ASSERT_NE(L, nullptr) << Twips << " '" << Gap << "'";
            EXPECT_EQ(ParText(*D, 0), "item");
            ASSERT_NE(L->Levels[0].PictureBullet, nullptr);
            EXPECT_EQ(L->Levels[0].PictureBullet->Width, Twips);
            EXPECT_EQ(ListOf(*D, 1), L);
            // One Undo gives the typed picture back.
            D->Undo();
            EXPECT_EQ(D->Par(0).Chars.Data[0], PictureCharByte);
            EXPECT_FALSE(D->Par(0).ParFormat.HasList());
        }
    }
}

TEST_F(AutocorrectEngineTest, TypedAddressBecomesAHyperlink) {
    Options.Autocorrect.CapSent = false;
    auto D = EmptyDoc();
    Type(*D, "see www.example.com ");
    EXPECT_EQ(ParText(*D), "see www.example.com ");
    ASSERT_EQ(D->Fields.size(), 1u);
    EXPECT_EQ(D->Fields[0]->FieldType, ftHyperlink);
    EXPECT_NE(D->Fields[0]->Code.find("http://www.example.com"), std::string::npos)
        << D->Fields[0]->Code;
    D->Undo();
    EXPECT_TRUE(D->Fields.empty());
    // In a symbol font the same letters are no address (the address finder leaves them out).
    auto S = LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\f1\\lang1033 "
                     "\\par}");
    Type(*S, "see www.example.com ");
    EXPECT_TRUE(S->Fields.empty());
    Options.Autocorrect.FmtURL = false;
    auto E = EmptyDoc();
    Type(*E, "see www.example.com ");
    EXPECT_TRUE(E->Fields.empty());
}

// A whole-document run links the addresses that typing links, with or without a closing
// "/".
TEST_F(AutocorrectEngineTest, WholeDocumentRunLinksAddresses) {
    // The body ends in " now.": an address followed by two separators ("www.x.com, now.")
    // is met only where the character two back is a separator.
    for (const char* Address :
         {"www.example.com", "www.example.com/", "http://example.com/a/", "www.example.com/docs/",
          "www.example.com,", "(www.example.com)", "www.example.com.", "\"www.example.com\"",
          "x www.example.com", "x www.example.com;"}) {
        const std::string Body = std::string("See ") + Address + " now.";
        auto Typed = EmptyDoc();
        Type(*Typed, Body);
        auto Run =
            LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\lang1033 " + Body + "\\par}");
        AutocorrectDocument(*Run);
        for (TDoc* D : {Typed.get(), Run.get()}) {
            ASSERT_EQ(D->Fields.size(), 1u) << Address << (D == Run.get() ? " (run)" : " (typed)");
            EXPECT_EQ(D->Fields[0]->FieldType, ftHyperlink);
        }
        EXPECT_EQ(Run->Fields[0]->Code, Typed->Fields[0]->Code) << Address;
        EXPECT_EQ(ParText(*Run), ParText(*Typed)) << Address;
    }
}

// The spacing rules run in whole-document runs (never after typing).
TEST_F(AutocorrectEngineTest, SpacingRulesInAWholeDocumentRun) {
    struct {
        const char* Body;
        const char* Expected;
    } Cases[] = {
        {"One,two and three.", "One, two and three."},
        {"A  lot   of spaces.", "A lot of spaces."},
        {"End.  Next one.", "End.  Next one."},
        {"Pay 3,50 or 1.5 now.", "Pay 3,50 or 1.5 now."},
        {"Nothing to change here.", "Nothing to change here."},
        // A comma at the very start of the text gets its space as anywhere else.
        {",and so on.", ", and so on."},
    };
    for (const auto& C : Cases) {
        auto D = LoadRtf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\lang1033 ") +
                         C.Body + "\\par}");
        ASSERT_TRUE(D);
        AutocorrectDocument(*D);
        EXPECT_EQ(ParText(*D), C.Expected) << C.Body;
    }
}

// A period inside a word the spellchecker knows ("i.e.") gets no space after it, even where
// the exceptions do not list the word; one inside an unknown word ("one.two") does.
TEST_F(AutocorrectEngineTest, MissingSpaceRuleAsksTheSpellcheckUnit) {
    TAutocorrectHooks H = AutocorrectHooks();
    H.IsSpelledCorrectly = nullptr;
    SetAutocorrectHooks(H);
    const TSpellcheckOptions SavedSpell = Options.Spellcheck;
    test::TempDir Home;
    proofing_test::UseSpellchecker(Home.path(), 1033,
                                   {"use", "i.e.", "this", "one", "two", "then"});
    GetAutocorrectManager().GetLangOptions(9).OtherEx.clear();
    for (const auto& [Body, Expected] : {std::pair{"Use i.e. this.", "Use i.e. this."},
                                         std::pair{"Use one.two then.", "Use one. two then."}}) {
        auto D = LoadRtf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\lang1033 ") +
                         Body + "\\par}");
        ASSERT_TRUE(D);
        AutocorrectDocument(*D);
        EXPECT_EQ(ParText(*D), Expected) << Body;
    }
    FreeSpellcheckGlobals();
    SetSpellcheckHooks(TSpellcheckHooks{});
    Options.Spellcheck = SavedSpell;
}

// The rules of the language flags: French ligatures (not in moelle), French thousands (off
// unless switched on), Spanish ordinals.
TEST_F(AutocorrectEngineTest, LanguageFlagRules) {
    Options.Autocorrect.CapSent = false;
    struct {
        int Lcid;
        const char* Typed;
        const char* Expected;
    } Cases[] = {
        {1036, "oeuvre ", "\xC5\x93uvre "}, {1036, "moelle ", "moelle "},
        {1036, "1234567 ", "1234567 "},     {3082, "1o ", "1\xC2\xBA "},
        {3082, "2a ", "2\xC2\xAA "},        {3082, "xo ", "xo "},
    };
    for (const auto& C : Cases) {
        auto D = EmptyDoc(C.Lcid);
        Type(*D, C.Typed);
        EXPECT_EQ(ParText(*D), C.Expected) << C.Typed;
    }
    GetAutocorrectManager().GetLangOptions(12).Flags |= acfFrenchThousands;
    auto D = EmptyDoc(1036);
    Type(*D, "1234567 ");
    EXPECT_EQ(ParText(*D), "1 234 567 ");
    EXPECT_EQ(D->Par(0).Chars.Data[1], scNonBreakingSpace);
}

TEST_F(AutocorrectEngineTest, ExceptionCaseRule) {
    struct {
        const char16_t* W;
        const char16_t* E;
        bool Match;
    } Cases[] = {
        {u"GHz", u"GHz", true},      {u"ghz", u"GHz", false},          {u"GHZ", u"GHz", false},
        {u"Etc.", u"etc.", true},    {u"ETC.", u"etc.", true},         {u"eBook", u"eBook", true},
        {u"EBOOK", u"eBook", false}, {u"New-York", u"new-York", true}, {u"ab", u"abc", false},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(AutocorrectExceptionMatch(C.W, C.E), C.Match)
            << platform::WideToUtf8(C.W) << " ~ " << platform::WideToUtf8(C.E);
    // French, accepting capitals without accents: a capital of the text matches the accented
    // vowel of the entry there, a small letter does not.
    struct {
        const char16_t* W;
        const char16_t* E;
        bool Unaccented, Match;
    } French[] = {
        {u"ETAT", u"\u00E9tat", false, false},      {u"ETAT", u"\u00E9tat", true, true},
        {u"etat", u"\u00E9tat", true, false},       {u"\u00C9TAT", u"etat", true, false},
        {u"ELEVE", u"\u00E9l\u00E8ve", true, true},
    };
    for (const auto& C : French)
        EXPECT_EQ(AutocorrectExceptionMatch(C.W, C.E, C.Unaccented), C.Match)
            << platform::WideToUtf8(C.W) << " ~ " << platform::WideToUtf8(C.E) << " "
            << C.Unaccented;
    // The exception lists follow the option: "ETat" is the listed "\u00E9tat" typed in capitals
    // without the accent, so rule 1 leaves it alone only while the option is on.
    for (const bool Unaccented : {false, true}) {
        TAutocorrectLangOptions& O = GetAutocorrectManager().GetLangOptions(12);
        O.OtherEx = {"\xE9tat"};
        if (Unaccented)
            O.Flags |= acfFrenchUnaccentedCaps;
        else
            O.Flags &= ~acfFrenchUnaccentedCaps;
        Options.Autocorrect.CapSent = false;
        auto D = EmptyDoc(1036);
        Type(*D, "ETat ");
        EXPECT_EQ(ParText(*D), Unaccented ? "ETat " : "Etat ") << Unaccented;
    }
}

// An address that is a link already, read without the link look, gets the look of the
// options (colour and underline) in a whole-document run; no second link is made.
TEST_F(AutocorrectEngineTest, ALinkWithoutItsLookGetsIt) {
    const TCharFormat SavedLook = Options.Edit.HLinkFormat;
    Options.Edit.HLinkFormat.Underline = ulSingle;
    Options.Edit.HLinkFormat.Color = 0xFF0000;
    auto D = LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\lang1033 See "
                     "{\\field{\\*\\fldinst HYPERLINK \"http://www.example.com/\"}"
                     "{\\fldrslt www.example.com}} now.\\par}");
    ASSERT_TRUE(D);
    ASSERT_EQ(D->Fields.size(), 1u);
    AutocorrectDocument(*D);
    ASSERT_EQ(D->Fields.size(), 1u);
    EXPECT_EQ(ParText(*D), "See www.example.com now.");
    TCharFormat F;
    TDocRange R;
    MakeRange(0, 6, 0, 9, R); // "w.e" inside the link's text
    D->GetRangeCharFormat(R, F, false);
    EXPECT_EQ(F.Underline, ulSingle);
    EXPECT_EQ(F.Color, 0xFF0000);
    Options.Edit.HLinkFormat = SavedLook;
}

// The whole-document run: each change offered through the notice; Cancel undoes the change
// it shows and ends the run without a summary.
TEST_F(AutocorrectEngineTest, WholeDocumentRunWithAScriptedNotice) {
    std::vector<int> Answers;
    std::vector<std::string> Shown;
    TAutocorrectHooks H = AutocorrectHooks();
    H.Notice = [&](TDoc& Doc, const std::string& Text, const std::string&, uint32_t, bool Poll) {
        if (Poll) return int(anrNone);
        Shown.push_back(Text + "|" + ParText(Doc));
        if (Answers.empty()) return int(anrAccept);
        const int A = Answers.front();
        Answers.erase(Answers.begin());
        return A;
    };
    SetAutocorrectHooks(H);
    const std::string Rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\lang1033 Say teh cat and teh dog.\\par}";

    auto D = LoadRtf(Rtf);
    ASSERT_TRUE(D);
    Answers = {anrAccept, anrCancel};
    EXPECT_EQ(AutocorrectDocument(*D), -1);
    EXPECT_EQ(ParText(*D), "Say the cat and teh dog.");
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[0], "Replace\r\"teh\" with\r\"the\"|Say the cat and teh dog.");
    EXPECT_EQ(Shown[1], "Replace\r\"teh\" with\r\"the\"|Say the cat and the dog.");
    EXPECT_TRUE(Messages.Infos.empty()) << "Cancel shows no summary";
    EXPECT_FALSE(D->CanRedo());

    auto E = LoadRtf(Rtf);
    Shown.clear();
    Answers = {};
    EXPECT_EQ(AutocorrectDocument(*E), 2);
    EXPECT_EQ(ParText(*E), "Say the cat and the dog.");
    ASSERT_EQ(Messages.Infos.size(), 1u);
    EXPECT_EQ(Messages.Infos[0], "AutoCorrect complete.\r2 change(s) made.");
    // One Undo takes back all the run's changes.
    E->Undo();
    EXPECT_EQ(ParText(*E), "Say teh cat and teh dog.");

    // Reject All: the pair is not applied again in this run, nor while typing until the
    // next run.
    auto F = LoadRtf(Rtf);
    Messages.Clear();
    Shown.clear();
    Answers = {anrRejectAll};
    EXPECT_EQ(AutocorrectDocument(*F), 0);
    EXPECT_EQ(ParText(*F), "Say teh cat and teh dog.");
    EXPECT_EQ(Shown.size(), 1u);
    // The next run asks again: a rejection holds for the run it was given in.
    auto F2 = LoadRtf(Rtf);
    Shown.clear();
    EXPECT_EQ(AutocorrectDocument(*F2), 2);
    EXPECT_EQ(ParText(*F2), "Say the cat and the dog.");
    EXPECT_EQ(Shown.size(), 2u);

    // The notice names the pair as stored, whatever the case of the text it matched.
    auto G = LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\lang1033 Teh end.\\par}");
    Shown.clear();
    EXPECT_EQ(AutocorrectDocument(*G), 1);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "Replace\r\"teh\" with\r\"the\"|The end.");
}

} // namespace
} // namespace mv
