#pragma once

#include <cstdint>
#include <vector>

namespace mosaro {

// The font of the invisible text layer, in its design units.
inline constexpr int InvisibleFontUnitsPerEm = 1000;
inline constexpr int InvisibleFontAdvance = 500;
inline constexpr int InvisibleFontAscent = 800;
inline constexpr int InvisibleFontDescent = -200;

// A complete TrueType font of two glyphs (.notdef and space), both without outlines and
// InvisibleFontAdvance wide. Text shown in it leaves no mark however it is rendered; it
// exists so that readers find a font program to embed and search through. Made the same,
// byte for byte, every time.
std::vector<std::uint8_t> InvisibleTrueType();

} // namespace mosaro
