/*
 * Saves a document as an EPUB book. ShowSaveAsEbook asks for the target file, runs TEbookForm for
 * the metadata, margins and font embedding, then exports and remembers the metadata under the
 * document's key. The form writes margins and embedding straight into the global Options, from
 * which the preview and the final export both take their settings, so the command keeps the old
 * values and puts them back on Cancel. Metadata travels separately, as a value filled by
 * InitialEbookMeta and read back from the edits.
 */
#include "panels/EbookForm.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "document/Doc.h"
#include "files/Hooks.h"
#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/system/Shell.h"
#include "platform/ui/Dialogs.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int32_t EbookHelpTopic = 37610;
constexpr const char* EpubMimeType = "application/epub+zip";
constexpr const char* NoReaderMessage = "Sorry, but Mervolin cannot detect an EPUB reader in "
                                        "your system, or there are problems with running it.";

// The texts of one row of the dialog; an empty Hint means the edit gets no tooltip.
struct TEbookEditSpec {
    const char* Label;
    const char* Hint;
};
// The rows must stand in the order of the field indexes (efTitle and so on), because the same
// index picks the label, the edit and the metadata value. With a row too few the code would still
// compile, but its Hint would be null and the constructor reads through it.
constexpr TEbookEditSpec EbookEdits[EbookFieldCount] = {
    {"Book &title:", ""},
    {"&Author:", ""},
    {"&Subject:", ""},
    {"&Description:", ""},
    {"&Publisher:", ""},
    {"Ide&ntifier:", "A unique identifier for the book, such as an ISBN"},
    {"&Coverage:", "Scope of the publication"},
    {"&Rights:", "A statement about rights"},
    {"Pr&ice:", "Example: USD 2.99"},
    {"Publication dat&e:", "YYYY, YYYY-MM or YYYY-MM-DD, for example 1995, 2002-05 or 2009-07-31"},
};

} // namespace

TEbookForm::TEbookForm(TComponent* AOwner, TDoc& Doc) : TStdDlgForm(AOwner), FDoc(Doc) {
    using namespace dlgparts;
    SetCaption("Save As eBook");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(430, 430);
    SetHelpTopic(EbookHelpTopic);
    auto* Intro = Make<TLabel>(this, this, 10, 8, 410, 30,
                               "Please specify basic information about your eBook.\nAll fields "
                               "are optional except for the \"Book title\".");
    Intro->SetWordWrap(true);
    for (int F = 0; F < EbookFieldCount; ++F) {
        // Rows are 27 pixels apart: the tenth starts at 46 + 9 * 27 = 289 and ends at 310, just
        // above the line at 322. Another field means moving everything below.
        const int Top = 46 + F * 27;
        Edits[F] = Make<TEdit>(this, this, 140, Top, 280, 21);
        if (*EbookEdits[F].Hint) {
            Edits[F]->SetHint(EbookEdits[F].Hint);
            Edits[F]->SetShowHint(true);
        }
        TLabel* L = Label(this, this, 10, Top + 3, EbookEdits[F].Label, Edits[F]);
        // Bold marks the one field that Validate insists on.
        if (F == efTitle) L->Font().SetStyle({platform::fsBold});
    }
    TitleEdt = Edits[efTitle], AuthorEdt = Edits[efAuthor], SubjectEdt = Edits[efSubject];
    DescEdt = Edits[efDescription], PubEdt = Edits[efPublisher], IdEdt = Edits[efIdentifier];
    CoverEdt = Edits[efCoverage], RightsEdt = Edits[efRights], PriceEdt = Edits[efPrice];
    DateEdt = Edits[efDate];
    Make<platform::TBevel>(this, this, 10, 322, 410, 2);
    MargEdt = NumEdit(this, this, 140, 332, 70, 0, 40, 0, "%");
    // The stored option may lie outside what the edit accepts, so it is brought into 0 to 40
    // first.
    MargEdt->SetValue(std::clamp(Options.LoadSave.EbookMargins, 0, 40));
    Label(this, this, 10, 335, "Page mar&gins:", MargEdt);
    EmbedChkBx = Make<TCheckBox>(this, this, 10, 362, 180, 21, "E&mbed fonts");
    EmbedChkBx->SetChecked(Options.LoadSave.EbookFntEmbed);
    EmbedExBtn = Make<TButton>(this, this, 200, 360, 120, 23, "E&xceptions...");
    EmbedExBtn->SetEnabled(Options.LoadSave.EbookFntEmbed);
    PreviewBtn = Make<TButton>(this, this, 10, 392, 220, 23, "Previe&w in eBook Reader...");
    // The embedding switch acts at once (Cancel puts the settings back).
    EmbedChkBx->OnClick = [this](TObject*) { EmbedChkBxClick(); };
    EmbedExBtn->OnClick = [this](TObject*) { EmbedExBtnClick(); };
    PreviewBtn->OnClick = [this](TObject*) { PreviewBtnClick(); };
    // Just the caption changes; the button keeps its kind dbkOK.
    if (TDlgButton* Ok = DlgButtons()->ButtonsByKind(dbkOK)) Ok->SetCaption("Save");
    SetActiveControl(Edits[efTitle]);
}

