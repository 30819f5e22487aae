-- The slash command /kv (also /wayloom): the player's side of the exchange
-- with the companion.
local _, ns = ...

local API, Link = ns.API, ns.CompanionLink

local HELP = {
  "/kv sync - ask the companion for new advice with your next reload, logout or flight",
  "/kv sync now - ask now (reloads the UI)",
  "/kv ask <question> - ask the AI a question",
  "/kv reload - send a waiting request or load an answer now",
  "/kv ai - show or hide the AI panel",
  "/kv report <note> - keep a note for the companion's problem report",
}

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
