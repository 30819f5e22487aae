-- Saved-variables files in the game's own style, and a canonical dump of what
-- Lua 5.1 holds after loading such a file. Used by the contract tests to
-- compare our Lua reader with the real Lua.
--
--   lua5.1 sv_writer.lua gen SEED COUNT DIR   writes DIR/case_<n>.lua and
--                                             DIR/case_<n>.dump, n = 1..COUNT
--   lua5.1 sv_writer.lua dump FILE...         writes FILE.dump for each FILE
--   lua5.1 sv_writer.lua inbox FILE...        loads each FILE as the game loads
--                                             an addon file, called with nil
--                                             and a namespace table ns, and
--                                             writes FILE.dump holding the line
--                                             companionInbox=<value of
--                                             ns.companionInbox>; fails if the
--                                             file sets a global
--
-- Canonical dump, one line per global that holds a value, sorted by name:
--   <hex of name>=<value>
-- where a value is true, false, n<%.17g> (negative zero printed as 0),
-- s<hex of bytes>, [v,v,...] for a table whose keys are exactly 1..n, and
-- {<hex of key text>:v,...} sorted by key text for any other table. Tables
-- are first reduced the way the companion reads them: entries holding nil or
-- an empty table are dropped, a table left empty is nil, keys are written as
-- text (numbers in plain decimal with the fewest digits), and entries keyed
-- by anything but a string, number or boolean are dropped from maps. The
-- inbox dump keeps empty tables as {}, since the addon sees them.

local format, byte, char, concat = string.format, string.byte, string.char, table.concat

local function hex(s)
  return (s:gsub(".", function(c) return format("%02x", byte(c)) end))
end

