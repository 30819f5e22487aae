-- Characters for the game model: what the game would report about them.
local Characters = {}

local function item(id, name, quality, itemLevel, minLevel, equipLoc, subType)
  return { id = id, name = name, quality = quality, itemLevel = itemLevel, minLevel = minLevel,
           equipLoc = equipLoc, subType = subType, icon = 130000 + id, sell = itemLevel * 11 }
end

-- Thrall of Whitemane, level 20 in the Barrens, with "The Forgotten Pools"
-- (870) and "Centaur Bracers" (855) in his log.
function Characters.thrall()
  return {
    player = {
      name = "Thrall", realm = "Whitemane", level = 20, class = "Shaman", classFile = "SHAMAN",
      race = "Orc", raceFile = "Orc", faction = "Horde", xp = 1000, xpMax = 8800, rested = 2200,
      money = 123456, inGroup = false,
    },
    map = {
      mapID = 1413, x = 0.51943, y = 0.30312, zone = "The Barrens", subzone = "The Crossroads",
      continent = 1, north = -441.3, west = -2596.6,
    },
    quests = {
      { header = true, title = "The Barrens" },
      { id = 870, title = "The Forgotten Pools", level = 18,
        objectives = { { text = "Explore the waters of the Forgotten Pools", finished = false } } },
      { id = 855, title = "Centaur Bracers", level = 20, complete = 1,
        objectives = { { text = "Centaur Bracers: 15/15", finished = true } } },
    },
    items = {
      [6505] = item(6505, "Crescent Staff", 2, 25, 20, "INVTYPE_2HWEAPON", "Staves"),
      [6508] = item(6508, "Infantry Cloak", 1, 12, 7, "INVTYPE_CLOAK", "Cloth"),
    },
    equipped = { [15] = 6508, [16] = 6505 },
    bags = { [0] = { slots = 16, free = 5 }, [1] = { slots = 10, free = 2 } },
    talentTabs = {
      { name = "Elemental", talents = { { name = "Convection", rank = 0, max = 5 } } },
      { name = "Enhancement", talents = { { name = "Ancestral Knowledge", rank = 5, max = 5 },
                                          { name = "Shield Specialization", rank = 5, max = 5 } } },
      { name = "Restoration", talents = { { name = "Improved Healing Wave", rank = 0, max = 5 } } },
    },
    unspentTalents = 1,
    skills = {
      { header = true, name = "Professions" },
      { name = "Mining", rank = 75 },
      { name = "Herbalism", rank = 60 },
      { header = true, name = "Secondary Skills" },
      { name = "Fishing", rank = 12 },
      { header = true, name = "Weapon Skills" },
      { name = "Staves", rank = 100 },
    },
  }
end

-- A level 40 character with a full quest log (30 quests of 8 objectives,
-- titles in the game's colour and link codes), 19 items worn and full bags.
function Characters.full()
  local c = Characters.thrall()
  c.player.name, c.player.level, c.player.xp, c.player.xpMax = "Brakka", 40, 40000, 85700
  local quests = {}
  for i = 1, 30 do
    if i % 10 == 1 then quests[#quests + 1] = { header = true, title = "Zone " .. i } end
    local objectives = {}
    for j = 1, 8 do
      objectives[j] = { text = "Objective " .. j .. " of quest " .. i .. ": " .. (j - 1) .. "/" .. j, finished = false }
    end
    local title = "Quest number " .. i
    if i == 1 then title = "|cffffd000|Hquest:1001:40|h[Quest number 1]|h|r" end
    if i == 2 then title = "|cff808080Quest number 2|r" end
    quests[#quests + 1] = { id = 1000 + i, title = title, level = 35 + i % 8, group = i % 5 == 0 and 5 or 0,
                            complete = i % 7 == 0 and 1 or nil, objectives = objectives }
  end
  c.quests = quests
  c.items, c.equipped = {}, {}
  for slot = 1, 19 do
    local id = 7000 + slot
    c.items[id] = item(id, "Worn item " .. slot, slot % 5, 30 + slot, 25 + slot, "INVTYPE_SLOT" .. slot, "Mail")
    c.equipped[slot] = id
  end
  c.bags = {}
  for bag = 0, 4 do c.bags[bag] = { slots = 16, free = 0 } end
  return c
end

return Characters
