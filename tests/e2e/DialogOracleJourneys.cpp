// The dialog oracles (DialogOracle.h) on every window the program can show: every command of
// the main menu runs once on a document with a selection, each dialog it opens meets the
// oracles and is left with Escape (which must close it and leave the document as it was), and
// each window it shows without waiting (panels, tool windows) meets them too. The main window
// with its toolbars and the control board meets them, and every menu of the program (the main
// menu and the built-in popup menus) has unique access keys. The suite runs at the default
// scale and again with the desktop at 125 % (QT_SCALE_FACTOR, see tests/CMakeLists.txt).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/ui/EncPswdForOpening.h"
#include "foundation/ui/BackupFrm.h"
#include "foundation/Options.h"
#include "foundation/MenuBytes.h"
#include "foundation/Resources.h"
#include "platform/base/Encoding.h"
#include "platform/base/Folders.h"
#include "document/Doc.h"
#include "proofing/Autocorrect.h"
#include "shell/DocDispatcher.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "panels/ListGallery.h"
#include "panels/SaveAsWebForm.h"
#include "platform/ui/UiPrivate.h"
#include "shell/MainForm.h"
#include "foundation/CommandIds.h"
#include "tests/e2e/DialogOracle.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"
#include "tests/support/UiWindows.h"

namespace mv::journey {
namespace {

using platform::TWinControl;

// Commands the sweep leaves out, and why: each leaves the program, reaches outside the
// machine, or shows the toolkit's print dialog (which announces no modal loop to answer).
const std::set<int32_t> NotSwept = {
    360,    // Exit
    280,    // Print Document: the toolkit's print dialog
    300,    // Send Document By Email: hands the document to the desktop's mail program
    305,    // Send Document By Email Zipped
    320,    // Send All Documents By Email
    325,    // Send All Documents By Email Zipped
    101120, // Mervolin on The Web: the desktop's browser
    100090, // How to Get Support: the desktop's browser
    101210, // Check For Updates: the network
    122,    // View Backups: opens the folder in the desktop's file manager
    // Full screen and the switched toolbar set change the frame itself; each has its own
    // journey (ViewJourneys, ToolbarJourneys).
    cmFullScreen, cmSwitchToolbars,
};

// Windows whose faults lie in the shared controls (Escape and Enter handling, access keys in
// edit boxes, list clicks, label sizes), mended in the window layer by another piece of work:
// their faults are reported but not counted. A window on this list that shows no fault fails,
// so that its line goes as soon as the mend lands. Window title: the fault.
const std::map<std::string, std::string> SharedControlFaults = {
};

// The settings as they stand: every option of the record as the settings file would hold it
// (written from a copy, so that the live record is left alone), then every file of the user's
// settings folder. One line each, so that two snapshots can be compared line by line.
std::vector<std::string> SettingsSnapshot(const std::string& IniFile) {
    std::vector<std::string> Lines;
    // The autocorrect settings are written for every language loaded so far: the languages
    // the dialogs open with (each document's typing language, else the user's) are loaded
    // before each look, so that a dialog that only loads one and is left with Escape is not
    // taken for one that changed it.
    TAutocorrectManager& Autocorrect = GetAutocorrectManager();
    Autocorrect.GetLangOptions(platform::UserDefaultLcid());
    for (const TOpenDocPtr& D : GetDocDispatcher().Docs)
        if (const int32_t L = D->TypingFormat.Language; L > 0 && L != NotSet)
            Autocorrect.GetLangOptions(uint32_t(L));
    TOptions Copy = Options;
    OptionsHolder->SaveToIniFile(Copy, IniFile);
    std::ifstream Ini(IniFile);
    for (std::string Line; std::getline(Ini, Line);) Lines.push_back("options: " + Line);
    std::error_code Ec;
    const std::filesystem::path Config = platform::UserConfigFolder();
    std::vector<std::filesystem::path> Files;
    for (auto It = std::filesystem::recursive_directory_iterator(Config, Ec);
         !Ec && It != std::filesystem::recursive_directory_iterator(); It.increment(Ec))
        if (It->is_regular_file()) Files.push_back(It->path());
    std::sort(Files.begin(), Files.end());
    for (const std::filesystem::path& F : Files) {
        std::ifstream In(F, std::ios::binary);
        const std::string Bytes{std::istreambuf_iterator<char>(In), {}};
        Lines.push_back("file " + F.lexically_relative(Config).string() + ": " +
                        std::to_string(Bytes.size()) + " bytes, hash " +
                        std::to_string(std::hash<std::string>{}(Bytes)));
    }
    return Lines;
}

// The lines of Before and After that differ (at most a few), for a fault's text.
std::string SettingsDifference(const std::vector<std::string>& Before,
                               const std::vector<std::string>& After) {
    std::vector<std::string> Gone, Come;
    std::set_difference(Before.begin(), Before.end(), After.begin(), After.end(),
                        std::back_inserter(Gone));
    std::set_difference(After.begin(), After.end(), Before.begin(), Before.end(),
                        std::back_inserter(Come));
    std::string Out;
    int Shown = 0;
    for (const std::string& L : Gone)
        if (Shown++ < 6) Out += "\n  was: " + L;
    for (const std::string& L : Come)
        if (Shown++ < 12) Out += "\n  now: " + L;
    return Out;
}

class DialogOracles : public TJourney {
protected:
    // Runs the oracles on a window; Via names how it was opened.
    void Look(TWinControl* Window, const std::string& Via) {
        const std::string Name = WindowName(Window);
        Looked.insert(Name);
        // The main window's Tab belongs to the document (it types a tab).
        TOracleFaults Faults = Window == &Main() ? LayoutFaults(Window) : WindowFaults(Window);
        if (Window == &Main())
            for (const TOracleFaults& More : {TextFaults(Window), AccessKeyFaults(Window)})
                Faults.insert(Faults.end(), More.begin(), More.end());
        const auto Known = SharedControlFaults.find(test::WindowTitle(Window));
        if (Known != SharedControlFaults.end()) {
            KnownSeen.insert(Known->first);
            if (Faults.empty())
                ADD_FAILURE() << Name << " (" << Via << ") now meets the oracles: take it off "
                              << "the list of shared-control faults";
            return;
        }
        for (const std::string& F : Faults) ADD_FAILURE() << F << "  [" << Via << "]";
    }

