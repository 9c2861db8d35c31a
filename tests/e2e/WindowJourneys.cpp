// Journeys with several document windows: cascaded and maximised windows, and a second start
// of the program handing a file over while this one shows a dialog.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "layout/DocLayout.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MdiClient.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

extern char** environ;

namespace mv::journey {
namespace {

class Windows : public TJourney {
protected:
    void Open(const std::string& StepName, const std::string& File) {
        Step(StepName, [&] {
            AnswerDialogs({AnswerFileDialog(File)});
            Key('O', Ctrl);
        });
    }
};

TEST_F(Windows, TwoWindowsCascadedAndMaximised) {
    AllowMaximized(true);
    Open("open a first document", WriteRtf("one.rtf", "First document"));
    Open("open a second document", WriteRtf("two.rtf", "Second document"));
    ASSERT_EQ(DocCount(), 2);
    Step("cascade from the Window menu", [&] { Menu(cmCascade); });
    platform::TMdiClient& Area = *Main().MdiClient;
    for (int I = 0; I < Area.ChildCount(); ++I) {
        const TRect B = Area.ChildBounds(Area.Children(I));
        EXPECT_GE(B.Left, 0);
        EXPECT_LE(B.Right, Area.ClientWidth()) << "window " << I << " runs off the right edge";
        EXPECT_LE(B.Bottom, Area.ClientHeight()) << "window " << I << " runs off the bottom";
        EXPECT_GT(B.Width(), Area.ClientWidth() / 3) << "window " << I << " is usable";
    }
    // The window frame's maximise and restore buttons.
    Step("maximise the active window", [&] { Main().MaximizeDocWindow(Doc()); });
    EXPECT_TRUE(Main().ActiveDocWindowMaximized());
    Open("open a third document while maximised", WriteRtf("three.rtf", "Third document"));
    ASSERT_EQ(DocCount(), 3);
    EXPECT_TRUE(Main().ActiveDocWindowMaximized()) << "the new window stays maximised";
    EXPECT_FALSE(Main().IsDocWindowMinimized(Doc()));
    Step("back to the first with Alt+1", [&] { Key('1', Alt); });
    EXPECT_TRUE(Main().ActiveDocWindowMaximized());
    Step("restore the active window", [&] { Main().RestoreDocWindow(Doc()); });
    EXPECT_FALSE(Main().ActiveDocWindowMaximized());
    // Narrower than its page, the window offers View > Horizontal Scrollbar; maximised it
    // does not, and restored it does again.
    Step("narrow the active window to less than its page", [&] {
        Area.SetChildBounds(Area.ActiveChild(), TRect{0, 0, 300, 300});
    });
    auto BarOffered = [] { return GetCommandManager().IsCommandEnabled(cmHorizontalScrollbar); };
    EXPECT_TRUE(BarOffered());
    Step("maximise the narrow window", [&] { Main().MaximizeDocWindow(Doc()); });
    EXPECT_FALSE(BarOffered());
    Step("restore the narrow window", [&] { Main().RestoreDocWindow(Doc()); });
    EXPECT_TRUE(BarOffered());
    EXPECT_EQ(Area.ChildBounds(Area.ActiveChild()).Width(), 300);
}

// The wheel scrolls the window under the pointer that is on top, never one behind it.
TEST_F(Windows, WheelScrollsTheWindowOnTop) {
    std::string Long;
    for (int P = 0; P < 80; ++P)
        Long += "A paragraph of a document long enough to scroll through|";
    Open("open a first long document", WriteRtf("first.rtf", Long));
    TDoc* Behind = &Doc();
    Open("open a second long document", WriteRtf("second.rtf", Long));
    TDoc* OnTop = &Doc();
    ASSERT_NE(Behind, OnTop);
    Step("cascade from the Window menu", [&] { Menu(cmCascade); });
    Step("wheel three notches down over the window on top", [&] { Wheel(-360); });
    EXPECT_GT(DocLayout(*OnTop).ScrollPos.Y, 0) << "the window on top scrolled";
    EXPECT_EQ(DocLayout(*Behind).ScrollPos.Y, 0) << "the window behind it stayed";
    // The window's own buttons (views, previous and next page) show their pictures.
    for (platform::TSpeedButton* B : {Form().DraftSpdBtn, Form().PrintLayoutSpdBtn,
                                      Form().PgUpSpdBtn, Form().PgDnSpdBtn}) {
        ASSERT_NE(B, nullptr);
        EXPECT_FALSE(B->Glyph().Empty()) << "the button of command " << B->Tag();
    }
    Step("next page with the button below the scroll bar", [&] {
        const int32_t Before = DocLayout(*OnTop).ScrollPos.Y;
        Form().PgDnSpdBtn->Click();
        EXPECT_GT(DocLayout(*OnTop).ScrollPos.Y, Before);
    });
}

// A second start finds this program through its instance channel and hands its file over:
// while a dialog shows here, the second start ends at once and the file opens when the
// dialog has closed.
TEST_F(Windows, SecondStartHandsOverAFileWhileADialogShows) {
    const std::string Handed = WriteRtf("handed.rtf", "Handed over");
    pid_t Child = -1;
    double Seconds = -1;
    bool Ended = false;
    Step("a second start while the Open dialog shows", [&] {
        AnswerDialogs({[&](platform::TComponent* Dialog) {
            std::string Program = MV_PROGRAM_FILE;
            char* Args[] = {Program.data(), const_cast<char*>(Handed.c_str()), nullptr};
            ASSERT_EQ(posix_spawn(&Child, Program.c_str(), nullptr, nullptr, Args, environ), 0);
            const auto Start = std::chrono::steady_clock::now();
            int Status = 0;
            while (std::chrono::steady_clock::now() - Start < std::chrono::seconds(10)) {
                test::ProcessEvents(20);
                if (waitpid(Child, &Status, WNOHANG) == Child) {
                    Ended = true;
                    break;
                }
            }
            Seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
            dynamic_cast<platform::TOpenDialog&>(*Dialog).CloseDialog(false);
        }});
        Key('O', Ctrl);
    });
    // A start that waited for the dialog ends once it has closed.
    if (!Ended && Child > 0) {
        for (int I = 0; I < 500 && !Ended; ++I) {
            test::ProcessEvents(20);
            int Status = 0;
            Ended = waitpid(Child, &Status, WNOHANG) == Child;
        }
        if (!Ended) {
            kill(Child, SIGKILL);
            waitpid(Child, nullptr, 0);
        }
    }
    Step("the dialog has closed", [&] { test::ProcessEvents(200); });
    EXPECT_TRUE(Ended) << "the second start never ended";
    EXPECT_LT(Seconds, 5.0) << "the second start waited for the dialog";
    ASSERT_EQ(DocCount(), 1) << "the handed file opened";
    EXPECT_EQ(Text(Doc()), "Handed over");
}

} // namespace
} // namespace mv::journey
