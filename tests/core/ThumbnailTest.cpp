#include "core/Thumbnail.h"

#include "core/ImagePipeline.h"
#include "core/ThumbnailCache.h"
#include "pdf/PdfSpool.h"
#include "tests/support/ExifFixtures.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mosaro::test {
namespace {

using TState = TPreparedSource::TState;

// A JPEG whose markers and tables are sound but whose coded data holds a stray marker: a
// file embedded as it is passes, one that must be decoded does not.
std::vector<std::uint8_t> JpegWithBadData() {
    TJpegFixtureOptions options;
    options.Width = 64;
    options.Height = 64;
    std::vector<std::uint8_t> jpeg = GradientJpeg(options);
    std::size_t scan = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            scan = i;
        }
    }
    const std::size_t middle = scan + (jpeg.size() - scan) / 2;
    jpeg[middle] = 0xFF;
    jpeg[middle + 1] = 0xD5;
    return jpeg;
}

// Whatever route a file takes, the thumbnail's verdict is the job's.
TEST(ThumbnailTest, JudgesEveryFileAsTheJobDoes) {
    TScratchFolder folder;
    TJpegFixtureOptions small;
    const std::vector<std::uint8_t> jpeg = GradientJpeg(small);
    std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    std::vector<std::uint8_t> png = EncodePngRgb(4, 4, SolidPixels(4, 4, Red));
    std::vector<std::uint8_t> damagedPng = png;
    damagedPng[damagedPng.size() - 20] ^= 0x55; // inside the pixel data: its check sum fails
    const std::vector<std::string> paths = {
        folder.WriteFile("good.jpg", jpeg),
        folder.WriteFile("cut.jpg", cut),
        folder.WriteFile("bad-data.jpg", JpegWithBadData()),
        folder.WriteFile("good.png", png),
        folder.WriteFile("damaged.png", damagedPng),
        folder.WriteFile("png-named.jpg", png),
        folder.WriteFile("text.jpg", {'h', 'e', 'l', 'l', 'o'}),
        folder.WriteFile("bitmap.bmp", EncodeBmp24(3, 2, SolidPixels(3, 2, Blue))),
        folder / "missing.jpg",
    };
    TPdfSpool spool;
    for (const int quality : {0, 80}) {
        for (const std::string& path : paths) {
            SCOPED_TRACE(path + " at quality " + std::to_string(quality));
            const TThumbnail thumbnail =
                MakeThumbnail(path, 16, TThumbnailRules{.JpegQuality = quality});
            const TPreparedSource job = PrepareSource(path, {.JpegQuality = quality}, spool);
            EXPECT_EQ(thumbnail.State, job.State);
            if (job.State == TState::Unreadable) {
                EXPECT_EQ(thumbnail.Reason, job.Reason);
            }
        }
    }
    // The stray marker is what makes the two routes disagree, and the thumbnail follows.
    EXPECT_EQ(MakeThumbnail(paths[2], 16, {.JpegQuality = 0}).State, TState::Ready);
    EXPECT_EQ(MakeThumbnail(paths[2], 16, {.JpegQuality = 80}).State, TState::Unreadable);
}

// A photo turned by its Exif orientation is shown upright, scaled into the square.
TEST(ThumbnailTest, IsUprightAndFitsTheSquare) {
    TScratchFolder folder;
    // Red on the left half, blue on the right; orientation 6 turns it a quarter clockwise,
    // so red comes to the top.
    constexpr int Width = 256;
    constexpr int Height = 128;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const TRgb colour = x < Width / 2 ? Red : Blue;
            pixels.insert(pixels.end(), {colour.Red, colour.Green, colour.Blue});
        }
    }
    TJpegFixtureOptions options;
    options.Width = Width;
    options.Height = Height;
    const std::string path = folder.WriteFile(
        "turned.jpg", WithExifSegment(EncodeJpeg(options, pixels), ExifBlock({.Orientation = 6})));

    for (const bool autoRotate : {true, false}) {
        SCOPED_TRACE(autoRotate ? "turned" : "as stored");
        const TThumbnail thumbnail = MakeThumbnail(path, 40, {.AutoRotate = autoRotate});
        ASSERT_EQ(thumbnail.State, TState::Ready);
        const TDecodedImage& picture = thumbnail.Picture;
        EXPECT_EQ(picture.Width, autoRotate ? 20 : 40);
        EXPECT_EQ(picture.Height, autoRotate ? 40 : 20);
        // Blue, green, red: the first pixel red, the last blue.
        const std::uint8_t* first = picture.Row(0);
        const std::uint8_t* last = picture.Row(picture.Height - 1) + (picture.Width - 1) * 4;
        EXPECT_GT(first[2], 150);
        EXPECT_LT(first[0], 100);
        EXPECT_GT(last[0], 150);
        EXPECT_LT(last[2], 100);
    }
}

