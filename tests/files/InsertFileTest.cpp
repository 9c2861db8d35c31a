#include <gtest/gtest.h>

#include <string>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/PictureImages.h"
#include "document/Sections.h"
#include "document/TextSteps.h"
#include "files/DocFileServices.h"
#include "files/DocFiles.h"
#include "files/Hooks.h"
#include "files/InsertFile.h"
#include "files/InsertPicture.h"
#include "formats/images/ColorQuantizer.h"
#include "formats/images/Gif.h"
#include "formats/images/PictureFormats.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "platform/base/Streams.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Picture.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"

namespace mv {
namespace {

class InsertFileTest : public test::LoadTest {
protected:
    test::TLayoutManagers Managers;
    TEditOptions OldEdit = Options.Edit;
    std::unique_ptr<TDoc> D;

    void SetUp() override {
        LoadTest::SetUp();
        test::SetFilesHook(&TFilesHooks::DocReader, nullptr); // the real readers
        RegisterPictureFormats();
        Options.Edit.ReplaceSel = true;
        Options.Edit.WiseCutPaste = false;
        D = std::make_unique<TDoc>(false);
    }
    void TearDown() override {
        D.reset();
        Options.Edit = OldEdit;
        LoadTest::TearDown();
    }

    // The target document read from RTF, ending with a paragraph mark like an open document.
    void LoadTarget(const std::string& Rtf) {
        D = std::make_unique<TDoc>(false);
        DocFiles(*D).NoQuestions = true;
        DocFiles(*D).CompleteLastPar = true;
        TDocOpeningOptions O;
        O.Source = 1;
        O.Format = dfmtRtf;
        O.Buffer = reinterpret_cast<const uint8_t*>(Rtf.data());
        O.Size = int32_t(Rtf.size());
        ASSERT_TRUE(LoadDocument(*D, O));
        D->UndoList.clear();
        D->UndoIndex = -1;
    }
    void Caret(int32_t Par, int32_t Char) {
        MakePos(Par, Char, D->Caret);
        D->Selection->SetRange(Par, Char, Par, Char);
    }
    // The text of one story's paragraphs, paragraphs joined by "|".
    static std::string StoryText(TDoc& Doc, uint8_t Story) {
        std::string Out;
        const int32_t First = Doc.StoryFirstPar(Story);
        for (int32_t p = First; p < First + Doc.StoryCounts[Story]; ++p) {
            if (p > First) Out += '|';
            const TMemory& C = Doc.Par(p).Chars;
            for (int32_t i = 0; i < C.Size; ++i)
                if (C.Data[i] >= 32) Out += char(C.Data[i]);
        }
        return Out;
    }
    std::string Snapshot() { return test::ParagraphSnapshot(*D); }
    // Undo gives the document back exactly.
    void ExpectUndoRestores(const std::string& Before) {
        ASSERT_TRUE(D->CanUndo());
        D->Undo();
        EXPECT_EQ(Snapshot(), Before);
    }

    static std::string BodyText(TDoc& Doc) {
        TDocRange R;
        Doc.GetMainTextRange(R);
        std::string S;
        Doc.GetRangeText(R, S);
        return S;
    }
    static TMemory Bytes(const std::string& S) {
        TMemory M;
        M.Append(S.data(), int32_t(S.size()));
        return M;
    }
};

// ---- The document file services ------------------------------------------------------------

TEST_F(InsertFileTest, ServicesLoadFromMemoryAndFileAndWriteRanges) {
    TDocFileServices& Files = FileDocServices();
    const std::string Rtf = "{\\rtf1 one\\par two\\par three}";
    TDoc FromMemory(true);
    DocFiles(FromMemory).NoQuestions = true;
    const TMemory Source = Bytes(Rtf);
    int32_t Format = dfmtRtf, Pars = 0;
    ASSERT_TRUE(Files.LoadDocument(FromMemory, {}, &Source, Format, Pars));
    EXPECT_EQ(Format, dfmtRtf);
    EXPECT_EQ(Pars, 2); // the last paragraph has no mark of its own

    // The middle paragraph written as RTF and as plain text.
    TDocRange R{{1, 0, 0, 0}, {1, 3, 0, 0}};
    TMemory Out;
    ASSERT_TRUE(Files.SaveRange(FromMemory, R, dfmtRtf, Out));
    TDoc Again(true);
    Format = dfmtRtf;
    ASSERT_TRUE(Files.LoadDocument(Again, {}, &Out, Format, Pars));
    EXPECT_EQ(BodyText(Again).substr(0, 3), "two");
    TMemory Text;
    ASSERT_TRUE(Files.SaveRange(FromMemory, R, dfmtText, Text));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Text.Data), size_t(Text.Size)), "two");

    // From a file; a missing file fails.
    const std::string Name = Write("doc.rtf", Rtf);
    TDoc FromFile(true);
    DocFiles(FromFile).NoQuestions = true;
    Format = dfmtDetect;
    ASSERT_TRUE(Files.LoadDocument(FromFile, Name, nullptr, Format, Pars));
    EXPECT_EQ(FromFile.FileName, Name);
    TDoc Missing(true);
    DocFiles(Missing).NoQuestions = true;
    Format = dfmtDetect;
    EXPECT_FALSE(Files.LoadDocument(Missing, (Dir / "none.rtf").string(), nullptr, Format, Pars));
}

