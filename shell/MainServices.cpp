#include "shell/MainServices.h"

namespace mv {

namespace {

// The do-nothing instance of every role.
struct TNoMainServices final : TInterfaceRefresh,
                               TProgressDisplay,
                               TStatusLine,
                               TWindowModes,
                               TDocumentBar,
                               TDocWindowArea,
                               TCommandSink,
                               TProgramState,
                               TSoundControl,
                               TDesktop,
                               TPrompts,
                               TToolWindowUpkeep,
                               TSidePanels {};

TNoMainServices NoMainServices;
const TMainServices DefaultMainServices = RolesOf(NoMainServices);
TMainServices CurrentMainServices = DefaultMainServices;

template <class TRole> TRole* OrDefault(TRole* Role, TRole* Default) {
    return Role ? Role : Default;
}

} // namespace

const TMainServices& MainServices() {
    return CurrentMainServices;
}

void SetMainServices(const TMainServices& Services) {
    const TMainServices& D = DefaultMainServices;
    TMainServices S;
    S.Refresh = OrDefault(Services.Refresh, D.Refresh);
    S.Progress = OrDefault(Services.Progress, D.Progress);
    S.Status = OrDefault(Services.Status, D.Status);
    S.Modes = OrDefault(Services.Modes, D.Modes);
    S.DocBar = OrDefault(Services.DocBar, D.DocBar);
    S.Windows = OrDefault(Services.Windows, D.Windows);
    S.Commands = OrDefault(Services.Commands, D.Commands);
    S.Program = OrDefault(Services.Program, D.Program);
    S.Sounds = OrDefault(Services.Sounds, D.Sounds);
    S.Desktop = OrDefault(Services.Desktop, D.Desktop);
    S.Prompts = OrDefault(Services.Prompts, D.Prompts);
    S.Upkeep = OrDefault(Services.Upkeep, D.Upkeep);
    S.Panels = OrDefault(Services.Panels, D.Panels);
    CurrentMainServices = S;
}

} // namespace mv
