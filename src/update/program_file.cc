/*
 * Linux side of replacing the program file. A StagedFile reserves a unique name beside the program
 * with mkostemp and is written, then made executable and flushed by Finish. Replace hard-links the
 * program to P + ".old" and renames the staged file over P. RollBack links ".old" back under P the
 * same way. Each change ends with an fsync of the folder so the new names survive a power cut.
 * CheckMachine reads the first 20 ELF header bytes to reject files built for another computer.
 */
#include "update/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/atomic_file.h"

namespace kv::update {
namespace {

// A bare name such as "korvel-companion" has no parent and yields "."; "/bin/x" yields "/bin".
std::string FolderOf(const std::string& path) {
  const auto parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// A rename or link is durable only once the folder itself is synced, not just the file.
Status SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return PathError("open", folder, errno);
  const int rc = ::fsync(fd);
  // errno is saved because close may overwrite it before the error is reported.
  const int err = errno;
  ::close(fd);
  if (rc != 0) return PathError("sync", folder, err);
  return Ok();
}

// Links `from` to a fresh staging name and renames that over `to`, so `to`
// always names a whole file; `from` keeps its name.
Status CopyByLink(const std::string& from, const std::string& to) {
  // The staging file's name is unique in the target folder, so the link below cannot collide with
  // another file.
  auto staged = StagedFile::Create(to);
  if (!staged) return staged.error();
  // The empty staging file only reserved a unique name.
  if (::unlink(staged->path().c_str()) != 0) return PathError("remove", staged->path(), errno);
  // If `from` is missing, this fails and `to` is left untouched.
  if (::link(from.c_str(), staged->path().c_str()) != 0) return PathError("link", from, errno);
  if (::rename(staged->path().c_str(), to.c_str()) != 0) return PathError("rename", staged->path(), errno);
  // The staging name no longer exists after the rename, so the destructor must not unlink it.
  staged->Release();
  return SyncFolder(FolderOf(to));
}

// The ELF machine number of the computer this build runs on.
constexpr uint16_t kOwnMachine =
#if defined(__x86_64__)
    62;  // EM_X86_64
#elif defined(__aarch64__)
    183;  // EM_AARCH64
#else
#error "no ELF machine number for this processor"
#endif

}  // namespace

Status CheckMachine(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PathError("open", path, errno);
  std::array<unsigned char, 20> header{};
  // A short read leaves the rest of the zeroed buffer at 0, and the size check below rejects it.
  const ssize_t n = ::pread(fd, header.data(), header.size(), 0);
  ::close(fd);
  // Both fields are little-endian 16-bit values at offsets 16 and 18; they are computed before `n`
  // is checked, but from the zero-filled buffer.
  const uint16_t type = static_cast<uint16_t>(header[16] | header[17] << 8);
  const uint16_t machine = static_cast<uint16_t>(header[18] | header[19] << 8);
  if (n != static_cast<ssize_t>(header.size()) || std::memcmp(header.data(), "\x7f" "ELF", 4) != 0 ||
      header[4] != 2 /* 64-bit */ || header[5] != 1 /* little-endian */ ||
      (type != 2 && type != 3) /* executable or position-independent */ || machine != kOwnMachine) {
    return Error("the update is not a program for this computer");
  }
  return Ok();
}

Result<StagedFile> StagedFile::Create(const std::string& program_path) {
  const std::string folder = FolderOf(program_path);
  // mkostemp replaces the six X characters with unique ones and creates the file, so two stagings
  // never share a name.
  std::string name = folder + "/" + std::string(kStagingPrefix) + "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    return Error::Wrap("can't write next to the program (" + folder + ")",
                       PathError("create", name, errno));
  }
  return StagedFile(std::move(name), fd);
}

// The moved-from object keeps an empty path and a closed descriptor, so its destructor neither
// closes nor unlinks anything.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::exchange(other.path_, std::string())), file_(std::exchange(other.file_, kClosed)) {}

StagedFile::~StagedFile() {
  CloseFile();
  if (!path_.empty()) ::unlink(path_.c_str());
}

void StagedFile::CloseFile() {
  if (file_ != kClosed) ::close(std::exchange(file_, kClosed));
}

Status StagedFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may store fewer bytes than asked; the loop resumes from the remainder and retries when
    // a signal interrupts it.
    const ssize_t n = ::write(file_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return PathError("write", path_, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Ok();
}

Status StagedFile::Finish() {
  // The staging file is created 0600; Finish makes it executable and syncs the data before Replace
  // can rename it into place.
  if (::fchmod(file_, 0755) != 0) return PathError("chmod", path_, errno);
  if (::fsync(file_) != 0) return PathError("sync", path_, errno);
  // file_ is marked closed before checking rc, so the destructor never closes the descriptor
  // twice.
  const int rc = ::close(std::exchange(file_, kClosed));
  if (rc != 0) return PathError("close", path_, errno);
  return Ok();
}

Status Replace(const std::string& program_path, StagedFile& staged) {
  const std::string old_path = program_path + ".old";
  // A missing ".old" (ENOENT) is fine, as on a first update.
  if (::unlink(old_path.c_str()) != 0 && errno != ENOENT) {
    return Error::Wrap("can't move the old version aside", PathError("remove", old_path, errno));
  }
  // Linking rather than renaming keeps a program at program_path until the rename below; if the
  // program is missing, this fails and the caller's staged file is removed by its destructor.
  if (::link(program_path.c_str(), old_path.c_str()) != 0) {
    return Error::Wrap("can't move the old version aside", PathError("link", program_path, errno));
  }
  if (::rename(staged.path().c_str(), program_path.c_str()) != 0) {
    return Error::Wrap("can't put the new version in place",
                       PathError("rename", staged.path(), errno));
  }
  staged.Release();
  if (auto synced = SyncFolder(FolderOf(program_path)); !synced) {
    return Error::Wrap("can't put the new version in place", synced.error());
  }
  return Ok();
}

Status RollBack(const std::string& program_path) {
  // ".old" stays, and after the rollback both names refer to the same file.
  if (auto copied = CopyByLink(program_path + ".old", program_path); !copied) {
    return Error::Wrap("can't bring back the old version", copied.error());
  }
  return Ok();
}

}  // namespace kv::update
