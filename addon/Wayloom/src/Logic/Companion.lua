-- The addon's side of the exchange with Wayloom Companion: the Snapshot saved
-- for the companion in KorvelSync, and the advice read back from
-- Companion/Inbox.lua. Plain Lua: every game value arrives as an argument.
local _, ns = ...

local Companion = {}
ns.Companion = Companion

local byte, find, format, gsub, lower, sub = string.byte, string.find, string.format, string.gsub,
  string.lower, string.sub
local floor, huge = math.floor, math.huge
local concat = table.concat

Companion.CONTRACT = 1

-- Caps of what a Snapshot carries.
local MAX_QUESTS, MAX_OBJECTIVES, MAX_PICKUPS, MAX_PLAN_STEPS = 25, 6, 15, 8
local MAX_QUESTION = 240
local ISSUE_MAX_AGE = 7 * 24 * 3600
local ISSUE_NOTE, ISSUE_ZONE, ISSUE_LINE = 240, 120, 300
local ISSUE_ERRORS, ISSUE_DIAG = 10, 30
local WEEK_LOG_DAYS = 8

-- Byte limits of the advice texts, and list caps, as the companion writes them.
local LIMIT = {
  error = 240, source = 60, headline = 160, stepText = 240, stepDetail = 240, tip = 240,
  skipTitle = 80, skipReason = 240, answer = 900, question = 240,
}
local MAX_STEPS, MAX_STEP_QUESTS, MAX_TIPS, MAX_SKIPS = 8, 6, 5, 6

-- Latency assumed for advice that carries none, in seconds.
local DEFAULT_LATENCY = 12

-- Texts longer than this are cut before cleaning: nothing shown in game is
-- near it, and a hostile file cannot make cleaning slow.
local MAX_TEXT_INPUT = 65536

-- Numbers ---------------------------------------------------------------------

local function isNumber(x) return type(x) == "number" and x == x and x ~= huge and x ~= -huge end

-- Rounds halves away from zero.
local function round(x)
  if x < 0 then return -floor(-x + 0.5) end
  return floor(x + 0.5)
end

-- A whole number from a value that may be anything; `fallback` otherwise.
local function whole(x, fallback)
  if isNumber(x) then return round(x) end
  return fallback
end

-- Nil for zero, false and empty texts, so the field is left out of the save.
local function omitEmpty(x)
  if x == 0 or x == false or x == "" then return nil end
  return x
end

-- Texts -----------------------------------------------------------------------

local function isContinuation(b) return b and b >= 0x80 and b <= 0xBF end

