/*
 * Builds and runs the dialog that edits one character format record, and applies its result to the
 * selection, the format brush, a search format or the default template. Rec and FontName are the
 * state behind the controls: one method reads the controls into them, guided by the control that
 * changed, and its counterpart writes them back to the controls and repaints the preview. A typed
 * font name becomes a font number in Validate, so Copy, Default and the closing buttons go through
 * it before Rec is used. Controls carry the index of their record field as a tag, which the check
 * box loops and SetUndefined rely on.
 */
#include "panels/FontFormatForm.h"

#include <algorithm>
#include <cctype>

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "docwindow/FindReplaceForm.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/DrawUtils.h"
#include "foundation/Fonts.h"
#include "foundation/FormatDescr.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "layout/HeadlessRender.h"
#include "panels/ColorPalForm.h"
#include "panels/DialogParts.h"
#include "panels/FontFormatRules.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

WideString FontPreviewText;

// Row i of the underline list stands for kind i of this table, so row 1 gives kind 2 and row 6
// gives kind 20. UnderlineNames must keep the same order.
const int32_t FontDialogUnderlineKinds[18] = {0,  2,  1, 3,  6,  4,  20, 7,  23,
                                              39, 55, 9, 25, 10, 26, 11, 27, 43};

namespace {

const char* const UnderlineNames[18] = {"(none)",
                                        "Words only",
                                        "Single",
                                        "Double",
                                        "Thick",
                                        "Dotted",
                                        "Heavy dotted",
                                        "Dash",
                                        "Heavy dash",
                                        "Long dash",
                                        "Heavy long dash",
                                        "Dot-dash",
                                        "Heavy dot-dash",
                                        "Dot-dot-dash",
                                        "Heavy dot-dot-dash",
                                        "Wave",
                                        "Heavy wave",
                                        "Double wave"};

constexpr int PreviewWidth = 380, PreviewHeight = 66;

// The reverse lookup from kind to row; a kind outside the table gives -1, which leaves the list
// without a selection.
int UnderlineRow(int32_t Kind) {
    for (int i = 0; i < 18; ++i)
        if (FontDialogUnderlineKinds[i] == Kind) return i;
    return -1;
}

// The size of a half-point value as the size list shows it ("10.5").
std::string SizeText(int32_t HalfPoints) {
    // An odd value has a half point left over: 21 gives "10" and then ".5".
    std::string S = std::to_string(HalfPoints / 2);
    if (HalfPoints % 2) S += ".5";
    return S;
}

std::string TrimSpaces(const std::string& S) {
    const size_t B = S.find_first_not_of(" \t");
    // Text of blanks alone is caught here, since substr would throw when started at npos.
    if (B == std::string::npos) return {};
    return S.substr(B, S.find_last_not_of(" \t") - B + 1);
}

} // namespace

