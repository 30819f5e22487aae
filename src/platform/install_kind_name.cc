// The kinds' JSON names, the same on every system.
#include "platform/install_kind.h"

namespace kv::platform {

const char* InstallKindName(InstallKind kind) {
  switch (kind) {
    case InstallKind::kOwnFolder:
      return "folder";
    case InstallKind::kPackage:
      return "package";
    case InstallKind::kBuildFolder:
      return "build";
  }
  return "package";
}

}  // namespace kv::platform
