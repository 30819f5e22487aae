// The request and answer bodies of the Level 60 tab's endpoints, each
// declared once with its keys in order. Plain records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "endgame/facts.h"

namespace kv::app {

// POST /api/endgame/plan.
struct planRequest {
  std::string key;
  std::string feature;
};
KV_JSON_FIELDS(planRequest,
    json::Field("key", &planRequest::key),
    json::Field("feature", &planRequest::feature))

// POST /api/endgame/goal. A missing or null `gold` is bad input, never a
// removal: only an explicit 0 removes the goal.
struct goalRequest {
  std::string key;
  std::string label;
  std::optional<double> gold;
};
KV_JSON_FIELDS(goalRequest,
    json::Field("key", &goalRequest::key),
    json::Field("label", &goalRequest::label),
    json::Field("gold", &goalRequest::gold))

// The answer of POST /api/endgame: the eight cards and the goal, or null.
struct endgameAnswer {
  std::vector<endgame::Card> features;
  std::optional<endgame::Goal> goal;
};
KV_JSON_FIELDS(endgameAnswer,
    json::Field("features", &endgameAnswer::features),
    json::Field("goal", &endgameAnswer::goal))

// The answer of POST /api/endgame/plan.
struct planAnswer {
  endgame::EndgameReport report;
  endgame::Facts facts;
};
KV_JSON_FIELDS(planAnswer,
    json::Field("report", &planAnswer::report),
    json::Field("facts", &planAnswer::facts))

// The answer of POST /api/endgame/goal: the new goal, or null once removed.
struct goalAnswer {
  std::optional<endgame::Goal> goal;
};
KV_JSON_FIELDS(goalAnswer, json::Field("goal", &goalAnswer::goal))

// The answer of POST /api/endgame/recap-email: whether the service sent it.
struct recapEmailAnswer {
  bool sent = false;
};
KV_JSON_FIELDS(recapEmailAnswer, json::Field("sent", &recapEmailAnswer::sent))

}  // namespace kv::app
