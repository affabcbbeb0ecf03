#pragma once

#include "codec/MosaroError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mosaro {

class THeapMemoryStream;
class TMosaroSettings;
class TPdfDocument;
class TProgressSink;

// A conversion that could not complete: an output that could not be written, a source file
// that could not be opened, or nothing readable to put into a document.
class EConversionError : public EMosaroError {
public:
    explicit EConversionError(const std::string& message) : EMosaroError(message) {}
    EConversionError(const EConversionError&) = default;
    EConversionError& operator=(const EConversionError&) = default;
    ~EConversionError() override;
};

// Where an image lands in the printable area, in whole points relative to the area's corner.
struct TFitRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    friend bool operator==(const TFitRect&, const TFitRect&) = default;
};

// True when the image is strictly smaller than the area in both directions.
bool FitsInside(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t areaWidth,
                std::int32_t areaHeight);

// Centres an image in the area: at its natural size when it fits inside and stretching is off,
// otherwise scaled with its proportions kept until it touches the area.
TFitRect FitImage(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t areaWidth,
                  std::int32_t areaHeight, bool stretch);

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

// "Make PDF": turns an ordered list of image paths into one PDF with a page per image, or one
// PDF per image (the SeparateImages option). It uses nothing of the window but the list, the
// text of the file-name field, the settings store (read at the moment each option is needed)
// and a progress sink, so the window and the command-line tool run the same job.
//
// Images whose file cannot be read as a picture get no page; the job goes on and names them
// through the sink when it ends. A source that exists but cannot be opened or read, an output
// that cannot be written, and a single document without any readable image end the job with
// an EMosaroError naming the file and the reason; nothing is opened then.
class TConversionJob {
public:
    using TOpener = std::function<void(const std::string& path)>;

    TConversionJob(TMosaroSettings& settings, TProgressSink& sink);
    TConversionJob(const TConversionJob&) = delete;
    TConversionJob& operator=(const TConversionJob&) = delete;
    ~TConversionJob();

    // Runs a whole job on a copy of the entries. Does nothing for an empty list, and nothing
    // while a job is already running (the window processes events while it converts).
    void actRunExecute(std::vector<std::string> entryPaths, std::string fileNameText);
    bool Running() const { return RunningFlag; }

    // Timer1 fired: stop it and clear the progress display.
    void Timer1Timer();

    // How a finished PDF is handed to the desktop when the OpenResult option is on; the
    // default starts the desktop's opener.
    void SetOpener(TOpener opener) { Opener = std::move(opener); }

    // The PDF files the last job wrote, and the images it could not read, in list order.
    const std::vector<std::string>& WrittenFiles() const { return Written; }
    const std::vector<std::string>& UnreadableFiles() const { return Unreadable; }

    // FitImage with the Stretch option of the settings store.
    TFitRect FitImage(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t areaWidth,
                      std::int32_t areaHeight) const;
    // Producer (in its place) and Creator "Mosaro", CreationDate now.
    static void SetDocumentInfo(TPdfDocument& document);

private:
    void MakeSingleDocument();
    void MakeSeparateDocuments();
    // Raises when two different images of the list would be written to one PDF.
    void CheckDistinctOutputs() const;
    void ConvertImageFile(const std::string& path, bool openAfter);

    std::string ApplyDefaultOutputFolder();
    void SetUpDocument(TPdfDocument& document) const;
    // Reads the source, and only when it is a readable image adds a page showing it under
    // the resource name. False when the source is no readable image.
    bool AddImagePage(TPdfDocument& document, const std::string& path,
                      const std::string& resourceName);
    void Save(TPdfDocument& document, const std::string& path);
    void ShowProgress(double accumulator);

    TMosaroSettings& Settings;
    TProgressSink& Sink;
    TOpener Opener;
    bool RunningFlag = false;
    std::vector<std::string> Entries;
    std::string FileNameText;
    std::vector<std::string> Written;
    std::vector<std::string> Unreadable;
    std::unique_ptr<THeapMemoryStream> SourceBuffer;
};

} // namespace mosaro
