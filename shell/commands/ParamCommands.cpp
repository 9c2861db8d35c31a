#include "shell/commands/CommandHandlers.h"

namespace mv {

namespace {

// The parameterised commands. None is carried out yet: each is refused, so that callers
// with a fallback of their own use it.
class TParamCommands : public TCommandHandler {
public:
    bool Execute(TCommandManager&, int32_t /*Command*/, const void* /*Param*/) override {
        return false;
    }
};

} // namespace

std::unique_ptr<TCommandHandler> MakeParamCommands() {
    return std::make_unique<TParamCommands>();
}

} // namespace mv
