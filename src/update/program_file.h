// The program file on disk and its replacement: a new version is staged in
// a temporary file beside the program, checked, and renamed over it, so
// that a program is at its path at every moment and a power cut leaves the
// old or the new version, never a part of one. The previous version stays
// as P + ".old" until Cleanup. On Windows the running program cannot be
// overwritten or linked, only renamed: Replace moves it aside to P + ".old",
// which can be deleted only once that copy has exited.
// A StagedFile belongs to one thread; the functions are safe from any
// thread, but two replacements of the same program must not overlap.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kv::update {

// Name of the staging files beside the program.
inline constexpr std::string_view kStagingPrefix = ".korvel-update-";

// A new program file being written beside the program, named
// ".korvel-update-" and random characters. Removed on destruction unless
// it was put in place.
class StagedFile {
 public:
  // Creates the file in `program_path`'s folder.
  static Result<StagedFile> Create(const std::string& program_path);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  ~StagedFile();

  Status Write(std::string_view bytes);
  // Flushes the data to disk, closes the file and makes it executable.
  Status Finish();
  const std::string& path() const { return path_; }
  // The file is now someone else's (renamed into place): do not remove it.
  void Release() { path_.clear(); }

 private:
#ifdef _WIN32
  using SystemFile = void*;  // a HANDLE; null when closed
  static constexpr SystemFile kClosed = nullptr;
#else
  using SystemFile = int;  // a descriptor; -1 when closed
  static constexpr SystemFile kClosed = -1;
#endif
  StagedFile(std::string path, SystemFile file) : path_(std::move(path)), file_(file) {}
  void CloseFile();

  std::string path_;
  SystemFile file_ = kClosed;
};

// Checks that the file at `path` is a program for this computer: on Linux
// an ELF executable of this machine's class, byte order and architecture;
// on Windows a PE image for this processor.
Status CheckMachine(const std::string& path);

// Checks that the file at `path` is a program for this computer
// (CheckMachine), and that it starts: run with "-version" it must print
// `version` (the same release version, with or without a leading "v").
Status CheckProgram(const std::string& path, std::string_view version);

// Puts the finished staged file in place of the program at
// `program_path`. Linux: the program is hard-linked to P + ".old", the
// staged file renamed over P, and the folder flushed. Windows: the program
// is moved to P + ".old" and the staged file to P. A failure leaves the
// program in place.
Status Replace(const std::string& program_path, StagedFile& staged);

// Brings back the previous version from P + ".old", for a new version that
// failed to start. On Linux P + ".old" stays; on Windows it is moved back
// and the failed version moved aside for Cleanup.
Status RollBack(const std::string& program_path);

// Removes P + ".old" and every ".korvel-update-*" file beside the program;
// errors are ignored (on Windows a file a running copy holds stays until
// the next start).
void Cleanup(const std::string& program_path);

}  // namespace kv::update
