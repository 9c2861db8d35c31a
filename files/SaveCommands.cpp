/*
 * Runs the commands that save a document: over its own file, under a new name, as a copy or as a
 * template. Save handles the plain case itself and hands the others to SaveAs, which shows the
 * dialog, checks what the format would lose, makes the backup and then calls SaveToFile. Copies go
 * through WriteToFile, which points the document at another file for the time of the write and
 * then puts its state back. The commands share the document's file handle, name and password, the
 * dialog's filter format and the FormatLossConfirmed answer, so each way out has to leave these
 * consistent.
 */
#include "files/SaveCommands.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Services.h"
#include "files/Backups.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/SaveToFile.h"
#include "foundation/Colors.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileHandles.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"

namespace mv {

namespace {

namespace fs = std::filesystem;

// NotDone is mostly the answer when the user backs out or a backup is refused; Failed means the
// target could not be opened or the write broke off. Callers compare with Done, so a further
// non-zero code from SaveToFile also counts as not saved.
constexpr uint8_t SaveCmdDone = 0, SaveCmdNotDone = 1, SaveCmdFailed = 2;
constexpr uint8_t SaveCmdEditedQuestion = 3;
constexpr int32_t SaveCmdActivatedSound = 4400;

// Indexed by format code, so the order must stay that of the codes. FormatOfShortName searches the
// same table the other way.
const char* const SaveCmdShortNames[DocFormatCount] = {"RTF", "DOC", "DOCX", "ODT",
                                                       "COD", "WRI", "TXT"};

const char* const SaveCmdOverwriteText =
    "You cannot overwrite open documents. A document with same name (\"%s\") is already open "
    "from the same folder. You can either save the present document to a different name, or "
    "retain the same name for this second document by saving it to a different folder.";
const char* const SaveCmdUsedText = "File \"%s\" is used by another program.";
const char* const SaveCmdReadOnlyText = "Document \"%s\" was opened as read-only.";
const char* const SaveCmdCreateText = "Cannot create file \"%s\"";
const char* const SaveCmdChangedText =
    "File \"%s\" has been changed by another program since it was opened or last saved.\r\r"
    "Press \"Yes\" to overwrite it.\rPress \"No\" to save the document under another name.\r"
    "Press \"Cancel\" to leave the file as it is.";

// The format whose filter the save dialog shows; the dialog is one object of the main window,
// so its filter stays from one command to the next. -1: not chosen yet.
int32_t SaveCmdFilterFormat = -1;

// The index is clamped before the lookup: a code at or past DocFormatCount is judged by the last
// entry, a negative one is never writable.
bool SaveCmdWritable(int32_t Format) {
    return Format >= 0 &&
           DocFormats[Format < DocFormatCount ? Format : DocFormatCount - 1].Writable;
}

// Until a command has chosen a filter the default format of the options stands in, without being
// stored.
int32_t SaveCmdDialogFormat() {
    return SaveCmdFilterFormat >= 0 ? SaveCmdFilterFormat : DefaultDocFormat();
}

// The folder comes back with a closing slash, so a file name can be appended directly:
// "/docs/a.rtf" gives "/docs/". A bare "a.rtf" gives an empty string, not the current folder.
std::string SaveCmdFolderOf(const std::string& Name) {
    const fs::path P(Name);
    return P.has_parent_path() ? P.parent_path().string() + "/" : std::string();
}

std::string SaveCmdNameOf(const std::string& Name) {
    return fs::path(Name).filename().string();
}

// Both names denote the same file (the same path once made absolute and normal).
bool SaveCmdSameFile(const std::string& A, const std::string& B) {
    // An empty name matches nothing, not even another empty one, so a document without a name is
    // never taken for the file chosen.
    if (A.empty() || B.empty()) return false;
    std::string CA, CB;
    ShellCanonicalPath(A, CA);
    ShellCanonicalPath(B, CB);
    return CA == CB;
}

bool SaveCmdFileExists(const std::string& Name) {
    // With the error code passed in, a failing query does not throw; it reads as "no such file".
    std::error_code Ec;
    return fs::exists(Name, Ec);
}

// Opens the file a save is going to replace, for reading and writing with read sharing, so
// that no other instance writes it meanwhile. The old file is never emptied here: the save
// writes a new file and puts it in the old one's place only when it is complete. A missing
// file is not made here either: the save creates it whole, so that a kill meanwhile never
// leaves an empty file under the new name. The descriptor, SaveCmdNoFileYet for a missing
// file, or -1 after the user cancelled "Cannot create file".
constexpr int SaveCmdNoFileYet = -2;
int SaveCmdOpenTarget(const std::string& Name) {
    for (;;) {
        // Tested anew on each retry, because the file may have gone while the message was up; the
        // caller then gets SaveCmdNoFileYet instead of another error.
        if (!SaveCmdFileExists(Name)) return SaveCmdNoFileYet;
        platform::TOpenFileResult R;
        const int Fd = platform::OpenSharedFile(Name, true, R);
        if (Fd >= 0) return Fd;
        if (ShowMsgDlg(FillPattern(SaveCmdCreateText, {Name}), mtError,
                       ButtonSet(mbRetry) | ButtonSet(mbCancel)) != mrRetry)
            return -1;
    }
}

// Takes hold of the document's file again after a save, without a message. A negative result is
// stored as it is, and the next Save then goes by name through SaveAs.
int SaveCmdReopen(const std::string& Name) {
    platform::TOpenFileResult R;
    return platform::OpenSharedFile(Name, true, R);
}

// The file of another open document.
bool SaveCmdOtherOpenDoc(TDoc& Doc, const std::string& Name) {
    // The list may find the document that is being saved; that one is no conflict.
    TDoc* Other = OpenDocList().FindOpenDoc(Name);
    return Other && Other != &Doc;
}

// The template folder holds Name, directly or in a subfolder.
bool SaveCmdInFolderTree(const std::string& Folder, const std::string& Name) {
    std::string F, N;
    ShellCanonicalPath(Folder, F);
    ShellCanonicalPath(SaveCmdFolderOf(Name), N);
    // An empty folder would be a prefix of every path, so it has to be ruled out before the
    // comparison.
    if (F.empty() || N.empty()) return false;
    // The character after the prefix must be a slash: for the folder "/t/forms", "/t/forms/a" lies
    // inside, while "/t/forms2" shares the first eight characters and does not.
    return N == F || (N.size() > F.size() && N.compare(0, F.size(), F) == 0 && N[F.size()] == '/');
}

// Save As with the default format's filter and extension, after the format check refused
// the format asked for; the filter is the caller's choice, so Save As keeps it.
uint8_t SaveCmdInDefaultFormat(TDocFiles& Files, const std::string& Name) {
    // Cleared in a destructor so that the flag and the remembered name also go when SaveAs throws.
    struct TChanging {
        TDocFiles& F;
        ~TChanging() {
            F.FormatChangeRunning = false;
            SaveHost().RememberSavingDoc({}, {});
        }
    } Changing{Files};
    // Tells SaveAs to leave the filter and the extension set here alone; otherwise it would go
    // back to the document's own format, the one just refused.
    Files.FormatChangeRunning = true;
    SaveCmdFilterFormat = DefaultDocFormat();
    const uint8_t R = Files.SaveAs(WithFormatExtension(Name, SaveCmdFilterFormat), 1);
    // A "No" to the loss question leaves FormatLossConfirmed set, so the nested SaveAs does not
    // ask again. If its dialog is then cancelled nothing was settled, and the next save has to ask
    // afresh.
    if (R == SaveCmdNotDone) Files.FormatLossConfirmed = false;
    return R;
}

} // namespace

const char* FormatShortName(int32_t Format) {
    // Every code gets a name: negative ones that of the first entry, those past the end that of
    // the last.
    if (Format < 0) return SaveCmdShortNames[0];
    return SaveCmdShortNames[Format < DocFormatCount ? Format : DocFormatCount - 1];
}

int32_t FormatOfShortName(const std::string& Name) {
    std::string_view N(Name);
    // Takes the name with or without its dot and in either case, so ".docx" and "DOCX" give the
    // same code. An unknown or empty name falls back to dfmtRtf.
    if (!N.empty() && N.front() == '.') N.remove_prefix(1);
    for (int32_t F = 0; F < DocFormatCount; ++F)
        if (SameTextIgnoreCase(N, SaveCmdShortNames[F])) return F;
    return dfmtRtf;
}

int32_t DefaultDocFormat() {
    return FormatOfShortName(Options.General.DefDocTemplates.DefDocFmt);
}

// Replaces the extension instead of adding a second one. A code outside the table on either side
// uses entry 0, whereas FormatShortName clamps large codes to the last entry.
std::string WithFormatExtension(const std::string& FileName, int32_t Format) {
    std::string Base;
    RemoveFileExt(FileName, Base);
    return Base + "." + DocFormats[Format >= 0 && Format < DocFormatCount ? Format : 0].Extension;
}

namespace {

// The writable document type whose extension Name ends in; -1 for none.
int32_t SaveCmdTypeOfName(const std::string& Name) {
    const std::string Ext = fs::path(Name).extension().string();
    // The extension includes its dot, so a length below 2 means none at all or a name that just
    // ends in a dot, as SaveAs may suggest.
    if (Ext.size() < 2) return -1;
    // Formats that cannot be written are passed over, so their extensions count as unknown. Were
    // two writable formats to share one, the lower code would win.
    for (int32_t F = 0; F < DocFormatCount; ++F)
        if (DocFormats[F].Writable && SameTextIgnoreCase(Ext.substr(1), DocFormats[F].Extension))
            return F;
    return -1;
}

} // namespace

void MatchTypeAndName(TSaveHost::TSaveDialog& Dialog, int32_t StartFormat) {
    // An extension that belongs to no writable format is left in the name as typed, and the chosen
    // type stands; nothing changes either when name and type already agree.
    const int32_t Named = SaveCmdTypeOfName(Dialog.FileName);
    if (Named < 0 || Named == Dialog.Format || Dialog.Format < 0 ||
        Dialog.Format >= DocFormatCount)
        return;
    // A type the user picked, and the encrypted type always (a typed ".rtf" must never save
    // an encrypted document in the clear), gives the name its extension; a type left as the
    // dialog started follows the name typed.
    if (Dialog.Format != StartFormat || Dialog.Format == dfmtEncrypted)
        Dialog.FileName = WithFormatExtension(Dialog.FileName, Dialog.Format);
    else
        Dialog.Format = Named;
}

bool RunSaveDialog(TSaveHost::TSaveDialog& Dialog) {
    // Taken once, before the loop: if the dialog comes up again, a type picked the first time
    // still differs from Start and still counts as the user's choice.
    const int32_t Start = Dialog.Format;
    for (;;) {
        if (!SaveHost().SaveDialog(Dialog)) return false;
        const std::string Typed = Dialog.FileName;
        MatchTypeAndName(Dialog, Start);
        // The dialog confirmed replacing the name typed, not the one it became.
        if (Dialog.FileName == Typed || !SaveCmdFileExists(Dialog.FileName) ||
            ShowMsgDlg(FillPattern("\"%s\" already exists.\rDo you want to replace it?",
                                   {Dialog.FileName}),
                       mtConfirmation, mbYesNo) == mrYes)
            break;
        // After a "No" the dialog opens again on the corrected name, split into folder and bare
        // name, so the user can go on from there.
        Dialog.Folder = SaveCmdFolderOf(Dialog.FileName);
        Dialog.FileName = SaveCmdNameOf(Dialog.FileName);
    }
    // Stored only once the dialog is accepted; a cancelled one leaves the filter as it was.
    SaveCmdFilterFormat = Dialog.Format;
    return true;
}

// Returns false on cancel and leaves Scrambled untouched, which lets callers pass the document's
// password directly. The plain text is wiped as soon as the scrambled form exists, so it must not
// be used after that.
bool AskSavingPassword(std::string& Scrambled) {
    std::string Password;
    if (!SaveHost().QueryPasswordForSaving(Password)) return false;
    Scrambled = GetEncryptionManager().ScrambleString(Password);
    WipeSecret(Password);
    return true;
}

// ---- Format check -------------------------------------------------------------------------

namespace {

// Serves both as the index of the text in OptionalMsgTexts and as the number handed to
// ShowOptionalMsgDlg, so the two must stay in step.
constexpr uint8_t SaveCmdFormatLossQuestion = 2;
const char* const LossParagraphs = "* Paragraph formatting.";
const char* const LossFonts = "* Font formatting.";
const char* const LossUnicode = "* UNICODE characters that cannot be converted to ANSI.";
const char* const LossPictures = "* Pictures.";
const char* const LossHighlightColors = "* Advanced highlight colors.";

// A highlight record of the paragraphs holds a colour that is none of the basic colours the
// Word 97 format can name.
bool HasAdvancedHighlight(TDoc& Doc, int32_t FirstPar, int32_t LastPar) {
    // Both ends are inclusive and are cut to the existing paragraphs, so a range reaching past the
    // document is harmless.
    for (int32_t I = std::max(FirstPar, 0); I <= std::min(LastPar, Doc.ParCount() - 1); ++I) {
        const std::span<const uint8_t> Text = Doc.Par(I).Text.Bytes();
        for (int32_t Pos = 0; Pos < int32_t(Text.size());) {
            const TTextItem Item = TextItemAt(Text, Pos);
            // Moves on by at least one byte; an item of length 0 would otherwise keep the loop on
            // the same spot forever.
            Pos += std::max(1, Item.Len);
            // NotSet and AutoColor name no particular colour, so they are no loss and are sorted
            // out before the value is read as a TColor.
            if (Item.IsRecord() && Item.Code == cfHighlight && Item.Value != NotSet &&
                Item.Value != AutoColor && IsNotBasicColor(TColor(Item.Value)))
                return true;
        }
    }
    return false;
}
const char* const SaveCmdUnicodeTextText =
    "\"%s\" contains characters that 8-bit text cannot hold: they would be written as "
    "\"?\".\r\rPress \"Yes\" to save it as Unicode text (UTF-16), which keeps every "
    "character.\rPress \"No\" to save it as 8-bit text all the same.\rPress \"Cancel\" to "
    "select another format.";

} // namespace

// Gives one line of text for each kind of loss; an empty list means there is nothing to ask.
// Without a range the whole document is examined. CheckSaveFormat looks for LossUnicode in the
// result by its pointer text, so that entry must be pushed unchanged.
std::vector<std::string> BuildFormatLossList(TDoc& Doc, const TDocRange* Range, int32_t Format) {
    std::vector<std::string> Items;
    if (Doc.ParCount() == 0) return Items;
    TDocRange R;
    if (Range) {
        R = *Range;
        // A given range is widened to whole paragraphs: from the first character of its first
        // paragraph to the end of its last. The paragraph index is clamped for the lookup, since
        // the range may reach past the text.
        R.From.Char = 0;
        R.To.Char = Doc.Par(std::clamp(R.To.Par, 0, Doc.ParCount() - 1)).CharCount();
    } else {
        Doc.GetWholeRange(R);
    }
    // The Word 97 format names its highlight colours by the basic colours only.
    if (Format == dfmtWord97) {
        if (HasAdvancedHighlight(Doc, R.From.Par, R.To.Par)) Items.push_back(LossHighlightColors);
        return Items;
    }
    // The other formats but plain text keep everything.
    if (Format < dfmtText) return Items;
    TParFormat P;
    Doc.GetRangeParFormat(R, P, false);
    // One NotSet field is enough to list paragraph formatting, so the loop ends there and the line
    // appears once. Widow control alone does not count.
    for (int N = 0; N < ParFormatFieldCount; ++N)
        if (N != pfWidowControl && P[N] == NotSet) {
            Items.push_back(LossParagraphs);
            break;
        }
    TCharFormat F;
    Doc.GetRangeCharFormat(R, F, false);
    // Fields 0 to 21 decide, both ends included; as above, the first NotSet one settles it.
    for (int N = 0; N <= 21; ++N)
        if (F[N] == NotSet) {
            Items.push_back(LossFonts);
            break;
        }
    bool Unicode = false, Pictures = false;
    const int32_t Last = std::clamp(R.To.Par, 0, Doc.ParCount() - 1);
    for (int32_t I = std::max(R.From.Par, 0); I <= Last; ++I) {
        const TMemory& Chars = Doc.Par(I).Chars;
        for (int32_t C = 0; C < Chars.Size; ++C) {
            const uint8_t B = Chars.Data[C];
            // These special bytes in Chars mark characters held outside the 8-bit text. Both flags
            // are gathered in one pass and, once set, stay set.
            Unicode = Unicode || B == UnicodeCharByte;
            Pictures = Pictures || B == PictureCharByte || B == OLEObjectCharByte;
        }
    }
    if (Unicode) Items.push_back(LossUnicode);
    if (Pictures) Items.push_back(LossPictures);
    return Items;
}

bool TDocFiles::CheckSaveFormat(const TDocRange* Range, int32_t Format) {
    // True means "do not save in this format", and the callers then offer the default one. This
    // test comes before the look at FormatLossConfirmed, so a loss accepted earlier cannot let
    // through a format that has no writer.
    const bool Unwritable = Format == dfmtOdt || Format == dfmtWrite || !DocWriterFor(Format, 0);
    if (Unwritable) {
        ShowInfoMsg(FillPattern("This version of Mervolin does not support saving documents in "
                                "the \"%s\" format. Please choose another format.",
                                {DocFormatName(Format)}));
        return true;
    }
    // Leaves before TextAsUnicode is reset: a document already confirmed as Unicode text keeps
    // being written that way on later saves without a new question.
    if (FormatLossConfirmed) return false;
    std::vector<std::string> Items = BuildFormatLossList(Doc, Range, Format);
    TextAsUnicode = false;
    if (Items.empty()) return false;
    // Set before the questions are put, and only for a whole document; a check of a mere range
    // must not silence the one for the full save. Cancel below takes it back.
    if (!Range) FormatLossConfirmed = true;
    const std::string Name = SaveCmdNameOf(Doc.FileName);
    // Characters that plain text cannot hold are kept by the Unicode form of the text writer:
    // offered first, so that they never turn into "?" unasked.
    const auto Unicode = std::find(Items.begin(), Items.end(), LossUnicode);
    if (Unicode != Items.end()) {
        const TModalResult Answer =
            ShowMsgDlg(FillPattern(SaveCmdUnicodeTextText, {Name}), mtConfirmation,
                       ButtonSet(mbYes) | ButtonSet(mbNo) | ButtonSet(mbCancel));
        if (Answer == mrYes) {
            // With Unicode text these characters survive, so their line leaves the list. If it was
            // the only one, the save goes ahead without the second question.
            TextAsUnicode = true;
            Items.erase(Unicode);
            if (Items.empty()) return false;
        } else if (Answer != mrNo) {
            // Cancel, or closing the message, decides nothing: the check is armed again and true
            // sends the user to choose another format.
            FormatLossConfirmed = false;
            return true;
        }
    }
    std::string List = "\rThe following formatting will be lost:\r";
    for (const std::string& Item : Items)
        List += "\r\n" + Item;
    const std::string FormatName = DocFormatName(Format);
    const TModalResult Answer =
        ShowOptionalMsgDlg(FillPattern(OptionalMsgTexts[SaveCmdFormatLossQuestion],
                                       {Name, FormatName, List, FormatName}),
                           mtConfirmation, SaveCmdFormatLossQuestion);
    // Just an explicit "No" refuses the format; every other result lets the save go on.
    return Answer == mrNo;
}

// ---- Save ---------------------------------------------------------------------------------

uint8_t TDocFiles::Save() {
    TSaveHost& Host = SaveHost();
    // This document has a fixed file given by the host, so it needs no dialog, backup or format
    // check. The flag tells the writer's side what is being saved and must be down again on both
    // ways out, hence the catch that rethrows.
    if (OpenDocList().IsDididoVoriDoc(Doc)) {
        SavingDididoVori = true;
        uint8_t Result = SaveCmdFailed;
        try {
            Result = WriteToFile(Host.DididoVoriFileName(), 0);
        } catch (...) {
            SavingDididoVori = false;
            throw;
        }
        SavingDididoVori = false;
        if (Result == SaveCmdDone) Host.StoreEditingTime(Doc);
        return Result;
    }

    // The many ways out are gathered in a lambda so that EndSafeCopy has one place to run, and
    // runs after a finished save only.
    const uint8_t Result = [&]() -> uint8_t {
        // A new document is not asked here, because its path leads to SaveAs with the dialog,
        // which offers the properties itself.
        if (!Doc.Flag(dfNewDocument) && !OfferDocProperties(false)) return SaveCmdNotDone;
        if (ReadFromCopy) {
            platform::TOpenFileResult R;
            // Opened for reading merely to see whether the original can be reached now; the
            // descriptor is closed again before the question is asked.
            const int Fd = platform::OpenSharedFile(Doc.FileName, false, R);
            if (Fd < 0) {
                ShowWarningMsg(FillPattern(R == platform::TOpenFileResult::SharingViolation
                                               ? SaveCmdUsedText
                                               : "Cannot open file \"%s\"",
                                           {Doc.FileName}));
                return SaveAs(Doc.FileName, 1);
            }
            platform::CloseFileHandle(Fd);
            const TModalResult Answer = ShowOptionalMsgDlg(
                FillPattern(OptionalMsgTexts[SaveCmdEditedQuestion], {Doc.FileName}),
                mtConfirmation, SaveCmdEditedQuestion);
            // "Yes" writes over the original without a dialog (mode 0), "No" asks for another name
            // (mode 1), and anything else leaves the document unsaved.
            if (Answer == mrYes) return SaveAs(Doc.FileName, 0);
            if (Answer == mrNo) return SaveAs(Doc.FileName, 1);
            return SaveCmdNotDone;
        }
        if (ReadOnly) {
            ShowInfoMsg(FillPattern(SaveCmdReadOnlyText, {Doc.FileName}));
            return SaveAs(Doc.FileName, 1);
        }
        // Neither a new document nor a restored one has a file of its own to write over yet, so
        // both go through the dialog.
        if (Doc.Flag(dfNewDocument) || RestoredSafeCopy) {
            const uint8_t R = SaveAs(Doc.FileName, 1);
            if (R == SaveCmdNotDone) FormatLossConfirmed = false;
            return R;
        }
        if (CheckSaveFormat(nullptr, Doc.FormatCode))
            return SaveCmdInDefaultFormat(*this, Doc.FileName);
        // Over the document's own file, unless another program changed it meanwhile and the
        // user keeps that version.
        if (FileChangedOnDisk()) {
            const TModalResult Answer =
                ShowMsgDlg(FillPattern(SaveCmdChangedText, {Doc.FileName}), mtWarning,
                           ButtonSet(mbYes) | ButtonSet(mbNo) | ButtonSet(mbCancel));
            if (Answer == mrNo) return SaveAs(Doc.FileName, 1);
            if (Answer != mrYes) return SaveCmdNotDone;
        }
        // No handle is held after a save to a removable drive or a failed reopening. SaveAs in
        // mode 0 then opens the same name afresh, without a dialog.
        if (FileHandle < 0) return SaveAs(Doc.FileName, 0);
        // A handle that cannot be rewound is of no more use; it is closed first so that SaveAs
        // opens the file by name instead of reusing it.
        if (!RewindFile(FileHandle)) {
            CloseFile();
            return SaveAs(Doc.FileName, 0);
        }
        // Has to come before SaveToFile, while the old contents are still under this name. If it
        // reports false the save stops with the file untouched.
        if (!MakeBackup(Doc, Doc.FileName, Doc.FileName)) return SaveCmdNotDone;
        TDocSavingOptions O;
        Doc.GetMainTextRange(O.Range);
        O.Format = Doc.FormatCode;
        const uint8_t R = SaveToFile(O);
        if (R != SaveCmdDone) return R;
        Host.StoreEditingTime(Doc);
        LoadedSize = GetFileSizeByName(Doc.FileName);
        // The document holds the file just written (the old one was replaced).
        CloseFile();
        FileHandle = SaveCmdReopen(Doc.FileName);
        return SaveCmdDone;
    }();
    if (Result == SaveCmdDone) EndSafeCopy();
    return Result;
}

// ---- Save As ------------------------------------------------------------------------------

uint8_t TDocFiles::SaveAs(const std::string& FileName, uint8_t Mode, const std::string& Folder) {
    TSaveHost& Host = SaveHost();
    // Mode 0 writes straight to FileName in the document's format; any other mode shows the dialog
    // first. A Folder that is not empty overrides the folder the dialog would open in.
    const bool Vori = OpenDocList().IsDididoVoriDoc(Doc);
    // Name and format are held in locals while the user chooses, so backing out of the dialog
    // leaves the document's own values alone. The password is kept because it may be replaced
    // before the write is known to succeed.
    std::string Name = FileName;
    int32_t Format = Doc.FormatCode;
    const std::string OldPassword = EncPassword;

    if (Mode != 0) {
        if (!OfferDocProperties(true)) return SaveCmdNotDone;
        if (Vori) {
            Doc.MakeNewDocName(Name);
            SaveCmdFilterFormat = FormatOfShortName(Options.Internal.SaveSelAs_DefDocFmt);
            Name = WithFormatExtension(Name, SaveCmdFilterFormat);
        } else if (!FormatChangeRunning) {
            // The dialog starts on the document's format if that can be written. If not, the
            // filter stays and the name takes its extension instead, so that the two agree.
            if (SaveCmdWritable(Doc.FormatCode))
                SaveCmdFilterFormat = Doc.FormatCode;
            else
                Name = WithFormatExtension(Name, SaveCmdDialogFormat());
        }
        std::string Suggested = SaveCmdNameOf(Name);
        if (Doc.Flag(dfNewDocument) && Options.LoadSave.GetFileNameFromDoc)
            Doc.SuggestName(Suggested, false, Suggested);
        // "Report" is suggested as "Report."; SaveCmdTypeOfName treats such a closing dot as no
        // extension.
        if (fs::path(Suggested).extension().empty()) Suggested += ".";
        std::string DialogFolder = SaveCmdFolderOf(Name);
        // The caller's folder comes first, then the one from the options, then the document's own.
        // A restored safe copy skips the options, so the dialog opens where the document came
        // from.
        if (!Folder.empty())
            DialogFolder = Folder;
        else if (Options.LoadSave.UseDocFolder && !Options.LoadSave.DocFolder.empty() &&
                 !RestoredSafeCopy)
            DialogFolder = Options.LoadSave.DocFolder;

        Host.RememberSavingDoc(Doc.FileName, EncPassword);
        for (;;) {
            // Built anew on every turn from the last folder and name, so after a refusal the user
            // corrects the earlier entry instead of starting over.
            TSaveHost::TSaveDialog D;
            D.Title = "Save Document As";
            D.Folder = DialogFolder;
            D.FileName = Suggested;
            D.Format = SaveCmdDialogFormat();
            if (!RunSaveDialog(D)) {
                Host.UpdateDocCaptions();
                Host.RememberSavingDoc({}, {});
                return SaveCmdNotDone;
            }
            DialogFolder = SaveCmdFolderOf(D.FileName);
            Suggested = SaveCmdNameOf(D.FileName);
            // The document's own file is a valid target, except while it was read from a copy or
            // opened read-only; then the dialog returns until another name is chosen.
            const bool Own = SaveCmdSameFile(D.FileName, Doc.FileName);
            if (SaveCmdOtherOpenDoc(Doc, D.FileName)) {
                ShowWarningMsg(FillPattern(SaveCmdOverwriteText, {SaveCmdNameOf(D.FileName)}));
            } else if (ReadFromCopy && Own) {
                ShowWarningMsg(FillPattern(SaveCmdUsedText, {D.FileName}));
            } else if (ReadOnly && Own) {
                ShowInfoMsg(FillPattern(SaveCmdReadOnlyText, {D.FileName}));
            } else {
                Name = D.FileName;
                Format = D.Format;
                break;
            }
        }
    }

    // The format check; a refused format goes to the dialog with the default format.
    if (!NoProgress && CheckSaveFormat(nullptr, Format)) return SaveCmdInDefaultFormat(*this, Name);
    // Whatever ends the command from here, the remembered name goes.
    struct TForget {
        TSaveHost& Host;
        ~TForget() { Host.RememberSavingDoc({}, {}); }
    } Forget{Host};

    // The backup is taken only where a file is about to be replaced, and ahead of the password
    // question and the write.
    if (!NoProgress && SaveCmdFileExists(Name) && !MakeBackup(Doc, Name, Name))
        return SaveCmdNotDone;
    // A new document that is already encrypted and has a password keeps it; other dialog saves in
    // this format ask. Mode 0 reuses the password there is. Cancelling leaves EncPassword as it
    // was.
    if (Format == dfmtEncrypted && Mode != 0 &&
        !(Doc.Flag(dfNewDocument) && Doc.FormatCode == dfmtEncrypted && !EncPassword.empty()) &&
        !AskSavingPassword(EncPassword))
        return SaveCmdNotDone;

    // The file: the document's own open file is reused, any other is opened (made when new).
    if (FileHandle >= 0 && !RewindFile(FileHandle)) CloseFile();
    // Read after the rewind above, so that a handle closed there is not the one put back on
    // failure.
    const int OldHandle = FileHandle;
    const std::string OldName = Doc.FileName;
    bool NewHandle = false;
    if (FileHandle < 0 || !SaveCmdSameFile(Name, Doc.FileName)) {
        const int Fd = SaveCmdOpenTarget(Name);
        if (Fd == -1) {
            // The password may already be the new one, while the document still belongs to its old
            // file.
            EncPassword = OldPassword;
            return SaveCmdFailed;
        }
        // For a missing file the handle is -1 and SaveToFile creates it. NewHandle is set all the
        // same: it says that the old handle no longer belongs to the target and must be restored
        // or closed below.
        FileHandle = Fd >= 0 ? Fd : -1;
        NewHandle = true;
    }

    // The name is switched before the write because the options carry no target path; WriteToFile
    // does the same for copies. The old name is kept for the rollback.
    Doc.FileName = Name;
    TDocSavingOptions O;
    Doc.GetMainTextRange(O.Range);
    O.Format = Format;
    O.Flags = Vori ? dsfCopy : 0;
    uint8_t Result = SaveCmdFailed;
    try {
        Result = SaveToFile(O);
    } catch (...) {
        // An exception is turned into a plain failure so that the rollback below runs for it too.
        Result = SaveCmdFailed;
    }

    if (Result != SaveCmdDone) {
        // The new handle must be closed before the old one is put back; the other way round,
        // CloseFile would close the document's own file.
        if (NewHandle) CloseFile();
        FileHandle = OldHandle;
        Doc.FileName = OldName;
        EncPassword = OldPassword;
        if (!NoProgress) Host.UpdateDocCaptions();
        MainWindowRefresh().RequestUpdateUI();
        return Result;
    }
    // Without progress the command ends early: the file is closed and not reopened, and captions,
    // editing time and the read-only state are left alone.
    if (NoProgress) {
        if (NewHandle && OldHandle >= 0) platform::CloseFileHandle(OldHandle);
        CloseFile();
        MainWindowRefresh().RequestUpdateUI();
        return SaveCmdDone;
    }
    // The old file stays open until the new one is written, since a failure would have needed it
    // again.
    if (NewHandle && OldHandle >= 0) platform::CloseFileHandle(OldHandle);
    Host.StoreEditingTime(Doc);
    ReadFromCopy = false;
    ReadOnly = false;
    if (!Vori) RestoredSafeCopy = false;
    LoadedSize = GetFileSizeByName(Name);
    Doc.Created = Doc.Changed = NowDateTime();
    CloseFile();
    // A file on a removable drive is not held open between saves, so the next Save finds no handle
    // and opens it by name.
    if (!Vori && !IsRemovableDrivePath(Name)) FileHandle = SaveCmdReopen(Name);
    if (Vori) {
        // This document only wrote a copy, so it takes its old name back. The format chosen is
        // remembered and sets the filter the next time.
        Doc.FileName = OldName;
        Options.Internal.SaveSelAs_DefDocFmt = FormatShortName(Format);
    }
    if (Doc.Window()) {
        Host.DocumentRenamed(Doc);
        // Header and footer fields (the file name) take the new name on the next paint: the
        // window shows them again.
        if (Doc.FileName != OldName) PagePainting().RepaintView(Doc);
    }
    Host.UpdateDocCaptions();
    MainWindowRefresh().RequestUpdateUI();
    return SaveCmdDone;
}

// ---- Copies -------------------------------------------------------------------------------

namespace {

// Writes the document's copy in Format (asking the password of an encrypted copy); the
// document keeps its format and password.
uint8_t SaveCmdWriteCopy(TDocFiles& Files, const std::string& Name, int32_t Format) {
    TDoc& Doc = Files.Doc;
    const int32_t OldFormat = Doc.FormatCode;
    const std::string OldPassword = Files.EncPassword;
    // Asked before anything else is changed, so a cancel can return without restoring.
    if (Format == dfmtEncrypted && !AskSavingPassword(Files.EncPassword)) return SaveCmdNotDone;
    // WriteToFile takes the format from the document, so it is swapped for the time of the call
    // and put back on both ways out.
    Doc.FormatCode = Format;
    uint8_t Result = SaveCmdFailed;
    try {
        Result = Files.WriteToFile(Name, 0);
    } catch (...) {
        Doc.FormatCode = OldFormat;
        Files.EncPassword = OldPassword;
        throw;
    }
    Doc.FormatCode = OldFormat;
    Files.EncPassword = OldPassword;
    return Result;
}

std::string SaveCmdDocumentsFolder() {
    return platform::UserDocumentsFolder().string() + "/";
}

// The name a copy is offered under: the document's, a new document name for the Didido Vori.
std::string SaveCmdCopyName(TDoc& Doc) {
    std::string Name = Doc.FileName;
    // The name is replaced in the local string, which is what the copy is offered under.
    if (OpenDocList().IsDididoVoriDoc(Doc) || Name.empty()) Doc.MakeNewDocName(Name);
    return SaveCmdNameOf(Name);
}

// Puts the current folder back on every return from the command, however the dialog has moved it.
struct TSaveCmdFolderScope {
    TSaveCmdFolderScope() { PushCurrentFolder(); }
    ~TSaveCmdFolderScope() { PopCurrentFolder(); }
};

} // namespace

uint8_t TDocFiles::SaveCopyAs() {
    TSaveHost& Host = SaveHost();
    TSaveCmdFolderScope KeepFolder;
    TSaveHost::TSaveDialog D;
    D.Title = "Save Copy As...";
    D.FileName = SaveCmdCopyName(Doc);
    D.Format = Doc.FormatCode;
    D.Folder = Options.LoadSave.SaveCopyAs_DestFolder.empty()
                   ? SaveCmdDocumentsFolder()
                   : Options.LoadSave.SaveCopyAs_DestFolder;
    for (;;) {
        if (!RunSaveDialog(D)) return SaveCmdNotDone;
        // Only other open documents are refused. D lives across the turns, so the type chosen last
        // is also the starting type of the next dialog.
        if (!SaveCmdOtherOpenDoc(Doc, D.FileName)) break;
        ShowWarningMsg(FillPattern(SaveCmdOverwriteText, {SaveCmdNameOf(D.FileName)}));
        D.Folder = SaveCmdFolderOf(D.FileName);
        D.FileName = SaveCmdNameOf(D.FileName);
    }
    const uint8_t Result = SaveCmdWriteCopy(*this, D.FileName, D.Format);
    if (Result != SaveCmdDone) return Result;
    const std::string Chosen = SaveCmdFolderOf(D.FileName);
    // The documents folder is stored as an empty string, which is looked up afresh each time; a
    // fixed path would go on naming the old place if that folder moved. It is stored after a
    // successful write only.
    Options.LoadSave.SaveCopyAs_DestFolder =
        SaveCmdSameFile(Chosen, SaveCmdDocumentsFolder()) ? "" : Chosen;
    Host.AddToRecentFiles(D.FileName);
    Host.RefreshCommandStates();
    MainWindowRefresh().RequestUpdateUI();
    return SaveCmdDone;
}

// True means refused, with the user already told. Unlike SaveCmdOtherOpenDoc it exempts no
// document, so the caller's own file is refused as well.
bool RefuseOverwritingOpenDocument(const std::string& FileName) {
    if (!OpenDocList().FindOpenDoc(FileName)) return false;
    ShowWarningMsg(FillPattern(SaveCmdOverwriteText, {SaveCmdNameOf(FileName)}));
    return true;
}

// Tries the target ahead of the real work and keeps nothing open: an existing file is opened and
// closed with its contents left alone. False means that the user gave up after an error message.
bool CanWriteSaveTarget(const std::string& FileName) {
    for (;;) {
        const int Fd = SaveCmdOpenTarget(FileName);
        if (Fd == -1) return false;
        if (Fd >= 0) {
            platform::CloseFileHandle(Fd);
            return true;
        }
        // A missing file: one is made and removed at once, to see that the folder takes it.
        if (platform::CreateNewFile(FileName, 0666) == 0) {
            platform::RemoveFile(FileName);
            return true;
        }
        // Retry starts again with the existence test, since the file may have been made by someone
        // else in the meantime.
        if (ShowMsgDlg(FillPattern(SaveCmdCreateText, {FileName}), mtError,
                       ButtonSet(mbRetry) | ButtonSet(mbCancel)) != mrRetry)
            return false;
    }
}

uint8_t TDocFiles::SaveAsTemplate() {
    TSaveHost& Host = SaveHost();
    const std::string Folder = Host.TemplatesFolder();
    // The result is judged by looking for the folder afterwards, which covers both a folder just
    // made and one that was there before.
    ForceDirectories(Folder);
    if (!DirectoryExists(Folder)) {
        ShowErrorMsg(FillPattern("Cannot create folder \"%s\"", {Folder}));
        return SaveCmdFailed;
    }
    TSaveHost::TSaveDialog D;
    D.Title = "Save Document As Template...";
    D.TemplatePreview = true;
    D.Folder = Folder;
    D.Format = DefaultDocFormat();
    D.FileName = WithFormatExtension(SaveCmdCopyName(Doc), D.Format);
    for (;;) {
        if (!RunSaveDialog(D)) return SaveCmdNotDone;
        // The folder is tested first, so a name outside the template tree is turned down whatever
        // else holds for it. A template that is itself the open document goes to Save, which keeps
        // its handle and backup in order, instead of being written as a copy.
        if (!SaveCmdInFolderTree(Folder, D.FileName)) {
            ShowInfoMsg(FillPattern("Document templates should be saved to this folder (or any "
                                    "of its subfolders):\r\r\"%s\"",
                                    {Folder}));
        } else if (SaveCmdSameFile(D.FileName, Doc.FileName)) {
            return Save();
        } else if (SaveCmdOtherOpenDoc(Doc, D.FileName)) {
            ShowWarningMsg(FillPattern(SaveCmdOverwriteText, {SaveCmdNameOf(D.FileName)}));
        } else {
            return SaveCmdWriteCopy(*this, D.FileName, D.Format);
        }
        D.Folder = SaveCmdFolderOf(D.FileName);
        D.FileName = SaveCmdNameOf(D.FileName);
    }
}

// Bit 0 of Flags asks for HTML. The result is SaveToFile's code, or Failed if the target cannot be
// opened or the write throws.
uint8_t TDocFiles::WriteToFile(const std::string& FileName, uint8_t Flags) {
    // The document's file, name and state stay as they are; the copy is written and let go.
    const int OldHandle = FileHandle;
    const std::string OldName = Doc.FileName;
    // The earlier value is kept instead of simply clearing the flag at the end, so a call made
    // while another copy is being written does not end the outer one's state.
    const bool OldWriting = WritingCopy;
    WritingCopy = true;
    // Detached before the target is opened, so the document's own handle cannot be written to or
    // closed in its place.
    FileHandle = -1;
    auto Restore = [&] {
        FileHandle = OldHandle;
        Doc.FileName = OldName;
        WritingCopy = OldWriting;
    };
    const int Fd = SaveCmdOpenTarget(FileName);
    if (Fd == -1) {
        Restore();
        return SaveCmdFailed;
    }
    FileHandle = Fd >= 0 ? Fd : -1;
    Doc.FileName = FileName;
    TDocSavingOptions O;
    // The clipboard's HTML is written through its own path (the HTML writer's clipboard
    // mode), which passes the selection itself: a copy here is of the whole text.
    Doc.GetMainTextRange(O.Range);
    O.Format = Doc.FormatCode;
    O.Flags = dsfCopy;
    // HTML is no format code of its own here: it is the text format with dsfHtml added to the copy
    // flag.
    if (Flags & 1) {
        O.Format = dfmtText;
        O.Flags |= dsfHtml;
    }
    // Doc.FileName now holds the copy's path, so the document's real name has to be passed
    // separately.
    O.DocumentName = OldName;
    uint8_t Result = SaveCmdFailed;
    try {
        Result = SaveToFile(O);
    } catch (...) {
        Result = SaveCmdFailed;
    }
    // The order matters: CloseFile acts on the current handle, which is the copy's only until
    // Restore brings the document's back.
    CloseFile();
    Restore();
    return Result;
}

// ---- Document properties and windows ------------------------------------------------------

bool TDocFiles::OfferDocProperties(bool Force) {
    // True means "go on saving", also when there is nothing to ask. Force passes over
    // DocPropertiesPending but neither the option nor the limit to formats below dfmtText.
    if (!(Options.LoadSave.OfferDocProp && (Force || DocPropertiesPending) &&
          Doc.FormatCode < dfmtText))
        return true;
    if (Doc.Title.empty()) {
        std::string Title;
        Doc.SuggestName("", true, Title);
        Doc.Title = platform::Utf8ToWide(Title);
    }
    const bool Ok = UserPrompts().ShowDocumentProperties(Doc);
    // Cleared whatever the answer, so a later plain Save does not ask again; a forced call still
    // does. A false result makes the callers stop with NotDone.
    DocPropertiesPending = false;
    return Ok;
}

void TDocFiles::ActivateWindow() {
    TSaveHost& Host = SaveHost();
    // A minimized window is restored first, so that it can be seen by the time it is made the
    // active one.
    if (Host.IsWindowMinimized(Doc)) Host.RestoreWindow(Doc);
    ShowAsActiveWindow();
}

void TDocFiles::ShowAsActiveWindow() {
    TSaveHost& Host = SaveHost();
    // Asked before ActivateDoc changes the answer; a document that is already active makes no
    // sound.
    if (!Host.IsActiveDoc(Doc)) PlayEvent(SaveCmdActivatedSound);
    Host.ShowActiveDocButton();
    // Looks at the window active so far: if that one is maximized, this document's window is
    // maximized too before it takes over.
    if (Host.ActiveWindowMaximized()) {
        TFlagScope Ready(Doc, dfReady);
        Host.MaximizeWindow(Doc);
    }
    OpenDocList().ActivateDoc(Doc);
}

} // namespace mv
