// huge_save_bench: what reading a huge saved-variables file costs, and how
// big the Snapshot it gives is.
//   huge_save_bench make FILE QUESTS  writes a game-style file whose
//                                     KorvelSync holds QUESTS quests
//   huge_save_bench read FILE         ReadSnapshot of the file
//   huge_save_bench uncapped FILE     the same with every list converted and
//                                     decoded whole (for comparison)
// `read` and `uncapped` print one JSON line: the file's bytes, the seconds
// taken, the quests kept, the bytes of the record's JSON and the process's
// peak resident memory. Run each in a fresh process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "contract/lua_json.h"
#include "contract/snapshot.h"
#include "luav/reader.h"

namespace {

using kv::contract::Snapshot;

int Make(const char* path, long quests) {
  std::ofstream out(path, std::ios::binary);
  out << "\nKorvelSync = {\n\t[\"contract\"] = 1,\n\t[\"seq\"] = 42,\n\t[\"requestSeq\"] = 42,\n"
         "\t[\"reason\"] = \"sync\",\n\t[\"character\"] = {\n\t\t[\"key\"] = \"Thrall-Whitemane\",\n"
         "\t\t[\"level\"] = 23,\n\t},\n\t[\"quests\"] = {\n";
  for (long i = 1; i <= quests; ++i) {
    out << fmt::format(
        "\t\t{{\n\t\t\t[\"id\"] = {},\n\t\t\t[\"title\"] = \"The Forgotten Pools\",\n"
        "\t\t\t[\"level\"] = 18,\n\t\t\t[\"xp\"] = 1450,\n\t\t\t[\"objectives\"] = {{\n"
        "\t\t\t\t{{\n\t\t\t\t\t[\"text\"] = \"Explore the waters\",\n\t\t\t\t\t[\"have\"] = 0,\n"
        "\t\t\t\t\t[\"need\"] = 1,\n\t\t\t\t}}, -- [1]\n\t\t\t}},\n\t\t}}, -- [{}]\n",
        i, i);
  }
  out << "\t},\n}\nKorvelCharDB = nil\n";
  return out ? 0 : 1;
}

// ReadSnapshot as it was before lists were capped: everything converted,
// everything decoded.
kv::Result<Snapshot> ReadUncapped(std::string bytes) {
  auto document = kv::luav::ParseFile(std::move(bytes));
  if (!document.ok()) return document.error();
  Snapshot snapshot;
  const kv::json::Json data = kv::contract::LuaToJson(document->Find("KorvelSync"));
  if (auto status = kv::json::FromJson(data, snapshot); !status.ok()) return status.error();
  return snapshot;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) return Make(argv[2], std::atol(argv[3]));
  if (argc != 3 || (std::strcmp(argv[1], "read") != 0 && std::strcmp(argv[1], "uncapped") != 0)) {
    std::fprintf(stderr, "usage: huge_save_bench make FILE QUESTS | read FILE | uncapped FILE\n");
    return 2;
  }
  auto bytes = kv::ReadWholeFile(argv[2]);
  if (!bytes.ok()) {
    std::fprintf(stderr, "%s\n", bytes.error().Text().c_str());
    return 2;
  }
  const size_t size = bytes->size();
  const auto start = std::chrono::steady_clock::now();
  auto snapshot = std::strcmp(argv[1], "read") == 0 ? kv::contract::ReadSnapshot(std::move(*bytes))
                                                     : ReadUncapped(std::move(*bytes));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!snapshot.ok()) {
    std::fprintf(stderr, "%s\n", snapshot.error().Text().c_str());
    return 1;
  }
  const size_t record = kv::json::Encode(*snapshot).size();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("{\"bytes\":%zu,\"seconds\":%.3f,\"quests\":%zu,\"record_json_bytes\":%zu,\"peak_rss_mib\":%ld}\n",
              size, seconds, snapshot->quests.size(), record, usage.ru_maxrss / 1024);
  return 0;
}
