-- The only file that calls the game's programming interface. Everything the
-- companion link reads from the game arrives here as plain tables, so the
-- logic files stay plain Lua. Where Classic-era clients differ between
-- patches, the difference is settled here.
local addonName, ns = ...

local API = {}
ns.API = API

local C_Container = C_Container
local C_Map = C_Map
local C_QuestLog = C_QuestLog
local C_AddOns = C_AddOns

local PLAYER = "player"
local BAG_COUNT = 4          -- the backpack is bag 0, then four bag slots
local EQUIPPED_SLOTS = 19    -- head .. tabard

-- Time and clock --------------------------------------------------------------

function API.Now() return time() end

-- Local calendar day of `seconds` (or now) as year-month-day.
function API.Day(seconds) return date("%Y-%m-%d", seconds) end

-- The character ---------------------------------------------------------------

function API.PlayerKey()
  local name = UnitName(PLAYER)
  return (name or "?") .. "-" .. (GetRealmName() or "?")
end

function API.Character()
  local name = UnitName(PLAYER)
  local realm = GetRealmName()
  local _, class = UnitClass(PLAYER)
  local _, race = UnitRace(PLAYER)
  return {
    key = (name or "?") .. "-" .. (realm or "?"),
    name = name,
    realm = realm,
    level = UnitLevel(PLAYER),
    class = class,
    race = race,
    faction = UnitFactionGroup(PLAYER),
    xp = UnitXP(PLAYER),
    xpMax = UnitXPMax(PLAYER),
    rested = GetXPExhaustion() or 0,
    money = GetMoney(),
    inGroup = IsInGroup() and true or false,
  }
end

-- Where the character stands: the zone map with its 0..1 position, and the
-- world position (continent and yards; x grows north, y grows west).
function API.Location()
  local location = { zone = GetZoneText(), subzone = GetSubZoneText() }
  local mapID = C_Map.GetBestMapForUnit(PLAYER)
  if mapID then
    location.mapID = mapID
    local position = C_Map.GetPlayerMapPosition(mapID, PLAYER)
    if position then location.x, location.y = position:GetXY() end
  end
  local north, west, _, instance = UnitPosition(PLAYER)
  if north and west then
    location.world = { c = instance, x = north, y = west }
  end
  return location
end

-- Quest log -------------------------------------------------------------------

-- "Kolkar slain: 3/12" gives 3 and 12; an objective without a count has
-- 1 of 1 when finished, else 0 of 1.
local function objectiveCounts(text, finished)
  local have, need = string.match(text or "", "(%d+)%s*/%s*(%d+)%s*$")
  if have then return tonumber(have), tonumber(need) end
  return finished and 1 or 0, 1
end

local function questTags(questID)
  if not GetQuestTagInfo then return false, false end
  local _, tagName = GetQuestTagInfo(questID)
  return tagName == ELITE, tagName == LFG_TYPE_DUNGEON
end

-- Collapsed headers hide their quests from the log's numbering, so every
-- reader sees the whole log: the headers are expanded, then exactly the ones
-- the player had collapsed are collapsed again (found by title, since
-- expanding moves the indices). The log then lists what it listed before,
-- so the player's selection is selected again by its index.
local rearranging = false   -- the log is expanded for a reader right now

local function collapsedHeaders()
  local titles, any = {}, false
  for index = 1, GetNumQuestLogEntries() or 0 do
    local title, _, _, isHeader, isCollapsed = GetQuestLogTitle(index)
    if isHeader and isCollapsed and title then titles[title], any = true, true end
  end
  return any and titles or nil
end

local function restore(collapsed, selected)
  if collapsed then
    -- bottom up, so collapsing a header moves none of the ones still to do
    for index = GetNumQuestLogEntries() or 0, 1, -1 do
      local title, _, _, isHeader, isCollapsed = GetQuestLogTitle(index)
      if isHeader and not isCollapsed and collapsed[title] then CollapseQuestHeader(index) end
    end
  end
  if GetQuestLogSelection() ~= selected then SelectQuestLogEntry(selected) end
