-- The slash command /kv (also /wayloom): the player's side of the exchange
-- with the companion.
local _, ns = ...

local API, Link = ns.API, ns.CompanionLink

-- The companion's on/off settings: the word after /kv, the setting's name,
-- what the help says and what a change confirms.
local SWITCHES = {
  { word = "flight", name = "sendOnFlight", help = "send a waiting request when you take a flight",
    label = "Sending a waiting request when you take a flight" },
  { word = "chatlog", name = "chatLog", help = "switch on the game's chat log for the companion",
    label = "The game's chat log for the companion" },
  { word = "button", name = "syncButton", help = "show the Ask AI button after a level-up, turn-in or gear change",
    label = "The Ask AI button after a level-up, turn-in or gear change" },
  { word = "resave", name = "resaveOnFlight", help = "save again on your next flight after such a change",
    label = "Saving again on the next flight after such a change" },
}

local PANEL_HELP = "show the AI panel, hide it, or show it by itself once advice exists"
local PANEL_STATES = {
  on = "AI panel: shown.",
  off = "AI panel: hidden until you show it again.",
  auto = "AI panel: shown by itself once advice exists.",
}

local HELP = {
  "/kv sync - ask the companion for new advice with your next reload, logout or flight",
  "/kv sync now - ask now (reloads the UI)",
  "/kv ask <question> - ask the AI a question",
  "/kv reload - send a waiting request or load an answer now",
  "/kv ai - show or hide the AI panel",
  "/kv report <note> - keep a note for the companion's problem report",
}
for _, switch in ipairs(SWITCHES) do
  HELP[#HELP + 1] = "/kv " .. switch.word .. " on|off - " .. switch.help
end
HELP[#HELP + 1] = "/kv panel on|off|auto - " .. PANEL_HELP
HELP[#HELP + 1] = "/kv settings - show this character's companion settings"
HELP[#HELP + 1] = "/kv help - list these commands"

local commands = {}

function commands.sync(rest)
  if rest == "now" then
    Link.Queue("sync")
    Link.SendNow()
  else
    Link.RequestAdvice()
  end
end

function commands.ask(rest)
  if rest == "" then
    API.Print("Type your question after /kv ask.")
    return
  end
  Link.Queue("ask", rest)
  API.Print("Question kept. It leaves with your next reload, logout or flight, or now with /kv reload.")
end

function commands.reload() Link.SendNow() end

function commands.ai() if ns.AIPanel then ns.AIPanel.Toggle() end end

function commands.report(rest)
  if rest == "" then
    API.Print("Type what went wrong after /kv report.")
    return
  end
  Link.Report(rest)
  API.Print("Note kept. The companion adds it to your next problem report.")
end

local function help()
  for _, line in ipairs(HELP) do API.Print(line) end
end

commands.help = help

local function onOff(value) return value and "on" or "off" end

local function panelWord()
  local choice = Link.Settings().showPanel
  if choice == nil then return "auto" end
  return onOff(choice)
end

-- "/kv flight on" switches a setting; "/kv flight" tells its value.
local function switchCommand(switch)
  return function(rest)
    local settings = Link.Settings()
    local word = string.lower(rest)
    if word ~= "on" and word ~= "off" then
      if word ~= "" then API.Print("Type on or off after /kv " .. switch.word .. ".") end
      API.Print(switch.label .. ": " .. onOff(settings[switch.name]) .. ".")
      return
    end
    local before = settings[switch.name]
    settings[switch.name] = word == "on"
    if switch.name == "chatLog" and before ~= settings.chatLog then
      if settings.chatLog then API.StartChatLog() else API.StopChatLog() end
    end
    API.Print(switch.label .. ": " .. word .. ".")
  end
end

for _, switch in ipairs(SWITCHES) do commands[switch.word] = switchCommand(switch) end

function commands.panel(rest)
  local word = string.lower(rest)
  if not PANEL_STATES[word] then
    if word ~= "" then API.Print("Type on, off or auto after /kv panel.") end
    API.Print(PANEL_STATES[panelWord()])
    return
  end
  local choice = nil                  -- auto
  if word ~= "auto" then choice = word == "on" end
  if ns.AIPanel then ns.AIPanel.SetChoice(choice) end
  API.Print(PANEL_STATES[word])
end

function commands.settings()
  local settings = Link.Settings()
  for _, switch in ipairs(SWITCHES) do
    API.Print("/kv " .. switch.word .. " " .. onOff(settings[switch.name]) .. " - " .. switch.help)
  end
  API.Print("/kv panel " .. panelWord() .. " - " .. PANEL_HELP)
end

-- Splits "ask  Where next? " into "ask" and "Where next?".
local function parse(message)
  local command, rest = string.match(message or "", "^%s*(%S*)%s*(.-)%s*$")
  return string.lower(command or ""), rest or ""
end

function ns.RunSlashCommand(message)
  local command, rest = parse(message)
  local run = commands[command]
  if run then run(rest) else help() end
end

API.RegisterSlashCommand(ns.RunSlashCommand)
