/*
 * Turns each page of a TIFF file into a prepared document image, appending its encoded data to a
 * spool. For each page it tries, in turn, four routes. The first copies the stored data as it is,
 * whether a JPEG strip or CCITT fax data. The second recodes a black-and-white page to Group 4
 * from its rows, and the third feeds grey or colour rows to the compressor. The last decodes the
 * whole page to pixels. A page that fails the last route it reaches makes the whole call fail with
 * no pages kept. Pages are prepared strictly in order, since only the reader's current page is
 * used.
 */
#include "core/TiffPages.h"

#include "base/FileSource.h"
#include "codec/GdiPlusPicture.h"
#include "codec/Group4Encoder.h"
#include "codec/PictureRefusal.h"
#include "codec/TiffReader.h"
#include "pdf/JpegInfo.h"
#include "pdf/PdfImage.h"
#include "pdf/PdfSpool.h"

#include <memory>
#include <optional>
#include <utility>

namespace mosaro {

namespace {

std::unique_ptr<TPdfStreamContent> Spooled(TPdfSpool& spool,
                                           const std::vector<std::uint8_t>& data) {
    // The bytes are stored in the spool at once, and the image keeps only their offset and length,
    // so the caller's vector can be freed afterwards.
    const std::int64_t offset = spool.Append(data.data(), data.size());
    return std::make_unique<TSpooledContent>(spool, offset, static_cast<std::int64_t>(data.size()));
}

// The page's stored data as a document's image, when it can be taken as it is.
std::optional<TPreparedImage> Copied(TTiffReader& tiff, TPdfSpool& spool) {
    const TTiffPage& page = tiff.Page();
    std::vector<std::uint8_t> data;
    // A page with no copyable form, or whose stored data cannot be read, is left to the next
    // route.
    if (page.Copy == TTiffCopy::None || !tiff.ReadStoredData(data)) {
        return std::nullopt;
    }
    TPreparedImage prepared;
    prepared.Width = page.Width;
    prepared.Height = page.Height;
    prepared.ResolutionX = page.Resolution.X;
    prepared.ResolutionY = page.Resolution.Y;
    if (page.Copy == TTiffCopy::Jpeg) {
        TMemoryReader reader(data.data(), data.size());
        TJpegInfo info;
        // A strip that is no complete JPEG file is decoded instead: what the check finds
        // wrong with it is no reason to refuse the page.
        const TPictureRefusal onlyTried;
        // The strip is taken as it is only when the size in its JPEG header matches the page and
        // it has 8 or 24 component bits, shown as grey or RGB respectively. Anything else is
        // decoded instead.
        if (!ReadJpegInfo(reader, info) || info.Width != page.Width || info.Height != page.Height ||
            (info.ComponentBits != 8 && info.ComponentBits != 24)) {
            return std::nullopt;
        }
        prepared.Kind = TPreparedImage::TKind::JpegPicture;
        prepared.ColourSpace = info.ComponentBits == 8 ? "DeviceGray" : "DeviceRGB";
    } else {
        // Fax data is 1-bit grey. The Group 4 or Group 3 choice, the 2-D flag, byte alignment and
        // black polarity all come straight from the page.
        prepared.Kind = TPreparedImage::TKind::Samples;
        prepared.ColourSpace = "DeviceGray";
        prepared.BitsPerComponent = 1;
        prepared.Encoding = page.Copy == TTiffCopy::Group4 ? TPreparedImage::TEncoding::CcittG4
                                                           : TPreparedImage::TEncoding::CcittG3;
        prepared.Ccitt2D = page.Copy == TTiffCopy::Group3TwoD;
        prepared.CcittByteAlign = page.ByteAligned;
        prepared.BlackIs1 = page.BlackIs1;
    }
    prepared.Content = Spooled(spool, data);
    return prepared;
}

// A black-and-white page in strips (which a document cannot take as they are) coded anew in
// Group 4 from its rows, without going through colour pixels.
std::optional<TPreparedImage> Recoded(TTiffReader& tiff, TPdfSpool& spool) {
    const TTiffPage& page = tiff.Page();
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> coded;
    // Rows are packed one bit per pixel, (Width + 7) / 8 bytes each: a page 1700 pixels wide takes
    // 213 bytes a row.
    if (!page.Bilevel || !tiff.ReadBilevelRows(rows) ||
        !EncodeGroup4(rows.data(), (static_cast<std::size_t>(page.Width) + 7) / 8, page.Width,
                      page.Height, coded)) {
        return std::nullopt;
    }
    TPreparedImage prepared;
    prepared.Kind = TPreparedImage::TKind::Samples;
    prepared.Width = page.Width;
    prepared.Height = page.Height;
    prepared.ResolutionX = page.Resolution.X;
    prepared.ResolutionY = page.Resolution.Y;
    prepared.ColourSpace = "DeviceGray";
    prepared.BitsPerComponent = 1;
    prepared.Encoding = TPreparedImage::TEncoding::CcittG4;
    prepared.Content = Spooled(spool, coded);
    return prepared;
}

} // namespace

bool PrepareTiffPages(TFileSource& file, TPdfSpool& spool, bool readOrientation,
                      std::vector<TPreparedPage>& pages) {
    // The caller's vector is emptied first, and every failure below clears it again, so a failed
    // call leaves it empty.
    pages.clear();
    file.Seek(0);
    TTiffReader tiff(file);
    if (!tiff.Open()) {
        return false;
    }
    for (int index = 0; index < tiff.PageCount(); ++index) {
        // The first page is current once Open succeeds, and each later page is reached with
        // NextPage. A page that cannot be reached fails the whole file.
        if (index > 0 && !tiff.NextPage()) {
            pages.clear();
            return false;
        }
        TPreparedPage page;
        // Without readOrientation every page counts as upright, 1.
        page.Orientation = readOrientation ? tiff.Page().Orientation : 1;
        if (std::optional<TPreparedImage> copied = Copied(tiff, spool)) {
            page.Image = std::move(*copied);
        } else if (std::optional<TPreparedImage> recoded = Recoded(tiff, spool)) {
            page.Image = std::move(*recoded);
        } else if (std::unique_ptr<TRowSource> rows = tiff.OpenRows()) {
            // Grey and colour pages go row by row into the compressor.
            if (!PreparePictureRows(*rows, 0, spool, page.Image)) {
                pages.clear();
                return false;
            }
        } else {
            TDecodedImage pixels;
            if (!tiff.Decode(pixels)) {
                pages.clear();
                return false;
            }
            auto picture = std::make_unique<TGdiPlusPicture>();
            // The decoded pixels are handed to a picture object marked as TIFF, which is then
            // prepared like any other picture.
            picture->Assign(std::move(pixels), TPictureFormat::Tiff);
            page.Image = PreparePicture(std::move(picture), 0, true, spool);
        }
        pages.push_back(std::move(page));
    }
    // A file whose page count is zero gives false.
    return !pages.empty();
}

} // namespace mosaro
