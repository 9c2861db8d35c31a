// The document properties, Paste Special and open-document chooser dialogs from their
// commands: properties stored only on OK, the paste formats following the clipboard, and the
// chooser listing the open documents but the one left out.
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "docwindow/Clipboard.h"
#include "files/DocFiles.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "panels/PageNumFrm.h"
#include "panels/SmallDocForms.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

class SmallDocDialogsTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        TDocumentHooks H = DocumentHooks();
        H.UserPrompts = &Prompts;
        SetDocumentHooks(H);
        SavedFormat = Options.Internal.PasteSpec_Fmt;
    }
    void TearDown() override {
        Options.Internal.PasteSpec_Fmt = SavedFormat;
        platform::SetClipboardItems({});
        TDialogTest::TearDown();
    }
    static void SetClipboardText(const std::string& Text) {
        platform::SetClipboardItems({{cf::Text, std::vector<uint8_t>(Text.begin(), Text.end())}});
    }
    TPanelUserPrompts Prompts;
    int32_t SavedFormat = 0;
};

TEST_F(SmallDocDialogsTest, DocumentPropertiesOnlyOnOk) {
    Open();
    Doc->SetModified(false);
    const std::string Long(MaxDocPropLength, 'x');
    EXPECT_TRUE(Run(cmDocumentProperties, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TDocPropertiesForm&>(Form);
        EXPECT_EQ(F.TitleEdt->MaxLength(), MaxDocPropLength);
        F.TitleEdt->SetText("Changed");
        test::PressCancel(Form);
    }));
    EXPECT_TRUE(Doc->Title.empty());
    EXPECT_FALSE(Doc->Modified);

    EXPECT_TRUE(Run(cmDocumentProperties, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TDocPropertiesForm&>(Form);
        F.TitleEdt->SetText(Long);
        F.SubjEdt->SetText("Subject");
        F.AuthorEdt->SetText("Author");
        F.KeywordsEdt->SetText("one, two");
        F.CommentMemo->SetText("Line one\r\nLine two");
        test::PressOk(Form);
    }));
    EXPECT_EQ(platform::WideToAnsiAcp(Doc->Title), Long)
        << "a title of 2048 characters stays whole";
    EXPECT_EQ(platform::WideToAnsiAcp(Doc->Subject), "Subject");
    EXPECT_EQ(platform::WideToAnsiAcp(Doc->Author), "Author");
    EXPECT_EQ(platform::WideToAnsiAcp(Doc->Keywords), "one, two");
    EXPECT_NE(platform::WideToAnsiAcp(Doc->Comments).find("Line two"), std::string::npos);
    EXPECT_TRUE(Doc->Modified);

    // The dialog opens on what the document holds.
    EXPECT_TRUE(Run(cmDocumentProperties, [&](platform::TForm& Form) {
        EXPECT_EQ(dynamic_cast<TDocPropertiesForm&>(Form).SubjEdt->Text(), "Subject");
        test::PressCancel(Form);
    }));
}

TEST_F(SmallDocDialogsTest, PasteSpecialFollowsTheClipboard) {
    Open();
    platform::SetClipboardItems({});
    {
        TPasteSpecialForm F(nullptr);
        EXPECT_EQ(F.FmtLstBx->Items().Count(), 0);
        EXPECT_FALSE(F.DlgButtons()->ButtonsByKind(dbkOK)->Enabled());
        // Text copied while the dialog is open fills the list at the next look.
        SetClipboardText("pasted");
        F.CheckClipboard();
        ASSERT_GT(F.FmtLstBx->Items().Count(), 0);
        EXPECT_GE(F.FmtLstBx->Items().IndexOf("Plain Text"), 0);
        EXPECT_TRUE(F.DlgButtons()->ButtonsByKind(dbkOK)->Enabled());
    }
    // A remembered format the clipboard does not hold leaves the first row chosen.
    Options.Internal.PasteSpec_Fmt = 15; // "Files"
    {
        TPasteSpecialForm F(nullptr);
        EXPECT_EQ(F.FmtLstBx->ItemIndex(), 0);
    }
    // What the clipboard's change notice tells the manager.
    Manager.SetStateFlag(TCommandStateFlags::ClipboardChanged, false);
    Manager.CanPasteCache = 1;
    EXPECT_TRUE(Run(cmPasteSpecial, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TPasteSpecialForm&>(Form);
        F.FmtLstBx->SetItemIndex(F.FmtLstBx->Items().IndexOf("Plain Text"));
        test::PressOk(Form);
    }));
    EXPECT_EQ(Options.Internal.PasteSpec_Fmt, 1) << "the format is remembered";
    const TPar& P = Doc->Par(0);
    const std::string Text(reinterpret_cast<const char*>(P.Chars.Data), size_t(P.CharCount()));
    EXPECT_EQ(Text.rfind("pasted", 0), 0u) << Text;
}

TEST_F(SmallDocDialogsTest, OpenDocumentChooser) {
    Open();
    TDoc* First = Doc;
    Open();
    TDoc* Second = Doc;
    GetDocDispatcher().SetActiveDoc(Second);
    {
        TWindowListForm F(nullptr, "View Side by Side With ...", Second, 0);
        ASSERT_EQ(F.WndLstBx->Items().Count(), 1) << "the active document is left out";
        EXPECT_EQ(F.Chosen(), First);
    }
    // Activate Document: every open document, the active one chosen first.
    EXPECT_TRUE(Run(cmActivateDocument, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TWindowListForm&>(Form);
        EXPECT_EQ(F.Caption(), "Activate Window");
        ASSERT_EQ(F.WndLstBx->Items().Count(), int(GetDocDispatcher().Docs.size()));
        EXPECT_EQ(F.Chosen(), Second);
        for (int I = 0; I < F.WndLstBx->Items().Count(); ++I)
            if (F.WndLstBx->Items().Objects(I) == First) F.WndLstBx->SetItemIndex(I);
        F.ButtonsClick(F.WndLstBx); // a double click acts as OK
    }));
    EXPECT_EQ(GetDocDispatcher().ActiveDoc(), First);
}

} // namespace
} // namespace mv
