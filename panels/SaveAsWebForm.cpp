/*
 * Saves the document as a web page: asks for the page's file, shows a dialog for its title,
 * background and pictures, then writes it. The dialog changes Options.SaveAsWeb directly, so
 * SaveDocAsWebPage keeps a copy to restore on cancel. The constructor fills FPictures through
 * CollectPictures; choosing formats, renaming and renumbering change its entries, and ShowPictures
 * copies them back to the controls. FUpdating marks such copying so that the control handlers
 * ignore it. The browser preview and the final save both pass through Validate and write while a
 * THtmlPictureScope holds FPictures.
 */
#include "panels/SaveAsWebForm.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "foundation/CommandIds.h"
#include "foundation/DrawUtils.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/ClipLibPanel.h"
#include "panels/ColorPalForm.h"
#include "panels/DialogBuilders.h"
#include "panels/ImagePreviewForm.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/base/SafeSave.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "shell/FileDialogs.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

namespace fs = std::filesystem;

constexpr int32_t SaveAsWebHelpTopic = 3100;
// Marks "(None)" in the colour box only. The options hold OptionNotSet instead; the constructor
// converts one way and Validate the other.
constexpr TColor NoBackground = static_cast<TColor>(0x80000000u);
constexpr const char* PageFilter = "Web Page (*.htm; *.html)|*.htm;*.html";
// Without pictures the dialog loses the group and its gap: 470 - 166 - 10 = 294 pixels high.
constexpr int FormWidth = 560, FullHeight = 470, ImagesTop = 262, ImagesHeight = 166;
// Indexed by picture format: 0 PNG, 1 GIF, 2 JPG, the same order as the items of the format list.
// Choose also takes 3, the "Use optimal format" item of the list for all pictures.
constexpr const char* FormatNames[3] = {"PNG", "GIF", "JPG"};
constexpr const char* PictureFilter =
    "Pictures (*.png;*.jpg;*.jpeg;*.gif;*.bmp)|*.png;*.jpg;*.jpeg;*.gif;*.bmp";

// The web-page save dialog; false when cancelled.
bool ChoosePageFile(std::string& File) {
    platform::TSaveDialog Dialog(nullptr);
    Dialog.Title = "Save Document As Web Page...";
    Dialog.Filter = PageFilter;
    Dialog.DefaultExt = "htm";
    // File is both suggestion and result: "/home/me/a.htm" opens the dialog in /home/me with
    // "a.htm" filled in. On cancel File keeps its value.
    Dialog.InitialDir = fs::path(File).parent_path().string();
    Dialog.FileName = fs::path(File).filename().string();
    Dialog.Options |= platform::ofOverwritePrompt | platform::ofPathMustExist;
    if (!Dialog.Execute()) return false;
    File = Dialog.FileName;
    return true;
}

} // namespace

