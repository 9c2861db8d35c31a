/*
 * Keeps the process-wide table of role pointers that the shell calls through: do-nothing roles at
 * first, then whatever SetMainServices installs. The refresh lock reaches its role through the
 * same table.
 */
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
                               TMainCommandSink,
                               TProgramState,
                               TSoundControl,
                               TDesktop,
                               TPrompts,
                               TToolWindowUpkeep,
                               TSidePanels,
                               TDialogRequests {};

// Set before any other initialisation runs: units may ask for the services from their own
// start-up code.
constinit TNoMainServices NoMainServices;
// The object derives from every role, so no slot here is null; the fallback in SetMainServices
// relies on that.
constexpr TMainServices DefaultMainServices = RolesOf(NoMainServices);
constinit TMainServices CurrentMainServices = DefaultMainServices;

} // namespace

const TMainServices& MainServices() {
    return CurrentMainServices;
}

TUIUpdatesLock::TUIUpdatesLock() : Was(MainServices().Refresh->LockUIUpdates(true)) {}

TUIUpdatesLock::~TUIUpdatesLock() {
    // Nested locks work: an inner one has Was true and keeps the hold, the outermost puts back
    // false.
    MainServices().Refresh->LockUIUpdates(Was);
}

void SetMainServices(const TMainServices& Services) {
    TMainServices S = Services;
    std::apply(
        [&](auto... Slot) { ((S.*Slot = S.*Slot ? S.*Slot : DefaultMainServices.*Slot), ...); },
        MainServiceSlots);
    // Assigned only once the gaps are filled, so callers need no null checks.
    CurrentMainServices = S;
}

} // namespace mv
