#include "shell/commands/CommandHandlers.h"

namespace mv {

namespace {

// The go-to, bookmark, hyperlink, field, note and clip commands. None is carried out yet: each is refused, so that callers
// with a fallback of their own use it.
class TGotoCommands : public TCommandHandler {
public:
    bool Execute(TCommandManager&, int32_t /*Command*/, const void* /*Param*/) override {
        return false;
    }
};

} // namespace

std::unique_ptr<TCommandHandler> MakeGotoCommands() {
    return std::make_unique<TGotoCommands>();
}

} // namespace mv
