#pragma once

#include "base/FileSource.h"
#include "base/Stream.h"
#include "codec/DecodedImage.h"
#include "codec/Graphic.h"
#include "codec/RowSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mosaro {

enum class TPictureFormat { None, Jpeg, Png, Bmp, Tiff, Webp, Heif, Gif };

// A decoded JPEG, PNG, Windows bitmap, TIFF (its first page), WebP, HEIF or GIF picture. The
// decoder is chosen by the file's content, not its name. A file that is missing, unreadable, too
// large or corrupt gives an empty (0 x 0) picture, never an error. A file is read as the decoder
// goes, never held whole; to write it out unchanged it is copied again from the file, which must
// not have changed since. Bytes given in memory are kept for the picture's life.
class TGdiPlusPicture : public TGraphic {
public:
    TGdiPlusPicture() = default;
    ~TGdiPlusPicture() override;

    void LoadFromFile(const std::string& path);
    // The same for a file already open, read from its start; the file stays open, and the
    // picture remembers its path and identity to copy it again.
    void LoadFromFile(TFileSource& file);
    void LoadFromMemory(const std::uint8_t* data, std::size_t size);
    // Takes pixels decoded elsewhere (a later page of a file with several) as a picture of the
    // format; it has no bytes of its own to write.
    void Assign(TDecodedImage&& image, TPictureFormat format);

    int Width() const override { return FImage.Width; }
    int Height() const override { return FImage.Height; }
    bool Empty() const { return FImage.Width == 0; }
    TPictureFormat Format() const { return FFormat; }
    bool HasAlpha() const { return FImage.HasAlpha; }
    // The resolution the file states; unknown when it states none.
    const TResolution& Resolution() const { return FImage.Resolution; }
    // The decoded pixels: blue, green, red, alpha per pixel, rows of Width() * 4 bytes, top row
    // first.
    const TDecodedImage& Pixels() const { return FImage; }
    // The bytes given to LoadFromMemory; empty for a picture loaded from a file.
    const std::vector<std::uint8_t>& OriginalBytes() const { return FOriginal; }

    // Scales the whole picture into rect, compositing its alpha over the target's pixels.
    void Draw(TBitmap& target, const TRect& rect) const override;

    // Writes the bytes the picture was loaded from; an empty picture writes nothing. A file
    // changed since it was loaded raises EMosaroError naming it.
    virtual void SaveOriginalToStream(TStream& stream) const;
    // The picture in its own format: the original bytes.
    virtual void SaveToStream(TStream& stream) const;

protected:
    // Encodes the pixels as JPEG at quality; an empty picture writes nothing.
    void EncodeJpegToStream(TStream& stream, int quality) const;

private:
    void Clear();
    // Decodes the stream as the format, or leaves the picture empty and returns false.
    bool Decode(TStream& source, TPictureFormat format);

    std::vector<std::uint8_t> FOriginal;
    std::string FSourcePath;
    TFileIdentity FSourceIdentity;
    TDecodedImage FImage;
    TPictureFormat FFormat = TPictureFormat::None;
};

// How many of a file's first bytes tell its format.
constexpr std::size_t PictureSignatureBytes = 16;
// The format a file's first bytes announce.
TPictureFormat DetectPictureFormat(const std::uint8_t* data, std::size_t size);

// The rows of a picture that can be decoded a row at a time (a PNG that is not interlaced, an
// uncompressed bitmap without alpha, a JPEG), read from the stream's start as they are asked
// for, with the pixels TGdiPlusPicture would decode; null for any other picture, which must be
// decoded whole. The stream must outlive the source.
std::unique_ptr<TRowSource> OpenPictureRows(TStream& stream);

} // namespace mosaro
