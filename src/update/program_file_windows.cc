#include <windows.h>

#include <array>
#include <cstring>
#include <random>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "base/wide_text.h"
#include "base/windows_handle.h"
#include "update/program_file.h"

namespace kv::update {
namespace {

// The PE machine number of the processor this build runs on.
constexpr uint16_t kOwnMachine =
#if defined(__x86_64__)
    0x8664;  // IMAGE_FILE_MACHINE_AMD64
#elif defined(__aarch64__)
    0xAA64;  // IMAGE_FILE_MACHINE_ARM64
#else
#error "no PE machine number for this processor"
#endif

std::string FolderOf(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? std::string(".") : path.substr(0, sep);
}

std::string StagingName(const std::string& folder) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format("{}/{}{:016x}", folder, kStagingPrefix, rng());
}

// Reads exactly `out.size()` bytes at `offset`; false at the end of the
// file or on an error.
bool ReadAt(HANDLE file, uint64_t offset, std::span<unsigned char> out) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  return ::ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &n, &at) && n == out.size();
}

// Renames `from` to `to`, which must not exist. A running program can be
// renamed, though not deleted or overwritten.
Status Move(const std::string& from, const std::string& to) {
  auto wide_from = SystemPath(from);
  if (!wide_from) return wide_from.error();
  auto wide_to = SystemPath(to);
  if (!wide_to) return wide_to.error();
  if (!::MoveFileExW(wide_from->c_str(), wide_to->c_str(), MOVEFILE_WRITE_THROUGH)) {
    return WindowsPathError("rename", from, ::GetLastError());
  }
  return Ok();
}

bool Exists(const std::string& path) {
  auto wide = SystemPath(path);
  return wide && ::GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Clears `path` away: deleted, or, while a running copy holds it, renamed
// to a staging name that Cleanup removes once it is free.
Status Clear(const std::string& path) {
  auto wide = SystemPath(path);
  if (!wide) return wide.error();
  if (::DeleteFileW(wide->c_str())) return Ok();
  const DWORD code = ::GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return Ok();
  return Move(path, StagingName(FolderOf(path)));
}

// Puts `from` at `program_path`, the file there going to `aside` first; on
// a failure the program is put back.
Status PutInPlace(const std::string& from, const std::string& program_path, const std::string& aside) {
  if (auto moved = Move(program_path, aside); !moved) return moved;
  if (auto placed = Move(from, program_path); !placed) {
    (void)Move(aside, program_path);
    return placed;
  }
  return Ok();
}

}  // namespace

Status CheckMachine(const std::string& path) {
  auto wide = SystemPath(path);
  if (!wide) return wide.error();
  WindowsHandle file(::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return WindowsPathError("open", path, ::GetLastError());
  // The DOS header: "MZ", and at 0x3C where the PE header starts.
  std::array<unsigned char, 0x40> dos{};
  std::array<unsigned char, 6> pe{};  // "PE\0\0" and the machine
  bool ok = ReadAt(file.get(), 0, dos) && dos[0] == 'M' && dos[1] == 'Z';
  if (ok) {
    const uint32_t pe_at = dos[0x3C] | dos[0x3D] << 8 | dos[0x3E] << 16 | static_cast<uint32_t>(dos[0x3F]) << 24;
    ok = ReadAt(file.get(), pe_at, pe) && std::memcmp(pe.data(), "PE\0\0", 4) == 0 &&
         static_cast<uint16_t>(pe[4] | pe[5] << 8) == kOwnMachine;
  }
  if (!ok) return Error("the update is not a program for this computer");
  return Ok();
}

Result<StagedFile> StagedFile::Create(const std::string& program_path) {
  const std::string folder = FolderOf(program_path);
  for (int attempt = 0;; ++attempt) {
    std::string name = StagingName(folder);
    auto wide = SystemPath(name);
    if (!wide) return wide.error();
    HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return StagedFile(std::move(name), file);
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_EXISTS || attempt == 10) {
      return Error::Wrap("can't write next to the program (" + folder + ")",
                         WindowsPathError("create", name, code));
    }
  }
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::exchange(other.path_, std::string())), file_(std::exchange(other.file_, kClosed)) {}

StagedFile::~StagedFile() {
  CloseFile();
  if (path_.empty()) return;
  if (auto wide = SystemPath(path_)) ::DeleteFileW(wide->c_str());
}

void StagedFile::CloseFile() {
  if (file_ != kClosed) ::CloseHandle(std::exchange(file_, kClosed));
}

Status StagedFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file_, bytes.data(), chunk, &written, nullptr)) {
      return WindowsPathError("write", path_, ::GetLastError());
    }
    bytes.remove_prefix(written);
  }
  return Ok();
}

Status StagedFile::Finish() {
  if (!::FlushFileBuffers(file_)) return WindowsPathError("sync", path_, ::GetLastError());
  const bool closed = ::CloseHandle(std::exchange(file_, kClosed));
  if (!closed) return WindowsPathError("close", path_, ::GetLastError());
  return Ok();
}

Status Replace(const std::string& program_path, StagedFile& staged) {
  const std::string old_path = program_path + ".old";
  if (auto cleared = Clear(old_path); !cleared) {
    return Error::Wrap("can't move the old version aside", cleared.error());
  }
  if (auto moved = Move(program_path, old_path); !moved) {
    return Error::Wrap("can't move the old version aside", moved.error());
  }
  if (auto placed = Move(staged.path(), program_path); !placed) {
    (void)Move(old_path, program_path);
    return Error::Wrap("can't put the new version in place", placed.error());
  }
  staged.Release();
  return Ok();
}

Status RollBack(const std::string& program_path) {
  // The new version may not have quite exited yet: its file can be moved
  // aside, not deleted.
  const std::string old_path = program_path + ".old";
  Status back = Exists(program_path) ? PutInPlace(old_path, program_path, StagingName(FolderOf(program_path)))
                                     : Move(old_path, program_path);
  if (!back) return Error::Wrap("can't bring back the old version", back.error());
  return Ok();
}

}  // namespace kv::update
