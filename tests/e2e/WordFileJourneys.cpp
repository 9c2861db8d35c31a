// Journeys with Word 97 files: a typed and formatted document saved through the save dialog's
// Word entry, the window then named after its .doc file; reopened with every word and format
// once the Word reader is installed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "files/Hooks.h"
#include "files/LoadState.h"
#include "formats/word/WordStructures.h"
#include "foundation/CommandIds.h"
#include "platform/ole/CompoundFile.h"
#include "platform/ui/Dialogs.h"
#include "shell/DocDispatcher.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

class WordFiles : public TJourney {
protected:
    // The save dialog answered as a user does: the format chosen in its file-type box, then
    // the name typed.
    static TDialogAnswer SaveAs(const std::string& File, int32_t Format) {
        return [File, Format](platform::TComponent* Dialog) {
            ASSERT_NE(dynamic_cast<platform::TOpenDialog*>(Dialog), nullptr)
                << "the save dialog was expected";
            auto* Qt = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(Qt, nullptr);
            auto* Types = Qt->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(Types, nullptr);
            const int Index = FormatToSaveFilterIndex(Format) - 1;
            ASSERT_LT(Index, Types->count());
            Types->setCurrentIndex(Index);
            emit Types->activated(Index);
            AnswerFileDialog(File)(Dialog);
        };
    }
};

// The main text of a Word file as the format's own decoders read it.
std::u16string WordMainText(const std::string& Path) {
    // Read as bytes: the program holds the file open while its document is.
    std::ifstream In(Path, std::ios::binary);
    const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)),
                                     std::istreambuf_iterator<char>());
    auto Cf = platform::TCompoundFile::OpenBytes(Bytes);
    if (!Cf) return u"(no compound file)";
    std::vector<uint8_t> Doc, Table;
    auto D = Cf->OpenStream(u"WordDocument");
    auto T = Cf->OpenStream(u"1Table");
    word::TFib Fib;
    word::TPieceTable Pieces;
    std::u16string Text;
    if (!D || !T || !D->ReadAll(Doc) || !T->ReadAll(Table) || !word::DecodeFib(Doc, Fib) ||
        !word::DecodeClx(word::FibTableBytes(Table, Fib.Table(word::TFibTable::Clx)), Pieces) ||
        !word::PieceText(Doc, Pieces, true, 0, Fib.Ccp[0], Text))
        return u"(no Word text)";
    return Text;
}

TEST_F(WordFiles, SaveAsWord97AndReopen) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type two paragraphs", [&] { Type("Word start and bold end\nSecond line here"); });
    Step("select the last words of the first paragraph", [&] {
        Key(platform::VK_UP);
        Key(platform::VK_END);
        Key(platform::VK_LEFT, CtrlShift);
        Key(platform::VK_LEFT, CtrlShift);
    });
    Step("bold", [&] { Key('B', Ctrl); });
    const std::vector<std::string> Written = Describe(Doc());
    const std::string File = PathOf("kept.doc");
    AnswerDialogs({SaveAs(File, dfmtWord97)});
    Step("save as Word 97 with F12", [&] { Key(platform::VK_F12); });
    ASSERT_TRUE(fs::exists(File));
    EXPECT_FALSE(Doc().Modified);
    EXPECT_EQ(Doc().FormatCode, dfmtWord97);
    EXPECT_EQ(Form().Caption(), "kept.doc") << "the window is named after its file";
    EXPECT_EQ(WordMainText(File), u"Word start and bold end\rSecond line here\r");
    Step("close with Ctrl+W", [&] { Key('W', Ctrl); });
    ASSERT_EQ(DocCount(), 0);
    if (!FilesHooks().Word97Reader) return; // reopened once the Word reader is installed
    Step("reopen the Word file with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    EXPECT_EQ(Describe(Doc()), Written) << "every word and format kept";
    EXPECT_FALSE(Doc().Modified);
}

} // namespace
} // namespace mv::journey
