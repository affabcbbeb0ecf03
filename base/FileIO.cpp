#include "base/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaro {

EFileError::EFileError(const std::string& action, std::string path, std::string reason)
    : EMosaroError(action + " " + path + ": " + reason), FilePath(std::move(path)),
      ReasonText(std::move(reason)) {}

EFileError::~EFileError() = default;

std::string SystemReason(int error) {
    char text[256] = {};
    // The GNU strerror_r returns the text, which need not be in the buffer; it is thread-safe
    // where strerror is not (the job runs on a worker thread).
    return ::strerror_r(error, text, sizeof text);
}

namespace {

// Closes a descriptor on every way out.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : Fd(fd) {}
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    ~TDescriptor() {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
    int Get() const { return Fd; }

private:
    int Fd;
};

TReadFileResult ReadFailure(std::string* reason, std::string text) {
    if (reason != nullptr) {
        *reason = std::move(text);
    }
    return TReadFileResult::Failed;
}

class TStringBuffer final : public TReadBuffer {
public:
    explicit TStringBuffer(std::string& text) : Text(text) {}
    std::uint8_t* Resize(std::size_t size) override {
        Text.resize(size);
        return reinterpret_cast<std::uint8_t*>(Text.data());
    }

private:
    std::string& Text;
};

class TVectorBuffer final : public TReadBuffer {
public:
    explicit TVectorBuffer(std::vector<std::uint8_t>& bytes) : Bytes(bytes) {}
    std::uint8_t* Resize(std::size_t size) override {
        Bytes.resize(size);
        return Bytes.data();
    }

private:
    std::vector<std::uint8_t>& Bytes;
};

} // namespace

TReadFileResult ReadWholeFile(const std::string& path, TReadBuffer& buffer, std::size_t& length,
                              std::string* reason, std::uint64_t maxSize) {
    length = 0;
    // Non-blocking, so that opening a FIFO cannot hang before it is recognised as one.
    const TDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        const int error = errno;
        ReadFailure(reason, SystemReason(error));
        return (error == ENOENT || error == ENOTDIR) ? TReadFileResult::Missing
                                                     : TReadFileResult::Failed;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return ReadFailure(reason, SystemReason(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return ReadFailure(reason, SystemReason(EISDIR));
    }
    if (!S_ISREG(info.st_mode)) {
        return ReadFailure(reason, "not a regular file");
    }
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxSize) {
        ReadFailure(reason, SystemReason(EFBIG));
        return TReadFileResult::TooLarge;
    }
    auto capacity = static_cast<std::size_t>(info.st_size);
    std::uint8_t* data = buffer.Resize(capacity);
    // Read until the end of the file rather than trusting the size: it may change meanwhile.
    std::uint8_t spill[4096];
    for (;;) {
        const bool intoBuffer = length < capacity;
        std::uint8_t* target = intoBuffer ? data + length : spill;
        const std::size_t room = intoBuffer ? capacity - length : sizeof spill;
        const ssize_t got = ::read(file.Get(), target, room);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            length = 0;
            buffer.Resize(0);
            return ReadFailure(reason, SystemReason(error));
        }
        if (got == 0) {
            break;
        }
        const auto count = static_cast<std::size_t>(got);
        if (intoBuffer) {
            length += count;
            continue;
        }
        // The file grew after it was measured.
        if (static_cast<std::uint64_t>(length) + count > maxSize) {
            length = 0;
            buffer.Resize(0);
            ReadFailure(reason, SystemReason(EFBIG));
            return TReadFileResult::TooLarge;
        }
        capacity = std::max(length + count, capacity * 2);
        data = buffer.Resize(capacity);
        std::memcpy(data + length, spill, count);
        length += count;
    }
    buffer.Resize(length);
    return TReadFileResult::Ok;
}

TReadFileResult ReadWholeFile(const std::string& path, std::string& contents, std::string* reason,
                              std::uint64_t maxSize) {
    TStringBuffer buffer(contents);
    std::size_t length = 0;
    return ReadWholeFile(path, buffer, length, reason, maxSize);
}

TReadFileResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                              std::string* reason, std::uint64_t maxSize) {
    TVectorBuffer buffer(bytes);
    std::size_t length = 0;
    return ReadWholeFile(path, buffer, length, reason, maxSize);
}

namespace {

constexpr std::size_t WriteBufferSize = std::size_t{1} << 16;

// The most links followed one after another, as the kernel allows.
constexpr int MaxLinkHops = 40;

// A link the kernel's protected_symlinks would not follow: in a sticky folder that everyone
// may write to (such as /tmp) and owned by neither the folder's owner nor the user. Another
// user may have pointed it at any file, which the save would then replace.
bool IsProtectedLink(const std::string& link, const struct stat& linkInfo) {
    const auto slash = link.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : link.substr(0, slash);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) {
        return false;
    }
    const bool shared = (folderInfo.st_mode & S_ISVTX) != 0 && (folderInfo.st_mode & S_IWOTH) != 0;
    return shared && linkInfo.st_uid != folderInfo.st_uid && linkInfo.st_uid != ::geteuid();
}

