-- Plays a session of the game model from the command line, for the tests
-- that run real programs: the saved-variables file is read before the UI
-- loads and written when it logs out, as the game does.
--
--   lua5.1 game_session.lua --addon DIR --saved FILE [options] ACTION...
--
-- options:  --inbox FILE          load FILE in place of the addon's Companion/Inbox.lua
--           --character NAME      thrall (the default) or full
--           --planner             a route planner offering 20 pickups and 12 plan steps
--           --cleared-on-logout   the client clears money, bags, gear, talents and
--                                 position when it logs out
-- actions:  login | logout | "/kv ..." (a slash command) |
--           panel (prints state=, one row= per text the AI panel shows, button=)
local here = (arg[0]:match("^(.*)/[^/]*$") or ".") .. "/"
package.path = here .. "?.lua;" .. package.path

local Characters = require("characters")
local Frames = require("frames")
local Game = require("game_model")

local options, actions = {}, {}
local i = 1
while i <= #arg do
  local a = arg[i]
  if a == "--addon" or a == "--saved" or a == "--inbox" or a == "--character" then
    options[a:sub(3)] = arg[i + 1]
    i = i + 2
  elseif a == "--planner" or a == "--cleared-on-logout" then
    options[a:sub(3)] = true
    i = i + 1
  else
    actions[#actions + 1] = a
    i = i + 1
  end
end
assert(options.addon and options.saved, "usage: game_session.lua --addon DIR --saved FILE [options] ACTION...")

local game = Game.new({
  addonDir = options.addon, inbox = options.inbox, now = os.time(),
  character = Characters[options.character or "thrall"](),
})
game.clearedOnLogout = options["cleared-on-logout"] or false

if options.planner then
  game.presetNamespace = function()
    local steps, pickups = {}, {}
    for n = 1, 12 do steps[n] = { kind = "objective", text = "Plan step " .. n } end
    for n = 1, 20 do pickups[n] = { id = 2000 + n, title = "Pickup " .. n, giver = "Giver " .. n } end
    return { Planner = { CompanionParts = function()
      return { mode = "leveling", plan = { steps = steps }, pickups = pickups }
    end } }
  end
end

local function readFile(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local text = f:read("*a")
  f:close()
  return text
end

local function printPanel()
  local ns = game.ns
  print("state=" .. ns.CompanionLink.view.state)
  ns.AIPanel.Show()
  for _, text in ipairs(Frames.VisibleTexts(ns.AIPanel.Frame())) do print("row=" .. text) end
  print("button=" .. ns.CompanionLink.ButtonLabel())
end

for _, action in ipairs(actions) do
  if action == "login" then
    game.savedText = readFile(options.saved)
    game:login()
    for _, err in ipairs(game.loadErrors) do io.stderr:write("load error: ", tostring(err), "\n") end
  elseif action == "logout" then
    local f = assert(io.open(options.saved, "wb"))
    f:write(game:logout())
    f:close()
  elseif action == "panel" then
    printPanel()
  elseif action:sub(1, 1) == "/" then
    game:slash(action)
  else
    error("unknown action " .. action)
  end
end
