
KorvelSync = {
	["contract"] = 1,
	["addon"] = "2.4.1",
	["seq"] = 42,
	["requestSeq"] = 42,
	["reason"] = "sync",
	["savedAt"] = 1714550000,
	["character"] = {
		["key"] = "Thrall-Whitemane",
		["name"] = "Thrall",
		["realm"] = "Whitemane",
		["level"] = 23,
		["class"] = "SHAMAN",
		["race"] = "Orc",
		["faction"] = "Horde",
		["xp"] = 4410.5,
		["xpMax"] = 13000,
		["rested"] = 2200,
		["money"] = 153042,
		["professions"] = {
			["Mining"] = 75,
			["Herbalism"] = 60,
		},
		["talents"] = {
			["unspent"] = 1,
			["trees"] = {
				{
					["name"] = "Enhancement",
					["points"] = 13,
				}, -- [1]
			},
			["picks"] = {
				{
					["tree"] = 2,
					["name"] = "Ancestral Knowledge",
					["rank"] = 5,
					["max"] = 5,
				}, -- [1]
			},
		},
	},
	["mode"] = "leveling",
	["location"] = {
		["mapID"] = 1413,
		["zone"] = "The Barrens",
		["subzone"] = "The Crossroads",
		["x"] = 0.5194,
		["y"] = 0.3031,
		["world"] = {
			["c"] = 1,
			["x"] = -441,
			["y"] = -2596,
		},
	},
	["quests"] = {
		{
			["id"] = 870,
			["title"] = "The Forgotten Pools",
			["level"] = 18,
			["xp"] = 1450,
			["objectives"] = {
				{
					["text"] = "Explore the waters of the Forgotten Pools",
					["have"] = 0,
					["need"] = 1,
				}, -- [1]
			},
		}, -- [1]
		{
			["id"] = 855,
			["title"] = "Centaur Bracers",
			["level"] = 20,
			["complete"] = true,
		}, -- [2]
	},
	["pickups"] = {
		{
			["id"] = 848,
			["title"] = "Fungal Spores",
			["giver"] = "Apothecary Helbrim",
		}, -- [1]
	},
	["plan"] = {
		["steps"] = {
			{
				["kind"] = "turnin",
				["text"] = "Hand in Centaur Bracers",
				["at"] = {
					["c"] = 1,
					["x"] = -441,
					["y"] = -2596,
				},
			}, -- [1]
		},
		["xpPerHour"] = 21500.7,
		["hub"] = {
			["name"] = "The Crossroads",
			["minLevel"] = 15,
			["maxLevel"] = 25,
		},
	},
	["gear"] = {
		{
			["slot"] = 16,
			["itemID"] = 6505,
			["name"] = "Crescent Staff",
			["quality"] = 2,
			["stats"] = {
				["ITEM_MOD_STAMINA_SHORT"] = 7,
			},
		}, -- [1]
	},
	["bags"] = {
		["free"] = 0,
		["items"] = 64,
	},
	["endgame"] = {
		["honor"] = "not yet",
		["reputations"] = {
			{
				["name"] = "Orgrimmar",
				["standing"] = "Friendly",
				["value"] = 3100,
				["max"] = 6000,
			}, -- [1]
		},
	},
	["mountGoal"] = {
		["name"] = "Riding",
		["level"] = 40,
		["cost"] = 900000,
		["money"] = 153042,
		["short"] = 746958,
		["percent"] = 17,
		["levelsLeft"] = 17,
		["perLevel"] = 0,
		["status"] = "saving",
	},
	["notable"] = {
		{
			["id"] = "wailing",
			["title"] = "Wailing Caverns",
			["kind"] = "dungeon",
			["minLevel"] = 17,
			["reward"] = "Armor",
		}, -- [1]
		{
			["title"] = "half written",
		}, -- [2]
	},
	["weekLog"] = {
		{
			["day"] = "2024-05-01",
			["level"] = 22,
			["minutes"] = 95.5,
			["xp"] = 18000,
		}, -- [1]
	},
	["problems"] = {
		"bags: bag 3 not ready", -- [1]
	},
}
KorvelCharDB = {
	["minimap"] = {
		["hide"] = false,
	},
}
