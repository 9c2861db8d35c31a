#include "document/Services.h"

#include "document/Hooks.h"

namespace mv {

namespace {
TLineBuilding DefaultLineBuilding;
TPagination DefaultPagination;
TPageViewState DefaultPageViewState;
TPagePainting DefaultPagePainting;
TCaretGeometry DefaultCaretGeometry;
TWordIndexing DefaultWordIndexing;
TMainWindowRefresh DefaultMainWindowRefresh;
TCommandSink DefaultCommandSink;
TProgressReport DefaultProgressReport;
TOpenDocList DefaultOpenDocList;
TDocWindowFactory DefaultDocWindowFactory;
TUserPrompts DefaultUserPrompts;
TDesktopQueries DefaultDesktopQueries;
TClipboardExchange DefaultClipboardExchange;
TProofingServices DefaultProofing;
TDocFileServices DefaultFiles;
}  // namespace

TLineBuilding& LineBuilding() {
    return DocumentHooks().LineBuilding ? *DocumentHooks().LineBuilding : DefaultLineBuilding;
}
TPagination& Pagination() {
    return DocumentHooks().Pagination ? *DocumentHooks().Pagination : DefaultPagination;
}
TPageViewState& PageViewState() {
    return DocumentHooks().PageViewState ? *DocumentHooks().PageViewState : DefaultPageViewState;
}
TPagePainting& PagePainting() {
    return DocumentHooks().PagePainting ? *DocumentHooks().PagePainting : DefaultPagePainting;
}
TCaretGeometry& CaretGeometry() {
    return DocumentHooks().CaretGeometry ? *DocumentHooks().CaretGeometry : DefaultCaretGeometry;
}
TWordIndexing& WordIndexing() {
    return DocumentHooks().WordIndexing ? *DocumentHooks().WordIndexing : DefaultWordIndexing;
}
TMainWindowRefresh& MainWindowRefresh() {
    return DocumentHooks().MainWindowRefresh ? *DocumentHooks().MainWindowRefresh
                                             : DefaultMainWindowRefresh;
}
TCommandSink& CommandSink() {
    return DocumentHooks().CommandSink ? *DocumentHooks().CommandSink : DefaultCommandSink;
}
TProgressReport& ProgressReport() {
    return DocumentHooks().ProgressReport ? *DocumentHooks().ProgressReport : DefaultProgressReport;
}
TOpenDocList& OpenDocList() {
    return DocumentHooks().OpenDocList ? *DocumentHooks().OpenDocList : DefaultOpenDocList;
}
TDocWindowFactory& DocWindowFactory() {
    return DocumentHooks().DocWindowFactory ? *DocumentHooks().DocWindowFactory
                                            : DefaultDocWindowFactory;
}
TUserPrompts& UserPrompts() {
    return DocumentHooks().UserPrompts ? *DocumentHooks().UserPrompts : DefaultUserPrompts;
}
TDesktopQueries& DesktopQueries() {
    return DocumentHooks().DesktopQueries ? *DocumentHooks().DesktopQueries : DefaultDesktopQueries;
}
TClipboardExchange& ClipboardExchange() {
    return DocumentHooks().ClipboardExchange ? *DocumentHooks().ClipboardExchange
                                             : DefaultClipboardExchange;
}
TProofingServices& ProofingServices() {
    return DocumentHooks().Proofing ? *DocumentHooks().Proofing : DefaultProofing;
}
TDocFileServices& DocFileServices() {
    return DocumentHooks().Files ? *DocumentHooks().Files : DefaultFiles;
}

}  // namespace mv
