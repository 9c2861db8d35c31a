// The toolbar's style box follows the caret: after a style was picked in it (the box keeps the
// keys), it names the style of each paragraph the caret moves to; in a freshly opened file it
// names the heading style the file gave the first paragraph.
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Styles.h"
#include "platform/ui/StdCtrls.h"
#include "shell/ToolbarCombos.h"
#include "shell/ToolbarManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

class StyleBox : public TJourney {
protected:
    TToolbarComboBox* Box() { return GetToolbarManager().Combos().Find(cmApplyStyle); }
};

TEST_F(StyleBox, FollowsTheCaretAfterAPickAndInAnOpenedFile) {
    Step("new document, two lines", [&] {
        Menu(cmNewDocument);
        Type("Title\nBody text");
    });
    ASSERT_NE(Box(), nullptr) << "the style box is on a toolbar";
    Step("Heading 2 picked in the style box for the first line", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key('S', CtrlShift);
        KeyTo(Box(), 'A', Ctrl);
        TypeTo(Box(), "Heading 2");
        KeyTo(Box(), platform::VK_RETURN);
    });
    EXPECT_EQ(Doc().Par(0).ParFormat.Style, Doc().Styles->IndexOfDisplayName("Heading 2"));
    EXPECT_EQ(Box()->Text(), "Heading 2");
    Step("the caret to the second line", [&] { Key(platform::VK_DOWN); });
    EXPECT_EQ(Box()->Text(), "Normal");
    Step("the caret back to the first line", [&] { Key(platform::VK_UP); });
    EXPECT_EQ(Box()->Text(), "Heading 2");

    const std::string File = WriteRtf("heading.rtf", "");
    std::ofstream(File, std::ios::binary)
        << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}"
           "{\\s1\\b\\fs32 heading 1;}}\\pard\\s1\\b\\fs32 Chapter\\par\\pard\\s0 Text\\par}";
    Step("open a file whose first line is a heading", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    EXPECT_EQ(Box()->Text(), "Heading 1");
}

} // namespace
} // namespace mv::journey
