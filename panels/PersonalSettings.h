// The "Create Your Own Personal Settings" dialog: the current settings saved into a named
// settings file in the program's folder, and a desktop launcher that starts the program with
// that file (loading the settings from it and saving them back to it).
#pragma once

#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"

namespace mv {

namespace platform {
class TEdit;
class TLabel;
} // namespace platform

class TPanelCommandWindows;

// The messages refusing a shortcut name, in order: "Please specify shortcut name" for an empty
// one, else one for each character a file name may not hold. Empty when the name is good.
std::vector<std::string> PersonalSettingsNameRefusals(const std::string& Name);

class TPersonalSettingsForm : public TStdDlgForm {
public:
    explicit TPersonalSettingsForm(platform::TComponent* AOwner);

    platform::TLabel* InfoLbl = nullptr;
    platform::TEdit* NameEdt = nullptr;

    // OK with a refused name tells why and keeps the dialog open.
    void ButtonsClick(platform::TObject* Sender) override;
};

// The settings file and the launcher of a run named Name; false when either cannot be
// written. IniFile and Launcher get their paths.
bool WritePersonalSettings(const std::string& Name, std::string& IniFile, std::string& Launcher);

// The Create Personal Settings command (660): the dialog; on OK the files are written and the
// program window is minimised so that the desktop shows.
void CreatePersonalSettings();

void AddPersonalSettingsCommands(TPanelCommandWindows& Table);

} // namespace mv
