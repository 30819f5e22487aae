// The parts of the program file's replacement that are the same on every
// system: asking a staged program for its version, and clearing what a
// replacement left beside the program.
#include <cctype>
#include <filesystem>

#include "base/folder_listing.h"
#include "base/fs_path.h"
#include "base/go_text.h"
#include "platform/child_program.h"
#include "update/program_file.h"
#include "update/version.h"

namespace kv::update {
namespace {

// How long a new version may take to say which version it is.
constexpr std::chrono::seconds kVersionWait{20};

std::string FolderOf(const std::string& path) {
  const size_t sep = path.find_last_of(
#ifdef _WIN32
      "/\\"
#else
      "/"
#endif
  );
  if (sep == std::string::npos) return ".";
  return sep == 0 ? path.substr(0, 1) : path.substr(0, sep);
}

void RemoveQuietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(FsPath(path), ignored);
}

}  // namespace

Status CheckProgram(const std::string& path, std::string_view version) {
  if (auto machine = CheckMachine(path); !machine) return machine;
  auto reported = platform::RunForOutput({path, "-version"}, kVersionWait);
  if (!reported) return Error::Wrap("the update does not start on this computer", reported.error());
  std::string text = *reported;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  const auto got = ParseVersion(text);
  if (!got || got != ParseVersion(version)) {
    return Error("the update says it is version " + quote(text) + ", not " + std::string(version) +
                 ": not installed");
  }
  return Ok();
}

void Cleanup(const std::string& program_path) {
  // On Windows the ".old" of a copy that is still running cannot go yet;
  // the next start removes it.
  RemoveQuietly(program_path + ".old");
  const std::string folder = FolderOf(program_path);
  auto entries = ListFolder(folder);
  if (!entries) return;
  for (const auto& entry : *entries) {
    if (entry.kind == FolderEntry::Kind::kFile && entry.name.starts_with(kStagingPrefix)) {
      RemoveQuietly(folder + "/" + entry.name);
    }
  }
}

}  // namespace kv::update
