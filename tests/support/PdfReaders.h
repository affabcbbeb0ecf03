#pragma once

// Checks of written PDFs by independent readers: qpdf for the structure, pdftoppm for what a
// page looks like.

#include "tests/support/ImageFiles.h"
#include "tests/support/ProgramRun.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mosaro::test {

class TScratchFolder;

// `qpdf --check` of the file: its exit code and report.
TProgramRun QpdfCheck(const std::string& pdfPath);
// qpdf --check accepts the file (exit 0 and no syntax or stream errors).
bool PassesQpdfCheck(const std::string& pdfPath);
// The number of pages qpdf counts; -1 when it fails.
int PageCount(const std::string& pdfPath);

// The colours are equal within a tolerance per channel.
bool Near(TRgb a, TRgb b, int tolerance = 24);

// An RGB raster, 3 bytes per pixel, top row first.
struct TRgbRaster {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;

    const std::uint8_t* At(int x, int y) const {
        return Pixels.data() + (static_cast<std::size_t>(y) * Width + x) * 3;
    }
};

// Reads a binary 8-bit PPM (P6) as pdftoppm writes it. Raises std::runtime_error when the
// file is not one or is cut short.
TRgbRaster ReadPpm(const std::string& path);

// Renders one page (from 1) of the file with pdftoppm, one pixel per point. Raises
// std::runtime_error when pdftoppm fails or prints a complaint.
TRgbRaster RenderPage(const std::string& pdfPath, int page, const TScratchFolder& scratch);

// A region of a page in points from its top-left corner.
struct TPointRegion {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// Renders a region of one page (from 1) with pdftoppm, one pixel per point, as RenderPage does.
TRgbRaster RenderRegion(const std::string& pdfPath, int page, const TPointRegion& region);

// Renders one page (from 1) with pdftoppm at the given resolution and gives the colour at a
// point given as fractions of the page width and height from the top-left corner; false when
// pdftoppm fails.
bool RenderedColour(const std::string& pdfPath, int page, double x, double y, TRgb& colour,
                    int dpi = 18);

// Mean and largest absolute difference per channel between two rasters of one size.
struct TRasterDifference {
    double Mean = 0;
    int Largest = 0;
    // Peak signal-to-noise ratio in dB (infinite for equal rasters).
    double Psnr = 0;
};
TRasterDifference Compare(const TRgbRaster& a, const TRgbRaster& b);

} // namespace mosaro::test
