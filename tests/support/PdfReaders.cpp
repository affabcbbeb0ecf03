/*
 * Wraps qpdf and pdftoppm so tests can check a written PDF from outside. qpdf answers structural
 * questions through its exit code and report. pdftoppm renders pages to PPM files, which ReadPpm
 * loads into a TRgbRaster. RenderPage and RenderRegion both go through RenderPoints, which renders
 * at four times 72 dpi and keeps one pixel per point. RenderedColour renders at a chosen
 * resolution and samples a single spot. Compare measures how far two rasters of one size differ.
 */
#include "tests/support/PdfReaders.h"

#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>

namespace mosaro::test {

TProgramRun QpdfCheck(const std::string& pdfPath) {
    return RunTool({"qpdf", "--check", pdfPath});
}

bool PassesQpdfCheck(const std::string& pdfPath) {
    const TProgramRun run = QpdfCheck(pdfPath);
    // A zero exit code alone does not count as passing; qpdf's report must also contain this
    // phrase.
    return run.ExitCode == 0 &&
           run.Output.find("No syntax or stream encoding errors") != std::string::npos;
}

int PageCount(const std::string& pdfPath) {
    const TProgramRun run = RunTool({"qpdf", "--show-npages", pdfPath});
    // atoi reads the leading digits of qpdf's output, so "3\n" gives 3, and output that does not
    // start with digits gives 0.
    return run.ExitCode == 0 ? std::atoi(run.Output.c_str()) : -1;
}

bool Near(TRgb a, TRgb b, int tolerance) {
    // The uint8_t fields promote to int, so the difference can be negative before abs; for
    // example, 30 - 220 = -190 gives 190.
    return std::abs(a.Red - b.Red) <= tolerance && std::abs(a.Green - b.Green) <= tolerance &&
           std::abs(a.Blue - b.Blue) <= tolerance;
}

namespace {

// Reads the next header number of a binary PPM, skipping blanks and comments.
int ReadPpmNumber(std::istream& in) {
    int c = in.get();
    // Any mix of blanks and comments is skipped before the digits; a '#' comment runs to the end
    // of its line.
    while (c != EOF && (std::isspace(c) || c == '#')) {
        if (c == '#') {
            while (c != EOF && c != '\n') {
                c = in.get();
            }
        }
        c = in.get();
    }
    int value = 0;
    // Only decimal digits are read, so a header with no digits at this point yields 0.
    while (c != EOF && std::isdigit(c)) {
        value = value * 10 + (c - '0');
        c = in.get();
    }
    return value; // the single blank after the number has been consumed
}

// Runs pdftoppm on one page; the picture lands in prefix + ".ppm".
TProgramRun RunPdftoppm(const std::string& pdfPath, int page, int dpi, const std::string& prefix) {
    const std::string number = std::to_string(page);
    return RunTool({"pdftoppm", "-r", std::to_string(dpi), "-f", number, "-l", number,
                    "-singlefile", pdfPath, prefix});
}

} // namespace

TRgbRaster ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic(2, '\0');
    in.read(magic.data(), 2);
    // An empty or unreadable file leaves magic as two NUL bytes, which also fails this test.
    if (magic != "P6") {
        throw std::runtime_error(path + " is no binary PPM");
    }
    TRgbRaster raster;
    raster.Width = ReadPpmNumber(in);
    raster.Height = ReadPpmNumber(in);
    // Only 8-bit samples are accepted, so each pixel below is exactly 3 bytes.
    if (ReadPpmNumber(in) != 255) {
        throw std::runtime_error("unexpected PPM depth");
    }
    // Widening to size_t before multiplying keeps Width * Height * 3 from overflowing int.
    raster.Pixels.resize(static_cast<std::size_t>(raster.Width) * raster.Height * 3);
    in.read(reinterpret_cast<char*>(raster.Pixels.data()),
            static_cast<std::streamsize>(raster.Pixels.size()));
    // A file shorter than its header promises leaves the stream in a failed state.
    if (!in) {
        throw std::runtime_error("short PPM");
    }
    return raster;
}

