-- The small movable AI panel: the companion's advice for this character, its
-- state, and the one button that asks for advice, sends a waiting request or
-- loads an answer.
local _, ns = ...

local API, Companion, Link = ns.API, ns.Companion, ns.CompanionLink

local Panel = {}
ns.AIPanel = Panel

local format = string.format

local WIDTH, PADDING, ROW_GAP = 320, 12, 4
local TITLE = "Wayloom AI"

local STEP_COLORS = {
  pickup = "ffffd100", objective = "ffffffff", turnin = "ff40ff40", travel = "ff69ccf0",
  train = "ffc79cff", vendor = "ffffa64d", farm = "ffff7f7f", other = "ffcccccc",
}
local TIP_LABELS = { route = "Route", gear = "Gear", farm = "Farm", safety = "Safety", general = "Tip" }
local MUTED, HEADLINE, WARNING, LABEL = "ff808080", "ffffd100", "ffff4040", "ff33ccff"

local frame, button
local rows = {}          -- the panel's text rows, reused between renders
local skipped = {}       -- quest ids dropped from the panel this session
local asked = {}         -- quest id to title, for drops the game's dialog asks about

local function colored(color, text) return "|c" .. color .. text .. "|r" end

-- Content -----------------------------------------------------------------------

local function stateRows(view, now, add)
  local state, advice = view.state, view.advice
  if state == "none" then
    add("No advice yet. Press Ask AI; the request leaves with your next reload, logout or flight.")
  elseif state == "other" then
    add("The advice here is for another character. Press Ask AI for your own.")
  elseif state == "pending" then
    local savedAt = type(KorvelSync) == "table" and KorvelSync.savedAt or 0
    local wait = Companion.PendingWait(advice, savedAt, now)
    if wait > 0 then
      add(format("The companion is working on your advice: ready in about %d s, then press Load.", wait))
    else
      add("Your advice should be ready. Press Load to pick it up.")
    end
  elseif state == "error" then
    add(colored(WARNING, advice.error ~= "" and advice.error or "The companion couldn't get new advice."))
  end
end

local function adviceRows(advice, now, add)
  local age = Companion.AgeText(now - advice.generatedAt)
  add(colored(MUTED, advice.source ~= "" and (age .. " - " .. advice.source) or age))
  if advice.answer then
    if advice.answer.question ~= "" then add(colored(LABEL, "Q: ") .. advice.answer.question) end
    add(colored(LABEL, "A: ") .. advice.answer.text)
  end
  if advice.headline ~= "" then add(colored(HEADLINE, advice.headline)) end
  for number, step in ipairs(advice.steps) do
    local color = STEP_COLORS[step.kind]
    if Companion.StepDone(step, API.IsQuestTurnedIn) then color = MUTED end
    add(colored(color, format("%d. %s", number, step.text)))
    if step.detail ~= "" then add(colored(MUTED, "    " .. step.detail)) end
  end
  for _, tip in ipairs(advice.tips) do
    add(colored(LABEL, TIP_LABELS[tip.kind] .. ": ") .. tip.text)
  end
  local first = true
  for _, skip in ipairs(advice.skips) do
    if not skipped[skip.questID] then
      if first then add(colored(MUTED, "Quests to drop (click to abandon):")) end
      first = false
      local title = skip.title ~= "" and skip.title or ("quest " .. skip.questID)
      add("Drop " .. title .. (skip.reason ~= "" and (" - " .. skip.reason) or ""), skip)
    end
  end
end

