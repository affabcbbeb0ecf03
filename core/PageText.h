#pragma once

#include "core/ImagePipeline.h"
#include "pdf/PdfTextLayer.h"

#include <string>
#include <vector>

namespace mosaro {

class TRecogniserPool;

// Reads the words of a ready source's picture, turned upright as its Orientation says, into
// its Words (with TextWidth and TextHeight). A picture the recogniser cannot read gets no
// words and a TextFailure instead. Runs on any thread; the pool lends each an engine.
void RecognisePageText(const std::string& path, TPreparedSource& source, TRecogniserPool& pool);

// The words of an upright picture of width x height pixels drawn into the rectangle with
// lower-left corner (x, y), w x h points: each at its place on the page.
std::vector<TPdfTextWord> PlaceWords(const std::vector<TRecognisedWord>& words, int width,
                                     int height, float x, float y, float w, float h);

} // namespace mosaro
