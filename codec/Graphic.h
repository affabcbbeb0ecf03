#pragma once

namespace mosaro {

class TBitmap;

// A rectangle in pixels; Right and Bottom lie just outside it.
struct TRect {
    int Left;
    int Top;
    int Right;
    int Bottom;
};

// Anything that has a size in pixels and can be drawn onto a bitmap.
class TGraphic {
public:
    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;
    virtual ~TGraphic();

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Draws the whole graphic scaled into rect; parts outside the target are clipped.
    virtual void Draw(TBitmap& target, const TRect& rect) const = 0;
};

} // namespace mosaro
