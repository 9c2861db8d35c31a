/*
 * Writes pieces of an open document to files of their own: a text range in a document format, or
 * pictures as image files, both also as clips of the clip library. The text commands reduce the
 * selection to one range, run the save dialog, check target and format, and end in
 * WriteRangeToFile, which lends the document the new name for one SaveToFile call. The picture
 * commands end in SavePictureToFile, which writes bytes the picture already holds or asks the
 * installed converter. Formats, recent folders and picture numbering pass from one step to the
 * next through the global Options.
 */
#include "files/SaveSelection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Operations.h"
#include "document/Services.h"
#include "document/Words.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/Hooks.h"
#include "files/LoadState.h"
#include "files/SaveCommands.h"
#include "files/SaveToFile.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SafeSave.h"

namespace mv {

namespace fs = std::filesystem;

// Indexed by TPictureFileType, like PictureFileFilters, so both tables must keep the order of that
// enum: type 3 (pftJpeg) gives "jpg".
const char* const PictureFileExtensions[PictureFileTypeCount] = {"bmp", "emf", "wmf", "jpg",
                                                                 "gif", "png", "tif"};
// SavePictureToFile shows the part before " (" as the name of the type in its error message, so an
// entry needs that separator.
const char* const PictureFileFilters[PictureFileTypeCount] = {
    "Windows Bitmaps (*.bmp)|*.bmp",
    "Enhanced Metafile (*.emf)|*.emf",
    "Windows Metafile (*.wmf)|*.wmf",
    "JPEG File Interchange Format (*.jpg;*.jpeg)|*.jpg;*.jpeg",
    "CompuServe GIF (*.gif)|*.gif",
    "Portable Network Graphics (*.png)|*.png",
    "Tag Image File Format (*.tif;*.tiff)|*.tif;*.tiff",
};

namespace {

// Operation names of the refusals.
constexpr int OpSaveSelection = 2;
constexpr int OpSavePicture = 3;
constexpr int OpAddToClipLibrary = 57;
constexpr int32_t SoundSelectionSaved = 2060;

const char* const NonContiguousText =
    "Currently, a number of non-contiguous fragments are selected in this document. The "
    "\"%s\" operation cannot be applied to such a multiple selection.\r\rPlease, select a "
    "single fragment and try again.";
const char* const OnlyPicturesText =
    "The \"%s\" operation can only be applied to pictures.\rMake a selection of one or several "
    "pictures and try again.";
const char* const ClipOutsideText =
    "Clips must be saved to the \"%s\" folder, or any of its subfolders.";
const char* const OpenDocumentText =
    "You cannot overwrite open documents. A document with same name (\"%s\") is already open "
    "from the same folder. You can either save the present document to a different name, or "
    "retain the same name for this second document by saving it to a different folder.";

// The slash itself is dropped: "/home/a/x.rtf" gives "/home/a". A name without a slash gives an
// empty string, which callers take as "no folder known".
std::string FolderOf(const std::string& Path) {
    const size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash);
}
std::string NameOf(const std::string& Path) {
    const size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}
// An empty folder leaves the name relative instead of turning it into "/name".
std::string JoinPath(const std::string& Folder, const std::string& Name) {
    if (Folder.empty()) return Name;
    return Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}
// Cuts at the last dot, so "a.b.rtf" gives "a.b" and ".rtf" gives an empty string. Pass a name
// without its folder, because a dot in a folder name would be found too.
std::string WithoutExt(const std::string& Name) {
    const size_t Dot = Name.rfind('.');
    return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}
bool FileExists(const std::string& Path) {
    platform::TFileInfo Info;
    return platform::GetFileInfo(Path, Info, false);
}
std::string CurrentFolder() {
    std::string Folder;
    GetCurrentFolder(Folder);
    while (Folder.size() > 1 && Folder.back() == '/')
        Folder.pop_back();
    return Folder;
}
// Works on the text of the path and does not look at the disk: "/a/b/../c/" becomes "/a/c", while
// links are not followed. Removing the end slash makes two spellings of a folder compare equal;
// "/" alone is kept.
std::string NormalFolder(const std::string& Folder) {
    std::string F = fs::path(Folder).lexically_normal().string();
    while (F.size() > 1 && F.back() == '/')
        F.pop_back();
    return F;
}

// Restores the current folder however the command ends.
struct TCurrentFolderScope {
    TCurrentFolderScope() { PushCurrentFolder(); }
    ~TCurrentFolderScope() { PopCurrentFolder(); }
    // A copy would pop the folder a second time for a single push.
    TCurrentFolderScope(const TCurrentFolderScope&) = delete;
    TCurrentFolderScope& operator=(const TCurrentFolderScope&) = delete;
};

// A format option ("RTF", "txt", ...): its format code when the dialog offers the format,
// else RTF.
int32_t FormatOfOption(const std::string& Option) {
    const int32_t F = FormatOfShortName(Option);
    // The range test must come before the table is read, since the code is used as an index into
    // DocFormats.
    return F >= 0 && F < DocFormatCount && DocFormats[F].Writable ? F : dfmtRtf;
}
// Clamps the code so that it stays within DocFormats. The extension comes without a dot; callers
// add it.
std::string FormatExt(int32_t Format) {
    return DocFormats[std::clamp(Format, 0, DocFormatCount - 1)].Extension;
}

// The password an encrypted selection or clip is written with: asked for the write and held
// in the document meanwhile; the document's own password comes back however the command ends.
class TWritePassword {
public:
    // Own is a copy taken before Ask can overwrite EncPassword. The object has to outlive the
    // write, because the writer takes the password from the document and the destructor puts the
    // old one back.
    explicit TWritePassword(TDocFiles& Files) : Files(Files), Own(Files.EncPassword) {}
    ~TWritePassword() { Files.EncPassword = Own; }
    TWritePassword(const TWritePassword&) = delete;
    TWritePassword& operator=(const TWritePassword&) = delete;
    // False on Cancel.
    bool Ask() { return AskSavingPassword(Files.EncPassword); }

private:
    TDocFiles& Files;
    const std::string Own;
};

// The selection as one range with adjacent fragments joined; false (after the refusal) when
// it is made of separate fragments.
bool ContiguousSelection(TDoc& Doc, int OperationKind, TDocRange& Range) {
    // With nothing selected the result is false without a message; the refusal is shown for
    // separate fragments.
    if (!Doc.Selection || Doc.Selection->Count() == 0) return false;
    // The joining is done on an object built from the selection, not on Doc.Selection itself, so
    // two fragments that touch pass as one range.
    TCompoundFragment Joined(*Doc.Selection);
    Doc.JoinAdjacentRanges(Joined);
    if (Joined.Count() != 1) {
        ShowInfoMsg(FillPattern(NonContiguousText, {std::string(OperationName(OperationKind))}));
        return false;
    }
    Range = *Joined.First();
    return true;
}

bool InsideFolder(const std::string& File, const std::string& Folder) {
    const std::string F = NormalFolder(FolderOf(File)), Root = NormalFolder(Folder);
    // The added slash keeps a folder that merely starts with the same letters out: with Root
    // "/clips", "/clips/a/x.rtf" is inside and "/clips2/x.rtf" is not. Case counts in this
    // comparison.
    return F == Root || F.rfind(Root + "/", 0) == 0;
}
// The folder of File relative to Root ("" for Root itself).
std::string RelativeFolder(const std::string& File, const std::string& Root) {
    const std::string F = NormalFolder(FolderOf(File)), R = NormalFolder(Root);
    // Compares lengths alone, so InsideFolder must have accepted File first. For
    // "/lib/Texts/a.rtf" and Root "/lib", the 4 characters of Root and the slash are skipped,
    // which leaves "Texts".
    return F.size() > R.size() ? F.substr(R.size() + 1) : std::string();
}

// Writes Bytes into FileName through a safe save, so that a failed write leaves an existing
// file as it was.
bool WritePictureBytes(const std::string& FileName, const std::vector<uint8_t>& Bytes) {
    return platform::SaveFileSafely(
               FileName,
               std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size())) == 0;
}

