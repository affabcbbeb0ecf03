#pragma once

#include <cstddef>
#include <cstdint>

namespace mosaro {

// Walks a page's CCITT Group 4 codes (bits most significant first) line by line without making
// its pixels, keeping only where each line changes colour. A line is sound when it is made of
// known codes and ends exactly at the page's width; uncompressed-mode extensions and an end of
// the data before the last line are faults. Gives how many lines from the first are sound:
// height for a sound page, else the line (from 0) where the codes go wrong. Data after the last
// line (the end-of-block code, padding) is not looked at.
int SoundGroup4Lines(const std::uint8_t* data, std::size_t size, int width, int height);

} // namespace mosaro
