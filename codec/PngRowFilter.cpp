/*
 * Picks, row by row, the PNG filter likely to compress best. Filter builds all five filtered
 * versions of a row against the previous row it was given and returns the one whose bytes sum
 * smallest as signed magnitudes. It then keeps the raw row as the next row's "above", so rows must
 * come top to bottom, once each; the first row is filtered against zeros.
 */
#include "codec/PngRowFilter.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace mosaro {

namespace {

// The size of a filtered row's bytes read as signed numbers.
std::uint64_t SignedSum(const std::vector<std::uint8_t>& filtered) {
    std::uint64_t sum = 0;
    // Starts at 1 so the filter byte itself does not weigh against higher-numbered filters.
    for (std::size_t i = 1; i < filtered.size(); ++i) {
        const int value = filtered[i];
        // Byte 255 counts as 1 (it is -1), and byte 128 counts as 128.
        sum += static_cast<std::uint64_t>(value < 128 ? value : 256 - value);
    }
    return sum;
}

} // namespace

std::uint8_t PaethPredictor(int left, int above, int aboveLeft) {
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toAboveLeft = std::abs(estimate - aboveLeft);
    // Example: left 10, above 20, aboveLeft 15 give an estimate of 15 and distances 5, 5 and 0, so
    // aboveLeft is chosen.
    if (toLeft <= toAbove && toLeft <= toAboveLeft) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(toAbove <= toAboveLeft ? above : aboveLeft);
}

TPngRowFilter::TPngRowFilter(std::size_t rowBytes, std::size_t bytesPerPixel)
    : RowBytes(rowBytes), PixelBytes(std::max<std::size_t>(bytesPerPixel, 1)),
      Previous(rowBytes, 0) {
    for (std::size_t filter = 0; filter < 5; ++filter) {
        Candidates[filter].assign(rowBytes + 1, 0);
        Candidates[filter][0] = static_cast<std::uint8_t>(filter);
    }
}

const std::uint8_t* TPngRowFilter::Filter(const std::uint8_t* row) {
    std::uint8_t* none = Candidates[0].data() + 1;
    std::uint8_t* sub = Candidates[1].data() + 1;
    std::uint8_t* up = Candidates[2].data() + 1;
    std::uint8_t* average = Candidates[3].data() + 1;
    std::uint8_t* paeth = Candidates[4].data() + 1;
    const std::uint8_t* above = Previous.data();
    for (std::size_t i = 0; i < RowBytes; ++i) {
        const int left = i >= PixelBytes ? row[i - PixelBytes] : 0;
        const int aboveLeft = i >= PixelBytes ? above[i - PixelBytes] : 0;
        const int value = row[i];
        none[i] = row[i];
        sub[i] = static_cast<std::uint8_t>(value - left);
        up[i] = static_cast<std::uint8_t>(value - above[i]);
        // The sum is taken in int before halving, so 200 and 100 average to 150 without wrapping
        // at 8 bits.
        average[i] = static_cast<std::uint8_t>(value - (left + above[i]) / 2);
        paeth[i] = static_cast<std::uint8_t>(value - PaethPredictor(left, above[i], aboveLeft));
    }
    std::size_t best = 0;
    std::uint64_t bestSum = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t filter = 0; filter < 5; ++filter) {
        const std::uint64_t sum = SignedSum(Candidates[filter]);
        // Strict comparison: on equal sums the lower-numbered filter wins, None first.
        if (sum < bestSum) {
            bestSum = sum;
            best = filter;
        }
    }
    // Done only after filtering, because above points into Previous.
    std::copy(row, row + RowBytes, Previous.begin());
    return Candidates[best].data();
}

} // namespace mosaro
