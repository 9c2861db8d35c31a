/*
 * Gathers source files from a folder tree, converts them one after another to a chosen format and
 * words a report of the outcome. The caller fills a job, for which the collecting function can
 * supply the files, and the conversion loop loads each file into a fresh document, settles its
 * target path and then either exports an e-book or saves through the document's own file layer. A
 * report per file is laid out before the loop starts, so the result describes the whole job even
 * when the batch ends early. The set of targets already given out and the password live for one
 * run and are shared by its files.
 */
#include "formats/epub/BatConv.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <strings.h>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/LoadDocument.h"
#include "files/LoadState.h"
#include "files/SaveCommands.h"
#include "files/WriterOutput.h"
#include "formats/epub/Ebook.h"
#include "foundation/Files.h"
#include "foundation/MsgBox.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace fs = std::filesystem;

// A job refers to these entries by position, so reordering them changes what a given index means.
// The clamp in RunBatchConversion relies on the last index being 5.
const std::array<TBatchTarget, 6> BatchTargets = {{
    {"RTF", dfmtRtf, ".rtf"},
    {"DOC", dfmtWord97, ".doc"},
    {"DOCX", dfmtDocx, ".docx"},
    {"COD", dfmtEncrypted, ".cod"},
    {"TXT", dfmtText, ".txt"},
    {"EPUB", -1, ".epub"},
}};
const std::array<std::string_view, 6> BatchSourceTypes = {".rtf", ".doc", ".docx",
                                                          ".odt", ".cod", ".txt"};

int32_t BatchTargetIndex(const std::string& Name) {
    // The comparison is exact, so "rtf" is not found as "RTF"; it still ends at index 0, which is
    // the RTF entry.
    for (size_t I = 0; I < BatchTargets.size(); ++I)
        if (BatchTargets[I].Name == Name) return int32_t(I);
    return 0;
}

void CollectBatchFiles(const std::string& Folder, std::string_view Extension, bool Subfolders,
                       std::vector<std::string>& Files) {
    // Files is appended to and not cleared, so calls for several extensions can build up one list.
    // A folder that cannot be read adds nothing and raises no error.
    std::error_code Ec;
    std::vector<fs::path> Entries;
    for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec))
        Entries.push_back(It->path());
    // Directory iteration has no defined order; sorting makes the file order, and with it which
    // duplicate gets a number, repeatable.
    std::sort(Entries.begin(), Entries.end());
    if (Subfolders)
        for (const fs::path& P : Entries)
            if (fs::is_directory(fs::symlink_status(P, Ec)))
                CollectBatchFiles(P.string(), Extension, true, Files);
    for (const fs::path& P : Entries) {
        // This test follows links, unlike the one above, so a link to a folder is dropped here
        // even if its name ends in a wanted extension.
        if (fs::is_directory(P, Ec)) continue;
        const std::string Ext = P.extension().string();
        // The lengths must match first because strncasecmp looks at no more than Extension.size()
        // characters: without this, ".docx" would match ".doc".
        if (Ext.size() == Extension.size() &&
            strncasecmp(Ext.c_str(), Extension.data(), Extension.size()) == 0)
            Files.push_back(P.string());
    }
}

bool TBatchHost::QueryPassword(std::string& Password) {
    return SaveHost().QueryPasswordForSaving(Password);
}

namespace {

// The batch's password, scrambled as remembered passwords are; wiped however the batch ends.
struct TBatchPassword {
    std::string Scrambled;
    bool Asked = false;
    ~TBatchPassword() { WipeSecret(Scrambled); }
};

std::string WithSlash(std::string Folder) {
    // An empty folder stays empty; adding a slash would turn it into the root folder.
    if (!Folder.empty() && Folder.back() != '/') Folder += '/';
    return Folder;
}

} // namespace

