#pragma once

#include <QString>

namespace mosaro {

// A path as the user knows it: one inside the home folder starts with "~" instead of the home
// folder ("~/Documents/holiday.pdf"); any other is unchanged.
QString ShownPath(const QString& path);

} // namespace mosaro
