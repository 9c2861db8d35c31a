// A desktop for the file-association tests: the user's XDG folders point into a private
// folder, and the associations role records default applications in memory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "shell/FileAssoc.h"
#include "tests/support/TestSupport.h"

namespace mv::test {

class TFakeDesktop : public TDesktopAssociations {
public:
    std::map<std::string, std::string> Defaults; // MIME type -> desktop id
    std::map<std::string, std::string> Defined;  // MIME type -> extension
    int Registered = 0;
    bool Removed = false;
    void RegisterTypes(const std::string&) override { ++Registered; }
    void DefineExtensionType(const std::string& Mime, const std::string& Ext) override {
        Defined[Mime] = Ext;
    }
    std::string DefaultApp(const std::string& Mime) override {
        auto It = Defaults.find(Mime);
        return It == Defaults.end() ? std::string() : It->second;
    }
    void SetDefaultApp(const std::string& Mime, const std::string& Id) override {
        if (Id.empty())
            Defaults.erase(Mime);
        else
            Defaults[Mime] = Id;
    }
    void RemoveProgramFiles() override { Removed = true; }
};

// Installs the fake desktop and points the XDG folders into Dir for its lifetime.
class TUserFolders {
public:
    TUserFolders() {
        for (const char* V : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* Old = std::getenv(V);
            Saved[V] = Old ? std::optional<std::string>(Old) : std::nullopt;
        }
        setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Dir / "data").c_str(), 1);
        SetDesktopAssociations(&Desktop);
    }
    ~TUserFolders() {
        SetDesktopAssociations(nullptr);
        for (const auto& [V, Old] : Saved)
            if (Old)
                setenv(V.c_str(), Old->c_str(), 1);
            else
                unsetenv(V.c_str());
    }
    TUserFolders(const TUserFolders&) = delete;
    TUserFolders& operator=(const TUserFolders&) = delete;

    TempDir Dir;
    TFakeDesktop Desktop;

private:
    std::map<std::string, std::optional<std::string>> Saved;
};

} // namespace mv::test
