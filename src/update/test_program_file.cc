/*
 * Test helpers that stage a file beside a program through StagedFile, read a file back or give the
 * error text in angle brackets, and list a folder's entry names in sorted order. Stage reports
 * each failed step as a test failure and keeps going instead of stopping the test.
 */
#include "update/test_program_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/atomic_file.h"
#include "base/folder_listing.h"

namespace kv::update::testing {

StagedFile Stage(const std::string& program, std::string_view bytes) {
  auto staged = StagedFile::Create(program);
  EXPECT_TRUE(staged.ok()) << staged.error().Text();
  EXPECT_TRUE(staged->Write(bytes).ok());
  EXPECT_TRUE(staged->Finish().ok());
  return std::move(*staged);
}

std::string ReadOrWhy(const std::string& path) {
  auto text = ReadWholeFile(path);
  return text ? *text : "<" + text.error().Text() + ">";
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (auto entries = ListFolder(folder)) {
    for (auto& entry : *entries) names.push_back(std::move(entry.name));
  }
  // Sorting makes the result independent of listing order, so tests can compare against a fixed
  // vector; a folder that can't be listed gives an empty vector.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kv::update::testing
