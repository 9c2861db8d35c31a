/*
 * Shows the state of the active document in a row of panels, or a single text with an optional
 * progress bar when the mode is not smPanels. UpdateStatusPanels drives the panel side: it asks
 * the host for the document's data, rebuilds the panels if the layout changed, stores what the
 * drawing code needs and then writes the texts. Mouse, hint and menu handlers turn a point into a
 * panel kind and ask the host for fresh data instead of using the stored copy. FPanelKinds runs
 * parallel to the panels and ties an index to its kind. Progress calls go in the order begin, set,
 * end, and the state can be saved and restored around other work that uses the bar.
 */
#include "shell/StatusBar.h"

#include <algorithm>
#include <cstdio>

#include "foundation/CommandIds.h"
#include "foundation/ConstTables.h"
#include "foundation/Languages.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TextUtils.h"
#include "foundation/Units.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

// The position in this table is the panel kind and also its bit number in the layout word, so the
// order must match the spk constants. The fields are the width before scaling, whether the panel
// is owner-drawn, and the hint; an empty hint shows nothing.
const std::array<TStatusPanelInfo, StatusPanelKindCount> StatusPanelTable{{
    {50, false, "Caret position"},
    {50, false, "Caret position"},
    {52, false, "Modified/Unmodified"},
    {30, false, "Insert/Overwrite mode (double click to toggle)"},
    {50, true, ""},
    {100, false, "Current language (double click to change)"},
    {35, true, ""},
    {60, false, "Characters (without spaces)"},
    {60, false, "Characters (with spaces)"},
    {60, false, ""},
    {50, false, "Document file size"},
    {50, false, "Writing time (Hours:Minutes:Seconds)"},
    {50, false, "Writing speed"},
}};

namespace {

// Automatic spellchecking is on (bit 7 of the spellcheck option word).
constexpr uint16_t AutoSpellcheckBit = 0x80;
// Width of one status icon's cell and of one icon of the spellcheck strip.
constexpr int32_t StatusIconCell = 15;
// Icon n of the strip starts at pixel n * 21, so icon 2 covers pixels 42 to 62.
constexpr int32_t SpellIconWidth = 21;
// The go-to modes the caret panels open the go-to window in.
constexpr uint8_t GoToPage = 0, GoToSection = 1, GoToLine = 3;

// The result is cut at 127 characters. The arguments pass through C varargs, so a std::string has
// to be given as c_str().
std::string Printf(const char* Format, auto... Args) {
    char Buf[128];
    std::snprintf(Buf, sizeof Buf, Format, Args...);
    return Buf;
}

// Copies a bitmap's cell onto a context, leaving out the pixels of the cell's bottom-left
// colour, which is the transparent colour of the status pictures.
void DrawTransparent(platform::TDeviceContext& DC, int32_t X, int32_t Y, const platform::TGdiBitmap& Bitmap, int32_t SX,
                     int32_t W) {
    int32_t H = Bitmap.Height();
    // The width is cut at the right edge of the bitmap, so an icon index past the end of the strip
    // leaves W at zero or below and nothing is drawn.
    W = std::min(W, Bitmap.Width() - SX);
    if (W <= 0 || H <= 0) return;
    TColor Transparent = Bitmap.GetPixel(SX, H - 1);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            TColor C = Bitmap.GetPixel(SX + x, y);
            if (C != Transparent) DC.SetPixel(X + x, Y + y, C);
        }
}

} // namespace

TMainStatusBar::TMainStatusBar(TComponent* AOwner) : TStatusBar(AOwner) {
    SetShowHint(true);
    OnDrawPanel = [this](TStatusBar*, platform::TStatusPanel* Panel, const TRect& Rect) {
        StatusBarDrawPanel(Panel, Rect);
    };
    OnHintShow = [this](TObject*, platform::THintInfo& Info) { ShowStatusBarHint(Info); };
    // Handled is set in all cases, which keeps the default menu away. None means that no menu is
    // to follow, for example because GetStatusBarPopupMenu has already opened the bookmark
    // browser.
    OnContextPopup = [this](TObject*, TPoint MousePos, bool& Handled) {
        Handled = true;
        TStatusPopup Popup = GetStatusBarPopupMenu(MousePos);
        if (Popup != TStatusPopup::None) Host().ShowPopup(Popup, ClientToScreen(MousePos));
    };
    SetStatusMode(smPanels);
}

