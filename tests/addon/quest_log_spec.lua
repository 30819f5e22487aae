-- The quest log as a player leaves it: headers collapsed, a quest selected.
-- The Snapshot still holds every quest, the log ends as the player left it,
-- and dropping a quest from the AI panel goes through the game's own dialog.
local Fixtures = require("fixtures")
local Frames = require("frames")

teardown(Fixtures.removeFiles)

-- Three zones; Wailing Caverns gives a quest item that abandoning destroys.
local function questLog()
  return {
    { header = true, title = "The Barrens" },
    { id = 870, title = "The Forgotten Pools", level = 18,
      objectives = { { text = "Explore the waters of the Forgotten Pools", finished = false } } },
    { id = 855, title = "Centaur Bracers", level = 20, complete = 1 },
    { header = true, title = "Durotar" },
    { id = 840, title = "Conscript of the Horde", level = 10 },
    { header = true, title = "Dungeons" },
    { id = 914, title = "Leaders of the Fang", level = 22, items = "Glowing Gem" },
  }
end

-- A game whose log has the headers `collapsed` (titles) collapsed and the
-- entry `selected` (a quest id or a header title) selected, as the player
-- left it before the UI loaded.
local function gameWithLog(collapsed, selected, inbox, lastSync)
  local game = Fixtures.game(inbox, lastSync)
  game.quests = questLog()
  for _, entry in ipairs(game.quests) do
    for _, title in ipairs(collapsed) do
      if entry.header and entry.title == title then entry.collapsed = true end
    end
  end
  for index, entry in ipairs(game:listedQuests()) do
    if entry.id == selected or (entry.header and entry.title == selected) then game.selectedQuest = index end
  end
  return game
end

-- The headers collapsed and the entry selected, as the player sees them.
local function playerView(game)
  local collapsed = {}
  for _, entry in ipairs(game.quests) do
    if entry.header and entry.collapsed then collapsed[#collapsed + 1] = entry.title end
  end
  local selected = game:listedQuests()[game.selectedQuest]
  return { collapsed = collapsed, selected = selected and (selected.id ~= nil and selected.id or selected.title) }
end

local function questIDs(quests)
  local ids = {}
  for _, quest in ipairs(quests or {}) do ids[#ids + 1] = quest.id end
  return ids
end

describe("the quest log with collapsed headers", function()
  -- Each row: the headers the player collapsed, and the entry selected.
  local cases = {
    { {}, 840 },
    { { "The Barrens" }, 840 },
    { { "Dungeons" }, 855 },
    { { "The Barrens", "Dungeons" }, 840 },
    { { "The Barrens", "Durotar", "Dungeons" }, "Durotar" },
  }
  for _, case in ipairs(cases) do
    local collapsed, selected = case[1], case[2]
    it("saves every quest with " .. #collapsed .. " collapsed, and leaves the log as it was", function()
      local game = gameWithLog(collapsed, selected)
      game:login()
      local before = playerView(game)
      assert.are.same({ collapsed = collapsed, selected = selected }, before)
      local sync = Fixtures.saved(game)
      assert.are.same({ 870, 855, 840, 914 }, questIDs(sync.quests))
      assert.are.equal("Explore the waters of the Forgotten Pools", sync.quests[1].objectives[1].text)
      assert.is_nil(sync.problems)
      assert.are.same(before, playerView(game))
      -- one call expands every header, one more per header the player had collapsed
      assert.are.equal(#collapsed > 0 and #collapsed + 1 or 0, game.headerCalls)
    end)
  end

  it("is read whole once when a QUEST_LOG_UPDATE handler reads it again", function()
    local game = gameWithLog({ "The Barrens", "Dungeons" }, 840)
    game:login()
    local nestedReads = {}
    local listener = game.frames.CreateFrame("Frame")
    listener:RegisterEvent("QUEST_LOG_UPDATE")
    listener:SetScript("OnEvent", function()
      nestedReads[#nestedReads + 1] = #game.ns.API.QuestLog()
    end)
    local sync = Fixtures.saved(game)
    assert.are.same({ 870, 855, 840, 914 }, questIDs(sync.quests))
    assert.are.equal(4, nestedReads[1])
    assert.are.equal(3, game.headerCalls)
    assert.are.same({ collapsed = { "The Barrens", "Dungeons" }, selected = 840 }, playerView(game))
    -- the reader works as before once the handlers are done
    assert.are.equal(4, #game.ns.API.QuestLog())
  end)
end)

describe("dropping a quest from the AI panel", function()
  local function loggedIn(collapsed, selected)
    local skips = {
      { questID = 870, title = "The Forgotten Pools", reason = "far away" },
      { questID = 914, title = "Leaders of the Fang", reason = "" },
    }
    local game = gameWithLog(collapsed, selected, Fixtures.inbox(Fixtures.advice(3, { skips = skips })),
                             Fixtures.lastSave(3))
    game:login()
    return game
  end

  local function dropRow(game, title)
    return Frames.FindButton(game.ns.AIPanel.Frame(), "Drop " .. title)
  end

  -- Each row: the quest, the dialog the game shows, and its text.
  local dialogs = {
    { "The Forgotten Pools", 870, "ABANDON_QUEST", 'Abandon "The Forgotten Pools"?' },
    { "Leaders of the Fang", 914, "ABANDON_QUEST_WITH_ITEMS",
      'Abandoning "Leaders of the Fang" will destroy the following items: Glowing Gem. Abandon anyway?' },
  }
  for _, case in ipairs(dialogs) do
    local title, id, which, text = case[1], case[2], case[3], case[4]
    it("asks with the game's " .. which .. " dialog, under a collapsed header, and drops only on Yes", function()
      local game = loggedIn({ "The Barrens", "Dungeons" }, 840)
      local before = playerView(game)

      dropRow(game, title):Click()
      assert.are.same({ which, text }, { game.popup.which, game.popup.text })
      assert.are.same({ 870, 855, 840, 914 }, questIDs(game.quests))
      assert.are.same(before, playerView(game))

      game:answerPopup(false)
      assert.are.same({ 870, 855, 840, 914 }, questIDs(game.quests))
      assert.truthy(dropRow(game, title))
      assert.is_false(game:said("Dropped"))

      dropRow(game, title):Click()
      game:answerPopup(true)
      local left = {}
      for _, other in ipairs({ 870, 855, 840, 914 }) do
        if other ~= id then left[#left + 1] = other end
      end
      assert.are.same(left, questIDs(game.quests))
      assert.is_true(game:said("Dropped " .. title .. "."))
      assert.is_nil(dropRow(game, title))
      assert.are.same(before.collapsed, playerView(game).collapsed)
      assert.are.equal(0, game.reloads)
    end)
  end

  it("says so when the quest has left the log, and takes it off the panel", function()
    local game = loggedIn({}, 840)
    table.remove(game.quests, 2)
    dropRow(game, "The Forgotten Pools"):Click()
    assert.is_nil(game.popup)
    assert.is_true(game:said("The Forgotten Pools is no longer in your quest log."))
    assert.is_nil(dropRow(game, "The Forgotten Pools"))
  end)
end)