// Written at once and not on Save, so that a preview made from the open dialog already follows the
// check box.
void TEbookForm::EmbedChkBxClick() {
    Options.LoadSave.EbookFntEmbed = EmbedChkBx->Checked();
    EmbedExBtn->SetEnabled(EmbedChkBx->Checked());
}

TSaveDocAsEbook_Options TEbookForm::GetOptions() const {
    TSaveDocAsEbook_Options M;
    for (int F = 0; F < EbookFieldCount; ++F)
        M[F] = Edits[F]->TextW();
    return M;
}

void TEbookForm::SetOptions(const TSaveDocAsEbook_Options& Meta) {
    for (int F = 0; F < EbookFieldCount; ++F)
        Edits[F]->SetTextW(Meta[F]);
}

// Stops at the first problem and moves the focus to that field before the message appears. The
// margins are stored last, so a failed check leaves the option as it was.
bool TEbookForm::Validate() {
    if (Edits[efTitle]->TextW().empty()) {
        Edits[efTitle]->SetFocus();
        ShowInfoMsg("Please specify book title.");
        return false;
    }
    const WideString Date = Edits[efDate]->TextW();
    // The date is optional; its form is checked just when something was typed.
    if (!Date.empty() && !IsValidPublicationDate(Date)) {
        Edits[efDate]->SetFocus();
        ShowInfoMsg("Publication date must be in the form YYYY, YYYY-MM, or YYYY-MM-DD.");
        return false;
    }
    if (!MargEdt->IsValid()) {
        MargEdt->ReportInvalid();
        return false;
    }
    // This also happens when a preview is made, which is why Cancel has to restore the margins
    // too.
    Options.LoadSave.EbookMargins = MargEdt->Value();
    return true;
}

void TEbookForm::ButtonsClick(TObject* Sender) {
    // The base class sets the modal result, so it has to run first; clearing the result afterwards
    // keeps the dialog open when a field is wrong.
    TStdDlgForm::ButtonsClick(Sender);
    if (dlgparts::IsOkButton(Sender) && !Validate()) SetModalResult(platform::mrNone);
}

// Having no application for the type, no temporary file name or a failed start all lead to the
// same message at the end. A failed export shows its own message and returns early, so the user
// does not see both.
bool TEbookForm::PreviewBtnClick() {
    if (!Validate()) return false;
    bool Opened = false;
    // Asked before exporting, so that no book is written when nothing could open it.
    if (platform::HasApplicationForMimeType(EpubMimeType)) {
        std::string File;
        GetUniqueVisibleTempFileName(".epub", File);
        if (!File.empty()) {
            try {
                ExportEbook(FDoc, File, GetOptions(), EbookSettingsFromOptions());
                Opened = platform::ShellOpen(File) == platform::TShellOpenResult::Ok;
            } catch (const EEbookError& E) {
                ShowErrorMsg(E.what());
                return false;
            }
        }
    }
    if (!Opened) ShowInfoMsg(NoReaderMessage);
    return Opened;
}

