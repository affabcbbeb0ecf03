/*
 * Makes single-colour JPEG, PNG and BMP test pictures, reads and writes whole files, and keeps a
 * temporary folder that is removed with its contents when the object goes. It also runs outside
 * programs through sh with quoted arguments, and uses qpdf and pdftoppm to check a PDF, count its
 * pages and sample a rendered pixel. RunShell is the one path to those programs: ShellQuote guards
 * every file name it receives, and its merged output and exit code decide each check's result.
 * JPEG and BMP bytes are built in memory and saved through WriteBytes, while the PNG is written by
 * libpng directly.
 */
#include "tests/job/JobFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <png.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace mosaro::testing {

void WriteJpeg(const std::string& path, int width, int height, TRgb colour, int quality,
               bool grey) {
    // libjpeg's standard error handler exits the process on a fatal error, so bad sizes or quality
    // end the test run rather than throwing.
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Compresses into a buffer that libjpeg allocates and grows; buffer and size are only valid
    // after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    // The colour space must be set before jpeg_set_defaults, which reads it to choose the
    // defaults.
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    // The TRUE limits the quantisation tables to baseline values whatever quality is asked.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * info.input_components);
    for (int x = 0; x < width; ++x) {
        // A grey picture stores only the red channel as its single sample; green and blue are
        // ignored.
        if (grey) {
            row[x] = colour.Red;
        } else {
            row[x * 3] = colour.Red;
            row[x * 3 + 1] = colour.Green;
            row[x * 3 + 2] = colour.Blue;
        }
    }
    // The colour is uniform, so the same row is handed over for every scanline until the height is
    // reached.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    WriteBytes(path, std::string(reinterpret_cast<const char*>(buffer), size));
    // libjpeg allocated the buffer with malloc.
    std::free(buffer); // NOLINT(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
}

void WritePng(const std::string& path, int width, int height, TRgb colour,
              bool transparentLeftHalf) {
    // Four bytes per pixel, row after row, matching PNG_FORMAT_RGBA with no row padding.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = colour.Red;
            p[1] = colour.Green;
            p[2] = colour.Blue;
            // For width 5, width / 2 is 2, so columns 0 and 1 get alpha 0 and the middle column
            // stays opaque.
            p[3] = transparentLeftHalf && x < width / 2 ? 0 : 255;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng derive it from width and format; failure becomes an exception
    // instead of a false return.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteBmp(const std::string& path, int width, int height, TRgb colour) {
    // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, (15 + 3) & ~3 is 16, so
    // one zero byte ends each row.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3U;
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
    std::string out = "BM";
    // Writes the lowest `bytes` bytes of value, least significant first, as the BMP header needs.
    auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>(value >> (8 * i)));
        }
    };
    // Header fields in order: file size, a reserved zero, the pixel data offset (54), the 40-byte
    // info header size, then width and height.
    put(54 + imageSize, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    // A positive height makes the rows run bottom-up, which is invisible here because every row is
    // the same.
    put(static_cast<std::uint32_t>(height), 4);
    // One plane and 24 bits per pixel, no compression, the pixel data size, the resolution pair,
    // then zero palette counts.
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(imageSize, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // BMP stores each pixel as blue, green, red.
            out.push_back(static_cast<char>(colour.Blue));
            out.push_back(static_cast<char>(colour.Green));
            out.push_back(static_cast<char>(colour.Red));
        }
        out.append(stride - static_cast<std::uint32_t>(width) * 3, '\0');
    }
    WriteBytes(path, out);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string rather than an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // Truncates any earlier file; an open or write failure leaves the stream failed and throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

TScratchFolder::TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaro-test.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    Folder = pattern;
}

TScratchFolder::~TScratchFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(Folder, ignored);
}