// Builds the controls first and fills them at the end, because ShowPicture and CollectPictures
// write to them and PageFolder reads the file name field. The form keeps a reference to Doc, which
// must outlive it.
TSaveAsWebForm::TSaveAsWebForm(TComponent* AOwner, TDoc& Doc, const std::string& FileName)
    : TStdDlgForm(AOwner), FDoc(Doc) {
    using namespace dlgparts;
    SetCaption("Save As Web Page");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(FormWidth, FullHeight);
    SetHelpTopic(SaveAsWebHelpTopic);
    // The labels are wide enough for "Background picture:" in the dialog's font.
    HTMLFileNameEdt = Make<TEdit>(this, this, 130, 10, 250, 21);
    HTMLFileNameEdt->SetReadOnly(true);
    HTMLFileNameEdt->SetText(FileName);
    Label(this, this, 10, 13, "&File name:", HTMLFileNameEdt)->SetWidth(115);
    ChangeFileNameBtn = Make<TButton>(this, this, 386, 9, 34, 23, "...");
    TitleEdt = Make<TEdit>(this, this, 130, 40, 290, 21);
    Label(this, this, 10, 43, "&Title:", TitleEdt)->SetWidth(115);
    KeywordsEdt = Make<TEdit>(this, this, 130, 68, 290, 21);
    Label(this, this, 10, 71, "&Keywords:", KeywordsEdt)->SetWidth(115);
    AuthorEdt = Make<TEdit>(this, this, 130, 96, 290, 21);
    Label(this, this, 10, 99, "&Author:", AuthorEdt)->SetWidth(115);
    SepFldrChkBx =
        Make<TCheckBox>(this, this, 10, 126, 300, 21, "Store pictures in a &separate folder");
    // Set before OnClick is assigned below, so loading the option cannot start a renumbering.
    SepFldrChkBx->SetChecked(Options.SaveAsWeb.SepFldr);
    BkColorCmbBx = Make<TColorPalComboBox>(this, this, 130, 160, 120, 22);
    BkColorCmbBx->SpecialValue = NoBackground;
    BkColorCmbBx->SpecialSwatch = clWindow;
    BkColorCmbBx->SpecialCaption = "(None)";
    BkColorCmbBx->SetSelectedColor(Options.SaveAsWeb.BkClr == OptionNotSet
                                       ? NoBackground
                                       : static_cast<TColor>(Options.SaveAsWeb.BkClr));
    Make<TLabel>(this, this, 10, 164, 115, 15, "Background &colour:")->SetFocusControl(BkColorCmbBx);
    PictEdit = Make<TEdit>(this, this, 130, 190, 130, 21);
    PictEdit->SetReadOnly(true);
    Label(this, this, 10, 193, "Background &picture:", PictEdit)->SetWidth(115);
    BrowseBtn = Make<TButton>(this, this, 266, 189, 75, 23, "&Browse...");
    ClearPictBtn = Make<TButton>(this, this, 345, 189, 75, 23, "Cl&ear");
    BkPreviewImage = Make<TPaintBox>(this, this, 440, 126, 110, 86);
    // Draws from the colour box and Options.SaveAsWeb.BkImg at the time of painting, so a change
    // to either needs only an Invalidate.
    BkPreviewImage->OnPaint = [this](TObject*) {
        PaintBackground(BkPreviewImage->Canvas(), BkPreviewImage->Width(),
                        BkPreviewImage->Height());
    };
    BkColorCmbBx->OnChange = [this](TObject*) { BkPreviewImage->Invalidate(); };
    PagePreviewBtn = Make<TButton>(this, this, 10, 230, 160, 23, "Preview in Bro&wser...");
    ImagesGrp = Make<TGroupBox>(this, this, 10, ImagesTop, 540, ImagesHeight, "Images");
    // The picture controls are placed inside ImagesGrp, with positions relative to it, so hiding
    // the group hides them all.
    ImgLstBx = Make<TListBox>(this, ImagesGrp, 10, 20, 250, 136);
    ImgLstBx->SetStyle(lbOwnerDrawFixed);
    ImgLstBx->SetItemHeight(17);
    ImgLstBx->OnDrawItem = [this](platform::TWinControl*, int Index, TRect Rect,
                                  platform::TOwnerDrawState) { DrawPictureRow(Index, Rect); };
    ImgFileNameEdt = Make<TEdit>(this, ImagesGrp, 350, 20, 180, 21);
    Label(this, ImagesGrp, 270, 23, "File &name:", ImgFileNameEdt)->SetWidth(78);
    ImgFmtCmbBx = dlgparts::List(this, ImagesGrp, 350, 48, 80);
    for (const char* Name : FormatNames)
        ImgFmtCmbBx->Items().Add(Name);
    Label(this, ImagesGrp, 270, 51, "&Format:", ImgFmtCmbBx)->SetWidth(78);
    DefImgFmtCmbBx = dlgparts::List(this, ImagesGrp, 350, 76, 180);
    for (const char* Name : {"Use PNG only", "Use GIF only", "Use JPG only", "Use optimal format"})
        DefImgFmtCmbBx->Items().Add(Name);
    Label(this, ImagesGrp, 270, 79, "&All pictures:", DefImgFmtCmbBx)->SetWidth(78);
    ImgNumChkBx =
        Make<TCheckBox>(this, ImagesGrp, 270, 104, 260, 21, "Start image n&umbering from 1");
    ImgPreviewPaintBx = Make<TPaintBox>(this, ImagesGrp, 460, 48, 70, 50);
    ImgPreviewPaintBx->OnPaint = [this](TObject*) { PaintSelectedPicture(); };
    ImgPreviewSpdBtn = MakeClipPreviewButton(ImagesGrp, [this] { PreviewSelectedPicture(); });
    ImgPreviewSpdBtn->SetBounds(460, 102, 23, 22);
    ImgLstBx->OnDblClick = [this](TObject*) { PreviewSelectedPicture(); };
    ImgPreviewPaintBx->OnDblClick = [this](TObject*) { PreviewSelectedPicture(); };
    // At 100 pixels both lists end at 450, clear of the preview box that starts at 460.
    ImgFmtCmbBx->SetWidth(100);
    DefImgFmtCmbBx->SetWidth(100);
    ImgLstBx->OnClick = [this](TObject*) {
        if (!FUpdating) ShowPictures();
    };
    // A typed name takes effect when the field is left, not at each key. Validate calls
    // RenameSelected again for a name still being edited.
    ImgFileNameEdt->OnExit = [this](TObject*) {
        if (!FUpdating) RenameSelected();
    };
    // Changes the selected picture only. ShowPictures then reads name and format back from it.
    ImgFmtCmbBx->OnChange = [this](TObject*) {
        TImageInfo* P = SelectedPicture();
        if (FUpdating || !P) return;
        P->Choose(ImgFmtCmbBx->ItemIndex());
        ShowPictures();
    };
    // Applies to all pictures and so replaces formats chosen one by one. No selection (-1) is
    // clamped to 0.
    DefImgFmtCmbBx->OnChange = [this](TObject*) {
        if (FUpdating) return;
        Options.SaveAsWeb.DefImgFmt = std::clamp(DefImgFmtCmbBx->ItemIndex(), 0, 3);
        ApplyDefaultFormat();
    };
    ImgNumChkBx->OnClick = [this](TObject*) {
        if (FUpdating) return;
        Options.SaveAsWeb.RestartImgNum = ImgNumChkBx->Checked();
        if (ImgNumChkBx->Checked()) Renumber();
    };
    SepFldrChkBx->OnClick = [this](TObject*) {
        if (FUpdating) return;
        // A separate folder numbers its pictures from 1.
        if (SepFldrChkBx->Checked() && !Options.SaveAsWeb.RestartImgNum) {
            // The tick is forced with FUpdating set, so that the box's own handler does not store
            // it as the user's choice in RestartImgNum. Renumber is called directly instead.
            FUpdating = true;
            ImgNumChkBx->SetChecked(true);
            FUpdating = false;
            Renumber();
            Options.SaveAsWeb.RestartImgNum = false;
        }
        // The numbering box is locked while a separate folder is chosen, since numbering then
        // starts from 1 anyway.
        ImgNumChkBx->SetEnabled(!SepFldrChkBx->Checked());
    };
    std::string Suggested;
    // The suggested name serves only a document without a title. It is converted from UTF-8, as
    // the title is wide text.
    Doc.SuggestName("", true, Suggested);
    TitleEdt->SetTextW(!Doc.Title.empty() ? Doc.Title : platform::Utf8ToWide(Suggested));
    KeywordsEdt->SetText(Options.SaveAsWeb.KWrds);
    AuthorEdt->SetText(Options.SaveAsWeb.Author);
    ShowPicture(Options.SaveAsWeb.BkImg);
    CollectPictures();
    ChangeFileNameBtn->OnClick = [this](TObject*) {
        std::string File = HTMLFileNameEdt->Text();
        if (ChoosePageFile(File)) HTMLFileNameEdt->SetText(File);
    };
    BrowseBtn->OnClick = [this](TObject*) {
        TOpenPictureDialog Dialog(this);
        Dialog.Title = "Background Picture";
        Dialog.Filter = PictureFilter;
        // Browsing starts in the folder of the current background picture, or in the user's
        // pictures folder when there is none.
        if (!Options.SaveAsWeb.BkImg.empty())
            Dialog.InitialDir = fs::path(Options.SaveAsWeb.BkImg).parent_path().string();
        else
            GetSpecialFolder(CSIDL_MYPICTURES, Dialog.InitialDir);
        if (Dialog.Execute()) ShowPicture(Dialog.FileName);
    };
    ClearPictBtn->OnClick = [this](TObject*) { ShowPicture({}); };
    PagePreviewBtn->OnClick = [this](TObject*) { PagePreviewBtnClick(); };
    if (TDlgButton* Ok = DlgButtons()->ButtonsByKind(dbkOK)) Ok->SetCaption("Save");
    SetActiveControl(TitleEdt);
}

