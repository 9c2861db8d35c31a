/*
 * Runs the dialog that edits a list format and the command that applies its result to a document.
 * The form works on copies, one for each of three kinds of list: an event changes the current
 * copy, and a refresh shows the new state in the controls, guarded by a flag so that it does not
 * set off further edits. Gallery commands change the shared gallery at once, whichever button
 * closes the dialog later. After OK the result must be taken before the form is destroyed, because
 * the destructor removes pictures that were not handed over.
 */
#include "panels/ListForm.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/Units.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/BulPicSize.h"
#include "panels/DialogBuilders.h"
#include "panels/DialogParts.h"
#include "panels/FontFormatForm.h"
#include "panels/LevelTextEdit.h"
#include "panels/ListGallery.h"
#include "panels/ListPreview.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/ui/SystemMetrics.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/ListSearch.h"

namespace mv {

namespace {
namespace list_form {

constexpr int32_t ListHelpTopic = 15010;
constexpr int32_t ListFontHelpTopic = 15011;
constexpr int PreviewWidth = 200, PreviewHeight = 170;
// Gallery cells are as high as the preview box; four of them side by side.
constexpr int GalleryItemHeight = PreviewHeight;
constexpr int GalleryColumns = 4;
// In twips, so 31680 / 1440 = 22 inches either way; LengthEdit converts it to the user's unit.
constexpr int32_t IndentLimit = 31680;
constexpr uint8_t FontFlagsListLevel = 5;
// Level colours of the placeholders, levels 1 to 9 (0x00BBGGRR).
constexpr TColor LevelColors[9] = {0xC0C0C0, 0x00FFFF, 0x00FF00, 0xFF80FF, 0xFF99CC,
                                   0xFFCC99, 0x00A6FF, 0x00CC99, 0x99CCFF};
// Indexed by list kind, in the same order as the tabs and the working lists: 0 bulleted, 1
// numbered, 2 outline.
constexpr const char* KindNames[3] = {"simple bulleted", "simple numbered", "outline"};
constexpr const char* TabCaptions[3] = {"   Simple bulleted   ", "   Simple numbered   ",
                                        "      Outline      "};
// Commands, captions and hints are parallel arrays, one entry a button. RefreshControls also
// addresses the default button directly as number 6, so reordering them means changing that index
// as well.
constexpr int32_t GalleryCommands[8] = {
    cmGalleryLoadList, cmGalleryNewList,   cmGalleryEditList,   cmGalleryDeleteList,
    cmGalleryMoveLeft, cmGalleryMoveRight, cmGallerySetDefault, cmGalleryRestoreDefaults};
constexpr const char* GalleryButtonCaptions[8] = {"Load", "New...", "Edit...", "Delete",
                                                  "<",    ">",      "Default", "Restore"};
constexpr const char* GalleryHints[8] = {"Load highlighted list format",
                                         "Add new list format",
                                         "Edit highlighted list format",
                                         "Delete highlighted list format",
                                         "Move highlighted item left",
                                         "Move highlighted item right",
                                         "Set highlighted list format as default",
                                         "Restore default List Gallery"};
constexpr int32_t StyleCommands[2] = {cmGalleryAssociateStyle, cmGalleryDissociateStyle};
constexpr const char* StyleButtonCaptions[2] = {"Associate", "Dissociate"};
constexpr const char* StyleHints[2] = {"Associate style \"%s\" with highlighted list format",
                                       "Dissociate style \"%s\" from its associated list format"};
// Serves both as the index of the message text and as the id handed to the optional message
// dialog.
constexpr int32_t OptionalAssociationCaution = 35;

// Where a gallery item's miniature is drawn inside its row.
TRect GalleryMiniature(const TRect& Row) {
    // The three pixels left free hold the three frames that LstBxDrawItem draws. The hit test for
    // full previews uses the same rectangle, so both change together.
    return TRect{Row.Left + 3, Row.Top + 3, Row.Right - 3, Row.Bottom - 3};
}

// Compares addresses only and never reads through the pointer, so the destructor can also ask
// about an object that the document no longer has.
bool OwnsObject(const TDoc& Doc, const TDocObject* O) {
    return std::any_of(Doc.Objects.begin(), Doc.Objects.end(),
                       [&](const auto& P) { return P.get() == O; });
}

std::unique_ptr<TAutoList> CopyOf(const TAutoList& Source) {
    auto L = std::make_unique<TAutoList>();
    L->Assign(Source);
    return L;
}

TUpDownEdit* LengthEdit(TComponent* Owner, TWinControl* Parent, int L, int T) {
    const int32_t Limit = TwipsToUnits(IndentLimit);
    return dlgparts::NumEdit(Owner, Parent, L, T, 80, -Limit, Limit, 2, GetUnitSuffix());
}

} // namespace list_form
} // namespace

using namespace list_form;

// Fills the working lists before creating controls, since the controls' callbacks and first
// refresh read them. With ldfGallery the form gets the gallery controls too; without it LstBx,
// TabCtrl2 and the gallery buttons stay unset, so code that uses them must check the flag or the
// pointer.
TListForm::TListForm(TComponent* AOwner, TDoc& ADoc, TListChoice Choice, const TAutoList* List,
                     int32_t ALevel, const TGenerateListPreviewOptions& AOptions, uint8_t AFlags)
    : TStdDlgForm(AOwner), Doc(ADoc), Options(AOptions), Flags(AFlags) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetHelpTopic(ListHelpTopic);
    LoadListGallery(false);
    // "Whole list" needs an existing list to refer to. Clearing the flag here also guarantees a
    // non-null List where the apply box is filled below.
    if (Choice != TListChoice::List || !List) Flags &= uint8_t(~ldfApplyTo);
    CurLevel = std::clamp(ALevel == NotSet ? 0 : ALevel, 0, ListLevelCount - 1);

    // The working lists: the list given for its own kind, the gallery's defaults for the
    // others.
    Lists.Choice = List ? Choice : (Choice == TListChoice::List ? TListChoice::None : Choice);
    const int GivenKind = List ? std::clamp(List->GetKind(), 0, 2) : -1;
    for (int K = 0; K < 3; ++K) {
        const TAutoList* Source = K == GivenKind ? List : ListGallery().DefaultList(K);
        // The sources in order are the given list, the gallery's default of that kind, its first
        // list, and finally an empty list. Each of the three working lists therefore exists from
        // here on.
        if (!Source) Source = ListGallery().Kind(K).empty() ? nullptr : ListGallery().Kind(K)[0];
        Lists.Working[size_t(K)] = Source ? CopyOf(*Source) : std::make_unique<TAutoList>();
        CopyIntoDoc(*Lists.Working[size_t(K)]);
    }
    if (GivenKind >= 0) Lists.Kind = GivenKind;
    // Built-in levels go in first, then a given outline list replaces those of its own types. If
    // its level 3 is a bullet, BulletStore[2] takes it while NumberStore[2] keeps the built-in
    // number.
    LoadBuiltInLevelStores(Lists.BulletStore, Lists.NumberStore);
    if (GivenKind == 2)
        for (int K = 0; K < ListLevelCount; ++K) {
            const TListLevel& L = List->Levels[size_t(K)];
            (IsBulletFormat(L.NumberFormat) ? Lists.BulletStore : Lists.NumberStore)[size_t(K)] = L;
        }

    const bool Gallery = Flags & ldfGallery;
    // The gallery's list box is one row of cells high plus its horizontal scroll bar and
    // frame; the tab control and the form grow with it.
    const int GalleryBoxHeight = GalleryItemHeight + platform::ScrollBarHeight() + 4;
    const int ApplyTop = 344 + GalleryBoxHeight + 10;
    // The form is 300 high without the gallery; with it, the height follows the scroll bar's and
    // leaves 30 for the apply row.
    SetClientSize(560, Gallery ? ApplyTop + 30 : 300);

    TabCtrl1 = dlgparts::Make<TPageControl>(this, this, 8, 6, 544, 26);
    for (const char* Caption : TabCaptions) {
        auto* Sheet = new TTabSheet(this);
        Sheet->SetPageControl(TabCtrl1);
        Sheet->SetCaption(Caption);
    }
    TabCtrl1->OnChange = [this](TObject* S) { TabCtrl1Change(S); };
    if (Flags & ldfFixedKind)
        for (int K = 0; K < 3; ++K)
            if (K != Lists.Kind) TabCtrl1->Pages(K)->SetTabVisible(false);

    PreviewPntBx = dlgparts::Make<TPaintBox>(this, this, 8, 40, PreviewWidth, PreviewHeight);
    PreviewPntBx->OnPaint = [this](TObject* S) { PreviewPntBxPaint(S); };

