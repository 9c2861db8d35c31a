#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "files/Hooks.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "platform/base/FileHandles.h"
#include "platform/base/FileSystem.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::ConsumeInput;
using test::FillParagraphs;
using test::ReaderBody;

class LoadDocumentTest : public test::LoadTest {};

std::string Pattern(size_t N) {
    std::string S(N, ' ');
    for (size_t I = 0; I < N; ++I)
        S[I] = char('a' + (I * 7 + I / 65536) % 26);
    return S;
}

// The input window: a file of 65,568 bytes comes whole with the first read, one byte more
// needs a second read of 33 bytes; every byte arrives once, in order, whatever the size.
TEST_F(LoadDocumentTest, RefillBoundaries) {
    struct TCase {
        size_t Size;
        std::vector<int32_t> Ends; // the end of each window after a read
    };
    const TCase Cases[] = {
        {0, {0}},
        {31, {31}},
        {65568, {65568}},
        {65569, {65536, -33}}, // -33: the kept bytes plus 33
        {200000, {65536, -65536, -65536, -3392}},
    };
    for (const TCase& C : Cases) {
        const std::string Path = Write("refill.txt", Pattern(C.Size));
        std::vector<std::pair<int64_t, int32_t>> Blocks;
        std::string Got;
        ReaderBody = [&](TDocLoadState& S) {
            Got = ConsumeInput(S, &Blocks);
            return true;
        };
        TDoc Doc(true);
        TDocOpeningOptions O;
        O.FileName = Path;
        O.Format = dfmtText;
        ASSERT_TRUE(LoadDocument(Doc, O)) << C.Size;
        EXPECT_EQ(Got, Pattern(C.Size)) << C.Size;
        ASSERT_EQ(Blocks.size(), C.Ends.size()) << C.Size;
        for (size_t I = 0; I < Blocks.size(); ++I) {
            if (C.Ends[I] >= 0) {
                EXPECT_EQ(Blocks[I].second, C.Ends[I]) << C.Size << " " << I;
            } else {
                // Fewer than 32 bytes were kept in front of the new ones.
                const int32_t Kept = Blocks[I].second + C.Ends[I];
                EXPECT_TRUE(Kept >= 0 && Kept < 32) << C.Size << " " << I;
            }
        }
    }
}

// A memory source is read from a copy with four zero bytes behind it, so that a scanner's
// four-byte reads never reach past the caller's buffer.
TEST_F(LoadDocumentTest, MemorySourceAndPlainRuns) {
    const std::string Text = "abc{def";
    auto Heap = std::make_unique<uint8_t[]>(Text.size());
    std::memcpy(Heap.get(), Text.data(), Text.size());
    int32_t Run = -1;
    std::string Got;
    ReaderBody = [&](TDocLoadState& S) {
        EXPECT_NE(S.Buffer, Heap.get());
        Run = ScanPlainRun(S.Buffer + 4, S.End - 4); // "def" then the end
        for (int I = 0; I < 4; ++I)
            EXPECT_EQ(S.Buffer[S.End + I], 0);
        Got = ConsumeInput(S);
        return true;
    };
    TDoc Doc(true);
    TDocOpeningOptions O;
    O.Source = 1;
    O.Format = dfmtRtf;
    O.Buffer = Heap.get();
    O.Size = int32_t(Text.size());
    ASSERT_TRUE(LoadDocument(Doc, O));
    EXPECT_EQ(Run, 3);
    EXPECT_EQ(Got, Text);
    EXPECT_EQ(Doc.FormatCode, dfmtRtf);

    // Four bytes at a time: every stop byte is found at each of the four places, and the
    // count is never passed.
    for (const uint8_t Stop : {uint8_t(0), uint8_t(9), uint8_t('\\'), uint8_t('{'), uint8_t('}'),
                               uint8_t(150), uint8_t(151), uint8_t(160)}) {
        for (int At = 0; At < 9; ++At) {
            uint8_t B[16] = {};
            std::memset(B, 'x', 12);
            B[At] = Stop;
            EXPECT_EQ(ScanPlainRun(B, 12), At) << int(Stop) << " " << At;
        }
    }
    uint8_t All[12];
    std::memset(All, 'y', sizeof(All));
    EXPECT_EQ(ScanPlainRun(All, 6), 6);
    EXPECT_EQ(ScanPlainRun(All, 1), 1);
}

