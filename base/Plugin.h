#pragma once

#include <string>

namespace mosaro {

// The folder Mosaro's plugins are loaded from: lib/mosaro/plugins beside the folder of the
// running program (/usr/lib/mosaro/plugins for /usr/bin/mosaro-cli, build/lib/mosaro/plugins
// for build/bin/mosaro-cli). Libraries that only some jobs need (text recognition) live in
// plugins, so that a program loads them only when a job asks for them.
std::string PluginFolder();

// The address of symbol in the plugin file of that name in PluginFolder(), loading it on the
// first call; a plugin stays loaded until the program ends. Raises EMosaroError naming the
// file and the reason when it cannot be loaded or lacks the symbol.
void* PluginSymbol(const std::string& plugin, const char* symbol);

} // namespace mosaro
