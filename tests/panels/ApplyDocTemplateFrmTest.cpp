// The Apply Document Template dialog over another open document: previews replace each
// other (one operation in the undo list), Cancel leaves the document exactly as it was with
// nothing to redo, OK applies the styles and page settings once as one undoable operation.
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/Operations.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "panels/ApplyDocTemplateFrm.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

// The style name and the 8000 by 9000 page act as markers: finding them in the second document
// shows that the template's styles and page settings got there.
constexpr const char* TemplateRtf = "{\\rtf1\\ansi\\paperw8000\\paperh9000{\\fonttbl{\\f0 Arial;}}"
                                    "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs40 Fancy Title;}}"
                                    "\\pard\\s1 Template text\\par}";

class ApplyDocTemplateTest : public test::TDialogTest {
protected:
    // Read while the fixture is built, so it holds the value from before the test body changes it.
    // TearDown writes it back, because the option is global and would otherwise carry over into
    // later tests.
    bool KeptPreview = Options.Internal.ApplyTemplatePreview;
    void TearDown() override {
        Options.Internal.ApplyTemplatePreview = KeptPreview;
        TDialogTest::TearDown();
    }
    void OpenBoth() {
        // The order matters: the template is opened first and is listed as d1.rtf, while the
        // document opened second is d2.rtf, the active one that the dialog changes.
        Open(TemplateRtf);
        Open();
    }
    bool HasStyle(const std::string& Name) { return Doc->Styles->IndexOfName(Name) >= 0; }
};

TEST_F(ApplyDocTemplateTest, PreviewThenCancelLeavesTheDocumentAsItWas) {
    OpenBoth();
    const std::string Before = Rtf();
    const int32_t Width = Doc->Sections.front()->PageSetup.PageWidth;
    Options.Internal.ApplyTemplatePreview = true;
    EXPECT_TRUE(Run(cmApplyDocumentTemplate, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TApplyTemplateForm&>(F);
        int Row = -1;
        for (int i = 0; i < D.DocLstBx->Count(); ++i) {
            const std::string Item = D.DocLstBx->Items().Strings(i);
            EXPECT_EQ(Item.find("d2.rtf"), std::string::npos) << "the active document is offered";
            if (Item == "Document \"d1.rtf\"") Row = i;
        }
        // Row is still -1 when the template is not listed. The ASSERT leaves only this lambda, so
        // the checks after Run are still made.
        ASSERT_GE(Row, 0);
        EXPECT_TRUE(D.PreviewChkBx->Checked());
        // Chosen twice: the second preview replaces the first.
        for (int i = 0; i < 2; ++i) {
            D.DocLstBx->SetItemIndex(Row);
            D.DocLstBx->Click();
        }
        EXPECT_TRUE(HasStyle("Fancy Title"));
        EXPECT_EQ(Doc->Sections.front()->PageSetup.PageWidth, 8000);
        // UndoIndex is the position of the last operation in UndoList, so 0 means exactly one
        // entry. Two previews stacked on each other would give 1.
        EXPECT_EQ(Doc->UndoIndex, 0) << "one operation for the preview";
        test::PressCancel(F);
    }));
    EXPECT_FALSE(HasStyle("Fancy Title"));
    EXPECT_EQ(Doc->Sections.front()->PageSetup.PageWidth, Width);
    // The preview was an operation in the list a moment ago, so Cancel has to take it out
    // altogether; a plain undo would leave it waiting as a redo.
    EXPECT_FALSE(Doc->CanUndo());
    EXPECT_FALSE(Doc->CanRedo());
    EXPECT_EQ(Rtf(), Before);
}

TEST_F(ApplyDocTemplateTest, OkWithoutPreviewAppliesOnce) {
    OpenBoth();
    Options.Internal.ApplyTemplatePreview = false;
    EXPECT_TRUE(Run(cmApplyDocumentTemplate, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TApplyTemplateForm&>(F);
        EXPECT_FALSE(D.PreviewChkBx->Checked());
        EXPECT_FALSE(HasStyle("Fancy Title")) << "nothing before OK";
        // The row is only selected here, without the Click that the preview test uses, so OK has
        // to work from the selected row.
        for (int i = 0; i < D.DocLstBx->Count(); ++i)
            if (D.DocLstBx->Items().Strings(i) == "Document \"d1.rtf\"")
                D.DocLstBx->SetItemIndex(i);
        test::PressOk(F);
    }));
    EXPECT_TRUE(HasStyle("Fancy Title"));
    EXPECT_EQ(Doc->Sections.front()->PageSetup.PageWidth, 8000);
    EXPECT_EQ(Doc->Sections.front()->PageSetup.PageHeight, 9000);
    // An ASSERT, because the next line reads UndoList[0] and must not run on an empty list.
    ASSERT_EQ(Doc->UndoIndex, 0);
    EXPECT_EQ(OperationName(Doc->UndoList[0]->Kind), "apply document template");
    Doc->Undo();
    EXPECT_FALSE(HasStyle("Fancy Title"));
}

} // namespace
} // namespace mv
