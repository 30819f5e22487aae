/*
 * Linux user folders and own path. UserConfigDir and UserDataDir share XdgDir, which reads the
 * environment on every call. SelfPath follows /proc/self/exe and then resolves the result with
 * realpath.
 */
#include "platform/paths.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

namespace kv::platform {
namespace {

// $name when it holds an absolute path, else $HOME/fallback.
Result<std::string> XdgDir(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  // A relative value such as "relative/path" is ignored and the $HOME fallback is used.
  if (value != nullptr && value[0] == '/') return std::string(value);
  const char* home = std::getenv("HOME");
  // An empty $HOME counts as missing.
  if (home == nullptr || home[0] == '\0') {
    return Error(std::string("neither $") + name + " nor $HOME are defined");
  }
  return std::string(home) + "/" + fallback;
}

}  // namespace

Result<std::string> UserConfigDir() { return XdgDir("XDG_CONFIG_HOME", ".config"); }

Result<std::string> UserDataDir() { return XdgDir("XDG_DATA_HOME", ".local/share"); }

Result<std::string> HomeDir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return Error("$HOME is not defined");
  return std::string(home);
}

std::string SelfPath() {
  char buf[PATH_MAX];
  // readlink does not terminate the text, so one byte is kept back for the terminator written
  // below.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  char resolved[PATH_MAX];
  if (::realpath(buf, resolved) != nullptr) return resolved;
  // When realpath fails the link text is returned unresolved.
  return buf;
}

}  // namespace kv::platform
