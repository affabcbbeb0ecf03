#pragma once

#include "base/FileSource.h"
#include "base/Stream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mosaro {

// The bytes of a stream that are already in their final, filtered form and wait outside the
// document's memory until it is saved.
class TPdfStreamContent {
public:
    TPdfStreamContent() = default;
    TPdfStreamContent(const TPdfStreamContent&) = delete;
    TPdfStreamContent& operator=(const TPdfStreamContent&) = delete;
    virtual ~TPdfStreamContent() = default;

    virtual std::int64_t Size() const = 0;
    // Writes the bytes; raises EMosaroError naming what cannot be read.
    virtual void WriteTo(TStream& target) const = 0;
};

// An unnamed temporary file that holds finished stream contents while a document is built,
// so that memory does not grow with the number of images. It has no name from the start
// (or loses it right after creation), so nothing is left behind when the process dies.
// Append may be called from several threads at once.
class TPdfSpool {
public:
    // In $TMPDIR, else /tmp. Raises EFileError when no temporary file can be made.
    TPdfSpool();
    TPdfSpool(const TPdfSpool&) = delete;
    TPdfSpool& operator=(const TPdfSpool&) = delete;
    ~TPdfSpool();

    // Stores the bytes and returns where they start. Raises EFileError when the file cannot
    // take them (a full disk).
    std::int64_t Append(const void* data, std::size_t count);
    // Copies count bytes from offset to the target.
    void CopyTo(std::int64_t offset, std::int64_t count, TStream& target) const;
    // Gives the space of bytes no longer needed back to the file system.
    void Release(std::int64_t offset, std::int64_t count) const;

private:
    std::string Folder;
    int Descriptor = -1;
    std::atomic<std::int64_t> End{0};
};

// Bytes held in a spool, which must outlive them.
class TSpooledContent : public TPdfStreamContent {
public:
    TSpooledContent(const TPdfSpool& spool, std::int64_t offset, std::int64_t size)
        : Spool(spool), Offset(offset), Length(size) {}
    // A document saved and freed gives its images' space back (separate mode writes many).
    ~TSpooledContent() override { Spool.Release(Offset, Length); }
    std::int64_t Size() const override { return Length; }
    void WriteTo(TStream& target) const override { Spool.CopyTo(Offset, Length, target); }

private:
    const TPdfSpool& Spool;
    std::int64_t Offset;
    std::int64_t Length;
};

// Bytes a spool holds in several pieces, written one after the other.
class TSpooledPieces : public TPdfStreamContent {
public:
    // Each piece is an offset into the spool and a size.
    TSpooledPieces(const TPdfSpool& spool,
                   std::vector<std::pair<std::int64_t, std::int64_t>> pieces);
    ~TSpooledPieces() override;
    std::int64_t Size() const override { return Length; }
    void WriteTo(TStream& target) const override;

private:
    const TPdfSpool& Spool;
    std::vector<std::pair<std::int64_t, std::int64_t>> Pieces;
    std::int64_t Length = 0;
};

// A stream that moves what is written to it into a spool a large piece at a time, so that
// content made as a file is read never has to be whole in memory. Reading and seeking raise
// EMosaroError. What Finish does not hand over is given back to the spool.
class TSpoolWriter : public TStream {
public:
    explicit TSpoolWriter(TPdfSpool& spool);
    ~TSpoolWriter() override;

    void Write(const void* data, std::size_t count) override;
    std::size_t Read(void* data, std::size_t count) override;
    std::int64_t Position() const override { return Written; }
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override { return Written; }

    // Everything written, as the content of a stream; the writer is empty afterwards.
    std::unique_ptr<TPdfStreamContent> Finish();

private:
    void Flush();

    TPdfSpool& Spool;
    std::vector<std::uint8_t> Buffer;
    std::vector<std::pair<std::int64_t, std::int64_t>> Pieces;
    std::int64_t Written = 0;
};

// A whole file copied at save time, which must then still be the version that was read.
class TUnchangedFileContent : public TPdfStreamContent {
public:
    TUnchangedFileContent(std::string path, const TFileIdentity& identity)
        : Path(std::move(path)), Identity(identity) {}
    std::int64_t Size() const override { return Identity.Size; }
    void WriteTo(TStream& target) const override { CopyUnchangedFile(Path, Identity, target); }

private:
    std::string Path;
    TFileIdentity Identity;
};

} // namespace mosaro