TFontFormatForm::TFontFormatForm(TComponent* AOwner, const TCharFormat& Format, uint8_t Flags)
    : TRecordDlgForm(AOwner, Flags & fdAllowUndefined), Rec(Format),
      NoHighlight(Flags & fdNoHighlight) {
    SetCaption("Font Format");
    SetClientSize(420, 420);
    // With the font not set, FontName stays empty; Validate accepts that pair when undefined
    // fields are allowed.
    if (FontManager && Rec.Font != NotSet) FontName = FontManager->GetRegFontName(Rec.Font);

    auto Notify = [this](TObject* Sender) { Changed(Sender); };
    // The tag is the field's index in the record. Two controls may share one, as the name edit and
    // the name list do.
    auto Tagged = [this](TControl* C, int32_t Field) { Tag(C, Field); };
    FontPage = AddPage("Font", 404, 290);
    SpacingPage = AddPage("Spacing", 404, 290);

    // ---- Font page
    FontNameEdt = new TEdit(this);
    FontNameEdt->SetParent(FontPage);
    FontNameEdt->SetBounds(8, 24, 180, 21);
    AddDialogLabel(FontPage, "&Font:", 8, 6, FontNameEdt);
    Tagged(FontNameEdt, cfFont);
    FontNameLstBx = new TListBox(this);
    FontNameLstBx->SetParent(FontPage);
    FontNameLstBx->SetBounds(8, 48, 180, 96);
    Tagged(FontNameLstBx, cfFont);
    if (FontManager) {
        std::vector<TFontNameEntry> Names;
        FontManager->GetFontNames(Names);
        for (const TFontNameEntry& N : Names)
            FontNameLstBx->Items().Add(N.Name);
    }
    FontNameEdt->OnChange = [this, Notify](TObject* Sender) {
        // FSetting is true while the record is being written to the controls, so a text set by the
        // program does not scroll the list.
        if (!FSetting) {
            // The list scrolls to the first name beginning with the typed text.
            const std::string Typed = FontNameEdt->Text();
            TStrings& Items = FontNameLstBx->Items();
            for (int i = 0; i < Items.Count() && !Typed.empty(); ++i) {
                const std::string Name = Items.Strings(i);
                if (Name.size() >= Typed.size() &&
                    std::equal(Typed.begin(), Typed.end(), Name.begin(), [](char a, char b) {
                        // The casts to uint8_t matter: tolower is undefined for negative values,
                        // which bytes above 127 can be where char is signed.
                        return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
                    })) {
                    FontNameLstBx->SetTopIndex(i);
                    break;
                }
            }
        }
        Notify(Sender);
    };
    FontNameLstBx->OnClick = Notify;
    FontNameLstBx->OnDblClick = [this](TObject* Sender) { ButtonsClick(Sender); };

    FontSizeEdt = new TValidationEdit(this);
    FontSizeEdt->SetParent(FontPage);
    // With one digit after the separator the edit counts in tenths of a point, so the limits 10
    // and 10000 mean 1 pt and 1000 pt.
    FontSizeEdt->SetNrOfDigitsAfterSeparator(1);
    FontSizeEdt->SetMin(10);
    FontSizeEdt->SetMax(10000);
    FontSizeEdt->SetBounds(194, 24, 60, 21);
    AddDialogLabel(FontPage, "&Size:", 194, 6, FontSizeEdt);
    Tagged(FontSizeEdt, cfSize);
    FontSizeEdt->OnChange = Notify;
    FontSizeLstBx = new TListBox(this);
    FontSizeLstBx->SetParent(FontPage);
    FontSizeLstBx->SetBounds(194, 48, 60, 96);
    Tagged(FontSizeLstBx, cfSize);
    {
        const std::vector<int32_t>& Sizes =
            Options.General.FontSizes.empty() ? DefaultFontSizes() : Options.General.FontSizes;
        // The object slot of each row holds the size in half points as a plain number, not a
        // pointer to anything. Reading and selecting a size go by this number and not by the text.
        for (int32_t S : Sizes)
            FontSizeLstBx->Items().AddObjectW(TStrings::ToWide(SizeText(S)),
                                              reinterpret_cast<void*>(intptr_t(S)));
    }
    FontSizeLstBx->OnClick = Notify;
    FontSizeLstBx->OnDblClick = [this](TObject* Sender) { ButtonsClick(Sender); };

    // Creates a colour box 18 pixels below its label and ties it to its field. It starts with the
    // first palette colour as special swatch, which the highlight box replaces further down.
    auto MakeColorBox = [&](const char* Caption, int Left, int Top, int32_t Field) {
        auto* C = new TColorPalComboBox(this);
        C->SetParent(FontPage);
        C->SetBounds(Left, Top + 18, 120, 22);
        AddDialogLabel(FontPage, Caption, Left, Top, C);
        C->SpecialSwatch = ColorManager ? ColorManager->GetCurrentPalette()[0].Color : 0;
        C->OnChange = Notify;
        Tagged(C, Field);
        return C;
    };
    ColorCmbBx = MakeColorBox("&Color:", 262, 6, cfColor);
    HiliteCmbBx = MakeColorBox("&Highlight:", 262, 50, cfHighlight);
    HiliteCmbBx->SpecialCaption = "(None)";
    // The swatch for no highlight uses the same palette entry as the preview's background.
    HiliteCmbBx->SpecialSwatch = ColorManager ? ColorManager->GetCurrentPalette()[2].Color : 0;
    HiliteCmbBx->SetEnabled(!NoHighlight);
    UColorCmbBx = MakeColorBox("U&nderline color:", 262, 138, cfUnderlineColor);

    UStyleCmbBx = new TComboBox(this);
    UStyleCmbBx->SetParent(FontPage);
    UStyleCmbBx->SetStyle(csDropDownList);
    UStyleCmbBx->SetBounds(262, 112, 120, 22);
    AddDialogLabel(FontPage, "&Underline:", 262, 94, UStyleCmbBx);
    for (const char* N : UnderlineNames)
        UStyleCmbBx->Items().Add(N);
    // Each kind is drawn as a sample of itself; "(none)" and "Words only" as words.
    UStyleCmbBx->SetStyle(platform::csOwnerDrawFixed);
    UStyleCmbBx->OnDrawItem = [this](TWinControl*, int Index, TRect R, TOwnerDrawState State) {
        TCanvas& C = UStyleCmbBx->Canvas();
        C.FillRect(R);
        // An index outside the table becomes -1, and then the background alone is drawn.
        const int32_t Kind = Index >= 0 && Index < 18 ? FontDialogUnderlineKinds[Index] : -1;
        if (Kind == 0 || Kind == 2) {
            // The clear brush lets the text be drawn over the background just filled; the solid
            // style is put back because the fill at the top of the next item uses the same canvas.
            C.Brush().Style = bsClear;
            C.TextOut(R.Left + 4, R.Top + 1, TStrings::ToWide(UnderlineNames[Index]));
            C.Brush().Style = bsSolid;
        } else if (Kind > 0 && C.Handle()) {
            platform::TDeviceContext& DC = *C.Handle();
            // The brush colour is the ink of the sample here, so it is saved and restored around
            // the drawing.
            const TColor Saved = DC.BrushColor();
            DC.SetBrush(State & platform::odSelected ? clHighlightText : clWindowText);
            DrawUnderlineSample(DC, TRect{R.Left + 4, R.Top + 2, R.Right - 4, R.Bottom - 2}, Kind,
                                false);
            DC.SetBrush(Saved);
        }
    };
    UStyleCmbBx->OnChange = Notify;
    Tagged(UStyleCmbBx, cfUnderline);

    // Box is the address of the member to fill, so one loop can create the boxes and store each in
    // its own member. Superscript and Subscript share the field cfScript and need special handling
    // wherever the boxes are read or shown.
    struct TCheckDef {
        TCheckBox** Box;
        const char* Caption;
        int32_t Field;
    };
    const TCheckDef Checks[] = {
        {&BoldChkBx, "&Bold", cfBold},
        {&ItalicChkBx, "&Italic", cfItalic},
        {&StrikeChkBx, "Stri&keout", cfStrike},
        {&DblStrikeChkBx, "Doub&le strikeout", cfDoubleStrike},
        {&SupChkBx, "Su&perscript", cfScript},
        {&SubChkBx, "Subscrip&t", cfScript},
        {&SmallCapsChkBx, "S&mall caps", cfSmallCaps},
        {&AllCapsChkBx, "&All caps", cfAllCaps},
        {&ShadChkBx, "Shado&w", cfShadow},
        {&OutlChkBx, "&Outline", cfOutline},
        {&EmbossChkBx, "&Emboss", cfEmboss},
        {&EngraveChkBx, "En&grave", cfEngrave},
    };
    for (size_t i = 0; i < std::size(Checks); ++i) {
        auto* C = new TCheckBox(this);
        C->SetParent(FontPage);
        C->SetCaption(Checks[i].Caption);
        // Below the underline colour box.
        C->SetBounds(8 + 130 * int(i % 3), 184 + 20 * int(i / 3), 125, 18);
        C->OnClick = Notify;
        Tagged(C, Checks[i].Field);
        *Checks[i].Box = C;
        FChecks.push_back(C);
    }

    // ---- Spacing page
    auto MakeUpDown = [&](int Top, int Digits, int32_t Min, int32_t Max, int32_t Step,
                          const char* Tail, int32_t Field) {
        // Min, Max and Step count in units of the last digit shown. Spacing has two digits, so its
        // step of 10 is 0.10 pt; kerning has one, so its step of 5 is 0.5 pt.
        auto* E = new TUpDownEdit(this);
        E->SetParent(SpacingPage);
        E->SetNrOfDigitsAfterSeparator(Digits);
        E->SetMin(Min);
        E->SetMax(Max);
        E->SetIncrement(Step);
        E->SetTailString(Tail);
        E->SetBounds(200, Top, 90, 21);
        E->AttachUpDown();
        E->OnChange = Notify;
        Tagged(E, Field);
        return E;
    };
    // The row number is passed to ValueForSignKind and set from SignKindOf, so the order of the
    // items is part of their meaning and cannot be changed here alone.
    auto MakeKindList = [&](int Top, std::initializer_list<const char*> Items, int32_t Field) {
        auto* C = new TComboBox(this);
        C->SetParent(SpacingPage);
        C->SetStyle(csDropDownList);
        C->SetBounds(90, Top, 100, 22);
        for (const char* S : Items)
            C->Items().Add(S);
        C->OnChange = Notify;
        Tagged(C, Field);
        return C;
    };
    CharScaleUpDnEdt = MakeUpDown(12, 0, 1, 600, 1, "%", cfScale);
    AddDialogLabel(SpacingPage, "&Scale:", 8, 15, CharScaleUpDnEdt);
    IntervalTypeCmbBx = MakeKindList(44, {"Normal", "Expanded", "Compressed"}, cfSpacing);
    AddDialogLabel(SpacingPage, "S&pacing:", 8, 47, IntervalTypeCmbBx);
    IntervalValUpDnEdt = MakeUpDown(44, 2, -100000, 100000, 10, " pt", cfSpacing);
    LocatTypeCmbBx = MakeKindList(76, {"Normal", "Upper", "Lower"}, cfVertOffset);
    AddDialogLabel(SpacingPage, "P&osition:", 8, 79, LocatTypeCmbBx);
    LocatValUpDnEdt = MakeUpDown(76, 0, -1000, 1000, 1, " pt", cfVertOffset);
    KerningChkBx = new TCheckBox(this);
    KerningChkBx->SetParent(SpacingPage);
    KerningChkBx->SetCaption("&Kerning for fonts:");
    KerningChkBx->SetBounds(8, 110, 180, 18);
    KerningChkBx->OnClick = Notify;
    Tagged(KerningChkBx, cfKerning);
    KerningUpDnEdt = MakeUpDown(108, 1, 10, 10000, 5, " pt", cfKerning);

    // The casts give the braced list a single element type, without which the loop could not
    // deduce it.
    for (TValidationEdit* E : {static_cast<TValidationEdit*>(FontSizeEdt),
                               static_cast<TValidationEdit*>(CharScaleUpDnEdt),
                               static_cast<TValidationEdit*>(IntervalValUpDnEdt),
                               static_cast<TValidationEdit*>(KerningUpDnEdt),
                               static_cast<TValidationEdit*>(LocatValUpDnEdt)})
        Manager->AddValidationEdit(E);
    // The grayed state stands for a field that is not set, so users can choose it only where that
    // is allowed. Filling the controls turns it on for a box that has to show it anyway.
    for (TCheckBox* C : FChecks)
        C->SetAllowGrayed(AllowUndefined);
    KerningChkBx->SetAllowGrayed(AllowUndefined);

    // ---- Preview and buttons
    PreviewImg = new TPaintBox(this);
    PreviewImg->SetParent(this);
    PreviewImg->SetBounds(20, 306, PreviewWidth, PreviewHeight);
    PreviewImg->OnPaint = [this](TObject*) { PaintPreview(); };
    FinishRecordDialog(384);
}

