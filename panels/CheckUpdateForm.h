// The "Check for Updates" dialog: asks the update service whether a newer version exists,
// shows what changed, downloads the package in a worker with a progress bar, checks its
// signature and hands it to the system's installer after the program has closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/ui/FormBase.h"
#include "shell/UpdateCheck.h"

namespace mv {

class TPanelCommandWindows;

namespace platform {
class TBevel;
class TButton;
class TCheckBox;
class TLabel;
class TMemo;
class TPaintBox;
class TTimer;
} // namespace platform

// The state the worker and the dialog share (the dialog polls it every 100 ms).
struct TDownloadStatus {
    // 0 idle, 1 downloading, 2 paused by the dialog, 3 to be stopped, 4 failed, 5 the worker
    // asks a question, 6 the answer is there, 7 complete.
    std::atomic<int32_t> Status{0};
    std::atomic<int64_t> Position{0}, Total{-1};
    std::mutex Lock; // guards the question
    std::string Question;
    bool QuestionIsNotice = false;
    bool Answer = false;
};

class TCheckUpdateForm : public TFormEx {
public:
    explicit TCheckUpdateForm(platform::TComponent* AOwner);
    ~TCheckUpdateForm() override;

    platform::TPaintBox* LogoImg = nullptr;
    platform::TLabel* IntroLbl = nullptr;
    platform::TCheckBox* AutoCheckChkBx = nullptr;
    platform::TLabel* NewVerFoundLbl = nullptr;
    platform::TMemo* DetailsMemo = nullptr;
    platform::TLabel* UpdtPromptLbl = nullptr;
    platform::TLabel* PreparingLbl = nullptr;
    platform::TPaintBox* ProgressBar = nullptr;
    // The line above the buttons, and the picture of the download shown while it runs: a
    // page travelling from a globe to a computer.
    platform::TBevel* Bevel = nullptr;
    platform::TPaintBox* DownloadAnimation = nullptr;
    int AnimationFrame() const { return FAnimationFrame; }
    platform::TButton* ContinueBtn = nullptr;
    platform::TButton* MoreDetailsBtn = nullptr;
    platform::TButton* UpdtBtn = nullptr;
    platform::TButton* CloseBtn = nullptr;

    void ContinueBtnClick();
    void MoreDetailsBtnClick();
    void UpdtBtnClick();
    // One tick of the 100 ms timer (tests call it directly).
    void TimerTick();
    bool CloseQuery() override;

    TDownloadStatus DownloadStatus;
    const TUpdatePackage& Package() const { return FPackage; }
    const std::string& MoreDetailsAddress() const { return FMoreDetails; }

private:
    void DownloadFinished();
    void PaintDownloadAnimation();
    int FAnimationFrame = 0;
    void StopWorker();

    platform::TTimer* FTimer = nullptr;
    TUpdateAnswer FAnswer;
    std::string FMoreDetails;
    TUpdatePackage FPackage;
    bool FCloseAllowed = true;
    std::thread FWorker;
};

// Shows the dialog modally, then records today as the day of the last check.
void ShowCheckForUpdates();

// Check for Updates (101210).
void AddCheckUpdateCommands(TPanelCommandWindows& Windows);

} // namespace mv
