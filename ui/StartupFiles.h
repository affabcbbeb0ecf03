#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QWidget;

namespace mosaro {

// The paths among the program's arguments as the bytes they are: positional holds the
// arguments that name files, as the command-line parser decoded them (a name that is not
// UTF-8 comes out with replacement marks); each is taken from the argument it came from, in
// order, so the file system's name survives.
std::vector<std::string> StartPaths(const QStringList& positional, int argc, char** argv);

// What "mosaro FILES..." cannot take: names that are neither a folder, nor a project file
// name (.list, which the window opens and names itself when it cannot), nor an image file
// the list accepts (missing files, other kinds of files). Returned as they are shown.
QStringList UnusableStartPaths(const std::vector<std::string>& paths);
QStringList UnusableStartPaths(const QStringList& paths);

// One notice naming them all; nothing when the list is empty.
QString UnusableStartPathsText(const QStringList& unusable);
void ShowUnusableStartPaths(QWidget* parent, const QStringList& unusable);

} // namespace mosaro
