#pragma once

class QMenu;
class QWidget;

namespace mosaro {

struct TMainActions;

// The menu of the ribbon's application button: New, Open, the sub-menus Save Project and Print
// Project List, About and Close, and below them the buttons "Close Mosaro" and "Options", each
// also an entry of the menu that the arrow keys reach and a screen reader names. Owned by the
// window; its commands are the window's.
QMenu* MakeApplicationMenu(QWidget* window, const TMainActions& actions);

} // namespace mosaro