// The options hold the real path, and PaintBackground reads it from there. The edit shows "(None)"
// for an empty path, so its text must not be used as a file name.
void TSaveAsWebForm::ShowPicture(const std::string& File) {
    Options.SaveAsWeb.BkImg = File;
    PictEdit->SetText(File.empty() ? std::string("(None)") : File);
    ClearPictBtn->SetEnabled(!File.empty());
    if (BkPreviewImage) BkPreviewImage->Invalidate();
}

std::string TSaveAsWebForm::PageFolder() const {
    return fs::path(FileName()).parent_path().string();
}

// Numbering starts at 1 when the option or a separate folder asks for it, else at the stored next
// number held within 1 to 99999: a stored 0 becomes 1, 37 stays 37. The file name field must be
// filled by now, because PageFolder takes the folder from it.
void TSaveAsWebForm::CollectPictures() {
    const TSaveAsWebOptions& O = Options.SaveAsWeb;
    const bool FromOne = O.RestartImgNum || O.SepFldr;
    FNextPicture = FromOne ? 1 : std::clamp(Options.Internal.SavePict_Web_Index, 1, 99999);
    FPictures = CollectHtmlPictures(FDoc, FNextPicture, PageFolder(), !FromOne);
    // The controls are set from the options here; without the flag their handlers could write back
    // to the options or renumber.
    FUpdating = true;
    ImgNumChkBx->SetChecked(FromOne);
    ImgNumChkBx->SetEnabled(!O.SepFldr);
    DefImgFmtCmbBx->SetItemIndex(std::clamp(O.DefImgFmt, 0, 3));
    FUpdating = false;
    if (FPictures.empty()) {
        // No pictures: no "Images" group, and the dialog shorter by its height.
        ImagesGrp->SetVisible(false);
        SetClientSize(FormWidth, FullHeight - ImagesHeight - 10);
        return;
    }
    // Also fills the list, which has no rows until this call.
    ApplyDefaultFormat();
}