void TEbookForm::EmbedExBtnClick() {
    auto* Form = TForm::Create<TEbookEmbedForm>(this);
    Form->Fill(Options.LoadSave.EbookFntEmbedEx);
    // The list is read before the form is deleted, and Cancel here leaves the option alone. Cancel
    // in the outer dialog still undoes an accepted change.
    if (Form->ShowModal() == platform::mrOk) Options.LoadSave.EbookFntEmbedEx = Form->Exceptions();
    delete Form;
}

// The list starts empty, so Fill has to be called before the dialog is shown.
TEbookEmbedForm::TEbookEmbedForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    using namespace dlgparts;
    SetCaption("Font Embedding Exceptions");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(300, 330);
    LstBx = Make<platform::TCheckListBox>(this, this, 10, 40, 280, 240);
    Label(this, this, 10, 8, "Check the boxes for the &fonts that should never be embedded in "
                             "your eBooks:",
          LstBx)
        ->SetWidth(280);
}

void TEbookEmbedForm::Fill(const std::string& Exceptions) {
    std::vector<std::string> Names;
    // Without a font manager the list holds just the exceptions themselves.
    if (FontManager) {
        std::vector<TFontNameEntry> Entries;
        FontManager->GetFontNames(Entries);
        for (const TFontNameEntry& E : Entries)
            Names.push_back(E.Name);
    }
    const std::vector<std::string> Checked = SplitFontFamilies(Exceptions);
    auto Same = [](const std::string& A, const std::string& B) {
        return strcasecmp(A.c_str(), B.c_str()) == 0;
    };
    // Exceptions that are not installed get a row too; otherwise pressing OK would silently drop
    // them from the option.
    for (const std::string& E : Checked)
        if (std::none_of(Names.begin(), Names.end(), [&](const std::string& N) { return Same(N, E); }))
            Names.push_back(E);
    // Sorting comes before std::unique, which removes neighbours only. Both ignore case, so
    // "Arial" and "ARIAL" end up next to each other and become one row.
    std::sort(Names.begin(), Names.end(), [](const std::string& A, const std::string& B) {
        return strcasecmp(A.c_str(), B.c_str()) < 0;
    });
    Names.erase(std::unique(Names.begin(), Names.end(),
                            [&](const std::string& A, const std::string& B) { return Same(A, B); }),
                Names.end());
    LstBx->Items().Clear();
    for (size_t I = 0; I < Names.size(); ++I) {
        LstBx->Items().Add(Names[I]);
        if (std::any_of(Checked.begin(), Checked.end(),
                        [&](const std::string& E) { return Same(E, Names[I]); }))
            LstBx->SetChecked(int(I), true);
    }
}

// The separator goes between names and not after the last, so two checked fonts give
// "Arial\r\nVerdana" and none gives an empty string. The result is stored as the option that Fill
// splits again next time.
std::string TEbookEmbedForm::Exceptions() const {
    std::string Out;
    for (int I = 0; I < LstBx->Items().Count(); ++I)
        if (LstBx->Checked(I)) {
            if (!Out.empty()) Out += "\r\n";
            Out += LstBx->Items().Strings(I);
        }
    return Out;
}

