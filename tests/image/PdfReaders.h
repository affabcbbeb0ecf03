#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mosaro::test {

// A folder under the system's temporary folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    ~TScratchFolder();

    const std::string& Path() const { return FPath; }
    // Writes bytes to a file in the folder and returns its path.
    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::string FPath;
};

struct TToolRun {
    int ExitCode = -1;
    std::string Output; // standard output and standard error together
};

// Runs a program with arguments, without a shell, and collects what it prints.
TToolRun RunTool(const std::vector<std::string>& arguments);

// `qpdf --check` of the file: exit code 0 and its report.
TToolRun QpdfCheck(const std::string& pdfPath);

// An RGB raster, 3 bytes per pixel, top row first.
struct TRgbRaster {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;

    const std::uint8_t* At(int x, int y) const {
        return Pixels.data() + (static_cast<std::size_t>(y) * Width + x) * 3;
    }
};

// Renders one page (from 1) of the file with pdftoppm, one pixel per point. Raises
// std::runtime_error when pdftoppm fails or prints a complaint.
TRgbRaster RenderPage(const std::string& pdfPath, int page, const TScratchFolder& scratch);

// Mean and largest absolute difference per channel between two rasters of one size.
struct TRasterDifference {
    double Mean = 0;
    int Largest = 0;
};
TRasterDifference Compare(const TRgbRaster& a, const TRgbRaster& b);

} // namespace mosaro::test
