/*
 * Lets the user pick columns of a CSV file and arrange them on address lines, then turns the rows
 * into a list of addresses. ImportCSV reads the file, runs the form and, after OK, converts the
 * rows and remembers the arrangement in Options. Inside the form, Template is the state that
 * counts: ticking columns rebuilds it and a finished drag changes it. LayoutTemplate derives the
 * item rectangles, the scroll range, the sample and the state of the OK button from it, so it has
 * to run after each change. Items are kept in unscrolled coordinates; painting subtracts the
 * scroll position and the mouse methods add it.
 */
#include "panels/ImportCSV.h"

#include <algorithm>

#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t CsvBoxWidth = 380, CsvBoxHeight = 150;

// The names are separated by CR LF with none after the last, a form InitialCsvTemplate splits
// again on the next import.
std::string JoinColumnNames(const std::vector<std::string>& Names) {
    std::string Out;
    for (const std::string& N : Names)
        Out += (Out.empty() ? "" : "\r\n") + N;
    return Out;
}

} // namespace

// Rows[0] is read as the header without a check, so the rows must not be empty; ReadCsvFile
// accepts a file only with a header and at least one more row.
TImportCSVForm::TImportCSVForm(TComponent* AOwner, std::vector<TCsvRow> ARows)
    : TStdDlgForm(AOwner), Rows(std::move(ARows)) {
    SetCaption("Import Addresses from CSV File");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(600, 330);
    ValNameLstBx = Make<platform::TCheckListBox>(this, this, 10, 24, 190, 260);
    Label(this, this, 10, 6, "&Select items to import:", ValNameLstBx);
    for (const std::string& Name : Rows[0])
        ValNameLstBx->Items().Add(Name);
    ValNameLstBx->OnClickCheck = [this](TObject*) { ValNameLstBxClickCheck(); };
    TemplatePaintBx = Make<TPaintBox>(this, this, 210, 24, CsvBoxWidth, CsvBoxHeight);
    Make<TLabel>(this, this, 210, 6, 380, 15, "Specify import order:");
    TemplatePaintBx->OnPaint = [this](TObject*) { PaintTemplate(); };
    TemplatePaintBx->OnMouseDown = [this](TObject*, platform::TMouseButton, TShiftState, int X,
                                          int Y) { MouseDown(X, Y); };
    TemplatePaintBx->OnMouseMove = [this](TObject*, TShiftState, int X, int Y) { MouseMove(X, Y); };
    TemplatePaintBx->OnMouseUp = [this](TObject*, platform::TMouseButton, TShiftState, int X,
                                        int Y) { MouseUp(X, Y); };
    ScrollBar = Make<platform::TScrollBar>(this, this, 210, 24 + CsvBoxHeight, CsvBoxWidth, 16);
    ScrollBar->SetKind(platform::sbHorizontal);
    ScrollBar->OnChange = [this](TObject*) { TemplatePaintBx->Invalidate(); };
    Make<TLabel>(this, this, 210, 196, 380, 15, "Note: use Drag && Drop to reorder items above.");
    SampleMemo = Make<platform::TMemo>(this, this, 210, 232, 380, 56);
    SampleMemo->SetReadOnly(true);
    SampleMemo->SetWordWrap(false);
    Label(this, this, 210, 214, "Sa&mple imported address:", SampleMemo);
    const auto& Env = Options.Internal.Envelopes;
    Template = InitialCsvTemplate(Rows[0], Env.CSVNames, Env.CSVTemplate);
    // The ticks follow the template, compared by name, so the list and the arrangement agree from
    // the start.
    for (int I = 0; I < ValNameLstBx->Count(); ++I)
        ValNameLstBx->SetChecked(I, std::find(Template.Columns.begin(), Template.Columns.end(),
                                              Rows[0][size_t(I)]) != Template.Columns.end());
    // Measured before the first layout, because the item height sets the spacing of the lines.
    ItemH = TemplatePaintBx->Canvas().TextHeight(u"Ag") + 2;
    LayoutTemplate();
}

// The columns return to header order with default lines, so an arrangement made by dragging is
// given up. Three ticked columns get the digits "012", one line each.
void TImportCSVForm::ValNameLstBxClickCheck() {
    Template.Columns.clear();
    for (int I = 0; I < ValNameLstBx->Count(); ++I)
        if (ValNameLstBx->Checked(I)) Template.Columns.push_back(Rows[0][size_t(I)]);
    Template.Digits = DefaultCsvDigits(Template.Columns.size());
    LayoutTemplate();
}

void TImportCSVForm::LayoutTemplate() {
    TCanvas& Canvas = TemplatePaintBx->Canvas();
    Items = LayoutCsvTemplate(
        Template, [&](const std::string& S) { return Canvas.TextWidth(platform::Utf8ToWide(S)); },
        ItemH);
    const int32_t Content = CsvTemplateContentWidth(Items);
    const bool Scroll = Content > CsvBoxWidth;
    ScrollBar->SetVisible(Scroll);
    if (Scroll) {
        ScrollBar->SetPageSize(CsvBoxWidth);
        ScrollBar->SetSmallChange(std::max(1, CsvBoxWidth / 10));
        ScrollBar->SetLargeChange(std::max(1, CsvBoxWidth * 9 / 10));
        // Keeps the position within the content when it has become narrower: for a content 500
        // wide in the box of 380 the position is at most 120.
        ScrollBar->SetParams(std::min(ScrollBar->Position(), Content - CsvBoxWidth), 0, Content - 1,
                             false);
    } else {
        ScrollBar->SetParams(0, 0, 0, false);
    }
    const std::vector<size_t> Importable = ImportableCsvRows(Rows, Template);
    std::string Sample;
    // The sample is the first row that would be imported, built by the same function as the import
    // itself.
    if (!Importable.empty()) Sample = BuildCsvAddress(Rows[0], Rows[Importable[0]], Template);
    // The address uses CR LF; the memo gets plain LF. Each replacement shortens the text, so the
    // loop ends.
    for (size_t P; (P = Sample.find("\r\n")) != std::string::npos;)
        Sample.replace(P, 2, "\n");
    SampleMemo->SetText(Sample);
    if (TDlgButton* Ok = DlgButtons()->ButtonsByKind(dbkOK))
        Ok->SetEnabled(!Template.Columns.empty());
    TemplatePaintBx->Invalidate();
}

