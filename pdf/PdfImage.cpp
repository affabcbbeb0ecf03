#include "pdf/PdfImage.h"

#include "base/FileSource.h"
#include "codec/Bitmap.h"
#include "codec/GdiPlusPicture.h"
#include "codec/Graphic.h"
#include "codec/JpegCodec.h"
#include "codec/JpegImage.h"
#include "codec/RowSource.h"
#include "pdf/HeapMemoryStream.h"
#include "pdf/JpegInfo.h"
#include "pdf/PdfErrors.h"
#include "pdf/PdfSpool.h"
#include "pdf/PreparedSamples.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace mosaro {

namespace {

constexpr int kPaletteSize = 256;
constexpr std::size_t kMaxPaletteBytes = 3 * kPaletteSize;

// The device colour space that a JPEG's component count stands for; empty for none.
std::string_view JpegColourSpace(std::int32_t componentBits) {
    switch (componentBits) {
    case 8:
        return "DeviceGray";
    case 24:
        return "DeviceRGB";
    case 32:
        return "DeviceCMYK";
    default:
        return {};
    }
}

// Adobe's applications store CMYK inverted; a Decode array turns the values back.
bool NeedsInvertedDecode(const TJpegInfo& info) {
    return info.ComponentBits == 32 && info.AdobeMarker;
}

// "<", then "RRGGBB " for each entry, then ">".
std::string PaletteLookupText(const std::vector<std::uint8_t>& palette) {
    static constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 + palette.size() / 3 * 7);
    text += '<';
    for (std::size_t i = 0; i + 2 < palette.size(); i += 3) {
        for (std::size_t k = i; k < i + 3; ++k) {
            text += kHexDigits[palette[k] >> 4];
            text += kHexDigits[palette[k] & 0x0F];
        }
        text += ' ';
    }
    text += '>';
    return text;
}

// The components per sample of a Samples image; 0 for a form that cannot be written.
int SampleColours(const TPreparedImage& prepared) {
    using TEncoding = TPreparedImage::TEncoding;
    const std::int32_t bits = prepared.BitsPerComponent;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
        return 0;
    }
    int colours = 0;
    if (!prepared.Palette.empty()) {
        const bool whole = prepared.Palette.size() % 3 == 0;
        colours = whole && prepared.Palette.size() <= kMaxPaletteBytes ? 1 : 0;
    } else if (prepared.ColourSpace == "DeviceGray") {
        colours = 1;
    } else if (prepared.ColourSpace == "DeviceRGB") {
        colours = 3;
    } else if (prepared.ColourSpace == "DeviceCMYK") {
        colours = 4;
    }
    if ((prepared.Encoding == TEncoding::CcittG4 || prepared.Encoding == TEncoding::CcittG3) &&
        (colours != 1 || bits != 1)) {
        return 0;
    }
    return colours;
}

// The bitmap whose pixels become the samples of a picture that is not a JPEG, and its
// palette when it has one. Made before the image enters the document's table, so that a
// palette that cannot be read leaves nothing behind.
class TSampleBitmap {
public:
    explicit TSampleBitmap(const TGraphic& picture) {
        const int width = picture.Width();
        const int height = picture.Height();
        Working = dynamic_cast<const TBitmap*>(&picture);
        if (Working == nullptr) {
            // Drawn over white, so transparent parts of the picture come out white.
            Working = MakeDrawing(picture, width, height, 24);
        }
        const int bits = Working->BitsPerPixel();
        if (bits == 1 || bits == 4 || bits == 8) {
            if (bits != 8) {
                Working = MakeDrawing(picture, width, height, 8);
            }
            if (Working->GetPaletteEntries(0, kPaletteSize, Palette.data()) == 0) {
                throw EPdfInvalidValue("TPdfImage");
            }
            Indexed = true;
        } else if (bits != 24 && bits != 32) {
            Working = MakeDrawing(picture, width, height, 24);
        }
    }

    const TBitmap& Bitmap() const { return *Working; }
    // The samples come from a drawing of the picture, which is not needed any more.
    bool OwnsBitmap() const { return Owned != nullptr; }
    bool IsIndexed() const { return Indexed; }
    // Red, green and blue of all 256 entries; those the bitmap's palette does not hold stay
    // black.
    std::vector<std::uint8_t> Entries() const {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(kMaxPaletteBytes);
        for (const TPaletteEntry& entry : Palette) {
            bytes.insert(bytes.end(), {entry.Red, entry.Green, entry.Blue});
        }
        return bytes;
    }

private:
    const TBitmap* MakeDrawing(const TGraphic& picture, int width, int height, int bits) {
        Owned = std::make_unique<TBitmap>(width, height, bits);
        picture.Draw(*Owned, TRect{0, 0, width, height});
        return Owned.get();
    }

