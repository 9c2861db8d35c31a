/*
 * Takes an online update from the question to the installer in one modal dialog, which swaps its
 * controls page by page. ContinueBtnClick fetches the service's answer on the dialog's own thread,
 * keeps it in FAnswer and shows what is new. UpdtBtnClick then starts a worker for the package,
 * and from there the two threads talk through DownloadStatus: the worker posts progress, states
 * and questions, and TimerTick polls them and opens the message boxes. A complete file goes to
 * DownloadFinished, which verifies it and queues it for opening once the program has closed. The
 * worker must be joined before its file is wiped.
 */
#include "panels/CheckUpdateForm.h"

#include <chrono>
#include <cmath>
#include <fstream>

#include "files/RtfReader.h"
#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ProgramVersion.h"
#include "foundation/Settings.h"
#include "foundation/SoundIds.h"
#include "panels/DialogBuilders.h"
#include "panels/HelpForms.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/system/HttpDownload.h"
#include "platform/ui/ExtCtrls.h"
#include "shell/MainForm.h"
#include "shell/MainServices.h"
#include "shell/WebService.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using dlgparts::Make;

namespace {

// The widening to 64 bits comes before the shift, because 16 << 30 does not fit a 32-bit int. The
// limit is 17,179,869,184 bytes (16 GiB).
constexpr int64_t MaxPackageBytes = int64_t(16) << 30;
// 1 MiB, used both as the limit of the answer's download and as the limit when the file is read
// back.
constexpr size_t MaxAnswerFileBytes = size_t(1) << 20;
// dsFinished: asked to stop (or, for the dialog, ended); dsComplete: the whole file is there.
enum : int32_t {
    // Must stay 0, the value DownloadStatus starts with. A plain download goes from idle to
    // downloading, then to complete or failed, and back to idle once the thread is joined. A
    // question goes from dsAsking (worker) to dsPaused (TimerTick, while the box is open), to
    // dsAnswered (TimerTick) and back to dsDownloading (worker).
    dsIdle,
    dsDownloading,
    dsPaused,
    dsFinished,
    dsFailed,
    dsAsking,
    dsAnswered,
    dsComplete
};

constexpr const char* IntroText =
    "Updating your copy of Mervolin online is extremely easy and comfortable.\n\n\nWhen you "
    "press the Continue button below, Mervolin will attempt to connect to our Web server to "
    "check for newer releases of Mervolin.\n\n\n\nClick Continue to check for updates now,\nor "
    "click Close if you do not wish to do the checking at present.";
// Format fills the first %s with the kind of update and the second with the newest version, so
// their order in the sentence matters.
constexpr const char* NewVersionText =
    "A new %s of Mervolin - %s - is available.\nCompared to your current version of Mervolin, "
    "this latest version of Mervolin contains the following new features and changes:";
constexpr const char* BetaText =
    "You are using the latest public version of Mervolin.\r\rBut a new beta version of Mervolin "
    "- %s - is available for download from our site.\r\rWould you like to visit the "
    "Betatesting page of the Mervolin site for information on this new beta version?";
constexpr const char* NoNewerText =
    "Sorry. No newer version of Mervolin is available.\rYou are using the latest version of "
    "Mervolin.\r\rPlease try checking at a later date.";
constexpr const char* CloseNowText =
    "Mervolin needs to be closed now for the update process to continue.\rThis will be done "
    "automatically after you have pressed the OK button.\rPlease stay connected to the "
    "Internet.";
constexpr const char* VerifyFailedText =
    "The downloaded update did not pass its verification: it is not the package signed by the "
    "makers of Mervolin, or it was damaged on its way.\rThe file has been deleted and nothing "
    "has been installed.\r\rPlease try again later.";
constexpr const char* NoFolderText =
    "Mervolin could not make a private folder for the update in the temporary folder.";
constexpr const char* AbortText = "Do you really want to abort updating Mervolin?";
constexpr const char* RemovableText =
    "The \"%s\" operation is not possible when Mervolin is used on a removable drive.";

// Puts A in place of the first %s and B in place of the second. The second search starts behind
// the inserted A, so a %s inside A stays as it is: "%s-%s" with "a%s" and "b" gives "a%s-b". A
// pattern with one placeholder ignores B.
std::string Format(std::string Pattern, const std::string& A, const std::string& B = {}) {
    size_t At = Pattern.find("%s");
    if (At != std::string::npos) {
        Pattern.replace(At, 2, A);
        At = Pattern.find("%s", At + A.size());
        if (At != std::string::npos) Pattern.replace(At, 2, B);
    }
    return Pattern;
}

// A key set in the options takes precedence over the built-in one.
std::string UpdateKeyText() {
    return Options.Internal.UpdateKey.empty() ? DefaultUpdateKey : Options.Internal.UpdateKey;
}

// The pictures of the contacting window and of the download, drawn here.
constexpr int ContactingPictureSize = 32;
constexpr int AnimationWidth = 200, AnimationHeight = 40, AnimationTop = 75;
// The download animation's page takes this many steps from the globe to the computer.
constexpr int AnimationSteps = 12;

// A circle of one-pixel points.
void DrawCircle(TCanvas& C, int CX, int CY, int R, TColor Color) {
    // The circumference is about 6.3 * R pixels, so 8 * R points lie less than a pixel apart and
    // leave no gaps. Small circles still get 16 points.
    const int Points = std::max(16, 8 * R);
    for (int I = 0; I < Points; ++I) {
        const double A = 2 * 3.14159265358979 * I / Points;
        C.SetPixel(CX + int(std::lround(R * std::cos(A))), CY + int(std::lround(R * std::sin(A))),
                   Color);
    }
}

// A globe: its outline, the equator, two parallels and the central meridian.
void DrawGlobe(TCanvas& C, int CX, int CY, int R) {
    const TColor Blue = RGBColor(0, 64, 160);
    DrawCircle(C, CX, CY, R, Blue);
    // For R = 1 the half would be 0, so the inner circle's radius is kept at 1.
    DrawCircle(C, CX, CY, R / 2 > 0 ? R / 2 : 1, RGBColor(96, 144, 208));
    C.Pen().Color = Blue;
    C.Pen().Style = platform::psSolid;
    C.MoveTo(CX - R, CY);
    C.LineTo(CX + R + 1, CY);
    C.MoveTo(CX, CY - R);
    C.LineTo(CX, CY + R + 1);
    // Each parallel lies half a radius from the equator and ends on the outline, so its half
    // length is the square root of R * R - D * D. With R = 14 and D = 7 that is the root of 147,
    // rounded to 12.
    for (const int D : {-R / 2, R / 2}) {
        const int Half = int(std::lround(std::sqrt(double(R * R - D * D))));
        C.MoveTo(CX - Half, CY + D);
        C.LineTo(CX + Half + 1, CY + D);
    }
}

// A computer: a screen on a stand.
void DrawComputer(TCanvas& C, int Left, int Top, int Width, int Height) {
    // The screen takes two thirds of the height; the stand fills the rest down to a foot 3 pixels
    // high. In the download picture the height is 34, so the screen is 22 high and the stand 9.
    const int ScreenHeight = Height * 2 / 3;
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = RGBColor(64, 64, 64);
    C.FillRect(TRect{Left, Top, Left + Width, Top + ScreenHeight});
    C.Brush().Color = RGBColor(96, 160, 224);
    C.FillRect(TRect{Left + 3, Top + 3, Left + Width - 3, Top + ScreenHeight - 3});
    C.Brush().Color = RGBColor(96, 96, 96);
    C.FillRect(
        TRect{Left + Width / 2 - 2, Top + ScreenHeight, Left + Width / 2 + 2, Top + Height - 3});
    C.FillRect(TRect{Left + Width / 4, Top + Height - 3, Left + Width * 3 / 4, Top + Height});
}

// A sheet of paper with lines of text.
void DrawSheet(TCanvas& C, int Left, int Top) {
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = clWhite;
    C.FillRect(TRect{Left, Top, Left + 12, Top + 15});
    C.Brush().Color = RGBColor(64, 64, 64);
    C.FrameRect(TRect{Left, Top, Left + 12, Top + 15});
    C.Brush().Color = RGBColor(128, 128, 128);
    // Lines of text at 3, 6, 9 and 12 pixels below the top, each one pixel high.
    for (int Y = Top + 3; Y < Top + 13; Y += 3)
        C.FillRect(TRect{Left + 2, Y, Left + 10, Y + 1});
}

// The small window shown while the update service is asked: the picture of a globe called
// from a computer and the text beside it.
class TContactingForm : public TForm {
public:
    explicit TContactingForm(TComponent* AOwner, const std::string& Caption) : TForm(AOwner) {
        SetCaption(Caption);
        SetBorderStyle(platform::bsToolWindow);
        SetBorderIcons(0);
        SetPosition(poScreenCenter);
        Picture = Make<TPaintBox>(this, this, 15, 15, ContactingPictureSize, ContactingPictureSize);
        Picture->OnPaint = [this](TObject*) {
            TCanvas& C = Picture->Canvas();
            const int S = ContactingPictureSize;
            DrawGlobe(C, S / 2, S / 2, S / 2 - 2);
        };
        Text = Make<TLabel>(this, this, 0, 0, 10, 18);
        Text->SetAutoSize(true);
        Text->SetCaption(Format("Contacting remote host %s. Please wait...", MakerWebHost()));
        // The text starts 30 pixels right of the picture and stands in the middle of the
        // window's height, which leaves 15 pixels above and below the picture.
        const int TextWidth = Text->Width();
        // A text 200 pixels wide gives a window 32 + 200 + 45 = 277 wide and 62 high, with the
        // text from 62 to 262 and 15 pixels free at its right. The width has to be read after the
        // caption is set, since the label sizes itself to its text.
        SetClientSize(ContactingPictureSize + TextWidth + 45, ContactingPictureSize + 30);
        Text->SetBounds(ContactingPictureSize + 30, (ClientHeight() - Text->Height()) / 2,
                        TextWidth, Text->Height());
    }
    TPaintBox* Picture = nullptr;
    TLabel* Text = nullptr;
};

bool ReadAnswerFile(const std::string& FileName, std::string& Text) {
    std::ifstream In(FileName, std::ios::binary);
    if (!In) return false;
    // Asks for one byte more than the limit, so that a file that is too long shows itself:
    // 1,048,576 bytes are accepted, 1,048,577 are not. gcount then cuts the buffer to what was
    // really read; an empty file gives an empty text and true.
    Text.assign(MaxAnswerFileBytes + 1, '\0');
    In.read(Text.data(), std::streamsize(Text.size()));
    Text.resize(size_t(In.gcount()));
    return Text.size() <= MaxAnswerFileBytes;
}

} // namespace

