/*
 * Builds HEIC files for DecodeHeif, either through libheif or box by box, and checks what it
 * decodes or refuses. HeicWithThumbnail encodes a grey picture, optionally with a thumbnail, and
 * can name that thumbnail as the primary item. GridHeic borrows the hvcC configuration and mdat
 * payload of a 64 x 64 libheif encoding. It then assembles meta and mdat around them for a 2 x 2
 * grid whose cells either have their own tiles or share them. Both builders return an empty vector
 * when no HEVC encoder is available, and each test then fails with "no HEVC encoder".
 */
#include "codec/HeifDecoder.h"

#include "base/FileSource.h"
#include "codec/PictureRefusal.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <memory>
#include <string>
#include <vector>

namespace mosaro {
namespace {

// One deleter with an overload for each libheif type, so THeifOwner frees each object with its
// matching release call.
struct THeifFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image* picture) const { heif_image_release(picture); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};

template <typename T>
using THeifOwner = std::unique_ptr<T, THeifFree>;

// A heif_writer callback that appends each chunk libheif writes to the vector passed as user;
// returning Ok lets the write go on.
heif_error KeepBytes(heif_context* /*context*/, const void* data, size_t size, void* user) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(user);
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), from, from + size);
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// A HEIC file of one grey width x height picture with a thumbnail of at most thumbnailSide
// pixels (none for 0); with thumbnailIsPrimary the file names the thumbnail as its primary item, as
// some writers do. Empty when the system's encoder is missing.
std::vector<std::uint8_t> HeicWithThumbnail(int width, int height, int thumbnailSide,
                                            bool thumbnailIsPrimary) {
    heif_image* rawPicture = nullptr;
    if (heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &rawPicture)
            .code != heif_error_Ok) {
        return {};
    }
    const THeifOwner<heif_image> picture(rawPicture);
    // 8-bit interleaved RGB; the stride may be wider than width * 3, so each row is filled from y
    // * stride.
    heif_image_add_plane(picture.get(), heif_channel_interleaved, width, height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(picture.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        std::fill_n(plane + static_cast<std::ptrdiff_t>(y) * stride, width * 3, std::uint8_t{128});
    }
    const THeifOwner<heif_context> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    // Fails when the system has no HEVC encoder, and the caller then gets an empty vector.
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
    // A thumbnail is only encoded for thumbnailSide > 0, and a null handle after a successful call
    // counts as a failure as well.
    if (thumbnailSide > 0 &&
        (heif_context_encode_thumbnail(context.get(), picture.get(), main.get(), encoder.get(),
                                       nullptr, thumbnailSide, &rawThumbnail)
                 .code != heif_error_Ok ||
         rawThumbnail == nullptr)) {
        return {};
    }
    // Holds null when no thumbnail was made; std::unique_ptr does not call its deleter on null.
    const THeifOwner<heif_image_handle> thumbnail(rawThumbnail);
    if (thumbnailIsPrimary &&
        heif_context_set_primary_image(context.get(), thumbnail.get()).code != heif_error_Ok) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    // Zero-initialised, so only the API version and the write callback are set.
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = KeepBytes;
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok) {
        return {};
    }
    return bytes;
}

using TBytes = std::vector<std::uint8_t>;

