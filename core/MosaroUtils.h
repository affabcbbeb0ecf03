#pragma once

#include "base/FileIO.h"

#include <string>
#include <vector>

namespace mosaro {

// The one place that says where the per-user settings file is:
// "$XDG_CONFIG_HOME/Mosaro/Mosaro.ini", else "$HOME/.config/Mosaro/Mosaro.ini". A relative
// XDG_CONFIG_HOME counts as unset (as the XDG rules say), and without HOME the home folder of
// the password database is used; empty when there is no home at all. Nothing is created.
std::string GetSettingsFileName();
// The folder of GetSettingsFileName(), without a trailing slash. Each call creates it with
// any missing parents; whether that worked is left to the first write of the settings file.
std::string GetSettingsFolder();
// The user's documents folder, without a trailing slash: XDG_DOCUMENTS_DIR of
// user-dirs.dirs when set and present, else "$HOME/Documents" when it exists, else "$HOME".
std::string GetDocumentsFolder();

// Path pieces. A folder text ends with '/'; the extension is the text from the last '.' after
// the last '/', dot included, or empty when there is none.
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);
std::string FileExtension(const std::string& path);
// Replaces the extension, or appends the new one when the path has none.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
// Adds '/' unless the text already ends with one (an empty text becomes "/").
std::string WithTrailingSlash(const std::string& folder);

// Extension tests, ignoring ASCII letter case: ".jpg"/".jpeg", ".png", ".bmp".
bool IsJpegFile(const std::string& path);
bool IsPngFile(const std::string& path);
bool IsBmpFile(const std::string& path);
// The extensions of every picture the program reads, in the order folders are searched:
// ".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff", ".webp", ".heic", ".heif", ".gif".
const std::vector<std::string>& ImageFileExtensions();
// True when the path ends in one of those, ignoring ASCII letter case.
bool IsImageFile(const std::string& path);

// True when the path names a regular file after following symlinks. Folders, FIFOs, sockets
// and devices do not count: reading one could hang or make no sense.
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
// Why the path is not a regular file, as a user should read it: the system's reason when it
// cannot be examined ("No such file or directory", "Too many levels of symbolic links",
// "File name too long"), "a folder", or "not a regular file" for a device, FIFO or socket.
// Empty for a regular file.
std::string NotRegularFileReason(const std::string& path);

// Whether a file name matches a mask with '*' and '?', ignoring ASCII letter case. A name
// without a dot also matches as if it ended with one, so "*.*" takes every name.
bool MatchesMask(const std::string& name, const std::string& mask);
// The names directly in a folder (hidden ones included, "." and ".." skipped) that match the
// mask, in byte order. An unreadable folder gives no names.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& mask);

// Hands a file or an address to the desktop ("xdg-open"), detached and without a shell, and
// does not wait for it. False when the opener could not be started.
bool OpenWithDesktop(const std::string& pathOrAddress);

} // namespace mosaro
