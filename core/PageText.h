#pragma once

#include "core/ImagePipeline.h"
#include "pdf/PdfTextLayer.h"

#include <string>
#include <vector>

namespace mosaro {

class TRecogniserPool;

// Reads the words of every page of a ready source (its first picture and each of its
// MorePages), each turned upright as its Orientation says, into the page's Text. A page the
// recogniser cannot read gets no words and a Failure instead; the other pages are still read.
// Runs on any thread; the pool lends each an engine.
void RecognisePageText(const std::string& path, TPreparedSource& source, TRecogniserPool& pool);

// The words of an upright picture of width x height pixels drawn into the rectangle with
// lower-left corner (x, y), w x h points: each at its place on the page.
std::vector<TPdfTextWord> PlaceWords(const std::vector<TRecognisedWord>& words, int width,
                                     int height, float x, float y, float w, float h);

} // namespace mosaro
