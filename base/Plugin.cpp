/*
 * Finds the plugin folder from the running program's own path and resolves symbols from plugin
 * files there. Each dlopen handle is cached by full path under one mutex, so a file is opened once
 * however many threads ask. Load and lookup failures become EMosaroError messages naming the file.
 */
#include "base/Plugin.h"

#include "base/MosaroError.h"

#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace mosaro {

std::string PluginFolder() {
    std::error_code error;
    // /proc/self/exe links to the running program; if it cannot be read, the fixed system folder
    // is used instead.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "/usr/lib/mosaro/plugins";
    }
    // Two parent_path steps go from /usr/bin/mosaro-cli to /usr, giving /usr/lib/mosaro/plugins.
    return (program.parent_path().parent_path() / "lib" / "mosaro" / "plugins").string();
}

void* PluginSymbol(const std::string& plugin, const char* symbol) {
    static std::mutex lock;
    // Loaded plugins by file; never unloaded, since what they made may outlive any caller.
    static std::map<std::string, void*> loaded;
    const std::lock_guard<std::mutex> guard(lock);
    const std::string path = PluginFolder() + "/" + plugin;
    // A reference into the map: a failed dlopen leaves the entry null, so a later call tries the
    // file again.
    void*& handle = loaded[path];
    if (handle == nullptr) {
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = ::dlerror();
            std::string reason = error != nullptr ? error : "unknown reason";
            // The loader names the file first; the message names it once.
            if (reason.starts_with(path + ": ")) {
                // "/p/x.so: cannot open" becomes "cannot open" once the path and ": " are dropped.
                reason.erase(0, path.size() + 2);
            }
            throw EMosaroError("the plugin " + path + " could not be loaded: " + reason);
        }
    }
    ::dlerror();
    void* address = ::dlsym(handle, symbol);
    if (address == nullptr) {
        throw EMosaroError("the plugin " + path + " has no " + symbol);
    }
    return address;
}

} // namespace mosaro
