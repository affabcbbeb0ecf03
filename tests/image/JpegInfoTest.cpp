/*
 * Tests ReadJpegInfo, which either refuses a JPEG stream or fills TJpegInfo with its height,
 * width, bits per pixel over all components and whether an Adobe marker applies. ReadJpegInfoCases
 * runs parameterised cases, each a file paired with the expected answer. The files come from three
 * sources: libjpeg output through the fixtures, marker sequences built by hand from Segment, Frame
 * and kScan, and table and header checks built from FrameOf, ScanOf and HuffmanOf. Two further
 * tests damage a libjpeg file, once by flipping Huffman count bits and once by cutting it short.
 */
#include "pdf/JpegInfo.h"

#include "tests/image/BytesStream.h"
#include "tests/support/ImageFiles.h"

#include <array>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace mosaro {
namespace {

using test::TBytesStream;
using test::TJpegColour;
using test::TJpegFixtureOptions;
using TBytes = std::vector<std::uint8_t>;

// Concatenates the parts in the order given, so a case reads from left to right as the file does.
TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes joined;
    for (const auto& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

const TBytes kSoi = {0xFF, 0xD8};

// The length field counts its own two bytes and the data but not the marker: dataLength 14 gives
// 16, written big-endian as 00 10, and the whole segment is 18 bytes. start opens the data and
// zeros fill the rest; the largest dataLength that fits is 65533, which large_app_segment uses.
TBytes Segment(std::uint8_t marker, std::size_t dataLength, const std::string& start = {}) {
    const std::size_t length = dataLength + 2;
    TBytes segment = {0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                      static_cast<std::uint8_t>(length)};
    segment.insert(segment.end(), start.begin(), start.end());
    segment.resize(4 + dataLength, 0);
    return segment;
}

// Builds a start-of-frame segment. Its length of 8 + 3 per component covers the length field,
// precision, height, width and count, so three components give 17. Height and width go big-endian,
// and component c gets id c, sampling 1 by 1 (0x11) and quantisation table 0.
TBytes Frame(std::uint8_t marker, int height, int width, int components, int precision = 8) {
    const int length = 8 + 3 * components;
    TBytes frame = {0xFF,
                    marker,
                    0,
                    static_cast<std::uint8_t>(length),
                    static_cast<std::uint8_t>(precision),
                    static_cast<std::uint8_t>(height >> 8),
                    static_cast<std::uint8_t>(height),
                    static_cast<std::uint8_t>(width >> 8),
                    static_cast<std::uint8_t>(width),
                    static_cast<std::uint8_t>(components)};
    for (int c = 1; c <= components; ++c) {
        frame.insert(frame.end(), {static_cast<std::uint8_t>(c), 0x11, 0});
    }
    return frame;
}

// A Huffman table with one code of length 1 for the symbol 0, in the given class and slot.
TBytes Huffman(std::uint8_t classAndSlot) {
    // Length 20 covers the length field, the class-and-slot byte, 16 code counts and one symbol.
    // The count for length 1 is 1, the other fifteen are zero, and the 0 pushed last is the
    // symbol.
    TBytes table = {0xFF, 0xC4, 0, 2 + 17 + 1, classAndSlot, 1};
    table.resize(table.size() + 15, 0);
    table.push_back(0);
    return table;
}

// Quantisation table 0 (all ones) and Huffman tables DC 0 and AC 0: what a scan of Frame()
// components needs.
const TBytes kTables = Join({Segment(0xDB, 65, std::string(1, '\0') + std::string(64, '\1')),
                             Huffman(0x00), Huffman(0x10)});
// The header of a scan of component 1 with tables 0, its DC band alone (valid whether the
// frame is sequential or progressive).
const TBytes kScanHeader = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0};
// The tables, a scan header, some entropy-coded bytes and the end of the image.
const TBytes kScan = Join({kTables, kScanHeader, TBytes(16, 0x5A), {0xFF, 0xD9}});
// An APP0 segment of 14 data bytes starting with JFIF.
const TBytes kJfif = Segment(0xE0, 14, "JFIF");
// An APP14 segment of 12 data bytes starting with Adobe; short_adobe_segment shows that a 5-byte
// one is not taken as Adobe's.
const TBytes kAdobe = Segment(0xEE, 12, "Adobe");

// Runs of 0xFF that may stand before a marker, as odd_fill_between_segments places one.
TBytes Fill(int count) {
    TBytes fill(static_cast<std::size_t>(count), 0xFF);
    return fill;
}

// What a recognised file's frame header and markers give.
struct TExpectedInfo {
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    // Bits over all components: 8 per component here, so 1, 3 and 4 components give 8, 24 and 32.
    std::int32_t ComponentBits = 0;
    bool AdobeMarker = false;
};

struct TInfoCase {
    const char* Name;
    TBytes File;
    bool Recognised;
    TExpectedInfo Expected;
};

// Lets gtest print a failing case by its name instead of by its bytes.
void PrintTo(const TInfoCase& c, std::ostream* out) {
    *out << c.Name;
}

class ReadJpegInfoCases : public testing::TestWithParam<TInfoCase> {};

TEST_P(ReadJpegInfoCases, ReadsTheFrameHeaderOrRefuses) {
    const TInfoCase& c = GetParam();
    TBytesStream stream(c.File);
    TJpegInfo info;
    // ASSERT stops here when recognition differs, so fields are compared only for files that
    // should pass; a refused file's info is never looked at.
    ASSERT_EQ(ReadJpegInfo(stream, info), c.Recognised);
    if (c.Recognised) {
        EXPECT_EQ(info.Height, c.Expected.Height);
        EXPECT_EQ(info.Width, c.Expected.Width);
        EXPECT_EQ(info.ComponentBits, c.Expected.ComponentBits);
        EXPECT_EQ(info.AdobeMarker, c.Expected.AdobeMarker);
    }
}

// The arguments run width then height, while TExpectedInfo lists height first: Options(Grey, 17,
// 5) expects {5, 17, 8, false}.
TJpegFixtureOptions Options(TJpegColour colour, int width, int height) {
    TJpegFixtureOptions options;
    options.Colour = colour;
    options.Width = width;
    options.Height = height;
    return options;
}

TBytes LibjpegFile(TJpegFixtureOptions options) {
    return test::GradientJpeg(options);
}

// Without the marker, EncodeJpeg also leaves the ink values uninverted, so the file is plain
// four-component data at 9 by 7.
TBytes WithoutAdobe(TJpegColour colour) {
    TJpegFixtureOptions options = Options(colour, 9, 7);
    options.AdobeMarker = false;
    return LibjpegFile(options);
}

TBytes Progressive() {
    TJpegFixtureOptions options = Options(TJpegColour::Rgb, 33, 20);
    options.Progressive = true;
    return LibjpegFile(options);
}

// Asks libjpeg for arithmetic coding; the arithmetic case below expects the file to be refused.
TBytes Arithmetic() {
    TJpegFixtureOptions options = Options(TJpegColour::Rgb, 33, 20);
    options.Arithmetic = true;
    return LibjpegFile(options);
}

// RestartRows 1 puts a restart marker after every MCU row of the 40 by 48 picture, inside the
// entropy-coded data.
TBytes WithRestarts() {
    TJpegFixtureOptions options = Options(TJpegColour::Rgb, 40, 48);
    options.RestartRows = 1;
    return LibjpegFile(options);
}

// Fill bytes spliced in front of the marker that follows SOI of a libjpeg file.
TBytes LibjpegWithFill(int count) {
    // Offset 2 is just after FF D8, so count 2 turns FF D8 FF xx into FF D8 FF FF FF xx: extra
    // fill before the first marker.
    TBytes file = LibjpegFile(Options(TJpegColour::Grey, 12, 10));
    file.insert(file.begin() + 2, static_cast<std::size_t>(count), 0xFF);
    return file;
}

// Refused cases carry kNone, since their fields are not compared.
const TExpectedInfo kNone{};

// Real encoder output. Grey, RGB, CMYK and YCCK give 8, 24, 32 and 32 bits, and for four
// components the Adobe flag follows the marker. Progressive and restart files pass, as does any
// number of fill bytes after SOI; only the arithmetic-coded file is refused.
INSTANTIATE_TEST_SUITE_P(
    LibjpegFiles, ReadJpegInfoCases,
    testing::Values(
        TInfoCase{"grey", LibjpegFile(Options(TJpegColour::Grey, 17, 5)), true, {5, 17, 8, false}},
        TInfoCase{
            "rgb", LibjpegFile(Options(TJpegColour::Rgb, 640, 480)), true, {480, 640, 24, false}},
        TInfoCase{
            "cmyk_adobe", LibjpegFile(Options(TJpegColour::Cmyk, 9, 7)), true, {7, 9, 32, true}},
        TInfoCase{"cmyk_plain", WithoutAdobe(TJpegColour::Cmyk), true, {7, 9, 32, false}},
        TInfoCase{"ycck", LibjpegFile(Options(TJpegColour::Ycck, 9, 7)), true, {7, 9, 32, true}},
        TInfoCase{"progressive", Progressive(), true, {20, 33, 24, false}},
        TInfoCase{"restart_markers", WithRestarts(), true, {48, 40, 24, false}},
        TInfoCase{"arithmetic", Arithmetic(), false, kNone},
        TInfoCase{"one_fill_byte", LibjpegWithFill(1), true, {10, 12, 8, false}},
        TInfoCase{"two_fill_bytes", LibjpegWithFill(2), true, {10, 12, 8, false}},
        TInfoCase{"five_fill_bytes", LibjpegWithFill(5), true, {10, 12, 8, false}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Hand-built marker sequences. SOF C0, C1 and C2 pass while C3, C5 and C9 are refused, and a
// standalone FF 01 carries no length and is passed over. Lengths 0 and 1 fall below the two bytes
// the field itself takes. Zero sizes, precision 12 and component counts other than 1, 3 and 4 are
// refused, as is 65535 by 65535, while 16384 by 16384 passes. The file must hold a scan with data
// and an end marker, Adobe counts only before the first scan, and only the first frame counts.
INSTANTIATE_TEST_SUITE_P(
    MarkerWalk, ReadJpegInfoCases,
    testing::Values(
        TInfoCase{
            "sof0", Join({kSoi, kJfif, Frame(0xC0, 6, 5, 3), kScan}), true, {6, 5, 24, false}},
        TInfoCase{"sof1", Join({kSoi, Frame(0xC1, 300, 2, 1), kScan}), true, {300, 2, 8, false}},
        TInfoCase{"sof2_widest",
                  Join({kSoi, Frame(0xC2, 1, 65535, 3), kScan}),
                  true,
                  {1, 65535, 24, false}},
        TInfoCase{"sof3_lossless", Join({kSoi, Frame(0xC3, 6, 5, 3), kScan}), false, kNone},
        TInfoCase{"sof9_arithmetic", Join({kSoi, Frame(0xC9, 6, 5, 3), kScan}), false, kNone},
        TInfoCase{"sof5_hierarchical", Join({kSoi, Frame(0xC5, 6, 5, 3), kScan}), false, kNone},
        TInfoCase{"no_soi", Join({{0xFF, 0xD9}, Frame(0xC0, 6, 5, 3), kScan}), false, kNone},
        TInfoCase{"eight_bytes", {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0}, false, kNone},
        TInfoCase{"empty", {}, false, kNone},
        TInfoCase{"odd_fill_between_segments",
                  Join({kSoi, kJfif, Fill(1), Frame(0xC0, 6, 5, 3), kScan}),
                  true,
                  {6, 5, 24, false}},
        TInfoCase{"standalone_marker_before_frame",
                  Join({kSoi, {0xFF, 0x01}, Frame(0xC0, 6, 5, 3), kScan}),
                  true,
                  {6, 5, 24, false}},
        TInfoCase{"segment_length_zero",
                  Join({kSoi, {0xFF, 0xE1, 0, 0}, Frame(0xC0, 6, 5, 3), kScan}), false, kNone},
        TInfoCase{"segment_length_one",
                  Join({kSoi, {0xFF, 0xE1, 0, 1}, Frame(0xC0, 6, 5, 3), kScan}), false, kNone},
        TInfoCase{"segment_past_the_end", Join({kSoi, {0xFF, 0xE1, 0xFF, 0xF0}, kScan}), false,
                  kNone},
        TInfoCase{"garbage_between_segments",
                  Join({kSoi, kJfif, {0x12}, Frame(0xC0, 6, 5, 3), kScan}), false, kNone},
        TInfoCase{"large_app_segment",
                  Join({kSoi, Segment(0xE2, 65533, "ICC_PROFILE"), Frame(0xC2, 6, 5, 3), kScan}),
                  true,
                  {6, 5, 24, false}},
        TInfoCase{"zero_height", Join({kSoi, Frame(0xC0, 0, 5, 3), kScan}), false, kNone},
        TInfoCase{"zero_width", Join({kSoi, Frame(0xC0, 6, 0, 3), kScan}), false, kNone},
        TInfoCase{"twelve_bit_samples", Join({kSoi, Frame(0xC1, 6, 5, 3, 12), kScan}), false,
                  kNone},
        TInfoCase{"zero_components", Join({kSoi, Frame(0xC0, 6, 5, 0), kScan}), false, kNone},
        TInfoCase{"adobe_after_cmyk_frame",
                  Join({kSoi, Frame(0xC0, 6, 5, 4), kAdobe, kScan}),
                  true,
                  {6, 5, 32, true}},
        TInfoCase{"adobe_after_scan_ignored",
                  Join({kSoi, Frame(0xC0, 6, 5, 4), kScan, kAdobe, kScan}),
                  true,
                  {6, 5, 32, false}},
        TInfoCase{"app14_of_another_writer",
                  Join({kSoi, Segment(0xEE, 12, "Other"), Frame(0xC0, 6, 5, 4), kScan}),
                  true,
                  {6, 5, 32, false}},
        TInfoCase{"short_adobe_segment",
                  Join({kSoi, Segment(0xEE, 5, "Adobe"), Frame(0xC0, 6, 5, 4), kScan}),
                  true,
                  {6, 5, 32, false}},
        TInfoCase{"two_components", Join({kSoi, Frame(0xC0, 6, 5, 2), kScan}), false, kNone},
        TInfoCase{"many_components", Join({kSoi, Frame(0xC0, 6, 5, 255), kScan}), false, kNone},
        TInfoCase{"at_the_pixel_bound",
                  Join({kSoi, Frame(0xC0, 16384, 16384, 1), kScan}),
                  true,
                  {16384, 16384, 8, false}},
        TInfoCase{"beyond_the_pixel_bound", Join({kSoi, Frame(0xC0, 65535, 65535, 3), kScan}),
                  false, kNone},
        TInfoCase{"no_end_marker",
                  Join({kSoi, Frame(0xC0, 6, 5, 3), kTables, kScanHeader, TBytes(16, 0x5A)}), false,
                  kNone},
        TInfoCase{"no_scan", Join({kSoi, Frame(0xC0, 6, 5, 3), kJfif, {0xFF, 0xD9}}), false, kNone},
        TInfoCase{"scan_without_data",
                  Join({kSoi, Frame(0xC0, 6, 5, 3), kTables, kScanHeader, {0xFF, 0xD9}}), false,
                  kNone},
        TInfoCase{"stuffing_restarts_and_tables_between_scans",
                  Join({kSoi,
                        Frame(0xC2, 6, 5, 3),
                        kTables,
                        kScanHeader,
                        {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xFF, 0xD1, 0x78},
                        Huffman(0x00),
                        kScanHeader,
                        {0x9A},
                        {0xFF, 0xD9}}),
                  true,
                  {6, 5, 24, false}},
        TInfoCase{"bytes_after_the_end",
                  Join({kSoi, Frame(0xC0, 6, 5, 1), kScan, TBytes(9, 7)}),
                  true,
                  {6, 5, 8, false}},
        TInfoCase{
            "start_of_image_inside_the_scan",
            Join({kSoi, Frame(0xC0, 6, 5, 3), kTables, kScanHeader, {0x12, 0xFF, 0xD8}, kScan}),
            false, kNone},
        TInfoCase{"first_frame_counts",
                  Join({kSoi, Frame(0xC0, 6, 5, 4), Frame(0xC0, 60, 50, 3), kScan}),
                  true,
                  {6, 5, 32, false}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Tables and headers as a decoder checks them before a scan.
using TComponentField = std::array<std::uint8_t, 3>; // id, sampling factors, table
using TScanField = std::array<std::uint8_t, 2>;      // id, DC and AC table

// Wraps data as a segment whose length is the data size + 2: three data bytes give 00 05.
TBytes WithLength(std::uint8_t marker, const TBytes& data) {
    const std::size_t length = data.size() + 2;
    return Join(
        {{0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)},
         data});
}

// A frame with precision 8, height 6 and width 5. Each component field holds an id, a sampling
// byte (horizontal factor in the high nibble, vertical in the low) and a quantisation table
// number.
TBytes FrameOf(std::uint8_t marker, std::initializer_list<TComponentField> components) {
    TBytes data = {8, 0, 6, 0, 5, static_cast<std::uint8_t>(components.size())};
    for (const auto& component : components) {
        data.insert(data.end(), component.begin(), component.end());
    }
    return WithLength(marker, data);
}

// The defaults give a full sequential band, 0 to 63, with no approximation. Each scan field is a
// component id and a byte naming its DC table in the high nibble and its AC table in the low; 16
// bytes of 0x5A follow as entropy-coded data.
TBytes ScanOf(std::initializer_list<TScanField> components, std::uint8_t start = 0,
              std::uint8_t end = 63, std::uint8_t approximation = 0) {
    TBytes data = {static_cast<std::uint8_t>(components.size())};
    for (const auto& component : components) {
        data.insert(data.end(), component.begin(), component.end());
    }
    data.insert(data.end(), {start, end, approximation});
    return Join({WithLength(0xDA, data), TBytes(16, 0x5A)});
}

// A Huffman table with the given count of codes for each length 1, 2, ... and symbols 0, 1, ...
// (or the given symbols).
TBytes HuffmanOf(std::uint8_t classAndSlot, TBytes counts, TBytes symbols = {}) {
    // Missing lengths count zero. Symbols not given are filled as i % 12, which stays below the 16
    // that dc_symbol_above_15 crosses: counts {1, 2} make 3 codes with symbols 0, 1 and 2.
    counts.resize(16, 0);
    std::size_t total = 0;
    for (std::uint8_t count : counts) {
        total += count;
    }
    for (std::size_t i = symbols.size(); i < total; ++i) {
        symbols.push_back(static_cast<std::uint8_t>(i % 12));
    }
    // The length is 1 + 16 + the symbol count + 2; for counts {1, 2} that is 22.
    return WithLength(0xC4, Join({{classAndSlot}, counts, symbols}));
}

const TBytes kEnd = {0xFF, 0xD9};
const TBytes kOneComponent = FrameOf(0xC0, {{1, 0x11, 0}});
// Component 1 is sampled 2 by 2 and the others 1 by 1, so an interleaved MCU holds 4 + 1 + 1 = 6
// blocks.
const TBytes kThreeComponents = FrameOf(0xC0, {{1, 0x22, 0}, {2, 0x11, 0}, {3, 0x11, 0}});

// Checks a decoder makes before a scan. A faulty table matters only when a scan uses it: in the
// passing cases slot 1 goes unused, or a sound table replaces the faulty one first.
// damaged_table_before_a_later_scan is refused because the second scan uses the redefined AC
// table. Tables must hold at most 256 codes, sampling factors must be 1 to 4, slots 0 to 3 and
// classes 0 and 1. Three 2 by 2 components make 12 blocks per MCU, over 10. A progressive DC
// refinement scan reads no table, so 0x33, which names undefined tables, passes.
INSTANTIATE_TEST_SUITE_P(
    Tables, ReadJpegInfoCases,
    testing::Values(
        TInfoCase{"sound",
                  Join({kSoi, kThreeComponents, kTables, ScanOf({{1, 0x00}, {2, 0x00}, {3, 0x00}}),
                        kEnd}),
                  true,
                  {6, 5, 24, false}},
        TInfoCase{"tables_before_the_frame",
                  Join({kSoi, kTables, kOneComponent, ScanOf({{1, 0x00}}), kEnd}),
                  true,
                  {6, 5, 8, false}},
        TInfoCase{
            "more_than_256_codes",
            Join({kSoi, kOneComponent, kTables, HuffmanOf(0x10, {0, 0, 0, 0, 0, 0, 0, 0, 255, 2}),
                  ScanOf({{1, 0x00}}), kEnd}),
            false, kNone},
        TInfoCase{"codes_overflow_their_length",
                  Join({kSoi, kOneComponent, kTables, HuffmanOf(0x00, {1, 2}), ScanOf({{1, 0x00}}),
                        kEnd}),
                  false, kNone},
        TInfoCase{
            "all_codes_of_one_length", // the all-ones code is reserved
            Join({kSoi, kOneComponent, kTables, HuffmanOf(0x10, {2}), ScanOf({{1, 0x00}}), kEnd}),
            false, kNone},
        TInfoCase{"fewer_symbols_than_counted",
                  Join({kSoi, kOneComponent, kTables,
                        WithLength(0xC4, Join({{0x00, 0, 3}, TBytes(14, 0), {0}})),
                        ScanOf({{1, 0x00}}), kEnd}),
                  false, kNone},
        TInfoCase{"dc_symbol_above_15",
                  Join({kSoi, kOneComponent, kTables, HuffmanOf(0x00, {1}, {16}),
                        ScanOf({{1, 0x00}}), kEnd}),
                  false, kNone},
        TInfoCase{
            "huffman_slot_4",
            Join({kSoi, kOneComponent, kTables, HuffmanOf(0x04, {1}), ScanOf({{1, 0x00}}), kEnd}),
            false, kNone},
        TInfoCase{
            "huffman_class_2",
            Join({kSoi, kOneComponent, kTables, HuffmanOf(0x20, {1}), ScanOf({{1, 0x00}}), kEnd}),
            false, kNone},
        TInfoCase{
            "faulty_table_no_scan_uses",
            Join({kSoi, kOneComponent, kTables, HuffmanOf(0x01, {2}), ScanOf({{1, 0x00}}), kEnd}),
            true,
            {6, 5, 8, false}},
        TInfoCase{
            "faulty_table_redefined",
            Join({kSoi, kOneComponent, HuffmanOf(0x00, {2}), kTables, ScanOf({{1, 0x00}}), kEnd}),
            true,
            {6, 5, 8, false}},
        TInfoCase{"dc_table_undefined",
                  Join({kSoi, kOneComponent, kTables, ScanOf({{1, 0x10}}), kEnd}), false, kNone},
        TInfoCase{"ac_table_undefined",
                  Join({kSoi, kOneComponent, kTables, ScanOf({{1, 0x01}}), kEnd}), false, kNone},
        TInfoCase{"no_huffman_tables",
                  Join({kSoi, kOneComponent,
                        Segment(0xDB, 65, std::string(1, '\0') + std::string(64, '\1')),
                        ScanOf({{1, 0x00}}), kEnd}),
                  false, kNone},
        TInfoCase{"quantisation_table_undefined",
                  Join({kSoi, FrameOf(0xC0, {{1, 0x11, 1}}), kTables, ScanOf({{1, 0x00}}), kEnd}),
                  false, kNone},
        TInfoCase{"quantisation_slot_4",
                  Join({kSoi, kOneComponent, kTables,
                        Segment(0xDB, 65, std::string(1, '\4') + std::string(64, '\1')),
                        ScanOf({{1, 0x00}}), kEnd}),
                  false, kNone},
        TInfoCase{"sampling_factor_0",
                  Join({kSoi, FrameOf(0xC0, {{1, 0x01, 0}}), kTables, ScanOf({{1, 0x00}}), kEnd}),
                  false, kNone},
        TInfoCase{"sampling_factor_5",
                  Join({kSoi, FrameOf(0xC0, {{1, 0x15, 0}}), kTables, ScanOf({{1, 0x00}}), kEnd}),
                  false, kNone},
        TInfoCase{"component_ids_repeated",
                  Join({kSoi, FrameOf(0xC0, {{1, 0x11, 0}, {1, 0x11, 0}, {3, 0x11, 0}}), kTables,
                        ScanOf({{1, 0x00}}), kEnd}),
                  false, kNone},
        TInfoCase{"frame_length_beyond_its_components",
                  Join({kSoi, WithLength(0xC0, {8, 0, 6, 0, 5, 1, 1, 0x11, 0, 0}), kTables,
                        ScanOf({{1, 0x00}}), kEnd}),
                  false, kNone},
        TInfoCase{"scan_names_no_frame_component",
                  Join({kSoi, kOneComponent, kTables, ScanOf({{2, 0x00}}), kEnd}), false, kNone},
        TInfoCase{"scan_names_a_component_twice",
                  Join({kSoi, kThreeComponents, kTables, ScanOf({{1, 0x00}, {1, 0x00}}), kEnd}),
                  false, kNone},
        TInfoCase{"interleaved_blocks_beyond_10",
                  Join({kSoi, FrameOf(0xC0, {{1, 0x22, 0}, {2, 0x22, 0}, {3, 0x22, 0}}), kTables,
                        ScanOf({{1, 0x00}, {2, 0x00}, {3, 0x00}}), kEnd}),
                  false, kNone},
        TInfoCase{"progressive_ac_band_of_two_components",
                  Join({kSoi, FrameOf(0xC2, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}}), kTables,
                        ScanOf({{1, 0x00}, {2, 0x00}}, 1, 63), kEnd}),
                  false, kNone},
        TInfoCase{
            "progressive_dc_band_with_ac",
            Join({kSoi, FrameOf(0xC2, {{1, 0x11, 0}}), kTables, ScanOf({{1, 0x00}}, 0, 5), kEnd}),
            false, kNone},
        TInfoCase{"progressive_refinement_skips_a_bit",
                  Join({kSoi, FrameOf(0xC2, {{1, 0x11, 0}}), kTables,
                        ScanOf({{1, 0x00}}, 1, 63, 0x20), kEnd}),
                  false, kNone},
        TInfoCase{"progressive_dc_refinement_uses_no_table",
                  Join({kSoi, FrameOf(0xC2, {{1, 0x11, 0}}), kTables,
                        ScanOf({{1, 0x33}}, 0, 0, 0x10), kEnd}),
                  true,
                  {6, 5, 8, false}},
        TInfoCase{"damaged_table_before_a_later_scan",
                  Join({kSoi, FrameOf(0xC2, {{1, 0x11, 0}}), kTables, ScanOf({{1, 0x00}}, 0, 0),
                        HuffmanOf(0x10, {1, 2}), ScanOf({{1, 0x00}}, 1, 63), kEnd}),
                  false, kNone}),
    [](const auto& info) { return std::string(info.param.Name); });

// A flipped bit in a code count of any Huffman table of a libjpeg file: what a decoder calls a
// bogus table, whatever the quality asked for.
TEST(ReadJpegInfo, AFlippedHuffmanCountIsRefused) {
    const TBytes file = LibjpegFile(Options(TJpegColour::Rgb, 64, 48));
    std::size_t tables = 0;
    // at + 21 < size keeps the last count byte, at + 20, inside the file.
    for (std::size_t at = 0; at + 21 < file.size(); ++at) {
        // Inside entropy-coded data, FF is followed only by 00 or a restart marker, so each FF C4
        // found here is a table marker.
        if (file[at] != 0xFF || file[at + 1] != 0xC4) {
            continue;
        }
        ++tables;
        // After FF C4 come two length bytes and the class-and-slot byte, then the 16 code counts
        // at at + 5 to at + 20; XOR 0x10 moves one count by 16.
        for (std::size_t count = at + 5; count < at + 21; ++count) {
            TBytes damaged = file;
            damaged[count] ^= 0x10;
            TBytesStream stream(damaged);
            TJpegInfo info;
            EXPECT_FALSE(ReadJpegInfo(stream, info)) << "table at " << at << ", byte " << count;
        }
    }
    // At least one table must have been found, or the loop tested nothing.
    EXPECT_GE(tables, 1U);
}

// A progressive 33 by 20 file, cut to every length from 0 up to one byte short of whole, must be
// refused each time; even the last cut lacks only the D9 of the end marker.
TEST(ReadJpegInfo, EveryCutOfAFileIsRefused) {
    TJpegFixtureOptions options = Options(TJpegColour::Rgb, 33, 20);
    options.Progressive = true;
    const TBytes file = LibjpegFile(options);
    for (std::size_t keep = 0; keep < file.size(); ++keep) {
        TBytesStream stream(TBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep)));
        TJpegInfo info;
        ASSERT_FALSE(ReadJpegInfo(stream, info)) << "first " << keep << " bytes";
    }
    // The whole file still passes, so the refusals come from the cuts and not from the file
    // itself.
    TBytesStream whole(file);
    TJpegInfo info;
    EXPECT_TRUE(ReadJpegInfo(whole, info));
}

} // namespace
} // namespace mosaro
