// JSON text written straight into a string, value by value, the way Go's
// encoder writes it: inside strings <, > and & become \u003c, \u003e and
// \u0026, U+2028 and U+2029 are escaped, and every byte that is not part of
// valid UTF-8 becomes U+FFFD. Compact, or indented with two spaces.
// One Writer per output text; not for use from several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::json {

enum class Style { kCompact, kIndented };

class Writer {
 public:
  // Appends to `out`, which must outlive the writer.
  explicit Writer(std::string& out, Style style = Style::kCompact)
      : out_(out), indented_(style == Style::kIndented) {}

  void Null();
  void Bool(bool value);
  void Int(int64_t value);
  void Uint(uint64_t value);
  // The shortest digits that read back as `value`, always with a fraction
  // or an exponent ("2.0", "0.5", "1e+18"); null when it is not finite.
  void Float(double value);
  void String(std::string_view value);

  void BeginObject();
  // A member's key; its value is the next thing written.
  void Key(std::string_view key);
  void EndObject();
  void BeginArray();
  void EndArray();

 private:
  // Separates a value from what came before it in its list.
  void BeforeValue() {
    if (after_key_) {
      after_key_ = false;
    } else if (depth_ > 0) {
      NextItem();
    }
  }
  void Open(char bracket);
  void Close(char bracket);
  void NextItem();
  void NewLine();
  void Quoted(std::string_view text);

  std::string& out_;
  const bool indented_;
  int depth_ = 0;
  bool container_empty_ = false;  // nothing written yet in the innermost object or list
  bool after_key_ = false;
};

}  // namespace kv::json
