#include "codec/HeifDecoder.h"

#include "codec/WholeStream.h"

#include <algorithm>
#include <libheif/heif.h>
#include <memory>
#include <vector>

namespace mosaro {

namespace {

struct THeifRelease {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(const heif_image* picture) const { heif_image_release(picture); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

template <typename T>
using THeifPointer = std::unique_ptr<T, THeifRelease>;

bool Succeeded(const heif_error& error) {
    return error.code == heif_error_Ok;
}

// Copies interleaved RGB or RGBA rows into the image's BGRA rows.
bool CopyPixels(const heif_image& decoded, bool alpha, TDecodedImage& image) {
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(&decoded, heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    if (plane == nullptr ||
        heif_image_get_width(&decoded, heif_channel_interleaved) != image.Width ||
        heif_image_get_height(&decoded, heif_channel_interleaved) != image.Height ||
        stride < image.Width * channels) {
        return false;
    }
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* from = plane + static_cast<std::size_t>(y) * stride;
        std::uint8_t* to = image.Row(y);
        for (int x = 0; x < image.Width; ++x, from += channels, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = alpha ? from[3] : 0xFF;
        }
    }
    return true;
}

// The picture the file shows. A file may name one of its thumbnails as the primary item; the
// picture is then the image that thumbnail belongs to, never the thumbnail itself.
THeifPointer<const heif_image_handle> ShownPicture(heif_context& context) {
    heif_item_id primary = 0;
    if (!Succeeded(heif_context_get_primary_image_ID(&context, &primary))) {
        return nullptr;
    }
    if (heif_context_is_top_level_image_ID(&context, primary) == 0) {
        const int count = heif_context_get_number_of_top_level_images(&context);
        std::vector<heif_item_id> images(static_cast<std::size_t>(std::max(count, 0)));
        images.resize(static_cast<std::size_t>(
            heif_context_get_list_of_top_level_image_IDs(&context, images.data(), count)));
        for (const heif_item_id image : images) {
            heif_image_handle* rawHandle = nullptr;
            if (!Succeeded(heif_context_get_image_handle(&context, image, &rawHandle))) {
                continue;
            }
            THeifPointer<const heif_image_handle> handle(rawHandle);
            const int thumbnailCount = heif_image_handle_get_number_of_thumbnails(handle.get());
            std::vector<heif_item_id> thumbnails(
                static_cast<std::size_t>(std::max(thumbnailCount, 0)));
            thumbnails.resize(static_cast<std::size_t>(heif_image_handle_get_list_of_thumbnail_IDs(
                handle.get(), thumbnails.data(), thumbnailCount)));
            if (std::find(thumbnails.begin(), thumbnails.end(), primary) != thumbnails.end()) {
                return handle;
            }
        }
    }
    heif_image_handle* handle = nullptr;
    if (!Succeeded(heif_context_get_primary_image_handle(&context, &handle))) {
        return nullptr;
    }
    return THeifPointer<const heif_image_handle>(handle);
}

} // namespace

bool DecodeHeif(TStream& source, TDecodedImage& image) {
    image.Clear();
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeStream(source, bytes) || bytes.empty()) {
        return false;
    }
    const THeifPointer<heif_context> context(heif_context_alloc());
    if (!context) {
        return false;
    }
    // The workers already decode several pictures at once.
    heif_context_set_max_decoding_threads(context.get(), 0);
    if (!Succeeded(heif_context_read_from_memory_without_copy(context.get(), bytes.data(),
                                                              bytes.size(), nullptr))) {
        return false;
    }
    const THeifPointer<const heif_image_handle> handle = ShownPicture(*context);
    if (!handle) {
        return false;
    }
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    // The coded picture is decoded at its stored size before it is turned or cropped.
    const int storedWidth = heif_image_handle_get_ispe_width(handle.get());
    const int storedHeight = heif_image_handle_get_ispe_height(handle.get());
    if (!PictureSizeAllowed(width, height) ||
        (storedWidth > 0 && storedHeight > 0 && !PictureSizeAllowed(storedWidth, storedHeight))) {
        return false;
    }
    // A grid is put together at the size its own description gives, which the file need not
    // tie to the picture's size: the decoder may make nothing much larger than the picture
    // (coded pictures are padded to whole coding blocks, at most 64 pixels each way).
    constexpr int CodingPadding = 64;
    heif_context_set_maximum_image_size_limit(
        context.get(), std::max({width, height, storedWidth, storedHeight}) + CodingPadding + 1);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const THeifPointer<heif_decoding_options> options(heif_decoding_options_alloc());
    if (!options) {
        return false;
    }
    options->convert_hdr_to_8bit = 1;
    heif_image* rawDecoded = nullptr;
    if (!Succeeded(heif_decode_image(
            handle.get(), &rawDecoded, heif_colorspace_RGB,
            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()))) {
        return false;
    }
    const THeifPointer<const heif_image> decoded(rawDecoded);
    if (!image.Allocate(width, height) || !CopyPixels(*decoded, alpha, image)) {
        image.Clear();
        return false;
    }
    if (alpha) {
        image.ScanAlpha();
    }
    return true;
}

} // namespace mosaro
