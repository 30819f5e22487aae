// The "ai" member of the dashboard state: the chosen provider, one entry per
// vendor with its key status and models, and the account view the caller
// supplies. Plain records, built afresh for every state.
#pragma once

#include <string>
#include <vector>

#include "base/json_record.h"
#include "config/settings_store.h"

namespace kv::advisor {

struct providerView {
  std::string id;
  std::string name;
  bool keySet = false;
  std::string mask;
  std::string fromEnv;  // the variable the key comes from
  std::string model;
  std::vector<std::string> models;
  std::string keyURL;  // where the vendor's users create keys
  std::string prefix;  // how the vendor's keys start
};
KV_JSON_FIELDS(providerView,
    json::Field("id", &providerView::id),
    json::Field("name", &providerView::name),
    json::Field("keySet", &providerView::keySet),
    json::Field("mask", &providerView::mask, json::kOmitEmpty),
    json::Field("fromEnv", &providerView::fromEnv, json::kOmitEmpty),
    json::Field("model", &providerView::model),
    json::Field("models", &providerView::models),
    json::Field("keyURL", &providerView::keyURL),
    json::Field("prefix", &providerView::prefix, json::kOmitEmpty))

struct aiView {
  std::string provider;
  std::vector<providerView> providers;  // anthropic, openai, mistral
  json::Json coach;                     // the account view
};
KV_JSON_FIELDS(aiView,
    json::Field("provider", &aiView::provider),
    json::Field("providers", &aiView::providers),
    json::Field("coach", &aiView::coach))

// The Claude models offered for an Anthropic key, in the dashboard's order.
extern const std::vector<std::string> kClaudeModels;

// The vendors' API-key prefixes, as the key form checks them.
inline constexpr std::string_view kAnthropicKeyPrefix = "sk-ant-";
inline constexpr std::string_view kOpenAIKeyPrefix = "sk-";

// The AI view for the store's settings and keys, with `coach` as the
// account view.
aiView AIViewOf(const config::Store& store, json::Json coach);

}  // namespace kv::advisor
