#include "core/PageText.h"

#include "base/FileSource.h"
#include "codec/GdiPlusPicture.h"
#include "codec/TiffReader.h"
#include "ocr/GreyImage.h"
#include "ocr/TextRecogniser.h"

#include <cmath>
#include <new>
#include <optional>
#include <utility>

namespace mosaro {

namespace {

constexpr const char* NotDecodable = "its picture could not be decoded for reading";
constexpr const char* NotEnoughMemoryForText = "not enough memory to read its text";

// Reads the words of one picture as it is shown; a failure is named instead of raised.
void ReadWords(const TDecodedImage& picture, int orientation, TRecogniserPool& pool,
               TPageWords& text) {
    try {
        const TGreyImage upright = UprightGrey(picture, orientation);
        text.Width = upright.Width;
        text.Height = upright.Height;
        text.Words = pool.Recognise(upright);
    } catch (const ERecognitionError& error) {
        text.Words.clear();
        text.Failure = error.what();
    } catch (const std::bad_alloc&) {
        text.Words.clear();
        text.Failure = NotEnoughMemoryForText;
    }
}

// The pages of a TIFF file, read again one at a time: the prepared pages may be their stored
// data, and the words need pixels. A page that no longer decodes, and every page after one
// whose directory cannot be reached, gets a failure of its own.
void ReadTiffPagesText(const std::string& path, TPreparedSource& source, TRecogniserPool& pool) {
    std::vector<std::pair<int, TPageWords*>> pages = {{source.Orientation, &source.Text}};
    for (TPreparedPage& page : source.MorePages) {
        pages.emplace_back(page.Orientation, &page.Text);
    }
    TFileSource file;
    std::optional<TTiffReader> reader;
    if (file.Open(path)) {
        reader.emplace(file);
    }
    bool reachable = reader && reader->Open();
    for (std::size_t index = 0; index < pages.size(); ++index) {
        auto [orientation, text] = pages[index];
        if (index > 0 && reachable) {
            reachable = reader->NextPage();
        }
        try {
            TDecodedImage picture;
            if (!reachable || !reader->Decode(picture)) {
                text->Failure = NotDecodable;
                continue;
            }
            ReadWords(picture, orientation, pool, *text);
        } catch (const std::bad_alloc&) {
            text->Failure = NotEnoughMemoryForText;
        }
    }
}

} // namespace

void RecognisePageText(const std::string& path, TPreparedSource& source, TRecogniserPool& pool) {
    if (source.State != TPreparedSource::TState::Ready) {
        return;
    }
    if (!source.MorePages.empty()) {
        ReadTiffPagesText(path, source, pool);
        return;
    }
    try {
        // The page's picture may be its file's bytes as they are; the words need pixels.
        TGdiPlusPicture picture;
        picture.LoadFromFile(path);
        if (picture.Empty()) {
            source.Text.Failure = NotDecodable;
            return;
        }
        ReadWords(picture.Pixels(), source.Orientation, pool, source.Text);
    } catch (const std::bad_alloc&) {
        source.Text.Words.clear();
        source.Text.Failure = NotEnoughMemoryForText;
    }
}

std::vector<TPdfTextWord> PlaceWords(const std::vector<TRecognisedWord>& words, int width,
                                     int height, float x, float y, float w, float h) {
    std::vector<TPdfTextWord> placed;
    if (width <= 0 || height <= 0) {
        return placed;
    }
    const double across = static_cast<double>(w) / width;
    const double down = static_cast<double>(h) / height;
    const double top = static_cast<double>(y) + h;
    placed.reserve(words.size());
    for (const TRecognisedWord& word : words) {
        // The baseline where the word starts; a line that slopes turns the word with it.
        const double run = word.BaselineX2 - word.BaselineX1;
        const double slope = run != 0 ? (word.BaselineY2 - word.BaselineY1) / run : 0.0;
        const double baseline = word.BaselineY1 + slope * (word.Left - word.BaselineX1);
        const double angle = std::atan2(-slope * down, across);
        TPdfTextWord out;
        out.Text = word.Text;
        out.X = static_cast<float>(x + word.Left * across);
        out.Y = static_cast<float>(top - baseline * down);
        out.Width = static_cast<float>((word.Right - word.Left) * across / std::cos(angle));
        out.Angle = static_cast<float>(angle);
        out.Size = static_cast<float>(word.LineHeight * down);
        placed.push_back(std::move(out));
    }
    return placed;
}

} // namespace mosaro
