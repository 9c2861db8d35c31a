#include "document/Services.h"

namespace mv {

namespace {
TLayoutServices DefaultLayout;
TShellServices DefaultShell;
TProofingServices DefaultProofing;
TDocServices Installed;
}  // namespace

TLayoutServices& LayoutServices() {
    return Installed.Layout ? *Installed.Layout : DefaultLayout;
}
TShellServices& ShellServices() {
    return Installed.Shell ? *Installed.Shell : DefaultShell;
}
TProofingServices& ProofingServices() {
    return Installed.Proofing ? *Installed.Proofing : DefaultProofing;
}

TDocServices SetDocServices(const TDocServices& Services) {
    TDocServices Old = Installed;
    Installed = Services;
    return Old;
}

TDocServices GetDocServices() {
    return Installed;
}

}  // namespace mv