TEST_F(InsertFileTest, ServicesTemplates) {
    TDocFileServices& Files = FileDocServices();
    const std::string Name = Write("tpl.rtf", "{\\rtf1 template\\par}");
    std::unique_ptr<TDoc> Owned;
    TDoc* T = Files.OpenTemplateDoc(Name, Owned);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T, Owned.get());
    EXPECT_EQ(BodyText(*T).substr(0, 8), "template");
    std::unique_ptr<TDoc> None;
    EXPECT_EQ(Files.OpenTemplateDoc((Dir / "none.rtf").string(), None), nullptr);
    EXPECT_EQ(None, nullptr);

    // A template is a saved document of the templates folder.
    Services.Shell.TemplatesFolder = Dir.path().string();
    TDoc D(true);
    D.FileName = Name;
    EXPECT_TRUE(Files.IsTemplate(D));
    D.SetFlag(dfNewDocument);
    EXPECT_FALSE(Files.IsTemplate(D));
    D.ClearFlag(dfNewDocument);
    D.FileName = "/elsewhere/tpl.rtf";
    EXPECT_FALSE(Files.IsTemplate(D));
}

// ---- Inserting documents ---------------------------------------------------------------------

// A plain-text source comes back as typed text: the special characters the reader made become
// the typed bytes that make them again.
TEST_F(InsertFileTest, PlainTextSourceMapsCharacterBytes) {
    TDoc S(true);
    test::SetPlainBody(
        S, std::vector<std::string>{std::string("\x06\x08\x09\x0c\x0d\x0e\x0f\x10\x13\x14\x15"
                                                "A"),
                                    "last"});
    S.FormatCode = dfmtText;
    TMemory T;
    THeldObjects Objects;
    D->InsertDocument(S, 1, T, Objects);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(T.Data), size_t(T.Size)),
              std::string("\x0f\x0c\x09\xa0\x10\x97\x96\x1f   A\r\nlast\x02"));
    EXPECT_TRUE(D->UndoList.empty());

    // Through the file: dashes, the non-breaking space and tabs come back as they were read.
    LoadTarget("{\\rtf1 ab\\par}");
    const std::string Before = Snapshot();
    Caret(0, 1);
    const std::string Name = Write("plain.txt", "x\x96y\x97z\xa0w\tv");
    ASSERT_TRUE(InsertFile(*D, Name, dfmtText));
    EXPECT_EQ(D->ParCount(), 1);
    const TMemory& C = D->Par(0).Chars;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(C.Data), size_t(C.Size)),
              std::string("ax\x0fy\x0ez\x0cw\x09vb\x02"));
    ExpectUndoRestores(Before);
}

// An empty document takes the page layout of a source whose last section carries all its
// settings; a document with text keeps its own.
TEST_F(InsertFileTest, EmptyDocumentTakesFullySavedPageSetup) {
    const std::string Full = Write(
        "full.rtf", "{\\rtf1\\paperw10000\\paperh14000\\margl1000\\sectd\\sectfullsaved one\\par}");
    const std::string Partial =
        Write("partial.rtf", "{\\rtf1\\paperw10000\\paperh14000\\margl1000 one\\par}");
    struct TCase {
        const char* Target;
        std::string File;
        bool Takes;
    } Cases[] = {{"{\\rtf1 \\par}", Full, true},
                 {"{\\rtf1 \\par}", Partial, false},
                 {"{\\rtf1 text\\par}", Full, false}};
    for (const TCase& C : Cases) {
        LoadTarget(C.Target);
        const TPageSetup Old = D->Sections[0]->PageSetup;
        const std::string Before = Snapshot();
        Caret(0, 0);
        ASSERT_TRUE(InsertFile(*D, C.File));
        EXPECT_NE(StoryText(*D, stBody).find("one"), std::string::npos);
        const TPageSetup& New = D->Sections[0]->PageSetup;
        EXPECT_EQ(New.PageWidth, C.Takes ? 10000 : Old.PageWidth) << C.Target;
        EXPECT_EQ(New.PageHeight, C.Takes ? 14000 : Old.PageHeight) << C.Target;
        EXPECT_EQ(New.LeftMargin, C.Takes ? 1000 : Old.LeftMargin) << C.Target;
        ExpectUndoRestores(Before);
        EXPECT_EQ(D->Sections[0]->PageSetup.PageWidth, Old.PageWidth);
        EXPECT_EQ(D->Sections[0]->PageSetup.LeftMargin, Old.LeftMargin);
    }
}