TCharFormat TFontFormatForm::Result() const {
    TCharFormat R = Rec;
    // With the language blank, using the result does not carry the edited record's language along.
    R.Language = NotSet;
    return R;
}

// Reads the controls into Rec. Where several controls show one field, Sender decides which of them
// counts, because the others still hold the value from before the change.
void TFontFormatForm::DlgFormManagerGetDataFromControls(TObject* Sender) {
    Manager->CollectInvalidEdits();
    // A numeric edit's value, or NotSet / unchanged (Keep) when it holds none.
    auto ReadEdit = [this](TValidationEdit* E, int32_t Keep) -> int32_t {
        // An excluded edit yields Keep, so its text does not reach the record. Callers that pass
        // NotSet as Keep must look at the text themselves to tell an excluded edit from an empty
        // one.
        if (!Manager->IsIncluded(E)) return Keep;
        if (E->TextW().empty()) return AllowUndefined ? NotSet : Keep;
        E->ReadValue();
        return E->Value();
    };
    // 1. Font name and number.
    if (Sender == FontNameLstBx && FontNameLstBx->ItemIndex() >= 0) {
        FontName = FontNameLstBx->Items().Strings(FontNameLstBx->ItemIndex());
        if (FontManager) {
            // When a font is already set, its charset is passed on with the new name, or 0 if the
            // registry has no entry for it. Without a font there is no charset to carry over, and
            // the name alone is looked up.
            if (Rec.Font == NotSet) {
                Rec.Font = FontManager->IndexOfFont(FontName);
            } else {
                const TRegFont* Cur = FontManager->RegFont(Rec.Font);
                Rec.Font = FontManager->RegisterFont(FontName, Cur ? Cur->Charset : 0, false);
            }
        }
    } else if (Sender == FontNameEdt) {
        // A typed name is merely stored, since it may be half finished. Rec.Font keeps its former
        // number until Validate resolves the name, except that clearing the name unsets it where
        // that is allowed.
        FontName = FontNameEdt->Text();
        if (AllowUndefined && TrimSpaces(FontName).empty()) Rec.Font = NotSet;
    }
    // 2. Size.
    if (Sender == FontSizeLstBx && FontSizeLstBx->ItemIndex() >= 0) {
        Rec.Size = int32_t(
            reinterpret_cast<intptr_t>(FontSizeLstBx->Items().Objects(FontSizeLstBx->ItemIndex())));
    } else {
        // Typing 10.5 gives 105 tenths, which is 21 half points. If the edit is blank and
        // undefined fields are not allowed, the old size stays.
        const int32_t Tenths = ReadEdit(FontSizeEdt, NotSet);
        if (Tenths != NotSet)
            Rec.Size = HalfPointsFromTenths(Tenths);
        else if (AllowUndefined && FontSizeEdt->TextW().empty())
            Rec.Size = NotSet;
    }
    // 3. Colours and underline.
    Rec.Color = ColorCmbBx->SelectedColor() == ColorNotSet ? NotSet : ColorCmbBx->SelectedColor();
    Rec.Highlight =
        HiliteCmbBx->SelectedColor() == ColorNotSet ? NotSet : HiliteCmbBx->SelectedColor();
    // With no row selected and undefined fields not allowed, the stored kind is kept, so a kind
    // that the list does not offer survives the dialog.
    const int Row = UStyleCmbBx->ItemIndex();
    if (Row >= 0)
        Rec.Underline = FontDialogUnderlineKinds[Row];
    else if (AllowUndefined)
        Rec.Underline = NotSet;
    Rec.UnderlineColor =
        UColorCmbBx->SelectedColor() == ColorNotSet ? NotSet : UColorCmbBx->SelectedColor();
    // 4 - 8. The check boxes.
    for (TCheckBox* C : FChecks) {
        // The four plain fields are read on every change. The caps and effect fields change
        // through ApplyFontCheckBox when their own box is clicked; it receives the whole record
        // and not just the one field.
        const int32_t Field = int32_t(C->Tag());
        if (Field == cfScript) continue;
        const bool Plain =
            Field == cfBold || Field == cfItalic || Field == cfStrike || Field == cfDoubleStrike;
        if (Sender == C)
            ApplyFontCheckBox(Rec, Field, C->State());
        else if (Plain)
            Rec[Field] = CheckStateValue(C->State());
    }
    if (Sender == SupChkBx || Sender == SubChkBx) {
        auto* C = static_cast<TCheckBox*>(Sender);
        // Both boxes write one field: 1 for superscript, 2 for subscript, 0 when the clicked box
        // is cleared. Checking one therefore replaces the other.
        Rec.Script = C->State() == cbGrayed ? NotSet : C->Checked() ? (C == SupChkBx ? 1 : 2) : 0;
    }
    // 9. Scale.
    Rec.Scale = ReadEdit(CharScaleUpDnEdt, Rec.Scale);
    // 10, 11. Spacing and position.
    if (Sender == IntervalTypeCmbBx) {
        Rec.Spacing = ValueForSignKind(Rec.Spacing, IntervalTypeCmbBx->ItemIndex(), 20);
        // ReadEdit ignores excluded edits, so the value edit is taken back in once the list has
        // given the field a new value.
        Manager->IncludeControl(IntervalValUpDnEdt);
    } else if (Sender == IntervalValUpDnEdt) {
        // Spacing is read from its edit only when that edit changed. A spacing of 0 is shown as a
        // blank, and reading the blank back on each change would turn 0 into not set where
        // undefined fields are allowed. A typed 1.50 arrives as 150 and becomes 30 twips.
        const int32_t V = ReadEdit(IntervalValUpDnEdt, NotSet);
        if (V != NotSet)
            Rec.Spacing = Pt100ToTwips(V);
        else if (IntervalValUpDnEdt->TextW().empty())
            Rec.Spacing = AllowUndefined ? NotSet : 0;
    }
    if (Sender == LocatTypeCmbBx) {
        Rec.VertOffset = ValueForSignKind(Rec.VertOffset, LocatTypeCmbBx->ItemIndex(), 3);
        Manager->IncludeControl(LocatValUpDnEdt);
    } else if (Sender == LocatValUpDnEdt) {
        // Works like the spacing edit, but without a conversion: the edit has no decimals and the
        // record takes its number as it is.
        const int32_t V = ReadEdit(LocatValUpDnEdt, NotSet);
        if (V != NotSet)
            Rec.VertOffset = V;
        else if (LocatValUpDnEdt->TextW().empty())
            Rec.VertOffset = AllowUndefined ? NotSet : 0;
    }
    // 12. Kerning.
    if (Sender == KerningChkBx) {
        Rec.Kerning = KerningForCheck(Rec, KerningChkBx->State());
        Manager->IncludeControl(KerningUpDnEdt);
    } else if (Sender == KerningUpDnEdt) {
        // A blank kerning edit leaves the field alone, unlike spacing and position. A typed size
        // also switches kerning on, because the check box shows any value above 0 as checked.
        const int32_t V = ReadEdit(KerningUpDnEdt, NotSet);
        if (V != NotSet) Rec.Kerning = HalfPointsFromTenths(V);
    }
}

