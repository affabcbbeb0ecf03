#pragma once

#include "base/Stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mosaro {

// A growable, seekable byte stream held in one contiguous heap block. It holds stream contents
// while a document is built, whole JPEG files read for embedding, and compression output.
// Memory() gives direct access to the block; it stays valid until the stream grows.
class THeapMemoryStream : public TStream {
public:
    THeapMemoryStream() = default;
    ~THeapMemoryStream() override = default;

    void Write(const void* data, std::size_t count) override;
    std::size_t Read(void* data, std::size_t count) override;
    std::int64_t Position() const override { return static_cast<std::int64_t>(Pos); }
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(Length); }

    std::uint8_t* Memory() { return Data.get(); }
    const std::uint8_t* Memory() const { return Data.get(); }
    // Bytes that fit before the block must grow.
    std::size_t Capacity() const { return Allocated; }

    // Makes room for at least count bytes without changing the size.
    void Reserve(std::size_t count);
    // Sets the size; new bytes are zero. The position is kept unless it lies beyond the end.
    void SetSize(std::size_t count);
    // Empties the stream and releases its memory.
    void Clear();
    // Gives back the block's room beyond the size; contents and position stay.
    void ShrinkToFit();
    // Replaces the content with the whole file and sets the position to 0. A file that cannot
    // be opened or read raises EMosaroError naming the file and the reason.
    void LoadFromFile(const std::string& fileName);

private:
    void Grow(std::size_t needed);

    std::unique_ptr<std::uint8_t[]> Data;
    std::size_t Allocated = 0;
    std::size_t Length = 0;
    std::size_t Pos = 0;
};

} // namespace mosaro