// Refuses the path when the link at link, or one it leads to, must not be followed.
void CheckLinkChain(const std::string& link, const std::string& path) {
    std::string current = link;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return;
        }
        if (IsProtectedLink(current, info)) {
            throw EFileError("Cannot write", path,
                             "it leads through a symbolic link in a folder shared by all users "
                             "that someone else owns, which is not followed");
        }
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            return;
        }
        target.resize(static_cast<std::size_t>(length));
        const auto slash = current.rfind('/');
        if (target.front() != '/' && slash != std::string::npos) {
            target.insert(0, current, 0, slash + 1);
        }
        current = target;
    }
}

// Refuses the path when a link it leads through, as a folder of it or as its last part, must
// not be followed.
void CheckLinksMayBeFollowed(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        CheckLinkChain(path.substr(0, slash), path);
    }
    CheckLinkChain(path, path);
}

// A symbolic link is followed, so that saving over it replaces the file it names.
std::string ResolvedTarget(const std::string& path) {
    CheckLinksMayBeFollowed(path);
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
        if (real) {
            return real.get();
        }
    }
    return path;
}

} // namespace

TAtomicFile::TAtomicFile(const std::string& path) : Path(path), TargetPath(ResolvedTarget(path)) {
    if (Path.empty()) {
        throw EFileError("Cannot write", Path, SystemReason(ENOENT));
    }
    const auto slash = TargetPath.rfind('/');
    Folder = slash == std::string::npos ? "./" : TargetPath.substr(0, slash + 1);
    struct stat existing {};
    const bool exists = ::stat(TargetPath.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        Fail(EISDIR);
    }
    // Renaming over a device, pipe or socket would replace it with a regular file (as root,
    // /dev/null or the terminal behind /dev/stdout): only files are replaced.
    if (exists && !S_ISREG(existing.st_mode)) {
        throw EFileError("Cannot write", Path, "not a regular file");
    }
    // Renaming needs only the folder's permission; the file's own mode must count as well.
    if (exists && ::faccessat(AT_FDCWD, TargetPath.c_str(), W_OK, AT_EACCESS) != 0) {
        Fail(errno);
    }
    Mode = exists ? static_cast<int>(existing.st_mode & 07777) : -1;
    // Where the file system allows, the temporary file has no name at all until it is
    // complete, so that a save stopped from outside (an interrupt, a kill) leaves nothing
    // behind in the user's folder.
    if (::access("/proc/self/fd", X_OK) == 0) {
        Fd = ::open(Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
    if (Fd < 0) {
        static const unsigned salt = std::random_device{}();
        for (unsigned attempt = 0; attempt < 100 && Fd < 0; ++attempt) {
            TemporaryPath = Folder + ".mosaro-" + std::to_string(::getpid()) + "-" +
                            std::to_string(salt) + "-" + std::to_string(attempt);
            Fd = ::open(TemporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (Fd < 0 && errno != EEXIST) {
                break;
            }
        }
        if (Fd < 0) {
            Fail(errno);
        }
        Named = true;
    }
    Buffer.resize(WriteBufferSize);
}

TAtomicFile::~TAtomicFile() {
    if (Fd >= 0) {
        ::close(Fd);
    }
    if (Named && !Committed) {
        ::unlink(TemporaryPath.c_str());
    }
}

void TAtomicFile::Fail(int error) const {
    throw EFileError("Cannot write", Path, SystemReason(error));
}

void TAtomicFile::Write(const void* data, std::size_t count) {
    if (Used + count > Buffer.size()) {
        WriteOut(Buffer.data(), Used);
        Used = 0;
    }
    if (count >= Buffer.size()) {
        WriteOut(data, count);
    } else {
        std::memcpy(Buffer.data() + Used, data, count);
        Used += count;
    }
    Written += static_cast<std::int64_t>(count);
}

std::size_t TAtomicFile::Read(void* /*data*/, std::size_t /*count*/) {
    return 0;
}

void TAtomicFile::Seek(std::int64_t position) {
    if (position != Written) {
        throw EFileError("Cannot write", Path, "the file is written in one pass");
    }
}

void TAtomicFile::WriteOut(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t done = ::write(Fd, bytes, count);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno);
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
}

bool TAtomicFile::GiveName() {
    const std::string self = "/proc/self/fd/" + std::to_string(Fd);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        TemporaryPath =
            Folder + ".mosaro-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, TemporaryPath.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            Named = true;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

void TAtomicFile::Commit() {
    WriteOut(Buffer.data(), Used);
    Used = 0;
    if (Mode >= 0 && ::fchmod(Fd, static_cast<mode_t>(Mode)) != 0) {
        Fail(errno);
    }
    if (::fsync(Fd) != 0) {
        Fail(errno);
    }
    // A name beside the target for the unnamed file, just before it replaces the target.
    if (!Named && !GiveName()) {
        Fail(errno);
    }
    const int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0) {
        Fail(errno);
    }
    if (::rename(TemporaryPath.c_str(), TargetPath.c_str()) != 0) {
        Fail(errno);
    }
    Committed = true;
}

void WriteFileAtomically(const std::string& path, const std::string& contents) {
    TAtomicFile file(path);
    file.Write(contents.data(), contents.size());
    file.Commit();
}

} // namespace mosaro
