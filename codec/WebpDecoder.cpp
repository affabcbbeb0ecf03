#include "codec/WebpDecoder.h"

#include "codec/PictureRefusal.h"
#include "codec/WholeStream.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <webp/decode.h>
#include <webp/demux.h>

namespace mosaro {

namespace {

// WebPBitstreamFeatures::format of lossy data (2 is lossless, 0 a mix in an animation).
constexpr int LossyFormat = 1;

// Whether lossy data of this many bytes can make a picture of this size. A key frame codes the
// prediction modes of every 16 x 16 macroblock with fixed probabilities, which cost more than
// three bits a macroblock at the least; a small file claiming a large picture is refused
// before anything is allocated or decoded. Lossless data has no such bound: a picture of one
// colour takes no bits a pixel.
bool DataCanFill(const std::uint8_t* data, std::size_t size, int width, int height) {
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
        return false;
    }
    if (features.format != LossyFormat) {
        return true;
    }
    constexpr std::uint64_t MacroblocksPerByte = 4; // two bits each, with room to spare
    const std::uint64_t macroblocks = (static_cast<std::uint64_t>(width) + 15) / 16 *
                                      ((static_cast<std::uint64_t>(height) + 15) / 16);
    return macroblocks <= size * MacroblocksPerByte;
}

struct TDemuxRelease {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

struct TFrameRelease {
    void operator()(WebPIterator* frame) const { WebPDemuxReleaseIterator(frame); }
};

// The first frame of an animation as shown: decoded straight into its place on the canvas,
// which is transparent around it. The first frame is always drawn on a cleared canvas, so
// nothing of the animation's own machinery (a canvas per frame kept for the next) is needed,
// and nothing but the picture is held.
bool DecodeFirstFrame(const std::vector<std::uint8_t>& bytes, const WebPBitstreamFeatures& features,
                      TDecodedImage& image) {
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPDemuxer, TDemuxRelease> demuxer(WebPDemux(&data));
    if (!demuxer ||
        static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH)) != features.width ||
        static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT)) != features.height) {
        return false;
    }
    WebPIterator frame{};
    if (WebPDemuxGetFrame(demuxer.get(), 1, &frame) == 0) {
        return false;
    }
    const std::unique_ptr<WebPIterator, TFrameRelease> release(&frame);
    if (frame.x_offset < 0 || frame.y_offset < 0 || frame.width <= 0 || frame.height <= 0 ||
        frame.width > features.width - frame.x_offset ||
        frame.height > features.height - frame.y_offset ||
        !DataCanFill(frame.fragment.bytes, frame.fragment.size, frame.width, frame.height) ||
        !image.Allocate(features.width, features.height)) {
        return false;
    }
    if (frame.width != image.Width || frame.height != image.Height) {
        std::fill(image.Bgra.begin(), image.Bgra.end(), std::uint8_t{0});
    }
    const std::size_t stride = static_cast<std::size_t>(image.Width) * 4;
    const std::size_t at = static_cast<std::size_t>(frame.y_offset) * stride +
                           static_cast<std::size_t>(frame.x_offset) * 4;
    return WebPDecodeBGRAInto(frame.fragment.bytes, frame.fragment.size, image.Bgra.data() + at,
                              image.Bgra.size() - at, static_cast<int>(stride)) != nullptr;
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
        !PictureSizeAllowed(features.width, features.height)) {
        return false;
    }
    bool decoded = false;
    if (features.has_animation != 0) {
        decoded = DecodeFirstFrame(bytes, features, image);
    } else {
        decoded = DataCanFill(bytes.data(), bytes.size(), features.width, features.height) &&
                  image.Allocate(features.width, features.height) &&
                  WebPDecodeBGRAInto(bytes.data(), bytes.size(), image.Bgra.data(),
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
    // A still picture in lossy data; an animation's frames may be either, so it counts as not.
    image.LossySource = features.has_animation == 0 && features.format == LossyFormat;
    return true;
}

} // namespace mosaro
