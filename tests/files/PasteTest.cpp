#include <gtest/gtest.h>

#include <string>

#include "document/Doc.h"
#include "document/Par.h"
#include "files/Hooks.h"
#include "files/Paste.h"
#include "foundation/Options.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"

namespace mv {
namespace PasteTestNs {

class PasteTest : public test::LoadTest {
protected:
    test::TLayoutManagers Managers;
    TEditOptions OldEdit = Options.Edit;

    void SetUp() override {
        LoadTest::SetUp();
        test::SetFilesHook(&TFilesHooks::DocReader, nullptr); // the real readers
        Options.Edit.ReplaceSel = true;
        Options.Edit.WiseCutPaste = true;
    }
    void TearDown() override {
        Options.Edit = OldEdit;
        LoadTest::TearDown();
    }

    // Every paragraph's characters, paragraph marks as '|', section breaks as '#', other
    // control characters left out; then whether every paragraph but the last ends with its
    // mark or a section break.
    static std::string Paragraphs(TDoc& D) {
        std::string Out;
        for (int32_t p = 0; p < D.ParCount(); ++p) {
            const TMemory& C = D.Par(p).Chars;
            if (p > 0) Out += ' ';
            Out += '[';
            for (int32_t i = 0; i < C.Size; ++i) {
                const uint8_t B = C.Data[i];
                if (B == scParMark)
                    Out += '|';
                else if (B == SectionBreakCharByte)
                    Out += '#';
                else if (B >= 32)
                    Out += char(B);
            }
            Out += ']';
        }
        return Out;
    }
    static bool EveryParClosed(TDoc& D) {
        for (int32_t p = 0; p + 1 < D.ParCount(); ++p) {
            const TMemory& C = D.Par(p).Chars;
            if (C.Size == 0) return false;
            const uint8_t B = C.Data[C.Size - 1];
            if (B != scParMark && B != SectionBreakCharByte) return false;
        }
        return true;
    }
};

// Pasted RTF that holds a header or footer area: the area goes to the header/footer story and
// the paragraph at the paste point keeps its mark, in a windowless document as in one with a
// window.
TEST_F(PasteTest, RtfWithAHeaderFooterAreaKeepsTheParagraphMarks) {
    for (const bool Windowless : {true, false}) {
        for (const bool ColumnBlock : {false, true}) {
            SCOPED_TRACE(std::string(Windowless ? "windowless" : "window") +
                         (ColumnBlock ? ", column block" : ""));
            TDoc D(Windowless);
            TPasteContent Start;
            Start.Kind = pkText;
            Start.Text = u"alpha beta";
            PasteContent(D, Start);
            D.SetCaretAt(0, 6, 0, 0);

            TPasteContent C;
            C.Kind = pkRtf;
            C.ColumnBlock = ColumnBlock;
            C.NonWholeWords = true;
            C.Rtf = "{\\rtf1\\ansi{\\footerl{\\b bold\\b0  \\par}}text\\par }";
            PasteContent(D, C);
            EXPECT_TRUE(EveryParClosed(D)) << Paragraphs(D);
            EXPECT_EQ(Paragraphs(D), "[alpha text|] [beta|] [bold |]");
        }
    }
}

} // namespace PasteTestNs
} // namespace mv