// Puts every picture into the default format, replacing single choices, then rebuilds the list.
// The inner block closes before the rebuild, so the progress display is over by then.
void TSaveAsWebForm::ApplyDefaultFormat() {
    {
        // The progress ends however the conversions end.
        struct TProgressGuard {
            TProgressDisplay& P;
            ~TProgressGuard() { P.EndProgress(); }
        } Guard{*MainServices().Progress};
        Guard.P.BeginProgress(int32_t(FPictures.size()), "Creating HTML pictures...");
        int32_t Done = 0;
        for (auto& P : FPictures) {
            P->Choose(std::clamp(Options.SaveAsWeb.DefImgFmt, 0, 3));
            Guard.P.SetProgress(++Done);
        }
    }
    FUpdating = true;
    ImgLstBx->Items().Clear();
    for (size_t I = 0; I < FPictures.size(); ++I)
        ImgLstBx->Items().Add(FPictures[I]->FileName());
    // A list without a selection gets its first row, so that ShowPictures has a picture to show.
    if (ImgLstBx->ItemIndex() < 0 && !FPictures.empty()) ImgLstBx->SetItemIndex(0);
    // Cleared before the call below, since ShowPictures sets and clears the same flag itself.
    FUpdating = false;
    ShowPictures();
}

// Names follow the list order and replace typed ones: three pictures take the stems for 1, 2 and
// 3, and FNextPicture becomes 4.
void TSaveAsWebForm::Renumber() {
    for (size_t I = 0; I < FPictures.size(); ++I)
        FPictures[I]->SetStem(HtmlPictureStem(int32_t(I) + 1));
    FNextPicture = int32_t(FPictures.size()) + 1;
    ShowPictures();
}

