// Context menus of the document window: the groups joined for each place pressed with the
// right button, the spelling menu of a flagged word, following hyperlinks with a click and
// the hints of links and notes.
#include <map>
#include <memory>

#include "document/Fields.h"
#include "document/Selection.h"
#include "docwindow/ContextMenu.h"
#include "docwindow/HitTest.h"
#include "docwindow/Ruler.h"
#include "foundation/Hooks.h"
#include "foundation/Links.h"
#include "foundation/Options.h"
#include "foundation/ui/MenuRes.h"
#include "platform/base/Encoding.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "tests/docwindow/WindowFixture.h"

namespace mv::test {
namespace contextmenu {

constexpr uint32_t L = MK_LBUTTON;
constexpr uint32_t R = MK_RBUTTON;

// A shell that builds the group menus from the menu resources, records the menu it is asked
// to show, and answers the spelling check with a prepared result.
class TMenuHost : public TRecordingHost, public TDocWindowMenus, public TDocWindowSpelling {
public:
    std::map<std::string, std::unique_ptr<platform::TPopupMenu>> Menus;
    std::string Shown;     // the top-level captions of the menu shown last, "|" between
    std::string ShownFull; // with the sub-items in brackets
    TPoint ShownAt;
    bool HadExclude = false;
    int Highlights = 0;
    std::unique_ptr<TWordCheck> Check;
    std::vector<int32_t> History;
    std::vector<std::string> Choices;
    TPoint Shift{1000, 2000};

    platform::TPopupMenu* ResourcePopupMenu(const std::string& Name) override {
        auto& M = Menus[Name];
        if (!M) {
            M = std::make_unique<platform::TPopupMenu>(nullptr);
            LoadMenuResource(M.get(), Name, false);
        }
        return M.get();
    }
    static std::string Captions(const platform::TMenuItem* Item, bool Deep) {
        std::string S;
        for (int i = 0; i < Item->Count(); ++i) {
            const platform::TMenuItem* I = Item->Items(i);
            if (i) S += "|";
            S += platform::WideToUtf8(I->CaptionW());
            if (Deep && I->Count()) S += "[" + Captions(I, true) + "]";
        }
        return S;
    }
    // The context clicks handed over with the menus, and whether the menu showed inside.
    std::vector<TContextClick> Clicks;
    const TContextClick* RunningClick = nullptr;
    bool TrackedInClick = false;
    void WithContextClick(const TContextClick& Click, const std::function<void()>& Show) override {
        Clicks.push_back(Click);
        RunningClick = &Click;
        Show();
        RunningClick = nullptr;
    }
    void TrackContextMenu(platform::TPopupMenu* Menu, TPoint Pt, const TRect* Exclude) override {
        TrackedInClick = RunningClick != nullptr;
        Shown = Captions(Menu->Items(), false);
        ShownFull = Captions(Menu->Items(), true);
        ShownAt = Pt;
        HadExclude = Exclude != nullptr;
    }
    bool CheckWordAtCaret(TDoc&, TWordCheck& Result) override {
        if (!Check) return false;
        Result = *Check;
        return true;
    }
    WideString CommandMenuCaption(int32_t Command) override {
        return platform::Utf8ToWide("Cmd" + std::to_string(Command));
    }
    std::vector<int32_t> LanguageHistory() override { return History; }
    void HighlightFirstMenuItem() override { ++Highlights; }
    void SpellingMenuChoice(TDoc&, const TWordCheck& W, int Action, int32_t Value) override {
        Choices.push_back(W.Misspelt + " " + std::to_string(Action) + " " + std::to_string(Value));
    }
};

// The menu captions of each group resource.
const char* const Clipboard = "C&ut|&Copy|&Paste|Paste As &Environment|&Delete|-|"
                              "Append to Didido &Vori|Add to Clip Library...|"
                              "&Save Selection As...";
const char* const TextFormat = "Sect&ion Break|-|&Font...|Para&graph...|List...|-|Thesaurus...";

class ContextMenuTest : public WindowFixture {
protected:
    ContextMenuTest() {
        TDocWindowServices H;
        H.Use(Menu);
        SetDocWindowServices(H);
    }
    // The client point halfway across character Char of paragraph Par, halfway down its line.