-- Keeps the valid UTF-8 sequences of a run of bytes >= 0x80; drops every
-- other byte one at a time, as a decoder that resynchronises would.
local function validRun(run)
  local out, i, len = {}, 1, #run
  while i <= len do
    local lead, need = byte(run, i), 0
    if lead >= 0xC2 and lead <= 0xDF then need = 1
    elseif lead >= 0xE0 and lead <= 0xEF then need = 2
    elseif lead >= 0xF0 and lead <= 0xF4 then need = 3 end
    local ok = need > 0 and i + need <= len
    if ok then
      for k = 1, need do
        if not isContinuation(byte(run, i + k)) then ok = false end
      end
      local second = byte(run, i + 1)
      -- overlong forms, surrogates and code points past U+10FFFF
      if (lead == 0xE0 and second < 0xA0) or (lead == 0xED and second > 0x9F)
        or (lead == 0xF0 and second < 0x90) or (lead == 0xF4 and second > 0x8F) then
        ok = false
      end
    end
    if ok then
      out[#out + 1] = sub(run, i, i + need)
      i = i + need + 1
    else
      i = i + 1
    end
  end
  return concat(out)
end

local function validUTF8(text)
  if not find(text, "[\128-\255]") then return text end
  return (gsub(text, "[\128-\255]+", validRun))
end

-- Collapses white space and control characters into single spaces and trims.
local function collapse(text)
  text = gsub(text, "[%z\1-\31\127]", " ")
  text = gsub(text, "%s+", " ")
  if byte(text, 1) == 32 then text = sub(text, 2) end
  if byte(text, -1) == 32 then text = sub(text, 1, -2) end
  return text
end

-- The byte length of the first `count` characters of a UTF-8 text.
local function charBytes(text, count)
  local pos = 1
  for _ = 1, count do
    local _, last = find(text, "^[^\128-\191][\128-\191]*", pos)
    if not last then break end
    pos = last + 1
  end
  return pos - 1
end

local function charCount(text)
  local _, count = gsub(text, "[^\128-\191]", "")
  return count
end

-- Text as the game may show it: valid UTF-8 only, "|" (which starts the
-- game's colour and link codes) turned into "/", control characters and runs
-- of white space turned into single spaces, trimmed, and at most `maxBytes`
-- bytes, ending in "..." when cut (never inside a character).
function Companion.Clean(text, maxBytes)
  if type(text) ~= "string" then return "" end
  if #text > MAX_TEXT_INPUT then text = sub(text, 1, MAX_TEXT_INPUT) end
  text = collapse(gsub(validUTF8(text), "|", "/"))
  if #text <= maxBytes then return text end
  if maxBytes < 3 then
    local cut = maxBytes
    while cut > 0 and isContinuation(byte(text, cut + 1)) do cut = cut - 1 end
    return sub(text, 1, cut)
  end
  local cut = maxBytes - 3
  while cut > 0 and isContinuation(byte(text, cut + 1)) do cut = cut - 1 end
  return sub(text, 1, cut) .. "..."
end

-- Like Clean, but the limit counts characters.
function Companion.CleanChars(text, maxChars)
  text = Companion.Clean(text, MAX_TEXT_INPUT)
  if charCount(text) <= maxChars then return text end
  return sub(text, 1, charBytes(text, maxChars - 3)) .. "..."
end

-- The plain words of a text the game formatted: colour codes, textures and
-- the wrapping of links ("|Hquest:870|h[The Forgotten Pools]|h") removed.
function Companion.PlainText(text)
  if type(text) ~= "string" then return nil end
  -- most texts need nothing done: no codes, no odd bytes, no extra spaces
  if not find(text, "[|%c\128-\255]") and not find(text, "^ ") and not find(text, "  ")
    and not find(text, " $") then
    return text
  end
  text = gsub(text, "||", "\0")
  text = gsub(text, "|c%x%x%x%x%x%x%x%x", "")
  text = gsub(text, "|r", "")
  text = gsub(text, "|H.-|h%[?(.-)%]?|h", "%1")
  text = gsub(text, "|T.-|t", "")
  text = gsub(text, "%z", "|")
  return collapse(validUTF8(text))
end

-- Payment filter --------------------------------------------------------------

-- Patterns matched against the lower-cased text. The game's add-on policy
-- allows no payment or donation requests in game, whatever the AI wrote.
local PAYMENT_PATTERNS = {
  "subscri", "premium", "free trial", "%$%s?%d", "\226\130\172%s?%d", "\194\163%s?%d",
  "%d%s?usd%f[^%w_]", "%d%s?eur%f[^%w_]", "%d%s?gbp%f[^%w_]", "/%s?month", "per month",
  "checkout", "stripe", "billing", "payment", "%f[%w_]paid plan", "%f[%w_]paid tier",
  "%f[%w_]paid feature", "coach allowance", "coach gold", "coach credit", "donat", "patreon",
}

function Companion.MentionsPayment(text)
  if type(text) ~= "string" or text == "" then return false end
  text = lower(text)
  for _, pattern in ipairs(PAYMENT_PATTERNS) do
    if find(text, pattern) then return true end
  end
  return false
end

local function mentionsCoach(text)
  return find(lower(text), "%f[%w_]coach%f[^%w_]") ~= nil
end

local ERROR_FOR_GAME = "The Companion app couldn't get AI advice. Open the app to see why."
local ANSWER_FOR_GAME = "See the Companion app for this answer."

-- Snapshot --------------------------------------------------------------------

local function list(items) if type(items) == "table" then return items end return {} end

local function plain(text) return omitEmpty(Companion.PlainText(text)) end

local function objectives(items)
  local out = {}
  for _, item in ipairs(list(items)) do
    if #out == MAX_OBJECTIVES then break end
    out[#out + 1] = {
      text = Companion.PlainText(item.text) or "",
      have = whole(item.have, 0),
      need = whole(item.need, 0),
      done = item.done and true or nil,
    }
  end
  return out[1] and out or nil
end

local function quests(items)
  local out = {}
  for _, quest in ipairs(list(items)) do
    if #out == MAX_QUESTS then break end
    out[#out + 1] = {
      id = whole(quest.id, 0),
      title = Companion.PlainText(quest.title) or "",
      level = whole(quest.level, 0),
      elite = quest.elite and true or nil,
      dungeon = quest.dungeon and true or nil,
      group = omitEmpty(whole(quest.group, 0) > 1 and whole(quest.group, 0) or 0),
      complete = quest.complete and true or nil,
      failed = quest.failed and true or nil,
      xp = omitEmpty(whole(quest.xp, 0)),
      mapID = omitEmpty(whole(quest.mapID, 0)),
      located = quest.located and true or nil,
      objectives = objectives(quest.objectives),
    }
  end
  return out[1] and out or nil
end

local function worldPoint(point)
  if type(point) ~= "table" or not isNumber(point.x) or not isNumber(point.y) then return nil end
  return {
    c = whole(point.c, 0), x = round(point.x), y = round(point.y),
    mapID = omitEmpty(whole(point.mapID, 0)), zone = plain(point.zone),
  }
end

local function pickups(items)
  local out = {}
  for _, pickup in ipairs(list(items)) do
    if #out == MAX_PICKUPS then break end
    out[#out + 1] = {
      id = whole(pickup.id, 0), title = Companion.PlainText(pickup.title) or "",
      level = omitEmpty(whole(pickup.level, 0)), elite = pickup.elite and true or nil,
      dungeon = pickup.dungeon and true or nil, giver = plain(pickup.giver),
      mapID = omitEmpty(whole(pickup.mapID, 0)),
    }
  end
  return out[1] and out or nil
end

local function plan(input)
  if type(input) ~= "table" then return nil end
  local steps = {}
  for _, step in ipairs(list(input.steps)) do
    if #steps == MAX_PLAN_STEPS then break end
    steps[#steps + 1] = {
      kind = type(step.kind) == "string" and step.kind or "other",
      text = Companion.PlainText(step.text) or "",
      detail = plain(step.detail), at = worldPoint(step.at),
    }
  end
  local out = {
    steps = steps[1] and steps or nil,
    xpPerHour = omitEmpty(whole(input.xpPerHour, 0)),
    sessionXPPerHour = isNumber(input.sessionXPPerHour) and omitEmpty(input.sessionXPPerHour) or nil,
    hub = type(input.hub) == "table" and input.hub or nil,
  }
  if next(out) == nil then return nil end
  return out
end

local function location(input)
  if type(input) ~= "table" then return {} end
  local function fraction(x) if isNumber(x) then return omitEmpty(round(x * 10000) / 10000) end end
  return {
    mapID = omitEmpty(whole(input.mapID, 0)),
    zone = plain(input.zone), subzone = plain(input.subzone),
    x = fraction(input.x), y = fraction(input.y),
    world = worldPoint(input.world),
  }
end

local function gear(items)
  local out = {}
  for _, item in ipairs(list(items)) do
    out[#out + 1] = {
      slot = whole(item.slot, 0), itemID = omitEmpty(whole(item.itemID, 0)),
      name = plain(item.name), quality = whole(item.quality, nil),
      minLevel = omitEmpty(whole(item.minLevel, 0)), itemLevel = omitEmpty(whole(item.itemLevel, 0)),
      equipLoc = plain(item.equipLoc), subType = plain(item.subType),
      icon = omitEmpty(whole(item.icon, 0)), sell = omitEmpty(whole(item.sell, 0)),
    }
  end
  return out[1] and out or nil
end

local function bags(input)
  if type(input) ~= "table" then return nil end
  return { free = whole(input.free, nil), items = omitEmpty(whole(input.items, 0)) }
end

local function talentPoints(talents)
  local points = 0
  if type(talents) == "table" then
    for _, tree in ipairs(list(talents.trees)) do points = points + whole(tree.points, 0) end
  end
  return points
end

-- The name of the talent tree with the most points; nil before any point.
function Companion.Spec(talents)
  local best, bestPoints = nil, 0
  if type(talents) == "table" then
    for _, tree in ipairs(list(talents.trees)) do
      local points = whole(tree.points, 0)
      if points > bestPoints then best, bestPoints = tree.name, points end
    end
  end
  return best
end

local function talents(input)
  if type(input) ~= "table" then return nil end
  local trees, picks = {}, {}
  for _, tree in ipairs(list(input.trees)) do
    trees[#trees + 1] = { name = plain(tree.name) or "", points = whole(tree.points, 0) }
  end
  for _, pick in ipairs(list(input.picks)) do
    picks[#picks + 1] = {
      tree = plain(pick.tree), name = plain(pick.name) or "",
      rank = whole(pick.rank, 0), max = omitEmpty(whole(pick.max, 0)),
    }
  end
  return {
    unspent = omitEmpty(whole(input.unspent, 0)),
    trees = trees[1] and trees or nil,
    picks = picks[1] and picks or nil,
  }
end

local function professions(input)
  local out, any = {}, false
  if type(input) == "table" then
    for name, rank in pairs(input) do
      if type(name) == "string" and isNumber(rank) then
        out[name] = round(rank)
        any = true
      end
    end
  end
  return any and out or nil
end

local function character(input, talentsInput, professionsInput)
  input = type(input) == "table" and input or {}
  return {
    key = type(input.key) == "string" and input.key or "",
    name = plain(input.name) or "",
    realm = plain(input.realm),
    level = whole(input.level, 0),
    class = plain(input.class),
    race = plain(input.race),
    faction = plain(input.faction),
    xp = whole(input.xp, 0),
    xpMax = whole(input.xpMax, 0),
    rested = omitEmpty(whole(input.rested, 0)),
    money = whole(input.money, 0),
    inGroup = input.inGroup and true or nil,
    spec = plain(input.spec) or Companion.Spec(talentsInput),
    talents = talents(talentsInput),
    professions = professions(professionsInput),
    hasMount = input.hasMount and true or nil,
  }
end

local function session(input)
  if type(input) ~= "table" or not isNumber(input.minutes) then return nil end
  return {
    minutes = round(input.minutes * 10) / 10,
    xpGained = omitEmpty(whole(input.xpGained, 0)),
    startLevel = omitEmpty(whole(input.startLevel, 0)),
    startMoney = omitEmpty(whole(input.startMoney, 0)),
  }
end

local function weekLog(input)
  local out = {}
  for _, day in ipairs(list(input)) do
    if type(day) == "table" and type(day.day) == "string" and whole(day.level, 0) > 0 then
      out[#out + 1] = {
        day = day.day, level = whole(day.level, 0),
        minutes = isNumber(day.minutes) and round(day.minutes * 10) / 10 or 0,
        xp = omitEmpty(whole(day.xp, 0)), deaths = omitEmpty(whole(day.deaths, 0)),
        taxiMinutes = isNumber(day.taxiMinutes) and omitEmpty(round(day.taxiMinutes * 10) / 10) or nil,
      }
    end
  end
  return out[1] and out or nil
end

local function lines(items, maxLines)
  local out = {}
  for _, line in ipairs(list(items)) do
    if #out == maxLines then break end
    line = Companion.CleanChars(line, ISSUE_LINE)
    if line ~= "" then out[#out + 1] = line end
  end
  return out[1] and out or nil
end

-- The player's problem note while it is at most a week old.
local function issue(note, now)
  if type(note) ~= "table" or not isNumber(note.at) or now - note.at > ISSUE_MAX_AGE then return nil end
  local text = Companion.CleanChars(note.note, ISSUE_NOTE)
  if text == "" then return nil end
  return {
    note = text, at = round(note.at),
    step = omitEmpty(Companion.CleanChars(note.step, ISSUE_LINE)),
    zone = omitEmpty(Companion.CleanChars(note.zone, ISSUE_ZONE)),
    errors = lines(note.errors, ISSUE_ERRORS),
    diag = lines(note.diag, ISSUE_DIAG),
  }
end

local function requestsAdvice(reason) return reason == "sync" or reason == "ask" end

-- Builds the Snapshot saved as KorvelSync.
--   input: the gathered parts (character, location, quests, gear, bags,
--          talents, professions, session, weekLog, and the route planner's
--          mode, plan and pickups when it has them)
--   state: prev (the KorvelSync saved last time, possibly damaged), pending
--          ({reason, question} or nil), now, addon (version), seenInbox,
--          issue (the player's note), problems (names of parts not read)
function Companion.BuildSnapshot(input, state)
  local prev = type(state.prev) == "table" and state.prev or {}
  local seq = math.max(whole(prev.seq, 0), 0) + 1
  local pending = type(state.pending) == "table" and state.pending or {}
  local reason = pending.reason or "auto"
  local question
  if reason == "ask" then question = omitEmpty(Companion.CleanChars(pending.question, MAX_QUESTION)) end
  local mode = input.mode
  if mode ~= "leveling" and mode ~= "farming" and mode ~= "off" then mode = nil end
  local problems = list(state.problems)
  return {
    contract = Companion.CONTRACT,
    addon = type(state.addon) == "string" and omitEmpty(state.addon) or nil,
    seq = seq,
    requestSeq = requestsAdvice(reason) and seq or math.max(whole(prev.requestSeq, 0), 0),
    reason = reason,
    question = question,
    savedAt = whole(state.now, 0),
    character = character(input.character, input.talents, input.professions),
    mode = mode,
    location = location(input.location),
    quests = quests(input.quests),
    pickups = pickups(input.pickups),
    plan = plan(input.plan),
    gear = gear(input.gear),
    bags = bags(input.bags),
    session = session(input.session),
    seenInbox = omitEmpty(whole(state.seenInbox, 0)),
    weekLog = weekLog(input.weekLog),
    issue = issue(state.issue, whole(state.now, 0)),
    problems = problems[1] and problems or nil,
  }
end

-- Some clients clear money, bags, talents, gear and position while the UI
-- reloads. Fills the logout-time read (`now`, changed in place) from the
-- values read while playing (`live`) where the logout read came back empty.
function Companion.MergeLive(now, live)
  if type(live) ~= "table" then return now end
  local char, liveChar = now.character, live.character
  if type(liveChar) == "table" then
    if type(char) ~= "table" then
      char = {}
      now.character = char
    end
    local level, liveLevel = whole(char.level, 0), whole(liveChar.level, 0)
    if liveLevel > level then
      char.level, char.xp, char.xpMax, char.rested = liveLevel, liveChar.xp, liveChar.xpMax, liveChar.rested
    elseif liveLevel == level and whole(char.xpMax, 0) == 0 then
      char.xp, char.xpMax, char.rested = liveChar.xp, liveChar.xpMax, liveChar.rested
    end
    if whole(char.money, 0) == 0 and whole(liveChar.money, 0) > 0 then char.money = liveChar.money end
    if (char.spec == nil or char.spec == "") and liveChar.spec then char.spec = liveChar.spec end
  end
  local position = now.location
  if (type(position) ~= "table" or (not position.mapID and not position.world)) and type(live.location) == "table" then
    now.location = live.location
  end
  local liveBags = type(live.bags) == "table" and live.bags or {}
  if (whole(liveBags.free, 0) > 0 or whole(liveBags.items, 0) > 0)
    and (type(now.bags) ~= "table" or whole(now.bags.free, 0) == 0) then
    now.bags = liveBags
  end
  if next(list(now.gear)) == nil and next(list(live.gear)) ~= nil then now.gear = live.gear end
  if next(list(now.professions)) == nil and next(list(live.professions)) ~= nil then
    now.professions = live.professions
  end
  if talentPoints(now.talents) == 0 and talentPoints(live.talents) > 0 then now.talents = live.talents end
  return now
end

-- Experience gained between two reads of {level, xp, xpMax}, across one
-- level-up; 0 when it cannot be told.
function Companion.XPGain(before, after)
  if type(before) ~= "table" or type(after) ~= "table" then return 0 end
  local level, xp = whole(before.level, 0), whole(before.xp, 0)
  local newLevel, newXP = whole(after.level, 0), whole(after.xp, 0)
  if newLevel == level then return math.max(newXP - xp, 0) end
  if newLevel == level + 1 then return math.max(whole(before.xpMax, 0) - xp, 0) + newXP end
  return 0
end

-- Adds play to the week log's entry of (day, level), keeping the newest days.
-- `add` holds minutes, xp, deaths and taxiMinutes, each optional.
function Companion.AddToWeekLog(log, day, level, add)
  if type(log) ~= "table" then log = {} end
  local entry
  for _, item in ipairs(log) do
    if type(item) == "table" and item.day == day and item.level == level then entry = item end
  end
  if not entry then
    entry = { day = day, level = level, minutes = 0 }
    log[#log + 1] = entry
  end
  for field, amount in pairs(add) do
    entry[field] = (isNumber(entry[field]) and entry[field] or 0) + amount
  end
  -- keep the entries of the newest days
  local days = {}
  for _, item in ipairs(log) do
    if type(item) == "table" and type(item.day) == "string" then days[item.day] = true end
  end
  local sorted = {}
  for name in pairs(days) do sorted[#sorted + 1] = name end
  table.sort(sorted)
  local oldest = sorted[#sorted - WEEK_LOG_DAYS + 1] or sorted[1]
  local kept = {}
  for _, item in ipairs(log) do
    if type(item) == "table" and type(item.day) == "string" and item.day >= oldest then kept[#kept + 1] = item end
  end
  return kept
end

-- Advice ----------------------------------------------------------------------

local STEP_KINDS = {
  pickup = true, objective = true, turnin = true, travel = true,
  train = true, vendor = true, farm = true, other = true,
}
local TIP_KINDS = { route = true, gear = true, farm = true, safety = true, general = true }

local function questIDs(items)
  local out = {}
  for _, id in ipairs(list(items)) do
    if #out == MAX_STEP_QUESTS then break end
    if isNumber(id) and id > 0 and id == floor(id) then out[#out + 1] = id end
  end
  return out
end

local function steps(items)
  local out = {}
  for _, step in ipairs(list(items)) do
    if #out == MAX_STEPS then break end
    if type(step) == "table" then
      local text = Companion.Clean(step.text, LIMIT.stepText)
      local detail = Companion.Clean(step.detail, LIMIT.stepDetail)
      if text ~= "" and not Companion.MentionsPayment(text) and not Companion.MentionsPayment(detail) then
        out[#out + 1] = {
          kind = STEP_KINDS[step.kind] and step.kind or "other",
          text = text, detail = detail, questIDs = questIDs(step.questIDs),
        }
      end
    end
  end
  return out
end

local function tips(items)
  local out = {}
  for _, tip in ipairs(list(items)) do
    if #out == MAX_TIPS then break end
    if type(tip) == "table" then
      local text = Companion.Clean(tip.text, LIMIT.tip)
      if text ~= "" and not Companion.MentionsPayment(text) then
        out[#out + 1] = { kind = TIP_KINDS[tip.kind] and tip.kind or "general", text = text }
      end
    end
  end
  return out
end

local function skips(items)
  local out, seen = {}, {}
  for _, skip in ipairs(list(items)) do
    if #out == MAX_SKIPS then break end
    local id = type(skip) == "table" and skip.questID
    if isNumber(id) and id > 0 and id == floor(id) and not seen[id] then
      seen[id] = true
      local reason = Companion.Clean(skip.reason, LIMIT.skipReason)
      if Companion.MentionsPayment(reason) then reason = "" end
      out[#out + 1] = { questID = id, title = Companion.Clean(skip.title, LIMIT.skipTitle), reason = reason }
    end
  end
  return out
end

local function answer(input)
  if type(input) ~= "table" then return nil end
  local text = Companion.Clean(input.text, LIMIT.answer)
  if text == "" then return nil end
  if Companion.MentionsPayment(text) then text = ANSWER_FOR_GAME end
  return { question = Companion.Clean(input.question, LIMIT.question), text = text }
end

-- One character's advice checked again on this side: cleaned and capped as
-- the companion should have done, and filtered for the game's policy.
function Companion.ValidateAdvice(entry)
  local source = Companion.Clean(entry.source, LIMIT.source)
  if mentionsCoach(source) or Companion.MentionsPayment(source) then source = "Companion" end
  local err = Companion.Clean(entry.error, LIMIT.error)
  if Companion.MentionsPayment(err) then err = ERROR_FOR_GAME end
  local headline = Companion.Clean(entry.headline, LIMIT.headline)
  if Companion.MentionsPayment(headline) then headline = "" end
  return {
    character = type(entry.character) == "string" and entry.character or "",
    basedOnSeq = whole(entry.basedOnSeq, 0),
    generatedAt = whole(entry.generatedAt, 0),
    latency = math.max(whole(entry.latency, 0), 0),
    source = source,
    status = entry.status == "error" and "error" or "ok",
    error = err,
    headline = headline,
    steps = steps(entry.steps),
    tips = tips(entry.tips),
    skips = skips(entry.skips),
    answer = answer(entry.answer),
  }
end

-- Reads the advice for the character `key` from the inbox table the inbox
-- file set, given the `requestSeq` of the character's last save. Returns a
-- view {state, advice, mismatch}: state is "none", "other", "pending",
-- "error" or "fresh"; mismatch holds the contract number of an inbox this
-- addon cannot read.
function Companion.ReadAdvice(inbox, key, requestSeq)
  if type(inbox) ~= "table" then return { state = "none" } end
  if inbox.contract ~= Companion.CONTRACT then
    return { state = "none", mismatch = whole(inbox.contract, 0) }
  end
  local entry = type(inbox.characters) == "table" and inbox.characters[key]
  if type(entry) ~= "table" then return { state = "none" } end
  if entry.contract ~= Companion.CONTRACT then
    return { state = "none", mismatch = whole(entry.contract, 0) }
  end
  local advice = Companion.ValidateAdvice(entry)
  local state
  if advice.character ~= key then
    state = "other"
  elseif whole(requestSeq, 0) > advice.basedOnSeq then
    state = "pending"
  elseif advice.status == "error" then
    state = "error"
  else
    state = "fresh"
  end
  return { state = state, advice = advice }
end

-- Seconds left until pending advice should be ready: the advice's latency
-- after the save that asked.
function Companion.PendingWait(advice, savedAt, now)
  local latency = advice and advice.latency or 0
  if latency <= 0 then latency = DEFAULT_LATENCY end
  return math.max(whole(savedAt, 0) + latency - now, 0)
end

function Companion.AgeText(seconds)
  if not isNumber(seconds) or seconds < 60 then return "just now" end
  if seconds < 3600 then return format("%d min ago", floor(seconds / 60)) end
  if seconds < 86400 then return format("%d h ago", floor(seconds / 3600)) end
  local days = floor(seconds / 86400)
  if days == 1 then return "1 day ago" end
  return format("%d days ago", days)
end

-- The panel's main button: a queued request leaves with "Reload now";
-- pending advice is picked up with "Load".
function Companion.ButtonLabel(state, queued)
  if queued then return "Reload now" end
  if state == "pending" then return "Load" end
  return "Ask AI"
end

-- A step is done once every quest it names is turned in.
function Companion.StepDone(step, isTurnedIn)
  if not step.questIDs[1] then return false end
  for _, id in ipairs(step.questIDs) do
    if not isTurnedIn(id) then return false end
  end
  return true
end

-- The request a player command leaves queued, given the one queued before:
-- asking for advice replaces anything, "load" never replaces a request.
function Companion.Queue(queued, reason, question)
  if reason == "load" and queued then return queued end
  return { reason = reason, question = question }
end

Companion.requestsAdvice = requestsAdvice