TMainStatusBar::~TMainStatusBar() = default;

// Without a host a shared default object answers, so callers do not have to test for null.
TStatusBarHost& TMainStatusBar::Host() {
    static TStatusBarHost Default;
    return FHost ? *FHost : Default;
}

int32_t TMainStatusBar::TextWidthOf(const std::string& Text) {
    // The canvas may hold another font from earlier drawing, and the width would then not fit the
    // text as the bar shows it.
    Canvas().Font().Assign(Font());
    return Canvas().TextWidth(platform::TStrings::ToWide(Text));
}

// ---- Status text and modes ------------------------------------------------------------------

void TMainStatusBar::PlaceProgressBar() {
    // Centres the bar vertically, one pixel lower: a height of 24 and a scaled bar height of 14
    // give (24 - 14) / 2 + 1 = 6.
    FProgressTop = (Height() - ScaleByScreenDPI(ProgressBarHeight)) / 2 + 1;
}

TRect TMainStatusBar::ProgressBarRect() const {
    int32_t W = ScaleByScreenDPI(ProgressBarWidth), H = ScaleByScreenDPI(ProgressBarHeight);
    return TRect{FProgressLeft, FProgressTop, FProgressLeft + W, FProgressTop + H};
}

// Any mode but smPanels switches to the single text. The progress bar's visibility is worked out
// here and not followed afterwards, so a change of Visible() has no effect on it until the mode is
// set again.
void TMainStatusBar::SetStatusMode(uint8_t Mode) {
    FStatusMode = Mode;
    if (Mode != smPanels) {
        SetSimplePanel(true);
        PlaceProgressBar();
        // The bar shows only while the status bar itself is shown (the main window hides the
        // whole bar when the view or the full-screen option leaves it out).
        FProgressVisible = Mode == smProgress && Visible();
        Repaint();
    } else {
        FProgressVisible = false;
        SetSimplePanel(false);
    }
}

std::string TMainStatusBar::GetStatusText() const {
    return platform::TStrings::ToAnsi(SimpleTextW());
}

void TMainStatusBar::SetStatusText(const std::string& Text) {
    SetSimpleText(Text);
}

// Calls may nest: only the outermost save records the state, and only the matching last restore
// puts it back. The text is kept just for the single-text modes. Progress values are not part of
// this; SaveProgressState holds them.
void TMainStatusBar::SaveStatusBarState() {
    if (FStatusNesting == 0) {
        FSavedStatusMode = FStatusMode;
        if (FStatusMode != smPanels) FSavedStatusText = GetStatusText();
    }
    ++FStatusNesting;
}

void TMainStatusBar::RestoreStatusBarState() {
    // A restore without a save is ignored, so the counter does not go below zero.
    if (FStatusNesting <= 0) return;
    if (--FStatusNesting != 0) return;
    // The text is set before the mode, so the repaint in SetStatusMode already shows the right
    // text.
    if (FSavedStatusMode != smPanels) SetStatusText(FSavedStatusText);
    if (FStatusMode != FSavedStatusMode) SetStatusMode(FSavedStatusMode);
}

// ---- Progress -------------------------------------------------------------------------------

void TMainStatusBar::BeginProgress(int32_t Total, const std::string& Message) {
    if (!Visible()) return;
    FProgressPosition = 0;
    FProgressTotal = Total;
    FProgressStep = 0;
    SetStatusText(Message);
    FProgressLeft = TextWidthOf(Message) + 20;
    SetStatusMode(smProgress);
    FProgressShown = true;
}

void TMainStatusBar::SetProgress(int32_t Done) {
    if (!Visible() || FProgressTotal <= 0) return;
    int64_t Total = FProgressTotal;
    // Half of Total is added to round to the nearest step: if ProgressSteps were 20, 3 of 8 would
    // give (60 + 4) / 8 = 8. The 64-bit product keeps large values of Done from overflowing.
    int32_t Step = int32_t((int64_t(Done) * ProgressSteps + Total / 2) / Total);
    // Progress only moves forward, and calls that do not reach a new step cost no repaint. This
    // allows calling the method very often.
    if (Step <= FProgressStep) return;
    FProgressStep = Step;
    FProgressPosition = std::clamp(Step, 0, ProgressMax);
    if (FProgressVisible) InvalidateRect(ProgressBarRect());
}

