// luav_bench: how fast ParseFile reads a saved-variables file.
//   luav_bench FILE [REPEAT]
// Reads FILE once, then parses it REPEAT times (default 5) and prints one
// JSON line with the best time, MB/s (10^6 bytes per second) and the bytes
// the parsed document holds. With REPEAT 1 the file's buffer is handed to the
// parser without a copy, so the process's peak resident memory is that of one
// real read.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "luav/reader.h"

namespace {

size_t CountValues(kv::luav::Value value) {
  size_t count = 1;
  for (kv::luav::Value item : value.items()) count += CountValues(item);
  for (const kv::luav::Member& member : value.members()) {
    count += CountValues(member.value);
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: luav_bench FILE [REPEAT]\n");
    return 2;
  }
  int repeat = argc > 2 ? std::atoi(argv[2]) : 5;
  if (repeat < 1) repeat = 1;
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  std::string data;
  file.seekg(0, std::ios::end);
  data.resize(static_cast<size_t>(file.tellg()));
  file.seekg(0);
  file.read(data.data(), static_cast<std::streamsize>(data.size()));
  const size_t bytes = data.size();

  double best = 1e300;
  size_t values = 0;
  size_t document_bytes = 0;
  for (int i = 0; i < repeat; ++i) {
    std::string input = repeat == 1 ? std::move(data) : data;
    auto start = std::chrono::steady_clock::now();
    auto document = kv::luav::ParseFile(std::move(input));
    auto stop = std::chrono::steady_clock::now();
    if (!document.ok()) {
      std::fprintf(stderr, "%s\n", document.error().Text().c_str());
      return 1;
    }
    best = std::min(best, std::chrono::duration<double>(stop - start).count());
    if (i == 0) {
      values = CountValues(document->globals());
      document_bytes = document->MemoryUsage();
    }
  }
  std::printf(
      "{\"bytes\":%zu,\"best_s\":%.6f,\"mb_per_s\":%.1f,\"values\":%zu,"
      "\"document_bytes\":%zu}\n",
      bytes, best, static_cast<double>(bytes) / best / 1e6, values,
      document_bytes);
  return 0;
}
