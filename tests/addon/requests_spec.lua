-- The player's requests: slash commands, reloads, flights and settings.
local Fixtures = require("fixtures")
local Game = require("game_model")

local function loggedIn(options)
  local game = Game.new(options)
  game:login()
  return game
end

local function said(game, text)
  for _, line in ipairs(game.chat) do
    if line:find(text, 1, true) then return true end
  end
  return false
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
    assert.is_true(said(game, "AI advice requested"))
    game:slash("/wayloom sync now")
    assert.are.equal(1, game.reloads)
  end)

  it("refuses to reload in combat", function()
    local game = loggedIn()
    game.combat = true
    game:slash("/kv sync now")
    game:slash("/kv reload")
    assert.are.equal(0, game.reloads)
    assert.is_true(said(game, "Can't reload in combat. Try again when the fight is over"))
    -- the request still waits for the next save
    assert.are.equal("sync", Fixtures.saved(game).reason)
  end)

  it("asks for a question, and wants one", function()
    local game = loggedIn()
    game:slash("/kv ask")
    assert.is_true(said(game, "Type your question"))
    assert.are.equal("auto", Fixtures.saved(game).reason)
  end)

  it("answers an unknown command with help", function()
    local game = loggedIn()
    game:slash("/kv dance")
    assert.is_true(said(game, "/kv sync now"))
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
end)