bool IsPng(const std::vector<uint8_t>& B) {
    static const uint8_t Sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The size test comes first so that the comparison cannot read past the end. The signature
    // alone, with nothing after it, does not count as a picture.
    return B.size() > 8 && std::equal(Sig, Sig + 8, B.begin());
}

// The bytes of the picture that are already a file of Type; null when it holds none.
const std::vector<uint8_t>* DataOfType(const TDocObjectImage& I, int32_t Type) {
    switch (Type) {
    case pftJpeg:
        return I.JpegData.empty() ? nullptr : &I.JpegData;
    case pftPng:
        // Packed bytes serve only when they are uncompressed and begin with the PNG signature;
        // otherwise the separate PNG copy gets the same test.
        if (I.Kind == 1 && !I.IsCompressed && IsPng(I.Packed)) return &I.Packed;
        return IsPng(I.PngCopy) ? &I.PngCopy : nullptr;
    case pftEmf:
    case pftWmf:
        // The metafile flag must agree with the type asked for: a picture with IsWinMetafile set
        // yields its bytes for pftWmf and null for pftEmf, which sends the EMF request to the
        // converter.
        if (I.Kind == 0 && !I.IsCompressed && !I.Packed.empty() &&
            bool(I.IsWinMetafile) == (Type == pftWmf))
            return &I.Packed;
        return nullptr;
    // Bitmap, GIF and TIFF have no stored form here, so they go through the converter.
    default:
        return nullptr;
    }
}

