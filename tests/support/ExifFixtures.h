#pragma once

// Exif data made on the spot: a TIFF-structured block with an orientation and a date taken,
// placed into JPEG files (an APP1 segment) and PNG files (an eXIf chunk).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mosaro::test {

struct TExifFixture {
    // Written as given, so that invalid values (0, 9, 0xFFFF) can be tried; none leaves the tag
    // out.
    std::optional<int> Orientation = std::nullopt;
    // "YYYY:MM:DD HH:MM:SS" or anything else to store as DateTimeOriginal; none leaves it out.
    std::optional<std::string> DateTaken = std::nullopt;
    bool BigEndian = false;
    // XResolution and YResolution (whole numbers) and ResolutionUnit; none leaves each out.
    std::optional<std::uint32_t> XResolution = std::nullopt;
    std::optional<std::uint32_t> YResolution = std::nullopt;
    std::optional<int> ResolutionUnit = std::nullopt;
};

// The TIFF block ("II*\0" or "MM\0*", IFD0 with Orientation, the resolution tags and a
// pointer to the Exif IFD).
std::vector<std::uint8_t> ExifBlock(const TExifFixture& fixture);

// The JPEG file with an APP1 "Exif" segment holding the block placed right after SOI.
std::vector<std::uint8_t> WithExifSegment(const std::vector<std::uint8_t>& jpeg,
                                          const std::vector<std::uint8_t>& block);

// The PNG file with an eXIf chunk holding the block placed right after IHDR.
std::vector<std::uint8_t> WithExifChunk(const std::vector<std::uint8_t>& png,
                                        const std::vector<std::uint8_t>& block);

} // namespace mosaro::test
