#pragma once

#include "codec/GdiPlusPicture.h"

namespace mosaro {

// The JPEG kind of picture: it always saves itself as JPEG, at CompressionQuality.
class TJpegImage : public TGdiPlusPicture {
public:
    static constexpr int DefaultCompressionQuality = 80;

    int CompressionQuality() const { return FCompressionQuality; }
    // Qualities outside 1 to 100 are clamped when encoding.
    void SetCompressionQuality(int quality) { FCompressionQuality = quality; }

    // Encodes the pixels as JPEG at CompressionQuality; an empty picture writes nothing.
    void SaveToStream(TStream& stream) const override;
    // The original bytes when they are a JPEG file; a picture that was loaded from another
    // format (a misnamed file) has no JPEG original and is encoded at the default quality.
    void SaveOriginalToStream(TStream& stream) const override;

private:
    int FCompressionQuality = DefaultCompressionQuality;
};

} // namespace mosaro