    LvlPanel = dlgparts::Make<TPanel>(this, this, 214, 40, 40, PreviewHeight);
    LvlLstBx = dlgparts::Make<TListBox>(this, LvlPanel, 0, 0, 40, PreviewHeight);
    for (int K = 1; K <= ListLevelCount; ++K)
        LvlLstBx->Items().Add(std::to_string(K));
    LvlLstBx->OnClick = [this](TObject* S) { ControlChange(S); };
    LvlTypePanel = dlgparts::Make<TPanel>(this, this, 260, 40, 292, 22);
    BulLvlRadBtn = dlgparts::Make<TRadioButton>(this, LvlTypePanel, 0, 0, 100, 20, "&bulleted");
    NumLvlRadBtn = dlgparts::Make<TRadioButton>(this, LvlTypePanel, 110, 0, 100, 20, "&numbered");
    BulLvlRadBtn->OnClick = [this](TObject* S) { ControlChange(S); };
    NumLvlRadBtn->OnClick = [this](TObject* S) { ControlChange(S); };

    // Bullet levels.
    BulLvlPanel = dlgparts::Make<TPanel>(this, this, 260, 64, 292, 150);
    BulPntBx = dlgparts::Make<TPaintBox>(this, BulLvlPanel, 0, 0, 60, 60);
    BulPntBx->OnPaint = [this](TObject* S) { BulPntBxPaint(S); };
    BulSymbolBtn = AddDialogButton(BulLvlPanel, "&Symbol...", 68, 0, 106, 25);
    BulFntBtn = AddDialogButton(BulLvlPanel, "&Font Properties...", 68, 30, 106, 25);
    BulPicBtn = AddDialogButton(BulLvlPanel, "&Picture...", 180, 0, 106, 25);
    BulPicSizeBtn = AddDialogButton(BulLvlPanel, "Picture Si&ze...", 180, 30, 106, 25);
    FollowBulCmbBx = dlgparts::List(this, BulLvlPanel, 150, 64, 136);
    dlgparts::Label(this, BulLvlPanel, 0, 67, "Followed &by:", FollowBulCmbBx);
    IndentBulUpDnEdt = LengthEdit(this, BulLvlPanel, 150, 92);
    dlgparts::Label(this, BulLvlPanel, 0, 95, "&Indent bullet at:", IndentBulUpDnEdt);
    IndentTextUpDnEdt = LengthEdit(this, BulLvlPanel, 150, 120);
    dlgparts::Label(this, BulLvlPanel, 0, 123, "Indent te&xt at:", IndentTextUpDnEdt);
    BulSymbolBtn->OnClick = [this](TObject* S) { BulSymbolBtnClick(S); };
    BulPicBtn->OnClick = [this](TObject* S) { BulPicBtnClick(S); };
    BulPicSizeBtn->OnClick = [this](TObject* S) { BulPicSizeBtnClick(S); };
    BulFntBtn->OnClick = [this](TObject* S) { FntBtnClick(S); };

    // Number levels.
    NumLvlPanel = dlgparts::Make<TPanel>(this, this, 260, 64, 292, 176);
    NumStyleCmbBx = dlgparts::List(this, NumLvlPanel, 100, 0, 130);
    dlgparts::Label(this, NumLvlPanel, 0, 3, "Number &style:", NumStyleCmbBx);
    NumFntBtn = AddDialogButton(NumLvlPanel, "&Font...", 236, 0, 56, 23);
    // Copies the handler, so the bullet button's must have been assigned before this line.
    NumFntBtn->OnClick = BulFntBtn->OnClick;
    StartAtUpDnEdt = dlgparts::NumEdit(this, NumLvlPanel, 100, 26, 80, 0, 32767, 0, "");
    dlgparts::Label(this, NumLvlPanel, 0, 29, "Start &at:", StartAtUpDnEdt);
    LevelTextEdt = dlgparts::Make<TLevelTextEdit>(this, NumLvlPanel, 100, 52, 150, 22);
    LvlTxtLbl = dlgparts::Label(this, NumLvlPanel, 0, 55, "&Text:", LevelTextEdt);
    PrevLvlNumCmbBx = dlgparts::List(this, NumLvlPanel, 100, 78, 100);
    PrevLvlNumLbl =
        dlgparts::Label(this, NumLvlPanel, 0, 81, "Insert level numb&er:", PrevLvlNumCmbBx);
    // Each level's number drawn on the colour its placeholder has in the level text.
    PrevLvlNumCmbBx->SetStyle(platform::csOwnerDrawFixed);
    PrevLvlNumCmbBx->OnDrawItem = [this](TWinControl*, int Index, TRect R, TOwnerDrawState St) {
        PrevLvlNumCmbBxDrawItem(Index, R, St);
    };
    FollowNumCmbBx = dlgparts::List(this, NumLvlPanel, 100, 104, 130);
    dlgparts::Label(this, NumLvlPanel, 0, 107, "Followed b&y:", FollowNumCmbBx);
    NumAlignCmbBx = dlgparts::List(this, NumLvlPanel, 100, 130, 90);
    dlgparts::Label(this, NumLvlPanel, 0, 133, "Number &position:", NumAlignCmbBx);
    NumAlignUpDnEdt = LengthEdit(this, NumLvlPanel, 196, 130);
    IndentParTextUpDnEdt = LengthEdit(this, NumLvlPanel, 100, 154);
    dlgparts::Label(this, NumLvlPanel, 0, 157, "Indent paragraph te&xt at:", IndentParTextUpDnEdt);
    RestartChkBx =
        dlgparts::Make<TCheckBox>(this, this, 8, 216, 200, 20, "&Restart after higher level");
    LegalNumChkBx =
        dlgparts::Make<TCheckBox>(this, this, 8, 236, 200, 20, "Le&gal style numbering");
    for (auto* Box : {FollowBulCmbBx, FollowNumCmbBx})
        for (const char* Item : {"Tab character", "Space", "Nothing"})
            Box->Items().Add(Item);
    for (const char* Item : {"Left", "Centered", "Right"})
        NumAlignCmbBx->Items().Add(Item);
    // The rows must stay in the order of NumberStyleFormats, since ControlChange and
    // RefreshControls convert between row and format by position. Row 0 is the one for nfNone.
    NumStyleCmbBx->Items().Add("(None)");
    for (const char* Item :
         {"1, 2, 3, ...", "I, II, III, ...", "i, ii, iii, ...", "A, B, C, ...", "a, b, c, ..."})
        NumStyleCmbBx->Items().Add(Item);
    {
        // These samples are written by the document as numbers of the caret's paragraph. A
        // document without paragraphs cannot do so, and its rows show plain digits: "1, 2, 3,
        // ...".
        const int32_t Par = std::clamp(Doc.Caret.Par, 0, std::max(0, Doc.ParCount() - 1));
        for (const int32_t Format : {nfOrdinal, nfCardinalText, nfOrdinalText}) {
            WideString Item;
            for (int N = 1; N <= 3; ++N)
                Item += (Doc.ParCount() > 0 ? Doc.FormatListNumber(Par, N, Format)
                                            : WideString(1, char16_t(u'0' + N))) +
                        u", ";
            NumStyleCmbBx->Items().AddW(Item + u"...");
        }
    }
    NumStyleCmbBx->Items().Add("01, 02, 03, ...");
    LevelTextEdt->OnPlaceholder = [this](char16_t Code, TColor& Color, WideString& Text) {
        // Set before the early return, so a placeholder has its level's colour even when no number
        // can be formatted and the editor's own digit stays as the text.
        Color = LevelColors[Code % 9];
        TAutoList* L = Lists.Current();
        if (!L || Doc.ParCount() == 0) return;
        const TListLevel& Lv = L->LevelOf(Code);
        const int32_t Par = std::clamp(Doc.Caret.Par, 0, Doc.ParCount() - 1);
        // The sample is the level's start number, but at least 1. A level without a number format
        // is shown as decimal, since its placeholder still needs something visible.
        Text = Doc.FormatListNumber(Par, std::max(1, Lv.Start),
                                    Lv.NumberFormat == nfNone ? nfDecimal : Lv.NumberFormat);
    };
    // Reports only edits made in the control. The refresh sets the tokens directly, which does not
    // come through here.
    LevelTextEdt->OnTokensChange = [this]() { ControlChange(LevelTextEdt); };
    for (TComboBox* Box :
         {FollowBulCmbBx, FollowNumCmbBx, NumStyleCmbBx, PrevLvlNumCmbBx, NumAlignCmbBx})
        Box->OnChange = [this](TObject* S) { ControlChange(S); };
    for (TUpDownEdit* E : {IndentBulUpDnEdt, IndentTextUpDnEdt, StartAtUpDnEdt, NumAlignUpDnEdt,
                           IndentParTextUpDnEdt}) {
        E->NotifyChanges = true;
        E->OnValueChanged = [this](TObject* S) { ControlChange(S); };
    }
    RestartChkBx->OnClick = [this](TObject* S) { ControlChange(S); };
    LegalNumChkBx->OnClick = [this](TObject* S) { ControlChange(S); };

