#include "document/Services.h"

#include "document/Hooks.h"

namespace mv {

namespace {
TLayoutServices DefaultLayout;
TShellServices DefaultShell;
TProofingServices DefaultProofing;
TDocFileServices DefaultFiles;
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
TDocFileServices& DocFileServices() {
    return DocumentHooks().Files ? *DocumentHooks().Files : DefaultFiles;
}

}  // namespace mv
