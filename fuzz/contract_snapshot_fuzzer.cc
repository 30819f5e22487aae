// Fuzzes ReadSnapshot with arbitrary bytes. Beyond not crashing, a failure
// must carry one of the reader's fixed messages, and a Snapshot it returns
// must speak contract 1 and survive a round trip through its dashboard JSON.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json_record.h"
#include "contract/snapshot.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv::contract;
  auto snapshot = ReadSnapshot(std::string(reinterpret_cast<const char*>(data), size));
  if (!snapshot.ok()) {
    const kv::Error& error = snapshot.error();
    const std::string text = error.Text();
    if (error.Is(kNoSnapshot)) {
      if (text != "no KorvelSync in this file") Fail("sentinel text", text);
    } else if (error.ContractGot().has_value()) {
      if (*error.ContractGot() == kContract) Fail("contract 1 refused", text);
      if (!StartsWith(text, "addon uses companion contract ")) Fail("contract text", text);
    } else if (!StartsWith(text, "lua data line ") &&
               !StartsWith(text, "KorvelSync is not a table: json: ") &&
               !StartsWith(text, "KorvelSync: json: ")) {
      Fail("unexpected error text", text);
    }
    return 0;
  }
  if (snapshot->contract != kContract) Fail("contract", std::to_string(snapshot->contract));
  const std::string first = kv::json::Encode(*snapshot);
  Snapshot again;
  auto status = kv::json::Decode(first, again);
  if (!status.ok()) Fail("dashboard JSON does not read back", status.error().Text());
  if (kv::json::Encode(again) != first) Fail("dashboard JSON changed on a round trip", first);
  return 0;
}