// A read error answered with Cancel ends the load with no message of its own; the file is
// closed and nothing temporary remains.
TEST_F(LoadDocumentTest, ReadErrorWithCancel) {
    const std::string Path = Write("shrinks.txt", Pattern(200000));
    const auto Before = TempEntries();
    ReaderBody = [&](TDocLoadState& S) {
        std::filesystem::resize_file(Path, 70000);
        ConsumeInput(S);
        ADD_FAILURE() << "the read error did not end the reader";
        return true;
    };
    TDoc Doc(true);
    TDocOpeningOptions O;
    O.FileName = Path;
    O.Format = dfmtText;
    EXPECT_FALSE(LoadDocument(Doc, O));
    ASSERT_EQ(Presenter.Errors.size(), 1u);
    EXPECT_EQ(Presenter.Errors[0], "Error reading file \"" + Path + "\"");
    EXPECT_TRUE(Presenter.Questions.empty());
    EXPECT_EQ(DocFiles(Doc).FileHandle, -1);
    EXPECT_EQ(TempEntries(), Before);
    EXPECT_TRUE(Services.Shell.Log.Has("EndProgress"));
}

// A file another program holds loads, on Yes, from a ".tmp" copy that is gone afterwards;
// the document keeps no file handle and records 0 as its loaded size. No refuses.
TEST_F(LoadDocumentTest, LockedFileCopy) {
    const std::string Path = Write("locked.txt", "text");
    platform::TOpenFileResult R;
    const int Holder = platform::OpenSharedFile(Path, true, R);
    ASSERT_GE(Holder, 0);
    const auto Before = TempEntries();
    std::string ReadName;
    ReaderBody = [&](TDocLoadState& S) {
        ReadName = S.ReadFileName;
        EXPECT_TRUE(std::filesystem::exists(ReadName));
        const std::string Bytes = ConsumeInput(S);
        EXPECT_EQ(Bytes, "text"); // read from the copy
        FillParagraphs(S, Bytes);
        return true;
    };
    {
        TDoc Doc(true);
        TDocOpeningOptions O;
        O.FileName = Path;
        ASSERT_TRUE(LoadDocument(Doc, O));
        ASSERT_EQ(Presenter.Questions.size(), 1u);
        EXPECT_EQ(Presenter.Questions[0],
                  "File \"" + Path + "\" is used by another program. Make a copy?");
        EXPECT_NE(ReadName, Path);
        EXPECT_EQ(std::filesystem::path(ReadName).extension(), ".tmp");
        EXPECT_FALSE(std::filesystem::exists(ReadName));
        EXPECT_TRUE(DocFiles(Doc).ReadFromCopy);
        EXPECT_EQ(DocFiles(Doc).FileHandle, -1);
        EXPECT_EQ(DocFiles(Doc).LoadedSize, 0);
        EXPECT_EQ(Doc.FileName, Path);
    }
    Presenter.Answer = mbNo;
    {
        TDoc Doc(true);
        TDocOpeningOptions O;
        O.FileName = Path;
        EXPECT_FALSE(LoadDocument(Doc, O));
    }
    EXPECT_EQ(TempEntries(), Before);
    platform::CloseFileHandle(Holder);

    // Without the other holder the document keeps its file open with the size it had.
    TDoc Doc(true);
    TDocOpeningOptions O;
    O.FileName = Path;
    ASSERT_TRUE(LoadDocument(Doc, O));
    EXPECT_GE(DocFiles(Doc).FileHandle, 0);
    EXPECT_EQ(DocFiles(Doc).LoadedSize, 4);
    EXPECT_FALSE(DocFiles(Doc).ReadFromCopy);
    // ...so that another opening is told it is held.
    const int Second = platform::OpenSharedFile(Path, true, R);
    EXPECT_LT(Second, 0);
    EXPECT_EQ(R, platform::TOpenFileResult::SharingViolation);
}

// A file that cannot be opened: the error box with Retry and Cancel; Cancel gives False.
TEST_F(LoadDocumentTest, MissingFile) {
    TDoc Doc(true);
    TDocOpeningOptions O;
    O.FileName = (Dir / "missing.rtf").string();
    EXPECT_FALSE(LoadDocument(Doc, O));
    ASSERT_EQ(Presenter.Errors.size(), 1u);
    EXPECT_EQ(Presenter.Errors[0], "Cannot open file \"" + O.FileName + "\"");
}