    NoListPanel = dlgparts::Make<TPanel>(this, this, 214, 40, 338, PreviewHeight);
    const char* NoListTexts[4] = {
        "The selected text is in no list. Choose a list format from the tabs above or from the "
        "List Gallery below.",
        "The selected text contains several lists, or lists mixed with text that is in no list. "
        "Choose a list format to give all of it the same one.",
        "The style has no list format. Give it one by choosing a list format from the tabs "
        "above, or by loading one from the List Gallery below.",
        "The style has no list format. Give it one by choosing a list format from the tabs "
        "above, by loading one from the List Gallery below, or by associating the style with "
        "the list format of another style on the \"Style-controlled list formats\" tab below."};
    for (int K = 0; K < 4; ++K) {
        TLabel* Lbl = dlgparts::Make<TLabel>(this, NoListPanel, 8, 8, 320, 150);
        Lbl->SetWordWrap(true);
        Lbl->SetCaption(NoListTexts[K]);
        Lbl->SetVisible(false);
        (K == 0 ? NoListLbl1 : K == 1 ? NoListLbl2 : K == 2 ? NoListLbl3 : NoListLbl4) = Lbl;
    }

    if (Gallery) {
        AddToGalSpdBtn = AddDialogButton(this, "Add to &Gallery", 8, 262, 120, 23);
        AddToGalSpdBtn->SetHint("Add to List Gallery");
        AddToGalSpdBtn->OnClick = [this](TObject*) { RunGalleryCommand(cmGalleryAddList); };
        TabCtrl2 = dlgparts::Make<TPageControl>(this, this, 8, 290, 544, 26);
        auto* Sheet = new TTabSheet(this);
        Sheet->SetPageControl(TabCtrl2);
        Sheet->SetCaption("   List Gallery   ");
        // Must come before the second tab is decided on: it fills StyleLists and finds out whether
        // the edited style already shares one of them.
        CollectStyleLists();
        if (!StyleLists.empty()) {
            auto* StyleSheet = new TTabSheet(this);
            StyleSheet->SetPageControl(TabCtrl2);
            StyleSheet->SetCaption("   Style-controlled list formats  ");
            const std::string Name = Options.Style ? Options.Style->DisplayName : std::string();
            for (int B = 0; B < 2; ++B) {
                StyleBtns[size_t(B)] =
                    AddDialogButton(this, StyleButtonCaptions[B], 8 + B * 88, 318, 84, 22);
                StyleBtns[size_t(B)]->SetHint(FillPattern(StyleHints[B], {Name}));
                StyleBtns[size_t(B)]->SetShowHint(true);
                const int32_t Command = StyleCommands[B];
                StyleBtns[size_t(B)]->OnClick = [this, Command](TObject*) {
                    RunGalleryCommand(Command);
                };
            }
            // Chosen before OnChange is connected, because that handler uses LstBx, which is
            // created further down.
            if (Associated) TabCtrl2->SetActivePageIndex(1);
        }
        TabCtrl2->OnChange = [this](TObject*) {
            // The two tabs show different lists in the same box, so a row highlighted on one means
            // nothing on the other.
            LstBx->SetItemIndex(-1);
            RefreshControls();
        };
        for (int B = 0; B < 8; ++B) {
            GalleryBtns[size_t(B)] =
                AddDialogButton(this, GalleryButtonCaptions[B], 8 + B * 68, 318, 64, 22);
            GalleryBtns[size_t(B)]->SetHint(GalleryHints[B]);
            GalleryBtns[size_t(B)]->SetShowHint(true);
            const int32_t Command = GalleryCommands[B];
            GalleryBtns[size_t(B)]->OnClick = [this, Command](TObject*) {
                RunGalleryCommand(Command);
            };
        }
        LstBx = dlgparts::Make<TListBox>(this, this, 8, 344, 544, GalleryBoxHeight);
        LstBx->SetStyle(lbOwnerDrawFixed);
        LstBx->SetItemHeight(GalleryItemHeight);
        LstBx->SetColumns(GalleryColumns);
        LstBx->OnDrawItem = [this](TWinControl*, int Index, TRect Rect, TOwnerDrawState State) {
            LstBxDrawItem(Index, Rect, State);
        };
        LstBx->OnClick = [this](TObject* S) { LstBxClick(S); };
        LstBx->OnDblClick = [this](TObject*) {
            RunGalleryCommand(StyleTab() ? cmGalleryAssociateStyle : cmGalleryLoadList);
        };
    }
    if (Flags & ldfApplyTo) {
        ApplyCmbBx = dlgparts::List(this, this, 120, Gallery ? ApplyTop : 270, 160);
        ApplyLbl = dlgparts::Label(this, this, 8, Gallery ? ApplyTop + 3 : 273,
                                   "&Apply changes to:", ApplyCmbBx);
        ApplyCmbBx->Items().Add(Doc.HasSelection() ? "selected paragraphs" : "current paragraph");
        ApplyCmbBx->Items().Add("whole list");
        // Where the document leaves one possible answer, it is selected and the box disabled.
        // TakeResult looks at that state and does not store a forced answer as the user's
        // preference.
        if (Doc.IsListUsedByStyle(List)) {
            ApplyCmbBx->SetItemIndex(0);
            ApplyCmbBx->SetEnabled(false);
        } else if (Doc.IsListFullySelected(List, NotSet)) {
            ApplyCmbBx->SetItemIndex(1);
            ApplyCmbBx->SetEnabled(false);
        } else {
            ApplyCmbBx->SetItemIndex(std::clamp(Options_ApplyDestination(), 0, 1));
        }
    }
    // Styles that share an outline list keep their numbers in step; the hint says how, while
    // a style without an associated list is given an outline list.
    StyleHintLbl = dlgparts::Make<TLabel>(this, this, 290, 244, 262, 46);
    StyleHintLbl->SetWordWrap(true);
    StyleHintLbl->SetCaption(
        "Tip: to number headings as one outline, give this outline list format to one style "
        "and associate the others with it.");
    StyleHintLbl->SetVisible(false);
    // Kept apart from Associated, which the associate and dissociate commands change while the
    // dialog is open; the tip depends on how it started.
    AssociatedAtOpening = Associated != nullptr;
    RegisterFullPreviews();
    // Comes last because it touches almost all the controls created above.
    RefreshControls();
}

int32_t TListForm::Options_ApplyDestination() {
    // The namespace is needed here: plain Options would be the form's member with the preview
    // options.
    return mv::Options.Internal.ApplyListDestination;
}

bool TListForm::StyleTab() const {
    return TabCtrl2 && TabCtrl2->PageCount() > 1 && TabCtrl2->ActivePageIndex() == 1;
}

// Gathers the lists used by the other styles, each list once however many styles share it. The
// edited style is skipped, so its own list appears only if another style uses it too, and then
// becomes Associated. With no style being edited both stay empty and the second gallery tab is not
// made.
void TListForm::CollectStyleLists() {
    const TStyle* Edited = Options.Style;
    if (!Edited || !Edited->Owner) return;
    const TStyleList& Styles = *Edited->Owner;
    for (int32_t i = 0; i < Styles.Count(); ++i) {
        if (i == Options.StyleIndex || !Styles[i].HasListFormat()) continue;
        TAutoList* L = Styles[i].ParFormat.GetList();
        if (L && std::find(StyleLists.begin(), StyleLists.end(), L) == StyleLists.end())
            StyleLists.push_back(L);
    }
    TAutoList* Own = Edited->HasListFormat() ? Edited->ParFormat.GetList() : nullptr;
    if (Own && std::find(StyleLists.begin(), StyleLists.end(), Own) != StyleLists.end())
        Associated = Own;
}

TListForm::~TListForm() {
    // The registrations hold callbacks that use this form and its boxes, so they go before
    // anything else is taken down.
    PreviewReg.reset();
    GalleryReg.reset();
    // Pictures copied for working lists that were not handed over leave the document again.
    for (TDocObject* O : AddedObjects)
        if (OwnsObject(Doc, O)) Doc.DeleteObject(O);
}

// A picture that the document does not own is duplicated into it and the level pointed at the
// duplicate. AddedObjects records the duplicates: TakeResult strikes off those that the result
// uses, and the destructor deletes the rest. A picture already in the document is shared and not
// recorded.
void TListForm::CopyIntoDoc(TAutoList& List) {
    for (TListLevel& L : List.Levels) {
        if (!L.PictureBullet || OwnsObject(Doc, L.PictureBullet)) continue;
        TDocObject* Copy =
            Doc.DuplicateObject(*L.PictureBullet, std::make_unique<TDocPicture>(&Doc));
        AddedObjects.push_back(Copy);
        L.PictureBullet = Copy;
    }
}

