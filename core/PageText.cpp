#include "core/PageText.h"

#include "codec/GdiPlusPicture.h"
#include "ocr/GreyImage.h"
#include "ocr/TextRecogniser.h"

#include <cmath>
#include <new>

namespace mosaro {

void RecognisePageText(const std::string& path, TPreparedSource& source, TRecogniserPool& pool) {
    if (source.State != TPreparedSource::TState::Ready) {
        return;
    }
    try {
        TGreyImage upright;
        {
            // The page's picture may be its file's bytes as they are; the words need pixels.
            TGdiPlusPicture picture;
            picture.LoadFromFile(path);
            if (picture.Empty()) {
                source.TextFailure = "its picture could not be decoded for reading";
                return;
            }
            upright = UprightGrey(picture.Pixels(), source.Orientation);
        }
        source.TextWidth = upright.Width;
        source.TextHeight = upright.Height;
        source.Words = pool.Recognise(upright);
    } catch (const ERecognitionError& error) {
        source.Words.clear();
        source.TextFailure = error.what();
    } catch (const std::bad_alloc&) {
        source.Words.clear();
        source.TextFailure = "not enough memory to read its text";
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