void TMainStatusBar::EndProgress(bool Complete) {
    if (!Visible()) return;
    // The full bar is painted before the mode changes, since after that the panels take its place.
    if (Complete) {
        FProgressPosition = ProgressMax;
        if (FProgressVisible) Repaint();
    }
    SetStatusMode(smPanels);
    FProgressShown = false;
}

// There is one slot, so a second save replaces the first. With no progress running, Held becomes
// false and the matching restore does nothing.
void TMainStatusBar::SaveProgressState() {
    FSavedProgress.Held = FProgressShown;
    if (!FProgressShown) return;
    FSavedProgress.Position = FProgressPosition;
    FSavedProgress.Total = FProgressTotal;
    FSavedProgress.Step = FProgressStep;
    FSavedProgress.Text = GetStatusText();
    FSavedProgress.Left = FProgressLeft;
}

void TMainStatusBar::RestoreProgressState() {
    if (!FSavedProgress.Held) return;
    // Clearing Held makes a saved state good for one restore.
    FSavedProgress.Held = false;
    FProgressPosition = FSavedProgress.Position;
    FProgressTotal = FSavedProgress.Total;
    FProgressStep = FSavedProgress.Step;
    FProgressLeft = FSavedProgress.Left;
    SetStatusText(FSavedProgress.Text);
    // Comes after the values and the text, because it repaints the bar from them and works out
    // again whether the bar is visible.
    SetStatusMode(smProgress);
    FProgressShown = true;
}

