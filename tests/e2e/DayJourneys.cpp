// Whole tasks of a working day, end to end through menus, keys and dialogs: a letter written,
// formatted, saved and reopened; a file of another program edited and saved in every format;
// passages moved between two documents and from other programs; find and replace; large
// pastes and long documents. Every save is read back and compared word by word and format by
// format.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "docwindow/Clipboard.h"
#include "docwindow/FindReplaceForm.h"
#include "files/LoadState.h"
#include "foundation/CommandIds.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "panels/Footnotes.h"
#include "panels/SaveAsWebForm.h"
#include "panels/SmallDocForms.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "shell/ToolbarCombos.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/TestSupport.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

class Day : public TJourney {
protected:
    // The save dialog answered with a file and the filter of a format; questions whether
    // formats may go get their default button.
    void SaveAs(const std::string& StepName, const std::string& File, int32_t Format) {
        Step(StepName, [&] {
            AnswerDialogs({[File, Format](platform::TComponent* Dialog) {
                auto* D = dynamic_cast<platform::TOpenDialog*>(Dialog);
                ASSERT_NE(D, nullptr) << "the save dialog was expected";
                D->SelectFilter(FormatToSaveFilterIndex(Format));
                AnswerFileDialog(File)(Dialog);
            }});
            AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
            Key(platform::VK_F12);
        });
        ASSERT_TRUE(fs::exists(File)) << File;
    }
    void Open(const std::string& StepName, const std::string& File) {
        Step(StepName, [&] {
            AnswerDialogs({AnswerFileDialog(File)});
            AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
            Key('O', Ctrl);
        });
    }
    void Redo(int Times) {
        for (int I = 0; I < Times; ++I)
            Key('Y', Ctrl);
    }
    // Count paragraphs Before + their number + After, joined as WriteRtf takes them.
    static std::string Numbered(int Count, const std::string& Before, const std::string& After) {
        std::string Body;
        for (int I = 0; I < Count; ++I)
            Body += Before + std::to_string(I) + After + "|";
        return Body;
    }
    // The described paragraphs of one story.
    static std::vector<std::string> DescribeStory(TDoc& D, uint8_t Story) {
        const std::vector<std::string> All = Describe(D);
        std::vector<std::string> Out;
        for (int32_t P = 0; P < D.ParCount() && size_t(P) < All.size(); ++P)
            if (D.StoryOfPar(P) == Story) Out.push_back(All[size_t(P)]);
        return Out;
    }
    // The body's text as a plain-text file holds it: a list paragraph begins with its label
    // ("*" for a bullet) and a space.
    static std::string TextWithListLabels(TDoc& D) {
        std::vector<std::string> Lines;
        std::string All = Text(D);
        for (size_t From = 0;;) {
            const size_t Bar = All.find('|', From);
            Lines.push_back(All.substr(From, Bar == std::string::npos ? Bar : Bar - From));
            if (Bar == std::string::npos) break;
            From = Bar + 1;
        }
        std::string Out;
        size_t Line = 0;
        for (int32_t P = 0; P < D.ParCount() && Line < Lines.size(); ++P) {
            if (D.StoryOfPar(P) != stBody) continue;
            const TPar& Par = D.Par(P);
            if (Line) Out += '|';
            if (const TAutoList* List = Par.HasListLabel() ? Par.ParFormat.GetList() : nullptr) {
                WideString Label;
                if (List->IsBulletLevel(Par.ParFormat.ListLevel))
                    Label = u"*";
                else
                    Par.GetListLabelText(Label);
                Out += platform::WideToUtf8(Label) + " ";
            }
            Out += Lines[Line++];
        }
        return Out;
    }
    static bool HasField(TDoc& D, uint8_t Type) {
        for (const auto& F : D.Fields)
            if (F->Kind == fkField && F->FieldType == Type) return true;
        return false;
    }
};

