-- A small model of the game for the addon's tests: one character, its quest
-- log, gear, bags, talents, skills, position and money; events; frames; the
-- saved variables, written to text on logout and read back when the UI
-- loads, as the game does. The addon's files run as the game runs them, in
-- the manifest's order, each called with the addon's name and namespace, in
-- an environment that holds the game's functions and Lua's base library
-- without io, os and the loaders.
local Characters = require("characters")
local Frames = require("frames")
local SavedVariables = require("saved_variables")

local Game = {}
Game.__index = Game

local ADDON = "Wayloom"
local PER_CHARACTER = { "KorvelSync", "KorvelCharDB" }

-- Lua's base library as the game offers it.
local BASE = {
  "assert", "error", "ipairs", "next", "pairs", "pcall", "xpcall", "select", "tonumber",
  "tostring", "type", "unpack", "setmetatable", "getmetatable", "rawget", "rawset", "rawequal",
  "string", "table", "math", "loadstring", "setfenv", "getfenv",
}

-- options: character (a table from characters.lua), addonDir, inbox (a file
-- to load in place of Companion/Inbox.lua), now.
function Game.new(options)
  options = options or {}
  local self = setmetatable({}, Game)
  local character = options.character or Characters.thrall()
  for k, v in pairs(character) do self[k] = v end
  self.addonDir = options.addonDir or "addon/Wayloom"
  self.inbox = options.inbox
  self.now = options.now or 1714550000
  self.combat, self.onTaxi = false, false
  self.turnedIn = {}
  self.chat = {}
  self.reloads = 0
  self.loadErrors = {}
  self.savedText = nil          -- the character's saved-variables file
  self.failing = {}             -- game functions that throw, by name
  self.selectedQuest = 0        -- the quest log's selected index (0: none)
  self.headerCalls = 0          -- quest log headers expanded or collapsed
  self.popup = nil              -- the game's dialog on screen: {which, text, dialog}
  self.clearedOnLogout = false  -- the client clears money, bags, gear, talents and position on logout
  return self
end

-- Game functions --------------------------------------------------------------

local function itemIDFromLink(link)
  if type(link) == "number" then return link end
  return tonumber(string.match(link or "", "item:(%d+)"))
end

-- What the client reports while it reloads, if it clears values then.
function Game:reported()
  if not self.clearing then return self.player, self.map, self.equipped, self.bags, self.talentTabs end
  local player = {}
  for k, v in pairs(self.player) do player[k] = v end
  player.money = 0
  return player, {}, {}, {}, {}
end

