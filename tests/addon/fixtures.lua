-- Small fixtures shared by the addon's specs: advice as the companion writes
-- it, inbox files, and a game whose saved variables hold a given last save.
local Game = require("game_model")
local SavedVariables = require("saved_variables")

local Fixtures = {}

Fixtures.KEY = "Thrall-Whitemane"
Fixtures.NOW = 1714550000

-- One character's advice answering `basedOnSeq`, with `fields` replacing
-- the defaults.
function Fixtures.advice(basedOnSeq, fields)
  local entry = {
    contract = 1, character = Fixtures.KEY, basedOnSeq = basedOnSeq,
    generatedAt = Fixtures.NOW - 30, latency = 20, source = "Claude", status = "ok",
    headline = "Turn in at the Crossroads",
    steps = {
      { kind = "turnin", text = "Turn in Centaur Bracers", questIDs = { 855 } },
      { kind = "travel", text = "Run to the Forgotten Pools", detail = "north-west of the Crossroads",
        questIDs = { 870 } },
    },
    tips = { { kind = "gear", text = "Equip the Crescent Staff" } },
    skips = { { questID = 870, title = "The Forgotten Pools", reason = "far away" } },
  }
  for k, v in pairs(fields or {}) do entry[k] = v end
  return entry
end

-- The inbox table holding `entry` for Thrall.
function Fixtures.inbox(entry)
  return { contract = 1, characters = { [Fixtures.KEY] = entry } }
end

local written = {}

-- Writes `text` to a new temporary file and returns its path.
function Fixtures.file(text)
  local path = os.tmpname()
  written[#written + 1] = path
  local f = assert(io.open(path, "wb"))
  f:write(text)
  f:close()
  return path
end

-- Removes the files Fixtures.file wrote.
function Fixtures.removeFiles()
  for _, path in ipairs(written) do os.remove(path) end
  written = {}
end

-- An inbox file as the companion writes it, holding `inbox`.
function Fixtures.inboxFile(inbox)
  return Fixtures.file("-- Written by a test.\nlocal _, ns = ...\nns.companionInbox = "
    .. SavedVariables.Value(inbox) .. "\n")
end

-- A game for Thrall whose inbox file holds `inbox` (a table, or a file path
-- when a string) and whose last save was `lastSync`.
function Fixtures.game(inbox, lastSync, options)
  options = options or {}
  if type(inbox) == "table" then inbox = Fixtures.inboxFile(inbox) end
  options.inbox, options.now = inbox, options.now or Fixtures.NOW
  local game = Game.new(options)
  if lastSync then
    game.savedText = SavedVariables.Write({ KorvelSync = lastSync }, { "KorvelSync", "KorvelCharDB" })
  end
  return game
end

-- A last save that asked for advice with `requestSeq`.
function Fixtures.lastSave(requestSeq, reason, savedAt)
  return { contract = 1, seq = requestSeq, requestSeq = requestSeq, reason = reason or "sync",
           savedAt = savedAt or Fixtures.NOW - 5 }
end

-- The saved KorvelSync after the game logged out.
function Fixtures.saved(game)
  return SavedVariables.Read(game:logout()).KorvelSync
end

return Fixtures
