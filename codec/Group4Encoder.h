#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mosaro {

// Codes a black-and-white picture with CCITT Group 4 (T.6) through libtiff, all rows in one
// block. rows holds height rows of rowBytes each, one bit per pixel from the most significant
// bit, 0 black and 1 white; bits past width in a row are ignored. coded then holds what a
// /CCITTFaxDecode filter with /K -1, /Columns width, /Rows height and /BlackIs1 false decodes
// back to those rows. False, with coded empty, when libtiff fails; it prints nothing.
bool EncodeGroup4(const std::uint8_t* rows, std::size_t rowBytes, int width, int height,
                  std::vector<std::uint8_t>& coded);

} // namespace mosaro
