#include "codec/HeifDecoder.h"

#include "base/FileSource.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <memory>
#include <vector>

namespace mosaro {
namespace {

struct THeifFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image* picture) const { heif_image_release(picture); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};

template <typename T>
using THeifOwner = std::unique_ptr<T, THeifFree>;

heif_error KeepBytes(heif_context* /*context*/, const void* data, size_t size, void* user) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(user);
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), from, from + size);
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// A HEIC file of one grey width x height picture with a thumbnail of at most thumbnailSide
// pixels; with thumbnailIsPrimary the file names the thumbnail as its primary item, as some
// writers do. Empty when the system's encoder is missing.
std::vector<std::uint8_t> HeicWithThumbnail(int width, int height, int thumbnailSide,
                                            bool thumbnailIsPrimary) {
    heif_image* rawPicture = nullptr;
    if (heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &rawPicture)
            .code != heif_error_Ok) {
        return {};
    }
    const THeifOwner<heif_image> picture(rawPicture);
    heif_image_add_plane(picture.get(), heif_channel_interleaved, width, height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(picture.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        std::fill_n(plane + static_cast<std::ptrdiff_t>(y) * stride, width * 3, std::uint8_t{128});
    }
    const THeifOwner<heif_context> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder)
            .code != heif_error_Ok) {
        return {};
    }
    const THeifOwner<heif_encoder> encoder(rawEncoder);
    heif_image_handle* rawMain = nullptr;
    heif_image_handle* rawThumbnail = nullptr;
    if (heif_context_encode_image(context.get(), picture.get(), encoder.get(), nullptr, &rawMain)
            .code != heif_error_Ok) {
        return {};
    }
    const THeifOwner<heif_image_handle> main(rawMain);
    if (heif_context_encode_thumbnail(context.get(), picture.get(), main.get(), encoder.get(),
                                      nullptr, thumbnailSide, &rawThumbnail)
                .code != heif_error_Ok ||
        rawThumbnail == nullptr) {
        return {};
    }
    const THeifOwner<heif_image_handle> thumbnail(rawThumbnail);
    if (thumbnailIsPrimary &&
        heif_context_set_primary_image(context.get(), thumbnail.get()).code != heif_error_Ok) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = KeepBytes;
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok) {
        return {};
    }
    return bytes;
}

// Whichever item the file names as primary, the picture is decoded, never its thumbnail.
TEST(HeifDecoder, DecodesThePictureNotItsThumbnail) {
    for (const bool thumbnailIsPrimary : {false, true}) {
        SCOPED_TRACE(thumbnailIsPrimary ? "thumbnail named primary" : "picture primary");
        const std::vector<std::uint8_t> heic = HeicWithThumbnail(96, 64, 24, thumbnailIsPrimary);
        ASSERT_FALSE(heic.empty()) << "no HEVC encoder";
        TMemoryReader source(heic.data(), heic.size());
        TDecodedImage image;
        ASSERT_TRUE(DecodeHeif(source, image));
        EXPECT_EQ(image.Width, 96);
        EXPECT_EQ(image.Height, 64);
    }
}

} // namespace
} // namespace mosaro
