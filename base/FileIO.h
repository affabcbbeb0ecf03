#pragma once

#include "base/MosaroError.h"
#include "base/Stream.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace mosaro {

// A file that could not be read or written. The message names the file and the reason the
// system gave ("Permission denied", "No space left on device", "File too large").
class EFileError : public EMosaroError {
public:
    EFileError(const std::string& action, std::string path, std::string reason);
    EFileError(const EFileError&) = default;
    EFileError& operator=(const EFileError&) = default;
    ~EFileError() override;

    const std::string& Path() const { return FilePath; }
    const std::string& Reason() const { return ReasonText; }

private:
    std::string FilePath;
    std::string ReasonText;
};

// The system's text for an errno value.
std::string SystemReason(int error);

// Reading a whole file that must be a regular one: opening never blocks on a FIFO, and a
// folder, pipe or device is refused. Missing means no such file (or folder on its path);
// TooLarge a file longer than the reader's limit, refused before anything is allocated.
enum class TReadFileResult { Ok, Missing, Failed, TooLarge };

// Where the whole-file reader puts the bytes: it asks for room for size bytes (the earlier
// bytes kept) and gets their address.
class TReadBuffer {
public:
    TReadBuffer() = default;
    TReadBuffer(const TReadBuffer&) = delete;
    TReadBuffer& operator=(const TReadBuffer&) = delete;
    virtual std::uint8_t* Resize(std::size_t size) = 0;

protected:
    ~TReadBuffer() = default;
};

// The one whole-file reader. The bytes go into the buffer, which ends at the file's length.
// On failure, reason (when given) receives the system's reason; a file longer than maxSize
// is TooLarge, with the reason "File too large".
TReadFileResult ReadWholeFile(const std::string& path, TReadBuffer& buffer, std::size_t& length,
                              std::string* reason = nullptr,
                              std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max());
TReadFileResult ReadWholeFile(const std::string& path, std::string& contents,
                              std::string* reason = nullptr,
                              std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max());
TReadFileResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                              std::string* reason = nullptr,
                              std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max());

// The one atomic writer: a stream into a temporary file in the target's folder that replaces
// the target only on Commit, so that a failure or an interruption leaves the earlier file as
// it was and nothing else behind. A symlinked target is written through its link, unless the
// link lies in a sticky folder everyone may write to (such as /tmp) and belongs to neither
// that folder's owner nor the user, as the kernel's protected_symlinks refuses; a new file
// gets the mode the umask allows, a replaced one keeps its mode. Opening refuses a target
// that is no regular file and an existing file the user may not write (renaming over it
// would ignore its mode). Every failure raises EFileError with the system's reason.
class TAtomicFile : public TStream {
public:
    explicit TAtomicFile(const std::string& path);
    ~TAtomicFile() override;

    void Write(const void* data, std::size_t count) override;
    std::size_t Read(void* data, std::size_t count) override;
    std::int64_t Position() const override { return Written; }
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override { return Written; }

    // Writes out what is buffered, makes it durable and renames it over the target.
    void Commit();
    // The file that is replaced (the link's target when the path is a symlink).
    const std::string& Target() const { return TargetPath; }

private:
    void WriteOut(const void* data, std::size_t count);
    void Fail(int error) const;
    bool GiveName();

    std::string Path;
    std::string TargetPath;
    std::string Folder;
    std::string TemporaryPath;
    int Fd = -1;
    bool Named = false;
    bool Committed = false;
    int Mode = -1; // the replaced file's mode, kept; -1 for a new file
    std::int64_t Written = 0;
    std::size_t Used = 0;
    std::vector<char> Buffer;
};

// Writes a whole file through TAtomicFile.
void WriteFileAtomically(const std::string& path, const std::string& contents);

} // namespace mosaro