// The picture in the form it is kept in: its JPEG, PNG or metafile bytes.
const std::vector<uint8_t>* OriginalData(const TDocObjectImage& I) {
    if (!I.JpegData.empty()) return &I.JpegData;
    if (!I.Packed.empty() && !I.IsCompressed) return &I.Packed;
    if (!I.PngCopy.empty()) return &I.PngCopy;
    return nullptr;
}

// The picture dialog's current type (the option keeps the filter's number, from 1).
int32_t CurrentPictureType() {
    // Filter number 4 means type 3 (pftJpeg). An unset 0 would give -1 and is raised to 0, and
    // numbers past the last filter fall back to the last type.
    return std::clamp(Options.Internal.SavePictDlgFilter - 1, 0, PictureFileTypeCount - 1);
}

// Trailing characters a clip name drops: control characters, blanks and word delimiters.
bool IsTrailingDelimiter(char16_t C) {
    if (C <= 32) return true;
    if (C < 128) return (CharClassOf(uint8_t(C)) & ccDelimiter) != 0;
    // Characters beyond ASCII are classed through the ANSI code page. A result of "?" or of
    // several bytes means there is no single-byte form to look up, and the character is kept.
    const std::string A = platform::WideToAnsiAcp(std::u16string(1, C));
    return A.size() == 1 && A[0] != '?' && (CharClassOf(uint8_t(A[0])) & ccDelimiter) != 0;
}
bool IsFileNameInvalid(char16_t C) {
    // Besides the characters reserved in file names and paths, the set holds brackets and
    // typographic quotation marks, which are common at the edges of selected text.
    static const std::u16string Invalid = u"\"*/:<>?[\\]{|}\u201E\u201C\u201D\u00AB\u00BB";
    return C < 32 || Invalid.find(C) != std::u16string::npos;
}

} // namespace

bool FindFreeNumberedName(const std::string& Template, std::string& Name) {
    // The position is looked up once because every try starts again from Template. With "Clip
    // 1.rtf" present, "Clip %d.rtf" gives "Clip 2.rtf".
    const size_t At = Template.find("%d");
    for (int32_t N = 1; N < 100000; ++N) {
        Name = Template;
        if (At != std::string::npos) Name.replace(At, 2, std::to_string(N));
        if (!FileExists(Name)) return true;
        // Without "%d" each further try would test the same name, so one try decides.
        if (At == std::string::npos) break;
    }
    // A caller that ignores the result gets an empty name, not the last one that was taken.
    Name.clear();
    return false;
}