// A memory source over a string literal (which outlives the load).
TDocOpeningOptions MemorySource(const char* Text, int32_t Format = dfmtRtf) {
    TDocOpeningOptions O;
    O.Source = 1;
    O.Format = Format;
    O.Buffer = reinterpret_cast<const uint8_t*>(Text);
    O.Size = int32_t(std::strlen(Text));
    return O;
}

// The last paragraph: an empty one goes (unless a section break ends the one before); a
// last paragraph without its mark gets one in a document that completes it, else the count
// drops by one; a final section break becomes a paragraph mark or, in a windowless insertion
// source, stays with its count.
TEST_F(LoadDocumentTest, LastParagraphFixups) {
    struct TCase {
        const char* Text;
        bool Complete;
        int32_t Pars, ParCount;
        uint8_t LastChar; // 0: the last paragraph is empty
    };
    const TCase Cases[] = {
        {"a\n|b\n|", false, 2, 2, 2}, {"a\n|b\n|", true, 2, 2, 2}, {"a\n|b", false, 2, 1, 'b'},
        {"a\n|b", true, 2, 2, 2},     {"a\n|b\f", false, 2, 2, 3}, {"a\n|b\f", true, 2, 2, 2},
        {"a\f|", false, 2, 1, 0},     {"a\f|", true, 2, 2, 2},     {"", false, 1, 0, 0},
        {"", true, 1, 1, 2},
    };
    for (const TCase& C : Cases) {
        std::string Text = C.Text;
        ReaderBody = [&](TDocLoadState& S) {
            FillParagraphs(S, Text);
            return true;
        };
        TDoc Doc(true);
        DocFiles(Doc).CompleteLastPar = C.Complete;
        TDocOpeningOptions O = MemorySource("x");
        ASSERT_TRUE(LoadDocument(Doc, O)) << C.Text;
        EXPECT_EQ(Doc.ParCount(), C.Pars) << C.Text << C.Complete;
        EXPECT_EQ(O.ParCount, C.ParCount) << C.Text << C.Complete;
        const TPar& Last = Doc.Par(Doc.ParCount() - 1);
        EXPECT_EQ(Last.CharCount() ? Last.Chars.Data[Last.CharCount() - 1] : 0, C.LastChar)
            << C.Text << C.Complete;
        // Text and characters stay in step: one character per plain byte or character record.
        int32_t Chars = 0;
        for (int32_t Pos = 0; Pos < Last.Text.Size;) {
            const TTextItem It = TextItemAt(Last.Text, Pos);
            Chars += It.Chars();
            Pos += It.Len;
        }
        EXPECT_EQ(Chars, Last.CharCount()) << C.Text << C.Complete;
    }
}

// A document with a window ends an RTF that ends in a section break with a paragraph mark,
// keeps its page setups within their limits, lays out and places the caret; later sections
// take the first one's mirror margins, facing pages and endnote placement.
TEST_F(LoadDocumentTest, WindowDocumentCompletesTheLastParagraph) {
    Services.Shell.WithWindows = true;
    ReaderBody = [](TDocLoadState& S) {
        FillParagraphs(S, "a\n|b\f");
        // A page read too small, and a second section with settings of its own.
        S.Doc->Sections[0]->PageSetup.PageWidth = 100;
        S.Doc->Sections[0]->PageSetup.MirrorMargins = 1;
        S.Doc->Sections[0]->EndnoteSettings.Position = 3;
        auto Second = std::make_unique<TSection>(S.Doc);
        Second->SetDefaults();
        S.Doc->Sections.push_back(std::move(Second));
        return true;
    };
    TDoc Doc(false);
    DocFiles(Doc).CompleteLastPar = true;
    TDocOpeningOptions O = MemorySource("x");
    ASSERT_TRUE(LoadDocument(Doc, O));
    EXPECT_EQ(O.ParCount, 2);
    EXPECT_EQ(Doc.Par(1).Chars.Data[1], 2);
    EXPECT_TRUE(Services.Layout.Log.Has("ResetPages"));
    EXPECT_EQ(Doc.Sections[0]->PageSetup.PageWidth, 1440);
    EXPECT_EQ(Doc.Sections[1]->PageSetup.MirrorMargins, 1);
    EXPECT_EQ(Doc.Sections[1]->EndnoteSettings.Position, 3);
    EXPECT_EQ(Doc.Caret.Par, 0);
    // Ready as a new document is: its pagination refreshes the main window's page count.
    EXPECT_TRUE(Doc.Flag(dfReady));
}

