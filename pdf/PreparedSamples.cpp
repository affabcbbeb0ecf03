#include "pdf/PreparedSamples.h"

#include "codec/Group4Encoder.h"
#include "codec/NativeSamples.h"
#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfImage.h"
#include "pdf/PdfObjects.h"

#include <optional>
#include <vector>

namespace mosaro {

namespace {

void PutForm(const TSampleForm& form, TPreparedImage& prepared) {
    prepared.Kind = TPreparedImage::TKind::Samples;
    prepared.BitsPerComponent = form.BitsPerComponent;
    switch (form.Colour) {
    case TSampleColour::Grey:
        prepared.ColourSpace = "DeviceGray";
        break;
    case TSampleColour::Rgb:
        prepared.ColourSpace = "DeviceRGB";
        break;
    case TSampleColour::Indexed:
        prepared.ColourSpace = "DeviceRGB";
        prepared.Palette.clear();
        prepared.Palette.reserve(form.Palette.size() * 3);
        for (const std::uint32_t colour : form.Palette) {
            prepared.Palette.insert(prepared.Palette.end(),
                                    {static_cast<std::uint8_t>(colour >> 16),
                                     static_cast<std::uint8_t>(colour >> 8),
                                     static_cast<std::uint8_t>(colour)});
        }
        break;
    }
}

// A bilevel picture: all rows packed (an eighth of a byte per pixel), deflated, and coded
// with Group 4; the smaller one is kept.
void PrepareBilevel(const TDecodedImage& image, TSamplePacker& packer, THeapMemoryStream& bytes,
                    TPreparedImage& prepared) {
    const std::size_t rowBytes = packer.RowBytes();
    std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(image.Height));
    for (int y = 0; y < image.Height; ++y) {
        packer.PackRow(y, rows.data() + rowBytes * static_cast<std::size_t>(y));
    }
    TPdfDeflater deflater(bytes);
    deflater.Put(rows.data(), rows.size());
    deflater.Finish();
    prepared.Encoding = TPreparedImage::TEncoding::Flate;
    // A failure of the coder leaves the deflated rows.
    std::vector<std::uint8_t> coded;
    if (EncodeGroup4(rows.data(), rowBytes, image.Width, image.Height, coded) &&
        static_cast<std::int64_t>(coded.size()) < bytes.Size()) {
        bytes.Clear();
        bytes.Write(coded.data(), coded.size());
        prepared.Encoding = TPreparedImage::TEncoding::CcittG4;
        prepared.BlackIs1 = false;
    }
}

} // namespace

void PrepareDecodedSamples(const TDecodedImage& image, bool deflate, THeapMemoryStream& bytes,
                           TPreparedImage& prepared) {
    const TSampleForm form = ChooseSampleForm(image);
    PutForm(form, prepared);
    TSamplePacker packer(image, form);
    const std::size_t rowBytes = packer.RowBytes();
    // Short contents are written plain, as the stream itself would.
    const bool compressed = deflate && static_cast<std::uint64_t>(rowBytes) * image.Height >=
                                           static_cast<std::uint64_t>(MinCompressedStreamSize);
    if (compressed && form.Bilevel()) {
        PrepareBilevel(image, packer, bytes, prepared);
        return;
    }
    prepared.Encoding =
        compressed ? TPreparedImage::TEncoding::Flate : TPreparedImage::TEncoding::Plain;
    std::optional<TPdfDeflater> deflater;
    if (compressed) {
        deflater.emplace(bytes);
    }
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < image.Height; ++y) {
        packer.PackRow(y, row.data());
        if (deflater) {
            deflater->Put(row.data(), rowBytes);
        } else {
            bytes.Write(row.data(), rowBytes);
        }
    }
    if (deflater) {
        deflater->Finish();
    }
}

} // namespace mosaro