void TListForm::ShowValue(TUpDownEdit* Edit, int32_t Value) {
    // Writing into the edit that caused the change would replace what the user is still typing.
    if (Edit != FEditing) Edit->SetValue(Value);
}

// Points into the current working list and is null when there is none. Do not keep it across a
// gallery command, which may replace that list.
TListLevel* TListForm::Level() {
    TAutoList* L = Lists.Current();
    return L ? &L->Levels[size_t(L->EffectiveLevel(CurLevel))] : nullptr;
}

// Shows the working state in the controls: first the values of the current level, then which
// panels are visible, then the gallery and its buttons. Callers change Lists, CurLevel or
// Associated first and then call this, instead of setting controls one by one.
void TListForm::RefreshControls() {
    // Setting values fires the same events as user input. While this is held, ControlChange
    // returns at once, so the refresh cannot edit the list it is showing.
    dlgparts::TBusyScope Quiet(FRefreshing);
    TAutoList* L = Lists.Current();
    const bool Outline = L && !L->SingleLevel;
    TListLevel* Lv = Level();
    const bool Bullet = Lv && IsBulletFormat(Lv->NumberFormat);
    if (Lv) {
        LvlLstBx->SetItemIndex(CurLevel);
        BulLvlRadBtn->SetChecked(Bullet);
        NumLvlRadBtn->SetChecked(!Bullet);
        if (Bullet) {
            // A picture bullet is sized instead of given a font, so the two buttons are enabled in
            // turn.
            BulFntBtn->SetEnabled(!Lv->PictureBullet);
            BulPicSizeBtn->SetEnabled(Lv->PictureBullet != nullptr);
            FollowBulCmbBx->SetItemIndex(Lv->Follow);
            ShowValue(IndentTextUpDnEdt, TwipsToUnits(Or0(Lv->ParFormat.LeftIndent)));
            ShowValue(IndentBulUpDnEdt, TwipsToUnits(NumberPosition(Lv->ParFormat)));
            BulPntBx->Invalidate();
        } else {
            const auto Row =
                std::find(NumberStyleFormats.begin(), NumberStyleFormats.end(), Lv->NumberFormat);
            // A format with no row of its own is shown as row 1, the plain decimal one. The level
            // itself keeps its format.
            NumStyleCmbBx->SetItemIndex(
                Row == NumberStyleFormats.end() ? 1 : int(Row - NumberStyleFormats.begin()));
            NumStyleCmbBx->SetEnabled(!Outline || !Lv->Legal);
            StartAtUpDnEdt->SetMin(MinimumStart(Lv->NumberFormat));
            // This writes to the level, not just to the control: if the format's minimum is 1, a
            // start of 0 becomes 1 as soon as it is shown.
            if (Lv->Start < StartAtUpDnEdt->Min()) Lv->Start = StartAtUpDnEdt->Min();
            // After a change of format the edit is emptied before ShowValue fills it again. The
            // edit being typed in is left out, because ShowValue skips it and it would stay empty.
            if (FLastFormat != NotSet && FLastFormat != Lv->NumberFormat &&
                FEditing != StartAtUpDnEdt)
                StartAtUpDnEdt->SetEmpty(true);
            ShowValue(StartAtUpDnEdt, Lv->Start);
            StartAtUpDnEdt->SetEnabled(Lv->NumberFormat != nfNone);
            // Puts the caret at the level's own number. For level 2 with the text 0, '.', 1 the
            // search for code 1 gives position 2; if the code is absent the caret goes to the
            // start.
            const int32_t Own = int32_t(Lv->LevelText.find(char16_t(L->EffectiveLevel(CurLevel))));
            LevelTextEdt->Tokens().SetText(Lv->LevelText, Own < 0 ? 0 : Own);
            LevelTextEdt->UpdateDisplay();
            PrevLvlNumCmbBx->Items().Clear();
            // Offers the current level and those above it: on level 3, where CurLevel is 2, the
            // box lists levels 1 to 3.
            for (int K = 1; K <= CurLevel + 1; ++K)
                PrevLvlNumCmbBx->Items().Add("Level " + std::to_string(K));
            // This box works as an insert button, not as a setting, so no row stays selected.
            PrevLvlNumCmbBx->SetItemIndex(-1);
            FollowNumCmbBx->SetItemIndex(Lv->Follow);
            // The level stores the opposite of what the box says: NoRestart 0 is a ticked box.
            RestartChkBx->SetChecked(Lv->NoRestart == 0);
            LegalNumChkBx->SetChecked(Lv->Legal != 0);
            NumAlignCmbBx->SetItemIndex(std::min<int>(Lv->NumberAlignment, 2));
            ShowValue(IndentParTextUpDnEdt, TwipsToUnits(Or0(Lv->ParFormat.LeftIndent)));
            ShowValue(NumAlignUpDnEdt, TwipsToUnits(NumberPosition(Lv->ParFormat)));
            FLastFormat = Lv->NumberFormat;
        }
    }
    const bool Mixed = Lists.Choice == TListChoice::Mixed;
    // One explanation without a list: no list asked for, a mix, or a style with two or three
    // ways to a list format.
    TLabel* NoListShown = Lv                   ? nullptr
                          : Mixed              ? NoListLbl2
                          : !Options.Style     ? NoListLbl1
                          : StyleLists.empty() ? NoListLbl3
                                               : NoListLbl4;
    // Comparing with the chosen label hides the other three, and hides all four when a level
    // exists and the pointer is null.
    for (TLabel* Lbl : {NoListLbl1, NoListLbl2, NoListLbl3, NoListLbl4})
        Lbl->SetVisible(Lbl == NoListShown);
    StyleHintLbl->SetVisible(Outline && Options.Style && !AssociatedAtOpening);
    LvlPanel->SetVisible(Outline);
    LvlTypePanel->SetVisible(Outline);
    BulLvlPanel->SetVisible(Lv && Bullet);
    NumLvlPanel->SetVisible(Lv && !Bullet);
    NoListPanel->SetVisible(!Lv);
    PrevLvlNumCmbBx->SetVisible(Outline);
    PrevLvlNumLbl->SetVisible(Outline);
    LegalNumChkBx->SetVisible(Lv && !Bullet && Outline);
    RestartChkBx->SetVisible(Lv && !Bullet && Outline && CurLevel >= 1);
    if (Flags & ldfGallery) {
        const bool OnStyles = StyleTab();
        AddToGalSpdBtn->SetVisible(Lv != nullptr && !OnStyles);
        Options.AssociatedList = Associated;
        // Must run before the buttons are enabled, since GalleryCommandEnabled looks up the
        // highlighted row in GalleryItems, which is rebuilt here.
        FillGallery();
        for (int B = 0; B < 8; ++B) {
            GalleryBtns[size_t(B)]->SetVisible(!OnStyles);
            GalleryBtns[size_t(B)]->SetEnabled(GalleryCommandEnabled(GalleryCommands[B]));
        }
        for (int B = 0; B < 2; ++B)
            if (StyleBtns[size_t(B)]) {
                StyleBtns[size_t(B)]->SetVisible(OnStyles);
                StyleBtns[size_t(B)]->SetEnabled(GalleryCommandEnabled(StyleCommands[B]));
            }
        // The default button names the kind of the highlighted gallery list, and only then.
        TAutoList* G = LstBx->ItemIndex() >= 0 && LstBx->ItemIndex() < int(GalleryItems.size())
                           ? GalleryItems[size_t(LstBx->ItemIndex())]
                           : nullptr;
        GalleryBtns[6]->SetHint(G ? std::string("Set as default ") + KindNames[G->GetKind()] +
                                        " list format"
                                  : std::string(GalleryHints[6]));
    } else if (auto* Ok = DlgButtons() ? DlgButtons()->ButtonsByKind(dbkOK) : nullptr) {
        // Without the gallery, OK needs a list to return, unless the kind was fixed by the caller.
        Ok->SetEnabled((Flags & ldfFixedKind) || Lv);
    }
    // For None and Mixed the tab is left where it is, as no kind is chosen yet.
    if (Lists.Choice == TListChoice::List) TabCtrl1->SetActivePageIndex(Lists.Kind);
    PreviewPntBx->Invalidate();
}

