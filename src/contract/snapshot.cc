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
  int contract = 0;
};
KV_JSON_FIELDS(ContractProbe, json::Field("contract", &ContractProbe::contract))

}  // namespace

Result<Snapshot> ReadSnapshot(std::string bytes) {
  auto document = luav::ParseFile(std::move(bytes));
  if (!document.ok()) return document.error();
  const luav::Value sync = document->Find("KorvelSync");
  if (!sync.present()) return kNoSnapshot;

  const json::Json data = LuaToJson(sync);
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
