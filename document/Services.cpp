#include "document/Services.h"

#include "document/Hooks.h"

namespace mv {

namespace {

// The installed object, else a built-in one that does nothing.
template <class T> T& InstalledOrDefault(T* Installed) {
    static T Default;
    return Installed ? *Installed : Default;
}

}  // namespace

TLineBuilding& LineBuilding() {
    return InstalledOrDefault(DocumentHooks().LineBuilding);
}
TPagination& Pagination() {
    return InstalledOrDefault(DocumentHooks().Pagination);
}
TPageViewState& PageViewState() {
    return InstalledOrDefault(DocumentHooks().PageViewState);
}
TPagePainting& PagePainting() {
    return InstalledOrDefault(DocumentHooks().PagePainting);
}
TCaretGeometry& CaretGeometry() {
    return InstalledOrDefault(DocumentHooks().CaretGeometry);
}
TWordIndexing& WordIndexing() {
    return InstalledOrDefault(DocumentHooks().WordIndexing);
}
TMainWindowRefresh& MainWindowRefresh() {
    return InstalledOrDefault(DocumentHooks().MainWindowRefresh);
}
TCommandSink& CommandSink() {
    return InstalledOrDefault(DocumentHooks().CommandSink);
}
TProgressReport& ProgressReport() {
    return InstalledOrDefault(DocumentHooks().ProgressReport);
}
TOpenDocList& OpenDocList() {
    return InstalledOrDefault(DocumentHooks().OpenDocList);
}
TDocWindowFactory& DocWindowFactory() {
    return InstalledOrDefault(DocumentHooks().DocWindowFactory);
}
TUserPrompts& UserPrompts() {
    return InstalledOrDefault(DocumentHooks().UserPrompts);
}
TDesktopQueries& DesktopQueries() {
    return InstalledOrDefault(DocumentHooks().DesktopQueries);
}
TClipboardExchange& ClipboardExchange() {
    return InstalledOrDefault(DocumentHooks().ClipboardExchange);
}
TProofingServices& ProofingServices() {
    return InstalledOrDefault(DocumentHooks().Proofing);
}
TDocFileServices& DocFileServices() {
    return InstalledOrDefault(DocumentHooks().Files);
}

}  // namespace mv
