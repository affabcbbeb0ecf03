#pragma once

#include "codec/PngRowFilter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace mosaro {

class THeapMemoryStream;
class TPdfDeflater;

// Deflates rows of whole-byte samples either as they are or after PNG's row filters, whichever
// comes out smaller. Photos shrink by a third through the filters; screenshots and scanned
// pages, whose rows repeat what came before, grow through them. So the first rows (at least
// 16, an eighth of the picture, at most 4 MiB of samples; the whole of a small picture) are
// held and deflated both ways, and the rest follows the way that made them smaller.
class TSampleDeflater {
public:
    // Rows of rowBytes bytes, pixelBytes a pixel, height rows in all, deflated into bytes.
    TSampleDeflater(THeapMemoryStream& bytes, std::size_t rowBytes, std::size_t pixelBytes,
                    int height);
    TSampleDeflater(const TSampleDeflater&) = delete;
    TSampleDeflater& operator=(const TSampleDeflater&) = delete;
    ~TSampleDeflater();

    void Put(const std::uint8_t* row);
    // Ends the deflated data; after the last row.
    void Finish();
    // Whether the rows went through the filters (the stream then needs /Predictor 15). Known
    // once the first rows are in, and always after Finish.
    bool Filtered() const { return FFiltered; }

private:
    void Decide();
    void Deflate(const std::uint8_t* row);

    THeapMemoryStream& FBytes;
    std::size_t FRowBytes;
    std::size_t FPixelBytes;
    std::size_t FTrialRows;
    std::vector<std::uint8_t> FHeld;
    std::size_t FHeldRows = 0;
    bool FDecided = false;
    bool FFiltered = false;
    std::optional<TPngRowFilter> FFilter;
    std::unique_ptr<TPdfDeflater> FDeflater;
};

} // namespace mosaro