std::string TScratchFolder::Join(const std::string& name) const {
    const std::filesystem::path path = std::filesystem::path(Folder) / name;
    // Makes any subfolders in name, so Join("a/b.png") creates Folder/a; a failure throws.
    std::filesystem::create_directories(path.parent_path());
    return path.string();
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Each quote closes the quoted run, adds an escaped quote and reopens: it's becomes
            // 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

TProgramResult RunShell(const std::string& commandLine,
                        const std::map<std::string, std::string>& environment) {
    std::string line;
    for (const auto& [name, value] : environment) {
        // Assignments placed before the command set the variables for that command alone.
        line += name + "=" + ShellQuote(value) + " ";
    }
    // exec makes the command replace sh, so the exit status is its own. Standard error is merged
    // into the output, and standard input reads /dev/null so nothing waits for input.
    line += "exec " + commandLine + " 2>&1 </dev/null";
    // popen already runs its string through a shell, so the built line is quoted once more to
    // reach the inner sh unchanged.
    const std::string shell = "sh -c " + ShellQuote(line);
    TProgramResult result;
    FILE* pipe = popen(shell.c_str(), "r");
    if (pipe == nullptr) {
        // When popen fails, ExitCode stays -1 and Output stays empty.
        return result;
    }
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.Output.append(buffer, count);
    }
    const int status = pclose(pipe);
    // A command ended by a signal reports -1 as well.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool PassesQpdfCheck(const std::string& pdf) {
    const auto result = RunShell("qpdf --check " + ShellQuote(pdf));
    // Needs both a zero exit and qpdf's clean-file message, because a successful check can still
    // print warnings.
    return result.ExitCode == 0 &&
           result.Output.find("No syntax or stream encoding errors") != std::string::npos;
}

int PageCount(const std::string& pdf) {
    const auto result = RunShell("qpdf --show-npages " + ShellQuote(pdf));
    // std::atoi reads the leading number from the output; a failed run gives -1.
    return result.ExitCode == 0 ? std::atoi(result.Output.c_str()) : -1;
}

bool RenderedColour(const std::string& pdf, int page, double x, double y, TRgb& colour, int dpi) {
    const std::string prefix = pdf + ".render";
    const auto result = RunShell("pdftoppm -r " + std::to_string(dpi) + " -f " +
                                 std::to_string(page) + " -l " + std::to_string(page) +
                                 " -singlefile " + ShellQuote(pdf) + " " + ShellQuote(prefix));
    const std::string ppm = ReadBytes(prefix + ".ppm");
    // The rendered file is removed before any check, so neither a failure nor success leaves it
    // behind.
    std::remove((prefix + ".ppm").c_str());
    if (result.ExitCode != 0 || ppm.rfind("P6", 0) != 0) {
        return false;
    }
    std::istringstream header(ppm);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    // Reads the binary PPM header: magic, width, height and maximum value.
    header >> magic >> width >> height >> maximum;
    // Skips the single whitespace byte that follows the maximum value and starts the pixel data.
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    // A fraction of 1.0 would land one past the edge and is clamped: x = 1.0 with width 149 gives
    // 149, then 148.
    const int px = std::min(width - 1, static_cast<int>(x * width));
    const int py = std::min(height - 1, static_cast<int>(y * height));
    // Three bytes per pixel, row-major from the top-left corner.
    const std::size_t at = start + (static_cast<std::size_t>(py) * width + px) * 3;
    if (width <= 0 || height <= 0 || at + 2 >= ppm.size()) {
        return false;
    }
    colour = {static_cast<std::uint8_t>(ppm[at]), static_cast<std::uint8_t>(ppm[at + 1]),
              static_cast<std::uint8_t>(ppm[at + 2])};
    return true;
}

bool Near(TRgb a, TRgb b, int tolerance) {
    // TRgb channels are promoted to int, so the differences can be negative before std::abs.
    return std::abs(a.Red - b.Red) <= tolerance && std::abs(a.Green - b.Green) <= tolerance &&
           std::abs(a.Blue - b.Blue) <= tolerance;
}

} // namespace mosaro::testing
