#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace mosaro {

// What "mosaro FILES..." cannot take: names that are neither a folder, nor a project file
// name (.list, which the window opens and names itself when it cannot), nor an image file
// the list accepts (missing files, other kinds of files).
QStringList UnusableStartPaths(const QStringList& paths);

// One notice naming them all; nothing when the list is empty.
QString UnusableStartPathsText(const QStringList& unusable);
void ShowUnusableStartPaths(QWidget* parent, const QStringList& unusable);

} // namespace mosaro
