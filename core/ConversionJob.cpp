#include "core/ConversionJob.h"

#include "codec/GdiPlusPicture.h"
#include "codec/JpegImage.h"
#include "core/MosaroSettings.h"
#include "core/MosaroUtils.h"
#include "core/ProgressSink.h"
#include "pdf/HeapMemoryStream.h"
#include "pdf/JpegInfo.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfImage.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaro {

EConversionError::~EConversionError() = default;

namespace {

// Truncates toward zero into 32 bits; values beyond the range saturate instead of being
// undefined (only degenerate areas, such as margins wider than the page, get there).
std::int64_t TruncateToInt32(long double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr long double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr long double highest = std::numeric_limits<std::int32_t>::max();
    if (value <= lowest) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= highest) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int64_t>(std::trunc(value));
}

std::int32_t ClampToInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

bool FitsInside(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t areaWidth,
                std::int32_t areaHeight) {
    return imageWidth < areaWidth && imageHeight < areaHeight;
}

TFitRect FitImage(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t areaWidth,
                  std::int32_t areaHeight, bool stretch) {
    // The ratio is stored as a double, but the products and quotients below are formed in
    // extended precision (long double is the x87 format on x86-64) and then truncated: a
    // 640 x 480 image on a 594-point high area is 791 points wide, not 792.
    const double ratio = static_cast<double>(imageWidth) / static_cast<double>(imageHeight);
    const long double extendedRatio = ratio;
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!stretch && FitsInside(imageWidth, imageHeight, areaWidth, areaHeight)) {
        width = imageWidth;
        height = imageHeight;
    } else if (imageHeight < imageWidth) {
        width = areaWidth;
        height = TruncateToInt32(static_cast<long double>(areaWidth) / extendedRatio);
        if (height > areaHeight) {
            height = areaHeight;
            width = TruncateToInt32(static_cast<long double>(areaHeight) * extendedRatio);
        }
    } else {
        height = areaHeight;
        width = TruncateToInt32(static_cast<long double>(areaHeight) * extendedRatio);
        if (width > areaWidth) {
            width = areaWidth;
            height = TruncateToInt32(static_cast<long double>(areaWidth) / extendedRatio);
        }
    }
    // A hair-thin image would truncate to nothing and vanish from its page: it keeps a point.
    if (width < 1 && areaWidth >= 1) {
        width = 1;
    }
    if (height < 1 && areaHeight >= 1) {
        height = 1;
    }
    // Integer division truncates toward zero, as the halving must: 97.5 gives 97, -1.5 gives -1.
    const std::int64_t left = (static_cast<std::int64_t>(areaWidth) - width) / 2;
    const std::int64_t top = (static_cast<std::int64_t>(areaHeight) - height) / 2;
    return TFitRect{ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + width),
                    ClampToInt32(top + height)};
}

int RoundProgress(double accumulator) {
    // nearbyint rounds in the current mode, which is to nearest with halves to even.
    const double rounded = std::nearbyint(accumulator);
    if (!(rounded > 0.0)) {
        return 0;
    }
    return rounded >= 100.0 ? 100 : static_cast<int>(rounded);
}

std::string ImageResourceName(std::size_t position) {
    return "Img" + std::to_string(position);
}

std::string SingleDocumentPath(const std::string& outputFolder, const std::string& fileNameText) {
    // Blank means nothing but characters up to the space (blanks and control characters); a
    // name with visible characters is used exactly as typed, with no extension added.
    bool blank = true;
    for (const char c : fileNameText) {
        if (static_cast<unsigned char>(c) > ' ') {
            blank = false;
            break;
        }
    }
    return WithTrailingSlash(outputFolder) + (blank ? std::string("Document.pdf") : fileNameText);
}

std::string SeparateDocumentPath(const std::string& imagePath, bool sameFolder,
                                 const std::string& outputFolder) {
    if (sameFolder) {
        return ReplaceExtension(imagePath, ".pdf");
    }
    return WithTrailingSlash(outputFolder) + ReplaceExtension(FileNamePart(imagePath), ".pdf");
}