// The one handler for the edit controls. It finds the sender, writes its value to the current
// level, and ends either in a full refresh, when the change can alter other controls, or in a
// repaint of the preview alone. Gallery commands do not come through here.
void TListForm::ControlChange(TObject* Sender) {
    if (FRefreshing) return;
    // The edit being typed in keeps its text while the others show the new state.
    FEditing = dynamic_cast<TUpDownEdit*>(Sender);
    // Clears FEditing on each way out of the function, including the early returns. A pointer left
    // behind would make later refreshes skip that edit.
    struct TClear {
        TUpDownEdit*& Editing;
        ~TClear() { Editing = nullptr; }
    } Clear{FEditing};
    TListLevel* Lv = Level();
    bool Whole = false;
    if (Sender == TabCtrl1) {
        // Comes before the test for a missing level, because choosing a tab is how the user gets
        // from "no list" or a mix to an actual list.
        Lists.Kind = std::clamp(TabCtrl1->ActivePageIndex(), 0, 2);
        Lists.Choice = TListChoice::List;
        Whole = true;
    } else if (!Lv) {
        return;
    } else if (Sender == LvlLstBx) {
        CurLevel = std::max(0, LvlLstBx->ItemIndex());
        Whole = true;
    } else if (Sender == BulLvlRadBtn || Sender == NumLvlRadBtn) {
        Lists.SwitchLevelType(CurLevel, Sender == BulLvlRadBtn);
        Whole = true;
    } else if (Sender == FollowBulCmbBx || Sender == FollowNumCmbBx) {
        Lv->Follow = uint8_t(std::max(0, static_cast<TComboBox*>(Sender)->ItemIndex()));
    } else if (Sender == IndentTextUpDnEdt || Sender == IndentParTextUpDnEdt) {
        auto* E = static_cast<TUpDownEdit*>(Sender);
        // Unreadable input leaves the level at its last good value. Nothing is reported while
        // typing; Validate does that on OK.
        if (E->IsValid()) SetTextPosition(Lv->ParFormat, UnitsToTwips(E->Value()));
    } else if (Sender == IndentBulUpDnEdt || Sender == NumAlignUpDnEdt) {
        auto* E = static_cast<TUpDownEdit*>(Sender);
        if (E->IsValid()) SetNumberPosition(Lv->ParFormat, UnitsToTwips(E->Value()));
    } else if (Sender == NumStyleCmbBx) {
        const int Row = NumStyleCmbBx->ItemIndex();
        if (Row >= 0 && Row < int(NumberStyleFormats.size()))
            SetLevelNumberFormat(*Lv, Lists.Current()->EffectiveLevel(CurLevel),
                                 NumberStyleFormats[size_t(Row)]);
        Whole = true;
    } else if (Sender == StartAtUpDnEdt) {
        if (StartAtUpDnEdt->IsValid()) Lv->Start = StartAtUpDnEdt->Value();
        Whole = true;
    } else if (Sender == LevelTextEdt) {
        // A true result means the level is now shown without a number style. Just the controls
        // concerned are set, under the same guard as a refresh; a full refresh would reload the
        // text and move the caret while the user types.
        if (LevelTextEdited(*Lv, Lists.Current()->EffectiveLevel(CurLevel),
                            LevelTextEdt->Tokens().Text())) {
            dlgparts::TBusyScope Quiet(FRefreshing);
            NumStyleCmbBx->SetItemIndex(0);
            StartAtUpDnEdt->SetEnabled(false);
            FLastFormat = nfNone;
        }
    } else if (Sender == PrevLvlNumCmbBx) {
        const int K = PrevLvlNumCmbBx->ItemIndex();
        if (K < 0) return;
        TLevelTextTokens& T = LevelTextEdt->Tokens();
        // Takes the number out before inserting it, so it occurs once. With 0, '.', 1 and the
        // caret at the end, choosing level 1 removes code 0 and adds it after the 1, giving '.',
        // 1, 0 with the caret at 3.
        T.RemovePlaceholder(char16_t(K));
        T.Insert(char16_t(K));
        Lv->LevelText = T.Text();
        // Once the text holds the level's own number, a format of "none" would contradict it, so
        // decimal is chosen.
        if (Lv->NumberFormat == nfNone && T.IndexOf(char16_t(CurLevel)) >= 0)
            Lv->NumberFormat = nfDecimal;
        // RefreshControls moves the caret to the level's own number; it is saved and put back so
        // that typing goes on after the inserted one.
        const int32_t Caret = T.Caret();
        RefreshControls();
        LevelTextEdt->Tokens().SetCaret(Caret);
        LevelTextEdt->UpdateDisplay();
        return;
    } else if (Sender == RestartChkBx) {
        Lv->NoRestart = RestartChkBx->Checked() ? 0 : 1;
    } else if (Sender == LegalNumChkBx) {
        Lv->Legal = LegalNumChkBx->Checked() ? 1 : 0;
        Whole = true;
    } else if (Sender == NumAlignCmbBx) {
        Lv->NumberAlignment = uint8_t(std::max(0, NumAlignCmbBx->ItemIndex()));
    }
    if (Whole) {
        RefreshControls();
        return;
    }
    PreviewPntBx->Invalidate();
    // The associated style-controlled list is drawn from the list being edited.
    if (StyleTab()) LstBx->Invalidate();
}

// Draws the current working list, or the state without one, for both the small preview and its
// enlarged version. With no list the level passed is NotSet.
void TListForm::PaintPreviewList(TListPreviewInfo* Info, int32_t LineCount, const TRect& Rect,
                                 TCanvas& Canvas) {
    PaintListPreview(Lists.Choice, Lists.Current(), Lists.Current() ? CurLevel : NotSet, &Doc, Info,
                     Options, 0, LineCount, Rect, Canvas);
}

void TListForm::PreviewPntBxPaint(TObject*) {
    TCanvas& C = PreviewPntBx->Canvas();
    const TRect R{0, 0, PreviewPntBx->Width(), PreviewPntBx->Height()};
    // PreviewInfo is handed in here and read later by the hit test for the full preview. The
    // enlarged painting passes null instead, so it does not disturb the miniature's data.
    PaintPreviewList(&PreviewInfo, NotSet, TRect{1, 1, R.Right - 1, R.Bottom - 1}, C);
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = clBtnShadow;
    C.FrameRect(R);
}

void TListForm::BulPntBxPaint(TObject*) {
    TCanvas& C = BulPntBx->Canvas();
    const TRect R{0, 0, BulPntBx->Width(), BulPntBx->Height()};
    // Shows one centred line of the current level, inside the one-pixel frame drawn below.
    PaintListPreview(Lists.Choice, Lists.Current(), CurLevel, &Doc, nullptr, Options, lpfCentre, 1,
                     TRect{1, 1, R.Right - 1, R.Bottom - 1}, C);
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = clWindowText;
    C.FrameRect(R);
}

// ---- The gallery ------------------------------------------------------------------------------

void TListForm::FillGallery() {
    std::vector<TAutoList*> Items;
    if (Flags & ldfNoListItem) Items.push_back(nullptr);
    TListGallery& G = ListGallery();
    const bool OnStyles = StyleTab();
    // The style tab shows the lists gathered at opening. The gallery tab shows lists of the
    // current kind, or of all kinds while no list is chosen.
    const std::vector<TAutoList*> Shown =
        OnStyles ? StyleLists : (Lists.Current() ? G.Kind(Lists.Kind) : G.All());
    Items.insert(Items.end(), Shown.begin(), Shown.end());
    // The comparison is by pointer, so a list edited in place counts as unchanged. A repaint is
    // then enough, and the highlighted row and the preview data survive.
    if (Items == GalleryItems) {
        LstBx->Invalidate();
        return;
    }
    int Row = LstBx->ItemIndex();
    // Whenever the style tab is filled anew, the row of the associated list is highlighted. The
    // search runs over Items, so a leading "(No list)" entry is counted in.
    if (OnStyles && Associated)
        Row = int(std::find(Items.begin(), Items.end(), Associated) - Items.begin());
    GalleryItems = Items;
    GalleryInfo.assign(Items.size(), TListPreviewInfo());
    LstBx->Items().Clear();
    for (size_t i = 0; i < Items.size(); ++i)
        LstBx->Items().Add(Items[i] ? "List " + std::to_string(i + 1) : "(No list)");
    // The list may have become shorter, so the row is cut to the last one; with no items this
    // gives -1, no selection.
    LstBx->SetItemIndex(std::min(Row, int(Items.size()) - 1));
}

void TListForm::PaintGalleryList(int Index, TListPreviewInfo* Info, int32_t LineCount,
                                 const TRect& Rect, TCanvas& Canvas) {
    if (Index < 0 || Index >= int(GalleryItems.size())) return;
    TAutoList* Item = GalleryItems[size_t(Index)];
    // Works on a copy, because style names are hidden on one tab only and the form's own options
    // must not change.
    TGenerateListPreviewOptions O = Options;
    const bool OnStyles = StyleTab();
    // Style-controlled lists show their styles' names; the associated one shows its edit.
    O.HideStyleNames = OnStyles ? 0 : 1;
    // The associated list itself is not written to until OK, so the working copy of its kind is
    // drawn in its place to show the edits made so far.
    if (OnStyles && Item && Item == Associated)
        Item = Lists.Working[size_t(std::clamp(Item->GetKind(), 0, 2))].get();
    // The default is recognised by identity: an equal list elsewhere in the gallery gets no mark,
    // nor do style-controlled lists.
    const bool Default = !OnStyles && Item && ListGallery().DefaultList(Item->GetKind()) == Item;
    PaintListPreview(Item ? TListChoice::List : TListChoice::None, Item, CurLevel,
                     OnStyles ? &Doc : ListGallery().Doc(), Info, O, Default ? lpfDefaultMark : 0,
                     LineCount, Rect, Canvas);
}

