// Atomic file writes: the target's missing folders are made, the data goes
// to a temporary file in the target's folder, is flushed to disk, and is
// renamed over the target, so readers see the old file or the new one and a
// failure leaves the target unchanged.
// Safe from any thread (different targets).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kv {

struct AtomicWriteOptions {
  unsigned mode = 0600;
  // Mode of the folders made for the target; existing folders keep theirs.
  unsigned folder_mode = 0755;
  // Name of the temporary file inside the target's folder; empty for a
  // unique ".tmp-" name.
  std::string temp_name;
};

Status WriteFileAtomic(const std::string& path, std::string_view data,
                       const AtomicWriteOptions& options = {});

// The whole file; the error names the path and the system's reason, as
// "open /x/y: no such file or directory".
Result<std::string> ReadWholeFile(const std::string& path);

// "op path: reason" for errno, the way Go's os package words it.
Error PathError(std::string_view op, std::string_view path, int errnum);

}  // namespace kv
