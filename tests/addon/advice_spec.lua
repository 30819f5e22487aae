-- Reading the companion's advice: the inbox file loaded as the game loads it,
-- checked again on the addon's side, and shown in the AI panel.
local Fixtures = require("fixtures")
local Frames = require("frames")
local Game = require("game_model")

local advice, inbox, lastSave = Fixtures.advice, Fixtures.inbox, Fixtures.lastSave

local function loggedIn(inboxValue, lastSync, options)
  local game = Fixtures.game(inboxValue, lastSync, options)
  game:login()
  return game
end

local function view(game) return game.ns.CompanionLink.view end

local function panelTexts(game)
  local frame = game.ns.AIPanel.Frame()
  if not frame or not frame:IsShown() then return nil end
  return table.concat(Frames.VisibleTexts(frame), "\n")
end

local function showPanel(game)
  if not game.ns.AIPanel.IsShown() then game:slash("/kv ai") end
  return panelTexts(game)
end

local _, loadedNamespace = Game.new():login()
local Companion = loadedNamespace.Companion

teardown(Fixtures.removeFiles)

describe("Clean", function()
  -- Each row: text, byte limit, cleaned text.
  local cases = {
    { "|cffff0000Red|r text", 240, "/cffff0000Red/r text" },
    { "  line\nfeed\t\ttab\r\0nul\127 ", 240, "line feed tab nul" },
    { "bad \255 byte \230\151 cut", 240, "bad byte cut" },
    { string.rep("a", 250), 240, string.rep("a", 237) .. "..." },
    { string.rep("a", 236) .. "é" .. string.rep("b", 20), 240, string.rep("a", 236) .. "..." },
    { "🐉🐉", 5, "..." },
    { "surrogate \237\160\128 overlong \192\175", 240, "surrogate overlong" },
    { 42, 240, "" },
  }
  for _, case in ipairs(cases) do
    it("cleans " .. string.format("%q", tostring(case[1])):sub(1, 30), function()
      local cleaned = Companion.Clean(case[1], case[2])
      assert.are.equal(case[3], cleaned)
      assert.is_true(#cleaned <= case[2])
    end)
  end

  it("strips the game's codes from quest titles", function()
    assert.are.equal("The Forgotten Pools",
                     Companion.PlainText("|cffffff00|Hquest:870:18|h[The Forgotten Pools]|h|r"))
    assert.are.equal("a|b icon", Companion.PlainText("a||b |TInterface\\Icons\\x:0|ticon"))
  end)
end)

describe("the payment filter", function()
  -- Each row: text, whether it asks for money.
  local cases = {
    { "Buy bags for $5", true }, { "costs € 4", true }, { "Only 10 USD", true },
    { "10usda is a word", false }, { "go Premium", true }, { "start a FREE TRIAL", true },
    { "9.99/month", true }, { "per month", true }, { "the checkout", true },
    { "Donations welcome", true }, { "our Patreon", true }, { "a paid plan", true },
    { "unpaid plan", false }, { "coach gold", true }, { "Kill 10 boars for 5 silver", false },
    { "Subscribe now", true }, { "Stripe payment", true },
  }
  for _, case in ipairs(cases) do
    it(case[1], function() assert.are.equal(case[2], Companion.MentionsPayment(case[1])) end)
  end

  it("drops or replaces what asks for money, and shows a coach as the Companion", function()
    local checked = Companion.ValidateAdvice(advice(3, {
      source = "Korvel Coach", error = "Your coach allowance ran out", headline = "Go premium",
      steps = { { kind = "vendor", text = "Buy bags for $5" }, { kind = "turnin", text = "Hand in" },
                { kind = "other", text = "fine", detail = "per month" } },
      tips = { { kind = "gear", text = "Free trial" }, { kind = "route", text = "Go north" } },
      skips = { { questID = 1, title = "Rats", reason = "donate instead" } },
      answer = { question = "Money?", text = "Subscribe for more" },
    }))
    assert.are.same({ "Companion", "The Companion app couldn't get AI advice. Open the app to see why.", "" },
                    { checked.source, checked.error, checked.headline })
    assert.are.same({ "Hand in" }, { checked.steps[1].text, checked.steps[2] })
    assert.are.same({ { kind = "route", text = "Go north" } }, checked.tips)
    assert.are.equal("", checked.skips[1].reason)
    assert.are.same({ question = "Money?", text = "See the Companion app for this answer." }, checked.answer)
  end)
end)

describe("the advice", function()
  it("is checked again: kinds, caps and texts as the companion's contract says", function()
    local steps, tips, skips = {}, {}, {}
    for i = 1, 10000 do steps[i] = { kind = i % 2 == 0 and "dance" or "pickup", text = "Step " .. i,
                                     questIDs = { 1, 2, 3, 4, 5, 6, 7, 8.5, "9" } } end
    for i = 1, 9 do tips[i] = { kind = "poetry", text = "Tip " .. i } end
    for i = 1, 9 do skips[i] = { questID = i % 4 + 1, title = string.rep("t", 100) } end
    local huge = string.rep("word ", 200000)
    local checked = Companion.ValidateAdvice(advice(3, {
      headline = huge, error = huge, source = huge, steps = steps, tips = tips, skips = skips,
      answer = { question = huge, text = huge },
    }))
    assert.are.same({ 160, 240, 60, 900, 240 }, { #checked.headline, #checked.error, #checked.source,
                                                 #checked.answer.text, #checked.answer.question })
    assert.are.equal(8, #checked.steps)
    assert.are.same({ "pickup", "other" }, { checked.steps[1].kind, checked.steps[2].kind })
    assert.are.same({ 1, 2, 3, 4, 5, 6 }, checked.steps[1].questIDs)
    assert.are.equal(5, #checked.tips)
    assert.are.equal("general", checked.tips[1].kind)
    assert.are.equal(4, #checked.skips)
    assert.are.equal(80, #checked.skips[1].title)
  end)

  it("keeps no step without text, no skip without a quest, no answer without text", function()
    local checked = Companion.ValidateAdvice(advice(3, {
      steps = { { kind = "pickup", text = "   " }, "junk", { text = "kept" } },
      skips = { { title = "no id" }, { questID = -4 }, { questID = 7 } },
      answer = { question = "Where?", text = "\n\t" }, status = "ERROR",
    }))
    assert.are.same({ "kept", "other" }, { checked.steps[1].text, checked.steps[1].kind })
    assert.are.equal(1, #checked.steps)
    assert.are.same({ { questID = 7, title = "", reason = "" } }, checked.skips)
    assert.is_nil(checked.answer)
    assert.are.equal("ok", checked.status)
  end)
end)

describe("the panel state", function()
  -- Each row: the inbox, the last save, the state, and a text the panel shows.
  local cases = {
    { "none without an inbox", nil, lastSave(3), "none", "No advice yet" },
    { "none without this character", { contract = 1, characters = { ["Jaina-Whitemane"] = advice(3) } },
      lastSave(3), "none", "No advice yet" },
    { "other for another character's advice", inbox(advice(3, { character = "Jaina-Whitemane" })),
      lastSave(3), "other", "for another character" },
    { "pending while the request is newer", inbox(advice(2)), lastSave(3), "pending", "ready in about 15 s" },
    { "pending, ready by now", inbox(advice(2)), lastSave(3, "sync", Fixtures.NOW - 60), "pending",
      "should be ready. Press Load" },
    { "error", inbox(advice(3, { status = "error", error = "add your API key" })), lastSave(3), "error",
      "add your API key" },
    { "fresh", inbox(advice(3)), lastSave(3), "fresh", "Turn in at the Crossroads" },
  }
  for _, case in ipairs(cases) do
    it(case[1], function()
      local game = loggedIn(case[2], case[3])
      assert.are.equal(case[4], view(game).state)
      assert.truthy(showPanel(game):find(case[5], 1, true))
    end)
  end

  it("waits 12 seconds when the advice carries no latency", function()
    local game = loggedIn(inbox(advice(2, { latency = 0 })), lastSave(3))
    assert.truthy(showPanel(game):find("ready in about 7 s", 1, true))
  end)

  it("offers Ask AI, then Reload now once a request waits, and Load while pending", function()
    local game = loggedIn(inbox(advice(3)), lastSave(3))
    local panel = game.ns.AIPanel.Frame()
    assert.truthy(Frames.FindButton(panel, "Ask AI"))
    Frames.FindButton(panel, "Ask AI"):Click()
    assert.truthy(Frames.FindButton(panel, "Reload now"))
    Frames.FindButton(panel, "Reload now"):Click()
    assert.are.equal(1, game.reloads)
    local sync = Fixtures.saved(game)
    assert.are.same({ "sync", 4 }, { sync.reason, sync.requestSeq })
    game:login()
    Frames.FindButton(game.ns.AIPanel.Frame(), "Load"):Click()
    assert.are.equal(2, game.reloads)
    assert.are.equal("load", Fixtures.saved(game).reason)
  end)

  it("shows fresh advice with its age, source, answer, coloured steps, tips and skips", function()
    local game = loggedIn(inbox(advice(3, { answer = { question = "Where next?", text = "North." } })),
                          lastSave(3, "ask"))
    game.turnedIn[855] = true
    game.ns.AIPanel.Refresh()
    local texts = Frames.VisibleTexts(game.ns.AIPanel.Frame())
    assert.are.same({
      "Wayloom AI",
      "Ask AI",
      "|cff808080just now - Claude|r",
      "|cff33ccffQ: |rWhere next?",
      "|cff33ccffA: |rNorth.",
      "|cffffd100Turn in at the Crossroads|r",
      "|cff808080" .. "1. Turn in Centaur Bracers|r",
      "|cff69ccf0" .. "2. Run to the Forgotten Pools|r",
      "|cff808080    north-west of the Crossroads|r",
      "|cff33ccffGear: |rEquip the Crescent Staff",
      "|cff808080Quests to drop (click to abandon):|r",
      "Drop The Forgotten Pools - far away",
    }, texts)
  end)

  it("tells the advice's age", function()
    local ages = { { -5, "just now" }, { 59, "just now" }, { 600, "10 min ago" }, { 7300, "2 h ago" },
                   { 90000, "1 day ago" }, { 3 * 86400, "3 days ago" } }
    for _, age in ipairs(ages) do assert.are.equal(age[2], Companion.AgeText(age[1])) end
  end)
end)

describe("loading the inbox", function()
  it("refuses an inbox of another contract, and says so once", function()
    local file = Fixtures.inboxFile({ contract = 2, characters = { [Fixtures.KEY] = advice(3) } })
    local game = loggedIn(file, lastSave(3))
    assert.are.equal("none", view(game).state)
    local warnings = 0
    local function count()
      for _, line in ipairs(game.chat) do if line:find("don't match", 1, true) then warnings = warnings + 1 end end
    end
    game:reload()
    count()
    assert.are.equal(1, warnings)
    assert.are.equal("none", view(game).state)
  end)

  -- An inbox file the game cannot load leaves the panel in "none".
  local broken = {
    { "a syntax error", "local _, ns = ...\nns.companionInbox = { contract = 1,, }\n" },
    { "a runtime error", "local _, ns = ...\nns.companionInbox = nil + 1\n" },
    { "a value that is no table", "local _, ns = ...\nns.companionInbox = 'advice'\n" },
    { "an entry that is no table", "local _, ns = ...\nns.companionInbox = { contract = 1, characters = "
      .. "{ ['Thrall-Whitemane'] = 5 } }\n" },
  }
  for _, case in ipairs(broken) do
    it("shows none for " .. case[1], function()
      local game = loggedIn(Fixtures.file(case[2]), lastSave(3))
      assert.are.equal("none", view(game).state)
      assert.truthy(showPanel(game):find("No advice yet", 1, true))
    end)
  end

  it("prints the headline on login unless the last save was automatic", function()
    local function printed(reason)
      local game = loggedIn(inbox(advice(3)), lastSave(3, reason))
      for _, line in ipairs(game.chat) do
        if line:find("AI: Turn in at the Crossroads", 1, true) then return true end
      end
      return false
    end
    assert.is_true(printed("sync"))
    assert.is_true(printed("load"))
    assert.is_false(printed("auto"))
  end)

  it("saves the advice on screen as seenInbox", function()
    local game = loggedIn(inbox(advice(3)), lastSave(3))
    assert.are.equal(3, Fixtures.saved(game).seenInbox)
  end)

  it("shows the panel by itself once advice exists, and as the player left it", function()
    local game = loggedIn(nil, nil)
    assert.is_false(game.ns.AIPanel.IsShown())
    game = loggedIn(inbox(advice(3)), lastSave(3))
    assert.is_true(game.ns.AIPanel.IsShown())
    game:slash("/kv ai")
    game:reload()
    assert.is_false(game.ns.AIPanel.IsShown())
  end)
end)
