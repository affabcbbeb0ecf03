#include "codec/WebpDecoder.h"

#include "codec/WholeStream.h"

#include <cstring>
#include <memory>
#include <vector>
#include <webp/decode.h>
#include <webp/demux.h>

namespace mosaro {

namespace {

struct TAnimationRelease {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

bool DecodeFirstFrame(const std::vector<std::uint8_t>& bytes, TDecodedImage& image) {
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0) {
        return false;
    }
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPAnimDecoder, TAnimationRelease> decoder(
        WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info{};
    if (!decoder || WebPAnimDecoderGetInfo(decoder.get(), &info) == 0 ||
        static_cast<int>(info.canvas_width) != image.Width ||
        static_cast<int>(info.canvas_height) != image.Height) {
        return false;
    }
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) == 0 || frame == nullptr) {
        return false;
    }
    std::memcpy(image.Bgra.data(), frame, image.Bgra.size());
    return true;
}

} // namespace

bool DecodeWebp(TStream& source, TDecodedImage& image) {
    image.Clear();
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeStream(source, bytes)) {
        return false;
    }
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK ||
        features.width <= 0 || features.height <= 0 ||
        !image.Allocate(features.width, features.height)) {
        return false;
    }
    bool decoded = false;
    if (features.has_animation != 0) {
        decoded = DecodeFirstFrame(bytes, image);
    } else {
        decoded = WebPDecodeBGRAInto(bytes.data(), bytes.size(), image.Bgra.data(),
                                     image.Bgra.size(), image.Width * 4) != nullptr;
    }
    if (!decoded) {
        image.Clear();
        return false;
    }
    if (features.has_alpha != 0) {
        image.ScanAlpha();
    }
    return true;
}

} // namespace mosaro
