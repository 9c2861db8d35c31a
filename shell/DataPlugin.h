// Data plugins: read-only container files of named elements, each element a byte range of the
// file. The sound schemes are such files; an element's bytes may hold a nested directory of
// the same form. The plugin keeps its file open while it lives and reads element data on
// demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mv {

namespace platform {
class TStream;
}

class TDataPlugin;

// The kind tag of sound-scheme files.
constexpr uint32_t SoundSchemeKind = 0xAFE54C04;

// One element: its name and flags byte and its data range (absolute offsets in the file).
struct TDPElement {
    std::string Name;
    uint8_t Flags = 0;
    int64_t Start = 0;
    int64_t End = 0;
    TDataPlugin* Plugin = nullptr;

    int64_t DataSize() const { return End - Start; }
    // The element's data; empty when the file cannot deliver all of it.
    std::string AsString() const;
    // Reads the data into Buffer (room for DataSize bytes); returns the count read.
    int64_t Read(void* Buffer) const;
};

// The elements of one directory, in file order. A directory whose records do not end exactly
// at its end (or whose record is shorter than its own header) is invalid and holds nothing.
class TDPElementList {
public:
    // Reads the directory between the two offsets of the plugin's file.
    TDPElementList(int64_t Start, int64_t End, TDataPlugin& Plugin);

    bool Valid() const { return FValid; }
    const std::vector<TDPElement>& Elements() const { return FElements; }
    // The first element of that exact name, or null.
    const TDPElement* Find(const std::string& Name) const;
    // The named element's data as 8-bit text, or Default without such an element.
    std::string Text(const std::string& Name, const std::string& Default) const;

private:
    std::vector<TDPElement> FElements;
    bool FValid = false;
};

class TDataPlugin {
public:
    TDataPlugin();
    ~TDataPlugin();
    TDataPlugin(const TDataPlugin&) = delete;
    TDataPlugin& operator=(const TDataPlugin&) = delete;

    // Opens the file and reads its top-level directory. A file that cannot be opened asks
    // "Cannot open file" with Retry and Cancel; a wrong kind or a broken directory says
    // "File ... is not a valid data plugin". False after either.
    bool Open(const std::string& FileName, uint32_t Kind);
    // The same over a stream the plugin takes over, without any message (false: not a valid
    // data plugin).
    bool OpenStream(std::unique_ptr<platform::TStream> Stream, uint32_t Kind);

    const std::string& FileName() const { return FFileName; }
    const TDPElementList* Elements() const { return FElements.get(); }
    // Exactly Count bytes at an absolute offset; false when the file has fewer.
    bool ReadAt(int64_t Offset, void* Buffer, int64_t Count);
    int64_t FileSize() const { return FSize; }

private:
    std::string FFileName;
    std::unique_ptr<platform::TStream> FStream;
    std::unique_ptr<TDPElementList> FElements;
    int64_t FSize = 0;
};

// The name itself when such a file exists; else a file of the same name (without folder) in
// the program's folder when there is one; else the name unchanged.
std::string ResolveDataFile(const std::string& FileName);

} // namespace mv
