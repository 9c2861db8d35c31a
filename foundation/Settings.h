// The settings store: named Boolean, integer and string values below a tree of keys, kept in
// the per-user registry or in the program's own INI file, plus long strings split into parts,
// byte arrays as hexadecimal text, the persistent lists of recently used files and folders,
// and paths stored independently of the removable drive the program runs from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mv {

namespace platform {
class TRegistry;
}

// Where the program runs from, set once at start-up (InitProgramLocation). ProgramFolder
// ends with a "/"; ProgramDrive is the mount point holding the program (no trailing "/").
extern std::string ProgramFileName;
extern std::string ProgramFolder;
extern std::string ProgramDrive;
void InitProgramLocation();
void SetProgramLocation(const std::string& FileName, const std::string& Drive);

// Drive services the store needs; the defaults read the system's mount table. Tests and
// the start-up may replace them.
struct TDriveServices {
    // The mount point a path lies on ("" when none is known).
    std::function<std::string(const std::string&)> ExtractFileDrive;
    // The path lies on a removable or optical drive.
    std::function<bool(const std::string&)> IsRemovableDrivePath;
};
TDriveServices& DriveServices();

// The bare store: stores nothing, answers every read with its default. Used when no
// settings are wanted or the settings file asked for is missing.
class TSettingsStorage {
public:
    virtual ~TSettingsStorage() = default;

    // Put in front of every key, section and long-string sub-key name.
    std::string Path;

    virtual bool KeyExists(const std::string& Name);
    virtual void OpenKey(const std::string& Name);
    virtual bool ReadBool(const std::string& Name, bool Default);
    virtual int32_t ReadInteger(const std::string& Name, int32_t Min, int32_t Max, int32_t Default);
    virtual std::string ReadString(const std::string& Name, const std::string& Default);
    virtual void WriteBool(const std::string& Name, bool Value);
    virtual void WriteInteger(const std::string& Name, int32_t Value);
    virtual void WriteString(const std::string& Name, const std::string& Value);
    // The current key holds a value of that name (of any type).
    virtual bool ValueExists(const std::string& Name);

    // Long strings live in the sub-key Path + Name as "Count" and the parts "0", "1", ...
    // The store stays on that sub-key afterwards.
    std::string ReadLongString(const std::string& Name, const std::string& Default);
    void WriteLongString(const std::string& Name, const std::string& Value);
    // Byte arrays as a long string of lower-case hexadecimal digits.
    std::vector<uint8_t> ReadBinary(const std::string& Name);
    void WriteBinary(const std::string& Name, std::span<const uint8_t> Data);

    // The parts a long string is stored in (at most 512 characters each, extended so that no
    // part begins or ends between two characters of which one is a blank or control code).
    static std::vector<std::string> SplitLongString(const std::string& Value);
};

// The per-user registry below the current user's root.
class TRegistryEx : public TSettingsStorage {
public:
    TRegistryEx();
    explicit TRegistryEx(const std::filesystem::path& RegistryFile);
    ~TRegistryEx() override;

    bool KeyExists(const std::string& Name) override;
    void OpenKey(const std::string& Name) override;
    bool ReadBool(const std::string& Name, bool Default) override;
    int32_t ReadInteger(const std::string& Name, int32_t Min, int32_t Max,
                        int32_t Default) override;
    std::string ReadString(const std::string& Name, const std::string& Default) override;
    void WriteBool(const std::string& Name, bool Value) override;
    void WriteInteger(const std::string& Name, int32_t Value) override;
    void WriteString(const std::string& Name, const std::string& Value) override;
    bool ValueExists(const std::string& Name) override;

    // Removes a value of the current key (file lists clear their letters first).
    void DeleteValue(const std::string& Name);
    platform::TRegistry& Registry() { return *Reg; }

private:
    std::unique_ptr<platform::TRegistry> Reg;
};

// The program's own INI file: either a reader for its whole life, or a writer that collects
// lines and replaces the file when saved (at the latest when destroyed).
//
// Values and names that could break the line format (a CR or LF anywhere, a "=" in a name,
// a name starting with "[", or text starting with the escape mark "%~") are written as "%~"
// followed by the text with those characters as %XX; readers undo it. Every other value is
// written exactly as given, so ordinary files stay readable by hand and by other programs.
class TIniFile : public TSettingsStorage {
public:
    TIniFile(const std::string& FileName, bool WriteMode);
    ~TIniFile() override;

    bool KeyExists(const std::string& Name) override;
    void OpenKey(const std::string& Name) override;
    bool ReadBool(const std::string& Name, bool Default) override;
    int32_t ReadInteger(const std::string& Name, int32_t Min, int32_t Max,
                        int32_t Default) override;
    std::string ReadString(const std::string& Name, const std::string& Default) override;
    void WriteBool(const std::string& Name, bool Value) override;
    void WriteInteger(const std::string& Name, int32_t Value) override;
    void WriteString(const std::string& Name, const std::string& Value) override;
    bool ValueExists(const std::string& Name) override;

    // Write mode: replaces the file with the lines written so far (atomically, readable by
    // the owner only). Throws EFileError when the file cannot be written.
    void UpdateFile();

    const std::string FileName;
    const bool WriteMode;

    // Read mode: the names of the sections read, and the names in one section.
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> ValueNames(const std::string& Section) const;

    static std::string EscapeText(const std::string& S, bool IsName);
    static std::string UnescapeText(const std::string& S);

private:
    struct TIniFileGroup {
        std::string Name;
        std::map<std::string, std::pair<std::string, std::string>> Values; // lower -> name, value
    };
    void Load();
    std::map<std::string, TIniFileGroup> Sections; // read mode, by lower-cased name
    TIniFileGroup* CurrentGroup = nullptr;
    std::vector<std::string> Lines; // write mode
    bool Saved = false;
};

// A list of recently used files or folders, most recent first, stored below a key that the
// caller opened as "Count" and the values "A", "B", ... in portable form.
class TFileList {
public:
    explicit TFileList(bool IsFolderList) : IsFolderList(IsFolderList) {}

    std::vector<std::string> Items;
    bool IsFolderList; // fixed at creation
    bool Locked = false;

    void LoadFromStorage(TSettingsStorage& Storage);
    void SaveToStorage(TSettingsStorage& Storage) const;
    // Puts Path at the top; the list keeps at most the option "DocsToKeep" entries.
    void Add(const std::string& Path);
    void Trim(int32_t MaxCount);
    void RemoveMissing();

    static constexpr int32_t MaxItems = 30;
};

bool RunsFromRemovableMedia();
// "%U3_DEVICE_PATH%" stands for the program's drive in stored paths.
constexpr const char* PortableDrivePrefix = "%U3_DEVICE_PATH%";
std::string MakePortablePath(const std::string& Path);
std::string ExpandPortablePath(const std::string& Path);
void FixPortablePath(std::string& Path);

// Byte arrays as hexadecimal text: two lower-case digits a byte, high digit first.
std::string BytesToHex(std::span<const uint8_t> Data);
// Decodes pairs into Dest until Dest is full or a pair is not two hexadecimal digits (either
// case); returns the number of bytes decoded.
size_t HexToBytes(std::string_view Text, std::span<uint8_t> Dest);

} // namespace mv
