/*
 * Test helpers that run outside PDF tools and read back what they produce. A scratch folder made
 * with mkdtemp holds a test's files and is removed, with everything in it, when it goes out of
 * scope. RunTool spawns a program without a shell and collects its standard output and error
 * through one pipe. RenderPage uses RunTool to have pdftoppm write one page as a binary PPM into a
 * scratch folder, then samples that image down to one pixel per point. Compare measures per-byte
 * differences between two such rasters of equal size.
 */
#include "tests/image/PdfReaders.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace mosaro::test {

TScratchFolder::TScratchFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer that
    // ends in exactly those six characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaro-image-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch folder");
    }
    // FPath is set only after mkdtemp succeeds, so a constructor that throws leaves no folder to
    // remove.
    FPath = pattern;
}

TScratchFolder::~TScratchFolder() {
    // The error_code overload keeps remove_all from throwing inside a destructor; a folder that
    // cannot be removed is left without any report.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

std::string TScratchFolder::WriteFile(const std::string& name,
                                      const std::vector<std::uint8_t>& bytes) const {
    // The name is joined as given, so a name containing a slash points into a subfolder, which
    // must already exist.
    std::string path = FPath + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open and a short write both set the stream's fail state, so this one check catches
    // either.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

TToolRun RunTool(const std::vector<std::string>& arguments) {
    // pipeEnds[0] is the read end that the parent keeps; pipeEnds[1] becomes the child's
    // descriptors 1 and 2.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    // After both dup2 actions the original write descriptor is closed in the child, so only its
    // stdout and stderr hold the pipe.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    // The pointers borrow the strings in arguments, which outlive the spawn; the trailing nullptr
    // ends the list. arguments must hold at least the program name.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp looks argv[0] up in PATH, and passing environ gives the child this process's
    // current environment.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its own write end before reading; otherwise read would never return 0 and
    // the loop below would block.
    close(pipeEnds[1]);
    TToolRun run;
    if (spawned != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error("cannot start " + arguments.front());
    }
    std::array<char, 4096> chunk{};
    ssize_t got = 0;
    // Output is read until end of file (0) or an error (-1). All of it is drained before waitpid,
    // so a child that fills the pipe cannot stall the wait.
    while ((got = read(pipeEnds[0], chunk.data(), chunk.size())) > 0) {
        run.Output.append(chunk.data(), static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal reports -1, the same value TToolRun starts with.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TToolRun QpdfCheck(const std::string& pdfPath) {
    return RunTool({"qpdf", "--check", pdfPath});
}

namespace {

// Reads the next header number of a binary PPM, skipping blanks and comments.
int ReadPpmNumber(std::istream& in) {
    // A '#' starts a comment that runs to the end of the line, and then blanks are skipped again.
    // Example: "\n# made\n33 " yields 33 and consumes the space after it. No digits at all yields
    // 0.
    int c = in.get();
    while (c != EOF && (std::isspace(c) || c == '#')) {
        if (c == '#') {
            while (c != EOF && c != '\n') {
                c = in.get();
            }
        }
        c = in.get();
    }
    int value = 0;
    while (c != EOF && std::isdigit(c)) {
        value = value * 10 + (c - '0');
        c = in.get();
    }
    return value; // the single blank after the number has been consumed
}

} // namespace

TRgbRaster RenderPage(const std::string& pdfPath, int page, const TScratchFolder& scratch) {
    // poppler smooths images drawn at less than four times their size, so the page is
    // rendered four times larger and the centre of each 4 x 4 block is taken.
    constexpr int kScale = 4;
    // Each prefix includes the page number, so renders of different pages in one folder do not
    // overwrite each other. With -singlefile, pdftoppm writes exactly prefix + ".ppm".
    const std::string prefix = scratch.Path() + "/page" + std::to_string(page);
    const std::string number = std::to_string(page);
    // 72 * 4 = 288 dpi turns each point into a 4 x 4 block. Setting -f and -l to the same number
    // renders only that page.
    const TToolRun run = RunTool({"pdftoppm", "-r", std::to_string(72 * kScale), "-f", number, "-l",
                                  number, "-singlefile", pdfPath, prefix});
    // Any printed text counts as failure, even with exit code 0, so a warning about the PDF fails
    // the test.
    if (run.ExitCode != 0 || !run.Output.empty()) {
        throw std::runtime_error("pdftoppm failed (" + std::to_string(run.ExitCode) +
                                 "): " + run.Output);
    }
    std::ifstream in(prefix + ".ppm", std::ios::binary);
    std::string magic(2, '\0');
    in.read(magic.data(), 2);
    if (magic != "P6") {
        throw std::runtime_error("pdftoppm wrote no binary PPM");
    }
    const int width = ReadPpmNumber(in);
    const int height = ReadPpmNumber(in);
    // Only a maximum value of 255 is accepted, so each channel is one byte and the buffer below
    // holds width * height * 3 bytes.
    if (ReadPpmNumber(in) != 255) {
        throw std::runtime_error("unexpected PPM depth");
    }
    std::vector<std::uint8_t> large(static_cast<std::size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(large.data()), static_cast<std::streamsize>(large.size()));
    if (!in) {
        throw std::runtime_error("short PPM");
    }
    TRgbRaster raster;
    // Integer division drops any partial block at the right or bottom edge.
    raster.Width = width / kScale;
    raster.Height = height / kScale;
    for (int y = 0; y < raster.Height; ++y) {
        for (int x = 0; x < raster.Width; ++x) {
            // Example with width 132, x = 1, y = 0: the row is 0 * 4 + 2 = 2 and the column is 4 +
            // 2 = 6, giving byte (2 * 132 + 6) * 3 = 810.
            const std::size_t at = (static_cast<std::size_t>(y * kScale + kScale / 2) * width +
                                    x * kScale + kScale / 2) *
                                   3;
            raster.Pixels.insert(raster.Pixels.end(), large.begin() + at, large.begin() + at + 3);
        }
    }
    return raster;
}

TRasterDifference Compare(const TRgbRaster& a, const TRgbRaster& b) {
    if (a.Width != b.Width || a.Height != b.Height) {
        throw std::runtime_error("rasters of different sizes");
    }
    TRasterDifference difference;
    double total = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
        // Differences are taken per channel byte, not per pixel; widening to int keeps the
        // subtraction from wrapping.
        const int delta = std::abs(int(a.Pixels[i]) - int(b.Pixels[i]));
        total += delta;
        difference.Largest = std::max(difference.Largest, delta);
    }
    // Empty rasters give a mean of 0 instead of a division by zero.
    difference.Mean = a.Pixels.empty() ? 0 : total / static_cast<double>(a.Pixels.size());
    return difference;
}

} // namespace mosaro::test
