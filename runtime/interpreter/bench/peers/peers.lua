-- The peer side of the interpreter benchmarks in Lua 5.4: the same
-- algorithms as the guest programs, each timed around the algorithm alone.
-- Usage: lua5.4 peers.lua RUNS NAME...   prints "NAME SECONDS" per run.
-- os.clock is the process's processor time; the algorithms are single
-- threaded and never block, so it measures what a wall clock would.

local benchmarks = {}

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
benchmarks.fib = function() return fib(30) end

benchmarks.while_sum = function()
  local i, total = 0, 0
  while i < 10000000 do
    total = total + i
    i = i + 1
  end
  return total
end

local Box = {}
Box.__index = Box
function Box.new() return setmetatable({x = 0}, Box) end
function Box:m() return 1 end

benchmarks.dispatch = function()
  local box = Box.new()
  local i, total = 0, 0
  while i < 10000000 do
    total = total + box:m()
    i = i + 1
  end
  return total
end

benchmarks.fields = function()
  local box = Box.new()
  local i = 0
  while i < 10000000 do
    box.x = box.x + 1
    i = i + 1
  end
  return box.x
end

local function prefilled(count)
  local list = {}
  for i = 1, count do list[i] = i - 1 end
  return list
end

benchmarks.for_each = {
  setup = function() return prefilled(1000000) end,
  run = function(list)
    local total = 0
    for _, element in ipairs(list) do total = total + element end
    return total
  end,
}

benchmarks.append_sum = function()
  local list = {}
  local i = 0
  while i < 1000000 do
    list[#list + 1] = i
    i = i + 1
  end
  local total = 0
  for _, element in ipairs(list) do total = total + element end
  return total
end

local runs = tonumber(arg[1])
for index = 2, #arg do
  local name = arg[index]
  local benchmark = benchmarks[name]
  if not benchmark then error("unknown benchmark " .. name) end
  for _ = 1, runs do
    local input
    local body = benchmark
    if type(benchmark) == "table" then
      input = benchmark.setup()
      body = benchmark.run
    end
    collectgarbage()
    local start = os.clock()
    local result = body(input)
    local elapsed = os.clock() - start
    io.write(string.format("%s %.9f %s\n", name, elapsed, tostring(result)))
  end
end