    int32_t CharOf(const std::string& S, int32_t Par = 0) {
        return int32_t(PlainText(*Doc, Par).find(S));
    }
    // A right press and release at the middle of the character; the menu shown ("" none).
    std::string RightClick(TPoint P) {
        Menu.Shown = "<none>";
        Form().WMRButtonDown(R, P.X, P.Y);
        Form().WMRButtonUp(0, P.X, P.Y);
        return Menu.Shown;
    }
    TField* FieldOfType(uint8_t Type) {
        for (const auto& F : Doc->Fields)
            if (F->Kind == fkField && F->FieldType == Type) return F.get();
        return nullptr;
    }
    TMenuHost Menu;
};

// ---- Joining the groups -----------------------------------------------------------------

TEST(ContextMenuJoin, SeparatorsBetweenGroupsExceptWithinOneField) {
    struct TCase {
        uint32_t Groups;
        const char* Joined;
    } Cases[] = {
        {cgClipboard, "CLIPBRD"},
        {cgClipboard | cgTextFormat, "CLIPBRD,-,TXTFMT"},
        {cgClipboard | cgField | cgHyperlink, "CLIPBRD,-,FIELD,HLINK"},
        {cgClipboard | cgField | cgHyperlink | cgToc | cgList, "CLIPBRD,-,FIELD,HLINK,TOC,-,LIST"},
        {cgClipboard | cgHyperlink | cgToc, "CLIPBRD,-,HLINK,TOC"},
        {cgClipboard | cgToc | cgNoteRef, "CLIPBRD,-,TOC,-,NOTEREF"},
        {cgClipboard | cgObject | cgNote, "CLIPBRD,-,OBJ,-,NOTE"},
        {cgHyperlink, "HLINK"},
        {0, ""},
    };
    for (const TCase& C : Cases) {
        std::string S;
        for (const std::string& Part : JoinContextGroups(C.Groups))
            S += (S.empty() ? "" : ",") + (Part.empty() ? std::string("-") : Part);
        EXPECT_EQ(S, C.Joined) << std::hex << C.Groups;
    }
}

// ---- The joined text menu per place pressed ---------------------------------------------

TEST_F(ContextMenuTest, PlainTextShowsClipboardAndTextFormatAndMovesTheCaret) {
    Open("One two three.\\par Second paragraph.");
    const TPoint P = MidOf(1, 3);
    EXPECT_EQ(RightClick(P), std::string(Clipboard) + "|-|" + TextFormat);
    EXPECT_EQ(Doc->Caret.Par, 1);
    EXPECT_FALSE(Doc->HasSelection());
    EXPECT_EQ(Form().FAtPointer.Pos.Par, 1);
    EXPECT_FALSE(Menu.HadExclude);
    EXPECT_EQ(Menu.ShownAt, Form().ClientToScreen(P));
}

TEST_F(ContextMenuTest, SelectionKeptInsideAndDroppedOutside) {
    Open("One two three four five.");
    Doc->SetSelection(0, 4, 0, 13, 0);
    EXPECT_EQ(RightClick(MidOf(0, 6)), std::string(Clipboard) + "|-|" + TextFormat);
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_EQ(Doc->Selection->First()->From.Char, 4);
    EXPECT_EQ(Doc->Selection->First()->To.Char, 13);

    EXPECT_EQ(RightClick(MidOf(0, 20)), std::string(Clipboard) + "|-|" + TextFormat);
    EXPECT_FALSE(Doc->HasSelection());
}

TEST_F(ContextMenuTest, FieldsLinksNotesAndTheirGroups) {
    Open("a {\\field{\\*\\fldinst DATE}{\\fldrslt today}} b "
         "{\\field{\\*\\fldinst HYPERLINK \"http://one.example\"}{\\fldrslt link}} c"
         "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Note text.} d "
         "{\\field{\\*\\fldinst SYMBOL 65}{\\fldrslt A}} e");
    const std::string Base = std::string(Clipboard) + "|-|";
    // An ordinary field: the field group; the caret goes to the pointed character.
    EXPECT_EQ(RightClick(MidOf(0, CharOf("today") + 2)), Base + TextFormat + "|-|Fi&eld");
    EXPECT_EQ(Doc->Caret.Char, CharOf("today") + 2);
    EXPECT_EQ(Form().FAtPointer.Pos.Char, CharOf("today") + 2);
    // A hyperlink: its own group.
    EXPECT_EQ(RightClick(MidOf(0, CharOf("link") + 1)), Base + TextFormat + "|-|&Hyperlink");
    // The note reference mark.
    int32_t Mark = -1;
    for (const auto& F : Doc->Fields)
        if (F->Kind == fkNoteRef) Mark = Doc->GetFieldRange(F.get()).From.Char;
    ASSERT_GE(Mark, 0);
    EXPECT_EQ(RightClick(MidOf(0, Mark)), Base + TextFormat + "|-|&Note Reference");
    // A SYMBOL field is no field for the menu.
    EXPECT_EQ(RightClick(MidOf(0, CharOf("A e"))), Base + TextFormat);
    // The field group's items come from its resource.
    RightClick(MidOf(0, CharOf("today") + 2));
    EXPECT_NE(Menu.ShownFull.find("Fi&eld[&Update|&Modify Properties|&Select|&Copy|Convert To "
                                  "&Text|&Delete]"),
              std::string::npos)
        << Menu.ShownFull;
}

// The menu shows inside the run that hands its commands what this click found.
TEST_F(ContextMenuTest, TheMenuShowsWithWhatTheClickFoundHandedOver) {
    Open("a {\\field{\\*\\fldinst HYPERLINK \"http://one.example\"}{\\fldrslt link}} b");
    RightClick(MidOf(0, CharOf("link") + 1));
    ASSERT_EQ(Menu.Clicks.size(), 1u);
    EXPECT_TRUE(Menu.TrackedInClick);
    ASSERT_EQ(Menu.Clicks[0].Links.size(), 1u);
    EXPECT_EQ(Menu.Clicks[0].Links, Form().FAtPointer.Links);
    EXPECT_EQ(Menu.Clicks[0].Pos.Char, Form().FAtPointer.Pos.Char);
    RightClick(MidOf(0, CharOf("b")));
    ASSERT_EQ(Menu.Clicks.size(), 2u);
    EXPECT_TRUE(Menu.Clicks[1].Links.empty());
}

// A right click on a field outside the selection drops the selection and acts at the field;
// inside it the selection stays.
TEST_F(ContextMenuTest, FieldInsideAndOutsideTheSelection) {
    Open("a {\\field{\\*\\fldinst DATE}{\\fldrslt today}} b c d e f g");
    const int32_t InField = CharOf("today") + 2;
    Doc->SetSelection(0, 0, 0, CharOf(" b") + 1, 0);
    EXPECT_NE(RightClick(MidOf(0, InField)).find("Fi&eld"), std::string::npos);
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_EQ(Doc->Selection->First()->To.Char, CharOf(" b") + 1);

    Doc->SetSelection(0, CharOf("c d"), 0, CharOf("f g"), 0);
    EXPECT_NE(RightClick(MidOf(0, InField)).find("Fi&eld"), std::string::npos);
    EXPECT_FALSE(Doc->HasSelection());
    EXPECT_EQ(Doc->Caret.Char, InField);
}

// A hyperlink inside a table of contents: both groups with no separator between them.
TEST_F(ContextMenuTest, HyperlinkInsideTableOfContents) {
    Open("{\\field{\\*\\fldinst TOC \\\\o \"1-3\" \\\\h}{\\fldrslt "
         "{\\field{\\*\\fldinst HYPERLINK \\\\l \"_Toc1\"}{\\fldrslt Heading one}}}} after");
    ASSERT_NE(FieldOfType(ftToc), nullptr);
    EXPECT_EQ(RightClick(MidOf(0, 3)),
              std::string(Clipboard) + "|-|" + TextFormat + "|-|&Hyperlink|Tab&le Of Contents");
}

TEST_F(ContextMenuTest, ListParagraphAddsTheListGroup) {
    Open("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}{\\*\\listtable{\\list\\listsimple{\\listlevel"
         "\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li360}\\listid300}}"
         "{\\*\\listoverridetable{\\listoverride\\listid300\\listoverridecount0\\ls1}}"
         "\\pard\\ls1 item one\\par item two\\par\\pard plain}");
    ASSERT_TRUE(Doc->Par(0).ParFormat.HasList());
    EXPECT_EQ(RightClick(MidOf(0, 2)), std::string(Clipboard) + "|-|" + TextFormat + "|-|&List");
    EXPECT_EQ(RightClick(MidOf(2, 2)), std::string(Clipboard) + "|-|" + TextFormat);
}

TEST_F(ContextMenuTest, PictureIsSelectedThenShowsTheObjectGroup) {
    Open("a{\\pict\\emfblip\\picwgoal1440\\pichgoal1440 0a0b0c}b\\par");
    THitInfo H;
    for (int32_t Y = 0; Y < 400 && !H.OverObject; Y += 4)
        for (int32_t X = 0; X < 700 && !H.OverObject; X += 4)
            Form().HitTest(X, Y, H);
    ASSERT_TRUE(H.OverObject);
    const TPoint Mid = Form().ViewToClient(TPoint{(H.ObjectRect.Left + H.ObjectRect.Right) / 2,
                                                  (H.ObjectRect.Top + H.ObjectRect.Bottom) / 2});
    EXPECT_EQ(RightClick(Mid), std::string(Clipboard) + "|-|&Object");
    EXPECT_TRUE(Doc->IsObjectSelected());
}

// Outside the text (below the page, in the header while the body is edited) no menu shows;
// the magnifying glass zooms out and the format picker ends its tool instead.
TEST_F(ContextMenuTest, NoMenuOutsideTextOrWithTools) {
    Open("Short.");
    EXPECT_EQ(RightClick(TPoint{2, 2}), "<none>");
    Menu.Tool = 6;
    EXPECT_EQ(RightClick(MidOf(0, 2)), "<none>");
    EXPECT_TRUE(Menu.Log.Has("Execute 700"));
}

// The context-menu key's placement record keeps the caret's line uncovered.
TEST_F(ContextMenuTest, KeyboardPlacementGivesTheExclusionRectangle) {
    Open("Some text.");
    TDocForm::TPopupPlacement Place;
    Place.Exclude = TRect{1, 2, 3, 4};
    Form().FPopupPlacement = &Place;
    RightClick(MidOf(0, 2));
    Form().FPopupPlacement = nullptr;
    EXPECT_TRUE(Menu.HadExclude);
}

// The rulers, the scroll bars and the page panel get their own menus.
TEST_F(ContextMenuTest, ControlMenus) {
    Open("Text.");
    Form().BindControlMenus();
    ASSERT_NE(Form().Ruler->PopupMenu(), nullptr);
    EXPECT_EQ(TMenuHost::Captions(Form().Ruler->PopupMenu()->Items(), false),
              "&Paragraph...|&Tabs...|&Columns...|-|Pa&ge Settings...|-|&Hide Ruler");
    EXPECT_EQ(TMenuHost::Captions(Form().VerRuler->PopupMenu()->Items(), false),
              "Pa&ge Settings...|-|&Hide Ruler");
    EXPECT_EQ(TMenuHost::Captions(Form().HorScrlBar95->PopupMenu()->Items(), false), "&Hide");
    EXPECT_EQ(Form().VerScrlBar95->PopupMenu(), Form().PageScrlPanel->PopupMenu());
    EXPECT_EQ(TMenuHost::Captions(Form().VerScrlBar95->PopupMenu()->Items(), false),
              "&Top|&Bottom|-|P&revious Bookmark|&Next Bookmark|-|&Hide");
}

// ---- The spelling menu ------------------------------------------------------------------

class SpellingMenuTest : public ContextMenuTest {
protected:
    // "Thsi" flagged at the start of the first paragraph.
    void Flag(std::vector<std::string> Suggestions, bool Doubled = false, bool NoChecker = false) {
        Menu.Check = std::make_unique<TWordCheck>();
        MakeRange(0, 0, 0, 4, Menu.Check->Range);
        Menu.Check->Wrong = !Doubled && !NoChecker;
        Menu.Check->Doubled = Doubled;
        Menu.Check->NoSpellchecker = NoChecker;
        Menu.Check->Language = 1033;
        Menu.Check->Misspelt = "Thsi";
        Menu.Check->Suggestions = std::move(Suggestions);
        Menu.Check->Dictionaries = {"/home/u/dicts/Custom.dic"};
    }
};

TEST_F(SpellingMenuTest, SuggestionsAboveIgnoreAllAndInTheAutoCorrectSubmenu) {
    Open("Thsi is text.");
    Flag({"This", "Thus", "Tahiti"});
    RightClick(MidOf(0, 2));
    EXPECT_EQ(Menu.Shown, "This|Thus|Tahiti|-|Ignore All|Clear Ignored Words|Add to Dictionary|"
                          "Edit Dictionary...|-|Add to AutoCorrect|Language|Spellcheck Dialog...|"
                          "Spellcheck Options|-|Thesaurus...");
    EXPECT_NE(Menu.ShownFull.find("Add to AutoCorrect[This|Thus|Tahiti|-|More...]"),
              std::string::npos)
        << Menu.ShownFull;
    EXPECT_EQ(Menu.Highlights, 1);
    EXPECT_TRUE(Menu.HadExclude);
    // A suggestion replaces the word through the spellcheck manager.
    platform::TMenuItem* First = SpellingMenu()->Items()->Items(0);
    EXPECT_EQ(First->Tag(), -1);
    First->Click();
    ASSERT_EQ(Menu.Choices.size(), 1u);
    EXPECT_EQ(Menu.Choices[0], "Thsi 1 0");
}

TEST_F(SpellingMenuTest, BaseMenusByTheCheckResult) {
    Open("Thsi is text.");
    Flag({});
    RightClick(MidOf(0, 2));
    EXPECT_EQ(Menu.Shown.substr(0, 39), "(no spelling suggestions)|-|Ignore All|");
    EXPECT_NE(Menu.Shown.find("|Add to AutoCorrect...|"), std::string::npos);
    EXPECT_EQ(Menu.Highlights, 0);

    Flag({"x"}, true);
    RightClick(MidOf(0, 2));
    EXPECT_EQ(Menu.Shown, "Delete Doubled Word|Ignore All|Clear Ignored Words|"
                          "Add Double to Dictionary|Edit Dictionary...|-|Spellcheck Dialog...|"
                          "Spellcheck Options");

    // No spellchecker for the language: the language submenu has the word's language checked.
    Flag({}, false, true);
    Menu.History = {1031, 1036};
    RightClick(MidOf(0, 2));
    EXPECT_EQ(Menu.Shown.substr(0, 30), "< no spellchecker for %s >|-|L");
    platform::TMenuItem* Lang = SpellingMenu()->FindItemByTag(-1033);
    ASSERT_NE(Lang, nullptr);
    EXPECT_TRUE(Lang->Checked());
    EXPECT_EQ(Lang->Parent()->Count(), 5) << "two recent, the word's own, the line and More...";
    ASSERT_NE(SpellingMenu()->FindItemByTag(-1031), nullptr);
    EXPECT_FALSE(SpellingMenu()->FindItemByTag(-1031)->Checked());
}

TEST_F(SpellingMenuTest, SeveralDictionariesBecomeSubmenus) {
    Open("Thsi is text.");
    Flag({"This"});
    Menu.Check->Dictionaries = {"/d/Custom.dic", "/d/Medical&Terms.dic"};
    RightClick(MidOf(0, 2));
    EXPECT_NE(Menu.ShownFull.find("Add to Dictionary[Custom|Medical&&Terms]|Edit Dictionary["
                                  "Custom|Medical&&Terms]"),
              std::string::npos)
        << Menu.ShownFull;
    platform::TMenuItem* Add = SpellingMenu()->Items()->Items(4);
    EXPECT_EQ(Add->Tag(), 0);
    Add->Items(1)->Click();
    ASSERT_EQ(Menu.Choices.size(), 1u);
    EXPECT_EQ(Menu.Choices[0], "Thsi 3 1");
    FreeSpellingMenu();
    EXPECT_EQ(SpellingMenu(), nullptr);
}

// A selected flagged word: the spelling menu with the clipboard commands at its end; a
// selection that is not exactly the word gets the joined menu.
TEST_F(SpellingMenuTest, SelectedWordAndTheSpellcheckOptions) {
    Open("Thsi is text.");
    Flag({"This"});
    Doc->SetSelection(0, 0, 0, 4, 0);
    RightClick(MidOf(0, 2));
    EXPECT_EQ(Menu.Shown.substr(Menu.Shown.size() - 34), "|-|Cmd3420|Cmd3340|Cmd3360|Cmd3200");

    Doc->SetSelection(0, 0, 0, 7, 0);
    EXPECT_EQ(RightClick(MidOf(0, 2)), std::string(Clipboard) + "|-|" + TextFormat);

    // Marking misspellings off: no spelling menu.
    Doc->ClearSelection(0);
    Options.Spellcheck.Flags2 &= ~0x100;
    EXPECT_EQ(RightClick(MidOf(0, 2)), std::string(Clipboard) + "|-|" + TextFormat);
    Options.Spellcheck.Flags2 |= 0x100;
    // The no-proofing language: no spelling menu either.
    Menu.Check->Language = 1024;
    EXPECT_EQ(RightClick(MidOf(0, 2)), std::string(Clipboard) + "|-|" + TextFormat);
}

// ---- Following hyperlinks ------------------------------------------------------------------

TEST_F(ContextMenuTest, CtrlClickFollowsAndPlainClickPlacesTheCaret) {
    Open("Go {\\field{\\*\\fldinst HYPERLINK \\\\l \"target\"}{\\fldrslt there}} now.\\par "
         "Filler.\\par {\\*\\bkmkstart target}Target{\\*\\bkmkend target} paragraph.");
    const TPoint P = MidOf(0, CharOf("there") + 2);
    auto ClickAt = [&](TPoint Up, uint32_t Keys) {
        Doc->SetCaretAt(0, 0, 0, 4);
        Form().WMLButtonDown(L | Keys, P.X, P.Y);
        Form().WMLButtonUp(Keys, Up.X, Up.Y);
    };
    Options.Edit.CtrlClkToFollowHLink = true;
    ClickAt(P, 0);
    EXPECT_EQ(Doc->Caret.Par, 0) << "a plain click places the caret";
    ClickAt(P, MK_CONTROL);
    EXPECT_EQ(Doc->Caret.Par, 2) << "Ctrl+click follows";

    Options.Edit.CtrlClkToFollowHLink = false;
    ClickAt(P, 0);
    EXPECT_EQ(Doc->Caret.Par, 2) << "with the option off a plain click follows";
    ClickAt(TPoint{P.X + 1, P.Y}, 0);
    EXPECT_EQ(Doc->Caret.Par, 0) << "the pointer moved between press and release";
}

TEST_F(ContextMenuTest, PageRefAndNoteRefWithTheLinkSwitch) {
    Options.Edit.CtrlClkToFollowHLink = false;
    Open("See {\\field{\\*\\fldinst PAGEREF far \\\\h}{\\fldrslt 1}} and "
         "{\\field{\\*\\fldinst NOTEREF nb \\\\h}{\\fldrslt 1}} end."
         "\\par x{\\*\\bkmkstart far}Far{\\*\\bkmkend far} text."
         "\\par y{\\*\\bkmkstart nb}{\\super\\chftn}{\\*\\bkmkend nb}{\\footnote\\pard\\plain"
         "{\\super\\chftn} Note.} z");
    auto Click = [&](TPoint P) {
        Doc->SetCaretAt(0, 0, 0, 4);
        Form().WMLButtonDown(L, P.X, P.Y);
        Form().WMLButtonUp(0, P.X, P.Y);
    };
    Click(MidOf(0, CharOf(" and") - 1));
    EXPECT_EQ(Doc->Caret.Par, 1);
    EXPECT_EQ(Doc->Caret.Char, 1);
    const size_t History = Doc->LinkHistory.size();
    Click(MidOf(0, CharOf(" end") - 1));
    EXPECT_EQ(Doc->Caret.Par, 2);
    EXPECT_EQ(Doc->Caret.Char, 1);
    EXPECT_EQ(Doc->LinkHistory.size(), History + 1);
}

// ---- Hints ------------------------------------------------------------------------------

TEST_F(ContextMenuTest, HyperlinkHintTexts) {
    Options.Edit.CtrlClkToFollowHLink = false;
    Open("{\\field{\\*\\fldinst HYPERLINK \"http://a.example\" \\\\o \"The tip\"}{\\fldrslt t}} "
         "{\\field{\\*\\fldinst HYPERLINK \"http://b.example\"}{\\fldrslt b}} "
         "{\\field{\\*\\fldinst HYPERLINK \"http://c.example\" \\\\l \"part\"}{\\fldrslt c}} "
         "{\\field{\\*\\fldinst HYPERLINK \\\\l \"gone\"}{\\fldrslt g}} "
         "{\\field{\\*\\fldinst HYPERLINK \\\\l \"here\"}{\\fldrslt h}}"
         "\\par {\\*\\bkmkstart here}Short target paragraph. Second sentence.{\\*\\bkmkend here}");
    struct TCase {
        const char* Result;
        const char16_t* Hint;
    } Cases[] = {
        {"t", u"The tip"},
        {"b", u"http://b.example"},
        {"c", u"http://c.example#part"},
        {"g", u"#gone"},
        {"h", u"Short target paragraph. Second sentence."},
    };
    const std::string Text = PlainText(*Doc, 0);
    for (const TCase& C : Cases) {
        const TPoint P = MidOf(0, int32_t(Text.find(C.Result)));
        WideString Hint;
        TField* Data = nullptr;
        EXPECT_TRUE(Form().LinkHint(P.X, P.Y, Hint, Data)) << C.Result;
        EXPECT_EQ(Hint, WideString(C.Hint)) << C.Result;
        EXPECT_NE(Data, nullptr);
    }
    // With Ctrl+click following: the way to follow is added, and a selection hides the hint.
    Options.Edit.CtrlClkToFollowHLink = true;
    const TPoint P = MidOf(0, 0);
    WideString Hint;
    TField* Data = nullptr;
    EXPECT_TRUE(Form().LinkHint(P.X, P.Y, Hint, Data));
    EXPECT_EQ(Hint, u"The tip\r\rUse Ctrl+Click to follow hyperlink");
    Doc->SetSelection(1, 0, 1, 3, 0);
    EXPECT_FALSE(Form().LinkHint(P.X, P.Y, Hint, Data));
    Doc->ClearSelection(0);
    // Plain text has no hint.
    const TPoint Plain = MidOf(1, 3);
    EXPECT_FALSE(Form().LinkHint(Plain.X, Plain.Y, Hint, Data));
}

TEST_F(ContextMenuTest, NoteHintIsItsTextCutAt1024) {
    std::string Long;
    for (int i = 0; i < 120; ++i)
        Long += "word" + std::to_string(i % 10) + "xyzab ";
    Open("Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} First line.\\par Second.}"
         " more{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} " +
         Long + "}");
    TField* Refs[2] = {};
    int n = 0;
    for (const auto& F : Doc->Fields)
        if (F->Kind == fkNoteRef && n < 2) Refs[n++] = F.get();
    ASSERT_EQ(n, 2);
    EXPECT_EQ(NoteHintText(*Doc, Refs[0]), u"First line.\rSecond.");
    const WideString Cut = NoteHintText(*Doc, Refs[1]);
    ASSERT_EQ(Cut.size(), NoteHintMaxLength + 3);
    EXPECT_EQ(Cut.substr(NoteHintMaxLength), u"...");
    EXPECT_EQ(Cut.substr(0, 10), u"word0xyzab");
    // Through the window: the pointer on the first mark.
    const TDocRange R0 = Doc->GetFieldRange(Refs[0]);
    const TPoint P = MidOf(R0.From.Par, R0.From.Char);
    WideString Hint;
    TField* Data = nullptr;
    EXPECT_TRUE(Form().LinkHint(P.X, P.Y, Hint, Data));
    EXPECT_EQ(Hint, u"First line.\rSecond.");
    EXPECT_EQ(Data, Refs[0]);
}

// Resting over a link shows its hint in the toolkit's hint window, asked again after the
// reshow time; resting over plain text takes the shown hint away, and so does a selection.
TEST_F(ContextMenuTest, RestingOverALinkShowsItsHint) {
    Options.Edit.CtrlClkToFollowHLink = false;
    Open("{\\field{\\*\\fldinst HYPERLINK \"http://b.example\"}{\\fldrslt link}} plain words");
    platform::TCustomControl* View = Form().View();
    ASSERT_NE(View, nullptr);
    const TPoint OnLink = MidOf(0, 1), Plain = MidOf(0, 8);
    platform::THintInfo Info;
    Info.CursorPos = OnLink;
    Form().HintShow(Info);
    EXPECT_EQ(Info.Hint, u"http://b.example");
    EXPECT_EQ(Info.ReshowTimeout, LinkHintReshowTime);

    ASSERT_TRUE(View->ShowHintAt(OnLink));
    EXPECT_EQ(platform::ShownHint(), u"http://b.example");
    EXPECT_FALSE(View->ShowHintAt(Plain));
    EXPECT_EQ(platform::ShownHint(), u"");

    // Ctrl+click following: the hint says so on a line of its own.
    Options.Edit.CtrlClkToFollowHLink = true;
    ASSERT_TRUE(View->ShowHintAt(OnLink));
    EXPECT_EQ(platform::ShownHint(), u"http://b.example\r\rUse Ctrl+Click to follow hyperlink");
    Doc->SetSelection(0, 6, 0, 10, 0);
    EXPECT_FALSE(View->ShowHintAt(OnLink)) << "a selection hides it";
    EXPECT_EQ(platform::ShownHint(), u"");
}

} // namespace contextmenu
} // namespace mv::test