void SuggestClipName(TDoc& Doc, std::string& Name) {
    Name.clear();
    if (!Doc.Selection || Doc.Selection->Count() == 0) return;
    // Uses the first fragment as it stands; the later ones do not add to the name.
    const TDocRange Sel = *Doc.Selection->First();
    if (Sel.From.Par < 0 || Sel.From.Par >= Doc.ParCount()) return;
    TDocRange R = Sel;
    const int32_t ParEnd = Doc.Par(Sel.From.Par).CharCount();
    // A selection that runs into a later paragraph, or past the last character of its own, is cut
    // back to the end of its first paragraph.
    if (R.To.Par != R.From.Par || R.To.Char > ParEnd) MakePos(Sel.From.Par, ParEnd, R.To);
    TDocRange Sentence;
    Doc.GetSentenceRange(Sel.From, Sentence);
    // The sentence shortens the range only if it is not empty and ends before the range does.
    if (ComparePos(Sentence.To, Sentence.From) > 0 && ComparePos(Sentence.To, R.To) < 0)
        R.To = Sentence.To;
    WideString W;
    Doc.GetRangeTextW(R, true, W);
    while (!W.empty() && IsTrailingDelimiter(W.back()))
        W.pop_back();
    // The cut comes after the delimiters were dropped, so a shortened name may still end in one;
    // blanks at the new end are trimmed below.
    if (W.size() > 50) W.resize(50);
    // Blanks replace the characters one for one and are not merged: "Why?" he said, with its
    // quotation marks, becomes Why and he said with three blanks between them, once the leading
    // blank is trimmed.
    for (char16_t& C : W)
        if (IsFileNameInvalid(C)) C = u' ';
    const size_t A = W.find_first_not_of(u' ');
    // Text made of blanks alone leaves Name empty, and AddToClipLibrary then offers a numbered
    // name.
    if (A == WideString::npos) return;
    const size_t Z = W.find_last_not_of(u' ');
    Name = platform::WideToUtf8(W.substr(A, Z - A + 1));
}

bool WriteRangeToFile(TDoc& Doc, const TDocRange& Range, const std::string& FileName,
                      int32_t Format) {
    TDocFiles& Files = DocFiles(Doc);
    // A new file must be possible where the user asked for it.
    bool Created = false;
    // Making the empty file first brings up an unusable target before the document is touched, and
    // Cancel can simply return. EEXIST means that the file appeared after the test, so it is
    // treated as an older file and Created stays false.
    while (!FileExists(FileName)) {
        const int Err = platform::CreateNewFile(FileName, 0666);
        if (Err == 0) {
            Created = true;
            break;
        }
        if (Err == EEXIST) break;
        if (ShowMsgDlg(FillPattern("Cannot create file \"%s\"", {FileName}), mtError,
                       ButtonSet(mbRetry) | ButtonSet(mbCancel)) != mrRetry)
            return false;
    }
    TDocSavingOptions S;
    S.Range = Range;
    S.Format = Format;
    // As a copy, the save leaves the document's change time, its open file handle and its
    // remembered file identity alone.
    S.Flags = dsfCopy;
    // Taken before Doc.FileName is exchanged below; afterwards the document's own name could not
    // be read from there.
    S.DocumentName = Doc.FileName;
    // The write names the new file; the document's name and flag come back however it ends.
    const std::string OldName = Doc.FileName;
    const bool OldSaving = Files.SavingSelection;
    // With this flag the bookkeeping after the save stops once the file has joined the recent
    // files, so the modified state and the undo history stay as they are. The previous value is
    // kept and put back instead of assuming false.
    Files.SavingSelection = true;
    // SaveDocToFile takes its target from Doc.FileName, and the recent files entry uses it too, so
    // the new name must stay in place until SaveToFile returns.
    Doc.FileName = FileName;
    uint8_t Result = 2;
    // An exception counts as a failed save (2), so the lines that restore the name and the flag
    // run in that case as well.
    try {
        Result = Files.SaveToFile(S);
    } catch (...) {
        Result = 2;
    }
    Doc.FileName = OldName;
    Files.SavingSelection = OldSaving;
    // A failed save leaves an older file as it was; only the empty file made here goes.
    if (Result != 0 && Created) WipeFile(FileName);
    return Result == 0;
}

