/*
 * Builds the error for a failed file operation as "op path: reason"; open a.txt with ENOENT gives
 * "open a.txt: no such file or directory".
 */
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "base/atomic_file.h"

namespace kv {
namespace {

// errno texts in Go's lower-case wording.
std::string ErrnoText(int errnum) {
  switch (errnum) {
    case ENOENT: return "no such file or directory";
    case EACCES: return "permission denied";
    case EEXIST: return "file exists";
    case EISDIR: return "is a directory";
    case ENOTDIR: return "not a directory";
    case ENOSPC: return "no space left on device";
    case EROFS: return "read-only file system";
    default: break;
  }
  // Other codes use the C library's text, with its first letter lowered to match.
  std::string text = std::strerror(errnum);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

Error PathError(std::string_view op, std::string_view path, int errnum) {
  return Error(fmt::format("{} {}: {}", op, path, ErrnoText(errnum)));
}

}  // namespace kv
