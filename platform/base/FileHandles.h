// Open files of documents: opening an existing file with the sharing a document relies on
// (while the program holds a document's file, no other instance of it writes the file), and
// reading at an offset. The sharing is kept with advisory locks, which every instance of the
// program takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mv::platform {

enum class TOpenFileResult : uint8_t { Ok, SharingViolation, AccessDenied, OtherError };

// Opens an existing regular file for reading (and writing, with ReadWrite) so that others may
// read it but nobody may write it: a shared lock for reading, an exclusive one for writing.
// The descriptor, or -1 with Result telling why.
int OpenSharedFile(const std::string& Path, bool ReadWrite, TOpenFileResult& Result);
// Another open handle (of this process or another) holds a lock on the file at Path.
bool IsFileLocked(const std::string& Path);
// The size of an open file; -1 on failure.
int64_t FileHandleSize(int Fd);
// Reads exactly Count bytes at Offset; false on a failure or when the file ends first.
bool ReadFileAt(int Fd, int64_t Offset, void* Dest, size_t Count);

} // namespace mv::platform
