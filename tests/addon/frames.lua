-- The game's frames, as far as the addon uses them: frames, buttons and font
-- strings with points, sizes, scripts, events and texts. A region is visible
-- when it and all its parents are shown.
local Frames = {}

local LINE_HEIGHT, CHAR_WIDTH = 12, 6

local Region = {}
Region.__index = Region

function Region:Show() self.shown = true end
function Region:Hide() self.shown = false end
function Region:IsShown() return self.shown end
function Region:IsVisible()
  local region = self
  while region do
    if not region.shown then return false end
    region = region.parent
  end
  return true
end
function Region:SetPoint(point, ...)
  local args = { ... }
  local relativeTo, relativePoint = self.parent, point
  if type(args[1]) == "table" then
    relativeTo = table.remove(args, 1)
    relativePoint = table.remove(args, 1)
  end
  self.point = { point, relativeTo, relativePoint, args[1] or 0, args[2] or 0 }
end
function Region:GetPoint()
  if not self.point then return nil end
  return unpack(self.point, 1, 5)
end
function Region:ClearAllPoints() self.point = nil end
function Region:SetWidth(width) self.width = width end
function Region:SetHeight(height) self.height = height end
function Region:SetSize(width, height) self.width, self.height = width, height end
function Region:GetWidth() return self.width end
function Region:GetHeight() return self.height end

local FontString = setmetatable({}, Region)
FontString.__index = FontString

function FontString:SetText(text) self.text = text end
function FontString:GetText() return self.text end
function FontString:SetTextColor(r, g, b, a) self.color = { r, g, b, a } end
function FontString:SetJustifyH(justify) self.justify = justify end
function FontString:SetWordWrap(wrap) self.wrap = wrap end
-- Wrapped lines at a fixed character width.
function FontString:GetStringHeight()
  local width = self.width > 0 and self.width or 300
  local perLine = math.max(math.floor(width / CHAR_WIDTH), 1)
  return math.max(math.ceil(#(self.text or "") / perLine), 1) * LINE_HEIGHT
end

local Frame = setmetatable({}, Region)
Frame.__index = Frame

function Frame:SetScript(name, handler) self.scripts[name] = handler end
function Frame:GetScript(name) return self.scripts[name] end
function Frame:RegisterEvent(event) self.events[event] = true end
function Frame:UnregisterEvent(event) self.events[event] = nil end
function Frame:IsEventRegistered(event) return self.events[event] == true end
function Frame:SetMovable(movable) self.movable = movable end
function Frame:EnableMouse(enable) self.mouse = enable end
function Frame:RegisterForDrag(...) self.drag = { ... } end
function Frame:SetFrameStrata(strata) self.strata = strata end
function Frame:SetClampedToScreen(clamped) self.clamped = clamped end
function Frame:StartMoving() self.moving = true end
function Frame:StopMovingOrSizing() self.moving = false end
function Frame:CreateFontString()
  local text = setmetatable({ parent = self, shown = true, width = 0, height = 0 }, FontString)
  self.regions[#self.regions + 1] = text
  return text
end

local Backdrop = {}
function Backdrop:SetBackdrop(backdrop) self.backdrop = backdrop end
function Backdrop:SetBackdropColor(...) self.backdropColor = { ... } end

local Button = setmetatable({}, Frame)
Button.__index = Button

-- A button's own label, made on first use as the game's templates do.
function Button:GetFontString()
  if not self.label then self.label = self:CreateFontString() end
  return self.label
end
function Button:SetText(text) self:GetFontString():SetText(text) end
function Button:GetText() return self.label and self.label:GetText() end
-- A click by the player (only on a visible button, as on screen).
function Button:Click()
  assert(self:IsVisible(), "clicked a hidden button")
  local handler = self.scripts.OnClick
  if handler then handler(self, "LeftButton", true) end
end

local kinds = { Frame = Frame, Button = Button }

-- A registry of the frames of one UI session.
function Frames.new()
  local registry = { all = {} }
  registry.root = setmetatable({ shown = true, width = 1920, height = 1080, scripts = {},
                                 events = {}, regions = {}, children = {} }, Frame)

  function registry.CreateFrame(kind, name, parent, template)
    local class = assert(kinds[kind], "the model has no frame kind " .. tostring(kind))
    local frame = setmetatable({
      kind = kind, name = name, parent = parent or registry.root, template = template,
      shown = true, width = 0, height = 0, scripts = {}, events = {}, regions = {}, children = {},
    }, class)
    if template and template:find("BackdropTemplate") then
      frame.SetBackdrop, frame.SetBackdropColor = Backdrop.SetBackdrop, Backdrop.SetBackdropColor
    end
    local parentFrame = frame.parent
    parentFrame.children[#parentFrame.children + 1] = frame
    registry.all[#registry.all + 1] = frame
    return frame
  end

  -- Calls every frame that registered `event`.
  function registry.Fire(event, ...)
    for _, frame in ipairs(registry.all) do
      if frame.events[event] and frame.scripts.OnEvent then frame.scripts.OnEvent(frame, event, ...) end
    end
  end

  return registry
end

-- The texts a player sees inside `frame`, top to bottom in creation order.
function Frames.VisibleTexts(frame)
  local texts = {}
  local function walk(region)
    if not region.shown then return end
    for _, text in ipairs(region.regions or {}) do
      if text.shown and text.text and text.text ~= "" then texts[#texts + 1] = text.text end
    end
    for _, child in ipairs(region.children or {}) do walk(child) end
  end
  walk(frame)
  return texts
end

-- The visible buttons inside `frame` whose label or text contains `text`.
function Frames.FindButton(frame, text)
  local found
  local function walk(region)
    if found or not region.shown then return end
    if region.kind == "Button" then
      for _, label in ipairs(region.regions) do
        if label.shown and label.text and label.text:find(text, 1, true) then
          found = region
          return
        end
      end
    end
    for _, child in ipairs(region.children or {}) do walk(child) end
  end
  walk(frame)
  return found
end

return Frames