// The caret read from a file is kept within the text when "SaveCaretPos" is on and goes to
// the start otherwise.
TEST_F(LoadDocumentTest, CaretFromTheFile) {
    const bool Saved = Options.LoadSave.SaveCaretPos;
    ReaderBody = [](TDocLoadState& S) {
        FillParagraphs(S, "0\n|1\n|2\n|3\n|4\n|567890123\n|6\n");
        S.CaretPar = 5;
        S.CaretChar = 999;
        return true;
    };
    for (bool On : {true, false}) {
        Options.LoadSave.SaveCaretPos = On;
        TDoc Doc(true);
        TDocOpeningOptions O = MemorySource("x");
        ASSERT_TRUE(LoadDocument(Doc, O));
        EXPECT_EQ(Doc.Par(5).CharCount(), 10);
        EXPECT_EQ(DocFiles(Doc).KeptCaret.Par, On ? 5 : 0);
        EXPECT_EQ(DocFiles(Doc).KeptCaret.Char, On ? 9 : 0);
        EXPECT_FALSE(Doc.Flag(dfReady)) << "a windowless document is never shown";
    }
    ReaderBody = [](TDocLoadState& S) {
        FillParagraphs(S, "0\n|1\n");
        S.CaretPar = -3;
        S.CaretChar = -1;
        return true;
    };
    Options.LoadSave.SaveCaretPos = true;
    TDoc Doc(true);
    TDocOpeningOptions O = MemorySource("x");
    ASSERT_TRUE(LoadDocument(Doc, O));
    EXPECT_EQ(DocFiles(Doc).KeptCaret.Par, 0);
    EXPECT_EQ(DocFiles(Doc).KeptCaret.Char, 0);
    Options.LoadSave.SaveCaretPos = Saved;
}

// The stories the reader collected apart follow the body in their order.
TEST_F(LoadDocumentTest, StoriesFollowTheBody) {
    ReaderBody = [](TDocLoadState& S) {
        FillParagraphs(S, "body\n|two\n");
        for (auto* List : {&S.FootnotePars, &S.FootnotePars, &S.HeaderFooterPars}) {
            List->push_back(std::make_unique<TPar>(S.Doc));
            test::AddPlain(*List->back(), "n");
            test::AddParMark(*List->back());
        }
        return true;
    };
    TDoc Doc(true);
    TDocOpeningOptions O = MemorySource("x");
    ASSERT_TRUE(LoadDocument(Doc, O));
    EXPECT_EQ(Doc.ParCount(), 5);
    EXPECT_EQ(Doc.StoryCounts, (std::array<int32_t, StoryCount>{2, 2, 0, 1}));
    for (int32_t I = 0; I < Doc.ParCount(); ++I)
        EXPECT_EQ(Doc.Par(I).Index, I);
}

class TTemplateHost : public TLoadHost {
public:
    std::string Template;
    std::string DefaultTemplateFile(int32_t Format) override {
        return Format >= dfmtWrite ? Template : std::string();
    }
};

// A plain-text file takes the styles, first-section format and zoom of the format's default
// template, unless it lies in the templates folder itself.
TEST_F(LoadDocumentTest, PlainTextTakesTheDefaultTemplate) {
    TTemplateHost Host;
    Host.Template = Write("Normal.rtf", "{\\rtf1 template}");
    const TFilesHooks OldFiles = FilesHooks();
    test::SetFilesHook(&TFilesHooks::Load, &Host);
    std::string MainText;
    ReaderBody = [&](TDocLoadState& S) {
        if (S.Options->FileName == Host.Template) {
            auto Style = std::make_unique<TStyle>(S.Doc->Styles.get());
            Style->Name = "From template";
            S.Doc->Styles->Add(std::move(Style));
            S.Doc->Sections[0]->Format.ColumnCount = 2;
            DocLayout(*S.Doc).Zoom = 150;
            FillParagraphs(S, ConsumeInput(S));
            return true;
        }
        EXPECT_NE(S.Template, nullptr);
        // The template was read into a buffer of its own: the first block is still here.
        MainText = ConsumeInput(S);
        FillParagraphs(S, MainText);
        return true;
    };
    const std::string Text = Write("plain.txt", "some text");
    {
        TDoc Doc(true);
        TDocOpeningOptions O;
        O.FileName = Text;
        ASSERT_TRUE(LoadDocument(Doc, O));
        EXPECT_EQ(O.Format, dfmtText);
        EXPECT_EQ(MainText, "some text");
        EXPECT_GE(Doc.Styles->IndexOfName("From template"), 0);
        EXPECT_EQ(Doc.Sections[0]->Format.ColumnCount, 2);
        EXPECT_EQ(DocLayout(Doc).Zoom, 150);
    }
    Services.Shell.TemplatesFolder = Dir.path().string();
    {
        TDoc Doc(true);
        TDocOpeningOptions O;
        O.FileName = Text;
        ReaderBody = [&](TDocLoadState& S) {
            EXPECT_EQ(S.Template, nullptr);
            return true;
        };
        ASSERT_TRUE(LoadDocument(Doc, O));
        EXPECT_LT(Doc.Styles->IndexOfName("From template"), 0);
        EXPECT_EQ(Doc.Sections[0]->Format.ColumnCount, 1);
    }
    SetFilesHooks(OldFiles);
}

