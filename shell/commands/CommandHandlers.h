// The handlers of the command identifier ranges, one module each, and their registration
// with the command manager (done by the start-up root, never at static initialisation).
#pragma once

#include <memory>
#include <string>

#include "foundation/DateTimeFormats.h"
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

// The date and time formats of the options (a private set when the options hold none).
TDateTimeFormatInfo& DateTimeFormats();
// A date-time text in a letter case: 0 as it is, 1 upper case, 2 lower case, 3 the first
// letter capitalised, 4 every run of word characters capitalised (the rest lower case).
WideString ApplyDateCase(const WideString& Text, int Case, uint32_t Lang);
// Inserts format Index of language Lang at the caret as the date and time options ask: a DATE
// or TIME field with the picture and case switches when they update automatically, else the
// current date or time as text in the chosen case. False for an index outside the set.
bool InsertDateTimeFormat(TDoc& Doc, uint32_t Lang, int32_t Index);

// Whether the toolbars can be switched, rebuilt or customised now: outside full screen, or in
// it when the option "FS_GUI" keeps the toolbars; and the active document is not in print
// preview.
bool ToolbarCommandsUsable(TCommandManager& Manager);

// Gives the manager a handler for every range (replacing any it had).
void RegisterCommandHandlers(TCommandManager& Manager);

} // namespace mv
