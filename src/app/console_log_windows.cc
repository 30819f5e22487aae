#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/console_log.h"
#include "base/wide_text.h"

namespace kv::app {
namespace {

constexpr auto kRetryAfter = std::chrono::milliseconds(100);

// Standard output and error are the process's own handles (a program
// started without a console has none); another descriptor is the C
// runtime's.
HANDLE OutputOf(int fd) {
  if (fd == 1) return ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (fd == 2) return ::GetStdHandle(STD_ERROR_HANDLE);
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// A console takes UTF-16, whatever its code page.
bool WriteConsoleText(HANDLE console, const std::string& text) {
  auto wide = Widen(text);
  if (!wide) return true;  // not UTF-8: dropped
  DWORD written = 0;
  return ::WriteConsoleW(console, wide->data(), static_cast<DWORD>(wide->size()), &written, nullptr);
}

}  // namespace

bool ConsoleLog::Write(const std::string& text, const std::stop_token& stop) {
  const HANDLE out = OutputOf(fd_);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return true;  // no output: nothing is printed
  switch (::GetFileType(out)) {
    case FILE_TYPE_CHAR:
      if (DWORD mode = 0; ::GetConsoleMode(out, &mode)) {
        WriteConsoleText(out, text);
        return true;
      }
      break;
    case FILE_TYPE_PIPE: {
      // Without waiting, so that a reader that stopped reading never holds
      // this thread: a full pipe takes what fits, and the rest is tried
      // again until the log stops.
      DWORD no_wait = PIPE_READMODE_BYTE | PIPE_NOWAIT;
      const bool nonblocking = ::SetNamedPipeHandleState(out, &no_wait, nullptr, nullptr);
      size_t done = 0;
      while (done < text.size()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(text.size() - done);
        if (!::WriteFile(out, text.data() + done, piece, &written, nullptr)) return true;  // reader gone
        done += written;
        if (written == 0) {
          if (!nonblocking) return true;
          if (stop.stop_requested()) return false;
          std::this_thread::sleep_for(kRetryAfter);
        }
      }
      return true;
    }
    default:
      break;
  }
  size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    if (!::WriteFile(out, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
        written == 0) {
      return true;
    }
    done += written;
  }
  return true;
}

}  // namespace kv::app
