#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace mosaro {

// The window's place as the settings file holds it; a negative number means "not set".
struct TStoredPlacement {
    int Left = -1;
    int Top = -1;
    int Width = -1;
    int Height = -1;
};

// Where the window goes and how large it may be, all within the available screen area.
struct TWindowPlacement {
    QSize Size;
    QSize MinimumSize;
    // None: the window manager places the window.
    std::optional<QPoint> Position;
};

// Keeps what the settings file holds within the screen. A size that is not set is the
// designed one; every size is limited to the available area, and the minimum size too, so
// no stored number can make the window larger than the screen. Each coordinate that is set
// is applied on its own and moved so the whole window is on the available area; a coordinate
// that is not set while the other is puts the window in the middle of the area that way.
TWindowPlacement PlaceWindow(const TStoredPlacement& stored, const QRect& available,
                             const QSize& designedSize, const QSize& minimumSize);

} // namespace mosaro
