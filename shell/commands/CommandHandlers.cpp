/*
 * Fills the command manager's table with the handlers, one call for each handler and its ranges.
 * The table holds one handler for a range, so the Edit range, which two modules share, gets a
 * small forwarding handler that chooses between them by identifier. The manager owns what is added
 * here, and the forwarding handler owns its two halves.
 */
#include "shell/commands/CommandHandlers.h"

namespace mv {

namespace {

// One identifier range served by two handlers: commands below Split go to the first.
class TSplitCommandHandler : public TCommandHandler {
public:
    TSplitCommandHandler(int32_t Split, std::unique_ptr<TCommandHandler> Low,
                         std::unique_ptr<TCommandHandler> High)
        : FSplit(Split), FLow(std::move(Low)), FHigh(std::move(High)) {}
    bool Execute(TCommandManager& Manager, int32_t Command, const void* Param) override {
        return Pick(Command).Execute(Manager, Command, Param);
    }
    bool IsEnabled(TCommandManager& Manager, int32_t Command) override {
        return Pick(Command).IsEnabled(Manager, Command);
    }
    int GetState(TCommandManager& Manager, int32_t Command,
                 const TCommandFormats& Formats) override {
        return Pick(Command).GetState(Manager, Command, Formats);
    }

private:
    // Both halves must be non-null. With Split 4500, command 4499 goes to FLow and 4500 to FHigh;
    // nothing checks the outer limits of the range.
    TCommandHandler& Pick(int32_t Command) { return Command < FSplit ? *FLow : *FHigh; }
    int32_t FSplit;
    std::unique_ptr<TCommandHandler> FLow;
    std::unique_ptr<TCommandHandler> FHigh;
};

} // namespace

void RegisterCommandHandlers(TCommandManager& Manager) {
    // Destroys the handlers of an earlier registration first; otherwise they would stay owned by
    // the manager though no range leads to them.
    Manager.RemoveHandlers();
    Manager.AddHandler(MakeFileCommands(), {TCommandRange::File});
    Manager.AddHandler(std::make_unique<TSplitCommandHandler>(4500, MakeEditCommands(),
                                                              MakeGotoCommands()),
                       {TCommandRange::Edit});
    Manager.AddHandler(MakeViewCommands(), {TCommandRange::View});
    Manager.AddHandler(MakeParagraphCommands(), {TCommandRange::Paragraph});
    Manager.AddHandler(MakeFontCommands(), {TCommandRange::Font});
    Manager.AddHandler(MakeSectionCommands(), {TCommandRange::Sections});
    Manager.AddHandler(MakeWindowCommands(), {TCommandRange::Window, TCommandRange::Help});
    Manager.AddHandler(MakeParamCommands(), {TCommandRange::ParamFile, TCommandRange::ParamEdit,
                                             TCommandRange::ParamView, TCommandRange::ParamPar,
                                             TCommandRange::ParamFont});
}

} // namespace mv
