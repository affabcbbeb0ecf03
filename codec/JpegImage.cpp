/*
 * Saves the picture as JPEG: encoded at its set quality or, for the original, the stored bytes
 * when JPEG, else encoded at the default quality.
 */
#include "codec/JpegImage.h"

namespace mosaro {

void TJpegImage::SaveToStream(TStream& stream) const {
    EncodeJpegToStream(stream, FCompressionQuality);
}

void TJpegImage::SaveOriginalToStream(TStream& stream) const {
    if (Format() == TPictureFormat::Jpeg) {
        TGdiPlusPicture::SaveOriginalToStream(stream);
    } else {
        EncodeJpegToStream(stream, DefaultCompressionQuality);
    }
}

} // namespace mosaro