void TFontFormatForm::DlgFormManagerSetDataToControls() {
    FSetting = true;
    // The former value is restored at the end, not simply true, so a call made while the manager
    // is inactive leaves it inactive.
    const bool WasActive = Manager->Active;
    Manager->Active = false;
    auto Show = [this](TValidationEdit* E, int32_t V) { ShowEditValue(*Manager, E, V); };
    if (Manager->IsIncluded(FontNameEdt) && FontNameEdt->Text() != FontName)
        FontNameEdt->SetText(FontName);
    // While the name is being typed, the list selection is left as it is and is not matched
    // against an unfinished name.
    if (Manager->ChangingControl != FontNameEdt) {
        int Row = -1;
        TStrings& Items = FontNameLstBx->Items();
        for (int i = 0; i < Items.Count() && Row < 0; ++i)
            if (Items.Strings(i) == FontName) Row = i;
        FontNameLstBx->SetItemIndex(Row);
    }
    Show(FontSizeEdt, Rec.Size == NotSet ? NotSet : TenthsFromHalfPoints(Rec.Size));
    {
        int Row = -1;
        // The first row with the same number is selected; a size that is not in the list leaves
        // the list without a selection.
        for (int i = 0; i < FontSizeLstBx->Count() && Row < 0; ++i)
            if (int32_t(reinterpret_cast<intptr_t>(FontSizeLstBx->Items().Objects(i))) == Rec.Size)
                Row = i;
        FontSizeLstBx->SetItemIndex(Row);
    }
    ColorCmbBx->SetSelectedColor(Rec.Color == NotSet ? ColorNotSet : Rec.Color);
    HiliteCmbBx->SetSelectedColor(Rec.Highlight == NotSet ? ColorNotSet : Rec.Highlight);
    UStyleCmbBx->SetItemIndex(Rec.Underline == NotSet ? -1 : UnderlineRow(Rec.Underline));
    UColorCmbBx->SetSelectedColor(Rec.UnderlineColor == NotSet ? ColorNotSet : Rec.UnderlineColor);
    // The special entry of the underline colour follows the text: its swatch shows the text
    // colour, or the first palette colour when the text colour is automatic or not set.
    UColorCmbBx->SpecialSwatch =
        Rec.Color == NotSet || Rec.Color == AutoColor
            ? (ColorManager ? ColorManager->GetCurrentPalette()[0].Color : 0)
            : Rec.Color;
    UColorCmbBx->Invalidate();
    // Without an underline its colour has no effect, so the box is disabled, except where fields
    // may stay not set.
    UColorCmbBx->SetEnabled(AllowUndefined || (Rec.Underline != NotSet && Rec.Underline != ulNone));
    for (TCheckBox* C : FChecks) {
        const int32_t Field = int32_t(C->Tag());
        // Subscript counts as checked at 2 and the other boxes at 1, so a Script value of 2 checks
        // Subscript and leaves Superscript clear.
        const int32_t Checked = C == SubChkBx ? 2 : 1;
        const int32_t State = FieldCheckState(Rec[Field], Checked);
        // A pasted record can hold unset fields even in a dialog that does not allow them, so the
        // third state is enabled on demand. The number is cast straight to TCheckBoxState, so the
        // two numberings must agree.
        if (State == CheckGrayed) C->SetAllowGrayed(true);
        C->SetState(TCheckBoxState(State));
    }
    Show(CharScaleUpDnEdt, Rec.Scale);
    IntervalTypeCmbBx->SetItemIndex(SignKindOf(Rec.Spacing));
    // A value of 0 is handed over as NotSet: the kind list already says "Normal", and the number
    // stays blank.
    Show(IntervalValUpDnEdt,
         Rec.Spacing == NotSet || Rec.Spacing == 0 ? NotSet : TwipsToPt100(Rec.Spacing));
    LocatTypeCmbBx->SetItemIndex(SignKindOf(Rec.VertOffset));
    Show(LocatValUpDnEdt,
         Rec.VertOffset == NotSet || Rec.VertOffset == 0 ? NotSet : Rec.VertOffset);
    {
        // While kerning is off or not set, the edit offers the font size as a starting value, or
        // 20 half points (10 pt) when that is not set either. Rec.Kerning itself is not changed.
        const int32_t Size = Rec.Kerning != NotSet && Rec.Kerning > 0 ? Rec.Kerning
                             : Rec.Size == NotSet                     ? 20
                                                                      : Rec.Size;
        Show(KerningUpDnEdt, TenthsFromHalfPoints(Size));
        const int32_t State = Rec.Kerning == NotSet ? CheckGrayed : Rec.Kerning > 0 ? 1 : 0;
        if (State == CheckGrayed) KerningChkBx->SetAllowGrayed(true);
        KerningChkBx->SetState(TCheckBoxState(State));
    }
    PasteFrmtBtn->SetEnabled(FontFormatClipboard.Filled);
    PreviewImg->Invalidate();
    Manager->Active = WasActive;
    FSetting = false;
}