void TMainStatusBar::Paint() {
    // The base class paints first; the progress bar goes on top of it.
    TStatusBar::Paint();
    if (!SimplePanel() || !FProgressVisible) return;
    platform::TDeviceContext* DC = Canvas().Handle();
    if (!DC) return;
    TRect R = ProgressBarRect();
    DC->FillRect(R, ColorToRGB(platform::clBtnShadow));
    TRect Inner{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
    DC->FillRect(Inner, ColorToRGB(platform::clWindow));
    // The filled part is a share of the width inside the one-pixel frame: 148 pixels at a quarter
    // of ProgressMax give 37.
    int32_t Filled = Inner.Width() * FProgressPosition / ProgressMax;
    if (Filled > 0)
        DC->FillRect(TRect{Inner.Left, Inner.Top, Inner.Left + Filled, Inner.Bottom},
                     ColorToRGB(platform::clHighlight));
}

// ---- Panels ---------------------------------------------------------------------------------

int32_t TMainStatusBar::FindStatusPanel(int32_t Kind) const {
    for (int32_t i = int32_t(FPanelKinds.size()) - 1; i >= 0; --i)
        if (FPanelKinds[size_t(i)] == Kind) return i;
    return -1;
}

int32_t TMainStatusBar::PanelKind(int32_t Index) const {
    return Index >= 0 && size_t(Index) < FPanelKinds.size() ? FPanelKinds[size_t(Index)]
                                                            : spkFiller;
}

// For a text panel the result includes the leading blank that SetStatusPanelText adds.
std::string TMainStatusBar::PanelText(int32_t Kind) const {
    int32_t i = FindStatusPanel(Kind);
    return i < 0 ? std::string() : Panels(i)->Text();
}

void TMainStatusBar::SetStatusPanelText(int32_t Kind, const std::string& Text) {
    int32_t i = FindStatusPanel(Kind);
    if (i < 0) return;
    platform::TStatusPanel* Panel = Panels(i);
    // The text of an owner-drawn panel is not shown; it is a key whose change causes a repaint. It
    // gets no blank and is not measured.
    if (Panel->Style() == platform::psOwnerDraw) {
        Panel->SetText(Text);
        return;
    }
    std::string Shown = Text.empty() ? Text : " " + Text;
    Panel->SetText(Shown);
    int32_t Needed = TextWidthOf(Shown) + ScaleByScreenDPI(8);
    if (Panel->Width() < Needed) {
        // Built again, wider, at the next refresh; the width stays until the view changes.
        FPanelMinWidth[size_t(Kind)] = Needed;
        FPanelLayout = 0;
        MainServices().Refresh->RequestUpdateUI();
    }
}

// The filler does not count as a panel: a point over it gives NoStatusPanel and an Index of -1,
// the same as a point outside all panels.
int32_t TMainStatusBar::StatusPanelAtPoint(TPoint P, int32_t& Index) const {
    Index = -1;
    for (int32_t i = int32_t(FPanelKinds.size()) - 1; i >= 0; --i) {
        if (FPanelKinds[size_t(i)] == spkFiller) continue;
        if (PanelRect(i).Contains(P)) {
            Index = i;
            return FPanelKinds[size_t(i)];
        }
    }
    return NoStatusPanel;
}

// A layout of 5 has bits 0 and 2 set and gives the kinds 0, 2 and the filler. FPanelKinds must get
// one entry for each panel added, in the same order, or the index lookups would name the wrong
// panel.
void TMainStatusBar::RebuildPanels(uint16_t Layout) {
    ClearPanels();
    FPanelKinds.clear();
    for (int32_t Kind = 0; Kind < StatusPanelKindCount; ++Kind) {
        if (!(Layout & (1u << Kind))) continue;
        const TStatusPanelInfo& Info = StatusPanelTable[size_t(Kind)];
        platform::TStatusPanel* Panel = AddPanel();
        Panel->SetWidth(
            std::max(ScaleByScreenDPI(Info.DefaultWidth), FPanelMinWidth[size_t(Kind)]));
        Panel->SetStyle(Info.OwnerDrawn ? platform::psOwnerDraw : platform::psText);
        FPanelKinds.push_back(Kind);
    }
    // The very wide filler takes up the rest of the bar, so the last real panel keeps its own
    // width. An empty layout gets no filler.
    if (!FPanelKinds.empty()) {
        AddPanel()->SetWidth(10000);
        FPanelKinds.push_back(spkFiller);
    }
    FPanelLayout = Layout;
}

std::string TMainStatusBar::SpellPanelText() const {
    // A number that changes with anything the icon shows, so that a change repaints it.
    bool Auto = FSpellFlags2 & AutoSpellcheckBit;
    // The blink phase counts only in state 5 with automatic checking on. In phase 2 that gives 7,
    // and for a document that is not hidden the text is 1 + 0 + 4 * 7 = 29.
    int32_t State = FSpellState + (FSpellState == 5 && Auto ? FBlinkPhase : 0);
    return std::to_string((Auto ? 1 : 0) + 2 * (FSpellHidden ? 1 : 0) + 4 * State);
}

void TMainStatusBar::SetDocPanelTexts(const TStatusDocInfo& D) {
    // 0: page and section. While pagination runs the page count shown never falls back.
    int32_t Pages = D.PageCount;
    // The remembered count belongs to one document, so another document starts again from 0.
    if (D.DocKey != FPageCountDoc) {
        FPageCountDoc = D.DocKey;
        FPageCountShown = 0;
    }
    // If 12 pages were shown and a running pagination has reached 7, 12 stays. Once pagination is
    // complete the true count is taken, even if it is lower.
    if (!D.PaginationComplete) Pages = std::max(Pages, FPageCountShown);
    FPageCountShown = Pages;
    if (D.DraftView)
        SetStatusPanelText(spkPageSection, Printf("Sec %d/%d", D.Section, D.SectionCount));
    else
        SetStatusPanelText(spkPageSection, Printf("Page %d/%d   Sec %d/%d", D.Page, Pages,
                                                  D.Section, D.SectionCount));
    // 1: line and column.
    if (D.HasSelection)
        SetStatusPanelText(spkLineColumn, "");
    else if (D.DraftView)
        SetStatusPanelText(spkLineColumn, Printf("Line %d   Col %d", D.DocLine, D.Column));
    else
        SetStatusPanelText(spkLineColumn,
                           Printf("At %s  Line %d  Col %d", FormatTwips(D.LineTopTwips).c_str(),
                                  D.PageLine, D.Column));
    SetStatusPanelText(spkModified, D.Modified && !D.DididoVori ? "Modified" : "");
    SetStatusPanelText(spkInsertMode, std::string(InsertModeTexts[Host().InsertMode() ? 0 : 1]));
    // One digit for each icon, such as "101". The panel is owner-drawn, so the text serves only to
    // repaint it when an icon goes on or off.
    std::string Icons;
    for (bool On : D.Icons)
        Icons += On ? '1' : '0';
    SetStatusPanelText(spkStatusIcons, Icons);
    SetStatusPanelText(spkLanguage, D.Language ? GetLangManager().GetLanguageName(D.Language) : "");
    SetStatusPanelText(spkSpellcheck, SpellPanelText());
    SetStatusPanelText(spkCharsNoSpaces, "Chars: " + FormatNumberSpaced(D.CharsNoSpaces));
    SetStatusPanelText(spkCharsWithSpaces, "Chars: " + FormatNumberSpaced(D.CharsWithSpaces));
    SetStatusPanelText(spkWords, "Words: " + FormatNumberSpaced(D.Words));
    SetStatusPanelText(spkFileSize,
                       D.FileSize >= 0 ? FormatNumberSpaced(D.FileSize) + " bytes" : "");
    // A negative time counts as zero. 3725000 ms gives 01:02:05: one hour, then 125000 ms left for
    // two minutes, then 5000 ms for five seconds.
    int64_t Ms = std::max<int64_t>(0, D.WritingTimeMs);
    SetStatusPanelText(spkWritingTime, Printf("%.2d:%.2d:%.2d", int(Ms / 3600000),
                                              int(Ms % 3600000 / 60000), int(Ms % 60000 / 1000)));
    // No speed is shown before 15 seconds of writing, which avoids wild early values and also a
    // division by zero. 200 characters in 40000 ms give 300 per minute.
    SetStatusPanelText(spkWritingSpeed, D.TypedChars > 0 && Ms >= 15000
                                            ? Printf("%d chars/min", int(D.TypedChars * 60000 / Ms))
                                            : "");
}

// Brings the whole bar up to date. The layout is settled before the texts are written, because a
// rebuild discards the old panels together with their texts.
void TMainStatusBar::UpdateStatusPanels() {
    bool Wanted = Host().StatusBarWanted();
    if (!Wanted) {
        SetVisible(false);
        return;
    }
    TStatusDocInfo Info;
    FHasDoc = Host().GetActiveDocInfo(Info);
    int32_t ViewMode = FHasDoc ? Info.ViewMode : -1;
    // The texts of the first two panels have a different form in each view, so widths learnt in
    // the old view are dropped. No document counts as view mode -1.
    if (ViewMode != FPanelViewMode) {
        FPanelMinWidth[spkPageSection] = FPanelMinWidth[spkLineColumn] = 0;
        FPanelLayout = 0;
        FPanelViewMode = ViewMode;
    }
    uint16_t Layout = Options.View.SBarPanels;
    // FPanelLayout 0 means both "no panels" and "rebuild", so the plain comparison cannot see a
    // change to an empty layout when a rebuild is already pending. The second test covers that
    // case.
    if (Layout != FPanelLayout || (Layout == 0 && !FPanelKinds.empty())) RebuildPanels(Layout);
    if (FHasDoc) {
        // These copies must be in place before the texts are set, because SpellPanelText reads
        // them, and they are what the panels are later drawn from.
        FIcons = Info.Icons;
        FSpellFlags2 = Options.Spellcheck.Flags2;
        FSpellHidden = Info.Hidden;
        FSpellState = Info.SpellState;
        SetDocPanelTexts(Info);
    } else {
        for (int32_t i = 0; i < PanelCount(); ++i)
            Panels(i)->SetText("");
    }
    SetVisible(true);
}

// ---- Drawing --------------------------------------------------------------------------------

int32_t TMainStatusBar::SpellcheckIconIndex() const {
    if (!FHasDoc || FSpellHidden) return -1;
    if (!(FSpellFlags2 & AutoSpellcheckBit)) return 0;
    return FSpellState + (FSpellState == 5 ? FBlinkPhase : 0);
}

void TMainStatusBar::StatusBarDrawPanel(platform::TStatusPanel* Panel, const TRect& Rect) {
    platform::TDeviceContext* DC = Canvas().Handle();
    if (!DC || !Panel) return;
    // The background has to be filled first: DrawTransparent skips pixels, and the old icon would
    // show through them.
    DC->FillRect(Rect, ColorToRGB(Color()));
    TStatusBarIcons* Icons = GetStatusBarIcons();
    int32_t Kind = PanelKind(Panel->Index());
    if (Kind == spkStatusIcons) {
        if (!FHasDoc) return;
        for (int32_t i = 0; i < 3; ++i) {
            const platform::TGdiBitmap* Bmp = FIcons[size_t(i)] && Icons ? Icons->GetIcon(i) : nullptr;
            if (!Bmp) continue;
            // Each icon is centred in its own 15-pixel cell: an icon 11 wide in cell 1 starts at
            // 15 + 2 = 17 from the left edge. StatusBarHintAt divides by the same cell width, so
            // the two must agree.
            int32_t X = Rect.Left + StatusIconCell * i + (StatusIconCell - Bmp->Width()) / 2;
            int32_t Y = Rect.Top + (Rect.Height() - Bmp->Height()) / 2;
            DrawTransparent(*DC, X, Y, *Bmp, 0, Bmp->Width());
        }
    } else if (Kind == spkSpellcheck) {
        int32_t Index = SpellcheckIconIndex();
        const platform::TGdiBitmap* Strip = Index >= 0 && Icons ? Icons->GetSpellcheckStrip() : nullptr;
        if (!Strip) return;
        int32_t X = Rect.Left + (Rect.Width() - SpellIconWidth) / 2;
        int32_t Y = Rect.Top + (Rect.Height() - Strip->Height()) / 2;
        DrawTransparent(*DC, X, Y, *Strip, Index * SpellIconWidth, SpellIconWidth);
    }
}

void TMainStatusBar::SpellcheckIconStep() {
    // The phase moves on even when no icon is blinking, and wraps to 0 at BlinkPhaseCount.
    FBlinkPhase = (FBlinkPhase + 1) % BlinkPhaseCount;
    // Only a checking document's icon moves; its panel text changes with the phase.
    if (FHasDoc && FSpellState == 5 && (FSpellFlags2 & AutoSpellcheckBit) && !SimplePanel())
        SetStatusPanelText(spkSpellcheck, SpellPanelText());
}

// ---- Mouse, hints and menus -----------------------------------------------------------------

void TMainStatusBar::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) {
    // DblClick receives no coordinates, so the last position seen by the mouse handlers is kept
    // for it.
    FMousePos = TPoint{X, Y};
    TStatusBar::MouseDown(Button, Shift, X, Y);
}

