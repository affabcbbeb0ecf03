#pragma once

// Helpers shared by the job and command-line tests: image files made on the spot, a
// scratch folder, and the independent PDF readers.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mosaro::testing {

struct TRgb {
    std::uint8_t Red, Green, Blue;
};

// A picture of one colour (JPEG, PNG with an optional transparent left half, 24-bit BMP).
void WriteJpeg(const std::string& path, int width, int height, TRgb colour, int quality = 90,
               bool grey = false);
void WritePng(const std::string& path, int width, int height, TRgb colour,
              bool transparentLeftHalf = false);
void WriteBmp(const std::string& path, int width, int height, TRgb colour);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// A fresh folder under the temporary directory, removed with everything in it at the end.
class TScratchFolder {
public:
    TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    ~TScratchFolder();

    const std::string& Path() const { return Folder; }
    // Path() + "/" + name; creates the folders on the way.
    std::string Join(const std::string& name) const;

private:
    std::string Folder;
};

// Quotes a text for sh.
std::string ShellQuote(const std::string& text);

struct TProgramResult {
    int ExitCode = -1;
    std::string Output; // standard output and standard error together
};
// Runs a shell command line with the given environment additions and collects its output.
TProgramResult RunShell(const std::string& commandLine,
                        const std::map<std::string, std::string>& environment = {});

// qpdf --check accepts the file (exit 0 and no warnings).
bool PassesQpdfCheck(const std::string& pdf);
int PageCount(const std::string& pdf);
// Renders one page (1-based) with pdftoppm at the given resolution and returns the colour at
// a point given as fractions of the page width and height from the top-left corner; false
// when pdftoppm fails.
bool RenderedColour(const std::string& pdf, int page, double x, double y, TRgb& colour,
                    int dpi = 18);
// The colours are equal within a tolerance per channel.
bool Near(TRgb a, TRgb b, int tolerance = 24);

} // namespace mosaro::testing
