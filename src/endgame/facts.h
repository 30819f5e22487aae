// The records of the max-level planner: the measured facts of one feature,
// the week and rate the gold and recap cards use, a recipe's margin, the
// gold goal, the feature table, and the AI plan. Plain values declared once
// with their JSON keys; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.h"

namespace kv::endgame {

// What was measured for one feature: `data` is an object whose keys depend
// on the feature; gold amounts stand under the gold keys the AI request
// rewrites as money text.
struct Facts {
  std::string feature;
  bool ready = false;       // enough data for a plan
  std::string missing;      // why not ready, a sentence for the player
  json::Json data = json::Json::object();
};
KV_JSON_FIELDS(Facts,
    json::Field("feature", &Facts::feature),
    json::Field("ready", &Facts::ready),
    json::Field("missing", &Facts::missing, json::kOmitEmpty),
    json::Field("data", &Facts::data))

// Gold over the last week, per day and per hour played.
struct Rate {
  double days = 0;
  double hoursPlayed = 0;
  double goldGained = 0;
  double goldPerDay = 0;
  double goldPerHourPlayed = 0;
};
KV_JSON_FIELDS(Rate,
    json::Field("days", &Rate::days),
    json::Field("hoursPlayed", &Rate::hoursPlayed),
    json::Field("goldGained", &Rate::goldGained),
    json::Field("goldPerDay", &Rate::goldPerDay),
    json::Field("goldPerHourPlayed", &Rate::goldPerHourPlayed))

// The last seven days of saves.
struct Week {
  json::Int sessions = 0;
  double hoursPlayed = 0;
  json::Int startLevel = 0;
  json::Int endLevel = 0;
  double goldGained = 0;
  json::Int zones = 0;
  int64_t firstSave = 0;  // Unix seconds; 0 without saves
};
KV_JSON_FIELDS(Week,
    json::Field("sessions", &Week::sessions),
    json::Field("hoursPlayed", &Week::hoursPlayed),
    json::Field("startLevel", &Week::startLevel),
    json::Field("endLevel", &Week::endLevel),
    json::Field("goldGained", &Week::goldGained),
    json::Field("zones", &Week::zones),
    json::Field("firstSave", &Week::firstSave))

// What one craft of a recipe earns on the Auction House.
struct Margin {
  std::string profession;
  std::string name;
  double sellGold = 0;  // after the Auction House's 5% cut
  double costGold = 0;  // the priced reagents
  double profitGold = 0;
  double percent = 0;
  std::vector<std::string> unpricedReagents;
};
KV_JSON_FIELDS(Margin,
    json::Field("profession", &Margin::profession),
    json::Field("name", &Margin::name),
    json::Field("sellGold", &Margin::sellGold),
    json::Field("costGold", &Margin::costGold),
    json::Field("profitGold", &Margin::profitGold),
    json::Field("percent", &Margin::percent),
    json::Field("unpricedReagents", &Margin::unpricedReagents, json::kOmitEmpty))

// A character's gold goal, as goals.json keeps it.
struct Goal {
  std::string label;
  int64_t target = 0;      // copper
  int64_t setAt = 0;       // Unix seconds
  int64_t startMoney = 0;  // copper held when it was set

  friend bool operator==(const Goal&, const Goal&) = default;
};
KV_JSON_FIELDS(Goal,
    json::Field("label", &Goal::label),
    json::Field("target", &Goal::target),
    json::Field("setAt", &Goal::setAt, json::kOmitEmpty),
    json::Field("startMoney", &Goal::startMoney, json::kOmitEmpty))

// One row of the feature table.
struct Info {
  std::string feature;
  std::string title;
  std::string blurb;
  std::string action;  // the plan button's label
};
KV_JSON_FIELDS(Info,
    json::Field("feature", &Info::feature),
    json::Field("title", &Info::title),
    json::Field("blurb", &Info::blurb),
    json::Field("action", &Info::action))

// The eight features, in the order the dashboard shows them.
const std::vector<Info>& Features();
// The feature's row; null for an unknown id.
const Info* FindFeature(std::string_view feature);

// One card of POST /api/endgame: the feature's row and its facts.
struct Card {
  Info info;
  Facts facts;
};
KV_JSON_FIELDS(Card, json::Embed(&Card::info), json::Field("facts", &Card::facts))

// One step of a plan.
struct PlanItem {
  std::string title;
  std::string detail;
};
KV_JSON_FIELDS(PlanItem,
    json::Field("title", &PlanItem::title),
    json::Field("detail", &PlanItem::detail))

// The AI's plan for one feature, cleaned.
struct EndgameReport {
  std::string headline;
  std::string grade;  // "A" to "F" for the recap and the debrief, else ""
  std::vector<PlanItem> steps;
  std::vector<std::string> watch;
  std::string shareLine;  // the recap only
};
KV_JSON_FIELDS(EndgameReport,
    json::Field("headline", &EndgameReport::headline),
    json::Field("grade", &EndgameReport::grade),
    json::Field("steps", &EndgameReport::steps),
    json::Field("watch", &EndgameReport::watch),
    json::Field("shareLine", &EndgameReport::shareLine))

}  // namespace kv::endgame