bool TFontFormatForm::Validate() {
    // The font check is skipped only if the number is unset, the name is blank and undefined
    // fields are allowed. A number left from before the name was typed over is thus checked
    // against the new name.
    if (FontManager && !(AllowUndefined && Rec.Font == NotSet && TrimSpaces(FontName).empty())) {
        int32_t Number = Rec.Font;
        if (!FontManager->CheckFontName(Number, TrimSpaces(FontName))) {
            // The page is brought up first, because an edit on a hidden page cannot take the
            // focus.
            Pages->SetActivePage(FontPage);
            if (FontNameEdt->CanFocus()) FontNameEdt->SetFocus();
            return false;
        }
        Rec.Font = Number;
    }
    return Manager->ValidateEdits();
}

void TFontFormatForm::CopyClick() {
    // Validation comes first so that the copied record has the number of the name now in the edit.
    // The clipboard receives Rec itself, language included, and not Result().
    if (!Validate()) return;
    FontFormatClipboard.CharFormat = Rec;
    FontFormatClipboard.Filled = true;
    // Shows what validation changed in Rec and enables Paste now that the clipboard is filled.
    DlgFormManagerSetDataToControls();
    MainServices().Refresh->RequestUpdateUI();
}

void TFontFormatForm::PasteClick() {
    if (!FontFormatClipboard.Filled) return;
    Rec = FontFormatClipboard.CharFormat;
    // The record holds just the font number, so the name has to be fetched again; otherwise
    // Validate would check the pasted number against the old name.
    FontName =
        Rec.Font == NotSet || !FontManager ? std::string() : FontManager->GetRegFontName(Rec.Font);
    // The pasted values replace all input, so edits that were excluded for their old text take
    // part again.
    Manager->ExcludedControls.clear();
    DlgFormManagerSetDataToControls();
}

