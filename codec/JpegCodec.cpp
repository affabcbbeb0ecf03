#include "codec/JpegCodec.h"

#include "base/FileSource.h"
#include "codec/ExifReader.h"
#include "codec/JpegSegments.h"
#include "codec/NativeSamples.h"
#include "codec/PictureRefusal.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
// After jpeglib.h: which messages exist depends on its configuration.
#include <jerror.h>

namespace mosaro {

namespace {

// Progressive files have around ten scans; thousands only serve to make decoding slow.
constexpr int MaxScans = 500;

// libjpeg reports errors through a callback that must not return. It jumps back to the
// guarded call that started the work; the guarded calls keep only trivially destructible
// locals, so the jump skips no destructor. Everything the library allocated is released by
// jpeg_destroy in the owning object's destructor.
struct TJpegError {
    jpeg_error_mgr Manager; // first, so the library's pointer converts to ours
    std::jmp_buf Jump;
    // Set once the decoder hands out rows: a fault then has a row to be named by.
    bool ReadingRows = false;
};

// Where the data gave out or went wrong: the first row of the band of rows being decoded,
// counted in the full-size picture (so alike at every scale), or the scan of a progressive
// file, which is read whole before its first row.
std::string FaultPlace(j_decompress_ptr info, bool readingRows) {
    if (readingRows && info->progressive_mode == 0) {
        const std::uint64_t bandRows =
            std::uint64_t{DCTSIZE} * std::max(info->max_v_samp_factor, 1);
        const std::uint64_t row =
            std::min<std::uint64_t>(info->input_iMCU_row * bandRows, info->image_height - 1);
        return "at row " + GroupedNumber(row + 1) + " of " + GroupedNumber(info->image_height);
    }
    if (info->progressive_mode != 0 && info->input_scan_number > 0) {
        return "in scan " + std::to_string(info->input_scan_number);
    }
    return "before the first row";
}

// Says why the library gave up on the file being decoded; the encoder's faults are no
// file's.
void SayWhyDecodingFailed(j_common_ptr common) {
    if (common->is_decompressor == 0) {
        return;
    }
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    const jpeg_error_mgr& error = *common->err;
    const bool readingRows = reinterpret_cast<const TJpegError*>(common->err)->ReadingRows;
    switch (error.msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
        RefuseDamaged("data ends " + FaultPlace(info, readingRows));
        return;
    case JWRN_HUFF_BAD_CODE:
        RefuseDamaged("bad Huffman data " + FaultPlace(info, readingRows));
        return;
    case JWRN_ARITH_BAD_CODE:
        RefuseDamaged("bad arithmetic-coded data " + FaultPlace(info, readingRows));
        return;
    case JWRN_MUST_RESYNC:
        RefuseDamaged("restart markers out of order " + FaultPlace(info, readingRows));
        return;
    case JERR_BAD_PRECISION:
        RefusePicture(std::to_string(error.msg_parm.i[0]) + "-bit JPEG samples are not supported");
        return;
    case JERR_SOF_UNSUPPORTED:
        RefusePicture("lossless and hierarchical JPEG files are not supported");
        return;
    case JERR_OUT_OF_MEMORY:
        RefusePicture("too large: its data needs more memory than a picture may take");
        return;
    default:
        break;
    }
    char message[JMSG_LENGTH_MAX] = {};
    error.format_message(common, message);
    RefuseDamaged(LibraryWords(message));
}

// The same from the library's C frames, which nothing may pass through.
void ReportDecodingFault(j_common_ptr common) noexcept {
    try {
        SayWhyDecodingFailed(common);
    } catch (...) {
        // Refused all the same, without the words.
    }
}

[[noreturn]] void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1);
}

void ErrorExit(j_common_ptr info) {
    ReportDecodingFault(info);
    JumpBack(info);
}

// Warnings that mean lost picture data make the picture unreadable; others are ignored.
void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0) {
        return;
    }
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        ReportDecodingFault(info);
        JumpBack(info);
    default:
        ++info->err->num_warnings;
        break;
    }
}

void OutputMessage(j_common_ptr /*info*/) {}

void ProgressMonitor(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxScans) {
        try {
            RefuseDamaged("more than " + std::to_string(MaxScans) + " scans");
        } catch (...) {
            // Refused all the same.
        }
        JumpBack(info);
    }
}

