// Journeys with the page, columns, notes, page numbers, picture and font scaling dialogs:
// each opened from its menu command, filled in as a user does, confirmed or cancelled, and
// its change taken back with one undo.
#include <string>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "foundation/CommandIds.h"
#include "foundation/Units.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/Columns.h"
#include "panels/Footnotes.h"
#include "panels/ObjFrmat.h"
#include "panels/PageFrmt.h"
#include "panels/PageNumFrm.h"
#include "panels/ScaleFont.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

// Walks one document through a chain of dialogs and compares its sections, fields and objects
// after each confirm, cancel or undo. A step queues its answer with AnswerDialogs before the
// command that opens the dialog, so the answer runs while the dialog is up. The answer casts the
// dialog to its form, works its controls and closes it, and the checks then read the document. The
// steps build on one another: an undo that restored too little would upset the checks after it.
class PageDialogs : public TJourney {
protected:
    // Throws instead of using ASSERT, which returns without a value and so works only in void
    // functions, while this one must return a reference. The pointer form of dynamic_cast gives
    // null for another form, and the throw keeps callers from using it.
    template <class T> static T& As(platform::TComponent* Dialog) {
        auto* F = dynamic_cast<T*>(Dialog);
        if (!F) throw std::runtime_error("another dialog showed");
        return *F;
    }
    // A list's row chosen as the user does: the list tells of the change.
    static void Pick(platform::TComboBox* List, const std::string& Prefix) {
        // The first row that starts with Prefix wins, since rfind from position 0 can match only
        // at the start. "A5" therefore also finds a row that has more text after the name, and
        // upper and lower case must agree.
        for (int I = 0; I < List->Items().Count(); ++I)
            if (List->Items().Strings(I).rfind(Prefix, 0) == 0) {
                List->SetItemIndex(I);
                // Called after the index is set, so that the handler already sees the new row. A
                // list without a handler is left at that.
                if (List->OnChange) List->OnChange(List);
                return;
            }
        // A non-fatal failure: the answer goes on to its last click, so the dialog is still closed
        // when a row is missing.
        ADD_FAILURE() << "no row " << Prefix;
    }
    // Replaces what an edit holds with typed text.
    void Fill(platform::TWinControl* Box, const std::string& Text) {
        // Select all and delete come first, or the typed text would join the old value instead of
        // replacing it.
        KeyTo(Box, 'A', Ctrl);
        KeyTo(Box, platform::VK_DELETE);
        TypeTo(Box, Text);
    }
    void Ok(platform::TComponent* Dialog) {
        ClickOn(As<TStdDlgForm>(Dialog).DlgButtons()->ButtonsByKind(dbkOK));
    }
};