TSaveDocAsEbook_Options InitialEbookMeta(TDoc& Doc, const std::string& Key,
                                         const std::string& FileName) {
    TSaveDocAsEbook_Options M;
    // A remembered record is taken whole; nothing from the document's properties or the last book
    // is mixed in.
    if (FindEbookMeta(Key, M)) return M;
    M = EbookMetaOfDocument(Doc, FileName);
    TSaveDocAsEbook_Options Last;
    // Ebook_LastSavedDoc holds a metadata key, not a file name, so it can be looked up directly.
    // If its record is gone, the document's own values stay.
    if (!Options.LoadSave.Ebook_LastSavedDoc.empty() &&
        FindEbookMeta(Options.LoadSave.Ebook_LastSavedDoc, Last)) {
        // Both fields are taken over even when they are empty in the last record.
        M[efPublisher] = Last[efPublisher];
        M[efRights] = Last[efRights];
    }
    return M;
}

void ShowSaveAsEbook(TDoc& Doc) {
    // The file first: the document's name (in the document folder when that is used) as .epub.
    std::string Name = Doc.FileName.empty() ? std::string() : Doc.FileName;
    if (Name.empty()) Doc.SuggestName("eBook", false, Name);
    std::filesystem::path Suggested(Name);
    // The folder is exchanged and the name kept: "/home/x/Report.doc" with the document folder
    // "/books" becomes "/books/Report.epub" once the extension is replaced below.
    if (Options.LoadSave.UseDocFolder && !Options.LoadSave.DocFolder.empty())
        Suggested = std::filesystem::path(Options.LoadSave.DocFolder) / Suggested.filename();
    Suggested.replace_extension(".epub");
    platform::TSaveDialog Dialog(nullptr);
    Dialog.Title = "Save Document As eBook...";
    Dialog.Filter = "EPUB eBooks (*.epub)|*.epub";
    Dialog.DefaultExt = "epub";
    Dialog.InitialDir = Suggested.parent_path().string();
    Dialog.FileName = Suggested.filename().string();
    Dialog.Options |= platform::ofOverwritePrompt | platform::ofPathMustExist;
    // Nothing has been changed up to here, so there is nothing to undo.
    if (!Dialog.Execute()) return;
    const std::string Target = Dialog.FileName;

    // The dialog changes these at once; Cancel puts them back.
    const int32_t Margins = Options.LoadSave.EbookMargins;
    const bool Embed = Options.LoadSave.EbookFntEmbed;
    const std::string Exceptions = Options.LoadSave.EbookFntEmbedEx;
    // One key serves both the lookup before the dialog and the storing after the export.
    const std::string Key = EbookMetaKey(Doc, SaveHost().DididoVoriFileName());

    auto* Form = TForm::Create<TEbookForm>(nullptr, Doc);
    Form->SetOptions(InitialEbookMeta(Doc, Key, Target));
    const bool Ok = Form->ShowModal() == platform::mrOk;
    // Read before the form is deleted, as the edits go with it.
    const TSaveDocAsEbook_Options Meta = Form->GetOptions();
    delete Form;
    if (!Ok) {
        Options.LoadSave.EbookMargins = Margins;
        Options.LoadSave.EbookFntEmbed = Embed;
        Options.LoadSave.EbookFntEmbedEx = Exceptions;
        return;
    }
    // A failed export keeps the accepted margins and embedding but skips the two lines that
    // remember the book.
    try {
        ExportEbook(Doc, Target, Meta, EbookSettingsFromOptions());
    } catch (const EEbookError& E) {
        ShowErrorMsg(E.what());
        return;
    }
    StoreEbookMeta(Key, Meta);
    Options.LoadSave.Ebook_LastSavedDoc = Key;
}

void AddEbookCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmSaveAsEBook, {nullptr, [](TCommandManager& Manager, const void*) {
                                    TDoc* Doc = Manager.GetCommandDoc();
                                    // False when there is no document to act on; once the dialogs
                                    // have been shown the result is true, even if the user
                                    // cancelled.
                                    if (!Doc) return false;
                                    ShowSaveAsEbook(*Doc);
                                    return true;
                                }});
}

} // namespace mv