void TMainStatusBar::MouseMove(platform::TShiftState Shift, int X, int Y) {
    FMousePos = TPoint{X, Y};
    TStatusBar::MouseMove(Shift, X, Y);
}

void TMainStatusBar::DblClick() {
    TStatusBar::DblClick();
    StatusBarDblClick(FMousePos);
}

void TMainStatusBar::StatusBarDblClick(TPoint P) {
    if (SimplePanel()) return;
    TStatusDocInfo Info;
    if (!Host().GetActiveDocInfo(Info)) return;
    int32_t Index = -1;
    int32_t Kind = StatusPanelAtPoint(P, Index);
    TCommandManager& Commands = GetCommandManager();
    switch (Kind) {
    case spkPageSection: {
        TRect R = PanelRect(Index);
        // In page view the left half of the panel leads to pages and the right half to sections:
        // with a width of 120, a click at 40 opens the page mode and one at 90 the section mode.
        // With a single page both halves open the page mode. Outside page view it is always
        // sections.
        uint8_t Mode = Info.PageView && (P.X < R.Left + R.Width() / 2 || Info.PageCount == 1)
                           ? GoToPage
                           : GoToSection;
        Commands.ExecuteWithParam(cmGoToTarget, &Mode);
        break;
    }
    case spkLineColumn: {
        uint8_t Mode = GoToLine;
        Commands.ExecuteWithParam(cmGoToTarget, &Mode);
        break;
    }
    case spkModified:
        // An unmodified document is not saved again by a double click here.
        if (Info.Modified) Commands.Execute(cmSaveDocument);
        break;
    case spkInsertMode:
        Commands.Execute(cmToggleInsertOverwrite);
        break;
    case spkLanguage:
        Commands.Execute(cmLanguage);
        break;
    case spkSpellcheck:
        if (!Info.Hidden) {
            Commands.Host().UnregisterEscHotKey();
            Host().ShowSpellingMenuAtCaret();
        }
        break;
    case spkCharsNoSpaces:
    case spkCharsWithSpaces:
    case spkWords:
    case spkFileSize:
        Commands.Execute(cmWordCount);
        break;
    // The status icons and the two writing panels have no double-click action.
    default:
        break;
    }
}