// Source styles take the target's style of the same name; unmatched ones are added, nothing
// of the target is replaced.
TEST_F(InsertFileTest, StylesMatchedByNameAndAdded) {
    LoadTarget("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\i\\fs40 Shared;}}\\s0 base\\par}");
    const int32_t StylesBefore = D->Styles->Count();
    const int32_t Shared = D->Styles->IndexOfName("Shared");
    ASSERT_GE(Shared, 0);
    const TCharFormat SharedFormat = (*D->Styles)[Shared].CharFormat;
    const std::string Before = Snapshot();
    Caret(0, 0);
    const std::string Name =
        Write("styles.rtf", "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs20 Shared;}"
                            "{\\s2\\ul Own;}}\\pard\\s1 one\\par\\pard\\s2 two\\par}");
    ASSERT_TRUE(InsertFile(*D, Name));
    EXPECT_EQ(StoryText(*D, stBody), "one|two|base");
    EXPECT_EQ(D->Styles->Count(), StylesBefore + 1);
    const int32_t Own = D->Styles->IndexOfName("Own");
    ASSERT_GE(Own, 0);
    EXPECT_EQ(D->Styles->IndexOfName("Shared"), Shared);
    EXPECT_EQ(std::memcmp(&(*D->Styles)[Shared].CharFormat, &SharedFormat, sizeof SharedFormat), 0);
    EXPECT_EQ(D->Par(0).ParFormat.Style, Shared);
    EXPECT_EQ(D->Par(1).ParFormat.Style, Own);
    ExpectUndoRestores(Before);
    EXPECT_EQ(D->Styles->Count(), StylesBefore);
}

// A paragraph with a list of its own brings the list definition over.
TEST_F(InsertFileTest, ListsBroughtOver) {
    LoadTarget("{\\rtf1 base\\par}");
    const size_t ListsBefore = D->Lists.size();
    const std::string Before = Snapshot();
    Caret(0, 0);
    const std::string Name = Write(
        "lists.rtf",
        "{\\rtf1{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li360}\\listid300}}"
        "{\\*\\listoverridetable{\\listoverride\\listid300\\listoverridecount0\\ls1}}"
        "\\pard\\ls1 item one\\par\\pard\\ls1 item two\\par}");
    ASSERT_TRUE(InsertFile(*D, Name));
    ASSERT_EQ(D->Lists.size(), ListsBefore + 1);
    const TAutoList& L = *D->Lists.back();
    EXPECT_EQ(D->Par(0).ParFormat.List, int32_t(L.Handle()));
    EXPECT_EQ(D->Par(1).ParFormat.List, int32_t(L.Handle()));
    EXPECT_FALSE(D->Par(2).ParFormat.HasList());
    ExpectUndoRestores(Before);
}

// The list definitions a file brings over are part of the operation: undo leaves the
// document's definitions exactly as before, redo brings the new one back.
TEST_F(InsertFileTest, ListsBroughtOverUndoneAndRedone) {
    LoadTarget("{\\rtf1{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc23{\\leveltext"
               "\\'01\\'b7;}{\\levelnumbers;}\\fi-360\\li360}\\listid7}}"
               "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
               "\\pard\\ls1 own item\\par base\\par}");
    auto Handles = [&] {
        std::vector<uint32_t> H;
        for (const auto& L : D->Lists)
            H.push_back(L->Handle());
        return H;
    };
    const std::vector<uint32_t> ListsBefore = Handles();
    ASSERT_FALSE(ListsBefore.empty());
    const std::string Before = Snapshot();
    Caret(1, 0);
    const std::string Name = Write(
        "lists2.rtf",
        "{\\rtf1{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li360}\\listid300}}"
        "{\\*\\listoverridetable{\\listoverride\\listid300\\listoverridecount0\\ls1}}"
        "\\pard\\ls1 item one\\par\\pard\\ls1 item two\\par}");
    ASSERT_TRUE(InsertFile(*D, Name));
    const std::vector<uint32_t> ListsAfter = Handles();
    ASSERT_EQ(ListsAfter.size(), ListsBefore.size() + 1);
    const int32_t Added = int32_t(ListsAfter.back());
    EXPECT_EQ(D->Par(1).ParFormat.List, Added);
    const std::string After = Snapshot();

    ExpectUndoRestores(Before);
    EXPECT_EQ(Handles(), ListsBefore);
    ASSERT_TRUE(D->CanRedo());
    D->Redo();
    EXPECT_EQ(Handles(), ListsAfter);
    EXPECT_EQ(Snapshot(), After);
    EXPECT_EQ(D->Par(1).ParFormat.List, Added);
    EXPECT_EQ(D->Par(2).ParFormat.List, Added);
    // A second round trip keeps the same definitions.
    D->Undo();
    EXPECT_EQ(Handles(), ListsBefore);
    D->Redo();
    EXPECT_EQ(Handles(), ListsAfter);
}

