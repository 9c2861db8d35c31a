/*
 * Tests writing a selection, clip or picture to a file, with scripted answers in place of the
 * dialogs. A test builds a small document, queues the dialog answers, calls the command, then
 * checks what the dialog was offered, which messages came up and what bytes are on disk. The
 * fixture routes the save hook to the scripted dialogs and puts the global options back
 * afterwards, so a test may change them freely. Loops over cases share one fixture, so they must
 * reset files, answers and recorded messages themselves before the next case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/DocObjects.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/SaveSelection.h"
#include "foundation/Options.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// The save and picture dialogs answer from one script: each answer is a file (full path) and
// a filter (a format code or a picture type), or Cancel; the dialogs seen are kept. The saving
// password dialog answers from Passwords (exhausted: Cancel).
class TScriptedDialogs : public TSaveHost {
public:
    // Filter stands for two things: a format code when the save dialog asks, a picture type when
    // the picture dialog asks. Run treats both alike.
    struct TAnswer {
        std::string File;    // empty: Cancel
        int32_t Filter = -1; // -1: the filter offered
    };
    // What the command offered when it opened the dialog, before the answer replaces the name and
    // the filter.
    struct TSeen {
        bool Picture = false;
        std::string Title, Folder, FileName;
        int32_t Filter = 0;
        bool ForClip = false;
    };
    std::vector<TAnswer> Answers;
    std::vector<TSeen> Seen;
    // Indexed by Picture: 0 is the save dialog, 1 the picture dialog. A cancelled dialog leaves
    // its entry as it was.
    std::string LastFile[2];
    int LibraryChanges = 0;
    std::vector<std::string> Passwords;
    int PasswordQueries = 0;

    bool SaveDialog(TSaveDialog& D) override {
        return Run(false, D.Title, D.Folder, D.FileName, D.Format, D.ForClip);
    }
    bool PictureSaveDialog(TPictureDialog& D) override {
        return Run(true, D.Title, D.Folder, D.FileName, D.Type, D.ForClip);
    }
    std::string LastDialogFile(bool Picture) override { return LastFile[Picture]; }
    void ClipLibraryChanged() override { ++LibraryChanges; }
    bool QueryPasswordForSaving(std::string& Password) override {
        ++PasswordQueries;
        if (Passwords.empty()) return false;
        Password = Passwords.front();
        Passwords.erase(Passwords.begin());
        return true;
    }

private:
    // Plays one dialog for both kinds. FileName and Filter are references into the caller's dialog
    // record, so writing to them is how the answer gets back to the command. An empty script
    // counts as Cancel, so a command that asks once too often ends instead of looping.
    bool Run(bool Picture, const std::string& Title, const std::string& Folder,
             std::string& FileName, int32_t& Filter, bool ForClip) {
        // Recorded before anything is assigned; later, FileName and Filter would hold the answer
        // and not the offer.
        Seen.push_back({Picture, Title, Folder, FileName, Filter, ForClip});
        if (Answers.empty()) return false;
        // Copied by value, since the erase that follows destroys the front element.
        const TAnswer A = Answers.front();
        Answers.erase(Answers.begin());
        // The Cancel has already been taken off the script, so the next dialog gets the next
        // answer.
        if (A.File.empty()) return false;
        FileName = A.File;
        if (A.Filter >= 0) Filter = A.Filter;
        LastFile[Picture] = A.File;
        return true;
    }
};

std::vector<uint8_t> ToBytes(const std::string& S) {
    return {S.begin(), S.end()};
}
// The 8 signature bytes, given by explicit length, and then 8 bytes of text: not a picture that
// could be decoded, which is enough because a PNG saved as PNG is copied byte for byte.
const std::string PngBytes = std::string("\x89PNG\r\n\x1A\n", 8) + "png-body";

// Keeps copies of the global options and hooks from SetUp to TearDown, and offers helpers that
// build documents of plain text or of pictures.
class SaveSelectionTest : public test::LoadTest {
protected:
    TScriptedDialogs Dialogs;
    std::string Library;

    void SetUp() override {
        LoadTest::SetUp();
        SavedOptions = Options.Internal;
        SavedClips = Options.ClipLib;
        SavedLoadSave = Options.LoadSave;
        SavedTemplates = Options.General.DefDocTemplates;
        OldHooks = FilesHooks();
        // Starts from the hooks now in force and replaces just Save, so whatever LoadTest::SetUp
        // installed stays in place.
        TFilesHooks H = OldHooks;
        H.Save = &Dialogs;
        SetFilesHooks(H);
        // Sets the path but does not create the folder; tests that write clips make it themselves.
        Library = (Dir / "Clip Library").string();
        Options.ClipLib.Folder = Library;
        Options.ClipLib.AddGraphicClip_RecentFolder = "Images";
        Options.ClipLib.AddTextClip_RecentFolder.clear();
        Options.Internal.SavePictDlgFilter = 6; // PNG
        // The first %s takes the padded number, the second the extension: with index 1 and 3
        // digits the name is Picture001.png.
        Options.Internal.SavePict_Template = "Picture%s.%s";
        Options.Internal.SavePict_Index = 1;
        Options.Internal.SavePict_Digits = 3;
        Options.Internal.SaveSelAs_DefDocFmt = "TXT";
        Options.LoadSave.UseDocFolder = false;
    }
    void TearDown() override {
        // Done before the fixture goes away, since the installed hooks hold a pointer to its
        // member Dialogs. The base class cleans up last, the reverse of SetUp.
        SetFilesHooks(OldHooks);
        Options.Internal = SavedOptions;
        Options.ClipLib = SavedClips;
        Options.LoadSave = SavedLoadSave;
        Options.General.DefDocTemplates = SavedTemplates;
        LoadTest::TearDown();
    }

    // A document of these paragraphs of plain text.
    static void SetText(TDoc& Doc, const std::vector<std::string>& Texts) {
        test::SetPlainBody(Doc, Texts);
    }
    // A picture whose image holds Data in the form Kind says.
    static TDocPicture& AddPicture(TDoc& Doc, TPar& Par, const std::string& Data,
                                   int32_t Type = pftPng) {
        auto Pic = std::make_unique<TDocPicture>(&Doc);
        Pic->Image = std::make_unique<TDocObjectImage>(Pic.get());
        TDocObjectImage& I = *Pic->Image;
        // The form of the picture is spread over several fields. JPEG and PNG share Kind 1 and
        // differ in whether JpegData or Packed is filled; both metafiles have Kind 0 and are told
        // apart by IsWinMetafile.
        if (Type == pftJpeg) {
            I.Kind = 1;
            I.JpegData = ToBytes(Data);
        } else {
            I.Kind = Type == pftPng ? 1 : 0;
            I.IsWinMetafile = Type == pftWmf;
            I.Packed = ToBytes(Data);
        }
        test::AddRecord(Par, rcPicture, int32_t(Pic->Handle()));
        // Taken before the move empties Pic. The picture itself stays where it is on the heap, so
        // the reference holds as long as Doc.Objects keeps it.
        TDocPicture& Ref = *Pic;
        Doc.Objects.push_back(std::move(Pic));
        return Ref;
    }
    // Paragraph 0 holds Count pictures, each PNG bytes ending in its number.
    static void PictureDocument(TDoc& Doc, int Count) {
        SetText(Doc, {""});
        TPar& P = Doc.Par(0);
        // SetText has already put a paragraph mark here. It is removed so that the pictures take
        // positions 0 to Count - 1, and added again behind them.
        P.Text.Clear();
        P.Chars.Clear();
        for (int I = 0; I < Count; ++I)
            AddPicture(Doc, P, PngBytes + std::to_string(I));
        test::AddParMark(P);
        // The end is exclusive, so the pictures are selected and the paragraph mark is not.
        Doc.Selection->SetRange(0, 0, 0, Count);
    }
    std::string Read(const std::string& Path) { return test::ReadFileBytes(Path); }

private:
    // Options and hooks are global and outlive a test; without these copies a changed setting
    // would leak into the next one.
    TInternalOptions SavedOptions;
    TClipLibraryOptions SavedClips;
    TLoadSaveOptions SavedLoadSave;
    TDefDocTemplates SavedTemplates;
    TFilesHooks OldHooks;
};

// The first picture is named in the dialog; the others are numbered on from the number typed,
// with its digits, skipping names that exist.
TEST_F(SaveSelectionTest, PicturesNumberedOnFromTheFirstName) {
    // Written is in picture order: Written[I] must hold the bytes of picture I.
    struct TCase {
        const char* Name;
        std::vector<std::string> Existing;
        std::vector<std::string> Written;
    };
    // Photo05 sets two digits and the next number 6. With Photo06.png on disk the second picture
    // moves on to 07 and the third to 08.
    const TCase Cases[] = {
        {"free names", {}, {"Photo05.png", "Photo06.png", "Photo07.png"}},
        {"an existing name is skipped",
         {"Photo06.png"},
         {"Photo05.png", "Photo07.png", "Photo08.png"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Folder = (Dir / "pics").string();
        // The first case leaves Photo05 to Photo07 behind, which the second would otherwise skip
        // as existing names.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        for (const std::string& E : C.Existing)
            SaveStringToFile(Folder + "/" + E, "old");
        // One answer for three pictures: a second dialog would find the script empty and cancel.
        Dialogs.Answers = {{Folder + "/Photo05.png", pftPng}};
        Dialogs.Seen.clear();
        Services.Shell.Log.Clear();
        TDoc Doc(true);
        PictureDocument(Doc, 3);
        SavePictures(Doc);
        // ASSERT and not EXPECT, because Seen[0] is read next.
        ASSERT_EQ(Dialogs.Seen.size(), 1u); // the dialog comes once
        EXPECT_EQ(Dialogs.Seen[0].Title, "Save Picture As");
        for (size_t I = 0; I < C.Written.size(); ++I)
            EXPECT_EQ(Read(Folder + "/" + C.Written[I]), PngBytes + std::to_string(I)) << I;
        // The old content is still there, so the name was passed over and not overwritten.
        for (const std::string& E : C.Existing)
            EXPECT_EQ(Read(Folder + "/" + E), "old");
        EXPECT_TRUE(Services.Shell.Log.Has("BeginProgress 3 Saving pictures..."));
        EXPECT_TRUE(Services.Shell.Log.Has("EndProgress"));
    }
}

// The number goes round after 999; a name without a number starts the template.
TEST_F(SaveSelectionTest, PictureIndexWrapsAfter999) {
    const std::string Folder = (Dir / "wrap").string();
    fs::create_directories(Folder);
    // Without a dialog the picture goes to the folder of the last picture dialog file. Just the
    // folder part matters; x.png does not exist.
    Dialogs.LastFile[1] = Folder + "/x.png";
    Options.Internal.SavePict_Template = "Pic%s.%s";
    Options.Internal.SavePict_Index = 999;
    Options.Internal.SavePict_Digits = 3;
    TDoc Doc(true);
    PictureDocument(Doc, 1);
    // With false no dialog is shown and the name comes from the template; the script is empty
    // here, so a dialog would have cancelled.
    EXPECT_TRUE(SavePictureAs(Doc, *Doc.Objects[0], false));
    EXPECT_TRUE(fs::exists(Folder + "/Pic999.png"));
    // 999 is followed by 1, not by 1000 or 0, so the number keeps within three digits.
    EXPECT_EQ(Options.Internal.SavePict_Index, 1);
    EXPECT_EQ(NextPictureFileName(Folder, "png"), Folder + "/Pic001.png");
    // A single picture named without digits: the template falls back to "Picture".
    Dialogs.Answers = {{Folder + "/Holiday.png", pftPng}};
    EXPECT_TRUE(SavePictureAs(Doc, *Doc.Objects[0], true));
    EXPECT_TRUE(fs::exists(Folder + "/Holiday.png"));
    EXPECT_EQ(Options.Internal.SavePict_Template, "Picture%s.%s");
}

// The number put in place of %d is the lowest from 1 up whose file does not exist: 1 in an empty
// folder, then 3 once the test has created files 1 and 2.
TEST_F(SaveSelectionTest, FreeNumberedNames) {
    const std::string T = (Dir / "Clip %d.png").string();
    std::string Name;
    ASSERT_TRUE(FindFreeNumberedName(T, Name));
    EXPECT_EQ(Name, (Dir / "Clip 1.png").string());
    SaveStringToFile(Name, "x");
    SaveStringToFile((Dir / "Clip 2.png").string(), "x");
    ASSERT_TRUE(FindFreeNumberedName(T, Name));
    EXPECT_EQ(Name, (Dir / "Clip 3.png").string());
}

// The suggested name starts where the selection starts and ends at the first of these: the end of
// the sentence, of the selection or of the paragraph. Characters not allowed in file names become
// spaces, and the result is cut to 50 characters.
TEST_F(SaveSelectionTest, ClipNames) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Pars;
        // In the order SetRange takes them. The end is exclusive: 0 to 9 in the third case covers
        // the nine letters of "Quarterly".
        int32_t FromPar, FromChar, ToPar, ToChar;
        std::string Expected;
    };
    const std::string Long(70, 'a');
    // In the first case position 2 of "Minutes" is the n and the full stop ends the name, giving
    // "nutes" though the selection runs on to 15. In the last case nothing usable is left and the
    // name stays empty.
    const TCase Cases[] = {
        {"first word, selection starting inside it",
         {"Minutes. Agenda follows"},
         0,
         2,
         0,
         15,
         "nutes"},
        {"up to the end of the first sentence",
         {"Annual report. Second one."},
         0,
         0,
         0,
         26,
         "Annual report"},
        {"up to the end of the selection", {"Quarterly figures are up"}, 0, 0, 0, 9, "Quarterly"},
        {"up to the end of the paragraph", {"First line", "Next"}, 0, 0, 1, 2, "First line"},
        {"characters a file name may not hold", {"Plan A:B/C*D"}, 0, 0, 0, 12, "Plan A B C D"},
        {"cut to 50 characters", {Long}, 0, 0, 0, 70, std::string(50, 'a')},
        {"nothing but delimiters", {"... ,"}, 0, 0, 0, 5, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDoc Doc(true);
        SetText(Doc, C.Pars);
        Doc.Selection->SetRange(C.FromPar, C.FromChar, C.ToPar, C.ToChar);
        std::string Name;
        SuggestClipName(Doc, Name);
        EXPECT_EQ(Name, C.Expected);
    }
}

// A picture clip: the dialog offers the first free "Clip n" name in the Images folder; a file
// outside the library is refused and the dialog comes again.
TEST_F(SaveSelectionTest, PictureClip) {
    struct TCase {
        const char* Name;
        bool Clip1Exists;
        bool FirstOutside;
        // Serves both as the name expected in the dialog and as the file the clip is then saved
        // to.
        std::string Offered;
    };
    const TCase Cases[] = {
        {"empty Images folder", false, false, "Clip 1.png"},
        {"Clip 1.png exists", true, false, "Clip 2.png"},
        {"outside the library first", false, true, "Clip 1.png"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Clip 1.png from the case before would shift the first free number, so the library is
        // emptied.
        fs::remove_all(Library);
        Presenter.Questions.clear();
        Dialogs.Seen.clear();
        fs::create_directories(Library + "/Images");
        if (C.Clip1Exists) SaveStringToFile(Library + "/Images/Clip 1.png", "x");
        const std::string Target = Library + "/Images/" + C.Offered;
        Dialogs.Answers.clear();
        // Queued ahead of the valid target, so the first dialog gets the refused file and the
        // second the good one.
        if (C.FirstOutside) Dialogs.Answers.push_back({(Dir / "elsewhere.png").string()});
        Dialogs.Answers.push_back({Target});
        TDoc Doc(true);
        PictureDocument(Doc, 1);
        AddToClipLibrary(Doc);
        ASSERT_EQ(Dialogs.Seen.size(), C.FirstOutside ? 2u : 1u);
        EXPECT_EQ(Dialogs.Seen[0].FileName, C.Offered);
        EXPECT_EQ(Dialogs.Seen[0].Folder, Library + "/Images");
        EXPECT_EQ(Dialogs.Seen[0].Title, "Add To Clip Library");
        // The refusal shows one message; an accepted file shows none.
        EXPECT_EQ(Presenter.Questions.size(), C.FirstOutside ? 1u : 0u);
        EXPECT_FALSE(fs::exists(Dir / "elsewhere.png"));
        EXPECT_EQ(Read(Target), PngBytes + "0");
        EXPECT_EQ(Options.ClipLib.RecentClip, Target);
        // Kept relative to the library, without its path.
        EXPECT_EQ(Options.ClipLib.AddGraphicClip_RecentFolder, "Images");
    }
}

// A text clip: named from the selection; a file of an open document is refused and the
// dialog comes again; the clip holds the selected text.
TEST_F(SaveSelectionTest, TextClip) {
    fs::create_directories(Library + "/Letters");
    const std::string Open = Library + "/Open.txt";
    // Listed as open but not present on disk, so the refusal must come from the shell's list of
    // open documents and not from an existing file.
    Services.Shell.OpenNames.insert(Open);
    const std::string Target = Library + "/Letters/Annual report.txt";
    Dialogs.Answers = {{Open}, {Target}};
    TDoc Doc(true);
    SetText(Doc, {"Annual report. Second one.", "More"});
    // The name and the modified state are set so that the end of the test can show that writing
    // the clip left both alone.
    Doc.FileName = (Dir / "doc.rtf").string();
    Doc.SetModified(true);
    // 14 takes in the full stop, which therefore stands in the clip's text, while the suggested
    // name ends before it.
    Doc.Selection->SetRange(0, 0, 0, 14);
    AddToClipLibrary(Doc);
    ASSERT_EQ(Dialogs.Seen.size(), 2u);
    EXPECT_EQ(Dialogs.Seen[0].FileName, "Annual report.txt");
    // The recent text folder was cleared in SetUp, so the dialog starts in the library itself.
    EXPECT_EQ(Dialogs.Seen[0].Folder, Library);
    EXPECT_EQ(Presenter.Questions.size(), 1u); // the overwrite warning
    EXPECT_FALSE(fs::exists(Open));
    EXPECT_EQ(Read(Target), "Annual report.");
    EXPECT_EQ(Options.ClipLib.RecentClip, Target);
    EXPECT_EQ(Options.ClipLib.AddTextClip_RecentFolder, "Letters");
    // Two dialogs but one notice: the refused answer does not report a change.
    EXPECT_EQ(Dialogs.LibraryChanges, 1);
    // The document keeps its name and state.
    EXPECT_EQ(Doc.FileName, (Dir / "doc.rtf").string());
    EXPECT_TRUE(Doc.Modified);
}

// Save Selection As writes two adjacent fragments as one; separate fragments are refused.
TEST_F(SaveSelectionTest, SelectionFragments) {
    struct TCase {
        const char* Name;
        // Where the second fragment starts; it ends at paragraph 1, character 5 in both cases.
        int32_t SecondFromPar, SecondFromChar;
        bool Written;
    };
    const TCase Cases[] = {
        {"adjacent fragments join", 1, 0, true},
        {"separate fragments are refused", 1, 1, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Presenter.Questions.clear();
        Dialogs.Seen.clear();
        const std::string Target = (Dir / "part.txt").string();
        fs::remove(Target);
        Dialogs.Answers = {{Target, 6}};
        TDoc Doc(true);
        SetText(Doc, {"one two", "three four"});
        // "one two" fills positions 0 to 6 and its mark is at 7, so an end of 8 reaches the start
        // of paragraph 1. A second fragment from (1, 0) therefore touches the first, while one
        // from (1, 1) leaves out the "t" and stays separate.
        Doc.Selection->SetRange(0, 4, 0, 8); // to the end, paragraph mark included
        Doc.Selection->SetCount(2);
        MakeRange(C.SecondFromPar, C.SecondFromChar, 1, 5, *Doc.Selection->Ranges(1));
        SaveSelectionAs(Doc, Dir.path().string());
        EXPECT_EQ(fs::exists(Target), C.Written);
        if (C.Written) {
            // The paragraph mark between the fragments comes out as CR LF; nothing is added where
            // they join.
            EXPECT_EQ(Read(Target), "two\r\nthree");
            EXPECT_EQ(Dialogs.Seen[0].Title, "Save Selection As");
            EXPECT_EQ(Dialogs.Seen[0].Folder, Dir.path().string());
            EXPECT_EQ(Options.Internal.SaveSelAs_DefDocFmt, "TXT");
        } else {
            // The refusal comes before any dialog, so the queued answer is left unused.
            EXPECT_TRUE(Dialogs.Seen.empty());
            ASSERT_EQ(Presenter.Questions.size(), 1u);
            EXPECT_NE(Presenter.Questions[0].find("\"save selection to file\""), std::string::npos);
        }
    }
}

// A format that cannot be written sends the user back to the dialog; a failed write leaves an
// older file as it was and no new empty file behind.
TEST_F(SaveSelectionTest, RefusedFormatAndFailedWrite) {
    const std::string Old = (Dir / "old.doc").string();
    SaveStringToFile(Old, "old bytes");
    TDoc Doc(true);
    SetText(Doc, {"text"});
    Doc.Selection->SetRange(0, 0, 0, 4);
    // A copy of the selected range, used for both writes below.
    TDocRange R = *Doc.Selection->First();
    EXPECT_FALSE(WriteRangeToFile(Doc, R, Old, dfmtWord97)); // no writer in this version
    EXPECT_EQ(Read(Old), "old bytes");
    const std::string New = (Dir / "new.doc").string();
    EXPECT_FALSE(WriteRangeToFile(Doc, R, New, dfmtWord97));
    EXPECT_FALSE(fs::exists(New));

    Presenter.Questions.clear();
    // The empty second answer is a Cancel. It ends the command, which returns to the dialog after
    // the refused format.
    Dialogs.Answers = {{(Dir / "a.wri").string(), dfmtWrite}, {}};
    SaveSelectionAs(Doc);
    ASSERT_EQ(Dialogs.Seen.size(), 2u);
    EXPECT_FALSE(fs::exists(Dir / "a.wri"));
    ASSERT_FALSE(Presenter.Questions.empty());
    EXPECT_NE(Presenter.Questions[0].find("\"Windows Write\""), std::string::npos);
}

// The encrypted format asks for a password for the selection or clip alone: the file opens
// with that password, and the document keeps its own. Cancel writes nothing.
TEST_F(SaveSelectionTest, EncryptedSelectionsAndClips) {
    struct TCase {
        const char* Name;
        bool Clip;
        // Empty means that the password dialog is cancelled; the checks below use this to decide
        // whether a file is expected.
        std::vector<std::string> Passwords;
    };
    const TCase Cases[] = {
        {"selection", false, {"selection pw"}},
        {"selection, password cancelled", false, {}},
        {"clip", true, {"clip pw"}},
        {"clip, password cancelled", true, {}},
    };
    test::TLayoutManagers Managers;
    test::SetFilesHook(&TFilesHooks::DocReader, nullptr); // the real readers
    TEncryptionManager& M = GetEncryptionManager();
    // The lambda below captures this by reference, so a case can set the password just before it
    // opens its file.
    std::string OpenWith;
    test::TPasswordLoadHost OpenHost;
    OpenHost.Answer = [&](std::string& P) {
        P = OpenWith;
        return true;
    };
    test::SetFilesHook(&TFilesHooks::Load, &OpenHost);
    fs::create_directories(Library);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A clip has to lie inside the library, or the dialog would come again.
        const std::string Target =
            C.Clip ? Library + "/Secret part.cod" : (Dir / "part.cod").string();
        fs::remove(Target);
        // A saved selection leaves its own format here, so the starting value is set anew for each
        // case.
        Options.Internal.SaveSelAs_DefDocFmt = "TXT";
        Dialogs.Answers = {{Target, dfmtEncrypted}};
        Dialogs.Passwords = C.Passwords;
        Dialogs.PasswordQueries = 0;
        TDoc Doc(true);
        SetText(Doc, {"Secret part here", "More"});
        // The document has a password of its own, stored scrambled. It must neither be used for
        // the part written nor be replaced by the new one.
        DocFiles(Doc).EncPassword = M.ScrambleString("own pw");
        Doc.Selection->SetRange(0, 0, 0, 11);
        if (C.Clip)
            AddToClipLibrary(Doc);
        else
            SaveSelectionAs(Doc, Dir.path().string());
        // Asked once in each case, cancelled or not: a Cancel is not followed by a second
        // question.
        EXPECT_EQ(Dialogs.PasswordQueries, 1);
        EXPECT_EQ(M.UnscrambleString(DocFiles(Doc).EncPassword), "own pw");
        EXPECT_EQ(fs::exists(Target), !C.Passwords.empty());
        if (C.Passwords.empty()) continue;
        const std::string Bytes = Read(Target);
        // Searching backwards from position 0 can match just at the start, so this checks that the
        // file begins with the signature.
        EXPECT_EQ(Bytes.rfind(EncryptedSignature, 0), 0u);
        const auto* Data = reinterpret_cast<const uint8_t*>(Bytes.data());
        EXPECT_TRUE(VerifyEncryptedBytes(Data, int64_t(Bytes.size()), C.Passwords[0]));
        // Shows that the document's password was not used in place of the one typed.
        EXPECT_FALSE(VerifyEncryptedBytes(Data, int64_t(Bytes.size()), "own pw"));
        if (!C.Clip) {
            EXPECT_EQ(Options.Internal.SaveSelAs_DefDocFmt, "COD");
        }
        OpenWith = C.Passwords[0];
        TDoc Opened(true);
        TDocOpeningOptions O;
        O.FileName = Target;
        // The format is left to be detected, so the file must be recognised as encrypted from what
        // was written.
        O.Format = dfmtDetect;
        ASSERT_TRUE(LoadDocument(Opened, O));
        EXPECT_EQ(Opened.FormatCode, dfmtEncrypted);
        EXPECT_EQ(test::PlainText(Opened, 0), "Secret part");
    }
}

// Pictures that hold data of the type are written unchanged; other types go through the
// converter, and a conversion that yields nothing keeps the picture's own bytes.
TEST_F(SaveSelectionTest, PictureTypes) {
    struct TCase {
        const char* Name;
        // Holds a picture type code, as AddPicture takes it, not the value of the image's Kind
        // field.
        int32_t Kind; // the picture's own form
        int32_t Type; // the file type asked for
        bool Converter;
        std::string Converted;
        // False means no file is written and one error is shown.
        bool Ok;
        std::string File; // the file's bytes
    };
    const TCase Cases[] = {
        {"JPEG as JPEG", pftJpeg, pftJpeg, false, "", true, "jpeg-data"},
        {"PNG as PNG", pftPng, pftPng, false, "", true, PngBytes},
        {"enhanced metafile as EMF", pftEmf, pftEmf, false, "", true, "emf-data"},
        {"Windows metafile as WMF", pftWmf, pftWmf, false, "", true, "wmf-data"},
        {"PNG as bitmap: no converter yet", pftPng, pftBitmap, false, "", false, ""},
        {"enhanced metafile as WMF: no converter yet", pftEmf, pftWmf, false, "", false, ""},
        {"converted", pftPng, pftBitmap, true, "BM-data", true, "BM-data"},
        {"conversion yields nothing: own form kept", pftPng, pftBitmap, true, "", true, PngBytes},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Presenter.Errors.clear();
        TFilesHooks H = FilesHooks();
        // The hooks last from case to case; without this reset a converter installed earlier would
        // still answer.
        H.PictureConverter = nullptr;
        if (C.Converter)
            H.PictureConverter = [&](TDocObject&, int32_t, std::vector<uint8_t>& Data) {
                // Reports success even when Converted is empty. That is the last case: the
                // picture's PNG bytes are then written under the bitmap name.
                Data = ToBytes(C.Converted);
                return true;
            };
        SetFilesHooks(H);
        TDoc Doc(true);
        SetText(Doc, {""});
        const std::string Own = C.Kind == pftPng    ? PngBytes
                                : C.Kind == pftJpeg ? "jpeg-data"
                                : C.Kind == pftEmf  ? "emf-data"
                                                    : "wmf-data";
        TDocPicture& Pic = AddPicture(Doc, Doc.Par(0), Own, C.Kind);
        const std::string Target =
            (Dir / (std::string("out.") + PictureFileExtensions[C.Type])).string();
        // Several cases share a file name, such as the three that ask for a bitmap, so an earlier
        // result must not pass for this one.
        fs::remove(Target);
        EXPECT_EQ(SavePictureToFile(Doc, Pic, Target, C.Type), C.Ok);
        EXPECT_EQ(fs::exists(Target), C.Ok);
        if (C.Ok) {
            EXPECT_EQ(Read(Target), C.File);
        }
        EXPECT_EQ(Presenter.Errors.size(), C.Ok ? 0u : 1u);
    }
}

// Without any picture selected the command says what it needs.
TEST_F(SaveSelectionTest, NoPictureSelected) {
    TDoc Doc(true);
    SetText(Doc, {"text"});
    Doc.Selection->SetRange(0, 0, 0, 4);
    // No answer is queued and none is needed: the message comes up in place of the dialog.
    SavePictures(Doc);
    ASSERT_EQ(Presenter.Questions.size(), 1u);
    EXPECT_NE(Presenter.Questions[0].find("\"save picture to file\" operation can only"),
              std::string::npos);
    EXPECT_TRUE(Dialogs.Seen.empty());
}

} // namespace
} // namespace mv