TCheckUpdateForm::TCheckUpdateForm(TComponent* AOwner) : TFormEx(AOwner) {
    SetCaption("Check for Updates");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(520, 340);
    LogoImg = Make<TPaintBox>(this, this, 10, 10, 90, 280);
    LogoImg->OnPaint = [this](TObject*) {
        DrawAboutPicture(LogoImg->Canvas(), TRect{0, 0, LogoImg->Width(), LogoImg->Height()});
    };
    IntroLbl = Make<TLabel>(this, this, 115, 10, 395, 200, IntroText);
    IntroLbl->SetWordWrap(true);
    AutoCheckChkBx = Make<TCheckBox>(this, this, 115, 240, 395, 20,
                                     "&Remind me to check for updates on a monthly basis");
    AutoCheckChkBx->Font().SetStyle({platform::fsBold});
    // The destructor writes the box's state back to this option, however the dialog ends.
    AutoCheckChkBx->SetChecked(Options.Internal.ChkForUpdts);
    NewVerFoundLbl = Make<TLabel>(this, this, 115, 10, 395, 48);
    NewVerFoundLbl->SetWordWrap(true);
    NewVerFoundLbl->Font().SetStyle({platform::fsBold});
    DetailsMemo = Make<platform::TMemo>(this, this, 115, 62, 395, 190);
    DetailsMemo->SetReadOnly(true);
    DetailsMemo->SetScrollBars(platform::ssVertical);
    UpdtPromptLbl = Make<TLabel>(this, this, 115, 262, 395, 18, "Click Update to continue.");
    UpdtPromptLbl->Font().SetStyle({platform::fsBold});
    PreparingLbl = Make<TLabel>(this, this, 115, 120, 395, 18,
                                "Preparing the Mervolin update. Please wait...");
    PreparingLbl->Font().SetStyle({platform::fsBold});
    PreparingLbl->SetAlignment(platform::taCenter);
    ProgressBar = Make<TPaintBox>(this, this, 115, 150, 395, 18);
    ProgressBar->OnPaint = [this](TObject*) {
        TCanvas& C = ProgressBar->Canvas();
        const int W = ProgressBar->Width(), H = ProgressBar->Height();
        // Each is read once into a local, as the worker may change them during the paint. The bar
        // counts in KiB, and a total below 1 KiB is taken as 1 to avoid dividing by zero. At 1 MiB
        // of 2 MiB a bar 395 pixels wide fills 393 * 1024 / 2048 = 196 pixels.
        const int64_t Total = DownloadStatus.Total, Done = DownloadStatus.Position;
        // Without a length the bar shows nothing done until the end.
        const int Filled =
            Total > 0 ? int(std::min<int64_t>(W - 2, (W - 2) * (Done / 1024) /
                                                         std::max<int64_t>(1, Total / 1024)))
                      : 0;
        C.Brush().Color = clWindow;
        C.FillRect(TRect{0, 0, W, H});
        C.Brush().Color = clHighlight;
        C.FillRect(TRect{1, 1, 1 + Filled, H - 1});
        C.Brush().Color = clBtnShadow;
        C.FrameRect(TRect{0, 0, W, H});
    };
    // The line above the buttons; the download's animation is centred on its width.
    Bevel = Make<platform::TBevel>(this, this, 115, 292, 395, 2);
    Bevel->SetShape(platform::bsTopLine);
    DownloadAnimation =
        Make<TPaintBox>(this, this, Bevel->Left() + (Bevel->Width() - AnimationWidth) / 2,
                        AnimationTop, AnimationWidth, AnimationHeight);
    DownloadAnimation->OnPaint = [this](TObject*) { PaintDownloadAnimation(); };
    for (TControl* C :
         std::initializer_list<TControl*>{NewVerFoundLbl, DetailsMemo, UpdtPromptLbl, PreparingLbl,
                                          ProgressBar, DownloadAnimation})
        C->SetVisible(false);
    // Continue and Update stand in the same place; ContinueBtnClick hides the first before it
    // shows the second.
    ContinueBtn = Make<TButton>(this, this, 265, 305, 90, 25, "Continue >");
    MoreDetailsBtn = Make<TButton>(this, this, 115, 305, 110, 25, "More Details...");
    UpdtBtn = Make<TButton>(this, this, 265, 305, 90, 25, "Update >");
    CloseBtn = Make<TButton>(this, this, 420, 305, 90, 25, "Close");
    ContinueBtn->SetDefault(true);
    MoreDetailsBtn->SetVisible(false);
    UpdtBtn->SetVisible(false);
    CloseBtn->SetCancel(true);
    CloseBtn->SetModalResult(platform::mrCancel);
    ContinueBtn->OnClick = [this](TObject*) { ContinueBtnClick(); };
    MoreDetailsBtn->OnClick = [this](TObject*) { MoreDetailsBtnClick(); };
    UpdtBtn->OnClick = [this](TObject*) { UpdtBtnClick(); };
    SetActiveControl(ContinueBtn);
    // The timer belongs to the form and is not tied to a download: while the state is idle its
    // ticks do nothing.
    FTimer = new platform::TTimer(this);
    FTimer->SetInterval(100);
    FTimer->OnTimer = [this](TObject*) { TimerTick(); };
}