// Notes and header/footer areas go into their own stories, and stay tied to their
// references; undo takes them all out again.
TEST_F(InsertFileTest, NotesAndHeadersIntoTheirStories) {
    LoadTarget("{\\rtf1 base{\\footnote old note}\\par}");
    ASSERT_EQ(D->StoryCounts[stFootnotes], 1);
    const std::string Before = Snapshot();
    const size_t FieldsBefore = D->Fields.size();
    Caret(0, 0);
    const std::string Name = Write("notes.rtf", "{\\rtf1{\\header Head\\par}new{\\footnote new "
                                                "note}{\\footnote\\ftnalt end note}\\par}");
    ASSERT_TRUE(InsertFile(*D, Name));
    EXPECT_EQ(StoryText(*D, stBody), "new|base");
    // The new note comes first: note texts stand in the order of their references.
    EXPECT_EQ(StoryText(*D, stFootnotes), "new note|old note");
    EXPECT_EQ(StoryText(*D, stEndnotes), "end note");
    EXPECT_EQ(StoryText(*D, stHeadersFooters), "Head");
    int Refs = 0, Texts = 0, Areas = 0;
    for (const auto& F : D->Fields) {
        Refs += F->Kind == fkNoteRef;
        Texts += F->Kind == fkNoteText;
        Areas += F->Kind == fkHeaderFooter;
        if (F->Kind == fkNoteRef) {
            ASSERT_NE(F->NoteText, nullptr);
            const TDocRange R = D->GetFieldRange(F->NoteText);
            EXPECT_EQ(D->StoryOfPar(R.From.Par),
                      F->NoteText->NoteKind == 0 ? stFootnotes : stEndnotes);
        }
    }
    EXPECT_EQ(Refs, 3);
    EXPECT_EQ(Texts, 3);
    EXPECT_EQ(Areas, 1);
    ExpectUndoRestores(Before);
    EXPECT_EQ(D->Fields.size(), FieldsBefore);
}

// With three ranges selected, each is replaced by the file's content, last first, as one
// operation "insert file"; the recent list takes the file.
TEST_F(InsertFileTest, ThreeRangesReplacedAsOneStep) {
    LoadTarget("{\\rtf1 aaa bbb ccc\\par}");
    const std::string Before = Snapshot();
    D->Selection->SetCount(3);
    *D->Selection->Ranges(0) = test::Rng(0, 0, 0, 3);
    *D->Selection->Ranges(1) = test::Rng(0, 4, 0, 7);
    *D->Selection->Ranges(2) = test::Rng(0, 8, 0, 11);
    const std::string Name = Write("xy.rtf", "{\\rtf1 XY}");
    Options.FileLists[flInsertDocFiles].Items.clear();
    ASSERT_TRUE(InsertFile(*D, Name));
    EXPECT_EQ(StoryText(*D, stBody), "XY XY XY");
    ASSERT_EQ(D->UndoList.size(), 1u);
    EXPECT_EQ(D->UndoList[0]->Kind, 18);
    EXPECT_EQ(OperationName(D->UndoList[0]->Kind), "insert file");
    ASSERT_FALSE(Options.FileLists[flInsertDocFiles].Items.empty());
    EXPECT_EQ(Options.FileLists[flInsertDocFiles].Items.front(), Name);
    ExpectUndoRestores(Before);
}

// A file that cannot be loaded changes nothing and records nothing.
TEST_F(InsertFileTest, MissingFileChangesNothing) {
    LoadTarget("{\\rtf1 base\\par}");
    const std::string Before = Snapshot();
    Caret(0, 2);
    EXPECT_FALSE(InsertFile(*D, (Dir / "missing.rtf").string()));
    EXPECT_EQ(Snapshot(), Before);
    EXPECT_TRUE(D->UndoList.empty());
    EXPECT_FALSE(Presenter.Errors.empty());
}

// A clip blends into the insertion point: default size and language give way to the point's,
// indents that differ from the defaults take the insertion paragraph's, centring stays.
TEST_F(InsertFileTest, ClipBlendsIntoTheInsertionPoint) {
    struct TClipHost : TLoadHost {
        bool Unblended = false;
        bool ClipInsertion() override { return true; }
        bool ClipUnblended() override { return Unblended; }
    } Host;
    const TFilesHooks OldHooks = FilesHooks();
    TFilesHooks H = OldHooks;
    H.Load = &Host;
    SetFilesHooks(H);
    const std::string Clip =
        Write("clip.rtf", "{\\rtf1\\pard\\li720\\qc clip one\\par clip two\\par}");
    for (bool Unblended : {false, true}) {
        Host.Unblended = Unblended;
        LoadTarget("{\\rtf1\\pard\\li200\\fi100\\fs40\\lang1031 target text\\par}");
        const std::string Before = Snapshot();
        Caret(0, 7);
        const bool Ok = InsertFile(*D, Clip);
        SetFilesHooks(OldHooks);
        ASSERT_TRUE(Ok);
        SetFilesHooks(H);
        EXPECT_EQ(StoryText(*D, stBody), "target clip one|clip twotext");
        ASSERT_FALSE(D->UndoList.empty());
        EXPECT_EQ(OperationName(D->UndoList.back()->Kind), "Insert Clip");
        const TCharFormat F = test::FormatAt(*D, 0, 8);
        EXPECT_EQ(F.Size, Unblended ? 24 : 40);
        EXPECT_EQ(F.Language, Unblended ? DefaultCharFormat.Language : 1031);
        const TParFormat& P = D->Par(0).ParFormat;
        EXPECT_EQ(P.LeftIndent, Unblended ? 720 : 200);
        EXPECT_EQ(P.FirstIndent, Unblended ? 0 : 100);
        EXPECT_EQ(P.Alignment, 1);
        ExpectUndoRestores(Before);
    }
    SetFilesHooks(OldHooks);
}

