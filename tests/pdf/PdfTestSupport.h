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
