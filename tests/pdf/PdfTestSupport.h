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

#include "pdf/PdfDocument.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <stdexcept>
#include <vector>

namespace mosaro::test {

// A small RGB image made by hand: Type XObject, Subtype Image, DeviceRGB, 8 bits.
class TTestImage : public TPdfXObject {
public:
    TTestImage(TPdfDocument& document, std::int32_t width, std::int32_t height,
               const std::vector<std::uint8_t>& rgb)
        : TPdfXObject(document, false) {
        Dictionary().Put("Type", std::make_unique<TPdfName>("XObject"));
        Dictionary().Put("Subtype", std::make_unique<TPdfName>("Image"));
        Dictionary().Put("ColorSpace", std::make_unique<TPdfName>("DeviceRGB"));
        Dictionary().Put("Width", std::make_unique<TPdfNumber>(width));
        Dictionary().Put("Height", std::make_unique<TPdfNumber>(height));
        Dictionary().Put("BitsPerComponent", std::make_unique<TPdfNumber>(8));
        ContentWriter().PutBytes(rgb.data(), rgb.size());
    }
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

// A scratch folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder() {
        char pattern[] = "/tmp/mosaro-pdf-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        Path = pattern;
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    ~TScratchFolder() { std::system(("rm -rf '" + Path + "'").c_str()); }

    std::string File(const std::string& name) const { return Path + "/" + name; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(Path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            closedir(dir);
        }
        return names;
    }

    std::string Path;
};

// Runs a command line; gives its exit status and what it printed on both channels.
inline int Run(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char chunk[4096];
    std::size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, n);
    }
    return pclose(pipe);
}

inline std::string ReadFile(const std::string& path) {
    THeapMemoryStream stream;
    stream.LoadFromFile(path);
    return ContentOf(stream);
}

} // namespace mosaro::test