// Writes the low size bytes of value, most significant first; for example, value 0x0102 with size
// 2 pushes 01 02.
void PutBig(TBytes& bytes, std::uint64_t value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void PutText(TBytes& bytes, const char* text) {
    bytes.insert(bytes.end(), text, text + std::char_traits<char>::length(text));
}

// The 4-byte size counts the 8-byte header as well, so an empty body gives a size of 8.
TBytes Box(const char* type, const TBytes& body) {
    TBytes box;
    PutBig(box, 8 + body.size(), 4);
    PutText(box, type);
    box.insert(box.end(), body.begin(), body.end());
    return box;
}

// A box with a version and flags before its body.
TBytes FullBox(const char* type, int version, const TBytes& body) {
    // One version byte, then three zero flag bytes.
    TBytes versioned = {static_cast<std::uint8_t>(version), 0, 0, 0};
    versioned.insert(versioned.end(), body.begin(), body.end());
    return Box(type, versioned);
}

// The body of the first box of the type among the boxes from begin to end, entering meta,
// iprp and ipco.
bool FindBox(const TBytes& file, const char* type, std::size_t begin, std::size_t end,
             TBytes& found) {
    // Walks sibling boxes. A size below 8, which also excludes the to-end and 64-bit forms, or a
    // box running past end stops the search with false.
    while (begin + 8 <= end) {
        const std::size_t size = static_cast<std::size_t>(file[begin]) << 24 |
                                 static_cast<std::size_t>(file[begin + 1]) << 16 |
                                 static_cast<std::size_t>(file[begin + 2]) << 8 | file[begin + 3];
        if (size < 8 || begin + size > end) {
            return false;
        }
        const std::string name(file.begin() + begin + 4, file.begin() + begin + 8);
        if (name == type) {
            found.assign(file.begin() + begin + 8, file.begin() + begin + size);
            return true;
        }
        // meta is a full box, so its children start after 4 bytes of version and flags; iprp and
        // ipco have none.
        const std::size_t inner = begin + 8 + (name == "meta" ? 4 : 0);
        if ((name == "meta" || name == "iprp" || name == "ipco") &&
            FindBox(file, type, inner, begin + size, found)) {
            return true;
        }
        begin += size;
    }
    return false;
}

// A HEIC file whose primary picture is a 2 x 2 grid of 64 x 64 tiles: the cells name the tile
// items given (1 up to tiles), each tile item with a copy of its own of one coded tile or, with
// sharedData, all of them pointing at one copy. Empty when the system's encoder is missing.
TBytes GridHeic(const std::vector<int>& cells, int tiles, bool sharedData) {
    // A 64 x 64 picture with no thumbnail, so its mdat body is taken to be the one coded tile.
    const TBytes single = HeicWithThumbnail(64, 64, 0, false);
    TBytes configuration;
    TBytes coded;
    if (single.empty() || !FindBox(single, "hvcC", 0, single.size(), configuration) ||
        !FindBox(single, "mdat", 0, single.size(), coded)) {
        return {};
    }
    // Items 1 to tiles are tiles and the grid item comes next; for example, tiles = 4 gives grid
    // item 5.
    const int grid = tiles + 1;
    // Takes dataStart because iloc stores file offsets into mdat, and mdat follows meta. Every
    // field has a fixed width, so meta's size does not depend on the offsets it holds.
    const auto meta = [&](std::uint64_t dataStart) {
        // hdlr: 4 bytes of pre_defined, the type "pict", then 12 reserved bytes and an empty
        // name's terminator, 13 zeros in all.
        TBytes handler(4, 0);
        PutText(handler, "pict");
        handler.resize(handler.size() + 13, 0);
        TBytes primary;
        PutBig(primary, grid, 2);
        TBytes entries;
        // The iinf count, tiles + 1, equals grid.
        PutBig(entries, tiles + 1, 2);
        for (int item = 1; item <= grid; ++item) {
            TBytes entry;
            // infe version 2: the 16-bit item ID, protection index 0, a four-character type and an
            // empty name.
            PutBig(entry, item, 2);
            PutBig(entry, 0, 2);
            PutText(entry, item == grid ? "grid" : "hvc1");
            entry.push_back(0);
            const TBytes box = FullBox("infe", 2, entry);
            entries.insert(entries.end(), box.begin(), box.end());
        }
        TBytes derived;
        // The dimg reference goes from the grid item to the cells' items, in cell order.
        PutBig(derived, grid, 2);
        PutBig(derived, cells.size(), 2);
        for (const int cell : cells) {
            PutBig(derived, cell, 2);
        }
        // iloc version 1: 0x44 sets 4-byte offsets and lengths, and 0x00 sets no base offset and
        // no index.
        TBytes locations = {0x44, 0x00};
        PutBig(locations, grid, 2);
        for (int item = 1; item <= grid; ++item) {
            const bool isGrid = item == grid;
            PutBig(locations, item, 2);
            // The construction method is 1 (data inside idat) for the grid and 0 (file offset) for
            // the tiles; it is followed by data reference 0 and a count of one extent.
            PutBig(locations, isGrid ? 1 : 0, 2); // the grid's description is in idat
            PutBig(locations, 0, 2);
            PutBig(locations, 1, 2);
            // With sharedData, every tile item points at the one copy at dataStart; otherwise item
            // n points at copy n - 1.
            const std::uint64_t copy = sharedData ? 0 : static_cast<std::uint64_t>(item - 1);
            PutBig(locations, isGrid ? 0 : dataStart + copy * coded.size(), 4);
            PutBig(locations, isGrid ? 8 : coded.size(), 4);
        }
        // ImageGrid: version and flags, rows and columns minus one = 1 each, then a 16-bit output
        // width and height of 0x0080 = 128.
        const TBytes description = {0, 0, 1, 1, 0, 128, 0, 128};
        const auto extent = [](int side) {
            TBytes body;
            PutBig(body, side, 4);
            PutBig(body, side, 4);
            return FullBox("ispe", 0, body);
        };
        // The property indices are 1 = hvcC, 2 = 64 x 64 extent and 3 = 128 x 128 extent.
        TBytes properties = Box("hvcC", configuration);
        for (const TBytes& box : {extent(64), extent(128)}) {
            properties.insert(properties.end(), box.begin(), box.end());
        }
        TBytes associations;
        // ipma version 0 with a 32-bit entry count and a 16-bit item ID per entry.
        PutBig(associations, grid, 4);
        for (int item = 1; item <= grid; ++item) {
            PutBig(associations, item, 2);
            if (item == grid) {
                // The grid has one association, the 128 extent. Each tile has two: 0x81, meaning
                // essential and hvcC, then the 64 extent.
                associations.insert(associations.end(), {1, 3});
            } else {
                associations.insert(associations.end(), {2, 0x81, 2});
            }
        }
        TBytes itemProperties = Box("ipco", properties);
        const TBytes map = FullBox("ipma", 0, associations);
        itemProperties.insert(itemProperties.end(), map.begin(), map.end());
        TBytes body;
        for (const TBytes& box :
             {FullBox("hdlr", 0, handler), FullBox("pitm", 0, primary), FullBox("iinf", 0, entries),
              FullBox("iref", 0, Box("dimg", derived)), FullBox("iloc", 1, locations),
              Box("idat", description), Box("iprp", itemProperties)}) {
            body.insert(body.end(), box.begin(), box.end());
        }
        return FullBox("meta", 0, body);
    };
    TBytes brands;
    // ftyp: major brand heic, minor version 0, and compatible brands mif1 and heic.
    PutText(brands, "heic");
    PutBig(brands, 0, 4);
    PutText(brands, "mif1heic");
    TBytes file = Box("ftyp", brands);
    // The ftyp size plus the meta size plus mdat's 8-byte header. meta(0) has the same size as the
    // final meta, so the offset can be measured before it is known.
    const std::uint64_t dataStart = file.size() + meta(0).size() + 8;
    const TBytes header = meta(dataStart);
    file.insert(file.end(), header.begin(), header.end());
    TBytes data;
    // One coded copy when the data is shared, one per tile otherwise.
    for (int copy = 0; copy < (sharedData ? 1 : tiles); ++copy) {
        data.insert(data.end(), coded.begin(), coded.end());
    }
    const TBytes media = Box("mdat", data);
    file.insert(file.end(), media.begin(), media.end());
    return file;
}

// A grid whose cells each have a tile of their own is decoded; one whose cells share a tile,
// by naming one item again or items over the same data, is refused before any decoding.
TEST(HeifDecoder, RefusesAGridWhoseCellsShareATile) {
    const struct {
        const char* Name;
        std::vector<int> Cells;
        int Tiles;
        bool SharedData;
        bool Decodes;
    } cases[] = {
        {"own tiles", {1, 2, 3, 4}, 4, false, true},
        {"one item", {1, 1, 1, 1}, 1, false, false},
        {"one data", {1, 2, 3, 4}, 4, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBytes heic = GridHeic(c.Cells, c.Tiles, c.SharedData);
        ASSERT_FALSE(heic.empty()) << "no HEVC encoder";
        TMemoryReader source(heic.data(), heic.size());
        TDecodedImage image;
        // Reason() is read after DecodeHeif and is expected to be empty when decoding succeeds.
        const TPictureRefusal refusal;
        EXPECT_EQ(DecodeHeif(source, image), c.Decodes);
        // A refused grid leaves the image with width 0.
        EXPECT_EQ(image.Width, c.Decodes ? 128 : 0);
        EXPECT_EQ(refusal.Reason(),
                  c.Decodes ? "" : "damaged: the cells of its grid share their tiles");
    }
}

// Whichever item the file names as primary, the picture is decoded, never its thumbnail.
TEST(HeifDecoder, DecodesThePictureNotItsThumbnail) {
    for (const bool thumbnailIsPrimary : {false, true}) {
        SCOPED_TRACE(thumbnailIsPrimary ? "thumbnail named primary" : "picture primary");
        // A 96 x 64 picture with a thumbnail of at most 24 pixels, so a decoded thumbnail would
        // show up as a smaller size.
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
