#pragma once

#include "base/MosaroError.h"
#include "core/ImageList.h"

#include <QFont>
#include <string>
#include <vector>

class QPrinter;

namespace mosaro {

// The printer could not be started (or the PDF file not created); the message names it.
class EPrintError : public EMosaroError {
public:
    explicit EPrintError(const std::string& message);
};

// The font the list prints in: Tahoma 10 point where installed, else the desktop's general
// (sans-serif) font at 10 point.
QFont ImageListPrintFont();

// The page layout a new printer starts with: portrait, 15 mm margins all round (the default
// margins of a PDF printer are a few millimetres, too tight for paper). Call it once when the
// printer is made, so that a later page set-up choice is kept.
void ApplyListPrintDefaults(QPrinter& printer);

// Prints the list as a two-column table, "File name" and "File location", one row per entry
// in list order, on the paper and in the orientation the printer is set up for (portrait
// unless a page set-up chose otherwise). No borders and no title; the page number stands at the top
// centre of every page and the headings are repeated under it. The columns are fitted to the page
// width: long names and folders wrap, and a cell too tall for a whole page is shortened in the
// middle with an ellipsis. Raises EPrintError when the printer cannot be started.
void PrintImageList(QPrinter& printer, const std::vector<TImageListEntry>& entries);

} // namespace mosaro
