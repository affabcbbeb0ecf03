// A file that cannot make a page is named with what is wrong with it, as precisely as the
// decoder that refused it knows, and the thumbnail says the same as the job.

#include "codec/PictureRefusal.h"
#include "core/ImagePipeline.h"
#include "core/Thumbnail.h"
#include "pdf/PdfSpool.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tiffio.h>
#include <vector>
#include <zlib.h>

namespace mosaro {
namespace {

using TBytes = std::vector<std::uint8_t>;

std::uint32_t Get32(const TBytes& bytes, std::size_t at, bool bigEndian = false) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t byte = bytes.at(at + static_cast<std::size_t>(i));
        value |= bigEndian ? byte << (24 - 8 * i) : byte << (8 * i);
    }
    return value;
}

void Put32(TBytes& bytes, std::size_t at, std::uint32_t value, bool bigEndian = false) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(at + static_cast<std::size_t>(i)) =
            static_cast<std::uint8_t>(bigEndian ? value >> (24 - 8 * i) : value >> (8 * i));
    }
}

std::uint16_t Get16(const TBytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

TBytes Cut(TBytes bytes, std::size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

TBytes Corpus(const std::string& name) {
    return test::ReadBytes(std::string(MOSARO_SOURCE_DIR) + "/tests/fuzz/corpus/" + name);
}

// A PNG claiming width x height pixels in its header (its check sum made right again).
TBytes PngClaiming(std::uint32_t width, std::uint32_t height) {
    TBytes png = test::EncodePngRgb(4, 4, test::SolidPixels(4, 4, test::Red));
    Put32(png, 16, width, true);
    Put32(png, 20, height, true);
    Put32(png, 29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)), true);
    return png;
}

// A 24-bit bitmap claiming width x height pixels.
TBytes BmpClaiming(std::uint32_t width, std::uint32_t height) {
    TBytes bmp = test::EncodeBmp24(2, 2, test::SolidPixels(2, 2, test::Blue));
    Put32(bmp, 18, width);
    Put32(bmp, 22, height);
    return bmp;
}

// A JPEG with the marker given replaced at its first place (SOF0's precision, a Huffman
// table's first code count).
TBytes JpegWithByte(std::uint8_t marker, std::size_t afterMarker, std::uint8_t value) {
    test::TJpegFixtureOptions options;
    options.Width = 64;
    options.Height = 64;
    TBytes jpeg = test::GradientJpeg(options);
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) {
            jpeg.at(i + afterMarker) = value;
            return jpeg;
        }
    }
    ADD_FAILURE() << "no marker " << int{marker};
    return jpeg;
}

struct TTiffLayout {
    int Pages = 1;
    int Width = 40;
    int Height = 30;
    int Bits = 8;
    std::uint16_t SampleFormat = SAMPLEFORMAT_UINT;
    int RowsPerStrip = 10;
};

// An uncompressed grey TIFF of the layout, written by libtiff.
TBytes WriteTiff(const test::TScratchFolder& folder, const TTiffLayout& layout) {
    const std::string path = folder / "written.tif";
    {
        const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "w"), &TIFFClose);
        EXPECT_TRUE(tiff);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(layout.Width * layout.Bits / 8),
                                      0x3C);
        for (int page = 0; page < layout.Pages; ++page) {
            TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, layout.Width);
            TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, layout.Height);
            TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, layout.Bits);
            TIFFSetField(tiff.get(), TIFFTAG_SAMPLEFORMAT, layout.SampleFormat);
            TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, layout.RowsPerStrip);
            for (int y = 0; y < layout.Height; ++y) {
                TIFFWriteScanline(tiff.get(), row.data(), static_cast<std::uint32_t>(y), 0);
            }
            TIFFWriteDirectory(tiff.get());
        }
    }
    return test::ReadBytes(path);
}

// Where each directory of a little-endian TIFF starts.
std::vector<std::size_t> Directories(const TBytes& tiff) {
    std::vector<std::size_t> found;
    for (std::size_t at = Get32(tiff, 4); at != 0 && found.size() < 100;
         at = Get32(tiff, at + 2 + 12 * std::size_t{Get16(tiff, at)})) {
        found.push_back(at);
    }
    return found;
}

