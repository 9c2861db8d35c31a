// The clipboard manager over the real toolkit clipboard (offscreen): copies offer every
// format at once, pastes take them back (RTF through the reader), damaged data of our own
// formats is refused, and the clip history keeps its data in private files.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "document/DocObjects.h"
#include "docwindow/Clipboard.h"
#include "docwindow/ClipboardHtml.h"
#include "docwindow/Hooks.h"
#include "files/DocFileServices.h"
#include "files/Paste.h"
#include "foundation/Files.h"
#include "platform/base/Encoding.h"
#include "platform/gdi/Picture.h"
#include "platform/ui/Clipboard.h"
#include "tests/docwindow/WindowFixture.h"
#include "tests/support/Messages.h"

namespace mv::test {
namespace ClipboardTestNs {

std::vector<uint8_t> Bytes(const std::string& S) {
    return std::vector<uint8_t>(S.begin(), S.end());
}

std::vector<uint8_t> Utf16(const std::u16string& S) {
    std::vector<uint8_t> B;
    for (char16_t C : S) {
        B.push_back(uint8_t(C & 0xFF));
        B.push_back(uint8_t(C >> 8));
    }
    return B;
}

// A 1x1 PNG image (white, 8-bit RGB).
const std::vector<uint8_t> TinyPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
    0xD7, 0x63, 0xF8, 0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0xDC, 0xCC, 0x59,
    0xE7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

class ClipboardTest : public WindowFixture {
protected:
    ClipboardTest() {
        SetDocumentHook(&TDocumentHooks::Files, static_cast<TDocFileServices*>(&FileDocServices()));
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        Options.Edit.ReplaceSel = true;
        platform::SetClipboardItems({});
    }
    ~ClipboardTest() override {
        Manager.reset();
        Target.reset();
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
    }

    // A second document with a window, read from RTF body text.
    TDoc& OpenTarget(const std::string& Body) {
        const std::string Bytes =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 " + Body + "}";
        Target = std::make_unique<TDoc>(false);
        TDocOpeningOptions O;
        O.Source = 1;
        O.Format = dfmtRtf;
        O.Buffer = reinterpret_cast<const uint8_t*>(Bytes.data());
        O.Size = int32_t(Bytes.size());
        DocFiles(*Target).NoQuestions = true;
        EXPECT_TRUE(LoadDocument(*Target, O));
        return *Target;
    }
    static void Select(TDoc& D, int32_t P1, int32_t C1, int32_t P2, int32_t C2) {
        D.Selection->SetRange(P1, C1, P2, C2);
        D.Caret.Par = P2;
        D.Caret.Char = C2;
    }
    static void PlaceCaret(TDoc& D, int32_t P, int32_t C) {
        D.Selection->SetRange(P, C, P, C);
        D.Selection->Clear();
        D.Caret.Par = P;
        D.Caret.Char = C;
    }
    static int32_t Bold(TDoc& D, int32_t P, int32_t C) {
        TCharFormat F;
        D.GetCharFormatAt(TDocPos{P, C}, F);
        return F.Bold;
    }