// Another program puts text, then RTF, then a copied file on the clipboard while the program
// runs: Paste turns available and brings the words, the RTF's formats, the file's contents;
// a sum the program works out goes on the clipboard and pastes as typed.
TEST_F(Day, PasteWhatAnotherProgramPutOnTheClipboard) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("another program empties the clipboard", [&] { platform::SetClipboardItems({}); });
    EXPECT_FALSE(GetCommandManager().IsCommandEnabled(cmPaste));
    Step("another program offers text", [&] {
        platform::SetClipboardItems({{cf::Text, {'f', 'r', 'o', 'm', ' ', 'a', 'f', 'a', 'r'}}});
        HoldsClipboard(true);
    });
    Step("paste from the Edit menu", [&] { Menu(cmPaste); });
    EXPECT_EQ(Text(Doc()), "from afar");
    const std::string Rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain \\b strong\\b0 \\par }";
    Step("another program offers RTF", [&] {
        platform::SetClipboardItems({{cf::Rtf, std::vector<uint8_t>(Rtf.begin(), Rtf.end())}});
    });
    Step("paste with Ctrl+V", [&] { Key('V', Ctrl); });
    const std::vector<std::string> Pasted = Describe(Doc());
    ASSERT_GE(Pasted.size(), 1u);
    EXPECT_NE(Text(Doc()).find("plain strong"), std::string::npos) << Text(Doc());
    std::string All;
    for (const std::string& P : Pasted)
        All += P;
    EXPECT_NE(FormatOf(All, "strong"), FormatOf(All, "plain")) << All;
    Step("undo the paste", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc()), "from afar");
    // A file manager copies a file: Paste puts the file's contents in at the caret.
    const std::string Notes = WriteRtf("notes.rtf", "Seeds to order");
    Step("a file manager copies a file", [&] {
        const std::string Uri = "file://" + Notes + "\r\n";
        platform::SetClipboardItems({{cf::UriList, std::vector<uint8_t>(Uri.begin(), Uri.end())}});
    });
    Step("paste it with Ctrl+V at the end", [&] {
        Key(platform::VK_END, Ctrl);
        Key('V', Ctrl);
    });
    EXPECT_NE(Text(Doc()).find("Seeds to order"), std::string::npos) << Text(Doc());
    // The Edit menu's Undo names the paste, not the insertion behind it.
    ASSERT_GE(Doc().UndoIndex, 0);
    EXPECT_EQ(OperationName(Doc().UndoList[size_t(Doc().UndoIndex)]->Kind), "paste");
    // A sum worked out from the selected text: the result lands on the clipboard and pastes
    // as typed.
    Step("type a sum on a new line", [&] {
        Key(platform::VK_END, Ctrl);
        Key(platform::VK_RETURN);
        Type("12+30");
    });
    Step("select it with Shift+Home and Calculate from the menu", [&] {
        Key(platform::VK_HOME, Shift);
        Menu(cmCalculate);
    });
    Step("paste the result after it", [&] {
        Key(platform::VK_END);
        Type(" = ");
        Key('V', Ctrl);
    });
    EXPECT_NE(Text(Doc()).find("12+30 = 42"), std::string::npos) << Text(Doc());
}