TCheckUpdateForm::~TCheckUpdateForm() {
    // The timer goes first, so that no tick acts on a worker that is being stopped. The worker
    // must be joined here at the latest, because destroying a std::thread that is still joinable
    // ends the program.
    FTimer->SetEnabled(false);
    StopWorker();
    Options.Internal.ChkForUpdts = AutoCheckChkBx->Checked();
}

// Asks the worker to stop and waits for it. dsFinished makes Cancelled return true and ends the
// waiting loop in Ask, and both look at the state at least every 20 ms while they wait. Without a
// worker it does nothing, so it can be called again. The state returns to idle after the join,
// since the worker still reads it until then.
void TCheckUpdateForm::StopWorker() {
    if (!FWorker.joinable()) return;
    DownloadStatus.Status = dsFinished;
    FWorker.join();
    DownloadStatus.Status = dsIdle;
}

void TCheckUpdateForm::ContinueBtnClick() {
    CloseBtn->SetCaption("Cancel");
    TUpdatePackage AnswerFile; // wiped with its private folder in every case
    if (!AnswerFile.Prepare("answer.tmp")) {
        ShowMsgDlg(NoFolderText, mtError, mbOKOnly);
        SetModalResult(platform::mrCancel);
        return;
    }
    platform::THttpDownloadParams Params;
    Params.MaxBytes = int64_t(MaxAnswerFileBytes);
    // The query runs on the dialog's thread, so this callback can open message boxes itself,
    // unlike the worker's. A notice gives false after OK; a question gives true for Retry alone.
    Params.Ask = [](const std::string& Text, bool Question) {
        if (!Question) {
            ShowMsgDlg(Text, mtInformation, mbOKOnly);
            return false;
        }
        return ShowMsgDlg(Text, mtWarning, ButtonSet(mbRetry) | ButtonSet(mbCancel)) == mrRetry;
    };
    uint32_t Result = 0;
    bool Loaded = false;
    {
        std::unique_ptr<TContactingForm> Contacting(
            TForm::Create<TContactingForm>(nullptr, Caption()));
        Contacting->Show();
        // The query below blocks this thread, so the window needs its messages handled now to be
        // painted. It is destroyed at the end of this block, before the answer is read.
        if (platform::Application) platform::Application->ProcessMessages();
        Loaded = platform::HttpDownloadUrl(UpdateQueryAddress(), AnswerFile.FileName(), Result, 0,
                                           Params);
    }
    std::string Text;
    if (!Loaded || !ReadAnswerFile(AnswerFile.FileName(), Text)) {
        // The download has told the user why.
        SetModalResult(platform::mrCancel);
        return;
    }
    // The answer is in memory now, so its file need not wait until the message boxes below are
    // closed.
    AnswerFile.Wipe();
    ParseUpdateAnswer(Text, FAnswer);
    const TUpdateFindings F = EvaluateUpdateAnswer(
        FAnswer, VersionStringToNumber(ProgramVersionText), ProgramVersionText);
    // A newer beta is mentioned when there is no newer public version. Both branches end the
    // dialog, so the code after this block can use F.Best as an index into UpdateKindNames.
    if (F.Best == NoNewerUpdate) {
        if (F.BetaNewer) {
            if (ShowMsgDlg(Format(BetaText, FAnswer.BetaVersion), mtConfirmation, mbYesNo) == mrYes)
                OpenDownloadPage(FAnswer.BetaUrl);
        } else {
            ShowInfoMsg(NoNewerText);
        }
        SetModalResult(platform::mrCancel);
        return;
    }
    IntroLbl->SetVisible(false);
    AutoCheckChkBx->SetVisible(false);
    ContinueBtn->SetVisible(false);
    // The Enter key passes from Continue to Update. The focus is set last, when the new button is
    // visible and can take it.
    ContinueBtn->SetDefault(false);
    NewVerFoundLbl->SetCaption(Format(NewVersionText, UpdateKindNames[F.Best], F.Newest));
    NewVerFoundLbl->SetVisible(true);
    DetailsMemo->SetText(F.Notes);
    DetailsMemo->SetVisible(true);
    UpdtPromptLbl->SetVisible(true);
    // Kept for MoreDetailsBtnClick; without an address the button stays hidden.
    FMoreDetails = F.MoreDetailsUrl;
    MoreDetailsBtn->SetVisible(!FMoreDetails.empty());
    UpdtBtn->SetVisible(true);
    UpdtBtn->SetDefault(true);
    UpdtBtn->SetFocus();
    PlayEvent(seInformationDialog);
}

