/*
 * Lets the user give a list level a bullet symbol or picture and set the picture's size.
 * ChooseBulletSymbol and ChooseBulletPicture change the level only after a successful choice. In
 * the size dialog, control events go through ControlChange to PaintPreview, which borrows the
 * caller's level for the drawing; ShowBulletPictureSizeDialog writes the size after OK. Sizes are
 * half-points in the level and whole points in the edit box, with NotSet for a size that follows
 * the text.
 */
#include "panels/BulPicSize.h"

#include <algorithm>
#include <filesystem>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "files/InsertPicture.h"
#include "foundation/Fonts.h"
#include "foundation/Links.h"
#include "foundation/Formats.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/DialogBuilders.h"
#include "panels/DialogParts.h"
#include "panels/InsertSymbolFrm.h"
#include "panels/UiNames.h"
#include "platform/ui/Dialogs.h"
#include "shell/FileDialogs.h"

namespace mv {

namespace fs = std::filesystem;

namespace {
namespace bul_pic_size {

constexpr int32_t MinPoints = 2, MaxPoints = 2000;
constexpr const char* BulletFolders[] = {"Bullets", "Checkmarks"};

// Looks at the folder itself, not at its subfolders; a missing folder gives false.
bool FolderHasFiles(const fs::path& Dir) {
    std::error_code Ec;
    if (!fs::is_directory(Dir, Ec)) return false;
    for (const auto& E : fs::directory_iterator(Dir, Ec))
        if (E.is_regular_file(Ec)) return true;
    return false;
}

} // namespace bul_pic_size
} // namespace

using namespace bul_pic_size;

// Tries sizes upwards and returns the first that fits. FontPixels is given 85 percent of the size
// in half-points: for 12 pt, 12 * 2 * 85 / 100 = 20. If no size reaches the picture's height,
// twips are turned into points, 240 / 20 = 12, and held within the limits.
int32_t ProposedBulletPictureSize(int32_t PictureHeightPx, int32_t PictureHeightTwips,
                                  const std::function<int32_t(int32_t)>& FontPixels) {
    for (int32_t Pt = MinPoints; Pt <= MaxPoints; ++Pt)
        if (FontPixels(Pt * 2 * 85 / 100) >= PictureHeightPx) return Pt;
    return std::clamp(PictureHeightTwips / 20, MinPoints, MaxPoints);
}

bool ChooseBulletSymbol(TListLevel& Level) {
    std::string Face = "Arial";
    if (Level.CharFormat.Font != NotSet && FontManager) {
        const std::string Name = FontManager->GetRegFontName(Level.CharFormat.Font);
        if (!Name.empty()) Face = Name;
    }
    // Only the first character goes to the picker, a space (32) for an empty text, while the
    // choice replaces the whole text.
    const int32_t Char = Level.LevelText.empty() ? 32 : Level.LevelText[0];
    const int32_t Chosen = PickSymbol(Face, Char, nullptr, 1);
    if (Chosen == 0) return false;
    Level.LevelText = WideString(1, char16_t(Chosen));
    if (FontManager) Level.CharFormat.Font = FontManager->RegisterFont(Face, AnyCharset, false);
    Level.PictureBullet = nullptr;
    return true;
}

std::string BulletPictureFolder() {
    if (!Options.ClipLib.Folder.empty()) {
        const fs::path Images = fs::path(Options.ClipLib.Folder) / "Images";
        // The order of BulletFolders decides: Checkmarks is used only when Bullets holds no file.
        for (const char* F : BulletFolders)
            if (FolderHasFiles(Images / F)) return (Images / F).string();
    }
    // Neither clip folder has pictures: the user's own pictures folder.
    std::string Pictures;
    GetSpecialFolder(CSIDL_MYPICTURES, Pictures);
    return Pictures;
}

bool ChooseBulletPicture(TListLevel& Level, TDoc& Doc) {
    TOpenPictureDialog Dlg(nullptr);
    Dlg.Filter = "Pictures|*.png;*.gif;*.bmp;*.jpg;*.jpeg;*.wmf;*.emf;*.tif;*.tiff;*.pcx;*.tga|"
                 "All files|*";
    std::string& Last = Options.Internal.LastBulPic;
    std::error_code Ec;
    // A remembered file that is gone is forgotten, so the dialog starts in the bullet folder.
    if (!Last.empty() && !fs::exists(Last, Ec)) Last.clear();
    Dlg.FileName = Last;
    if (Last.empty()) Dlg.InitialDir = BulletPictureFolder();
    if (!Dlg.Execute()) return false;
    // Remembered even if the insertion below fails.
    Last = Dlg.FileName;
    std::string File = Dlg.FileName;
    TDocPicture* Picture = InsertPictureFile(Doc, File, pkDetect, 0);
    if (!Picture) return false;
    Level.PictureBullet = Picture;
    return true;
}

TBulPicSizeFrm::TBulPicSizeFrm(TComponent* AOwner, TAutoList& AList, int32_t ALevel, TDoc& ADoc,
                               const TGenerateListPreviewOptions& AOptions, uint8_t AFlags)
    : TStdDlgForm(AOwner), List(AList), Level(ALevel), Doc(ADoc), Options(AOptions),
      PreviewFlags(AFlags) {
    SetCaption("Bullet Picture Size");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(420, 190);
    VarSizeRadBtn = dlgparts::Make<TRadioButton>(
        this, this, 8, 8, 404, 20,
        "&Variable size (relative to font size of corresponding paragraph end mark)");
    FixedSizeRadBtn = dlgparts::Make<TRadioButton>(this, this, 8, 34, 100, 20, "&Fixed size:");
    SizeUpDnEdt = dlgparts::NumEdit(this, this, 110, 32, 80, MinPoints, MaxPoints, 0, " pt");
    PreviewPntBx = dlgparts::Make<TPaintBox>(this, this, 210, 32, 195, 105);
    PreviewPntBx->OnPaint = [this](TObject*) { PaintPreview(); };
    const TListLevel& L = List.Levels[size_t(List.EffectiveLevel(Level))];
    if (L.CharFormat.Size == NotSet) {
        VarSizeRadBtn->SetChecked(true);
        const TDocObject* P = L.PictureBullet;
        // Multiplied in 64 bits before the percent division: 480 twips at 50 percent give 240.
        // Without a picture 240 twips, or 12 pt, are assumed.
        const int32_t H = P ? int32_t(int64_t(P->Height) * P->ScaleY / 100) : 240;
        SizeUpDnEdt->SetValue(
            ProposedBulletPictureSize(Doc.TwipsToScreen(H), H, [this](int32_t Hp) {
                return std::abs(Doc.FontHeightScreen(Hp));
            }));
    } else {
        FixedSizeRadBtn->SetChecked(true);
        SizeUpDnEdt->SetValue(L.CharFormat.Size / 2);
    }
    SizeUpDnEdt->SetEnabled(FixedSizeRadBtn->Checked());
    // Handlers are attached after the initial values, so filling the controls does not run
    // ControlChange.
    VarSizeRadBtn->OnClick = [this](TObject* S) { ControlChange(S); };
    FixedSizeRadBtn->OnClick = [this](TObject* S) { ControlChange(S); };
    SizeUpDnEdt->NotifyChanges = true;
    SizeUpDnEdt->OnValueChanged = [this](TObject* S) { ControlChange(S); };
}

int32_t TBulPicSizeFrm::ChosenSize() const {
    return VarSizeRadBtn->Checked() ? NotSet : SizeUpDnEdt->Value() * 2;
}

void TBulPicSizeFrm::ControlChange(TObject* Sender) {
    // Sender is tested too, so a click on the variable button disables the box whatever the other
    // button still reports.
    SizeUpDnEdt->SetEnabled(Sender != VarSizeRadBtn && FixedSizeRadBtn->Checked());
    PreviewPntBx->Invalidate();
}

void TBulPicSizeFrm::PaintPreview() {
    TListLevel& L = List.Levels[size_t(List.EffectiveLevel(Level))];
    // The size shown for the painting only; the level keeps its own until OK.
    const int32_t Kept = L.CharFormat.Size;
    // Written into the caller's own level, because the preview is drawn from that list. The
    // restoring line below must be reached, so add no return in between.
    L.CharFormat.Size = ChosenSize();
    TCanvas& C = PreviewPntBx->Canvas();
    const TRect R{0, 0, PreviewPntBx->Width(), PreviewPntBx->Height()};
    PaintListPreview(TListChoice::List, &List, Level, &Doc, nullptr, Options,
                     uint8_t(PreviewFlags | lpfCentre), 1, TRect{1, 1, R.Right - 1, R.Bottom - 1},
                     C);
    L.CharFormat.Size = Kept;
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = clWindowText;
    C.FrameRect(R);
}

void TBulPicSizeFrm::ButtonsClick(TObject* Sender) {
    // The base handler goes first, so that mrNone set below is the final result and keeps the
    // dialog open. A variable size skips the check, as the box is not used then.
    TStdDlgForm::ButtonsClick(Sender);
    if (!ClickNeedsValidation(Sender) || !FixedSizeRadBtn->Checked()) return;
    if (!SizeUpDnEdt->IsValid()) {
        SizeUpDnEdt->ReportInvalid();
        SetModalResult(platform::mrNone);
    }
}

bool ShowBulletPictureSizeDialog(TAutoList& List, int32_t Level, TDoc& Doc,
                                 const TGenerateListPreviewOptions& Options, uint8_t PreviewFlags) {
    auto* F = TForm::Create<TBulPicSizeFrm>(nullptr, List, Level, Doc, Options, PreviewFlags);
    const bool Ok = F->ShowModal() == platform::mrOk;
    if (Ok) {
        // Read before the form is deleted; without OK the level keeps its size.
        List.Levels[size_t(List.EffectiveLevel(Level))].CharFormat.Size = F->ChosenSize();
    }
    delete F;
    return Ok;
}

} // namespace mv
