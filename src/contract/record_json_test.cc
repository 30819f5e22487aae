// Every field of the Snapshot and the Inbox, filled, written as the
// dashboard and state.json have always shown them and read back the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/atomic_file.h"
#include "base/json_record.h"
#include "contract/inbox.h"
#include "contract/snapshot.h"

namespace kv::contract {
namespace {

// Gives every field a value of its own that is not empty: texts name their
// position, numbers count up, lists and maps get one element.
class Filler {
 public:
  template <class T>
  void Fill(T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      value = true;
    } else if constexpr (std::is_integral_v<T>) {
      value = static_cast<T>(Next());
    } else if constexpr (std::is_floating_point_v<T>) {
      value = Next() + 0.25;
    } else if constexpr (std::is_same_v<T, std::string>) {
      value = "t" + std::to_string(Next());
    } else if constexpr (std::is_same_v<T, LenientInt>) {
      value.value = Next();
    } else if constexpr (std::is_same_v<T, LenientText>) {
      value.value = "l" + std::to_string(Next());
    } else if constexpr (json::Record<T>) {
      json::detail::ForEachField(value, [&](std::string_view, auto& member, unsigned) { Fill(member); });
    } else {
      FillContainer(value);
    }
  }

 private:
  template <class T>
  void FillContainer(std::optional<T>& value) {
    value.emplace();
    Fill(*value);
  }
  template <class T>
  void FillContainer(std::vector<T>& value) {
    value.resize(1);
    Fill(value[0]);
  }
  template <class T>
  void FillContainer(std::map<std::string, T>& value) {
    Fill(value["k" + std::to_string(Next())]);
  }

  int64_t Next() { return ++count_; }

  int64_t count_ = 0;
};

template <class T>
T Filled() {
  T value;
  Filler().Fill(value);
  return value;
}

struct Case {
  const char* name;
  std::string (*encode)(json::Style);
  std::string (*round_trip)(const std::string&);
  const char* golden;  // in testdata/
};

template <class T>
std::string EncodeFilled(json::Style style) {
  return json::Encode(Filled<T>(), style);
}

template <class T>
std::string RoundTrip(const std::string& text) {
  T value;
  const Status status = json::Decode(text, value);
  return status.ok() ? json::Encode(value) : status.error().Text();
}

TEST(RecordJsonTest, EveryFieldWrittenAsBeforeAndReadBack) {
  const Case cases[] = {
      {"snapshot", EncodeFilled<Snapshot>, RoundTrip<Snapshot>, "testdata/filled_snapshot.json"},
      {"inbox", EncodeFilled<Inbox>, RoundTrip<Inbox>, "testdata/filled_inbox.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto golden = ReadWholeFile(c.golden);
    ASSERT_TRUE(golden.ok()) << golden.error().Text();
    // The golden file is the indented text and a line feed.
    EXPECT_EQ(c.encode(json::Style::kIndented) + "\n", *golden);
    const std::string compact = c.encode(json::Style::kCompact);
    EXPECT_EQ(json::Dump(json::Parse(*golden).value()), compact);
    EXPECT_EQ(c.round_trip(compact), compact);
  }
}

}  // namespace
}  // namespace kv::contract