    std::unique_ptr<TBitmap> Owned;
    const TBitmap* Working = nullptr;
    std::array<TPaletteEntry, kPaletteSize> Palette{};
    bool Indexed = false;
};

// Finished bytes held in memory, for an image made in place.
class TMemoryContent : public TPdfStreamContent {
public:
    explicit TMemoryContent(std::unique_ptr<THeapMemoryStream> bytes) : Bytes(std::move(bytes)) {}
    std::int64_t Size() const override { return Bytes->Size(); }
    void WriteTo(TStream& target) const override {
        target.Write(Bytes->Memory(), static_cast<std::size_t>(Bytes->Size()));
    }

private:
    std::unique_ptr<THeapMemoryStream> Bytes;
};

// Where the finished bytes of a prepared image go: the spool, or memory.
using TContentKeeper = std::function<std::unique_ptr<TPdfStreamContent>(const THeapMemoryStream&)>;

TContentKeeper KeepInSpool(TPdfSpool& spool) {
    return [&spool](const THeapMemoryStream& bytes) -> std::unique_ptr<TPdfStreamContent> {
        const auto size = static_cast<std::size_t>(bytes.Size());
        const std::int64_t offset = spool.Append(bytes.Memory(), size);
        return std::make_unique<TSpooledContent>(spool, offset, static_cast<std::int64_t>(size));
    };
}

std::unique_ptr<TPdfStreamContent> KeepInMemory(const THeapMemoryStream& bytes) {
    auto copy = std::make_unique<THeapMemoryStream>();
    const auto size = static_cast<std::size_t>(bytes.Size());
    copy->Reserve(size);
    copy->Write(bytes.Memory(), size);
    return std::make_unique<TMemoryContent>(std::move(copy));
}

// A whole JPEG file's facts: size, colour space and whether its inks are stored inverted.
void TakeJpegFacts(const TJpegInfo& info, TPreparedImage& prepared) {
    prepared.Kind = TPreparedImage::TKind::JpegFile;
    prepared.Width = info.Width;
    prepared.Height = info.Height;
    prepared.ColourSpace = JpegColourSpace(info.ComponentBits);
    prepared.InvertedDecode = NeedsInvertedDecode(info);
    prepared.ResolutionX = info.Resolution.X;
    prepared.ResolutionY = info.Resolution.Y;
}

// JPEG bytes written for a picture: the original bytes of a greyscale or CMYK file keep their
// colour model, so the colour space follows what was written; the encoder itself writes RGB.
void TakeJpegPictureFacts(THeapMemoryStream& bytes, TPreparedImage& prepared) {
    TJpegInfo info;
    std::string_view colourSpace;
    if (ReadJpegInfo(bytes, info)) {
        colourSpace = JpegColourSpace(info.ComponentBits);
    }
    if (colourSpace.empty()) {
        colourSpace = "DeviceRGB";
        info = TJpegInfo{};
    }
    prepared.Kind = TPreparedImage::TKind::JpegPicture;
    prepared.ColourSpace = colourSpace;
    prepared.InvertedDecode = NeedsInvertedDecode(info);
}

} // namespace

bool PrepareJpegFile(TFileSource& file, TPreparedImage& prepared) {
    prepared = TPreparedImage{};
    TJpegInfo info;
    if (!ReadJpegInfo(file, info) || file.Failed()) {
        return false;
    }
    TakeJpegFacts(info, prepared);
    prepared.Content = std::make_unique<TUnchangedFileContent>(file.Path(), file.Identity());
    return true;
}

