KorvelSync = {
	["contract"] = 2,
	["seq"] = 1,
}
