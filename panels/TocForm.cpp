/*
 * Edits a working copy of the table-of-contents options in a dialog and inserts the table when the
 * command ends with OK. Data goes round in a loop: a control event copies the controls into
 * Working, then SetControls writes Working back to the controls and renders a fresh sample
 * document. FSetting breaks that loop while the controls are being filled. The shared options
 * receive Working in ShowTOCDialog on OK; the command swaps them for a clicked table's options
 * beforehand and restores them afterwards, because the dialog starts from the shared record.
 */
#include "panels/TocForm.h"

#include <algorithm>
#include <any>
#include <filesystem>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/PerformOp.h"
#include "document/TableOfContents.h"
#include "docwindow/ContextClick.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "foundation/CommandIds.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "layout/DocLayout.h"
#include "panels/DialogBuilders.h"
#include "panels/DocPreview.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"
#include "platform/gdi/DeviceContext.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int32_t TocHelpTopic = 8200;
constexpr int32_t LeaderItemCount = 4; // the fifth, empty item stands for mixed leaders
constexpr int32_t PreviewWidth = 300, PreviewHeight = 260;
// A twip is 1/1440 inch, so this means 96 pixels per inch. The preview page comes to (300 - 14) *
// 15 = 4290 twips.
constexpr int32_t TwipsPerPixel = 15;

// The style of a built-in id in Doc (null when missing).
const TStyle* BuiltInStyle(const TDoc& Doc, int32_t Id) {
    // A document without styles and a missing style both give null, so callers need one test. The
    // result points into the document's own style table and must not outlive it.
    if (!Doc.Styles) return nullptr;
    const int32_t I = Doc.Styles->IndexOfBuiltIn(Id);
    return I >= 0 ? &(*Doc.Styles)[I] : nullptr;
}

bool SameName(const std::string& A, const std::string& B) {
    return platform::SameTextAscii(A, B);
}

} // namespace

// Each listed template is opened to look for its "TOC 1" style, so the call costs one document
// access per template.
std::vector<std::string> TocTemplates() {
    TDocDispatcher& D = GetDocDispatcher();
    std::vector<std::string> Paths;
    D.ListTemplates(Paths);
    const std::string& Folder = D.GetTemplatesFolder();
    std::vector<std::string> Out;
    for (std::string Name : Paths) {
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        // Names outside the folder are kept whole.
        if (!Folder.empty() && Name.rfind(Folder, 0) == 0) Name = Name.substr(Folder.size());
        // Declared inside the loop so that a document handed over through it is released before
        // the next template is opened. T is not used after that.
        std::unique_ptr<TDoc> Owned;
        const TDoc* T = D.OpenTemplateDoc(Name, Owned);
        if (T && BuiltInStyle(*T, bsTOC1)) Out.push_back(Name);
    }
    // The order follows the user's locale rather than byte values, which needs the names in wide
    // characters.
    std::sort(Out.begin(), Out.end(), [](const std::string& A, const std::string& B) {
        return platform::CompareStringLocale(platform::UserDefaultLcid(), 0,
                                             platform::AnsiToWideAcp(A),
                                             platform::AnsiToWideAcp(B)) < 0;
    });
    return Out;
}

// Goes through the nine styles once, noting whether one lacks tab stops and whether the leaders
// agree. Missing styles are passed over; when all nine are missing, right alignment is switched on
// and the leader stays.
void TocOptionsFromStyles(const TDoc& Doc, TGenerateTOC_Options& Options) {
    bool AnyTabs = false, Unstopped = false;
    // -1 means that no leader has been seen yet. Leaders 1, 1, 1 give 1, while 1, 1, 2 give 255.
    int32_t Leader = -1;
    for (int32_t Id = bsTOC1; Id < bsTOC1 + 9; ++Id) {
        const TStyle* S = BuiltInStyle(Doc, Id);
        if (!S) continue;
        TParFormat PF{};
        S->GetEffectiveFormats(nullptr, &PF, 0);
        const TTabTable* Tabs =
            TabManager && PF.TabTable >= 0 ? TabManager->GetTable(PF.TabTable) : nullptr;
        if (!Tabs || Tabs->IsEmpty()) {
            Unstopped = true;
            continue;
        }
        AnyTabs = true;
        // The last stop is the one that counts, and back() is valid because empty tables were
        // passed over above.
        const int32_t L = TabLeader(Tabs->Tabs.back());
        if (Leader < 0) {
            Leader = L;
        } else if (L != Leader) {
            Leader = 255;
            break;
        }
    }
    Options.RightAlignPageNumbers = !Unstopped;
    if (AnyTabs) Options.TabLeader = Leader;
}

