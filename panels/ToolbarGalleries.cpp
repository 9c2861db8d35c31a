/*
 * Fills the drop-down menus of toolbar buttons with drawn items for lists, formats and column
 * presets, and runs the colour palette. BuildItems picks the builder by command; each item carries
 * its own Draw and OnClick functions, which work from captured values after the builder has
 * returned. The palette form is made once and set up anew by ShowColorPalette for each button. A
 * picked colour comes back through PaletteColorChosen, which sends it to the format brush while
 * that tool is active, otherwise to the document or the stored tool colours.
 */
#include "panels/ToolbarGalleries.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/SectionCommands.h"
#include "foundation/CommandIds.h"
#include "foundation/Formats.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "panels/ColorPalForm.h"
#include "panels/ColumnsRules.h"
#include "panels/FormatPalForm.h"
#include "panels/FormatPalette.h"
#include "panels/ListGallery.h"
#include "panels/ListPreview.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Graphics.h"
#include "shell/MainServices.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandParams.h"

namespace mv {

namespace toolbar_galleries {

constexpr int FormatBrushToolMode = 2;
constexpr int PaletteItemHeight = 23;

// Item sizes of the bullet, numbering and outline galleries.
constexpr TSize GallerySizes[ListKindCount] = {{70, 50}, {90, 120}, {120, 200}};

const TColor Silver = RGBColor(192, 192, 192);
const TColor Blue = RGBColor(0, 0, 255);
const TColor Aqua = RGBColor(0, 255, 255);

// Leaves the canvas brush solid and in Color, so a caller that fills afterwards has to set its own
// colour.
void Frame(platform::TCanvas& C, TColor Color, const TRect& R) {
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = Color;
    C.FrameRect(R);
}

TRect Inset(const TRect& R, int D) {
    return TRect{R.Left + D, R.Top + D, R.Right - D, R.Bottom - D};
}

// The gallery entry is the list at the active document's selection (for bullets only on a
// bullet level); the "no list" entry when the selection has none.
bool IsCurrentList(int Kind, const TAutoList* Entry) {
    TDoc* Doc = GetCommandManager().GetCommandDoc();
    if (!Doc) return false;
    const TParFormat& P = Doc->CurParFormat;
    const TAutoList* List = P.HasList() ? P.GetList() : nullptr;
    // A null entry stands for "no list" and is current exactly when the selection has no list.
    if (!Entry) return !List;
    if (!List) return false;
    // A bullet entry needs a known level that is a bullet level; a level of NotSet matches no
    // bullet entry.
    if (Kind == 0 && !(P.ListLevel != NotSet && List->IsBulletLevel(P.ListLevel))) return false;
    return AutoListsEqual(*Entry, *List, true);
}

void AddGalleryItems(int32_t Command, std::vector<TDropDownItem>& Items, int Below, int Above) {
    // The offset from cmBullets serves as list kind and as index into GallerySizes, so the three
    // commands must stay consecutive and in that order.
    const int Kind = Command - cmBullets;
    LoadListGallery(false);
    const std::vector<TAutoList*>& Gallery = ListGallery().Kind(Kind);
    const TSize Size = GallerySizes[Kind];
    // Index -1 is the "no list" entry, so the menu has one item more than the gallery.
    for (int32_t Index = -1; Index < int32_t(Gallery.size()); ++Index) {
        const TAutoList* Entry = Index < 0 ? nullptr : Gallery[size_t(Index)];
        TDropDownItem I;
        I.Tag = Index;
        I.Width = Size.cx;
        I.Height = Size.cy;
        // Worked out once while the menu is built and captured by the drawing function, so
        // highlighting an item does not compare lists again.
        const bool Current = IsCurrentList(Kind, Entry);
        const bool IsDefault = Index >= 0 && Index == TListGallery::DefaultIndex(Kind);
        I.Checked = Current;
        // The function keeps the bare Entry pointer, so the gallery's lists have to stay alive as
        // long as the menu items do.
        I.Draw = [Entry, Current, IsDefault](platform::TCanvas& C, const TRect& R, bool Hot) {
            Frame(C, Hot ? Blue : Silver, R);
            const TColor Mark = Current ? Aqua : platform::clWindow;
            // The two inner frames are drawn for other entries too, in the window colour, so the
            // preview keeps the same place whether or not the entry is current.
            Frame(C, Mark, Inset(R, 1));
            Frame(C, Mark, Inset(R, 2));
            if (!Entry) return;
            TGenerateListPreviewOptions Options;
            PaintListPreview(TListChoice::List, Entry, NotSet, ListGallery().Doc(), nullptr,
                             Options, IsDefault ? lpfDefaultMark : 0, NotSet, Inset(R, 3), C);
        };
        I.OnClick = [Command, Kind, Index] {
            // The clicked entry is the gallery's default while the button's command runs.
            int32_t& Default = TListGallery::DefaultIndex(Kind);
            // The old default is put back after the command, so a pick from the menu does not
            // change the gallery's default for good.
            const int32_t Saved = Default;
            Default = Index;
            {
                TCommandManager& M = GetCommandManager();
                // The flag is held for the inner block alone, so it covers this one execution and
                // is gone before the default is restored.
                TStateFlagScope Pick(M, TCommandStateFlags::ListGalleryPick);
                M.Execute(Command);
            }
            Default = Saved;
        };
        Items.push_back(std::move(I));
    }
    SetMenuColumnBreaks(Items, Below, Above, Size.cy);
}

void AddFormatBrushItems(std::vector<TDropDownItem>& Items, int Below, int Above) {
    TFormatPalette& P = GetFormatPalette();
    const bool ShowHotKeys = GetToolbarManager().Settings.ShowHotKeys;
    // Palette items count from 1 and the tag is the negated number, so item 3 has tag -3.
    for (int32_t Index = 1; Index <= P.ItemCount(); ++Index) {
        TDropDownItem I;
        I.Tag = -Index;
        I.Caption = PaletteItemText(Index, ShowHotKeys);
        // As wide as the item's text in the sample size, within 50 to 300 pixels.
        I.Width = std::clamp(int(I.Caption.size()) * 8 + 20, 50, 300);
        I.Height = ScaleByScreenDPI(PaletteItemHeight);
        I.Checked = P.MatchesCurrentFormat(Index);
        // The item's sample is rendered once for the menu, not on every highlight change.
        auto Cache = std::make_shared<std::unique_ptr<platform::TDeviceContext>>();
        // std::function needs captures that can be copied, which a unique_ptr cannot be. The
        // shared pointer around it solves that and lets copies of the item use one image.
        I.Draw = [Index, ShowHotKeys, Marked = I.Checked, Cache](platform::TCanvas& C,
                                                                 const TRect& R, bool Hot) {
            std::unique_ptr<platform::TDeviceContext>& Image = *Cache;
            // The image is rendered at the first drawing and again only if the item's size has
            // changed.
            if (!Image || Image->Width() != R.Width() || Image->Height() != R.Height())
                Image = RenderPaletteItem(Index, R.Width(), R.Height(), ShowHotKeys);
            if (Image && C.Handle())
                C.Handle()->BitBlt(R.Left, R.Top, R.Width(), R.Height(), *Image, 0, 0);
            // The mark of the current format takes precedence: such an item keeps its double red
            // frame even under the mouse.
            if (Marked) {
                Frame(C, RGBColor(255, 0, 0), R);
                Frame(C, RGBColor(255, 0, 0), Inset(R, 1));
            } else if (Hot) {
                Frame(C, Blue, R);
            }
        };
        I.OnClick = [Index] { ApplyFormatPaletteItem(Index); };
        Items.push_back(std::move(I));
    }
    SetMenuColumnBreaks(Items, Below, Above, ScaleByScreenDPI(PaletteItemHeight));
}

// A page with the preset's columns as grey text blocks, the caption in bold below.
void DrawColumnThumbnail(platform::TCanvas& C, const TRect& R, const TPageSetup& Page,
                         const TToolbarColumnPreset& Preset) {
    // The bottom 22 pixels are kept free, 20 of them for the caption.
    const TRect Area{R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 22};
    const int32_t PW = std::max(Page.PageWidth, 1), PH = std::max(Page.PageHeight, 1);
    int W = Area.Width(), H = W * PH / PW;
    // The sheet takes the full width first and is narrowed if it gets too tall. A page of 12240 by
    // 15840 twips in an area of 64 by 68 pixels would be 82 high, so it becomes 52 by 68.
    if (H > Area.Height()) {
        H = Area.Height();
        W = H * PW / PH;
    }
    const TRect Sheet{Area.Left + (Area.Width() - W) / 2, Area.Top,
                      Area.Left + (Area.Width() + W) / 2, Area.Top + H};
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = clWhite;
    C.FillRect(Sheet);
    Frame(C, platform::clBtnShadow, Sheet);
    // The margins are scaled by the same ratio as the page, so the text blocks sit where the text
    // area would be.
    const int Left = Sheet.Left + W * Page.LeftMargin / PW;
    const int Right = Sheet.Right - W * Page.RightMargin / PW;
    const int Top = Sheet.Top + H * Page.TopMargin / PH,
              Bottom = Sheet.Bottom - H * Page.BottomMargin / PH;
    const TSectionFormat& F = Preset.Format;
    const int32_t Count = std::max(1, F.ColumnCount);
    int32_t Total = 0;
    // Equal columns count as one share each, others as their width but at least 1, so the total
    // cannot be zero. Widths of 1000 and 2000 split 90 usable pixels into 30 and 60.
    for (int32_t i = 0; i < Count; ++i)
        Total += F.EqualColumns ? 1 : std::max(1, F.Columns[size_t(i)].Width);
    // The gap is a twentieth of the text width whatever spacing the preset has, and at least one
    // pixel so that neighbouring columns stay apart.
    const int Gap = Count > 1 ? std::max(1, (Right - Left) / 20) : 0;
    const int Usable = Right - Left - Gap * (Count - 1);
    int X = Left;
    C.Brush().Color = RGBColor(160, 160, 160);
    for (int32_t i = 0; i < Count; ++i) {
        const int32_t Share = F.EqualColumns ? 1 : std::max(1, F.Columns[size_t(i)].Width);
        // The product of pixels and twips is formed in 64 bits to keep it from overflowing.
        // Rounding down may leave a few pixels unused at the right.
        const int CW = int(int64_t(Usable) * Share / std::max(Total, 1));
        // One grey line in every three pixels gives the look of text lines.
        for (int y = Top; y + 1 < Bottom; y += 3)
            C.FillRect(TRect{X, y, X + CW, y + 1});
        X += CW + Gap;
    }
    // With a clear brush the caption is drawn without a filled background.
    C.Brush().Style = platform::bsClear;
    C.Font().SetStyle({platform::fsBold});
    C.Font().SetColor(platform::clWindowText);
    const WideString Caption = platform::TStrings::ToWide(Preset.Caption);
    const TSize S = C.TextExtent(Caption);
    // The caption is centred in the bottom 20 pixels: a text 16 high starts 2 pixels below the top
    // of that strip.
    C.TextOut(R.Left + (R.Width() - S.cx) / 2, R.Bottom - 20 + (20 - S.cy) / 2, Caption);
    C.Font().SetStyle({});
}

void AddColumnItems(std::vector<TDropDownItem>& Items) {
    TDoc* Doc = GetCommandManager().GetCommandDoc();
    // Without a document there are no items, yet BuildItems still reports the command as handled.
    if (!Doc) return;
    TPageSetup Page{};
    Doc->GetCaretPageSetup(Page);
    const int32_t TextWidth = Page.PageWidth - Page.LeftMargin - Page.RightMargin;
    const auto Presets = ToolbarColumnPresets(TextWidth);
    const int32_t PW = std::max(Page.PageWidth, 1), PH = std::max(Page.PageHeight, 1);
    const bool Portrait = PH >= PW;
    // The item follows the page's shape: 12240 by 15840 twips give 55 by 92 pixels, the same page
    // turned sideways 72 by 75. A long caption widens the item below.
    const int Width = Portrait ? 72 * PW / PH : 72;
    const int Height = Portrait ? 92 : 72 * PH / PW + 20;
    for (int i = 0; i < ToolbarColumnPresetCount; ++i) {
        TDropDownItem I;
        I.Caption = Presets[size_t(i)].Caption;
        I.Tag = i;
        I.Width = std::max(Width, int(I.Caption.size()) * 8 + 4);
        I.Height = Height;
        I.BarBreak = i == ToolbarColumnPresetCount / 2;
        I.Draw = [Page, Preset = Presets[size_t(i)]](platform::TCanvas& C, const TRect& R, bool) {
            DrawColumnThumbnail(C, R, Page, Preset);
        };
        I.OnClick = [Format = Presets[size_t(i)].Format] {
            // The document is looked up at the click, since the one the menu was built for need
            // not be the active one any more.
            if (TDoc* D = GetCommandManager().GetCommandDoc()) ApplyColumnPreset(*D, Format);
        };
        Items.push_back(std::move(I));
    }
}

} // namespace toolbar_galleries

using namespace toolbar_galleries;

std::array<TToolbarColumnPreset, ToolbarColumnPresetCount> ToolbarColumnPresets(int32_t TextWidth) {
    // The text width matters for the Left and Right presets alone. The order counts as well: the
    // menu breaks in the middle, after Left, so 2, 4, 6 and Right form the second group.
    const TColumnPresets Two = MakeColumnPresets(TextWidth);
    return {{{"1 column", EqualPreset(1)},
             {"3 columns", EqualPreset(3)},
             {"5 columns", EqualPreset(5)},
             {"Left", Two[cpLeft]},
             {"2 columns", EqualPreset(2)},
             {"4 columns", EqualPreset(4)},
             {"6 columns", EqualPreset(6)},
             {"Right", Two[cpRight]}}};
}

void ApplyColumnPreset(TDoc& Doc, const TSectionFormat& Preset) {
    DocLayout(Doc).SetViewMode(vmPrintLayout);
    TSectionSettingsRequest Request;
    Request.Format = Preset;
    // Each section keeps its break kind and its line between columns.
    Request.Format.BreakKind = 255;
    // Read before anything is applied, because the preset's own setting for the line would
    // otherwise replace the one in the selection.
    TSectionFormat Selected{};
    Doc.GetSelSectionFormat(Selected);
    Request.Format.LineBetween = Selected.LineBetween;
    // Sections keep equal widths only where they already have several equal columns.
    if (Request.Format.ColumnCount >= 1 && Request.Format.EqualColumns == 1)
        Request.Format.EqualColumns = -1;
    // The call is made for the scope it puts into Scope; the list of choices is not used here.
    std::vector<TApplyToItem> Scopes;
    uint8_t Scope = 255;
    FillApplyToList(Doc, amColumns, Scopes, Scope);
    ApplySectionSettings(Doc, Scope, nullptr, Request, ssSectionFormat);
}

TToolbarGalleries::TToolbarGalleries() = default;
TToolbarGalleries::~TToolbarGalleries() = default;

bool TToolbarGalleries::BuildItems(int32_t Command, std::vector<TDropDownItem>& Items, int Below,
                                   int Above) {
    switch (Command) {
    case cmBullets:
    case cmBullets + 1:
    case cmBullets + 2:
        AddGalleryItems(Command, Items, Below, Above);
        return true;
    case cmToolFormatBrush:
        AddFormatBrushItems(Items, Below, Above);
        return true;
    case cmColumns:
        AddColumnItems(Items);
        return true;
    default:
        return false;
    }
}

bool TToolbarGalleries::ColorPaletteOpen() {
    return FPalette && FPalette->Visible();
}

void TToolbarGalleries::ColorPaletteReleasedAt(TPoint ScreenPoint) {
    if (FPalette) FPalette->ReleasedAt(ScreenPoint);
}

std::string TToolbarGalleries::CurrentFormatName() {
    // With no palette in existence there is no current name, and the caller gets an empty string.
    const TFormatPalette* Palette = ExistingFormatPalette();
    return Palette ? Palette->GetCurrentFormatName() : std::string();
}

bool TToolbarGalleries::ShowColorPalette(int32_t Command, const TRect& Button) {
    // The form is kept after its first use, so everything that depends on the command has to be
    // set again below at each opening.
    if (!FPalette) FPalette = std::make_unique<TColorPalForm>(nullptr);
    TColorPalForm& P = *FPalette;
    const bool Brush = MainServices().Modes->ToolMode() == FormatBrushToolMode;
    const TCharFormat& BrushFormat = FontFormatClipboard.CharFormat;
    TColorPalForm::TSpecial Special;
    Special.Value = ColorAuto;
    if (Command == cmToolHighlight) {
        Special.Swatch = clWhite;
        Special.Caption = "(None)";
        // While the format brush is active the palette marks the brush's colour, otherwise the
        // colour stored for the tool.
        P.Current = TColor(Brush ? BrushFormat.Highlight : Options.Internal.HiliteCol);
    } else if (Command == cmToolFontColor) {
        Special.Swatch = clBlack;
        P.Current = TColor(Brush ? BrushFormat.Color : Options.Internal.FontCol);
    } else {
        TDoc* Doc = GetCommandManager().GetCommandDoc();
        const int32_t Text = Doc ? Doc->CurCharFormat.Color : AutoColor;
        // For underlines the special swatch shows the text colour at the caret, or black when that
        // colour is automatic or not set.
        Special.Swatch = Text == AutoColor || Text == NotSet ? clBlack : TColor(Text);
        P.Current = TColor(Doc ? Doc->CurCharFormat.UnderlineColor : AutoColor);
    }
    P.Specials = {Special};
    P.OnPick = [Command](TColor C) { PaletteColorChosen(Command, int32_t(C)); };
    // The toolbars' overflow windows stay while the palette is open, and only then.
    P.OnHide = [](platform::TObject*) { GetToolbarManager().PopupOpen = false; };
    // The buttons are built before the position is worked out, since that uses the form's width
    // and height.
    P.BuildButtons(Command);
    TRect Work;
    GetWorkArea(Work);
    // The palette is pushed left to end within the work area: a button at 1200 with a palette 150
    // wide and a right edge of 1280 gives 1130. It opens above the button when there is too little
    // room below.
    const int Left = std::min(Button.Left, Work.Right - P.Width());
    const int Top =
        Button.Bottom + P.Height() > Work.Bottom ? Button.Top - P.Height() : Button.Bottom;
    // Set before the palette is shown; OnHide and PaletteColorChosen clear it again.
    GetToolbarManager().PopupOpen = true;
    P.Popup(TPoint{Left, Top}, Command);
    return true;
}

void TToolbarGalleries::PaletteColorChosen(int32_t Command, int32_t Color) {
    TCommandManager& M = GetCommandManager();
    GetToolbarManager().PopupOpen = false;
    const bool Brush = MainServices().Modes->ToolMode() == FormatBrushToolMode;
    TCharFormat& BrushFormat = FontFormatClipboard.CharFormat;
    if (Command == cmUnderlineColor) {
        // With the format brush active the colour goes into the brush's format and the document is
        // left untouched.
        if (Brush) {
            BrushFormat.UnderlineColor = Color;
            MainServices().Refresh->FormatBrushFormatChanged();
            MainServices().Refresh->RepaintToolStates();
            return;
        }
        int32_t Value = Color;
        M.ExecuteWithParam(cmSetUnderlineColor, &Value);
        TDoc* Doc = M.GetCommandDoc();
        // At a caret without underline the colour alone would have nothing to show on, so
        // underline kind 1 is switched on as well. An existing underline keeps its kind, and a
        // selection is left as it is.
        if (Doc && !Doc->HasSelection() && Doc->CurCharFormat.Underline == ulNone) {
            int32_t Single = 1;
            M.ExecuteWithParam(cmUnderlineKind, &Single);
        }
        return;
    }
    if (Brush) {
        (Command == cmToolHighlight ? BrushFormat.Highlight : BrushFormat.Color) = Color;
        FontFormatClipboard.Filled = true;
        MainServices().Refresh->FormatBrushFormatChanged();
        MainServices().Refresh->RepaintToolStates();
        return;
    }
    (Command == cmToolHighlight ? Options.Internal.HiliteCol : Options.Internal.FontCol) = Color;
    M.RepaintToolStates();
    // The numbers are the tool modes that belong to the two commands, 4 for highlighting and 5 for
    // font colour.
    const int ToolOfCommand = Command == cmToolHighlight ? 4 : 5;
    // If the tool is not active yet, its command is run. If it is, the new colour is applied to a
    // selection; without one, just the stored colour changes.
    if (MainServices().Modes->ToolMode() != ToolOfCommand) {
        M.Execute(Command);
    } else if (TDoc* Doc = M.GetCommandDoc(); Doc && Doc->HasSelection()) {
        M.Execute(Command == cmToolHighlight ? cmApplyHighlight : cmApplyFontColor);
    }
}

} // namespace mv
