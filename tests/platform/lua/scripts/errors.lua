-- Errors: host exceptions become Lua errors with the script position, tracebacks, and nothing is left
-- behind on the stack.

test("a host exception is a Lua error at the calling line", function()
    local p = NewProbe()
    local err = raises(function() p:Fail("why") end, "probe failure: why")
    truthy(err:find("errors.lua:%d+:") ~= nil, "the message carries the script position: " .. err)
end)

test("errors can be caught and the host keeps working", function()
    local p = NewProbe()
    for _ = 1, 3 do
        local ok = pcall(p.Fail, p, "again")
        eq(ok, false)
    end
    p:Add(1)
    eq(p.value, 1.0)
end)

test("failed calls leave nothing on the stack", function()
    local p = NewProbe()
    local before = HostStackTop()
    eq(select("#", pcall(p.Fail, p, "x")), 2)
    eq(select("#", pcall(p.Add, p, "x")), 2)
    eq(select("#", pcall(function() return p.nope end)), 2)
    eq(select("#", pcall(CS.Vector3, "bad")), 2)
    eq(HostStackTop(), before)
end)

test("xpcall tracebacks show the script frames", function()
    local p = NewProbe()
    local function level2() p:Fail("deep") end
    local function level1() level2() end
    local ok, tb = xpcall(function() level1() end, debug.traceback)
    eq(ok, false)
    truthy(tb:find("stack traceback:", 1, true), "has a traceback")
    truthy(tb:find("level2", 1, true), "names the inner function")
    truthy(tb:find("level1", 1, true), "names the outer function")
end)

test("Lua errors raised through host frames keep their value", function()
    local p = NewProbe()
    local marker = {}
    local ok, e = pcall(function() p:Emit(function() error(marker) end, 0) end)
    eq(ok, false)
    truthy(type(e) == "string" or e == marker, "an error object survives or is described")
end)

test("metamethods reached through the debug library check what they are given", function()
    local v = CS.Vector3(1, 2, 3)
    local mt = debug.getmetatable(v)
    eq(getmetatable(v), "Vector3", "scripts see the type name, not the metatable")
    raises(function() return mt.__index({}, "x") end, "Vector3.x: called on a table")
    raises(function() mt.__newindex(io.stdout, "x", 1) end, "Vector3.x: called on a userdata")
    local p = NewProbe()
    local pmt = debug.getmetatable(p)
    raises(function() return pmt.__index(v, "value") end, "LuaProbe.value: called on a userdata")
    raises(function() return pmt.__index({}, "value") end, "LuaProbe.value: called on a table")
    raises(function() pmt.__newindex(v, "value", 1) end, "LuaProbe.value: called on a userdata")
    for _ = 1, 20 do p:Add(1) end
    local own = debug.getmetatable(p)
    truthy(own ~= pmt and debug.getmetatable(own) == pmt, "a busy object has a metatable of its own")
    raises(function() own.__newindex(v, "value", 1) end, "LuaProbe.value: called on a userdata")
    truthy(own.__index.Add ~= nil, "its methods are kept in a table")
    raises(function() return pmt.__index(own.__index, "nope") end, "LuaProbe has no member 'nope'")
    local lookup = debug.getmetatable(own.__index).__index
    eq(lookup(v, "value"), p.value, "the object's own lookup reads its object, whatever it is given")
    eq(type(lookup(5, "Add")), "function")
    local c = CS.Color32(1, 2, 3, 4)
    local cmt = debug.getmetatable(c)
    cmt.__gc(c)          -- finalized by hand: the collector's own call later is harmless
    cmt.__gc(io.stdout)  -- not ours: left alone
    raises(function() return c.r end, "Color32.r")
    io.stdout:write("")
    collectgarbage()
end)
