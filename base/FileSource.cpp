/*
 * Reads regular files as streams and makes sure a source file is still the version recorded
 * earlier before copying it into an output. TFileSource opens without blocking, keeps the file's
 * identity from fstat, and reads with pread from its own position, so Seek only moves a counter.
 * Read records an error or a shrunken file in FFailed and FReadError instead of throwing.
 * CopyUnchangedFile checks the identity at opening, copies Size bytes in 1 MiB pieces, then checks
 * the identity again on the same descriptor. TMemoryReader gives the same reading interface over
 * bytes it does not own.
 */
#include "base/FileSource.h"

#include "base/FileIO.h"
#include "base/MosaroError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaro {

namespace {

TFileIdentity IdentityOf(const struct stat& status) {
    TFileIdentity identity;
    identity.Device = status.st_dev;
    identity.Inode = status.st_ino;
    identity.Size = status.st_size;
    identity.ModifiedSeconds = status.st_mtim.tv_sec;
    identity.ModifiedNanoseconds = status.st_mtim.tv_nsec;
    identity.ChangedSeconds = status.st_ctim.tv_sec;
    identity.ChangedNanoseconds = status.st_ctim.tv_nsec;
    return identity;
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace

TFileSource::~TFileSource() {
    Close();
}

bool TFileSource::Open(const std::string& path) {
    // Reopening closes the earlier descriptor and resets the per-file state, so a reused source
    // keeps no failure or position from the last file.
    Close();
    FPath = path;
    FFailed = false;
    FReadError = 0;
    FPosition = 0;
    FIdentity = TFileIdentity{};
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        FOpenError = errno;
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        FOpenError = errno;
        ::close(descriptor);
        return false;
    }
    // A negative size is refused along with anything that is not a regular file, and both report
    // EINVAL.
    if (!S_ISREG(status.st_mode) || status.st_size < 0) {
        FOpenError = EINVAL;
        ::close(descriptor);
        return false;
    }
    FDescriptor = descriptor;
    FOpenError = 0;
    FIdentity = IdentityOf(status);
    return true;
}

void TFileSource::Close() {
    if (FDescriptor >= 0) {
        ::close(FDescriptor);
        FDescriptor = -1;
    }
}

void TFileSource::Write(const void* /*data*/, std::size_t /*count*/) {
    throw EMosaroError("Cannot write " + Quoted(FPath) + ": it is open for reading");
}

std::size_t TFileSource::Read(void* data, std::size_t count) {
    // Once failed, every read returns 0 until Open resets the flag.
    if (FDescriptor < 0 || FFailed) {
        return 0;
    }
    auto* target = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's own offset alone, so FPosition is the only position there
        // is.
        const ssize_t got = ::pread(FDescriptor, target + done, count - done, FPosition);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            FFailed = true;
            FReadError = errno;
            break;
        }
        // Example: a file of 100 bytes at opening now holds 60. Reading from 0 gets 60, then 0,
        // and because FPosition 60 < 100, FFailed is set while FReadError stays 0. At a true end
        // FPosition equals Size, which is no failure.
        if (got == 0) {
            // The file ends before the size it had when opened: it shrank meanwhile.
            if (FPosition < FIdentity.Size) {
                FFailed = true;
            }
            break;
        }
        done += static_cast<std::size_t>(got);
        FPosition += got;
    }
    return done;
}

void TFileSource::Seek(std::int64_t position) {
    if (position < 0) {
        throw EMosaroError("Cannot seek in " + Quoted(FPath) + ": negative position");
    }
    // A position past the end is accepted. The next Read meets end of file at once and is not
    // marked failed.
    FPosition = position;
}

std::size_t ReadFully(TStream& stream, void* data, std::size_t count) {
    auto* target = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = stream.Read(target + done, count - done);
        // Both readers return 0 at the end and after a failure, so one zero ends the loop.
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

bool CurrentFileIdentity(const std::string& path, TFileIdentity& identity) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    identity = IdentityOf(status);
    return true;
}

void TMemoryReader::Write(const void* /*data*/, std::size_t /*count*/) {
    throw EMosaroError("Cannot write to a read-only memory stream");
}

std::size_t TMemoryReader::Read(void* data, std::size_t count) {
    if (FPosition >= FSize) {
        return 0;
    }
    // FSize - FPosition cannot underflow, because the check above already returned when Seek put
    // FPosition at or past FSize.
    const std::size_t taken = std::min(count, FSize - FPosition);
    std::memcpy(data, FData + FPosition, taken);
    FPosition += taken;
    return taken;
}

void TMemoryReader::Seek(std::int64_t position) {
    if (position < 0) {
        throw EMosaroError("Memory stream: negative position");
    }
    FPosition = static_cast<std::size_t>(position);
}

ESourceFileError::~ESourceFileError() = default;

void CopyUnchangedFile(const std::string& path, const TFileIdentity& identity, TStream& target) {
    const std::string changed = Quoted(path) + " was changed or replaced after it was read";
    TFileSource source;
    if (!source.Open(path)) {
        throw ESourceFileError(Quoted(path) +
                               " cannot be read: " + SystemReason(source.OpenError()));
    }
    // A replaced or rewritten file is refused before any byte reaches the target.
    if (!(source.Identity() == identity)) {
        throw ESourceFileError(changed);
    }
    constexpr std::size_t Piece = std::size_t{1} << 20;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(Piece);
    std::int64_t left = identity.Size;
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, Piece));
        const std::size_t got = source.Read(buffer.get(), want);
        // Source Read only stops short at an end or an error, so ReadError tells a read failure
        // apart from a file that shrank.
        if (got != want) {
            if (source.ReadError() != 0) {
                throw ESourceFileError(Quoted(path) +
                                       " cannot be read: " + SystemReason(source.ReadError()));
            }
            throw ESourceFileError(changed);
        }
        target.Write(buffer.get(), got);
        left -= static_cast<std::int64_t>(got);
    }
    // A write into the file while it was being copied shows in its modification time.
    struct stat status {};
    // fstat on the open descriptor examines the very file that was copied, not whatever the path
    // names now.
    if (::fstat(source.Descriptor(), &status) != 0 || !(IdentityOf(status) == identity)) {
        throw ESourceFileError(changed);
    }
}

} // namespace mosaro
