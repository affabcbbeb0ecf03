/*
 * Keeps finished stream bytes in an unnamed temporary file instead of memory. TPdfSpool hands out
 * disjoint byte ranges through an atomic end counter, fills them with positioned writes, copies
 * ranges back into a TStream in pieces of up to 1 MiB, and punches holes to free them.
 * TSpoolWriter gathers written bytes into 1 MiB chunks, appends each full chunk and records its
 * offset and size. Finish moves that list into a TSpooledPieces, which replays the pieces in order
 * and releases them when destroyed. Both hold references to the spool, so it must outlive them.
 */
#include "pdf/PdfSpool.h"

#include "base/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace mosaro {

namespace {

// Only an absolute TMPDIR is taken; an unset, empty or relative value falls back to /tmp.
std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    if (folder != nullptr && folder[0] == '/') {
        return folder;
    }
    return "/tmp";
}

[[noreturn]] void Raise(const std::string& what, const std::string& folder, int error) {
    throw EFileError(what, "the temporary file in " + folder, SystemReason(error));
}

} // namespace

TPdfSpool::TPdfSpool() : Folder(TemporaryFolder()) {
    // O_TMPFILE opens an unnamed file inside the folder, readable and writable only by the owner;
    // O_CLOEXEC keeps it out of child processes.
    Descriptor = ::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (Descriptor < 0) {
        // File systems without unnamed files: a name that is removed at once.
        std::string path = Folder + "/mosaro-spool-XXXXXX";
        Descriptor = ::mkostemp(path.data(), O_CLOEXEC);
        if (Descriptor < 0) {
            Raise("Cannot make", Folder, errno);
        }
        ::unlink(path.c_str());
    }
}

TPdfSpool::~TPdfSpool() {
    if (Descriptor >= 0) {
        ::close(Descriptor);
    }
}

std::int64_t TPdfSpool::Append(const void* data, std::size_t count) {
    // The range is reserved before writing, so concurrent callers never overlap: with End at 100,
    // a call for 50 bytes gets 100 and the next call for 30 gets 150. pwrite uses no shared file
    // position, so the writes need no lock.
    const std::int64_t start = End.fetch_add(static_cast<std::int64_t>(count));
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t written = ::pwrite(Descriptor, bytes + done, count - done,
                                         start + static_cast<std::int64_t>(done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes is reported as a full disk, so the loop cannot spin without
        // progress.
        if (written <= 0) {
            Raise("Cannot write", Folder, written < 0 ? errno : ENOSPC);
        }
        done += static_cast<std::size_t>(written);
    }
    return start;
}

void TPdfSpool::CopyTo(std::int64_t offset, std::int64_t count, TStream& target) const {
    constexpr std::size_t Piece = std::size_t{1} << 20;
    // The buffer is at most one piece and at least one byte, so a count of 0 still allocates: 300
    // bytes get a 300-byte buffer, 5 MiB get 1 MiB reused five times.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(count, 1), Piece)));
    while (count > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, Piece));
        const ssize_t got = ::pread(Descriptor, buffer.get(), want, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes read means the range runs past the end of the file, reported as EIO.
        if (got <= 0) {
            Raise("Cannot read", Folder, got < 0 ? errno : EIO);
        }
        target.Write(buffer.get(), static_cast<std::size_t>(got));
        offset += got;
        count -= got;
    }
}

// FALLOC_FL_KEEP_SIZE leaves the file size unchanged, so every other offset and the End counter
// stay valid.
void TPdfSpool::Release(std::int64_t offset, std::int64_t count) const {
    // Only space is given back; failing to do so costs disk space, nothing else.
    (void)::fallocate(Descriptor, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, count);
}

TSpooledPieces::TSpooledPieces(const TPdfSpool& spool,
                               std::vector<std::pair<std::int64_t, std::int64_t>> pieces)
    : Spool(spool), Pieces(std::move(pieces)) {
    for (const auto& piece : Pieces) {
        Length += piece.second;
    }
}

TSpooledPieces::~TSpooledPieces() {
    for (const auto& [offset, count] : Pieces) {
        Spool.Release(offset, count);
    }
}

void TSpooledPieces::WriteTo(TStream& target) const {
    for (const auto& [offset, count] : Pieces) {
        Spool.CopyTo(offset, count, target);
    }
}

namespace {

constexpr std::size_t SpoolPiece = std::size_t{1} << 20;

} // namespace

TSpoolWriter::TSpoolWriter(TPdfSpool& spool) : Spool(spool) {}

TSpoolWriter::~TSpoolWriter() {
    for (const auto& [offset, count] : Pieces) {
        Spool.Release(offset, count);
    }
}

void TSpoolWriter::Write(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Written += static_cast<std::int64_t>(count);
    while (count > 0) {
        if (Buffer.empty()) {
            Buffer.reserve(SpoolPiece);
        }
        // part tops the chunk up to exactly SpoolPiece: with 1,000,000 bytes buffered, a write of
        // 100,000 adds 48,576, flushes, and starts the next chunk with the other 51,424.
        const std::size_t part = std::min(count, SpoolPiece - Buffer.size());
        Buffer.insert(Buffer.end(), bytes, bytes + part);
        bytes += part;
        count -= part;
        if (Buffer.size() == SpoolPiece) {
            Flush();
        }
    }
}

std::size_t TSpoolWriter::Read(void* /*data*/, std::size_t /*count*/) {
    throw EMosaroError("A spool writer cannot be read");
}

void TSpoolWriter::Seek(std::int64_t /*position*/) {
    throw EMosaroError("A spool writer cannot seek");
}

void TSpoolWriter::Flush() {
    if (Buffer.empty()) {
        return;
    }
    const std::int64_t offset = Spool.Append(Buffer.data(), Buffer.size());
    Pieces.emplace_back(offset, static_cast<std::int64_t>(Buffer.size()));
    Buffer.clear();
}

std::unique_ptr<TPdfStreamContent> TSpoolWriter::Finish() {
    Flush();
    std::vector<std::uint8_t>().swap(Buffer);
    Written = 0;
    // exchange leaves Pieces empty, so this writer's destructor does not release space now owned
    // by the returned content.
    return std::make_unique<TSpooledPieces>(Spool, std::exchange(Pieces, {}));
}

} // namespace mosaro
