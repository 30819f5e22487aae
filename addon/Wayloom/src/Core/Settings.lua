-- The companion link's per-character settings, kept in KorvelCharDB.companion.
-- Load repairs whatever an older addon version left there, so the rest of the
-- addon can trust every value's type.
local _, ns = ...

local Settings = {}
ns.Settings = Settings

-- Switches the player can change, with their defaults.
Settings.DEFAULTS = {
  sendOnFlight = true,    -- a queued request leaves with the next flight
  chatLog = false,        -- switch on the game's chat log for the companion
  syncButton = true,      -- offer "Ask AI" after a level-up, turn-in or gear change
  resaveOnFlight = true,  -- save again on the next flight after such a change
}

-- Returns the character's table (a new one when `charDB` is not a table) and
-- its settings, filled with defaults where a value is missing or of the wrong
-- kind. `showPanel` is nil until the player shows or hides the panel (and
-- again after "/kv panel auto"): the panel then appears by itself once advice
-- exists.
function Settings.Load(charDB)
  if type(charDB) ~= "table" then charDB = {} end
  local settings = charDB.companion
  if type(settings) ~= "table" then
    settings = {}
    charDB.companion = settings
  end
  for name, default in pairs(Settings.DEFAULTS) do
    if type(settings[name]) ~= "boolean" then settings[name] = default end
  end
  if type(settings.showPanel) ~= "boolean" then settings.showPanel = nil end
  return charDB, settings
end
