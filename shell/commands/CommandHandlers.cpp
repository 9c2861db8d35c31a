#include "shell/commands/CommandHandlers.h"

namespace mv {

void RegisterCommandHandlers(TCommandManager& Manager) {
    Manager.RemoveHandlers();
    Manager.AddHandler(MakeFileCommands(), {TCommandRange::File});
    Manager.AddHandler(MakeEditCommands(), {TCommandRange::Edit});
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
