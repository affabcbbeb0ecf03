#include "codec/WebpDecoder.h"

#include "codec/PictureRefusal.h"
#include "codec/WholeStream.h"

#include <cstring>
#include <memory>
#include <string>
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

// Why a file whose header reads does not decode: cut short of the size its RIFF header
// gives, else damaged within.
void RefuseWebpData(const std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t RiffHeader = 8;
    if (bytes.size() >= RiffHeader) {
        const std::uint64_t stated = std::uint64_t{bytes[4]} | std::uint64_t{bytes[5]} << 8 |
                                     std::uint64_t{bytes[6]} << 16 | std::uint64_t{bytes[7]} << 24;
        if (bytes.size() < stated + RiffHeader) {
            RefuseDamaged("data ends after " + GroupedNumber(bytes.size()) + " of its " +
                          GroupedNumber(stated + RiffHeader) + " bytes");
            return;
        }
    }
    RefuseDamaged("bad picture data");
}

// Why the header was refused, as libwebp tells.
void RefuseWebpHeader(VP8StatusCode status, const std::vector<std::uint8_t>& bytes) {
    if (status == VP8_STATUS_UNSUPPORTED_FEATURE) {
        RefusePicture("this kind of WebP is not supported");
    } else if (status == VP8_STATUS_NOT_ENOUGH_DATA) {
        RefuseWebpData(bytes);
    } else {
        RefuseDamaged("bad WebP header");
    }
}

} // namespace

bool DecodeWebp(TStream& source, TDecodedImage& image) {
    image.Clear();
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeStream(source, bytes)) {
        return false;
    }
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK) {
        RefuseWebpHeader(status, bytes);
        return false;
    }
    if (features.width <= 0 || features.height <= 0 ||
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
        RefuseWebpData(bytes);
        image.Clear();
        return false;
    }
    if (features.has_alpha != 0) {
        image.ScanAlpha();
    }
    return true;
}

} // namespace mosaro
