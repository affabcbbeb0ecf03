#pragma once

#include <QString>

class QWidget;

namespace mosaro {

// The About box of the application menu (a message box titled "Mosaro"): the version, the licence, the Qt version the window
// runs on and the libraries Mosaro reads and writes pictures with.
QString AboutText();
void ShowAboutBox(QWidget* parent);

} // namespace mosaro
