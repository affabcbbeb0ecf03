// Writes the seed corpus of the JPEG header fuzz target: small files of each kind the
// reader must tell apart. Run: image_make_jpeg_seeds tests/fuzz/corpus/jpeginfo
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"

#include <iostream>
#include <string>

namespace {

using mosaro::test::TJpegColour;
using mosaro::test::TJpegFixtureOptions;

// The file path is the folder and the name joined with one slash.
void WriteSeed(const std::string& folder, const std::string& name,
               const std::vector<std::uint8_t>& bytes) {
    mosaro::test::WriteBytes(folder + "/" + name, bytes);
}

// Every seed starts as an 8 by 8 picture at quality 50, which keeps the files small. Each variant
// below changes only one or two fields of this.
TJpegFixtureOptions Small(TJpegColour colour) {
    TJpegFixtureOptions options;
    options.Colour = colour;
    options.Width = 8;
    options.Height = 8;
    options.Quality = 50;
    return options;
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the output folder, is accepted. Anything else prints the usage and
    // exits with 2 rather than 0.
    if (argc != 2) {
        std::cerr << "usage: image_make_jpeg_seeds FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    WriteSeed(folder, "grey.jpg", mosaro::test::GradientJpeg(Small(TJpegColour::Grey)));
    WriteSeed(folder, "rgb.jpg", mosaro::test::GradientJpeg(Small(TJpegColour::Rgb)));
    WriteSeed(folder, "cmyk_adobe.jpg", mosaro::test::GradientJpeg(Small(TJpegColour::Cmyk)));
    WriteSeed(folder, "ycck.jpg", mosaro::test::GradientJpeg(Small(TJpegColour::Ycck)));
    // This is the same CMYK picture as cmyk_adobe.jpg but without the Adobe marker, so the reader
    // has to handle four components with no marker.
    auto plain = Small(TJpegColour::Cmyk);
    plain.AdobeMarker = false;
    WriteSeed(folder, "cmyk_plain.jpg", mosaro::test::GradientJpeg(plain));
    auto progressive = Small(TJpegColour::Rgb);
    progressive.Progressive = true;
    WriteSeed(folder, "progressive.jpg", mosaro::test::GradientJpeg(progressive));
    auto arithmetic = Small(TJpegColour::Rgb);
    arithmetic.Arithmetic = true;
    WriteSeed(folder, "arithmetic.jpg", mosaro::test::GradientJpeg(arithmetic));
    auto restarts = Small(TJpegColour::Rgb);
    // The picture is widened to 24 by 8, with RestartRows set to 1, so that this seed carries
    // restart settings that the other seeds lack.
    restarts.Width = 24;
    restarts.RestartRows = 1;
    WriteSeed(folder, "restarts.jpg", mosaro::test::GradientJpeg(restarts));
    auto filled = mosaro::test::GradientJpeg(Small(TJpegColour::Grey));
    // Three 0xFF bytes are inserted right after the two-byte start-of-image marker, so the next
    // marker is preceded by fill bytes.
    filled.insert(filled.begin() + 2, 3, 0xFF);
    WriteSeed(folder, "fill_bytes.jpg", filled);
    return 0;
}