void TMainStatusBar::ShowStatusBarHint(platform::THintInfo& Info) {
    std::string Hint = StatusBarHintAt(Info.CursorPos);
    // The hint window breaks lines at line feeds.
    std::replace(Hint.begin(), Hint.end(), '\r', '\n');
    Info.Hint = platform::TStrings::ToWide(Hint);
    // An empty hint also sets the timeout to 0.
    Info.ReshowTimeout = Hint.empty() ? 0 : HintReshowMs;
}

std::string TMainStatusBar::StatusBarHintAt(TPoint P) {
    if (SimplePanel()) return {};
    TStatusDocInfo Info;
    if (!Host().GetActiveDocInfo(Info)) return {};
    int32_t Index = -1;
    int32_t Kind = StatusPanelAtPoint(P, Index);
    if (Kind == NoStatusPanel) return {};
    if (Kind == spkStatusIcons) {
        // The offset is held to cells 0 to 2: 34 pixels into the panel give 34 / 15 = 2, and 50
        // pixels would give 3 but are cut back to 2.
        int32_t Icon = std::min(2, std::max(0, P.X - PanelRect(Index).Left) / StatusIconCell);
        return Info.Icons[size_t(Icon)] ? std::string(StatusIconHints[size_t(Icon)])
                                        : std::string();
    }
    if (Kind == spkSpellcheck) {
        if (Info.Hidden) return {};
        bool Auto = Options.Spellcheck.Flags2 & AutoSpellcheckBit;
        // With automatic checking off, the first hint is used whatever the state. The limit of 5
        // keeps a larger state inside the hint table.
        size_t State = Auto ? std::min<size_t>(Info.SpellState, 5) : 0;
        return std::string(SpellcheckStatusHints[State]);
    }
    return StatusPanelTable[size_t(Kind)].Hint;
}

