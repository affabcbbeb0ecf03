#include "pdf/PreparedSamples.h"

#include "base/Stream.h"
#include "codec/Group4Encoder.h"
#include "codec/NativeSamples.h"
#include "codec/RowSource.h"
#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfObjects.h"
#include "pdf/PreparedImage.h"
#include "pdf/SampleDeflater.h"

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
template <typename TPacker>
void PrepareBilevel(TPacker& packer, std::size_t rowBytes, int width, int height,
                    THeapMemoryStream& bytes, TPreparedImage& prepared) {
    std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        packer.PackRow(y, rows.data() + rowBytes * static_cast<std::size_t>(y));
    }
    TPdfDeflater deflater(bytes);
    deflater.Put(rows.data(), rows.size());
    deflater.Finish();
    prepared.Encoding = TPreparedImage::TEncoding::Flate;
    // A failure of the coder leaves the deflated rows.
    std::vector<std::uint8_t> coded;
    if (EncodeGroup4(rows.data(), rowBytes, width, height, coded) &&
        static_cast<std::int64_t>(coded.size()) < bytes.Size()) {
        bytes.Clear();
        bytes.Write(coded.data(), coded.size());
        prepared.Encoding = TPreparedImage::TEncoding::CcittG4;
        prepared.BlackIs1 = false;
    }
}

// Whole-byte grey and RGB samples may take PNG's row filters before deflate (TSampleDeflater
// decides). Palette indices and packed bits are left as they are: their neighbours'
// differences mean nothing.
bool Filterable(const TSampleForm& form) {
    return form.BitsPerComponent == 8 && form.Colour != TSampleColour::Indexed;
}

std::size_t PixelBytes(const TSampleForm& form) {
    return form.Colour == TSampleColour::Rgb ? 3 : 1;
}

TPreparedImage::TEncoding DeflatedEncoding(const TSampleDeflater& deflater) {
    return deflater.Filtered() ? TPreparedImage::TEncoding::FlatePng
                               : TPreparedImage::TEncoding::Flate;
}

// Short contents are written plain, as the stream itself would.
bool Compressed(bool deflate, std::size_t rowBytes, int height) {
    return deflate && static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(height) >=
                          static_cast<std::uint64_t>(MinCompressedStreamSize);
}

// Every row as the packer packs it in the form, deflated unless short (a bilevel picture takes
// PrepareBilevel); afterPut runs after each deflated row.
template <typename TPacker, typename TAfterPut>
void WritePackedRows(TPacker& packer, const TSampleForm& form, int width, int height, bool deflate,
                     THeapMemoryStream& bytes, TPreparedImage& prepared, TAfterPut afterPut) {
    const std::size_t rowBytes = form.RowBytes(width);
    const bool compressed = Compressed(deflate, rowBytes, height);
    if (compressed && form.Bilevel()) {
        PrepareBilevel(packer, rowBytes, width, height, bytes, prepared);
        return;
    }
    prepared.Encoding =
        compressed ? TPreparedImage::TEncoding::Flate : TPreparedImage::TEncoding::Plain;
    std::optional<TSampleDeflater> filterable;
    std::optional<TPdfDeflater> deflater;
    if (compressed && Filterable(form)) {
        filterable.emplace(bytes, rowBytes, PixelBytes(form), height);
    } else if (compressed) {
        deflater.emplace(bytes);
    }
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < height; ++y) {
        packer.PackRow(y, row.data());
        if (filterable) {
            filterable->Put(row.data());
            afterPut();
        } else if (deflater) {
            deflater->Put(row.data(), rowBytes);
            afterPut();
        } else {
            bytes.Write(row.data(), rowBytes);
        }
    }
    if (filterable) {
        filterable->Finish();
        prepared.Encoding = DeflatedEncoding(*filterable);
    }
    if (deflater) {
        deflater->Finish();
    }
}

} // namespace

// The whole picture is at hand: its form is found first and its rows packed from it, so that
// nothing more is held.
void PrepareDecodedSamples(const TDecodedImage& image, bool deflate, THeapMemoryStream& bytes,
                           TPreparedImage& prepared) {
    const TSampleForm form = ChooseSampleForm(image);
    PutForm(form, prepared);
    TSamplePacker packer(image, form);
    WritePackedRows(packer, form, image.Width, image.Height, deflate, bytes, prepared, [] {});
}

bool PrepareSampleRows(TRowSource& rows, bool deflate, THeapMemoryStream& bytes,
                       TPreparedImage& prepared, TStream* spill) {
    const int width = rows.Width();
    const int height = rows.Height();
    // Deflated bytes beyond this go to spill; the memory is kept for the next ones.
    constexpr std::int64_t SpillBytes = std::int64_t{4} << 20;
    const auto spillFull = [&] {
        if (spill != nullptr && bytes.Size() >= SpillBytes) {
            spill->Write(bytes.Memory(), static_cast<std::size_t>(bytes.Size()));
            bytes.SetSize(0);
        }
    };
    // RGB rows are written as they come, from the first row known not to fit a palette.
    const std::size_t rgbRowBytes = static_cast<std::size_t>(width) * 3;
    const bool rgbCompressed = Compressed(deflate, rgbRowBytes, height);
    std::optional<TSampleDeflater> rgbDeflater;
    TSampleRows sampler(width, height, rows.MayHaveAlpha(),
                        [&](const std::uint8_t* row, std::size_t size) {
                            if (!rgbCompressed) {
                                bytes.Write(row, size);
                                return;
                            }
                            if (!rgbDeflater) {
                                rgbDeflater.emplace(bytes, rgbRowBytes, 3, height);
                            }
                            rgbDeflater->Put(row);
                            spillFull();
                        });
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.NextRow();
        if (row == nullptr) {
            return false;
        }
        sampler.Add(row);
    }
    const TSampleForm& form = sampler.Finish();
    PutForm(form, prepared);
    if (form.Colour == TSampleColour::Rgb) {
        prepared.Encoding = TPreparedImage::TEncoding::Plain;
        if (rgbDeflater) {
            rgbDeflater->Finish();
            prepared.Encoding = DeflatedEncoding(*rgbDeflater);
        }
        return true;
    }
    WritePackedRows(sampler, form, width, height, deflate, bytes, prepared, spillFull);
    return true;
}

} // namespace mosaro