void TCheckUpdateForm::MoreDetailsBtnClick() {
    OpenDownloadPage(FMoreDetails);
}

void TCheckUpdateForm::UpdtBtnClick() {
    NewVerFoundLbl->SetVisible(false);
    DetailsMemo->SetVisible(false);
    UpdtPromptLbl->SetVisible(false);
    MoreDetailsBtn->SetVisible(false);
    // Keeps a second click from starting another worker: assigning to FWorker while it is joinable
    // would end the program.
    UpdtBtn->SetEnabled(false);
    PreparingLbl->SetVisible(true);
    ProgressBar->SetVisible(true);
    // On failure FCloseAllowed is still true, so the dialog closes without asking whether to
    // abort.
    if (!FPackage.Prepare(FAnswer.UpdateUrl)) {
        ShowMsgDlg(NoFolderText, mtError, mbOKOnly);
        SetModalResult(platform::mrCancel);
        return;
    }
    // From here until the download ends, CloseQuery asks before it lets the dialog go.
    FCloseAllowed = false;
    // The page travelling from the globe to the computer, moved on by the timer.
    FAnimationFrame = 0;
    DownloadAnimation->SetVisible(true);
    DownloadStatus.Position = 0;
    DownloadStatus.Total = -1;
    // The state is set before the thread starts. Set afterwards, it could overwrite the result of
    // a worker that failed at once.
    DownloadStatus.Status = dsDownloading;
    // The worker gets its own copies, so it does not touch FAnswer or FPackage, which belong to
    // the dialog's thread.
    const std::string Url = MakerWebAddress(FAnswer.UpdateUrl), File = FPackage.FileName();
    FWorker = std::thread([this, Url, File] {
        TDownloadStatus& S = DownloadStatus;
        platform::THttpDownloadParams Params;
        Params.MaxBytes = MaxPackageBytes;
        // 24 hours in milliseconds, 86,400,000, which still fits a 32-bit int.
        Params.TotalTimeoutMs = 24 * 3600 * 1000;
        Params.Progress = [&S](int64_t Done, int64_t Total) {
            S.Position = Done;
            S.Total = Total;
        };
        // Paused by the dialog: wait here after the block; stopped: end the download.
        Params.Cancelled = [&S] {
            while (S.Status == dsPaused)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return S.Status == dsFinished;
        };
        // Questions go to the dialog's thread.
        Params.Ask = [&S](const std::string& Text, bool Question) {
            {
                // The text is stored before dsAsking is set, so a tick that sees the state finds
                // the whole question.
                std::lock_guard<std::mutex> Guard(S.Lock);
                S.Question = Text;
                S.QuestionIsNotice = !Question;
            }
            S.Status = dsAsking;
            // The loop also waits through dsPaused, which TimerTick sets while the user is reading
            // the message box.
            while (S.Status != dsAnswered && S.Status != dsFinished)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (S.Status == dsFinished) return false;
            std::lock_guard<std::mutex> Guard(S.Lock);
            S.Status = dsDownloading;
            return S.Answer;
        };
        uint32_t Result = 0;
        const bool Ok = platform::HttpDownloadUrl(Url, File, Result, 0, Params);
        int32_t Expected = dsDownloading;
        // A stop asked by the dialog keeps its state; the dialog ends the worker.
        S.Status.compare_exchange_strong(Expected, Ok ? dsComplete : dsFailed);
    });
}

