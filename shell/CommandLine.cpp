#include "shell/CommandLine.h"

#include <filesystem>

#include "foundation/Files.h"

namespace mv {

namespace {

std::vector<std::string> Files;
std::vector<std::string> Relaunch;
std::string Session;
TStartKind Kind = skNone;

// "-x" is always a switch (an unknown one is kept for a relaunch and otherwise ignored); "/x"
// only when it names a switch, since every absolute path here begins with "/".
bool IsSwitch(const std::string& Param) {
    if (Param.empty()) return false;
    if (Param[0] == '-') return true;
    return Param[0] == '/' && CommandLineSwitchIndex(Param) != 255;
}

} // namespace

std::string CommandLineFile(const std::string& Param) {
    std::string Path;
    ShellCanonicalPath(Param, Path);
    std::error_code ec;
    std::filesystem::path P(Path);
    if (!Path.empty() && !P.is_absolute()) {
        auto Abs = std::filesystem::absolute(P, ec);
        if (!ec) Path = Abs.lexically_normal().string();
    }
    return Path;
}

void ParseCommandLine(const std::vector<std::string>& Params) {
    SetCommandLineParams(Params);
    Files.clear();
    Relaunch.clear();
    if (HasCommandLineSwitch(swPrintTo)) {
        // "/pt file printer ...": only the file is read; the rest belongs to the print-to form.
        if (Params.size() >= 2 && !Params[1].empty()) Files.push_back(CommandLineFile(Params[1]));
    } else {
        for (size_t i = 0; i < Params.size();) {
            const std::string& Param = Params[i];
            if (!IsSwitch(Param)) {
                Files.push_back(CommandLineFile(Param));
                ++i;
                continue;
            }
            Relaunch.push_back(Param);
            uint8_t Index = CommandLineSwitchIndex(Param);
            if (Index != 255 && Index >= swAssociate) {
                // A value switch takes the next parameter, whatever it looks like.
                if (i + 1 < Params.size() && !Params[i + 1].empty())
                    Relaunch.push_back(Params[i + 1]);
                i += 2;
            } else {
                ++i;
            }
        }
    }
    if (Files.empty())
        Kind = skNone;
    else if (HasCommandLineSwitch(swPrint) || HasCommandLineSwitch(swPrintTo))
        Kind = skPrint;
    else
        Kind = skOpen;
    Session.clear();
    if (HasCommandLineSwitch(swSessionName)) GetCommandLineSwitchValue(swSessionName, "", Session);
}

const std::vector<std::string>& CommandLineFiles() {
    return Files;
}
TStartKind StartKind() {
    return Kind;
}
const std::vector<std::string>& RelaunchParameters() {
    return Relaunch;
}
const std::string& SessionName() {
    return Session;
}

} // namespace mv