void TFontFormatForm::DefaultClick() {
    if (!Validate()) return;
    DlgFormManagerSetDataToControls();
    const TCharFormat Format = Result();
    // The action captures its own copy of the format and does not depend on the dialog's record.
    // It formats the whole main text of the template.
    GetDocDispatcher().ChangeDefaultTemplate(
        "Do you want the current font settings to become the default font settings?",
        [Format](TDoc& Template) {
            TDocRange All;
            Template.GetMainTextRange(All);
            Template.FormatFont(nullptr, &All, 0, Format);
        });
}

void TFontFormatForm::SetUndefined(TComponent* Control) {
    if (!Control) return;
    const int32_t Field = int32_t(Control->Tag());
    // The tag is used as an index into the record, so values outside it are rejected.
    if (Field < 0 || Field >= CharFormatFieldCount) return;
    Rec[Field] = NotSet;
    // The name must go together with the number, or Validate would turn the remaining name back
    // into a font.
    if (Field == cfFont) FontName.clear();
    Manager->ExcludedControls.clear();
    DlgFormManagerSetDataToControls();
}

void TFontFormatForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    // This follows the base handler so that a modal result set there is taken back when validation
    // fails, and the dialog stays open.
    if (ClickNeedsValidation(Sender) && !Validate()) SetModalResult(platform::mrNone);
}