// Builds the sample as RTF text, loads it and runs the same table operation on it as the command
// does on a real document, so the preview shows what that operation produces.
std::unique_ptr<TDoc> BuildTocPreviewDoc(const TGenerateTOC_Options& Options, TDoc* StyleSource,
                                         int32_t PageWidthTwips) {
    std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet"
                      "{\\s0\\f0\\fs24 Normal;}";
    for (int I = 1; I <= 9; ++I)
        Rtf += "{\\s" + std::to_string(I) + "\\sbasedon0\\f0\\fs24 heading " + std::to_string(I) +
               ";}";
    // With all margins at 0 the whole page width is text width. The lower bound of 1440 twips
    // keeps the page at least an inch wide.
    Rtf += "}\\paperw" + std::to_string(std::max(1440, PageWidthTwips)) +
           "\\margl0\\margr0\\margt0\\margb0 ";
    // A heading a page; the table goes on the first page with the first heading, so the
    // entries read 1 to 9.
    for (int I = 1; I <= 9; ++I)
        Rtf += "\\pard\\s" + std::to_string(I) + (I > 1 ? "\\pagebb" : "") + " Heading " +
               std::to_string(I) + "\\par";
    Rtf += "}";
    auto Doc = std::make_unique<TDoc>(true);
    if (!LoadRtfText(*Doc, Rtf)) return nullptr;
    // The table is inserted at the caret, which therefore has to stand at the very start, before
    // the first heading.
    Doc->SetCaretAt(0, 0, 0, 0);
    TGenerateTOCRequest Request(Options);
    Request.StyleSource = StyleSource;
    Doc->PerformOperation(opTableOfContents, TOpArgs{std::any(Request)});
    // The entries' page numbers need the pages of this document laid out.
    DocLayout(*Doc).PaginateAll();
    // This has to follow the pagination, since the page references take their numbers from the
    // laid-out pages. Limiting the update to that field type leaves other fields out of it.
    TDocRange Whole;
    Doc->GetWholeRange(Whole);
    TFieldTypeSet PageRefs;
    PageRefs.set(ftPageRef);
    Doc->UpdateFields(Whole, PageRefs);
    return Doc;
}