// A reader that fails: False, the file closed, nothing temporary left, Format as read.
TEST_F(LoadDocumentTest, ReaderFails) {
    const std::string Path = Write("fails.rtf", "{\\rtf1 x}");
    const auto Before = TempEntries();
    ReaderBody = [](TDocLoadState&) { return false; };
    TDoc Doc(true);
    TDocOpeningOptions O;
    O.FileName = Path;
    EXPECT_FALSE(LoadDocument(Doc, O));
    EXPECT_EQ(O.Format, dfmtRtf);
    EXPECT_EQ(DocFiles(Doc).FileHandle, -1);
    EXPECT_EQ(TempEntries(), Before);

    // Without a reader for the format (OpenDocument comes later): a clear error, and False.
    test::SetFilesHook(&TFilesHooks::DocReader, nullptr);
    TDoc Other(true);
    TDocOpeningOptions O2;
    static const uint8_t Bytes[] = "PK\3\4";
    O2.Source = 1;
    O2.Buffer = Bytes;
    O2.Size = 4;
    O2.Format = dfmtOdt;
    EXPECT_FALSE(LoadDocument(Other, O2));
    ASSERT_EQ(Presenter.Errors.size(), 1u);
    EXPECT_NE(Presenter.Errors[0].find("OpenDocument"), std::string::npos);
}

// A file in a format this version cannot read is refused by a message that names the file
// (a DOCX file another program wrote).
TEST_F(LoadDocumentTest, ARefusalNamesItsFile) {
    const std::filesystem::path Docx = test::CorpusPath("word/bad-xml.docx");
    if (Docx.empty()) GTEST_SKIP() << "the shared corpus is absent";
    test::SetFilesHook(&TFilesHooks::DocReader, nullptr);
    TDoc Doc(true);
    TDocOpeningOptions O;
    O.FileName = Docx.string();
    EXPECT_FALSE(LoadDocument(Doc, O));
    ASSERT_EQ(Presenter.Errors.size(), 1u);
    EXPECT_EQ(Presenter.Errors[0].rfind("Cannot open file \"" + O.FileName + "\".\r", 0), 0u)
        << Presenter.Errors[0];
    EXPECT_NE(Presenter.Errors[0].find("cannot be read by this version"), std::string::npos);
}

// A requested format the file does not match asks whether to detect; No refuses, Yes
// detects; a document that refuses silently asks nothing.
TEST_F(LoadDocumentTest, FormatMismatch) {
    const std::string Path = Write("mismatch.rtf", "just text");
    ReaderBody = [](TDocLoadState&) { return true; };
    for (TMessageButton Answer : {mbNo, mbYes}) {
        Presenter.Answer = Answer;
        Presenter.Questions.clear();
        TDoc Doc(true);
        TDocOpeningOptions O;
        O.FileName = Path;
        O.Format = dfmtRtf;
        EXPECT_EQ(LoadDocument(Doc, O), Answer == mbYes);
        ASSERT_EQ(Presenter.Questions.size(), 1u);
        EXPECT_EQ(Presenter.Questions[0],
                  "File \"" + Path +
                      "\" is not a valid file in format \"Rich Text Format\". "
                      "Attempt to detect real format of the file?");
        EXPECT_EQ(O.Format, Answer == mbYes ? dfmtText : -1);
    }
    Presenter.Questions.clear();
    TDoc Doc(true);
    DocFiles(Doc).RefuseSilently = true;
    TDocOpeningOptions O;
    O.FileName = Path;
    O.Format = dfmtRtf;
    EXPECT_FALSE(LoadDocument(Doc, O));
    EXPECT_EQ(O.Format, -1);
    EXPECT_TRUE(Presenter.Questions.empty());
}

} // namespace
} // namespace mv