end

-- Calls read() with every quest of the log numbered, and leaves the log as
-- the player had it. A reader that runs while the log is expanded (from a
-- QUEST_LOG_UPDATE the expanding fired) reads it as it is.
local function withWholeQuestLog(read)
  if rearranging then return read() end
  local collapsed = collapsedHeaders()
  local selected = GetQuestLogSelection() or 0
  rearranging = true
  if collapsed then ExpandQuestHeader(0) end
  local ok, result = pcall(read)
  local restored, restoreError = pcall(restore, collapsed, selected)
  rearranging = false
  if not ok then error(result, 0) end
  if not restored then error(restoreError, 0) end
  return result
end

local function readQuestLog()
  local quests = {}
  local entries = GetNumQuestLogEntries() or 0
  for index = 1, entries do
    local title, level, group, isHeader, _, isComplete, _, questID = GetQuestLogTitle(index)
    if title and not isHeader and questID then
      local elite, dungeon = questTags(questID)
      local quest = {
        id = questID, title = title, level = level,
        group = group, elite = elite, dungeon = dungeon,
        complete = isComplete == 1, failed = isComplete == -1,
        objectives = {},
      }
      for objective = 1, GetNumQuestLeaderBoards(index) or 0 do
        local text, _, finished = GetQuestLogLeaderBoard(objective, index)
        local have, need = objectiveCounts(text, finished)
        quest.objectives[#quest.objectives + 1] = {
          text = text, have = have, need = need, done = finished and true or false,
        }
      end
      quests[#quests + 1] = quest
    end
  end
  return quests
end

function API.QuestLog() return withWholeQuestLog(readQuestLog) end

function API.IsQuestTurnedIn(questID)
  if C_QuestLog and C_QuestLog.IsQuestFlaggedCompleted then
    return C_QuestLog.IsQuestFlaggedCompleted(questID) and true or false
  end
  return false
end

local function questIndex(questID)
  for index = 1, GetNumQuestLogEntries() or 0 do
    local _, _, _, isHeader, _, _, _, id = GetQuestLogTitle(index)
    if not isHeader and id == questID then return index end
  end
  return nil
end

-- Sets a quest of the log aside for abandoning: {title, items} with the
-- quest items abandoning would destroy, or nil when it is not in the log.
local function setAbandonQuest(questID)
  local index = questIndex(questID)
  if not index then return nil end
  SelectQuestLogEntry(index)
  SetAbandonQuest()
  return { title = GetAbandonQuestName(), items = GetAbandonQuestItems and GetAbandonQuestItems() }
end

-- Asks the player, with the game's own confirmation dialog, whether to
-- abandon a quest of the log; the dialog's Yes abandons it. Returns the
-- title the dialog names, or nil when the quest is not in the log.
function API.AskToAbandonQuest(questID)
  local quest = withWholeQuestLog(function() return setAbandonQuest(questID) end)
  if not quest then return nil end
  if quest.items then
    StaticPopup_Hide("ABANDON_QUEST")
    StaticPopup_Show("ABANDON_QUEST_WITH_ITEMS", quest.title, quest.items)
  else
    StaticPopup_Hide("ABANDON_QUEST_WITH_ITEMS")
    StaticPopup_Show("ABANDON_QUEST", quest.title)
  end
  return quest.title
end

-- Gear and bags ---------------------------------------------------------------

function API.Gear()
  local gear = {}
  for slot = 1, EQUIPPED_SLOTS do
    local itemID = GetInventoryItemID(PLAYER, slot)
    if itemID then
      local link = GetInventoryItemLink(PLAYER, slot)
      local name, _, quality, itemLevel, minLevel, _, subType, _, equipLoc, icon, sell =
        GetItemInfo(link or itemID)
      gear[#gear + 1] = {
        slot = slot, itemID = itemID, name = name,
        quality = GetInventoryItemQuality(PLAYER, slot) or quality,
        itemLevel = itemLevel, minLevel = minLevel, equipLoc = equipLoc,
        subType = subType, icon = type(icon) == "number" and icon or nil, sell = sell,
      }
    end
  end
  return gear
end

local function containerSlots(bag)
  if C_Container and C_Container.GetContainerNumSlots then
    return C_Container.GetContainerNumSlots(bag), C_Container.GetContainerNumFreeSlots(bag)
  end
  return GetContainerNumSlots(bag), GetContainerNumFreeSlots(bag)
end

-- Free slots and slots in use over the backpack and the four bags.
function API.Bags()
  local free, used = 0, 0
  for bag = 0, BAG_COUNT do
    local slots, freeSlots = containerSlots(bag)
    slots, freeSlots = slots or 0, freeSlots or 0
    free = free + freeSlots
    used = used + slots - freeSlots
  end
  return { free = free, items = used }
end

-- Talents and professions -----------------------------------------------------

-- Classic-era clients return the tree's name first; later clients put an id
-- before it.
local function talentTab(tab)
  local first, second, third, _, fifth = GetTalentTabInfo(tab)
  if type(first) == "number" then return second, fifth end
  return first, third
end

function API.Talents()
  local talents = { unspent = UnitCharacterPoints(PLAYER) or 0, trees = {}, picks = {} }
  for tab = 1, GetNumTalentTabs() or 0 do
    local treeName, points = talentTab(tab)
    talents.trees[#talents.trees + 1] = { name = treeName, points = points or 0 }
    for index = 1, GetNumTalents(tab) or 0 do
      local name, _, _, _, rank, maxRank = GetTalentInfo(tab, index)
      if name and rank and rank > 0 then
        talents.picks[#talents.picks + 1] = { tree = treeName, name = name, rank = rank, max = maxRank }
      end
    end
  end
  return talents
end

-- Skill lines under the headers the game uses for professions.
function API.Professions()
  local headers = {
    [TRADE_SKILLS or "Professions"] = true,
    [SECONDARY_SKILLS or "Secondary Skills"] = true,
  }
  local professions, header = {}, nil
  for index = 1, GetNumSkillLines() or 0 do
    local name, isHeader, _, rank = GetSkillLineInfo(index)
    if isHeader then
      header = name
    elseif name and headers[header] then
      professions[name] = rank
    end
  end
  return professions
end

-- State of play ---------------------------------------------------------------

function API.InCombat() return InCombatLockdown() and true or false end
function API.OnTaxi() return UnitOnTaxi(PLAYER) and true or false end
function API.ReloadUI() ReloadUI() end
function API.StartChatLog() LoggingChat(true) end
function API.StopChatLog() LoggingChat(false) end

function API.AddonVersion()
  local getMetadata = (C_AddOns and C_AddOns.GetAddOnMetadata) or GetAddOnMetadata
  return getMetadata(addonName, "Version")
end

-- A few lines about the client for a problem note.
function API.ClientInfo()
  local version, build, _, interface = GetBuildInfo()
  return {
    "client " .. tostring(version) .. " build " .. tostring(build) .. " interface " .. tostring(interface),
    "locale " .. tostring(GetLocale()),
    "addon " .. tostring(API.AddonVersion()),
  }
end

-- Chat, events, slash command and frames ---------------------------------------

local CHAT_PREFIX = "|cff33ccffWayloom|r: "

function API.Print(text)
  DEFAULT_CHAT_FRAME:AddMessage(CHAT_PREFIX .. text)
end

-- A hidden frame that calls handlers[event](...) for each event named there.
function API.ListenToEvents(handlers)
  local frame = CreateFrame("Frame")
  for event in pairs(handlers) do frame:RegisterEvent(event) end
  frame:SetScript("OnEvent", function(_, event, ...) handlers[event](...) end)
  return frame
end

-- "/kv" and "/wayloom" call handler(message).
function API.RegisterSlashCommand(handler)
  SLASH_WAYLOOM1 = "/kv"
  SLASH_WAYLOOM2 = "/wayloom"
  SlashCmdList.WAYLOOM = handler
end

function API.CreateFrame(kind, parent, template)
  return CreateFrame(kind, nil, parent or UIParent, template)
end