// Brings rows, name field and format list in line with FPictures; the methods that change a
// picture end here. FUpdating is a plain flag and does not nest: it is false on return, even if
// the caller had set it.
void TSaveAsWebForm::ShowPictures() {
    FUpdating = true;
    // The second test keeps to rows that exist when the list is shorter than FPictures.
    for (size_t I = 0; I < FPictures.size() && int(I) < ImgLstBx->Count(); ++I)
        ImgLstBx->Items().SetStrings(int(I), FPictures[I]->FileName());
    // Restores a lost selection from FSelected: with no row selected, FSelected 2 and five rows,
    // row 2 is selected again.
    if (ImgLstBx->ItemIndex() < 0 && FSelected < ImgLstBx->Count())
        ImgLstBx->SetItemIndex(FSelected);
    const int I = ImgLstBx->ItemIndex();
    if (I >= 0) FSelected = I;
    // Without a picture the name and format controls are emptied and disabled.
    const bool Any = I >= 0 && I < int(FPictures.size());
    ImgFileNameEdt->SetEnabled(Any);
    ImgFmtCmbBx->SetEnabled(Any);
    ImgFileNameEdt->SetText(Any ? FPictures[size_t(I)]->FileName() : std::string());
    ImgFmtCmbBx->SetItemIndex(Any ? FPictures[size_t(I)]->Format() : -1);
    FUpdating = false;
    ImgLstBx->Invalidate();
    ImgPreviewPaintBx->Invalidate();
}

// Returns a pointer that FPictures still owns, or null when there is no such picture; callers must
// test it.
TImageInfo* TSaveAsWebForm::SelectedPicture() {
    // A click below the rows clears the list's selection: the picture last selected stays.
    const int I = ImgLstBx->ItemIndex() >= 0 ? ImgLstBx->ItemIndex() : FSelected;
    return I >= 0 && I < int(FPictures.size()) ? FPictures[size_t(I)].get() : nullptr;
}

// Applies the typed name to the selected picture. False comes back only for a refused name, which
// makes Validate fail; an empty or unchanged name counts as success.
bool TSaveAsWebForm::RenameSelected() {
    TImageInfo* Selected = SelectedPicture();
    if (!Selected) return true;
    TImageInfo& P = *Selected;
    // Only the last part of a typed path is kept: "img/logo.png" becomes "logo.png".
    fs::path Name = fs::path(ImgFileNameEdt->Text()).filename();
    if (Name.empty()) {
        ShowPictures();
        return true;
    }
    // A bare name takes the extension of the current format, so typing "logo" for a GIF picture
    // leaves it a GIF.
    if (!Name.has_extension()) Name += std::string(HtmlPictureExts[size_t(P.Format())]);
    // An unchanged name stops here, so leaving the field untouched neither checks the name nor
    // chooses a format again.
    if (Name.string() == P.FileName()) return true;
    const std::string Stem = Name.stem().string();
    if (!IsValidNewFileName(Name.string())) {
        ShowWarningMsg("Mervolin could not create file\r\"" + Name.string() +
                       "\".\rProbably the filename is too long, or contains invalid characters.");
        // Puts the picture's present name back into the field.
        ShowPictures();
        return false;
    }
    // The extension names the format when it is one of the three.
    std::string Ext = Name.extension().string();
    // Lower case lets "photo.GIF" match GIF. The cast to uint8_t matters because std::tolower is
    // undefined for negative values, which bytes above 127 can be as char.
    std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                   [](char C) { return char(std::tolower(uint8_t(C))); });
    for (int F = 0; F < 3; ++F)
        if (Ext == HtmlPictureExts[size_t(F)]) P.Choose(F);
    // Only the stem is stored. Typing "a.bmp" therefore gives the stem "a" and leaves the format
    // alone, as .bmp is none of the three.
    P.SetStem(Stem);
    // Comes after format and stem are set, so that the comparison uses the new name.
    MakeHtmlPictureNamesUnique(FPictures, P, FNextPicture);
    ShowPictures();
    return true;
}

