#pragma once

#include <QString>
#include <string>

namespace mosaro {

// A path as the user knows it: one inside the home folder starts with "~" instead of the home
// folder ("~/Documents/holiday.pdf"); any other is unchanged.
QString ShownPath(const QString& path);

// File names are bytes; the window shows them as UTF-8, with replacement marks for bytes that
// are not UTF-8, and never stores that text in their place. These two are the whole rule.

// The text a path's bytes are shown as.
QString PathText(const std::string& path);
// The bytes of a path the window got as text (typed, or chosen in a dialog, which shows names
// the way PathText does): the text's own UTF-8 when that names something or holds no
// replacement mark; else, component by component, one that names nothing is the entry of its
// folder shown as that text, when exactly one entry is. A name no entry answers keeps the text.
std::string PathBytes(const QString& text);

} // namespace mosaro
