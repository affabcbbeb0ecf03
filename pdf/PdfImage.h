#pragma once

#include "pdf/PdfDocument.h"
#include "pdf/PreparedImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mosaro {

struct TDecodedImage;

class TFileSource;
class TGraphic;
class THeapMemoryStream;
class TPdfSpool;
class TRowSource;
struct TJpegInfo;

// A JPEG file to embed unchanged: its structure is checked (ReadJpegInfo) while it is read
// from its start, and at save time it is copied again from the file, which must then still be
// the same version. False when the file is no JPEG file a reader can show.
bool PrepareJpegFile(TFileSource& file, TPreparedImage& prepared);
// A picture as the constructor from a picture makes it, at the JPEG quality given (0 keeps a
// JPEG picture's original bytes), with samples deflated when deflate is on (the document's
// StreamCompression 1), its content stored in the spool; except that a decoded picture
// that is no JPEG keeps the same pixels in their smallest lossless form (grey, palette or
// RGB of the fewest bits, Group 4 for black and white where smaller; PrepareDecodedSamples).
// Carries the resolution a decoded picture's file states. The picture is let go as soon as
// its pixels are no longer needed, so that only one copy of them is held at a time. Raises
// what the spool raises; a palette that cannot be read raises EPdfInvalidValue "TPdfImage".
TPreparedImage PreparePicture(std::unique_ptr<TGraphic> picture, std::int32_t jpegQuality,
                              bool deflate, TPdfSpool& spool);

// A picture given row by row (a decoder's rows, see OpenPictureRows), as PreparePicture makes
// the same picture decoded whole: with jpegQuality not 0 JPEG content at that quality, else
// samples in their smallest form, deflated; with the same bytes, without holding the picture
// whole. False when the rows fail (damaged or cut-short data); raises what the spool raises.
bool PreparePictureRows(TRowSource& rows, std::int32_t jpegQuality, TPdfSpool& spool,
                        TPreparedImage& prepared);

// A decoded picture as JPEG content at quality (1..100), grey where it is grey, shown over
// white where it is transparent, with the resolution its file states. For pictures whose file
// coded them lossily. False when it cannot be encoded; raises what the spool raises.
bool PrepareDecodedAsJpeg(const TDecodedImage& image, std::int32_t quality, TPdfSpool& spool,
                          TPreparedImage& prepared);

// An image XObject: a stream whose content is either a whole JPEG file (filter DCTDecode)
// or samples: 8-bit RGB or palette indices from the constructors below, and from a prepared
// image also grey, CMYK or palette samples of 1 to 8 bits, kept plain, deflated, as PNG rows
// or in CCITT Group 4.
//
// Every constructor makes a prepared image (its content then held in memory) and enters it
// the one way, so that all kinds share their colour spaces, lookups and entry order.
//
// The constructors take the Unregistered flag last. With false (what every caller of the
// program passes) the image is entered into the document's cross-reference table, which
// owns it from then on: make it with the Create functions or NewRegistered. With true it
// stays direct and belongs to whoever made it. The picture or stream given stays the
// caller's; the image keeps no reference to it.
class TPdfImage : public TPdfXObject {
public:
    // A decoded picture or a bitmap. A JPEG picture becomes JPEG content, re-encoded at the
    // document's JpegQuality or, when that is 0, the bytes it was loaded from; the colour
    // space is that of the bytes written (a greyscale or CMYK original keeps its own). Any
    // other picture is drawn over white and becomes RGB samples; a bitmap of 8 bits per pixel
    // or fewer becomes palette indices with an indexed colour space. Raises EPdfInvalidValue
    // "TPdfImage" when a palette cannot be read; nothing is then left in the table.
    TPdfImage(TPdfDocument& document, TGraphic& picture, bool unregistered);
    // A memory stream holding a whole JPEG file, embedded unchanged. A stream that is no
    // JPEG file this reader understands gives an image of size 0 without content, which
    // RegisterXObject refuses. The stream's position is left where the header reading
    // stopped.
    TPdfImage(TPdfDocument& document, THeapMemoryStream& stream, bool unregistered);
    // A JPEG file, embedded unchanged as with a stream. A file that cannot be read raises
    // the error of the memory stream before anything has been entered into the document.
    TPdfImage(TPdfDocument& document, const std::string& fileName, bool unregistered);

    // The same, entered into the document's table; the table owns the result.
    static TPdfImage* CreateFromPicture(TPdfDocument& document, TGraphic& picture);
    static TPdfImage* CreateFromJpegStream(TPdfDocument& document, THeapMemoryStream& stream);
    static TPdfImage* CreateFromJpegFile(TPdfDocument& document, const std::string& fileName);
    // An image prepared beforehand; its content is taken over. A form that cannot be written
    // (no content, a palette of no or more than 256 entries, bits per component other than
    // 1, 2, 4 or 8) raises EPdfInvalidValue "TPdfImage" before anything enters the table.
    static TPdfImage* CreateFromPrepared(TPdfDocument& document, TPreparedImage&& prepared);
    TPdfImage(TPdfDocument& document, TPreparedImage&& prepared, bool unregistered);

    std::int32_t PixelHeight() const { return FPixelHeight; }
    std::int32_t PixelWidth() const { return FPixelWidth; }

private:
    void EnterTable(bool unregistered);
    void PutImageType();
    void UseJpegFilter();
    void PutSize();
    void PutBitsPerComponent(std::int32_t bits);
    // Enters the prepared image: its dictionary entries and its content.
    void Enter(TPreparedImage&& prepared, bool unregistered);
    void PutInvertedDecode();
    // The filter, parameters, colour space, size and bits per component of samples.
    void PutSampleEntries(const TPreparedImage& prepared);

    std::int32_t FPixelHeight = 0;
    std::int32_t FPixelWidth = 0;
};

} // namespace mosaro