// Working starts as a copy of the shared options, so Cancel needs no undoing. The template list
// has to be filled before SetControls, which looks up the chosen row in it.
TTOCForm::TTOCForm(TComponent* AOwner, TDoc* ActiveDoc)
    : TStdDlgForm(AOwner), Working(Options.Internal.TOC), FActive(ActiveDoc) {
    namespace dp = dlgparts;
    SetCaption("Table Of Contents");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(600, 320);
    SetHelpTopic(TocHelpTopic);
    PreviewImg = dp::Make<platform::TPaintBox>(this, this, 8, 8, PreviewWidth, PreviewHeight);
    // Painting just copies the last rendered image; a repaint does not rebuild the sample. Until
    // the first rendering there is nothing to copy.
    PreviewImg->OnPaint = [this](TObject*) {
        platform::TDeviceContext* DC = PreviewImg->Canvas().Handle();
        if (DC && FImage)
            DC->BitBlt(0, 0, PreviewWidth, PreviewHeight, *FImage, 0, 0, platform::SRCCOPY);
    };
    ShowTitleChkBx = dp::Make<TCheckBox>(this, this, 320, 10, 120, 17, "Show titl&e:");
    TitleEdt = dp::Make<TEdit>(this, this, 440, 8, 150, 21);
    PageNumChkBx = dp::Make<TCheckBox>(this, this, 320, 40, 270, 17, "Show page &numbers");
    RightAlignChkBx =
        dp::Make<TCheckBox>(this, this, 320, 64, 270, 17, "&Right align page numbers");
    LeaderCmbBx = dp::List(this, this, 440, 90, 150);
    dp::Label(this, this, 320, 93, "&Tab leader:", LeaderCmbBx);
    // The position of an item is the TabLeader value it stands for, 0 to 3, so the order here must
    // not change on its own.
    for (const char* S : {"(none)", ".......", "-------", "____", ""})
        LeaderCmbBx->Items().Add(S);
    LevelUpDnEdt = dp::NumEdit(this, this, 440, 120, 60, 1, 9, 0, "");
    LevelUpDnEdt->NotifyChanges = true;
    dp::Label(this, this, 320, 123, "Show &levels:", LevelUpDnEdt);
    FormatCmbBx = dp::List(this, this, 440, 150, 150);
    dp::Label(this, this, 320, 153, "Use &formats from:", FormatCmbBx);

    Templates = TocTemplates();
    // A remembered template that is no longer listed is dropped from Working, and the format list
    // then falls back to "This document".
    if (!Working.Template.empty() &&
        std::none_of(Templates.begin(), Templates.end(),
                     [&](const std::string& T) { return SameName(T, Working.Template); }))
        Working.Template.clear();
    // Row 0 is the document itself and row N is Templates[N - 1]. The rows show bare file names,
    // so two templates in different folders may read alike; the row number tells them apart.
    FormatCmbBx->Items().Add("This document");
    for (const std::string& T : Templates)
        FormatCmbBx->Items().Add(std::filesystem::path(T).filename().string());

    auto Change = [this](TObject*) { ControlChange(); };
    ShowTitleChkBx->OnClick = Change;
    TitleEdt->OnChange = Change;
    PageNumChkBx->OnClick = Change;
    RightAlignChkBx->OnClick = Change;
    LeaderCmbBx->OnChange = Change;
    LevelUpDnEdt->OnValueChanged = Change;
    FormatCmbBx->OnChange = Change;
    SetControls();
}

TTOCForm::~TTOCForm() = default;

void TTOCForm::SetControls() {
    // Filling the controls can raise their change events. While the flag is set ControlChange
    // ignores them, otherwise half-filled controls would be read back into Working.
    dlgparts::TBusyScope Setting(FSetting);
    ShowTitleChkBx->SetChecked(Working.ShowTitle);
    TitleEdt->SetText(Working.Title);
    TitleEdt->SetEnabled(Working.ShowTitle);
    PageNumChkBx->SetChecked(Working.ShowPageNumbers);
    RightAlignChkBx->SetChecked(Working.RightAlignPageNumbers);
    RightAlignChkBx->SetEnabled(Working.ShowPageNumbers);
    // Values outside 0 to 3, such as 255 for mixed leaders, select the empty fifth item.
    LeaderCmbBx->SetItemIndex(Working.TabLeader >= 0 && Working.TabLeader < LeaderItemCount
                                  ? Working.TabLeader
                                  : LeaderItemCount);
    LeaderCmbBx->SetEnabled(Working.ShowPageNumbers && Working.RightAlignPageNumbers);
    // An edit that already holds the right number is left alone. Otherwise the number is brought
    // into 1 to 9, so 12 would show as 9.
    if (!LevelUpDnEdt->IsValid() || LevelUpDnEdt->Value() != Working.Levels)
        LevelUpDnEdt->SetValue(std::clamp(Working.Levels, 1, 9));
    int Row = 0;
    for (size_t I = 0; I < Templates.size(); ++I)
        if (!Working.Template.empty() && SameName(Templates[I], Working.Template)) Row = int(I) + 1;
    FormatCmbBx->SetItemIndex(Row);
    Preview();
}

