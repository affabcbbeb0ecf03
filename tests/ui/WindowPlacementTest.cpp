// Where the window goes: what the settings file holds, kept within the available screen.

#include "ui/WindowPlacement.h"

#include <climits>
#include <gtest/gtest.h>

namespace mosaro {
namespace {

// Passed to every PlaceWindow call. Cases with nothing usable stored expect these values back.
const QSize Designed(820, 561);
const QSize Minimum(693, 265);

// One row of the table: the stored numbers, the available area, and the size, minimum size and
// position expected back. An empty Position means the window manager places the window.
struct TPlacementCase {
    const char* Name;
    TStoredPlacement Stored;
    QRect Available;
    QSize Size;
    QSize MinimumSize;
    std::optional<QPoint> Position;
};

TEST(WindowPlacementTest, StoredNumbersStayWithinTheAvailableArea) {
    const QRect screen(0, 0, 1280, 800);
    // QT_SCALE_FACTOR=2 on 1280 x 800: 640 x 400 device-independent pixels.
    const QRect doubled(0, 0, 640, 400);
    // A panel along the top and one along the left of the screen.
    const QRect panels(40, 30, 1240, 770);
    // Worked numbers on 1280x800 with a 760x480 window: Top centred is (800-480)/2 = 160 and Left
    // centred is (1280-760)/2 = 260. Clamping 5000 gives 1280-760 = 520 and 800-480 = 320. On
    // 640x400 the 693-wide minimum shrinks to 640, and the designed 820x561 shrinks to 640x400. A
    // stored -7 counts as unset, like -1.
    const TPlacementCase cases[] = {
        {"nothing stored: the designed size, placed by the window manager",
         {},
         screen,
         Designed,
         Minimum,
         std::nullopt},
        {"a stored place and size",
         {30, 40, 760, 480},
         screen,
         {760, 480},
         Minimum,
         QPoint(30, 40)},
        {"sizes of 2^31-1 become the screen's",
         {-1, -1, INT_MAX, INT_MAX},
         screen,
         {1280, 800},
         Minimum,
         std::nullopt},
        {"a size under the minimum grows to it",
         {-1, -1, 10, 10},
         screen,
         Minimum,
         Minimum,
         std::nullopt},
        {"the minimum never exceeds a small screen",
         {-1, -1, -1, -1},
         doubled,
         {640, 400},
         {640, 265},
         std::nullopt},
        {"a Left without a Top is applied, the window centred from top to bottom",
         {30, -1, 760, 480},
         screen,
         {760, 480},
         Minimum,
         QPoint(30, 160)},
        {"a Top without a Left is applied, the window centred from side to side",
         {-1, 40, 760, 480},
         screen,
         {760, 480},
         Minimum,
         QPoint(260, 40)},
        {"a place off the screen's far edges is pulled back",
         {5000, 5000, 760, 480},
         screen,
         {760, 480},
         Minimum,
         QPoint(520, 320)},
        {"a place under the panels moves beside them",
         {0, 0, 760, 480},
         panels,
         {760, 480},
         Minimum,
         QPoint(40, 30)},
        {"only -1 and the like mean unset; 0 is a place",
         {0, -7, 760, 480},
         screen,
         {760, 480},
         Minimum,
         QPoint(0, 160)},
    };
    for (const TPlacementCase& item : cases) {
        // The trace puts the case's name in any failure message, since one test runs all of them.
        SCOPED_TRACE(item.Name);
        const TWindowPlacement placement =
            PlaceWindow(item.Stored, item.Available, Designed, Minimum);
        EXPECT_EQ(placement.Size, item.Size);
        EXPECT_EQ(placement.MinimumSize, item.MinimumSize);
        EXPECT_EQ(placement.Position, item.Position);
    }
}

} // namespace
} // namespace mosaro
