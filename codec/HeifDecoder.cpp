#include "codec/HeifDecoder.h"

#include "codec/PictureRefusal.h"
#include "codec/WholeStream.h"

#include <algorithm>
#include <array>
#include <libheif/heif.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

// Reads the boxes of an ISO media file held in memory: each one's type and body.
class TBoxReader {
public:
    TBoxReader(const std::uint8_t* begin, const std::uint8_t* end) : FNext(begin), FEnd(end) {}

    // The next box, or false at the end or at a box that does not fit.
    bool Next(std::uint32_t& type, const std::uint8_t*& body, const std::uint8_t*& bodyEnd) {
        const auto left = static_cast<std::uint64_t>(FEnd - FNext);
        if (left < 8) {
            return false;
        }
        std::uint64_t size = Big(FNext, 4);
        type = static_cast<std::uint32_t>(Big(FNext + 4, 4));
        std::uint64_t header = 8;
        if (size == 1) {
            if (left < 16) {
                return false;
            }
            size = Big(FNext + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = left;
        }
        if (size < header || size > left) {
            return false;
        }
        body = FNext + header;
        bodyEnd = FNext + size;
        FNext = bodyEnd;
        return true;
    }

    // Finds the first box of the type among the rest.
    bool Find(const char* name, const std::uint8_t*& body, const std::uint8_t*& bodyEnd) {
        const auto wanted =
            static_cast<std::uint32_t>(Big(reinterpret_cast<const std::uint8_t*>(name), 4));
        std::uint32_t type = 0;
        while (Next(type, body, bodyEnd)) {
            if (type == wanted) {
                return true;
            }
        }
        return false;
    }

    static std::uint64_t Big(const std::uint8_t* p, int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = value << 8 | p[i];
        }
        return value;
    }

private:
    const std::uint8_t* FNext;
    const std::uint8_t* FEnd;
};

// Where the data of each item that has any starts, as its location box ('iloc') gives it:
// construction method, data reference, and base and first extent offset together.
std::map<std::uint32_t, std::array<std::uint64_t, 3>> ItemPlaces(const std::uint8_t* at,
                                                                 const std::uint8_t* end) {
    std::map<std::uint32_t, std::array<std::uint64_t, 3>> places;
    const auto take = [&](int bytes) -> std::optional<std::uint64_t> {
        if (end - at < bytes) {
            return std::nullopt;
        }
        const std::uint64_t value = TBoxReader::Big(at, bytes);
        at += bytes;
        return value;
    };
    const auto version = take(4).value_or(0xFF000000) >> 24;
    const auto sizes = take(2);
    if (version > 2 || !sizes) {
        return places;
    }
    const int offsetSize = static_cast<int>(*sizes >> 12 & 0xF);
    const int lengthSize = static_cast<int>(*sizes >> 8 & 0xF);
    const int baseSize = static_cast<int>(*sizes >> 4 & 0xF);
    const int indexSize = version >= 1 ? static_cast<int>(*sizes & 0xF) : 0;
    const int idSize = version < 2 ? 2 : 4;
    const std::uint64_t count = take(idSize).value_or(0);
    for (std::uint64_t item = 0; item < count; ++item) {
        const auto id = take(idSize);
        const auto method = version >= 1 ? take(2) : std::optional<std::uint64_t>(0);
        const auto reference = take(2);
        const auto base = take(baseSize);
        const auto extents = take(2);
        if (!id || !method || !reference || !base || !extents) {
            return places;
        }
        std::uint64_t first = 0;
        for (std::uint64_t extent = 0; extent < *extents; ++extent) {
            const auto index = take(indexSize);
            const auto offset = take(offsetSize);
            const auto length = take(lengthSize);
            if (!index || !offset || !length) {
                return places;
            }
            if (extent == 0) {
                first = *offset;
            }
        }
        if (*extents > 0) {
            places[static_cast<std::uint32_t>(*id)] = {*method & 0xF, *reference, *base + first};
        }
    }
    return places;
}

// Whether a grid of the file draws one tile in several cells: its cells name one item twice,
// or two items whose data starts at one place. Each cell costs a tile's decoding, so a small
// file would make the decoder work on one tile thousands of times; such a file is refused
// before anything is decoded. Reads the file's item references ('iref', 'dimg') and locations.
bool GridCellsShareTiles(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* body = nullptr;
    const std::uint8_t* bodyEnd = nullptr;
    TBoxReader file(bytes.data(), bytes.data() + bytes.size());
    if (!file.Find("meta", body, bodyEnd) || bodyEnd - body < 4) {
        return false;
    }
    const std::uint8_t* const metaStart = body + 4; // after version and flags
    const std::uint8_t* const metaEnd = bodyEnd;
    std::map<std::uint32_t, std::array<std::uint64_t, 3>> places;
    TBoxReader locations(metaStart, metaEnd);
    if (locations.Find("iloc", body, bodyEnd)) {
        places = ItemPlaces(body, bodyEnd);
    }
    TBoxReader references(metaStart, metaEnd);
    if (!references.Find("iref", body, bodyEnd) || bodyEnd - body < 4) {
        return false;
    }
    const int idSize = body[0] == 0 ? 2 : 4;
    TBoxReader links(body + 4, bodyEnd);
    std::uint32_t type = 0;
    while (links.Next(type, body, bodyEnd)) {
        if (type != TBoxReader::Big(reinterpret_cast<const std::uint8_t*>("dimg"), 4) ||
            bodyEnd - body < idSize + 2) {
            continue;
        }
        const auto count = static_cast<std::size_t>(TBoxReader::Big(body + idSize, 2));
        const std::uint8_t* id = body + idSize + 2;
        if (static_cast<std::size_t>(bodyEnd - id) < count * idSize) {
            continue;
        }
        std::set<std::uint32_t> items;
        std::set<std::array<std::uint64_t, 3>> starts;
        for (std::size_t i = 0; i < count; ++i, id += idSize) {
            const auto item = static_cast<std::uint32_t>(TBoxReader::Big(id, idSize));
            if (!items.insert(item).second) {
                return true;
            }
            const auto place = places.find(item);
            if (place != places.end() && !starts.insert(place->second).second) {
                return true;
            }
        }
    }
    return false;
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
    if (GridCellsShareTiles(bytes)) {
        RefuseDamaged("the cells of its grid share their tiles");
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
    // HEIF pictures are coded with a video codec's lossy tools.
    image.LossySource = true;
    return true;
}

} // namespace mosaro
