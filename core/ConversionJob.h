#pragma once

#include "codec/MosaroError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace mosaro {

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

} // namespace mosaro
