#include "contract/inbox_file.h"

#include <fmt/format.h>

#include "contract/clean.h"
#include "contract/lua_json.h"
#include "luav/writer.h"

namespace kv::contract {

std::string InboxHeader(std::string_view version, std::string_view when) {
  return fmt::format(
      "Written by Wayloom Companion {} on {}.\n"
      "Advice for the Wayloom addon. It holds data only and is replaced on every update.",
      version, when);
}

Result<std::string> InboxFile(const std::map<std::string, Inbox>& inboxes,
                              std::string_view header) {
  // Through JSON, so that the keys and omissions are those of the record and
  // every number is a plain Lua number.
  luav::Node::Map characters;
  for (const auto& entry : inboxes) {
    characters[entry.first] = JsonToNode(json::ToJson(entry.second));
  }
  luav::Node::Map top;
  top["characters"] = luav::Node(std::move(characters));
  top["contract"] = luav::Node(static_cast<double>(kContract));
  auto table = luav::Marshal(luav::Node(std::move(top)));
  if (!table.ok()) return table.error();

  std::string out;
  std::string_view lines = TrimSpace(header);
  while (true) {
    const size_t end = lines.find('\n');
    out += "-- ";
    out += Clean(lines.substr(0, end), kHeaderLineMax);
    out += '\n';
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  out += "local _, ns = ...\nns.companionInbox = ";
  out += *table;
  out += '\n';
  return out;
}

}  // namespace kv::contract
