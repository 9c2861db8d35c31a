/*
 * Lets the user choose which way the document's notes are turned over and passes the notes
 * concerned to a single document operation. The dialog looks at the kinds of note present and
 * enables the choices that make sense for them. After OK, the choice becomes a number, the number
 * selects a span of paragraphs in the note stories, and the note fields found there go to
 * opConvertNotes as one list.
 */
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/PerformOp.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/ConvertNotes.h"
#include "panels/DialogBuilders.h"
#include "panels/Footnotes.h"
#include "panels/UiNames.h"

namespace mv {

using namespace mv::dlgparts;

// For a swap the span runs from the first footnote paragraph to the last endnote paragraph, so it
// counts on the footnote story lying before the endnote story. A negative First gives an empty
// list.
std::vector<TField*> NotesToConvert(TDoc& Doc, int Which) {
    std::vector<TField*> Notes;
    const int32_t First = Doc.StoryFirstPar(Which == 1 ? stEndnotes : stFootnotes);
    const int32_t Last = Doc.StoryLastPar(Which == 0 ? stFootnotes : stEndnotes);
    for (int32_t P = First; P >= 0 && P <= Last && P < Doc.ParCount();) {
        TDocPos Pos;
        Pos.Par = P;
        TDocRange Range{};
        TField* Note = Doc.FindFieldAt(Pos, &Range, {}, 255, fkNoteText);
        if (Note) {
            Notes.push_back(Note);
            // Goes on behind the note's last paragraph, so a note over paragraphs 4 to 6 is listed
            // once and the search resumes at 7. The max guarantees that P moves forward.
            P = std::max(P, Doc.GetFieldRange(Note).To.Par) + 1;
        } else {
            ++P;
        }
    }
    return Notes;
}

TConvertNotesForm::TConvertNotesForm(TComponent* AOwner, TDoc& Doc) : TStdDlgForm(AOwner) {
    SetCaption("Convert Notes");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(300, 120);
    bool Foot = false, End = false;
    for (const auto& F : Doc.Fields)
        if (F->Kind == fkNoteText) (F->NoteKind == 0 ? Foot : End) = true;
    F2ERadBtn =
        Make<TRadioButton>(this, this, 12, 12, 276, 17, "Convert all &footnotes to endnotes");
    E2FRadBtn =
        Make<TRadioButton>(this, this, 12, 36, 276, 17, "Convert all &endnotes to footnotes");
    SwapRadBtn = Make<TRadioButton>(this, this, 12, 60, 276, 17, "&Swap footnotes and endnotes");
    F2ERadBtn->SetEnabled(Foot);
    E2FRadBtn->SetEnabled(End);
    // A swap needs notes of both kinds. Without notes no button is enabled or checked.
    SwapRadBtn->SetEnabled(Foot && End);
    if (Foot)
        F2ERadBtn->SetChecked(true);
    else if (End)
        E2FRadBtn->SetChecked(true);
    for (TRadioButton* R : {F2ERadBtn, E2FRadBtn, SwapRadBtn})
        R->OnDblClick = [this](TObject*) { SetModalResult(platform::mrOk); };
}

int TConvertNotesForm::Which() const {
    if (SwapRadBtn->Checked()) return 2;
    return E2FRadBtn->Checked() ? 1 : 0;
}

bool ShowConvertNotesDialog(TDoc& Doc) {
    auto* Form = TForm::Create<TConvertNotesForm>(nullptr, Doc);
    bool Converted = false;
    // Which returns 0 when no button is checked, so the buttons are tested first; otherwise OK
    // with no choice would count as footnotes to endnotes.
    if (Form->ShowModal() == platform::mrOk &&
        (Form->F2ERadBtn->Checked() || Form->E2FRadBtn->Checked() || Form->SwapRadBtn->Checked())) {
        const std::vector<TField*> Notes = NotesToConvert(Doc, Form->Which());
        if (!Notes.empty()) {
            Doc.PerformOperation(opConvertNotes, TOpArgs{std::any(Notes)});
            Converted = true;
        }
    }
    delete Form;
    return Converted;
}

} // namespace mv