namespace {

bool FitsInMemory(const std::string& path) {
    struct stat info {};
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (::stat(path.c_str(), &info) != 0 || pages <= 0 || pageSize <= 0) {
        return true; // reading it reports what is wrong
    }
    return static_cast<std::uint64_t>(info.st_size) <=
           static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// What a source file turned out to be.
enum class TSourceKind { Unreadable, JpegFile, Picture };

// Reads the file into the buffer (an open or read failure raises, naming the file and the
// reason) and decides whether it is an image before anything goes into a document: a JPEG
// file to embed unchanged must have a frame header the marker walk finds (it then stays in
// the buffer), and a picture must decode to at least one pixel. A PNG or bitmap saved under
// a JPEG name has no JPEG bytes to embed; it is decoded as the picture its content says.
TSourceKind ReadImageSource(const std::string& path, int jpegQuality, THeapMemoryStream& buffer,
                            std::unique_ptr<TGdiPlusPicture>& picture) {
    // The whole file is read into memory: one larger than the machine's memory (a disk image
    // or a video under an image's name) cannot be, and is no readable image.
    if (!FitsInMemory(path)) {
        return TSourceKind::Unreadable;
    }
    try {
        buffer.LoadFromFile(path);
    } catch (const std::bad_alloc&) {
        return TSourceKind::Unreadable;
    }
    const TPictureFormat content =
        DetectPictureFormat(buffer.Memory(), static_cast<std::size_t>(buffer.Size()));
    const bool otherContent = content == TPictureFormat::Png || content == TPictureFormat::Bmp;
    const bool jpegName = IsJpegFile(path);
    if (jpegName && jpegQuality == 0 && !otherContent) {
        TJpegInfo info;
        if (!ReadJpegInfo(buffer, info)) {
            return TSourceKind::Unreadable;
        }
        buffer.Seek(0);
        return TSourceKind::JpegFile;
    }
    if (jpegName && (jpegQuality != 0 || !otherContent)) {
        picture = std::make_unique<TJpegImage>();
    } else {
        picture = std::make_unique<TGdiPlusPicture>();
    }
    picture->LoadFromMemory(buffer.Memory(), static_cast<std::size_t>(buffer.Size()));
    if (picture->Empty() || picture->Width() <= 0 || picture->Height() <= 0) {
        return TSourceKind::Unreadable;
    }
    return TSourceKind::Picture;
}

// Why a save failed, as far as the file system tells: the document engine reports only that
// it failed.
std::string DescribeSaveFailure(const std::string& path) {
    const std::string folder = FolderPart(path).empty() ? std::string("./") : FolderPart(path);
    if (IsDirectory(path)) {
        return "a folder of that name is in the way";
    }
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        return "it is a device, pipe or socket, not a file";
    }
    if (!IsDirectory(folder)) {
        return "the folder " + folder + " does not exist";
    }
    if (access(folder.c_str(), W_OK) != 0) {
        return std::strerror(errno);
    }
    return "writing the file failed";
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The output path with its folder resolved, so that two spellings of one path compare equal.
std::string ComparablePath(const std::string& path) {
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

} // namespace

TConversionJob::TConversionJob(TMosaroSettings& settings, TProgressSink& sink)
    : Settings(settings), Sink(sink),
      Opener([](const std::string& path) { OpenWithDesktop(path); }) {}

TConversionJob::~TConversionJob() = default;

void TConversionJob::actRunExecute(std::vector<std::string> entryPaths, std::string fileNameText) {
    if (entryPaths.empty() || RunningFlag) {
        return;
    }
    RunningFlag = true;
    Entries = std::move(entryPaths);
    FileNameText = std::move(fileNameText);
    Written.clear();
    Unreadable.clear();
    try {
        if (Settings.SeparateImages()) {
            MakeSeparateDocuments();
        } else {
            MakeSingleDocument();
        }
    } catch (...) {
        RunningFlag = false;
        SourceBuffer.reset();
        if (!Unreadable.empty()) {
            Sink.ReportUnreadable(Unreadable);
        }
        throw;
    }
    RunningFlag = false;
    SourceBuffer.reset();
    if (!Unreadable.empty()) {
        Sink.ReportUnreadable(Unreadable);
    }
}

void TConversionJob::Timer1Timer() {
    Sink.StopTimer1();
    Sink.ShowProgress(0);
    Sink.Repaint();
}

TFitRect TConversionJob::FitImage(std::int32_t imageWidth, std::int32_t imageHeight,
                                  std::int32_t areaWidth, std::int32_t areaHeight) const {
    return mosaro::FitImage(imageWidth, imageHeight, areaWidth, areaHeight, Settings.Stretch());
}

void TConversionJob::SetDocumentInfo(TPdfDocument& document) {
    TPdfInfo& info = document.Info();
    info.SetCreationDate(TPdfDateTime::Now());
    // The engine's own Producer entry keeps its place, first in the dictionary.
    if (auto* producer = dynamic_cast<TPdfText*>(info.Dictionary()->Lookup("Producer"))) {
        producer->Value = "Mosaro";
    }
    info.SetCreator("Mosaro");
}

std::string TConversionJob::ApplyDefaultOutputFolder() {
    std::string folder = Settings.OutputFolder();
    if (folder.empty()) {
        folder = GetDocumentsFolder();
        Settings.SetOutputFolder(folder);
    }
    return folder;
}

void TConversionJob::SetUpDocument(TPdfDocument& document) const {
    document.SetStreamCompression(1);
    document.SetDefaultPaperSize(static_cast<std::uint8_t>(Settings.PaperSize()));
    const int quality = Settings.Quality();
    document.SetJpegQuality(quality == 100 ? 0 : quality);
    if (!Settings.Portrait()) {
        const std::int32_t width = document.DefaultPageWidth();
        document.SetDefaultPageWidth(document.DefaultPageHeight());
        document.SetDefaultPageHeight(width);
    }
}

bool TConversionJob::AddImagePage(TPdfDocument& document, const std::string& path,
                                  const std::string& resourceName) {
    // One read buffer serves every image of a job: its memory is already mapped when the
    // next file arrives, which matters when large JPEG files are embedded unchanged.
    if (!SourceBuffer) {
        SourceBuffer = std::make_unique<THeapMemoryStream>();
    }
    std::unique_ptr<TGdiPlusPicture> picture;
    const TSourceKind kind = ReadImageSource(path, document.JpegQuality(), *SourceBuffer, picture);
    if (kind == TSourceKind::Unreadable) {
        Unreadable.push_back(path);
        return false;
    }
    document.AddPage();
    TPdfImage* image = kind == TSourceKind::JpegFile
                           ? TPdfImage::CreateFromJpegStream(document, *SourceBuffer)
                           : TPdfImage::CreateFromPicture(document, *picture);
    picture.reset(); // the image holds its own copy of the data from here on
    document.RegisterXObject(image, resourceName);

    const std::int32_t left = Settings.LeftOffset();
    const std::int32_t top = Settings.TopOffset();
    const std::int32_t areaWidth = document.DefaultPageWidth() - left - Settings.RightOffset();
    const std::int32_t areaHeight = document.DefaultPageHeight() - top - Settings.BottomOffset();
    const TFitRect r = FitImage(image->PixelWidth(), image->PixelHeight(), areaWidth, areaHeight);
    // The offset stored as Top is measured from the lower edge of the page: PDF user space
    // grows upwards from there.
    document.Canvas().DrawXObject(
        resourceName, static_cast<float>(left + r.Left), static_cast<float>(top + r.Top),
        static_cast<float>(r.Right - r.Left), static_cast<float>(r.Bottom - r.Top));
    return true;
}

void TConversionJob::Save(TPdfDocument& document, const std::string& path) {
    if (!document.SaveToFile(path)) {
        throw EConversionError("Could not write " + path + ": " + DescribeSaveFailure(path));
    }
    Written.push_back(path);
}

void TConversionJob::ShowProgress(double accumulator) {
    Sink.ShowProgress(RoundProgress(accumulator));
    Sink.Repaint();
}

void TConversionJob::MakeSingleDocument() {
    ApplyDefaultOutputFolder();
    const std::size_t count = Entries.size();
    const double step = 100.0 / static_cast<double>(count);
    const std::string path = SingleDocumentPath(Settings.OutputFolder(), FileNameText);

    // A file name typed as one of the listed images would replace that image with the PDF.
    for (const std::string& entry : Entries) {
        if (SameFile(entry, path)) {
            throw EConversionError("Could not write " + path +
                                   ": it is one of the images being converted");
        }
    }

    auto document = std::make_unique<TPdfDocument>(0);
    SetDocumentInfo(*document);
    document->Info().SetTitle(FileNamePart(path));
    SetUpDocument(*document);

    double accumulator = 0.0;
    std::size_t pages = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& entry = Entries[i];
        if (IsRegularFile(entry)) {
            Sink.ShowCurrentFile(entry);
            if (AddImagePage(*document, entry, ImageResourceName(i))) {
                ++pages;
            }
        }
        accumulator += step;
        ShowProgress(accumulator);
        Sink.ProcessMessages();
    }
    if (pages == 0) {
        throw EConversionError("Nothing to write: none of the listed images could be read, so " +
                               path + " was not written");
    }
    Save(*document, path);
    document.reset();
    if (Settings.OpenResult()) {
        Opener(path);
    }
    Sink.ShowProgress(100);
    Sink.Repaint();
    Sink.StartTimer1();
}

void TConversionJob::CheckDistinctOutputs() const {
    // Two different images named alike (photo.jpg and photo.png, or one name in two folders
    // sent to one output folder) would get one PDF name, and the second PDF would silently
    // replace the first. Nothing is written then; the same image listed twice is harmless.
    std::map<std::string, std::string> sourceOf;
    for (const std::string& entry : Entries) {
        if (!IsRegularFile(entry)) {
            continue;
        }
        const std::string output =
            SeparateDocumentPath(entry, Settings.SameFolder(), Settings.OutputFolder());
        const auto [found, added] = sourceOf.emplace(ComparablePath(output), entry);
        if (!added && !SameFile(found->second, entry)) {
            std::string message = "Could not write " + output;
            message += ": both " + found->second;
            message += " and " + entry;
            message += " would be converted to that file";
            throw EConversionError(message);
        }
    }
}

void TConversionJob::MakeSeparateDocuments() {
    const std::size_t count = Entries.size();
    const double step = 100.0 / static_cast<double>(count);
    double accumulator = 0.0;
    Sink.ShowProgress(0);
    const bool openAfter = count == 1;
    ApplyDefaultOutputFolder();
    CheckDistinctOutputs();
    for (const std::string& entry : Entries) {
        ConvertImageFile(entry, openAfter);
        accumulator += step;
        ShowProgress(accumulator);
    }
    Sink.ShowProgress(100);
    Sink.Repaint();
    Sink.StartTimer1();
}

void TConversionJob::ConvertImageFile(const std::string& path, bool openAfter) {
    ApplyDefaultOutputFolder();
    if (!IsRegularFile(path)) {
        return;
    }
    Sink.ShowCurrentFile(path);
    auto document = std::make_unique<TPdfDocument>(0);
    const std::string outputPath =
        SeparateDocumentPath(path, Settings.SameFolder(), Settings.OutputFolder());
    SetDocumentInfo(*document);
    document->Info().SetTitle(FileNamePart(path));
    SetUpDocument(*document);
    if (!AddImagePage(*document, path, "Img000")) {
        return;
    }
    Save(*document, outputPath);
    document.reset();
    if (openAfter && Settings.OpenResult()) {
        Opener(outputPath);
    }
}

} // namespace mosaro