namespace {

// The picture (which owned holds when the caller gives it up, so that it is let go as soon
// as its pixels are no longer needed) as JPEG content or samples. With smallestForm a decoded
// picture takes its smallest lossless form; without it, the RGB or 256-entry palette samples
// that the in-place constructor has always written.
TPreparedImage PrepareFromPicture(TGraphic& picture, std::unique_ptr<TGraphic> owned,
                                  std::int32_t jpegQuality, bool deflate,
                                  const TContentKeeper& keep, bool smallestForm) {
    TPreparedImage prepared;
    prepared.Width = picture.Width();
    prepared.Height = picture.Height();
    THeapMemoryStream bytes;
    const auto* decoded = dynamic_cast<const TGdiPlusPicture*>(&picture);
    if (decoded != nullptr) {
        prepared.ResolutionX = decoded->Resolution().X;
        prepared.ResolutionY = decoded->Resolution().Y;
    }

    if (auto* jpeg = dynamic_cast<TJpegImage*>(&picture)) {
        if (jpegQuality != 0) {
            jpeg->SetCompressionQuality(jpegQuality);
            jpeg->SaveToStream(bytes);
        } else {
            jpeg->SaveOriginalToStream(bytes);
        }
        owned.reset();
        TakeJpegPictureFacts(bytes, prepared);
        prepared.Content = keep(bytes);
        return prepared;
    }

    // A decoded picture keeps its colours in the smallest form; bitmaps take the route below.
    if (decoded != nullptr && smallestForm) {
        PrepareDecodedSamples(decoded->Pixels(), deflate, bytes, prepared);
        owned.reset();
        prepared.Content = keep(bytes);
        return prepared;
    }

    auto samples = std::make_unique<TSampleBitmap>(picture);
    if (samples->OwnsBitmap()) {
        owned.reset();
    }
    prepared.Kind = TPreparedImage::TKind::Samples;
    const TBitmap& bitmap = samples->Bitmap();
    const bool indexed = samples->IsIndexed();
    const std::size_t rowBytes = static_cast<std::size_t>(prepared.Width) * (indexed ? 1 : 3);
    prepared.ColourSpace = "DeviceRGB";
    if (indexed) {
        prepared.Palette = samples->Entries();
    }
    // Short contents are written plain, as the stream itself would.
    const bool deflated = deflate && static_cast<std::uint64_t>(rowBytes) * prepared.Height >=
                                         static_cast<std::uint64_t>(MinCompressedStreamSize);
    prepared.Encoding =
        deflated ? TPreparedImage::TEncoding::Flate : TPreparedImage::TEncoding::Plain;
    std::optional<TPdfDeflater> deflater;
    if (deflated) {
        deflater.emplace(bytes);
    }
    std::vector<std::uint8_t> row(indexed ? 0 : rowBytes);
    const int step = bitmap.BitsPerPixel() / 8;
    for (int y = 0; y < prepared.Height; ++y) {
        const std::uint8_t* line = bitmap.ScanLine(y);
        if (!indexed) {
            const std::uint8_t* pixel = line;
            for (std::size_t x = 0; x < rowBytes; x += 3, pixel += step) {
                row[x] = pixel[2];
                row[x + 1] = pixel[1];
                row[x + 2] = pixel[0];
            }
            line = row.data();
        }
        if (deflater) {
            deflater->Put(line, rowBytes);
        } else {
            bytes.Write(line, rowBytes);
        }
    }
    if (deflater) {
        deflater->Finish();
    }
    samples.reset();
    owned.reset();
    prepared.Content = keep(bytes);
    return prepared;
}

} // namespace

TPreparedImage PreparePicture(std::unique_ptr<TGraphic> picture, std::int32_t jpegQuality,
                              bool deflate, TPdfSpool& spool) {
    TGraphic& shown = *picture;
    return PrepareFromPicture(shown, std::move(picture), jpegQuality, deflate, KeepInSpool(spool),
                              true);
}

bool PreparePictureRows(TRowSource& rows, std::int32_t jpegQuality, TPdfSpool& spool,
                        TPreparedImage& prepared) {
    prepared = TPreparedImage{};
    prepared.Width = rows.Width();
    prepared.Height = rows.Height();
    prepared.ResolutionX = rows.Resolution().X;
    prepared.ResolutionY = rows.Resolution().Y;
    THeapMemoryStream bytes;
    if (jpegQuality != 0) {
        std::vector<std::uint8_t> encoded;
        if (!EncodeJpeg(rows, jpegQuality, encoded)) {
            return false;
        }
        bytes.Write(encoded.data(), encoded.size());
        std::vector<std::uint8_t>().swap(encoded);
        TakeJpegPictureFacts(bytes, prepared);
        prepared.Content = KeepInSpool(spool)(bytes);
        return true;
    }
    // Samples go to the spool as they are compressed.
    TSpoolWriter spilled(spool);
    if (!PrepareSampleRows(rows, true, bytes, prepared, &spilled)) {
        return false;
    }
    spilled.Write(bytes.Memory(), static_cast<std::size_t>(bytes.Size()));
    prepared.Content = spilled.Finish();
    return true;
}

bool PrepareDecodedAsJpeg(const TDecodedImage& image, std::int32_t quality, TPdfSpool& spool,
                          TPreparedImage& prepared) {
    TDecodedRows rows(image);
    return quality > 0 && PreparePictureRows(rows, quality, spool, prepared);
}