function Game:globals(frames)
  local game = self
  local g = {}
  local function player() return (game:reported()) end
  local function map() return select(2, game:reported()) end

  g.UnitName = function() return player().name, nil end
  g.GetRealmName = function() return player().realm end
  g.UnitLevel = function() return player().level end
  g.UnitClass = function() return player().class, player().classFile end
  g.UnitRace = function() return player().race, player().raceFile end
  g.UnitFactionGroup = function() return player().faction, player().faction end
  g.UnitXP = function() return player().xp end
  g.UnitXPMax = function() return player().xpMax end
  g.GetXPExhaustion = function() local r = player().rested; if r and r > 0 then return r end end
  g.GetMoney = function() return player().money end
  g.IsInGroup = function() return player().inGroup end
  g.InCombatLockdown = function() return game.combat end
  g.UnitOnTaxi = function() return game.onTaxi end
  g.ReloadUI = function() game.reloads = game.reloads + 1 end
  g.LoggingChat = function(on) game.chatLogging = on end
  g.time = function() return game.now end
  g.date = function(format, t) return os.date(format, t or game.now) end
  g.GetBuildInfo = function() return "1.15.7", "61582", "Jun 2 2025", 11507 end
  g.GetLocale = function() return "enUS" end

  g.GetZoneText = function() return map().zone or "" end
  g.GetSubZoneText = function() return map().subzone or "" end
  g.UnitPosition = function()
    local m = map()
    if m.north then return m.north, m.west, 0, m.continent end
  end
  g.C_Map = {
    GetBestMapForUnit = function() return map().mapID end,
    GetPlayerMapPosition = function(mapID)
      local m = map()
      if mapID ~= m.mapID or not m.x then return nil end
      return { GetXY = function() return m.x, m.y end }
    end,
  }

  -- The quest log lists every header and the quests under headers that are
  -- not collapsed; indices count only those entries, so expanding or
  -- collapsing a header moves every entry after it. The selection is an
  -- index and stays where it was when entries move, as in the client.
  local function listed() return game:listedQuests() end
  local function changed() frames.Fire("QUEST_LOG_UPDATE") end
  local function setCollapsed(index, collapsed)
    game.headerCalls = game.headerCalls + 1
    for _, entry in ipairs(index == 0 and game.quests or { listed()[index] }) do
      if entry.header then entry.collapsed = collapsed end
    end
    changed()
  end
  g.GetNumQuestLogEntries = function()
    local count = 0
    for _, entry in ipairs(game.quests) do if not entry.header then count = count + 1 end end
    return #listed(), count
  end
  g.GetQuestLogTitle = function(index)
    local q = listed()[index]
    if not q then return nil end
    if q.header then return q.title, nil, nil, true, q.collapsed or false, nil, nil, 0 end
    return q.title, q.level, q.group or 0, false, false, q.complete, 0, q.id
  end
  g.GetNumQuestLeaderBoards = function(index)
    local q = listed()[index or game.selectedQuest]
    return q and q.objectives and #q.objectives or 0
  end
  g.GetQuestLogLeaderBoard = function(objective, index)
    local o = listed()[index or game.selectedQuest].objectives[objective]
    return o.text, "monster", o.finished
  end
  g.ExpandQuestHeader = function(index) setCollapsed(index, false) end
  g.CollapseQuestHeader = function(index) setCollapsed(index, true) end
  g.GetQuestLogSelection = function() return game.selectedQuest end
  g.SelectQuestLogEntry = function(index) game.selectedQuest = index end
  g.C_QuestLog = { IsQuestFlaggedCompleted = function(id) return game.turnedIn[id] == true end }

  -- Abandoning: the selected quest is set aside, and leaves the log when
  -- AbandonQuest runs (from the game's confirmation dialog).
  g.SetAbandonQuest = function()
    local q = listed()[game.selectedQuest]
    game.abandoning = q and not q.header and q or nil
  end
  g.GetAbandonQuestName = function() return game.abandoning and game.abandoning.title end
  g.GetAbandonQuestItems = function() return game.abandoning and game.abandoning.items end
  g.AbandonQuest = function()
    local quest = assert(game.abandoning, "no quest set to abandon")
    game.abandoning = nil
    for index, entry in ipairs(game.quests) do
      if entry == quest then table.remove(game.quests, index) end
    end
    frames.Fire("QUEST_REMOVED", quest.id)
    changed()
  end

  -- The game's own dialogs, as far as the addon shows them: one dialog at a
  -- time, which the player accepts or declines (Game:answerPopup).
  g.StaticPopupDialogs = {
    ABANDON_QUEST = { text = 'Abandon "%s"?', button1 = "Yes", button2 = "No",
                      OnAccept = function() g.AbandonQuest() end },
    ABANDON_QUEST_WITH_ITEMS = { text = 'Abandoning "%s" will destroy the following items: %s. Abandon anyway?',
                                 button1 = "Yes", button2 = "No", OnAccept = function() g.AbandonQuest() end },
  }
  g.StaticPopup_Show = function(which, textArg1, textArg2)
    local dialog = g.StaticPopupDialogs[which]
    if not dialog then return nil end
    game.popup = { which = which, text = string.format(dialog.text, textArg1, textArg2), dialog = dialog }
    return game.popup
  end
  g.StaticPopup_Hide = function(which)
    if game.popup and game.popup.which == which then game.popup = nil end
  end

  g.GetInventoryItemID = function(_, slot) return select(3, game:reported())[slot] end
  g.GetInventoryItemLink = function(_, slot)
    local id = select(3, game:reported())[slot]
    if not id then return nil end
    return string.format("|cff1eff00|Hitem:%d::::::::20:::::|h[%s]|h|r", id, game.items[id].name)
  end
  g.GetInventoryItemQuality = function(_, slot)
    local id = select(3, game:reported())[slot]
    return id and game.items[id].quality
  end
  g.GetItemInfo = function(linkOrID)
    local it = game.items[itemIDFromLink(linkOrID)]
    if not it then return nil end
    return it.name, "link", it.quality, it.itemLevel, it.minLevel, "Armor", it.subType, 1,
      it.equipLoc, it.icon, it.sell
  end
  local function bag(index) return select(4, game:reported())[index] or { slots = 0, free = 0 } end
  g.C_Container = {
    GetContainerNumSlots = function(index) return bag(index).slots end,
    GetContainerNumFreeSlots = function(index) return bag(index).free, 0 end,
  }

  local function tabs() return select(5, game:reported()) end
  g.GetNumTalentTabs = function() return #tabs() end
  g.GetTalentTabInfo = function(tab)
    local t = tabs()[tab]
    local points = 0
    for _, talent in ipairs(t.talents) do points = points + talent.rank end
    return t.name, "icon", points, "background"
  end
  g.GetNumTalents = function(tab) return #tabs()[tab].talents end
  g.GetTalentInfo = function(tab, index)
    local t = tabs()[tab].talents[index]
    return t.name, "icon", 1, index, t.rank, t.max, false, true
  end
  g.UnitCharacterPoints = function() return game.unspentTalents or 0 end
  g.GetNumSkillLines = function() return #game.skills end
  g.GetSkillLineInfo = function(index)
    local s = game.skills[index]
    return s.name, s.header or false, true, s.rank or 0, 0, 0, 300
  end
  g.TRADE_SKILLS = "Professions"
  g.SECONDARY_SKILLS = "Secondary Skills"

  g.C_AddOns = {
    GetAddOnMetadata = function(name, field)
      if name == ADDON then return game.metadata[field] end
    end,
  }
  g.DEFAULT_CHAT_FRAME = { AddMessage = function(_, text) game.chat[#game.chat + 1] = text end }
  g.CreateFrame = frames.CreateFrame
  g.UIParent = frames.root
  g.SlashCmdList = {}

  -- Functions a test makes fail, as a client with a broken API would.
  for name in pairs(self.failing) do
    g[name] = function() error(name .. " is broken in this client") end
  end
  return g
end

-- The UI -----------------------------------------------------------------------

-- The manifest's fields and its files, with the game's backslashes turned
-- into slashes.
function Game:readManifest()
  local metadata, files = {}, {}
  for line in io.lines(self.addonDir .. "/" .. ADDON .. ".toc") do
    line = line:gsub("\r$", "")
    local field, value = line:match("^## ([%w%-]+):%s*(.-)%s*$")
    if field then
      metadata[field] = value
    elseif line:match("%S") and not line:match("^#") then
      files[#files + 1] = (line:gsub("\\", "/"):match("^%s*(.-)%s*$"))
    end
  end
  return metadata, files
end

-- Runs one addon file as the game does: a file that does not compile or
-- fails while running is reported and the next file loads all the same.
function Game:runFile(path, env, ns)
  local chunk, err = loadfile(path)
  if not chunk then
    self.loadErrors[#self.loadErrors + 1] = err
    return
  end
  setfenv(chunk, env)
  local ok, runErr = pcall(chunk, ADDON, ns)
  if not ok then self.loadErrors[#self.loadErrors + 1] = runErr end
end

-- Loads the UI: the addon's files, then the saved variables, then the
-- loading events. Returns the environment and the addon's namespace.
function Game:login()
  local frames = Frames.new()
  local g = self:globals(frames)
  for _, name in ipairs(BASE) do g[name] = _G[name] end
  local env = setmetatable({}, { __index = g })
  local ns = self.presetNamespace and self.presetNamespace() or {}
  self.frames, self.env, self.ns = frames, env, ns
  local metadata, files = self:readManifest()
  self.metadata = metadata
  for _, file in ipairs(files) do
    local path = self.addonDir .. "/" .. file
    if file == "Companion/Inbox.lua" and self.inbox then path = self.inbox end
    self:runFile(path, env, ns)
  end
  if self.savedText then
    for name, value in pairs(SavedVariables.Read(self.savedText)) do env[name] = value end
  end
  frames.Fire("ADDON_LOADED", ADDON)
  frames.Fire("PLAYER_LOGIN")
  frames.Fire("PLAYER_ENTERING_WORLD", self.savedText == nil, self.savedText ~= nil)
  return env, ns
end

-- Logs out (or reloads): the logout event, then the saved variables written
-- as text. Returns that text.
function Game:logout()
  self.clearing = self.clearedOnLogout
  self.frames.Fire("PLAYER_LOGOUT")
  self.clearing = false
  self.savedText = SavedVariables.Write(self.env, PER_CHARACTER)
  return self.savedText
end

function Game:reload()
  self:logout()
  return self:login()
end

function Game:fire(event, ...) self.frames.Fire(event, ...) end

-- The quest log's entries as the game numbers them: every header, and the
-- quests under headers that are not collapsed.
function Game:listedQuests()
  local listed, hidden = {}, false
  for _, entry in ipairs(self.quests) do
    if entry.header then hidden = entry.collapsed end
    if entry.header or not hidden then listed[#listed + 1] = entry end
  end
  return listed
end

-- Whether the chat frame shows a line containing `text`.
function Game:said(text)
  for _, line in ipairs(self.chat) do
    if line:find(text, 1, true) then return true end
  end
  return false
end

-- The player answers the game's dialog on screen: Yes (accept) or No.
function Game:answerPopup(accept)
  local popup = assert(self.popup, "no dialog on screen")
  self.popup = nil
  local handler = accept and popup.dialog.OnAccept or popup.dialog.OnCancel
  if handler then handler(popup) end
end

-- Types a slash command as the chat box would run it.
function Game:slash(line)
  local command, rest = line:match("^(/%S+)%s*(.*)$")
  for key, value in pairs(self.env) do
    local name = type(key) == "string" and key:match("^SLASH_(.-)%d+$")
    if name and value == command then return self.env.SlashCmdList[name](rest) end
  end
  error("no addon answers " .. command)
end

-- The globals the addon's files set, other than the given ones.
function Game:globalsSet()
  local names = {}
  for key in pairs(self.env) do names[#names + 1] = key end
  table.sort(names)
  return names
end


return Game