void TListForm::TabCtrl1Change(TObject* Sender) {
    ControlChange(Sender);
}

void TListForm::LstBxClick(TObject*) {
    // A click changes nothing in the working list, but which gallery commands are available
    // depends on the highlighted row.
    RefreshControls();
}

void TListForm::BulSymbolBtnClick(TObject*) {
    if (Level() && ChooseBulletSymbol(*Level())) RefreshControls();
}

void TListForm::BulPicBtnClick(TObject*) {
    if (!Level() || !ChooseBulletPicture(*Level(), Doc)) return;
    // A picture the dialog loaded leaves the document again unless the list is handed over.
    AddedObjects.push_back(Level()->PictureBullet);
    RefreshControls();
}

void TListForm::BulPicSizeBtnClick(TObject*) {
    if (!Lists.Current()) return;
    // A new size affects no other control, so the two drawings are repainted without a full
    // refresh.
    if (ShowBulletPictureSizeDialog(*Lists.Current(), CurLevel, Doc, Options, 0)) {
        PreviewPntBx->Invalidate();
        BulPntBx->Invalidate();
    }
}

WideString TListForm::LevelSampleText() {
    TAutoList* L = Lists.Current();
    WideString Text;
    if (L) Doc.GetListLevelText(*L, L->EffectiveLevel(CurLevel), Text, nullptr);
    return Text;
}

void TListForm::FntBtnClick(TObject*) {
    if (!Level()) return;
    // The font dialog's preview shows the level's number as the current paragraph gets it.
    struct TPreviewText {
        // The preview text is shared outside the form. The destructor clears it however the
        // function is left, so the next font dialog does not show this level's number.
        explicit TPreviewText(WideString Text) { FontPreviewText = std::move(Text); }
        ~TPreviewText() { FontPreviewText.clear(); }
    } Sample(LevelSampleText());
    if (ShowFontFormatDialog(Level()->CharFormat, FontFlagsListLevel, ListFontHelpTopic))
        RefreshControls();
}

void TListForm::PrevLvlNumCmbBxDrawItem(int Index, TRect R, uint16_t State) {
    TCanvas& C = PrevLvlNumCmbBx->Canvas();
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = State & platform::odSelected ? clHighlight : clWindow;
    C.FillRect(R);
    if (Index < 0 || Index >= PrevLvlNumCmbBx->Items().Count()) return;
    const WideString Text = TStrings::ToWide(PrevLvlNumCmbBx->Items().Strings(Index));
    // A row's index is also its level's placeholder code, so the colour matches the one
    // LevelTextEdt gives that number.
    C.Brush().Color = LevelColors[Index % 9];
    C.FillRect(TRect{R.Left + 2, R.Top + 1, R.Left + 6 + C.TextWidth(Text), R.Bottom - 1});
    C.Brush().Style = platform::bsClear;
    C.Font().SetColor(clWindowText);
    C.TextOut(R.Left + 4, R.Top + 1, Text);
    C.Brush().Style = platform::bsSolid;
}

void TListForm::LstBxDrawItem(int Index, TRect Rect, uint16_t State) {
    if (Index < 0 || Index >= int(GalleryItems.size())) return;
    TCanvas& C = LstBx->Canvas();
    GalleryInfo[size_t(Index)].ItemNumber = Index;
    PaintGalleryList(Index, &GalleryInfo[size_t(Index)], NotSet, GalleryMiniature(Rect), C);
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = (State & platform::odSelected) ? clHighlight : clWindow;
    // These two inner frames show the highlight and the outer one below shows the focus. Together
    // they fill the three-pixel margin around the miniature.
    C.FrameRect(TRect{Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1});
    C.FrameRect(TRect{Rect.Left + 2, Rect.Top + 2, Rect.Right - 2, Rect.Bottom - 2});
    // The focused cell's border marks the focus (the list draws no focus frame of its own).
    C.Brush().Color = (State & platform::odFocused) ? clWindowText : clBtnFace;
    C.FrameRect(Rect);
}

// The full previews: the preview box's miniature and each gallery item's, painted again at
// the size they need with as many lines as fit.
void TListForm::RegisterFullPreviews() {
    PreviewReg = std::make_unique<TListPreviewRegistration>(
        PreviewPntBx,
        [this](TPoint P, TListPreviewHit& Hit) {
            // Has to be the rectangle that PreviewPntBxPaint draws into, or the pointer would be
            // matched against the wrong place.
            const TRect R{1, 1, PreviewPntBx->Width() - 1, PreviewPntBx->Height() - 1};
            return ListPreviewItemHit(P, R, PreviewInfo, PreviewPntBx->ClientOrigin(), Hit);
        },
        [this](TCanvas& C, const TListPreviewHit& Hit) {
            PaintPreviewList(nullptr, NotSet, FullPreviewPaintRect(Hit), C);
        });
    // Without the gallery there is no list box to register.
    if (!LstBx) return;
    GalleryReg = std::make_unique<TListPreviewRegistration>(
        LstBx,
        [this](TPoint P, TListPreviewHit& Hit) {
            const int Index = LstBx->ItemAtPos(P, true);
            if (Index < 0 || Index >= int(GalleryInfo.size())) return false;
            return ListPreviewItemHit(P, GalleryMiniature(LstBx->ItemRect(Index)),
                                      GalleryInfo[size_t(Index)], LstBx->ClientOrigin(), Hit);
        },
        [this](TCanvas& C, const TListPreviewHit& Hit) {
            PaintGalleryList(Hit.ItemData, nullptr, NotSet, FullPreviewPaintRect(Hit), C);
        });
}

// Decides for the buttons and for RunGalleryCommand alike, so a double click or direct call meets
// the same conditions. The command code relies on it: edit, delete, move, default and associate
// use the highlighted list without testing it for null again.
bool TListForm::GalleryCommandEnabled(int32_t Command) {
    if (!(Flags & ldfGallery)) return false;
    const int Row = LstBx->ItemIndex();
    const bool Highlighted = Row >= 0 && Row < int(GalleryItems.size());
    TAutoList* Item = Highlighted ? GalleryItems[size_t(Row)] : nullptr;
    TAutoList* Current = Lists.Current();
    // The gallery's own commands work on the gallery tab, the association on the other.
    if (StyleTab() != (Command == cmGalleryAssociateStyle || Command == cmGalleryDissociateStyle))
        return Command == cmGalleryDissociateStyle && Associated;
    switch (Command) {
    case cmGalleryAssociateStyle:
        return Item && Item != Associated;
    case cmGalleryDissociateStyle:
        return Associated != nullptr;
    case cmGalleryAddList:
    case cmGalleryNewList:
        return true;
    case cmGalleryLoadList:
        if (!Highlighted) return false;
        // The highlighted row is "(No list)", which is worth loading only if that is not already
        // the choice.
        if (!Item) return Lists.Choice != TListChoice::None;
        // Loading a list equal to the one being edited would change nothing, so it is not offered.
        return !Current || !AutoListsEqual(*Current, *Item, false);
    case cmGalleryEditList:
    case cmGalleryDeleteList:
        return Item != nullptr;
    case cmGalleryMoveLeft:
    case cmGalleryMoveRight: {
        if (!Item) return false;
        const auto& K = ListGallery().Kind(Item->GetKind());
        // The order is kept within a kind, so the first list of its kind cannot move left and the
        // last cannot move right, even when lists of all kinds are shown together.
        return Command == cmGalleryMoveLeft ? K.front() != Item : K.back() != Item;
    }
    case cmGallerySetDefault:
        return Item && ListGallery().DefaultList(Item->GetKind()) != Item;
    case cmGalleryRestoreDefaults:
        return mv::Options.Internal.LstGal_Modified;
    default:
        return false;
    }
}

void TListForm::GalleryChanged() {
    ListGallery().SetModified();
    // A change to the gallery is not undone by leaving the dialog, so the button no longer
    // promises to cancel.
    if (auto* Cancel = DlgButtons() ? DlgButtons()->ButtonsByKind(dbkCancel) : nullptr)
        Cancel->SetCaption("Close");
}

