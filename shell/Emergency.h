// Unexpected errors: what happens to an exception that no code of the program caught. Inside
// the main loop it arrives at HandleException (the application's exception handler); when it
// struck while an operation was changing a document, that document is taken for damaged: it
// may be saved under a new name and is closed, so that the user can go on with the others.
#pragma once

#include <exception>
#include <string>

namespace mv {

// True while HandleException deals with a damaged document. Timers, the idle pass, the
// interface refresh and the instance receiver keep still while it is set, and a further
// exception is dropped.
bool EmergencyInProgress();
void SetEmergencyInProgress(bool Value);

// The application's exception handler, with the exception's message. Outside a sensitive
// operation it only shows the message; inside one it closes the damaged document (after
// offering to save it under EmergencyFileName when it is modified).
void HandleException(const std::string& Message);
// The same for an exception object; the silent abort (EAbort) is dropped without a word.
void HandleException(const std::exception& E);

// The name an emergency save proposes: the file name without its extension, then
// "_Emergency saving", then the extension ("/d/Report.rtf" -> "/d/Report_Emergency saving.rtf").
std::string EmergencyFileName(const std::string& FileName);

// Makes HandleException the application's exception handler (the main window's install calls
// it once the start-up root has built the window). Nothing when there is no application object.
void InstallExceptionHandler();

} // namespace mv