// Bookmarks whose names the target already has stay out; the others come along.
TEST_F(InsertFileTest, BookmarkNamesCheckedAgainstTheTarget) {
    LoadTarget("{\\rtf1 {\\*\\bkmkstart Mine}base{\\*\\bkmkend Mine}\\par}");
    const std::string Before = Snapshot();
    Caret(0, 4);
    ASSERT_TRUE(InsertFile(*D, Write("bm.rtf", "{\\rtf1 {\\*\\bkmkstart MINE}x{\\*\\bkmkend "
                                               "MINE}{\\*\\bkmkstart other}y{\\*\\bkmkend "
                                               "other}}")));
    int Bookmarks = 0;
    for (const auto& F : D->Fields)
        Bookmarks += F->Kind == fkBookmark;
    EXPECT_EQ(Bookmarks, 2);
    ASSERT_NE(D->FindBookmark("other"), nullptr);
    std::string Text;
    D->GetRangeText(D->GetFieldRange(D->FindBookmark("Mine")), Text);
    EXPECT_EQ(Text, "base");
    ExpectUndoRestores(Before);
}

// Inserted into a note, a file brings no section breaks and no notes of its own.
TEST_F(InsertFileTest, NoBreaksOrNotesIntoANote) {
    LoadTarget("{\\rtf1 base{\\footnote note}\\par}");
    const std::string Before = Snapshot();
    const size_t Sections = D->Sections.size();
    const int32_t Note = D->StoryFirstPar(stFootnotes);
    Caret(Note, D->Par(Note).CharCount() - 1);
    ASSERT_TRUE(InsertFile(*D, Write("sect.rtf", "{\\rtf1 a{\\footnote inner}\\sect b}")));
    EXPECT_EQ(D->Sections.size(), Sections);
    EXPECT_EQ(D->StoryCounts[stBody], 1);
    int Refs = 0;
    for (const auto& F : D->Fields)
        Refs += F->Kind == fkNoteRef;
    EXPECT_EQ(Refs, 1);
    EXPECT_NE(StoryText(*D, stFootnotes).find("b"), std::string::npos);
    ExpectUndoRestores(Before);
}

// Inserted text takes the document's default language.
TEST_F(InsertFileTest, DefaultLanguage) {
    LoadTarget("{\\rtf1 base\\par}");
    D->DefaultLanguage = 1036;
    Caret(0, 4);
    ASSERT_TRUE(InsertFile(*D, Write("lang.rtf", "{\\rtf1\\lang1033 XY}")));
    EXPECT_EQ(test::FormatAt(*D, 0, 5).Language, 1036);
}

// An open document goes in with its current content, unless it is a new document whose
// name stands for a file on disk.
TEST_F(InsertFileTest, OpenDocumentContent) {
    struct TOpenShell : test::TFakeShell {
        TDoc* Open = nullptr;
        std::string Name;
        TDoc* FindOpenDoc(const std::string& N) override { return N == Name ? Open : nullptr; }
    } Shell;
    const TDocumentHooks OldHooks = DocumentHooks();
    TDocumentHooks H = OldHooks;
    H.SetShell(&Shell);
    SetDocumentHooks(H);
    Shell.WithWindows = false;
    Shell.Name = Write("open.rtf", "{\\rtf1 disk\\par}");
    TDoc Open(true);
    {
        const std::string Rtf = "{\\rtf1 open text\\par}";
        TMemory M;
        M.Append(Rtf.data(), int32_t(Rtf.size()));
        int32_t Format = dfmtRtf, Pars = 0;
        ASSERT_TRUE(FileDocServices().LoadDocument(Open, {}, &M, Format, Pars));
    }
    Open.FileName = Shell.Name;
    Shell.Open = &Open;
    for (bool New : {false, true}) {
        Open.SetFlag(dfNewDocument, New);
        LoadTarget("{\\rtf1 base\\par}");
        Caret(0, 0);
        ASSERT_TRUE(InsertFile(*D, Shell.Name));
        EXPECT_EQ(StoryText(*D, stBody), New ? "disk|base" : "open text|base");
    }
    D.reset();
    SetDocumentHooks(OldHooks);
}

// ---- Pictures ---------------------------------------------------------------------------------

