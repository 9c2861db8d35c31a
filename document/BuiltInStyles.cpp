// Bringing built-in styles into a document's style sheet and setting outline levels. Notes,
// header/footer editing and heading commands need styles ("Footnote Text", "Header",
// "Heading 1", ...) a document may lack: they come from the default template of the
// document's format, else from the program's default style list, as one recorded change of
// the style sheet that keeps the paragraphs' direct formatting.
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"

namespace mv {

namespace {

// The default template's document while a command needs it; freed with the holder unless it
// is an open document.
struct TBisTemplate {
    TDoc* Doc = nullptr;
    std::unique_ptr<TDoc> Owned;

    explicit TBisTemplate(TDoc& Target) {
        TDocFileServices& Files = DocFileServices();
        const std::string Name = Files.DefaultTemplateFile(Target);
        if (!Name.empty()) Doc = Files.OpenTemplateDoc(Name, Owned);
        if (Doc == &Target || (Doc && !Doc->Styles)) Doc = nullptr;
    }
    const TStyleList* Styles() const { return Doc ? Doc->Styles.get() : nullptr; }
};

const TStyleList* BisProgramStyles() {
    return StyleManager ? &StyleManager->DefaultStyles : nullptr;
}

// The header/footer tab table made from the page setup of paragraph 0: a centred stop in the
// middle of the text width and a right stop at its end.
int32_t BisHeaderFooterTabTable(TDoc& Doc) {
    if (!TabManager || Doc.ParCount() == 0) return -1;
    const TSection* S = Doc.PageSetupSectionOfPar(0);
    if (!S) return -1;
    const TPageSetup& P = S->PageSetup;
    const int32_t W = P.PageWidth - P.LeftMargin - P.RightMargin;
    TTabTable T;
    T.Add(PackTabStop(W / 2, tkCenter, tlNone));
    T.Add(PackTabStop(W, tkRight, tlNone));
    return TabManager->RegisterTable(T);
}

// Imports from Source the built-in styles of Ids that the document lacks and Source has.
// ClearLists drops the list format of the imported styles; HeaderFooterTabs gives imported
// "Header" and "Footer" styles the tab stops of the text width. True when a change was made.
bool BisImportStyles(TDoc& Doc, const TStyleList* Source, const std::vector<int32_t>& Ids,
                     bool ClearLists, bool HeaderFooterTabs) {
    if (!Source || !Doc.Styles) return false;
    TImportStylesInfo Import;
    Import.Mode = 0;
    Import.Source = Source;
    Import.ReplaceSelectedOnly = true;
    for (int32_t Id : Ids) {
        if (Doc.Styles->IndexOfBuiltIn(Id) != -1) continue;
        const int32_t s = Source->IndexOfBuiltIn(Id);
        if (s != -1) Import.Selected.push_back(s);
    }
    if (Import.Selected.empty()) return false;

    auto Info = std::make_unique<TFormatStyleListInfo>();
    Info->Styles = std::make_unique<TStyleList>(&Doc);
    Info->Styles->Assign(*Doc.Styles);
    if (!Info->Styles->ImportStyles(Import, false) || Import.Added.empty()) return false;
    TStyleList& New = *Info->Styles;
    if (ClearLists)
        for (int32_t i : Import.Added)
            if (New.IsValidIndex(i)) New[i].ParFormat.List = 0;
    if (HeaderFooterTabs) {
        const int32_t Table = BisHeaderFooterTabTable(Doc);
        for (int32_t i : Import.Added)
            if (New.IsValidIndex(i) &&
                (New[i].BuiltInId == bsHeader || New[i].BuiltInId == bsFooter))
                New[i].ParFormat.TabTable = Table;
    }
    Info->StyleIndex = -1;
    Info->KeepDirectFormatting = 1;
    Doc.FormatStyleList(Doc.Selection.get(), nullptr, std::move(Info));
    return true;
}

void BisEnsureStyles(TDoc& Doc, const std::vector<int32_t>& Ids, bool HeaderFooter) {
    if (!Doc.Styles) return;
    bool Missing = false;
    for (int32_t Id : Ids)
        Missing = Missing || Doc.Styles->IndexOfBuiltIn(Id) == -1;
    if (!Missing) return;
    {
        TBisTemplate Template(Doc);
        BisImportStyles(Doc, Template.Styles(), Ids, false, false);
    }
    BisImportStyles(Doc, BisProgramStyles(), Ids, false, HeaderFooter);
}

} // namespace

void TDoc::EnsureBuiltInStyle(uint8_t Id) {
    BisEnsureStyles(*this, {int32_t(Id)}, false);
}

void TDoc::EnsureHeaderFooterStyles() {
    BisEnsureStyles(*this, {bsHeader, bsFooter}, true);
}

void TDoc::SetOutlineLevel(int32_t FirstPar, int32_t LastPar, int32_t Level) {
    if (!Styles || FirstPar < 0 || LastPar < FirstPar || LastPar >= ParCount()) return;
    Level = std::clamp(Level, 0, 9);
    TDocRange R;
    MakeRange(FirstPar, 0, LastPar, 1, R);
    TParFormat F;
    ResetParFormat(F);
    F.OutlineLevel = Level;
    auto StyleOfFirst = [&]() -> const TStyle* {
        const int32_t s = Par(FirstPar).ParFormat.Style;
        return Styles->IsValidIndex(s) ? &(*Styles)[s] : nullptr;
    };

    if (Level == 9) {
        const TStyle* S = StyleOfFirst();
        if (S && S->ParFormat.OutlineLevel != NotSet && S->ParFormat.OutlineLevel != 9)
            ApplyStyle(nullptr, &R, 0, true, nullptr, nullptr);
        if (Par(FirstPar).ParFormat.OutlineLevel != 9) FormatParagraphs(nullptr, &R, F);
        return;
    }

    const TStyle* S = StyleOfFirst();
    if (S && S->IsHeading()) {
        const int32_t Id = Level + 1;
        if (Styles->IndexOfBuiltIn(Id) == -1) {
            bool Fetched;
            {
                TBisTemplate Template(*this);
                Fetched = BisImportStyles(*this, Template.Styles(), {Id}, true, false);
            }
            if (!Fetched) BisImportStyles(*this, BisProgramStyles(), {Id}, false, false);
        }
        const int32_t Heading = Styles->IndexOfBuiltIn(Id);
        if (Heading != -1) ApplyStyle(nullptr, &R, Heading, true, nullptr, nullptr);
        return;
    }

    // A user style whose name ends in the digit of the paragraph's level may have siblings for
    // the other levels ("Chapter 2" -> "Chapter 3").
    if (S) {
        const int32_t Own = Par(FirstPar).ParFormat.OutlineLevel;
        if (Own >= 0 && Own < 9 && !S->Name.empty() && S->Name.back() == char('1' + Own)) {
            std::string Name = S->Name;
            Name.back() = char('1' + Level);
            const int32_t T = Styles->IndexOfName(Name);
            if (T != -1 && (*Styles)[T].ParFormat.OutlineLevel == Level) {
                ApplyStyle(nullptr, &R, T, true, nullptr, nullptr);
                return;
            }
        }
    }
    FormatParagraphs(nullptr, &R, F);
}

} // namespace mv
