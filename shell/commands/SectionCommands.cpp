#include "shell/commands/CommandHandlers.h"

namespace mv {

namespace {

// The picture, section, template and Format Palette commands. None is carried out yet: each is
// refused, so that callers with a fallback of their own use it.
class TSectionCommands : public TCommandHandler {
public:
    bool Execute(TCommandManager&, int32_t /*Command*/, const void* /*Param*/) override {
        return false;
    }
};

} // namespace

std::unique_ptr<TCommandHandler> MakeSectionCommands() {
    return std::make_unique<TSectionCommands>();
}

} // namespace mv