std::string InsPicPng(int32_t W, int32_t H) {
    platform::TBitmap B;
    B.SetSize(W, H);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            B.SetPixel(X, Y, (X + Y) % 2 ? 0x0000FF : 0xFFFFFF);
    auto Png = platform::TPicture::FindFileFormat("png")();
    Png->Assign(B);
    platform::TMemoryStream S;
    Png->SaveToStream(S);
    return std::string(S.Bytes().begin(), S.Bytes().end());
}

// PNG bytes named .jpg load as PNG when the kind asks for detection; the picture joins the
// objects without going into the text unless asked.
TEST_F(InsertFileTest, PictureKindDetectedFromContent) {
    LoadTarget("{\\rtf1 base\\par}");
    const std::string Png = InsPicPng(8, 4);
    std::string Name = Write("pic.jpg", Png);
    TDocPicture* P = InsertPictureFile(*D, Name, pkDetect, ipfSilent);
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(P->Image);
    EXPECT_EQ(P->Image->Kind, 1);
    EXPECT_EQ(std::string(P->Image->Packed.begin(), P->Image->Packed.end()), Png);
    EXPECT_TRUE(P->Image->JpegData.empty());
    EXPECT_EQ(P->Width, D->ScreenToTwips(8));
    EXPECT_EQ(P->Height, D->ScreenToTwips(4));
    EXPECT_EQ(D->Objects.size(), 1u);
    EXPECT_TRUE(D->UndoList.empty());
    EXPECT_EQ(StoryText(*D, stBody), "base");
}

// A GIF whose graphic control extension makes a colour transparent is kept as a metafile of
// its pixels, sized from the metafile.
TEST_F(InsertFileTest, TransparentGifBecomesMetafile) {
    LoadTarget("{\\rtf1 base\\par}");
    platform::TBitmap B;
    B.SetSize(6, 3);
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 6; ++X)
            B.SetPixel(X, Y, X < 3 ? 0x0000FF : 0x00FF00);
    TGIFImage Gif;
    Gif.Add(B);
    platform::TMemoryStream S;
    Gif.SaveToStream(S);
    std::vector<uint8_t> Bytes = S.Bytes();
    // A graphic control extension (transparent index 1) before the image descriptor.
    const uint8_t Table = Bytes[10] & 0x80 ? uint8_t(3 << ((Bytes[10] & 7) + 1)) : 0;
    const size_t Descriptor = 13 + Table;
    ASSERT_EQ(Bytes.at(Descriptor), 0x2C);
    // Without one the GIF is opaque and kept as a bitmap.
    std::string Opaque = Write("opaque.gif", std::string(Bytes.begin(), Bytes.end()));
    TDocPicture* O = InsertPictureFile(*D, Opaque, pkGif, ipfSilent);
    ASSERT_NE(O, nullptr);
    ASSERT_TRUE(O->Image);
    EXPECT_EQ(O->Image->Kind, 1);
    const uint8_t Gce[] = {0x21, 0xF9, 4, 1, 0, 0, 1, 0};
    Bytes.insert(Bytes.begin() + std::ptrdiff_t(Descriptor), std::begin(Gce), std::end(Gce));
    std::string Name = Write("clear.gif", std::string(Bytes.begin(), Bytes.end()));

    TDocPicture* P = InsertPictureFile(*D, Name, pkGif, ipfSilent);
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(P->Image);
    EXPECT_EQ(P->Image->Kind, 0);
    EXPECT_TRUE(platform::IsEnhMetaFileBits(P->Image->Packed));
    EXPECT_EQ(P->Width, D->ScreenToTwips(6));
    EXPECT_EQ(P->Height, D->ScreenToTwips(3));
    // The metafile shows the picture's pixels, the transparent colour as white.
    platform::TBitmap Shown;
    ASSERT_TRUE(PictureAsBitmap(*P->Image, Shown));
    EXPECT_EQ(Shown.Width(), 6);
    ASSERT_GT(Table, 3);
    const TColor Clear = TColor(Bytes[16] | Bytes[17] << 8 | Bytes[18] << 16);
    for (const TColor Colour : {TColor(0x0000FF), TColor(0x00FF00)}) {
        const int32_t X = Colour == TColor(0x0000FF) ? 0 : 5;
        EXPECT_EQ(Shown.GetPixel(X, 2), Colour == Clear ? clWhite : Colour);
    }
}

