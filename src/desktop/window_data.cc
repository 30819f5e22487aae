#include "desktop/window_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kv::desktop {
namespace {

// An error text when nothing can be created in `folder`.
std::string WriteProblem(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error.message();
  if (!std::filesystem::is_directory(folder, error)) return "not a folder";
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  // A trial file, since permissions alone do not say it (read-only mounts,
  // a full disk).
  std::string trial = folder + "/.write-check-XXXXXX";
  const int fd = ::mkstemp(trial.data());
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(trial.c_str());
  return "";
}

}  // namespace

WindowData ChooseWindowData(const std::string& settings_dir) {
  const std::string folder = settings_dir + "/window";
  const std::string problem = WriteProblem(folder);
  if (problem.empty()) return {.folder = folder};
  return {.why_nothing_kept = "The window keeps no cookies, cache or storage this time: can't write to " + folder +
                              ": " + problem + "."};
}

}  // namespace kv::desktop
