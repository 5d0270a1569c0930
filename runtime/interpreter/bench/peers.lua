-- The Lua 5.4 side of compare-peers: the algorithms of programs/*.vesk.
-- Usage: lua5.4 peers.lua NAME   runs one of them once and checks its
-- result; compare-peers times the whole process.

local benchmarks = {}

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

benchmarks.fib = function()
  return fib(32) == 2178309
end

benchmarks.while_sum = function()
  local i, total = 0, 0
  while i < 30000000 do
    total = total + i
    i = i + 1
  end
  return total == 449999985000000
end

local Square = {}
Square.__index = Square
function Square.new(side) return setmetatable({side = side}, Square) end
function Square:area() return self.side * self.side end

local Rectangle = {}
Rectangle.__index = Rectangle
function Rectangle.new(width, height) return setmetatable({width = width, height = height}, Rectangle) end
function Rectangle:area() return self.width * self.height end

benchmarks.interface_calls = function()
  local shapes = {Square.new(2), Rectangle.new(2, 3)}
  local total, i = 0, 0
  while i < 5000000 do
    total = total + shapes[i % 2 + 1]:area()
    i = i + 1
  end
  return total == 25000000
end

benchmarks.list_sum = function()
  local list = {}
  local i = 0
  while i < 3000000 do
    list[#list + 1] = i
    i = i + 1
  end
  local total = 0
  for _, element in ipairs(list) do total = total + element end
  return total == 4499998500000
end

local function apply(f, value) return f(value) end

benchmarks.captured_lambda = function()
  local step = 3
  local add = function(x) return x + step end
  local total, i = 0, 0
  while i < 10000000 do
    total = apply(add, total)
    i = i + 1
  end
  return total == 30000000
end

benchmarks.field_update = function()
  local c = {count = 0, step = 2}
  local i = 0
  while i < 10000000 do
    c.count = c.count + c.step
    i = i + 1
  end
  return c.count == 20000000
end

-- Lua has no value objects: a record is a table with a metatable, and
-- equality compares the type and then every field.
local Record = {}
Record.__index = Record
Record.__eq = function(a, b)
  return getmetatable(a) == getmetatable(b) and a.id == b.id and a.width == b.width and a.height == b.height and
      a.depth == b.depth and a.name == b.name and a.title == b.title and a.note == b.note and
      a.visible == b.visible and a.ratio == b.ratio and a.order == b.order
end

local function record(suffix)
  return setmetatable({id = 7, width = 640, height = 480, depth = 3, name = "panel" .. suffix,
                       title = "Settings" .. suffix, note = "a note" .. suffix, visible = true, ratio = 1.5,
                       order = 42}, Record)
end

benchmarks.value_equality = function()
  local x, y = record(""), record("")
  local equal, i = 0, 0
  while i < 1000000 do
    if x == y then equal = equal + 1 end
    i = i + 1
  end
  return equal == 1000000
end

local Desc = {}
Desc.__index = Desc
Desc.__eq = function(a, b)
  if getmetatable(a) ~= getmetatable(b) or a.kind ~= b.kind or a.label ~= b.label then return false end
  local left, right = a.children, b.children
  if #left ~= #right then return false end
  for index = 1, #left do
    if left[index] ~= right[index] then return false end
  end
  return true
end
local function desc(kind, label, children)
  return setmetatable({kind = kind, label = label, children = children}, Desc)
end

local Panel = {}
Panel.__index = Panel
function Panel:describe()
  local children = {}
  for index, child in ipairs(self.children) do children[index] = child:describe() end
  return desc("panel", self.label, children)
end

local Leaf = {}
Leaf.__index = Leaf
function Leaf:describe() return desc("leaf", self.label, {}) end

local function build(depth, label)
  if depth == 0 then return setmetatable({label = label}, Leaf) end
  local children = {}
  for i = 0, 3 do children[i + 1] = build(depth - 1, label .. "." .. tostring(i)) end
  return setmetatable({label = label, children = children}, Panel)
end

local function count(d)
  local total = 1
  for _, child in ipairs(d.children) do total = total + count(child) end
  return total
end

benchmarks.tree_describe = function()
  local root = build(4, "root")
  local last = desc("none", "", {})
  local changes, round = 0, 0
  while round < 1000 do
    local description = root:describe()
    if description ~= last then changes = changes + 1 end
    last = description
    round = round + 1
  end
  return changes == 1 and count(last) == 341
end

benchmarks.string_map = function()
  local map = {}
  local i = 0
  while i < 300000 do
    map["key" .. i] = i
    i = i + 1
  end
  local found = 0
  i = 0
  while i < 300000 do
    if map["key" .. i] == i then found = found + 1 end
    i = i + 1
  end
  return found == 300000
end

benchmarks.builder_append = function()
  local parts = {}
  local i = 0
  while i < 2000000 do
    parts[#parts + 1] = tostring(i)
    i = i + 1
  end
  return #table.concat(parts) == 12888890
end

benchmarks.empty = function() return true end

-- Lua has no field defaults: a constructor fills the four fields.
local function newSettings()
  return {tags = {}, limits = {}, name = "unnamed", retries = 3}
end

benchmarks.field_initializers = function()
  local total = 0
  local i = 0
  while i < 100000 do
    local s = newSettings()
    total = total + s.retries + #s.tags + #s.limits + #s.name
    i = i + 1
  end
  return total == 1000000
end

local name = arg[1]
local benchmark = benchmarks[name]
if not benchmark then
  io.stderr:write("no benchmark named " .. tostring(name) .. "\n")
  os.exit(2)
end
if not benchmark() then
  io.stderr:write(name .. " answered a wrong result\n")
  os.exit(1)
end
