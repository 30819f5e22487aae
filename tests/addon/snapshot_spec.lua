-- The Snapshot the addon saves for the companion, built in the game model
-- and read back from the saved-variables text the model writes.
local Characters = require("characters")
local Fixtures = require("fixtures")
local Game = require("game_model")
local SavedVariables = require("saved_variables")

local function save(game) return Fixtures.saved(game) end

local function loggedIn(options)
  local game = Game.new(options)
  game:login()
  return game
end

teardown(Fixtures.removeFiles)

describe("the snapshot", function()
  it("holds what the game tells about the character", function()
    local game = loggedIn()
    local sync = save(game)
    assert.are.equal(1, sync.contract)
    assert.are.equal("0.1.0", sync.addon)
    assert.are.equal(Fixtures.NOW, sync.savedAt)
    assert.are.same({
      key = "Thrall-Whitemane", name = "Thrall", realm = "Whitemane", level = 20, class = "SHAMAN",
      race = "Orc", faction = "Horde", xp = 1000, xpMax = 8800, rested = 2200, money = 123456,
      spec = "Enhancement",
      professions = { Mining = 75, Herbalism = 60, Fishing = 12 },
      talents = {
        unspent = 1,
        trees = { { name = "Elemental", points = 0 }, { name = "Enhancement", points = 10 },
                  { name = "Restoration", points = 0 } },
        picks = { { tree = "Enhancement", name = "Ancestral Knowledge", rank = 5, max = 5 },
                  { tree = "Enhancement", name = "Shield Specialization", rank = 5, max = 5 } },
      },
    }, sync.character)
    assert.are.same({ mapID = 1413, zone = "The Barrens", subzone = "The Crossroads",
                      x = 0.5194, y = 0.3031, world = { c = 1, x = -441, y = -2597 } }, sync.location)
    assert.are.same({
      { id = 870, title = "The Forgotten Pools", level = 18,
        objectives = { { text = "Explore the waters of the Forgotten Pools", have = 0, need = 1 } } },
      { id = 855, title = "Centaur Bracers", level = 20, complete = true,
        objectives = { { text = "Centaur Bracers: 15/15", have = 15, need = 15, done = true } } },
    }, sync.quests)
    assert.are.same({ slot = 16, itemID = 6505, name = "Crescent Staff", quality = 2, minLevel = 20,
                      itemLevel = 25, equipLoc = "INVTYPE_2HWEAPON", subType = "Staves", icon = 136505,
                      sell = 275 }, sync.gear[2])
    assert.are.same({ free = 7, items = 19 }, sync.bags)
    assert.are.same({ minutes = 0, startLevel = 20, startMoney = 123456 }, sync.session)
    assert.is_nil(sync.problems)
    assert.is_nil(sync.plan)
    assert.is_nil(sync.pickups)
  end)

  it("sets no globals but the saved variables and the slash command's", function()
    local game = loggedIn()
    game:slash("/kv sync")
    game:logout()
    assert.are.same({ "KorvelCharDB", "KorvelSync", "SLASH_WAYLOOM1", "SLASH_WAYLOOM2" }, game:globalsSet())
    assert.are.same({}, game.loadErrors)
  end)

  describe("counts its saves and requests", function()
    -- Each row: the command typed before the save, and the seq, requestSeq,
    -- reason and question saved, starting from a save with seq 4 and
    -- requestSeq 2.
    local cases = {
      { nil, 5, 2, "auto", nil },
      { "/kv sync", 5, 5, "sync", nil },
      { "/kv ask Where next?", 5, 5, "ask", "Where next?" },
      { "/kv reload", 5, 2, "load", nil },
    }
    for _, case in ipairs(cases) do
      it("after " .. tostring(case[1]), function()
        local game = Fixtures.game(nil, { contract = 1, seq = 4, requestSeq = 2, reason = "auto" })
        game:login()
        if case[1] then game:slash(case[1]) end
        local sync = save(game)
        assert.are.same({ case[2], case[3], case[4], case[5] },
                        { sync.seq, sync.requestSeq, sync.reason, sync.question })
      end)
    end

    it("sends a request once: the next save is automatic again", function()
      local game = loggedIn()
      game:slash("/kv sync")
      game:reload()
      local sync = save(game)
      assert.are.same({ 2, 1, "auto" }, { sync.seq, sync.requestSeq, sync.reason })
    end)

    it("lets a question replace a sync, and a load replace neither", function()
      local game = loggedIn()
      game:slash("/kv sync")
      game:slash("/kv ask Which dungeon?")
      game:slash("/kv reload")
      local sync = save(game)
      assert.are.same({ "ask", "Which dungeon?" }, { sync.reason, sync.question })
    end)
  end)

  it("cuts a question to 240 characters, counting characters and not bytes", function()
    local game = loggedIn()
    game:slash("/kv ask " .. string.rep("é", 300))
    local question = save(game).question
    assert.are.equal(string.rep("é", 237) .. "...", question)
  end)

  it("caps the quest log at 25 quests of 6 objectives and plain titles", function()
    local game = loggedIn({ character = Characters.full() })
    local quests = save(game).quests
    assert.are.equal(25, #quests)
    assert.are.equal(1025, quests[25].id)
    assert.are.equal(6, #quests[1].objectives)
    assert.are.same({ "Quest number 1", "Quest number 2" }, { quests[1].title, quests[2].title })
    assert.are.equal(5, quests[5].group)
  end)

  it("caps the route planner's pickups at 15 and its plan at 8 steps", function()
    local game = Game.new()
    game.presetNamespace = function()
      local steps, pickups = {}, {}
      for i = 1, 12 do steps[i] = { kind = "objective", text = "Step " .. i } end
      for i = 1, 20 do pickups[i] = { id = 2000 + i, title = "Pickup " .. i } end
      return { Planner = { CompanionParts = function()
        return { mode = "leveling", plan = { steps = steps, xpPerHour = 21500.7 }, pickups = pickups }
      end } }
    end
    game:login()
    local sync = save(game)
    assert.are.equal(8, #sync.plan.steps)
    assert.are.equal(21501, sync.plan.xpPerHour)
    assert.are.equal(15, #sync.pickups)
    assert.are.equal("leveling", sync.mode)
  end)

  describe("a part of the gathering that fails", function()
    -- The game function that throws, and the part it leaves out.
    local cases = {
      { "GetNumQuestLogEntries", "quests" },
      { "GetMoney", "character" },
      { "C_Container", "bags" },
      { "GetNumTalentTabs", "talents" },
      { "GetInventoryItemID", "gear" },
    }
    for _, case in ipairs(cases) do
      it("leaves only the name " .. case[2] .. " in problems", function()
        local game = Game.new()
        game:login()
        game.failing[case[1]] = true
        game:reload()
        local sync = save(game)
        assert.are.same({ case[2] }, sync.problems)
        -- every other part is still there
        assert.is_table(sync.location)
        if case[2] ~= "quests" then assert.are.equal(2, #sync.quests) end
      end)
    end

    it("is left out entirely; the previous save stays when building fails", function()
      local game = Fixtures.game(nil, { contract = 1, seq = 9, requestSeq = 9, reason = "sync" })
      game:login()
      game.ns.Companion.BuildSnapshot = function() error("boom") end
      local sync = save(game)
      assert.are.same({ 9, "sync" }, { sync.seq, sync.reason })
    end)
  end)

  describe("merges values read while playing when the logout read is empty", function()
    it("keeps money, bags, gear, talents, position and spec", function()
      local game = loggedIn()
      game.clearedOnLogout = true
      local sync = save(game)
      assert.are.equal(123456, sync.character.money)
      assert.are.same({ free = 7, items = 19 }, sync.bags)
      assert.are.equal(2, #sync.gear)
      assert.are.equal("Enhancement", sync.character.spec)
      assert.are.equal(10, sync.character.talents.trees[2].points)
      assert.are.same({ c = 1, x = -441, y = -2597 }, sync.location.world)
    end)

    it("keeps a higher level with its xp, and xp when xpMax reads 0", function()
      local Companion = loggedIn().ns.Companion
      local live = { character = { level = 21, xp = 300, xpMax = 9800, rested = 100, money = 5 } }
      local merged = Companion.MergeLive({ character = { level = 20, xp = 8700, xpMax = 8800, money = 7 } }, live)
      assert.are.same({ level = 21, xp = 300, xpMax = 9800, rested = 100, money = 7 }, merged.character)
      merged = Companion.MergeLive({ character = { level = 21, xp = 0, xpMax = 0, money = 0 } }, live)
      assert.are.same({ level = 21, xp = 300, xpMax = 9800, rested = 100, money = 5 }, merged.character)
    end)

    it("does not replace values the logout read did get", function()
      local Companion = loggedIn().ns.Companion
      local now = { character = { level = 20, xp = 10, xpMax = 8800, money = 99 },
                    bags = { free = 3 }, location = { mapID = 1 }, gear = { { slot = 1 } } }
      local merged = Companion.MergeLive(now, { character = { level = 20, xp = 5, xpMax = 8800, money = 1 },
                                               bags = { free = 9 }, location = { mapID = 2 }, gear = { {}, {} } })
      assert.are.same({ 10, 99, 3, 1, 1 }, { merged.character.xp, merged.character.money, merged.bags.free,
                                            merged.location.mapID, #merged.gear })
    end)
  end)

  it("counts experience gained this session across a level-up", function()
    local game = loggedIn()
    game.player.xp = 8000
    game:fire("PLAYER_XP_UPDATE", "player")
    game.player.level, game.player.xp, game.player.xpMax = 21, 500, 9800
    game:fire("PLAYER_LEVEL_UP", 21)
    game.now = game.now + 600
    local sync = save(game)
    assert.are.same({ minutes = 10, xpGained = 8300, startLevel = 20, startMoney = 123456 }, sync.session)
    assert.are.same({ { day = "2024-05-01", level = 20, minutes = 0, xp = 7000 },
                      { day = "2024-05-01", level = 21, minutes = 10, xp = 1300 } }, sync.weekLog)
  end)

  describe("after an older addon version damaged the saved variables", function()
    -- Each row: KorvelSync and KorvelCharDB as an older version left them.
    local cases = {
      { "a text", "a text" },
      { { seq = "many", requestSeq = {}, contract = "1" }, { companion = "on", weekLog = 7, session = "x" } },
      { { seq = -3, requestSeq = 0.4 }, { companion = { sendOnFlight = "yes" }, issue = { note = 5 },
                                            weekLog = { "x", { day = 3 }, { day = "2024-04-30", level = "9" } } } },
    }
    for index, case in ipairs(cases) do
      it("still saves a sound snapshot (" .. index .. ")", function()
        local game = Game.new()
        game.savedText = SavedVariables.Write({ KorvelSync = case[1], KorvelCharDB = case[2] },
                                              { "KorvelSync", "KorvelCharDB" })
        game:login()
        game:slash("/kv sync")
        local saved = SavedVariables.Read(game:logout())
        assert.are.same({ 1, 1, "sync" }, { saved.KorvelSync.seq, saved.KorvelSync.requestSeq,
                                            saved.KorvelSync.reason })
        assert.is_true(saved.KorvelCharDB.companion.sendOnFlight)
        assert.are.same({}, game.loadErrors)
      end)
    end
  end)

  describe("the problem note", function()
    it("is sent while at most a week old, within its limits", function()
      local game = loggedIn()
      game.failing.GetMoney = true
      game:reload()
      game:slash("/kv report " .. string.rep("x", 300))
      local issue = save(game).issue
      assert.are.equal(240, #issue.note)
      assert.are.equal(Fixtures.NOW, issue.at)
      assert.are.equal("The Barrens", issue.zone)
      assert.matches("^character: .*GetMoney is broken", issue.errors[1])
      assert.matches("^client 1.15.7", issue.diag[1])
      game:login()
      game.now = game.now + 8 * 24 * 3600
      assert.is_nil(save(game).issue)
    end)

    it("keeps 10 error lines and 30 diagnostic lines of 300 characters", function()
      local Companion = loggedIn().ns.Companion
      local long = {}
      for i = 1, 40 do long[i] = string.rep("d", 400) end
      local sync = Companion.BuildSnapshot({}, {
        now = 100, issue = { note = "n", at = 90, zone = string.rep("z", 200), errors = long, diag = long },
      })
      assert.are.same({ 10, 30, 300, 120 }, { #sync.issue.errors, #sync.issue.diag, #sync.issue.diag[1],
                                             #sync.issue.zone })
    end)
  end)
end)