void TCheckUpdateForm::TimerTick() {
    TDownloadStatus& S = DownloadStatus;
    switch (S.Status.load()) {
    case dsAsking: {
        std::string Text;
        bool Notice = false;
        {
            std::lock_guard<std::mutex> Guard(S.Lock);
            Text = S.Question;
            Notice = S.QuestionIsNotice;
        }
        // Leaves dsAsking before the box opens; a tick that arrives while it is open would
        // otherwise ask the same question again.
        S.Status = dsPaused;
        const bool Answer =
            Notice
                ? (ShowMsgDlg(Text, mtInformation, mbOKOnly), false)
                : ShowMsgDlg(Text, mtWarning, ButtonSet(mbRetry) | ButtonSet(mbCancel)) == mrRetry;
        {
            // The answer is stored before dsAnswered is set, since that state lets the worker go
            // on and read it.
            std::lock_guard<std::mutex> Guard(S.Lock);
            S.Answer = Answer;
        }
        S.Status = dsAnswered;
        break;
    }
    case dsComplete:
        DownloadFinished();
        break;
    case dsFailed:
        // The worker set this state as its last step, so the join is short. It comes before the
        // wipe because the file was the worker's until then.
        FWorker.join();
        S.Status = dsIdle;
        FPackage.Wipe();
        FCloseAllowed = true;
        SetModalResult(platform::mrCancel);
        break;
    case dsDownloading:
    case dsPaused:
        ProgressBar->Invalidate();
        ++FAnimationFrame;
        DownloadAnimation->Invalidate();
        break;
    default:
        break;
    }
}

