#include "files/LoadDocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/DocReaders.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/LinkedPictures.h"
#include "files/LoadFixups.h"
#include "files/ReaderRoutines.h"
#include "files/UnpackedZip.h"
#include "files/WriterOutput.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "platform/base/FileHandles.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SafeSave.h"

namespace mv {

TDoc* OpenTemplateFile(const std::string& FileName, std::unique_ptr<TDoc>& Owned) {
    if (FileName.empty()) return nullptr;
    if (TDoc* Open = OpenDocList().FindOpenDoc(FileName)) return Open;
    // Loaded silently, without layout, ending with a mark, on a read buffer of its own (the
    // caller may be inside another load).
    TNestedReadBuffer Nested;
    auto Template = std::make_unique<TDoc>(true);
    TDocFiles& F = DocFiles(*Template);
    F.NoQuestions = F.NoProgress = F.NoLayout = F.CompleteLastPar = true;
    TDocOpeningOptions O;
    O.FileName = FileName;
    O.Format = dfmtDetect;
    if (!LoadDocument(*Template, O)) return nullptr;
    // The template keeps no hold on its file.
    F.CloseFile();
    Owned = std::move(Template);
    return Owned.get();
}

namespace {

constexpr uint8_t OptionalCopyQuestion = 0;
constexpr uint8_t OptionalPlainTextQuestion = 36;
constexpr TMessageButtons RetryCancel = ButtonSet(mbRetry) | ButtonSet(mbCancel);

void CloseDocFile(TDocLoadState& State) {
    DocFiles(*State.Doc).CloseFile();
    State.FileHandle = -1;
}

// What a load may leave behind: the temporary copy, the unzip folder and its archive, the
// Word probe's storage. Every exit gives them back. None of the steps reports a failure (a
// file that cannot be wiped stays, and the temporary folder's clean-up at the next start takes
// it), so one step cannot keep the others from running.
void WipeLoadTemporaries(TDocLoadState& State) {
    ReleaseWordProbe(State);
    if (State.TempCopyExists) WipeFile(State.TempCopyName);
    State.TempCopyExists = false;
    State.ZipArchive.reset();
    if (!State.UnzipFolder.empty()) WipeFolder(State.UnzipFolder);
    State.UnzipFolder.clear();
}

// The load of a file ends without a document: the file is closed, the temporaries go and
// the progress ends as incomplete.
void AbandonFileLoad(TDocLoadState& State, bool EndProgress) {
    CloseDocFile(State);
    WipeLoadTemporaries(State);
    if (EndProgress && !DocFiles(*State.Doc).NoProgress) ProgressReport().EndProgress(false);
}

// An Office document encrypted with a password is refused as such, not as damaged: -1.
int32_t RefuseEncryptedPackage(TDocLoadState& State, const std::string& Name) {
    if (!DocFiles(*State.Doc).RefuseSilently)
        ShowInfoMsg(EncryptedWordDocumentMessage(Name));
    return -1;
}

// The decision after the first block was read: the format to read, or -1 (refused).
int32_t DecideFormat(TDocLoadState& State) {
    TDocFiles& Files = DocFiles(*State.Doc);
    const std::string& Name = State.Options->FileName;
    int32_t Format = State.Options->Format;
    if (Format >= dfmtDetect) {
        Format = DetectFormat(State);
    } else if (Format >= 0 && !ProbeFormat(Format, State)) {
        if (IsEncryptedOfficePackage(State)) return RefuseEncryptedPackage(State, Name);
        if (Files.RefuseSilently) return -1;
        const std::string Q =
            FillPattern("File \"%s\" is not a valid file in format \"%s\". Attempt "
                        "to detect real format of the file?",
                        {Name, DocFormatName(Format)});
        if (ShowMsgDlg(Q, mtWarning, mbYesNo) != mrYes) return -1;
        Format = DetectFormat(State);
    } else if (Format < 0) {
        Format = DetectFormat(State);
    }
    // Detection found no format, but the content is that of an encrypted Office document, or
    // of a damaged or unknown one: told so, and nothing is read (text was not asked for).
    if (Format >= dfmtText && State.Options->Format != dfmtText && IsEncryptedOfficePackage(State))
        return RefuseEncryptedPackage(State, Name);
    if (Format >= dfmtText && State.Options->Format != dfmtText &&
        IsDamagedOrUnknownDocument(State, Name)) {
        if (!Files.RefuseSilently)
            ShowErrorMsg(FillPattern("File \"%s\" is damaged or not of a format this program "
                                     "can read. Nothing was loaded.",
                                     {Name}));
        return -1;
    }
    if (Format >= dfmtText && !Files.NoQuestions && !Files.NoPlainTextQuestion &&
        HasNonTextBytes(State)) {
        const std::string Q = FillPattern(OptionalMsgTexts[OptionalPlainTextQuestion], {Name});
        if (ShowOptionalMsgDlg(Q, mtConfirmation, OptionalPlainTextQuestion) != mrYes) return -1;
    }
    if (Format >= dfmtText) {
        State.TextEncoding = DetectTextEncoding(
            std::span<const uint8_t>(State.Buffer, size_t(State.End)), State.TextBomLength);
    }
    return Format;
}

// The default template of a plain-text or Write file.
TDoc* OpenDefaultTemplate(int32_t Format, std::unique_ptr<TDoc>& Owned) {
    return OpenTemplateFile(LoadHost().DefaultTemplateFile(Format), Owned);
}

// The record of the last character of a paragraph's text: its byte offset, or -1 when the
// text does not end with a record.
int32_t LastRecordOffset(const TPar& Par) {
    int32_t Last = -1;
    for (int32_t Pos = 0; Pos < Par.Text.Size;) {
        const TTextItem It = TextItemAt(Par.Text, Pos);
        Last = It.IsRecord() ? Pos : -1;
        Pos += It.Len;
    }
    return Last;
}

uint8_t LastChar(const TPar& Par) {
    return Par.CharCount() > 0 ? Par.Chars.Data[Par.CharCount() - 1] : 0;
}

// Removes the record at Offset (8 bytes) from the text.
void RemoveRecord(TPar& Par, int32_t Offset) {
    std::memmove(Par.Text.Data + Offset, Par.Text.Data + Offset + 8,
                 size_t(Par.Text.Size - Offset - 8));
    Par.Text.SetSize(Par.Text.Size - 8);
}

void RunFixups(TDocLoadState& State, TDocOpeningOptions& Options) {
    TDoc& Doc = *State.Doc;
    TDocFiles& Files = DocFiles(Doc);
    const bool FromFile = Options.Source == 0;

    // 1. The file.
    if (FromFile) {
        if (Files.RestoredSafeCopy) {
            if (Doc.FileName.empty()) Doc.MakeNewDocName(Doc.FileName);
        } else {
            Doc.FileName = Options.FileName;
        }
        Files.LoadedSize = State.FileSize;
        if (Doc.Flag(dfNoWindow) && !Files.NoProgress) ProgressReport().EndProgress(true);
        if (Files.ReadOnly || Files.ReadFromCopy || IsRemovableDrivePath(State.ReadFileName))
            CloseDocFile(State);
        if (Files.ReadFromCopy) Files.LoadedSize = 0;
        if (Files.RestoredSafeCopy)
            Files.DiskIdentity = {};
        else
            Files.RememberFileIdentity(Doc.FileName);
        if (Doc.Created == 0) Doc.Created = GetFileCreatedTime(Options.FileName);
        WipeLoadTemporaries(State);
    }

    // 2. A restored safe copy counts as changed since its last save and safe copy.
    if (FromFile && Files.RestoredSafeCopy) {
        Files.LoadedSize = 0;
        Files.SafeCopyName = Options.FileName;
        Files.SafeCopyHandle = Files.FileHandle;
        Files.FileHandle = State.FileHandle = -1;
        Files.SafeCopyExists = true;
        if (Doc.FormatCode == dfmtEncrypted) Files.SafeCopyEncrypted = true;
        Doc.SetModified(true);
        Doc.SavedUndoIndex = -2;
        Doc.SafeCopyUndoIndex = -2;
        Doc.SetFlag(dfSafeCopyDue);
    }

    // 3. Every later section takes the first section's mirror margins, facing pages and
    // endnote placement.
    if (!Doc.Sections.empty()) {
        const TSection& First = *Doc.Sections.front();
        for (size_t I = 1; I < Doc.Sections.size(); ++I) {
            TSection& S = *Doc.Sections[I];
            S.PageSetup.MirrorMargins = First.PageSetup.MirrorMargins;
            S.PageSetup.DifferentOddEven = First.PageSetup.DifferentOddEven;
            S.EndnoteSettings.Position = First.EndnoteSettings.Position;
        }
    }

    // 4. An empty last paragraph goes unless a section break ends the one before. Field
    // marks it holds (the ends of fields and bookmarks closed at the end of the file) move in
    // front of the mark of the paragraph before, so that every field stays whole.
    if (Doc.ParCount() >= 2 && LastParagraph(Doc)->CharCount() == 0 &&
        LastChar(Doc.Par(Doc.ParCount() - 2)) != 3) {
        const TPar& Empty = *LastParagraph(Doc);
        TMemory Marks;
        for (int32_t Pos = 0; Pos < Empty.Text.Size;) {
            const TTextItem It = TextItemAt(Empty.Text, Pos);
            if (It.IsRecord() && (It.Code == rcFieldStart || It.Code == rcFieldEnd))
                Marks.Append(Empty.Text.Data + Pos, It.Len);
            Pos += It.Len;
        }
        if (Marks.Size > 0) {
            TPar& Prev = Doc.Par(Doc.ParCount() - 2);
            const int32_t At = LastRecordOffset(Prev);
            Prev.Text.Insert(Marks.Data, At >= 0 ? At : Prev.Text.Size, Marks.Size);
            Prev.TextChanged();
        }
        Doc.Paragraphs.pop_back();
    }

    // 5. The paragraph count, and the last paragraph's mark.
    Options.ParCount = Doc.FormatCode == dfmtWord97 ? Doc.StoryCounts[stBody] : Doc.ParCount();
    TPar& Last = *LastParagraph(Doc);
    if (Last.CharCount() == 0 || LastChar(Last) != 2) {
        if (Files.CompleteLastPar) {
            if (Last.CharCount() > 0 && LastChar(Last) == 3) {
                const int32_t At = LastRecordOffset(Last);
                if (At >= 0) RemoveRecord(Last, At);
                Last.Chars.Data[Last.CharCount() - 1] = 2;
            } else {
                Last.Chars.AppendByte(2);
            }
            AppendControlRecord(Last.Text, rcSpecialChar, scParMark);
            Last.TextChanged();
        } else if (LastChar(Last) != 3) {
            --Options.ParCount;
        }
    }

    // 6. A clip joins the text after the insertion point.
    TLoadHost& Host = LoadHost();
    if (Host.ClipInsertion() && Doc.FormatCode < dfmtText) {
        TPar& P = *LastParagraph(Doc);
        const int32_t At = LastRecordOffset(P);
        if (P.CharCount() > 0 && LastChar(P) == 2 && At >= 0) {
            RemoveRecord(P, At);
            P.Chars.SetSize(P.CharCount() - 1);
            P.TextChanged();
            --Options.ParCount;
        }
    }

    // 7. The stories collected apart follow the body.
    if (Doc.FormatCode != dfmtWord97) {
        Doc.StoryCounts[stBody] = Doc.ParCount();
        std::vector<std::unique_ptr<TPar>>* Lists[3] = {&State.FootnotePars, &State.EndnotePars,
                                                        &State.HeaderFooterPars};
        for (int I = 0; I < 3; ++I) {
            Doc.StoryCounts[size_t(I + 1)] = int32_t(Lists[I]->size());
            for (auto& P : *Lists[I])
                Doc.Paragraphs.push_back(std::move(P));
            Lists[I]->clear();
        }
    }
    Doc.ReindexParagraphs(0);

    // 8. Styles and lists in the program's own form.
    LinkPictureBullets(State);
    if (StyleManager && Doc.Styles->IndexOfBuiltIn(bsNormal) < 0)
        StyleManager->AddNormalStyle(*Doc.Styles);
    if (State.ReduceStyles) ReduceImportedStyles(State);
    FixStylesAfterLoad(State);
    if (!State.ListTableRead &&
        (Doc.FormatCode == dfmtRtf || Doc.FormatCode == dfmtWord97 ||
         Doc.FormatCode == dfmtEncrypted) &&
        !Doc.Lists.empty())
        ConvertParagraphNumbering(State);
    FixSymbolBullets(State);
    ResolveLinkedPictures(State);

    // 9. A restored safe copy takes the format of the document it stands for.
    if (Files.RestoredSafeCopy && State.OrigFormat != int32_t(0x80000000u))
        Doc.FormatCode = State.OrigFormat;

    // 10. Note references.
    ConvertNoteReferenceStyles(State);

    // 11. The caret.
    int32_t CaretPar = 0, CaretChar = 0;
    if (mv::Options.LoadSave.SaveCaretPos || OpenDocList().IsDididoVoriDoc(Doc)) {
        TDocRange Editable;
        Doc.GetEditableRange(Editable);
        CaretPar = State.CaretPar < 0 ? 0 : std::min(State.CaretPar, Editable.To.Par);
        CaretPar = std::clamp(CaretPar, 0, Doc.ParCount() - 1);
        CaretChar = std::clamp(State.CaretChar, 0, std::max(0, Doc.Par(CaretPar).CharCount() - 1));
    }

    // 12. First layout.
    if (Doc.Flag(dfNoWindow)) {
        Pagination().ResetPages(Doc);
        PageViewState().ReapplyZoom(Doc);
        Files.KeptCaret = TDocPos{CaretPar, CaretChar, 0, 0};
    } else {
        if (FromFile && !Files.NoProgress) ProgressReport().SetProgress(int32_t(State.FileSize));
        Doc.UpdateListNumbers();
        for (auto& S : Doc.Sections)
            ClampPageParams(S->PageSetup);
        Doc.UpdatePageMetrics();
        Pagination().ResetPages(Doc);
        if (!Files.NoLayout) {
            PageViewState().ReapplyZoom(Doc);
            Doc.SetCaretAt(CaretPar, CaretChar, -1, 0);
        }
        // Loaded, the document is ready as a new one is once initialised: its pagination asks
        // for the main window's refresh (the status bar's page count), zoom and scrolling
        // re-create the caret.
        Doc.SetFlag(dfReady);
    }
}

// Reading (both sources): the reader of the format code, then the fix-ups. The template
// goes after reading unless it is an open document (Template holds only one of ours).
bool ReadAndFixUp(TDocLoadState& State, TDocOpeningOptions& Options,
                  std::unique_ptr<TDoc>& Template) {
    TDoc& Doc = *State.Doc;
    const bool FromFile = Options.Source == 0;
    State.CurPar = &Doc.Par(0);
    State.CaretPar = State.CaretChar = 0;
    State.Styles = std::make_unique<TStyleList>(&Doc);
    State.Tabs = std::make_unique<TTabTable>();
    bool Ok = false;
    try {
        const TDocReader Reader = DocReaderFor(Doc.FormatCode);
        if (!Reader) {
            // Among several files opened at once, the message says which one it refuses.
            const std::string Refusal =
                FillPattern("Documents in format \"%s\" cannot be read by this version.",
                            {DocFormatName(Doc.FormatCode)});
            ShowErrorMsg(FromFile && !Options.FileName.empty()
                             ? FillPattern("Cannot open file \"%s\"", {Options.FileName}) + ".\r" +
                                   Refusal
                             : Refusal);
        } else {
            // An encrypted document's text starts after its 42-byte header.
            if (Doc.FormatCode == dfmtEncrypted) State.Pos = std::min(42, State.End);
            Ok = Reader(State);
        }
    } catch (const EAbort&) {
        Ok = false; // a read error the user cancelled: no further message
    } catch (...) {
        if (FromFile)
            AbandonFileLoad(State, true);
        else
            WipeLoadTemporaries(State);
        throw;
    }
    State.Tabs.reset();
    State.Scratch.clear();
    State.OpenFields.clear();
    State.Template = nullptr;
    Template.reset();
    if (!Ok) {
        if (FromFile)
            AbandonFileLoad(State, true);
        else
            WipeLoadTemporaries(State);
        State.Styles.reset();
        return false;
    }
    RunFixups(State, Options);
    State.Styles.reset();
    return true;
}

} // namespace

bool HasNonTextBytes(const TDocLoadState& State) {
    if (!State.Buffer || State.End <= 0) return false;
    const std::span<const uint8_t> Block(State.Buffer, size_t(State.End));
    int32_t Bom = 0;
    const TTextEncoding E = DetectTextEncoding(Block, Bom);
    if (E == TTextEncoding::Utf16LE || E == TTextEncoding::Utf16BE) return false;
    for (size_t I = Block.size(); I-- > 0;) {
        const uint8_t B = Block[I];
        if (B <= 8 || (B >= 17 && B <= 30)) return true;
    }
    return false;
}

bool CopyLockedFile(TDocLoadState& State) {
    const std::string Source =
        State.ReadFileName.empty() ? State.Options->FileName : State.ReadFileName;
    for (;;) {
        // The name comes as a new empty file made for us alone, which the copy fills.
        const std::string Copy = GetTempFileNameOfKind(0);
        if (!Copy.empty() && platform::CopyFileData(Source, Copy, true)) {
            // A read-only original gives a copy the program may write.
            std::error_code Ec;
            std::filesystem::permissions(
                Copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::perm_options::replace, Ec);
            State.TempCopyName = Copy;
            State.TempCopyExists = true;
            return true;
        }
        if (ShowMsgDlg(FillPattern("Error making a copy of file \"%s\".", {Source}), mtError,
                       RetryCancel) != mrRetry)
            return false;
    }
}

std::string InterruptedSaveText(const std::string& Name, const platform::TInterruptedSave& Save) {
    std::string Folder = platform::SaveJournalFolder();
    std::string Text = FillPattern("The last save of \"%s\" was interrupted before it finished "
                                   "(Mervolin or the computer stopped during it), so the file is "
                                   "incomplete.\r\r",
                                   {Name});
    if (!Save.NewCopy.empty())
        return Text + FillPattern("Mervolin kept whole copies of the file as it was before that "
                                  "save and of what that save was writing.\r\rPress \"Yes\" to "
                                  "finish that save and open the document as it was last saved."
                                  "\rPress \"No\" to put the file back as it was before that "
                                  "save.\rPress \"Cancel\" to open the incomplete file as it is; "
                                  "both copies stay in \"%s\".",
                                  {Folder});
    return Text + FillPattern("Mervolin kept a whole copy of the file as it was before that "
                              "save.\r\rPress \"Yes\" to put that copy back and open it.\r"
                              "Press \"No\" to open the incomplete file as it is; the copy stays "
                              "in \"%s\".",
                              {Folder});
}

// A file that a save overwriting it in place left torn (a kill, a power cut): the user is
// told, and chooses which whole version the file becomes; the kept copies go only once one of
// them is back in place. The load goes on with the file as it then is.
void OfferInterruptedSave(const std::string& Name) {
    platform::TInterruptedSave Save;
    if (!platform::FindInterruptedSave(Name, Save)) return;
    const bool BothKept = !Save.NewCopy.empty();
    const TModalResult Answer =
        ShowMsgDlg(InterruptedSaveText(Name, Save), mtWarning,
                   BothKept ? mbYesNoCancel : mbYesNo);
    int Error = 0;
    if (Answer == mrYes)
        Error = platform::ResolveInterruptedSave(Save, BothKept);
    else if (Answer == mrNo && BothKept)
        Error = platform::ResolveInterruptedSave(Save, false);
    if (Error != 0)
        ShowErrorMsg(WriteErrorMessage(Name, Error));
}

bool NobodyMayWrite(int Fd) {
    struct stat St;
    return ::fstat(Fd, &St) == 0 && (St.st_mode & 0222) == 0;
}

bool OpenDocumentFile(TDocLoadState& State) {
    TDoc& Doc = *State.Doc;
    TDocFiles& Files = DocFiles(Doc);
    const std::string& Name = State.Options->FileName;
    if (!Files.NoQuestions && !Files.InsertingFile && !Files.RestoredSafeCopy) {
        OfferInterruptedSave(Name);
        // What a save by rename that never reached its rename left beside the file goes.
        const std::filesystem::path P(platform::SaveTargetOf(Name));
        platform::RemoveStaleSaveTemps(P.parent_path().string(),
                                       platform::SafeSaveTempPrefix(P.filename().string()), 0);
    }
    for (;;) {
        platform::TOpenFileResult R;
        int Fd = platform::OpenSharedFile(Name, true, R);
        if (Fd >= 0) {
            // A file nobody may write is read-only for the administrator too, whom the system
            // lets open anything for writing.
            if (LoadHost().OpenReadOnly() || NobodyMayWrite(Fd)) {
                platform::CloseFileHandle(Fd);
                Fd = platform::OpenSharedFile(Name, false, R);
                if (Fd >= 0) Files.ReadOnly = true;
            }
        } else if (R == platform::TOpenFileResult::SharingViolation) {
            if (!Files.NoQuestions && !Files.InsertingFile && !LoadHost().SuppressCopyQuestion() &&
                ShowOptionalMsgDlg(FillPattern(OptionalMsgTexts[OptionalCopyQuestion], {Name}),
                                   mtConfirmation, OptionalCopyQuestion) != mrYes)
                return false;
            if (!CopyLockedFile(State)) return false;
            Fd = platform::OpenSharedFile(State.TempCopyName, true, R);
            if (Fd < 0) {
                WipeFile(State.TempCopyName);
                State.TempCopyExists = false;
            } else {
                Files.ReadFromCopy = true;
                State.FileHandle = Files.FileHandle = Fd;
                State.ReadFileName = State.TempCopyName;
                return true;
            }
        } else if (R == platform::TOpenFileResult::AccessDenied) {
            Fd = platform::OpenSharedFile(Name, false, R);
            if (Fd >= 0) Files.ReadOnly = true;
        }
        if (Fd >= 0) {
            State.FileHandle = Files.FileHandle = Fd;
            State.ReadFileName = Name;
            return true;
        }
        if (ShowMsgDlg(FillPattern("Cannot open file \"%s\"", {Name}), mtError, RetryCancel) !=
            mrRetry)
            return false;
    }
}

bool LoadDocument(TDoc& Doc, TDocOpeningOptions& Options) {
    TDocFiles& Files = DocFiles(Doc);
    // A document shown in a window always ends with a paragraph mark: the caret, word
    // boundaries and deleting rely on every editable paragraph having one.
    if (Doc.Window()) Files.CompleteLastPar = true;
    TDocLoadState State;
    State.Doc = &Doc;
    State.Options = &Options;
    State.DefaultParFormat = DefaultParFormat;
    State.DefaultCharFormat = DefaultCharFormat;
    const bool FromFile = Options.Source == 0;

    if (FromFile) {
        if (!OpenDocumentFile(State)) {
            WipeLoadTemporaries(State);
            return false;
        }
        State.FileSize = platform::FileHandleSize(State.FileHandle);
        if (State.FileSize < 0) State.FileSize = 0;
        const std::string Caption =
            "Loading document \"" + LoadHost().ShortenFileName(Options.FileName) + "\" ...";
        if (!Files.NoProgress) ProgressReport().BeginProgress(int32_t(State.FileSize), Caption);

        State.Buffer = GlobalReadBuffer();
        State.BufferOffset = State.End = State.Pos = 0;
        State.FirstRead = true;
        try {
            RefillInputWindow(State);
        } catch (const EAbort&) {
            AbandonFileLoad(State, true);
            return false;
        }
        State.FirstRead = false;

        const int32_t Format = DecideFormat(State);
        if (Format < 0) {
            AbandonFileLoad(State, true);
            Options.Format = -1;
            return false;
        }
        Doc.FormatCode = Format;
        Options.Format = Format;
        if (State.WordProbe == TWordProbe::Matched && Format != dfmtWord97) ReleaseWordProbe(State);
        // An encrypted document: a password that passes the check, or the load ends
        // silently; the text is deciphered as it is read.
        bool PasswordOk = false;
        if (Format == dfmtEncrypted) {
            try {
                PasswordOk = ObtainDocumentPassword(State);
            } catch (const EAbort&) {
            }
            if (!PasswordOk) {
                AbandonFileLoad(State, true);
                return false;
            }
        }

        // Reading, step 2: the default template of plain text and Write files.
        std::unique_ptr<TDoc> OwnedTemplate;
        if (Format >= dfmtWrite && !OpenDocList().IsInTemplatesFolder(Options.FileName)) {
            State.Template = OpenDefaultTemplate(Format, OwnedTemplate);
            if (!Files.NoProgress) ProgressReport().BeginProgress(int32_t(State.FileSize), Caption);
            if (TDoc* T = State.Template) {
                Doc.Styles->Assign(*T->Styles);
                if (FirstSection(Doc) && FirstSection(*T))
                    FirstSection(Doc)->AssignFormat(*FirstSection(*T));
                DocLayout(Doc).Zoom = DocLayout(*T).Zoom;
                DocLayout(Doc).FitMode = DocLayout(*T).FitMode;
            }
        }
        return ReadAndFixUp(State, Options, OwnedTemplate);
    }

    // A memory source: the format as given, no detection, no progress. The bytes are read
    // from a copy with four zero bytes behind it for the scanners.
    Doc.FormatCode = Options.Format;
    const size_t Size = Options.Buffer && Options.Size > 0 ? size_t(Options.Size) : 0;
    State.MemoryCopy.assign(Size + 4, 0);
    if (Size) std::memcpy(State.MemoryCopy.data(), Options.Buffer, Size);
    State.Buffer = State.MemoryCopy.data();
    State.End = int32_t(Size);
    State.FileSize = int64_t(Size);
    if (Doc.FormatCode >= dfmtText)
        State.TextEncoding =
            DetectTextEncoding(std::span<const uint8_t>(State.Buffer, Size), State.TextBomLength);
    if (Doc.FormatCode == dfmtEncrypted && !ObtainDocumentPassword(State)) {
        WipeLoadTemporaries(State);
        return false;
    }
    std::unique_ptr<TDoc> NoTemplate;
    return ReadAndFixUp(State, Options, NoTemplate);
}

bool LoadRtfText(TDoc& Doc, std::string_view Rtf) {
    std::vector<uint8_t> Buffer(Rtf.begin(), Rtf.end());
    Buffer.resize(Buffer.size() + 8, 0);
    TDocOpeningOptions O;
    O.Source = 1;
    O.Format = dfmtRtf;
    O.Buffer = Buffer.data();
    O.Size = int32_t(Rtf.size());
    DocFiles(Doc).NoQuestions = true;
    return LoadDocument(Doc, O);
}

} // namespace mv