void SaveSelectionAs(TDoc& Doc, const std::string& Folder) {
    TDocRange Range;
    if (!Doc.HasSelection() || !ContiguousSelection(Doc, OpSaveSelection, Range)) return;
    TDocFiles& Files = DocFiles(Doc);
    TCurrentFolderScope FolderScope;
    int32_t Format = FormatOfOption(Options.Internal.SaveSelAs_DefDocFmt);
    // Goes round again only after a refused format; every other outcome leaves the loop and
    // reaches the clip library notice below.
    for (;;) {
        TSaveHost::TSaveDialog D;
        D.Title = "Save Selection As";
        D.Format = Format;
        const std::string Last = SaveHost().LastDialogFile(false);
        D.Folder = Last.empty() ? CurrentFolder() : FolderOf(Last);
        std::string NewName;
        Doc.MakeNewDocName(NewName);
        D.FileName = WithoutExt(NameOf(NewName)) + "." + FormatExt(Format);
        // Order of preference for the starting folder: the caller's, the document folder option,
        // that of the last file from the dialog, the current folder.
        if (!Folder.empty())
            D.Folder = Folder;
        else if (Options.LoadSave.UseDocFolder && !Options.LoadSave.DocFolder.empty())
            D.Folder = Options.LoadSave.DocFolder;
        if (!RunSaveDialog(D)) break;
        if (OpenDocList().IsDocOpen(D.FileName) || D.FileName == Doc.FileName) {
            ShowWarningMsg(FillPattern(OpenDocumentText, {D.FileName}));
            break;
        }
        // A refused format: the dialog again, with the default format's filter.
        if (Files.CheckSaveFormat(&Range, D.Format)) {
            Format = FormatOfOption(Options.General.DefDocTemplates.DefDocFmt);
            // The next round starts with the flag cleared, so nothing the refused format's check
            // left in it carries over to the format chosen next.
            Files.FormatLossConfirmed = false;
            continue;
        }
        // Lives until the end of this pass, which covers both the question and the write.
        TWritePassword Password(Files);
        if (D.Format == dfmtEncrypted && !Password.Ask()) break;
        if (WriteRangeToFile(Doc, Range, D.FileName, D.Format)) {
            // The format becomes the next default after a successful write, not merely because it
            // was chosen in the dialog.
            Options.Internal.SaveSelAs_DefDocFmt = FormatShortName(D.Format);
            PlayEvent(SoundSelectionSaved);
        }
        break;
    }
    SaveHost().ClipLibraryChanged();
}

std::string NextPictureFileName(const std::string& Folder, const std::string& Extension) {
    const TInternalOptions& O = Options.Internal;
    char Number[32];
    // Pads with zeros to the digit count: index 7 with 3 digits gives "007". An index with more
    // digits than that is written in full.
    std::snprintf(Number, sizeof Number, "%0*d", std::clamp(O.SavePict_Digits, 1, 10),
                  O.SavePict_Index);
    std::string Name =
        O.SavePict_Template.empty() ? std::string("Picture%s.%s") : O.SavePict_Template;
    // The first "%s" takes the number and the next one the extension, so "Picture%s.%s" becomes
    // "Picture007.png". A template with a single "%s" gets the number alone.
    for (const std::string& Part : {std::string(Number), Extension}) {
        const size_t P = Name.find("%s");
        if (P == std::string::npos) break;
        Name.replace(P, 2, Part);
    }
    return JoinPath(Folder, NameOf(Name));
}

