#include "pdf/HeapMemoryStream.h"

#include "codec/MosaroError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaro {

namespace {

std::string FileError(const char* what, const std::string& fileName, int error) {
    return std::string(what) + " \"" + fileName + "\": " + std::strerror(error);
}

// Closes a descriptor on every way out of LoadFromFile.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : Fd(fd) {}
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor() {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
    int Get() const { return Fd; }

private:
    int Fd;
};

} // namespace

void THeapMemoryStream::Grow(std::size_t needed) {
    if (needed <= Allocated) {
        return;
    }
    // Doubling keeps appending linear; a large first request is taken as it is.
    std::size_t target = std::max<std::size_t>(needed, Allocated < 4096 ? 4096 : Allocated * 2);
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(target);
    if (Length > 0) {
        std::memcpy(block.get(), Data.get(), Length);
    }
    Data = std::move(block);
    Allocated = target;
}

void THeapMemoryStream::Write(const void* data, std::size_t count) {
    if (count == 0) {
        return;
    }
    if (count > std::numeric_limits<std::size_t>::max() - Pos) {
        throw EMosaroError("Memory stream: write beyond the addressable size");
    }
    std::size_t end = Pos + count;
    Grow(end);
    if (Pos > Length) {
        // A write after a seek past the end leaves zeros in the gap.
        std::memset(Data.get() + Length, 0, Pos - Length);
    }
    std::memcpy(Data.get() + Pos, data, count);
    Pos = end;
    Length = std::max(Length, end);
}

std::size_t THeapMemoryStream::Read(void* data, std::size_t count) {
    if (Pos >= Length) {
        return 0;
    }
    std::size_t n = std::min(count, Length - Pos);
    std::memcpy(data, Data.get() + Pos, n);
    Pos += n;
    return n;
}

void THeapMemoryStream::Seek(std::int64_t position) {
    if (position < 0) {
        throw EMosaroError("Memory stream: negative position");
    }
    Pos = static_cast<std::size_t>(position);
}

void THeapMemoryStream::Reserve(std::size_t count) {
    if (count > Allocated) {
        auto block = std::make_unique_for_overwrite<std::uint8_t[]>(count);
        if (Length > 0) {
            std::memcpy(block.get(), Data.get(), Length);
        }
        Data = std::move(block);
        Allocated = count;
    }
}

void THeapMemoryStream::SetSize(std::size_t count) {
    Grow(count);
    if (count > Length) {
        std::memset(Data.get() + Length, 0, count - Length);
    }
    Length = count;
    Pos = std::min(Pos, Length);
}

void THeapMemoryStream::Clear() {
    Data.reset();
    Allocated = 0;
    Length = 0;
    Pos = 0;
}

void THeapMemoryStream::LoadFromFile(const std::string& fileName) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; the check
    // for a regular file below then refuses it.
    TFileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        throw EMosaroError(FileError("Cannot open file", fileName, errno));
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        throw EMosaroError(FileError("Cannot read file", fileName, errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw EMosaroError(FileError("Cannot read file", fileName, EINVAL));
    }
    Length = 0;
    Pos = 0;
    Reserve(static_cast<std::size_t>(info.st_size));
    // Read until end of file rather than trusting the size: the file may change meanwhile.
    std::uint8_t spill[4096];
    for (;;) {
        bool intoBlock = Length < Allocated;
        void* target = intoBlock ? static_cast<void*>(Data.get() + Length) : spill;
        std::size_t room = intoBlock ? Allocated - Length : sizeof spill;
        ssize_t got = ::read(fd.Get(), target, room);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            int error = errno;
            Length = 0;
            throw EMosaroError(FileError("Cannot read file", fileName, error));
        }
        if (got == 0) {
            break;
        }
        if (intoBlock) {
            Length += static_cast<std::size_t>(got);
        } else {
            Pos = Length;
            Write(spill, static_cast<std::size_t>(got));
        }
    }
    Pos = 0;
}

} // namespace mosaro
