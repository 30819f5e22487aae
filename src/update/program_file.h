// The program file on disk and its replacement: a new version is staged in
// a temporary file beside the program, checked, and renamed over it, so
// that a program is at its path at every moment and a power cut leaves the
// old or the new version, never a part of one. The previous version stays
// as P + ".old" until Cleanup.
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
  StagedFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_ = -1;
};

// Checks that the file at `path` is a program for this computer (an ELF
// executable of this machine's class, byte order and architecture), and
// that it starts: run with "-version" it must print `version` (the same
// release version, with or without a leading "v").
Status CheckProgram(const std::string& path, std::string_view version);

// Puts the finished staged file in place of the program at
// `program_path`: the program is hard-linked to P + ".old", the staged file
// renamed over P, and the folder flushed. A failure leaves the program in
// place.
Status Replace(const std::string& program_path, StagedFile& staged);

// Brings back the previous version from P + ".old" (which stays), for a
// new version that failed to start.
Status RollBack(const std::string& program_path);

// Removes P + ".old" and every ".korvel-update-*" file beside the program;
// errors are ignored.
void Cleanup(const std::string& program_path);

}  // namespace kv::update
