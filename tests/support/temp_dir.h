// TempDir: a fresh folder for one test, removed with everything in it when
// the object goes away.
#pragma once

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
  // Writes a file below the folder (parents created) and returns its path.
  std::string Write(const std::string& relative, const std::string& data) const;

 private:
  std::string path_;
};

}  // namespace kv::testing
