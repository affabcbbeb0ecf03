#include "tests/codec/CodecFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <stdexcept>

namespace mosaro::test {

void TVectorStream::Write(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const auto end = static_cast<std::size_t>(FPosition) + count;
    if (Bytes.size() < end) {
        Bytes.resize(end);
    }
    std::copy_n(bytes, count, Bytes.begin() + FPosition);
    FPosition = static_cast<std::int64_t>(end);
}

std::size_t TVectorStream::Read(void* data, std::size_t count) {
    const auto position = static_cast<std::size_t>(FPosition);
    const std::size_t available = position < Bytes.size() ? Bytes.size() - position : 0;
    count = std::min(count, available);
    std::copy_n(Bytes.begin() + FPosition, count, static_cast<std::uint8_t*>(data));
    FPosition += static_cast<std::int64_t>(count);
    return count;
}

int PngChannelCount(int colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

namespace {

[[noreturn]] void PngFixtureError(png_structp /*png*/, png_const_charp message) {
    std::fprintf(stderr, "PNG fixture: %s\n", message);
    std::abort();
}

void PngFixtureWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void PngFixtureFlush(png_structp /*png*/) {}

} // namespace

std::vector<std::uint8_t> WritePng(const TPngFixture& fixture) {
    std::vector<std::uint8_t> out;
    std::vector<std::vector<std::uint8_t>> rows;
    const int channels = PngChannelCount(fixture.ColourType);
    const int depth = fixture.BitDepth;
    for (const auto& samples : fixture.Samples) {
        std::vector<std::uint8_t> row(
            (static_cast<std::size_t>(fixture.Width) * channels * depth + 7) / 8, 0);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::uint16_t value = samples[i];
            if (depth == 16) {
                row[i * 2] = static_cast<std::uint8_t>(value >> 8);
                row[i * 2 + 1] = static_cast<std::uint8_t>(value);
            } else if (depth == 8) {
                row[i] = static_cast<std::uint8_t>(value);
            } else {
                const std::size_t bit = i * depth;
                row[bit / 8] |= static_cast<std::uint8_t>(value << (8 - depth - bit % 8));
            }
        }
        rows.push_back(std::move(row));
    }
    std::vector<png_bytep> pointers;
    pointers.reserve(rows.size());
    for (auto& row : rows) {
        pointers.push_back(row.data());
    }

    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFixtureError, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngFixtureWrite, PngFixtureFlush);
    png_set_IHDR(png, info, fixture.Width, fixture.Height, depth, fixture.ColourType,
                 fixture.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const auto& entry : fixture.Palette) {
        palette.push_back({entry[0], entry[1], entry[2]});
    }
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (!fixture.PaletteAlpha.empty()) {
        png_set_tRNS(png, info, fixture.PaletteAlpha.data(),
                     static_cast<int>(fixture.PaletteAlpha.size()), nullptr);
    } else if (fixture.HasTransparentColour) {
        png_color_16 colour{};
        colour.gray = fixture.TransparentColour[0];
        colour.red = fixture.TransparentColour[0];
        colour.green = fixture.TransparentColour[1];
        colour.blue = fixture.TransparentColour[2];
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::vector<std::uint8_t> WriteBmp(const TBmpFixture& fixture) {
    std::vector<std::uint8_t> out = {'B', 'M'};
    Put32(out, 0); // file size, set below
    Put32(out, 0);
    Put32(out, 0); // pixel offset, set below
    const std::size_t headerStart = out.size();
    Put32(out, fixture.HeaderSize);
    if (fixture.HeaderSize == 12) {
        Put16(out, static_cast<std::uint32_t>(fixture.Width));
        Put16(out, static_cast<std::uint32_t>(fixture.Height));
        Put16(out, 1);
        Put16(out, fixture.BitsPerPixel);
    } else {
        Put32(out, static_cast<std::uint32_t>(fixture.Width));
        Put32(out, static_cast<std::uint32_t>(fixture.Height));
        Put16(out, 1);
        Put16(out, fixture.BitsPerPixel);
        Put32(out, fixture.Compression);
        Put32(out, static_cast<std::uint32_t>(fixture.Pixels.size()));
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, fixture.ColoursUsed);
        Put32(out, 0);
        if (fixture.HeaderSize > 40) {
            for (std::size_t i = 0; i < 4; ++i) {
                Put32(out, i < fixture.Masks.size() ? fixture.Masks[i] : 0);
            }
        }
        out.resize(headerStart + fixture.HeaderSize, 0);
        if (fixture.HeaderSize == 40) {
            for (const std::uint32_t mask : fixture.Masks) {
                Put32(out, mask);
            }
        }
    }
    for (const auto& entry : fixture.Palette) {
        out.push_back(entry[2]);
        out.push_back(entry[1]);
        out.push_back(entry[0]);
        if (fixture.HeaderSize != 12) {
            out.push_back(0);
        }
    }
    const std::size_t offset =
        fixture.PixelOffset >= 0 ? static_cast<std::size_t>(fixture.PixelOffset) : out.size();
    Set32(out, 10, static_cast<std::uint32_t>(offset));
    if (offset > out.size()) {
        out.resize(offset, 0);
    }
    out.insert(out.end(), fixture.Pixels.begin(), fixture.Pixels.end());
    Set32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::vector<std::uint8_t> PadRows(const std::vector<std::vector<std::uint8_t>>& rows) {
    std::vector<std::uint8_t> out;
    for (const auto& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        out.resize(out.size() + (4 - row.size() % 4) % 4, 0);
    }
    return out;
}

} // namespace mosaro::test
