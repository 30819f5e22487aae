-- The live link to Wayloom Companion: reads the advice when the UI loads,
-- queues the player's requests, and saves the Snapshot (KorvelSync) when the
-- game logs out or reloads. Requests leave with the next reload, logout or
-- flight; the addon reloads the UI only when the player says so or takes a
-- flight with a request waiting.
local addonName, ns = ...

local API, Companion, Settings = ns.API, ns.Companion, ns.Settings

local Link = {}
ns.CompanionLink = Link

local COMBAT_MESSAGE = "Can't reload in combat. Try again when the fight is over"
local MISMATCH_MESSAGE = "the Companion app and this version of the addon don't match. "
  .. "Update both to get AI advice again."
local QUEUED_MESSAGE = "AI advice requested. It leaves with your next reload, logout or flight, "
  .. "or now with /kv reload."
local SESSION_GAP = 30 * 60   -- a longer break starts a new play session
local FLIGHT_WINDOW = 60      -- seconds after the flight map closes that a flight may start

-- What the link knows during this UI session.
Link.view = { state = "none" }  -- the advice as read when the UI loaded
Link.queued = nil               -- {reason, question} waiting for the next save
Link.live = {}                  -- parts read while playing
Link.changed = false            -- level-up, turn-in or gear change since the last save
Link.errors = {}                -- the newest errors of parts that failed, for a problem note

local charDB, settings

-- Gathering -------------------------------------------------------------------

-- Each part of the Snapshot input and the game read that fills it.
local PARTS = {
  { "character", API.Character },
  { "location", API.Location },
  { "quests", API.QuestLog },
  { "gear", API.Gear },
  { "bags", API.Bags },
  { "talents", API.Talents },
  { "professions", API.Professions },
}

local MAX_ERRORS = 10

local function noteError(name, err)
  table.insert(Link.errors, name .. ": " .. tostring(err))
  if #Link.errors > MAX_ERRORS then table.remove(Link.errors, 1) end
end