void TCheckUpdateForm::PaintDownloadAnimation() {
    TCanvas& C = DownloadAnimation->Canvas();
    const int W = DownloadAnimation->Width(), H = DownloadAnimation->Height();
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = clBtnFace;
    C.FillRect(TRect{0, 0, W, H});
    const int R = H / 2 - 2;
    DrawGlobe(C, R + 2, H / 2, R);
    DrawComputer(C, W - 44, 4, 42, H - 6);
    // The sheet's left edge runs from just right of the globe to just left of the computer. At 200
    // by 40 pixels that is 44 to 140: step 0 gives 44, step 5 gives 44 + 480 / 11 = 87 and step 11
    // gives 140. Dividing by one less than the number of steps makes the last one land on To. At
    // 100 ms a tick, one journey takes 1.2 seconds.
    const int From = 2 * R + 8, To = W - 60;
    const int Step = FAnimationFrame % AnimationSteps;
    DrawSheet(C, From + (To - From) * Step / (AnimationSteps - 1), (H - 15) / 2);
}

void TCheckUpdateForm::DownloadFinished() {
    // The idle state is set before the message boxes below, so that further ticks do not enter
    // this method again and join a thread that is gone.
    FWorker.join();
    DownloadStatus.Status = dsIdle;
    FCloseAllowed = true;
    SetModalResult(platform::mrOk);
    const std::string Signature = FAnswer.Signature, Key = UpdateKeyText();
    if (!FPackage.Verify(Signature, Key)) {
        ShowMsgDlg(VerifyFailedText, mtError, mbOKOnly);
        return;
    }
    if (ShowMsgDlg(CloseNowText, mtInformation, mbOKCancel) != mrOk) {
        FPackage.Wipe();
        return;
    }
    // The package goes to the installer after the program has ended, checked once more right
    // before; a file changed meanwhile is wiped and never opened.
    const std::string File = FPackage.FileName();
    SetQueuedProgram("xdg-open", {File});
    // The check holds copies of the file name, signature and key, because it runs when this dialog
    // and its members no longer exist.
    SetQueuedProgramCheck(
        [File, Signature, Key] { return VerifyUpdateFile(File, Signature, Key); });
    // Gives up the package, whose end with the dialog would otherwise wipe the file the installer
    // is to open. The name has to be taken before this.
    FPackage.Release();
    const TMainForm* Main = GetMainForm();
    // A program that is already ending, or a main window that is already closing, is not asked to
    // close a second time.
    if (!MainServices().Program->IsTerminating() && !(Main && Main->Closing))
        MainServices().Program->CloseMainWindow();
}

