// InboxFile: the text of Companion/Inbox.lua, which holds the inboxes of
// every character of one game flavour and which the game loads with the addon
// (a few comment lines, then ns.companionInbox = a Lua table). Pure
// functions, safe from any thread.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "base/result.h"
#include "contract/inbox.h"

namespace kv::contract {

// Room for one comment line of the file's header, in bytes.
inline constexpr size_t kHeaderLineMax = 200;

// The header the engine writes: two lines naming the program's `version` and
// the local time `when` (as "2026-03-14 09:05").
std::string InboxHeader(std::string_view version, std::string_view when);

// The whole file for `inboxes` (keyed by "Name-Realm"): each line of
// `header` as a cleaned "-- " comment, then the table {characters = ...,
// contract = 1} with numbers written as Lua numbers (7, not 7.0). Fails only
// if the writer refuses a value.
Result<std::string> InboxFile(const std::map<std::string, Inbox>& inboxes,
                              std::string_view header);

}  // namespace kv::contract