void InstallErrorHandler(TJpegError& error) {
    jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.emit_message = EmitMessage;
    error.Manager.output_message = OutputMessage;
}

// Feeds libjpeg from a stream a piece at a time. A file whose end-of-image marker is missing
// but whose data is complete decodes: at the end of the data the marker is supplied once.
// Data that really is cut short makes libjpeg ask again, which counts as corrupt.
class TStreamSource {
public:
    explicit TStreamSource(TStream& stream) : FStream(&stream) {
        FManager.init_source = [](j_decompress_ptr) {};
        FManager.fill_input_buffer = Fill;
        FManager.skip_input_data = Skip;
        FManager.resync_to_restart = jpeg_resync_to_restart;
        FManager.term_source = [](j_decompress_ptr) {};
        FManager.next_input_byte = nullptr;
        FManager.bytes_in_buffer = 0;
    }
    TStreamSource(const TStreamSource&) = delete;
    TStreamSource& operator=(const TStreamSource&) = delete;

    // The manager libjpeg calls; it is the first member, so the pointer converts back.
    jpeg_source_mgr* Manager() { return &FManager; }

private:
    static TStreamSource& Of(j_decompress_ptr info) {
        return *reinterpret_cast<TStreamSource*>(info->src);
    }

    static boolean Fill(j_decompress_ptr info) {
        TStreamSource& self = Of(info);
        const std::size_t got = self.FStream->Read(self.FBuffer.data(), self.FBuffer.size());
        if (got > 0) {
            self.FEndsWithMarker =
                got >= 2 ? self.FBuffer[got - 2] == 0xFF && self.FBuffer[got - 1] == 0xD9
                         : self.FLastByte == 0xFF && self.FBuffer[0] == 0xD9;
            self.FLastByte = self.FBuffer[got - 1];
            self.FManager.next_input_byte = self.FBuffer.data();
            self.FManager.bytes_in_buffer = got;
            return TRUE;
        }
        if (self.FEndsWithMarker || self.FMarkerSupplied) {
            // Asked for more after the end: the data was cut short.
            WARNMS(info, JWRN_JPEG_EOF);
        }
        self.FMarkerSupplied = true;
        static constexpr JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};
        self.FManager.next_input_byte = EndOfImage;
        self.FManager.bytes_in_buffer = 2;
        return TRUE;
    }

    static void Skip(j_decompress_ptr info, long count) {
        TStreamSource& self = Of(info);
        if (count <= 0) {
            return;
        }
        auto left = static_cast<std::size_t>(count);
        while (left > self.FManager.bytes_in_buffer) {
            left -= self.FManager.bytes_in_buffer;
            self.FManager.bytes_in_buffer = 0;
            Fill(info);
        }
        self.FManager.next_input_byte += left;
        self.FManager.bytes_in_buffer -= left;
    }

    jpeg_source_mgr FManager{};
    // A pointer, not a reference, so that the class stays standard-layout and the library's
    // pointer to its first member converts back.
    TStream* FStream;
    std::array<JOCTET, 65536> FBuffer{};
    int FLastByte = -1;
    bool FEndsWithMarker = false;
    bool FMarkerSupplied = false;
};
static_assert(std::is_standard_layout_v<TStreamSource>);

class TJpegDecoder {
public:
    TJpegDecoder() {
        std::memset(&FInfo, 0, sizeof FInfo);
        InstallErrorHandler(FError);
        FInfo.err = &FError.Manager;
        FProgress.progress_monitor = ProgressMonitor;
    }
    TJpegDecoder(const TJpegDecoder&) = delete;
    TJpegDecoder& operator=(const TJpegDecoder&) = delete;
    ~TJpegDecoder() {
        if (FCreated) {
            jpeg_destroy_decompress(&FInfo);
        }
    }

    bool ReadHeader(TStreamSource& source) {
        if (setjmp(FError.Jump) != 0) {
            return false;
        }
        jpeg_create_decompress(&FInfo);
        FCreated = true;
        FInfo.progress = &FProgress;
        // Bounds what a hostile header can make the library allocate for its own buffers.
        FInfo.mem->max_memory_to_use =
            static_cast<long>(std::min<std::uint64_t>(MaxPicturePixels() * 16, 1ULL << 34));
        FInfo.src = source.Manager();
        // Kept for the resolution an Exif block may state.
        jpeg_save_markers(&FInfo, JPEG_APP0 + 1, 0xFFFF);
        return jpeg_read_header(&FInfo, TRUE) == JPEG_HEADER_OK;
    }

