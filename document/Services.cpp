#include "document/Services.h"

#include "document/Hooks.h"

namespace mv {

namespace {
TLayoutServices DefaultLayout;
TShellServices DefaultShell;
TProofingServices DefaultProofing;
}  // namespace

TLayoutServices& LayoutServices() {
    return DocumentHooks().Layout ? *DocumentHooks().Layout : DefaultLayout;
}
TShellServices& ShellServices() {
    return DocumentHooks().Shell ? *DocumentHooks().Shell : DefaultShell;
}
TProofingServices& ProofingServices() {
    return DocumentHooks().Proofing ? *DocumentHooks().Proofing : DefaultProofing;
}

}  // namespace mv
