/*
 * Loads the installation's secret, or makes a random one and stores it atomically before returning
 * it.
 */
#include "contribute/local_secret.h"

#include "base/atomic_file.h"
#include "secret/random_text.h"

namespace kv::contribute {

Result<std::string> LocalSecret(const std::string& path) {
  // A file of any length other than 64, or one that can't be read, is replaced by a fresh secret.
  if (auto stored = ReadWholeFile(path); stored && stored->size() == 64) return *stored;
  auto made = secret::RandomHex(32);
  if (!made) return made.error();
  if (auto written = WriteFileAtomic(path, *made); !written) return written.error();
  return made;
}

}  // namespace kv::contribute