void TSaveAsWebForm::DrawPictureRow(int Index, const TRect& Rect) {
    TCanvas& C = ImgLstBx->Canvas();
    // The row is cleared before the index is tested, so a row without a picture is left blank.
    C.FillRect(Rect);
    if (Index < 0 || Index >= int(FPictures.size())) return;
    TImageInfo& P = *FPictures[size_t(Index)];
    C.TextOutA(Rect.Left + 3, Rect.Top + 1, FormatNames[P.Format()]);
    // The name, cut from the end with "..." when it does not fit before the size.
    const int Room = (Rect.Right - Rect.Left) - 112;
    std::string Name = P.FileName();
    if (C.TextWidth(platform::Utf8ToWide(Name)) > Room) {
        // The test for an empty name ends the loop when not even the dots fit.
        while (!Name.empty() && C.TextWidth(platform::Utf8ToWide(Name + "...")) > Room)
            Name.pop_back();
        Name += "...";
    }
    C.TextOut(Rect.Left + 32, Rect.Top + 1, platform::Utf8ToWide(Name));
    std::string Size;
    FormatByteSize(P.FileSize(), Size);
    C.TextOut(Rect.Right - 80, Rect.Top + 1, platform::Utf8ToWide(Size));
}

namespace {

// Draws decoded pixels scaled by Scale at (X, Y), clipped to the canvas size.
void DrawPixels(TCanvas& C, const platform::TBitmapPixels& Image, int X, int Y, double Scale,
                int Width, int Height) {
    // Takes the nearest source pixel for each target pixel: a 200 x 100 image at scale 0.25 covers
    // 50 x 25, and target column 10 reads source column 40. At least one pixel is drawn each way.
    const int W = std::max(1, int(Image.Width * Scale)), H = std::max(1, int(Image.Height * Scale));
    // Width and Height are limits in canvas coordinates, not sizes counted from X and Y. Only the
    // right and bottom edges are clipped, so X and Y must not be negative.
    for (int Row = 0; Row < H && Y + Row < Height; ++Row)
        for (int Col = 0; Col < W && X + Col < Width; ++Col) {
            // The division can round past the last column or row; the limit keeps the index inside
            // the pixel array.
            const int SX = std::min(Image.Width - 1, int(Col / Scale));
            const int SY = std::min(Image.Height - 1, int(Row / Scale));
            const uint32_t Argb = Image.Pixels[size_t(SY) * size_t(Image.Width) + size_t(SX)];
            // ARGB to a colour value 0x00BBGGRR.
            C.SetPixel(X + Col, Y + Row,
                       TColor(((Argb >> 16) & 0xFF) | (Argb & 0xFF00) | ((Argb & 0xFF) << 16)));
        }
}

} // namespace

void TSaveAsWebForm::PaintSelectedPicture() {
    TCanvas& C = ImgPreviewPaintBx->Canvas();
    const int W = ImgPreviewPaintBx->Width(), H = ImgPreviewPaintBx->Height();
    // The box is cleared first, so that it stays blank when there is no picture or it cannot be
    // decoded.
    C.Brush().Color = clWindow;
    C.FillRect(TRect{0, 0, W, H});
    TImageInfo* Selected = SelectedPicture();
    if (!Selected) return;
    TImageInfo& P = *Selected;
    platform::TBitmapPixels Image;
    // An empty image must stop here, as its width and height are divisors below.
    if (!platform::DecodePicturePixels(P.Data(P.Format()), Image) || Image.Empty()) return;
    // Fitted into the box, never enlarged.
    const double Scale = std::min({1.0, double(W) / Image.Width, double(H) / Image.Height});
    // Centres the scaled picture: in a box 70 x 50 a picture 140 x 50 gets scale 0.5, covers 70 x
    // 25 and starts at X 0, Y 12.
    const int X = (W - int(Image.Width * Scale)) / 2, Y = (H - int(Image.Height * Scale)) / 2;
    DrawPixels(C, Image, std::max(X, 0), std::max(Y, 0), Scale, W, H);
}

