/*
 * Checks how a document obtains built-in styles it lacks and how changing outline levels picks
 * paragraph styles. A missing style is looked up in the default template first and then in the
 * program's default style list. Changes made through RunAndCheckUndo run as one operation, are
 * undone and redone, and are compared with snapshots, so the tests then inspect the redone state.
 * The style manager, tab manager and document hooks are global: the fixture creates or replaces
 * them before the document is made and puts them back after it is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

// Hands out a template document built by the test as the default template.
class TFakeTemplateFiles : public TDocFileServices {
public:
    // While this is null the file name comes back empty, which stands for having no default
    // template, and styles then come from the default list. The template stays owned by the test,
    // and OpenTemplateDoc leaves its owning parameter untouched.
    TDoc* Template = nullptr;
    int Opened = 0;
    std::string DefaultTemplateFile(TDoc&) override { return Template ? "default.rtf" : ""; }
    TDoc* OpenTemplateDoc(const std::string&, std::unique_ptr<TDoc>&) override {
        ++Opened;
        return Template;
    }
};

// The program's default style list and the tab manager, made for the test when missing.
class TStyleManagers {
public:
    // A manager is created only when there is none yet, and a flag remembers it, so the destructor
    // deletes just what was made here and leaves an existing manager alone.
    TStyleManagers() {
        if (!StyleManager) {
            StyleManager = new TStyleManager();
            OwnStyles = true;
        }
        if (!TabManager) {
            TabManager = new TTabManager();
            OwnTabs = true;
        }
    }
    ~TStyleManagers() {
        if (OwnStyles) {
            delete StyleManager;
            StyleManager = nullptr;
        }
        if (OwnTabs) {
            delete TabManager;
            TabManager = nullptr;
        }
    }

private:
    bool OwnStyles = false, OwnTabs = false;
};

// The first style in a list has no base (-1) and later ones are based on style 0, so "Normal" must
// be added first. NotSet leaves the outline level as the reset made it. Callers read
// ParFormat.Style of the result to get the new style's index.
TStyle& AddStyle(TStyleList& L, const char* Name, int32_t BuiltInId, int32_t OutlineLevel) {
    auto S = std::make_unique<TStyle>(&L);
    S->Name = S->DisplayName = Name;
    S->BasedOn = L.Count() == 0 ? -1 : 0;
    ResetCharFormat(S->CharFormat);
    ResetParFormat(S->ParFormat);
    S->BuiltInId = BuiltInId;
    if (OutlineLevel != NotSet) S->ParFormat.OutlineLevel = OutlineLevel;
    return L[L.Add(std::move(S))];
}

class BuiltInStylesTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the document's styles and tab tables need the
    // managers.
    TStyleManagers Managers;
    test::TFakeServices Services;
    TFakeTemplateFiles Files;
    // Copied after the fake services are constructed and before SetUp installs the template files.
    TDocumentHooks OldHooks = DocumentHooks();
    std::unique_ptr<TDoc> Doc;

    void SetUp() override {
        test::SetDocumentHook(&TDocumentHooks::Files, &Files);
        Doc = std::make_unique<TDoc>(false);
        // The sheet is reduced to "Normal" at index 0, so a built-in style a test asks for is
        // missing unless the test adds it. The paragraphs start with style 0 and level 9, which
        // stands for body text.
        Doc->Styles->Styles.clear();
        AddStyle(*Doc->Styles, "Normal", 0, NotSet);
        test::SetPlainBody(*Doc, std::vector<std::string>{"one", "two", "three"});
        for (int32_t p = 0; p < 3; ++p) {
            Doc->Par(p).ParFormat.Style = 0;
            Doc->Par(p).ParFormat.OutlineLevel = 9;
        }
        Doc->UpdateSectionBounds();
    }
    void TearDown() override {
        // The document goes first, while the hooks it may use are still in place.
        Doc.reset();
        SetDocumentHooks(OldHooks);
    }

    // Runs Make as one recorded operation; undo must give the paragraphs and the style sheet
    // back exactly.
    template <class F> TOperation* RunAndCheckUndo(F&& Make) {
        // When Make records nothing the result is null and the undo is skipped, since it would
        // take back some earlier step. After the redo the change is in force again, so callers can
        // go on to check its effect.
        const std::string Before = test::ParagraphSnapshot(*Doc);
        const int32_t StylesBefore = Doc->Styles->Count();
        TOperation* Op = test::RunOperation(*Doc, okNeutral, Make);
        if (Op) {
            const std::string After = test::ParagraphSnapshot(*Doc);
            const int32_t StylesAfter = Doc->Styles->Count();
            Doc->Undo();
            EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
            EXPECT_EQ(Doc->Styles->Count(), StylesBefore);
            Doc->Redo();
            EXPECT_EQ(test::ParagraphSnapshot(*Doc), After);
            EXPECT_EQ(Doc->Styles->Count(), StylesAfter);
        }
        return Op;
    }
};

TEST_F(BuiltInStylesTest, HeaderAndFooterFromTheDefaultListGetTabsOfTheTextWidth) {
    TPageSetup& P = Doc->Sections[0]->PageSetup;
    // The text width is 12240 - 2 * 1800 = 8640, so the centred tab belongs at half of it, 4320,
    // and the right-aligned tab at the full width.
    P.PageWidth = 12240;
    P.LeftMargin = P.RightMargin = 1800;
    ASSERT_NE(RunAndCheckUndo([&] { Doc->EnsureHeaderFooterStyles(); }), nullptr);
    for (int32_t Id : {bsHeader, bsFooter}) {
        const int32_t i = Doc->Styles->IndexOfBuiltIn(Id);
        ASSERT_NE(i, -1);
        const TTabTable* T = TabManager->GetTable((*Doc->Styles)[i].ParFormat.TabTable);
        ASSERT_NE(T, nullptr);
        ASSERT_EQ(T->Count(), 2);
        EXPECT_EQ(TabPosition(T->Tabs[0]), 4320);
        EXPECT_EQ(TabKind(T->Tabs[0]), tkCenter);
        EXPECT_EQ(TabPosition(T->Tabs[1]), 8640);
        EXPECT_EQ(TabKind(T->Tabs[1]), tkRight);
        EXPECT_EQ(TabLeader(T->Tabs[1]), tlNone);
    }
    // Present now: nothing more is recorded.
    EXPECT_EQ(test::RunOperation(*Doc, okNeutral, [&] { Doc->EnsureHeaderFooterStyles(); }),
              nullptr);
}

TEST_F(BuiltInStylesTest, TheTemplateComesFirstAndKeepsItsOwnFormats) {
    TDoc Template(true);
    Template.Styles->Styles.clear();
    AddStyle(*Template.Styles, "Normal", 0, NotSet);
    // The template has a "Header" but no "Footer", so one call has to draw on both sources. A
    // table of -1 means no tabs, and the tabs for the text width must not be added to a style that
    // came from the template.
    TStyle& Header = AddStyle(*Template.Styles, "Header", bsHeader, NotSet);
    Header.ParFormat.TabTable = -1;
    Header.CharFormat.Italic = 1;
    TStyle& Note = AddStyle(*Template.Styles, "Footnote Text", bsFootnoteText, NotSet);
    Note.CharFormat.Size = 16;
    Files.Template = &Template;

    ASSERT_NE(RunAndCheckUndo([&] { Doc->EnsureHeaderFooterStyles(); }), nullptr);
    const int32_t h = Doc->Styles->IndexOfBuiltIn(bsHeader);
    const int32_t f = Doc->Styles->IndexOfBuiltIn(bsFooter);
    ASSERT_NE(h, -1);
    ASSERT_NE(f, -1);
    // "Header" from the template with its own (no) tabs; "Footer" from the default list.
    EXPECT_EQ((*Doc->Styles)[h].CharFormat.Italic, 1);
    EXPECT_EQ((*Doc->Styles)[h].ParFormat.TabTable, -1);
    EXPECT_NE(TabManager->GetTable((*Doc->Styles)[f].ParFormat.TabTable), nullptr);

    ASSERT_NE(RunAndCheckUndo([&] { Doc->EnsureBuiltInStyle(bsFootnoteText); }), nullptr);
    const int32_t n = Doc->Styles->IndexOfBuiltIn(bsFootnoteText);
    ASSERT_NE(n, -1);
    EXPECT_EQ((*Doc->Styles)[n].CharFormat.Size, 16);
}

TEST_F(BuiltInStylesTest, PromotingAHeadingFetchesTheHeadingWithoutTheTemplatesList) {
    TDoc Template(true);
    Template.Styles->Styles.clear();
    AddStyle(*Template.Styles, "Normal", 0, NotSet);
    TStyle& H1 = AddStyle(*Template.Styles, "heading 1", 1, 0);
    // The list number belongs to the template and means nothing in this document, so the style
    // must arrive without it while its bold stays.
    H1.ParFormat.List = 77;
    H1.CharFormat.Bold = 1;
    Files.Template = &Template;
    // Outline levels count from 0, so "heading 3" has level 2 and the new level 0 asks for
    // "heading 1", which this document does not have yet.
    const int32_t H3 = AddStyle(*Doc->Styles, "heading 3", 3, 2).ParFormat.Style;
    for (int32_t p = 0; p < 2; ++p) {
        Doc->Par(p).ParFormat.Style = H3;
        Doc->Par(p).ParFormat.OutlineLevel = 2;
    }

    // The arguments are the first and last paragraph, both included, and the new level. Undo must
    // also take the fetched style out of the sheet again.
    ASSERT_NE(RunAndCheckUndo([&] { Doc->SetOutlineLevel(0, 1, 0); }), nullptr);
    const int32_t i = Doc->Styles->IndexOfBuiltIn(1);
    ASSERT_NE(i, -1);
    EXPECT_EQ((*Doc->Styles)[i].CharFormat.Bold, 1);
    EXPECT_FALSE((*Doc->Styles)[i].ParFormat.HasList());
    EXPECT_EQ(Doc->Par(0).ParFormat.Style, i);
    EXPECT_EQ(Doc->Par(1).ParFormat.Style, i);
    EXPECT_EQ(Doc->Par(0).ParFormat.OutlineLevel, 0);
    EXPECT_EQ(Doc->Par(2).ParFormat.Style, 0); // outside the range
}

TEST_F(BuiltInStylesTest, OutlineLevelsOfUserStylesAndBodyText) {
    TStyleList& L = *Doc->Styles;
    const int32_t Chapter2 = AddStyle(L, "Chapter 2", -1, 1).ParFormat.Style;
    const int32_t Chapter3 = AddStyle(L, "Chapter 3", -1, 2).ParFormat.Style;
    // Its name would fit level 3, but its own level is 5, so it must not be chosen when "Chapter
    // 2" moves to level 3.
    AddStyle(L, "Chapter 4", -1, 5); // a sibling of another level
    const int32_t H2 = AddStyle(L, "heading 2", 2, 1).ParFormat.Style;

    struct TCase {
        const char* Name;
        int32_t Style, OwnLevel, NewLevel;
        int32_t WantStyle, WantLevel;
    };
    // A user style changes to the style of the same name with another number only if that style
    // has the new level: "Chapter 2" at level 2 becomes "Chapter 3". Otherwise the paragraph keeps
    // its style and carries the level directly. Level 9 turns a heading back into style 0.
    const TCase Cases[] = {
        {"sibling of the new level", Chapter2, 1, 2, Chapter3, 2},
        {"sibling of another level", Chapter2, 1, 3, Chapter2, 3},
        {"no sibling", Chapter3, 2, 4, Chapter3, 4},
        {"heading to body text", H2, 1, 9, 0, 9},
        {"direct level to body text", 0, 3, 9, 0, 9},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Doc->Par(1).ParFormat.Style = C.Style;
        Doc->Par(1).ParFormat.OutlineLevel = C.OwnLevel;
        // OwnLevel thus takes effect only for style 0, where the level is set directly on the
        // paragraph.
        if (C.Style != 0) {
            // The style's own level, as a paragraph of the style carries it.
            Doc->Par(1).ParFormat.OutlineLevel = L[C.Style].ParFormat.OutlineLevel;
        }
        ASSERT_NE(RunAndCheckUndo([&] { Doc->SetOutlineLevel(1, 1, C.NewLevel); }), nullptr);
        EXPECT_EQ(Doc->Par(1).ParFormat.Style, C.WantStyle);
        EXPECT_EQ(Doc->Par(1).ParFormat.OutlineLevel, C.WantLevel);
        // The next case sets the paragraph up outside any operation, so steps recorded for this
        // one would no longer fit.
        Doc->ClearUndoHistory();
    }
}

} // namespace
} // namespace mv