bool TCheckUpdateForm::CloseQuery() {
    TDownloadStatus& S = DownloadStatus;
    int32_t Expected = dsDownloading;
    // Holds a running download while the user decides; in any other state the exchange changes
    // nothing.
    const bool Paused = S.Status.compare_exchange_strong(Expected, dsPaused);
    if (!FCloseAllowed && ShowMsgDlg(AbortText, mtConfirmation, mbYesNo) == mrYes)
        FCloseAllowed = true;
    if (S.Status == dsPaused || Paused) {
        if (!FCloseAllowed) {
            S.Status = dsDownloading;
            return false;
        }
        // The worker stops after its block and removes the partial file.
        StopWorker();
        // Comes after StopWorker, when nothing writes to the file any more.
        FPackage.Wipe();
    }
    // Reached with a refusal when the worker was not paused, for example while its question waits
    // for the next tick.
    if (!FCloseAllowed) return false;
    return TFormEx::CloseQuery();
}

void ShowCheckForUpdates() {
    // Recorded first as well, so that a close the dialog starts does not remind again.
    Options.Internal.LastChkForUpd = UpdateDayNumber(NowDateTime());
    {
        // The inner block destroys the form before the day is recorded, so its destructor has
        // already stored the reminder box.
        std::unique_ptr<TCheckUpdateForm> Form(TForm::Create<TCheckUpdateForm>(nullptr));
        Form->ShowModal();
    }
    // A dialog opened before midnight and closed after it is recorded under the later day.
    Options.Internal.LastChkForUpd = UpdateDayNumber(NowDateTime());
}

void AddCheckUpdateCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmCheckForUpdates,
                {[](TCommandManager&) { return true; },
                 [](TCommandManager& Manager, const void*) {
                     // The command stays enabled on a removable drive and explains itself there,
                     // naming the operation by its own hint. Both branches report the command as
                     // handled.
                     if (RunsFromRemovableMedia())
                         ShowInfoMsg(Format(RemovableText,
                                            Manager.GetCommandHint(cmCheckForUpdates, false)));
                     else
                         ShowCheckForUpdates();
                     return true;
                 }});
}

} // namespace mv