bool SavePictureAs(TDoc& Doc, TDocObject& Picture, bool Ask) {
    TCurrentFolderScope FolderScope;
    TInternalOptions& O = Options.Internal;
    std::string Folder = FolderOf(SaveHost().LastDialogFile(true));
    if (Folder.empty()) GetSpecialFolder(CSIDL_MYPICTURES, Folder);
    if (Folder.empty()) Folder = CurrentFolder();
    int32_t Type = CurrentPictureType();
    std::string FileName;
    // Without the dialog, names that exist are skipped (at most once round the numbers).
    for (int32_t Tries = 0; Tries < 1000; ++Tries) {
        FileName = NextPictureFileName(Folder, PictureFileExtensions[Type]);
        if (Ask) {
            TSaveHost::TPictureDialog D;
            D.Title = "Save Picture As";
            D.Folder = Folder;
            D.FileName = NameOf(FileName);
            D.Type = Type;
            if (!SaveHost().PictureSaveDialog(D)) return false;
            FileName = D.FileName;
            Type = std::clamp(D.Type, 0, PictureFileTypeCount - 1);
            // The option must be set here, because the pictures that follow without a dialog read
            // their type from it.
            O.SavePictDlgFilter = Type + 1;
        }
        // The number the name ends in is where the numbering goes on.
        const std::string Base = WithoutExt(NameOf(FileName));
        size_t DigitsAt = Base.size();
        while (DigitsAt > 0 && Base[DigitsAt - 1] >= '0' && Base[DigitsAt - 1] <= '9')
            --DigitsAt;
        const size_t DigitCount = Base.size() - DigitsAt;
        // At most nine digits are read as a number, since 999999999 still fits an int and
        // std::stoi would throw on a larger value. "Trip08" gives the template "Trip%s.%s", index
        // 8 and 2 digits, so the next name is "Trip09".
        if (DigitCount > 0 && DigitCount <= 9) {
            O.SavePict_Template = Base.substr(0, DigitsAt) + "%s.%s";
            O.SavePict_Index = std::stoi(Base.substr(DigitsAt));
            O.SavePict_Digits = int32_t(DigitCount);
        } else {
            std::vector<TDocObject*> Selected;
            Doc.GetSelectedObjects(&Selected);
            // One picture saved under a name without a number does not start a series: the
            // template returns to the standard one and the index runs on.
            if (Ask && Selected.size() == 1) {
                O.SavePict_Template = "Picture%s.%s";
            } else {
                // For several pictures the unnumbered first one counts as number 1. After "Trip"
                // the index becomes 2 below, so with one digit the second picture is "Trip2".
                if (Ask) O.SavePict_Index = 1;
                O.SavePict_Template = Base.empty() ? "Picture%s.%s" : Base + "%s.%s";
            }
        }
        // Numbers run from 1 to 999 and then start over.
        O.SavePict_Index = O.SavePict_Index >= 999 ? 1 : O.SavePict_Index + 1;
        if (Ask || !FileExists(FileName)) break;
    }
    SavePictureToFile(Doc, Picture, FileName, Type);
    // True says that a name was chosen, not that the file was written; SavePictures therefore goes
    // on with the rest after a failed write.
    return true;
}

