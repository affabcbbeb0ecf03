#pragma once

// The streams the fuzz targets read their input through and write their output into.
#include "base/Stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace mosaro::fuzz {

// Reads the fuzzer's bytes at most piece bytes per call, as a slow source may. A seek past the
// end reads nothing more, as in a file; with TrapOutsideSeeks set it traps instead, for a
// reader that must never go there.
class TInputStream : public TStream {
public:
    TInputStream(const std::uint8_t* data, std::size_t size,
                 std::size_t piece = std::numeric_limits<std::size_t>::max())
        : Data(data), DataSize(size), Piece(piece) {}

    void Write(const void* /*data*/, std::size_t /*count*/) override {}
    std::size_t Read(void* target, std::size_t count) override {
        const std::size_t available = Offset < DataSize ? DataSize - Offset : 0;
        const std::size_t taken = std::min({count, available, Piece});
        if (taken > 0) {
            std::memcpy(target, Data + Offset, taken);
        }
        Offset += taken;
        return taken;
    }
    std::int64_t Position() const override { return static_cast<std::int64_t>(Offset); }
    void Seek(std::int64_t position) override {
        if (position < 0 || (TrapOutsideSeeks && static_cast<std::size_t>(position) > DataSize)) {
            __builtin_trap();
        }
        Offset = static_cast<std::size_t>(position);
    }
    std::int64_t Size() const override { return static_cast<std::int64_t>(DataSize); }

    bool TrapOutsideSeeks = false;

private:
    const std::uint8_t* Data;
    std::size_t DataSize;
    std::size_t Piece;
    std::size_t Offset = 0;
};

// Counts what is written to it and keeps nothing.
class TCountingStream : public TStream {
public:
    void Write(const void* /*data*/, std::size_t count) override { Count += count; }
    std::size_t Read(void* /*data*/, std::size_t /*count*/) override { return 0; }
    std::int64_t Position() const override { return static_cast<std::int64_t>(Count); }
    void Seek(std::int64_t /*position*/) override {}
    std::int64_t Size() const override { return static_cast<std::int64_t>(Count); }

    std::size_t Count = 0;
};

} // namespace mosaro::fuzz
