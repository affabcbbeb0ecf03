// Files built to exhaust memory or time are refused from their first bytes or their structure:
// the tool's peak memory stays small whatever the files claim or weigh.

#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace mosaro {
namespace {

using test::ShellQuote;

// Appends value as four bytes, most significant first, the order PNG uses for chunk lengths and
// checksums.
void PutBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Appends one PNG chunk: the data length, the four-letter type, the data, then a CRC-32 over the
// type and data only, as the format requires. start marks where the type begins, so the length
// field stays out of the checksum.
void PutChunk(std::vector<std::uint8_t>& png, const char* type,
              const std::vector<std::uint8_t>& data) {
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBigEndian(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, png.size() - start)));
}

// A PNG whose header claims width x 1 pixels of 16-bit RGBA, with a little pixel data.
std::vector<std::uint8_t> WidePngHeader(std::uint32_t width) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, width);
    PutBigEndian(header, 1);
    // Bit depth 16 and colour type 6 (RGBA) make each pixel 8 bytes, and the three zeros choose
    // the standard compression and filter methods with no interlacing. A width of (1 << 28) + 64
    // thus claims a row of just over 2 GiB, and 0x7FFFFFFF one near 16 GiB, while the file stays a
    // few hundred bytes.
    header.insert(header.end(), {16, 6, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    // The IDAT holds only 4096 zero bytes, compressed, far short of one claimed row, so the file
    // stays small whatever width it claims.
    std::vector<std::uint8_t> zeros(4096, 0);
    std::vector<std::uint8_t> packed(compressBound(zeros.size()));
    // compress reads size as the buffer's capacity and sets it to the bytes written, hence the
    // resize that follows.
    uLongf size = packed.size();
    compress(packed.data(), &size, zeros.data(), zeros.size());
    packed.resize(size);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

// Appends the low size bytes of value, least significant first, for the little-endian TIFF byte
// order.
void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A little-endian TIFF of one 1 x 1 grey page, whose header fields are replaced or joined by
// the entries given (tag, type, count, value), its next directory at nextDirectory.
std::vector<std::uint8_t> TinyTiff(std::vector<std::array<std::uint32_t, 4>> extra,
                                   std::uint32_t nextDirectory = 0) {
    // The default directory in TIFF tag numbers: width and length 1, 8 bits per sample, no
    // compression, one sample per pixel, and one strip of 1 byte at offset 8. Type 3 is SHORT and
    // type 4 is LONG.
    std::vector<std::array<std::uint32_t, 4>> entries = {
        {256, 4, 1, 1}, {257, 4, 1, 1}, {258, 3, 1, 8}, {259, 3, 1, 1},
        {262, 3, 1, 1}, {273, 4, 1, 8}, {277, 3, 1, 1}, {279, 4, 1, 1}};
    for (const auto& entry : extra) {
        // An extra entry whose tag is already present replaces that entry instead of adding a
        // duplicate.
        std::erase_if(entries, [&](const auto& e) { return e[0] == entry[0]; });
        entries.push_back(entry);
    }
    // TIFF wants directory entries in ascending tag order; arrays compare element by element, so
    // sorting orders them by tag first.
    std::sort(entries.begin(), entries.end());
    std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0};
    PutLittleEndian(tiff, 12, 4); // the directory, after the header and the pixel
    // The single pixel byte at offset 8, padded with three zeros so the directory begins at 12 as
    // the header says.
    tiff.insert(tiff.end(), {0x80, 0, 0, 0});
    PutLittleEndian(tiff, static_cast<std::uint32_t>(entries.size()), 2);
    for (const auto& [tag, type, count, value] : entries) {
        PutLittleEndian(tiff, tag, 2);
        PutLittleEndian(tiff, type, 2);
        PutLittleEndian(tiff, count, 4);
        // A SHORT value fills only the first two bytes of the four-byte value field, so two zero
        // bytes pad it; a LONG takes all four.
        PutLittleEndian(tiff, value, type == 3 ? 2 : 4);
        if (type == 3) {
            PutLittleEndian(tiff, 0, 2);
        }
    }
    // Zero ends the chain of directories; any other value sends a reader to another page at that
    // offset.
    PutLittleEndian(tiff, nextDirectory, 4);
    return tiff;
}

// A TIFF whose first page leads into a chain of empty directories longer than any file has.
std::vector<std::uint8_t> EndlessTiff() {
    // Drops the tiny page's closing zero offset and writes in its place one pointing just past
    // itself, where the first empty directory begins.
    std::vector<std::uint8_t> tiff = TinyTiff({}, 0);
    tiff.resize(tiff.size() - 4);
    PutLittleEndian(tiff, static_cast<std::uint32_t>(tiff.size() + 4), 4);
    constexpr std::uint32_t Directories = 100000;
    for (std::uint32_t i = 0; i < Directories; ++i) {
        // Each directory is a zero entry count followed by the offset of the next, which starts
        // right after these 4 bytes; only the last points to 0. 100,000 directories of 6 bytes add
        // 600,000 bytes.
        PutLittleEndian(tiff, 0, 2);
        PutLittleEndian(tiff, i + 1 < Directories ? static_cast<std::uint32_t>(tiff.size() + 4) : 0,
                        4);
    }
    return tiff;
}

// Each hostile file is run together with a good PNG, so a PDF is still written and the refused
// file must be named, with exit status 1.
TEST(CliHostileFiles, AreRefusedWithLittleMemory) {
    const test::TScratchFolder scratch;
    // The files at indexes 2 to 5 start as a few bytes and are grown below by index, so their
    // order here matters.
    std::vector<std::string> hostile = {
        scratch.WriteFile("wide.png", WidePngHeader((1U << 28) + 64)),
        scratch.WriteFile("widest.png", WidePngHeader(0x7FFFFFFF)),
        scratch.WriteFile("zeros.png", {}),
        scratch.WriteFile("huge.bmp", {'B', 'M'}),
        scratch.WriteFile("huge.webp", {'R', 'I', 'F', 'F', 0xF8, 0xFF, 0xFF, 0x3F, 'W', 'E', 'B',
                                        'P', 'V', 'P', '8', ' '}),
        scratch.WriteFile("huge.heic", {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'}),
        scratch.WriteFile("wide.tif", TinyTiff({{256, 4, 1, 0x7FFFFFFF}, {257, 4, 1, 0x7FFFFFFF}})),
        scratch.WriteFile("endless.tif", EndlessTiff()),
    };
    // resize_file pads with zeros, which filesystems with sparse files keep as holes: the files
    // claim 1 GiB or 4 GiB while using little disk.
    std::error_code error;
    std::filesystem::resize_file(hostile[2], std::uintmax_t{1} << 30, error);
    std::filesystem::resize_file(hostile[3], std::uintmax_t{4} << 30, error);
    std::filesystem::resize_file(hostile[4], std::uintmax_t{1} << 30, error);
    std::filesystem::resize_file(hostile[5], std::uintmax_t{1} << 30, error);
    if (error) {
        GTEST_SKIP() << "no sparse files here: " << error.message();
    }
    const std::string good = scratch.Join("good.png");
    test::WriteSolidPng(good, 40, 30, test::Red);
    for (const std::string& file : hostile) {
        SCOPED_TRACE(file);
        // GNU time with -f %M writes the peak resident set size in kilobytes to peak.txt. HOME
        // points into the scratch folder for the run.
        const std::string peak = scratch.Join("peak.txt");
        const std::string line =
            "/usr/bin/time -f %M -o " + ShellQuote(peak) + " " + ShellQuote(MOSARO_CLI_PATH) +
            " --quiet --settings " + ShellQuote(scratch.Join("none.ini")) + " --keep-order -o " +
            ShellQuote(scratch.Join("out.pdf")) + " " + ShellQuote(file) + " " + ShellQuote(good);
        const test::TProgramRun run = test::RunShell(line, {{"HOME", scratch.Path()}});
        EXPECT_EQ(run.ExitCode, 1) << run.Output; // written, one input skipped
        EXPECT_NE(run.Output.find(file), std::string::npos) << run.Output;
        // Kilobytes. The sanitizers' own bookkeeping counts in; what was refused would have
        // taken gigabytes.
        std::string figures = test::ReadText(peak); // a line on the exit status comes first
        // The peak is on the last line: trailing newlines are dropped, then the text after the
        // last newline is parsed. If there is no newline, rfind gives npos and npos + 1 wraps to
        // 0, so a one-line file is read whole.
        while (!figures.empty() && figures.back() == '\n') {
            figures.pop_back();
        }
        const long kilobytes = std::stol(figures.substr(figures.rfind('\n') + 1));
        // 160 MiB, written in kilobytes as time reports it.
        EXPECT_LT(kilobytes, 160 * 1024);
    }
}

// A run of the tool in the scratch folder: the first 100,000 bytes it prints, its exit status
// and its peak memory in kilobytes.
struct TMeasuredRun {
    std::string Output;
    int ExitCode = -1;
    long Kilobytes = 0;
};

// Runs the tool inside the scratch folder through env -C, so relative names in arguments resolve
// there. Standard output goes to printed.txt, and the exit status is taken from time's report, not
// from the shell run.
TMeasuredRun RunMeasured(const test::TScratchFolder& scratch, const std::string& arguments) {
    const std::string peak = scratch.Join("peak.txt");
    const std::string printed = scratch.Join("printed.txt");
    test::RunShell("env -C " + ShellQuote(scratch.Path()) + " /usr/bin/time -f %M -o " +
                       ShellQuote(peak) + " " + ShellQuote(MOSARO_CLI_PATH) + " --quiet " +
                       arguments + " >" + ShellQuote(printed),
                   {{"HOME", scratch.Path()}});
    TMeasuredRun measured;
    std::ifstream output(printed, std::ios::binary);
    // The buffer is sized to 100,000 bytes first and then cut to gcount, the count actually read,
    // so a huge output is never held whole.
    measured.Output.resize(100'000);
    output.read(measured.Output.data(), static_cast<std::streamsize>(measured.Output.size()));
    measured.Output.resize(static_cast<std::size_t>(output.gcount()));
    // "Command exited with non-zero status N" comes first when the status is not 0.
    std::string figures = test::ReadText(peak);
    const std::string status = "non-zero status ";
    const std::size_t at = figures.find(status);
    // With no status line the tool exited 0; otherwise the number after the phrase is parsed, and
    // stoi stops at the newline.
    measured.ExitCode = at == std::string::npos ? 0 : std::stoi(figures.substr(at + status.size()));
    while (!figures.empty() && figures.back() == '\n') {
        figures.pop_back();
    }
    measured.Kilobytes = std::stol(figures.substr(figures.rfind('\n') + 1));
    return measured;
}

// Writes start as the file's beginning, then pads the file with zeros up to size. Returns false
// when the filesystem refuses that size, so the caller can skip instead of failing.
bool Sparse(const std::string& path, const std::string& start, std::uintmax_t size) {
    test::WriteText(path, start);
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return !error;
}

TEST(CliHostileFiles, SettingsAndProjectFilesOfAnySizeTakeLittleMemory) {
    const test::TScratchFolder scratch;
    const std::string good = scratch.Join("good.png");
    test::WriteSolidPng(good, 40, 30, test::Red);
    // 200 GiB and 100 GiB of zeros after a valid start, checked against the tool's size limits.
    if (!Sparse(scratch.Join("huge.ini"), "[Output]\nQuality=90\n", std::uintmax_t{200} << 30) ||
        !Sparse(scratch.Join("huge.list"), "2,1\r\n0,0,0,good.png\r\n",
                std::uintmax_t{100} << 30)) {
        GTEST_SKIP() << "no sparse files here";
    }
    // Ten million blank lines before a section, about 10 MB, under the 16 MiB limit the first case
    // expects, so this file must be read and the run end with 0.
    test::WriteText(scratch.Join("blank.ini"), std::string(10'000'000, '\n') + "[Page]\nSize=3\n");
    // A header promising 5,000,000 entries, followed by 7.5 million lines that are not entries: 15
    // MB in all.
    std::string junk = "2,5000000\r\n";
    for (int i = 0; i < 7'500'000; ++i) {
        junk += "x\n";
    }
    test::WriteText(scratch.Join("junk.list"), junk);
    // 20,000 entries naming files that are never created in the scratch folder.
    std::string missing = "2,20000\r\n";
    for (int i = 0; i < 20'000; ++i) {
        missing += "0," + std::to_string(i) + ",0,gone" + std::to_string(i) + ".jpg\r\n";
    }
    test::WriteText(scratch.Join("missing.list"), missing);
    // One entry whose path is 10,000,000 characters long.
    test::WriteText(scratch.Join("long.list"),
                    "2,1\r\n0,0,0," + std::string(10'000'000, 'n') + ".jpg\r\n");
    // Named is a substring the output must contain. An empty Named always matches, since find of
    // an empty string returns 0, so the blank.ini case rests on its exit 0, zero printed lines and
    // the memory bound.
    struct TCase {
        const char* Inputs;
        int ExitCode;
        const char* Named;
        std::size_t MaxLines;
    };
    const TCase cases[] = {
        // Refused by its size, naming it: nothing is written.
        {"--settings huge.ini good.png", 3,
         "the settings file huge.ini is larger than 16 MiB, more than any settings file holds", 1},
        {"--settings blank.ini good.png", 0, "", 0},
        {"huge.list good.png", 1, "huge.list is larger than 256 MiB", 1},
        {"junk.list good.png", 1, "corrupt file junk.list", 1},
        // The first few missing files are named, the rest counted.
        {"missing.list good.png", 1, "skipped 19,990 more entries of missing.list", 11},
        {"long.list good.png", 1, "skipped 1 entry of long.list: longer than a path can be", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Inputs);
        // Cases that bring their own settings file keep it; the others are given none.ini.
        const std::string settings =
            std::string(c.Inputs).starts_with("--settings") ? "" : "--settings none.ini ";
        const TMeasuredRun measured =
            RunMeasured(scratch, "--keep-order -o out.pdf " + settings + c.Inputs);
        EXPECT_EQ(measured.ExitCode, c.ExitCode);
        EXPECT_NE(measured.Output.find(c.Named), std::string::npos) << measured.Output;
        // The line bound limits repetition: 11 for missing.list is ten named files plus the
        // summary line, and 19,990 is 20,000 minus those ten.
        EXPECT_LE(std::count(measured.Output.begin(), measured.Output.end(), '\n'),
                  static_cast<std::ptrdiff_t>(c.MaxLines))
            << measured.Output.substr(0, 2000);
        EXPECT_LT(measured.Output.size(), 4000U);
        EXPECT_LT(measured.Kilobytes, 160 * 1024);
    }
}

// Each input that cannot be read must be reported with its cause from the system or the decoder,
// whether it is given on the command line or listed in a project file.
TEST(CliHostileFiles, WhatCannotBeReadIsNamedWithItsCause) {
    const test::TScratchFolder scratch;
    const std::string good = scratch.Join("good.png");
    test::WriteSolidPng(good, 40, 30, test::Red);
    // A relative link to its own name: opening it resolves back to itself until the system stops
    // with too many levels of symbolic links.
    std::filesystem::create_symlink("loop", scratch.Join("loop"));
    test::WriteText(scratch.Join("odd.list"),
                    "2,2\r\n0,0,0,zero\r\n1,0,-1,/dev/\r\n0,1,0," + scratch.Join("loop") + "\r\n");
    // A bit flipped in a code count of a Huffman table: refused at the quality that embeds
    // the file unchanged, as the decoder refuses it at the others.
    std::vector<std::uint8_t> jpeg = test::GradientJpeg({});
    // 0xFF 0xC4 marks a Huffman table. The 2-byte marker, the 2-byte length and a class-and-id
    // byte come first, so table + 5 is the first of the 16 code counts.
    const std::vector<std::uint8_t> huffman = {0xFF, 0xC4};
    const auto table = std::search(jpeg.begin(), jpeg.end(), huffman.begin(), huffman.end());
    ASSERT_NE(table, jpeg.end());
    *(table + 5) ^= 0x10;
    scratch.WriteFile("dht.jpg", jpeg);
    const test::TProgramRun run = test::RunShell(
        "env -C " + ShellQuote(scratch.Path()) + " " + ShellQuote(MOSARO_CLI_PATH) +
            " --quiet --settings none.ini -q 100 --keep-order -o out.pdf loop odd.list dht.jpg "
            "/dev/zero good.png",
        {{"HOME", scratch.Path()}});
    // 1 because good.png still yields a PDF while each other input is skipped.
    EXPECT_EQ(run.ExitCode, 1);
    // /dev/zero and the loop link each appear twice, once given directly and once through
    // odd.list, and the messages must tell the two apart.
    const std::vector<std::string> named = {
        "skipped loop: Too many levels of symbolic links",
        "skipped /dev/zero (listed in odd.list): not a regular file",
        "skipped " + scratch.Join("loop") +
            " (listed in odd.list): Too many levels of symbolic links",
        "skipped /dev/zero: not a regular file",
        "skipped dht.jpg: damaged: bad Huffman table",
    };
    for (const std::string& line : named) {
        EXPECT_NE(run.Output.find(line), std::string::npos) << line << "\n" << run.Output;
    }
}

} // namespace
} // namespace mosaro