bool SavePictureToFile(TDoc& /*Doc*/, TDocObject& Picture, const std::string& FileName,
                       int32_t Type) {
    // Type is also an index into PictureFileFilters below.
    Type = std::clamp(Type, 0, PictureFileTypeCount - 1);
    const TDocObjectImage* Image = Picture.Image.get();
    const std::vector<uint8_t>* Data = Image ? DataOfType(*Image, Type) : nullptr;
    std::vector<uint8_t> Converted;
    bool Ok = false;
    if (Data) {
        // The picture's own bytes are already a file of the type.
        Ok = WritePictureBytes(FileName, *Data);
        if (!Ok && Type == pftJpeg) Ok = true; // a failed JPEG copy is not reported
    } else if (FilesHooks().PictureConverter &&
               FilesHooks().PictureConverter(Picture, Type, Converted)) {
        // A conversion that yields nothing keeps the picture in its own form rather than
        // writing an empty file.
        const std::vector<uint8_t>* Original = Image ? OriginalData(*Image) : nullptr;
        if (!Converted.empty())
            Ok = WritePictureBytes(FileName, Converted);
        else if (Original)
            Ok = WritePictureBytes(FileName, *Original);
        // Reports for the conversion branch alone; the message after the branches is tied to Data,
        // so one failure is not shown twice.
        if (!Ok) ShowErrorMsg(FillPattern("Error writing file \"%s\"", {FileName}));
    } else {
        ShowErrorMsg(
            FillPattern("This version of Mervolin cannot convert this picture into a \"%s\" file.",
                        {std::string(PictureFileFilters[Type])
                             .substr(0, std::string(PictureFileFilters[Type]).find(" ("))}));
        return false;
    }
    if (Data && !Ok) ShowErrorMsg(FillPattern("Error writing file \"%s\"", {FileName}));
    // AddToClipLibrary relies on this notice for pictures and sends none of its own in that
    // branch.
    if (Ok && !Options.ClipLib.Folder.empty() && InsideFolder(FileName, Options.ClipLib.Folder)) {
        SaveHost().ClipLibraryChanged();
    }
    return Ok;
}

void SavePictures(TDoc& Doc) {
    std::vector<TDocObject*> Pictures;
    Doc.GetSelectedObjects(&Pictures);
    if (Pictures.empty()) {
        ShowInfoMsg(FillPattern(OnlyPicturesText, {std::string(OperationName(OpSavePicture))}));
        return;
    }
    TProgressReport& Shell = ProgressReport();
    const bool Progress = Pictures.size() > 1;
    if (Progress) Shell.BeginProgress(int32_t(Pictures.size()), "Saving pictures...");
    // The dialog for the first picture sets the template, index and type that the calls without a
    // dialog go on from. Cancelling it drops the remaining pictures too.
    const bool First = SavePictureAs(Doc, *Pictures[0], true);
    if (First) {
        for (size_t I = 1; I < Pictures.size(); ++I) {
            SavePictureAs(Doc, *Pictures[I], false);
            if (Progress) Shell.SetProgress(int32_t(I));
        }
    }
    // Runs after a cancel as well, so a progress display that was begun is also ended.
    if (Progress) Shell.EndProgress(First);
}