    TMessageRecorder Messages;
    std::unique_ptr<TClipboardManager> Manager = std::make_unique<TClipboardManager>();
    std::unique_ptr<TDoc> Target;
};

TEST_F(ClipboardTest, AFormattedRangeRoundTripsThroughTheSystemClipboard) {
    Open("plain {\\b bold words} tail");
    Select(*Doc, 0, 6, 0, 16); // "bold words"
    ASSERT_TRUE(Manager->Copy(*Doc));
    const std::vector<std::string> Formats = platform::ClipboardFormats();
    const std::vector<std::string> Expected{cf::Rtf, cf::UnicodeText, cf::Text};
    EXPECT_EQ(Formats, Expected) << "whole words: no marker";

    TDoc& T = OpenTarget("ab");
    PlaceCaret(T, 0, 1);
    Options.Edit.WiseCutPaste = false;
    ASSERT_TRUE(Manager->Paste(T));
    EXPECT_EQ(PlainText(T), "abold wordsb");
    // The format at a position is the one of the character before it.
    EXPECT_NE(Bold(T, 0, 1), 1);
    EXPECT_EQ(Bold(T, 0, 2), 1);
    EXPECT_EQ(Bold(T, 0, 11), 1);
    EXPECT_NE(Bold(T, 0, 12), 1) << "the text after the insertion keeps its own format";
    ASSERT_TRUE(T.CanUndo());
    T.Undo();
    EXPECT_EQ(PlainText(T), "ab");

    // As text: the same characters without the formats.
    PlaceCaret(T, 0, 1);
    ASSERT_TRUE(Manager->Paste(T, true));
    EXPECT_EQ(PlainText(T), "abold wordsb");
    EXPECT_NE(Bold(T, 0, 2), 1);
}

TEST_F(ClipboardTest, CopyOffersMarkersForPartsOfWords) {
    Open("alpha beta gamma");
    struct Case {
        int32_t From, To;
        bool NonWhole;
    };
    for (const Case& C :
         {Case{0, 3, true}, Case{0, 6, false}, Case{6, 10, false}, Case{7, 12, true}}) {
        Select(*Doc, 0, C.From, 0, C.To);
        ASSERT_TRUE(Manager->Copy(*Doc));
        Manager->Open();
        EXPECT_EQ(Manager->HasFormat(cf::NonWholeWords), C.NonWhole) << C.From << ".." << C.To;
        EXPECT_FALSE(Manager->HasFormat(cf::ColumnBlock));
        Manager->Close();
    }
}

TEST_F(ClipboardTest, PasteKindFollowsTheClipboardsOrder) {
    Open("x");
    struct Case {
        std::vector<platform::TClipboardItem> Items;
        int32_t Kind;
        std::string Best;
    };
    const std::vector<Case> Cases = {
        {{{cf::Text, Bytes("t")}, {cf::Rtf, Bytes("{\\rtf1 r}")}}, pkRtf, cf::Rtf},
        {{{cf::Text, Bytes("t")}, {cf::Png, TinyPng}}, pkText, cf::Text},
        {{{cf::Png, TinyPng}, {cf::Text, Bytes("t")}}, pkPicture, cf::Png},
        {{{cf::Text, Bytes("t")}, {cf::UnicodeText, Utf16(u"t")}}, pkText, cf::UnicodeText},
        {{{cf::UriList, Bytes("file:///tmp/a.txt\r\n")}}, pkFiles, cf::UriList},
        {{{"application/x-other", Bytes("?")}}, pkNone, ""},
    };
    for (size_t i = 0; i < Cases.size(); ++i) {
        platform::SetClipboardItems(Cases[i].Items);
        Manager->Open();
        EXPECT_EQ(Manager->GetPasteKind(), Cases[i].Kind) << "case " << i;
        EXPECT_EQ(Manager->GetBestFormat(), Cases[i].Best) << "case " << i;
        Manager->Close();
    }
}

// Data under our own formats (or posing as RTF and UTF-16 text) that is not what we write is
// refused: the paste falls back to the plain text or does nothing.
TEST_F(ClipboardTest, DamagedFormatsAreRefused) {
    Open("x");
    TDoc& T = OpenTarget("ab");
    Options.Edit.WiseCutPaste = false;

    // A marker of the wrong size counts as absent.
    platform::SetClipboardItems(
        {{cf::Text, Bytes("one")}, {cf::ColumnBlock, {1, 2, 3}}, {cf::NonWholeWords, {}}});
    Manager->Open();
    std::vector<uint8_t> Data;
    EXPECT_FALSE(Manager->GetFormatData(cf::ColumnBlock, Data));
    EXPECT_FALSE(Manager->GetFormatData(cf::NonWholeWords, Data));
    TPasteContent Content;
    ASSERT_TRUE(Manager->ReadContent(false, {}, Content));
    EXPECT_FALSE(Content.ColumnBlock);
    EXPECT_FALSE(Content.NonWholeWords);
    Manager->Close();

    // RTF that is no RTF falls back to the text; UTF-16 of an odd length is refused.
    platform::SetClipboardItems({{cf::Rtf, Bytes("\x01\x02 raw paragraph bytes")},
                                 {cf::UnicodeText, {'x', 0, 'y'}},
                                 {cf::Text, Bytes("safe")}});
    PlaceCaret(T, 0, 1);
    ASSERT_TRUE(Manager->Paste(T));
    EXPECT_EQ(PlainText(T), "asafeb");

    // A picture whose header is no PNG pastes nothing.
    std::vector<uint8_t> Bad = TinyPng;
    Bad[1] = 'X';
    platform::SetClipboardItems({{cf::Png, Bad}});
    PlaceCaret(T, 0, 0);
    EXPECT_FALSE(Manager->Paste(T));
    EXPECT_EQ(PlainText(T), "asafeb");
}

// Several selected ranges go on the clipboard formats and all, each range a paragraph of its
// own (a temporary bank collects them), with the marker that they are no whole words.
TEST_F(ClipboardTest, SeveralRangesAreCopiedWithTheirFormats) {
    Open("plain {\\b bold} mid {\\i slanted} tail");
    Select(*Doc, 0, 6, 0, 10);                                          // "bold"
    Doc->Selection->Insert(Doc->Selection->Count(), Rng(0, 15, 0, 22)); // "slanted"
    ASSERT_EQ(Doc->Selection->Count(), 2);
    ASSERT_TRUE(Manager->Copy(*Doc));
    const std::vector<std::string> Expected{cf::Rtf, cf::UnicodeText, cf::Text, cf::NonWholeWords};
    EXPECT_EQ(platform::ClipboardFormats(), Expected);
    EXPECT_EQ(Doc->Selection->Count(), 2) << "the source keeps its selection";

    TDoc& T = OpenTarget("ab");
    PlaceCaret(T, 0, 1);
    Options.Edit.WiseCutPaste = false;
    ASSERT_TRUE(Manager->Paste(T));
    ASSERT_GE(T.ParCount(), 2);
    EXPECT_EQ(PlainText(T, 0), "abold");
    EXPECT_EQ(PlainText(T, 1), "slantedb");
    EXPECT_EQ(Bold(T, 0, 2), 1);
    TCharFormat F;
    T.GetCharFormatAt(TDocPos{1, 2}, F);
    EXPECT_EQ(F.Italic, 1);
    T.Undo();
    EXPECT_EQ(PlainText(T), "ab");
}

TEST_F(ClipboardTest, PasteIntoEveryRangeIsOneUndoableOperation) {
    Open("x");
    TDoc& T = OpenTarget("one two three four");
    platform::SetClipboardItems({{cf::UnicodeText, Utf16(u"X")}});
    T.Selection->SetRange(0, 0, 0, 3);
    T.Selection->Insert(T.Selection->Count(), Rng(0, 4, 0, 7));
    T.Selection->Insert(T.Selection->Count(), Rng(0, 14, 0, 18));
    ASSERT_EQ(T.Selection->Count(), 3);
    ASSERT_TRUE(Manager->Paste(T));
    EXPECT_EQ(PlainText(T), "X X three X");
    T.Undo();
    EXPECT_EQ(PlainText(T), "one two three four");
}

TEST_F(ClipboardTest, PastedTextAndPictures) {
    Open("x");
    TDoc& T = OpenTarget("ab");
    Options.Edit.WiseCutPaste = false;
    // Line ends of every kind become paragraphs; the text stops at a NUL.
    platform::SetClipboardItems({{cf::Text, Bytes(std::string("1\r\n2\n3", 6) + '\0' + "4")}});
    PlaceCaret(T, 0, 1);
    ASSERT_TRUE(Manager->Paste(T));
    ASSERT_EQ(T.ParCount(), 3);
    EXPECT_EQ(PlainText(T, 0), "a1");
    EXPECT_EQ(PlainText(T, 1), "2");
    EXPECT_EQ(PlainText(T, 2), "3b");

    platform::SetClipboardItems({{cf::Png, TinyPng}});
    PlaceCaret(T, 0, 0);
    ASSERT_TRUE(Manager->Paste(T));
    TDocObject* Object = T.GetObjectAt(TDocPos{0, 0});
    ASSERT_NE(Object, nullptr);
    EXPECT_EQ(Object->Width, 15) << "one pixel at 96 pixels an inch";

    // A copied picture offers RTF and (where PNG can be written) PNG, no text.
    Select(T, 0, 0, 0, 1);
    ASSERT_TRUE(Manager->Copy(T));
    std::vector<std::string> Expected{cf::Rtf};
    if (platform::TPicture::FindFileFormat("png")) Expected.push_back(cf::Png);
    EXPECT_EQ(platform::ClipboardFormats(), Expected);
}

TEST_F(ClipboardTest, HistoryKeepsItsDataInPrivateFiles) {
    Open("x");
    TDoc& T = OpenTarget("ab");
    Options.Edit.WiseCutPaste = false;
    platform::SetClipboardItems({{cf::UnicodeText, Utf16(u"  two words\r\nthird")}});
    Manager->AddHistoryItem();
    platform::SetClipboardItems({{cf::Png, TinyPng}});
    Manager->AddHistoryItem();
    platform::SetClipboardItems({{cf::Text, Bytes("kept")}});
    Manager->AddHistoryItem();
    ASSERT_EQ(Manager->History().size(), 3u);
    EXPECT_EQ(Manager->History()[2]->Caption, u"\"two words\"");
    EXPECT_EQ(Manager->History()[1]->Caption, u"Clip 1 (picture)");

    struct stat St {};
    ASSERT_EQ(::stat(Manager->HistoryFolder().c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u);
    for (const auto& Item : Manager->History()) {
        ASSERT_EQ(::stat(Item->FileName.c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 0777, 0600u);
    }

    // A missing file and an altered one: both items go, the paste does nothing, the rest stays.
    const std::string Gone = Manager->History()[0]->FileName;
    std::filesystem::remove(Gone);
    { std::ofstream(Manager->History()[1]->FileName, std::ios::binary) << "tampered"; }
    PlaceCaret(T, 0, 1);
    EXPECT_FALSE(Manager->PasteHistoryItem(T, 0));
    EXPECT_FALSE(Manager->PasteHistoryItem(T, 0));
    ASSERT_EQ(Manager->History().size(), 1u);
    EXPECT_EQ(PlainText(T), "ab");

    // The good item pastes its own data, whatever the clipboard holds now.
    platform::SetClipboardItems({{cf::Text, Bytes("clipboard")}});
    ASSERT_TRUE(Manager->PasteHistoryItem(T, 0));
    EXPECT_EQ(PlainText(T, 0), "a  two words");
    EXPECT_EQ(PlainText(T, 1), "thirdb");
    const std::string File = Manager->History()[0]->FileName;
    Manager.reset();
    EXPECT_FALSE(std::filesystem::exists(File)) << "freed items wipe their files";
}

TEST_F(ClipboardTest, CaptionsOfHistoryItems) {
    const std::u16string Long(80, u'a');
    struct Case {
        std::u16string Text, Caption;
    };
    for (const Case& C :
         {Case{u"  two words\r\nthird", u"\"two words\""}, Case{u"line\nnext", u"\"line\""},
          Case{u" \t\r\n", u""}, Case{Long, u"\"" + Long.substr(0, 75) + u"...\""}})
        EXPECT_EQ(ClipCaptionOfText(C.Text), C.Caption);
}

TEST_F(ClipboardTest, ContentChangedOnlyForNewContent) {
    Open("some words");
    Select(*Doc, 0, 0, 0, 4);
    ASSERT_TRUE(Manager->Copy(*Doc));
    EXPECT_TRUE(Manager->ContentChanged());
    ASSERT_TRUE(Manager->Copy(*Doc));
    EXPECT_FALSE(Manager->ContentChanged());
    Select(*Doc, 0, 5, 0, 10);
    ASSERT_TRUE(Manager->Copy(*Doc));
    EXPECT_TRUE(Manager->ContentChanged());
}

TEST_F(ClipboardTest, ExitAsksAboutLargeAndEncryptedData) {
    Open("x");
    platform::SetClipboardItems({{cf::Text, std::vector<uint8_t>(300 * 1024, 'a')}});
    Messages.Answer = mbCancel;
    EXPECT_FALSE(Manager->QueryExit());
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_NE(Messages.Questions[0].find("large object"), std::string::npos);
    Messages.Answer = mbNo;
    EXPECT_TRUE(Manager->QueryExit());
    EXPECT_TRUE(platform::ClipboardFormats().empty()) << "No empties the clipboard";

    Messages.Clear();
    platform::SetClipboardItems({{cf::Text, Bytes("few words")}});
    Manager->LastCopyFormat = dfmtEncrypted;
    EXPECT_TRUE(Manager->QueryExit());
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_NE(Messages.Questions[0].find("encrypted document"), std::string::npos);
    EXPECT_TRUE(platform::ClipboardFormats().empty());

    // The size counts the picture, the 8-bit text and RTF: 100 KB of text with its UTF-16
    // copy (200 KB more) is no large object.
    Messages.Clear();
    Manager->LastCopyFormat = dfmtRtf;
    platform::SetClipboardItems({{cf::Text, std::vector<uint8_t>(100 * 1024, 'a')},
                                 {cf::UnicodeText, Utf16(std::u16string(100 * 1024, u'a'))}});
    EXPECT_TRUE(Manager->QueryExit());
    EXPECT_TRUE(Messages.Questions.empty());
    EXPECT_FALSE(platform::ClipboardFormats().empty());

    // Data of another program is none of the exit's business.
    Messages.Clear();
    platform::SetClipboardItems({{cf::Text, std::vector<uint8_t>(300 * 1024, 'a')}});
    platform::ClearClipboard();
    EXPECT_TRUE(Manager->QueryExit());
    EXPECT_TRUE(Messages.Questions.empty());
}

} // namespace ClipboardTestNs
} // namespace mv::test

namespace mv::test {
namespace ClipboardTestNs {

// A column block goes one line to a line at the caret's x position; lines left over in the
// main text get new paragraphs; one undo takes it all back.
TEST_F(ClipboardTest, ColumnBlockPastesLineByLine) {
    Open("abcd\\par abcd");
    Options.Edit.WiseCutPaste = false;
    // Copying a column selection offers both markers.
    Doc->Selection->SetRange(0, 1, 0, 2);
    Doc->Selection->Insert(Doc->Selection->Count(), Rng(1, 1, 1, 2));
    Doc->Selection->ColumnBlock = true;
    ASSERT_TRUE(Manager->Copy(*Doc));
    const std::vector<std::string> Expected{cf::UnicodeText, cf::Text, cf::ColumnBlock,
                                            cf::NonWholeWords};
    EXPECT_EQ(platform::ClipboardFormats(), Expected);

    platform::SetClipboardItems({{cf::UnicodeText, Utf16(u"X\r\nY\r\nZ")}, {cf::ColumnBlock, {1}}});
    PlaceCaret(*Doc, 0, 2);
    ASSERT_TRUE(Manager->Paste(*Doc));
    ASSERT_EQ(Doc->ParCount(), 3);
    EXPECT_EQ(PlainText(*Doc, 0), "abXcd");
    EXPECT_EQ(PlainText(*Doc, 1), "abYcd");
    EXPECT_EQ(PlainText(*Doc, 2), "Z");
    Doc->Undo();
    ASSERT_EQ(Doc->ParCount(), 2);
    EXPECT_EQ(PlainText(*Doc, 0), "abcd");
    EXPECT_EQ(PlainText(*Doc, 1), "abcd");
}

} // namespace ClipboardTestNs
} // namespace mv::test

namespace mv::test {
namespace ClipboardTestNs {

// Files on the clipboard (an address list) go to the shell's insertion of dropped files.
TEST_F(ClipboardTest, PastedFilesGoToTheShell) {
    class TFilesHost : public TRecordingHost {
    public:
        std::vector<std::string> Files;
        bool InsertDroppedFiles(TDoc&, const std::vector<std::string>& F) override {
            Files = F;
            return true;
        }
    } FilesHost;
    TDocWindowServices H;
    H.Use(FilesHost);
    SetDocWindowServices(H);
    Open("x");
    platform::SetClipboardItems(
        {{cf::UriList, Bytes("file:///tmp/a%20b.txt\r\nhttp://host/c\r\nfile:///d.rtf\r\n")}});
    EXPECT_TRUE(Manager->Paste(*Doc));
    const std::vector<std::string> Expected{"/tmp/a b.txt", "/d.rtf"};
    EXPECT_EQ(FilesHost.Files, Expected);
    Doc.reset();
    H.Use(Host);
    SetDocWindowServices(H);
}

} // namespace ClipboardTestNs
} // namespace mv::test

namespace mv::test {
namespace ClipboardTestNs {

// An HTML writer that writes the range's text between the fragment markers, with a picture
// file beside the page.
class TFakeHtmlWriter : public TClipboardHtmlWriter {
public:
    int Calls = 0;
    bool SaveDocAsWebPage(TDoc& Doc, const TDocRange& Range, const std::string& Folder) override {
        ++Calls;
        std::string Text;
        Doc.GetRangeText(Range, Text);
        std::ofstream(Folder + HtmlClipFileName, std::ios::binary)
            << "<html><body>\r\n"
            << HtmlStartFragment << Text << "\r\n"
            << HtmlEndFragment << "</body></html>";
        std::ofstream(Folder + "image1.png", std::ios::binary) << "png";
        return true;
    }
};

std::string Digits(const std::string& Data, const std::string& Key) {
    const size_t At = Data.find(Key + ":");
    return At == std::string::npos ? std::string() : Data.substr(At + Key.size() + 1, 10);
}

// The header's ten-digit offsets point at the page and at the fragment within it.
TEST_F(ClipboardTest, HtmlHeaderGivesThePageAndFragmentOffsets) {
    const std::string Page = "<html>\r\n<!--StartFragment-->\r\nfrag ment\r\n"
                             "<!--EndFragment-->\r\n</html>";
    std::string Data;
    ASSERT_TRUE(HtmlClipboardData(Page, Data));
    EXPECT_EQ(Data.substr(0, 13), "Version:0.9\r\n");
    EXPECT_EQ(Digits(Data, "StartHTML"), "0000000105");
    EXPECT_EQ(std::stoul(Digits(Data, "EndHTML")), Data.size());
    const size_t From = std::stoul(Digits(Data, "StartFragment"));
    const size_t To = std::stoul(Digits(Data, "EndFragment"));
    EXPECT_EQ(Data.substr(105), Page);
    EXPECT_EQ(Data.substr(From, To - From), "frag ment");
    EXPECT_FALSE(HtmlClipboardData("<html>no markers</html>", Data));
    EXPECT_FALSE(HtmlClipboardData("<!--EndFragment-->\r\n<!--StartFragment-->\r\n", Data));

    struct Case {
        std::string Data, Url;
    };
    for (const Case& C : {Case{"Version:0.9\r\nSourceURL: http://a.example/x y.htm \r\n",
                               "http://a.example/x y.htm"},
                          Case{"SourceURL:http://a.example/p{q}", "http://a.example/p"},
                          Case{"SourceURL:file:///x\x93quoted", "file:///x"},
                          Case{"Version:0.9\r\nStartHTML:0000000105\r\n", ""}})
        EXPECT_EQ(HtmlSourceUrl(C.Data), C.Url) << C.Data;
}

// Copy as HTML offers the page first, wipes the page file and keeps its pictures; without a
// writer no HTML is offered. The source address of pasted HTML is kept while pasting and in
// the history; pictures left in the HTML folder make the exit ask.
TEST_F(ClipboardTest, CopyAsHtmlThroughTheWriter) {
    Open("plain {\\b bold words} tail");
    Select(*Doc, 0, 6, 0, 16);
    ASSERT_TRUE(Manager->Copy(*Doc, true));
    EXPECT_EQ(platform::ClipboardFormats(),
              (std::vector<std::string>{cf::Rtf, cf::UnicodeText, cf::Text}))
        << "the default writer makes no page";

    TFakeHtmlWriter Writer;
    TDocWindowServices Hooks = DocWindowServices();
    Hooks.ClipboardHtml = &Writer;
    SetDocWindowServices(Hooks);
    ASSERT_TRUE(Manager->Copy(*Doc));
    EXPECT_EQ(Writer.Calls, 0) << "only the copy-as-HTML command asks for HTML";
    ASSERT_TRUE(Manager->Copy(*Doc, true));
    EXPECT_EQ(platform::ClipboardFormats(),
              (std::vector<std::string>{cf::Html, cf::Rtf, cf::UnicodeText, cf::Text}));
    std::vector<uint8_t> Bytes;
    ASSERT_TRUE(platform::GetClipboardData(cf::Html, Bytes));
    // Other programs here read text/html as the page itself: no offsets header in front.
    const std::string Data(Bytes.begin(), Bytes.end());
    EXPECT_EQ(Data.rfind("<html>", 0), 0u);
    const std::string Start = "<!--StartFragment-->\r\n";
    const size_t From = Data.find(Start) + Start.size();
    const size_t To = Data.find("<!--EndFragment-->");
    ASSERT_NE(To, std::string::npos);
    EXPECT_EQ(Data.substr(From, To - From), "bold words\r\n");
    const std::string Folder = HtmlClipFolder();
    std::string Temp;
    GetTempFolder(Temp);
    EXPECT_EQ(Folder, Temp + HtmlClipFolderName + "/")
        << "the page and its pictures go to the program's own temporary folder";
    EXPECT_FALSE(std::filesystem::exists(Folder + HtmlClipFileName)) << "the page is wiped";
    EXPECT_TRUE(std::filesystem::exists(Folder + "image1.png")) << "its pictures stay";

    // Pictures in the HTML folder make the exit ask; No wipes them.
    Messages.Answer = mbNo;
    EXPECT_TRUE(Manager->QueryExit());
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_NE(Messages.Questions[0].find("large object"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Folder));

    // Pasted HTML from a web page: its source address while pasting, and in the history.
    const std::string WebPage =
        "Version:0.9\r\nSourceURL:https://example.org/page.html\r\n<html>x</html>";
    platform::SetClipboardItems({{cf::Html, ClipboardTestNs::Bytes(WebPage)},
                                 {cf::Text, ClipboardTestNs::Bytes("pasted")}});
    EXPECT_EQ(Manager->GetSourceURL(), "https://example.org/page.html");
    TPasteContent Content;
    Manager->Open();
    ASSERT_TRUE(Manager->ReadContent(false, {}, Content));
    EXPECT_EQ(Manager->PasteSourceUrl(), "https://example.org/page.html");
    Manager->Close();
    Manager->AddHistoryItem();
    ASSERT_EQ(Manager->History().size(), 1u);
    EXPECT_EQ(Manager->History()[0]->SourceUrl, "https://example.org/page.html");
}

} // namespace ClipboardTestNs
} // namespace mv::test
