// The installation's local secret: 32 random bytes kept in a file of the
// settings folder, never sent anywhere; the key that makes character ids
// in usage reports impossible to recompute from names. Safe from any
// thread (the file is written atomically; two first uses may race, and
// the last write wins before any id is sent).
#pragma once

#include <string>

#include "base/result.h"

namespace kv::contribute {

// The secret's file name inside the settings folder.
inline constexpr char kSecretFile[] = "share.key";

// The secret stored at `path` (64 hexadecimal characters), made and stored
// on first use.
Result<std::string> LocalSecret(const std::string& path);

}  // namespace kv::contribute
