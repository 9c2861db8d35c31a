// Writing ZIP containers for the package formats: TZipFile writes an archive entry by entry
// from files on disk (raw deflate at level 9, or stored), ZipFolder packs a folder tree. No
// ZIP64, no data descriptors, no encryption. The reader is TUnpackedZip (files/UnpackedZip.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mv {

namespace platform {
class TFileStream;
}

class TZipFile {
public:
    TZipFile();
    ~TZipFile();
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;

    // Creates (or overwrites) the archive; false when it cannot be created.
    bool Open(const std::string& ArchiveName);
    // Appends one entry made from the file Source under Name ("/" between folders). A name
    // already used gets " (2)", " (3)" ... before its extension. False (and Failed set) when
    // the source cannot be read, the name cannot be stored or the data not written.
    bool AddFile(const std::string& Source, const std::string& Name);
    // Writes the central directory and the end record and closes the file. False when that
    // fails or an entry failed; the archive is then wiped and removed.
    bool Close();

    std::string FileName;
    std::vector<std::string> Names; // entry names as the caller gave them, after renaming
    bool Store = false;             // entries added while set are stored, not deflated
    bool Failed = false;
    int32_t Count = 0;
    // When set, a source that cannot be opened is reported in an error message box.
    bool ShowErrors = true;
    // When set, each entry shows "Zipping file "name" ..." with its progress in the status
    // bar while it is packed (the DOCX writer, which shows the save's own progress, clears it).
    bool ZipShowProgress = true;

private:
    std::unique_ptr<platform::TFileStream> Stream;
    std::vector<uint8_t> CentralDir;
    std::string UniqueName(const std::string& Name) const;
};

// Packs every file of Folder and its subfolders (sorted by path) into a new archive, each
// under its path relative to Folder. With a ZipMediaType the first entry is "mimetype", stored,
// holding exactly that text. False (and no archive left) when anything failed.
// ZipShowProgress: each entry shows its progress (TZipFile::ZipShowProgress).
bool ZipFolder(const std::string& Folder, const std::string& ArchiveName,
               const std::string& ZipMediaType = {}, bool ZipShowProgress = true);

} // namespace mv
