#pragma once

#include <cstddef>
#include <cstdint>

namespace mosaro {

// A seekable byte stream. The PDF writer appends to one, pictures save into one, and the
// in-memory and file streams of the PDF engine implement it. Failures raise EMosaroError
// (or a type derived from it) with a message that names the stream and the reason.
class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Writes all count bytes at the current position, or raises.
    virtual void Write(const void* data, std::size_t count) = 0;
    // Reads up to count bytes from the current position; returns how many were read.
    virtual std::size_t Read(void* data, std::size_t count) = 0;
    virtual std::int64_t Position() const = 0;
    virtual void Seek(std::int64_t position) = 0;
    virtual std::int64_t Size() const = 0;
};

} // namespace mosaro
