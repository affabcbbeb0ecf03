/*
 * A read-only stream over its own copy of a byte vector: Read copies up to count bytes from Offset
 * and moves it on, Seek sets Offset anywhere, Size is the copy's length, and Write drops what it
 * is given.
 */
#pragma once

#include "base/Stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mosaro::test {

// A read-only stream over a copy of some bytes, for feeding fixtures to readers.
class TBytesStream : public TStream {
public:
    explicit TBytesStream(std::vector<std::uint8_t> bytes) : Bytes(std::move(bytes)) {}

    void Write(const void*, std::size_t) override {}
    std::size_t Read(void* data, std::size_t count) override {
        // An Offset sought past the end leaves 0 available, so Read returns 0 as at the end of a
        // file: 10 bytes read at Offset 12 give nothing.
        const std::size_t available = Offset < Bytes.size() ? Bytes.size() - Offset : 0;
        const std::size_t taken = std::min(count, available);
        if (taken > 0) {
            std::memcpy(data, Bytes.data() + Offset, taken);
        }
        Offset += taken;
        return taken;
    }
    std::int64_t Position() const override { return static_cast<std::int64_t>(Offset); }
    void Seek(std::int64_t position) override { Offset = static_cast<std::size_t>(position); }
    std::int64_t Size() const override { return static_cast<std::int64_t>(Bytes.size()); }

private:
    std::vector<std::uint8_t> Bytes;
    std::size_t Offset = 0;
};

} // namespace mosaro::test
