#include "codec/GdiPlusPicture.h"

#include "codec/Bitmap.h"
#include "codec/BmpDecoder.h"
#include "codec/JpegCodec.h"
#include "codec/PngDecoder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaro {

namespace {

// Closes a POSIX file descriptor on every way out.
class TFileHandle {
public:
    explicit TFileHandle(int descriptor) : FDescriptor(descriptor) {}
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    ~TFileHandle() {
        if (FDescriptor >= 0) {
            ::close(FDescriptor);
        }
    }
    int Get() const { return FDescriptor; }

private:
    int FDescriptor;
};

// Reads a whole regular file; false for anything else (missing, a folder, a FIFO or device
// that could block, a read error, a file larger than any picture it could hold).
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    // Non-blocking, so that opening a FIFO cannot hang before it is recognised as one.
    const TFileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        return false;
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        return false;
    }
    const std::uint64_t maxSize = MaxPicturePixels() * 8 + (std::uint64_t{1} << 20);
    if (static_cast<std::uint64_t>(status.st_size) > maxSize) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // An error, or the file shrank while being read.
            bytes.clear();
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

class TDecodedSource : public TSpanSource {
public:
    explicit TDecodedSource(const TDecodedImage& image) : FImage(image) {}
    int Width() const override { return FImage.Width; }
    int Height() const override { return FImage.Height; }
    bool Opaque() const override { return !FImage.HasAlpha; }
    const std::uint8_t* Row(int y, std::uint8_t* /*scratch*/) const override {
        return FImage.Row(y);
    }

private:
    const TDecodedImage& FImage;
};

} // namespace

TPictureFormat DetectPictureFormat(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data == nullptr) {
        return TPictureFormat::None;
    }
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        return TPictureFormat::Jpeg;
    }
    if (size >= 8 && std::memcmp(data, PngSignature, 8) == 0) {
        return TPictureFormat::Png;
    }
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        return TPictureFormat::Bmp;
    }
    return TPictureFormat::None;
}

TGdiPlusPicture::~TGdiPlusPicture() = default;

void TGdiPlusPicture::Clear() {
    std::vector<std::uint8_t>().swap(FOriginal);
    FImage.Clear();
    FFormat = TPictureFormat::None;
}

// Memory running out for one large picture makes that picture unreadable, like any other
// picture the program cannot take in; it is no error of the caller's.
void TGdiPlusPicture::LoadFromFile(const std::string& path) {
    Clear();
    try {
        std::vector<std::uint8_t> bytes;
        if (ReadWholeFile(path, bytes)) {
            Decode(std::move(bytes));
        }
    } catch (const std::bad_alloc&) {
        Clear();
    }
}

void TGdiPlusPicture::LoadFromMemory(const std::uint8_t* data, std::size_t size) {
    Clear();
    try {
        if (DetectPictureFormat(data, size) != TPictureFormat::None) {
            Decode(std::vector<std::uint8_t>(data, data + size));
        }
    } catch (const std::bad_alloc&) {
        Clear();
    }
}

void TGdiPlusPicture::Decode(std::vector<std::uint8_t>&& bytes) {
    Clear();
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    const TPictureFormat format = DetectPictureFormat(data, size);
    bool decoded = false;
    switch (format) {
    case TPictureFormat::Jpeg:
        decoded = DecodeJpeg(data, size, FImage);
        break;
    case TPictureFormat::Png:
        decoded = DecodePng(data, size, FImage);
        break;
    case TPictureFormat::Bmp:
        decoded = DecodeBmp(data, size, FImage);
        break;
    case TPictureFormat::None:
        break;
    }
    if (!decoded) {
        // A picture that cannot be read is empty and keeps nothing it could write.
        Clear();
        return;
    }
    FFormat = format;
    FOriginal = std::move(bytes);
}

void TGdiPlusPicture::Draw(TBitmap& target, const TRect& rect) const {
    if (Empty()) {
        return;
    }
    DrawScaled(TDecodedSource(FImage), target, rect);
}

void TGdiPlusPicture::SaveOriginalToStream(TStream& stream) const {
    if (!FOriginal.empty()) {
        stream.Write(FOriginal.data(), FOriginal.size());
    }
}

void TGdiPlusPicture::SaveToStream(TStream& stream) const {
    SaveOriginalToStream(stream);
}

void TGdiPlusPicture::EncodeJpegToStream(TStream& stream, int quality) const {
    std::vector<std::uint8_t> encoded;
    if (EncodeJpeg(FImage, quality, encoded) && !encoded.empty()) {
        stream.Write(encoded.data(), encoded.size());
    }
}

} // namespace mosaro
