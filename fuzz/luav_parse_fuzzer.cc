// Fuzzes ParseFile with arbitrary bytes. Beyond not crashing, a successful
// read must survive a round trip through the writer, and a failed read must
// fail with a "lua data line N: " message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "luav/node.h"
#include "luav/reader.h"
#include "luav/writer.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// What a written value reads back as. The reader can produce an empty map
// (its only keys were tables), but an empty table is written as {} and reads
// back as absent, at any depth. In a list, absent elements at the end just
// shorten it; an absent element before a present one leaves a gap in the
// positions, and the table reads back as a map keyed by position.
kv::luav::Node AfterRoundTrip(const kv::luav::Node& node) {
  using kv::luav::Node;
  if (node.type() == Node::Type::kMap) {
    Node::Map map;
    for (const auto& [key, value] : node.map()) {
      Node read = AfterRoundTrip(value);
      if (read.present()) map.emplace(key, std::move(read));
    }
    return map.empty() ? Node() : Node(std::move(map));
  }
  if (node.type() == Node::Type::kList) {
    Node::List list;
    Node::Map by_position;
    bool gap_before_last = false;
    size_t absent_so_far = 0;
    for (size_t i = 0; i < node.list().size(); ++i) {
      Node read = AfterRoundTrip(node.list()[i]);
      if (!read.present()) {
        ++absent_so_far;
        continue;
      }
      if (absent_so_far > 0) gap_before_last = true;
      by_position.emplace(std::to_string(i + 1), read);
      list.push_back(std::move(read));
    }
    if (list.empty()) return Node();
    return gap_before_last ? Node(std::move(by_position)) : Node(std::move(list));
  }
  return node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv::luav;
  auto document = ParseFile(std::string(reinterpret_cast<const char*>(data), size));
  if (!document.ok()) {
    std::string text = document.error().Text();
    if (text.rfind("lua data line ", 0) != 0) Fail("unexpected error text", text);
    return 0;
  }
  for (const Member& global : document->globals().members()) {
    Node node = ToNode(global.value);
    auto text = Marshal(node);
    if (!text.ok()) Fail("read value does not write", text.error().Text());
    auto again = ParseFile("X = " + *text);
    if (!again.ok()) Fail("written text does not read", again.error().Text());
    if (!(ToNode(again->Find("X")) == AfterRoundTrip(node))) {
      Fail("round trip changed the value", *text);
    }
  }
  return 0;
}
