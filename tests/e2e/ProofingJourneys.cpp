// Journeys with the proofing tools: the thesaurus replaces the word at the caret.
#include <string>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/ThesaurusForm.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/Thesaurus.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

// Looks up one word of a typed sentence, swaps it for a related term and takes the change back, or
// skips when the thesaurus data is absent. The queued answer goes through the dialog's meanings
// and their terms, and ends with OK on a match or with a cancel result when there is none.
class Proofing : public TJourney {};

TEST_F(Proofing, ThesaurusReplacesTheWordAtTheCaret) {
    if (!TThesaurus().Present()) GTEST_SKIP() << DefaultThesaurusData << " is not installed";
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a sentence", [&] { Type("I am happy today"); });
    const std::string Typed = Text(Doc());
    Step("caret into the word", [&] {
        Key(platform::VK_HOME);
        for (int i = 0; i < 6; ++i)
            Key(platform::VK_RIGHT);
    });
    std::string Looked;
    Step("Thesaurus from the menu, choose a term and Replace", [&] {
        AnswerDialogs({[&](platform::TComponent* Dialog) {
            auto* Form = dynamic_cast<TThesaurusForm*>(Dialog);
            ASSERT_NE(Form, nullptr);
            Looked = Form->WordEdt->Text();
            // The related term "glad" of the first meaning that lists it.
            for (int m = 0; m < Form->MeaningsLst->Count(); ++m) {
                Form->MeaningsLst->SetItemIndex(m);
                // The handler is called by hand after the index is set, so that the term list
                // belongs to this meaning before it is searched.
                Form->MeaningClick();
                for (int t = 0; t < Form->TermsLst->Count(); ++t)
                    if (Form->TermsLst->Items().Strings(t) == "glad") {
                        Form->TermsLst->SetItemIndex(t);
                        Form->TermClick();
                        ClickOn(Form->DlgButtons()->ButtonsByKind(dbkOK));
                        return;
                    }
            }
            ADD_FAILURE() << "no meaning of \"happy\" lists \"glad\"";
            // Ends the dialog after the failure, so the step does not wait on it.
            Form->SetModalResult(platform::mrCancel);
        }});
        Menu(cmThesaurus);
    });
    EXPECT_EQ(Looked, "happy");
    EXPECT_EQ(Text(Doc()), "I am glad today");
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc()), Typed);
}

} // namespace
} // namespace mv::journey
