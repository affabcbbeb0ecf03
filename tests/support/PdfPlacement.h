#pragma once

// Where a written PDF puts its page and picture: the page size an independent reader (pdfinfo)
// reports and the matrix that draws the first page's picture.

#include <optional>
#include <string>

namespace mosaro::test {

// "W x H" of the first page as pdfinfo reports it, in points; the failure otherwise.
std::string PageSize(const std::string& pdfPath);

// The matrix "a b c d e f" that draws the first picture of a one-picture page (whose content is
// stored plainly); "no matrix" when there is none.
std::string PlacementOf(const std::string& pdfPath);

// The rectangle the picture's unit square covers under that matrix, in points from the page's
// lower-left corner, whatever way it is turned.
struct TPlacedBox {
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
};
std::optional<TPlacedBox> PlacedBox(const std::string& pdfPath);

} // namespace mosaro::test
