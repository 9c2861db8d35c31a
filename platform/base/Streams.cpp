/*
 * Moves bytes through one position shared by reads and writes, over either a vector or a stdio
 * file. The exact-count calls and CopyFrom are built on the virtual Read, Write and Seek, so they
 * work between any two stream types. Loading and saving a memory stream by file name opens a local
 * TFileStream, whose destructor closes the file even when a transfer throws.
 */
#include "platform/base/Streams.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace mv::platform {

// ---- TStream ---------------------------------------------------------------------------------

int64_t TStream::Size() {
    // The position is put back afterwards, so asking for the size does not disturb the next read
    // or write.
    const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    // A zero count never reaches Read. On a short read the position has already moved and Buffer
    // may be partly filled when the exception leaves.
    if (Count < 0 || (Count > 0 && Read(Buffer, Count) != Count)) throw EReadError();
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count < 0 || (Count > 0 && Write(Buffer, Count) != Count)) throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    uint8_t buf[65536];
    int64_t done = 0;
    while (done < Count) {
        // 150000 bytes go as 65536, 65536 and 18928. If Source ends early, ReadBuffer throws with
        // the earlier blocks already written.
        const int64_t n = std::min<int64_t>(Count - done, sizeof buf);
        Source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        done += n;
    }
    return done;
}

// ---- TMemoryStream ---------------------------------------------------------------------------

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    const int64_t size = int64_t(FData.size());
    // Seek may have left the position past the end, where size - FPosition would be negative.
    if (Count <= 0 || FPosition >= size) return 0;
    const int64_t n = std::min(Count, size - FPosition);
    std::memcpy(Buffer, FData.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    // Grows only: with 10 bytes held, 5 written at position 8 make 13, while 2 written at position
    // 3 leave the size at 10.
    if (FPosition + Count > int64_t(FData.size())) FData.resize(size_t(FPosition + Count));
    std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
    FPosition += Count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t base = 0;
    if (Origin == TSeekOrigin::soCurrent)
        base = FPosition;
    else if (Origin == TSeekOrigin::soEnd)
        base = int64_t(FData.size());
    // A position past the end is allowed (a later write fills the gap with zeros); one before
    // the start is not.
    FPosition = std::max<int64_t>(0, base + Offset);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    FData.resize(size_t(std::max<int64_t>(0, NewSize)));
    // Shrinking pulls the position back to the new end; growing adds zeros and leaves it alone.
    FPosition = std::min(FPosition, int64_t(FData.size()));
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Source) {
    Source.SetPosition(0);
    const int64_t size = Source.Size();
    FData.resize(size_t(size));
    Source.ReadBuffer(FData.data(), size);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::filesystem::path& FileName) {
    TFileStream f(FileName, TFileStream::fmOpenRead);
    LoadFromStream(f);
}

void TMemoryStream::SaveToStream(TStream& Dest) const {
    Dest.WriteBuffer(FData.data(), int64_t(FData.size()));
}

void TMemoryStream::SaveToFile(const std::filesystem::path& FileName) const {
    TFileStream f(FileName, TFileStream::fmCreate);
    SaveToStream(f);
}

// ---- TFileStream -----------------------------------------------------------------------------

TFileStream::TFileStream(const std::filesystem::path& FileName, TMode Mode) {
    // "r+b" needs an existing file and keeps its content; "w+b" creates the file or empties it.
    const char* mode = Mode == fmOpenRead ? "rb" : Mode == fmOpenReadWrite ? "r+b" : "w+b";
    FFile = std::fopen(FileName.c_str(), mode);
    if (!FFile)
        throw EFOpenError((Mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"") +
                          FileName.string() + "\"");
}

TFileStream::~TFileStream() {
    if (FFile) std::fclose(FFile);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    return int64_t(std::fread(Buffer, 1, size_t(Count), FFile));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    return int64_t(std::fwrite(Buffer, 1, size_t(Count), FFile));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : Origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    // A plain position query skips fseek, which would clear the end-of-file mark. It therefore
    // does not count as the positioning call C requires between writing and reading the same file.
    if (Offset != 0 || Origin != TSeekOrigin::soCurrent) std::fseek(FFile, long(Offset), whence);
    return int64_t(std::ftell(FFile));
}

void TFileStream::SetSize(int64_t NewSize) {
    // ftruncate works on the descriptor beneath stdio's buffer, so pending writes go out first;
    // flushed later, they could lengthen the file again.
    std::fflush(FFile);
    if (ftruncate(fileno(FFile), off_t(NewSize)) != 0) throw EWriteError();
}

} // namespace mv::platform