// A letter: paragraphs, bold and italic words, a heading, a bulleted list, a header with the
// page number, a footnote; every step undone and redone; saved as RTF, closed and reopened
// with every word and format.
TEST_F(Day, WriteALetterSaveItAsRtfAndReopen) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type the letter", [&] {
        Type("Spring news\nDear Ann, the garden is green again.\nWe planted\napples\npears\n"
             "Yours, Bob");
    });
    const std::vector<std::string> Typed = Describe(Doc());
    int Steps = 0;
    Step("a heading style on the first line from the style box", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key('S', CtrlShift);
        TToolbarComboBox* Box = GetToolbarManager().Combos().Find(cmApplyStyle);
        ASSERT_NE(Box, nullptr) << "the style box is on a toolbar";
        KeyTo(Box, 'A', Ctrl);
        TypeTo(Box, "Heading 1");
        KeyTo(Box, platform::VK_RETURN);
    });
    ++Steps;
    const int32_t Heading = Doc().Styles->IndexOfDisplayName("Heading 1");
    ASSERT_GE(Heading, 0);
    EXPECT_EQ(Doc().Par(0).ParFormat.Style, Heading);
    Step("bold a word with Ctrl+B", [&] {
        Key(platform::VK_DOWN);
        Key(platform::VK_HOME);
        Key(platform::VK_RIGHT, CtrlShift);
        Key('B', Ctrl);
    });
    ++Steps;
    Step("italic the next words with Ctrl+I", [&] {
        Key(platform::VK_RIGHT);
        Key(platform::VK_RIGHT, CtrlShift);
        Key(platform::VK_RIGHT, CtrlShift);
        Key('I', Ctrl);
    });
    ++Steps;
    Step("bullets on two lines with Ctrl+Shift+B", [&] {
        Key(platform::VK_DOWN);
        Key(platform::VK_DOWN);
        Key(platform::VK_HOME);
        Key(platform::VK_DOWN, Shift);
        Key(platform::VK_END, Shift);
        Key('B', CtrlShift);
    });
    ++Steps;
    EXPECT_TRUE(Doc().Par(3).ParFormat.HasList());
    EXPECT_TRUE(Doc().Par(4).ParFormat.HasList());
    EXPECT_FALSE(Doc().Par(5).ParFormat.HasList());
    Step("a footnote after the greeting", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key(platform::VK_DOWN);
        Key(platform::VK_END);
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* N = dynamic_cast<TFootnoteFrm*>(D);
            ASSERT_NE(N, nullptr);
            ClickOn(N->InsBtn);
        }});
        Menu(cmFootnote);
    });
    Step("type the note", [&] { Type("Planted in May."); });
    ++Steps;
    EXPECT_NE(Text(Doc(), stFootnotes).find("Planted in May."), std::string::npos);
    const std::vector<std::string> Done = Describe(Doc());
    const std::string Body = Text(Doc());

    // Typing the note may take more than one undo.
    int Undone = 0;
    Step("undo every step with Ctrl+Z", [&] {
        while (Undone < Steps + 10 && Describe(Doc()) != Typed) {
            Key('Z', Ctrl);
            ++Undone;
        }
    });
    EXPECT_EQ(Describe(Doc()), Typed);
    EXPECT_GE(Undone, Steps);
    Step("redo every step with Ctrl+Y", [&] { Redo(Undone); });
    EXPECT_EQ(Describe(Doc()), Done);

    Step("header with the page number", [&] {
        Menu(cmHeaderFooter);
        Type("Page ");
        Menu(cmInsertPageNumber);
        Menu(cmHeaderFooter);
    });
    EXPECT_NE(Text(Doc(), stHeadersFooters).find("Page 1"), std::string::npos)
        << Text(Doc(), stHeadersFooters);
    EXPECT_TRUE(HasField(Doc(), ftPage));
    const std::vector<std::string> Written = DescribeStory(Doc(), stBody);
    const std::string Header = Text(Doc(), stHeadersFooters);
    const std::string Notes = Text(Doc(), stFootnotes);

    const std::string Rtf = PathOf("letter.rtf");
    SaveAs("save as RTF with F12", Rtf, dfmtRtf);
    EXPECT_FALSE(Doc().Modified);
    Step("close with Ctrl+W", [&] { Key('W', Ctrl); });
    ASSERT_EQ(DocCount(), 0);
    Open("reopen it with Ctrl+O", Rtf);
    ASSERT_EQ(DocCount(), 1);
    EXPECT_EQ(Text(Doc()), Body);
    // Header and footer areas left empty are not written.
    EXPECT_EQ(Text(Doc(), stHeadersFooters), Header.substr(Header.find_first_not_of('|')));
    EXPECT_EQ(Text(Doc(), stFootnotes), Notes);
    EXPECT_EQ(DescribeStory(Doc(), stBody), Written) << "every word and format kept";
    EXPECT_EQ(Doc().Par(0).ParFormat.Style, Doc().Styles->IndexOfDisplayName("Heading 1"));
    EXPECT_TRUE(HasField(Doc(), ftPage));
}