    bool Start() {
        if (setjmp(FError.Jump) != 0) {
            return false;
        }
        FCmyk = FInfo.jpeg_color_space == JCS_CMYK || FInfo.jpeg_color_space == JCS_YCCK;
        FInverted = FInfo.saw_Adobe_marker != 0;
        FInfo.out_color_space = FCmyk ? JCS_CMYK : JCS_EXT_BGRA;
        if (jpeg_start_decompress(&FInfo) == 0) {
            return false;
        }
        FError.ReadingRows = true;
        return true;
    }

    bool ReadRows(std::uint8_t* pixels, std::uint8_t* cmykRow) {
        if (setjmp(FError.Jump) != 0) {
            return false;
        }
        const std::size_t stride = std::size_t{FInfo.output_width} * 4;
        while (FInfo.output_scanline < FInfo.output_height) {
            std::uint8_t* target = pixels + stride * FInfo.output_scanline;
            JSAMPROW row = FCmyk ? cmykRow : target;
            if (jpeg_read_scanlines(&FInfo, &row, 1) != 1) {
                return false;
            }
            if (FCmyk) {
                ConvertCmyk(cmykRow, target, FInfo.output_width);
            }
        }
        return true;
    }

    // The next scanline into target (output_width * 4 bytes).
    bool ReadRow(std::uint8_t* target, std::uint8_t* cmykRow) {
        if (!ReadScanline(FCmyk ? cmykRow : target)) {
            return false;
        }
        if (FCmyk) {
            ConvertCmyk(cmykRow, target, FInfo.output_width);
        }
        return true;
    }

    jpeg_decompress_struct& Info() { return FInfo; }
    const jpeg_decompress_struct& Info() const { return FInfo; }
    bool Cmyk() const { return FCmyk; }

    // The JFIF density, else the first Exif block's resolution.
    TResolution Resolution() const {
        TResolution jfif;
        if (FInfo.saw_JFIF_marker && (FInfo.density_unit == 1 || FInfo.density_unit == 2)) {
            jfif = ResolutionFromDensity(FInfo.density_unit == 1 ? TDensityUnit::Inch
                                                                 : TDensityUnit::Centimetre,
                                         FInfo.X_density, FInfo.Y_density);
        }
        TResolution exif;
        for (jpeg_saved_marker_ptr marker = FInfo.marker_list; marker != nullptr;
             marker = marker->next) {
            if (marker->marker != JPEG_APP0 + 1) {
                continue;
            }
            if (const auto info = ParseExifSegment(marker->data, marker->data_length)) {
                exif = info->Resolution;
                break;
            }
        }
        return JpegResolution(jfif, exif);
    }

private:
    bool ReadScanline(JSAMPROW row) {
        if (setjmp(FError.Jump) != 0) {
            return false;
        }
        return jpeg_read_scanlines(&FInfo, &row, 1) == 1;
    }

