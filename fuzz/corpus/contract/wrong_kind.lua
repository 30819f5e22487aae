KorvelSync = {
	["contract"] = 1,
	["quests"] = {
		{
			["id"] = 1,
			["level"] = 12.5,
		}, -- [1]
	},
}
