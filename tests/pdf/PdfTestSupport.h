#pragma once

#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfWrite.h"

#include <functional>
#include <string>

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

} // namespace mosaro::test

#include "pdf/PdfObjects.h"
#include "pdf/PdfXref.h"

#include <zlib.h>

namespace mosaro::test {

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

} // namespace mosaro::test