    // Files with Adobe's marker store CMYK inverted (0 is full ink); others store ink.
    void ConvertCmyk(const std::uint8_t* cmyk, std::uint8_t* bgra, unsigned width) const {
        for (unsigned x = 0; x < width; ++x, cmyk += 4, bgra += 4) {
            int c = cmyk[0];
            int m = cmyk[1];
            int y = cmyk[2];
            int k = cmyk[3];
            if (!FInverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            bgra[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
            bgra[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
            bgra[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
            bgra[3] = 255;
        }
    }

    jpeg_decompress_struct FInfo;
    TJpegError FError;
    jpeg_progress_mgr FProgress{};
    bool FCreated = false;
    bool FCmyk = false;
    bool FInverted = false;
};

// A destination that collects the compressed file in a vector of ours, so whatever happens to
// the compression (a source that fails half-way leaves it unfinished) the bytes are freed once,
// by the vector. The manager is the first member, so the library's pointer converts back.
struct TVectorDestination {
    jpeg_destination_mgr Manager{};
    std::vector<std::uint8_t>* Output = nullptr;

    static constexpr std::size_t Chunk = 65536;

    static TVectorDestination& Of(j_compress_ptr info) {
        return *reinterpret_cast<TVectorDestination*>(info->dest);
    }

    // Grows the vector by a chunk past what is written and hands the library the new room.
    // An allocation that fails is reported as libjpeg's own error, which jumps back to the
    // guarded call: an exception must not cross the library's C frames.
    static void MakeRoom(j_compress_ptr info, std::size_t written) {
        TVectorDestination& self = Of(info);
        try {
            self.Output->resize(written + Chunk);
        } catch (const std::bad_alloc&) {
            ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        }
        self.Manager.next_output_byte = self.Output->data() + written;
        self.Manager.free_in_buffer = Chunk;
    }

    static void Init(j_compress_ptr info) { MakeRoom(info, 0); }

    // Called when the room is used up entirely.
    static boolean Empty(j_compress_ptr info) {
        MakeRoom(info, Of(info).Output->size());
        return TRUE;
    }

    static void Term(j_compress_ptr info) {
        TVectorDestination& self = Of(info);
        self.Output->resize(self.Output->size() - self.Manager.free_in_buffer);
    }
};
static_assert(std::is_standard_layout_v<TVectorDestination>);

// Compresses rows as they are written, into a vector the encoder owns.
class TJpegEncoder {
public:
    TJpegEncoder() {
        std::memset(&FInfo, 0, sizeof FInfo);
        InstallErrorHandler(FError);
        FInfo.err = &FError.Manager;
        FDestination.Manager.init_destination = TVectorDestination::Init;
        FDestination.Manager.empty_output_buffer = TVectorDestination::Empty;
        FDestination.Manager.term_destination = TVectorDestination::Term;
        FDestination.Output = &FOutput;
    }
    TJpegEncoder(const TJpegEncoder&) = delete;
    TJpegEncoder& operator=(const TJpegEncoder&) = delete;
    ~TJpegEncoder() {
        if (FCreated) {
            jpeg_destroy_compress(&FInfo);
        }
    }

    // Rows then hold channels bytes per pixel: 1 grey, 3 blue, green, red, or 4 with a fourth
    // byte that is ignored.
    bool Start(int width, int height, int channels, int quality) {
        if (setjmp(FError.Jump) != 0) {
            return false;
        }
        jpeg_create_compress(&FInfo);
        FCreated = true;
        FInfo.dest = &FDestination.Manager;
        FInfo.image_width = static_cast<JDIMENSION>(width);
        FInfo.image_height = static_cast<JDIMENSION>(height);
        FInfo.input_components = channels;
        FInfo.in_color_space = channels == 1   ? JCS_GRAYSCALE
                               : channels == 3 ? JCS_EXT_BGR
                                               : JCS_EXT_BGRX;
        jpeg_set_defaults(&FInfo);
        jpeg_set_quality(&FInfo, quality, TRUE);
        jpeg_start_compress(&FInfo, TRUE);
        return true;
    }

    bool Write(const std::uint8_t* row) {
        if (setjmp(FError.Jump) != 0) {
            return false;
        }
        auto* line = const_cast<std::uint8_t*>(row); // the library only reads it
        jpeg_write_scanlines(&FInfo, &line, 1);
        return true;
    }

    bool Finish() {
        if (setjmp(FError.Jump) != 0) {
            return false;
        }
        jpeg_finish_compress(&FInfo);
        return true;
    }

    // Hands over the finished file; only meaningful after Finish succeeded.
    std::vector<std::uint8_t> TakeOutput() { return std::move(FOutput); }

private:
    jpeg_compress_struct FInfo;
    TJpegError FError;
    TVectorDestination FDestination;
    std::vector<std::uint8_t> FOutput;
    bool FCreated = false;
};

class TJpegRows : public TRowSource {
public:
    explicit TJpegRows(TStream& stream) : FSource(stream) {}

    bool Open() {
        if (!FDecoder.ReadHeader(FSource)) {
            return false;
        }
        const jpeg_decompress_struct& info = FDecoder.Info();
        if (!PictureSizeAllowed(info.image_width, info.image_height) || !FDecoder.Start() ||
            info.output_width != info.image_width || info.output_height != info.image_height) {
            return false;
        }
        FRow.resize(std::size_t{info.output_width} * 4);
        FCmykRow.resize(FDecoder.Cmyk() ? FRow.size() : 0);
        FResolution = FDecoder.Resolution();
        return true;
    }

    int Width() const override { return static_cast<int>(FDecoder.Info().output_width); }
    int Height() const override { return static_cast<int>(FDecoder.Info().output_height); }
    TResolution Resolution() const override { return FResolution; }
    // Colour and grey JPEG pixels are always opaque.
    bool MayHaveAlpha() const override { return false; }
    const std::uint8_t* NextRow() override {
        if (FFailed || FDecoder.Info().output_scanline >= FDecoder.Info().output_height ||
            !FDecoder.ReadRow(FRow.data(), FCmykRow.data())) {
            FFailed = true;
            return nullptr;
        }
        return FRow.data();
    }

private:
    TStreamSource FSource;
    TJpegDecoder FDecoder;
    TResolution FResolution;
    std::vector<std::uint8_t> FRow;
    std::vector<std::uint8_t> FCmykRow;
    bool FFailed = false;
};

// One channel drawn over white, as the picture would be drawn.
inline std::uint8_t OverWhite(int value, int alpha) {
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Whether every pixel of the row, drawn over white, is grey; if so its grey values go to grey.
bool GreyRow(const std::uint8_t* bgra, int width, bool alpha, std::uint8_t* grey) {
    for (int x = 0; x < width; ++x, bgra += 4) {
        std::uint8_t blue = bgra[0];
        std::uint8_t green = bgra[1];
        std::uint8_t red = bgra[2];
        if (alpha && bgra[3] != 255) {
            blue = OverWhite(blue, bgra[3]);
            green = OverWhite(green, bgra[3]);
            red = OverWhite(red, bgra[3]);
        }
        if (blue != green || blue != red) {
            return false;
        }
        grey[x] = blue;
    }
    return true;
}

// A row as the colour encoder takes it: with alpha, blue, green, red drawn over white; without,
// the row as it is.
const std::uint8_t* ColourRow(const std::uint8_t* bgra, int width, bool alpha,
                              std::uint8_t* scratch) {
    if (!alpha) {
        return bgra;
    }
    for (int x = 0; x < width; ++x, bgra += 4) {
        for (int c = 0; c < 3; ++c) {
            scratch[x * 3 + c] = OverWhite(bgra[c], bgra[3]);
        }
    }
    return scratch;
}

} // namespace

namespace {

// Decodes at scale eighths/8 (8 the full size); 0 picks the smallest that keeps the
// picture's longer side at least minLongSide.
bool DecodeJpegAt(TStream& stream, int eighths, int minLongSide, TDecodedImage& image) {
    image.Clear();
    auto source = std::make_unique<TStreamSource>(stream);
    TJpegDecoder decoder;
    if (!decoder.ReadHeader(*source)) {
        return false;
    }
    jpeg_decompress_struct& info = decoder.Info();
    if (!PictureSizeAllowed(info.image_width, info.image_height)) {
        return false;
    }
    if (eighths == 0) {
        eighths = 1;
        // The scaled size is rounded up, as libjpeg rounds it.
        const auto scaled = [&](JDIMENSION size, int n) {
            return (static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(n) + 7) / 8;
        };
        const JDIMENSION longSide = std::max(info.image_width, info.image_height);
        while (eighths < 8 && scaled(longSide, eighths) < static_cast<std::uint64_t>(minLongSide)) {
            ++eighths;
        }
    }
    info.scale_num = static_cast<unsigned>(eighths);
    info.scale_denom = 8;
    if (!decoder.Start()) {
        return false;
    }
    const bool fullSize =
        info.output_width == info.image_width && info.output_height == info.image_height;
    if ((eighths == 8 && !fullSize) || !image.Allocate(info.output_width, info.output_height)) {
        return false;
    }
    std::vector<std::uint8_t> cmykRow(decoder.Cmyk() ? std::size_t{info.output_width} * 4 : 0);
    if (!decoder.ReadRows(image.Bgra.data(), cmykRow.data())) {
        image.Clear();
        return false;
    }
    // Colour and grey JPEG pixels are always opaque.
    image.HasAlpha = false;
    image.Resolution = decoder.Resolution();
    return true;
}

} // namespace

bool DecodeJpeg(TStream& stream, TDecodedImage& image) {
    return DecodeJpegAt(stream, 8, 0, image);
}

bool DecodeJpegReduced(TStream& stream, int minLongSide, TDecodedImage& image) {
    return DecodeJpegAt(stream, 0, std::max(minLongSide, 1), image);
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, TDecodedImage& image) {
    image.Clear();
    if (data == nullptr || size < 4) {
        return false;
    }
    TMemoryReader stream(data, size);
    return DecodeJpeg(stream, image);
}

std::unique_ptr<TRowSource> OpenJpegRows(TStream& stream) {
    auto rows = std::make_unique<TJpegRows>(stream);
    if (!rows->Open()) {
        return nullptr;
    }
    return rows;
}

// The whole picture is at hand: whether it is grey is found first, so that nothing is held.
bool EncodeJpeg(const TDecodedImage& image, int quality, std::vector<std::uint8_t>& output) {
    output.clear();
    if (image.Width <= 0 || image.Height <= 0) {
        return false;
    }
    const bool grey = IsGreyOverWhite(image);
    const bool alpha = image.HasAlpha;
    TJpegEncoder encoder;
    if (!encoder.Start(image.Width, image.Height,
                       grey    ? 1
                       : alpha ? 3
                               : 4,
                       std::clamp(quality, 1, 100))) {
        return false;
    }
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(image.Width) * 3);
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* row = image.Row(y);
        if (grey) {
            GreyRow(row, image.Width, alpha, scratch.data());
            row = scratch.data();
        } else {
            row = ColourRow(row, image.Width, alpha, scratch.data());
        }
        if (!encoder.Write(row)) {
            return false;
        }
    }
    if (!encoder.Finish()) {
        return false;
    }
    output = encoder.TakeOutput();
    return true;
}

// A picture that is grey all over is coded as one grey component: smaller, and read back as
// the grey it is. Until a row shows otherwise the grey values are held; the colour encoder
// then takes them, and every later row, as they come.
bool EncodeJpeg(TRowSource& rows, int quality, std::vector<std::uint8_t>& output) {
    output.clear();
    const int width = rows.Width();
    const int height = rows.Height();
    if (width <= 0 || height <= 0) {
        return false;
    }
    quality = std::clamp(quality, 1, 100);
    const bool alpha = rows.MayHaveAlpha();
    const auto rowPixels = static_cast<std::size_t>(width);
    TPixelBuffer greys;
    std::vector<std::uint8_t> scratch(rowPixels * 4);
    std::optional<TJpegEncoder> colour;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.NextRow();
        if (row == nullptr) {
            return false;
        }
        if (!colour) {
            if (greys.empty()) {
                CountPixelBytesAllocated(rowPixels * height);
                greys.resize(rowPixels * height);
            }
            if (GreyRow(row, width, alpha, greys.data() + rowPixels * y)) {
                continue;
            }
            colour.emplace();
            if (!colour->Start(width, height, alpha ? 3 : 4, quality)) {
                return false;
            }
            const int channels = alpha ? 3 : 4;
            for (int held = 0; held < y; ++held) {
                const std::uint8_t* grey = greys.data() + rowPixels * held;
                for (std::size_t x = 0; x < rowPixels; ++x) {
                    std::fill_n(scratch.data() + x * channels, channels, grey[x]);
                }
                if (!colour->Write(scratch.data())) {
                    return false;
                }
            }
            TPixelBuffer().swap(greys);
        }
        if (!colour->Write(ColourRow(row, width, alpha, scratch.data()))) {
            return false;
        }
    }
    TJpegEncoder grey;
    TJpegEncoder& encoder = colour ? *colour : grey;
    if (!colour) {
        if (!grey.Start(width, height, 1, quality)) {
            return false;
        }
        for (int y = 0; y < height; ++y) {
            if (!grey.Write(greys.data() + rowPixels * y)) {
                return false;
            }
        }
    }
    if (!encoder.Finish()) {
        return false;
    }
    output = encoder.TakeOutput();
    return true;
}

} // namespace mosaro
