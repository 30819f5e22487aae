-- The player's requests: slash commands, reloads, flights and settings.
local Fixtures = require("fixtures")
local Game = require("game_model")
local SavedVariables = require("saved_variables")

local function loggedIn(options)
  local game = Game.new(options)
  game:login()
  return game
end

-- The newest chat line, without the addon's name in front.
local function lastSaid(game)
  return (game.chat[#game.chat]:gsub("^.-|r: ", "", 1))
end

local function takeFlight(game)
  game:fire("TAXIMAP_OPENED")
  game:fire("TAXIMAP_CLOSED")
  game.onTaxi = true
  game:fire("PLAYER_CONTROL_LOST")
end

describe("requests", function()
  it("sync only queues; sync now reloads at once", function()
    local game = loggedIn()
    game:slash("/kv sync")
    assert.are.equal(0, game.reloads)
    assert.is_true(game:said("AI advice requested"))
    game:slash("/wayloom sync now")
    assert.are.equal(1, game.reloads)
  end)

  it("refuses to reload in combat", function()
    local game = loggedIn()
    game.combat = true
    game:slash("/kv sync now")
    game:slash("/kv reload")
    assert.are.equal(0, game.reloads)
    assert.is_true(game:said("Can't reload in combat. Try again when the fight is over"))
    -- the request still waits for the next save
    assert.are.equal("sync", Fixtures.saved(game).reason)
  end)

  it("asks for a question, and wants one", function()
    local game = loggedIn()
    game:slash("/kv ask")
    assert.is_true(game:said("Type your question"))
    assert.are.equal("auto", Fixtures.saved(game).reason)
  end)

  it("answers an unknown command with help", function()
    local game = loggedIn()
    game:slash("/kv dance")
    assert.is_true(game:said("/kv sync now"))
  end)

  describe("on a flight", function()
    it("sends a waiting request", function()
      local game = loggedIn()
      game:slash("/kv sync")
      takeFlight(game)
      assert.are.equal(1, game.reloads)
    end)

    it("does not reload for nothing, nor when the player switched it off", function()
      local game = loggedIn()
      takeFlight(game)
      assert.are.equal(0, game.reloads)
      game.ns.CompanionLink.Settings().sendOnFlight = false
      game:slash("/kv sync")
      takeFlight(game)
      assert.are.equal(0, game.reloads)
    end)

    it("saves again after a level-up, and offers the button", function()
      local game = loggedIn()
      game.player.level, game.player.xp = 21, 10
      game:fire("PLAYER_LEVEL_UP", 21)
      assert.is_true(game.ns.AIPanel.IsShown())
      takeFlight(game)
      assert.are.equal(1, game.reloads)
    end)

    it("counts the flight's minutes in the week log", function()
      local game = loggedIn()
      takeFlight(game)
      game.now = game.now + 180
      game.onTaxi = false
      game:fire("PLAYER_CONTROL_GAINED")
      assert.are.equal(3, Fixtures.saved(game).weekLog[1].taxiMinutes)
    end)
  end)

  it("keeps the settings with their defaults, and the player's changes", function()
    local game = loggedIn()
    assert.are.same({ sendOnFlight = true, chatLog = false, syncButton = true, resaveOnFlight = true },
                    game.ns.CompanionLink.Settings())
    game.ns.CompanionLink.Settings().chatLog = true
    game:reload()
    assert.is_true(game.chatLogging)
  end)

  describe("settings in /kv", function()
    local function settings(game) return game.ns.CompanionLink.Settings() end

    local function levelUp(game)
      game.player.level, game.player.xp = 21, 10
      game:fire("PLAYER_LEVEL_UP", 21)
    end

    -- Each row: the word after /kv, the setting, the value typed (the
    -- opposite of the default), and what the game then does.
    local cases = {
      { "flight", "sendOnFlight", "off", function(game)
        game:slash("/kv sync")
        takeFlight(game)
        assert.are.equal(0, game.reloads)
      end },
      { "chatlog", "chatLog", "on", function(game)
        assert.is_true(game.chatLogging)
      end },
      { "button", "syncButton", "off", function(game)
        levelUp(game)
        assert.is_false(game.ns.AIPanel.IsShown())
      end },
      { "resave", "resaveOnFlight", "off", function(game)
        levelUp(game)
        takeFlight(game)
        assert.are.equal(0, game.reloads)
      end },
    }
    for _, case in ipairs(cases) do
      local word, name, typed, effect = case[1], case[2], case[3], case[4]
      it("/kv " .. word .. " " .. typed .. " changes " .. name .. " for this character, and says so", function()
        local game = loggedIn()
        game:slash("/kv " .. word .. " " .. typed)
        assert.are.equal(typed == "on", settings(game)[name])
        assert.matches(": " .. typed .. "%.$", lastSaid(game))
        effect(game)
        local saved = SavedVariables.Read(game:logout())
        assert.are.equal(typed == "on", saved.KorvelCharDB.companion[name])
        game:login()
        assert.are.equal(typed == "on", settings(game)[name])
      end)
    end

    it("refuses a value other than on or off, and tells the current one", function()
      local game = loggedIn()
      game:slash("/kv flight maybe")
      assert.is_true(settings(game).sendOnFlight)
      assert.is_true(game:said("Type on or off after /kv flight."))
      assert.are.equal("Sending a waiting request when you take a flight: on.", lastSaid(game))
    end)

    it("stops the chat log it started when switched off", function()
      local game = loggedIn()
      game:slash("/kv chatlog on")
      game:slash("/kv chatlog off")
      assert.is_false(game.chatLogging)
    end)

    it("lists the settings with their values", function()
      local game = loggedIn()
      game:slash("/kv resave off")
      game.chat = {}
      game:slash("/kv settings")
      local listed = {}
      for _, line in ipairs(game.chat) do listed[#listed + 1] = line:match("(/kv %S+ %S+) %- ") end
      assert.are.same({ "/kv flight on", "/kv chatlog off", "/kv button on", "/kv resave off", "/kv panel auto" },
                      listed)
    end)

    it("/kv help lists every command, one line each", function()
      local game = loggedIn()
      game:slash("/kv help")
      local words = {}
      for _, line in ipairs(game.chat) do
        local word = line:match("/kv (%a+)")
        if word then words[#words + 1] = word end
      end
      assert.are.same({ "sync", "sync", "ask", "reload", "ai", "report", "flight", "chatlog", "button", "resave",
                        "panel", "settings", "help" }, words)
    end)
  end)

  describe("the AI panel the player closed", function()
    local function closeButton(game)
      for _, child in ipairs(game.ns.AIPanel.Frame().children) do
        if child.template == "UIPanelCloseButton" then return child end
      end
    end

    it("stays closed on changes and new advice until the player shows it", function()
      local game = Fixtures.game(Fixtures.inbox(Fixtures.advice(3)), Fixtures.lastSave(3))
      game:login()
      assert.is_true(game.ns.AIPanel.IsShown())
      closeButton(game):Click()
      assert.is_true(game:said("AI panel hidden. /kv ai shows it again."))
      game.player.level, game.player.xp = 21, 10
      game:fire("PLAYER_LEVEL_UP", 21)
      game:fire("QUEST_TURNED_IN", 855, 1200, 0)
      assert.is_false(game.ns.AIPanel.IsShown())
      game.inbox = Fixtures.inboxFile(Fixtures.inbox(Fixtures.advice(4)))
      game:slash("/kv sync now")
      game:reload()
      assert.are.equal("fresh", game.ns.CompanionLink.view.state)
      assert.is_false(game.ns.AIPanel.IsShown())
      game:slash("/kv ai")
      assert.is_true(game.ns.AIPanel.IsShown())
      game:reload()
      assert.is_true(game.ns.AIPanel.IsShown())
    end)

    -- Each row: /kv panel's word, whether advice exists, and whether the
    -- panel shows now and after a reload.
    local cases = {
      { "on", false, true },
      { "off", true, false },
      { "auto", true, true },
      { "auto", false, false },
    }
    for _, case in ipairs(cases) do
      local word, withAdvice, shown = case[1], case[2], case[3]
      it("/kv panel " .. word .. (withAdvice and " with advice" or " without advice"), function()
        local game = withAdvice and Fixtures.game(Fixtures.inbox(Fixtures.advice(3)), Fixtures.lastSave(3))
          or Game.new()
        game:login()
        game:slash("/kv ai")
        game:slash("/kv panel " .. word)
        assert.matches("^AI panel: ", lastSaid(game))
        assert.are.equal(shown, game.ns.AIPanel.IsShown())
        game:reload()
        assert.are.equal(shown, game.ns.AIPanel.IsShown())
      end)
    end
  end)
end)