WideString TFontFormatForm::PreviewText() const {
    auto Trim = [](WideString S) {
        const size_t B = S.find_first_not_of(u' ');
        if (B == WideString::npos) return WideString();
        return S.substr(B, S.find_last_not_of(u' ') - B + 1);
    };
    WideString Text = Trim(FontPreviewText);
    // The selection is tried only if no preview text was given. A given text of blanks alone skips
    // it and falls through to the font name, then to the word "Preview".
    if (Text.empty() && FontPreviewText.empty()) {
        if (TDoc* Doc = GetActiveDoc(); Doc && Doc->HasSelection()) {
            TDocRange R;
            if (auto F = Doc->GetSelectionFragment(); F && F->Count() > 0) {
                // The first range of the selection is enough for a sample.
                R = *F->Ranges(0);
                WideString W;
                Doc->GetRangeTextW(R, true, W);
                Text = Trim(W);
            }
        }
    }
    if (Text.empty()) Text = Trim(TStrings::ToWide(FontName));
    if (Text.empty()) Text = u"Preview";
    return Text;
}

void TFontFormatForm::PaintPreview() {
    TCanvas& C = PreviewImg->Canvas();
    const TRect R = PreviewImg->ClientRect();
    const TColor Back = ColorManager ? ColorManager->GetCurrentPalette()[2].Color : clWhite;
    C.Brush().Style = bsSolid;
    C.Brush().Color = Back;
    C.FillRect(R);
    // The text framed by underscores, each space a no-break space, laid out in a document of
    // its own with the record on all but the frame.
    WideString Text = u"_______   " + PreviewText() + u"   _______";
    // Layout does not break a line at a no-break space, so the spaces give it no place to wrap the
    // sample.
    std::replace(Text.begin(), Text.end(), u' ', u'\u00A0');
    TDoc Doc(true);
    SetPlainText(Doc, platform::WideToUtf8(Text));
    if (Doc.ParCount() > 0) {
        TDocRange All;
        Doc.GetMainTextRange(All);
        TParFormat Centre;
        ResetParFormat(Centre);
        Centre.Alignment = 1;
        Doc.FormatParagraphs(nullptr, &All, Centre);
        const int32_t Chars = Doc.Par(0).CharCount();
        if (Chars > 21) {
            TDocRange Inner;
            // Each side of the frame is 10 characters long, seven underscores and three spaces.
            // The numbers 21, 10 and 11 here all depend on that length, so they have to change
            // with the frame text.
            MakeRange(0, 10, 0, Chars - 11, Inner);
            TCharFormat F = Result();
            // The fallback font goes into the copy used for drawing; Rec stays without a font.
            if (F.Font == NotSet) F.Font = DefaultCharFormat.Font;
            Doc.FormatFont(nullptr, &Inner, 0, F);
        }
    }
    THeadlessRenderParams P;
    P.Width = R.Width();
    P.Margin = 0;
    std::unique_ptr<platform::TDeviceContext> Image = RenderDocument(Doc, P);
    if (Image && C.Handle()) {
        const int H = Image->Height();
        // The image is centred, but a tall one with an underline moves up to leave 40% of its
        // height free below it. In a box 66 high, an image of 50 would start at 8; since 50 * 14 /
        // 10 = 70 exceeds 66, it starts at -4.
        int Top = (R.Height() - H) / 2;
        if (Rec.Underline != NotSet && Rec.Underline != ulNone && H * 14 / 10 > R.Height())
            Top = R.Height() - H * 14 / 10;
        C.Handle()->BitBlt(0, std::max(Top, -H), std::min(R.Width(), Image->Width()), H, *Image, 0,
                           0);
    }
    // The frame is drawn last so that the image cannot cover it, and it appears even if no image
    // was rendered.
    C.Brush().Color = ColorManager ? ColorManager->GetCurrentPalette()[5].Color : clBtnShadow;
    C.FrameRect(R);
}

