KorvelSync = {
	CONTRACT = 1,
	requestseq = 0x10,
	mountGoal = {
		name = "R", level = 40, cost = 9e5, money = 1, short = 2, percent = 3, levelsLeft = .5, status = "s", riding = 75, perLevel = -0,
	},
	bags = { free = 0 },
	gear = { { slot = 1, stats = { [1] = 2.5, x = 1e20 } } },
}
