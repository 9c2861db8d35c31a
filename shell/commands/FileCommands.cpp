#include "shell/commands/CommandHandlers.h"

namespace mv {

namespace {

// The file, tools and options commands. None is carried out yet: each is refused, so that callers
// with a fallback of their own use it.
class TFileCommands : public TCommandHandler {
public:
    bool Execute(TCommandManager&, int32_t /*Command*/, const void* /*Param*/) override {
        return false;
    }
};

} // namespace

std::unique_ptr<TCommandHandler> MakeFileCommands() {
    return std::make_unique<TFileCommands>();
}

} // namespace mv
