#include "shell/commands/CommandHandlers.h"

namespace mv {

namespace {

// The window and help commands. None is carried out yet: each is refused, so that callers
// with a fallback of their own use it.
class TWindowCommands : public TCommandHandler {
public:
    bool Execute(TCommandManager&, int32_t /*Command*/, const void* /*Param*/) override {
        return false;
    }
};

} // namespace

std::unique_ptr<TCommandHandler> MakeWindowCommands() {
    return std::make_unique<TWindowCommands>();
}

} // namespace mv