namespace {

// One colour per point of a region (or the whole page when width is 0): poppler smooths
// images drawn at less than four times their size, so the page is rendered four times larger
// and the centre of each 4 x 4 block is taken.
TRgbRaster RenderPoints(const std::string& pdfPath, int page, const std::string& prefix,
                        const TPointRegion* region) {
    // At 72 * 4 = 288 dpi, each PDF point becomes a 4 x 4 block of pixels.
    constexpr int kScale = 4;
    const std::string number = std::to_string(page);
    std::vector<std::string> arguments = {
        "pdftoppm", "-r", std::to_string(72 * kScale), "-f", number, "-l", number};
    // Region bounds are given in points, so each one is scaled by kScale into the pixel units that
    // -x, -y, -W and -H take; for example, Left 10 becomes -x 40.
    if (region != nullptr) {
        for (const auto& [flag, value] : {std::pair{"-x", region->Left},
                                          {"-y", region->Top},
                                          {"-W", region->Width},
                                          {"-H", region->Height}}) {
            arguments.insert(arguments.end(), {flag, std::to_string(value * kScale)});
        }
    }
    arguments.insert(arguments.end(), {"-singlefile", pdfPath, prefix});
    const TProgramRun run = RunTool(arguments);
    // Any printed text counts as failure, because RunTool collects pdftoppm's warnings into Output
    // along with its errors.
    if (run.ExitCode != 0 || !run.Output.empty()) {
        throw std::runtime_error("pdftoppm failed (" + std::to_string(run.ExitCode) +
                                 "): " + run.Output);
    }
    const TRgbRaster large = ReadPpm(prefix + ".ppm");
    TRgbRaster raster;
    // Integer division drops any partial block at the right or bottom edge.
    raster.Width = large.Width / kScale;
    raster.Height = large.Height / kScale;
    for (int y = 0; y < raster.Height; ++y) {
        for (int x = 0; x < raster.Width; ++x) {
            // Offset 2 inside each block keeps the sample away from the block's edges; for
            // example, point (3, 1) reads large pixel (14, 6).
            const std::uint8_t* centre = large.At(x * kScale + kScale / 2, y * kScale + kScale / 2);
            raster.Pixels.insert(raster.Pixels.end(), centre, centre + 3);
        }
    }
    return raster;
}

} // namespace

TRgbRaster RenderPage(const std::string& pdfPath, int page, const TScratchFolder& scratch) {
    // Each page number gets its own file name inside the scratch folder.
    return RenderPoints(pdfPath, page, scratch / ("page" + std::to_string(page)), nullptr);
}

TRgbRaster RenderRegion(const std::string& pdfPath, int page, const TPointRegion& region) {
    // The PPM is written next to the PDF, named after it and the page number, and is not removed
    // afterwards.
    return RenderPoints(pdfPath, page, pdfPath + ".region" + std::to_string(page), &region);
}

bool RenderedColour(const std::string& pdfPath, int page, double x, double y, TRgb& colour,
                    int dpi) {
    const std::string prefix = pdfPath + ".render";
    // The exit code is checked only after the PPM has been read and deleted, so any file a failed
    // run leaves behind is still removed.
    const TProgramRun run = RunPdftoppm(pdfPath, page, dpi, prefix);
    TRgbRaster raster;
    try {
        raster = ReadPpm(prefix + ".ppm");
    } catch (const std::runtime_error&) {
        raster = {};
    }
    std::remove((prefix + ".ppm").c_str());
    if (run.ExitCode != 0 || raster.Width <= 0 || raster.Height <= 0) {
        return false;
    }
    // Fractions become pixel indices by truncation and are clamped to the last pixel, so 1.0 stays
    // inside the raster; for example, x 0.5 on a raster 153 pixels wide picks column 76.
    const int px = std::min(raster.Width - 1, static_cast<int>(x * raster.Width));
    const int py = std::min(raster.Height - 1, static_cast<int>(y * raster.Height));
    const std::uint8_t* pixel = raster.At(px, py);
    colour = {pixel[0], pixel[1], pixel[2]};
    return true;
}

TRasterDifference Compare(const TRgbRaster& a, const TRgbRaster& b) {
    // Pixels are compared byte by byte, so equal dimensions guarantee equal byte counts.
    if (a.Width != b.Width || a.Height != b.Height) {
        throw std::runtime_error("rasters of different sizes");
    }
    TRasterDifference difference;
    double total = 0;
    double squares = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
        const int delta = std::abs(int(a.Pixels[i]) - int(b.Pixels[i]));
        total += delta;
        squares += static_cast<double>(delta) * delta;
        difference.Largest = std::max(difference.Largest, delta);
    }
    const auto count = static_cast<double>(a.Pixels.size());
    difference.Mean = a.Pixels.empty() ? 0 : total / count;
    // PSNR is 10·log10(255²·n / Σd²); if every byte is off by 1, this gives 10·log10(65025) ≈ 48.1
    // dB. Identical rasters, including empty ones, give infinity.
    difference.Psnr = squares == 0 ? std::numeric_limits<double>::infinity()
                                   : 10 * std::log10(255.0 * 255.0 * count / squares);
    return difference;
}

} // namespace mosaro::test
