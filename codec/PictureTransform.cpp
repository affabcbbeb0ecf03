/*
 * Scales pictures down by box averaging and turns them upright for an Exif orientation.
 * ShrinkToFit splits the source into one span of columns and one span of rows per target pixel,
 * then averages each box. TurnUpright copies each stored pixel to the place ShownPosition gives
 * for it.
 */
#include "codec/PictureTransform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mosaro {

namespace {

// Where the source column or row of each target one begins, for count targets over size.
std::vector<int> SpanStarts(int size, int count) {
    // Holds count + 1 boundaries, and target i covers [starts[i], starts[i+1]). For size 5 and
    // count 2 this gives 0, 2, 5. The product is taken in 64 bits so that a large size times count
    // cannot overflow.
    std::vector<int> starts(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) {
        starts[static_cast<std::size_t>(i)] =
            static_cast<int>(static_cast<std::int64_t>(i) * size / count);
    }
    return starts;
}

} // namespace

TDecodedImage ShrinkToFit(const TDecodedImage& picture, int side) {
    TDecodedImage result;
    // Clamping side to at least 1 means a zero or negative side still yields a picture at least
    // one pixel wide.
    side = std::max(side, 1);
    const int longSide = std::max(picture.Width, picture.Height);
    if (picture.Width <= 0 || picture.Height <= 0) {
        return result;
    }
    if (longSide <= side) {
        result.Allocate(picture.Width, picture.Height);
        std::memcpy(result.Bgra.data(), picture.Bgra.data(), picture.Bgra.size());
        result.HasAlpha = picture.HasAlpha;
        result.Resolution = picture.Resolution;
        return result;
    }
    // Rounds to the nearest pixel and never goes below 1. For a 3000 x 2000 picture and side 300,
    // the width is 300 and the height is (2000 * 300 + 1500) / 3000 = 200. Because side is below
    // longSide here, no scaled size exceeds the source size, so every span holds at least one
    // pixel.
    const auto scaled = [&](int size) {
        return std::max(1, static_cast<int>(
                               (static_cast<std::int64_t>(size) * side + longSide / 2) / longSide));
    };
    const int width = scaled(picture.Width);
    const int height = scaled(picture.Height);
    if (!result.Allocate(width, height)) {
        return result;
    }
    const std::vector<int> columns = SpanStarts(picture.Width, width);
    const std::vector<int> rows = SpanStarts(picture.Height, height);
    // Per target pixel of a row: blue, green, red weighted by alpha, alpha, pixel count.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(width) * 5);
    for (int y = 0; y < height; ++y) {
        // The sums cover one target row at a time, so they are cleared before the source rows of
        // the next target row are added in.
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = rows[y]; sy < rows[y + 1]; ++sy) {
            const std::uint8_t* source = picture.Row(sy);
            for (int x = 0; x < width; ++x) {
                std::uint64_t* sum = &sums[static_cast<std::size_t>(x) * 5];
                for (int sx = columns[x]; sx < columns[x + 1]; ++sx) {
                    const std::uint8_t* pixel = source + static_cast<std::size_t>(sx) * 4;
                    const std::uint64_t alpha = pixel[3];
                    sum[0] += pixel[0] * alpha;
                    sum[1] += pixel[1] * alpha;
                    sum[2] += pixel[2] * alpha;
                    sum[3] += alpha;
                    ++sum[4];
                }
            }
        }
        std::uint8_t* target = result.Row(y);
        for (int x = 0; x < width; ++x, target += 4) {
            const std::uint64_t* sum = &sums[static_cast<std::size_t>(x) * 5];
            for (int c = 0; c < 3; ++c) {
                // Dividing the alpha-weighted sums by the alpha total gives the colour average
                // weighted by alpha, rounded. A box that is fully transparent gets colour 0.
                target[c] =
                    sum[3] == 0 ? 0 : static_cast<std::uint8_t>((sum[c] + sum[3] / 2) / sum[3]);
            }
            // Alpha is the plain rounded mean over the box's pixel count, so transparent pixels
            // still lower it.
            target[3] = static_cast<std::uint8_t>((sum[3] + sum[4] / 2) / sum[4]);
        }
    }
    result.HasAlpha = picture.HasAlpha;
    result.Resolution = picture.Resolution;
    return result;
}

TShownPosition ShownPosition(int orientation, int x, int y, int width, int height) {
    switch (orientation) {
    case 2:
        return {width - 1 - x, y};
    case 3:
        return {width - 1 - x, height - 1 - y};
    case 4:
        return {x, height - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {height - 1 - y, x};
    case 7:
        return {height - 1 - y, width - 1 - x};
    case 8:
        return {y, width - 1 - x};
    default:
        return {x, y};
    }
}

TDecodedImage TurnUpright(const TDecodedImage& picture, int orientation) {
    TDecodedImage result;
    const int w = picture.Width;
    const int h = picture.Height;
    // Orientations 5 to 8 swap rows and columns, so the result is h wide and w high.
    const bool swapped = orientation >= 5 && orientation <= 8;
    if (w <= 0 || h <= 0 || !result.Allocate(swapped ? h : w, swapped ? w : h)) {
        return result;
    }
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* source = picture.Row(y);
        for (int x = 0; x < w; ++x, source += 4) {
            const TShownPosition shown = ShownPosition(orientation, x, y, w, h);
            std::memcpy(result.Row(shown.Y) + static_cast<std::size_t>(shown.X) * 4, source, 4);
        }
    }
    result.HasAlpha = picture.HasAlpha;
    return result;
}

} // namespace mosaro