-- Reads every part on its own: a part that fails is left out and its name
-- added to `problems`.
local function gatherAll(problems)
  local input = {}
  for _, part in ipairs(PARTS) do
    local ok, value = pcall(part[2])
    if ok then
      input[part[1]] = value
    else
      problems[#problems + 1] = part[1]
      noteError(part[1], value)
    end
  end
  -- The route planner adds its plan, pickups and mode when it is loaded.
  local planner = ns.Planner
  if planner and planner.CompanionParts then
    local ok, parts = pcall(planner.CompanionParts)
    if ok and type(parts) == "table" then
      input.mode, input.plan, input.pickups = parts.mode, parts.plan, parts.pickups
    else
      problems[#problems + 1] = "plan"
    end
  end
  return input
end

-- Reads one part into the values kept while playing.
local function readLive(name)
  for _, part in ipairs(PARTS) do
    if part[1] == name then
      local ok, value = pcall(part[2])
      if ok then Link.live[name] = value else noteError(name, value) end
    end
  end
end

-- Session and week log ----------------------------------------------------------

local function character() return Link.live.character or {} end

local function startSession(now)
  local session = charDB.session
  if type(session) ~= "table" or type(session.lastSeen) ~= "number" or now - session.lastSeen > SESSION_GAP then
    local char = character()
    charDB.session = { start = now, lastSeen = now, startLevel = char.level, startMoney = char.money, xpGained = 0 }
  end
end

local function sessionTotals(now)
  local session = charDB.session
  if type(session) ~= "table" or type(session.start) ~= "number" then return nil end
  return {
    minutes = math.max(now - session.start, 0) / 60,
    xpGained = session.xpGained, startLevel = session.startLevel, startMoney = session.startMoney,
  }
end

-- Counts play since the last count into today's week-log entry.
local function countPlay(add)
  local now = API.Now()
  add = add or {}
  add.minutes = math.max(now - (Link.countedAt or now), 0) / 60
  Link.countedAt = now
  local level = character().level
  if type(level) == "number" and level > 0 then
    charDB.weekLog = Companion.AddToWeekLog(charDB.weekLog, API.Day(now), level, add)
  end
end

local function onExperience()
  local before = Link.live.character
  readLive("character")
  local gained = Companion.XPGain(before, Link.live.character)
  if gained > 0 and type(charDB.session) == "table" then
    charDB.session.xpGained = (tonumber(charDB.session.xpGained) or 0) + gained
    countPlay({ xp = gained })
  end
end

-- Saving ----------------------------------------------------------------------

local function seenInbox()
  local view = Link.view
  if view.advice and view.state ~= "other" then return view.advice.basedOnSeq end
  return nil
end

-- Builds and stores the Snapshot; if building fails the previous one stays.
function Link.Save()
  local now = API.Now()
  countPlay()
  if type(charDB.session) == "table" then charDB.session.lastSeen = now end
  local problems = {}
  local input = Companion.MergeLive(gatherAll(problems), Link.live)
  input.session = sessionTotals(now)
  input.weekLog = charDB.weekLog
  local ok, snapshot = pcall(Companion.BuildSnapshot, input, {
    prev = KorvelSync, pending = Link.queued, now = now, addon = API.AddonVersion(),
    seenInbox = seenInbox(), issue = charDB.issue, problems = problems,
  })
  if ok then
    KorvelSync = snapshot
    Link.queued = nil
  end
end

-- Requests --------------------------------------------------------------------

-- Reloads the UI now, which saves; refused in combat.
function Link.ReloadNow()
  if API.InCombat() then
    API.Print(COMBAT_MESSAGE)
    return false
  end
  API.ReloadUI()
  return true
end

-- Queues a request ("sync", "ask" or "load") for the next save.
function Link.Queue(reason, question)
  Link.queued = Companion.Queue(Link.queued, reason, question)
  if ns.AIPanel then ns.AIPanel.Refresh() end
end

-- Asks for new advice with the next save.
function Link.RequestAdvice()
  Link.Queue("sync")
  API.Print(QUEUED_MESSAGE)
end

-- Sends a queued request, or picks up an answer, with a reload now.
function Link.SendNow()
  if not Link.queued then Link.Queue("load") end
  return Link.ReloadNow()
end

-- The panel's main button.
function Link.ButtonLabel()
  return Companion.ButtonLabel(Link.view.state, Link.queued ~= nil)
end

function Link.PressButton()
  local label = Link.ButtonLabel()
  if label == "Ask AI" then
    Link.RequestAdvice()
  else
    Link.SendNow()
  end
end

-- Keeps the player's problem note for the companion's problem report.
function Link.Report(note)
  local location = Link.live.location or {}
  local diag = API.ClientInfo()
  local steps = Link.view.advice and Link.view.advice.steps or {}
  charDB.issue = {
    note = note, at = API.Now(), zone = location.zone,
    step = steps[1] and steps[1].text, errors = Link.errors, diag = diag,
  }
end

-- Flights ---------------------------------------------------------------------

-- A flight started: a waiting request, or a save after a change, leaves now,
-- since the loading screen costs nothing on a flight path.
local function onFlightStart()
  Link.flightStartedAt = API.Now()
  local sendRequest = Link.queued and Companion.requestsAdvice(Link.queued.reason) and settings.sendOnFlight
  local resave = Link.changed and settings.resaveOnFlight
  if sendRequest or resave then Link.ReloadNow() end
end

local function onControlLost()
  local nearFlightMap = Link.taxiMapAt and API.Now() - Link.taxiMapAt <= FLIGHT_WINDOW
  if API.OnTaxi() or nearFlightMap then
    Link.taxiMapAt = nil
    onFlightStart()
  end
end

local function onControlGained()
  if Link.flightStartedAt then
    countPlay({ taxiMinutes = math.max(API.Now() - Link.flightStartedAt, 0) / 60 })
    Link.flightStartedAt = nil
  end
end

-- Changes worth new advice: offer the button and save again on the next flight.
local function onChange()
  Link.changed = true
  if settings.syncButton and ns.AIPanel then ns.AIPanel.Offer() end
end

-- Loading ---------------------------------------------------------------------

local function lastSave()
  if type(KorvelSync) == "table" then return KorvelSync end
  return {}
end

-- Reads the advice when the UI has loaded.
function Link.ReadAdvice()
  local key = API.PlayerKey()
  Link.view = Companion.ReadAdvice(ns.companionInbox, key, lastSave().requestSeq)
  if Link.view.mismatch and charDB.warnedContract ~= Link.view.mismatch then
    charDB.warnedContract = Link.view.mismatch
    API.Print(MISMATCH_MESSAGE)
  end
  return Link.view
end

local function onLogin()
  Link.ReadAdvice()
  readLive("character")
  readLive("location")
  readLive("bags")
  readLive("gear")
  readLive("talents")
  readLive("professions")
  local now = API.Now()
  Link.countedAt = now
  startSession(now)
  if settings.chatLog then API.StartChatLog() end
  local advice = Link.view.advice
  if Link.view.state == "fresh" and advice.headline ~= "" and lastSave().reason ~= "auto" then
    API.Print("AI: " .. advice.headline)
  end
  if ns.AIPanel then ns.AIPanel.Start() end
end

local function onAddonLoaded(name)
  if name ~= addonName then return end
  KorvelCharDB, settings = Settings.Load(KorvelCharDB)
  charDB = KorvelCharDB
end

function Link.Settings() return settings end
function Link.CharDB() return charDB end

local function live(name) return function() readLive(name) end end

API.ListenToEvents({
  ADDON_LOADED = onAddonLoaded,
  PLAYER_LOGIN = onLogin,
  PLAYER_LOGOUT = Link.Save,
  PLAYER_XP_UPDATE = onExperience,
  PLAYER_LEVEL_UP = function() onExperience(); onChange() end,
  PLAYER_MONEY = live("character"),
  ZONE_CHANGED = live("location"),
  ZONE_CHANGED_NEW_AREA = live("location"),
  PLAYER_STOPPED_MOVING = live("location"),
  BAG_UPDATE_DELAYED = live("bags"),
  PLAYER_EQUIPMENT_CHANGED = function() readLive("gear"); onChange() end,
  CHARACTER_POINTS_CHANGED = live("talents"),
  SKILL_LINES_CHANGED = live("professions"),
  QUEST_TURNED_IN = onChange,
  PLAYER_DEAD = function() countPlay({ deaths = 1 }) end,
  TAXIMAP_OPENED = function() Link.taxiMapAt = nil end,
  TAXIMAP_CLOSED = function() Link.taxiMapAt = API.Now() end,
  PLAYER_CONTROL_LOST = onControlLost,
  PLAYER_CONTROL_GAINED = onControlGained,
})
