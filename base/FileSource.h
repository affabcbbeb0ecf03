#pragma once

#include "base/MosaroError.h"
#include "base/Stream.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace mosaro {

// What tells one version of a file from another: a file replaced, grown, shrunk or rewritten
// since it was read no longer has the same identity. The change time counts too: a file
// rewritten in place with its size and modification time put back still shows a new one.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::int64_t ChangedSeconds = 0;
    std::int64_t ChangedNanoseconds = 0;

    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// A regular file read as a stream, a piece at a time. Opening never blocks: a FIFO or device
// is recognised and refused before anything is read from it. A read error or a file that
// shrinks ends the data early (Read returns less) and is remembered in Failed(); the readers
// built on this stream then see a truncated file. Writing raises EMosaroError.
class TFileSource : public TStream {
public:
    TFileSource() = default;
    ~TFileSource() override;

    // Opens the file; false when it cannot be opened or is no regular file. OpenError() then
    // gives the reason as an errno value (EINVAL for something other than a regular file).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return FDescriptor >= 0; }
    int OpenError() const { return FOpenError; }
    bool Failed() const { return FFailed; }
    // The errno value of a failed read; 0 when the data merely ended early.
    int ReadError() const { return FReadError; }
    const std::string& Path() const { return FPath; }
    // The identity the file had when it was opened.
    const TFileIdentity& Identity() const { return FIdentity; }
    int Descriptor() const { return FDescriptor; }

    void Write(const void* data, std::size_t count) override;
    std::size_t Read(void* data, std::size_t count) override;
    std::int64_t Position() const override { return FPosition; }
    void Seek(std::int64_t position) override;
    // The size at opening.
    std::int64_t Size() const override { return FIdentity.Size; }

private:
    std::string FPath;
    int FDescriptor = -1;
    int FOpenError = 0;
    bool FFailed = false;
    int FReadError = 0;
    std::int64_t FPosition = 0;
    TFileIdentity FIdentity;
};

// Reads count bytes unless the data ends first, for streams that hand out fewer at a time;
// returns how many were read.
std::size_t ReadFully(TStream& stream, void* data, std::size_t count);

// The identity a file has now, following symbolic links; false when it cannot be examined.
bool CurrentFileIdentity(const std::string& path, TFileIdentity& identity);

// A read-only stream over bytes someone else owns; they must outlive it.
class TMemoryReader : public TStream {
public:
    TMemoryReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}

    void Write(const void* data, std::size_t count) override;
    std::size_t Read(void* data, std::size_t count) override;
    std::int64_t Position() const override { return static_cast<std::int64_t>(FPosition); }
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(FSize); }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPosition = 0;
};

// A source file that could not be read again, or was changed since it was read.
class ESourceFileError : public EMosaroError {
public:
    explicit ESourceFileError(const std::string& message) : EMosaroError(message) {}
    ESourceFileError(const ESourceFileError&) = default;
    ESourceFileError& operator=(const ESourceFileError&) = default;
    ~ESourceFileError() override;
};

// Copies the whole file to the stream, provided it is still the version described by
// identity. Raises ESourceFileError naming the file when it cannot be read or has changed;
// errors of the target pass through.
void CopyUnchangedFile(const std::string& path, const TFileIdentity& identity, TStream& target);

} // namespace mosaro