// A file of another program opened, edited in the middle and saved as DOCX, Word 97, a web
// page and plain text: each file the program reads back holds every word, the rich ones every
// format.
TEST_F(Day, EditAFileOfAnotherProgramAndSaveItInEveryFormat) {
    const fs::path Corpus = CorpusDir();
    if (Corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
    // Styled paragraphs; tables with fields, headers and footers; footnotes and endnotes.
    for (const char* Source : {"word/test02.docx", "word/test06.docx", "word/test13.doc"}) {
        SCOPED_TRACE(Source);
        const std::string Name = fs::path(Source).stem().string();
        Open(std::string("open ") + Source, (Corpus / Source).string());
        ASSERT_EQ(DocCount(), 1);
        ASSERT_GT(Doc().ParCount(), 3);
        Step("type in the middle of " + Name, [&] {
            Key(platform::VK_HOME, Ctrl);
            for (int I = 0; I < 2; ++I)
                Key(platform::VK_DOWN);
            Key(platform::VK_END);
            Type(" Added in the middle.");
        });
        const std::string Edited = Text(Doc()), EditedAsText = TextWithListLabels(Doc());
        ASSERT_NE(Edited.find("Added in the middle."), std::string::npos);
        const std::vector<std::string> Formats = DescribeStory(Doc(), stBody);

        const std::string Docx = PathOf(Name + ".docx"), Doc97 = PathOf(Name + ".doc"),
                          Txt = PathOf(Name + ".txt"), Page = PathOf(Name + ".htm");
        SaveAs("save " + Name + " as Word 97", Doc97, dfmtWord97);
        EXPECT_EQ(DescribeStory(Doc(), stBody), Formats) << "saving changes nothing";
        SaveAs("save " + Name + " as DOCX", Docx, dfmtDocx);
        EXPECT_EQ(DescribeStory(Doc(), stBody), Formats) << "saving changes nothing";
        Step("save " + Name + " as a web page from the File menu", [&] {
            AnswerDialogs({AnswerFileDialog(Page),
                           [](platform::TComponent* D) { PressDialogButton(D, dbkOK); }});
            Menu(cmSaveAsWebPage);
        });
        EXPECT_NE(test::ReadFileBytes(Page).find("Added in the middle."), std::string::npos);
        SaveAs("save " + Name + " as plain text", Txt, dfmtText);
        Step("close " + Name + " with Ctrl+W", [&] {
            AnswerEveryDialog(AnswerMessage('N'));
            Key('W', Ctrl);
        });
        ASSERT_EQ(DocCount(), 0);

        for (const std::string& File : {Doc97, Docx, Txt}) {
            const std::string Saved = fs::path(File).filename().string();
            Open("reopen " + Saved, File);
            ASSERT_EQ(DocCount(), 1) << File;
            EXPECT_EQ(Text(Doc()), File == Txt ? EditedAsText : Edited) << File;
            if (File != Txt) {
                EXPECT_EQ(DescribeStory(Doc(), stBody), Formats) << File;
            }
            Step("close " + Saved, [&] { Key('W', Ctrl); });
            ASSERT_EQ(DocCount(), 0);
        }
    }
}

// Save As gives the document a new name: a header's file-name field shows it at once (the
// window showed the old name until something else repainted it).
TEST_F(Day, SaveAsUnderANewNameShowsItInTheHeader) {
    const std::string Source =
        WriteRtf("named.rtf", "{\\header {\\field{\\*\\fldinst FILENAME}{\\fldrslt named.rtf}}"
                              "\\par}Body words");
    Open("open a document with its file name in the header", Source);
    ASSERT_EQ(DocCount(), 1);
    Step("show the whole page", [&] { Menu(cmPrintLayoutView); });
    SaveAs("save it under a longer name", PathOf("renamed-document.rtf"), dfmtRtf);
    EXPECT_NE(Text(Doc(), stHeadersFooters).find("renamed-document.rtf"), std::string::npos)
        << Text(Doc(), stHeadersFooters);
}

// A save sets the document's save time: a header's save-date field shows it after Ctrl+S (the
// file had none, so the field showed that it had none).
TEST_F(Day, SaveShowsTheNewSaveDateInTheHeader) {
    const std::string Source = WriteRtf(
        "dated.rtf", "{\\header {\\field{\\*\\fldinst SAVEDATE \\\\@ \"yyyy\"}{\\fldrslt 1999}}"
                     "\\par}Body words");
    const std::time_t Now = std::time(nullptr);
    const std::string Year = std::to_string(std::localtime(&Now)->tm_year + 1900);
    Open("open a document with its save date in the header", Source);
    ASSERT_EQ(DocCount(), 1);
    Step("show the whole page", [&] { Menu(cmPrintLayoutView); });
    ASSERT_EQ(Text(Doc(), stHeadersFooters).find(Year), std::string::npos)
        << Text(Doc(), stHeadersFooters);
    Step("type a word", [&] { Type("New "); });
    Step("save with Ctrl+S", [&] {
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        Key('S', Ctrl);
    });
    EXPECT_FALSE(Doc().Modified);
    EXPECT_NE(Text(Doc(), stHeadersFooters).find(Year), std::string::npos)
        << Text(Doc(), stHeadersFooters);
}

// Two words selected with the mouse, the second added with Ctrl held, copied with Ctrl+C and
// pasted into a new document: each word comes as a paragraph of its own with its format.
TEST_F(Day, SeveralSelectedRangesAreCopiedWithTheirFormats) {
    Open("open a document", WriteRtf("ranges.rtf", "{\\b Bold} plain {\\i italic} end"));
    ASSERT_EQ(DocCount(), 1);
    const std::string Source = Describe(Doc())[0];
    Step("select the first word with the mouse", [&] { Drag(PointAt(0, 0), PointAt(0, 4)); });
    Step("add the third word with Ctrl held and the mouse", [&] {
        // The key is down for the whole drag, as the keyboard's events report it.
        platform::SetKeyDownState(platform::VK_CONTROL, true);
        Drag(PointAt(0, 11), PointAt(0, 17), Ctrl);
        platform::SetKeyDownState(platform::VK_CONTROL, false);
    });
    ASSERT_EQ(Doc().Selection->Count(), 2);
    Step("copy with Ctrl+C", [&] {
        Key('C', Ctrl);
        HoldsClipboard(true);
    });
    Step("new document with Ctrl+N and paste", [&] {
        Key('N', Ctrl);
        Key('V', Ctrl);
    });
    ASSERT_EQ(DocCount(), 2);
    EXPECT_EQ(Text(Doc()), "Bold|italic");
    const std::vector<std::string> Pasted = Describe(Doc());
    ASSERT_GE(Pasted.size(), 2u);
    EXPECT_EQ(FormatOf(Pasted[0], "Bold"), FormatOf(Source, "Bold")) << Pasted[0];
    EXPECT_EQ(FormatOf(Pasted[1], "italic"), FormatOf(Source, "italic")) << Pasted[1];
    EXPECT_NE(FormatOf(Pasted[0], "Bold"), FormatOf(Pasted[1], "italic"));
}

// Two documents: a formatted passage copied from one into the other with Ctrl+C and Ctrl+V and
// as plain text through Paste Special, the windows switched with Alt and a number; the one
// with unsaved changes asks on closing: Cancel keeps it, No drops the changes, Yes saves them.
TEST_F(Day, CopyBetweenTwoDocumentsAndCloseWithUnsavedChanges) {
    const std::string Source =
        WriteRtf("source.rtf", "{\\b Bold start} plain {\\i italic} end|Second paragraph stays");
    Open("open the source document", Source);
    ASSERT_EQ(DocCount(), 1);
    TDoc* First = &Doc();
    const std::vector<std::string> SourceFormats = Describe(Doc());
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    ASSERT_EQ(DocCount(), 2);
    TDoc* Second = &Doc();
    Step("type a lead", [&] { Type("Quoted: "); });
    Step("back to the source with Alt+1", [&] { Key('1', Alt); });
    ASSERT_EQ(&Doc(), First);
    Step("select its first paragraph and copy with Ctrl+C", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key(platform::VK_END, Shift);
        Key('C', Ctrl);
        HoldsClipboard(true);
    });
    Step("to the new document with Alt+2", [&] { Key('2', Alt); });
    ASSERT_EQ(&Doc(), Second);
    Step("paste with Ctrl+V", [&] { Key('V', Ctrl); });
    EXPECT_EQ(Text(Doc()), "Quoted: Bold start plain italic end");
    const std::string Pasted = Describe(Doc())[0];
    EXPECT_EQ(FormatOf(Pasted, "Bold"), FormatOf(SourceFormats[0], "Bold")) << Pasted;
    EXPECT_EQ(FormatOf(Pasted, "italic"), FormatOf(SourceFormats[0], "italic")) << Pasted;
    EXPECT_NE(FormatOf(Pasted, "Bold"), FormatOf(Pasted, "plain")) << Pasted;

    // The line was copied with its paragraph end: the caret stands in a new paragraph.
    Step("Paste Special as plain text", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* F = dynamic_cast<TPasteSpecialForm*>(D);
            ASSERT_NE(F, nullptr);
            int Row = -1;
            for (int I = 0; I < F->FmtLstBx->Items().Count(); ++I)
                if (F->FmtLstBx->Items().Strings(I) == "Plain UNICODE Text") Row = I;
            ASSERT_GE(Row, 0) << "the list offers text";
            F->FmtLstBx->SetItemIndex(Row);
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmPasteSpecial);
    });
    EXPECT_EQ(Text(Doc()), "Quoted: Bold start plain italic end|Bold start plain italic end");
    const std::string Plain = Describe(Doc())[1];
    EXPECT_EQ(FormatOf(Plain, "Bold"), FormatOf(Plain, "italic")) << Plain;
    EXPECT_EQ(Describe(*First), SourceFormats) << "the source stays as it was";

    Step("close the new document: the question, answered with No", [&] {
        AnswerDialogs({AnswerMessage('N')});
        Key('W', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    EXPECT_EQ(&Doc(), First);
    Step("type in the source", [&] {
        Key(platform::VK_END, Ctrl);
        Type(" Added");
    });
    const std::string Changed = Text(Doc());
    Step("close it: the question, answered with Cancel", [&] {
        AnswerDialogs({CancelDialog()});
        Key('W', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1) << "Cancel keeps the document";
    EXPECT_TRUE(Doc().Modified);
    Step("close it: the question, answered with Yes", [&] {
        AnswerDialogs({AnswerMessage('Y')});
        Key('W', Ctrl);
    });
    ASSERT_EQ(DocCount(), 0);
    Open("reopen the source", Source);
    ASSERT_EQ(DocCount(), 1);
    EXPECT_EQ(Text(Doc()), Changed);
    EXPECT_EQ(FormatOf(Describe(Doc())[0], "Bold"), FormatOf(SourceFormats[0], "Bold"));
}

// Find and Replace over a formatted document of many paragraphs: Replace All reaches every
// occurrence in every paragraph, the replacements keep the format of the words they replace,
// and one undo brings every word and format back; redo does it again.
TEST_F(Day, ReplaceAcrossTheDocumentAndUndo) {
    const std::string Body = Numbered(40, "Line ", " the {\\b cat} sat with another cat");
    Open("open a long document", WriteRtf("cats.rtf", Body + "End"));
    ASSERT_EQ(DocCount(), 1);
    const std::vector<std::string> Before = Describe(Doc());
    const std::string BoldBefore = FormatOf(Before[20], "cat");
    Step("Replace with Ctrl+H", [&] { Key('H', Ctrl); });
    TFindReplaceForm& Window = CreateFindReplaceForm();
    ASSERT_TRUE(Window.Visible());
    Step("type what to find and its replacement", [&] {
        RetypeEdit(Window.TextToFindCmbBx, "cat");
        RetypeEdit(Window.TextToRplcByCmbBx, "dog");
    });
    Step("Replace All", [&] {
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        ClickOn(Window.RplcAllBtn);
    });
    const std::string All = Text(Doc());
    EXPECT_EQ(All.find("cat"), std::string::npos) << All;
    EXPECT_NE(All.find("Line 39 the dog sat with another dog"), std::string::npos) << All;
    const std::vector<std::string> Replaced = Describe(Doc());
    ASSERT_EQ(Replaced.size(), Before.size());
    EXPECT_EQ(FormatOf(Replaced[20], "dog"), BoldBefore) << Replaced[20];
    EXPECT_NE(FormatOf(Replaced[20], "dog"), FormatOf(Replaced[20], "sat")) << Replaced[20];
    Step("close the window", [&] { ClickOn(Window.CloseBtn); });
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Before) << "one undo takes every replacement back";
    Step("redo with Ctrl+Y", [&] { Key('Y', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Replaced);
}

// Large amounts at once: a long passage pasted, everything selected and deleted, the deletion
// undone; typing at the end of a long document lands there.
TEST_F(Day, LargePasteSelectAllDeleteUndoAndTypingAtTheEnd) {
    const std::string Body = Numbered(300, "Paragraph ", " of a long {\\i document} with words");
    Open("open a long document", WriteRtf("long.rtf", Body + "Last"));
    ASSERT_EQ(DocCount(), 1);
    const std::vector<std::string> Long = Describe(Doc());
    Step("select all with Ctrl+A and copy", [&] {
        Key('A', Ctrl);
        Key('C', Ctrl);
        HoldsClipboard(true);
    });
    Step("new document with Ctrl+N and paste", [&] {
        Key('N', Ctrl);
        Key('V', Ctrl);
    });
    // Everything was copied with its last paragraph end: the new document's own empty
    // paragraph follows the pasted copy.
    std::vector<std::string> Pasted = Describe(Doc());
    ASSERT_EQ(Pasted.size(), Long.size() + 1);
    EXPECT_EQ(Text(Doc(), 0).rfind("|Last"), Text(Doc(), 0).size() - 5);
    Pasted.pop_back();
    EXPECT_EQ(Pasted, Long) << "the pasted copy keeps every word and format";
    Step("paste it once more at the end", [&] {
        Key(platform::VK_END, Ctrl);
        Key('V', Ctrl);
    });
    const std::vector<std::string> Twice = Describe(Doc());
    EXPECT_EQ(Twice.size(), 2 * Long.size() + 1);
    Step("select all and delete", [&] {
        Key('A', Ctrl);
        Key(platform::VK_DELETE);
    });
    EXPECT_EQ(Text(Doc()), "");
    Step("undo the deletion", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Twice);
    Step("type at the end with Ctrl+End", [&] {
        Key(platform::VK_END, Ctrl);
        Type(" and the closing words");
    });
    const std::string Whole = Text(Doc());
    EXPECT_EQ(Whole.substr(Whole.size() - 28), "|Last| and the closing words")
        << Whole.substr(Whole.size() - 80);
    EXPECT_TRUE(Doc().Modified);
}

// A long document with page numbers in its header printed into a PDF file: a whole, valid
// file with every page of the layout, each headed by its own number, and every word.
TEST_F(Day, PrintALongDocumentWithPageNumbersToPdf) {
    const std::string Body = "{\\header Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}" +
                             Numbered(120, "Paragraph ", " of the printed document");
    Open("open a long document", WriteRtf("printed.rtf", Body + "Closing line"));
    ASSERT_EQ(DocCount(), 1);
    const std::string Pdf = PathOf("printed.pdf");
    PrintToPdf("print into a PDF file", Pdf);
    const int32_t Pages = DocLayout(Doc()).PageCount();
    ASSERT_GT(Pages, 1);
    const std::string Bytes = test::ReadFileBytes(Pdf);
    ASSERT_EQ(Bytes.rfind("%PDF-", 0), 0u);
    EXPECT_NE(Bytes.find("%%EOF", Bytes.size() - 8), std::string::npos) << "a whole file";
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext is not installed: the pages' text is not checked";
    const std::string Txt = PathOf("printed.txt");
    ASSERT_EQ(std::system(("pdftotext -layout '" + Pdf + "' '" + Txt + "'").c_str()), 0);
    const std::string Printed = test::ReadFileBytes(Txt);
    std::vector<std::string> Sheets;
    for (size_t From = 0, At; (At = Printed.find('\f', From)) != std::string::npos; From = At + 1)
        Sheets.push_back(Printed.substr(From, At - From));
    ASSERT_EQ(int32_t(Sheets.size()), Pages);
    for (int32_t P = 0; P < Pages; ++P)
        EXPECT_NE(Sheets[size_t(P)].find("Page " + std::to_string(P + 1)), std::string::npos)
            << "page " << P + 1 << ":\n"
            << Sheets[size_t(P)].substr(0, 200);
    for (const char* Words : {"Paragraph 0 of the printed document",
                              "Paragraph 119 of the printed document", "Closing line"})
        EXPECT_NE(Printed.find(Words), std::string::npos) << Words;
}

} // namespace
} // namespace mv::journey