// With the colour reduction installed, raster pictures of few colours are stored as palette
// pictures of the smallest depth; pictures of many colours, and every picture without the
// reduction, keep their depth.
TEST_F(InsertFileTest, PictureStoredWithSmallestPalette) {
    LoadTarget("{\\rtf1 base\\par}");
    const TFilesHooks OldHooks = FilesHooks();
    auto BmpOf = [](int32_t Colors) {
        platform::TBitmap B;
        B.SetSize(20, 20);
        for (int32_t Y = 0; Y < 20; ++Y)
            for (int32_t X = 0; X < 20; ++X)
                B.SetPixel(X, Y, TColor((X * 20 + Y) % Colors));
        platform::TMemoryStream S;
        B.SaveToStream(S);
        return std::string(S.Bytes().begin(), S.Bytes().end());
    };
    struct TCase {
        const char* File;
        std::string Bytes;
        uint8_t Kind;
        bool Reduce;
        platform::TPixelFormat Stored;
    } Cases[] = {
        {"two.bmp", BmpOf(2), pkBmp, true, platform::TPixelFormat::pf1bit},
        {"ten.bmp", BmpOf(10), pkBmp, true, platform::TPixelFormat::pf4bit},
        {"many.bmp", BmpOf(400), pkBmp, true, platform::TPixelFormat::pf24bit},
        {"two.png", InsPicPng(8, 4), pkPng, true, platform::TPixelFormat::pf1bit},
        {"plain.bmp", BmpOf(2), pkBmp, false, platform::TPixelFormat::pf24bit},
        {"plain.png", InsPicPng(8, 4), pkPng, false, platform::TPixelFormat::pf24bit},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.File);
        TFilesHooks Hooks = OldHooks;
        if (C.Reduce)
            Hooks.ReduceColorDepth = [](platform::TBitmap& B) { ReduceBitmapColorDepth(B); };
        SetFilesHooks(Hooks);
        std::string Name = Write(C.File, C.Bytes);
        TDocPicture* P = InsertPictureFile(*D, Name, C.Kind, ipfSilent);
        ASSERT_NE(P, nullptr);
        ASSERT_TRUE(P->Image);
        EXPECT_EQ(P->Image->Kind, 1);
        EXPECT_EQ(P->Width, D->ScreenToTwips(C.Kind == pkPng ? 8 : 20));
        auto Png = platform::TPicture::FindFileFormat("png")();
        platform::TMemoryStream In(P->Image->Packed);
        Png->LoadFromStream(In);
        auto* Stored = dynamic_cast<platform::TBitmap*>(Png.get());
        ASSERT_NE(Stored, nullptr);
        EXPECT_EQ(Stored->PixelFormat(), C.Stored);
        if (C.Kind == pkPng && !C.Reduce) {
            EXPECT_EQ(std::string(P->Image->Packed.begin(), P->Image->Packed.end()), C.Bytes);
        }
    }
    SetFilesHooks(OldHooks);
}

// Missing files and files no picture kind reads: the two messages, or nothing with the silent
// flag; the document stays as it was.
TEST_F(InsertFileTest, PictureErrors) {
    LoadTarget("{\\rtf1 base\\par}");
    const std::string Before = Snapshot();
    const std::string Missing = (Dir / "none.png").string();
    const std::string Junk = Write("junk.png", std::string(64, 'x'));
    struct TCase {
        std::string File;
        uint8_t Flags;
        std::string Message;
    } Cases[] = {
        {Missing, ipfInsert, "Cannot open file \"" + Missing + "\""},
        {Junk, ipfInsert,
         "Error opening picture \"" + Junk +
             "\". This error might be caused by lack of system resources or by invalid "
             "picture type."},
        {Missing, ipfInsert | ipfSilent, ""},
        {Junk, ipfInsert | ipfSilent, ""},
    };
    for (const TCase& C : Cases) {
        Presenter.Errors.clear();
        std::string Name = C.File;
        EXPECT_EQ(InsertPictureFile(*D, Name, pkDetect, C.Flags), nullptr);
        if (C.Message.empty())
            EXPECT_TRUE(Presenter.Errors.empty());
        else
            EXPECT_EQ(Presenter.Errors, std::vector<std::string>{C.Message});
    }
    EXPECT_EQ(Snapshot(), Before);
    EXPECT_TRUE(D->Objects.empty());
    EXPECT_TRUE(D->UndoList.empty());
}

// With two ranges selected, each gets a picture of its own; one undo step takes both out.
TEST_F(InsertFileTest, PictureIntoEveryRange) {
    LoadTarget("{\\rtf1 aaa bbb\\par}");
    const std::string Before = Snapshot();
    D->Selection->SetCount(2);
    *D->Selection->Ranges(0) = test::Rng(0, 0, 0, 3);
    *D->Selection->Ranges(1) = test::Rng(0, 4, 0, 7);
    std::string Name = Write("pic.png", InsPicPng(4, 4));
    Options.FileLists[flInsertPictureFiles].Items.clear();
    TDocPicture* P = InsertPictureFile(*D, Name, pkPng, ipfInsert);
    ASSERT_NE(P, nullptr);
    const TMemory& C = D->Par(0).Chars;
    ASSERT_EQ(C.Size, 4); // picture, space, picture, mark
    EXPECT_EQ(D->Objects.size(), 2u);
    std::vector<int32_t> Handles;
    const TMemory& T = D->Par(0).Text;
    for (int32_t Pos = 0; Pos + 8 <= T.Size; ++Pos) {
        TControlRecord R;
        if (T.Data[Pos] == 0 && DecodeControlRecord(T.Bytes(), Pos, R) && R.Code == rcPicture) {
            Handles.push_back(R.Value);
            Pos += 7;
        }
    }
    ASSERT_EQ(Handles.size(), 2u);
    EXPECT_NE(Handles[0], Handles[1]);
    EXPECT_EQ(Handles[0], int32_t(P->Handle())); // the copy in the first range
    ASSERT_EQ(D->UndoList.size(), 1u);
    EXPECT_EQ(OperationName(D->UndoList[0]->Kind), "insert picture");
    EXPECT_EQ(Options.FileLists[flInsertPictureFiles].Items.front(), Name);
    ExpectUndoRestores(Before);
}