// Where a directory's link to the next one is.
std::size_t NextLink(const TBytes& tiff, std::size_t directory) {
    return directory + 2 + 12 * std::size_t{Get16(tiff, directory)};
}

// The last page's last strip claims more bytes than the file has left.
TBytes TiffCutInLastPage(const test::TScratchFolder& folder) {
    TBytes tiff = WriteTiff(folder, {.Pages = 3});
    const std::size_t last = Directories(tiff).back();
    for (std::size_t entry = last + 2; entry < NextLink(tiff, last); entry += 12) {
        // Three strips of ten rows: the counts, in SHORTs or LONGs, are stored apart.
        if (Get16(tiff, entry) == TIFFTAG_STRIPBYTECOUNTS) {
            const std::size_t counts = Get32(tiff, entry + 8);
            if (Get16(tiff, entry + 2) == TIFF_SHORT) {
                tiff.at(counts + 4) = 0xFF;
                tiff.at(counts + 5) = 0xFF;
            } else {
                Put32(tiff, counts + 8, 0xFFFF);
            }
        }
    }
    return tiff;
}

// A page whose compression is one libtiff has no codec for.
TBytes TiffOfUnknownCompression(const test::TScratchFolder& folder) {
    TBytes tiff = WriteTiff(folder, {});
    const std::size_t first = Directories(tiff).front();
    for (std::size_t entry = first + 2; entry < NextLink(tiff, first); entry += 12) {
        if (Get16(tiff, entry) == TIFFTAG_COMPRESSION) {
            tiff.at(entry + 8) = 34712 & 0xFF;
            tiff.at(entry + 9) = 34712 >> 8;
        }
    }
    return tiff;
}

TBytes TiffLoopingBack(const test::TScratchFolder& folder) {
    TBytes tiff = WriteTiff(folder, {.Pages = 2});
    const std::vector<std::size_t> pages = Directories(tiff);
    Put32(tiff, NextLink(tiff, pages[1]), static_cast<std::uint32_t>(pages[0]));
    return tiff;
}

// A second page whose directory is a copy of the first's, reading the first page's data.
TBytes TiffSharingData(const test::TScratchFolder& folder) {
    TBytes tiff = WriteTiff(folder, {});
    const std::size_t first = Directories(tiff).front();
    const std::size_t link = NextLink(tiff, first);
    const TBytes directory(tiff.begin() + static_cast<std::ptrdiff_t>(first),
                           tiff.begin() + static_cast<std::ptrdiff_t>(link));
    Put32(tiff, link, static_cast<std::uint32_t>(tiff.size()));
    tiff.insert(tiff.end(), directory.begin(), directory.end());
    tiff.insert(tiff.end(), 4, 0);
    return tiff;
}

// One page followed by a chain of empty directories, one more than a file may have pages.
TBytes TiffOfTooManyPages(const test::TScratchFolder& folder) {
    TBytes tiff = WriteTiff(folder, {});
    std::size_t link = NextLink(tiff, Directories(tiff).front());
    for (int page = 1; page <= 10'000; ++page) {
        Put32(tiff, link, static_cast<std::uint32_t>(tiff.size()));
        link = tiff.size() + 2;
        tiff.insert(tiff.end(), 6, 0);
    }
    return tiff;
}

struct TCase {
    std::string Name;
    TBytes Bytes;
    // The job's JPEG quality (JobJpegQuality): 0 embeds JPEG files unchanged.
    int Quality;
    std::string Reason;
};