-- The rows the panel shows for a view: {text, skip} where skip is the quest
-- to drop when the row is clicked.
function Panel.Rows(view, now)
  local out = {}
  local function add(text, skip) out[#out + 1] = { text = text, skip = skip } end
  stateRows(view, now, add)
  local advice = view.advice
  if advice and (view.state == "fresh" or (view.state == "error" and advice.steps[1])) then
    adviceRows(advice, now, add)
  end
  return out
end

-- Frame -------------------------------------------------------------------------

local function savePosition()
  local point, _, _, x, y = frame:GetPoint()
  Link.Settings().panelPoint = { point = point, x = x, y = y }
end

local function restorePosition()
  local saved = Link.Settings().panelPoint
  frame:ClearAllPoints()
  if type(saved) == "table" and type(saved.point) == "string"
    and type(saved.x) == "number" and type(saved.y) == "number" then
    frame:SetPoint(saved.point, saved.x, saved.y)
  else
    frame:SetPoint("CENTER", 300, 0)
  end
end

local function questName(skip)
  return skip.title ~= "" and skip.title or ("quest " .. skip.questID)
end

-- A click on a quest to drop: the game's own dialog asks first, and the
-- quest leaves the panel once the game has removed it from the log.
local function dropQuest(skip)
  local title = API.AskToAbandonQuest(skip.questID)
  if title then
    asked[skip.questID] = title
  else
    skipped[skip.questID] = true
    API.Print(questName(skip) .. " is no longer in your quest log.")
    Panel.Refresh()
  end
end

local function onQuestRemoved(questID)
  local title = asked[questID]
  if not title then return end
  asked[questID] = nil
  skipped[questID] = true
  API.Print("Dropped " .. title .. ".")
  Panel.Refresh()
end

local function build()
  frame = API.CreateFrame("Frame", nil, "BackdropTemplate")
  frame:SetSize(WIDTH, 120)
  frame:SetFrameStrata("MEDIUM")
  frame:SetClampedToScreen(true)
  frame:SetMovable(true)
  frame:EnableMouse(true)
  frame:RegisterForDrag("LeftButton")
  frame:SetScript("OnDragStart", frame.StartMoving)
  frame:SetScript("OnDragStop", function(self)
    self:StopMovingOrSizing()
    savePosition()
  end)
  if frame.SetBackdrop then
    frame:SetBackdrop({
      bgFile = "Interface\\Tooltips\\UI-Tooltip-Background",
      edgeFile = "Interface\\Tooltips\\UI-Tooltip-Border",
      tile = true, tileSize = 16, edgeSize = 16,
      insets = { left = 4, right = 4, top = 4, bottom = 4 },
    })
    frame:SetBackdropColor(0, 0, 0, 0.85)
  end
  restorePosition()

  local title = frame:CreateFontString(nil, "OVERLAY", "GameFontNormal")
  title:SetPoint("TOPLEFT", PADDING, -PADDING)
  title:SetText(TITLE)

  local close = API.CreateFrame("Button", frame, "UIPanelCloseButton")
  close:SetPoint("TOPRIGHT", -2, -2)
  close:SetScript("OnClick", function() Panel.Toggle() end)

  button = API.CreateFrame("Button", frame, "UIPanelButtonTemplate")
  button:SetSize(110, 22)
  button:SetPoint("BOTTOMRIGHT", -PADDING, PADDING)
  button:SetScript("OnClick", function()
    Link.PressButton()
    Panel.Refresh()
  end)
end

-- A clickable row of wrapped text.
local function row(index)
  local existing = rows[index]
  if existing then return existing end
  local created = API.CreateFrame("Button", frame)
  created:SetWidth(WIDTH - 2 * PADDING)
  local text = created:CreateFontString(nil, "OVERLAY", "GameFontHighlightSmall")
  text:SetPoint("TOPLEFT", 0, 0)
  text:SetWidth(WIDTH - 2 * PADDING)
  text:SetJustifyH("LEFT")
  created.text = text
  created:SetScript("OnClick", function(self) if self.skip then dropQuest(self.skip) end end)
  rows[index] = created
  return created
end

local function render()
  local content = Panel.Rows(Link.view, API.Now())
  local y = PADDING + 20
  for index, item in ipairs(content) do
    local line = row(index)
    line.text:SetText(item.text)
    line.skip = item.skip
    local height = line.text:GetStringHeight()
    line:SetHeight(height)
    line:ClearAllPoints()
    line:SetPoint("TOPLEFT", PADDING, -y)
    line:Show()
    y = y + height + ROW_GAP
  end
  for index = #content + 1, #rows do
    rows[index]:Hide()
    rows[index].skip = nil
  end
  button:SetText(Link.ButtonLabel())
  frame:SetHeight(y + 22 + 2 * PADDING)
end

-- Showing -----------------------------------------------------------------------

function Panel.Show()
  if not frame then build() end
  render()
  frame:Show()
end

function Panel.IsShown() return frame ~= nil and frame:IsShown() end

function Panel.Refresh()
  if Panel.IsShown() then render() end
end

-- The player's choice: true (shown), false (hidden until the player shows it
-- again) or nil (shown by itself once advice exists).
local function shownByChoice(choice)
  return choice == true or (choice == nil and Link.view.advice ~= nil)
end

-- Shows the panel now, or not, and keeps the player's choice for the next
-- sessions.
function Panel.SetChoice(choice)
  Link.Settings().showPanel = choice
  if shownByChoice(choice) then
    Panel.Show()
  elseif frame then
    frame:Hide()
  end
end

function Panel.Toggle()
  local show = not Panel.IsShown()
  Panel.SetChoice(show)
  if not show then API.Print("AI panel hidden. /kv ai shows it again.") end
end

-- After a change worth new advice: the panel offers its button, unless the
-- player has hidden the panel.
function Panel.Offer()
  if Link.Settings().showPanel == false then return end
  Panel.Show()
end

-- When the UI has loaded: shown as the player left it, or by itself once
-- advice exists.
function Panel.Start()
  if shownByChoice(Link.Settings().showPanel) then Panel.Show() end
end

-- The frame, for tests and other windows that dock to it.
function Panel.Frame() return frame end

API.ListenToEvents({ QUEST_REMOVED = onQuestRemoved })
