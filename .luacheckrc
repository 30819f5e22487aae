-- Lint settings for the carried addon, which runs in the game's Lua 5.1, and
-- for its tests, which run under busted.
std = "lua51"
max_line_length = 120

-- The game's programming interface, as far as the addon calls it.
local game = {
  -- character
  "UnitName", "GetRealmName", "UnitLevel", "UnitClass", "UnitRace", "UnitFactionGroup",
  "UnitXP", "UnitXPMax", "GetXPExhaustion", "GetMoney", "IsInGroup", "UnitCharacterPoints",
  "UnitPosition", "UnitOnTaxi", "InCombatLockdown",
  -- map and quest log
  "C_Map", "GetZoneText", "GetSubZoneText", "C_QuestLog", "GetNumQuestLogEntries", "GetQuestLogTitle",
  "GetNumQuestLeaderBoards", "GetQuestLogLeaderBoard", "GetQuestTagInfo", "ExpandQuestHeader",
  "CollapseQuestHeader", "GetQuestLogSelection", "SelectQuestLogEntry", "SetAbandonQuest",
  "GetAbandonQuestName", "GetAbandonQuestItems", "ELITE", "LFG_TYPE_DUNGEON",
  -- items, bags, talents, skills
  "GetInventoryItemID", "GetInventoryItemLink", "GetInventoryItemQuality", "GetItemInfo", "C_Container",
  "GetContainerNumSlots", "GetContainerNumFreeSlots", "GetNumTalentTabs", "GetTalentTabInfo",
  "GetNumTalents", "GetTalentInfo", "GetNumSkillLines", "GetSkillLineInfo", "TRADE_SKILLS",
  "SECONDARY_SKILLS",
  -- client, time, chat and frames
  "C_AddOns", "GetAddOnMetadata", "GetBuildInfo", "GetLocale", "time", "date", "ReloadUI",
  "LoggingChat", "DEFAULT_CHAT_FRAME", "CreateFrame", "UIParent", "StaticPopup_Show", "StaticPopup_Hide",
}

files["addon/Wayloom"] = {
  -- the game's Lua has no files, processes or module loaders
  not_globals = { "io", "os", "require", "loadfile", "dofile", "debug", "module", "package" },
  -- the saved variables
  globals = { "KorvelDB", "KorvelCharDB", "KorvelSync" },
}

-- Only the compatibility file calls the game, and names the slash command.
files["addon/Wayloom/src/Compat/API.lua"] = {
  globals = { "SLASH_WAYLOOM1", "SLASH_WAYLOOM2", SlashCmdList = { other_fields = true, read_only = false } },
  read_globals = game,
}

files["tests/addon"] = { std = "+busted" }
