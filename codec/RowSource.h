#pragma once

#include "codec/DecodedImage.h"
#include "codec/Resolution.h"

#include <cstdint>

namespace mosaro {

// A picture handed out one row at a time, top row first, so that whoever takes it needs to
// hold no more of it than it wants to keep. Rows are 8-bit blue, green, red, alpha, Width * 4
// bytes each.
class TRowSource {
public:
    TRowSource() = default;
    TRowSource(const TRowSource&) = delete;
    TRowSource& operator=(const TRowSource&) = delete;
    virtual ~TRowSource();

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual TResolution Resolution() const = 0;
    // False when every pixel is opaque; the fourth byte of each pixel then means nothing.
    virtual bool MayHaveAlpha() const = 0;
    // The next row, valid until the following call; null when the picture's data turns out
    // to be damaged or cut short, which makes the whole picture unreadable.
    virtual const std::uint8_t* NextRow() = 0;
};

// The rows of a picture decoded whole; the image must outlive the source.
class TDecodedRows : public TRowSource {
public:
    explicit TDecodedRows(const TDecodedImage& image) : FImage(image) {}

    int Width() const override { return FImage.Width; }
    int Height() const override { return FImage.Height; }
    TResolution Resolution() const override { return FImage.Resolution; }
    bool MayHaveAlpha() const override { return FImage.HasAlpha; }
    const std::uint8_t* NextRow() override {
        return FNext < FImage.Height ? FImage.Row(FNext++) : nullptr;
    }

private:
    const TDecodedImage& FImage;
    int FNext = 0;
};

} // namespace mosaro
