// Journeys with the hyphenation options and the keyboard-layout conversion: options set in
// the dialog change the document as one undoable step; a word typed in the wrong layout is
// converted through the layout-pair dialog.
#include <map>
#include <memory>
#include <string>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Languages.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/HyphenationForms.h"
#include "panels/KeyLayoutForm.h"
#include "platform/base/Encoding.h"
#include "platform/ui/StdCtrls.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

// Both tests drive the program's main window through Step, which runs an action, lets events and
// idle work settle, then runs the shared checks. Dialog handlers are queued with AnswerDialogs
// before Menu opens the dialog, because ModalBegun takes the front answer as the dialog begins; an
// answer left over fails the step. The layout test also swaps the global LayoutManager for a fixed
// table of two layouts, so its outcome does not depend on the keyboards set up on the machine.
class Hyphenation : public TJourney {};

TEST_F(Hyphenation, OptionsSetInTheDialogAndUndone) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a sentence", [&] { Type("Hyphenation options"); });
    const auto Before = Doc().HyphenationSettings;
    // The flag has to start clear, because the click in the dialog toggles the check box and would
    // otherwise turn hyphenation off.
    ASSERT_EQ(Before[0] & TDoc::HyphAutomatic, 0);
    Step("Hyphenation from the menu: automatic hyphenation on, no limit, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* Dialog) {
            auto* Form = dynamic_cast<THyphOptForm*>(Dialog);
            ASSERT_NE(Form, nullptr);
            ClickOn(Form->AutoChkBx);
            // Emptied first so that the typed words replace the old limit instead of joining it;
            // they are expected to be stored as 0 in element 2.
            Form->ConsecHyphLimitUpDnEdt->SetText("");
            TypeTo(Form->ConsecHyphLimitUpDnEdt, "no limit");
            ClickOn(Form->DlgButtons()->ButtonsByKind(dbkOK));
        }});
        Menu(cmHyphenation);
    });
    EXPECT_NE(Doc().HyphenationSettings[0] & TDoc::HyphAutomatic, 0);
    EXPECT_EQ(Doc().HyphenationSettings[2], 0);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Doc().HyphenationSettings, Before);
    Step("Hyphenation from the menu, Cancel", [&] {
        AnswerDialogs({CancelDialog()});
        Menu(cmHyphenation);
    });
    EXPECT_EQ(Doc().HyphenationSettings, Before);
    EXPECT_EQ(Text(Doc()), "Hyphenation options");
}

// Two layouts of our own: the keys of "ghbdtn" give a Russian word in the second.
class TJourneyLayouts : public TLayoutManager {
public:
    // The list is rebuilt on each call, so repeated calls add no duplicates, and a layout already
    // chosen stays current.
    void Refresh() override {
        Layouts.clear();
        for (const auto& [Handle, Name] :
             {std::pair<uint32_t, const char*>{0x04090409, "English"}, {0x04190419, "Russian"}}) {
            auto L = std::make_unique<TLayout>();
            L->Layout = Handle;
            L->Name = Name;
            Layouts.push_back(std::move(L));
        }
        if (Current < 0) Current = 0;
    }
    // Letters pair by position: 'g' at index 0 gives U+043F and 'n' at index 5 gives U+0442. Other
    // characters, or a target other than 1, come back unchanged.
    char16_t ConvertChar(char16_t C, int32_t, int32_t Target) const override {
        static const std::u16string From = u"ghbdtn", To = u"\u043F\u0440\u0438\u0432\u0435\u0442";
        const size_t I = From.find(C);
        return Target == 1 && I != std::u16string::npos ? To[I] : C;
    }
    bool ActivateLayout(int32_t Index) override {
        Current = Index;
        return true;
    }
};

TEST_F(Hyphenation, KeyboardLayoutConversionOfASelectedWord) {
    TJourneyLayouts Layouts;
    TLayoutManager* Old = LayoutManager;
    LayoutManager = &Layouts;
    // The destructor puts the old manager back even when a failed ASSERT returns early. Declared
    // after Layouts, it runs before Layouts is destroyed, so the global never points at a dead
    // object.
    struct TRestore {
        TLayoutManager* Old;
        ~TRestore() { LayoutManager = Old; }
    } Restore{Old};
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a word in the wrong layout", [&] { Type("ghbdtn"); });
    const std::string Typed = Text(Doc());
    Step("select it with Shift+Home", [&] { Key(platform::VK_HOME, Shift); });
    Step("Convert Between Keyboard Layouts: English to Russian, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* Dialog) {
            auto* Form = dynamic_cast<TChooseKeyLayoutForm*>(Dialog);
            ASSERT_NE(Form, nullptr);
            Form->SrcLayoutLstBx->SetItemIndex(0);
            // The handler is called directly after the index is set; with source 0, the
            // destination must be the other layout, 1.
            Form->SrcLayoutLstBxClick();
            EXPECT_EQ(Form->DestLayout, 1);
            ClickOn(Form->DlgButtons()->ButtonsByKind(dbkOK));
        }});
        Menu(cmConvertBetweenKeyboardLayouts);
    });
    EXPECT_EQ(Text(Doc()), platform::WideToUtf8(u"\u043F\u0440\u0438\u0432\u0435\u0442"));
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc()), Typed);
}

} // namespace
} // namespace mv::journey