// The paragraph text as characters with its format records as "<code:value>".
std::string InsDocRecords(TPar& P) {
    P.Normalize();
    std::string Out;
    for (int32_t i = 0; i < P.Text.Size;) {
        TControlRecord R;
        if (P.Text.Data[i] == 0 && DecodeControlRecord(P.Text.Bytes(), i, R)) {
            Out += "<" + std::to_string(R.Code) + ":" + std::to_string(R.Value) + ">";
            i += ControlRecordSize;
        } else {
            Out += char(P.Text.Data[i++]);
        }
    }
    return Out;
}

// The text after the insertion point keeps its own format, whatever format the inserted
// text ends in; undo takes the inserted text and its formats out exactly.
TEST_F(InsertFileTest, TextAfterInsertionKeepsItsFormat) {
    struct TCase {
        const char* Source;
        std::vector<std::string> Pars; // the body paragraphs afterwards, formats shown
    } Cases[] = {
        {"{\\rtf1 \\b XY}", {"before <2:1>XY<2:0>after<23:2>"}},
        {"{\\rtf1 \\b X\\par Y}", {"before <2:1>X<23:2>", "<2:1>Y<2:0>after<23:2>"}},
        {"{\\rtf1 X\\par \\i Y\\par}", {"before X<23:2>", "<3:1>Y<23:2>", "after<23:2>"}},
    };
    for (const TCase& C : Cases) {
        LoadTarget("{\\rtf1 before after\\par}");
        const std::string Before = Snapshot();
        Caret(0, 7);
        ASSERT_TRUE(InsertFile(*D, Write("part.rtf", C.Source)));
        std::vector<std::string> Pars;
        for (int32_t p = 0; p < D->StoryCounts[stBody]; ++p)
            Pars.push_back(InsDocRecords(D->Par(p)));
        EXPECT_EQ(Pars, C.Pars) << C.Source;
        ExpectUndoRestores(Before);
    }
}

// A bookmark that the file leaves open ends with the file's text, also when the file ends
// with an empty paragraph; inserted and undone, it leaves nothing behind.
TEST_F(InsertFileTest, BookmarkClosedAtTheEndStaysWhole) {
    for (const char* Source :
         {"{\\rtf1 {\\*\\bkmkstart bm}XY\\par}", "{\\rtf1 {\\*\\bkmkstart bm}XY}"}) {
        LoadTarget("{\\rtf1 before after\\par}");
        const std::string Before = Snapshot();
        Caret(0, 7);
        ASSERT_TRUE(InsertFile(*D, Write("bm.rtf", Source)));
        TField* B = D->FindBookmark("bm");
        ASSERT_NE(B, nullptr) << Source;
        const TDocRange R = D->GetFieldRange(B);
        EXPECT_EQ(R.From.Par, 0) << Source;
        EXPECT_EQ(R.From.Char, 7) << Source;
        std::string Text;
        D->GetRangeText(R, Text);
        EXPECT_EQ(Text, "XY") << Source;
        ExpectUndoRestores(Before);
    }
}

// A picture inserted where bold text ends leaves the following text as it was.
TEST_F(InsertFileTest, PictureKeepsFollowingFormat) {
    LoadTarget("{\\rtf1 {\\b bold}after\\par}");
    const std::string Before = Snapshot();
    Caret(0, 4);
    std::string Name = Write("dot.png", InsPicPng(2, 2));
    ASSERT_NE(InsertPictureFile(*D, Name, pkDetect, ipfInsert), nullptr);
    const std::string Text = InsDocRecords(D->Par(0));
    EXPECT_NE(Text.find("<2:0>after"), std::string::npos) << Text;
    ExpectUndoRestores(Before);
}

// Every RTF file of the corpus goes into a document and comes out again with undo.
TEST_F(InsertFileTest, CorpusFilesInsertAndUndo) {
    MV_REQUIRE_CORPUS(Rtf, "rtf/rtfpipe");
    int Files = 0, Inserted = 0;
    for (const auto& E : std::filesystem::directory_iterator(Rtf)) {
        if (E.path().extension() != ".rtf") continue;
        ++Files;
        LoadTarget("{\\rtf1 before after\\par}");
        const std::string Before = Snapshot();
        Caret(0, 7);
        Presenter.Errors.clear();
        if (!InsertFile(*D, E.path().string())) continue;
        ++Inserted;
        EXPECT_NE(Snapshot(), Before) << E.path();
        D->Undo();
        EXPECT_EQ(Snapshot(), Before) << E.path();
    }
    EXPECT_GT(Inserted, 0);
}

} // namespace
} // namespace mv
