KorvelCharDB = {
	["minimap"] = {
		["hide"] = true,
	},
}
KorvelSync = nil
