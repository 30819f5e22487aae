#include "desktop/window_module.h"

#include <dlfcn.h>

#include <filesystem>

namespace kv::desktop {
namespace {

// The module beside the program, else in its installed library folder;
// empty when neither exists.
std::string FindWindowModule() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const auto& candidate : {self.parent_path() / kWindowModuleName,
                                self.parent_path() / kInstalledModuleFolder / kWindowModuleName}) {
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
  }
  return {};
}

}  // namespace

std::optional<WindowModule> LoadWindowModule(std::string& why) {
  const std::string path = FindWindowModule();
  if (path.empty()) return std::nullopt;
  // dlopen keeps one copy however often it is asked.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* error = dlerror();
    why = error ? error : "unknown error";
    return std::nullopt;
  }
  WindowModule found{reinterpret_cast<NewWindowShellFn>(dlsym(module, kNewWindowShellSymbol)),
                     reinterpret_cast<ShowFatalErrorFn>(dlsym(module, kShowFatalErrorSymbol))};
  if (!found.new_window_shell || !found.show_fatal_error) {
    why = path + " lacks the window's functions";
    return std::nullopt;
  }
  return found;
}

}  // namespace kv::desktop
