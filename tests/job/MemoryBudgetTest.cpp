// The workers' memory budget: pictures are prepared together only while what their headers
// claim fits in it, and a picture larger than the whole budget still runs, alone.

#include "core/MemoryBudget.h"

#include "core/ImagePipeline.h"
#include "pdf/PdfSpool.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <thread>

namespace mosaro {
namespace {

// Waits (without a time limit) until the budget has this many reservations waiting.
void AwaitWaiting(const TMemoryBudget& budget, unsigned count) {
    while (budget.Waiting() != count) {
        std::this_thread::yield();
    }
}

TEST(MemoryBudget, WaitsForRoomAndGrantsAnOversizedReservationAlone) {
    TMemoryBudget budget(100);
    auto first = budget.Reserve(60);
    auto second = budget.Reserve(40);
    EXPECT_EQ(budget.Held(), 100U);

    // Neither the 10 bytes nor the one larger than the budget fit now; both wait.
    TMemoryBudget::TReservation small;
    TMemoryBudget::TReservation huge;
    std::thread smallTaker([&] { small = budget.Reserve(10); });
    AwaitWaiting(budget, 1);
    std::thread hugeTaker([&] { huge = budget.Reserve(500); });
    AwaitWaiting(budget, 2);
    EXPECT_EQ(budget.Held(), 100U);

    first.Release();
    smallTaker.join(); // 10 fits beside the 40 still held; 500 does not
    EXPECT_EQ(budget.Waiting(), 1U);
    second.Release();
    small.Release();
    hugeTaker.join(); // granted once nothing else is held
    EXPECT_EQ(budget.Held(), 500U);
    huge.Release();
    EXPECT_EQ(budget.Held(), 0U);
    EXPECT_EQ(budget.Peak(), 500U);
}

// Pictures on the decode route reserve what their headers claim (taken row by row, as these
// are): with room for one at a time, four workers hold no more than one picture's worth, and
// every picture is still made ready.
TEST(MemoryBudget, PipelineHoldsNoMoreThanTheBudget) {
    test::TScratchFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        const std::string path = folder / ("p" + std::to_string(i) + ".png");
        test::WriteSolidPng(path, 40, 30, test::Red, true); // with alpha: decoded, not copied
        paths.push_back(path);
    }
    paths.push_back(folder / "missing.png");
    const std::uint64_t onePicture = StreamingBytes(40 * 30);
    TPdfSpool spool;
    TImagePipeline pipeline(paths, TPreparationRules{}, 4, spool, onePicture);
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
        EXPECT_EQ(pipeline.Take().State, TPreparedSource::TState::Ready) << paths[i];
    }
    EXPECT_EQ(pipeline.Take().State, TPreparedSource::TState::NoFile);
    EXPECT_EQ(pipeline.Budget().Peak(), onePicture);
    EXPECT_EQ(pipeline.Budget().Held(), 0U);
}

// Pictures decoded whole reserve their claimed size too, multi-page TIFFs included.
TEST(MemoryBudget, PicturesDecodedWholeReserveTheirClaimedSize) {
    test::TScratchFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(folder / ("scan" + std::to_string(i) + ".tif"));
        test::WriteGreyTiffPages(paths.back(), 2, 40, 30);
    }
    const std::uint64_t onePicture = DecodingBytes(40 * 30);
    TPdfSpool spool;
    TImagePipeline pipeline(paths, TPreparationRules{}, 4, spool, onePicture);
    for (const std::string& path : paths) {
        const TPreparedSource source = pipeline.Take();
        EXPECT_EQ(source.State, TPreparedSource::TState::Ready) << path;
        EXPECT_EQ(source.MorePages.size(), 1U) << path;
    }
    EXPECT_EQ(pipeline.Budget().Peak(), onePicture);
    EXPECT_EQ(pipeline.Budget().Held(), 0U);
}

// A TIFF's pages are decoded one after another: the file reserves what its largest page needs,
// wherever it stands, not what the first one claims.
TEST(MemoryBudget, ATiffReservesForItsLargestPage) {
    test::TScratchFolder folder;
    const std::vector<std::string> paths = {folder / "small-first.tif"};
    test::WriteGreyTiffPageSizes(paths.front(), {{8, 8}, {400, 300}, {20, 10}});
    TPdfSpool spool;
    TImagePipeline pipeline(paths, TPreparationRules{}, 2, spool);
    const TPreparedSource source = pipeline.Take();
    ASSERT_EQ(source.State, TPreparedSource::TState::Ready);
    EXPECT_EQ(source.MorePages.size(), 2U);
    EXPECT_EQ(LargestPagePixels(source), 400U * 300U);
    EXPECT_EQ(pipeline.Budget().Peak(), DecodingBytes(400 * 300));
}

} // namespace
} // namespace mosaro