TPdfImage::TPdfImage(TPdfDocument& document, TPreparedImage&& prepared, bool unregistered)
    : TPdfXObject(document, true) {
    Enter(std::move(prepared), unregistered);
}

void TPdfImage::Enter(TPreparedImage&& prepared, bool unregistered) {
    using TKind = TPreparedImage::TKind;
    if (prepared.Kind == TKind::None || !prepared.Content ||
        (prepared.Kind == TKind::Samples && SampleColours(prepared) == 0)) {
        throw EPdfInvalidValue("TPdfImage");
    }
    FPixelWidth = prepared.Width;
    FPixelHeight = prepared.Height;
    EnterTable(unregistered);
    PutImageType();
    // The one place where the entries of every kind of image are put, in their order.
    switch (prepared.Kind) {
    case TKind::JpegFile:
        UseJpegFilter();
        PutSize();
        if (!prepared.ColourSpace.empty()) {
            Dictionary().Put("ColorSpace", std::make_unique<TPdfName>(prepared.ColourSpace));
        }
        // The sample precision of a JPEG file is not consulted: readers only take 8 bits.
        PutBitsPerComponent(8);
        break;
    case TKind::JpegPicture:
        UseJpegFilter();
        Dictionary().Put("ColorSpace", std::make_unique<TPdfName>(prepared.ColourSpace));
        PutSize();
        PutBitsPerComponent(8);
        break;
    case TKind::Samples:
        PutSampleEntries(prepared);
        break;
    case TKind::None:
        break;
    }
    if (prepared.InvertedDecode) {
        PutInvertedDecode();
    }
    SetFinalContent(std::move(prepared.Content));
}

void TPdfImage::PutSampleEntries(const TPreparedImage& prepared) {
    using TEncoding = TPreparedImage::TEncoding;
    TPdfDictionary& dictionary = Dictionary();
    switch (prepared.Encoding) {
    case TEncoding::Plain:
    case TEncoding::Flate: {
        // The filter array the stream started with says FlateDecode when compression is on.
        TPdfArray* filters = FilterArray();
        const bool deflated = prepared.Encoding == TEncoding::Flate;
        if (!deflated && filters != nullptr) {
            filters->RemoveName("FlateDecode");
        } else if (deflated &&
                   (filters == nullptr || filters->FindName("FlateDecode") == nullptr)) {
            if (filters == nullptr) {
                filters =
                    dictionary.Put("Filter", std::make_unique<TPdfArray>(dictionary.ObjectMgr()));
            }
            filters->Append(std::make_unique<TPdfName>("FlateDecode"));
        }
        break;
    }
    case TEncoding::FlatePng: {
        dictionary.Remove("Filter");
        dictionary.Put("Filter", std::make_unique<TPdfName>("FlateDecode"));
        auto parameters = std::make_unique<TPdfDictionary>(nullptr);
        parameters->Put("Predictor", std::make_unique<TPdfNumber>(15));
        parameters->Put("Colors", std::make_unique<TPdfNumber>(SampleColours(prepared)));
        parameters->Put("BitsPerComponent",
                        std::make_unique<TPdfNumber>(prepared.BitsPerComponent));
        parameters->Put("Columns", std::make_unique<TPdfNumber>(prepared.Width));
        dictionary.Put("DecodeParms", std::move(parameters));
        break;
    }
    case TEncoding::CcittG4:
    case TEncoding::CcittG3: {
        dictionary.Remove("Filter");
        dictionary.Put("Filter", std::make_unique<TPdfName>("CCITTFaxDecode"));
        auto parameters = std::make_unique<TPdfDictionary>(nullptr);
        // Group 3 lines in two dimensions each carry a tag bit saying how they are coded, so
        // a K above any run of such lines lets the reader follow those bits.
        const std::int32_t k = prepared.Encoding == TEncoding::CcittG4 ? -1
                               : prepared.Ccitt2D                      ? 0x7FFFFFFF
                                                                       : 0;
        parameters->Put("K", std::make_unique<TPdfNumber>(k));
        if (prepared.Encoding == TEncoding::CcittG3 && prepared.CcittByteAlign) {
            parameters->Put("EncodedByteAlign", std::make_unique<TPdfRawText>("true"));
        }
        parameters->Put("Columns", std::make_unique<TPdfNumber>(prepared.Width));
        parameters->Put("Rows", std::make_unique<TPdfNumber>(prepared.Height));
        parameters->Put("BlackIs1",
                        std::make_unique<TPdfRawText>(prepared.BlackIs1 ? "true" : "false"));
        dictionary.Put("DecodeParms", std::move(parameters));
        break;
    }
    }
    if (!prepared.Palette.empty()) {
        auto colourSpace = std::make_unique<TPdfArray>(nullptr);
        colourSpace->Append(std::make_unique<TPdfName>("Indexed"));
        colourSpace->Append(std::make_unique<TPdfName>("DeviceRGB"));
        colourSpace->Append(std::make_unique<TPdfNumber>(
            static_cast<std::int32_t>(prepared.Palette.size() / 3) - 1));
        colourSpace->Append(std::make_unique<TPdfRawText>(PaletteLookupText(prepared.Palette)));
        dictionary.Put("ColorSpace", std::move(colourSpace));
    } else {
        dictionary.Put("ColorSpace", std::make_unique<TPdfName>(prepared.ColourSpace));
    }
    PutSize();
    PutBitsPerComponent(prepared.BitsPerComponent);
}

