#pragma once

#include "base/MosaroError.h"
#include "core/ConversionOptions.h"
#include "core/PageLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mosaro {

class TPdfDocument;
class TProgressSink;
struct TConversionResult;

// A conversion that could not complete: an output that could not be written, a source file
// that could not be opened, or nothing readable to put into a document.
class EConversionError : public EMosaroError {
public:
    explicit EConversionError(const std::string& message);
    EConversionError(const std::string& message, const TConversionResult& done);
    EConversionError(const EConversionError&) = default;
    EConversionError& operator=(const EConversionError&) = default;
    ~EConversionError() override;

    // What the job had done when it stopped: files written, images it could not read.
    const TConversionResult& Result() const;

private:
    std::shared_ptr<const TConversionResult> Done;
};

// The percentage shown for a progress accumulator: nearest integer, halves to even.
int RoundProgress(double accumulator);

// "Img" followed by the entry's position in the list.
std::string ImageResourceName(std::size_t position);

// The PDF of a single-document job: the output folder joined with the file-name text, or with
// "Document.pdf" when that text holds nothing but blanks and control characters.
std::string SingleDocumentPath(const std::string& outputFolder, const std::string& fileNameText);

// The PDF made for one image in separate mode: beside the image, or in the output folder, with
// the image's extension replaced by ".pdf".
std::string SeparateDocumentPath(const std::string& imagePath, bool sameFolder,
                                 const std::string& outputFolder);

// Whether the job's PDFs take the options' output folder (not in separate mode with the same
// folder) and their file name (only a single document does).
bool UsesOutputFolder(const TConversionOptions& options);
bool UsesFileName(const TConversionOptions& options);

// A listed image that got no page, and why ("not a readable image", "Permission denied").
struct TUnreadableImage {
    std::string Path;
    std::string Reason;

    friend bool operator==(const TUnreadableImage&, const TUnreadableImage&) = default;
};

// Separate mode: several different images of the list map to one PDF. Each was converted in
// turn, so the file on disk shows the last of them.
struct TOutputCollision {
    std::string OutputPath;
    std::vector<std::string> ImagePaths;

    friend bool operator==(const TOutputCollision&, const TOutputCollision&) = default;
};

// Separate mode: an image whose PDF could not be written, and why.
struct TWriteFailure {
    std::string ImagePath;
    std::string OutputPath;
    std::string Reason;

    friend bool operator==(const TWriteFailure&, const TWriteFailure&) = default;
};

// What a finished job did.
struct TConversionResult {
    std::vector<std::string> WrittenFiles;          // PDFs written, in list order
    std::size_t PagesWritten = 0;                   // in all of them together
    std::vector<TUnreadableImage> UnreadableImages; // in list order, with the reason
    std::vector<TOutputCollision> Collisions;       // separate mode only
    // Separate mode: the PDFs that could not be written (the job went on with the others),
    // and the images never tried when something the whole job needs failed.
    std::vector<TWriteFailure> WriteFailures;
    std::vector<std::string> UntriedImages;
    // Searchable pages only: pages written without text because it could not be read.
    std::vector<TUnreadableImage> PagesWithoutText;
    // Pictures whose page, at their size, would lie outside the sides a PDF page may have, and
    // what their page was made instead (in list order, once a file).
    std::vector<TUnreadableImage> FittedPages;
    std::string PathToOpen; // non-empty: the caller hands it to the desktop (OpenResult)
    bool Stopped = false;   // the sink asked to stop; no partial file was left
};

// "Make PDF": turns an ordered list of image paths into one PDF with a page per image, or one
// PDF per image (SeparateImages). Everything it needs comes in by value, so it can run on any
// thread while the caller's list and settings change; it opens nothing and stores nothing.
// An empty list does nothing. Listed paths that are no regular file are passed over
// silently; files that cannot be read as a picture get no page and are named in the result.
// An output that cannot be written, or a single document without a readable image, raises
// EConversionError naming the file and the reason; its Result() tells what was done before.
// In separate mode a PDF that cannot be written does not stop the others: the error, raised
// once every image was tried, names each failed PDF, and its Result() the PDFs written.
// With MakeSearchable, a text language that is not installed raises EConversionError naming
// its package before anything is read.
// The options pass NormaliseOptions first (callers normally did that already, to show its
// EUsageError before starting).
TConversionResult RunConversionJob(std::vector<std::string> entryPaths, std::string fileNameText,
                                   TConversionOptions options, TProgressSink& sink);

// Producer (in its place) and Creator "Mosaro", CreationDate now, or the moment of
// SOURCE_DATE_EPOCH in UTC when that is set (the save stamps ModDate alike).
void SetDocumentInfo(TPdfDocument& document);

} // namespace mosaro