-- Plain decimal text of a number with the fewest digits that read back to it.
local function key_number(x)
  if x ~= x or x == math.huge or x == -math.huge then return nil end
  if x == 0 then
    if 1 / x < 0 then return "-0" end
    return "0"
  end
  local s
  for p = 0, 16 do
    s = format("%." .. p .. "e", x)
    if tonumber(s) == x then break end
  end
  local sign, int, frac, exp = s:match("^(-?)(%d)%.?(%d*)e([-+]%d+)$")
  local digits = int .. frac
  exp = tonumber(exp)
  local out
  if exp < 0 then
    out = "0." .. string.rep("0", -exp - 1) .. digits
  elseif #digits <= exp + 1 then
    out = digits .. string.rep("0", exp + 1 - #digits)
  else
    out = digits:sub(1, exp + 1) .. "." .. digits:sub(exp + 2)
  end
  return sign .. out
end

local function key_text(k)
  local t = type(k)
  if t == "string" then return k end
  if t == "number" then return key_number(k) end
  if t == "boolean" then return tostring(k) end
  return nil
end

local canon

local function canon_table(t, keep_empty)
  local entries = {}
  for k, v in pairs(t) do
    local c = canon(v, keep_empty)
    if c ~= nil then entries[#entries + 1] = { k, c } end
  end
  local n = #entries
  if n == 0 then
    if keep_empty then return "{}" end
    return nil
  end
  local is_list = true
  for _, e in ipairs(entries) do
    local k = e[1]
    if type(k) ~= "number" or k ~= math.floor(k) or k < 1 or k > n then
      is_list = false
      break
    end
  end
  if is_list then
    local items = {}
    for _, e in ipairs(entries) do items[e[1]] = e[2] end
    return "[" .. concat(items, ",") .. "]"
  end
  local pairs_out = {}
  for _, e in ipairs(entries) do
    local text = key_text(e[1])
    if text ~= nil then pairs_out[#pairs_out + 1] = { hex(text), e[2] } end
  end
  table.sort(pairs_out, function(a, b) return a[1] < b[1] end)
  local parts = {}
  for i, p in ipairs(pairs_out) do parts[i] = p[1] .. ":" .. p[2] end
  return "{" .. concat(parts, ",") .. "}"
end

canon = function(v, keep_empty)
  local t = type(v)
  if t == "nil" then return nil end
  if t == "boolean" then return tostring(v) end
  if t == "number" then
    if v == 0 then return "n0" end
    return "n" .. format("%.17g", v)
  end
  if t == "string" then return "s" .. hex(v) end
  if t == "table" then return canon_table(v, keep_empty) end
  error("unexpected " .. t)
end

local function dump_file(path)
  local f = assert(loadfile(path))
  local env = {}
  setfenv(f, env)
  f()
  local lines = {}
  for name, value in pairs(env) do
    local c = canon(value)
    if c ~= nil then lines[#lines + 1] = hex(name) .. "=" .. c end
  end
  table.sort(lines)
  local out = assert(io.open(path .. ".dump", "wb"))
  out:write(concat(lines, "\n"), "\n")
  out:close()
end

local function dump_inbox(path)
  local f = assert(loadfile(path))
  local env = {}
  setfenv(f, env)
  local ns = {}
  f(nil, ns)
  local name = next(env)
  if name ~= nil then error(path .. " sets the global " .. tostring(name)) end
  local out = assert(io.open(path .. ".dump", "wb"))
  out:write("companionInbox=", canon(ns.companionInbox, true) or "nil", "\n")
  out:close()
end

-- Random data ---------------------------------------------------------------

local state = 1
local function seed(s) state = s % 2147483646 + 1 end
-- 1..n (Park-Miller; every product stays exact in a double).
local function rand(n)
  state = (state * 16807) % 2147483647
  return state % n + 1
end
local function chance(percent) return rand(100) <= percent end

local special_numbers = {
  0, 1, -1, 0.1, -0.0, 1e21, 2 ^ 53, 2 ^ 53 + 2, -(2 ^ 63), 1e15, 1e15 - 1,
  5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 1e-5, 123456.5,
  1234567.5, 0.5, 3.0, 1 / 3, 255, 1e100,
}

local function random_number()
  local r = rand(4)
  if r == 1 then return special_numbers[rand(#special_numbers)] end
  if r == 2 then return rand(2000001) - 1000001 end
  if r == 3 then return (rand(2147483646) / 2147483647) * 10 ^ (rand(40) - 20) end
  return -(rand(2147483646) / 2147483647)
end

local words = { "quest", "zone", "x", "y", "name", "level", "_id", "Mob2", "a_b", "KEY" }
local unicode = { "é", "ñ", "Ünïcödé", "日本語", "🐉", "Ж", "ß" }

local function random_string()
  local r = rand(6)
  if r == 1 then return words[rand(#words)] end
  if r == 2 then return unicode[rand(#unicode)] .. words[rand(#words)] end
  if r == 3 then
    -- every byte value, shuffled a little
    local bytes = {}
    local start = rand(256) - 1
    for i = 0, 255 do bytes[#bytes + 1] = char((start + i) % 256) end
    return concat(bytes)
  end
  local parts = {}
  for i = 1, rand(12) - 1 do parts[i] = char(rand(256) - 1) end
  return concat(parts)
end

-- String text in one of the styles Lua accepts.
local function write_string(s)
  local style = rand(4)
  if style == 1 then
    -- Lua's own %q (a line feed becomes a backslash and a real line break);
    -- a raw carriage return is no string byte in Lua, so escape it.
    return (format("%q", s):gsub("\r", "\\r"))
  elseif style == 2 then
    -- the game's style: backslash escapes for the few bytes that need them
    return '"' .. s:gsub('[\\"\n\r%z]', { ["\\"] = "\\\\", ['"'] = '\\"', ["\n"] = "\\n",
                                          ["\r"] = "\\r", ["\0"] = "\\000" }) .. '"'
  elseif style == 3 then
    -- decimal escapes for everything outside printable ASCII, single quotes
    return "'" .. s:gsub("[^%w ]", function(c) return format("\\%03d", byte(c)) end) .. "'"
  end
  -- a long bracket, when the text allows one (Lua turns \r into \n there)
  if not s:find("\r", 1, true) then
    for level = s:find("[", 1, true) and 1 or 0, 3 do
      local close = "]" .. string.rep("=", level) .. "]"
      if not s:find(close, 1, true) and s:sub(-1 - level) ~= "]" .. string.rep("=", level) then
        local open = "[" .. string.rep("=", level) .. "["
        return open .. "\n" .. s .. close
      end
    end
  end
  return format("%q", s):gsub("\r", "\\r")
end

local function write_number(x)
  if x == math.floor(x) and math.abs(x) < 2 ^ 53 and chance(80) then
    if x >= 0 and x < 4096 and chance(20) then return format("0x%X", x) end
    return format("%d", x)
  end
  if chance(30) then return format("%.14g", x) end
  return format("%.17g", x)
end

local random_value

-- Keys for a map part: distinct key texts, never a number from 1 to
-- `positional` (those positions belong to the list part).
local function random_key(used, positional)
  for _ = 1, 20 do
    local r = rand(10)
    local k
    if r <= 5 then
      k = random_string()
    elseif r <= 7 then
      k = rand(100000) - 50
    elseif r == 8 then
      k = ({ 1.5, 0.1, 1e21, -7.25, 2 ^ 53, 0.001 })[rand(6)]
    elseif r == 9 then
      k = rand(2) == 1
    else
      k = words[rand(#words)]
    end
    local is_position = type(k) == "number" and k >= 1 and k <= positional and k == math.floor(k)
    local text = key_text(k)
    if not is_position and not used[text] then
      used[text] = true
      return k
    end
  end
  return nil
end

local keywords = {}
for w in ("and break do else elseif end false for function if in local nil not or "
          .. "repeat return then true until while"):gmatch("%a+") do
  keywords[w] = true
end

local function write_key(k)
  if type(k) == "string" then
    if k:match("^[%a_][%w_]*$") and not keywords[k] and chance(30) then
      return k .. " = "
    end
    -- the blanks keep a long-bracket key from reading as "[[["
    return "[ " .. write_string(k) .. " ] = "
  end
  if type(k) == "number" then return "[" .. write_number(k) .. "] = " end
  return "[" .. tostring(k) .. "] = "
end

local function write_table(depth, indent)
  local pad = string.rep("\t", indent + 1)
  local lines = { "{" }
  local shape = rand(3)   -- 1 list, 2 map, 3 mixed
  local positional = 0
  if shape ~= 2 then positional = rand(6) - 1 end
  for i = 1, positional do
    local v
    if chance(5) then v = "nil" elseif chance(5) then v = "{}" else v = random_value(depth + 1, indent + 1) end
    lines[#lines + 1] = pad .. v .. ", -- [" .. i .. "]"
  end
  if shape ~= 1 then
    local used = {}
    for _ = 1, rand(6) - 1 do
      local k = random_key(used, positional)
      if k ~= nil then
        local v
        if chance(5) then v = "nil" else v = random_value(depth + 1, indent + 1) end
        lines[#lines + 1] = pad .. write_key(k) .. v .. ","
      end
    end
  end
  if chance(10) then lines[#lines + 1] = pad .. "--[==[ a block\ncomment ]==]" end
  lines[#lines + 1] = string.rep("\t", indent) .. "}"
  return concat(lines, "\n")
end

random_value = function(depth, indent)
  local r = rand(depth < 4 and 10 or 6)
  if r == 1 then return tostring(chance(50)) end
  if r <= 3 then return write_number(random_number()) end
  if r <= 6 then return write_string(random_string()) end
  return write_table(depth, indent)
end

local function generate(seed_value, count, dir)
  seed(seed_value)
  for n = 1, count do
    local path = format("%s/case_%d.lua", dir, n)
    local out = assert(io.open(path, "wb"))
    if chance(20) then out:write("\n") end
    for g = 1, rand(4) do
      local value
      if chance(10) then value = "nil" else value = random_value(0, 0) end
      -- (not format's %s: Lua 5.1 cuts short texts at a NUL byte there)
      out:write("KorvelVar", g, " = ", value, "\n")
    end
    out:close()
    dump_file(path)
  end
end

local command = arg[1]
if command == "gen" then
  generate(tonumber(arg[2]), tonumber(arg[3]), arg[4])
elseif command == "dump" then
  for i = 2, #arg do dump_file(arg[i]) end
elseif command == "inbox" then
  for i = 2, #arg do dump_inbox(arg[i]) end
else
  io.stderr:write("usage: sv_writer.lua gen SEED COUNT DIR | dump FILE... | inbox FILE...\n")
  os.exit(2)
end
