// WindowsHandle: owns one Windows kernel handle (file, process, key-less
// objects) and closes it when it goes away. Windows builds only; move-only,
// one owner at a time.
#pragma once

#include <windows.h>

#include <utility>

namespace kv {

class WindowsHandle {
 public:
  explicit WindowsHandle(HANDLE h = nullptr) : h_(h) {}
  WindowsHandle(WindowsHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  WindowsHandle& operator=(WindowsHandle&& other) noexcept {
    if (this != &other) {
      Close();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  WindowsHandle(const WindowsHandle&) = delete;
  WindowsHandle& operator=(const WindowsHandle&) = delete;
  ~WindowsHandle() { Close(); }

  bool ok() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Closes now; false when Windows reports the close failed.
  bool Close() {
    if (!ok()) return true;
    return ::CloseHandle(std::exchange(h_, nullptr)) != 0;
  }

 private:
  HANDLE h_;
};

}  // namespace kv
