/*
 * Implements the heap stream over one block: Data holds Allocated bytes, of which the first Length
 * are content, and Pos may lie past Length after a Seek. Write, SetSize and LoadFromFile grow the
 * block through Grow, while Reserve and ShrinkToFit size it exactly. Bytes between Length and
 * Allocated are never read before being written or zeroed.
 */
#include "pdf/HeapMemoryStream.h"

#include "base/FileIO.h"
#include "base/MosaroError.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace mosaro {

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
    // Rejects a count that would make Pos + count wrap around.
    if (count > std::numeric_limits<std::size_t>::max() - Pos) {
        throw EMosaroError("Memory stream: write beyond the addressable size");
    }
    std::size_t end = Pos + count;
    Grow(end);
    // Grow leaves new bytes uninitialised, so the gap must be zeroed here.
    if (Pos > Length) {
        // A write after a seek past the end leaves zeros in the gap.
        std::memset(Data.get() + Length, 0, Pos - Length);
    }
    std::memcpy(Data.get() + Pos, data, count);
    Pos = end;
    Length = std::max(Length, end);
}

std::size_t THeapMemoryStream::Read(void* data, std::size_t count) {
    // Also covers a position left beyond the end by Seek.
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
    // Not limited to Length; a later Write zero-fills the gap.
    Pos = static_cast<std::size_t>(position);
}

void THeapMemoryStream::Reserve(std::size_t count) {
    if (count > Allocated) {
        // Takes exactly count bytes, without the doubling Grow applies.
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
    // Shrinking pulls a position beyond the new end back to it.
    Pos = std::min(Pos, Length);
}

void THeapMemoryStream::Clear() {
    Data.reset();
    Allocated = 0;
    Length = 0;
    Pos = 0;
}

void THeapMemoryStream::ShrinkToFit() {
    if (Allocated == Length) {
        return;
    }
    std::unique_ptr<std::uint8_t[]> block;
    // An empty stream ends with no block at all.
    if (Length > 0) {
        block = std::make_unique_for_overwrite<std::uint8_t[]>(Length);
        std::memcpy(block.get(), Data.get(), Length);
    }
    Data = std::move(block);
    Allocated = Length;
}

void THeapMemoryStream::LoadFromFile(const std::string& fileName) {
    // The file's bytes go straight into the block, which is kept from one file to the next.
    class TBlock final : public TReadBuffer {
    public:
        explicit TBlock(THeapMemoryStream& stream) : Stream(stream) {}
        std::uint8_t* Resize(std::size_t size) override {
            // A block already large enough is reused as it is.
            Stream.Grow(size);
            Stream.Length = size;
            return Stream.Data.get();
        }

    private:
        THeapMemoryStream& Stream;
    } block(*this);
    // Zeroing Length first keeps Grow from copying the old contents into a new block.
    Length = 0;
    Pos = 0;
    std::size_t length = 0;
    std::string reason;
    if (ReadWholeFile(fileName, block, length, &reason) != TReadFileResult::Ok) {
        // A failed read leaves the stream empty.
        Length = 0;
        throw EFileError("Cannot read", fileName, reason);
    }
    Length = length;
    Pos = 0;
}

} // namespace mosaro
