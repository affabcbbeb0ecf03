#pragma once

#include <string>

namespace mosaro {

// The path from the current folder, without "." and ".." components or a slash at its end.
std::string AbsolutePath(const std::string& path);

// Shows a file selected in the file manager (asked over D-Bus when Qt has it), else opens its
// folder with the desktop's opener.
void ShowInFileManager(const std::string& path);

} // namespace mosaro
