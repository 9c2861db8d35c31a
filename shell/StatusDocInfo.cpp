// What the status bar's panels show of a document, read from the document, its layout and
// its files companion.
#include <algorithm>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "files/DocFiles.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"
#include "shell/StatusBar.h"

namespace mv {

namespace {

// The format code of encrypted documents.
constexpr int32_t EncryptedFormat = 4;

int32_t SectionNumber(TDoc& Doc, const TSection* Section) {
    for (size_t i = 0; i < Doc.Sections.size(); ++i)
        if (Doc.Sections[i].get() == Section) return int32_t(i) + 1;
    return 1;
}

} // namespace

void FillStatusDocInfo(TDoc& Doc, TStatusDocInfo& Info) {
    TDocLayout& Layout = DocLayout(Doc);
    Info.DocKey = &Doc;
    Info.ViewMode = Doc.ViewMode;
    Info.DraftView = Doc.ViewMode == vmDraft;
    Info.PageView = !Info.DraftView;

    TDocPos Pos = Doc.Caret;
    if (Pos.Par >= 0 && Pos.Par < Doc.ParCount()) Layout.LocatePosition(Pos, false);
    Info.Page = std::max(0, Pos.Page) + 1;
    Info.PageCount = std::max(1, Layout.PageCount());
    Info.PaginationComplete = Layout.PaginationComplete();
    Info.EditingHeaderFooter = Doc.EditedHeaderFooter != nullptr;
    // While a header or footer is edited, the section is that of the page it is edited on.
    const TSection* Section =
        Info.EditingHeaderFooter
            ? Layout.SectionOfPage(Doc.EditedHeaderFooterPage)
            : (Pos.Par >= 0 && Pos.Par < Doc.ParCount() ? Doc.SectionOfPar(Pos.Par) : nullptr);
    Info.Section = SectionNumber(Doc, Section);
    Info.SectionCount = std::max<int32_t>(1, int32_t(Doc.Sections.size()));
    Info.HasSelection = Doc.HasSelection();

    // Caret line and column.
    Info.DocLine = Info.PageLine = Info.Column = 1;
    Info.LineTopTwips = 0;
    if (Pos.Par >= 0 && Pos.Par < Doc.ParCount()) {
        const TPar& Par = Doc.Par(Pos.Par);
        int32_t Before = 0;
        for (int32_t p = 0; p < Pos.Par; ++p)
            Before += Doc.Par(p).LineCount();
        Info.DocLine = Before + Pos.Line + 1;
        if (Pos.Line >= 0 && size_t(Pos.Line) < Par.Lines.size()) {
            const TLine& Line = *Par.Lines[size_t(Pos.Line)];
            Info.Column = std::max(0, Pos.Char - Line.FirstChar) + 1;
            // Line tops are screen pixels at 100 % zoom, from the page's top edge.
            Info.LineTopTwips = MulDiv(Line.Top, 1440, ScreenPixelsPerInch());
            if (Line.Page) {
                const auto& Body = Line.Page->BodyLines;
                auto It = std::find(Body.begin(), Body.end(), &Line);
                if (It != Body.end()) Info.PageLine = int32_t(It - Body.begin()) + 1;
            }
        }
    }

    Info.Modified = Doc.Modified != 0;
    int32_t Lang = Doc.CurCharFormat.Language;
    Info.Language = Lang > 0 ? Lang : 0;
    Info.SpellState = ProofingServices().BackgroundSpellState(Doc);
    if (TDocForm* Form = DocFormOf(Doc)) Info.TypedChars = Form->TypedCharCount();
    Info.WritingTimeMs = int64_t(Doc.EditingTime());
    TDocFiles& Files = DocFiles(Doc);
    Info.Icons = {Files.SafeCopyExists && !Files.SafeCopyRunning, Files.RestoredSafeCopy,
                  Doc.FormatCode == EncryptedFormat};
}

} // namespace mv
