// Loading module files the way the host does: dynamic loading, then ext_main
// once per file and process.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "minihost/minihost.hpp"

#if defined(_WIN32)
#include <windows.h>

#include "windows_text.hpp"
#else
#include <dlfcn.h>
#endif

namespace minihost {
namespace {

using EntryPoint = void (*)(void*);

struct LoadedModules {
    std::mutex mutex;
    std::map<std::string, Module> by_file;  // by the file's canonical path
};

LoadedModules& loaded_modules() {
    static auto* instance = new LoadedModules;
    return *instance;
}

// One line, whatever the system's message looks like.
std::string one_line(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

#if defined(_WIN32)

std::string last_error_text() {
    const DWORD code = GetLastError();
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length)
                                                       : "error " + std::to_string(code);
    LocalFree(buffer);
    // Messages such as "Bad EXE format for %1." name the file with an insert;
    // the caller names it already.
    for (size_t at = text.find(" for %1"); at != std::string::npos; at = text.find(" for %1")) {
        text.erase(at, 7);
    }
    for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1")) {
        text.replace(at, 2, "the file");
    }
    return one_line(text);
}

// Loads the library and finds its entry; null with `error` set on failure.
void* open_library(const std::string& path, EntryPoint& entry, std::string& error) {
    HMODULE handle = LoadLibraryW(detail::wide(path).c_str());
    if (handle == nullptr) {
        error = "'" + path + "' is not a loadable module: " + last_error_text();
        return nullptr;
    }
    FARPROC found = GetProcAddress(handle, "ext_main");
    if (found == nullptr) {
        FreeLibrary(handle);
        error = "'" + path + "' has no ext_main";
        return nullptr;
    }
    entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(found));
    return handle;
}

#else

void* open_library(const std::string& path, EntryPoint& entry, std::string& error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = "'" + path + "' is not a loadable module: " + one_line(why != nullptr ? why : "");
        return nullptr;
    }
    dlerror();
    void* found = dlsym(handle, "ext_main");
    if (found == nullptr) {
        dlclose(handle);
        error = "'" + path + "' has no ext_main";
        return nullptr;
    }
    entry = reinterpret_cast<EntryPoint>(found);
    return handle;
}

#endif

}  // namespace

std::optional<Module> load_module(const std::string& path, std::string& error) {
    std::error_code failed;
    if (path.empty() || !std::filesystem::is_regular_file(path, failed)) {
        error = "cannot load '" + path + "': no such file";
        return std::nullopt;
    }
    const std::string key = std::filesystem::weakly_canonical(path, failed).string();
    LoadedModules& modules = loaded_modules();
    // Held while ext_main runs: a second caller waits and then finds the
    // module loaded instead of starting it again.
    std::lock_guard lock(modules.mutex);
    auto found = modules.by_file.find(failed ? path : key);
    if (found != modules.by_file.end()) {
        return found->second;
    }
    std::string resource_error;
    Module module;
    module.path = path;
    module.resource = read_module_resource(path, resource_error).value_or(std::string{});
    EntryPoint entry = nullptr;
    module.handle = open_library(path, entry, error);
    if (module.handle == nullptr) {
        return std::nullopt;
    }
    entry(nullptr);
    modules.by_file.emplace(failed ? path : key, module);
    return module;
}

// The module file sits beside the host library, as the build lays them out;
// looking it up there keeps a copied build folder working.
std::string default_module_path() {
    const std::filesystem::path built = MINIHOST_DEFAULT_MODULE;
#if defined(_WIN32)
    HMODULE self = nullptr;
    wchar_t buffer[MAX_PATH];
    if (GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&default_module_path), &self) &&
        GetModuleFileNameW(self, buffer, MAX_PATH) < MAX_PATH) {
        return (std::filesystem::path(buffer).parent_path() / built.filename()).string();
    }
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&default_module_path), &info) != 0 &&
        info.dli_fname != nullptr && info.dli_fname[0] == '/') {
        return (std::filesystem::path(info.dli_fname).parent_path() / built.filename()).string();
    }
#endif
    return built.string();
}

}  // namespace minihost