    // A dialog that opens: the oracles, then Escape, which must close it.
    TDialogAnswer LookThenEscape(const std::string& Via) {
        return [this, Via](platform::TComponent* Dialog) {
            auto* F = dynamic_cast<platform::TForm*>(Dialog);
            if (!F) {
                CancelDialog()(Dialog);
                return;
            }
            Look(F, Via);
            ++Escaped;
            CancelDialog()(Dialog);
            test::ProcessEvents();
            if (F->ModalResult() == platform::mrNone) {
                if (!SharedControlFaults.count(test::WindowTitle(F)))
                    ADD_FAILURE() << WindowName(F) << " (" << Via << ") stays open on Escape";
                F->SetModalResult(platform::mrCancel);
            }
        };
    }

    // A document with a few paragraphs, the first word selected.
    void OpenDocument() {
        const std::string File = WriteRtf("oracle.rtf", "Kind regards from us|Second line|Third");
        Step("open a document with Ctrl+O", [&] {
            AnswerDialogs({AnswerFileDialog(File)});
            Key('O', Ctrl);
        });
        Step("select the first word", [&] { Key(platform::VK_RIGHT, CtrlShift); });
    }

    std::set<std::string> Looked, KnownSeen;
    int Escaped = 0;
};

// The oracles see what they look for: a window with one planted fault of each kind.
TEST_F(DialogOracles, SeePlantedFaults) {
    auto Form = std::make_unique<platform::TForm>(nullptr);
    Form->SetCaption("Planted");
    Form->SetBorderStyle(platform::bsDialog);
    Form->SetClientSize(300, 200);
    auto Add = [&](auto* C, int L, int T, int W, int H, const char* Caption) {
        C->SetParent(Form.get());
        C->SetBounds(L, T, W, H);
        C->SetCaptionW(platform::FromQ(QString::fromUtf8(Caption)));
        return C;
    };
    auto* Ok = Add(new platform::TButton(Form.get()), 200, 160, 75, 25, "&OK");
    Ok->SetDefault(true);
    Add(new platform::TButton(Form.get()), 160, 150, 75, 25, "&Options")->SetDefault(true);
    Add(new platform::TCheckBox(Form.get()), 10, 10, 50, 17, "Background colour");
    Add(new platform::TLabel(Form.get()), 10, 40, 100, 15, "Overused words \xC3\xA2\xE2\x82\xAC\xE2\x80\x9C");
    Add(new platform::TLabel(Form.get()), 10, 60, 100, 15, "&Name:");
    Add(new platform::TEdit(Form.get()), 260, 60, 100, 21, "");
    auto* Skipped = Add(new platform::TEdit(Form.get()), 120, 90, 100, 21, "");
    platform::WidgetOf(Skipped)->setFocusPolicy(Qt::ClickFocus);
    Form->Show();
    test::ProcessEvents();

    std::string All;
    for (const std::string& F : WindowFaults(Form.get())) All += F + "\n";
    for (const char* Expected :
         {"TButton \"OK\" overlaps TButton \"Options\"", "TCheckBox \"Background colour\" does not fit",
          "shows mojibake", "access key o is shared", "TLabel \"Name:\" reaches no control",
          "TEdit lies outside its window", "Tab never reaches TEdit", "Enter would press each of"})
        EXPECT_NE(All.find(Expected), std::string::npos) << Expected << "\nin:\n" << All;
    Form->Hide();
    test::ProcessEvents();

    // Three boxes one above the other, made bottom first: Tab climbs the window.
    auto Climbing = std::make_unique<platform::TForm>(nullptr);
    Climbing->SetCaption("Planted order");
    Climbing->SetBorderStyle(platform::bsDialog);
    Climbing->SetClientSize(200, 120);
    for (int Top : {80, 45, 10}) {
        auto* E = new platform::TEdit(Climbing.get());
        E->SetParent(Climbing.get());
        E->SetBounds(10, Top, 100, 21);
    }
    Climbing->Show();
    test::ProcessEvents();
    std::string Order;
    for (const std::string& F : TabFaults(Climbing.get())) Order += F + "\n";
    EXPECT_NE(Order.find("Tab goes back 2 times in a round"), std::string::npos) << Order;
    Climbing->Hide();
    test::ProcessEvents();

    EXPECT_FALSE(LooksLikeMojibake(u"Caf\u00E9 \u2013 na\u00EFve \u00BFQu\u00E9?"));
    EXPECT_TRUE(LooksLikeMojibake(u"Caf\u00C3\u00A9"));
    EXPECT_EQ(AccessKeyOf(u"Save &As..."), u'a');
    EXPECT_EQ(AccessKeyOf(u"Header && &Footer"), u'f');
    EXPECT_EQ(AccessKeyOf(u"Header && Footer"), 0);
}

// Every menu of the program: unique access keys, no mojibake.
TEST_F(DialogOracles, EveryMenuHasUniqueAccessKeys) {
    TOracleFaults Faults;
    platform::TMainMenu* M = Main().Menu();
    ASSERT_NE(M, nullptr);
    Faults = MenuFaults(M->Items(), "main menu");
    for (const char* Name :
         {"CASE", "CLIPBRD", "DBLDWRD", "DIDIDOVORICOLLECTSDATA", "DOCBAR", "DOCMAP",
          "DOCPROJECT", "EMAIL", "FAVORITES", "FIELD", "FMTPALEDIT", "HLINK", "HSCRLBAR",
          "INSFILE", "INSPIC", "INSSECTBREAK", "LIST", "LNGHIST", "MSPLTWRD", "MSPLTWRD_NOSUGG",
          "NEW", "NOSPELLCHECKER", "NOTE", "NOTEREF", "OBJ", "OPEN", "RULER", "SAVEDOCAS",
          "STATBAR", "STATBAR_SPLCHCK", "STATBAR_WRITINGDATA", "SYMBOL", "SYSTRAY", "TLBAR",
          "TOC", "TXTFMT", "VERRULER", "VSCRLBAR"}) {
        const std::span<const uint8_t> Bytes = GetResourceData(Name, "_MENU");
        std::vector<TMenuEntry> Entries;
        ASSERT_TRUE(DecodeMenuBytes(Bytes, Entries)) << Name;
        std::function<void(const std::vector<TMenuEntry>&, const std::string&)> Walk =
            [&](const std::vector<TMenuEntry>& Level, const std::string& Path) {
                std::map<char16_t, std::vector<std::string>> Keys;
                for (const TMenuEntry& E : Level) {
                    if (E.Caption == "-") continue;
                    const WideString W = platform::TStrings::ToWide(E.Caption);
                    if (char16_t K = AccessKeyOf(W)) Keys[K].push_back(E.Caption);
                    if (LooksLikeMojibake(W)) Faults.push_back(Path + ": mojibake in " + E.Caption);
                    if (!E.Children.empty()) Walk(E.Children, Path + " > " + E.Caption);
                }
                for (const auto& K : Keys)
                    if (K.second.size() > 1) {
                        std::string Line = Path + ": one access key for";
                        for (const std::string& C : K.second) Line += " \"" + C + "\"";
                        Faults.push_back(Line);
                    }
            };
        Walk(Entries, std::string("popup menu ") + Name);
    }
    for (const std::string& F : Faults) ADD_FAILURE() << F;
}

// The main window, its toolbars and status bar, with a document open and again with the
// control board shown.
TEST_F(DialogOracles, MainWindowAndControlBoard) {
    OpenDocument();
    Step("look at the main window", [&] { Look(&Main(), "the main window"); });
    Step("show the control board", [&] { Menu(cmControlBoard); });
    for (TWinControl* W : test::ShownTopLevelForms()) Look(W, "the control board shown");
    Step("hide the control board", [&] { Menu(cmControlBoard); });
}

// Windows the sweep below cannot reach from a menu alone: the web page's options come after a
// file is chosen, the password question when an encrypted document is opened.
TEST_F(DialogOracles, WindowsBehindAFileChoice) {
    OpenDocument();
    auto LookAtForm = [&](platform::TForm* F, const std::string& Via) {
        Step("show " + Via, [&] { F->Show(); });
        Look(F, Via);
        Step("close " + Via, [&] { F->Hide(); });
        delete F;
    };
    LookAtForm(platform::TForm::Create<TSaveAsWebForm>(nullptr, Doc(), PathOf("page.htm")),
               "Save As Web Page's options");
    LookAtForm(platform::TForm::Create<TEncPswdForOpeningForm>(nullptr),
               "the password of an encrypted document");
}

// The windows behind the Backup Files dialog's buttons: Delete Backup Files lists the
// documents of a folder that holds backups, and moving a program folder asks what becomes of
// its files.
TEST_F(DialogOracles, WindowsBehindTheBackupFolder) {
    OpenDocument();
    const std::filesystem::path Folder = PathOf("backups");
    std::filesystem::create_directories(Folder);
    for (const char* Name : {"Report 09-03-05 0704.rtf", "Letter to the bank 10-01-02 0800.rtf"})
        std::ofstream(Folder / Name) << "{\\rtf1 x}";
    auto LookAtForm = [&](platform::TForm* F, const std::string& Via) {
        Step("show " + Via, [&] { F->Show(); });
        Look(F, Via);
        Step("close " + Via, [&] { F->Hide(); });
        delete F;
    };
    LookAtForm(platform::TForm::Create<TDelBackupFilesForm>(nullptr, Folder.string()),
               "Delete Backup Files");
    LookAtForm(platform::TForm::Create<TChangeSysFolderFrm>(nullptr),
               "the question what becomes of a moved folder's files");
}

// Every command of the main menu once: each window it shows meets the oracles.
class EveryWindow : public DialogOracles {
public:
    void Sweep(const std::string& Top) {
        OpenDocument();
        // The list gallery, once loaded, is written with the settings whatever changed it:
        // loaded first, a dialog that shows it changes no setting by showing it.
        ListGallery().Load(false);
        std::vector<std::pair<std::string, int32_t>> Commands;
        std::function<void(platform::TMenuItem*, const std::string&)> Collect =
            [&](platform::TMenuItem* Item, const std::string& Path) {
                for (int I = 0; I < Item->Count(); ++I) {
                    platform::TMenuItem* Sub = Item->Items(I);
                    if (Sub->IsLine()) continue;
                    std::string Name = Sub->Caption();
                    std::erase(Name, '&');
                    if (Sub->Count() > 0) Collect(Sub, Path + Name + " > ");
                    const int32_t Tag = int32_t(Sub->Tag());
                    if (Tag > 0 && !NotSwept.count(Tag)) Commands.emplace_back(Path + Name, Tag);
                }
            };
        platform::TMenuItem* Menu = nullptr;
        for (int I = 0; I < Main().Menu()->Items()->Count(); ++I) {
            std::string C = Main().Menu()->Items()->Items(I)->Caption();
            std::erase(C, '&');
            if (C == Top) Menu = Main().Menu()->Items()->Items(I);
        }
        ASSERT_NE(Menu, nullptr) << Top;
        Collect(Menu, Top + " > ");
        for (const auto& Entry : Commands) {
            const std::string Name = Entry.first;
            const int32_t Command = Entry.second;
            platform::TMenuItem* Item = Main().Menu()->FindItemByTag(Command);
            if (!Item || !Item->Visible() || !Item->Enabled()) continue;
            if (DocCount() == 0) OpenDocument();
            std::set<TWinControl*> Before;
            for (TWinControl* W : test::ShownTopLevelForms()) Before.insert(W);
            const std::vector<std::string> Was = DocCount() ? Describe(Doc()) : std::vector<std::string>{};
            std::vector<std::string> SettingsWere = SettingsSnapshot(PathOf("settings.ini"));
            std::sort(SettingsWere.begin(), SettingsWere.end());
            const bool Opens = Item->Caption().ends_with("...");
            const int EscapedBefore = Escaped;
            Step(Name, [&] {
                AnswerEveryDialog(LookThenEscape(Name));
                this->Menu(Command);
            });
            AnswerEveryDialog(nullptr);
            // Escape changed nothing: a command that only opens a dialog leaves the document.
            if (Opens && Escaped > EscapedBefore && DocCount()) {
                EXPECT_EQ(Describe(Doc()), Was) << Name << ": Escape changed the document";
            }
            // ... and the settings: the options the dialog owns and the settings files.
            if (Opens && Escaped > EscapedBefore) {
                std::vector<std::string> SettingsNow = SettingsSnapshot(PathOf("settings.ini"));
                std::sort(SettingsNow.begin(), SettingsNow.end());
                EXPECT_TRUE(SettingsNow == SettingsWere)
                    << Name << ": Escape changed the settings:"
                    << SettingsDifference(SettingsWere, SettingsNow);
            }
            bool Shown = Escaped > EscapedBefore;
            for (TWinControl* W : test::ShownTopLevelForms()) {
                if (Before.count(W) || W == &Main()) continue;
                Shown = true;
                Look(W, Name);
                if (auto* F = dynamic_cast<platform::TForm*>(W))
                    Step("close " + WindowName(W), [&] {
                        AnswerEveryDialog(CancelDialog());
                        F->Close();
                    });
            }
            // A command that showed no window switched something (a bar, a mode, an option):
            // once more switches it back, so that the journeys after this one start as usual.
            Item = Main().Menu()->FindItemByTag(Command);
            if (!Shown && Item && Item->Visible() && Item->Enabled() && DocCount())
                Step(Name + " again", [&] {
                    AnswerEveryDialog(CancelDialog());
                    this->Menu(Command);
                });
            AnswerEveryDialog(nullptr);
        }
    }
};

TEST_F(EveryWindow, OfTheFileMenu) { Sweep("File"); }
TEST_F(EveryWindow, OfTheEditMenu) { Sweep("Edit"); }
TEST_F(EveryWindow, OfTheViewMenu) { Sweep("View"); }
TEST_F(EveryWindow, OfTheInsertMenu) { Sweep("Insert"); }
TEST_F(EveryWindow, OfTheFormatMenu) { Sweep("Format"); }
TEST_F(EveryWindow, OfTheToolsMenu) { Sweep("Tools"); }
TEST_F(EveryWindow, OfTheWindowMenu) { Sweep("Window"); }
TEST_F(EveryWindow, OfTheHelpMenu) { Sweep("Help"); }

} // namespace
} // namespace mv::journey
