/*
 * Finds the window module beside the program or in its library folder, reads its embedded version
 * without loading it, and loads it only when that version equals the program's. Each failure after
 * the module is found puts a reason in `why`; with no module, `why` is left untouched.
 */
#include "desktop/window_module.h"

#include <dlfcn.h>

#include <filesystem>

#include "base/atomic_file.h"

namespace kv::desktop {
namespace {

// The module beside the program, else in its installed library folder;
// empty when neither exists.
std::string FindWindowModule() {
  std::error_code ec;
  // /proc/self/exe names the running program's file, so the candidates do not depend on the
  // working directory.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const auto& candidate : {self.parent_path() / kWindowModuleName,
                                self.parent_path() / kInstalledModuleFolder / kWindowModuleName}) {
    // lexically_normal folds the ".." of the installed candidate into a plain path.
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
  }
  return {};
}

}  // namespace

std::string ModuleVersion(const std::string& path) {
  const auto bytes = ReadWholeFile(path);
  if (!bytes) return {};
  const size_t at = bytes->find(kModuleVersionTag);
  if (at == std::string::npos) return {};
  const size_t start = at + kModuleVersionTag.size();
  const size_t end = bytes->find('\0', start);
  // Example: the tag at offset 6 puts start at 38, and a NUL at 43 gives "1.2.3"; no NUL, or more
  // than 64 bytes before one, counts as no version.
  if (end == std::string::npos || end - start > 64) return {};
  return bytes->substr(start, end - start);
}

std::string ModuleRefusal(const std::string& path, const std::string& program_version) {
  const std::string version = ModuleVersion(path);
  if (version == program_version) return {};
  return path + " is " + (version.empty() ? "of an unknown version" : "version " + version) +
         ", not the program's " + program_version;
}

std::optional<WindowModule> LoadWindowModule(std::string& why) {
  const std::string path = FindWindowModule();
  if (path.empty()) return std::nullopt;
  if (std::string refusal = ModuleRefusal(path, KV_VERSION); !refusal.empty()) {
    why = std::move(refusal);
    return std::nullopt;
  }
  // dlopen keeps one copy however often it is asked.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* error = dlerror();
    why = error ? error : "unknown error";
    return std::nullopt;
  }
  WindowModule found{reinterpret_cast<NewWindowShellFn>(dlsym(module, kNewWindowShellSymbol)),
                     reinterpret_cast<ShowFatalErrorFn>(dlsym(module, kShowFatalErrorSymbol))};
  // The module is used only when both functions are found.
  if (!found.new_window_shell || !found.show_fatal_error) {
    why = path + " lacks the window's functions";
    return std::nullopt;
  }
  return found;
}

}  // namespace kv::desktop
