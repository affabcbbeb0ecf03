#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mosaro {

// PNG's Paeth predictor: of the pixel to the left, the one above and the one above-left, the
// one nearest to left + above - aboveLeft (ties in that order).
std::uint8_t PaethPredictor(int left, int above, int aboveLeft);

// PNG's row filters, as readers undo them for a stream with /Predictor 15: each row is sent as
// a filter byte and the row's bytes made from it (None, Sub, Up, Average or Paeth against the
// pixel to the left and the row above). Each row takes the filter whose bytes, read as signed
// numbers, sum smallest in size, as good PNG encoders choose: a cheap measure of how well
// deflate will take it. None is among the choices, so a row that no filter helps stays as it is.
class TPngRowFilter {
public:
    // Rows of rowBytes bytes, of bytesPerPixel bytes a pixel (1 to 8; at least 1).
    TPngRowFilter(std::size_t rowBytes, std::size_t bytesPerPixel);

    // The next row filtered: rowBytes + 1 bytes, the filter's number first. Valid until the
    // next call.
    const std::uint8_t* Filter(const std::uint8_t* row);
    std::size_t FilteredBytes() const { return RowBytes + 1; }

private:
    std::size_t RowBytes;
    std::size_t PixelBytes;
    std::vector<std::uint8_t> Previous;
    // One candidate row per filter, each with its filter byte.
    std::vector<std::uint8_t> Candidates[5];
};

} // namespace mosaro