TPdfImage* TPdfImage::CreateFromPrepared(TPdfDocument& document, TPreparedImage&& prepared) {
    return NewRegistered<TPdfImage>(document, std::move(prepared), false);
}

TPdfImage::TPdfImage(TPdfDocument& document, TGraphic& picture, bool unregistered)
    : TPdfXObject(document, true) {
    Enter(PrepareFromPicture(picture, nullptr, document.JpegQuality(),
                             document.StreamCompression() == 1, KeepInMemory, false),
          unregistered);
}

TPdfImage::TPdfImage(TPdfDocument& document, THeapMemoryStream& stream, bool unregistered)
    : TPdfXObject(document, true) {
    TJpegInfo info;
    if (!ReadJpegInfo(stream, info)) {
        // Size 0 and no content: registering refuses it.
        EnterTable(unregistered);
        return;
    }
    TPreparedImage prepared;
    TakeJpegFacts(info, prepared);
    // The stream's position stays where the header reading stopped.
    prepared.Content = KeepInMemory(stream);
    Enter(std::move(prepared), unregistered);
}

TPdfImage::TPdfImage(TPdfDocument& document, const std::string& fileName, bool unregistered)
    : TPdfXObject(document, true) {
    // The file is read once, into the memory that becomes the content.
    auto bytes = std::make_unique<THeapMemoryStream>();
    bytes->LoadFromFile(fileName);
    TJpegInfo info;
    if (!ReadJpegInfo(*bytes, info)) {
        EnterTable(unregistered);
        return;
    }
    TPreparedImage prepared;
    TakeJpegFacts(info, prepared);
    prepared.Content = std::make_unique<TMemoryContent>(std::move(bytes));
    Enter(std::move(prepared), unregistered);
}

TPdfImage* TPdfImage::CreateFromPicture(TPdfDocument& document, TGraphic& picture) {
    return NewRegistered<TPdfImage>(document, picture, false);
}

TPdfImage* TPdfImage::CreateFromJpegStream(TPdfDocument& document, THeapMemoryStream& stream) {
    return NewRegistered<TPdfImage>(document, stream, false);
}

TPdfImage* TPdfImage::CreateFromJpegFile(TPdfDocument& document, const std::string& fileName) {
    return NewRegistered<TPdfImage>(document, fileName, false);
}

void TPdfImage::EnterTable(bool unregistered) {
    if (!unregistered) {
        RegisterWithOwner();
    }
}

void TPdfImage::PutImageType() {
    Dictionary().Put("Type", std::make_unique<TPdfName>("XObject"));
    Dictionary().Put("Subtype", std::make_unique<TPdfName>("Image"));
}

void TPdfImage::UseJpegFilter() {
    TPdfArray* filters = FilterArray();
    if (filters == nullptr) {
        filters = Dictionary().Put("Filter", std::make_unique<TPdfArray>(Dictionary().ObjectMgr()));
    }
    filters->RemoveName("FlateDecode");
    filters->Append(std::make_unique<TPdfName>("DCTDecode"));
}

void TPdfImage::PutSize() {
    Dictionary().Put("Width", std::make_unique<TPdfNumber>(FPixelWidth));
    Dictionary().Put("Height", std::make_unique<TPdfNumber>(FPixelHeight));
}

void TPdfImage::PutBitsPerComponent(std::int32_t bits) {
    Dictionary().Put("BitsPerComponent", std::make_unique<TPdfNumber>(bits));
}

void TPdfImage::PutInvertedDecode() {
    Dictionary().Put("Decode",
                     std::make_unique<TPdfArray>(
                         nullptr, std::initializer_list<std::int32_t>{1, 0, 1, 0, 1, 0, 1, 0}));
}

} // namespace mosaro
