/*
 * Saves the current settings under a name the user types and puts a shortcut on the desktop that
 * starts the program with them. CreatePersonalSettings runs the dialog, whose OK handler lets only
 * accepted names through, then hands the name to WritePersonalSettings. That writes the settings
 * file before the shortcut, and both take their file name from RunFileName so that they match.
 */
#include "panels/PersonalSettings.h"

#include <memory>

#include "foundation/CommandIds.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/DialogParts.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/system/Shell.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace personal_settings {

constexpr int32_t MaxNameLength = 100;
// Characters a file name may not hold, and the code page's low and curly double quotes and
// guillemets.
constexpr const char RefusedChars[] = "\"*/:<>?[\\]{|}\x84\x93\x94\xAB\xBB";

// The settings file, the launcher file and the launcher's title share this name. A change here
// leaves existing launchers pointing at the old file name, as they hold it among their arguments.
std::string RunFileName(const std::string& Name) {
    return "Mervolin (" + Name + ")";
}

} // namespace personal_settings

using namespace personal_settings;

// Checks the name byte by byte, so a character used twice is reported twice: "a:b:c" gives two
// equal messages, "a:b?" one for each character.
std::vector<std::string> PersonalSettingsNameRefusals(const std::string& Name) {
    if (Name.empty()) return {"Please specify shortcut name"};
    std::vector<std::string> Refusals;
    for (const char C : Name)
        if (C != '\0' && std::string_view(RefusedChars).find(C) != std::string_view::npos)
            Refusals.push_back("The shortcut name contains invalid character: \"" +
                               std::string(1, C) + "\"");
    return Refusals;
}

TPersonalSettingsForm::TPersonalSettingsForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetCaption("Create Your Own Personal Settings");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(380, 130);
    InfoLbl = dlgparts::Make<TLabel>(this, this, 8, 8, 364, 44);
    InfoLbl->SetWordWrap(true);
    InfoLbl->Font().SetStyle({platform::fsBold});
    InfoLbl->SetCaption("Your current settings will be saved into a settings file of their own, "
                        "and a shortcut on the desktop will start Mervolin with them.");
    NameEdt = dlgparts::Make<TEdit>(this, this, 8, 76, 364, 21);
    NameEdt->SetMaxLength(MaxNameLength);
    dlgparts::Label(this, this, 8, 58, "Shortcut &name:", NameEdt);
    DlgButtons()->CreateButtons();
}

void TPersonalSettingsForm::ButtonsClick(TObject* Sender) {
    // The inherited handler runs first, so that the mrNone set below is the last word and keeps
    // the dialog open.
    TStdDlgForm::ButtonsClick(Sender);
    if (!ClickNeedsValidation(Sender)) return;
    const std::vector<std::string> Refusals = PersonalSettingsNameRefusals(NameEdt->Text());
    if (Refusals.empty()) return;
    for (const std::string& R : Refusals)
        ShowInfoMsg(R);
    NameEdt->SetFocus();
    SetModalResult(platform::mrNone);
}

bool WritePersonalSettings(const std::string& Name, std::string& IniFile, std::string& Launcher) {
    const std::string Run = RunFileName(Name);
    // Set before anything can fail, so that the caller has a path for its error message.
    IniFile = ProgramFolder + Run + ".ini";
    if (!OptionsHolder) return false;
    OptionsHolder->SaveToIniFile(Options, IniFile);
    std::string Desktop;
    GetSpecialFolder(CSIDL_DESKTOPDIRECTORY, Desktop);
    if (Desktop.empty()) return false;
    // The desktop folder is created when it is not there yet, and gets its closing delimiter
    // before the file name is appended.
    ForceDirectories(Desktop);
    AddPathDelimiter(Desktop);
    Launcher = Desktop + Run + ".desktop";
    // The arguments go in one by one; the launcher's Exec line quotes them by its own rules.
    return platform::WriteDesktopShortcut(Launcher, Run, ProgramFileName,
                                          {"-lsi", "-ssi", "-sfn", Run + ".ini", "-sn", Name},
                                          ProgramFolder);
}

void CreatePersonalSettings() {
    std::unique_ptr<TPersonalSettingsForm> Form(new TPersonalSettingsForm(nullptr));
    if (Form->ShowModal() != platform::mrOk) return;
    std::string IniFile, Launcher;
    if (!WritePersonalSettings(Form->NameEdt->Text(), IniFile, Launcher)) {
        // Launcher is still empty when the failure came before its path was built; the message
        // then names the settings file.
        ShowErrorMsg("Cannot create file \"" + (Launcher.empty() ? IniFile : Launcher) + "\"");
        return;
    }
    MainServices().Modes->SetMainWindowState(MainWindowMinimized);
}

void AddPersonalSettingsCommands(TPanelCommandWindows& Table) {
    // The command returns true even when the dialog is cancelled or the files cannot be written.
    Table.Add(cmCreatePersonalSettings, {[](TCommandManager&) { return true; },
                                         [](TCommandManager&, const void*) {
                                             CreatePersonalSettings();
                                             return true;
                                         }});
}

} // namespace mv
