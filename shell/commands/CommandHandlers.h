// The handlers of the command identifier ranges, one module each, and their registration
// with the command manager (done by the start-up root, never at static initialisation).
#pragma once

#include <memory>

#include "shell/commands/CommandManager.h"

namespace mv {

// 100-2999: file, tools and options.
std::unique_ptr<TCommandHandler> MakeFileCommands();
// 3000-4499: edit and insert. Serves the whole range 3000-5999 and passes 4500-5999 on to
// the go-to handler.
std::unique_ptr<TCommandHandler> MakeEditCommands();
// 4500-5999: go-to, bookmarks, hyperlinks, fields, notes and clips.
std::unique_ptr<TCommandHandler> MakeGotoCommands();
// 6000-8999: view.
std::unique_ptr<TCommandHandler> MakeViewCommands();
// 9000-11999: paragraph, style and list.
std::unique_ptr<TCommandHandler> MakeParagraphCommands();
// 12000-14999: font and character.
std::unique_ptr<TCommandHandler> MakeFontCommands();
// 15000-17999: pictures, templates, sections, page numbering and the Format Palette.
std::unique_ptr<TCommandHandler> MakeSectionCommands();
// 90000-92999 and 100000-102999: window and help.
std::unique_ptr<TCommandHandler> MakeWindowCommands();
// 200000-214999: the commands with a parameter.
std::unique_ptr<TCommandHandler> MakeParamCommands();

// Gives the manager a handler for every range (replacing any it had).
void RegisterCommandHandlers(TCommandManager& Manager);

} // namespace mv
