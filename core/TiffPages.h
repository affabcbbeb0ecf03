#pragma once

#include "core/ImagePipeline.h"

#include <vector>

namespace mosaro {

class TFileSource;
class TPdfSpool;

// Makes every page of a TIFF file ready, in order, their contents in the spool. A page's data
// is copied as it is stored where a document can take it: CCITT Group 3 or 4 in one strip
// (its lines checked once), or one strip that is a complete JPEG file of the page's size
// in grey or YCbCr. A black-and-white page in several strips is coded anew in Group 4 from its
// rows; any other page is decoded and takes its smallest lossless form. With
// readOrientation each page keeps its Orientation tag. False (and no pages) when the file or
// any of its pages cannot be read: the file is then unreadable as a whole.
bool PrepareTiffPages(TFileSource& file, TPdfSpool& spool, bool readOrientation,
                      std::vector<TPreparedPage>& pages);

} // namespace mosaro
