// korvel-companion-versioned: the program for the update tests, which serve
// it as a new release. A copy whose file ends with "\nKV_TEST_VERSION=" and
// a version on its own line reports that version, any other copy the
// build's; when that line ends with " broken", the copy reports the version
// but fails to start. KV_TEST_RELEASE_HOST and KV_TEST_UPDATE_KEY point its
// updates at a fake release host on 127.0.0.1; KV_TEST_INSTALL_KIND=package
// makes it a copy the package manager updates.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/fs_path.h"
#include "main/startup.h"
#include "platform/paths.h"

namespace {

std::string VersionFromTrailer() {
  std::ifstream self(kv::FsPath(kv::platform::SelfPath()), std::ios::binary | std::ios::ate);
  const std::streamoff size = self.tellg();
  const std::streamoff tail = std::min<std::streamoff>(size, 64);
  std::string bytes(static_cast<size_t>(tail), '\0');
  self.seekg(size - tail);
  self.read(bytes.data(), tail);
  const std::string marker = "\nKV_TEST_VERSION=";
  const size_t at = bytes.rfind(marker);
  if (at == std::string::npos || !bytes.ends_with('\n')) return {};
  return bytes.substr(at + marker.size(), bytes.size() - at - marker.size() - 1);
}

}  // namespace

int main(int argc, char** argv) {
  kv::startup::Build build = kv::startup::OwnBuild();
  std::string version = VersionFromTrailer();
  const std::string broken = " broken";
  if (version.ends_with(broken)) {
    version.resize(version.size() - broken.size());
    if (argc != 2 || std::string(argv[1]) != "-version") return 3;
  }
  if (!version.empty()) build.version = version;
  const char* host = std::getenv("KV_TEST_RELEASE_HOST");
  const char* key = std::getenv("KV_TEST_UPDATE_KEY");
  if (host != nullptr && key != nullptr) {
    build.releases = kv::update::BuiltIn();
    build.releases->release_host = host;
    build.releases->key = key;
    build.loopback_releases = true;
  }
  if (const char* kind = std::getenv("KV_TEST_INSTALL_KIND"); kind != nullptr && std::string(kind) == "package") {
    build.install_kind = kv::platform::InstallKind::kPackage;
  }
  return kv::startup::Main(std::vector<std::string>(argv, argv + argc), build);
}
