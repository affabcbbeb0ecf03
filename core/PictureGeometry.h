#pragma once

#include "core/PageLayout.h"

#include <memory>
#include <optional>
#include <string>

namespace mosaro {

class TGdiPlusPicture;

// A picture file's size, resolution and (with readOrientation) Exif or TIFF orientation, as
// the job takes them for the page of its first picture, read from the file's headers wherever
// the format allows: JPEG files get the structure check the job gives them when it embeds them
// unchanged (no decoding); PNG, bitmap and TIFF files are read as far as their headers; GIF,
// WebP and HEIF files, whose size the job takes from their decoder, are decoded. None for a
// file that cannot be opened or read, or whose content is no picture the job reads. With
// decoded, a picture that had to be decoded is handed over (nothing otherwise), so that a caller
// who shows it need not decode it again.
std::optional<TPictureGeometry>
ReadPictureGeometry(const std::string& path, bool readOrientation,
                    std::unique_ptr<TGdiPlusPicture>* decoded = nullptr);

} // namespace mosaro