namespace {

// The target of a file: the target folder, the file's path relative to the source folder,
// the target's extension.
fs::path TargetOf(const std::string& File, const fs::path& Source, const fs::path& Dest,
                  std::string_view Extension) {
    // With source folder /in/, the file /in/sub/a.doc gives sub/a.doc and so keeps its subfolder.
    // A file outside it, such as /other/b.doc, gives ../other/b.doc, which would climb out of the
    // target folder, so just b.doc is used.
    fs::path Relative = fs::path(File).lexically_normal().lexically_relative(Source);
    if (Relative.empty() || *Relative.begin() == "..") Relative = fs::path(File).filename();
    fs::path Out = Dest / Relative;
    Out.replace_extension(std::string(Extension));
    return Out.lexically_normal();
}

// Out, or the first of "name (2).ext", "name (3).ext" ... that no earlier file of the batch
// was given.
fs::path UniqueTarget(const fs::path& Out, const std::set<std::string>& Taken) {
    // Each try is built from Out and not from the previous try, so a third clash gives "a (3).rtf"
    // and not "a (2) (3).rtf". Files already on disk do not count as taken.
    fs::path Name = Out;
    for (int32_t K = 2; Taken.count(Name.string()); ++K)
        Name = Out.parent_path() /
               (Out.stem().string() + " (" + std::to_string(K) + ")" + Out.extension().string());
    return Name;
}

enum class TTargetSave : uint8_t { Saved, Cancelled, Failed };

// Writes the document as Out in Format: a complete new file replaces an old one, without
// the save command's dialogs and lists (the converted files are not the user's documents).
// A target that cannot be made asks to retry first, as the save commands do (Cancelled after
// its Cancel); Failed when writing failed (the save said why).
TTargetSave SaveTarget(TDoc& Doc, const fs::path& Out, int32_t Format) {
    if (!CanWriteSaveTarget(Out.string())) return TTargetSave::Cancelled;
    Doc.FormatCode = Format;
    Doc.FileName = Out.string();
    TDocSavingOptions Save;
    Save.Format = Format;
    Doc.GetMainTextRange(Save.Range);
    return DocFiles(Doc).SaveToFile(Save) == 0 ? TTargetSave::Saved : TTargetSave::Failed;
}

} // namespace