TEST_F(PageDialogs, PageColumnsNotesAndNumbers) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two paragraphs", [&] { Type("Pages and columns\nof a small document"); });
    const std::string Typed = Text(Doc());
    // A copy, not a reference, because the section's own setup changes under the dialog and the
    // old measures are needed after the undo.
    const TPageSetup Old = Doc().Sections.front()->PageSetup;

    Step("Page Settings: A5 landscape for the whole document", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& P = As<TPageFormatForm>(D);
            P.Pages->SetActivePageIndex(1);
            Pick(P.PredefPageInfoCmbBx, "A5");
            // Checked before the click on Landscape, so that the opposite result after it is a
            // real change.
            EXPECT_TRUE(P.PortraitImg->Visible() && !P.LandscapeImg->Visible());
            ClickOn(P.LandscapeRadBtn);
            // The picture beside the radio buttons follows the orientation: a wide sheet.
            EXPECT_TRUE(P.LandscapeImg->Visible() && !P.PortraitImg->Visible());
            EXPECT_GT(P.LandscapeImg->Picture().Width, P.LandscapeImg->Picture().Height);
            EXPECT_LT(P.PortraitImg->Picture().Width, P.PortraitImg->Picture().Height);
            Pick(P.ApplyToCmbBx, "Whole document");
            Ok(D);
        }});
        Menu(cmPageSettings);
    });
    EXPECT_TRUE(Doc().Sections.front()->PageSetup.Landscape());
    // Turning the old sheet alone would make the new width equal to the old height, so the strict
    // comparison shows that the paper size changed too. A5 on its side is 210 mm wide, while an A4
    // sheet is 297 mm high.
    EXPECT_LT(Doc().Sections.front()->PageSetup.PageWidth, Old.PageHeight);
    Step("undo the page settings with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Doc().Sections.front()->PageSetup.PageWidth, Old.PageWidth);

    Step("Page Settings: cancelled after typing a margin", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& P = As<TPageFormatForm>(D);
            P.Pages->SetActivePageIndex(0);
            Fill(P.TopMarginUpDnEdt, "1");
            // The new margin is still in the edit when Cancel is clicked, so the check below would
            // catch a dialog that writes its values to the section regardless.
            ClickOn(As<TStdDlgForm>(D).DlgButtons()->ButtonsByKind(dbkCancel));
        }});
        Menu(cmPageSettings);
    });
    EXPECT_EQ(Doc().Sections.front()->PageSetup.TopMargin, Old.TopMargin);

    Step("Columns: two with a line between", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& C = As<TColumnEditForm>(D);
            Fill(C.ColCountUpDnEdt, "2");
            ClickOn(C.LineBetweenChkBx);
            Ok(D);
        }});
        Menu(cmColumns);
    });
    EXPECT_EQ(Doc().Sections.front()->Format.ColumnCount, 2);
    EXPECT_EQ(Doc().Sections.front()->Format.LineBetween, 1);
    Step("undo the columns with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Doc().Sections.front()->Format.ColumnCount, 1);

    Step("Columns: Alt+L picks the \"Left\" page, Alt+O back to one, Alt+R, then OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& C = As<TColumnEditForm>(D);
            // Work is read while the dialog is still open, so each shortcut is checked by itself.
            // Only the last choice, the right-hand layout, is in place when OK is clicked.
            Key('L', Alt);
            EXPECT_TRUE(SameColumnLayout(C.Work, C.Presets[cpLeft])) << "Alt+L";
            Key('O', Alt);
            EXPECT_EQ(C.Work.ColumnCount, 1) << "Alt+O";
            Key('R', Alt);
            EXPECT_TRUE(SameColumnLayout(C.Work, C.Presets[cpRight])) << "Alt+R";
            Ok(D);
        }});
        Menu(cmColumns);
    });
    EXPECT_EQ(Doc().Sections.front()->Format.ColumnCount, 2);
    // Two columns alone would also fit the plain layout of the earlier step. The cleared
    // EqualColumns tells the right-hand preset from it.
    EXPECT_EQ(Doc().Sections.front()->Format.EqualColumns, 0);
    Step("undo the right-hand columns with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Doc().Sections.front()->Format.ColumnCount, 1);

    Step("Footnote: an endnote in Roman numbers", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& N = As<TFootnoteFrm>(D);
            ClickOn(N.EndRadBtn);
            Pick(N.NumFmtCmbBx, "I, II");
            ClickOn(N.InsBtn);
        }});
        Menu(cmFootnote);
    });
    int Endnotes = 0;
    // The comparison yields 0 or 1, so the sum counts the fields that hold the text of a note of
    // kind 1.
    for (const auto& F : Doc().Fields)
        Endnotes += F->Kind == fkNoteText && F->NoteKind == 1;
    EXPECT_EQ(Endnotes, 1);
    EXPECT_EQ(Doc().Sections.front()->EndnoteSettings.NumberFormat, 1);
    Step("undo the endnote with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc(), 2), "");
    EXPECT_EQ(Text(Doc()), Typed);

    Step("Insert Page Numbers: bottom, outside", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& P = As<TPageNumForm>(D);
            Pick(P.PosCmbBx, "Bottom");
            Pick(P.AlignCmbBx, "Outside");
            Ok(D);
        }});
        // Stands ready for message boxes the command may show besides its dialog, and answers them
        // with Return.
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        Menu(cmInsertPageNumbers);
    });
    // Outside means right on odd pages and left on even ones, which one shared header or footer
    // cannot give, so the command has to turn this setting on.
    EXPECT_EQ(Doc().Sections.front()->PageSetup.DifferentOddEven, 1);
    EXPECT_EQ(Text(Doc()), Typed) << "nothing lost in the body";
}

TEST_F(PageDialogs, PictureAndFontScaling) {
    // The goal sizes are in twips, 20 to a point, so the picture is 100 by 50 points.
    const std::string File = WriteRtf(
        "picture.rtf", "One {\\pict\\pngblip\\picwgoal2000\\pichgoal1000 89504e470d0a1a0a} two");
    Step("open a document with a picture", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    Step("select the picture with Shift+Right", [&] {
        Key(platform::VK_HOME, Ctrl);
        // "One " is four characters, so four steps from the start put the caret just before the
        // picture and Shift+Right then takes the picture alone.
        for (int I = 0; I < 4; ++I)
            Key(platform::VK_RIGHT);
        Key(platform::VK_RIGHT, Shift);
    });
    std::vector<TDocObject*> Objects;
    ASSERT_TRUE(Doc().GetSelectedObjects(&Objects));
    Step("Picture: 50 % with the aspect locked", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto& P = As<TObjectFormatForm>(D);
            // A click flips the box, so it is clicked only when off; otherwise it would unlock the
            // aspect.
            if (!P.LockAspectChkBx->Checked()) ClickOn(P.LockAspectChkBx);
            // Only the width is typed. The height reaching 50 as well is the work of the lock.
            Fill(P.ZoomWidthEdt, "50");
            Ok(D);
        }});
        // The picture's context menu item (the main menu has none).
        GetCommandManager().Execute(cmPictureFormat);
    });
    ASSERT_EQ(Objects.size(), 1u);
    EXPECT_EQ(ObjectFormatOf(*Objects[0]).ScaleX, 50);
    EXPECT_EQ(ObjectFormatOf(*Objects[0]).ScaleY, 50);
    Step("undo the picture size with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(ObjectFormatOf(*Objects[0]).ScaleX, 100);

    const std::vector<std::string> Before = Describe(Doc());
    Step("select everything with Ctrl+A", [&] { Key('A', Ctrl); });
    Step("Proportional Font Scaling: 120 %", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            Fill(As<TScaleFontForm>(D).PercentageUpDnEdt, "120");
            Ok(D);
        }});
        Menu(cmProportionalFontScaling);
    });
    EXPECT_NE(Describe(Doc()), Before);
    Step("undo the scaling with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Before);
    Step("Proportional Font Scaling: cancelled", [&] {
        AnswerDialogs({CancelDialog()});
        Menu(cmProportionalFontScaling);
    });
    EXPECT_EQ(Describe(Doc()), Before);
}

} // namespace
} // namespace mv::journey
