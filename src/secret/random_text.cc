#include "secret/random_text.h"

#include <sodium.h>

namespace kv::secret {

Result<std::string> RandomHex(size_t bytes) {
  if (sodium_init() < 0) return Error("no source of random bytes");
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
  hex.pop_back();
  return hex;
}

}  // namespace kv::secret
