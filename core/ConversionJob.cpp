#include "core/ConversionJob.h"

#include "base/FileIO.h"
#include "codec/ExifReader.h"
#include "core/ImagePipeline.h"
#include "core/MosaroUtils.h"
#include "core/OptionCheck.h"
#include "core/PageText.h"
#include "core/ProgressSink.h"
#include "core/SourceDateEpoch.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfImage.h"
#include "pdf/PdfSpool.h"
#include "pdf/PdfTextLayer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaro {

EConversionError::EConversionError(const std::string& message)
    : EMosaroError(message), Done(std::make_shared<TConversionResult>()) {}

EConversionError::EConversionError(const std::string& message, const TConversionResult& done)
    : EMosaroError(message), Done(std::make_shared<TConversionResult>(done)) {}

EConversionError::~EConversionError() = default;

const TConversionResult& EConversionError::Result() const {
    return *Done;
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

bool UsesOutputFolder(const TConversionOptions& options) {
    return !options.SeparateImages || !options.SameFolder;
}

bool UsesFileName(const TConversionOptions& options) {
    return !options.SeparateImages;
}

namespace {

// Why a save failed: what stands in the way in plain words where the file system shows it,
// otherwise the reason the writer gave (the system's, or an image source that changed).
std::string DescribeSaveFailure(const std::string& path, const std::string& systemReason) {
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
    return systemReason.empty() ? std::string("writing the file failed") : systemReason;
}

// What became of a page whose picture asked for a size PDF does not allow.
std::string DescribeFittedPage(const TPageLayout& layout) {
    const auto size = [](std::int64_t width, std::int64_t height) {
        return std::to_string(width) + " x " + std::to_string(height) + " points";
    };
    return "its page would be " + size(layout.AskedWidth, layout.AskedHeight) + ", outside the " +
           std::to_string(SmallestPageSide) + " to " + std::to_string(LargestPageSide) +
           " points a PDF page may have; it is " + size(layout.PageWidth, layout.PageHeight);
}

// Why no PDF can be made at the path, checked before any picture is converted so that a long
// job does not end in an error it could have given at once; empty when nothing stands in the
// way. A file made and dropped unnamed in the folder tries it as the save will (a read-only
// mount, a folder without write permission); a file system that cannot make one is not held
// against the folder.
std::string OutputRefusal(const std::string& path) {
    const std::string folder = FolderPart(path).empty() ? std::string("./") : FolderPart(path);
    std::string reason;
    if (IsDirectory(folder)) {
        const int probe = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (probe >= 0) {
            ::close(probe);
        } else if (errno != EOPNOTSUPP && errno != EISDIR) {
            reason = std::strerror(errno);
        }
    }
    if (IsDirectory(path) || !IsDirectory(folder) || !reason.empty()) {
        return DescribeSaveFailure(path, reason);
    }
    return {};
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

void SetDocumentInfo(TPdfDocument& document) {
    TPdfInfo& info = document.Info();
    // SOURCE_DATE_EPOCH makes the same inputs give the same bytes.
    info.SetCreationDate(SourceDateEpoch().value_or(TPdfDateTime::Now()));
    // The engine's own Producer entry keeps its place, first in the dictionary.
    if (auto* producer = dynamic_cast<TPdfText*>(info.Dictionary()->Lookup("Producer"))) {
        producer->Value = "Mosaro";
    }
    info.SetCreator("Mosaro");
}

namespace {

// One run of the job: the copies it was given and what it has done so far.
class TConversionRun {
public:
    TConversionRun(std::vector<std::string> entries, std::string fileNameText,
                   TConversionOptions options, TProgressSink& sink)
        : Entries(std::move(entries)), FileNameText(std::move(fileNameText)),
          Options(std::move(options)), Sink(sink) {
        // The caller normally did this; a job never writes to the file system root.
        NormaliseOptions(Options);
    }

    TConversionResult Run() {
        if (!Options.SeparateImages) {
            const std::string path = SingleDocumentPath(Options.OutputFolder, FileNameText);
            if (const std::string refusal = OutputRefusal(path); !refusal.empty()) {
                Fail("Could not write " + path + ": " + refusal);
            }
        }
        if (Options.MakeSearchable) {
            try {
                CheckLanguages(Options.TextLanguages);
            } catch (const ERecognitionError& error) {
                Fail(std::string("Cannot make the text searchable: ") + error.what());
            }
            // One engine for each thread of the pipeline, loaded before any page is read, but
            // no more than the cores can keep busy: each engine holds tens of megabytes, and
            // a thread waits for a free one.
            const std::size_t engines = std::min<std::size_t>(
                {WorkerCount(Options.Workers), WorkerCount(0), Entries.size()});
            try {
                Recogniser = std::make_unique<TRecogniserPool>(Options.TextLanguages, engines);
            } catch (const ERecognitionError& error) {
                Fail(std::string("Cannot make the text searchable: ") + error.what());
            }
        }
        if (Options.SeparateImages) {
            MakeSeparateDocuments();
        } else {
            MakeSingleDocument();
        }
        return std::move(Result);
    }

    // Raised with what was done up to the failure.
    [[noreturn]] void Fail(const std::string& message) const {
        throw EConversionError(message, Result);
    }

private:
    void MakeSingleDocument();
    void MakeSeparateDocuments();
    void FindCollisions();
    void ConvertImageFile(const std::string& path, TPreparedSource&& source, double& accumulator,
                          double step);
    void SetUpDocument(TPdfDocument& document) const;
    int JpegQuality() const;
    // Adds a page for each page of the prepared file, the image under the resource name given
    // for its page number (from 0), and advances the progress by step spread over its pages;
    // returns how many pages were added (0, and the image named in the result, when it was no
    // readable image).
    std::size_t AddImagePages(TPdfDocument& document, const std::string& path,
                              TPreparedSource&& source,
                              const std::function<std::string(std::size_t)>& resourceName,
                              double& accumulator, double step);
    // Which page of its file a page is, and the words read on it.
    struct TPageOfFile {
        std::size_t Index = 0;
        std::size_t Count = 1;
        const TPageWords* Text = nullptr;
    };
    // Adds a page showing the image under the resource name, with the words read on it when
    // the pages are made searchable.
    void AddImagePage(TPdfDocument& document, TPreparedImage&& prepared, int orientation,
                      const std::string& resourceName, const std::string& path,
                      const TPageOfFile& page);
    // Saves; the save advances the progress from saveStart to 100. A failure ends the job.
    void Save(TPdfDocument& document, const std::string& path, double saveStart = 100.0);
    // Saves as Save does; gives why the file could not be written (empty when it was).
    std::string TrySave(TPdfDocument& document, const std::string& path, double saveStart);
    // Ends a separate-mode job that could not write some of its PDFs, naming each.
    void FailForUnwrittenFiles() const;
    void ShowProgress(double accumulator) { Sink.ShowProgress(RoundProgress(accumulator)); }
    // The temporary file of finished images, made on first use; a failure ends the job.
    TPdfSpool& Spool(const std::string& outputPath);
    // What makes each listed path ready on the pipeline's threads: its picture, and its
    // words when the pages are made searchable.
    TImagePipeline::TPreparer Preparer(TPdfSpool& spool) const;
    // The pipeline of the job's images: the plain one, or with the words of searchable pages.
    std::unique_ptr<TImagePipeline> NewPipeline(TPdfSpool& spool) const;
    // Lays the words of a searchable page over its picture drawn in the rectangle, or names
    // the page when its words could not be read.
    void AddPageText(TPdfDocument& document, const std::string& path, const TPageOfFile& page,
                     float x, float y, float w, float h);
    // The next prepared image; a failure of the temporary file ends the job.
    TPreparedSource TakeNext(TImagePipeline& pipeline, const std::string& outputPath) const;

    std::vector<std::string> Entries;
    std::string FileNameText;
    TConversionOptions Options;
    TProgressSink& Sink;
    TConversionResult Result;
    // Finished image contents wait here until their document is saved.
    std::unique_ptr<TPdfSpool> SpoolFile;
    // Recognition engines shared by the pipeline's threads; none unless searchable.
    std::unique_ptr<TRecogniserPool> Recogniser;
};

TImagePipeline::TPreparer TConversionRun::Preparer(TPdfSpool& spool) const {
    const TPreparationRules rules = PreparationRulesFor(Options);
    TRecogniserPool* recogniser = Recogniser.get();
    return [rules, &spool, recogniser](const std::string& path, TMemoryBudget& budget) {
        TPreparedSource source = PrepareSource(path, rules, spool, &budget);
        if (recogniser != nullptr && source.State == TPreparedSource::TState::Ready) {
            // Reading the text decodes the picture again and keeps grey copies beside it.
            const TMemoryBudget::TReservation reserved =
                budget.Reserve(DecodingBytes(LargestPagePixels(source)));
            RecognisePageText(path, source, *recogniser);
        }
        return source;
    };
}

std::unique_ptr<TImagePipeline> TConversionRun::NewPipeline(TPdfSpool& spool) const {
    if (!Recogniser) {
        return std::make_unique<TImagePipeline>(Entries, PreparationRulesFor(Options),
                                                Options.Workers, spool);
    }
    return std::make_unique<TImagePipeline>(Entries, Options.Workers, Preparer(spool));
}

void TConversionRun::AddPageText(TPdfDocument& document, const std::string& path,
                                 const TPageOfFile& page, float x, float y, float w, float h) {
    const TPageWords& text = *page.Text;
    if (!text.Failure.empty()) {
        // A file of several pages names the page that has no text.
        Result.PagesWithoutText.push_back(
            {path, page.Count > 1 ? "page " + std::to_string(page.Index + 1) + ": " + text.Failure
                                  : text.Failure});
        return;
    }
    DrawInvisibleWords(document, PlaceWords(text.Words, text.Width, text.Height, x, y, w, h));
}

TPdfSpool& TConversionRun::Spool(const std::string& outputPath) {
    if (!SpoolFile) {
        try {
            SpoolFile = std::make_unique<TPdfSpool>();
        } catch (const EFileError& error) {
            Fail("Could not write " + outputPath + ": " + error.Reason() + " (" + error.Path() +
                 ")");
        }
    }
    return *SpoolFile;
}

TPreparedSource TConversionRun::TakeNext(TImagePipeline& pipeline,
                                         const std::string& outputPath) const {
    try {
        return pipeline.Take();
    } catch (const EFileError& error) {
        // The temporary file that holds the finished images could not take one more.
        Fail("Could not write " + outputPath + ": " + error.Reason() + " (" + error.Path() + ")");
    } catch (const EConversionError&) {
        throw;
    } catch (const EMosaroError& error) {
        Fail("Could not write " + outputPath + ": " + error.what());
    }
}

int TConversionRun::JpegQuality() const {
    return JobJpegQuality(Options.Quality);
}

void TConversionRun::SetUpDocument(TPdfDocument& document) const {
    document.SetStreamCompression(1);
    document.SetJpegQuality(JpegQuality());
}

std::size_t TConversionRun::AddImagePages(
    TPdfDocument& document, const std::string& path, TPreparedSource&& source,
    const std::function<std::string(std::size_t)>& resourceName, double& accumulator, double step) {
    if (source.State != TPreparedSource::TState::Ready) {
        if (source.State == TPreparedSource::TState::Unreadable) {
            Result.UnreadableImages.push_back({path, source.Reason});
        }
        accumulator += step;
        ShowProgress(accumulator);
        return 0;
    }
    const std::size_t pages = 1 + source.MorePages.size();
    const double pageStep = step / static_cast<double>(pages);
    AddImagePage(document, std::move(source.Image), source.Orientation, resourceName(0), path,
                 {0, pages, &source.Text});
    accumulator += pageStep;
    ShowProgress(accumulator);
    for (std::size_t page = 1; page < pages; ++page) {
        TPreparedPage& more = source.MorePages[page - 1];
        AddImagePage(document, std::move(more.Image), more.Orientation, resourceName(page), path,
                     {page, pages, &more.Text});
        accumulator += pageStep;
        ShowProgress(accumulator);
    }
    return pages;
}

void TConversionRun::AddImagePage(TPdfDocument& document, TPreparedImage&& prepared,
                                  int orientation, const std::string& resourceName,
                                  const std::string& path, const TPageOfFile& page) {
    // A photo stored sideways is fitted and drawn as it is shown; its data stays as stored.
    const TPageLayout layout =
        LayOutPage(Options, {.PixelWidth = prepared.Width,
                             .PixelHeight = prepared.Height,
                             .Resolution = {prepared.ResolutionX, prepared.ResolutionY},
                             .Orientation = orientation});
    if (layout.Limited() &&
        (Result.FittedPages.empty() || Result.FittedPages.back().Path != path)) {
        Result.FittedPages.push_back({path, DescribeFittedPage(layout)});
    }
    // Each page takes its own size: with "image" paper every page is its picture's.
    document.SetDefaultPageWidth(static_cast<std::int32_t>(layout.PageWidth));
    document.SetDefaultPageHeight(static_cast<std::int32_t>(layout.PageHeight));
    document.AddPage();
    TPdfImage* image = TPdfImage::CreateFromPrepared(document, std::move(prepared));
    document.RegisterXObject(image, resourceName);
    const auto x = static_cast<float>(layout.X);
    const auto y = static_cast<float>(layout.Y);
    const auto w = static_cast<float>(layout.Width);
    const auto h = static_cast<float>(layout.Height);
    document.Canvas().DrawOrientedXObject(resourceName, x, y, w, h, orientation);
    if (Options.MakeSearchable) {
        AddPageText(document, path, page, x, y, w, h);
    }
}

std::string TConversionRun::TrySave(TPdfDocument& document, const std::string& path,
                                    double saveStart) {
    if (saveStart < 100.0) {
        document.SetSaveProgress([this, saveStart](double done) {
            ShowProgress(saveStart + (100.0 - saveStart) * done);
        });
    }
    std::string reason;
    if (!document.SaveToFile(path, &reason, SourceDateEpoch().value_or(TPdfDateTime{}))) {
        return DescribeSaveFailure(path, reason);
    }
    Result.WrittenFiles.push_back(path);
    return {};
}

void TConversionRun::Save(TPdfDocument& document, const std::string& path, double saveStart) {
    if (const std::string failure = TrySave(document, path, saveStart); !failure.empty()) {
        Fail("Could not write " + path + ": " + failure);
    }
}

void TConversionRun::FailForUnwrittenFiles() const {
    const std::vector<TWriteFailure>& failures = Result.WriteFailures;
    if (failures.size() == 1) {
        Fail("Could not write " + failures.front().OutputPath + ": " + failures.front().Reason);
    }
    std::string message = "Could not write " + std::to_string(failures.size()) + " PDFs";
    for (const TWriteFailure& failure : failures) {
        message += (&failure == &failures.front() ? ": " : "; ") + failure.OutputPath + ": " +
                   failure.Reason;
    }
    Fail(message);
}

void TConversionRun::MakeSingleDocument() {
    const std::size_t count = Entries.size();
    const std::string path = SingleDocumentPath(Options.OutputFolder, FileNameText);

    // A file name typed as one of the listed images would replace that image with the PDF.
    for (const std::string& entry : Entries) {
        if (SameFile(entry, path)) {
            Fail("Could not write " + path + ": it is one of the images being converted");
        }
    }

    auto document = std::make_unique<TPdfDocument>(0);
    SetDocumentInfo(*document);
    document->Info().SetTitle(FileNamePart(path));
    SetUpDocument(*document);

    // The save copies every image's content into the file; with JPEG files embedded
    // unchanged that copy is most of the work, otherwise decoding and compressing is.
    double saveShare = 10.0;
    // Reading the text of the pages outweighs copying any file.
    if (JpegQuality() == 0 && !Options.MakeSearchable) {
        const auto jpegs =
            std::count_if(Entries.begin(), Entries.end(),
                          [](const std::string& entry) { return IsJpegFile(entry); });
        saveShare += 40.0 * static_cast<double>(jpegs) / static_cast<double>(count);
    }
    const double imageStep = (100.0 - saveShare) / static_cast<double>(count);

    double accumulator = 0.0;
    std::size_t pages = 0;
    // Resource names count pages: a file of several takes as many numbers.
    std::size_t resource = 0;
    {
        const auto pipeline = NewPipeline(Spool(path));
        for (std::size_t i = 0; i < count; ++i) {
            if (Sink.StopRequested()) {
                Result.Stopped = true;
                return;
            }
            const std::string& entry = Entries[i];
            if (IsRegularFile(entry)) {
                Sink.ShowCurrentFile(entry);
            }
            const std::size_t added = AddImagePages(
                *document, entry, TakeNext(*pipeline, path),
                [resource](std::size_t page) { return ImageResourceName(resource + page); },
                accumulator, imageStep);
            pages += added;
            resource += std::max<std::size_t>(added, 1);
            // Earlier pages are done: kept as their bytes, memory does not grow with them.
            document->WriteAheadFinishedPages();
        }
    }
    if (pages == 0) {
        Fail("Nothing to write: none of the listed images could be read, so " + path +
             " was not written");
    }
    Save(*document, path, accumulator);
    Result.PagesWritten = pages;
    document.reset();
    if (Options.OpenResult) {
        Result.PathToOpen = path;
    }
    Sink.ShowProgress(100);
}

void TConversionRun::FindCollisions() {
    // Two different images named alike (photo.jpg and photo.png, or one name in two folders
    // sent to one output folder) get one PDF name: each is still converted, and the caller
    // names the collision. The same image listed twice is harmless.
    std::map<std::string, std::size_t> collisionOf;
    std::map<std::string, std::string> firstSource;
    for (const std::string& entry : Entries) {
        if (!IsRegularFile(entry)) {
            continue;
        }
        const std::string output =
            SeparateDocumentPath(entry, Options.SameFolder, Options.OutputFolder);
        const std::string key = ComparablePath(output);
        const auto [found, added] = firstSource.emplace(key, entry);
        if (added || SameFile(found->second, entry)) {
            continue;
        }
        auto [collision, first] = collisionOf.emplace(key, Result.Collisions.size());
        if (first) {
            Result.Collisions.push_back({output, {found->second}});
        }
        std::vector<std::string>& images = Result.Collisions[collision->second].ImagePaths;
        if (std::none_of(images.begin(), images.end(),
                         [&](const std::string& image) { return SameFile(image, entry); })) {
            images.push_back(entry);
        }
    }
}

void TConversionRun::MakeSeparateDocuments() {
    const std::size_t count = Entries.size();
    const double step = 100.0 / static_cast<double>(count);
    double accumulator = 0.0;
    Sink.ShowProgress(0);
    FindCollisions();
    const auto outputOf = [this](const std::string& entry) {
        return SeparateDocumentPath(entry, Options.SameFolder, Options.OutputFolder);
    };
    const auto pipeline = NewPipeline(Spool(outputOf(Entries[0])));
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& entry = Entries[i];
        if (Sink.StopRequested()) {
            Result.Stopped = true;
            break;
        }
        if (IsRegularFile(entry)) {
            Sink.ShowCurrentFile(entry);
        }
        try {
            ConvertImageFile(entry, TakeNext(*pipeline, outputOf(entry)), accumulator, step);
        } catch (const EConversionError& error) {
            // What the whole job needs failed (its temporary file): this image and the
            // ones after it were never tried.
            TConversionResult done = Result;
            done.UntriedImages.assign(Entries.begin() + static_cast<std::ptrdiff_t>(i),
                                      Entries.end());
            throw EConversionError(error.what(), done);
        }
    }
    if (!Result.WriteFailures.empty()) {
        FailForUnwrittenFiles();
    }
    if (Result.Stopped) {
        return;
    }
    if (count == 1 && Options.OpenResult && !Result.WrittenFiles.empty()) {
        Result.PathToOpen = Result.WrittenFiles.front();
    }
    Sink.ShowProgress(100);
}

void TConversionRun::ConvertImageFile(const std::string& path, TPreparedSource&& source,
                                      double& accumulator, double step) {
    if (source.State == TPreparedSource::TState::NoFile) {
        accumulator += step;
        ShowProgress(accumulator);
        return;
    }
    auto document = std::make_unique<TPdfDocument>(0);
    const std::string outputPath =
        SeparateDocumentPath(path, Options.SameFolder, Options.OutputFolder);
    SetDocumentInfo(*document);
    document->Info().SetTitle(FileNamePart(path));
    SetUpDocument(*document);
    // A file's own document names its images from Img000 on.
    const auto resourceName = [](std::size_t page) {
        const std::string number = std::to_string(page);
        return "Img" + std::string(number.size() < 3 ? 3 - number.size() : 0, '0') + number;
    };
    const std::size_t pages =
        AddImagePages(*document, path, std::move(source), resourceName, accumulator, step);
    if (pages == 0) {
        return;
    }
    if (std::string failure = TrySave(*document, outputPath, 100.0); !failure.empty()) {
        // One PDF that cannot be written does not keep the other images from theirs.
        Result.WriteFailures.push_back({path, outputPath, std::move(failure)});
        return;
    }
    Result.PagesWritten += pages;
}

} // namespace

TConversionResult RunConversionJob(std::vector<std::string> entryPaths, std::string fileNameText,
                                   TConversionOptions options, TProgressSink& sink) {
    if (entryPaths.empty()) {
        return {};
    }
    TConversionRun run(std::move(entryPaths), std::move(fileNameText), std::move(options), sink);
    return run.Run();
}

} // namespace mosaro
