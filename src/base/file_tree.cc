/*
 * Serves read-only files through one interface from three sources: a map over a compiled-in table,
 * a folder on disk, and a view of another tree below one folder. EmbeddedTree and FolderTree
 * return shared_ptr owners. Sub wraps such an owner in a PrefixTree, which prepends its prefix to
 * each read and filters the parent's listing. Disk reads and prefixed reads first pass
 * IsCleanTreePath.
 */
#include "base/file_tree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>


namespace kv {
namespace {

// Missing files, folders and refused paths all get this one message.
Error NotExist(std::string_view path) {
  return Error("open " + std::string(path) + ": file does not exist");
}

class MapTree : public FileTree {
 public:
  // std::less<> lets find take a string_view directly and keeps keys in byte order, so Files comes
  // out sorted.
  explicit MapTree(std::map<std::string, std::string_view, std::less<>> files)
      : files_(std::move(files)) {}

  Result<std::string> ReadFile(std::string_view path) const override {
    auto it = files_.find(path);
    if (it == files_.end()) return NotExist(path);
    return std::string(it->second);
  }

  std::vector<std::string> Files() const override {
    std::vector<std::string> out;
    out.reserve(files_.size());
    for (const auto& [path, data] : files_) out.push_back(path);
    return out;
  }

 private:
  // Paths point into the compiled-in table; constant after construction.
  std::map<std::string, std::string_view, std::less<>> files_;
};

class DiskTree : public FileTree {
 public:
  explicit DiskTree(std::string root) : root_(std::move(root)) {}

  Result<std::string> ReadFile(std::string_view path) const override {
    // Refused before the join, since an absolute path on the right of / would replace root_.
    if (!IsCleanTreePath(path)) return NotExist(path);
    const auto full = std::filesystem::path(root_) / std::string(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) return NotExist(path);
    std::ifstream in(full, std::ios::binary);
    if (!in) return NotExist(path);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

  std::vector<std::string> Files() const override {
    std::vector<std::string> out;
    std::error_code ec;
    // ec is shared by every step, so any failure stops the walk and keeps the paths gathered so
    // far.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_regular_file(ec)) {
        out.push_back(std::filesystem::relative(it->path(), root_, ec).generic_string());
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  const std::string root_;  // constant after construction
};

// The files of a parent tree below one folder.
class PrefixTree : public FileTree {
 public:
  PrefixTree(std::shared_ptr<const FileTree> parent, std::string prefix)
      : parent_(std::move(parent)), prefix_(std::move(prefix)) {}

  Result<std::string> ReadFile(std::string_view path) const override {
    if (!IsCleanTreePath(path)) return NotExist(path);
    // Under prefix "addon/Wayloom/", "Wayloom.toc" is read as "addon/Wayloom/Wayloom.toc".
    return parent_->ReadFile(prefix_ + std::string(path));
  }

  std::vector<std::string> Files() const override {
    std::vector<std::string> out;
    for (auto& path : parent_->Files()) {
      // Keeps only paths that begin with the whole prefix; stripping that shared prefix keeps the
      // parent's sorted order.
      if (path.compare(0, prefix_.size(), prefix_) == 0) {
        out.push_back(path.substr(prefix_.size()));
      }
    }
    return out;
  }

 private:
  // Constant after construction.
  const std::shared_ptr<const FileTree> parent_;
  const std::string prefix_;
};

}  // namespace

bool FileTree::HasFile(std::string_view path) const {
  // Reads the whole file just to learn whether it can be read.
  return ReadFile(path).ok();
}

std::shared_ptr<const FileTree> FileTree::Sub(std::string_view folder) const {
  std::string prefix(folder);
  // The added '/' keeps "stat" from matching "static/index.html"; an empty folder stays empty and
  // views the whole tree.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  // shared_from_this needs a shared_ptr owner; the view keeps the parent alive.
  auto tree = std::make_shared<PrefixTree>(shared_from_this(), std::move(prefix));
  // This lists the whole parent, which for a folder tree walks the disk.
  if (tree->Files().empty()) return nullptr;
  return tree;
}

std::shared_ptr<const FileTree> EmbeddedTree(const EmbeddedFile* table) {
  std::map<std::string, std::string_view, std::less<>> files;
  for (const EmbeddedFile* f = table; f != nullptr && f->path != nullptr; ++f) {
    // emplace keeps the first entry for a repeated path; the loop stops at a null table or a null
    // path.
    files.emplace(f->path, std::string_view(f->begin, f->end - f->begin));
  }
  return std::make_shared<MapTree>(std::move(files));
}

std::shared_ptr<const FileTree> FolderTree(std::string root) {
  return std::make_shared<DiskTree>(std::move(root));
}

bool IsCleanTreePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos) return false;
  if (path.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  // The <= gives the text after a trailing slash its own empty segment, so "a/" fails; the loop
  // ends once start passes the size.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const auto segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace kv