void TTOCForm::ControlChange() {
    if (FSetting) return;
    Working.ShowTitle = ShowTitleChkBx->Checked();
    Working.Title = TitleEdt->Text();
    Working.ShowPageNumbers = PageNumChkBx->Checked();
    Working.RightAlignPageNumbers = RightAlignChkBx->Checked();
    // The empty item is no choice of a leader: while it is selected, Working keeps its value, for
    // example 255.
    if (LeaderCmbBx->ItemIndex() >= 0 && LeaderCmbBx->ItemIndex() < LeaderItemCount)
        Working.TabLeader = LeaderCmbBx->ItemIndex();
    const int Row = FormatCmbBx->ItemIndex();
    if (Row > 0 && size_t(Row) <= Templates.size()) {
        // Alignment and leader are taken from the styles only when the template differs from the
        // current one. Doing it at every event would overwrite what the user then sets by hand.
        const std::string& Name = Templates[size_t(Row - 1)];
        // A template chosen anew brings its entries' alignment and leader.
        if (!SameName(Name, Working.Template)) {
            Working.Template = Name;
            // The opened template is remembered by name. Going from a template to "This document"
            // and back takes its options again without opening it again.
            if (!SameName(Name, FTemplateName)) {
                FTemplateOwned.reset();
                FTemplate = GetDocDispatcher().OpenTemplateDoc(Name, FTemplateOwned);
                FTemplateName = Name;
            }
            if (FTemplate) TocOptionsFromStyles(*FTemplate, Working);
        }
    } else {
        Working.Template.clear();
    }
    // While the levels edit is invalid the other changes are still stored, but the controls and
    // the preview wait until it holds a valid number.
    if (LevelUpDnEdt->IsValid()) {
        Working.Levels = LevelUpDnEdt->Value();
        SetControls();
    }
}

void TTOCForm::Preview() {
    std::unique_ptr<TDoc> Sample =
        BuildTocPreviewDoc(Working, FActive, (PreviewWidth - 14) * TwipsPerPixel);
    ++PreviewCount;
    // A sample that could not be built leaves the previous image on show, though the attempt has
    // been counted.
    if (!Sample) return;
    TDocPreviewer Previewer;
    Previewer.ScreenWidth = PreviewWidth;
    Previewer.ScreenHeight = PreviewHeight;
    Previewer.Adopt(std::move(Sample));
    FImage = Previewer.Render();
    PreviewImg->Invalidate();
}

void TTOCForm::ButtonsClick(TObject* Sender) {
    // The base handler runs first, so that the result set to mrNone below for invalid levels is
    // the last word and the dialog stays open.
    TStdDlgForm::ButtonsClick(Sender);
    if (!dlgparts::IsOkButton(Sender)) return;
    if (!LevelUpDnEdt->IsValid()) {
        LevelUpDnEdt->ReportInvalid();
        SetModalResult(platform::mrNone);
    }
}

bool ShowTOCDialog(TDoc* ActiveDoc) {
    // The form has no owner, so it is deleted here, after its Working record has been copied.
    auto* Form = TForm::Create<TTOCForm>(nullptr, ActiveDoc);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    if (Ok) Options.Internal.TOC = Form->Working;
    delete Form;
    return Ok;
}

void AddTocCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmTableOfContents,
                {[](TCommandManager& Manager) {
                     TDoc* Doc = Manager.GetCommandDoc();
                     return Doc && !Doc->EditedHeaderFooter && !Doc->IsSelectionInNotes();
                 },
                 [](TCommandManager& Manager, const void*) {
                     TDoc* Doc = Manager.GetCommandDoc();
                     if (!Doc) return false;
                     // From a table's context menu: the dialog opens on that table's options.
                     const TContextClick* Click = Manager.ContextClick;
                     TField* Table = nullptr;
                     if (Click)
                         for (TField* F : Click->Tocs)
                             if (Doc->HasField(F)) {
                                 Table = F;
                                 break;
                             }
                     // Saved before the parse, which writes the clicked table's options over the
                     // shared ones for the dialog to start from.
                     const TGenerateTOC_Options Saved = Options.Internal.TOC;
                     if (Table) ParseTocCode(Table->Code, Options.Internal.TOC);
                     const bool Ok = ShowTOCDialog(Doc);
                     if (Ok) {
                         TGenerateTOCRequest Request(Options.Internal.TOC);
                         Doc->PerformOperation(opTableOfContents, TOpArgs{std::any(Request)});
                     }
                     // Table serves only as a flag here and is not dereferenced, since the
                     // operation may have changed the document's fields. After Cancel the saved
                     // options return complete.
                     if (Table) {
                         // The stored options stay; the title and template chosen are kept.
                         const TGenerateTOC_Options Chosen = Options.Internal.TOC;
                         Options.Internal.TOC = Saved;
                         if (Ok) {
                             Options.Internal.TOC.Title = Chosen.Title;
                             Options.Internal.TOC.Template = Chosen.Template;
                         }
                     }
                     return true;
                 }});
}

} // namespace mv
