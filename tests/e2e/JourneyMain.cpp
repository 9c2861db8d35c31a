// Entry point of the user-journey suite: the program starts as a user starts it (its own
// start-up root, options, main window and menu, in private folders), and the journeys run
// just before its main loop would; then the program shuts down as it always does.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "app/Program.h"
#include "panels/HelpForms.h"
#include "platform/ui/Forms.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/WriteOracle.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiWindows.h"

namespace {

std::mutex WarningsLock;
std::vector<std::string> Warnings;
QtMessageHandler Printer = nullptr;

// The offscreen platform the journeys run on lacks a few window-system features and says so
// whenever one is used (a desktop's platform has them): these say nothing of the program.
bool OffscreenPlatformLacks(const QString& Text) {
    return Text.startsWith(QStringLiteral("This plugin does not support"));
}

// Every warning of the toolkit is kept for the journey that caused it, and printed as before.
void RecordToolkitMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
    if ((Type == QtWarningMsg || Type == QtCriticalMsg || Type == QtFatalMsg) &&
        !OffscreenPlatformLacks(Text)) {
        const std::lock_guard<std::mutex> Hold(WarningsLock);
        Warnings.push_back(Text.toStdString());
    }
    if (Printer)
        Printer(Type, Context, Text);
    else
        std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
}

// The fonts the journeys see: the system's configuration, less one family that a journey
// installs into the user's font folder while the program runs. The folders are looked at
// again on every check (no rescan interval), as the program's font timer expects of a desktop.
void UsePrivateFontConfiguration() {
    const std::filesystem::path Config = mv::test::ScratchRoot() / "fonts.conf";
    std::ofstream(Config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                          << "<fontconfig>\n"
                          << "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                          << "  <selectfont><rejectfont><glob>/usr/share/fonts/*/"
                          << mv::journey::InstalledFontFamily
                          << "-*</glob></rejectfont></selectfont>\n"
                          << "  <config><rescan><int>0</int></rescan></config>\n"
                          << "</fontconfig>\n";
    setenv("FONTCONFIG_FILE", Config.c_str(), 1);
    // The user's font folder is there from the start, as on a desktop.
    if (const char* Data = std::getenv("XDG_DATA_HOME"))
        std::filesystem::create_directories(std::filesystem::path(Data) / "fonts");
}
} // namespace

std::vector<std::string> mv::journey::TakeToolkitWarnings() {
    const std::lock_guard<std::mutex> Hold(WarningsLock);
    return std::exchange(Warnings, {});
}

namespace mv::journey {
// The program's start showed the tip of the day (closed as a user closes it).
bool StartTipShown = false;
} // namespace mv::journey

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Printer = qInstallMessageHandler(RecordToolkitMessage);
    mv::test::UsePrivateFolders();
    UsePrivateFontConfiguration();
    mv::journey::PrepareWriteOracle();
    // The offscreen screen at a desktop's size, so that the whole main window is on it.
    if (const char* Platform = std::getenv("QT_QPA_PLATFORM");
        Platform && std::string(Platform) == "offscreen") {
        const std::filesystem::path Config = mv::test::ScratchRoot() / "screen.json";
        std::ofstream(Config) << R"({"screens": [{"name": "journeys", "x": 0, "y": 0, )"
                              << R"("width": 1600, "height": 1200, "logicalDpi": 96, )"
                              << R"("logicalBaseDpi": 96, "dpr": 1}]})";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + Config.string()).c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int Result = 1;
    char Name[] = "mervolin";
    char* Args[] = {Name, nullptr};
    mv::RunProgram(1, Args, [&] {
        mv::test::StopTextCursorBlinking();
        // The start's tip of the day comes before any journey's own answers.
        mv::platform::Application->OnModalBegin = [](mv::platform::TComponent* Dialog) {
            if (auto* Tip = dynamic_cast<mv::TTipForm*>(Dialog)) {
                mv::journey::StartTipShown = true;
                Tip->SetModalResult(mv::platform::mrCancel);
            }
        };
        Result = RUN_ALL_TESTS();
        mv::platform::Application->Terminate();
    });
    // Shutting down writes settings and the user's lists: still nothing outside their folders.
    if (const std::string Faults = mv::journey::WriteOracleFaults(); !Faults.empty()) {
        std::printf("written outside the user's folders at shutdown:%s\n", Faults.c_str());
        Result = 1;
    }
    std::error_code Ec;
    std::filesystem::remove_all(mv::test::ScratchRoot(), Ec);
    return Result;
}