// Shows the encoded bytes of the chosen format rather than the source picture, so the effect of
// the format can be seen. It gives up silently when there is no data or no temporary file.
void TSaveAsWebForm::PreviewSelectedPicture() {
    TImageInfo* P = SelectedPicture();
    if (!P) return;
    const std::vector<uint8_t>& Data = P->Data(P->Format());
    if (Data.empty()) return;
    // The file is read back through the picture formats, as it will be opened from the page.
    std::string Temp;
    GetUniqueTempFileName(std::string(HtmlPictureExts[size_t(P->Format())]), Temp);
    if (Temp.empty() ||
        !SaveStringToFile(
            Temp, std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size())))
        return;
    std::unique_ptr<platform::TDeviceContext> Image = RenderClipImage(Temp);
    // The rendered image is in memory by now, so the temporary file goes before the preview opens.
    WipeFile(Temp);
    if (Image) ShowImagePreview(*Image, P->FileName(), true);
}

void TSaveAsWebForm::PaintBackground(TCanvas& C, int Width, int Height) {
    const TColor Selected = BkColorCmbBx->SelectedColor();
    // Both values mean that no colour was chosen; the window colour then stands in.
    const bool NoColor = Selected == NoBackground || Selected == ColorNotSet;
    const TColor Back = ColorToRGB(NoColor ? clWindow : Selected);
    C.Brush().Color = Back;
    C.Brush().Style = bsSolid;
    C.FillRect(TRect{0, 0, Width, Height});
    // The picture tiled from the top-left corner, at the scale of a page 8.5 inches wide.
    bool Shown = false;
    std::error_code Ec;
    const std::string& File = Options.SaveAsWeb.BkImg;
    // The error_code form of exists returns false on an error instead of throwing in the middle of
    // a paint.
    if (!File.empty() && fs::exists(File, Ec)) {
        std::vector<uint8_t> Bytes;
        platform::TBitmapPixels Image;
        if (platform::ReadWholeFile(File, Bytes, 64u << 20) &&
            platform::DecodePicturePixels(Bytes, Image) && !Image.Empty()) {
            // 12240 twips are 8.5 inches, which is 816 pixels at 96 to the inch. A preview 110
            // wide gives a scale of about 0.135.
            const double Scale = double(Width) / (12240.0 * 96 / 1440);
            // The lower limit of 2 keeps the loop steps above zero; a tiny picture could otherwise
            // make the loops endless.
            const int TileW = std::max(2, int(Image.Width * Scale));
            const int TileH = std::max(2, int(Image.Height * Scale));
            // The larger ratio fills the tile both ways, and the excess is clipped. A 400 x 10
            // picture at scale 0.135 gets a tile of 53 x 2; Fit is 0.2, so 80 columns would be
            // drawn but stop at 53.
            const double Fit = std::max(double(TileW) / Image.Width, double(TileH) / Image.Height);
            for (int Y = 0; Y < Height; Y += TileH)
                for (int X = 0; X < Width; X += TileW)
                    DrawPixels(C, Image, X, Y, Fit, std::min(Width, X + TileW),
                               std::min(Height, Y + TileH));
            Shown = true;
        }
    }
    // "Preview" six times, centred, odd lines shifted right, in a colour that shows.
    const TColor Text =
        Shown ? ColorToRGB(clWindowText) : AdjustColorToBackground(ColorToRGB(clWindowText), Back);
    C.Font().SetName("Arial");
    C.Font().SetSize(8);
    C.Font().SetColor(Text);
    // A clear brush lets the background show between the letters; it is made solid again for the
    // frame.
    C.Brush().Style = bsClear;
    const WideString Word = u"Preview";
    const int TextH = C.TextHeight(Word), TextW = C.TextWidth(Word);
    for (int I = 0; I < 6; ++I)
        C.TextOut((Width - TextW) / 2 + (I % 2 ? 5 : 0), 5 + I * TextH, Word);
    C.Brush().Style = bsSolid;
    C.Brush().Color = Text;
    C.FrameRect(TRect{0, 0, Width, Height});
}

std::string TSaveAsWebForm::FileName() const {
    return HTMLFileNameEdt->Text();
}

