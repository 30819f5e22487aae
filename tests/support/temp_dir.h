// TempDir: a fresh folder for one test, removed with everything in it when
// the object goes away.
#pragma once

#include <cstddef>
#include <string>

namespace kv::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path()/relative, with parent folders created.
  std::string Join(const std::string& relative) const;
  // path()/relative, with further folder levels added until it is at least
  // `length` characters long (past Windows' old 260); nothing is created.
  std::string Deep(const std::string& relative, std::size_t length = 280) const;
  // Writes a file below the folder (parents created) and returns its path.
  std::string Write(const std::string& relative, const std::string& data) const;

 private:
  std::string path_;
};

}  // namespace kv::testing
