// make_game: writes a game folder for the server benchmarks: one Classic-era
// flavour with the addon installed and COUNT characters, each with the
// game-style save the tests use. usage: make_game FOLDER COUNT
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/saved_variables.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_game FOLDER COUNT\n");
    return 2;
  }
  const std::filesystem::path root = std::filesystem::path(argv[1]) / "_classic_era_";
  const int count = std::atoi(argv[2]);
  auto write = [](const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  };
  write(root / "Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 1.2.0\n");
  for (int i = 0; i < count; ++i) {
    const std::string name = "Hero" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i);
    write(root / "WTF/Account/ACCOUNT/Whitemane" / name / "SavedVariables/Wayloom.lua",
          kv::testing::SavedVariablesText(kv::testing::SampleSync(1, 0, "load", 1765000000, 20 + i % 40,
                                                                  name + "-Whitemane")));
  }
  return 0;
}
