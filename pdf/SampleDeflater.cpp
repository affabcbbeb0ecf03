/*
 * Deflates whole-byte sample rows into bytes, choosing between plain deflate and PNG row filters
 * by a trial. Put holds the first FTrialRows rows; Decide deflates them both ways into scratch
 * streams, keeps the smaller way, replays the held rows through it and frees them, and every later
 * Put goes straight through Deflate. Finish must come after the last row; it decides on whatever
 * is held when fewer rows came than the trial wanted.
 */
#include "pdf/SampleDeflater.h"

#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfObjects.h"

#include <algorithm>

namespace mosaro {

namespace {

constexpr std::size_t MinTrialRows = 16;
constexpr std::size_t MaxTrialBytes = std::size_t{4} << 20;

// The size the rows deflate to, as they are or filtered.
std::int64_t TrialSize(const std::vector<std::uint8_t>& rows, std::size_t rowBytes,
                       std::size_t pixelBytes, bool filtered) {
    THeapMemoryStream out;
    TPdfDeflater deflater(out, filtered ? TPdfDeflater::TTuning::FilteredRows
                                        : TPdfDeflater::TTuning::Streams);
    if (!filtered) {
        deflater.Put(rows.data(), rows.size());
    } else {
        TPngRowFilter filter(rowBytes, pixelBytes);
        for (std::size_t at = 0; at < rows.size(); at += rowBytes) {
            deflater.Put(filter.Filter(rows.data() + at), filter.FilteredBytes());
        }
    }
    deflater.Finish();
    return out.Size();
}

} // namespace

TSampleDeflater::TSampleDeflater(THeapMemoryStream& bytes, std::size_t rowBytes,
                                 std::size_t pixelBytes, int height)
    : FBytes(bytes), FRowBytes(rowBytes), FPixelBytes(pixelBytes) {
    const std::size_t rows = static_cast<std::size_t>(std::max(height, 0));
    const std::size_t affordable =
        std::max<std::size_t>(MaxTrialBytes / std::max<std::size_t>(rowBytes, 1), 1);
    // Height 1000 with 3000-byte rows: an eighth is 125, above 16 and within 4 MiB / 3000 = 1398
    // rows, so 125 rows. Height 10 gives max(16, 1) = 16, cut to 10 on the next line; height 0
    // gives 0, raised to 1.
    FTrialRows = std::min(std::max(MinTrialRows, rows / 8), affordable);
    FTrialRows = std::max<std::size_t>(std::min(FTrialRows, rows), 1);
}

TSampleDeflater::~TSampleDeflater() = default;

void TSampleDeflater::Put(const std::uint8_t* row) {
    if (FDecided) {
        Deflate(row);
        return;
    }
    FHeld.insert(FHeld.end(), row, row + FRowBytes);
    if (++FHeldRows >= FTrialRows) {
        Decide();
    }
}

void TSampleDeflater::Finish() {
    if (!FDecided) {
        Decide();
    }
    FDeflater->Finish();
}

void TSampleDeflater::Decide() {
    // A tie or an empty trial (Finish with no rows) stays unfiltered.
    FFiltered = !FHeld.empty() && TrialSize(FHeld, FRowBytes, FPixelBytes, true) <
                                      TrialSize(FHeld, FRowBytes, FPixelBytes, false);
    FDecided = true;
    FDeflater = std::make_unique<TPdfDeflater>(
        FBytes, FFiltered ? TPdfDeflater::TTuning::FilteredRows : TPdfDeflater::TTuning::Streams);
    if (FFiltered) {
        FFilter.emplace(FRowBytes, FPixelBytes);
    }
    for (std::size_t at = 0; at < FHeld.size(); at += FRowBytes) {
        Deflate(FHeld.data() + at);
    }
    // Swapping with an empty vector releases the capacity, which clear() would keep.
    std::vector<std::uint8_t>().swap(FHeld);
}

void TSampleDeflater::Deflate(const std::uint8_t* row) {
    if (FFilter) {
        FDeflater->Put(FFilter->Filter(row), FFilter->FilteredBytes());
    } else {
        FDeflater->Put(row, FRowBytes);
    }
}

} // namespace mosaro