bool ShowFontFormatDialog(TCharFormat& Format, uint8_t Flags, int32_t HelpTopic) {
    // The form has no owner, so it is deleted here, after the result has been copied out. On
    // cancel Format is not touched.
    auto* F = TForm::Create<TFontFormatForm>(nullptr, Format, Flags);
    F->SetHelpTopic(HelpTopic);
    const bool Ok = F->ShowModal() == platform::mrOk;
    if (Ok) Format = F->Result();
    delete F;
    return Ok;
}

namespace {

bool RunFontCommand(TCommandManager& M) {
    TDoc* Doc = M.GetCommandDoc();
    if (!Doc) return false;
    // With the brush on, the dialog edits the clipboard format and lets fields stay unset;
    // otherwise it starts from the format current in the document. An unfilled clipboard is
    // replaced by a reset record.
    const bool Brush = FormatBrushOn();
    TCharFormat Change = Brush ? FontFormatClipboard.CharFormat : Doc->CurCharFormat;
    if (Brush && !FontFormatClipboard.Filled) ResetCharFormat(Change);
    Change.Language = NotSet;
    if (!ShowFontFormatDialog(Change, Brush ? fdAllowUndefined : 0, Brush ? 9100 : 9000))
        return true;
    if (Brush) {
        FontFormatClipboard.CharFormat = Change;
        FontFormatClipboard.Filled = true;
        MainServices().Refresh->RequestUpdateUI();
        MainServices().Refresh->FormatBrushFormatChanged();
        return true;
    }
    // Only the fields the dialog changed reach the selection.
    CharFormatDiff(Change, Doc->CurCharFormat);
    // Cleared after the comparison and before the test for an empty record, so a difference in
    // language alone does not count as a change.
    Change.Language = NotSet;
    if (IsCharFormatEmpty(Change)) return true;
    // Without a selection an empty argument takes its place in the operation.
    const TOpArg Fragment =
        Doc->Selection ? TOpArg(Doc->Selection.get()) : TOpArg(std::monostate{});
    Doc->PerformOperation(opFormatFont, TOpArgs{Fragment, std::monostate{}, Change, uint8_t(0)});
    return true;
}

} // namespace

void AddFontFormatCommands(TPanelCommandWindows& Table) {
    // The search formats keep their language; their fields may stay not set.
    AddFormatDialogCommands(Table, cmFontFormat, RunFontCommand, cmFindFontFormat,
                            cmReplaceFontFormat, [](TDoc&, TSearchFormat& Format) {
                                TCharFormat Edited = Format.Char;
                                if (!ShowFontFormatDialog(Edited, fdAllowUndefined, 9000)) return;
                                // The dialog hands the language back as not set, so it is taken
                                // from the old format before that is overwritten.
                                Edited.Language = Format.Char.Language;
                                Format.Char = Edited;
                            });
}

} // namespace mv
