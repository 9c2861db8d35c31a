// Journeys with the clip library: the Clip Library Options dialog opened by its command (the
// button the Clip Library tab carries), the clip-name popup switched on through its check box
// and the dialog closed; the switch holds at once, the document is untouched.
#include <string>

#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/FormBase.h"
#include "panels/ClipLibOptions.h"
#include "platform/ui/StdCtrls.h"
#include "shell/commands/CommandIds.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

class ClipLibrary : public TJourney {};

TEST_F(ClipLibrary, OptionsSwitchThePopupOn) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a line", [&] { Type("Clips"); });
    const std::string Typed = Text(Doc());
    const bool Before = Options.ClipLib.ReplaceAsYouType;
    std::string Shown;
    Step("Clip Library Options: replace clip names as you type, then Close", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TOrganizeClipLibForm*>(D);
            if (!F) throw std::runtime_error("another dialog showed");
            Shown = F->LocatEdt->Text();
            ClickOn(F->RplcChkBx);
            ClickOn(F->DlgButtons()->ButtonsByKind(dbkCancel));
        }});
        GetCommandManager().Execute(cmClipLibraryOptions);
    });
    EXPECT_EQ(Shown, Options.ClipLib.Folder);
    EXPECT_NE(Options.ClipLib.ReplaceAsYouType, Before) << "the change holds without OK";
    EXPECT_EQ(Text(Doc()), Typed);
    Options.ClipLib.ReplaceAsYouType = Before;
}

} // namespace
} // namespace mv::journey
