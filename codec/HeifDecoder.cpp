#include "codec/HeifDecoder.h"

#include "codec/PictureRefusal.h"
#include "codec/WholeStream.h"

#include <algorithm>
#include <libheif/heif.h>
#include <memory>
#include <string>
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

// Whether libheif did what it was asked; when not, its words are the reason for refusing.
bool Succeeded(const heif_error& error) {
    if (error.code == heif_error_Ok) {
        return true;
    }
    // libheif's message begins with the error's kind ("Invalid input: "), which the reason
    // says in its own words.
    std::string said = error.message != nullptr ? error.message : "";
    if (const std::size_t kind = said.find(": "); kind != std::string::npos) {
        said.erase(0, kind + 2);
    }
    said = LibraryWords(said);
    if (error.code == heif_error_Unsupported_filetype ||
        error.code == heif_error_Unsupported_feature) {
        RefusePicture("this kind of HEIF is not supported: " + said);
    } else if (error.code == heif_error_Memory_allocation_error) {
        // Its limits on sizes among them.
        RefusePicture("too large: " + said);
    } else {
        RefuseDamaged(said.empty() ? std::string("bad HEIF data") : said);
    }
    return false;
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
    heif_image_handle* rawHandle = nullptr;
    if (!Succeeded(heif_context_get_primary_image_handle(context.get(), &rawHandle))) {
        return false;
    }
    const THeifPointer<const heif_image_handle> handle(rawHandle);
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
