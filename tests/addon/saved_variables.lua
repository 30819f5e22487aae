-- Saved-variables files as the game writes and reads them: one assignment per
-- variable, tables with tabs, bracketed keys, and list entries followed by
-- their position as a comment. Values the game cannot save (functions) are
-- left out, as the game leaves them out.
local SavedVariables = {}

local format, rep, concat = string.format, string.rep, table.concat

local function quote(text)
  return '"' .. text:gsub('[\\"\n\r%z]', {
    ["\\"] = "\\\\", ['"'] = '\\"', ["\n"] = "\\n", ["\r"] = "\\r", ["\0"] = "\\0",
  }) .. '"'
end

-- Whole numbers as integers, others with the fewest digits that read back.
local function number(x)
  if x == math.floor(x) and math.abs(x) < 2 ^ 53 then return format("%d", x) end
  for digits = 14, 17 do
    local text = format("%." .. digits .. "g", x)
    if tonumber(text) == x then return text end
  end
end

local writeValue

local function sortedKeys(t, listLength)
  local keys = {}
  for k in pairs(t) do
    if not (type(k) == "number" and k >= 1 and k <= listLength and k == math.floor(k)) then
      keys[#keys + 1] = k
    end
  end
  table.sort(keys, function(a, b)
    if type(a) == type(b) and type(a) ~= "boolean" then return a < b end
    return type(a) < type(b)
  end)
  return keys
end

local function writeKey(k)
  if type(k) == "string" then return "[" .. quote(k) .. "]" end
  if type(k) == "number" then return "[" .. number(k) .. "]" end
  return "[" .. tostring(k) .. "]"
end

local savable = { string = true, number = true, boolean = true, table = true }

local function writeTable(t, depth, out)
  local pad = rep("\t", depth + 1)
  out[#out + 1] = "{\n"
  local n = 0
  while t[n + 1] ~= nil do n = n + 1 end
  for i = 1, n do
    if savable[type(t[i])] then
      out[#out + 1] = pad
      writeValue(t[i], depth + 1, out)
      out[#out + 1] = format(", -- [%d]\n", i)
    end
  end
  for _, k in ipairs(sortedKeys(t, n)) do
    local v = t[k]
    if savable[type(v)] and savable[type(k)] and type(k) ~= "table" then
      out[#out + 1] = pad .. writeKey(k) .. " = "
      writeValue(v, depth + 1, out)
      out[#out + 1] = ",\n"
    end
  end
  out[#out + 1] = rep("\t", depth) .. "}"
end

writeValue = function(v, depth, out)
  local kind = type(v)
  if kind == "table" then
    writeTable(v, depth, out)
  elseif kind == "string" then
    out[#out + 1] = quote(v)
  elseif kind == "number" then
    out[#out + 1] = number(v)
  else
    out[#out + 1] = tostring(v)
  end
end

-- The Lua text of one value, as the game writes it inside a file.
function SavedVariables.Value(v)
  local out = {}
  writeValue(v, 0, out)
  return concat(out)
end

-- The file text for `values` (name to value), in the order of `names`.
function SavedVariables.Write(values, names)
  local out = {}
  for _, name in ipairs(names) do
    out[#out + 1] = "\n" .. name .. " = "
    local v = values[name]
    if savable[type(v)] then writeValue(v, 0, out) else out[#out + 1] = "nil" end
  end
  out[#out + 1] = "\n"
  return concat(out)
end

-- The variables a saved-variables file sets, loaded as the game loads it.
function SavedVariables.Read(text)
  local chunk = assert(loadstring(text, "=SavedVariables"))
  local env = {}
  setfenv(chunk, env)
  chunk()
  return env
end

return SavedVariables