TBatchResult RunBatchConversion(const TBatchJob& Job, TBatchHost& Host) {
    TBatchResult Result;
    // The index is clamped before use: -3 selects the first target and 9 the last.
    const TBatchTarget& Target = BatchTargets[size_t(std::clamp<int32_t>(Job.Target, 0, 5))];
    const fs::path Source = fs::path(WithSlash(Job.SourceFolder)).lexically_normal();
    const fs::path Dest = fs::path(WithSlash(Job.TargetFolder));
    TBatchPassword Password;
    // The destructor restores the running flag and clears the status line on every way out of the
    // function, exceptions included. The flag returns to its earlier value, not simply to false.
    struct TStatusEnd {
        TBatchHost& Host;
        bool WasRunning = BatchConversionRunning;
        ~TStatusEnd() {
            BatchConversionRunning = WasRunning;
            Host.Status({});
        }
    } StatusEnd{Host};
    BatchConversionRunning = true;
    const int32_t Count = int32_t(Job.Files.size());
    std::set<std::string> Taken;
    // Result.Files gets its full size here and does not grow later, which keeps the Report
    // references in the loop valid and its indexes in step with Job.Files.
    for (const std::string& File : Job.Files)
        Result.Files.push_back({File, TargetOf(File, Source, Dest, Target.Extension).string(),
                                TBatchOutcome::NotReached});
    // Report must be an element of Result.Files: the outcome is set through it before Result is
    // copied out.
    const auto Stop = [&Result](TBatchFileReport& Report, TBatchOutcome Outcome) {
        Report.Outcome = Outcome;
        Result.Stopped = true;
        return Result;
    };
    for (int32_t N = 0; N < Count; ++N) {
        const std::string& File = Job.Files[size_t(N)];
        TBatchFileReport& Report = Result.Files[size_t(N)];
        std::error_code Ec;
        if (!fs::exists(File, Ec)) {
            Report.Outcome = TBatchOutcome::Missing;
            continue;
        }
        Host.Status("Converting document " + std::to_string(N + 1) + " of " +
                    std::to_string(Count) + " (" + fs::path(File).filename().string() + ") ...");
        auto Doc = std::make_unique<TDoc>(true);
        TDocFiles& Files = DocFiles(*Doc);
        Files.NoProgress = true;
        Files.NoQuestions = true;
        TDocOpeningOptions Open;
        Open.FileName = File;
        Open.Format = dfmtDetect;
        if (!LoadDocument(*Doc, Open)) return Stop(Report, TBatchOutcome::NotLoaded);
        Files.CloseFile();
        Doc->UpdateListNumbers();

        const fs::path Out = UniqueTarget(fs::path(Report.Target), Taken);
        Report.Target = Out.string();
        // The name is reserved before anything is written, so it stays taken even if the user
        // cancels this target.
        Taken.insert(Out.string());
        // Save As never overwrites an open document's file; neither does the batch.
        if (RefuseOverwritingOpenDocument(Out.string()))
            return Stop(Report, TBatchOutcome::OpenDocument);
        // Targets mirror the source's subfolders, which may not exist yet under the target folder.
        fs::create_directories(Out.parent_path(), Ec);

        if (Target.Format < 0) {
            try {
                ExportEbook(*Doc, Out.string(), EbookMetaOfDocument(*Doc, File),
                            EbookSettingsFromOptions());
            } catch (const EEbookError& E) {
                ShowErrorMsg(E.what());
                return Stop(Report, TBatchOutcome::NotWritten);
            }
            Report.Outcome = TBatchOutcome::Converted;
            ++Result.Converted;
            continue;
        }
        if (Target.Format == dfmtEncrypted) {
            // The question comes when the first encrypted target is reached, and the answer serves
            // the rest of the batch.
            if (!Password.Asked) {
                std::string Plain;
                const bool Entered = Host.QueryPassword(Plain);
                if (Entered) Password.Scrambled = GetEncryptionManager().ScrambleString(Plain);
                WipeSecret(Plain);
                // On Cancel the file keeps its NotReached outcome, so the summary lists it as not
                // converted.
                if (!Entered) {
                    Result.Stopped = true;
                    return Result;
                }
                Password.Asked = true;
            }
            Files.EncPassword = Password.Scrambled;
        }
        const TTargetSave Saved = SaveTarget(*Doc, Out, Target.Format);
        // Done before the outcome is examined, so that a failed save also leaves no password in
        // the document's file state.
        WipeSecret(Files.EncPassword);
        // A write that failed (a full disk, a lost folder) ends the batch; the user's Cancel
        // of a target that cannot be made goes on with the next file.
        if (Saved == TTargetSave::Failed) return Stop(Report, TBatchOutcome::NotWritten);
        Report.Outcome =
            Saved == TTargetSave::Saved ? TBatchOutcome::Converted : TBatchOutcome::NotWritten;
        if (Saved == TTargetSave::Saved) ++Result.Converted;
    }
    return Result;
}

std::string BatchSummary(const TBatchJob& Job, const TBatchResult& Result) {
    const auto Shown = [](const std::string& Name, const std::string& Folder) {
        // A name outside the folder is shown in full instead of as a path starting with "..".
        const fs::path Relative = fs::path(Name).lexically_normal().lexically_relative(
            fs::path(WithSlash(Folder)).lexically_normal());
        return Relative.empty() || *Relative.begin() == ".." ? Name : Relative.string();
    };
    // The total counts missing and unreached files too, as in "2 of 5 documents converted." The
    // closing \r and the one that starts each file's line leave an empty line between heading and
    // list.
    std::string Text = std::to_string(Result.Converted) + " of " +
                       std::to_string(Result.Files.size()) + " documents converted.\r";
    for (const TBatchFileReport& F : Result.Files) {
        Text += "\r" + Shown(F.Source, Job.SourceFolder);
        const std::string Target = Shown(F.Target, Job.TargetFolder);
        switch (F.Outcome) {
        case TBatchOutcome::Converted:
            Text += " -> " + Target;
            break;
        case TBatchOutcome::Missing:
            Text += ": no longer there";
            break;
        case TBatchOutcome::NotLoaded:
            Text += ": could not be opened";
            break;
        case TBatchOutcome::NotWritten:
            Text += ": " + Target + " could not be written";
            break;
        case TBatchOutcome::OpenDocument:
            Text += ": " + Target + " is an open document";
            break;
        case TBatchOutcome::NotReached:
            Text += ": not converted";
            break;
        }
    }
    return Text;
}

} // namespace mv
