/*
 * Shows tips one at a time and an About box, both as modal dialogs opened by two commands
 * registered at the end. A tip travels from the tip manager through NextTip or PreviousTip to
 * Show, which keeps it in FTip, hands its text to the viewer and sets the buttons. The bulb and
 * the About picture are painted from shapes in code; both drawing functions bracket their changes
 * with SaveDC and RestoreDC, so the device context gets its old pens and brushes back.
 */
#include "panels/HelpForms.h"

#include <algorithm>
#include <array>
#include <memory>

#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/RichText.h"
#include "foundation/SoundIds.h"
#include "foundation/ui/RichViewer.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/gdi/DeviceContext.h"
#include "shell/HelpManager.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandTexts.h"
#include "shell/commands/WindowCommands.h"

namespace mv {

using dlgparts::Make;

namespace {

constexpr int HeadingBand = 50, ViewerMargin = 5, ViewerFontPoints = 9;

// Fills the shape the pen outlines with the brush colour.
void Shape(platform::TDeviceContext& DC, TColor Fill, TColor Line, std::span<const TPoint> Points) {
    // The brush and pen stay set after the call; the RestoreDC of the calling drawing function
    // puts the former ones back.
    DC.SetBrush(Fill);
    DC.SetPen(Line);
    DC.Polygon(Points);
}

} // namespace

void DrawTipBulb(TCanvas& Canvas, int X, int Y) {
    platform::TDeviceContext* DC = Canvas.Handle();
    if (!DC) return;
    const int SaveId = DC->SaveDC();
    // Glass, a highlight, the screw base and two rays.
    DC->SetPen(TColor(0x0080B0));
    // Colours are 0x00BBGGRR: 0x40E8FF is red FF, green E8 and blue 40, a yellow.
    DC->SetBrush(TColor(0x40E8FF));
    DC->Ellipse(X + 2, Y, X + 26, Y + 24);
    DC->SetPen(TColor(0xC0F8FF));
    DC->SetBrush(TColor(0xC0F8FF));
    DC->Ellipse(X + 7, Y + 4, X + 12, Y + 10);
    const std::array<TPoint, 4> Neck{
        {{X + 8, Y + 20}, {X + 20, Y + 20}, {X + 18, Y + 26}, {X + 10, Y + 26}}};
    Shape(*DC, TColor(0x40E8FF), TColor(0x0080B0), Neck);
    // Three bars, 2 pixels high, start at Y + 26, 29 and 32 in light, dark, light grey. The tip
    // below starts at Y + 34, so the bulb ends at Y + 36, in line with TipBulbHeight.
    for (int I = 0; I < 3; ++I)
        DC->FillRect(TRect{X + 9, Y + 26 + I * 3, X + 19, Y + 28 + I * 3},
                     I % 2 ? TColor(0x606060) : TColor(0xA0A0A0));
    DC->FillRect(TRect{X + 11, Y + 34, X + 17, Y + 36}, TColor(0x404040));
    DC->RestoreDC(SaveId);
}

void DrawAboutPicture(TCanvas& Canvas, const TRect& Area) {
    platform::TDeviceContext* DC = Canvas.Handle();
    if (!DC) return;
    const int SaveId = DC->SaveDC();
    const int W = Area.Width(), H = Area.Height();
    // A sky from deep blue to teal in bands.
    constexpr int Bands = 16;
    for (int I = 0; I < Bands; ++I) {
        // Each bottom uses the same formula as the next top, so rounding leaves no gap. With H =
        // 228, as in the About box, bands 2 and 3 run 28..42 and 42..57.
        const int Top = Area.Top + H * I / Bands, Bottom = Area.Top + H * (I + 1) / Bands;
        const uint32_t Blue = 0x90 + 0x50 * I / Bands, Green = 0x30 + 0x70 * I / Bands;
        DC->FillRect(TRect{Area.Left, Top, Area.Right, Bottom},
                     TColor((Blue << 16) | (Green << 8) | 0x20));
    }
    // A sheet of paper with lines of text, turned a little.
    const int Cx = Area.Left + W / 2, Cy = Area.Top + H / 2;
    const std::array<TPoint, 4> Sheet{{{Cx - W * 3 / 10, Cy - H / 4},
                                       {Cx + W * 3 / 10 - 6, Cy - H / 4 - 8},
                                       {Cx + W * 3 / 10, Cy + H / 4},
                                       {Cx - W * 3 / 10 + 6, Cy + H / 4 + 8}}};
    Shape(*DC, TColor(0xF8F8F8), TColor(0x303030), Sheet);
    DC->SetPen(TColor(0xA08060));
    for (int Line = 0; Line < 7; ++Line) {
        const int Y = Cy - H / 4 + 14 + Line * (H / 2 - 16) / 7;
        // Goes from 0 to -5 over the seven lines for H = 228. Half of it moves a line to the
        // right, as the sheet's left edge leans right toward the foot.
        const int Shift = -6 * (Y - (Cy - H / 4)) / (H / 2);
        const int Right = Line == 6 ? Cx : Cx + W * 3 / 10 - 14;
        DC->MoveTo(Cx - W * 3 / 10 + 10 - Shift / 2, Y + 1 + Shift);
        DC->LineTo(Right - Shift / 2, Y - 7 + Shift + 8 * (Cx + W * 3 / 10 - Right) / (W * 6 / 10));
    }
    // A quill across the sheet.
    const std::array<TPoint, 5> Quill{{{Cx + W / 3, Cy - H * 2 / 5},
                                       {Cx + W / 3 + 10, Cy - H * 2 / 5 + 14},
                                       {Cx - 2, Cy + H / 5},
                                       {Cx - 8, Cy + H / 5 + 10},
                                       {Cx - 6, Cy + H / 5 - 4}}};
    Shape(*DC, TColor(0x30A0F0), TColor(0x104080), Quill);
    // The program's letter in a disc at the foot.
    DC->SetPen(TColor(0xFFFFFF), 2);
    DC->SetBrush(TColor(0x2050C0));
    DC->Ellipse(Cx - 18, Area.Bottom - 46, Cx + 18, Area.Bottom - 10);
    const std::array<TPoint, 5> Letter{{{Cx - 10, Area.Bottom - 18},
                                        {Cx - 10, Area.Bottom - 38},
                                        {Cx, Area.Bottom - 26},
                                        {Cx + 10, Area.Bottom - 38},
                                        {Cx + 10, Area.Bottom - 18}}};
    DC->SetPen(TColor(0xFFFFFF), 3);
    DC->Polyline(Letter);
    DC->RestoreDC(SaveId);
}

// ---- Tips -----------------------------------------------------------------------------------

TTipForm::TTipForm(TComponent* AOwner, TTipManager& Tips) : TFormEx(AOwner), FTips(Tips) {
    SetCaption("Mervolin Tips");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(430, 232);
    auto* Frame = Make<TPanel>(this, this, 10, 10, 300, 180);
    Frame->SetBevelOuter(platform::bvLowered);
    RichViewer = new TRichViewer(this);
    RichViewer->SetParent(Frame);
    RichViewer->SetBounds(1, 1, 298, 178);
    RichViewer->OnPaintHeader = [this](TCanvas& C, const TRect& Band) { PaintHeading(C, Band); };
    NextBtn = Make<TButton>(this, this, 320, 10, 100, 25, "&Next Tip");
    PrevBtn = Make<TButton>(this, this, 320, 42, 100, 25, "&Previous Tip");
    DetailsBtn = Make<TButton>(this, this, 320, 74, 100, 25, "&More...");
    CloseBtn = Make<TButton>(this, this, 320, 165, 100, 25, "Close");
    CloseBtn->SetCancel(true);
    CloseBtn->SetModalResult(platform::mrCancel);
    NextBtn->SetDefault(true);
    StartUpChkBx = Make<TCheckBox>(this, this, 10, 202, 300, 20, "Show tips at &startup");
    StartUpChkBx->SetChecked(Options.Internal.AdviseAtStartUp);
    NextBtn->OnClick = [this](TObject*) { NextTip(); };
    PrevBtn->OnClick = [this](TObject*) { PreviousTip(); };
    DetailsBtn->OnClick = [this](TObject*) {
        if (FTip.Topic) GetHelpManager().ShowTopic(FTip.Topic);
    };
    SetActiveControl(NextBtn);
    // Comes last because Show uses the viewer and the More and Previous buttons, which have to
    // exist by then.
    NextTip();
}

void TTipForm::PaintHeading(TCanvas& C, const TRect& Band) {
    // In a band of 50 pixels the bulb of 36 starts 7 below the top; the text begins 28 + 5 + 10 =
    // 43 from the left edge.
    DrawTipBulb(C, Band.Left + 5, Band.Top + (Band.Height() - TipBulbHeight) / 2);
    C.Font().SetName("Arial");
    C.Font().SetSize(12);
    C.Font().SetStyle({platform::fsBold});
    C.Font().SetColor(clWindowText);
    C.Brush().Style = bsClear;
    C.TextOutA(Band.Left + TipBulbWidth + 5 + 10, Band.Top + 15, "Did you know that ...");
}

void TTipForm::Show(const TTip& Tip) {
    FTip = Tip;
    RichViewerHeaderHeight = HeadingBand;
    RichViewerMargin = ViewerMargin;
    RichViewerColor = clWindow;
    RichViewerFontSize = ViewerFontPoints;
    RichViewer->SetText(Tip.Text);
    DetailsBtn->SetEnabled(Tip.Topic != 0);
    // Asked after the manager has moved, so that Previous matches the tip now shown.
    PrevBtn->SetEnabled(FTips.CanGoBack());
}

void TTipForm::NextTip() {
    TTip Tip;
    // When the manager has no tip to give, the shown one stays.
    if (FTips.NextTip(Tip)) Show(Tip);
}

void TTipForm::PreviousTip() {
    TTip Tip;
    if (FTips.PreviousTip(Tip)) Show(Tip);
}

TTipManager& GetTipManager() {
    static std::unique_ptr<TTipManager> Tips;
    // TTipForm holds a reference to this object, so it must live longer than a dialog; the static
    // pointer keeps it after the first call.
    if (!Tips) Tips = std::make_unique<TTipManager>();
    return *Tips;
}

void ShowTipsDialog() {
    PlayEvent(seTipsShown);
    std::unique_ptr<TTipForm> Form(TForm::Create<TTipForm>(nullptr, GetTipManager()));
    Form->ShowModal();
    // Read while the form still exists, and stored however the dialog was closed.
    Options.Internal.AdviseAtStartUp = Form->StartUpChkBx->Checked();
}

// ---- About ----------------------------------------------------------------------------------

TAboutForm::TAboutForm(TComponent* AOwner) : TFormEx(AOwner) {
    SetCaption("About Mervolin");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetColor(clWindow);
    SetClientSize(424, 282);
    Picture = Make<TPaintBox>(this, this, 10, 10, 131, 230);
    Picture->OnPaint = [this](TObject*) {
        TCanvas& C = Picture->Canvas();
        // A one-pixel bevel: light edge above and left, dark edge below and right.
        const int W = Picture->Width(), H = Picture->Height();
        // The picture leaves a one-pixel rim for the bevel: 131 by 230 becomes 129 by 228.
        DrawAboutPicture(C, TRect{1, 1, W - 1, H - 1});
        C.Pen().Color = TColor(0xC0C0C0);
        C.MoveTo(0, H - 1);
        C.LineTo(0, 0);
        C.LineTo(W - 1, 0);
        C.Pen().Color = TColor(0x404040);
        // LineTo leaves out its end point, so the dark pen paints the top right corner, where the
        // light one stopped.
        C.LineTo(W - 1, H - 1);
        C.LineTo(0, H - 1);
    };
    Lbl = Make<TLabel>(this, this, 151, 10, 263, 230);
    Lbl->Font().SetName("Arial");
    Lbl->SetWordWrap(true);
    std::string Text = AboutBoxText();
    std::replace(Text.begin(), Text.end(), '\r', '\n');
    Lbl->SetCaption(Text);
    OKBtn = Make<TButton>(this, this, 339, 250, 75, 25, "OK");
    OKBtn->SetDefault(true);
    OKBtn->SetCancel(true);
    OKBtn->SetModalResult(platform::mrOk);
    SetActiveControl(OKBtn);
}

void AddHelpFormsCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmTips, {[](TCommandManager&) { return true; },
                         [](TCommandManager&, const void*) {
                             const TMainServices& Main = MainServices();
                             // The dialog needs an enabled main window that is not in the tray;
                             // otherwise the command shows nothing and still returns true.
                             if (Main.Program->MainWindowEnabled() && !Main.Desktop->InTray())
                                 ShowTipsDialog();
                             return true;
                         }});
    Windows.Add(cmAbout, {[](TCommandManager&) { return true; },
                          [](TCommandManager&, const void*) {
                              // Created without an owner, so the unique_ptr alone frees the form
                              // when the handler returns.
                              std::unique_ptr<TAboutForm> Form(TForm::Create<TAboutForm>(nullptr));
                              PlayEvent(seAboutBox);
                              Form->ShowModal();
                              return true;
                          }});
}

} // namespace mv
