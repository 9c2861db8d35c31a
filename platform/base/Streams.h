// Byte streams the picture classes read and write through: an abstract TStream with a
// position, TMemoryStream over a growable buffer and TFileStream over an open file. Reading
// past the end with ReadBuffer raises EReadError, so readers of outside data can treat every
// short read as one error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace mv::platform {

class EStreamError : public std::runtime_error {
public:
    explicit EStreamError(const std::string& Msg) : std::runtime_error(Msg) {}
};
// A read that could not deliver all the bytes asked for.
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};
class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}
};
// A file that cannot be opened or created; the message names it.
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& Msg) : EStreamError(Msg) {}
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    // Up to Count bytes; returns how many were read (0 at the end).
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    // Returns how many bytes were written.
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t NewSize) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
    // Exactly Count bytes or EReadError / EWriteError.
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    void WriteBuffer(std::span<const uint8_t> Bytes) {
        WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    }
    // Copies Count bytes from Source's position (Count 0: Source from its start to its end);
    // returns the number copied.
    int64_t CopyFrom(TStream& Source, int64_t Count);
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::span<const uint8_t> Bytes) : FData(Bytes.begin(), Bytes.end()) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return int64_t(FData.size()); }
    void SetSize(int64_t NewSize) override;

    void Clear();
    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    std::vector<uint8_t>& Bytes() { return FData; }
    const std::vector<uint8_t>& Bytes() const { return FData; }
    void LoadFromStream(TStream& Source);
    void LoadFromFile(const std::filesystem::path& FileName);
    void SaveToStream(TStream& Dest) const;
    void SaveToFile(const std::filesystem::path& FileName) const;

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

class TFileStream : public TStream {
public:
    enum TMode { fmOpenRead, fmOpenReadWrite, fmCreate };
    // Raises EFOpenError when the file cannot be opened or created.
    TFileStream(const std::filesystem::path& FileName, TMode Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;

private:
    std::FILE* FFile = nullptr;
};

} // namespace mv::platform