void TImportCSVForm::PaintTemplate() {
    TCanvas& C = TemplatePaintBx->Canvas();
    const int32_t Shift = ScrollBar->Visible() ? ScrollBar->Position() : 0;
    C.Brush().Color = clWindow;
    C.FillRect({0, 0, CsvBoxWidth, CsvBoxHeight});
    C.Brush().Color = clBtnShadow;
    // The frame encloses six lines with 4 pixels to spare: at an item height of 16 the last line
    // ends at 5 * 20 + 10 + 16 = 126 and the frame at 130.
    C.FrameRect({6 - Shift, 6, std::max(CsvBoxWidth, CsvTemplateContentWidth(Items)) - 6 - Shift,
                 6 * ItemH + 34});
    for (size_t I = 0; I < Items.size(); ++I) {
        const TCsvItemRect& R = Items[I];
        const TRect Box{R.Left - Shift, R.Top, R.Right - Shift, R.Bottom};
        const bool Dragging = int32_t(I) == Dragged;
        C.Brush().Color = Dragging ? clHighlight : clWindow;
        C.FillRect(Box);
        C.Font().SetColor(Dragging ? clHighlightText : clWindowText);
        C.TextOut(Box.Left + 2, Box.Top + 1, platform::Utf8ToWide(Template.Columns[I]));
        C.Brush().Color = clBtnShadow;
        C.FrameRect(Box);
    }
    if (Dragged >= 0) {
        // The same formula as the top of a line in LayoutCsvTemplate; the two must change together
        // or the marker misses its line.
        const int32_t Top = Drop.Line * (ItemH + 4) + 10;
        C.Brush().Color = clWindowText;
        C.FillRect({Drop.MarkerX - Shift, Top, Drop.MarkerX + 2 - Shift, Top + ItemH});
    }
}

void TImportCSVForm::MouseDown(int X, int Y) {
    // A single item has nothing to be reordered against.
    if (Template.Columns.size() < 2) return;
    const int32_t Shift = ScrollBar->Visible() ? ScrollBar->Position() : 0;
    for (size_t I = 0; I < Items.size(); ++I)
        if (X + Shift >= Items[I].Left && X + Shift < Items[I].Right && Y >= Items[I].Top &&
            Y < Items[I].Bottom) {
            Dragged = int32_t(I);
            // The target is set at once, so the repaint already has a valid place for the marker
            // before the mouse moves.
            Drop = CsvDropTargetAt(Template, Items, Dragged, X + Shift, Y, ItemH);
            TemplatePaintBx->Invalidate();
            return;
        }
}

void TImportCSVForm::MouseMove(int X, int Y) {
    if (Dragged < 0) return;
    const int32_t Shift = ScrollBar->Visible() ? ScrollBar->Position() : 0;
    Drop = CsvDropTargetAt(Template, Items, Dragged, X + Shift, Y, ItemH);
    TemplatePaintBx->Invalidate();
}

void TImportCSVForm::MouseUp(int X, int Y) {
    if (Dragged < 0) return;
    const int32_t Shift = ScrollBar->Visible() ? ScrollBar->Position() : 0;
    const int32_t From = Dragged;
    // The drag ends whatever follows. A release outside the box leaves the template as it was, and
    // the layout below still repaints to remove the highlight and the marker.
    Dragged = -1;
    if (X >= 0 && X < CsvBoxWidth && Y >= 0 && Y < CsvBoxHeight)
        MoveCsvColumn(Template, From, CsvDropTargetAt(Template, Items, From, X + Shift, Y, ItemH));
    LayoutTemplate();
}

void TImportCSVForm::ButtonsClick(TObject* Sender) {
    // The base class goes first, so that mrNone replaces a result it has set and the dialog stays
    // open when no column is chosen.
    TStdDlgForm::ButtonsClick(Sender);
    if (IsOkButton(Sender) && Template.Columns.empty()) SetModalResult(platform::mrNone);
}

bool ImportCSV(const std::string& FileName, TEnvAddressList& List) {
    std::vector<TCsvRow> Rows;
    if (!ReadCsvFile(FileName, LocaleListSeparator(), Rows)) {
        ShowWarningMsg(InvalidCsvMessage(FileName));
        return false;
    }
    auto* Form = platform::TForm::Create<TImportCSVForm>(nullptr, std::move(Rows));
    const bool Ok = Form->ShowModal() == platform::mrOk;
    // List and the remembered arrangement change only after OK. List is replaced, not extended,
    // and the form must still exist here because its rows and template are read.
    if (Ok) {
        List = ImportCsvEntries(Form->Rows, Form->Template);
        Options.Internal.Envelopes.CSVNames = JoinColumnNames(Form->Template.Columns);
        Options.Internal.Envelopes.CSVTemplate = Form->Template.Digits;
    }
    delete Form;
    return Ok;
}

} // namespace mv
