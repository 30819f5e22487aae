
KorvelSync = {
	["contract"] = 1,
	["seq"] = 42,
	["character"] = {
		["key"] = "Thrall-Whitemane",
		["money"] = 153042,
		["x"] = 0.75268385107468,
	},
	["problems"] = {
		"bags: bag 3 not ready", -- [1]
	},
}
KorvelCharDB = nil