void AddToClipLibrary(TDoc& Doc) {
    TDocRange Range;
    if (!Doc.HasSelection() || !ContiguousSelection(Doc, OpAddToClipLibrary, Range)) return;
    TClipLibraryOptions& Clips = Options.ClipLib;
    std::string Library = Clips.Folder;
    // JoinPath and the folder comparisons then start from one spelling of the library folder.
    while (Library.size() > 1 && Library.back() == '/')
        Library.pop_back();
    if (Library.empty()) return;
    // "Images" is the fallback folder for picture clips below, so it has to exist before the
    // dialog is offered it.
    ForceDirectories(JoinPath(Library, "Images"));
    TCurrentFolderScope FolderScope;

    if (Doc.IsObjectSelected()) {
        std::vector<TDocObject*> Selected;
        Doc.GetSelectedObjects(&Selected);
        if (Selected.empty()) return;
        std::string Sub = Clips.AddGraphicClip_RecentFolder;
        // An empty Sub stands for the library folder itself and passes this test; a recent folder
        // that has since gone is replaced by "Images".
        if (!DirectoryExists(JoinPath(Library, Sub))) Sub = "Images";
        int32_t Type = CurrentPictureType();
        for (;;) {
            TSaveHost::TPictureDialog D;
            D.Title = "Add To Clip Library";
            D.Folder = Sub.empty() ? Library : JoinPath(Library, Sub);
            D.ForClip = true;
            D.Type = Type;
            std::string Free;
            FindFreeNumberedName(
                JoinPath(D.Folder, std::string("Clip %d.") + PictureFileExtensions[Type]), Free);
            D.FileName = NameOf(Free);
            if (!SaveHost().PictureSaveDialog(D)) return;
            Type = std::clamp(D.Type, 0, PictureFileTypeCount - 1);
            // The dialog lets the user leave the library, so the result is checked and the dialog
            // shown again, with the type just chosen kept.
            if (!InsideFolder(D.FileName, Library)) {
                ShowInfoMsg(FillPattern(ClipOutsideText, {Library}));
                continue;
            }
            // A failed write ends the command with the recent clip and folder unchanged;
            // SavePictureToFile has shown the error by then.
            if (SavePictureToFile(Doc, *Selected[0], D.FileName, Type)) {
                Clips.RecentClip = D.FileName;
                Clips.AddGraphicClip_RecentFolder = RelativeFolder(D.FileName, Library);
                MainWindowRefresh().RequestUpdateUI();
            }
            return;
        }
    }

    TDocFiles& Files = DocFiles(Doc);
    // Stands outside the loop, so the document's own password is restored on whichever return ends
    // the command.
    TWritePassword Password(Files);
    std::string Sub = Clips.AddTextClip_RecentFolder;
    if (!Sub.empty() && !DirectoryExists(JoinPath(Library, Sub))) Sub.clear();
    int32_t Format = FormatOfOption(Options.Internal.SaveSelAs_DefDocFmt);
    for (;;) {
        TSaveHost::TSaveDialog D;
        D.Title = "Add To Clip Library";
        D.Folder = Sub.empty() ? Library : JoinPath(Library, Sub);
        D.ForClip = true;
        D.Format = Format;
        std::string Suggested;
        SuggestClipName(Doc, Suggested);
        if (!Suggested.empty()) {
            D.FileName = Suggested + "." + FormatExt(Format);
        } else {
            std::string Free;
            FindFreeNumberedName(JoinPath(D.Folder, "Clip %d." + FormatExt(Format)), Free);
            D.FileName = NameOf(Free);
        }
        if (!RunSaveDialog(D)) return;
        // Kept for the next round, so a refused folder or name does not cost the user the chosen
        // format.
        Format = D.Format;
        if (!InsideFolder(D.FileName, Library)) {
            ShowInfoMsg(FillPattern(ClipOutsideText, {Library}));
            continue;
        }
        // Unlike SaveSelectionAs, which ends at this point, the command offers the dialog again
        // for another name.
        if (OpenDocList().IsDocOpen(D.FileName) || D.FileName == Doc.FileName) {
            ShowWarningMsg(FillPattern(OpenDocumentText, {D.FileName}));
            continue;
        }
        // A refused format: the dialog again in the folder chosen, with the default format.
        if (Files.CheckSaveFormat(&Range, D.Format)) {
            Format = FormatOfOption(Options.General.DefDocTemplates.DefDocFmt);
            Sub = Clips.AddTextClip_RecentFolder = RelativeFolder(D.FileName, Library);
            Files.FormatLossConfirmed = false;
            continue;
        }
        if (D.Format == dfmtEncrypted && !Password.Ask()) return;
        // SaveSelAs_DefDocFmt is read as the starting format but not written here, so the format
        // of a clip does not alter the default of Save Selection As.
        if (WriteRangeToFile(Doc, Range, D.FileName, D.Format)) {
            PlayEvent(SoundSelectionSaved);
            Clips.RecentClip = D.FileName;
            Clips.AddTextClip_RecentFolder = RelativeFolder(D.FileName, Library);
            SaveHost().ClipLibraryChanged();
        }
        return;
    }
}

} // namespace mv