TEST(RefusalReasons, NameWhatIsWrongInTheJobAndTheThumbnail) {
    const test::TScratchFolder folder;
    test::TJpegFixtureOptions photo;
    photo.Width = 64;
    photo.Height = 64;
    const TBytes jpeg = test::EncodeJpeg(photo, test::PhotoLikePixels(64, 64, 3));
    const TBytes png = test::EncodePngRgb(40, 30, test::PhotoLikePixels(40, 30, 7));
    const TBytes bmp = test::EncodeBmp24(40, 30, test::SolidPixels(40, 30, test::Green));
    const TBytes gif = Corpus("gif/transparent.gif");
    const TBytes webp = Corpus("webp/lossy.webp");
    const TBytes heic = Corpus("heif/photo.heic");
    const std::string tooLarge = "too large: 30,000 x 20,000 pixels, more than the limit of "
                                 "268,435,456";
    const std::vector<TCase> cases = {
        {"wide.png", PngClaiming(30000, 20000), 0, tooLarge},
        {"wide.bmp", BmpClaiming(30000, 20000), 0, tooLarge},
        {"empty.bmp", BmpClaiming(0, 20), 0, "damaged: it gives its size as 0 x 20 pixels"},
        {"cut.jpg", Cut(jpeg, jpeg.size() * 3 / 4), 80, "damaged: data ends at row 33 of 64"},
        {"cut.jpg", Cut(jpeg, jpeg.size() * 3 / 4), 0,
         "damaged: data ends before the end of the picture"},
        {"dht.jpg", JpegWithByte(0xC4, 5, 0x10), 0, "damaged: bad Huffman table"},
        {"dht.jpg", JpegWithByte(0xC4, 5, 0x10), 80, "damaged: bogus Huffman table definition"},
        {"twelve.jpg", JpegWithByte(0xC0, 4, 12), 0, "12-bit JPEG samples are not supported"},
        {"twelve.jpg", JpegWithByte(0xC0, 4, 12), 80, "12-bit JPEG samples are not supported"},
        {"cut.png", Cut(png, png.size() / 2), 0, "damaged: data ends at row 15 of 30"},
        {"cut.bmp", Cut(bmp, bmp.size() - 40 * 3 * 12), 0, "damaged: data ends at row 19 of 30"},
        {"cut.gif", Cut(gif, gif.size() - 40), 0, "damaged: data ends at row 23 of 29"},
        {"cut.webp", Cut(webp, webp.size() / 2), 0,
         "damaged: data ends after 263 of its 526 bytes"},
        {"cut.heic", Cut(heic, heic.size() / 2), 0, "damaged: unexpected end of file"},
        {"float.tif", WriteTiff(folder, {.Bits = 16, .SampleFormat = SAMPLEFORMAT_IEEEFP}), 0,
         "16-bit floating-point TIFF samples are not supported"},
        {"jpeg2000.tif", TiffOfUnknownCompression(folder), 0,
         "TIFF compression 34712 is not supported"},
        {"cut.tif", TiffCutInLastPage(folder), 0,
         "damaged: page 3 of 3: data ends at row 21 of 30"},
        {"looped.tif", TiffLoopingBack(folder), 0,
         "damaged: its chain of directories loops back to an earlier page"},
        {"shared.tif", TiffSharingData(folder), 0,
         "damaged: page 2 of 2: its data is that of an earlier page"},
        {"pages.tif", TiffOfTooManyPages(folder), 0, "too many pages: more than 10,000"},
        // After all the others on this thread: nothing of theirs is left over.
        {"text.png", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}, 0, "not a readable image"},
    };
    TPdfSpool spool;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name + " at quality " + std::to_string(c.Quality));
        const std::string path = folder.WriteFile(c.Name, c.Bytes);
        const TPreparedSource job = PrepareSource(path, {.JpegQuality = c.Quality}, spool);
        EXPECT_EQ(job.State, TPreparedSource::TState::Unreadable);
        // The whole reason, or its start where a library's own words follow (HEIF).
        EXPECT_TRUE(job.Reason.starts_with(c.Reason)) << job.Reason;
        const TThumbnail thumbnail = MakeThumbnail(path, 16, {.JpegQuality = c.Quality});
        EXPECT_EQ(thumbnail.Reason, job.Reason);
    }
}

// Reasons stay with the thread and the reading they belong to.
TEST(RefusalReasons, AreCollectedByTheInnermostReading) {
    RefusePicture("damaged: reported with no one to tell");
    const TPictureRefusal outer;
    EXPECT_EQ(outer.ReasonOr("nothing known"), "nothing known");
    RefuseDamaged("first");
    RefuseDamaged("second");
    {
        const TPictureRefusal inner;
        RefusePicture("only tried");
        EXPECT_EQ(inner.Reason(), "only tried");
    }
    EXPECT_EQ(outer.Reason(), "damaged: first");
}

} // namespace
} // namespace mosaro
