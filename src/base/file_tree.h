// FileTree: a read-only tree of files addressed by slash-separated paths.
// Two kinds: the trees compiled into the program (web pages, the carried
// addon) and a folder on disk (tests, development). Immutable after
// construction, so safe to share between threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kv {

// One compiled-in file; a table of them ends with an all-null entry.
struct EmbeddedFile {
  const char* path;
  const char* begin;
  const char* end;
};

class FileTree : public std::enable_shared_from_this<FileTree> {
 public:
  virtual ~FileTree() = default;

  // The file's bytes; an error for a missing file or a folder.
  virtual Result<std::string> ReadFile(std::string_view path) const = 0;
  // Every file's path, sorted, relative to the tree's root.
  virtual std::vector<std::string> Files() const = 0;

  bool HasFile(std::string_view path) const;
  // The part of the tree below `folder`, or nullptr when it holds no file.
  // The tree must be owned by a shared_ptr.
  std::shared_ptr<const FileTree> Sub(std::string_view folder) const;
};

// A tree over a compiled-in table. The table lives as long as the program.
std::shared_ptr<const FileTree> EmbeddedTree(const EmbeddedFile* table);

// A tree over a folder on disk.
std::shared_ptr<const FileTree> FolderTree(std::string root);

// Whether `path` is a clean relative path that cannot leave a tree: no empty,
// "." or ".." segments, no leading slash, no backslash, no NUL.
bool IsCleanTreePath(std::string_view path);

}  // namespace kv
