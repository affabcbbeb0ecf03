/*
 * Chooses a decoder from a file's first bytes and keeps the decoded pixels in TGdiPlusPicture. It
 * also keeps what is needed to write the source out unchanged: the bytes given in memory, or the
 * file's path and identity. Every load starts with Clear, and a failed decode or a bad_alloc
 * clears again. A load therefore ends either with a decoded picture or with an empty one.
 * OpenPictureRows uses the same detection for the formats that can be read row by row.
 */
#include "codec/GdiPlusPicture.h"

#include "base/FileIO.h"
#include "base/FileSource.h"
#include "codec/Bitmap.h"
#include "codec/BmpDecoder.h"
#include "codec/GifDecoder.h"
#include "codec/HeifDecoder.h"
#include "codec/JpegCodec.h"
#include "codec/PngDecoder.h"
#include "codec/TiffReader.h"
#include "codec/WebpDecoder.h"

#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace mosaro {

namespace {

// Lets DrawScaled read a decoded image. Its rows are already packed BGRA, so Row returns a pointer
// into the image and ignores scratch. It holds a reference, so it must not outlive the image.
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

// JPEG needs the three bytes FF D8 FF, while BMP needs only "BM". A null pointer or too few bytes
// gives None.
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
    const auto startsWith = [&](std::size_t at, std::string_view text) {
        return size >= at + text.size() && std::memcmp(data + at, text.data(), text.size()) == 0;
    };
    // Classic and big TIFF, in either byte order.
    using std::string_view_literals::operator""sv;
    // Without sv, "II*\0" would become a three-byte view that stops at the zero; the sv literal
    // keeps all four bytes.
    if (startsWith(0, "II*\0"sv) || startsWith(0, "MM\0*"sv) || startsWith(0, "II+\0"sv) ||
        startsWith(0, "MM\0+"sv)) {
        return TPictureFormat::Tiff;
    }
    if (startsWith(0, "RIFF") && startsWith(8, "WEBP")) {
        return TPictureFormat::Webp;
    }
    if (startsWith(0, "GIF87a") || startsWith(0, "GIF89a")) {
        return TPictureFormat::Gif;
    }
    // An ISO media file whose first box is the file type: libheif decides which brands it
    // reads.
    if (startsWith(4, "ftyp")) {
        return TPictureFormat::Heif;
    }
    return TPictureFormat::None;
}

TGdiPlusPicture::~TGdiPlusPicture() = default;

void TGdiPlusPicture::Clear() {
    std::vector<std::uint8_t>().swap(FOriginal);
    FSourcePath.clear();
    FSourceIdentity = TFileIdentity{};
    FImage.Clear();
    FFormat = TPictureFormat::None;
}

// Memory running out for one large picture makes that picture unreadable, like any other
// picture the program cannot take in; it is no error of the caller's.
void TGdiPlusPicture::LoadFromFile(const std::string& path) {
    // Clearing first means a file that cannot be opened leaves an empty picture, not the previous
    // one.
    Clear();
    TFileSource file;
    if (file.Open(path)) {
        LoadFromFile(file);
    }
}

void TGdiPlusPicture::LoadFromFile(TFileSource& file) {
    Clear();
    try {
        // The first bytes choose the decoder, which then reads the rest as it needs it: a
        // large file that is no picture is refused without being read.
        file.Seek(0);
        // Reads from offset 0 whatever the file's current position is, then seeks back so the
        // decoder also starts at the beginning.
        std::uint8_t start[PictureSignatureBytes] = {};
        const std::size_t got = file.Read(start, sizeof start);
        file.Seek(0);
        // A read failure on the file rejects the picture even if the decoder returned true. The
        // path and identity are kept only on success, so only a decoded file can be copied again.
        if (Decode(file, DetectPictureFormat(start, got)) && !file.Failed()) {
            FSourcePath = file.Path();
            FSourceIdentity = file.Identity();
        } else {
            Clear();
        }
    } catch (const std::bad_alloc&) {
        // Only bad_alloc is caught here; any other exception reaches the caller.
        Clear();
    }
}

