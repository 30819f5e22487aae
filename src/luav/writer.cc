/*
 * Turns a Node tree into Lua table-constructor text through a recursive Writer that appends into
 * one output string. Write dispatches on the Node's type: scalars go out directly, and tables go
 * out one entry per line, indented two spaces per nesting level. An error from a value at any
 * depth returns at once up the whole recursion, and Marshal then drops the partial text. Quote and
 * Marshal share one escaper, AppendQuoted.
 */
#include "luav/writer.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "base/go_text.h"
#include "luav/number_text.h"

namespace kv::luav {

namespace {

// Copies each run of bytes that needs no escape with one append, flushing the pending run only on
// a byte below 32, byte 127, a double quote or a backslash; bytes from 128 up pass through
// unchanged.
void AppendQuoted(std::string_view text, std::string& out) {
  out.push_back('"');
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c != 127 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default: {
        // Other control bytes take a three-digit decimal escape, always three digits so that a
        // following digit cannot join it: byte 27 gives \027 and byte 7 gives \007.
        char escape[4] = {'\\', static_cast<char>('0' + c / 100),
                          static_cast<char>('0' + c / 10 % 10),
                          static_cast<char>('0' + c % 10)};
        out.append(escape, 4);
      }
    }
  }
  // Copies the bytes after the last escape, or the whole text when nothing needed one.
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  Status Write(const Node& value, int depth) {
    // depth counts the enclosing tables, so the top value is at 0, and a value inside 65 nested
    // tables is at 65 and is refused.
    if (depth > kMaxWriteDepth) return Error("lua data nested too deeply");
    switch (value.type()) {
      case Node::Type::kAbsent:
        out_.append("nil");
        return Ok();
      case Node::Type::kBoolean:
        out_.append(value.boolean() ? "true" : "false");
        return Ok();
      case Node::Type::kInteger: {
        // 24 bytes hold any int64 in decimal; the longest is the minimum value, at 20 characters
        // with its sign.
        char buf[24];
        auto result = std::to_chars(buf, buf + sizeof(buf), value.integer());
        out_.append(buf, result.ptr);
        return Ok();
      }
      case Node::Type::kFloat: {
        double number = value.number();
        // NaN and the infinities have no literal in Lua data, so the whole write fails.
        if (!std::isfinite(number)) {
          return Error(fmt::format("can't write {} to lua", format_float_v(number)));
        }
        AppendLuaNumber(number, out_);
        return Ok();
      }
      case Node::Type::kString:
        AppendQuoted(value.string(), out_);
        return Ok();
      case Node::Type::kList:
        out_.append("{\n");
        for (const Node& item : value.list()) {
          Indent(depth + 1);
          // A nil item is written as nil and stays in place, so later items keep their positions;
          // every item, the last included, ends with a comma.
          if (Status s = Write(item, depth + 1); !s) return s;
          out_.append(",\n");
        }
        Indent(depth);
        out_.push_back('}');
        return Ok();
      case Node::Type::kMap:
        out_.append("{\n");
        // std::map orders its keys byte by byte, as the output must be.
        for (const auto& [key, item] : value.map()) {
          // An absent member is skipped entirely, so a map whose members are all absent comes out
          // as an empty table.
          if (!item.present()) continue;
          Indent(depth + 1);
          out_.push_back('[');
          // Every key is written in bracketed, quoted form, so any byte string makes a valid key.
          AppendQuoted(key, out_);
          out_.append("] = ");
          if (Status s = Write(item, depth + 1); !s) return s;
          out_.append(",\n");
        }
        Indent(depth);
        out_.push_back('}');
        return Ok();
      case Node::Type::kUnsupported:
        return Error(fmt::format("can't write {} to lua", value.type_name()));
    }
    return Error(fmt::format("can't write {} to lua", "unknown"));
  }

 private:
  void Indent(int depth) { out_.append(static_cast<size_t>(depth) * 2, ' '); }

  std::string& out_;
};

}  // namespace

Result<std::string> Marshal(const Node& value) {
  std::string out;
  Writer writer(out);
  // Only the error goes back; the partial text is dropped.
  if (Status s = writer.Write(value, 0); !s) return s.error();
  return out;
}

std::string Quote(std::string_view text) {
  std::string out;
  // The reserve covers the two quotes; escapes can still grow the string.
  out.reserve(text.size() + 2);
  AppendQuoted(text, out);
  return out;
}

}  // namespace kv::luav