// Thumbnails made on several threads hold no more than their budget: each reserves what its
// file will need decoded before reading it (a TIFF file its largest page, a JPEG its reduced
// scale), waits while the budget is full, and gives it back once made.
TEST(ThumbnailTest, ReservesFromTheBudgetBeforeDecoding) {
    TScratchFolder folder;
    const std::string png = folder / "picture.png";
    WriteSolidPng(png, 300, 200, Red, true);
    const std::string tiff = folder / "pages.tif";
    WriteGreyTiffPageSizes(tiff, {{8, 8}, {400, 300}});
    const std::string jpeg = folder / "photo.jpg";
    WriteSolidJpeg(jpeg, 1200, 800, Blue);
    const struct {
        const std::string& Path;
        std::uint64_t Bytes;
    } cases[] = {
        {png, DecodingBytes(300 * 200)},
        {tiff, DecodingBytes(400 * 300)},
        {jpeg, DecodingBytes((1200 / 8 + 1 + 128) * (800 / 8 + 1 + 128))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        TMemoryBudget budget(100);
        TMemoryBudget::TReservation full = budget.Reserve(100);
        TThumbnail made;
        std::thread maker([&] { made = MakeThumbnail(c.Path, 128, {}, &budget); });
        while (budget.Waiting() != 1) {
            std::this_thread::yield();
        }
        EXPECT_EQ(made.State, TState::NoFile); // not made while the budget is full
        full.Release();
        maker.join();
        EXPECT_EQ(made.State, TState::Ready);
        EXPECT_GT(made.Picture.Width, 0);
        EXPECT_EQ(budget.Peak(), c.Bytes);
        EXPECT_EQ(budget.Held(), 0U);
    }
}

std::shared_ptr<const TThumbnail> Sized(int width, std::int64_t size) {
    auto thumbnail = std::make_shared<TThumbnail>();
    thumbnail->Picture.Allocate(width, 1);
    thumbnail->Stamp.Size = size;
    return thumbnail;
}

TEST(ThumbnailCacheTest, KeepsTheRecentlyUsedWithinItsBoundAndOnlyListedPaths) {
    const std::uint64_t each = Sized(100, 0)->Bytes();
    TThumbnailCache cache(each * 2);
    cache.Put("a", Sized(100, 1));
    cache.Put("b", Sized(100, 2));
    ASSERT_NE(cache.Find("a"), nullptr); // a is now the last used: c pushes b out
    cache.Put("c", Sized(100, 3));
    EXPECT_EQ(cache.Find("b"), nullptr);
    EXPECT_NE(cache.Find("a"), nullptr);
    EXPECT_EQ(cache.Bytes(), each * 2);

    // A file changed since (another size, or as many bytes written later) is not held.
    EXPECT_TRUE(cache.Holds("c", {.Size = 3}));
    EXPECT_FALSE(cache.Holds("c", {.Size = 4}));
    EXPECT_FALSE(cache.Holds("c", {.Size = 3, .ModifiedSeconds = 1}));
    EXPECT_FALSE(cache.Holds("c", {.Size = 3, .ModifiedNanoseconds = 1}));
    // Replacing counts the bytes once; one larger than the bound is not kept.
    cache.Put("c", Sized(100, 4));
    EXPECT_EQ(cache.Bytes(), each * 2);
    cache.Put("huge", Sized(1000, 5));
    EXPECT_EQ(cache.Find("huge"), nullptr);

    cache.KeepOnly({"c", "elsewhere"});
    EXPECT_EQ(cache.Count(), 1U);
    EXPECT_EQ(cache.Bytes(), each);
    EXPECT_NE(cache.Find("c"), nullptr);
}

} // namespace
} // namespace mosaro::test
