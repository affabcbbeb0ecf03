#include "ui/WindowPlacement.h"

#include <algorithm>

namespace mosaro {

namespace {

// A stored length, or the designed one when none is stored, within [minimum, available].
int PlaceLength(int stored, int designed, int minimum, int available) {
    return std::clamp(stored >= 0 ? stored : designed, minimum, available);
}

// A stored coordinate that keeps [start, start + length) on [areaStart, areaStart + area),
// or the middle of the area when none is stored.
int PlaceCoordinate(int stored, int length, int areaStart, int area) {
    if (stored < 0) {
        return areaStart + (area - length) / 2;
    }
    return std::clamp(stored, areaStart, areaStart + area - length);
}

} // namespace

TWindowPlacement PlaceWindow(const TStoredPlacement& stored, const QRect& available,
                             const QSize& designedSize, const QSize& minimumSize) {
    const QSize area(std::max(available.width(), 1), std::max(available.height(), 1));
    TWindowPlacement placement;
    placement.MinimumSize = minimumSize.boundedTo(area);
    placement.Size = QSize(PlaceLength(stored.Width, designedSize.width(),
                                       placement.MinimumSize.width(), area.width()),
                           PlaceLength(stored.Height, designedSize.height(),
                                       placement.MinimumSize.height(), area.height()));
    if (stored.Left >= 0 || stored.Top >= 0) {
        placement.Position = QPoint(
            PlaceCoordinate(stored.Left, placement.Size.width(), available.left(), area.width()),
            PlaceCoordinate(stored.Top, placement.Size.height(), available.top(), area.height()));
    }
    return placement;
}

} // namespace mosaro