// Replaces the working list of the item's kind with a copy, so later edits do not touch the
// gallery. Null, the "(No list)" row, chooses no list and drops the association, leaving the
// working lists as they were.
void TListForm::LoadGalleryItem(TAutoList* Item) {
    if (!Item) {
        Lists.Choice = TListChoice::None;
        Associated = nullptr;
        return;
    }
    const int K = std::clamp(Item->GetKind(), 0, 2);
    Lists.Working[size_t(K)] = CopyOf(*Item);
    CopyIntoDoc(*Lists.Working[size_t(K)]);
    Lists.Kind = K;
    Lists.Choice = TListChoice::List;
    // An outline list also supplies the stored levels, each in the store of its type, in the same
    // way as a list given at opening.
    if (K == 2)
        for (int L = 0; L < ListLevelCount; ++L) {
            const TListLevel& Lv = Item->Levels[size_t(L)];
            (IsBulletFormat(Lv.NumberFormat) ? Lists.BulletStore : Lists.NumberStore)[size_t(L)] =
                Lv;
        }
}

// False means that the command was not available or, when adding, that an edit holds invalid
// input. A question answered with No or a cancelled dialog still gives true, because the command
// was handled.
bool TListForm::RunGalleryCommand(int32_t Command) {
    if (!GalleryCommandEnabled(Command)) return false;
    TListGallery& G = ListGallery();
    const int Row = LstBx->ItemIndex();
    TAutoList* Item =
        Row >= 0 && Row < int(GalleryItems.size()) ? GalleryItems[size_t(Row)] : nullptr;
    auto Highlight = [&](TAutoList* L) {
        // Refreshes twice on purpose: the first brings a new or moved list into GalleryItems so
        // that its row can be found, and the second updates the buttons for the row then
        // highlighted.
        RefreshControls();
        const auto It = std::find(GalleryItems.begin(), GalleryItems.end(), L);
        if (It != GalleryItems.end()) LstBx->SetItemIndex(int(It - GalleryItems.begin()));
        RefreshControls();
    };
    // A copy of a list for the gallery, its pictures copied into the gallery document.
    auto GalleryCopy = [&](const TAutoList& Source) {
        auto Copy = CopyOf(Source);
        for (TListLevel& L : Copy->Levels)
            if (L.PictureBullet && !OwnsObject(*G.Doc(), L.PictureBullet))
                L.PictureBullet = G.Doc()->DuplicateObject(*L.PictureBullet,
                                                           std::make_unique<TDocPicture>(G.Doc()));
        return Copy;
    };
    switch (Command) {
    case cmGalleryAddList: {
        TAutoList* Current = Lists.Current();
        if (!Current || !Validate()) return false;
        for (TAutoList* L : G.All())
            if (AutoListsEqual(*L, *Current, false)) {
                // The list already present is highlighted before the question, so the user can
                // compare. No leaves it highlighted and adds nothing; Yes adds the copy, and
                // further duplicates are not asked about.
                Highlight(L);
                if (ShowMsgDlg("The List Gallery already contains a list with identical "
                               "formatting. Adding this list would create a duplicate entry in "
                               "the List Gallery. Do you still want to add this list to the List "
                               "Gallery?",
                               mtConfirmation, mbYesNo) != mrYes)
                    return true;
                break;
            }
        auto Copy = GalleryCopy(*Current);
        // The gallery takes ownership on the next line, so the plain pointer is kept for
        // highlighting.
        TAutoList* Added = Copy.get();
        G.Insert(std::move(Copy));
        GalleryChanged();
        Highlight(Added);
        return true;
    }
    case cmGalleryLoadList:
        LoadGalleryItem(Item);
        RefreshControls();
        return true;
    case cmGalleryNewList:
    case cmGalleryEditList: {
        const bool New = Command == cmGalleryNewList;
        // A new list starts from the default of the kind now being edited, or from the bulleted
        // default when no list is chosen.
        const int Kind = New ? (Lists.Current() ? Lists.Kind : 0) : Item->GetKind();
        const TAutoList* Source = New ? G.DefaultList(Kind) : Item;
        if (!Source) return false;
        TGenerateListPreviewOptions O = Options;
        O.HideStyleNames = 1;
        TListDialogResult R;
        // Opens this same form again, on the gallery's document and without the gallery flag, so
        // it cannot nest further. The kind is fixed when editing, and for a new list while one is
        // current; otherwise the tabs are free.
        if (!ShowListDialog(TListChoice::List, Source, 0, *G.Doc(),
                            New ? "New List Format" : "Edit List Format", 0, O,
                            New ? (Lists.Current() ? ldfFixedKind : 0) : ldfFixedKind, R) ||
            !R.List)
            return true;
        TAutoList* Result = R.List.get();
        if (New) {
            G.Insert(std::move(R.List));
        } else {
            // Assigning into the existing object keeps its address, which the gallery and
            // GalleryItems refer to, and with it its place in the order.
            Item->Assign(*R.List);
            Result = Item;
        }
        GalleryChanged();
        Highlight(Result);
        return true;
    }
    case cmGalleryDeleteList: {
        const int Kind = Item->GetKind();
        // The default is stored as a position in its kind and is needed as a starting list, so
        // another list has to be made the default first.
        if (G.DefaultList(Kind) == Item) {
            ShowMsgDlg(std::string("The selected list cannot be deleted because it is the "
                                   "default ") +
                           KindNames[Kind] + " list in the List Gallery.",
                       mtInformation, mbOKOnly);
            return true;
        }
        if (ShowMsgDlg("Are you sure that you want to delete the selected list from the List "
                       "Gallery?",
                       mtConfirmation, mbYesNo) != mrYes)
            return true;
        G.Delete(Item);
        GalleryChanged();
        // Rebuilds GalleryItems, which still holds the deleted pointer. Then the old row is
        // highlighted, or the last one if that was deleted: after removing row 4 of rows 0 to 4,
        // row 3.
        RefreshControls();
        LstBx->SetItemIndex(std::min(Row, LstBx->Count() - 1));
        RefreshControls();
        return true;
    }
    case cmGalleryMoveLeft:
    case cmGalleryMoveRight:
        G.Move(Item, Command == cmGalleryMoveLeft ? -1 : 1);
        GalleryChanged();
        Highlight(Item);
        return true;
    case cmGallerySetDefault: {
        const auto& K = G.Kind(Item->GetKind());
        // Assigns through a returned reference. What is stored is the list's position within its
        // kind, not a pointer.
        TListGallery::DefaultIndex(Item->GetKind()) =
            int32_t(std::find(K.begin(), K.end(), Item) - K.begin());
        GalleryChanged();
        RefreshControls();
        return true;
    }
    case cmGalleryAssociateStyle: {
        const int K = std::clamp(Item->GetKind(), 0, 2);
        // Associated keeps pointing at the shared list, while editing goes on in a copy of it.
        // TakeResult writes the copy back, so Cancel leaves the other styles untouched.
        Associated = Item;
        Lists.Working[size_t(K)] = CopyOf(*Item);
        Lists.Kind = K;
        Lists.Choice = TListChoice::List;
        RefreshControls();
        ShowOptionalMsgDlg(FillPattern(OptionalMsgTexts[OptionalAssociationCaution],
                                       {Options.Style ? Options.Style->DisplayName : ""}),
                           mtInformation, OptionalAssociationCaution);
        return true;
    }
    case cmGalleryDissociateStyle:
        // Only the link is dropped. The working copy remains the current list, and OK will hand it
        // over as a list of its own.
        Associated = nullptr;
        TabCtrl2->SetActivePageIndex(0);
        LstBx->SetItemIndex(-1);
        RefreshControls();
        return true;
    case cmGalleryRestoreDefaults:
        if (ShowMsgDlg("Are you sure that you want to restore the default List Gallery?",
                       mtConfirmation, mbYesNo) != mrYes)
            return true;
        // Cleared first because restoring replaces the lists. A new list could get the address of
        // an old one, and FillGallery would then take the items for unchanged.
        GalleryItems.clear();
        G.Restore();
        // Sets the caption itself instead of calling GalleryChanged, which would also mark the
        // restored gallery as modified.
        if (auto* Cancel = DlgButtons() ? DlgButtons()->ButtonsByKind(dbkCancel) : nullptr)
            Cancel->SetCaption("Close");
        RefreshControls();
        return true;
    default:
        return false;
    }
}

// ---- Closing ----------------------------------------------------------------------------------

bool TListForm::Validate() {
    TListLevel* Lv = Level();
    if (!Lv) return true;
    const bool Bullet = IsBulletFormat(Lv->NumberFormat);
    std::vector<TUpDownEdit*> Edits;
    if (Bullet)
        Edits = {IndentBulUpDnEdt, IndentTextUpDnEdt};
    else
        Edits = {StartAtUpDnEdt, NumAlignUpDnEdt, IndentParTextUpDnEdt};
    for (TUpDownEdit* E : Edits) {
        // "Start at" is disabled for levels without a number format, and its content then does not
        // matter.
        if (E == StartAtUpDnEdt && !E->Enabled()) continue;
        if (!E->IsValid()) {
            E->ReportInvalid();
            return false;
        }
    }
    return true;
}

void TListForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    // The base class has already set the modal result; setting it back to none keeps the dialog
    // open so the user can correct the input.
    if (ClickNeedsValidation(Sender) && !Validate()) SetModalResult(platform::mrNone);
}

// Call once, after OK and before the form is destroyed. It moves the working list out, so the form
// must not be refreshed or shown again afterwards.
void TListForm::TakeResult(TListDialogResult& Result) {
    Result.Choice = Lists.Choice;
    TAutoList* L = Lists.Current();
    Result.Level = L && !L->SingleLevel ? CurLevel : 0;
    if (L) {
        // Its pictures stay in the document.
        for (const TListLevel& Lv : L->Levels)
            AddedObjects.erase(
                std::remove(AddedObjects.begin(), AddedObjects.end(), Lv.PictureBullet),
                AddedObjects.end());
        // An associated list is updated in place, so the other styles that share it follow.
        // Result.List then stays null and the caller has to look at Result.Associated.
        if (Associated) {
            Associated->Assign(*L);
            Result.Associated = Associated;
        } else {
            Result.List = std::move(Lists.Working[size_t(Lists.Kind)]);
        }
    }
    if (ApplyCmbBx) {
        Result.ApplyTo = uint8_t(std::max(0, ApplyCmbBx->ItemIndex()));
        // Remembered for the next dialog only when the user was free to choose.
        if (ApplyCmbBx->Enabled()) mv::Options.Internal.ApplyListDestination = Result.ApplyTo;
    }
}

bool ShowListDialog(TListChoice Choice, const TAutoList* List, int32_t Level, TDoc& Doc,
                    const std::string& Caption, uint8_t ApplyTo,
                    const TGenerateListPreviewOptions& Options, uint8_t Flags,
                    TListDialogResult& Result) {
    auto* F = TForm::Create<TListForm>(nullptr, Doc, Choice, List, Level, Options, Flags);
    F->SetCaption(Caption);
    // A request for "whole list" overrides the remembered destination, but not one the form has
    // forced.
    if (ApplyTo == 1 && F->ApplyCmbBx && F->ApplyCmbBx->Enabled()) F->ApplyCmbBx->SetItemIndex(1);
    // Clears what an earlier call left, so after Cancel the result holds no list, just the ApplyTo
    // passed in.
    Result = TListDialogResult();
    Result.ApplyTo = ApplyTo;
    const bool Ok = F->ShowModal() == platform::mrOk;
    // Must precede the delete: the destructor removes the added pictures that TakeResult has not
    // struck off, and the returned list would point at them.
    if (Ok) F->TakeResult(Result);
    delete F;
    return Ok;
}

// ---- The command ------------------------------------------------------------------------------

// The first-line and left indents that the list's paragraphs among the selected ones agree
// on, level by level (not set where they differ or no paragraph has the level).
std::array<TParFormat, 9> SelectedListIndents(TDoc& Doc, const TAutoList& List) {
    std::array<TParFormat, 9> Pars;
    std::array<bool, 9> Seen{};
    for (TParFormat& F : Pars)
        ResetParFormat(F);
    const std::unique_ptr<TCompoundFragment> Sel = Doc.GetSelectionFragment();
    int32_t Done = -1;
    for (int32_t i = 0; i < Sel->Count(); ++i) {
        const TDocRange& R = *Sel->Ranges(i);
        // Done keeps a paragraph from being counted twice when ranges share it: after paragraphs 2
        // to 4, a range from 4 to 6 starts at 5.
        for (int32_t p = std::max(R.From.Par, Done + 1); p <= R.To.Par && p < Doc.ParCount();
             ++p) {
            Done = p;
            const TParFormat& F = Doc.Par(p).ParFormat;
            if (!F.HasList() || F.GetList() != &List) continue;
            const size_t K =
                List.SingleLevel ? 0 : size_t(std::clamp(F.ListLevel == NotSet ? 0 : F.ListLevel,
                                                         0, ListLevelCount - 1));
            TParFormat& Into = Pars[K];
            if (!Seen[K]) {
                Seen[K] = true;
                Into.FirstIndent = F.FirstIndent;
                Into.LeftIndent = F.LeftIndent;
                continue;
            }
            // Once set to NotSet, a value stays so, because a later paragraph either differs from
            // it or is NotSet itself. Indents of 360, 360, 720 and 360 end as NotSet.
            if (Into.FirstIndent != F.FirstIndent) Into.FirstIndent = NotSet;
            if (Into.LeftIndent != F.LeftIndent) Into.LeftIndent = NotSet;
        }
    }
    return Pars;
}

// Returns a copy and leaves the document's list alone. A level takes its paragraphs' indents only
// if they agree on both values; otherwise it keeps the pair from the definition, so the two are
// not mixed from different sources.
std::unique_ptr<TAutoList> ListWithParagraphIndents(TDoc& Doc, TAutoList& List,
                                                    bool SelectedOnly) {
    auto Def = CopyOf(List);
    std::array<TParFormat, 9> Pars;
    std::array<TCharFormat, 9> Chars;
    if (SelectedOnly)
        Pars = SelectedListIndents(Doc, List);
    else
        Doc.GetListLevelFormats(&List, Pars, Chars);
    for (int K = 0; K < (List.SingleLevel ? 1 : ListLevelCount); ++K)
        if (Pars[size_t(K)].FirstIndent != NotSet && Pars[size_t(K)].LeftIndent != NotSet) {
            Def->Levels[size_t(K)].ParFormat.FirstIndent = Pars[size_t(K)].FirstIndent;
            Def->Levels[size_t(K)].ParFormat.LeftIndent = Pars[size_t(K)].LeftIndent;
        }
    return Def;
}

namespace {
namespace list_form {

bool RunListCommand(TCommandManager& M) {
    TDoc* Doc = M.GetCommandDoc();
    if (!Doc || !Doc->CanFormatListDirectly()) return true;
    const TParFormat& Base = Doc->CurParFormat;
    TListChoice Choice = TListChoice::List;
    TAutoList* BaseList = nullptr;
    // NotSet means that the selected paragraphs disagree about their list, which is different from
    // having none.
    if (Base.List == NotSet)
        Choice = TListChoice::Mixed;
    else if (!Base.HasList() || !(BaseList = Base.GetList()))
        Choice = TListChoice::None;
    // A single bullet clicked stands for its whole list: "whole list" is chosen first.
    const uint8_t ApplyTo = M.StateFlag(TCommandStateFlags::EditWholeList) ? 1 : 0;
    // The definition shown: the base list with the indents its paragraphs agree on (the
    // selected ones unless nothing is selected or the whole list is edited).
    std::unique_ptr<TAutoList> Shown;
    if (BaseList)
        Shown = ListWithParagraphIndents(*Doc, *BaseList, Doc->HasSelection() && ApplyTo == 0);
    TListDialogResult R;
    if (!ShowListDialog(Choice, Shown.get(), Base.ListLevel, *Doc, "List", ApplyTo,
                        TGenerateListPreviewOptions(), ldfGallery | ldfNoListItem | ldfApplyTo, R))
        return true;
    // A mix left as it was changes nothing.
    if (R.Choice == TListChoice::Mixed) return true;
    if (R.Choice != TListChoice::List || !R.List) {
        // Ends here for "no list" or an empty result. Removing is skipped when the selection had
        // no list, so no needless operation is run.
        if (Choice != TListChoice::None) Doc->PerformOperation(opRemoveList, TOpArgs{});
        return true;
    }
    if (BaseList && AutoListsEqual(*BaseList, *R.List, false)) return true;
    if (BaseList && R.ApplyTo == 1) {
        const TAutoList* Def = R.List.get();
        // The definition stays owned by R.List and is gone when this function returns; the
        // operation gets just a pointer to it.
        Doc->PerformOperation(opChangeListDefinition, TOpArgs{std::any(BaseList), std::any(Def)});
        return true;
    }
    // An equal list nearby is preferred, so the paragraphs join it instead of starting a separate
    // one. Only if there is none does the document take over the new list.
    TAutoList* Use = FindNearbyEqualList(*Doc, *R.List);
    if (!Use) {
        // The pointer is taken before the move, which empties R.List.
        Use = R.List.get();
        Doc->Lists.push_back(std::move(R.List));
    }
    Doc->PerformOperation(opApplyList, TOpArgs{std::any(Use)});
    return true;
}

} // namespace list_form
} // namespace

// The first callback tells when the command is available, the second runs it. Cancel and
// unsuitable documents are still reported as handled.
void AddListFormCommands(TPanelCommandWindows& Table) {
    Table.Add(cmList, {[](TCommandManager& M) {
                           TDoc* Doc = M.GetCommandDoc();
                           return Doc && M.ToolMode() != 2;
                       },
                       [](TCommandManager& M, const void*) { return RunListCommand(M); }});
}

} // namespace mv
