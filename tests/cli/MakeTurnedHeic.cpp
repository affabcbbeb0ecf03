// Not a test: writes the HEIC file of the command line's format cases whose primary image is to
// be shown turned, which the system's encoding tool cannot record.

#include <cstdint>
#include <libheif/heif.h>
#include <memory>

namespace {

// Writes a HEIC file whose primary image is to be shown turned a quarter clockwise (the
// file records the turn; the coded picture stays as it was given).
bool WriteTurnedHeic(const char* path) {
    constexpr int Width = 48;
    constexpr int Height = 32;
    heif_image* picture = nullptr;
    if (heif_image_create(Width, Height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture)
            .code != heif_error_Ok) {
        return false;
    }
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> pictureOwner(picture,
                                                                                heif_image_release);
    if (heif_image_add_plane(picture, heif_channel_interleaved, Width, Height, 8).code !=
        heif_error_Ok) {
        return false;
    }
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            std::uint8_t* pixel = plane + y * stride + x * 3;
            // A dark corner at the top left and a colour ramp make every turn tell.
            const bool corner = x < 16 && y < 10;
            pixel[0] = corner ? 20 : static_cast<std::uint8_t>(x * 5);
            pixel[1] = corner ? 20 : static_cast<std::uint8_t>(y * 7);
            pixel[2] = corner ? 20 : 200;
        }
    }
    const std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                         heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code !=
        heif_error_Ok) {
        return false;
    }
    const std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoderOwner(encoder,
                                                                              heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder, 90);
    const std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    options->image_orientation = heif_orientation_rotate_90_cw;
    if (heif_context_encode_image(context.get(), picture, encoder, options.get(), nullptr).code !=
        heif_error_Ok) {
        return false;
    }
    if (heif_context_write_to_file(context.get(), path).code != heif_error_Ok) {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return argc == 2 && WriteTurnedHeic(argv[1]) ? 0 : 1;
}
