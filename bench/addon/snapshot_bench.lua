-- Cost of one save in the game's Lua 5.1: the companion link's logout work
-- (gathering every part from the game, the merge, building the Snapshot) for
-- a character with a full quest log, 19 items worn and full bags, run
-- against the game model of the addon's tests. Prints the time per save and
-- the memory one save allocates, keeps and leaves as garbage; the figures go
-- to docs/performance.md.
--
--   lua5.1 bench/addon/snapshot_bench.lua [SAVES]     (from the repository root)
package.path = "tests/addon/?.lua;" .. package.path

local Characters = require("characters")
local Game = require("game_model")

local saves = tonumber(arg[1]) or 2000

local game = Game.new({ character = Characters.full() })
local _, ns = game:login()
local Link, Companion = ns.CompanionLink, ns.Companion

-- Warm up, then time the whole save and the building step alone.
for _ = 1, 50 do Link.Save() end

local function perCall(fn, count)
  local start = os.clock()
  for _ = 1, count do fn() end
  return (os.clock() - start) / count * 1000
end

local input = Companion.MergeLive((function()
  local parts = {}
  for name, read in pairs({ character = ns.API.Character, location = ns.API.Location, quests = ns.API.QuestLog,
                            gear = ns.API.Gear, bags = ns.API.Bags, talents = ns.API.Talents,
                            professions = ns.API.Professions }) do
    parts[name] = read()
  end
  return parts
end)(), Link.live)
local state = { prev = game.env.KorvelSync, now = game.now, addon = "0.1.0" }

local saveMs = perCall(Link.Save, saves)
local buildMs = perCall(function() Companion.BuildSnapshot(input, state) end, saves)

-- Memory one save allocates, with the collector stopped, and what stays
-- after a full collection (the new Snapshot; the previous one is dropped
-- first).
game.env.KorvelSync = nil
collectgarbage("collect")
local before = collectgarbage("count")
collectgarbage("stop")
Link.Save()
local allocated = collectgarbage("count") - before
collectgarbage("restart")
collectgarbage("collect")
local retained = collectgarbage("count") - before

local sync = game.env.KorvelSync
print(string.format("quests %d, objectives per quest %d, gear %d, bags free %d used %d",
                    #sync.quests, #sync.quests[1].objectives, #sync.gear, sync.bags.free, sync.bags.items))
print(string.format("save (gather, merge, build): %.3f ms", saveMs))
print(string.format("build from gathered parts:   %.3f ms", buildMs))
print(string.format("allocated by one save:       %.1f KB", allocated))
print(string.format("kept (the saved Snapshot):   %.1f KB", retained))
print(string.format("garbage left by one save:    %.1f KB", allocated - retained))
