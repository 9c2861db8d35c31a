// The program's command line: the documents it names, the kind of start they make, and the
// switches kept for a relaunch. The switch table and the switch queries every unit uses are
// the foundation's (foundation/Files.h); this unit reads the parameters once at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mv {

// 0: no documents named; 1: documents to open; 2: documents to print ("p" or "pt").
enum TStartKind : uint8_t { skNone = 0, skOpen = 1, skPrint = 2 };

// Reads the parameters (without the program itself) once: fills CommandLineFiles, StartKind
// and RelaunchParameters, and hands the parameters to the foundation's switch queries.
void ParseCommandLine(const std::vector<std::string>& Params);

// A document named on the command line as an absolute path. A relative name means the folder
// the program was started in, also when the file does not exist (yet): the name may travel to
// a running instance whose current folder is another one.
std::string CommandLineFile(const std::string& Param);

// The documents named on the command line, as absolute paths.
const std::vector<std::string>& CommandLineFiles();
TStartKind StartKind();
// The switches of this start, each value its own argument, for a relaunch with the same
// switches: an argument vector handed to the new process as it stands, never a command line
// for a shell to split.
const std::vector<std::string>& RelaunchParameters();
// The session name ("sn"), empty when none was given.
const std::string& SessionName();

} // namespace mv
