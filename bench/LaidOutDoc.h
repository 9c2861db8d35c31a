// The generated benchmark document read once and laid out, with the managers and the layout's
// services the document commands need (the benchmarks of commands and of search start from
// it). Doc is null when the generator is absent.
#pragma once

#include <memory>

#include "bench/GeneratedDoc.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "tests/support/Managers.h"

namespace mv::bench {

class TLaidOutGeneratedDoc {
public:
    explicit TLaidOutGeneratedDoc(int Paragraphs) : Old(DocumentHooks()) {
        if (!StyleManager) {
            StyleManager = new TStyleManager();
            OwnStyles = true;
        }
        TDocumentHooks Hooks = Old;
        Hooks.SetLayout(&Layout);
        SetDocumentHooks(Hooks);
        Doc = LoadGeneratedRtf(Paragraphs, false);
        if (!Doc) return;
        DocLayout(*Doc).UpdatePixelMetrics();
        Layout.PaginateAll(*Doc);
    }
    ~TLaidOutGeneratedDoc() {
        Doc.reset();
        SetDocumentHooks(Old);
        if (OwnStyles) {
            delete StyleManager;
            StyleManager = nullptr;
        }
    }
    TLaidOutGeneratedDoc(const TLaidOutGeneratedDoc&) = delete;
    TLaidOutGeneratedDoc& operator=(const TLaidOutGeneratedDoc&) = delete;

    test::TLayoutManagers Managers{true};
    TDocLayoutServices Layout;
    std::unique_ptr<TDoc> Doc;

private:
    TDocumentHooks Old;
    bool OwnStyles = false;
};

} // namespace mv::bench