void TGdiPlusPicture::LoadFromMemory(const std::uint8_t* data, std::size_t size) {
    Clear();
    try {
        TMemoryReader source(data, size);
        // The bytes are copied only after a successful decode, so data need not outlive this call.
        if (Decode(source, DetectPictureFormat(data, size))) {
            FOriginal.assign(data, data + size);
        }
    } catch (const std::bad_alloc&) {
        Clear();
    }
}

void TGdiPlusPicture::Assign(TDecodedImage&& image, TPictureFormat format) {
    Clear();
    FImage = std::move(image);
    // An empty image gets the None format, so Format() agrees with Empty().
    FFormat = Empty() ? TPictureFormat::None : format;
}

bool TGdiPlusPicture::Decode(TStream& source, TPictureFormat format) {
    bool decoded = false;
    switch (format) {
    case TPictureFormat::Jpeg:
        decoded = DecodeJpeg(source, FImage);
        break;
    case TPictureFormat::Png:
        decoded = DecodePng(source, FImage);
        break;
    case TPictureFormat::Bmp:
        decoded = DecodeBmp(source, FImage);
        break;
    case TPictureFormat::Tiff: {
        TTiffReader tiff(source);
        decoded = tiff.Open() && tiff.Decode(FImage);
        break;
    }
    case TPictureFormat::Webp:
        decoded = DecodeWebp(source, FImage);
        break;
    case TPictureFormat::Heif:
        decoded = DecodeHeif(source, FImage);
        break;
    case TPictureFormat::Gif:
        decoded = DecodeGif(source, FImage);
        break;
    case TPictureFormat::None:
        break;
    }
    // Clearing also discards any pixels a failed decoder partly wrote.
    if (!decoded) {
        // A picture that cannot be read is empty and keeps nothing it could write.
        Clear();
        return false;
    }
    FFormat = format;
    return true;
}

void TGdiPlusPicture::Draw(TBitmap& target, const TRect& rect) const {
    if (Empty()) {
        return;
    }
    // The temporary source lives until the end of this statement, which covers the whole
    // DrawScaled call.
    DrawScaled(TDecodedSource(FImage), target, rect);
}

void TGdiPlusPicture::SaveOriginalToStream(TStream& stream) const {
    // Bytes from memory take precedence. A picture made by Assign, or an empty one, has neither
    // bytes nor path, so it writes nothing.
    if (!FOriginal.empty()) {
        stream.Write(FOriginal.data(), FOriginal.size());
    } else if (!FSourcePath.empty()) {
        CopyUnchangedFile(FSourcePath, FSourceIdentity, stream);
    }
}

void TGdiPlusPicture::SaveToStream(TStream& stream) const {
    SaveOriginalToStream(stream);
}

void TGdiPlusPicture::EncodeJpegToStream(TStream& stream, int quality) const {
    std::vector<std::uint8_t> encoded;
    // A failed encode or an empty result writes nothing.
    if (EncodeJpeg(FImage, quality, encoded) && !encoded.empty()) {
        stream.Write(encoded.data(), encoded.size());
    }
}

std::unique_ptr<TRowSource> OpenPictureRows(TStream& stream) {
    stream.Seek(0);
    std::uint8_t start[PictureSignatureBytes] = {};
    const std::size_t got = ReadFully(stream, start, sizeof start);
    // Seeks back so the row source reads the file from its start.
    stream.Seek(0);
    switch (DetectPictureFormat(start, got)) {
    case TPictureFormat::Jpeg:
        return OpenJpegRows(stream);
    case TPictureFormat::Png:
        return OpenPngRows(stream);
    case TPictureFormat::Bmp:
        return OpenBmpRows(stream);
    // TIFF, WebP, HEIF, GIF and unknown data give null, and the caller must decode them whole.
    default:
        return nullptr;
    }
}

} // namespace mosaro
