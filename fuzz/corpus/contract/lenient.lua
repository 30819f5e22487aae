KorvelSync = {
	["contract"] = 1,
	["seq"] = 3,
	["character"] = {
		["xp"] = 1234.5,
		["talents"] = {
			["picks"] = {
				{
					["tree"] = 2,
					["name"] = "Improved Frostbolt",
					["rank"] = 5,
				}, -- [1]
			},
		},
	},
	["endgame"] = {
		["honor"] = "rank 3",
		["resistances"] = {
			["fire"] = 15,
		},
		["runs"] = {
			["open"] = {
				["name"] = "Stratholme",
				["minutes"] = 12.5,
			},
		},
	},
	["mountGoal"] = {
		["name"] = "Riding",
		["cost"] = "900g",
	},
	["notable"] = {
		{
			["title"] = "no id",
		}, -- [1]
		{
			["id"] = "ony",
			["minLevel"] = 60,
		}, -- [2]
	},
	["weekLog"] = {
		{
			["day"] = "2024-05-01",
			["level"] = 0,
		}, -- [1]
		{
			["day"] = "2024-05-02",
			["level"] = 22,
			["minutes"] = 61.5,
		}, -- [2]
	},
}
