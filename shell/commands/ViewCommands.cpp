#include "shell/commands/CommandHandlers.h"

namespace mv {

namespace {

// The view commands. None is carried out yet: each is refused, so that callers
// with a fallback of their own use it.
class TViewCommands : public TCommandHandler {
public:
    bool Execute(TCommandManager&, int32_t /*Command*/, const void* /*Param*/) override {
        return false;
    }
};

} // namespace

std::unique_ptr<TCommandHandler> MakeViewCommands() {
    return std::make_unique<TViewCommands>();
}

} // namespace mv
