#include "contract/snapshot.h"

#include <fmt/format.h>

#include <utility>

#include "contract/lua_json.h"
#include "luav/reader.h"

namespace kv::contract {

const Sentinel kNoSnapshot{"no KorvelSync in this file"};

namespace {

// Just enough of a Snapshot to tell which contract the addon speaks.
struct ContractProbe {
  json::Int contract = 0;
};
KV_JSON_FIELDS(ContractProbe, json::Field("contract", &ContractProbe::contract))

// The most the addon sends. What lies past it is never converted, so a
// damaged or hostile file cannot make a huge record.
constexpr JsonLimit kQuestLimits[] = {{.key = "objectives", .max_entries = 6}};
constexpr JsonLimit kPlanLimits[] = {{.key = "steps", .max_entries = 8}};
constexpr JsonLimit kSnapshotLimits[] = {
    {.key = "question", .max_chars = 240},
    {.key = "quests", .max_entries = 25, .inside = kQuestLimits},
    {.key = "pickups", .max_entries = 15},
    {.key = "plan", .inside = kPlanLimits},
};

}  // namespace

Result<Snapshot> ReadSnapshot(std::string bytes) {
  auto document = luav::ParseFile(std::move(bytes));
  if (!document.ok()) return document.error();
  const luav::Value sync = document->Find("KorvelSync");
  if (!sync.present()) return kNoSnapshot;

  const json::Json data = LuaToJson(sync, {.inside = kSnapshotLimits});
  ContractProbe probe;
  if (auto status = json::FromJson(data, probe); !status.ok()) {
    return Error::Wrap("KorvelSync is not a table", status.error());
  }
  if (probe.contract != kContract) {
    return Error::Contract(
        probe.contract, fmt::format("addon uses companion contract {}, this app understands {}",
                                    probe.contract, kContract));
  }
  Snapshot snapshot;
  if (auto status = json::FromJson(data, snapshot); !status.ok()) {
    return Error::Wrap("KorvelSync", status.error());
  }
  return snapshot;
}

}  // namespace kv::contract