// Runs for OK and for the browser preview. It stores the fields in the options and the document
// before it checks the background picture, so they stay stored even when that check returns false.
bool TSaveAsWebForm::Validate() {
    // Picks up a name still being edited in the picture field; a refused one stops everything
    // before any field is stored.
    if (!RenameSelected()) return false;
    Options.SaveAsWeb.KWrds = KeywordsEdt->Text();
    Options.SaveAsWeb.Author = AuthorEdt->Text();
    Options.SaveAsWeb.SepFldr = SepFldrChkBx->Checked();
    const TColor Bk = BkColorCmbBx->SelectedColor();
    // A real colour is stored as its number, and no colour as OptionNotSet, which the constructor
    // turns back into "(None)".
    Options.SaveAsWeb.BkClr = Bk == NoBackground || Bk == ColorNotSet ? OptionNotSet : int32_t(Bk);
    FDoc.Title = TitleEdt->TextW();
    FDoc.Keywords = KeywordsEdt->TextW();
    FDoc.Author = AuthorEdt->TextW();
    std::error_code Ec;
    // An empty path means no background and passes; only a path whose file is not found is
    // refused.
    if (!Options.SaveAsWeb.BkImg.empty() && !fs::exists(Options.SaveAsWeb.BkImg, Ec)) {
        ShowWarningMsg("Cannot open file \"" + Options.SaveAsWeb.BkImg + "\"");
        PictEdit->SetFocus();
        return false;
    }
    return true;
}

void TSaveAsWebForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    // Only OK is checked. Setting mrNone after the inherited handler keeps the dialog open.
    if (dlgparts::IsOkButton(Sender) && !Validate()) SetModalResult(platform::mrNone);
}

bool TSaveAsWebForm::PagePreviewBtnClick() {
    if (!Validate()) return false;
    // The folder of the preceding preview is wiped before a new one is made, so repeated previews
    // do not pile up.
    if (!FPreviewFolder.empty()) WipeFolder(FPreviewFolder);
    CreateTempSubfolder(FPreviewFolder);
    if (FPreviewFolder.empty()) return false;
    // The page goes into the temporary folder under its chosen file name: "/home/me/a.htm" is
    // previewed as "a.htm" there, and the file at the chosen path is not written.
    const std::string Page = (fs::path(FPreviewFolder) / fs::path(FileName()).filename()).string();
    // Must stay in scope while WriteToFile runs, so that the preview uses the picture names and
    // formats from the dialog.
    THtmlPictureScope Pictures(FPictures);
    if (DocFiles(FDoc).WriteToFile(Page, 1) != 0) return false;
    OpenURLOrFile(Page);
    return true;
}

bool SaveDocAsWebPage(TDoc& Doc) {
    // "/docs/report.doc" suggests "/docs/report.htm"; with a document folder set, that folder
    // replaces "/docs". A document without a file name suggests "Page.htm".
    fs::path Suggested = Doc.FileName.empty() ? fs::path("Page") : fs::path(Doc.FileName);
    if (Options.LoadSave.UseDocFolder && !Options.LoadSave.DocFolder.empty())
        Suggested = fs::path(Options.LoadSave.DocFolder) / Suggested.filename();
    Suggested.replace_extension(".htm");
    std::string File = Suggested.string();
    if (!ChoosePageFile(File)) return false;
    // Cancel discards every change the dialog made to the web-page options.
    const TSaveAsWebOptions Kept = Options.SaveAsWeb;
    std::unique_ptr<TSaveAsWebForm> Form(TForm::Create<TSaveAsWebForm>(nullptr, Doc, File));
    if (Form->ShowModal() != platform::mrOk) {
        Options.SaveAsWeb = Kept;
        return false;
    }
    // The pictures are written under the names and in the formats the dialog shows.
    Options.Internal.SavePict_Web_Index = Form->NextPictureNumber();
    // Declared after Form and so destroyed before it, which keeps the form's pictures alive for as
    // long as the scope uses them.
    THtmlPictureScope Pictures(Form->Pictures());
    return DocFiles(Doc).WriteToFile(Form->FileName(), 1) == 0;
}

// The command returns false only when there is no document; a cancelled or failed save still
// returns true.
void AddSaveAsWebCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmSaveAsWebPage, {nullptr, [](TCommandManager& Manager, const void*) {
                                      TDoc* Doc = Manager.GetCommandDoc();
                                      if (!Doc) return false;
                                      SaveDocAsWebPage(*Doc);
                                      return true;
                                  }});
}

} // namespace mv
