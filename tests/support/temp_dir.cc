/*
 * Creates a uniquely named folder under the system temporary directory, throwing when none can be
 * made, and removes it recursively when the object is destroyed. Join, Write and Deep build paths
 * beneath it; Join and Write create parent folders, while Deep creates nothing.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include <fmt/format.h>

namespace kv::testing {

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp on Windows: a random name, taken only if nobody has it.
  std::mt19937_64 rng{std::random_device{}()};
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    // rng() >> 16 leaves 48 bits, which is exactly twelve hex digits. create_directory returns
    // false when the name already exists, so another name is tried.
    const auto dir = std::filesystem::temp_directory_path() / fmt::format("kv-test-{:012x}", rng() >> 16);
    if (std::filesystem::create_directory(dir)) path_ = dir.generic_string();
  }
  if (path_.empty()) throw std::runtime_error("can't make a temporary folder");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "kv-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so the string itself becomes the path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  // Removal errors are swallowed as well.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Deep(const std::string& relative, size_t length) const {
  std::string path = path_ + "/" + relative;
  while (path.size() < length) path += "/a further folder";
  return path;
}

std::string TempDir::Join(const std::string& relative) const {
  const auto full = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(full.parent_path());
  return full.string();
}

std::string TempDir::Write(const std::string& relative, const std::string& data) const {
  const std::string full = Join(relative);
  // Binary mode writes the data bytes, line endings included, unchanged.
  std::ofstream(full, std::ios::binary) << data;
  return full;
}

}  // namespace kv::testing
