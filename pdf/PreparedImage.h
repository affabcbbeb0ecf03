#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mosaro {

class TPdfStreamContent;

// An image made ready for a document without the document: its content is final (a JPEG
// file, or encoded samples) and waits outside memory; only the facts for its dictionary
// are held. Preparing is the slow part (decoding, encoding, compressing) and may run on any
// thread; entering the result into a document is quick and gives exactly the image that
// TPdfImage's constructors make from the same picture or file.
struct TPreparedImage {
    enum class TKind { None, JpegFile, JpegPicture, Samples };
    // How the content of a Samples image is encoded.
    enum class TEncoding {
        // The samples themselves.
        Plain,
        // Deflated samples.
        Flate,
        // Deflated rows that each start with a PNG filter byte (a PNG file's joined IDAT
        // data); written with the PNG predictor.
        FlatePng,
        // CCITT Group 4 of a one-component, 1-bit picture.
        CcittG4,
        // CCITT Group 3 of a one-component, 1-bit picture (see Ccitt2D and CcittByteAlign).
        CcittG3,
    };
    TKind Kind = TKind::None;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // The device colour space's name ("DeviceGray", "DeviceRGB", "DeviceCMYK"); empty for a
    // JPEG file without one. Not used when the image has a palette.
    std::string ColourSpace;
    // Samples only: an indexed image's palette over DeviceRGB, red, green and blue of each
    // entry from index 0 (1 to 256 entries); empty for a device colour space.
    std::vector<std::uint8_t> Palette;
    // Samples only: 1, 2, 4 or 8 (1 for CCITT).
    std::int32_t BitsPerComponent = 8;
    // Samples only.
    TEncoding Encoding = TEncoding::Plain;
    // CCITT only: whether 1 bits are black (else white, the encoding's own sense).
    bool BlackIs1 = false;
    // CcittG3 only: whether lines may be coded in two dimensions, and whether every coded line
    // begins on a byte boundary.
    bool Ccitt2D = false;
    bool CcittByteAlign = false;
    bool InvertedDecode = false;
    // Dots per inch across and down as the file states them; 0 when it states none. Carried
    // for the page's geometry; it changes nothing in the image itself.
    double ResolutionX = 0;
    double ResolutionY = 0;
    std::unique_ptr<TPdfStreamContent> Content;

    TPreparedImage();
    TPreparedImage(TPreparedImage&&) noexcept;
    TPreparedImage& operator=(TPreparedImage&&) noexcept;
    ~TPreparedImage();
};

} // namespace mosaro
