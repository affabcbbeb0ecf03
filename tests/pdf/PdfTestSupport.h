#pragma once

// Helpers of the PDF engine's tests and benchmarks: bytes written through the engine, a
// stream owner and a byte counter standing in for real ones, and a small image XObject.

#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfObjects.h"
#include "pdf/PdfWrite.h"
#include "pdf/PdfXref.h"

#include <functional>
#include <string>
#include <vector>
#include <zlib.h>

namespace mosaro::test {

inline std::string ContentOf(const THeapMemoryStream& stream) {
    return {reinterpret_cast<const char*>(stream.Memory()),
            static_cast<std::size_t>(stream.Size())};
}

// The bytes that the given writes produce through a fresh writer over a fresh stream.
inline std::string Written(const std::function<void(TPdfWrite&)>& write, int codePage = 65001) {
    THeapMemoryStream stream;
    TPdfWrite w(stream, codePage);
    write(w);
    w.Flush();
    return ContentOf(stream);
}

// The message of the error of type E that the action raises.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "<no error>";
}

// The three things a stream needs of its document, without a document.
class TFakeStreamOwner : public TPdfStreamOwner {
public:
    TPdfObjectMgr& Xref() override { return Table; }
    std::uint8_t StreamCompression() const override { return Compression; }
    std::int32_t CodePage() const override { return 65001; }

    TPdfXref Table;
    std::uint8_t Compression = 1;
};

// The bytes an object writes where it is used.
inline std::string Inline(TPdfObject& object) {
    return Written([&](TPdfWrite& w) { object.WriteInlineTo(w); });
}

inline std::string Inflate(const std::string& packed, std::size_t expectedSize) {
    std::string out(expectedSize + 16, '\0');
    uLongf outSize = out.size();
    int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                            reinterpret_cast<const Bytef*>(packed.data()), packed.size());
    if (status != Z_OK) {
        return "<inflate failed " + std::to_string(status) + ">";
    }
    out.resize(outSize);
    return out;
}

// Counts bytes without keeping them, starting at any position.
class TCountingSink : public TStream {
public:
    explicit TCountingSink(std::int64_t start = 0) : At(start) {}
    void Write(const void* /*data*/, std::size_t count) override {
        At += static_cast<std::int64_t>(count);
    }
    std::size_t Read(void* /*data*/, std::size_t /*count*/) override { return 0; }
    std::int64_t Position() const override { return At; }
    void Seek(std::int64_t position) override { At = position; }
    std::int64_t Size() const override { return At; }

private:
    std::int64_t At;
};

// A small RGB image made by hand: Type XObject, Subtype Image, DeviceRGB, 8 bits.
class TTestImage : public TPdfXObject {
public:
    TTestImage(TPdfDocument& document, std::int32_t width, std::int32_t height,
               const std::uint8_t* rgb, std::size_t size)
        : TPdfXObject(document, false) {
        Dictionary().Put("Type", std::make_unique<TPdfName>("XObject"));
        Dictionary().Put("Subtype", std::make_unique<TPdfName>("Image"));
        Dictionary().Put("ColorSpace", std::make_unique<TPdfName>("DeviceRGB"));
        Dictionary().Put("Width", std::make_unique<TPdfNumber>(width));
        Dictionary().Put("Height", std::make_unique<TPdfNumber>(height));
        Dictionary().Put("BitsPerComponent", std::make_unique<TPdfNumber>(8));
        ContentWriter().PutBytes(rgb, size);
    }
    TTestImage(TPdfDocument& document, std::int32_t width, std::int32_t height,
               const std::vector<std::uint8_t>& rgb)
        : TTestImage(document, width, height, rgb.data(), rgb.size()) {}
};

inline TTestImage* NewTestImage(TPdfDocument& document, std::int32_t width = 2,
                                std::int32_t height = 1) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<std::uint8_t>(i * 37);
    }
    return NewRegistered<TTestImage>(document, width, height, rgb);
}

inline std::string Saved(TPdfDocument& document, const TPdfDateTime& now = {2026, 1, 2, 3, 4, 5}) {
    THeapMemoryStream stream;
    document.SaveToStream(stream, now);
    return ContentOf(stream);
}

} // namespace mosaro::test