// Besides choosing a menu, this may act itself: over the page and line panels it opens the
// bookmark browser, unless a header or footer is being edited, and returns None in both cases.
// Without a document or in a single-text mode the general menu is used.
TStatusPopup TMainStatusBar::GetStatusBarPopupMenu(TPoint P) {
    TStatusDocInfo Info;
    if (SimplePanel() || !Host().GetActiveDocInfo(Info)) return TStatusPopup::General;
    int32_t Index = -1;
    switch (StatusPanelAtPoint(P, Index)) {
    case spkPageSection:
    case spkLineColumn:
        if (!Info.EditingHeaderFooter) Host().ShowBookmarkBrowser(ClientToScreen(P));
        return TStatusPopup::None;
    case spkLanguage:
        // The language menu is offered only if there is a language history; otherwise the general
        // one takes its place.
        if (!GetLangManager().History.empty()) {
            SetTag(cmLanguage);
            return TStatusPopup::Language;
        }
        return TStatusPopup::General;
    case spkSpellcheck:
        return Info.Hidden ? TStatusPopup::General : TStatusPopup::Spellcheck;
    case spkWritingTime:
    case spkWritingSpeed:
        return TStatusPopup::WritingData;
    default:
        return TStatusPopup::General;
    }
}

// Saves the bar's mode and text for one scope. Scopes may nest, since the save counter lets only
// the outermost one restore.
TStatusBarStateScope::TStatusBarStateScope() {
    MainServices().Status->SaveStatusBarState();
}

TStatusBarStateScope::~TStatusBarStateScope() {
    MainServices().Status->RestoreStatusBarState();
}

namespace {
// The object is created on first use, so it can be set or read even during static initialisation,
// whatever the order of the source files.
TStringBrowserShow& BrowserShow() {
    static TStringBrowserShow Show;
    return Show;
}
} // namespace

void SetStringBrowserShow(TStringBrowserShow Show) {
    BrowserShow() = std::move(Show);
}

// Returns a reference to the shared object, so a value set later is seen through it. Before the
// first set it is a default-constructed value.
const TStringBrowserShow& StringBrowserShow() {
    return BrowserShow();
}

} // namespace mv
